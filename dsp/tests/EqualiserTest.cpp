// Band designs against scipy: the normalised transfer functions that the
// records describe, evaluated by freqz, are 1 far from the band and V at
// it; the pass bands equal scipy's Butterworth designs; response curves
// equal freqz of the same filters; the tick state belongs to its caller.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Equaliser.h"
#include "dsp/tests/PyJudge.h"

namespace {

EqBandFilter Design(float gain, float f, float q, int kind) {
  EqBandParams p{gain, f, q, kind};
  EqBandFilter r;
  // The 7s are markers: a design that cleared or wrote the running state would replace them, which
  // the peak test checks.
  for (float& v : r.state) v = 7.0f;
  DesignEqBands(&p, &r, 1);
  return r;
}

// |H| of a peak band's normalised filter norm (1 + (2g - 1) A(z)), A the
// record's all-pass, at the given frequencies (Hz, fs 44100).
std::vector<double> PeakResponse(const EqBandFilter& r, const std::vector<double>& hz) {
  // The script expects norm, c, k, g in this order and takes everything from data[4:] as
  // frequencies; coef[3] is not part of the response. The two texts are joined without a
  // separator, so ToText has to end its output with one.
  std::vector<float> in = {r.coef[0], r.coef[1], r.coef[2], r.coef[4]};
  std::vector<float> f(hz.begin(), hz.end());
  return dsptest::PyNumbers(
      "norm, c, k, g = [float(v) for v in data[:4]]\n"
      "f = np.array([float(v) for v in data[4:]])\n"
      "b = [k, c * (1 + k), 1.0]\n"
      "a = [1.0, c * (1 + k), k]\n"
      "w, A = signal.freqz(b, a, worN=2 * np.pi * f / 44100)\n"
      "out(np.abs(norm * (1 + (2 * g - 1) * A)))\n",
      dsptest::ToText(in) + dsptest::ToText(f));
}

TEST(DspEqualiser, PeakBandsAreOneAwayAndVAtTheirCentre) {
  struct Case { float gain, f, q; int kind; double away; };
  // Below fs/8 the band is normalised near Nyquist, above it at DC.
  for (const Case c : {Case{9, 1000, 1, 0, 21900}, Case{-9, 600, 1, 0, 21900}, Case{6, 8000, 2, 0, 1},
                       Case{12, 3000, 1, 3, 21900}, Case{-12, 310, 1, 3, 21900}, Case{6, 12000, 1, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.f << " " << c.gain);
    // The all-pass is 1 at DC and at Nyquist and -1 at the centre, so the filter gives norm x 2g
    // far away and norm x (2 - 2g) at the centre. These have to be 1 and V. For 9 dB, V = 2.818
    // needs g = 1 / (1 + V) = 0.262 and norm = 1.909.
    const EqBandFilter r = Design(c.gain, c.f, c.q, c.kind);
    for (float v : r.state) ASSERT_EQ(v, 7.0f);  // design leaves the running state
    const std::vector<double> h = PeakResponse(r, {c.away, c.f});
    ASSERT_EQ(h.size(), 2u);
    EXPECT_NEAR(h[0], 1.0, 0.01);
    const double V = std::pow(10.0, c.gain / 20.0);
    // The band's centre sits where the all-pass turns by half a circle.
    EXPECT_NEAR(20 * std::log10(h[1]), 20 * std::log10(V), 0.6);
  }
}

TEST(DspEqualiser, FlatPeakHasNormOne) {
  for (float f : {60.0f, 1000.0f, 16000.0f}) {
    const EqBandFilter r = Design(0, f, 1, 0);
    EXPECT_NEAR(r.coef[0], 1.0f, 1e-5) << f;
    // With g = 0.5 the factor 2g - 1 is 0, so the all-pass drops out and the response is the norm
    // alone, whatever the frequency.
    EXPECT_FLOAT_EQ(r.coef[4], 0.5f);
    EXPECT_FLOAT_EQ(r.coef[5], 0.5f);
  }
}

TEST(DspEqualiser, NormEqualsNumpyImpulseComputation) {
  for (const auto& [gain, f, kind] : {std::tuple{9.0f, 1000.0f, 0}, std::tuple{-6.0f, 8000.0f, 0},
                                      std::tuple{12.0f, 3000.0f, 3}}) {
    const EqBandFilter r = Design(gain, f, 1, kind);
    // The script sends an impulse of 10000 through the band before normalisation and reads one bin
    // of its 256-point spectrum: bin 127, about 21878 Hz, for bands below 5512.5 Hz, and bin 0 for
    // the others. A gain of 1 there reads 10000 / 256 = 39.06 and gives norm 1; a gain of 2 gives
    // norm 0.5. All-pass outputs below 0.001 are set to zero in the recursion.
    const std::vector<double> ref = dsptest::PyNumbers(
        "c, k, g, f = [float(v) for v in data]\n"
        "x = np.zeros(256); x[0] = 10000.0\n"
        "y = np.zeros(256); x1 = x2 = y1 = y2 = 0.0\n"
        "for n in range(256):\n"
        "    a = k * x[n] + c * (1 + k) * x1 + x2 - c * (1 + k) * y1 - k * y2\n"
        "    x2, x1, y2 = x1, x[n], y1\n"
        "    y1 = 0.0 if abs(a) < 0.001 else a\n"
        "    y[n] = (x[n] - a) * (1 - g) + (x[n] + a) * g\n"
        "m = np.abs(np.fft.rfft(y)) / 256\n"
        "ref = m[127] if f < 44100 / 8 else m[0]\n"
        "out([10000 / ref / 256])\n",
        dsptest::ToText(std::vector<float>{r.coef[1], r.coef[2], r.coef[4], f}));
    ASSERT_EQ(ref.size(), 1u);
    // The tolerance scales with the norm, which differs between boosts and cuts.
    EXPECT_NEAR(r.coef[0], ref[0], 1e-4 * ref[0]) << f;
  }
}

TEST(DspEqualiser, ShelvesReachVAtTheirSideAndOneAtTheOther) {
  struct Case { float gain, f; int kind; };
  for (const Case c : {Case{6, 60, 1}, Case{-9, 300, 1}, Case{6, 16000, 2}, Case{-9, 5000, 2}, Case{3, 30000, 2}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.f << " " << c.gain);
    const EqBandFilter r = Design(c.gain, c.f, 1, c.kind);
    const float a = r.coef[1], v = r.coef[2];
    const double V = std::pow(10.0, c.gain / 20.0);
    // Shelves store V - 1, so a gain of 0 dB would store 0 and the script's numerator would equal
    // its denominator.
    EXPECT_NEAR(v, V - 1, 1e-5);
    // Shelf records share one constant norm, about 0.977: the impulse formula of the peak bands
    // with a fixed 40 in place of the measured bin.
    EXPECT_NEAR(r.coef[0], 10000.0 / 40 / 256, 1e-6);
    const std::vector<double> h = dsptest::PyNumbers(
        "kind, a, v = int(float(data[0])), float(data[1]), float(data[2])\n"
        "b0 = 1 + (1 + a) * v / 2 if kind == 1 else 1 + (1 - a) * v / 2\n"
        "b1 = a + (1 + a) * v / 2 if kind == 1 else a + (a - 1) * v / 2\n"
        "w, H = signal.freqz([b0, b1], [1.0, a], worN=[0.0, np.pi])\n"
        "out(np.abs(H))\n",
        dsptest::ToText(std::vector<float>{static_cast<float>(c.kind), a, v}));
    ASSERT_EQ(h.size(), 2u);
    // For kind 1 the numerator at DC is (1 + a)(1 + v) over 1 + a, which is V, and at Nyquist the
    // v terms cancel to leave 1. Kind 2 is the mirror image, so the two indices swap.
    EXPECT_NEAR(h[c.kind == 1 ? 0 : 1], V, 1e-3 * V);
    EXPECT_NEAR(h[c.kind == 1 ? 1 : 0], 1.0, 1e-3);
  }
  // A shelf above fs/2 - fs/20 is designed there.
  const EqBandFilter high = Design(6, 30000, 1, 2);
  // The limit is 22050 - 2205 = 19845 Hz; a request for 30000 Hz must produce the same pole as one
  // for exactly that frequency.
  const EqBandFilter top = Design(6, 44100 / 2.0f - 44100 / 20.0f, 1, 2);
  EXPECT_FLOAT_EQ(high.coef[1], top.coef[1]);
}

TEST(DspEqualiser, PassBandsEqualScipyButterworth) {
  for (int kind : {4, 5}) {
    const EqBandFilter r = Design(0, 2500, 1, kind);
    const std::vector<double> ref = dsptest::PyNumbers(
        std::string("b, a = signal.butter(2, 2500 / 22050, '") + (kind == 4 ? "low" : "high") + "')\n"
        "out(np.concatenate([b, a[1:]]))\n");
    ASSERT_EQ(ref.size(), 5u);
    // Pass bands use the record differently from peak bands: b0 to b2 sit in coef 0 to 2 and a1,
    // a2 in coef 4 and 5, where a peak band keeps g in coef 4. Readers of a record therefore need
    // to know its kind.
    const float got[5] = {r.coef[0], r.coef[1], r.coef[2], r.coef[4], r.coef[5]};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], ref[i], 2e-5) << kind << " " << i;
  }
}

TEST(DspEqualiser, GroupsOfFive) {
  int sizes[4] = {};
  // The return value is the number of groups; entries of sizes at or past it carry no meaning and
  // aren't checked.
  ASSERT_EQ(EqBandGroupSizes(11, sizes), 3);
  EXPECT_EQ(sizes[0], 5);
  EXPECT_EQ(sizes[1], 5);
  EXPECT_EQ(sizes[2], 1);
  ASSERT_EQ(EqBandGroupSizes(10, sizes), 2);
  EXPECT_EQ(sizes[1], 5);
  ASSERT_EQ(EqBandGroupSizes(6, sizes), 2);
  EXPECT_EQ(sizes[1], 1);
  ASSERT_EQ(EqBandGroupSizes(3, sizes), 1);
  EXPECT_EQ(sizes[0], 3);
  // The ten graphic bands design the same records alone and together.
  const float freqs[10] = {60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000};
  EqBandParams params[10];
  EqBandFilter together[10], alone;
  // The gains run from -4.5 to 4.5 dB, so cuts and boosts are both covered; the first band is a
  // low shelf, the last a high shelf and the rest are peaks.
  for (int i = 0; i < 10; ++i) params[i] = EqBandParams{static_cast<float>(i) - 4.5f, freqs[i], 1, i == 0 ? 1 : (i == 9 ? 2 : 0)};
  DesignEqBands(params, together, 10);
  for (int i = 0; i < 10; ++i) {
    DesignEqBands(&params[i], &alone, 1);
    // Exact equality is intended: a band's coefficients may not depend on its neighbours or on its
    // place in the array.
    for (int j = 0; j < 6; ++j) EXPECT_EQ(alone.coef[j], together[i].coef[j]) << i;
  }
}

TEST(DspEqualiser, ResponseCurvesEqualFreqz) {
  struct Case { int type; float f, gain; };
  for (const Case c : {Case{1, 1000, 0}, Case{2, 200, 0}, Case{3, 700, -16}, Case{4, 4500, -12}}) {
    SCOPED_TRACE(c.type);
    const int n = 512;
    // The buffer is an input as well: the response is multiplied into it, so the fill of 2 returns
    // as the factor 2 in the script. The script scales by the largest of entries 0 to n - 2, so
    // the last two may end slightly above 2.
    std::vector<float> curve(n + 1, 2.0f);
    EqCoefficients rec;
    FilterResponseCurve(c.f, c.gain, c.type, curve.data(), n, n, 44100, &rec);
    std::vector<float> co = {rec.b0, rec.b1, rec.b2, rec.a1, rec.a2};
    const std::vector<double> ref = dsptest::PyNumbers(
        "b0, b1, b2, a1, a2 = [float(v) for v in data]\n"
        "n = 512\n"
        "w, H = signal.freqz([b0, b1, b2], [1.0, a1, a2], worN=np.arange(n + 1) * np.pi / n)\n"
        "m = np.abs(H)\n"
        "out(2 * m / m[:n - 1].max())\n",
        dsptest::ToText(co));
    ASSERT_EQ(ref.size(), static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) ASSERT_NEAR(curve[i], ref[i], 2e-3 * std::max(1.0, ref[i])) << i;
  }
  // The limit shortens the curve: only 2 x limit + 1 entries change.
  std::vector<float> curve(513, 1.0f);
  // The coefficient record is optional. Entry i stands for i/512 of 22050 Hz, so entry 150 is
  // about 6460 Hz, well above the 1000 Hz corner, while 201 is the first entry beyond the limit of
  // 100.
  FilterResponseCurve(1000, 0, 1, curve.data(), 512, 100, 44100, nullptr);
  EXPECT_EQ(curve[201], 1.0f);
  EXPECT_LT(curve[150], 0.5f);
}

TEST(DspEqualiser, DampingCurves) {
  std::vector<float> curve(257, 5.0f);
  // A transform size of 512 gives 257 entries. Values of 100 mean no damping, and the 5s must
  // become exactly 1, so this function overwrites the buffer instead of multiplying into it.
  DampingCurve(100, 100, curve.data(), 512, 0, 44100, nullptr, nullptr);
  for (int i = 0; i <= 256; ++i) ASSERT_EQ(curve[i], 1.0f) << i;
  EXPECT_EQ(curve.size(), 257u);
  // Damping A at 0: a -20 dB high shelf at 700 Hz; low frequencies stay.
  DampingCurve(0, 100, curve.data(), 512, 0, 44100, nullptr, nullptr);
  EXPECT_NEAR(curve[0], 1.0f, 1e-3);
  // Entry 250 is about 21.5 kHz, far enough above 700 Hz for the shelf to be near its full -20 dB.
  EXPECT_GT(20 * std::log10(curve[250]), -20.5);
  EXPECT_LT(20 * std::log10(curve[250]), -18.5);
  // Shape 1: the power-law curves.
  DampingCurve(50, 20, curve.data(), 512, 1, 44100, nullptr, nullptr);
  // A second value of 20 is first mapped to (20 + 2900) / 30 = 97.33, which leaves e = 0.0267.
  const double e = (100.0 - (20 + 2900.0) / 30.0) / 100.0;
  for (int j = 0; j <= 256; ++j) {
    // The first factor damps the low entries and the second the high ones. At j = 0 the result is
    // 0.99333^450, about 0.049; at j = 256 it is 0.875^16, about 0.118.
    const double expected = std::pow(1 - (256 - j) / 512.0 * 0.5 * e, 450) * std::pow(1 - j / 512.0 * 0.5 * 0.5, 16);
    ASSERT_NEAR(curve[j], expected, 1e-4 * std::max(expected, 1e-3)) << j;
  }
}

TEST(DspEqualiser, TickStateBelongsToItsCaller) {
  EqCoefficients lp, hs;
  std::vector<float> dummy(257, 1.0f);
  // These calls are made for their coefficient records; the curves themselves aren't used.
  FilterResponseCurve(1000, 0, 1, dummy.data(), 256, 256, 44100, &lp);
  FilterResponseCurve(700, -10, 3, dummy.data(), 256, 256, 44100, &hs);
  std::vector<float> x(300);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.05 * i) + 0.3 * std::cos(0.7 * i));
  // Each alone.
  std::vector<float> aloneLp, aloneHs;
  EqTickState a{}, b{};
  for (size_t i = 0; i < x.size(); ++i) aloneLp.push_back(BiquadTick(&a, static_cast<int>(i), x[i], &lp));
  for (size_t i = 0; i < x.size(); ++i) aloneHs.push_back(HighShelfTick(&b, static_cast<int>(i), x[i], 2.0f, &hs));
  // Interleaved sample by sample in two states: the same outputs.
  EqTickState c{}, d{};
  for (size_t i = 0; i < x.size(); ++i) {
    // The two filters alternate on every sample, so any history kept inside the functions instead
    // of in c and d would make the outputs differ from the separate runs.
    ASSERT_EQ(BiquadTick(&c, static_cast<int>(i), x[i], &lp), aloneLp[i]) << i;
    ASSERT_EQ(HighShelfTick(&d, static_cast<int>(i), x[i], 2.0f, &hs), aloneHs[i]) << i;
  }
  // The first-sample switch restarts from zero state.
  EXPECT_EQ(BiquadTick(&c, 0, x[0], &lp), aloneLp[0]);
}

}  // namespace
