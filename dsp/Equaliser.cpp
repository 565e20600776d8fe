/*
 * Turns equaliser band settings into filter coefficients and multiplies filter responses into
 * magnitude curves. Band design works in groups of at most five: it computes a band's
 * coefficients, runs an impulse of 10000 through the filter and, for the peak kinds, takes the
 * level correction from the transformed response. The curve functions build one shelf or pass
 * filter and transform its impulse response. Both sides share Butterworth and ShelfPole, so a
 * change there moves designed bands and curves alike.
 */
#include "dsp/Equaliser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "dsp/Engine.h"
#include "dsp/Fft.h"

namespace {

// Three slightly different values of pi are in use; replacing them with one exact value would
// shift the designed coefficients.
constexpr double kTwoPiShelf = 6.283180236816406;  // the designs' own 2 pi
constexpr double kTwoPiPeak = 6.28318;
constexpr double kPiPass = 3.14159;

struct Biquad {
  double b0, b1, b2, a1, a2;
};

// K is the prewarped frequency. At f = fs / 4, K is about 1 and n about 3.414, so the low-pass
// gets b0 = 0.293, b1 = 0.586, a1 = 0, a2 = 0.172 and a gain at 0 Hz of 1.172 / 1.172 = 1.
Biquad Butterworth(double f, double fs, bool highPass) {
  const double K = std::tan(kPiPass * f / fs);
  const double n = 1.0 + std::sqrt(2.0) * K + K * K;
  Biquad q;
  if (highPass) {
    q.b0 = 1.0 / n;
    q.b1 = -2.0 / n;
    q.b2 = 1.0 / n;
  } else {
    q.b0 = K * K / n;
    q.b1 = 2.0 * K * K / n;
    q.b2 = K * K / n;
  }
  q.a1 = 2.0 * (K * K - 1.0) / n;
  q.a2 = (1.0 - std::sqrt(2.0) * K + K * K) / n;
  return q;
}

// Shelf pole a: kind 1 low shelf, kind 2 high shelf.
double ShelfPole(int kind, double f, double fs, double V, bool boost) {
  const double t = std::tan(kTwoPiShelf / 2.0 * f / fs);
  // A boost leaves V out of the pole, a cut moves the pole with it. At 0 dB V is 1 and the cut
  // formulas give the boost's pole, so the branches meet there.
  if (boost) return (t - 1.0) / (t + 1.0);
  return kind == 1 ? (t - V) / (t + V) : (V * t - 1.0) / (V * t + 1.0);
}

double Flush(double v, double floor) { return std::fabs(v) < floor ? 0.0 : v; }

// The second-order all-pass of the peak bands, one sample.
struct AllpassStep {
  double c1k, k;  // c (1 + k), k
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    // The numerator is the denominator's coefficients in reverse order, which keeps the magnitude
    // at 1 and turns just the phase.
    const double y = k * x + c1k * x1 + x2 - c1k * y1 - k * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = Flush(y, 0.001);
    return y;
  }
};

// The g-weighted mix of a sample and its all-pass.
inline double PeakMix(double x, double a, double g) { return (x - a) * (1.0 - g) + (x + a) * g; }

void DesignGroup(const EqBandParams* params, EqBandFilter* filters, int count) {
  const double fs = GetEngineSampleRate();
  const double top = fs / 2.0 - fs / 20.0;
  for (int b = 0; b < count; ++b) {
    const EqBandParams& p = params[b];
    const int kind = p.kind;
    double f = p.frequency;
    const double G = p.gain;
    const double B = G > 0.0 ? f / p.q : 2.0 * f / p.q;
    const double V = std::pow(10.0, G / 20.0);
    // PeakMix yields 2g where the all-pass returns its input and 2(1 - g) where it inverts it, a
    // ratio of V. For V = 2, g is 1/3: the gain is 2/3 away from the band and 4/3 at its centre.
    const double g = 1.0 / (V + 1.0);
    // At 44100 the limit is 22050 - 2205 = 19845 Hz, clear of the tangent's pole at half the rate.
    if ((kind == 1 || kind == 2 || kind == 3) && f > top) f = top;
    double c = 0.0, k = 0.0;
    Biquad pass{};
    if (kind == 0 || kind == 3) {
      c = -std::cos(kTwoPiPeak * f / fs);
      if (kind == 0) {
        k = std::exp(-kTwoPiPeak * B / fs);
      } else if (G > 0.0) {
        const double t = std::tan(kTwoPiShelf / 2.0 * B / fs);
        k = (1.0 - t) / (1.0 + t);
      } else {
        const double t = std::tan(kTwoPiShelf / 2.0 * B / (2.0 * fs));
        k = (V - t) / (V + t);
      }
    } else if (kind == 1 || kind == 2) {
      c = ShelfPole(kind, f, fs, V, G > 0.0);
      k = V - 1.0;  // v, in k's place
    } else if (kind == 4 || kind == 5) {
      pass = Butterworth(f, fs, kind == 5);
    } else {
      continue;
    }

    // Normalisation from the impulse response.
    float buf[258] = {};
    if (kind == 0 || kind == 3) {
      AllpassStep ap{c * (1.0 + k), k};
      for (int n = 0; n < 256; ++n) {
        const double x = n == 0 ? 10000.0 : 0.0;
        buf[n] = static_cast<float>(PeakMix(x, ap.Run(x), g));
      }
    } else if (kind == 1 || kind == 2) {
      const double a = c, v = k;
      const double b0 = kind == 1 ? 1.0 + (1.0 + a) * v / 2.0 : 1.0 + (1.0 - a) * v / 2.0;
      const double b1 = kind == 1 ? a + (1.0 + a) * v / 2.0 : a + (a - 1.0) * v / 2.0;
      double x1 = 0, y1 = 0;
      for (int n = 0; n < 256; ++n) {
        const double x = n == 0 ? 10000.0 : 0.0;
        const double y = b0 * x + b1 * x1 - a * y1;
        x1 = x;
        y1 = Flush(y, 1e-34);
        buf[n] = static_cast<float>(y);
      }
    } else {
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (int n = 0; n < 256; ++n) {
        const double x = n == 0 ? 10000.0 : 0.0;
        const double y = pass.b0 * x + pass.b1 * x1 + pass.b2 * x2 - pass.a1 * y1 - pass.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = Flush(y, 1e-34);
        buf[n] = static_cast<float>(y);
      }
    }
    RealFftForward(buf, 256);
    double reference = 40.0;
    if (kind == 0 || kind == 3) {
      // The level is read at an end of the spectrum away from the band. With V = 2 it is about
      // 39.06 x 2/3 = 26.04, so norm becomes 39.06 / 26.04 = 1.5 and lifts that end back to 1. The
      // shelves keep the reference of 40 and get a fixed norm of 0.977.
      const int bin = f < fs / 8.0 ? 127 : 0;
      reference = std::hypot(buf[2 * bin], buf[2 * bin + 1]) / 256.0;
    }
    const double norm = (10000.0 / reference) / 256.0;

    float* r = filters[b].coef;
    r[0] = static_cast<float>(norm);
    r[1] = static_cast<float>(c);
    r[2] = static_cast<float>(k);
    r[3] = static_cast<float>((k + 1.0) * c);
    r[4] = static_cast<float>(g);
    r[5] = static_cast<float>(1.0 - g);
    // Pass filters overwrite five slots; slot 3 keeps 0, because c and k stay 0 for them.
    if (kind == 4 || kind == 5) {
      r[0] = static_cast<float>(pass.b0);
      r[1] = static_cast<float>(pass.b1);
      r[2] = static_cast<float>(pass.b2);
      r[4] = static_cast<float>(pass.a1);
      r[5] = static_cast<float>(pass.a2);
    }
  }
}

}  // namespace

int EqBandGroupSizes(int count, int* sizes) {
  if (count <= 0) return 0;
  if (count <= 5) {
    sizes[0] = count;
    return 1;
  }
  // The last group holds 1 to 5 bands, never 0: 10 bands give (10 - 6) / 5 + 1 = 1 five and a rest
  // of 5, 11 bands give two fives and a rest of 1.
  const int fives = (count - 6) / 5 + 1;
  int groups = 0;
  for (; groups < fives; ++groups) sizes[groups] = 5;
  if (count - 5 * fives > 0) sizes[groups++] = count - 5 * fives;
  return groups;
}

void DesignEqBands(const EqBandParams* params, EqBandFilter* filters, int count) {
  if (!params || !filters || count <= 0) return;
  std::vector<int> sizes(static_cast<size_t>(count / 5 + 1));
  const int groups = EqBandGroupSizes(count, sizes.data());
  int at = 0;
  for (int i = 0; i < groups; ++i) {
    DesignGroup(params + at, filters + at, sizes[static_cast<size_t>(i)]);
    at += sizes[static_cast<size_t>(i)];
  }
}

float HighShelfTick(EqTickState* s, int first, float x, float scale, const EqCoefficients* c) {
  if (!first) *s = EqTickState{};
  const double in = static_cast<double>(x) * scale;
  const double y = c->b0 * in + c->b1 * s->x1 - c->a1 * s->y1;
  s->x1 = in;
  s->y1 = Flush(y, 1e-34);
  return static_cast<float>(y);
}

float LowShelfTick(EqTickState* s, int first, float x, float scale, const EqCoefficients* c) {
  return HighShelfTick(s, first, x, scale, c);
}

float BiquadTick(EqTickState* s, int first, float x, const EqCoefficients* c) {
  if (!first) *s = EqTickState{};
  const double y = c->b0 * x + c->b1 * s->x1 + c->b2 * s->x2 - c->a1 * s->y1 - c->a2 * s->y2;
  s->x2 = s->x1;
  s->x1 = x;
  s->y2 = s->y1;
  s->y1 = Flush(y, 1e-34);
  return static_cast<float>(y);
}

void FilterResponseCurve(float frequency, float gainDb, int type, float* curve, int n, int limit,
                         int sampleRate, EqCoefficients* rec) {
  if (!curve || n <= 0 || sampleRate <= 0) return;
  if (limit < n / 2) n = 2 * limit;
  if (n <= 1) return;
  const double fs = sampleRate;
  EqCoefficients co{};
  if (type == 1 || type == 2) {
    const Biquad q = Butterworth(frequency, fs, type == 2);
    co = EqCoefficients{static_cast<float>(q.a2), static_cast<float>(q.a1), static_cast<float>(q.b0),
                        static_cast<float>(q.b1), static_cast<float>(q.b2)};
  } else if (type == 3 || type == 4) {
    const double top = fs / 2.0 - fs / 20.0;
    const double f = std::min<double>(frequency, top);
    const double V = std::pow(10.0, gainDb / 20.0);
    const double v = V - 1.0;
    const int kind = type == 3 ? 2 : 1;
    const double a = ShelfPole(kind, f, fs, V, gainDb > 0.0f);
    const double b0 = kind == 1 ? 1.0 + (1.0 + a) * v / 2.0 : 1.0 + (1.0 - a) * v / 2.0;
    const double b1 = kind == 1 ? a + (1.0 + a) * v / 2.0 : a + (a - 1.0) * v / 2.0;
    co = EqCoefficients{0.0f, static_cast<float>(a), static_cast<float>(b0), static_cast<float>(b1), 0.0f};
  } else {
    return;
  }
  // Stored ahead of the allocation, so the caller has the coefficients even if memory runs out and
  // the curve stays unchanged.
  if (rec) *rec = co;

  // A limit can make 2n a length that is no power of two; the transform
  // then runs on the nearest power of two, which may be longer than 2n, so
  // the buffer is sized for the transform actually made.
  const size_t transformed = (static_cast<size_t>(1) << FftOrderOf(2 * n)) + 2;
  const size_t floats = std::max(2 * static_cast<size_t>(n) + 10, transformed);
  float* work = new (std::nothrow) float[floats];
  if (!work) return;
  std::memset(work, 0, sizeof(float) * floats);
  EqTickState tick{};
  for (int i = 0; i < n; ++i) {
    const float x = i == 0 ? 10000.0f : 0.0f;
    if (type == 1 || type == 2) {
      work[i] = BiquadTick(&tick, i, x, &co);
    } else if (type == 3) {
      work[i] = HighShelfTick(&tick, i, x, 1.0f, &co);
    } else {
      work[i] = LowShelfTick(&tick, i, x, 1.0f, &co);
    }
  }
  MagnitudeSpectrum(work, 2 * n);
  float m = 0.0f;
  for (int i = 0; i < n - 1; ++i) m = std::max(m, work[i]);
  if (m > 0.0f) {
    for (int i = 0; i <= n; ++i) curve[i] *= work[i] / m;
  }
  delete[] work;
}

void DampingCurve(float A, float E, float* curve, int n, int shape, int sampleRate, EqCoefficients* recA,
                  EqCoefficients* recE) {
  if (!curve || n <= 0) return;
  const int half = n / 2;
  // The filters multiply into the curve, so it has to start at 1; a damping of 100 is skipped and
  // leaves its record unwritten.
  for (int i = 0; i <= half; ++i) curve[i] = 1.0f;
  if (shape == 0) {
    // 100 maps to 0 dB and 0 to -20 dB; A = 50 gives -(20 - 10) = -10 dB.
    if (A != 100.0f) FilterResponseCurve(700.0f, -(20.0f - A / 5.0f), 3, curve, half, half, sampleRate, recA);
    if (E != 100.0f) FilterResponseCurve(4500.0f, -(20.0f - E / 5.0f), 4, curve, half, half, sampleRate, recE);
    return;
  }
  // E = 100 gives 3000 / 30 = 100 and e = 0, no damping. E = 0 gives e = 0.033, and the power of
  // 450 makes that count: for an even n, curve[0] falls to 0.9917^450, about 0.023.
  const double e = (100.0 - (E + 2900.0) / 30.0) / 100.0;
  for (int i = 0; i <= half; ++i) curve[half - i] = static_cast<float>(std::pow(1.0 - static_cast<double>(i) / n * 0.5 * e, 450.0));
  const double a = (100.0 - A) / 100.0;
  // Damps from the other end: for A = 0 and an even n the last point is multiplied by 0.75^16,
  // about 0.01. It must follow the loop above, which assigns instead of multiplying.
  for (int j = 0; j <= half; ++j) curve[j] *= static_cast<float>(std::pow(1.0 - static_cast<double>(j) / n * 0.5 * a, 16.0));
}
