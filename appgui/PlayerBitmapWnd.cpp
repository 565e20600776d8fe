/*
 * Works out zoom modes, drag sizes, window regions and screen placements from plain values,
 * keeping no state between calls. ReadZoomAreas turns the skin rectangles into a mode cursor, and
 * ZoomDragChange takes such a mode to decide which axes a drag may change. MakeZoomRegion returns
 * a new GDI region, which the caller has to hand on or delete. StorePlacement and RestorePlacement
 * are inverses apart from the size and screen limits that the second one applies.
 */
#include "appgui/PlayerBitmapWnd.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Cursor.h"

CZoomAreas ReadZoomAreas(ZoomRectReader read, void* context, const SIZE* bitmap) {
  CZoomAreas a;
  auto get = [&](const wchar_t* key, RECT* rect) { return read != nullptr && read(context, key, rect); };
  get(L"ZoomHandle", &a.handle);
  a.mode = IDC_SIZENWSE;
  const bool top = get(L"ZoomStretchTop", &a.top);
  const bool bottom = get(L"ZoomStretchBottom", &a.bottom);
  // A gap in the top and bottom pair leaves vertical zoom, a gap in the left and right pair leaves
  // horizontal zoom, and gaps in both pairs leave IDC_ARROW.
  if (!top || !bottom) a.mode = IDC_SIZENS;
  const bool left = get(L"ZoomStretchLeft", &a.left);
  const bool right = get(L"ZoomStretchRight", &a.right);
  if (!left || !right) a.mode = a.mode == IDC_SIZENS ? IDC_ARROW : IDC_SIZEWE;
  if (!get(L"Interior", &a.interior)) a.mode = IDC_ARROW;
  if (!get(L"ZoomArea", &a.zoomArea)) {
    if (bitmap != nullptr)
      a.zoomArea = RECT{0, 0, bitmap->cx, std::abs(static_cast<int>(bitmap->cy))};
    else
      a.mode = IDC_ARROW;
  }
  if (a.mode == IDC_SIZENS) a.top = a.bottom = a.interior;
  if (a.mode == IDC_SIZEWE) a.left = a.right = a.interior;
  return a;
}

SIZE ZoomDragChange(LPCWSTR mode, LPCWSTR dragCursor, int direction, POINT start, POINT now, SIZE startOffset) {
  SIZE change{0, 0};
  if (mode == IDC_ARROW) return change;
  // The cursor of the dragged edge narrows the mode further, so a drag with IDC_SIZEWE in a
  // two-way window changes cx alone.
  if (mode != IDC_SIZEWE && dragCursor != IDC_SIZEWE)
    change.cy = ((direction & kZoomDragTop) ? start.y - now.y : now.y - start.y) + startOffset.cy;
  if (mode != IDC_SIZENS && dragCursor != IDC_SIZENS)
    change.cx = ((direction & kZoomDragLeft) ? start.x - now.x : now.x - start.x) + startOffset.cx;
  return change;
}

HRGN MakeZoomRegion(int kind, const std::vector<POINT>& points, SIZE corner, int widen) {
  if (kind == 1 && points.size() >= 2)
    return ::CreateRoundRectRgn(points[0].x - widen, points[0].y - widen, points[1].x + widen, points[1].y + widen,
                                corner.cx, corner.cy);
  if (kind == 2 && points.size() >= 2)
    return ::CreateEllipticRgn(points[0].x, points[0].y, points[1].x, points[1].y);
  if (kind != 1 && kind != 2 && points.size() >= 4)
    return ::CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
  return nullptr;
}

RECT StorePlacement(const RECT& window, SIZE maximised) {
  const int dx = maximised.cx / 2, dy = maximised.cy / 2;
  return RECT{window.left - dx, window.top - dy, window.right - dx, window.bottom - dy};
}

// Going from a 1920 to a 1280 wide screen, left 100 and right 500 are stored as -860 and -460,
// come back as -220 and 180, and are moved to 0 and 400.
RECT RestorePlacement(const RECT& stored, SIZE bitmap, SIZE maximised) {
  const int dx = maximised.cx / 2, dy = maximised.cy / 2;
  RECT r{stored.left + dx, stored.top + dy, stored.right + dx, stored.bottom + dy};
  if (r.right - r.left < bitmap.cx) r.right = r.left + bitmap.cx;
  if (r.bottom - r.top < bitmap.cy) r.bottom = r.top + bitmap.cy;
  if (r.right - r.left > maximised.cx) r.right = r.left + bitmap.cx;
  if (r.bottom - r.top > maximised.cy) r.bottom = r.top + bitmap.cy;
  // Pulled back from the right and bottom, never beyond the left or top.
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (r.right > maximised.cx) r.left = maximised.cx - w;
  if (r.bottom > maximised.cy) r.top = maximised.cy - h;
  // The left and top limits come last, so a window larger than the screen still shows its top left
  // corner.
  r.left = std::max(0, static_cast<int>(r.left));
  r.top = std::max(0, static_cast<int>(r.top));
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}
