#pragma once
// One drawing call's view of a Graphics' target: a cairo context on the
// bitmap or on the device context's surface, clipped to the DC's clip and
// the Graphics' clip, with the world transform set.

#include <memory>

#include "platform/gdiplus/detail/Objects.h"

namespace sonvera::gdi {
struct Target;
}

namespace sonvera::gdiplus {

struct Canvas {
  GpGraphics* g = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<sonvera::gdi::Target> target;
  double ox = 0, oy = 0;  // surface position of device (0, 0)
  cairo_surface_t* mask = nullptr;
  bool skip = false;  // nothing to draw on (information DC, empty clip)

  Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();
  Gdiplus::Status Begin(GpGraphics* graphics);
  // The world transform; strokes get GDI+'s half-pixel offset.
  void World(bool stroke);
  void End();
};

void SetBrush(cairo_t* cr, const GpBrush* brush);

}  // namespace sonvera::gdiplus
