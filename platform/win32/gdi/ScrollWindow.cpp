#include "platform/win32/gdi/ScrollWindow.h"

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  if (hwnd == nullptr || !::IsWindow(hwnd)) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT area{};
  if (rect != nullptr)
    area = *rect;
  else
    ::GetClientRect(hwnd, &area);
  RECT bounds = area;
  if (clip != nullptr && !::IntersectRect(&bounds, &area, clip)) return TRUE;
  if (::IsRectEmpty(&bounds)) return TRUE;
  // Where the area's pixels land, as far as the bounds take them; they
  // come from the same place moved back.
  RECT moved = area;
  ::OffsetRect(&moved, dx, dy);
  RECT target{};
  bool copies = ::IntersectRect(&target, &moved, &bounds) != FALSE;
  RECT source = target;
  ::OffsetRect(&source, -dx, -dy);
  if (copies) copies = ::IntersectRect(&source, &source, &bounds) != FALSE;
  if (copies) {
    // Only what lies inside the bounds is read.
    target = source;
    ::OffsetRect(&target, dx, dy);
    HDC dc = ::GetDC(hwnd);
    if (dc != nullptr) {
      ::BitBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, dc, source.left,
               source.top, SRCCOPY);
      ::ReleaseDC(hwnd, dc);
    }
  }
  HRGN uncovered = ::CreateRectRgnIndirect(&bounds);
  HRGN pending = ::CreateRectRgn(0, 0, 0, 0);
  // What waited to be painted inside the bounds: its pixels are not the
  // window's yet, so the whole bounds are drawn again.
  const bool waiting = ::GetUpdateRgn(hwnd, pending, FALSE) > NULLREGION && [&] {
    HRGN inside = ::CreateRectRgnIndirect(&bounds);
    const int kind = ::CombineRgn(inside, inside, pending, RGN_AND);
    ::DeleteObject(inside);
    return kind > NULLREGION;
  }();
  if (copies && !waiting) {
    HRGN covered = ::CreateRectRgnIndirect(&target);
    ::CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
    ::DeleteObject(covered);
  }
  ::InvalidateRgn(hwnd, uncovered, TRUE);
  ::DeleteObject(pending);
  ::DeleteObject(uncovered);
  return TRUE;
}
