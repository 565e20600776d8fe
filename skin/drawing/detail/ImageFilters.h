#pragma once
// Resampling and rotation over 8-bit-per-channel interleaved pictures (1, 3
// or 4 channels), rows addressed from the top through a callback so that
// either DIB row order works.

#include <functional>

#include "platform/win32/base/Types.h"

namespace ovdib::detail {

struct ImageView {
  LONG width = 0;
  LONG height = 0;
  int channels = 0;
  std::function<BYTE*(LONG)> row;
};

// mode 0 nearest neighbour, 2 cubic (Catmull-Rom), 3 super-sampling (area
// average), anything else bilinear. Pixel centres are aligned: source
// coordinate = (x + 0.5) × sw / dw − 0.5.
void Resize(const ImageView& src, const ImageView& dst, int mode);

// dst(x, y) = src at the point that a rotation by `degrees` (counter-
// clockwise on the screen) about (cx, cy) brings to (x, y); bilinear.
// Destination pixels whose source lies outside are left untouched.
void Rotate(const ImageView& src, const ImageView& dst, double cx, double cy, double degrees);

}  // namespace ovdib::detail
