#include "conversion/SpectrumHelpers.h"

#include <cmath>
#include <utility>

namespace {
SAllpassState g_allpass;
}  // namespace

float AllpassStep(SAllpassState& s, bool resume, float x, float gain, float c, float d) {
  if (!resume) s = SAllpassState();
  const float u = x * gain;
  const double cd = double(c) * (double(d) + 1.0);
  const double y = double(d) * u + cd * s.u1 + s.u2 - cd * s.y1 - double(d) * s.y2;
  s.u2 = s.u1;
  s.u1 = u;
  s.y2 = s.y1;
  s.y1 = std::fabs(y) < 0.001 ? 0.0f : float(y);
  return float(y);
}

float AllpassStep(bool resume, float x, float gain, float c, float d) {
  return AllpassStep(g_allpass, resume, x, gain, c, d);
}

float AllpassMix(float x, float ap, float k) { return (x - ap) * (1.0f - k) + (x + ap) * k; }

int MagnitudeSpectrum(float* re, float* im, int stages, float angle) {
  if (re == nullptr || im == nullptr || stages < 0 || stages > 24) return 0;
  const int n = 1 << stages;
  double step = double(angle) * 2.0 / n;
  for (int span = n; span >= 2; span /= 2) {
    const int half = span / 2;
    for (int j = 0; j < half; ++j) {
      const double w = j * step, cw = std::cos(w), sw = std::sin(w);
      for (int h = j; h < n; h += span) {
        const int l = h + half;
        const double a = re[h], b = re[l], v = im[h], s = im[l];
        re[h] = float(a + b);
        im[h] = float(v + s);
        re[l] = float((a - b) * cw + (v - s) * sw);
        im[l] = float((v - s) * cw - (a - b) * sw);
      }
    }
    step *= 2.0;
  }
  for (int i = 0, j = 0; i < n; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int bit = n >> 1;
    while (bit > 0 && (j & bit) != 0) {
      j &= ~bit;
      bit >>= 1;
    }
    j |= bit;
  }
  for (int i = 0; i < n; ++i) re[i] = float(std::sqrt(double(re[i]) * re[i] + double(im[i]) * im[i]) / n);
  return n;
}

int ToDecibels(float values[512], float reference, float floor) {
  int bad = 0;
  for (int i = 0; i < 512; ++i) {
    float value = values[i];
    if (value < floor) value = floor;
    const float ratio = value / reference;
    if (!(ratio > 0.0f)) ++bad;
    values[i] = float(20.0 * std::log10(double(ratio)));
  }
  return bad;
}
