// Test helpers over the top-level surfaces.

#include "platform/win32/gdi/Testing.h"

#include "platform/win32/gdi/detail/Objects.h"
#include "platform/win32/user/Window.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace sonvera::gdi::testing {

namespace {

// Finds the top-level's surface and hwnd's place in it. With the top-level at (100,100) and hwnd
// at (130,150) the offset is (30,50), so hwnd's (5,5) is read at (35,55).
std::shared_ptr<WindowSurface> SurfaceOf(HWND hwnd, POINT& offset) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return nullptr;
  RECT wr, tr;
  if (!GetWindowRect(hwnd, &wr) || !GetWindowRect(top, &tr)) return nullptr;
  offset = POINT{wr.left - tr.left, wr.top - tr.top};
  return ExistingSurface(top);
}

}  // namespace

COLORREF WindowPixel(HWND hwnd, int x, int y) {
  POINT o{};
  auto s = SurfaceOf(hwnd, o);
  if (!s) return CLR_INVALID;
  x += o.x;
  y += o.y;
  // The limit is the whole surface, not hwnd's own rectangle, so a point beside a child reads what
  // the top-level shows there.
  if (x < 0 || y < 0 || x >= s->pixmap.width || y >= s->pixmap.height) return CLR_INVALID;
  cairo_surface_flush(s->pixmap.surface);
  return ColorOf(s->pixmap.Row(y)[x]);
}

// Goes through screen coordinates to window coordinates, which accounts for any frame around the
// client area.
COLORREF ClientPixel(HWND hwnd, int x, int y) {
  POINT p{x, y};
  if (!ClientToScreen(hwnd, &p)) return CLR_INVALID;
  RECT wr;
  if (!GetWindowRect(hwnd, &wr)) return CLR_INVALID;
  return WindowPixel(hwnd, p.x - wr.left, p.y - wr.top);
}

bool SaveWindowPng(HWND hwnd, const std::string& path) {
  POINT o{};
  auto s = SurfaceOf(hwnd, o);
  if (!s) return false;
  cairo_surface_flush(s->pixmap.surface);
  // Written beside and renamed, so that a reader (or another run saving the
  // same picture) never sees half a file.
  const std::string part = path + ".part" + std::to_string(::getpid());
  if (cairo_surface_write_to_png(s->pixmap.surface, part.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::remove(part.c_str());
    return false;
  }
  // The part file lies in the target's directory, so the rename stays on one file system and
  // replaces an older picture in one step.
  return std::rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace sonvera::gdi::testing
