#pragma once
// Coefficients for the equaliser sections, designed in the test from the
// textbook formulas (not by the program's band designer), and the responses
// the sections must have.

#include <cmath>
#include <complex>

#include "playback/EqSections.h"

namespace eqtest {

constexpr double kPi = 3.14159265358979323846;

// Allpass-based peaking section of gain `k` at `centre` Hz with `bandwidth`
// Hz: H = (1 + A) / 2 + k (1 - A) / 2.
inline EqSection Peaking(double k, double centre, double bandwidth, double rate = 44100.0) {
  EqSection s{};
  const double t = std::tan(kPi * bandwidth / rate);
  const double k2 = (1.0 - t) / (1.0 + t);
  const double k1 = -std::cos(2.0 * kPi * centre / rate);
  s.v[EqSection::eScale] = 1.0f;
  s.v[EqSection::ePeakC2] = float(k2);
  s.v[EqSection::ePeakC1] = float(k1 * (1.0 + k2));
  s.v[EqSection::ePeakA] = 0.5f;
  s.v[EqSection::ePeakB] = float(k / 2.0);
  return s;
}

// First-order shelf of amount `amount` (gain 1 + amount on the shelf) with
// its corner at `corner` Hz.
inline EqSection Shelving(double amount, double corner, double rate = 44100.0) {
  EqSection s{};
  const double t = std::tan(kPi * corner / rate);
  s.v[EqSection::eScale] = 1.0f;
  s.v[EqSection::eShelfM] = float((t - 1.0) / (t + 1.0));
  s.v[EqSection::eShelfK] = float(amount);
  return s;
}

inline double PeakResponse(const EqSection& s, double frequency, double rate = 44100.0) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / rate);
  const double c1 = s.v[EqSection::ePeakC1], c2 = s.v[EqSection::ePeakC2];
  const std::complex<double> a = (c2 + c1 * z1 + z1 * z1) / (1.0 + c1 * z1 + c2 * z1 * z1);
  const double wa = s.v[EqSection::ePeakA], wb = s.v[EqSection::ePeakB];
  return std::abs(double(s.v[EqSection::eScale]) * ((wa + wb) + (wa - wb) * a));
}

inline double ShelfResponse(const EqSection& s, double frequency, bool high, double rate = 44100.0) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / rate);
  const double m = s.v[EqSection::eShelfM], k = s.v[EqSection::eShelfK];
  const std::complex<double> a = (m + z1) / (1.0 + m * z1);
  return std::abs(double(s.v[EqSection::eScale]) * (1.0 + k / 2.0 * (high ? 1.0 - a : 1.0 + a)));
}

}  // namespace eqtest
