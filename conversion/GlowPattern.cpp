/*
 * Computes a star-shaped glow pixel by pixel and blends it into a 24-bit picture, and inverts the
 * pixels along a line. Draw and DrawColored check their arguments, store the pattern's settings
 * through Prepare and let Visit walk the clipped square around the centre. Visit asks Intensity
 * for a brightness per pixel, which combines three CGlowCurve shapes, and hands it to a lambda
 * that writes the bytes. The settings stay in the object after a draw, so one pattern object must
 * not draw on two threads at once.
 */
#include "GlowPattern.h"

#include <algorithm>
#include <cmath>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// The meaning of the six numbers depends on the kind; see Evaluate.
const CGlowCurve::Definition kDefaultCurve = {3, {1.0f, 0.2f, 1.0f, 0.8f, 0.0f, 0.0f}};
// With both inner values 0, kind 1 reduces to (1 - x) cubed: a ray has an eighth of its strength
// left at half the radius.
const CGlowCurve::Definition kRayFallOff = {1, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
// Runs through (0, 1), (0.1, 0.1), (0.9, 0.01) and (1, 0): a narrow bright core with a faint, wide
// skirt.
const CGlowCurve::Definition kRayProfile = {4, {1.0f, 0.1f, 0.1f, 0.9f, 0.01f, 0.0f}};
// Falls from 0.7 at the centre to 0.1 at a fifth of the radius and to 0 at two fifths.
const CGlowCurve::Definition kCentreGlow = {4, {0.7f, 0.2f, 0.1f, 0.4f, 0.0f, 0.0f}};

// Rounds the row up to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
int Stride(int width) { return (width * 3 + 3) & ~3; }

uint8_t AddSaturated(uint8_t byte, int amount) { return uint8_t(std::min(255, byte + amount)); }

// The straight piece from (x0, y0) to (x1, y1) at x; a piece without width
// takes its start value.
float Segment(float x, float x0, float y0, float x1, float y1) {
  if (x1 - x0 <= 0.0f) return y0;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

}  // namespace

CGlowCurve::CGlowCurve() : m_kind(0), m_p{}, m_count(6) { Set(nullptr); }

// The definition is copied, so it need not outlive the call.
bool CGlowCurve::Set(const Definition* definition) {
  if (definition == nullptr) definition = &kDefaultCurve;
  m_kind = definition->kind;
  std::copy(definition->p, definition->p + 6, m_p);
  m_count = 6;
  return m_kind == 1;
}

float CGlowCurve::Evaluate(float x) const {
  const float* p = m_p;
  switch (m_kind) {
    // A cubic Bezier in height only, with x itself as the parameter and the heights 1, p[0], p[1],
    // 0.
    case 1: {
      if (x < 0.0f) return 1.0f;
      if (x > 1.0f) return 0.0f;
      const float u = 1.0f - x;
      return u * u * u + 3.0f * x * u * u * p[0] + 3.0f * x * x * u * p[1];
    }
    case 2:
      if (x <= 0.0f) return 1.0f;
      if (x > 1.0f) return 0.0f;
      if (x < p[0]) return 1.0f - (1.0f - p[1]) * x / p[0];
      return p[1] * (x - p[0]) / (1.0f - p[0]);
    // A full cubic Bezier: abscissas 0, p[1], p[3], 1 and heights p[0], p[2], p[4], p[5]. The t
    // belonging to x has to be searched first. With the default curve, x = 0.5 is met at t = 0.5
    // and gives 0.5.
    case 3: {
      if (x < 0.0f) return 1.0f;
      if (x > 1.0f) return 0.0f;
      auto abscissa = [p](float t) {
        const float u = 1.0f - t;
        return 3.0f * t * u * u * p[1] + 3.0f * t * t * u * p[3] + t * t * t;
      };
      // Walk t towards the point whose abscissa is x; every crossing turns
      // the walk round at a fifth of the step. The walk is bounded: with
      // control points outside 0..1 the abscissa need not reach x.
      float t = x;
      float step = 0.1f;
      float a = abscissa(t);
      float direction = a < x ? 1.0f : -1.0f;
      for (int i = 0; i < 1000 && std::fabs(a - x) > 0.001f; ++i) {
        t = std::clamp(t + direction * step, 0.0f, 1.0f);
        a = abscissa(t);
        if ((direction > 0.0f && a > x) || (direction < 0.0f && a < x)) {
          direction = -direction;
          step /= 5.0f;
        }
      }
      const float u = 1.0f - t;
      return u * u * u * p[0] + 3.0f * t * u * u * p[2] + 3.0f * t * t * u * p[4] + t * t * t * p[5];
    }
    // Three straight pieces through (0, p[0]), (p[1], p[2]), (p[3], p[4]) and (1, p[5]); p[1] must
    // not exceed p[3].
    case 4:
      if (x < 0.0f) return p[0];
      if (x >= 1.0f) return p[5];
      if (x < p[1]) return Segment(x, 0.0f, p[0], p[1], p[2]);
      if (x < p[3]) return Segment(x, p[1], p[2], p[3], p[4]);
      return Segment(x, p[3], p[4], 1.0f, p[5]);
    case 5:
      return p[0];
    default:
      return 0.0f;
  }
}

// The three curves hold CGlowCurve's default until the first Prepare, so Intensity gives the
// star's shape only after a draw.
CGlowPattern::CGlowPattern() : m_additive(1), m_radius(20), m_rays(5), m_rotation(0.0f) {}

// Adds the centre glow and the profiles of the two neighbouring rays, the latter weakened with
// distance by the fall-off curve.
int CGlowPattern::Intensity(float distance, float angle) const {
  const int rays = std::max(1, int(m_rays));
  const float radius = float(std::max(1, int(m_radius)));
  const float step = kTwoPi / float(rays);
  float next = m_rotation;
  // The first ray direction beyond the angle. With 5 rays, rotation 0 and an angle of 90 degrees,
  // the step is 72, next is 144, and the rays lie 54 degrees ahead and 18 behind.
  if (angle >= next) next = m_rotation + (std::floor((angle - m_rotation) / step) + 1.0f) * step;
  const float e = distance / radius;
  const float fallOff = m_rayFallOff.Evaluate(e);
  // Angle times distance is the arc length to the ray, here in units of the radius, so a ray keeps
  // its width in pixels instead of fanning out.
  const float towardsNext = m_rayProfile.Evaluate((next - angle) * distance / radius);
  const float towardsPrevious = m_rayProfile.Evaluate((step + angle - next) * distance / radius);
  const float v = m_centreGlow.Evaluate(e) + (towardsNext + towardsPrevious) * fallOff;
  if (v < 0.0f) return 0;
  if (v >= 1.0f) return 255;
  return std::min(255, int(v * 256.0f));
}

void CGlowPattern::Prepare(int radius, int rays, float rotation, bool additive) {
  m_radius = radius;
  m_rays = rays;
  m_rotation = rotation;
  m_additive = additive ? 1 : 0;
  m_rayFallOff.Set(&kRayFallOff);
  m_rayProfile.Set(&kRayProfile);
  m_centreGlow.Set(&kCentreGlow);
}

template <typename PutPixel>
void CGlowPattern::Visit(int width, int height, int x, int y, PutPixel put) const {
  const int radius = m_radius;
  // Clipping here keeps the writes inside the picture, even when the centre lies outside it.
  const int top = std::max(0, y - radius), bottom = std::min(height - 1, y + radius);
  const int left = std::max(0, x - radius), right = std::min(width - 1, x + radius);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const float dx = float(column - x), dy = float(row - y);
      const float distance = std::sqrt(dx * dx + dy * dy);
      int intensity = 255;
      // At the centre itself the angle has no meaning; the pixel gets full brightness.
      if (distance >= 0.1f) {
        float angle = std::atan2(dy, dx);
        // atan2 gives -pi to pi, while Intensity expects 0 to 2*pi.
        if (angle < 0.0f) angle += kTwoPi;
        intensity = Intensity(distance, angle);
      }
      put(row, column, intensity);
    }
  }
}

void CGlowPattern::Draw(uint8_t* picture, int width, int height, int x, int y, int radius, int rays,
                        float rotation, bool additive) {
  if (picture == nullptr || width <= 0 || height <= 0 || radius <= 0 || rays <= 0) return;
  Prepare(radius, rays, rotation, additive);
  const int stride = Stride(width);
  Visit(width, height, x, y, [&](int row, int column, int intensity) {
    uint8_t* pixel = picture + size_t(row) * stride + size_t(column) * 3;
    // Without additive mode the whole square is replaced: its corners lie beyond the radius, get
    // intensity 0 and turn black.
    for (int i = 0; i < 3; ++i) pixel[i] = m_additive ? AddSaturated(pixel[i], intensity) : uint8_t(intensity);
  });
}

void CGlowPattern::DrawColored(uint8_t* picture, int width, int height, int x, int y, uint32_t colour,
                               int radius, int rays, float rotation, bool additive) {
  if (colour == 0) {
    Draw(picture, width, height, x, y, radius, rays, rotation, additive);
    return;
  }
  if (picture == nullptr || width <= 0 || height <= 0 || radius <= 0 || rays <= 0) return;
  Prepare(radius, rays, rotation, additive);
  const int stride = Stride(width);
  // Buffer order is blue, green, red; the colour holds red in its low byte.
  const int component[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
  Visit(width, height, x, y, [&](int row, int column, int intensity) {
    uint8_t* pixel = picture + size_t(row) * stride + size_t(column) * 3;
    for (int i = 0; i < 3; ++i) {
      // Dividing by 256 keeps the result just below the component: 255 at intensity 255 gives 254.
      const int amount = component[i] * intensity / 256;
      pixel[i] = m_additive ? AddSaturated(pixel[i], amount) : uint8_t(amount);
    }
  });
}

void InvertLine(uint8_t* picture, int width, int height, int x0, int y0, int x1, int y1) {
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_VideoEngine_DrawLine));
  if (picture == nullptr) return;
  auto inside = [&](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
  // Testing the end points is enough, because each step moves towards the end and stays within
  // their rectangle.
  if (!inside(x0, y0) || !inside(x1, y1)) return;
  const int stride = Stride(width);
  auto invert = [&](int x, int y) {
    uint8_t* pixel = picture + size_t(height - y - 1) * stride + size_t(x) * 3;
    // No pixel is visited twice in one call, so drawing the same line again restores the picture.
    for (int i = 0; i < 3; ++i) pixel[i] = uint8_t(~pixel[i]);
  };
  int x = x0, y = y0;
  invert(x, y);
  const int stepX = x1 >= x0 ? 1 : -1, stepY = y1 >= y0 ? 1 : -1;
  // 64-bit, because n * m can exceed an int: 50000 * 50000 is 2.5 billion.
  const long long n = std::abs(x1 - x0), m = std::abs(y1 - y0);
  if (m == 0 || n == 0) {
    // One axis only: the counters below would not move on the other.
    while (x != x1 || y != y1) {
      if (x != x1) x += stepX; else y += stepY;
      invert(x, y);
    }
    return;
  }
  // Exactly n horizontal and m vertical steps: a counter passes n*m after
  // its last step on its axis.
  const long long limit = n * m;
  // For n = 3 and m = 2 the limit is 6 and the counters start at 2 and 3; the steps are x, y, x,
  // y, x, and the loop ends with the counters at 8 and 9.
  long long across = m, down = n;
  while (across <= limit || down <= limit) {
    if (across < down) {
      x += stepX;
      across += m;
    } else {
      y += stepY;
      down += n;
    }
    invert(x, y);
  }
}
