/*
 * Resamples and rotates pictures by walking the destination and computing, for each pixel, where
 * in the source it comes from. Both functions reach pixels through the views' row callbacks and
 * return without writing when the channel counts differ or the source is empty. Resize repeats
 * edge pixels for positions outside the source, whereas Rotate skips such pixels. Interpolated
 * values pass through Clamp255 before they are stored.
 */
#include "skin/drawing/detail/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovdib::detail {

namespace {

BYTE Clamp255(double v) {
  // Cubic weights can be negative, so sums may leave 0 to 255 and must be cut before the cast.
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<BYTE>(std::lround(v));
}

// Catmull-Rom weights (a = -0.5).
double Cubic(double t) {
  // Halfway between two pixels the four weights are -0.0625, 0.5625, 0.5625 and -0.0625. They add
  // up to 1, so the cubic branch needs no division by a total.
  t = std::fabs(t);
  const double a = -0.5;
  if (t <= 1) return (a + 2) * t * t * t - (a + 3) * t * t + 1;
  if (t < 2) return a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a;
  return 0;
}

}  // namespace

void Resize(const ImageView& src, const ImageView& dst, int mode) {
  const int ch = src.channels;
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0 || ch != dst.channels) return;
  const double sx = static_cast<double>(src.width) / dst.width;
  const double sy = static_cast<double>(src.height) / dst.height;
  auto at = [&](LONG x, LONG y) {
    x = std::clamp<LONG>(x, 0, src.width - 1);
    y = std::clamp<LONG>(y, 0, src.height - 1);
    return src.row(y) + x * ch;
  };
  // Sources may be rows of the destination's own buffer only when distinct
  // pictures are passed; callers never resize in place.
  for (LONG y = 0; y < dst.height; ++y) {
    BYTE* out = dst.row(y);
    for (LONG x = 0; x < dst.width; ++x, out += ch) {
      if (mode == 0) {
        // Halving a width of 4 gives sx = 2, so destination pixels 0 and 1 take source pixels 1
        // and 3.
        LONG fx = std::min<LONG>(static_cast<LONG>((x + 0.5) * sx), src.width - 1);
        LONG fy = std::min<LONG>(static_cast<LONG>((y + 0.5) * sy), src.height - 1);
        const BYTE* p = at(fx, fy);
        for (int k = 0; k < ch; ++k) out[k] = p[k];
      } else if (mode == 2) {
        double fx = (x + 0.5) * sx - 0.5, fy = (y + 0.5) * sy - 0.5;
        // floor is needed because positions can be negative: enlarging 2 pixels to 4 puts pixel 0
        // at -0.25, whose left neighbour is -1 and not 0.
        LONG ix = static_cast<LONG>(std::floor(fx)), iy = static_cast<LONG>(std::floor(fy));
        double acc[4] = {0, 0, 0, 0};
        for (int j = -1; j <= 2; ++j) {
          double wy = Cubic(fy - (iy + j));
          for (int i = -1; i <= 2; ++i) {
            double w = wy * Cubic(fx - (ix + i));
            const BYTE* p = at(ix + i, iy + j);
            for (int k = 0; k < ch; ++k) acc[k] += w * p[k];
          }
        }
        for (int k = 0; k < ch; ++k) out[k] = Clamp255(acc[k]);
      } else if (mode == 3) {
        // Area average of the source box the destination pixel covers.
        double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
        // Each source pixel counts by its overlap with the box. Going from 3 pixels to 2, the
        // first box spans 0 to 1.5 and weighs pixels 0 and 1 with 1 and 0.5, hence the division by
        // total.
        double acc[4] = {0, 0, 0, 0}, total = 0;
        for (LONG yy = static_cast<LONG>(std::floor(y0)); yy < y1 && yy < src.height; ++yy) {
          double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
          if (wy <= 0) continue;
          for (LONG xx = static_cast<LONG>(std::floor(x0)); xx < x1 && xx < src.width; ++xx) {
            double w = wy * (std::min<double>(xx + 1, x1) - std::max<double>(xx, x0));
            if (w <= 0) continue;
            const BYTE* p = at(xx, yy);
            for (int k = 0; k < ch; ++k) acc[k] += w * p[k];
            total += w;
          }
        }
        for (int k = 0; k < ch; ++k) out[k] = total > 0 ? Clamp255(acc[k] / total) : 0;
      } else {
        // Cutting negative positions to 0 makes the cast below equal to floor and keeps tx and ty
        // from going negative.
        double fx = std::max(0.0, (x + 0.5) * sx - 0.5), fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        LONG ix = static_cast<LONG>(fx), iy = static_cast<LONG>(fy);
        double tx = fx - ix, ty = fy - iy;
        const BYTE *p00 = at(ix, iy), *p10 = at(ix + 1, iy), *p01 = at(ix, iy + 1), *p11 = at(ix + 1, iy + 1);
        for (int k = 0; k < ch; ++k) {
          double top = p00[k] + (p10[k] - p00[k]) * tx;
          double bottom = p01[k] + (p11[k] - p01[k]) * tx;
          out[k] = Clamp255(top + (bottom - top) * ty);
        }
      }
    }
  }
}

void Rotate(const ImageView& src, const ImageView& dst, double cx, double cy, double degrees) {
  const int ch = src.channels;
  if (ch != dst.channels || src.width <= 0 || src.height <= 0) return;
  double a = degrees * 3.14159265358979323846 / 180.0;
  double c = std::cos(a), s = std::sin(a);
  for (LONG y = 0; y < dst.height; ++y) {
    BYTE* out = dst.row(y);
    for (LONG x = 0; x < dst.width; ++x, out += ch) {
      // Pixel centres: invert the rotation to find the source point.
      double dx = x - cx, dy = y - cy;
      // At 90 degrees the destination pixel right of the centre reads the source pixel below it,
      // which is a counter-clockwise turn on the screen.
      double fx = cx + dx * c - dy * s;
      double fy = cy + dx * s + dy * c;
      // The half-pixel margin covers the full area of the border pixels. Beyond it the destination
      // keeps its content, so the caller must have filled the background.
      if (fx < -0.5 || fy < -0.5 || fx > src.width - 0.5 || fy > src.height - 0.5) continue;
      fx = std::clamp(fx, 0.0, static_cast<double>(src.width - 1));
      fy = std::clamp(fy, 0.0, static_cast<double>(src.height - 1));
      LONG ix = static_cast<LONG>(fx), iy = static_cast<LONG>(fy);
      // In the last column or row the neighbour is the pixel itself, so blending never reads past
      // the picture.
      LONG ix1 = std::min<LONG>(ix + 1, src.width - 1), iy1 = std::min<LONG>(iy + 1, src.height - 1);
      double tx = fx - ix, ty = fy - iy;
      const BYTE* r0 = src.row(iy);
      const BYTE* r1 = src.row(iy1);
      for (int k = 0; k < ch; ++k) {
        double top = r0[ix * ch + k] + (r0[ix1 * ch + k] - r0[ix * ch + k]) * tx;
        double bottom = r1[ix * ch + k] + (r1[ix1 * ch + k] - r1[ix * ch + k]) * tx;
        out[k] = Clamp255(top + (bottom - top) * ty);
      }
    }
  }
}

}  // namespace ovdib::detail
