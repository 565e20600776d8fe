#include "skin/drawing/SkinText.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>

#include "foundation/TextCase.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/profile/Profile.h"
#include "skin/drawing/UILanguage.h"

namespace {

using sonvera::text::Lower;
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// fsCsb bit -> code page; bit 47 repeats 1258 (Vietnamese), so the first
// match (bit 8) is the one a search finds.
constexpr UINT kSignatureCodePages[64] = {
    1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 0,   0,   0,   0,   0,   0,   0,
    874,  932,  936,  949,  950,  1361, 0,    0,    0,    0,   0,   0,   0,   0,   0,   0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0,   0,   0,   0,   1258,
    869,  866,  865,  864,  863,  862,  861,  860,  857,  855, 852, 775, 737, 708, 850, 437};

struct InterfaceText {
  UINT codePage = 0;
  int word = 0, bit = 0;
  int charSet = DEFAULT_CHARSET;
};
InterfaceText g_text;
InterfaceLocaleInfoFn g_localeInfo = nullptr;

// GetLocaleInfoW into 32 characters, read as an unsigned decimal number.
bool LocaleNumber(LANGID id, DWORD type, UINT* value) {
  wchar_t buffer[32];
  const LCID lcid = MAKELCID(id, SORT_DEFAULT);
  if ((g_localeInfo ? g_localeInfo(lcid, type, buffer, 32) : GetLocaleInfoW(lcid, type, buffer, 32)) <= 0)
    return false;
  buffer[31] = 0;
  *value = static_cast<UINT>(std::wcstoul(buffer, nullptr, 10));
  return true;
}

void Store(int* p, int v) {
  if (p) *p = v;
}

// Composes prefix + suffix into the 40-character key buffer; a longer key
// is refused rather than cut, so that it cannot hit a shorter, unrelated key.
bool ComposeKey(const wchar_t* prefix, const wchar_t* suffix, std::wstring* key) {
  *key = std::wstring(prefix ? prefix : L"") + (suffix ? suffix : L"");
  return key->size() <= 39;
}

}  // namespace

// ---- locale codes --------------------------------------------------------------------

std::wstring GetLocaleLanguage(const std::wstring& code) {
  const size_t p = code.find(L'_');
  return p == std::wstring::npos ? std::wstring() : code.substr(0, p);
}
std::wstring GetLocaleCountry(const std::wstring& code) {
  const size_t p = code.find(L'_');
  return p == std::wstring::npos ? std::wstring() : code.substr(p + 1);
}
std::wstring MakeLocaleCode(const std::wstring& language, const std::wstring& country) {
  return language + L"_" + country;
}
std::wstring NormalizeLocaleCode(const std::wstring& code) {
  return MakeLocaleCode(Lower(GetLocaleLanguage(code)), Upper(GetLocaleCountry(code)));
}

std::wstring GetRuntimeLanguageCode(const std::wstring& code) {
  static const wchar_t* const kRows[][2] = {
      {L"en_UK", L"eng"}, {L"en_US", L"enu"}, {L"en_CA", L"enc"}, {L"en_II", L"eng"}, {L"zh_CN", L"chs"},
      {L"zh_TW", L"cht"}, {L"de_DE", L"deu"}, {L"es_ES", L"esp"}, {L"es_US", L"esn"}, {L"fr_FR", L"fra"},
      {L"fr_CA", L"frc"}, {L"it_IT", L"ita"}, {L"ja_JP", L"jpn"}, {L"nl_NL", L"nld"}, {L"pl_PL", L"plk"},
      {L"cs_CZ", L"csy"}, {L"ru_RU", L"rus"}, {L"sv_SE", L"sve"}, {L"en_SE", L"enu"}, {L"da_DK", L"dan"},
      {L"en_DK", L"enu"}, {L"fi_FI", L"fin"}, {L"en_FI", L"enu"}, {L"nb_NO", L"nor"}, {L"en_NO", L"enu"},
      {L"el_GR", L"ell"}, {L"pt_PT", L"ptg"}, {L"hu_HU", L"hun"}, {L"sl_SI", L"enu"}, {L"tr_TR", L"trk"},
      {L"ko_KR", L"kor"}};
  for (const auto& row : kRows)
    if (code == row[0]) return row[1];
  return {};
}

LANGID GetPrimaryLanguage(LANGID id) { return static_cast<LANGID>((id == 0 ? GetUILangID() : id) & 0x3FF); }

// ---- interface code page ------------------------------------------------------------------

void UpdateInterfaceCodePage(LANGID id) {
  UINT cp = 0;
  if (LocaleNumber(id, LOCALE_IDEFAULTANSICODEPAGE, &cp) && cp != 0) g_text.codePage = cp;
  if (g_text.codePage == 0 && LocaleNumber(id, LOCALE_IDEFAULTCODEPAGE, &cp) && cp != 1) g_text.codePage = cp;
  const int bit = FindCodePageBit(g_text.codePage);
  g_text.word = bit < 0 ? -1 : bit / 32;
  g_text.bit = bit < 0 ? -1 : bit % 32;
  BYTE charSet = 0;
  if (CharSetOfCodePage(g_text.codePage, &charSet)) g_text.charSet = charSet;
}

UINT GetInterfaceCodePage() { return g_text.codePage; }
void GetInterfaceCodePageBit(int* word, int* bit) {
  Store(word, g_text.word);
  Store(bit, g_text.bit);
}
int GetInterfaceCharSet() { return g_text.charSet; }
void ResetInterfaceCodePage() { g_text = InterfaceText{}; }
void SetInterfaceLocaleInfoSource(InterfaceLocaleInfoFn source) { g_localeInfo = source; }

UINT CodePageOfSignatureBit(int bit) { return bit >= 0 && bit < 64 ? kSignatureCodePages[bit] : 0; }

int FindCodePageBit(UINT codePage) {
  for (int bit = 0; bit < 64; ++bit)
    if (kSignatureCodePages[bit] == codePage) return bit;
  return -1;
}

// The character sets of code pages are GDI's (TranslateCharsetInfo).
bool CharSetOfCodePage(UINT codePage, BYTE* charSet) {
  CHARSETINFO info{};
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(codePage)), &info, TCI_SRCCODEPAGE))
    return false;
  if (charSet) *charSet = static_cast<BYTE>(info.ciCharset);
  return true;
}
bool CodePageOfCharSet(BYTE charSet, UINT* codePage) {
  CHARSETINFO info{};
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(charSet)), &info, TCI_SRCCHARSET))
    return false;
  if (codePage) *codePage = info.ciACP;
  return true;
}

// ---- font substitution scan ----------------------------------------------------------------

int EnumSubstituteFaceProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam) {
  auto* state = reinterpret_cast<COVFontScanState*>(lParam);
  if (state == nullptr || font == nullptr || metrics == nullptr) return 1;
  if (type != TRUETYPE_FONTTYPE) return 1;
  if (!state->preferredFace.empty() && Lower(font->lfFaceName) == Lower(state->preferredFace)) return 1;
  const BYTE f = metrics->tmPitchAndFamily, w = state->wantedPitchAndFamily;
  if ((f & 0xF0) != 0 && (w & 0xF0) != 0 && (f & 0xF0) != (w & 0xF0)) return 1;
  // TEXTMETRIC's low bit set means variable pitch; LOGFONT's VARIABLE_PITCH is bit 1.
  if ((f & 0x1) != ((w >> 1) & 0x1)) return 1;
  if (state->scanFace != nullptr) {
    const int score = state->scanFace(state, font->lfFaceName, false);
    if (score < state->bestScore) state->bestScore = score;
  }
  return state->bestScore != 0 ? 1 : 0;
}

int EnumFaceStyleProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam) {
  auto* state = reinterpret_cast<COVFontScanState*>(lParam);
  if (state == nullptr || font == nullptr || metrics == nullptr) return 1;
  if (type != TRUETYPE_FONTTYPE) return 1;
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(metrics);
  const std::wstring name = Lower(full->elfFullName);
  for (const std::wstring& seen : state->seenNames)
    if (seen == name) return 1;
  state->seenNames.push_back(name);
  const bool covers = state->word >= 0 && state->word < 2 && state->bit >= 0 &&
                      ((ntm->ntmFontSig.fsCsb[state->word] >> state->bit) & 1u) != 0;
  if (covers || font->lfCharSet == state->charSet) {
    const UINT cp = CodePageOfSignatureBit(state->bitIndex);
    if (cp != 0 && state->cache != nullptr && state->scoreFont != nullptr) {
      state->relaxedPitch = state->relaxed;
      bool take = false;
      auto cached = state->cache->find(cp);
      const int s = state->scoreFont(*state, *font);
      if (cached == state->cache->end()) {
        state->bestScore = s;
        take = s != 8;
      } else if (s < state->scoreFont(*state, cached->second)) {
        state->bestScore = s;
        take = true;
      }
      state->relaxedPitch = false;
      if (take) {
        LOGFONTW chosen = *font;
        chosen.lfItalic = chosen.lfItalic ? 1 : 0;
        (*state->cache)[cp] = chosen;
      }
    }
  }
  return state->bestScore != 0 ? 1 : 0;
}

// ---- surface ini --------------------------------------------------------------------------

void CIniFile::SetFiles(const wchar_t* primary, const wchar_t* fallback) {
  if (primary == nullptr) return;
  m_primary = primary;
  if (fallback != nullptr && fallback[0] != 0) {
    m_fallback = fallback;
    m_fallbackSet = true;
  }
}

bool CIniFile::ReadProfileInts(const wchar_t* section, const wchar_t* key, int* a, int* b, int* c, int* d,
                               wchar_t* text, int size, const wchar_t* file) {
  int* values[4] = {a, b, c, d};
  for (int* v : values) Store(v, 0);
  if (text == nullptr || size <= 0) return false;
  text[0] = 0;
  const DWORD n = GetPrivateProfileStringW(section, key, nullptr, text, static_cast<DWORD>(size), file);
  if (n == 0) return false;
  const wchar_t* p = text;
  for (int i = 0; i < 4 && *p != 0; ++i) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(p, &end, 10);
    if (end == p) break;  // took nothing
    Store(values[i], static_cast<int>(value));
    if (*end == 0) break;
    p = end + 1;
  }
  return true;
}

bool CIniFile::ReadNumbers(const wchar_t* section, const wchar_t* key, int* a, int* b, int* c, int* d) {
  wchar_t text[128];
  if (ReadProfileInts(section, key, a, b, c, d, text, 128, m_primary)) return true;
  if (m_fallbackSet && ReadProfileInts(section, key, a, b, c, d, text, 128, m_fallback)) return true;
  Store(a, 0);
  Store(b, 0);
  Store(c, 1);
  Store(d, 1);
  return false;
}

void CIniFile::ReadString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* out, int size) {
  if (out == nullptr || size <= 0) return;
  wchar_t value[128];
  value[0] = 0;
  DWORD n = GetPrivateProfileStringW(section, key, nullptr, value, 128, m_primary);
  if (n == 0 && m_fallbackSet) n = GetPrivateProfileStringW(section, key, nullptr, value, 128, m_fallback);
  const wchar_t* source = n != 0 ? value : (def ? def : L"");
  std::wcsncpy(out, source, static_cast<size_t>(size));
  out[size - 1] = 0;
}

void CIniFile::ReadFont(const wchar_t* section, LOGFONTW* font) {
  if (font == nullptr) return;
  *font = LOGFONTW{};
  int h = 0, unused = 0;
  const LONG height = ReadNumbers(section, L"Font_Height", &h, &unused, &unused, &unused) ? -h : -11;
  wchar_t face[32];
  ReadString(section, L"Font_Name", L"Arial", face, 32);
  font->lfHeight = height;
  font->lfWeight = 400;
  font->lfCharSet = DEFAULT_CHARSET;
  font->lfOutPrecision = 1;   // OUT_STRING_PRECIS
  font->lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  font->lfQuality = 4;        // ANTIALIASED_QUALITY
  font->lfPitchAndFamily = 0x22;
  std::wcsncpy(font->lfFaceName, face, 32);
  font->lfFaceName[31] = 0;
}

bool CIniFile::ReadButtonValue(const wchar_t* section, const wchar_t* name, const wchar_t* attribute,
                               const wchar_t* defaultName, int* a, int* b, int* c, int* d) {
  std::wstring key;
  auto failed = [&] {
    Store(a, 0), Store(b, 0), Store(c, 1), Store(d, 1);
    return false;
  };
  if (ComposeKey(name, attribute, &key) && ReadNumbers(section, key.c_str(), a, b, c, d)) return true;
  if (ComposeKey(L"Btn", attribute, &key) && ReadNumbers(section, key.c_str(), a, b, c, d)) return true;
  if (defaultName == nullptr || defaultName[0] == 0) return failed();
  if (!ComposeKey(defaultName, attribute, &key)) return failed();
  return ReadNumbers(L"Default", key.c_str(), a, b, c, d);
}

bool CIniFile::ReadStaticValue(const wchar_t* section, const wchar_t* name, const wchar_t* attribute,
                               const wchar_t* defaultName, int* a, int* b, int* c, int* d) {
  std::wstring key;
  auto failed = [&] {
    Store(a, 0), Store(b, 0), Store(c, 1), Store(d, 1);
    return false;
  };
  if (ComposeKey(name, attribute, &key) && ReadNumbers(section, key.c_str(), a, b, c, d)) return true;
  if (ComposeKey(L"STAT", attribute, &key) && ReadNumbers(section, key.c_str(), a, b, c, d)) return true;
  const bool noDefault = defaultName == nullptr || defaultName[0] == 0;
  if (!ComposeKey(noDefault ? L"STAT" : defaultName, attribute, &key)) return failed();
  return ReadNumbers(L"Default", key.c_str(), a, b, c, d);
}
