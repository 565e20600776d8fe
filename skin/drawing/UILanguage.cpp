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
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/nls/Locale.h"
#include "skin/drawing/SkinServices.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// fsCsb bit → code page (0 = none).
constexpr UINT kSignatureCodePages[64] = {
    1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 0,   0,   0,   0,   0,   0,   0,
    874,  932,  936,  949,  950,  1361, 0,    0,    0,    0,   0,   0,   0,   0,   0,   0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0,   0,   0,   0,   1258,
    869,  866,  865,  864,  863,  862,  861,  860,  857,  855, 852, 775, 737, 708, 850, 437};

struct CharSetRow {
  UINT codePage;
  BYTE charSet;
};
// TranslateCharsetInfo's code page ↔ character set pairs.
constexpr CharSetRow kCharSets[] = {{1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162},
                                    {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163}, {874, 222},
                                    {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1361, 130}};

struct LanguageState {
  std::wstring code;
  LANGID id = 0;
  UINT codePage = 0;
  int cpWord = -1, cpBit = -1;
  BYTE charSet = DEFAULT_CHARSET;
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
  std::map<UINT, FontDescription> byCodePage;
};

std::map<std::wstring, std::vector<UINT>> g_faceTable;  // lower-case face → code pages
std::vector<SubstituteEntry> g_substitutes;

std::vector<UINT> CodePagesOf(const sonvera::gdi::text::FontSignature& sig) {
  std::vector<UINT> pages;
  for (int bit = 0; bit < 64; ++bit) {
    if ((sig.fsCsb[bit / 32] >> (bit % 32)) & 1u) {
      if (kSignatureCodePages[bit] != 0) pages.push_back(kSignatureCodePages[bit]);
    }
  }
  return pages;
}

bool Lists(const std::vector<UINT>& pages, UINT cp) { return std::find(pages.begin(), pages.end(), cp) != pages.end(); }

int Score(const FontDescription& want, const LOGFONTW& candidate, bool pitchMustAgree) {
  const bool samePitchFamily = candidate.lfPitchAndFamily == want.lf.lfPitchAndFamily;
  if (pitchMustAgree && (candidate.lfPitchAndFamily & 0x3) != (want.lf.lfPitchAndFamily & 0x3)) return 8;
  const int weightGap = std::abs(static_cast<int>(candidate.lfWeight) - static_cast<int>(want.lf.lfWeight));
  if (weightGap > 100) return samePitchFamily ? 3 : 7;
  if ((candidate.lfItalic != 0) != (want.lf.lfItalic != 0)) return samePitchFamily ? 2 : 6;
  if (weightGap == 0) return samePitchFamily ? 0 : 4;
  return samePitchFamily ? 1 : 5;
}

// One face enumerated in a character set: every TrueType style not seen
// before that covers the code page (or is in the wanted set) is scored.
void ScanFace(const wchar_t* face, BYTE charSet, int bit, const FontDescription& want, bool pitchMustAgree,
              std::set<std::wstring>* seen, int* best, FontDescription* found) {
  for (const auto& info : sonvera::gdi::text::EnumerateFamilies(face, charSet)) {
    if (*best == 0) return;
    if ((info.fontType & TRUETYPE_FONTTYPE) == 0) continue;
    const std::wstring key = Lower(info.logFont.lfFaceName) + L"|" + info.style;
    if (!seen->insert(key).second) continue;
    const bool covers = ((info.signature.fsCsb[bit / 32] >> (bit % 32)) & 1u) != 0;
    if (!covers && info.logFont.lfCharSet != charSet) continue;
    const int score = Score(want, info.logFont, pitchMustAgree);
    if (score < *best) {
      *best = score;
      found->lf = info.logFont;
    }
  }
}

bool FindSubstituteFont(UINT codePage, const FontDescription& want, FontDescription* out) {
  for (const SubstituteEntry& e : g_substitutes) {
    if (!Matches(e.requested, want, 0)) continue;
    auto it = e.byCodePage.find(codePage);
    if (it != e.byCodePage.end()) {
      *out = it->second;
      return true;
    }
  }
  const int bit = codePage == g_lang.codePage && g_lang.cpWord >= 0 ? g_lang.cpWord * 32 + g_lang.cpBit
                                                                    : CodePageSignatureBit(codePage);
  if (bit < 0) return false;
  const BYTE charSet = CharSetFromCodePage(codePage);
  std::set<std::wstring> seen;
  int best = 8;
  FontDescription found;
  const std::wstring preferred = g_preferredFace;
  if (!preferred.empty()) ScanFace(preferred.c_str(), charSet, bit, want, true, &seen, &best, &found);
  if (best >= 8) {
    for (const auto& family : sonvera::gdi::text::EnumerateFamilies(nullptr, charSet)) {
      if (best == 0) break;
      if ((family.fontType & TRUETYPE_FONTTYPE) == 0) continue;
      if (Lower(family.logFont.lfFaceName) == Lower(preferred)) continue;
      const BYTE fam = family.logFont.lfPitchAndFamily & 0xF0, wantFam = want.lf.lfPitchAndFamily & 0xF0;
      if (fam >= 16 && wantFam >= 16 && fam != wantFam) continue;
      if ((family.logFont.lfPitchAndFamily & 0x3) != (want.lf.lfPitchAndFamily & 0x3)) continue;
      ScanFace(family.logFont.lfFaceName, charSet, bit, want, true, &seen, &best, &found);
    }
  }
  if (best >= 8 && !preferred.empty()) {
    seen.clear();
    ScanFace(preferred.c_str(), charSet, bit, want, false, &seen, &best, &found);
  }
  if (best >= 8) return false;
  auto entry = std::find_if(g_substitutes.begin(), g_substitutes.end(),
                            [&](const SubstituteEntry& e) { return Matches(e.requested, want, 0); });
  if (entry == g_substitutes.end()) {
    g_substitutes.push_back(SubstituteEntry{want, {}});
    entry = g_substitutes.end() - 1;
  }
  entry->byCodePage[codePage] = found;
  *out = found;
  return true;
}

void SetCodePageForLanguage(LANGID id) {
  wchar_t buffer[16];
  if (GetLocaleInfoW(MAKELCID(id, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, buffer, 16) > 0) {
    const UINT cp = static_cast<UINT>(std::wcstoul(buffer, nullptr, 10));
    if (cp != 0) g_lang.codePage = cp;
  }
  if (g_lang.codePage == 0 && GetLocaleInfoW(MAKELCID(id, SORT_DEFAULT), LOCALE_IDEFAULTCODEPAGE, buffer, 16) > 0) {
    const UINT cp = static_cast<UINT>(std::wcstoul(buffer, nullptr, 10));
    if (cp != 1) g_lang.codePage = cp;
  }
  const int bit = CodePageSignatureBit(g_lang.codePage);
  g_lang.cpWord = bit < 0 ? -1 : bit / 32;
  g_lang.cpBit = bit < 0 ? -1 : bit % 32;
  for (const CharSetRow& row : kCharSets)
    if (row.codePage == g_lang.codePage) g_lang.charSet = row.charSet;
}

}  // namespace

// ---- code helpers ----------------------------------------------------------------

std::wstring JoinLanguageCode(const std::wstring& language, const std::wstring& country) {
  return language + L"_" + country;
}
std::wstring LanguagePart(const std::wstring& code) {
  const size_t p = code.find(L'_');
  return p == std::wstring::npos ? std::wstring() : code.substr(0, p);
}
std::wstring CountryPart(const std::wstring& code) {
  const size_t p = code.find(L'_');
  return p == std::wstring::npos ? std::wstring() : code.substr(p + 1);
}
std::wstring CanonicalLanguageCode(const std::wstring& code) {
  const size_t p = code.find(L'_');
  if (p == std::wstring::npos) return Lower(code);
  return JoinLanguageCode(Lower(code.substr(0, p)), Upper(code.substr(p + 1)));
}

std::wstring CrtLanguageName(const std::wstring& code) {
  static const wchar_t* const kRows[][2] = {
      {L"en_UK", L"eng"}, {L"en_US", L"enu"}, {L"en_CA", L"enc"}, {L"en_II", L"eng"}, {L"zh_CN", L"chs"},
      {L"zh_TW", L"cht"}, {L"de_DE", L"deu"}, {L"es_ES", L"esp"}, {L"es_US", L"esn"}, {L"fr_FR", L"fra"},
      {L"fr_CA", L"frc"}, {L"it_IT", L"ita"}, {L"ja_JP", L"jpn"}, {L"nl_NL", L"nld"}, {L"pl_PL", L"plk"},
      {L"cs_CZ", L"csy"}, {L"ru_RU", L"rus"}, {L"sv_SE", L"sve"}, {L"en_SE", L"enu"}, {L"da_DK", L"dan"},
      {L"en_DK", L"enu"}, {L"fi_FI", L"fin"}, {L"en_FI", L"enu"}, {L"nb_NO", L"nor"}, {L"en_NO", L"enu"},
      {L"el_GR", L"ell"}, {L"pt_PT", L"ptg"}, {L"hu_HU", L"hun"}, {L"sl_SI", L"enu"}, {L"tr_TR", L"trk"},
      {L"ko_KR", L"kor"}};
  const std::wstring lower = Lower(code);
  for (const auto& row : kRows)
    if (Lower(row[0]) == lower) return row[1];
  return {};
}

LANGID PrimaryLangId(LANGID id) { return static_cast<LANGID>((id == 0 ? g_lang.id : id) & 0x3FF); }

// ---- language state --------------------------------------------------------------

std::wstring CodeFromLangId(LANGID id) {
  wchar_t language[16], country[16];
  const LCID lcid = MAKELCID(id, SORT_DEFAULT);
  if (GetLocaleInfoW(lcid, LOCALE_SISO639LANGNAME, language, 16) <= 0) return {};
  if (GetLocaleInfoW(lcid, LOCALE_SISO3166CTRYNAME, country, 16) <= 0) return {};
  std::wstring c = country;
  if (c == L"GB") c = L"UK";
  return JoinLanguageCode(language, c);
}

LANGID LangIdFromCode(const std::wstring& code) {
  if (code.empty()) return 0;
  const std::wstring lower = Lower(code);
  for (int primary = 1; primary <= 63; ++primary)
    for (int sub = 1; sub <= 63; ++sub) {
      const LANGID id = static_cast<LANGID>(primary | (sub << 10));
      const std::wstring candidate = CodeFromLangId(id);
      if (!candidate.empty() && Lower(candidate) == lower) return id;
    }
  // Only the language parts are compared; a code without "_" has none.
  const std::wstring language = Lower(LanguagePart(code));
  for (int primary = 1; !language.empty() && primary <= 63; ++primary) {
    const LANGID id = static_cast<LANGID>(primary | 0x400);
    const std::wstring candidate = CodeFromLangId(id);
    if (!candidate.empty() && Lower(LanguagePart(candidate)) == language) return id;
  }
  return 0;
}

std::wstring NormalizeLanguageCode(const std::wstring& code) {
  std::wstring result;
  if (LangIdFromCode(code) != 0) {
    result = code;
  } else {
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
      if (std::find(std::begin(kKept), std::end(kKept), id) == std::end(kKept))
        id = static_cast<LANGID>((id & 0x3FF) | 0x400);
      result = CodeFromLangId(id);
    }
  }
  return CanonicalLanguageCode(result);
}

void SetUILanguage(const std::wstring& code) {
  g_lang.code = NormalizeLanguageCode(code);
  g_lang.id = LangIdFromCode(g_lang.code);
  g_lang.crtName = CrtLanguageName(g_lang.code);
  SetCodePageForLanguage(g_lang.id);
}
std::wstring GetUILanguage() { return g_lang.code; }
LANGID GetUILangID() { return g_lang.id; }
UINT GetUICodePage() { return g_lang.codePage; }
BYTE GetUICharSet() { return g_lang.charSet; }
void GetUICodePageBit(int* word, int* bit) {
  if (word) *word = g_lang.cpWord;
  if (bit) *bit = g_lang.cpBit;
}
std::wstring GetUICrtLanguageName() { return g_lang.crtName; }

void SetPreferredFontFace(const wchar_t* face) {
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  g_preferredFace = face ? std::wstring(face).substr(0, 31) : std::wstring();
}
std::wstring GetPreferredFontFace() {
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  return g_preferredFace;
}

int CodePageSignatureBit(UINT codePage) {
  if (codePage == 0) return -1;
  for (int bit = 0; bit < 64; ++bit)
    if (kSignatureCodePages[bit] == codePage) return bit;
  return -1;
}
BYTE CharSetFromCodePage(UINT codePage) {
  for (const CharSetRow& row : kCharSets)
    if (row.codePage == codePage) return row.charSet;
  return DEFAULT_CHARSET;
}
UINT CodePageFromCharSet(BYTE charSet) {
  for (const CharSetRow& row : kCharSets)
    if (row.charSet == charSet) return row.codePage;
  return 0;
}

// ---- files ---------------------------------------------------------------------------

bool FindLocalizedFile(std::wstring* path, const std::wstring& code) {
  if (path == nullptr || path->empty()) return false;
  OvPath p(path->c_str());
  if (!p.HasDirectory() || !p.HasRoot()) {
    OvPath folder(OvPath::eApplicationFolder);
    OvString name = p.GetFileNameAndExt();
    p = OvPath((std::wstring(static_cast<const wchar_t*>(folder)) + static_cast<const wchar_t*>(name)).c_str());
  }
  const std::wstring name = static_cast<const wchar_t*>(p.GetFileName());
  const std::wstring suffixes[] = {code, LanguagePart(code), CountryPart(code)};
  for (const std::wstring& suffix : suffixes) {
    if (suffix.empty()) continue;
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
  std::lock_guard<std::recursive_mutex> lock(g_fontLock);
  UINT codePage = g_lang.codePage;
  bool given = false;
  if (codePageIn != nullptr) {
    UINT cp = *codePageIn;
    if (mode == 1) cp = CodePageFromCharSet(static_cast<BYTE>(*codePageIn));
    if (cp != 0 && cp != g_lang.codePage) {
      codePage = cp;
      given = true;
    }
  }
  const std::wstring face = Lower(font->lfFaceName);
  bool supported = false;
  auto known = g_faceTable.find(face);
  if (known != g_faceTable.end() && Lists(known->second, codePage)) {
    supported = true;
  } else {
    auto realised = sonvera::gdi::text::Font::Create(*font);
    if (realised) {
      const auto metrics = realised->Metrics();
      if (metrics.tmPitchAndFamily & TMPF_TRUETYPE) {
        FontDescription actual;
        actual.lf = *font;
        actual.lf.lfWeight = metrics.tmWeight;
        actual.lf.lfItalic = metrics.tmItalic;
        // TEXTMETRIC's low bit means "variable pitch" (TMPF_FIXED_PITCH is
        // named the wrong way round); the description uses LOGFONT's values.
        actual.lf.lfPitchAndFamily = static_cast<BYTE>((metrics.tmPitchAndFamily & 0xF0) |
                                                       ((metrics.tmPitchAndFamily & 0x1) ? VARIABLE_PITCH : FIXED_PITCH));
        const std::wstring actualFace = realised->FaceName();
        std::wcsncpy(actual.lf.lfFaceName, actualFace.substr(0, 31).c_str(), 32);
        const std::wstring actualKey = Lower(actualFace);
        if (known != g_faceTable.end()) {
          supported = Lists(known->second, codePage);
        } else if (actualKey != face && g_faceTable.count(actualKey)) {
          supported = Lists(g_faceTable[actualKey], codePage);
        } else {
          const auto pages = CodePagesOf(realised->Signature());
          if (metrics.tmCharSet != DEFAULT_CHARSET) g_faceTable[face] = pages;
          supported = Lists(pages, codePage);
        }
        if (!supported && adjustCharSet) {
          FontDescription substitute;
          if (FindSubstituteFont(codePage, actual, &substitute)) {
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
  if (adjustCharSet) font->lfCharSet = given ? CharSetFromCodePage(codePage) : g_lang.charSet;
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
    if (n >= 0) {
      std::wcsncpy(buffer, big.data(), 511);
      buffer[511] = 0;
    }
  }
  m_message = buffer;
}
