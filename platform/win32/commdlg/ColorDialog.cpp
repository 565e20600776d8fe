// ChooseColorW: the colour dialog with the 48 basic colours, 16 custom
// colours, and (fully open) the hue/saturation field, the luminance bar and
// the Farbton/Sätt./Hell./Rot/Grün/Blau fields, kept consistent with each
// other. Hue, saturation and luminance use the dialog's 0..240 scale.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/ColorMath.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/resources/ResourceBuilders.h"

namespace res = sonvera::win32::res;
using namespace sonvera::win32::commdlg;

namespace sonvera::win32::commdlg {

// The basic colours row by row, as the dialog has always shown them.
const COLORREF kBasicColors[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

namespace {
// Gives one colour channel, on the HLS scale, for a hue position between the low value n1 and the
// high value n2. Going round the circle the channel rises over the first sixth, stays at n2 up to
// one half, falls until two thirds and rests at n1. With kHlsMax at 240, n1 0, n2 240 and hue 20,
// the rise gives (240 * 20 + 20) / 40 = 120.
int HueToRgb(int n1, int n2, int hue) {
  // One correction is enough, because HlsToRgb passes a clamped hue moved by at most a third of
  // the circle.
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
  return n1;
}
}  // namespace

// Converts with integers, adding half the divisor before most divisions so that they round to
// nearest. Pure red on the 240 scale gives l = 61455 / 510 = 120, s = 240 and h = 0.
Hls RgbToHls(COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  Hls out;
  out.l = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  // Returning here also keeps the divisions by diff below from dividing by zero.
  if (cMax == cMin) {
    out.s = 0;
    out.h = 160;  // grey has no hue; the dialog shows 160
    return out;
  }
  // Saturation is diff relative to the largest spread possible at this lightness: sum in the dark
  // half, 2 * 255 - sum in the bright half. RGB(255, 128, 128) has l 180, diff 127 and a possible
  // spread of 127, so its s is the full 240 although it looks pale.
  int sum = cMax + cMin, diff = cMax - cMin;
  if (out.l <= kHlsMax / 2)
    out.s = (diff * kHlsMax + sum / 2) / sum;
  else
    out.s = (diff * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
  // The distance of each channel from the largest one, scaled to 0 up to a sixth of the circle.
  // The largest channel picks the base third (red 0, green 80, blue 160) and the difference of the
  // other two moves the hue to either side of it.
  int rd = ((cMax - r) * (kHlsMax / 6) + diff / 2) / diff;
  int gd = ((cMax - g) * (kHlsMax / 6) + diff / 2) / diff;
  int bd = ((cMax - b) * (kHlsMax / 6) + diff / 2) / diff;
  int h;
  if (r == cMax)
    h = bd - gd;
  else if (g == cMax)
    h = kHlsMax / 3 + rd - bd;
  else
    h = 2 * kHlsMax / 3 + gd - rd;
  // Reds that lean to blue come out negative: RGB(255, 0, 128) has gd 40 and bd 20, so h is -20
  // and wraps to 220.
  if (h < 0) h += kHlsMax;
  if (h >= kHlsMax) h -= kHlsMax;
  out.h = std::min(h, kHueMax);
  out.s = std::min(out.s, kHlsMax);
  return out;
}

// Clamps its input, so callers may pass values beyond the scale. Pure red, h 0, l 120 and s 240,
// gives m2 240 and m1 0; the red channel reads hue 80 and gets 255, green at 0 and blue at -80,
// wrapped to 160, both get 0.
COLORREF HlsToRgb(int h, int l, int s) {
  h = std::clamp(h, 0, kHueMax);
  l = std::clamp(l, 0, kHlsMax);
  s = std::clamp(s, 0, kHlsMax);
  // Without saturation the hue has no effect, and all channels take the scaled lightness: l 120
  // becomes 128.
  if (s == 0) {
    int v = (l * kRgbMax + kHlsMax / 2) / kHlsMax;
    return RGB(v, v, v);
  }
  int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax : l + s - (l * s + kHlsMax / 2) / kHlsMax;
  int m1 = 2 * l - m2;
  auto channel = [&](int hue) {
    return std::clamp((HueToRgb(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255);
  };
  return RGB(channel(h + kHlsMax / 3), channel(h), channel(h - kHlsMax / 3));
}

}  // namespace sonvera::win32::commdlg

namespace {

// Dialog units. The small width ends at 152, exactly where the spectrum and the fields of the open
// dialog begin.
constexpr int kSmallWidth = 152, kFullWidth = 300, kHeight = 188;

// State of one dialog run, on the stack of ChooseColorW and reached through DWLP_USER. color and
// hls describe the same colour and are changed together by SetColor, SetHls and OnEditChange,
// which then update the fields and ask for a repaint. Mouse input arrives through TrackMouse,
// typing through OnEditChange. custom is a working copy that goes back to the caller on OK.
// customSel is both the marked cell and the slot the next added colour goes into; basicSel is -1
// when no basic colour is marked.
struct ColorDialog {
  CHOOSECOLORW* cc = nullptr;
  HWND dlg = nullptr;
  COLORREF color = 0;
  Hls hls;
  std::array<COLORREF, 16> custom{};
  int basicSel = -1, customSel = 0;
  bool full = false;
  bool updating = false;
  int tracking = 0;  // 1 spectrum, 2 luminance
  HBITMAP spectrum = nullptr;
};

// Areas in dialog units.
RECT BasicCell(int i) {
  // Eight cells in a row, 18 units apart across and 14 down. Cell 9 is column 1, row 1 and gives
  // the rectangle 22, 28, 36, 39.
  int col = i % 8, row = i / 8;
  return RECT{4 + col * 18, 14 + row * 14, 4 + col * 18 + 14, 14 + row * 14 + 11};
}
RECT CustomCell(int i) {
  int col = i % 8, row = i / 8;
  return RECT{4 + col * 18, 116 + row * 14, 4 + col * 18 + 14, 116 + row * 14 + 11};
}
const RECT kSpectrum{152, 4, 270, 120};
const RECT kLumBar{276, 4, 284, 120};
// Reaches 4 units above and below the bar, which gives the arrow room at both ends and lets a
// click just past an end still count; TrackMouse clamps it.
const RECT kLumArrows{284, 0, 296, 124};
const RECT kPreview{152, 124, 190, 150};

// Dialog units depend on the dialog's font, so areas are converted through the window each time
// they are drawn or hit-tested.
RECT Px(HWND dlg, RECT r) {
  MapDialogRect(dlg, &r);
  return r;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void SetEdits(ColorDialog& cd) {
  // SetDlgItemInt makes each edit control send EN_CHANGE at once. Without the flag OnEditChange
  // would take these numbers for typing and recompute the colour from fields that are only half
  // written.
  cd.updating = true;
  SetDlgItemInt(cd.dlg, kIdHue, static_cast<UINT>(cd.hls.h), FALSE);
  SetDlgItemInt(cd.dlg, kIdSat, static_cast<UINT>(cd.hls.s), FALSE);
  SetDlgItemInt(cd.dlg, kIdLum, static_cast<UINT>(cd.hls.l), FALSE);
  SetDlgItemInt(cd.dlg, kIdRed, GetRValue(cd.color), FALSE);
  SetDlgItemInt(cd.dlg, kIdGreen, GetGValue(cd.color), FALSE);
  SetDlgItemInt(cd.dlg, kIdBlue, GetBValue(cd.color), FALSE);
  cd.updating = false;
}

void Redraw(ColorDialog& cd) { InvalidateRect(cd.dlg, nullptr, FALSE); }

void SetColor(ColorDialog& cd, COLORREF c) {
  // Drops the high byte, which is not part of the red, green and blue value.
  cd.color = c & 0xFFFFFF;
  cd.hls = RgbToHls(cd.color);
  SetEdits(cd);
  Redraw(cd);
}

// Keeps the given hue and saturation instead of deriving them again from the colour. At luminance
// 0 the colour is black, and RgbToHls would answer hue 160 and saturation 0; keeping them lets the
// user drag the bar back up to the same hue.
void SetHls(ColorDialog& cd, int h, int l, int s) {
  cd.hls = Hls{std::clamp(h, 0, kHueMax), std::clamp(l, 0, kHlsMax), std::clamp(s, 0, kHlsMax)};
  cd.color = HlsToRgb(cd.hls.h, cd.hls.l, cd.hls.s);
  SetEdits(cd);
  Redraw(cd);
}

// The controls that lie right of the small width. A control added there belongs in this list too,
// or it stays reachable by keyboard while the dialog is small.
const int kRightSide[] = {kIdHue, kIdSat, kIdLum, kIdRed, kIdGreen, kIdBlue, kIdAdd, kIdHueLabel, kIdSatLabel,
                          kIdLumLabel, kIdRedLabel, kIdGreenLabel, kIdBlueLabel, kIdPreviewLabel};

void ShowFull(ColorDialog& cd, bool full) {
  cd.full = full;
  RECT frame, client;
  GetWindowRect(cd.dlg, &frame);
  GetClientRect(cd.dlg, &client);
  RECT want{0, 0, full ? kFullWidth : kSmallWidth, kHeight};
  MapDialogRect(cd.dlg, &want);
  // Width of the borders, added back because SetWindowPos takes the size of the frame while the
  // wanted width is that of the client area. The height stays as it is.
  int extraW = (frame.right - frame.left) - client.right;
  SetWindowPos(cd.dlg, nullptr, 0, 0, want.right + extraW, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  for (int id : kRightSide) ShowWindow(GetDlgItem(cd.dlg, id), full ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(cd.dlg, kIdDefine), !full && !(cd.cc->Flags & CC_PREVENTFULLOPEN));
  Redraw(cd);
}

void Swatch(HDC dc, RECT r, COLORREF c, bool selected) {
  RECT edge = r;
  // BF_ADJUST shrinks edge to the area inside the border, so the fill does not paint over it.
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &edge, b);
  DeleteObject(b);
  if (selected) {
    RECT f{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &f, black);
  }
}

// Draws hue from left to right and saturation from full at the top to 0 at the bottom, at half
// luminance. The picture does not depend on the current colour, so Paint has it built once and
// WM_DESTROY frees it.
void BuildSpectrum(ColorDialog& cd, HDC dc, const RECT& area) {
  int w = area.right - area.left, h = area.bottom - area.top;
  // Made from the window's context: a new memory context holds a monochrome bitmap, and one
  // compatible with it would have no colours.
  cd.spectrum = CreateCompatibleBitmap(dc, w, h);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, cd.spectrum);
  // Cells of 2 by 2 pixels need a quarter of the brushes and conversions that single pixels would.
  const int step = 2;
  for (int y = 0; y < h; y += step) {
    int s = kHlsMax - y * kHlsMax / std::max(1, h - 1);
    for (int x = 0; x < w; x += step) {
      int hue = x * kHueMax / std::max(1, w - 1);
      RECT cell{x, y, x + step, y + step};
      HBRUSH b = CreateSolidBrush(HlsToRgb(hue, kHlsMax / 2, s));
      FillRect(mem, &cell, b);
      DeleteObject(b);
    }
  }
  // A bitmap can be selected into one context at a time, so it has to be released here before
  // Paint selects it into its own.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(ColorDialog& cd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(cd.dlg, &ps);
  for (int i = 0; i < 48; ++i) Swatch(dc, Px(cd.dlg, BasicCell(i)), kBasicColors[i], i == cd.basicSel);
  for (int i = 0; i < 16; ++i) Swatch(dc, Px(cd.dlg, CustomCell(i)), cd.custom[static_cast<size_t>(i)], i == cd.customSel);
  if (cd.full) {
    RECT sp = Px(cd.dlg, kSpectrum);
    if (!cd.spectrum) BuildSpectrum(cd, dc, sp);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, cd.spectrum);
    // Copying the whole field also wipes the cross hair of the previous paint.
    BitBlt(dc, sp.left, sp.top, sp.right - sp.left, sp.bottom - sp.top, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    // The cross hair at the current hue and saturation.
    int cx = sp.left + cd.hls.h * (sp.right - sp.left - 1) / kHueMax;
    // Maps the saturation the opposite way to BuildSpectrum: 240 lies on the top line, 0 on the
    // last line of the field.
    int cy = sp.top + (kHlsMax - cd.hls.s) * (sp.bottom - sp.top - 1) / kHlsMax;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Four short bars that leave the point itself free, so the chosen colour stays visible in the
    // middle.
    RECT hbar{std::max(sp.left, cx - 8), cy - 1, std::min(sp.right, cx - 2), cy + 1};
    RECT hbar2{std::max(sp.left, cx + 3), cy - 1, std::min(sp.right, cx + 9), cy + 1};
    RECT vbar{cx - 1, std::max(sp.top, cy - 8), cx + 1, std::max(sp.top, cy - 2)};
    RECT vbar2{cx - 1, std::min(sp.bottom, cy + 3), cx + 1, std::min(sp.bottom, cy + 9)};
    for (RECT* r : {&hbar, &hbar2, &vbar, &vbar2}) FillRect(dc, r, black);
    // The luminance bar for the current hue and saturation.
    RECT lb = Px(cd.dlg, kLumBar);
    int lh = lb.bottom - lb.top;
    // Drawn anew on each paint, since it depends on the current hue and saturation. Rows are 2
    // pixels high and the last is cut at the lower edge.
    for (int y = 0; y < lh; y += 2) {
      RECT row{lb.left, lb.top + y, lb.right, lb.top + std::min(lh, y + 2)};
      HBRUSH b = CreateSolidBrush(HlsToRgb(cd.hls.h, kHlsMax - y * kHlsMax / std::max(1, lh - 1), cd.hls.s));
      FillRect(dc, &row, b);
      DeleteObject(b);
    }
    RECT arrows = Px(cd.dlg, kLumArrows);
    // Redraw invalidates without erasing, so the arrow's former position has to be painted over
    // before the new one is drawn.
    FillRect(dc, &arrows, GetSysColorBrush(COLOR_BTNFACE));
    int ay = lb.top + (kHlsMax - cd.hls.l) * (lh - 1) / kHlsMax;
    POINT tri[] = {{arrows.left + 1, ay}, {arrows.left + 7, ay - 5}, {arrows.left + 7, ay + 5}};
    HGDIOBJ ob = SelectObject(dc, black);
    Polygon(dc, tri, 3);
    SelectObject(dc, ob);
    // The preview: the colour, and the nearest solid colour beside it (the same here).
    RECT pv = Px(cd.dlg, kPreview);
    RECT edge = pv;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH b = CreateSolidBrush(cd.color);
    FillRect(dc, &edge, b);
    DeleteObject(b);
  }
  EndPaint(cd.dlg, &ps);
}

// Turns a mouse position into a colour, and needs tracking to be set. With the mouse captured,
// positions can lie outside the area; clamping to its first and last pixel lets a drag beyond the
// edge hold the end value. In a field 201 pixels high, y 50 gives a saturation of 240 - 50 * 240 /
// 200 = 180.
void TrackMouse(ColorDialog& cd, POINT p) {
  if (cd.tracking == 1) {
    RECT sp = Px(cd.dlg, kSpectrum);
    int x = std::clamp(static_cast<int>(p.x), static_cast<int>(sp.left), static_cast<int>(sp.right) - 1) - sp.left;
    int y = std::clamp(static_cast<int>(p.y), static_cast<int>(sp.top), static_cast<int>(sp.bottom) - 1) - sp.top;
    int h = x * kHueMax / std::max(1, static_cast<int>(sp.right - sp.left) - 1);
    int s = kHlsMax - y * kHlsMax / std::max(1, static_cast<int>(sp.bottom - sp.top) - 1);
    cd.basicSel = -1;
    SetHls(cd, h, cd.hls.l, s);
  } else if (cd.tracking == 2) {
    RECT lb = Px(cd.dlg, kLumBar);
    int y = std::clamp(static_cast<int>(p.y), static_cast<int>(lb.top), static_cast<int>(lb.bottom) - 1) - lb.top;
    cd.basicSel = -1;
    SetHls(cd, cd.hls.h, kHlsMax - y * kHlsMax / std::max(1, static_cast<int>(lb.bottom - lb.top) - 1), cd.hls.s);
  }
}

// Follows typing digit by digit, changing the colour while leaving the edited field alone so that
// the caret and unfinished input are not disturbed.
void OnEditChange(ColorDialog& cd, int id) {
  if (cd.updating) return;
  BOOL ok = FALSE;
  int v = static_cast<int>(GetDlgItemInt(cd.dlg, id, &ok, FALSE));
  // An empty field has no number; the last colour stays until there is one.
  if (!ok) return;
  cd.basicSel = -1;
  // Guards the writes through keep, which would otherwise come back here as EN_CHANGE.
  cd.updating = true;
  auto keep = [&](int editId, int value) {
    // The edited field keeps what was typed; the others follow.
    if (editId != id) SetDlgItemInt(cd.dlg, editId, static_cast<UINT>(value), FALSE);
  };
  if (id == kIdRed || id == kIdGreen || id == kIdBlue) {
    // Typing 300 uses 255 for the colour, while the field goes on showing 300 until it loses the
    // focus.
    v = std::min(v, 255);
    int r = GetRValue(cd.color), g = GetGValue(cd.color), b = GetBValue(cd.color);
    (id == kIdRed ? r : id == kIdGreen ? g : b) = v;
    cd.color = RGB(r, g, b);
    cd.hls = RgbToHls(cd.color);
  } else {
    int h = cd.hls.h, s = cd.hls.s, l = cd.hls.l;
    if (id == kIdHue) h = std::min(v, kHueMax);
    if (id == kIdSat) s = std::min(v, kHlsMax);
    if (id == kIdLum) l = std::min(v, kHlsMax);
    // The typed values are kept as they are; deriving them again from the rounded colour could
    // shift the other fields while the user types.
    cd.hls = Hls{h, l, s};
    cd.color = HlsToRgb(h, l, s);
  }
  keep(kIdHue, cd.hls.h);
  keep(kIdSat, cd.hls.s);
  keep(kIdLum, cd.hls.l);
  keep(kIdRed, GetRValue(cd.color));
  keep(kIdGreen, GetGValue(cd.color));
  keep(kIdBlue, GetBValue(cd.color));
  cd.updating = false;
  Redraw(cd);
}

INT_PTR ColorProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* cd = reinterpret_cast<ColorDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    cd = reinterpret_cast<ColorDialog*>(lParam);
    SetWindowLongPtrW(dlg, DWLP_USER, lParam);
    cd->dlg = dlg;
  }
  // Messages sent before WM_INITDIALOG find no state yet.
  if (!cd) return FALSE;
  // The hook sees every message first; WM_INITDIALOG once the dialog is set up.
  if ((cd->cc->Flags & CC_ENABLEHOOK) && cd->cc->lpfnHook && msg != WM_INITDIALOG) {
    // A nonzero answer from the hook ends the handling, so the dialog's own code does not see that
    // message.
    if (cd->cc->lpfnHook(dlg, msg, wParam, lParam)) return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      for (int id : {kIdHue, kIdSat, kIdLum, kIdRed, kIdGreen, kIdBlue})
        SendDlgItemMessageW(dlg, id, EM_LIMITTEXT, 3, 0);
      // Computes hls and fills the fields from the starting colour before ShowFull decides whether
      // they are visible.
      SetColor(*cd, cd->color);
      ShowFull(*cd, (cd->cc->Flags & CC_FULLOPEN) && !(cd->cc->Flags & CC_PREVENTFULLOPEN));
      SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDOK)), TRUE);
      // For this message the hook gets the caller's CHOOSECOLORW as lParam in place of the
      // internal state pointer.
      if ((cd->cc->Flags & CC_ENABLEHOOK) && cd->cc->lpfnHook)
        cd->cc->lpfnHook(dlg, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(cd->cc));
      return FALSE;
    }
    case WM_PAINT:
      Paint(*cd);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The coordinates are signed 16-bit values; without the casts a position left of or above
      // the client area would turn into a large positive one.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      for (int i = 0; i < 48; ++i) {
        if (Inside(Px(dlg, BasicCell(i)), p)) {
          cd->basicSel = i;
          SetColor(*cd, kBasicColors[i]);
          // A double-click on a basic colour is accepted like OK; on a custom cell it just
          // selects.
          if (msg == WM_LBUTTONDBLCLK) SendMessageW(dlg, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
      }
      for (int i = 0; i < 16; ++i) {
        if (Inside(Px(dlg, CustomCell(i)), p)) {
          cd->customSel = i;
          cd->basicSel = -1;
          SetColor(*cd, cd->custom[static_cast<size_t>(i)]);
          return TRUE;
        }
      }
      if (cd->full) {
        RECT lum = Px(dlg, kLumBar), arrows = Px(dlg, kLumArrows);
        if (Inside(Px(dlg, kSpectrum), p)) cd->tracking = 1;
        else if (Inside(lum, p) || Inside(arrows, p)) cd->tracking = 2;
        if (cd->tracking) {
          // The capture keeps mouse messages coming when the pointer leaves the dialog during a
          // drag. The button-up message ends it together with tracking.
          SetCapture(dlg);
          TrackMouse(*cd, p);
        }
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (cd->tracking && (wParam & MK_LBUTTON)) {
        TrackMouse(*cd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return TRUE;
      }
      return FALSE;
    case WM_LBUTTONUP:
      if (cd->tracking) {
        cd->tracking = 0;
        ReleaseCapture();
      }
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          // The caller's structure and custom colours are written here and nowhere else, so a
          // cancelled dialog discards colours that were added in it.
          cd->cc->rgbResult = cd->color;
          if (cd->cc->lpCustColors) std::copy(cd->custom.begin(), cd->custom.end(), cd->cc->lpCustColors);
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        case kIdDefine:
          if (!(cd->cc->Flags & CC_PREVENTFULLOPEN)) {
            ShowFull(*cd, true);
            // The button that was pressed has just been disabled by ShowFull, so the focus has to
            // move to a control that can hold it.
            SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kIdHue)), TRUE);
          }
          return TRUE;
        case kIdAdd:
          cd->custom[static_cast<size_t>(cd->customSel)] = cd->color;
          // Moves on to the next slot and from 15 back to 0, so repeated adding fills all 16 cells
          // before it overwrites the first one used.
          cd->customSel = (cd->customSel + 1) % 16;
          Redraw(*cd);
          return TRUE;
        case kIdHue:
        case kIdSat:
        case kIdLum:
        case kIdRed:
        case kIdGreen:
        case kIdBlue:
          if (code == EN_CHANGE) OnEditChange(*cd, id);
          // This also refills a field that was left empty, as SetEdits writes all six from the
          // current colour.
          if (code == EN_KILLFOCUS) SetEdits(*cd);  // a value beyond the range shows its limit
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_ENTERIDLE:
      ForwardIdle(dlg, wParam, lParam);
      return FALSE;
    case WM_DESTROY:
      if (cd->spectrum) DeleteObject(cd->spectrum);
      cd->spectrum = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// Lays the dialog out at its full width. For the small form ShowFull narrows the window and hides
// the right-hand controls, so nothing has to be moved when it opens.
std::vector<BYTE> BuildTemplate() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
  d.cx = kFullWidth;
  d.cy = kHeight;
  d.title = L"Farbe";
  d.font = res::DialogFont{};
  d.items.push_back(res::LText(L"&Grundfarben:", 0xFFFF, 4, 4, 140, 9));
  d.items.push_back(res::LText(L"&Benutzerdefinierte Farben:", 0xFFFF, 4, 106, 140, 9));
  d.items.push_back(res::PushButton(L"&Farben definieren >>", kIdDefine, 4, 150, 140, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 4, 168, 66, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 78, 168, 66, 14));
  d.items.push_back(res::LText(L"Farbe|Basis", kIdPreviewLabel, 152, 152, 40, 9));
  // One entry gives a label and its edit field: the label is 28 units wide at x, the field 18 wide
  // at x + 30. The label sits 2 units lower so that its text lines up with the text in the field.
  struct Field {
    const wchar_t* label;
    int labelId, id;
    short x, y;
  } fields[] = {{L"Farb&ton:", kIdHueLabel, kIdHue, 194, 124},     {L"&Sätt.:", kIdSatLabel, kIdSat, 194, 138},
                {L"&Hell.:", kIdLumLabel, kIdLum, 194, 152},       {L"&Rot:", kIdRedLabel, kIdRed, 248, 124},
                {L"Gr&ün:", kIdGreenLabel, kIdGreen, 248, 138},    {L"Bl&au:", kIdBlueLabel, kIdBlue, 248, 152}};
  for (const auto& f : fields) {
    d.items.push_back(res::RText(f.label, static_cast<DWORD>(f.labelId), f.x, static_cast<short>(f.y + 2), 28, 9));
    d.items.push_back(res::EditText(static_cast<DWORD>(f.id), static_cast<short>(f.x + 30), f.y, 18, 12,
                                    ES_NUMBER | WS_GROUP));
  }
  d.items.push_back(res::PushButton(L"Farben &hinzufügen", kIdAdd, 152, 168, 144, 14));
  return res::BuildDialogTemplate(d);
}

}  // namespace

// Checks the structure, runs the dialog and returns TRUE on OK only. The extended error is cleared
// first, so FALSE with error 0 means the user cancelled, while the failures below each set a code.
BOOL ChooseColorW(LPCHOOSECOLORW cc) {
  SetExtendedError(0);
  if (!cc) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cc->lStructSize != sizeof(CHOOSECOLORW)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    SetExtendedError(CDERR_NOHOOK);
    return FALSE;
  }
  if (cc->hwndOwner && !IsWindow(cc->hwndOwner)) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  ColorDialog cd;
  cd.cc = cc;
  cd.color = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
  // lpCustColors must point to 16 colours, as that many are read here and written back on OK.
  // Without it the cells start white.
  if (cc->lpCustColors) std::copy(cc->lpCustColors, cc->lpCustColors + 16, cd.custom.begin());
  else cd.custom.fill(RGB(255, 255, 255));
  for (int i = 0; i < 48; ++i)
    if (kBasicColors[i] == cd.color) {
      // The first match wins: RGB(64, 0, 64) stands in the table twice, at 38 and 46, and marks
      // cell 38.
      cd.basicSel = i;
      break;
    }
  std::vector<BYTE> bytes = BuildTemplate();
  HWND owner = cc->hwndOwner ? GetAncestor(cc->hwndOwner, GA_ROOT) : nullptr;
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, ColorProc,
                                      reinterpret_cast<LPARAM>(&cd));
  // DialogBoxIndirectParamW answers -1 when the dialog could not be created, which has to be told
  // apart from a cancel.
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return r == IDOK ? TRUE : FALSE;
}
