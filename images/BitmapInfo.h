#pragma once
// How one picture is placed and captioned in a video frame: the relative
// rectangle COVRect<double> and its text form, the caption's text options
// (BitmapTextRenderOptions) with their process-wide stored defaults
// (section "DefaultBitmapText"), the pending changes of a picture
// (BitmapChangeRecord, one flag bit per changed item), and the placement
// geometry that fits a rotated crop into the picture (CBitmapInfo).

#include <cstdint>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "platform/win32/base/Types.h"

template <class T>
struct COVRect {
  T left = 0, top = 0, right = 0, bottom = 0;
};

// Four fractions (0 to 1) of a width or height. The text form is
// "left-top-right-bottom" with six decimals, read and written in the C
// locale whatever the user's number format.
template <>
struct COVRect<double> {
  double left = 0, top = 0, right = 0, bottom = 0;

  COVRect() = default;
  COVRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
  bool operator==(const COVRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  // 1 with four values read; else all four 0 and 0.
  int Parse(const std::wstring& text);
  std::wstring Format() const;
  // Valid (not all 0, each in 0..1, left < right, top < bottom): the
  // rounded pixel rectangle and 1; else an empty RECT and 0.
  int ToRect(int width, int height, RECT* rect) const;
  int FromRect(int width, int height, const RECT* rect);
  bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct BitmapTextRenderOptions {
  int fontHeightTwips = 180;
  COLORREF color = 0xFFFFFF;
  wchar_t faceName[32] = L"Arial";
  int useShadow = 1;
  int shadowOffsetX = 2;
  int shadowOffsetY = 1;
  COLORREF shadowColor = 0;
  int richEditEffects = 1;
  double centerX = 0.5;
  double centerY = 0.05;
  int drawRect = 0;
  COLORREF rectColor = 0;
  int rectAlpha = 100;
  int scrollText = 0;
  COVRect<double> textBox;
  std::uint32_t extra = 0;  // not stored

  // Copies at most 31 characters.
  void SetFaceName(const wchar_t* face);
};

// The default caption options, one process-wide object.
class CRegBitmapTextRenderOptions : public CJorvoDRBase {
 public:
  static CRegBitmapTextRenderOptions& GetInstance();
  CRegBitmapTextRenderOptions();
  // Every key read with the current value as its default.
  void Load() override;
  void Store() override;
  BitmapTextRenderOptions m_Options;
};

class CBitmapInfo;

// Four corners (top-left, top-right, bottom-right, bottom-left), y down.
struct BitmapQuad {
  double x[4] = {0, 0, 0, 0};
  double y[4] = {0, 0, 0, 0};

  static BitmapQuad FromBox(double left, double top, double right, double bottom);
  // The crop (or the second crop) of a record in pixels of its picture.
  static BitmapQuad FromInfo(const CBitmapInfo& info, bool second);
  void Normalise();
  // The bounding box, each side rounded half away from zero.
  void ToRect(RECT* rect) const;
  void Rotate(double radians);
  void Scale(double factor);
  void SubRect(double l, double t, double r, double b);
  void ResizeAboutCentre(double w, double h);
  void FitAspect(double radians, double fixed, double aspect);
  // Shrinks the quad about its centre until it lies inside `outer`; 1 when
  // it does, 0 when that cannot be done.
  int ClipInside(const BitmapQuad& outer);
  int MoveInside(BitmapQuad box);
};

// The aspect a picture of `aspect` needs after turning by `radians`.
double RotatedAspect(double radians, double aspect);

struct BitmapChangeRecord {
  enum : std::uint32_t {
    eName = 0x2, eTargetRect = 0x4, eCaption = 0x8, eMark10 = 0x10, eMark100 = 0x100, eMark400 = 0x400,
    eTextCentre = 0x800, eTextOptions = 0x1000, ePairA = 0x8000, eBlock = 0x10000, ePairB = 0x20000,
    ePairC = 0x40000, eBlock16 = 0x1000000, eMark2000000 = 0x2000000, eValue = 0x10000000
  };
  std::uint32_t flags = 0;
  int firstSet = 0, secondSet = 0;
  std::wstring name;
  COVRect<double> target;
  double scale[4] = {0, 1, 0, 1};
  std::wstring caption;  // at most 260 characters
  BitmapTextRenderOptions options;
  int pairA[2] = {0, 0}, pairB[2] = {0, 0}, pairC[2] = {0, 0};
  int block[12] = {0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255};
  int value = 0;

  void Reset();
  void SetName(const std::wstring& text);
  void SetTarget(const COVRect<double>& rect);
  void SetCaption(const std::wstring& text);
  void SetTextCentre(double x, double y);
  // Also replaces the process-wide defaults.
  void SetTextOptions(const BitmapTextRenderOptions& options);
  void Mark(std::uint32_t bit) { flags |= bit; }
  bool Has(std::uint32_t bit) const { return (flags & bit) != 0; }
};

class CBitmapInfo {
 public:
  CBitmapInfo();
  virtual ~CBitmapInfo() = default;

  // The crop box, the view box and the picture box for the frame; 0 leaves
  // them unset.
  int ComputePlacement(RECT* cropBox, RECT* viewBox, RECT* pictureBox) const;
  // A change record replaces the pending one; the caption (256 characters
  // at most) and the options it carries are taken.
  void ApplyChanges(const BitmapChangeRecord& record);
  void ResetTextOptions(double fontFactor);

  double cropLeft = 0, cropRight = 1, cropTop = 0, cropBottom = 1;
  double angleDegrees = 0;
  double fixedAspect = 0;
  COVRect<double> target;
  std::wstring text;
  BitmapTextRenderOptions options;
  double scale = 1;
  int pictureWidth = 0, pictureHeight = 0;
  double crop2Left = 0, crop2Right = 1, crop2Top = 0, crop2Bottom = 1;
  bool wholePicture = false;  // the mode byte: place the whole picture box
  BitmapChangeRecord pending;
};
