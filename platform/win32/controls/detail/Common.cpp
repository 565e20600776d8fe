// Helpers shared by the standard controls.

#include "platform/win32/controls/detail/Common.h"

#include <algorithm>
#include <vector>

namespace sonvera::controls::detail {

HWND NotifyTarget(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  if (style & WS_CHILD) return GetParent(hwnd);
  return GetWindow(hwnd, GW_OWNER);
}

void NotifyParent(HWND hwnd, int code) {
  HWND target = NotifyTarget(hwnd);
  if (!target) return;
  SendMessageW(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), static_cast<WORD>(code)),
               reinterpret_cast<LPARAM>(hwnd));
}

LRESULT SendNotifyTo(HWND target, HWND from, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = from;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
  hdr->code = code;
  if (!target || !IsWindow(target)) return 0;
  return SendMessageW(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

HBRUSH ControlColor(HWND hwnd, HDC dc, UINT msg) {
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  HBRUSH brush = nullptr;
  if (HWND target = NotifyTarget(hwnd))
    brush = reinterpret_cast<HBRUSH>(SendMessageW(target, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
  return brush;
}

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

namespace {
template <class F>
auto WithFont(HFONT font, F f) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont());
  auto r = f(dc);
  SelectObject(dc, old);
  DeleteDC(dc);
  return r;
}
}  // namespace

int FontHeight(HFONT font) {
  return WithFont(font, [](HDC dc) {
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) return 13;
    return static_cast<int>(tm.tmHeight);
  });
}

int AverageCharWidth(HFONT font) {
  return WithFont(font, [](HDC dc) {
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) return 6;
    return std::max<int>(1, tm.tmAveCharWidth);
  });
}

int TextWidth(HFONT font, const wchar_t* text, int count) {
  if (count <= 0) return 0;
  return WithFont(font, [&](HDC dc) {
    SIZE s{};
    GetTextExtentPoint32W(dc, text, count, &s);
    return static_cast<int>(s.cx);
  });
}

void FillSys(HDC dc, const RECT& r, int colorIndex) { FillRect(dc, &r, GetSysColorBrush(colorIndex)); }

void FillColor(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void FillPolygon(HDC dc, const POINT* points, int count, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
  Polygon(dc, points, count);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(brush);
  DeleteObject(pen);
}

void SysLine(HDC dc, int x0, int y0, int x1, int y1, int colorIndex) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colorIndex));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawButtonFace(HDC dc, RECT r, bool pushed, bool defaultFrame, bool flat) {
  if (defaultFrame) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (flat) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
    FillSys(dc, r, pushed ? COLOR_3DLIGHT : COLOR_3DFACE);
    return;
  }
  if (pushed) {
    // The pushed classic button: a dark frame and a shadow line inside.
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
    FillSys(dc, r, COLOR_3DFACE);
    return;
  }
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void DrawDisabledText(HDC dc, const wchar_t* text, int count, RECT r, UINT format) {
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
  RECT shifted = r;
  OffsetRect(&shifted, 1, 1);
  DrawTextW(dc, text, count, &shifted, format);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text, count, &r, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF color) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int size = std::max(2, std::min(w, h) / 4);  // half the base
  int cx = r.left + w / 2, cy = r.top + h / 2;
  POINT p[3];
  switch (direction) {
    case 0: p[0] = {cx - size, cy + size / 2}; p[1] = {cx + size, cy + size / 2}; p[2] = {cx, cy - size / 2 - 1}; break;
    case 1: p[0] = {cx - size, cy - size / 2}; p[1] = {cx + size, cy - size / 2}; p[2] = {cx, cy + size / 2 + 1}; break;
    case 2: p[0] = {cx + size / 2, cy - size}; p[1] = {cx + size / 2, cy + size}; p[2] = {cx - size / 2 - 1, cy}; break;
    default: p[0] = {cx - size / 2, cy - size}; p[1] = {cx - size / 2, cy + size}; p[2] = {cx + size / 2 + 1, cy}; break;
  }
  FillPolygon(dc, p, 3, color);
}

bool RegisterControlClass(const wchar_t* name, WNDPROC proc, UINT classStyle, HBRUSH background, HCURSOR cursor) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(nullptr, name, &wc)) return true;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof(wc);
  wc.style = classStyle | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = static_cast<int>(sizeof(void*));
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

std::wstring WindowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::vector<wchar_t> buf(static_cast<size_t>(std::max(n, 0)) + 1);
  int got = GetWindowTextW(hwnd, buf.data(), static_cast<int>(buf.size()));
  return std::wstring(buf.data(), static_cast<size_t>(std::max(got, 0)));
}

}  // namespace sonvera::controls::detail
