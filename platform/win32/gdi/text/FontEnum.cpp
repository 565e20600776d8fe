// EnumFontFamiliesExW's list from fontconfig: installed scalable families
// with the Windows charsets they cover, plus the Windows faces that stand
// for them (Arial for Liberation Sans, ...).

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/gdi/text/detail/FontConfig.h"

namespace sonvera::gdi::text {

namespace {

// One font file's style as fontconfig lists it.
struct Style {
  std::string family;
  std::string file;
  int index = 0;
  std::string style;
  std::string fullName;
  int weight = FW_NORMAL;  // OpenType scale
  bool italic = false;
  bool mono = false;
  bool scalable = true;
  std::vector<BYTE> charsets;
};

std::string FirstString(FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, 0, &value) == FcResultMatch && value != nullptr) {
    return reinterpret_cast<const char*>(value);
  }
  return {};
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) {
    c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  }
  return s;
}

// A family is ANSI_CHARSET when it has the Windows-1252 letters (ASCII and
// the Latin-1 supplement, a handful of gaps allowed); the other charsets
// come from fontconfig's language coverage, SYMBOL_CHARSET from the
// symbol-font private range for fonts without Latin letters.
std::vector<BYTE> CharsetsOf(FcPattern* p) {
  std::vector<BYTE> out;
  FcCharSet* cs = nullptr;
  FcPatternGetCharSet(p, FC_CHARSET, 0, &cs);
  bool ansi = false;
  if (cs != nullptr) {
    int ascii = 0;
    for (FcChar32 c = 0x20; c < 0x7F; ++c) {
      ascii += FcCharSetHasChar(cs, c) ? 1 : 0;
    }
    int latin1 = 0;
    for (FcChar32 c = 0xA0; c <= 0xFF; ++c) {
      latin1 += FcCharSetHasChar(cs, c) ? 1 : 0;
    }
    ansi = ascii == 0x7F - 0x20 && latin1 >= 90;
    if (ansi) {
      out.push_back(ANSI_CHARSET);
    } else if (FcCharSetHasChar(cs, 0xF020) && FcCharSetHasChar(cs, 0xF041)) {
      out.push_back(SYMBOL_CHARSET);
    }
  }
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs != nullptr) {
    static const BYTE kOthers[] = {EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET,   TURKISH_CHARSET,
                                   HEBREW_CHARSET,     ARABIC_CHARSET,  BALTIC_CHARSET,  VIETNAMESE_CHARSET,
                                   THAI_CHARSET,       SHIFTJIS_CHARSET, HANGUL_CHARSET, GB2312_CHARSET,
                                   CHINESEBIG5_CHARSET};
    for (BYTE charset : kOthers) {
      const char* lang = detail::CharsetLanguage(charset);
      if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual) {
        out.push_back(charset);
      }
    }
  }
  return out;
}

std::vector<Style> ListStyles(const char* familyOrNull) {
  std::vector<Style> styles;
  std::lock_guard<std::mutex> guard(detail::FontConfigLock());
  if (!detail::EnsureFontConfig()) {
    return styles;
  }
  FcPattern* pattern = FcPatternCreate();
  if (familyOrNull != nullptr) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyOrNull));
  }
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME,
                                     FC_FULLNAMELANG, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_SCALABLE, FC_CHARSET,
                                     FC_LANG, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, os);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pattern);
  if (set == nullptr) {
    return styles;
  }
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    Style st;
    st.family = detail::GdiFamilyName(p);
    if (st.family.empty()) {
      continue;
    }
    st.style = detail::GdiStyleName(p);
    st.file = FirstString(p, FC_FILE);
    FcPatternGetInteger(p, FC_INDEX, 0, &st.index);
    st.fullName = FirstString(p, FC_FULLNAME);
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    st.weight = FcWeightToOpenType(weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    st.italic = slant != FC_SLANT_ROMAN;
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    st.mono = spacing == FC_MONO;
    FcBool scalable = FcTrue;
    FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
    st.scalable = scalable == FcTrue;
    st.charsets = CharsetsOf(p);
    styles.push_back(std::move(st));
  }
  FcFontSetDestroy(set);
  return styles;
}

// The family nibble a name suggests, for the enumeration's LOGFONTW (the
// font itself is not opened for the list).
BYTE PitchAndFamilyOf(const Style& st) {
  if (st.mono) {
    return FIXED_PITCH | FF_MODERN;
  }
  const std::wstring name = Lower(win32::Utf8ToWide(st.family));
  if (name.find(L"serif") != std::wstring::npos && name.find(L"sans") == std::wstring::npos) {
    return VARIABLE_PITCH | FF_ROMAN;
  }
  return VARIABLE_PITCH | FF_SWISS;
}

void CopyFace(WCHAR* dst, size_t cap, const std::wstring& src) {
  const size_t n = std::min(src.size(), cap - 1);
  std::copy(src.begin(), src.begin() + static_cast<long>(n), dst);
  dst[n] = 0;
}

// The Windows charsets of the code-page bits of a font signature (fsCsb[0]).
struct CodePageCharset {
  int bit;
  BYTE charset;
  const wchar_t* script;
};
constexpr CodePageCharset kCodePages[] = {
    {0, ANSI_CHARSET, L"Western"},          {1, EASTEUROPE_CHARSET, L"Central European"},
    {2, RUSSIAN_CHARSET, L"Cyrillic"},      {3, GREEK_CHARSET, L"Greek"},
    {4, TURKISH_CHARSET, L"Turkish"},       {5, HEBREW_CHARSET, L"Hebrew"},
    {6, ARABIC_CHARSET, L"Arabic"},         {7, BALTIC_CHARSET, L"Baltic"},
    {8, VIETNAMESE_CHARSET, L"Vietnamese"}, {16, THAI_CHARSET, L"Thai"},
    {17, SHIFTJIS_CHARSET, L"Japanese"},    {18, GB2312_CHARSET, L"CHINESE_GB2312"},
    {19, HANGUL_CHARSET, L"Hangul"},        {20, CHINESEBIG5_CHARSET, L"CHINESE_BIG5"},
    {21, JOHAB_CHARSET, L"Johab"},          {31, SYMBOL_CHARSET, L"Symbol"},
};

const wchar_t* ScriptOf(BYTE charset) {
  for (const CodePageCharset& cp : kCodePages) {
    if (cp.charset == charset) {
      return cp.script;
    }
  }
  return L"";
}

// A style realised at the enumeration's size, with the charsets it serves.
struct Realised {
  std::shared_ptr<const Font> font;
  std::vector<BYTE> charsets;
};

Realised Realise(const Style& st, const std::wstring& face) {
  Realised r;
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = st.weight;
  lf.lfItalic = st.italic ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  CopyFace(lf.lfFaceName, LF_FACESIZE, face);
  r.font = st.file.empty() ? Font::Create(lf) : Font::CreateForFile(lf, st.file, st.index);
  const DWORD csb = r.font != nullptr ? r.font->Signature().fsCsb[0] : 0;
  if (csb != 0) {
    // What Windows lists: the code pages the font itself claims.
    for (const CodePageCharset& cp : kCodePages) {
      if (csb & (1u << cp.bit)) {
        r.charsets.push_back(cp.charset);
      }
    }
  } else {
    r.charsets = st.charsets;
  }
  return r;
}

FontFamilyInfo MakeInfo(const Style& st, const Realised& r, const std::wstring& face, bool substituted,
                        BYTE charset) {
  FontFamilyInfo info;
  LOGFONTW& lf = info.logFont;
  if (r.font != nullptr) {
    info.metrics = r.font->Metrics();
    info.metrics.tmCharSet = charset;
    info.design = r.font->Design();
    info.signature = r.font->Signature();
  }
  // TrueType entries come at a 16-pixel cell, with the average width
  // filled in, as GDI's list has them.
  lf.lfHeight = info.metrics.tmHeight > 0 ? info.metrics.tmHeight : 16;
  lf.lfWidth = info.metrics.tmAveCharWidth;
  lf.lfWeight = st.weight;
  lf.lfItalic = st.italic ? 1 : 0;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = 3;   // OUT_STROKE_PRECIS, what GDI reports for outline fonts
  lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = PitchAndFamilyOf(st);
  CopyFace(lf.lfFaceName, LF_FACESIZE, face);
  info.style = win32::Utf8ToWide(st.style);
  info.script = ScriptOf(charset);
  if (substituted || st.fullName.empty()) {
    const std::wstring lowerStyle = Lower(info.style);
    const bool regular = lowerStyle.empty() || lowerStyle == L"regular" || lowerStyle == L"book" ||
                         lowerStyle == L"normal" || lowerStyle == L"roman";
    info.fullName = regular ? face : face + L" " + info.style;
  } else {
    info.fullName = win32::Utf8ToWide(st.fullName);
  }
  info.fontType = st.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
  return info;
}

// The style that stands for its family when only one per family is listed:
// the upright one closest to regular weight.
const Style* Representative(const std::vector<const Style*>& styles) {
  const Style* best = nullptr;
  int bestScore = 0;
  for (const Style* st : styles) {
    const int score = std::abs(st->weight - FW_NORMAL) + (st->italic ? 1000 : 0);
    if (best == nullptr || score < bestScore) {
      best = st;
      bestScore = score;
    }
  }
  return best;
}

void AddFamily(const std::wstring& face, bool substituted, const std::vector<const Style*>& styles, bool allStyles,
               BYTE charSet, std::vector<FontFamilyInfo>& out) {
  std::vector<const Style*> chosen;
  if (allStyles) {
    chosen = styles;
  } else if (const Style* rep = Representative(styles)) {
    chosen.push_back(rep);
  }
  for (const Style* st : chosen) {
    const Realised r = Realise(*st, face);
    for (BYTE cs : r.charsets) {
      if (charSet == DEFAULT_CHARSET || cs == charSet) {
        out.push_back(MakeInfo(*st, r, face, substituted, cs));
      }
    }
  }
}

}  // namespace

std::vector<FontFamilyInfo> EnumerateFamilies(const wchar_t* faceOrNull, BYTE charSet) {
  std::vector<FontFamilyInfo> out;
  const std::wstring face = faceOrNull != nullptr ? std::wstring(faceOrNull) : std::wstring();

  if (!face.empty()) {
    // One face: every style of it. A Windows face with a substitute lists
    // the substitute's styles under the name asked for.
    std::string family = detail::SubstituteFamily(face);
    const bool substituted = !family.empty();
    if (!substituted) {
      family = win32::WideToUtf8(face);
    }
    // fontconfig also lists the fonts that carry the name as their
    // typographic family only (DejaVu Sans Condensed under DejaVu Sans);
    // GDI lists a face's own styles.
    std::vector<Style> styles = ListStyles(family.c_str());
    const std::wstring wanted = Lower(win32::Utf8ToWide(family));
    std::vector<const Style*> matching;
    for (const Style& st : styles) {
      if (Lower(win32::Utf8ToWide(st.family)) == wanted) {
        matching.push_back(&st);
      }
    }
    if (matching.empty()) {
      return out;
    }
    AddFamily(substituted ? face : win32::Utf8ToWide(matching.front()->family), substituted, matching, true,
              charSet, out);
    return out;
  }

  std::vector<Style> styles = ListStyles(nullptr);
  std::map<std::wstring, std::pair<std::wstring, std::vector<const Style*>>> families;  // lower name -> (name, styles)
  for (const Style& st : styles) {
    const std::wstring name = win32::Utf8ToWide(st.family);
    auto& slot = families[Lower(name)];
    slot.first = name;
    slot.second.push_back(&st);
  }
  for (const auto& [key, family] : families) {
    AddFamily(family.first, false, family.second, false, charSet, out);
  }
  for (const detail::ListedSubstitute& sub : detail::ListedSubstitutes()) {
    auto it = families.find(Lower(win32::Utf8ToWide(sub.family)));
    if (it != families.end() && families.find(Lower(sub.face)) == families.end()) {
      AddFamily(sub.face, true, it->second.second, false, charSet, out);
    }
  }
  return out;
}

}  // namespace sonvera::gdi::text
