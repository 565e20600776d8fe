#include "effects/EqBandDesign.h"

#include <algorithm>
#include <cmath>

#include "playback/EqSections.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDesignRate = 44100.0;

// Allpass-based peaking section H = (1 + k) / 2 + (1 - k) / 2 A(z), the
// second-order allpass A tuned to the centre and bandwidth: gain k at the
// centre, 1 far from it.
void DesignPeak(EqSection* s, double gainDb, double centre, double bandwidth) {
  const double k = std::pow(10.0, gainDb / 20.0);
  const double t = std::tan(kPi * std::min(bandwidth, kDesignRate * 0.499) / kDesignRate);
  const double c2 = (1.0 - t) / (1.0 + t);
  const double c1 = -std::cos(2.0 * kPi * centre / kDesignRate) * (1.0 + c2);
  s->v[EqSection::eScale] = 1.0f;
  s->v[EqSection::ePeakC2] = float(c2);
  s->v[EqSection::ePeakC1] = float(c1);
  s->v[EqSection::ePeakA] = 0.5f;
  s->v[EqSection::ePeakB] = float(k / 2.0);
}

// First-order shelf H = 1 + K / 2 (1 +- A(z)) with K = V - 1. A cut moves
// the allpass corner by V so that it mirrors the boost of the same size.
void DesignShelf(EqSection* s, double gainDb, double corner, bool high) {
  const double v = std::pow(10.0, gainDb / 20.0);
  const double t = std::tan(kPi * std::min(corner, kDesignRate * 0.499) / kDesignRate);
  double m;
  if (v >= 1.0)
    m = (t - 1.0) / (t + 1.0);
  else if (high)
    m = (v * t - 1.0) / (v * t + 1.0);
  else
    m = (t - v) / (t + v);
  s->v[EqSection::eScale] = 1.0f;
  s->v[EqSection::eShelfM] = float(m);
  s->v[EqSection::eShelfK] = float(v - 1.0);
}

}  // namespace

void ComputeBandFilters(const EqBandRecord* bands, EqSection* sections, int n) {
  for (int i = 0; i < n; ++i) {
    const EqBandRecord& b = bands[i];
    const double q = b.quality > 0 ? b.quality : 1.0;
    const double bandwidth = b.gain > 0 ? b.frequency / q : 2.0 * b.frequency / q;
    switch (b.type) {
      case 1: DesignShelf(&sections[i], b.gain, b.frequency, false); break;
      case 2: DesignShelf(&sections[i], b.gain, b.frequency, true); break;
      default: DesignPeak(&sections[i], b.gain, b.frequency, bandwidth); break;
    }
  }
}

bool AnyBandActive(const EqBandRecord* bands, int n) {
  for (int i = 0; i < n; ++i)
    if (bands[i].gain != 0.0f || bands[i].type == 4 || bands[i].type == 5)
      return true;
  return false;
}
