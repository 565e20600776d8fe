/*
 * Wraps the standard controls' helpers for the common controls: the notification functions all end
 * in SendNotify, which looks up the target window, and the others register classes, draw text and
 * copy strings out.
 */
#include "platform/win32/commctrl/detail/Util.h"

#include <algorithm>

namespace sonvera::commctrl::detail {

LRESULT SendNotify(HWND hwnd, NMHDR* header, UINT code) {
  return sonvera::controls::detail::SendNotifyTo(NotifyTarget(hwnd), hwnd, code, header);
}

LRESULT SendSimpleNotify(HWND hwnd, UINT code) {
  NMHDR h{};
  return SendNotify(hwnd, &h, code);
}

LRESULT SendCustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& r, DWORD_PTR item, UINT state, LPARAM itemParam) {
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = r;
  cd.dwItemSpec = item;
  cd.uItemState = state;
  cd.lItemlParam = itemParam;
  return SendNotify(hwnd, &cd.hdr, NM_CUSTOMDRAW);
}

bool RegisterClass(const wchar_t* name, WNDPROC proc, UINT classStyle, HBRUSH background) {
  return sonvera::controls::detail::RegisterControlClass(name, proc, classStyle, background);
}

void DrawTextIn(HDC dc, HFONT font, const std::wstring& text, RECT r, UINT format, COLORREF color) {
  // A null font means DefaultFont. The old font, mode and colour are put back so the caller's DC
  // leaves unchanged.
  HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont());
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, color);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
}

int CopyOut(const std::wstring& text, LPWSTR out, int chars) {
  if (!out || chars <= 0) return 0;
  // One place is kept for the terminator: "abcdef" into 4 chars stores "abc" and returns 3. A null
  // or empty buffer is left untouched.
  int n = std::min<int>(static_cast<int>(text.size()), chars - 1);
  std::copy(text.begin(), text.begin() + n, out);
  out[n] = 0;
  return n;
}

}  // namespace sonvera::commctrl::detail
