#pragma once
// The picture side-car file: an ini file beside a picture, under the
// picture's name with the extension "jpx", holding the edits a photo editor
// recorded for it (crop, rotation, tone and colour corrections, red-eye
// areas, raw development, a comment). Read only; a missing file reads as
// all defaults.

#include <memory>
#include <string>

#include "platform/win32/base/Types.h"

class COVIniFile;

// The side-car path of a picture: its extension replaced by "jpx" (".jpx"
// added to a name without one).
std::wstring JpxPathOf(const std::wstring& picturePath);

class CIniBase {
 public:
  explicit CIniBase(const std::wstring& path);
  virtual ~CIniBase();
  CIniBase(const CIniBase&) = delete;
  CIniBase& operator=(const CIniBase&) = delete;
  // The value's length; the default when the entry or the file is missing.
  virtual int GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, std::wstring* result);
  // At most size - 1 characters and a terminating zero; the length.
  virtual int GetStringBuffer(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                              int size);
  virtual int WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value);
  virtual std::wstring GetPath();
  bool IsLoaded() const;

 protected:
  unsigned GetUInt(const wchar_t* section, const wchar_t* key, unsigned def);
  double GetDouble(const wchar_t* section, const wchar_t* key, double def);
  unsigned long long GetHex64(const wchar_t* section, const wchar_t* key, unsigned long long def);
  bool HasEntry(const wchar_t* section, const wchar_t* key);
  std::unique_ptr<COVIniFile> m_file;
  std::wstring m_path;
};

struct SJpxAutoLevel {
  enum Mode { kOff, kContrast, kLevel } mode = kOff;
  int contrastLow = 0, contrastHigh = 255;
  int useAutoLevel = 0, useAutoContrast = 0;
  int minimum[3] = {0, 0, 0};  // blue, green, red
  int maximum[3] = {255, 255, 255};
};

class CJpxFile : public CIniBase {
 public:
  explicit CJpxFile(const std::wstring& picturePath);
  virtual double GetRotation();
  virtual bool HasRotation();
  // Left, right, top and bottom; true for a valid rectangle (left < right,
  // top < bottom, all within 0 to 1).
  bool GetDetail(double* left, double* right, double* top, double* bottom);
  double GetDetailWidth();
  double GetDetailHeight();
  int GetBrightness();
  int GetContrast();
  int GetGamma();
  int GetGammaOnLights();
  int GetGammaOnMidtones();
  int GetGammaOnShadows();
  int GetColorCorrectionStrength();
  int GetTemperatureAdjust();
  bool GetHSVCorrection(int* hue, int* saturation, int* brightness, int* replaceHue);
  bool GetAutoLevel(SJpxAutoLevel* levels);
  // The switch; the target colour's low 32 bits (`def` when missing).
  int GetWhiteBalance(int* on, COLORREF* target, COLORREF def);
  // The palette number: 1 "BlackWhite", 2 "Sepia", else 0 (switched off).
  int GetColorPalette(int* on, int* palette);
  int GetBlurSharp(int* on, int* amount);
  int GetPanoramaScrolling();
  int GetRawBlackPoint();
  int GetRawBrightness();
  int GetRawHalfSizeColorImage();
  int GetRawHighlight();
  int GetRawUseCameraWhiteBalance();
  int GetRawWholeImageWhiteBalance();
  int GetRawInterpolationQuality();
  // The first index among n + 1 to n + 4 with a red-eye area; -1 for none.
  int FindRedEyeRect(int n);
  std::wstring GetComment();
  bool HasEdits();
  // The side-car's last write time on disk; false without the file.
  bool GetLastWriteTime(FILETIME* time);
};

// Text values read as empty and nothing is written: the program's own view
// of the side-car.
class CJorvoJpxFile : public CJpxFile {
 public:
  explicit CJorvoJpxFile(const std::wstring& picturePath) : CJpxFile(picturePath) {}
  int GetStringBuffer(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*, int) override { return 0; }
  int WriteString(const wchar_t*, const wchar_t*, const wchar_t*) override { return 0; }
};

class CJpxFileExif : public CJorvoJpxFile {
 public:
  explicit CJpxFileExif(const std::wstring& picturePath) : CJorvoJpxFile(picturePath) {}
};

// Deletes the picture's side-car file; the ini layer's result.
bool DeleteJpxFile(const std::wstring& picturePath);
// The side-car's last write time when it exists.
bool GetJpxFileTime(const std::wstring& picturePath, FILETIME* time);
