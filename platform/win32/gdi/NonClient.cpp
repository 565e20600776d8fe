// The plain frame and caption the layer draws for windows with borders
// (WM_NCPAINT): the classic look of raised 3-D frames, a caption in the
// active or inactive colours with the title, and the caption buttons.

#include <algorithm>
#include <string>

#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/gdi/detail/Raster.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/Window.h"

namespace sonvera::gdi {

namespace {

// Paints a window's border, caption bar, buttons and title through its window DC.
// PaintNonClientImpl works out the client area in window coordinates, clips it out, fills the
// frame and then lays the caption on top. The buttons are drawn from the right edge inwards before
// the title, because they decide how much width the text gets. FillWith, Line and Button are its
// drawing helpers, and each pen, brush or font created here is deleted again after use.
void FillWith(HDC dc, RECT r, int colorIndex) {
  HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A caption button: a raised face with its glyph (0 close, 1 maximise, 2 minimise).
void Button(HDC dc, RECT r, int glyph) {
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  // s is half the glyph's size: a button 14 pixels high gives s = 3. LineTo leaves out its end
  // point, so the + 1 in the calls below makes the strokes 7 pixels long, from cx - 3 to cx + 3.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, s = std::max<int>(2, (r.bottom - r.top) / 4);
  switch (glyph) {
    case 0:
      Line(dc, cx - s, cy - s, cx + s + 1, cy + s + 1);
      Line(dc, cx + s, cy - s, cx - s - 1, cy + s + 1);
      break;
    case 1: {
      RECT box{cx - s, cy - s, cx + s + 1, cy + s + 1};
      FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // A second row under the box's top edge makes it look like a small window with a title bar.
      Line(dc, cx - s, cy - s + 1, cx + s + 1, cy - s + 1);
      break;
    }
    default: Line(dc, cx - s, cy + s, cx + s + 1, cy + s); break;
  }
  // The pen is deselected first so that DeleteObject can free it at once.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

bool PaintNonClientImpl(HWND hwnd, bool active) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  // A window without any border style has nothing to paint, which counts as success; false is kept
  // for failed window or DC calls.
  if (!(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))) return true;
  RECT wr, cr;
  if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return false;
  POINT co{0, 0};
  ClientToScreen(hwnd, &co);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  // A window at (100, 50) whose client area starts at screen (104, 73) gets client.left 4 and
  // client.top 23.
  RECT client{co.x - wr.left, co.y - wr.top, co.x - wr.left + cr.right, co.y - wr.top + cr.bottom};
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return false;
  // Keeps the fill of the whole window rectangle below from painting over the client area.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  RECT all{0, 0, w, h};
  if (style & (WS_THICKFRAME | WS_DLGFRAME)) {
    FillWith(dc, all, (style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE);
    RECT edge = all;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  } else {
    FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain & test
  // would also accept a window with just one of them.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int frame = client.left;
    int cap = GetSystemMetrics(SM_CYCAPTION);
    // The left frame's width is used on the right too, and one row stays free above the client
    // area. With client.top 23 and a caption height of 19, the bar covers rows 4 to 21.
    RECT bar{frame, client.top - cap, w - frame, client.top - 1};
    if (bar.bottom > bar.top && bar.right > bar.left) {
      // The caption runs from its colour into the gradient colour, as classic Windows draws it.
      COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
      COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
      // TRIVERTEX channels are 16 bits wide, so the 8-bit values move to the high byte: 0x80
      // becomes 0x8000.
      TRIVERTEX v[2] = {{bar.left, bar.top, static_cast<COLOR16>(GetRValue(from) << 8),
                         static_cast<COLOR16>(GetGValue(from) << 8), static_cast<COLOR16>(GetBValue(from) << 8), 0},
                        {bar.right, bar.bottom, static_cast<COLOR16>(GetRValue(to) << 8),
                         static_cast<COLOR16>(GetGValue(to) << 8), static_cast<COLOR16>(GetBValue(to) << 8), 0}};
      GRADIENT_RECT gr{0, 1};
      GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
      // In a bar 18 pixels high with SM_CXSIZE at least 18, btn is 16 and each button is 18 wide
      // and 14 high. The close button is followed by a gap of 2 pixels; the other two touch.
      int btn = std::min<int>(GetSystemMetrics(SM_CXSIZE), bar.bottom - bar.top) - 2;
      int right = bar.right - 2;
      if (style & WS_SYSMENU) {
        Button(dc, RECT{right - btn - 2, bar.top + 2, right, bar.bottom - 2}, 0);
        right -= btn + 4;
        if (style & WS_MAXIMIZEBOX) {
          Button(dc, RECT{right - btn - 2, bar.top + 2, right, bar.bottom - 2}, 1);
          right -= btn + 2;
        }
        if (style & WS_MINIMIZEBOX) {
          Button(dc, RECT{right - btn - 2, bar.top + 2, right, bar.bottom - 2}, 2);
          right -= btn + 2;
        }
      }
      wchar_t title[256] = {};
      GetWindowTextW(hwnd, title, 256);
      LOGFONTW lf{};
      GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
      lf.lfWeight = FW_BOLD;
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ oldFont = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      // The text ends left of the last button drawn, and DT_END_ELLIPSIS shortens a title that
      // does not fit.
      RECT text{bar.left + 4, bar.top, right - 2, bar.bottom};
      DrawTextW(dc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      SelectObject(dc, oldFont);
      DeleteObject(font);
    }
  }
  ReleaseDC(hwnd, dc);
  return true;
}

}  // namespace sonvera::gdi
