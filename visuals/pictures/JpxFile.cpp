// The picture side-car file.

#include "visuals/pictures/JpxFile.h"
#include "foundation/TextCase.h"

#include <cwctype>

#include "config/IniFile.h"
#include "platform/win32/files/FileSystem.h"

namespace {

constexpr unsigned kJpxOpenFlags = 64;
// Counts the terminating zero, so texts read through such a buffer are cut at 255 characters.
constexpr int kTextChars = 256;

bool SameNoCase(const wchar_t* a, const wchar_t* b) { return sonvera::text::EqualsNoCase(a, b); }

}  // namespace

// A dot counts as the start of an extension only when it lies behind the last slash: "a.b\pic"
// becomes "a.b\pic.jpx", while "pic.jpg" becomes "pic.jpx". Pictures that differ in extension
// alone share one side-car.
std::wstring JpxPathOf(const std::wstring& picturePath) {
  const size_t slash = picturePath.find_last_of(L"\\/");
  const size_t dot = picturePath.find_last_of(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return picturePath + L".jpx";
  return picturePath.substr(0, dot + 1) + L"jpx";
}

CIniBase::CIniBase(const std::wstring& path)
    : m_file(std::make_unique<COVIniFile>(path.c_str(), kJpxOpenFlags)), m_path(path) {}

// Defined here because destroying the unique_ptr needs the complete COVIniFile, which the header
// only declares.
CIniBase::~CIniBase() = default;

bool CIniBase::IsLoaded() const { return m_file != nullptr && m_file->IsLoaded(); }

// A null default counts as an empty text, both with and without a loaded file.
int CIniBase::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, std::wstring* result) {
  if (result == nullptr) return 0;
  if (!IsLoaded()) {
    *result = def != nullptr ? def : L"";
    return static_cast<int>(result->size());
  }
  const OvOSAL::OvString value = m_file->GetStringOv(section, key, def != nullptr ? def : L"");
  *result = static_cast<const wchar_t*>(value);
  return static_cast<int>(result->size());
}

// Reads through the virtual GetString and returns the length after cutting: a value of 300
// characters with a size of 256 gives 255. With a null buffer or no room, nothing is written.
int CIniBase::GetStringBuffer(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                              int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::wstring value;
  GetString(section, key, def, &value);
  const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  value.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int CIniBase::WriteString(const wchar_t*, const wchar_t*, const wchar_t*) {
  // The program never writes a side-car file.
  return 0;
}

std::wstring CIniBase::GetPath() { return m_path; }

// This and the readers below test IsLoaded first, so a missing file yields the caller's default.
unsigned CIniBase::GetUInt(const wchar_t* section, const wchar_t* key, unsigned def) {
  return IsLoaded() ? m_file->GetUInt(section, key, def) : def;
}

double CIniBase::GetDouble(const wchar_t* section, const wchar_t* key, double def) {
  return IsLoaded() ? m_file->GetDouble(section, key, def) : def;
}

unsigned long long CIniBase::GetHex64(const wchar_t* section, const wchar_t* key, unsigned long long def) {
  return IsLoaded() ? m_file->GetInt64Hex(section, key, def) : def;
}

bool CIniBase::HasEntry(const wchar_t* section, const wchar_t* key) {
  return IsLoaded() && m_file->HasEntry(section, key);
}

CJpxFile::CJpxFile(const std::wstring& picturePath) : CIniBase(JpxPathOf(picturePath)) {}

double CJpxFile::GetRotation() { return GetDouble(L"Detail", L"Rotation", 0.0); }

// An entry that is present but zero counts as no rotation.
bool CJpxFile::HasRotation() { return HasEntry(L"Detail", L"Rotation") && GetRotation() != 0.0; }

// The edges are handed out even when the result is false, so a caller has to look at the result
// before using them. Any of the pointers may be null.
bool CJpxFile::GetDetail(double* left, double* right, double* top, double* bottom) {
  const double l = GetDouble(L"Detail", L"Left", 0.0), t = GetDouble(L"Detail", L"Top", 0.0);
  const double r = GetDouble(L"Detail", L"Right", 1.0), b = GetDouble(L"Detail", L"Bottom", 1.0);
  if (left) *left = l;
  if (right) *right = r;
  if (top) *top = t;
  if (bottom) *bottom = b;
  auto inside = [](double v) { return v >= 0.0 && v <= 1.0; };
  return l < r && t < b && inside(l) && inside(r) && inside(t) && inside(b);
}

// Plain difference without GetDetail's check: crossed edges such as Left 0.8 and Right 0.3 give
// -0.5.
double CJpxFile::GetDetailWidth() { return GetDouble(L"Detail", L"Right", 1.0) - GetDouble(L"Detail", L"Left", 0.0); }
double CJpxFile::GetDetailHeight() { return GetDouble(L"Detail", L"Bottom", 1.0) - GetDouble(L"Detail", L"Top", 0.0); }

int CJpxFile::GetBrightness() { return static_cast<int>(GetUInt(L"BrightnessTrafos", L"Brightness", 0)); }
int CJpxFile::GetContrast() { return static_cast<int>(GetUInt(L"BrightnessTrafos", L"Contrast", 0)); }
int CJpxFile::GetGamma() { return static_cast<int>(GetUInt(L"BrightnessTrafos", L"Gamma", 0)); }
int CJpxFile::GetGammaOnLights() { return static_cast<int>(GetUInt(L"SelectiveBrightness", L"GammaOnLights", 0)); }
int CJpxFile::GetGammaOnMidtones() {
  return static_cast<int>(GetUInt(L"SelectiveBrightness", L"GammaOnMidtones", 0));
}
int CJpxFile::GetGammaOnShadows() { return static_cast<int>(GetUInt(L"SelectiveBrightness", L"GammaOnShadows", 0)); }
int CJpxFile::GetColorCorrectionStrength() { return static_cast<int>(GetUInt(L"ColorCorrection", L"Strength", 0)); }
int CJpxFile::GetTemperatureAdjust() { return static_cast<int>(GetUInt(L"Color", L"TemperatureAdjust", 0)); }

// ReplaceHue is handed out but has no part in the result: a file with that entry alone still
// answers false.
bool CJpxFile::GetHSVCorrection(int* hue, int* saturation, int* brightness, int* replaceHue) {
  const int h = static_cast<int>(GetUInt(L"HSVCorrection", L"Hue", 0));
  const int s = static_cast<int>(GetUInt(L"HSVCorrection", L"Saturation", 0));
  const int b = static_cast<int>(GetUInt(L"HSVCorrection", L"Brightness", 0));
  const int r = static_cast<int>(GetUInt(L"HSVCorrection", L"ReplaceHue", 0));
  if (hue) *hue = h;
  if (saturation) *saturation = s;
  if (brightness) *brightness = b;
  if (replaceHue) *replaceHue = r;
  return h != 0 || s != 0 || b != 0;
}

// Fills a local record first, so `levels` may be null when only the answer matters, as in
// HasEdits.
bool CJpxFile::GetAutoLevel(SJpxAutoLevel* levels) {
  SJpxAutoLevel l;
  l.useAutoLevel = static_cast<int>(GetUInt(L"AutoLevel", L"UseAutoLevel", 0));
  l.useAutoContrast = static_cast<int>(GetUInt(L"AutoLevel", L"UseAutoKontrast", 0));
  const wchar_t* minimum[3] = {L"alBMin", L"alGMin", L"alRMin"};
  const wchar_t* maximum[3] = {L"alBMax", L"alGMax", L"alRMax"};
  for (int c = 0; c < 3; ++c) {
    l.minimum[c] = static_cast<int>(GetUInt(L"AutoLevel", minimum[c], 0));
    l.maximum[c] = static_cast<int>(GetUInt(L"AutoLevel", maximum[c], 255));
  }
  // Contrast uses one pair of bounds for the picture and takes it from the first channel, blue.
  if (l.useAutoContrast != 0) {
    l.mode = SJpxAutoLevel::kContrast;
    l.contrastLow = l.minimum[0];
    l.contrastHigh = l.maximum[0];
  }
  // Set last, so level wins when both switches are on; the contrast bounds stay filled.
  if (l.useAutoLevel != 0) l.mode = SJpxAutoLevel::kLevel;
  if (levels) *levels = l;
  return l.useAutoLevel != 0 || l.useAutoContrast != 0;
}

int CJpxFile::GetWhiteBalance(int* on, COLORREF* target, COLORREF def) {
  const int o = static_cast<int>(GetUInt(L"WhiteBalance", L"bDoWhiteBalance", 0));
  if (on) *on = o;
  // The target is written whether or not the switch is on.
  if (target) *target = static_cast<COLORREF>(GetHex64(L"WhiteBalance", L"TargetClr", def) & 0xFFFFFFFFu);
  return o;
}

// Returns the palette number, not the switch, so a caller that wants to know whether the palette
// applies must look at `on` too.
int CJpxFile::GetColorPalette(int* on, int* palette) {
  int o = static_cast<int>(GetUInt(L"ColorPalette", L"bUseColorPalette", 0));
  // The zero fill matters: CJorvoJpxFile's GetStringBuffer leaves the buffer untouched, and the
  // text must then compare as empty. For that class the palette is therefore 0 and off.
  wchar_t text[kTextChars] = {};
  GetStringBuffer(L"ColorPalette", L"ColorPalette", L"not found", text, kTextChars);
  int p = SameNoCase(text, L"BlackWhite") ? 1 : SameNoCase(text, L"Sepia") ? 2 : 0;
  // An unknown or missing palette name switches the palette off, whatever the file's own switch
  // says.
  if (p == 0) o = 0;
  if (on) *on = o;
  if (palette) *palette = p;
  return p;
}

int CJpxFile::GetBlurSharp(int* on, int* amount) {
  const int o = static_cast<int>(GetUInt(L"Blur_Sharp", L"bDoBlurSharp", 0));
  if (on) *on = o;
  if (amount) *amount = static_cast<int>(GetUInt(L"Blur_Sharp", L"Parameter", 0));
  return o;
}

int CJpxFile::GetPanoramaScrolling() { return static_cast<int>(GetUInt(L"ViewSettings", L"PanoramaScrolling", 0)); }
// As an int the default reads -1, which HasEdits takes as untouched; the default here and the
// comparison there must change together. The same holds for the interpolation quality, and for the
// brightness with its 10.
int CJpxFile::GetRawBlackPoint() { return static_cast<int>(GetUInt(L"RawParameter", L"BlackPoint", 0xFFFFFFFFu)); }
int CJpxFile::GetRawBrightness() { return static_cast<int>(GetUInt(L"RawParameter", L"Brightness", 10)); }
int CJpxFile::GetRawHalfSizeColorImage() {
  return static_cast<int>(GetUInt(L"RawParameter", L"HalfSizeColorImage", 0));
}
int CJpxFile::GetRawHighlight() { return static_cast<int>(GetUInt(L"RawParameter", L"Hightlight", 0)); }
int CJpxFile::GetRawUseCameraWhiteBalance() {
  return static_cast<int>(GetUInt(L"RawParameter", L"UseCameraWhiteBalance", 0));
}
int CJpxFile::GetRawWholeImageWhiteBalance() {
  return static_cast<int>(GetUInt(L"RawParameter", L"WholeImageWhiteBalance", 0));
}
int CJpxFile::GetRawInterpolationQuality() {
  return static_cast<int>(GetUInt(L"RawParameter", L"InterpolationQuality", 0xFFFFFFFFu));
}

// Start with -1, which tests 0 to 3, then pass the index found to get the next: after 2 it tests 3
// to 6. Up to three missing numbers in a row are skipped; a longer gap ends the search.
int CJpxFile::FindRedEyeRect(int n) {
  for (int i = n + 1; i <= n + 4; ++i) {
    const std::wstring key = L"RE_Rect" + std::to_wstring(i);
    wchar_t text[kTextChars] = {};
    if (GetStringBuffer(L"RedEyeProcessing", key.c_str(), L"", text, kTextChars) > 0) return i;
  }
  return -1;
}

std::wstring CJpxFile::GetComment() {
  wchar_t text[kTextChars] = {};
  GetStringBuffer(L"Description", L"Comment", L"", text, kTextChars);
  return text;
}

// Compares each setting with the default its getter returns for a missing entry, and stops at the
// first difference. A setting added to the class needs its test here, or files holding just that
// edit count as unedited.
bool CJpxFile::HasEdits() {
  if (!IsLoaded()) return false;
  double l, r, t, b;
  // The validity result is ignored on purpose of the test below: any edge off its default counts,
  // even in an invalid rectangle.
  GetDetail(&l, &r, &t, &b);
  if (l != 0.0 || r != 1.0 || t != 0.0 || b != 1.0) return true;
  if (HasRotation()) return true;
  if (GetGamma() != 0 || GetContrast() != 0 || GetBrightness() != 0) return true;
  if (GetGammaOnLights() != 0 || GetGammaOnMidtones() != 0 || GetGammaOnShadows() != 0) return true;
  if (GetColorCorrectionStrength() != 0 || GetTemperatureAdjust() != 0) return true;
  if (GetRawBrightness() != 10 || GetRawBlackPoint() != -1 || GetRawHighlight() != 0) return true;
  if (GetRawUseCameraWhiteBalance() != 0 || GetRawWholeImageWhiteBalance() != 0) return true;
  if (GetRawInterpolationQuality() != -1 || GetRawHalfSizeColorImage() != 0) return true;
  if (GetPanoramaScrolling() != 0) return true;
  if (FindRedEyeRect(-1) >= 0) return true;
  if (!GetComment().empty()) return true;
  if (GetAutoLevel(nullptr)) return true;
  int on = 0, value = 0;
  COLORREF colour = 0;
  if (GetWhiteBalance(&on, &colour, 0) != 0) return true;
  // Both parts are needed, since a palette can be named in the file while its switch is off.
  if (GetColorPalette(&on, &value) != 0 && on != 0) return true;
  if (GetBlurSharp(&on, &value) != 0) return true;
  int h, s, br, rh;
  return GetHSVCorrection(&h, &s, &br, &rh);
}

// Asks the disk each time, so a side-car loaded earlier but deleted since gives false. On failure
// `time` keeps its old value.
bool CJpxFile::GetLastWriteTime(FILETIME* time) {
  if (time == nullptr || !IsLoaded()) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(m_path.c_str(), GetFileExInfoStandard, &data)) return false;
  *time = data.ftLastWriteTime;
  return true;
}

bool DeleteJpxFile(const std::wstring& picturePath) {
  COVIniFile file(JpxPathOf(picturePath).c_str(), kJpxOpenFlags);
  return file.Delete();
}

// Reads the file's attributes without opening it as an ini file, so no CJpxFile is needed.
bool GetJpxFileTime(const std::wstring& picturePath, FILETIME* time) {
  if (time == nullptr) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(JpxPathOf(picturePath).c_str(), GetFileExInfoStandard, &data)) return false;
  *time = data.ftLastWriteTime;
  return true;
}
