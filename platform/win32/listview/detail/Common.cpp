/*
 * Draws the list controls' small classic glyphs with GDI, sends their notifications, copies text
 * to callers and runs the in-place label edit. CreateLabelEdit puts LabelEditProc in front of the
 * edit's own procedure, which is kept in one variable shared by the label edits. From then on
 * Enter, Escape and loss of focus are posted to the owner as kEditDone; nothing here destroys the
 * edit.
 */
#include "platform/win32/listview/detail/Common.h"

#include <algorithm>

namespace sonvera::listview::detail {

LRESULT SendNotify(HWND hwnd, UINT code, NMHDR* hdr) { return SendNotifyTo(NotifyTarget(hwnd), hwnd, code, hdr); }

void CopyOut(const std::wstring& text, LPWSTR buffer, int cch) {
  // LPSTR_TEXTCALLBACKW is a marker value and not memory, so it is ruled out before anything is
  // written.
  if (!buffer || IsCallbackText(buffer) || cch <= 0) return;
  // One place is kept for the terminator: with cch 3, "Col1" becomes "Co" and the zero goes to
  // buffer[2].
  size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
}

void DrawCheckBox(HDC dc, const RECT& r, bool checked) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Right and bottom are exclusive, so 6 before and 7 after the centre make 13 pixels.
  RECT box{cx - 6, cy - 6, cx + 7, cy + 7};
  // BF_ADJUST shrinks the rectangle passed in to the inside of the edge; box keeps the outer
  // corner the tick is measured from.
  RECT edge = box;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillColor(dc, edge, GetSysColor(COLOR_WINDOW));
  if (!checked) return;
  // The classic tick: a 3-pixel thick check mark.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int t = 0; t < 3; ++t) {
    // LineTo leaves out its end point, so a pass covers x from left + 3 to left + 9.
    MoveToEx(dc, box.left + 3, box.top + 5 + t, nullptr);
    LineTo(dc, box.left + 5, box.top + 7 + t);
    LineTo(dc, box.left + 10, box.top + 2 + t);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawSortArrow(HDC dc, int cx, int cy, bool up, COLORREF color) {
  POINT p[3];
  if (up) {
    p[0] = {cx - 4, cy + 2};
    p[1] = {cx + 4, cy + 2};
    p[2] = {cx, cy - 2};
  } else {
    p[0] = {cx - 4, cy - 2};
    p[1] = {cx + 4, cy - 2};
    p[2] = {cx, cy + 2};
  }
  sonvera::controls::detail::FillPolygon(dc, p, 3, color);
}

void DrawExpandButton(HDC dc, int cx, int cy, bool expanded, COLORREF frame, COLORREF sign) {
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillColor(dc, box, GetSysColor(COLOR_WINDOW));
  HBRUSH fb = CreateSolidBrush(frame);
  FrameRect(dc, &box, fb);
  DeleteObject(fb);
  FillColor(dc, RECT{cx - 2, cy, cx + 3, cy + 1}, sign);
  if (!expanded) FillColor(dc, RECT{cx, cy - 2, cx + 1, cy + 3}, sign);
}

void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  if (x0 == x1) {
    // The parity of x + y picks the pixels, not the distance from the start, so lines drawn in
    // parts keep one pattern. The end is excluded: with x0 = 0, y from 2 to 6 sets 2 and 4.
    for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y)
      if (((x0 + y) & 1) == 0) SetPixel(dc, x0, y, c);
  } else {
    for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x)
      if (((x + y0) & 1) == 0) SetPixel(dc, x, y0, c);
  }
}

LRESULT DefListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CCM_SETUNICODEFORMAT:
    case CCM_GETUNICODEFORMAT:
      return TRUE;
    case CCM_SETVERSION:
    case CCM_GETVERSION:
      return 6;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

namespace {

// The Edit class's procedure, the same for every edit.
WNDPROC g_editBase = nullptr;

// The label edit's own procedure in front of the Edit class's.
LRESULT LabelEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = g_editBase;
  HWND owner = GetParent(hwnd);
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | CallWindowProcW(base, hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        // Posted rather than sent, so this procedure has returned before the owner handles the
        // message and the edit can be destroyed there.
        PostMessageW(owner, kEditDone, wParam == VK_RETURN ? 1 : 0, reinterpret_cast<LPARAM>(hwnd));
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\r' || wParam == 27) return 0;
      break;
    case WM_KILLFOCUS:
      // Loss of focus commits. It can follow a posted Enter or Escape, so the owner may get more
      // than one kEditDone for the same edit.
      PostMessageW(owner, kEditDone, 1, reinterpret_cast<LPARAM>(hwnd));
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
      return CallWindowProcW(base, hwnd, msg, wParam, lParam);
    default:
      break;
  }
  return CallWindowProcW(base, hwnd, msg, wParam, lParam);
}

}  // namespace

HWND CreateLabelEdit(HWND owner, const RECT& r, const std::wstring& text, HFONT font) {
  HWND edit = CreateWindowExW(0, L"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, owner,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : DefaultFont()), FALSE);
  // Read before the next line replaces it; afterwards it would be LabelEditProc, which would then
  // call itself without end.
  g_editBase = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc));
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

}  // namespace sonvera::listview::detail
