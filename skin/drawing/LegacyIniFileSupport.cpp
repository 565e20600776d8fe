#include "skin/drawing/LegacyIniFileSupport.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "skin/drawing/SkinServices.h"

namespace {

constexpr int kMax = COVLegacyIniFileSupport::kMaxText;

void CopyBounded(wchar_t* out, const wchar_t* text, size_t size) {
  if (out == nullptr || size == 0) return;
  size_t n = text ? std::wcslen(text) : 0;
  if (n > size - 1) n = size - 1;
  if (n) std::wmemcpy(out, text, n);
  out[n] = 0;
}

void CommasToBlanks(wchar_t* text) {
  for (; *text; ++text)
    if (*text == L',') *text = L' ';
}

void TrimBlanks(wchar_t* text) {
  size_t n = std::wcslen(text);
  while (n > 0 && (text[n - 1] == L' ' || text[n - 1] == L'\t')) text[--n] = 0;
  size_t start = 0;
  while (text[start] == L' ' || text[start] == L'\t') ++start;
  if (start) std::wmemmove(text, text + start, n - start + 1);
}

// Up to `max` numbers in the manner of swscanf("%d %d ..."): stops at the
// first piece that is not a number.
int ScanInts(const wchar_t* text, int* out, int max) {
  int count = 0;
  const wchar_t* p = text;
  while (count < max) {
    wchar_t* end = nullptr;
    const long v = std::wcstol(p, &end, 10);
    if (end == p) break;
    out[count++] = static_cast<int>(v);
    p = end;
  }
  return count;
}

}  // namespace

COVLegacyIniFileSupport::COVLegacyIniFileSupport() {
  m_defaultFile[0] = 0;
  m_defaultSection[0] = 0;
  m_auxText[0] = 0;
}

void COVLegacyIniFileSupport::SetAuxText(const wchar_t* text) { CopyBounded(m_auxText, text, kMax); }
void COVLegacyIniFileSupport::GetAuxText(wchar_t* buffer) const { CopyBounded(buffer, m_auxText, kMax); }
void COVLegacyIniFileSupport::SetDefaults(const wchar_t* file, const wchar_t* section) {
  CopyBounded(m_defaultFile, file, kMax);
  CopyBounded(m_defaultSection, section, kMax);
}

int COVLegacyIniFileSupport::Lookup(const wchar_t* file, const wchar_t* section, const wchar_t* key, wchar_t* out) {
  out[0] = 0;
  if (m_pReader != nullptr) return m_pReader->GetString(section, key, L"", out, kMax);
  if (!SkinFileExists(file)) return 0;
  COVIniFile ini(file);
  if (!ini.IsLoaded()) return 0;
  return static_cast<int>(ini.GetString(section, key, L"", out, kMax));
}

bool COVLegacyIniFileSupport::GetString(wchar_t* out, const wchar_t* defaultValue, const wchar_t* key,
                                        const wchar_t* section, const wchar_t* file,
                                        const wchar_t* fallbackSection) {
  if (!out || !defaultValue || !key || !section || !file || !fallbackSection) return false;
  CopyBounded(out, defaultValue, kMax);
  if (*key == 0) return false;
  const wchar_t* useFile = *file ? file : m_defaultFile;
  const wchar_t* useSection = *section ? section : m_defaultSection;
  if (*useFile == 0) return false;
  wchar_t value[kMax];
  if (*useSection && Lookup(useFile, useSection, key, value) > 0 && value[0]) {
    CopyBounded(out, value, kMax);
    return true;
  }
  if (*fallbackSection && Lookup(useFile, fallbackSection, key, value) > 0 && value[0]) {
    CopyBounded(out, value, kMax);
    return true;
  }
  CopyBounded(out, defaultValue, kMax);
  return false;
}

bool COVLegacyIniFileSupport::GetPathValue(wchar_t* out, const wchar_t* prefix, const wchar_t* defaultValue,
                                           const wchar_t* key, const wchar_t* section, const wchar_t* file,
                                           const wchar_t* fallbackSection) {
  if (!out || !prefix) return false;
  wchar_t value[kMax];
  const bool found = GetString(value, defaultValue, key, section, file, fallbackSection);
  if (!defaultValue || !key || !section || !file || !fallbackSection) return false;
  std::wstring joined = std::wstring(prefix) + value;
  CopyBounded(out, joined.c_str(), kMax);
  return found;
}

bool COVLegacyIniFileSupport::GetIntValue(int* out, int defaultInt, const wchar_t* key, const wchar_t* section,
                                          const wchar_t* file, const wchar_t* fallbackSection) {
  if (!out) return false;
  wchar_t def[16];
  std::swprintf(def, 16, L"%d", defaultInt);
  wchar_t value[kMax];
  const bool found = GetString(value, def, key, section, file, fallbackSection);
  if (!key || !section || !file || !fallbackSection) return false;
  *out = static_cast<int>(std::wcstol(value, nullptr, 10));
  return found;
}

bool COVLegacyIniFileSupport::GetColorValue(COLORREF* out, const wchar_t* defaultValue, const wchar_t* key,
                                            const wchar_t* section, const wchar_t* file,
                                            const wchar_t* fallbackSection) {
  if (!out || !defaultValue || !key || !section || !file || !fallbackSection) return false;
  wchar_t value[kMax];
  const bool found = GetString(value, defaultValue, key, section, file, fallbackSection);
  CommasToBlanks(value);
  int rgb[3] = {0, 0, 0};
  const int n = ScanInts(value, rgb, 3);
  *out = static_cast<COLORREF>((rgb[0] & 0xFF) | ((rgb[1] & 0xFF) << 8) | ((rgb[2] & 0xFF) << 16));
  return found && n == 3;
}

bool COVLegacyIniFileSupport::GetRectValue(RECT* out, const wchar_t* defaultValue, const wchar_t* key,
                                           const wchar_t* section, const wchar_t* file,
                                           const wchar_t* fallbackSection) {
  if (!out || !defaultValue || !key || !section || !file || !fallbackSection) return false;
  wchar_t value[kMax];
  const bool found = GetString(value, defaultValue, key, section, file, fallbackSection);
  CommasToBlanks(value);
  int v[4] = {0, 0, 0, 0};
  const int n = ScanInts(value, v, 4);
  *out = RECT{v[0], v[1], v[2], v[3]};
  return found && n == 4;
}

bool COVLegacyIniFileSupport::ReadFont(LOGFONTW* out, const wchar_t* faceDefault, const wchar_t* specDefault,
                                       const wchar_t* faceKey, const wchar_t* specKey, const wchar_t* section,
                                       const wchar_t* file, const wchar_t* fallbackSection) {
  if (!out || !faceDefault || !specDefault || !faceKey || !specKey || !section || !file || !fallbackSection)
    return false;
  wchar_t face[kMax];
  const bool faceFound = GetString(face, faceDefault, faceKey, section, file, fallbackSection);
  TrimBlanks(face);
  wchar_t spec[kMax];
  const bool specFound = GetString(spec, specDefault, specKey, section, file, fallbackSection);
  CommasToBlanks(spec);

  // "%f %d %d %d %d %d %d": height, weight, italic, underline,
  // non-antialiased, charset, quality; absent ones keep these.
  float height = 0.0f;
  int rest[6] = {0, 0, 0, 1, 0, -1};
  const wchar_t* p = spec;
  wchar_t* end = nullptr;
  const double h = std::wcstod(p, &end);
  if (end != p) {
    // "inf", "nan" and huge values have no LONG height.
    height = (h > -1e9 && h < 1e9) ? static_cast<float>(h) : 0.0f;
    ScanInts(end, rest, 6);
  }
  *out = LOGFONTW{};
  out->lfHeight = static_cast<LONG>(height);
  out->lfWeight = rest[0];
  out->lfItalic = rest[1] != 0 ? 1 : 0;
  out->lfUnderline = rest[2] != 0 ? 1 : 0;
  if (rest[3] != 0) out->lfQuality = 3;  // NONANTIALIASED_QUALITY
  if (rest[5] >= 0) out->lfQuality = static_cast<BYTE>(rest[5]);
  out->lfOutPrecision = 7;  // OUT_TT_ONLY_PRECIS
  out->lfCharSet = static_cast<BYTE>(rest[4] != 0 ? rest[4] : 1);
  CopyBounded(out->lfFaceName, face, kMaxFace);
  return faceFound && specFound;
}

bool COVLegacyIniFileSupport::GetFontValue(LOGFONTW* out, const wchar_t* faceDefault, const wchar_t* specDefault,
                                           const wchar_t* faceKey, const wchar_t* specKey, const wchar_t* section,
                                           const wchar_t* file, const wchar_t* fallbackSection) {
  if (!out) return false;
  LOGFONTW first = *out;
  if (!ReadFont(&first, faceDefault, specDefault, faceKey, specKey, section, file, fallbackSection)) {
    if (faceDefault && specDefault && faceKey && specKey && section && file && fallbackSection) *out = first;
    return false;
  }
  if (IsFontFaceUsable(first.lfFaceName)) {
    *out = first;
    return true;
  }
  const std::wstring altFace = std::wstring(faceKey) + L".alternative";
  const std::wstring altSpec = std::wstring(specKey) + L".alternative";
  LOGFONTW alternative = *out;
  if (ReadFont(&alternative, faceDefault, specDefault, altFace.c_str(), altSpec.c_str(), section, file,
               fallbackSection)) {
    *out = alternative;
    return true;
  }
  *out = first;
  return false;
}
