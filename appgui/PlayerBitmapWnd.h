#pragma once
// The rules of the player's bitmap windows that do not need a window: which
// directions a skin section lets the window be zoomed in (the zoom mode),
// how far a drag of an edge or of the zoom handle zooms it, the region
// that follows the zoomed shape, and where a window that was hidden comes
// back (its placement memory, kept relative to the middle of the screen).

#include <vector>

#include "platform/win32/gdi/GdiTypes.h"

// The zoom areas of a skin section and the mode they allow: IDC_SIZENWSE
// both directions, IDC_SIZENS vertical only, IDC_SIZEWE horizontal only,
// IDC_ARROW none.
struct CZoomAreas {
  LPCWSTR mode = nullptr;
  RECT handle{0, 0, 0, 0};
  RECT top{0, 0, 0, 0};
  RECT bottom{0, 0, 0, 0};
  RECT left{0, 0, 0, 0};
  RECT right{0, 0, 0, 0};
  RECT interior{0, 0, 0, 0};
  RECT zoomArea{0, 0, 0, 0};
};

// Looks up one rectangle key of the section; false when it is missing.
using ZoomRectReader = bool (*)(void* context, const wchar_t* key, RECT* rect);
// `bitmap` is the size of the window's first skin bitmap, null without one
// (its height may be negative, as a bottom-up bitmap's is).
CZoomAreas ReadZoomAreas(ZoomRectReader read, void* context, const SIZE* bitmap);

// Bits of a drag.
enum : int { kZoomDragTop = 0x1, kZoomDragLeft = 0x4, kZoomDragHandle = 0xA };
// The size change of a drag from `start` to `now` (screen coordinates),
// with `direction` bits kZoomDragTop / kZoomDragLeft inverting the
// movement, plus the size offset at the start; an axis the mode or the
// drag's cursor does not allow stays 0.
SIZE ZoomDragChange(LPCWSTR mode, LPCWSTR dragCursor, int direction, POINT start, POINT now, SIZE startOffset);

// The window region of a zoomed window: kind 1 a rounded rectangle (at
// least 2 points), kind 2 an ellipse (at least 2 points), any other kind a
// polygon (at least 4 points); the points are already scaled. Null when
// the description does not make one.
HRGN MakeZoomRegion(int kind, const std::vector<POINT>& points, SIZE corner, int widen);

// The placement memory: the window rectangle stored relative to half the
// maximised screen size, and the rectangle it is shown at again. A stored
// rectangle is at least the bitmap's size, shrinks back to it when it would
// reach beyond the maximised screen, and is moved to stay on the screen.
RECT StorePlacement(const RECT& window, SIZE maximised);
RECT RestorePlacement(const RECT& stored, SIZE bitmap, SIZE maximised);
