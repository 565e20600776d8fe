/*
 * Paints a star into a 24-bit image by computing one brightness per pixel from three curves.
 * Render copies the shape from its request, installs its own fixed curves, then walks the square
 * around the centre and asks Intensity for each pixel. Intensity turns the offset into a distance
 * and an angle and combines them as core + radial * rays. Distances reach the curves as fractions
 * of the radius, so 1 is the rim.
 */
#include "skin/drawing/SternPrimitive.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// With these control points the curve is an S-shaped fall from 1 to 0; t = 0.5 gives 0.5.
CGuiFunctionParams DefaultParams() { return CGuiFunctionParams{3, 6, {1.0f, 0.2f, 1.0f, 0.8f, 0, 0}, {0, 0}}; }

}  // namespace

CGuiFunction::CGuiFunction() : m_params(DefaultParams()) { m_params.unused = 8; }

bool CGuiFunction::Set(const CGuiFunctionParams* params) {
  m_params = params ? *params : DefaultParams();
  return m_params.type == kBezierFalloff;
}

float CGuiFunction::Evaluate(float t) const {
  const float* p = m_params.p;
  switch (m_params.type) {
    case kBezierFalloff: {
      if (t < 0) return 1;
      if (t > 1) return 0;
      float u = 1 - t;
      return u * u * u + 3 * t * u * u * p[0] + 3 * t * t * u * p[1];
    }
    case kKnee:
      if (t <= 0) return 1;
      if (t > 1) return 0;
      if (t < p[0]) return 1 - (1 - p[1]) * t / p[0];
      return (t - p[0]) / (1 - p[0]) * p[1];
    case kBezierByX: {
      if (t > 1) return 0;
      if (t < 0) return 1;
      auto x = [p](float u) { return 3 * u * (1 - u) * (1 - u) * p[1] + 3 * u * u * (1 - u) * p[3] + u * u * u; };
      auto y = [p](float u) {
        float v = 1 - u;
        return v * v * v * p[0] + 3 * u * v * v * p[2] + 3 * u * u * v * p[4] + u * u * u * p[5];
      };
      // Step towards the parameter whose x is t, turning and shrinking the
      // step on each overshoot. Bounded: control points outside 0..1 may
      // never come close enough.
      float u = t, step = 0.1f;
      bool up = true;
      for (int i = 0; i < 10000 && std::fabs(x(u) - t) > 0.001f; ++i) {
        float xu = x(u);
        if ((up && xu > t) || (!up && xu < t)) {
          up = !up;
          // Dividing by -5 reverses and shrinks the step at once: 0.1, -0.02, 0.004.
          step = step / -5;
        }
        u = std::clamp(u + step, 0.0f, 1.0f);
      }
      return y(u);
    }
    // Straight lines through (0, p0), (p1, p2), (p3, p4) and (1, p5). Render's ray curve drops
    // from 1 to 0.1 over t = 0..0.1, so t = 0.05 gives 0.55.
    case kPolyline: {
      auto lerp = [t](float x0, float y0, float x1, float y1) {
        return x1 == x0 ? y1 : y0 + (y1 - y0) * (t - x0) / (x1 - x0);
      };
      if (t < 0) return p[0];
      if (t < p[1]) return lerp(0, p[0], p[1], p[2]);
      if (t < p[3]) return lerp(p[1], p[2], p[3], p[4]);
      if (t < 1) return lerp(p[3], p[4], 1, p[5]);
      return p[5];
    }
    case kConstant:
      return p[0];
    default:
      return 0;
  }
}

void CGuiSternPrimitive::SetCurves(const CGuiFunctionParams* radial, const CGuiFunctionParams* ray,
                                   const CGuiFunctionParams* core) {
  m_radial.Set(radial);
  m_ray.Set(ray);
  m_core.Set(core);
}

void CGuiSternPrimitive::SetShape(int radius, int rays, float startAngle) {
  m_radius = radius;
  m_rays = rays;
  m_startAngle = startAngle;
}

int CGuiSternPrimitive::Intensity(float x, float y) const {
  float r = std::sqrt(x * x + y * y);
  if (r < 0.1f) return 255;
  if (m_radius <= 0 || m_rays <= 0) return 0;
  float theta = std::atan2(y, x);
  if (theta < 0) theta += kTwoPi;
  const float between = kTwoPi / m_rays;
  // m becomes the first ray angle beyond theta, and m - between is the ray before it. With 5 rays
  // from 0 and theta = 1.5, m is about 2.51, so the rays lie about 0.24 and 1.01 away. A start
  // angle of at most one spacing keeps both distances from going negative. Multiplying them by rr
  // gives arc lengths, so a ray does not fan out with distance.
  float m = m_startAngle;
  while (theta >= m) m += between;
  const float rr = r / m_radius;
  float v = m_core.Evaluate(rr) + m_radial.Evaluate(rr) * (m_ray.Evaluate((between + theta - m) * rr) +
                                                          m_ray.Evaluate((m - theta) * rr));
  if (v < 0) return 0;
  if (v >= 1) return 255;
  // Values of 1 and above have already returned, so the result cannot reach 256; 0.5 gives 128.
  return static_cast<int>(std::floor(v * 256));
}

void CGuiSternPrimitive::Render(const CGuiSternRenderRequest& q) {
  m_additive = q.additive;
  m_radius = q.radius;
  m_rays = q.rays;
  m_startAngle = q.startAngle;
  const CGuiFunctionParams radial{1, 6, {1.0f, 0, 0, 0, 0, 0}, {0, 0}};
  const CGuiFunctionParams ray{4, 6, {1.0f, 0.1f, 0.1f, 0.9f, 0.01f, 0}, {0, 0}};
  const CGuiFunctionParams core{4, 6, {0.7f, 0.2f, 0.1f, 0.4f, 0, 0}, {0, 0}};
  SetCurves(&radial, &ray, &core);
  if (q.buffer == nullptr || q.width <= 0 || q.height <= 0 || q.radius <= 0) return;
  // Pads each row to a multiple of 4 bytes: a width of 5 gives 15 + 1 = 16.
  const long stride = 3L * q.width + q.width % 4;
  const int R = q.radius;
  // Both loops are clipped to the image, so a centre near or outside an edge never addresses
  // pixels beyond it.
  for (int y = std::max(-R, -q.centerY); y < std::min(q.height - q.centerY, R); ++y) {
    for (int x = std::max(-R, -q.centerX); x < std::min(q.width - q.centerX, R); ++x) {
      int v = Intensity(static_cast<float>(x), static_cast<float>(y));
      BYTE* p = q.buffer + (q.centerY + y) * stride + (q.centerX + x) * 3L;
      for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>(m_additive ? std::min(255, p[k] + v) : v);
    }
  }
}
