#pragma once
// The seam between the window manager and the drawing layer. The window
// manager decides what a DC covers (which window, the clip in screen
// coordinates, the origin); the provider makes the HDC and does the
// drawing the window manager itself needs (erasing backgrounds).

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32::user {

struct DcRequest {
  HWND hwnd;
  HWND topLevel;      // whose surface the DC draws into
  bool client;        // client area (GetDC, BeginPaint) or whole window (GetWindowDC)
  POINT origin;       // device origin in the top-level's window coordinates
  const RECT* clip;   // visible part in the same coordinates; count 0 means nothing is visible
  size_t clipCount;
};

// A top-level's pixels as the drawing layer keeps them: 32-bit
// premultiplied BGRA rows (the layout of a 32-bit top-down DIB).
struct SurfacePixels {
  const void* data;
  int width;
  int height;
  int stride;  // bytes
};

class DcProvider {
 public:
  virtual ~DcProvider() = default;
  virtual HDC Acquire(const DcRequest& request) = 0;
  virtual void Release(HDC dc) = 0;
  // The window whose DC this is, or null when dc is not a window DC.
  virtual HWND WindowOf(HDC dc) = 0;
  virtual int FillRect(HDC dc, const RECT* rect, HBRUSH brush) = 0;
  virtual HBRUSH SysColorBrush(int index) = 0;
  // Regions are the drawing layer's objects. RegionRects gives a region's
  // disjoint rectangles, SetRegionRects replaces its contents; both answer
  // false for anything that is not a region (without a drawing layer there
  // are none).
  virtual bool RegionRects(HRGN region, std::vector<RECT>& out) {
    (void)region;
    (void)out;
    return false;
  }
  virtual bool SetRegionRects(HRGN region, const std::vector<RECT>& rects) {
    (void)region;
    (void)rects;
    return false;
  }
  // Draws the window's frame and caption (WM_NCPAINT, WM_NCACTIVATE,
  // WM_SETTEXT); false when the provider draws none.
  virtual bool PaintNonClient(HWND hwnd, bool active) {
    (void)hwnd;
    (void)active;
    return false;
  }
  // Frees a region the window manager took over (SetWindowRgn).
  virtual bool DeleteRegion(HRGN region) {
    (void)region;
    return false;
  }
  // Calls use with the top-level's surface (backends present it); false
  // when the drawing layer keeps none for it.
  virtual bool ReadSurface(HWND topLevel, const std::function<void(const SurfacePixels&)>& use) {
    (void)topLevel;
    (void)use;
    return false;
  }
};

// Installs the drawing layer's provider (null restores the placeholder one).
// Call before any window exists.
void SetDcProvider(DcProvider* provider);
DcProvider& CurrentDcProvider();

}  // namespace sonvera::win32::user
