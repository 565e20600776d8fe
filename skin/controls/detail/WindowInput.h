#pragma once
// Small helpers the control windows share when reading mouse messages and
// moving themselves.

#include <algorithm>

#include "platform/mfc/AfxWin.h"

namespace ovcontrols::detail {

// The point of a mouse message's lParam, signed as GET_X/Y_LPARAM read it
// (a captured mouse left or above the window gives negative coordinates).
inline POINT PointOf(LPARAM l) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(l))), static_cast<short>(HIWORD(static_cast<DWORD>(l)))};
}

// The nearest pixel of r to pt (a drag held inside a plot); a rectangle
// without pixels gives its top-left corner.
inline POINT ClampIntoRect(POINT pt, const RECT& r) {
  const LONG right = std::max<LONG>(r.left, r.right - 1), bottom = std::max<LONG>(r.top, r.bottom - 1);
  return POINT{std::clamp<LONG>(pt.x, r.left, right), std::clamp<LONG>(pt.y, r.top, bottom)};
}

// A system metric, or the fallback where the metric reads 0.
inline int MetricOr(int index, int fallback) {
  const int v = ::GetSystemMetrics(index);
  return v != 0 ? v : fallback;
}

// Moves a window dragged by its client area whose grab point was `start`
// and where the mouse is now at `pt` (both client coordinates); a child
// stays placed in its parent's client coordinates.
inline void DragWindowBy(CWnd& wnd, POINT pt, POINT start) {
  RECT r{};
  wnd.GetWindowRect(&r);
  ::OffsetRect(&r, pt.x - start.x, pt.y - start.y);
  if (CWnd* parent = wnd.GetParent(); parent != nullptr && (wnd.GetStyle() & WS_CHILD)) parent->ScreenToClient(&r);
  wnd.MoveWindow(&r, TRUE);
}

}  // namespace ovcontrols::detail
