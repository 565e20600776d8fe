#pragma once
// Small rendering helpers of the skinned interface: antialiased coloured
// text through an offscreen layer, rotated text through GDI+, and rotating
// a point about a centre.

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/OVGeometry.h"

// `text` drawn with DrawTextW's `format` into `rect` in `color`, its
// coverage turned into alpha and blended onto dc. False for a missing DC,
// font, empty text or empty rectangle (dc untouched then).
bool DrawTextWithEffect(HDC dc, const wchar_t* text, const RECT& rect, HFONT font, UINT format, COLORREF color);

// `text` through GDI+ rotated by `degrees` about the rectangle's origin
// after a shift of half its width to the left; brush alpha from `alpha`.
bool DrawRotatedText(HDC dc, const wchar_t* text, const RECT& rect, HFONT font, float degrees, COLORREF color,
                     BYTE alpha = 255);

// The same with the framework's colour record (red, green, blue; the
// rotated text also takes its alpha, clamped to 0..255).
inline bool DrawTextWithEffect(HDC dc, const wchar_t* text, const RECT& rect, HFONT font, UINT format,
                               const RGBAColor<short>& color) {
  return DrawTextWithEffect(dc, text, rect, font, format, color.ToColorRef());
}
inline bool DrawRotatedText(HDC dc, const wchar_t* text, const RECT& rect, HFONT font, float degrees,
                            const RGBAColor<short>& color) {
  return DrawRotatedText(dc, text, rect, font, degrees, color.ToColorRef(),
                         static_cast<BYTE>(color.alpha < 0 ? 0 : color.alpha));
}

struct OVPointF {
  float x;
  float y;
};

// (cx + cos a (px - cx) - sin a (py - cy), cy + sin a (px - cx) + cos a (py - cy)).
OVPointF RotatePoint(float cx, float cy, float px, float py, float radians);
