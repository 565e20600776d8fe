/*
 * Holds the current interface language and uses its code page to decide whether a skin font can
 * show the language's script. SetUILanguage has to run first, because CreateSkinFont gives up
 * while the language identifier is 0. CreateSkinFont asks a table of code pages keyed by
 * lower-case face name, realises the font when the table does not settle the matter, and passes
 * unsupported TrueType faces to FindSubstituteFont. That search hands a scan state to GDI
 * enumeration callbacks and reads the choice back from a cache kept per requested font. The font
 * functions share the preferred face and both caches under one recursive lock.
 */
#include "skin/drawing/UILanguage.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/nls/Locale.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/SkinText.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

using sonvera::text::Lower;
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// The code page, its signature bit and the character set are the
// interface text state of SkinText (UpdateInterfaceCodePage).
struct LanguageState {
  std::wstring code;
  LANGID id = 0;
  std::wstring crtName;
};
LanguageState g_lang;

// The font lock guards the preferred face and the font cache.
std::recursive_mutex g_fontLock;
std::wstring g_preferredFace;

struct FontDescription {
  LOGFONTW lf{};
  bool pitchMayDiffer = false;
};

// A higher level forgives more: 0 wants equal weight, 1 allows a gap of up to 100, 2 also ignores
// italic, 3 ignores weight altogether, and 8 matches nothing. Pitch, family and face name must
// agree at every level. Weights 400 and 500 therefore match at level 1 but not at level 0.
bool Matches(const FontDescription& a, const FontDescription& b, int level) {
  if (level >= 8) return false;
  if (a.lf.lfPitchAndFamily != b.lf.lfPitchAndFamily) return false;
  if (Lower(a.lf.lfFaceName) != Lower(b.lf.lfFaceName)) return false;
  if (level < 3 && std::abs(static_cast<int>(a.lf.lfWeight) - static_cast<int>(b.lf.lfWeight)) > 100) return false;
  if (level < 2 && (a.lf.lfItalic != 0) != (b.lf.lfItalic != 0)) return false;
  if (level < 1 && a.lf.lfWeight != b.lf.lfWeight) return false;
  return true;
}

struct SubstituteEntry {
  FontDescription requested;
  std::map<UINT, LOGFONTW> byCodePage;  // the scan's cache of chosen substitutes
};

std::map<std::wstring, std::vector<UINT>> g_faceTable;  // lower-case face → code pages
std::vector<SubstituteEntry> g_substitutes;

std::vector<UINT> CodePagesOf(const sonvera::gdi::text::FontSignature& sig) {
  std::vector<UINT> pages;
  for (int bit = 0; bit < 64; ++bit) {
    // The signature's two 32-bit words are read as one run of 64 bits, so bit 33 is bit 1 of word
    // 1.
    if ((sig.fsCsb[bit / 32] >> (bit % 32)) & 1u) {
      // Bits without a code page are left out, so 0 never appears in a list.
      if (CodePageOfSignatureBit(bit) != 0) pages.push_back(CodePageOfSignatureBit(bit));
    }
  }
  return pages;
}

bool Lists(const std::vector<UINT>& pages, UINT cp) { return std::find(pages.begin(), pages.end(), cp) != pages.end(); }

// Lower is better: 0 is an exact fit and 8 means unusable. Equal pitch and family give 0 to 3,
// anything else 4 to 7, so style never outweighs family. For a wanted upright 400, an upright 700
// of the same family scores 3 and beats an upright 400 of another family, which scores 4.
int Score(const FontDescription& want, const LOGFONTW& candidate, bool pitchMustAgree) {
  const bool samePitchFamily = candidate.lfPitchAndFamily == want.lf.lfPitchAndFamily;
  // The low two bits are the pitch; the family above them may differ and only costs points.
  if (pitchMustAgree && (candidate.lfPitchAndFamily & 0x3) != (want.lf.lfPitchAndFamily & 0x3)) return 8;
  const int weightGap = std::abs(static_cast<int>(candidate.lfWeight) - static_cast<int>(want.lf.lfWeight));
  if (weightGap > 100) return samePitchFamily ? 3 : 7;
  if ((candidate.lfItalic != 0) != (want.lf.lfItalic != 0)) return samePitchFamily ? 2 : 6;
  if (weightGap == 0) return samePitchFamily ? 0 : 4;
  return samePitchFamily ? 1 : 5;
}

// ScoreFontMatch: the wanted font against a candidate; with the relaxed
// flag the pitch may differ.
int ScoreFontMatch(const COVFontScanState& state, const LOGFONTW& candidate) {
  FontDescription want;
  want.lf = state.wanted;
  return Score(want, candidate, !state.relaxedPitch);
}

// ScanFaceForCodePage: every style of one face through EnumFaceStyleProc;
// the full names seen belong to this one scan.
int ScanFaceForCodePage(COVFontScanState* state, const wchar_t* face, bool relaxed) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return state->bestScore;
  LOGFONTW lf{};
  lf.lfCharSet = state->charSet;
  // Copying at most 31 characters into the zeroed structure keeps the last one as terminator.
  std::wcsncpy(lf.lfFaceName, face, 31);
  state->seenNames.clear();
  state->relaxed = relaxed;
  // The enumeration is synchronous, so handing the callback a pointer to the caller's local state
  // is valid.
  EnumFontFamiliesExW(dc, &lf, &EnumFaceStyleProc, reinterpret_cast<LPARAM>(state), 0);
  state->relaxed = false;
  DeleteDC(dc);
  return state->bestScore;
}

// Tries the cached choice, then the preferred face, then the installed faces, then the preferred
// face once more with the relaxed flag. The caller must hold g_fontLock, as the caches are read
// and changed here.
bool FindSubstituteFont(UINT codePage, const FontDescription& want, FontDescription* out) {
  // Level 0 gives each weight and slant its own entry, while requests that differ only in height
  // share one, since Matches does not look at size.
  auto entry = std::find_if(g_substitutes.begin(), g_substitutes.end(),
                            [&](const SubstituteEntry& e) { return Matches(e.requested, want, 0); });
  if (entry != g_substitutes.end()) {
    auto it = entry->byCodePage.find(codePage);
    if (it != entry->byCodePage.end()) {
      out->lf = it->second;
      return true;
    }
  }
  int word = -1, bitNumber = -1;
  GetInterfaceCodePageBit(&word, &bitNumber);
  // The interface code page has its position stored already: word 1, bit 3 becomes 35. Other code
  // pages are looked up.
  const int bit = codePage == GetInterfaceCodePage() && word >= 0 ? word * 32 + bitNumber : FindCodePageBit(codePage);
  // Checked before an entry is added, so a code page without a signature bit leaves no empty entry
  // behind.
  if (bit < 0 || CodePageOfSignatureBit(bit) == 0) return false;
  if (entry == g_substitutes.end()) {
    g_substitutes.push_back(SubstituteEntry{want, {}});
    // push_back can move the vector's storage, so the old iterator must be replaced before it is
    // used again.
    entry = g_substitutes.end() - 1;
  }
  COVFontScanState state;
  state.bitIndex = bit;
  state.word = bit / 32;
  state.bit = bit % 32;
  state.wanted = want.lf;
  // Points into an element of g_substitutes. It may be taken only after the push_back above, and
  // nothing may add entries while the scan runs.
  state.cache = &entry->byCodePage;
  // 8 is the worst score and stands for "nothing found yet"; the later stages run only while it is
  // still there.
  state.bestScore = 8;
  CharSetOfCodePage(codePage, &state.charSet);
  state.preferredFace = g_preferredFace;
  state.scanFace = &ScanFaceForCodePage;
  state.scoreFont = &ScoreFontMatch;
  if (!state.preferredFace.empty()) ScanFaceForCodePage(&state, state.preferredFace.c_str(), false);
  if (state.bestScore >= 8) {
    state.wantedPitchAndFamily = want.lf.lfPitchAndFamily;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc != nullptr) {
      LOGFONTW all{};
      all.lfCharSet = state.charSet;
      // With an empty face name GDI reports each typeface name for the character set, so this pass
      // walks faces and not the styles of one face.
      EnumFontFamiliesExW(dc, &all, &EnumSubstituteFaceProc, reinterpret_cast<LPARAM>(&state), 0);
      DeleteDC(dc);
    }
  }
  if (state.bestScore >= 8 && !state.preferredFace.empty())
    ScanFaceForCodePage(&state, state.preferredFace.c_str(), true);
  // The result is taken from the cache, not from the score. A failed search stores nothing here,
  // so the next request for the same font and code page scans again.
  auto chosen = entry->byCodePage.find(codePage);
  if (chosen == entry->byCodePage.end()) return false;
  out->lf = chosen->second;
  return true;
}

}  // namespace

// ---- language state --------------------------------------------------------------

std::wstring CodeFromLangId(LANGID id) {
  wchar_t language[16], country[16];
  const LCID lcid = MAKELCID(id, SORT_DEFAULT);
  if (GetLocaleInfoW(lcid, LOCALE_SISO639LANGNAME, language, 16) <= 0) return {};
  if (GetLocaleInfoW(lcid, LOCALE_SISO3166CTRYNAME, country, 16) <= 0) return {};
  std::wstring c = country;
  // Codes built here say UK, so that is the spelling an exact comparison in LangIdFromCode has to
  // meet.
  if (c == L"GB") c = L"UK";
  return MakeLocaleCode(language, c);
}

// Inverts CodeFromLangId by trying identifiers until one yields the same code, ignoring case. This
// can take 63 × 63 locale lookups before the fallback starts, so callers should keep the result. 0
// means no match.
LANGID LangIdFromCode(const std::wstring& code) {
  if (code.empty()) return 0;
  const std::wstring lower = Lower(code);
  for (int primary = 1; primary <= 63; ++primary)
    for (int sub = 1; sub <= 63; ++sub) {
      // The primary language fills the low ten bits and the sublanguage sits above: primary 7 with
      // sublanguage 1 is 0x0407.
      const LANGID id = static_cast<LANGID>(primary | (sub << 10));
      const std::wstring candidate = CodeFromLangId(id);
      if (!candidate.empty() && Lower(candidate) == lower) return id;
    }
  // Only the language parts are compared; a code without "_" has none.
  const std::wstring language = Lower(GetLocaleLanguage(code));
  // With no exact match the language part alone decides, using sublanguage 1, so an unknown
  // country still gets its language's default identifier.
  for (int primary = 1; !language.empty() && primary <= 63; ++primary) {
    const LANGID id = static_cast<LANGID>(primary | 0x400);
    const std::wstring candidate = CodeFromLangId(id);
    if (!candidate.empty() && Lower(GetLocaleLanguage(candidate)) == language) return id;
  }
  return 0;
}

// A code Windows can resolve is kept, a short old code is translated, and anything else, including
// an empty one, falls back to the user's Windows language. The result is empty only if that
// language has no code either.
std::wstring NormalizeLanguageCode(const std::wstring& code) {
  std::wstring result;
  if (LangIdFromCode(code) != 0) {
    result = code;
  } else {
    // Reached only when no identifier was found, so a bare "CA" means en_CA here and not the
    // language with that abbreviation.
    static const wchar_t* const kOld[][2] = {
        {L"CA", L"en_CA"}, {L"CN", L"zh_CN"}, {L"D", L"de_DE"},  {L"E", L"en_UK"},  {L"ES", L"es_ES"},
        {L"F", L"fr_FR"},  {L"FL", L"en_US"}, {L"I", L"it_IT"},  {L"JP", L"ja_JP"}, {L"KR", L"ko_KR"},
        {L"NL", L"nl_NL"}, {L"PL", L"pl_PL"}, {L"RU", L"ru_RU"}, {L"SE", L"sv_SE"}, {L"SI", L"si_SL"},
        {L"UK", L"en_UK"}, {L"US", L"en_US"}};
    const std::wstring upper = Upper(code);
    for (const auto& row : kOld)
      if (upper == row[0]) result = row[1];
    if (result.empty()) {
      LANGID id = GetUserDefaultLangID();
      static const LANGID kKept[] = {1028, 1033, 1034, 1036, 2052, 2057, 2070, 3084, 4105, 21514};
      // Identifiers outside the list lose their regional variant: 3079 (0x0C07) becomes 0x0407,
      // while a listed one keeps its sublanguage.
      if (std::find(std::begin(kKept), std::end(kKept), id) == std::end(kKept))
        id = static_cast<LANGID>((id & 0x3FF) | 0x400);
      result = CodeFromLangId(id);
    }
  }
  return result.empty() ? result : NormalizeLocaleCode(result);
}

void SetUILanguage(const std::wstring& code) {
  // The order matters: the identifier and runtime name are derived from the normalised code, and
  // the code page from the identifier.
  g_lang.code = NormalizeLanguageCode(code);
  g_lang.id = LangIdFromCode(g_lang.code);
  g_lang.crtName = GetRuntimeLanguageCode(g_lang.code);
  UpdateInterfaceCodePage(g_lang.id);
}
std::wstring GetUILanguage() { return g_lang.code; }
LANGID GetUILangID() { return g_lang.id; }
UINT GetUICodePage() { return GetInterfaceCodePage(); }
BYTE GetUICharSet() { return static_cast<BYTE>(GetInterfaceCharSet()); }
void GetUICodePageBit(int* word, int* bit) { GetInterfaceCodePageBit(word, bit); }
std::wstring GetUICrtLanguageName() { return g_lang.crtName; }

void SetPreferredFontFace(const wchar_t* face) {
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  // 31 characters plus the terminator fill a LOGFONT face name. Null clears the preference, which
  // skips both preferred-face stages of the search.
  g_preferredFace = face ? std::wstring(face).substr(0, 31) : std::wstring();
}
std::wstring GetPreferredFontFace() {
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  return g_preferredFace;
}

// ---- files ---------------------------------------------------------------------------

bool FindLocalizedFile(std::wstring* path, const std::wstring& code) {
  if (path == nullptr || path->empty()) return false;
  OvPath p(path->c_str());
  // Lacking either part is enough to move the path to the program's folder, and only name and
  // extension are carried over.
  if (!p.HasDirectory() || !p.HasRoot()) {
    OvPath folder(OvPath::eApplicationFolder);
    OvString name = p.GetFileNameAndExt();
    p = OvPath((std::wstring(static_cast<const wchar_t*>(folder)) + static_cast<const wchar_t*>(name)).c_str());
  }
  const std::wstring name = static_cast<const wchar_t*>(p.GetFileName());
  const std::wstring suffixes[] = {code, GetLocaleLanguage(code), GetLocaleCountry(code)};
  for (const std::wstring& suffix : suffixes) {
    // An empty suffix would otherwise look for a file named "N_".
    if (suffix.empty()) continue;
    // Each try starts from the unchanged path and name, so suffixes do not pile up.
    OvPath candidate(p);
    candidate.SetFileName(OvString((name + L"_" + suffix).c_str()));
    if (SkinFileExists(candidate)) {
      *path = static_cast<const wchar_t*>(candidate);
      return true;
    }
  }
  return false;
}

// ---- fonts ----------------------------------------------------------------------------

bool CreateSkinFont(HWND, LOGFONTW* font, bool adjustCharSet, const UINT* codePageIn, int mode) {
  if (font == nullptr || font->lfFaceName[0] == 0 || g_lang.id == 0) return false;
  // Held to the end because the table iterator below must not outlive a ClearSkinFontCache on
  // another thread.
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  UINT codePage = GetInterfaceCodePage();
  bool given = false;
  if (codePageIn != nullptr) {
    UINT cp = *codePageIn;
    // A character set without a code page counts as not given, so the interface code page is
    // checked instead.
    if (mode == 1 && !CodePageOfCharSet(static_cast<BYTE>(*codePageIn), &cp)) cp = 0;
    if (cp != 0 && cp != GetInterfaceCodePage()) {
      codePage = cp;
      given = true;
    }
  }
  const std::wstring face = Lower(font->lfFaceName);
  bool supported = false;
  auto known = g_faceTable.find(face);
  // Only a positive answer ends here. A known face that lacks the code page still has to be
  // realised, because the substitute search needs its actual metrics.
  if (known != g_faceTable.end() && Lists(known->second, codePage)) {
    supported = true;
  } else {
    auto realised = sonvera::gdi::text::Font::Create(*font);
    if (realised) {
      const auto metrics = realised->Metrics();
      // Other font kinds stay unsupported and get no substitute, though their character set may
      // still be adjusted below.
      if (metrics.tmPitchAndFamily & TMPF_TRUETYPE) {
        FontDescription actual;
        actual.lf = *font;
        actual.lf.lfWeight = metrics.tmWeight;
        actual.lf.lfItalic = metrics.tmItalic;
        // TEXTMETRIC's low bit means "variable pitch" (TMPF_FIXED_PITCH is
        // named the wrong way round); the description uses LOGFONT's values.
        actual.lf.lfPitchAndFamily = static_cast<BYTE>((metrics.tmPitchAndFamily & 0xF0) |
                                                       ((metrics.tmPitchAndFamily & 0x1) ? VARIABLE_PITCH : FIXED_PITCH));
        // GDI may realise another face than the one requested, so the search starts from the face
        // actually obtained.
        const std::wstring actualFace = realised->FaceName();
        std::wcsncpy(actual.lf.lfFaceName, actualFace.substr(0, 31).c_str(), 32);
        const std::wstring actualKey = Lower(actualFace);
        if (known != g_faceTable.end()) {
          supported = Lists(known->second, codePage);
        } else if (actualKey != face && g_faceTable.count(actualKey)) {
          supported = Lists(g_faceTable[actualKey], codePage);
        } else {
          const auto pages = CodePagesOf(realised->Signature());
          // Filed under the requested name, so the next request hits the table directly. A font
          // reporting DEFAULT_CHARSET is judged this once but not remembered.
          if (metrics.tmCharSet != DEFAULT_CHARSET) g_faceTable[face] = pages;
          supported = Lists(pages, codePage);
        }
        if (!supported && adjustCharSet) {
          FontDescription substitute;
          if (FindSubstituteFont(codePage, actual, &substitute)) {
            // Height, width and the remaining fields keep the caller's values; only the face and
            // its style are exchanged.
            std::wcsncpy(font->lfFaceName, substitute.lf.lfFaceName, 32);
            font->lfFaceName[31] = 0;
            font->lfItalic = substitute.lf.lfItalic;
            font->lfPitchAndFamily = substitute.lf.lfPitchAndFamily;
            font->lfWeight = substitute.lf.lfWeight;
            supported = true;
          }
        }
      }
    }
  }
  // Runs even when no suitable face was found, so a false result can still come with a changed
  // character set.
  if (adjustCharSet) {
    BYTE charSet = DEFAULT_CHARSET;
    if (given) CharSetOfCodePage(codePage, &charSet);
    font->lfCharSet = given ? charSet : static_cast<BYTE>(GetInterfaceCharSet());
  }
  return supported;
}

void ClearSkinFontCache() {
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  g_faceTable.clear();
  g_substitutes.clear();
}

COVTextException::COVTextException(const wchar_t* format, ...) {
  wchar_t buffer[512];
  buffer[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    // vswprintf fails (-1) rather than cutting when the text is too long, so
    // format at full size first and cut afterwards.
    std::vector<wchar_t> big(1 << 16);
    const int n = std::vswprintf(big.data(), big.size(), format, args);
    va_end(args);
    // A failed conversion leaves the message empty, as does a null format.
    if (n >= 0) {
      std::wcsncpy(buffer, big.data(), 511);
      buffer[511] = 0;
    }
  }
  m_message = buffer;
}
