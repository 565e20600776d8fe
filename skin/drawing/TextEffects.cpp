#include "skin/drawing/TextEffects.h"

#include <cmath>
#include <cwchar>

#include "platform/gdiplus/Gdiplus.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DIBLoaders.h"

bool DrawTextWithEffect(HDC dc, const wchar_t* text, const RECT& rect, HFONT font, UINT format, COLORREF color) {
  if (dc == nullptr || text == nullptr || *text == 0 || font == nullptr) return false;
  const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return false;
  UINT oldAlign = SetTextAlign(dc, 0);
  BITMAPINFOHEADER bih = {};
  bih.biSize = sizeof bih;
  bih.biWidth = w;
  bih.biHeight = -h;
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  COVDCLayer layer(dc, bih);
  HDC l = layer.GetDC();
  if (l == nullptr) {
    SetTextAlign(dc, oldAlign);
    return false;
  }
  // White coverage on black: the grey level becomes the alpha.
  SetBkMode(l, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(l, font);
  RECT all = {0, 0, w, h};
  FillRect(l, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(l, RGB(255, 255, 255));
  DrawTextW(l, text, -1, &all, format);
  SelectObject(l, oldFont);
  COV_DIB picture;
  if (layer.ToDIB(picture, 32)) {
    MakeAlphaFromGrey(picture.GetHeader(), picture.GetBits(), color);
    picture.PremultiplyAlpha();
    picture.DrawAlpha(dc, rect.left, rect.top, w, h, 0, 0, w, h, 255);
  }
  SetTextAlign(dc, oldAlign);
  return true;
}

bool DrawRotatedText(HDC dc, const wchar_t* text, const RECT& rect, HFONT font, float degrees, COLORREF color,
                     BYTE alpha) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  if (dc == nullptr || text == nullptr || font == nullptr || !ovlibs::graphics::EnsureGdiPlus()) return false;
  LOGFONTW lf = {};
  if (GetObjectW(font, sizeof lf, &lf) == 0) return false;
  GpGraphics* graphics = nullptr;
  GpFont* gpFont = nullptr;
  GpSolidFill* brush = nullptr;
  GpStringFormat* generic = nullptr;
  GpStringFormat* format = nullptr;
  bool ok = GdipCreateFromHDC(dc, &graphics) == Ok && GdipCreateFontFromLogfontW(dc, &lf, &gpFont) == Ok &&
            GdipCreateSolidFill((static_cast<ARGB>(alpha) << 24) | (GetRValue(color) << 16) |
                                    (GetGValue(color) << 8) | GetBValue(color),
                                &brush) == Ok &&
            GdipStringFormatGetGenericTypographic(&generic) == Ok && GdipCloneStringFormat(generic, &format) == Ok;
  if (ok) {
    GdipSetStringFormatHotkeyPrefix(format, HotkeyPrefixNone);
    GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAliasGridFit);
    GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
    GdipRotateWorldTransform(graphics, degrees, MatrixOrderPrepend);
    GdipTranslateWorldTransform(graphics, -(rect.right - rect.left) / 2.0f, 0, MatrixOrderPrepend);
    RectF layout(static_cast<REAL>(rect.left), static_cast<REAL>(rect.top), static_cast<REAL>(rect.right - rect.left),
                 static_cast<REAL>(rect.bottom - rect.top));
    ok = GdipDrawString(graphics, text, -1, gpFont, &layout, format, brush) == Ok;
  }
  if (format) GdipDeleteStringFormat(format);
  if (brush) GdipDeleteBrush(brush);
  if (gpFont) GdipDeleteFont(gpFont);
  if (graphics) GdipDeleteGraphics(graphics);
  return ok;
}

OVPointF RotatePoint(float cx, float cy, float px, float py, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {cx + c * (px - cx) - s * (py - cy), cy + s * (px - cx) + c * (py - cy)};
}
