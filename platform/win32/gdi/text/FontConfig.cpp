/*
 * Translates Windows face names, pitch-and-family bytes and charsets into the family names and
 * language tags fontconfig understands, and reads English names back out of fontconfig patterns. A
 * single table drives the forward lookup, the proper spelling and the enumeration list, so the
 * three agree. The fontconfig and FreeType state is process-wide, set up on first use and paired
 * with one mutex per library; the startup thread merely triggers that first use early.
 */
#include "platform/win32/gdi/text/detail/FontConfig.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cwctype>
#include <string>

#include "platform/win32/gdi/text/FontEngine.h"

namespace sonvera::gdi::text::detail {

namespace {

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The faces Windows programs name, and the installed families that have the
// same metrics (Liberation) or the same role (DejaVu Sans for the GUI faces).
struct Substitute {
  const wchar_t* face;
  const char* family;
  bool listed;  // a TrueType face Windows enumerates
};
// Lookups stop at the first matching row, so a face belongs here once. DefaultFamily looks up four
// of these faces by name and would return an empty string if its row went away.
constexpr Substitute kSubstitutes[] = {
    {L"Arial", "Liberation Sans", true},
    {L"Helvetica", "Liberation Sans", false},
    {L"Arial Narrow", "Liberation Sans Narrow", true},
    {L"Tahoma", "DejaVu Sans", true},
    {L"Verdana", "DejaVu Sans", true},
    {L"Segoe UI", "DejaVu Sans", true},
    {L"MS Sans Serif", "DejaVu Sans", false},
    {L"MS Shell Dlg", "DejaVu Sans", false},
    {L"MS Shell Dlg 2", "DejaVu Sans", false},
    {L"System", "DejaVu Sans", false},
    {L"Times New Roman", "Liberation Serif", true},
    {L"Times", "Liberation Serif", false},
    {L"MS Serif", "Liberation Serif", false},
    {L"Courier New", "Liberation Mono", true},
    {L"Courier", "Liberation Mono", false},
    {L"Lucida Console", "DejaVu Sans Mono", true},
    {L"Consolas", "DejaVu Sans Mono", true},
    {L"Fixedsys", "DejaVu Sans Mono", false},
    {L"Terminal", "DejaVu Sans Mono", false},
};

}  // namespace

// Matches the whole name, ignoring case: "ARIAL" gives "Liberation Sans", while "Arial Black"
// gives an empty string, meaning no substitute.
std::string SubstituteFamily(std::wstring_view face) {
  for (const Substitute& s : kSubstitutes) {
    if (EqualsNoCase(face, s.face)) {
      return s.family;
    }
  }
  return {};
}

std::wstring CanonicalSubstitutedFace(std::wstring_view face) {
  for (const Substitute& s : kSubstitutes) {
    if (EqualsNoCase(face, s.face)) {
      return s.face;
    }
  }
  return {};
}

std::vector<ListedSubstitute> ListedSubstitutes() {
  std::vector<ListedSubstitute> out;
  for (const Substitute& s : kSubstitutes) {
    if (s.listed) {
      out.push_back(ListedSubstitute{s.face, s.family});
    }
  }
  return out;
}

// The high nibble holds the family and the low nibble the pitch. Order matters: FF_SWISS with
// FIXED_PITCH (0x21) reaches the fixed-pitch test first and gets Liberation Mono, but FF_ROMAN
// with FIXED_PITCH (0x11) stays Liberation Serif.
std::string DefaultFamily(BYTE pitchAndFamily) {
  const BYTE family = pitchAndFamily & 0xF0;
  const BYTE pitch = pitchAndFamily & 0x0F;
  if (family == FF_ROMAN) {
    return SubstituteFamily(L"Times New Roman");
  }
  if (family == FF_MODERN || pitch == FIXED_PITCH) {
    return SubstituteFamily(L"Courier New");
  }
  if (family == FF_SWISS) {
    return SubstituteFamily(L"Arial");
  }
  return SubstituteFamily(L"MS Shell Dlg");
}

namespace {

// The last English or untagged value wins, so A (en), B (ja), C (en) yields C. Without one the
// first value is used, and a pattern with no values yields an empty string.
std::string LastEnglish(FcPattern* font, const char* object, const char* langObject) {
  std::string first;
  std::string english;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i) {
    const std::string name = reinterpret_cast<const char*>(value);
    if (i == 0) {
      first = name;
    }
    FcChar8* lang = nullptr;
    const bool hasLang = FcPatternGetString(font, langObject, i, &lang) == FcResultMatch && lang != nullptr;
    const std::string tag = hasLang ? reinterpret_cast<const char*>(lang) : "";
    // rfind at position 0 is a prefix test, so "en-us" counts as English and "eno" does not.
    if (!hasLang || tag == "en" || tag.rfind("en-", 0) == 0) {
      english = name;
    }
  }
  return english.empty() ? first : english;
}

}  // namespace

std::string GdiFamilyName(FcPattern* font) { return LastEnglish(font, FC_FAMILY, FC_FAMILYLANG); }
std::string GdiStyleName(FcPattern* font) { return LastEnglish(font, FC_STYLE, FC_STYLELANG); }

std::mutex& FontConfigLock() {
  static std::mutex lock;
  return lock;
}

// The outcome is kept for the life of the process: a failed initialisation is not retried.
bool EnsureFontConfig() {
  static const bool ok = FcInit() == FcTrue;
  return ok;
}

std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

// Null if FreeType failed to initialise, and that answer is kept too.
FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      lib = nullptr;
    }
    return lib;
  }();
  return library;
}

// Null means the charset implies no particular language, as for ANSI_CHARSET and DEFAULT_CHARSET.
const char* CharsetLanguage(BYTE charSet) {
  switch (charSet) {
    case EASTEUROPE_CHARSET: return "pl";
    case RUSSIAN_CHARSET: return "ru";
    case GREEK_CHARSET: return "el";
    case TURKISH_CHARSET: return "tr";
    case HEBREW_CHARSET: return "he";
    case ARABIC_CHARSET: return "ar";
    case BALTIC_CHARSET: return "lt";
    case VIETNAMESE_CHARSET: return "vi";
    case THAI_CHARSET: return "th";
    case SHIFTJIS_CHARSET: return "ja";
    case HANGUL_CHARSET: return "ko";
    case JOHAB_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    default: return nullptr;
  }
}

}  // namespace sonvera::gdi::text::detail

namespace sonvera::gdi::text {

std::thread StartFontEngine() {
  return std::thread([] {
    {
      // The inner scope releases this lock before the FreeType one is taken, so the two are never
      // held together here and impose no lock order.
      std::lock_guard<std::mutex> guard(detail::FontConfigLock());
      detail::EnsureFontConfig();
    }
    std::lock_guard<std::mutex> guard(detail::FreeTypeLock());
    detail::FreeTypeLibrary();
  });
}

}  // namespace sonvera::gdi::text
