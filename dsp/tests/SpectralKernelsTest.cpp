// The noise-reduction kernels: smoothing against numpy formulations of the
// same bands, islands, the tonal mask, the stretch against np.interp, peak
// levels, the cadences, and the processed spectrum of a tone in noise
// against numpy's FFTs.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/LevelMeter.h"
#include "dsp/SpectralKernels.h"
#include "dsp/tests/PyJudge.h"

namespace {

std::vector<float> RandomSpectrum(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.1f, 10.0f);
  std::vector<float> v(static_cast<size_t>(count));
  for (float& x : v) x = u(rng);
  return v;
}

TEST(DspSpectralKernels, SmoothTimeWeightsFallAndRise) {
  const int n = 16;
  // Of the 16 entries just the first 8 are bins to smooth. The 99s, and the -1s in the state,
  // stand where nothing may be used or changed.
  const std::vector<float> x = {1, 5, 2, 8, 3, 3, 0, 10, 99, 99, 99, 99, 99, 99, 99, 99};
  struct Case { float fall, rise; };
  for (const Case c : {Case{0, 0}, Case{50, 51}, Case{100, 0}, Case{20, 90}}) {
    std::vector<float> state = {2, 2, 2, 2, 2, 2, 2, 2, -1, -1, -1, -1, -1, -1, -1, -1};
    // The state is updated in place, so the expected values need a copy from before the call.
    const std::vector<float> before = state;
    std::vector<float> out(n, -7.0f);
    SmoothSpectrumTime(x.data(), out.data(), state.data(), n, c.fall, c.rise);
    for (int i = 0; i < n / 2; ++i) {
      // An input below the state takes the fall weight over 100, any other the rise weight over
      // 102. In the case {50, 51} both are 0.5: input 5 on state 2 gives 3.5. A fall of 100 holds
      // the old value.
      const float k = x[i] < before[i] ? c.fall / 100.0f : c.rise / 102.0f;
      EXPECT_FLOAT_EQ(out[i], (1 - k) * x[i] + k * before[i]) << i;
      // The output becomes the state for the next frame, which makes the smoothing recursive.
      EXPECT_FLOAT_EQ(state[i], out[i]) << i;
      // With both weights zero the input has to come through bit for bit, so this check has no
      // tolerance.
      if (c.fall == 0 && c.rise == 0) {
        EXPECT_EQ(out[i], x[i]);
      }
    }
    for (int i = n / 2; i < n; ++i) {
      EXPECT_EQ(out[i], -7.0f);
      EXPECT_EQ(state[i], -1.0f);
    }
  }
}

TEST(DspSpectralKernels, BandsEqualNumpyBandMeans) {
  for (int w : {12, 20}) {
    const int n = 1024;
    SCOPED_TRACE(w);
    const std::vector<float> copy = RandomSpectrum(n / 2 + 1, 7u + w);
    // The marker shows which bins stay unwritten. For this length they are 9 and 10, between the
    // copied bins and the ramp, and those above the last band's centre; the reference starts from
    // the same -7.
    std::vector<float> out(n / 2 + 1, -7.0f);
    SmoothSpectrumBands(copy.data(), out.data(), n, w);
    // For w = 12 the bands end at bins 24, 47, 70 and so on, and neighbours share their end bin.
    // Each sum is divided by 2 w and placed at the end minus w + 1, here 11, 34 and 57. Values
    // between these points are interpolated, starting from 0 at bin 10, and bins 0 to n / 128 are
    // copied.
    const std::vector<double> ref = dsptest::PyNumbers(
        "n = int(data[0]); w = int(data[1]); c = np.array(data[2:], dtype=float)\n"
        "half = n // 2\n"
        "ends = [2 * w]\n"
        "while ends[-1] + 2 * w - 1 <= half: ends.append(ends[-1] + 2 * w - 1)\n"
        "ends = np.array(ends)\n"
        "starts = np.concatenate(([0], ends[:-1]))\n"
        "cs = np.concatenate(([0.0], np.cumsum(c)))\n"
        "vals = (cs[ends + 1] - cs[starts]) / (2 * w)\n"
        "cen = ends - (w + 1)\n"
        "o = np.full(half + 1, -7.0)\n"
        "px = np.concatenate(([10], cen)); py = np.concatenate(([0.0], vals))\n"
        "k = np.arange(11, cen[-1] + 1)\n"
        "o[k] = np.interp(k, px, py)\n"
        "o[:n // 128 + 1] = c[:n // 128 + 1]\n"
        "out(o)\n",
        std::to_string(n) + " " + std::to_string(w) + " " + dsptest::ToText(copy));
    ASSERT_EQ(ref.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], ref[i], 1e-4 * (1 + std::fabs(ref[i]))) << i;
  }
}

TEST(DspSpectralKernels, WideningKeepsAConstantAndWidens) {
  const int n = 2048;
  const float level = 3.5f;
  std::vector<float> copy(n / 2 + 1, level);
  copy[0] = 9.0f;  // never read by the bands, kept as it is
  // The output has n entries against n / 2 + 1 in the input, because this smoothing writes past
  // the input's last bin.
  std::vector<float> out(n, -7.0f);
  SmoothSpectrumWidening(copy.data(), out.data(), n, 40);
  for (int i = 0; i <= n / 128; ++i) EXPECT_EQ(out[i], copy[i]) << i;
  // The ramp from bin 10 (0) to the first band point: the first band of 40
  // values is full at bin 40 and placed at 40 - 20 - 1.
  int first = -1;
  // Bins 0 .. 16 are the copy's; the ramp shows from 17 on.
  for (int i = n / 128 + 1; i < n; ++i)
    if (std::fabs(out[i] - level) < 1e-4f) { first = i; break; }
  ASSERT_EQ(first, 19);
  for (int i = n / 128 + 1; i < first; ++i) {
    // On the straight line from 0 at bin 10 to the level at bin 19, bin 17 gets 3.5 x 7 / 9 =
    // 2.72.
    EXPECT_NEAR(out[i], level * (i - 10) / float(first - 10), 1e-4f) << i;
  }
  int last = first;
  for (int i = first; i < n; ++i) {
    // The first marker ends the written range; up to there no bin may be skipped or differ from
    // the constant.
    if (out[i] == -7.0f) break;
    EXPECT_NEAR(out[i], level, 1e-4f) << i;
    last = i;
  }
  // Bands past bin 1024 exist just in the output; reaching them is the widening in the test's
  // name.
  EXPECT_GT(last, n / 2);
}

TEST(DspSpectralKernels, IslandsClearedOnlyWhenQuietAndIsolated) {
  const int n = 512;  // bins from 2 x 4 + 1 = 9 up to 254
  struct Case { int at; int width; float ref; bool cleared; };
  const Case cases[] = {
      {40, 1, 1000.0f, true},     // 60 dB < T + 90
      {40, 1, 100000.0f, false},  // 100 dB
      {60, 2, 1000.0f, true},     // 20 log10(1.5 x 1000) < T + 85
      {60, 2, 20000.0f, false},   // 89.5 dB
      {80, 3, 1.0f, false},       // three bins are no island
      {8, 1, 1.0f, false},        // below the first bin tested
      {9, 1, 1.0f, true},         // the lowest bin that may be cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::vector<float> copy(n / 2 + 1, 0.0f);
    // Islands are looked for in `copy` and cleared in `spectrum`. The spectrum is a flat 5 so that
    // any bin touched by mistake stands out.
    std::vector<float> spectrum(n / 2 + 1, 5.0f);
    std::vector<float> ref(n / 2 + 1, c.ref);
    for (int j = 0; j < c.width; ++j) copy[static_cast<size_t>(c.at + j)] = 1.0f;
    // The last argument is the T of the case comments. At T = 0 a single bin is cleared while the
    // reference lies below 90 dB: 1000 is 60 dB, 100000 is 100 dB.
    SuppressSpectralIslands(copy.data(), spectrum.data(), ref.data(), n, 0);
    for (int k = 0; k <= n / 2; ++k) {
      const bool inIsland = k >= c.at && k < c.at + c.width;
      // A cleared bin becomes 1e-5 and not zero, and its neighbours must keep their value.
      EXPECT_EQ(spectrum[k], c.cleared && inIsland ? 1e-5f : 5.0f) << k;
    }
  }
}

TEST(DspSpectralKernels, TonalMaskEqualsNumpyBumps) {
  const int n = 1024, m = 512, fs = 44100;
  std::vector<float> x(n / 2 + 1, 0.0f);
  const int peak = 40;  // one local maximum
  x[peak - 1] = 2000.0f;
  x[peak] = 40960.0f;  // v = 20
  x[peak + 1] = 1000.0f;
  std::vector<float> mask(m + 1, 0.05f);
  // Without a threshold there is no mask to build, and the caller's values must stay as they were.
  BuildTonalMask(x.data(), n, mask.data(), m, nullptr, fs);
  for (float v : mask) ASSERT_EQ(v, 0.05f);

  const float threshold = 1.0f;
  BuildTonalMask(x.data(), n, mask.data(), m, &threshold, fs);
  // Seven harmonics are tried at bins 80, 160 up to 560, but just those between kmin = 23 and kmax
  // = 465 are drawn, which leaves the first five. Each bump is a Gaussian whose width grows with
  // the root of v and the table w. Where bumps overlap the larger value counts, not the sum, and
  // nothing falls below the 0.05 already in the mask.
  const std::vector<double> ref = dsptest::PyNumbers(
      "n, m, fs, i, v = 1024, 512, 44100.0, 40, 20.0\n"
      "w = [200, 500, 700, 850, 900, 1000, 1400]; g = [1, .5, .4, .3, .25, .2, .15]\n"
      "kmin = max(0, int(np.floor(2 * m * 1000 / fs))); kmax = min(m, int(np.ceil(2 * m * 20000 / fs)))\n"
      "mask = np.full(m + 1, 0.05)\n"
      "for h in range(1, 8):\n"
      "  b = min(m, int(np.floor(i * h * n / m)))\n"
      "  if not (kmin < b < kmax): continue\n"
      "  d = np.sqrt(v) * w[h - 1] * 10 * m / fs; e = int(np.ceil(2 * d))\n"
      "  k = np.arange(max(kmin, b - e), min(kmax, b + e) + 1)\n"
      "  mask[k] = np.maximum(mask[k], g[h - 1] * np.exp(-(b - k) ** 2 / d ** 2))\n"
      "out(mask)\n");
  ASSERT_EQ(ref.size(), mask.size());
  for (size_t k = 0; k < mask.size(); ++k) EXPECT_NEAR(mask[k], ref[k], 1e-5) << k;
  EXPECT_FLOAT_EQ(mask[80], 1.0f);   // the peak's own bump top (bin 40 x 1024 / 512)
  EXPECT_EQ(mask[0], 0.05f);         // below 1 kHz nothing
}

TEST(DspSpectralKernels, StretchByTwoInterpolatesMidpoints) {
  const std::vector<float> in = {2, 4, 8, 6, 1, 3};
  std::vector<float> out(in.size(), -7.0f);
  // Output i is read at position (i + 1) / 2 of the input with two zeros put in front. Position
  // 0.5 and 1 give 0, 1.5 lies midway between 0 and 2 and gives 1, and 3 gives 4.
  StretchLinear(0, 6, in.data(), out.data(), 2.0f);
  const std::vector<float> expected = {0, 0, 1, 2, 3, 4};
  for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
  // The factors 0 and 1 write nothing at all. A factor of 1 is not a copy, so a caller that wants
  // the unstretched values has to take them from the input.
  for (float f : {0.0f, 1.0f}) {
    std::vector<float> same(in.size(), -7.0f);
    StretchLinear(0, 6, in.data(), same.data(), f);
    for (float v : same) EXPECT_EQ(v, -7.0f);
  }
}

TEST(DspSpectralKernels, StretchEqualsNumpyInterp) {
  const std::vector<float> in = RandomSpectrum(200, 3);
  struct Case { float f; int skip; };
  for (const Case c : {Case{1.5f, 0}, Case{0.5f, 0}, Case{0.73f, 0}, Case{3.0f, 50}}) {
    SCOPED_TRACE(c.f);
    // The stretched length is limited to the buffer: 0.5 gives 100 values, while 3.0 would give
    // 600 and is held at 200.
    const int m = std::min(200, static_cast<int>(200 * c.f));
    std::vector<float> out(200, -7.0f);
    StretchLinear(c.skip, 200, in.data(), out.data(), c.f);
    char head[64];
    // Nine significant digits bring a float back exactly, so numpy works with the same factor.
    std::snprintf(head, sizeof head, "%.9g %d ", double(c.f), m - c.skip);
    // The skip enters through the count alone: the values still begin at output 0 and at position
    // 1 / f. With f = 3 and a skip of 50 the first 150 outputs are written.
    const std::vector<double> ref = dsptest::PyNumbers(
        "f = float(data[0]); cnt = int(data[1]); x = np.array(data[2:], dtype=float)\n"
        "s = np.concatenate(([0.0, 0.0], x))\n"
        "out(np.interp((np.arange(cnt) + 1) / f, np.arange(len(s)), s))\n",
        head + dsptest::ToText(in));
    ASSERT_EQ(static_cast<int>(ref.size()), m - c.skip);
    for (int i = 0; i < m - c.skip; ++i) EXPECT_NEAR(out[i], ref[i], 2e-3) << i;
    // Outputs past the stretched range are left alone rather than zeroed, so clearing them is up
    // to the caller.
    for (int i = m - c.skip; i < 200; ++i) EXPECT_EQ(out[i], -7.0f) << i;
  }
}

TEST(DspSpectralKernels, PeakLevels) {
  EXPECT_EQ(PeakAbs(nullptr, 3), 0.0f);
  const std::vector<float> silence(64, 0.0f);
  // The largest magnitude is negative here, so a peak search without the absolute value would
  // return 100.
  const std::vector<float> full = {0.0f, -32767.0f, 100.0f};
  const std::vector<float> loud = {65534.0f};
  const std::vector<float> half = {16383.5f, -3.0f};
  EXPECT_EQ(PeakAbs(full.data(), 0), 0.0f);
  EXPECT_EQ(PeakAbs(full.data(), 3), 32767.0f);
  struct Case { const std::vector<float>* buf; int flags; float scale; float level; };
  // Levels are relative to 32767. 65534 would be +6.02 dB but is held at 2, or at 0 with flag 1;
  // 16383.5 is -6.02 dB, and a scale of 2 lifts it to 0. Silence gives the floor of -140 instead
  // of minus infinity.
  const Case cases[] = {
      {&silence, 0, 1.0f, -140.0f}, {&full, 0, 1.0f, 0.0f},   {&loud, 0, 1.0f, 2.0f},
      {&loud, 1, 1.0f, 0.0f},       {&half, 0, 1.0f, -6.0206f}, {&half, 0, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SpectralMeterRecord rec{};
    EXPECT_NEAR(PeakLevelDb(c.buf->data(), int(c.buf->size()), c.flags, c.scale, 0, nullptr, &rec), c.level, 1e-3);
    EXPECT_NEAR(rec.level, c.level, 1e-3);
    // The same through channel buffers: the first channel counts, slot 1 is written.
    const float* channels[2] = {c.buf->data(), loud.data()};
    SpectralMeterRecord chRec{};
    // The second channel is loud in every case, so a result that mixed it in would differ from the
    // expected level.
    EXPECT_NEAR(PeakLevelDb(nullptr, int(c.buf->size()), c.flags, c.scale, 2, channels, &chRec), c.level, 1e-3);
    EXPECT_NEAR(chRec.channelLevel[1], c.level, 1e-3);
  }
  // With neither buffer nor channels the answer is -100, which differs from the -140 of measured
  // silence. A null record is accepted.
  EXPECT_EQ(PeakLevelDb(nullptr, 10, 0, 1.0f, 0, nullptr, nullptr), -100.0f);
}

TEST(DspSpectralKernels, CadencesFireOncePastTheirCount) {
  SpectralCadence rec{0, 3000, 0.0f};
  int fired = 0;
  std::vector<bool> results;
  for (int block = 0; block < 6; ++block) {
    // `once` marks whether this block has been counted and `fired` keeps the answer. Both belong
    // to the block, so they start from 0 in each round.
    int once = 0;
    fired = 0;
    results.push_back(BlockCadence(&rec, &fired, &once));
    EXPECT_EQ(once, 1);
    // A second call in the same block answers the same without counting.
    const int counter = rec.counter;
    // Several callers may ask in one block. With `once` set, the stored answer is returned, or the
    // counter would run too fast.
    EXPECT_EQ(BlockCadence(&rec, &fired, &once), results.back());
    EXPECT_EQ(rec.counter, counter);
  }
  // 1024, 2048, 3072 > 3000 fires and restarts; then 1024, 2048, 3072 again.
  EXPECT_EQ(results, (std::vector<bool>{false, false, true, false, false, true}));

  SpectralCadence period{0, 0, 0.0f};
  std::vector<bool> p;
  for (int block = 0; block < 4; ++block) {
    int once = 0;
    fired = 0;
    // The limit is the period times the factor, 200 x 8 = 1600. The first block reaches 1024 and
    // the second 2048, so every second block fires.
    p.push_back(PeriodCadence(&period, &fired, &once, 200.0f));  // 1600 samples
  }
  // The record started with a factor of 0, which the cadence replaced by 8 and stored.
  EXPECT_EQ(period.periodFactor, 8.0f);
  EXPECT_EQ(p, (std::vector<bool>{false, true, false, true}));
  int once = 0;
  // A period of zero never fires, and the pointer for the answer may be null.
  EXPECT_FALSE(PeriodCadence(&period, nullptr, &once, 0.0f));
}

// A 2N-point frame of a tone in white noise; its spectrum in the engine's
// layout and the per-bin power of the same frame.
struct ToneInNoise {
  std::vector<float> signal, ccs, power;
};

ToneInNoise MakeToneInNoise(int n, int toneBin) {
  ToneInNoise t;
  const int length = 2 * n;
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 300.0f);
  t.signal.resize(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    t.signal[i] = 8000.0f * std::sin(2.0f * 3.14159265f * toneBin * i / length) + noise(rng);
  // The in-place transform of 2 n real values yields n + 1 pairs, so the buffer has two floats
  // more than the signal.
  t.ccs.assign(static_cast<size_t>(length + 2), 0.0f);
  std::copy(t.signal.begin(), t.signal.end(), t.ccs.begin());
  RealFftForward(t.ccs.data(), length);
  t.power.resize(static_cast<size_t>(n));
  // The power covers bins 0 to n - 1; the pair at the very top of the spectrum is left out, as it
  // is in the kernels' gains.
  for (int i = 0; i < n; ++i) t.power[i] = t.ccs[2 * i] * t.ccs[2 * i] + t.ccs[2 * i + 1] * t.ccs[2 * i + 1];
  return t;
}

TEST(DspSpectralKernels, ProcessedSpectrumLowersNoiseAndKeepsTone) {
  const int n = 512, toneBin = 64;
  const ToneInNoise t = MakeToneInNoise(n, toneBin);
  // The noise floor: the mean bin magnitude of 300-sigma noise over 1024
  // samples is about 300 x sqrt(1024) x 0.886; subtracting twice that clears
  // the noise and leaves the tone's bins (about 8000 x 512).
  const float a = 2.0f * 300.0f * 32.0f * 0.886f;
  std::vector<float> plain(n), processed(n);
  // Operation 0 applies no gain, so power and profile may be null. It still runs the inverse
  // transform, window and second forward transform, which makes it a fair base for the comparison.
  ProcessedSpectrumMagnitude(n, t.ccs.data(), plain.data(), 0, nullptr, nullptr, 0, 0, 1);
  ProcessedSpectrumMagnitude(n, t.ccs.data(), processed.data(), 1, t.power.data(), nullptr, a, 0.0f, 1.0f);

  const std::string input = std::to_string(n) + " " + std::to_string(a) + " " + dsptest::ToText(t.signal);
  // The reference gains the bins, goes back to the time domain, scales by 20, applies a Hann
  // window over the 2 n samples and transforms again. It prints two runs of n values: first
  // without gain, then with the subtraction held at zero from below.
  const std::vector<double> ref = dsptest::PyNumbers(
      "n = int(data[0]); a = float(data[1]); x = np.array(data[2:], dtype=float)\n"
      "X = np.fft.rfft(x)\n"
      "def proc(gain):\n"
      "  Y = X.copy(); Y[:n] *= gain\n"
      "  y = np.fft.irfft(Y, 2 * n) * 20\n"
      "  w = 0.5 * (1 - np.cos(6.283185 * np.arange(2 * n) / (2 * n - 1)))\n"
      "  return np.abs(np.fft.rfft(y * w))[:n]\n"
      "out(proc(np.ones(n)))\n"
      "out(proc(np.maximum(0, 1 - a / np.abs(X[:n]))))\n",
      input);
  ASSERT_EQ(ref.size(), size_t(2 * n));
  // Errors are measured against the strongest bin, because single-precision rounding from the tone
  // spreads over the weak bins too.
  const double scale = ref[toneBin];
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(plain[i], ref[i], 2e-5 * scale) << i;
    EXPECT_NEAR(processed[i], ref[n + i], 2e-5 * scale) << i;
  }
  // The tone stays within 0.5 dB; the noise away from it drops by 20 dB or more.
  EXPECT_NEAR(20 * std::log10(processed[toneBin] / plain[toneBin]), 0.0, 0.5);
  double noisePlain = 0, noiseProcessed = 0;
  for (int i = 0; i < n; ++i) {
    // The window widens the tone over its neighbours, so the 15 bins around it are kept out of the
    // noise sums.
    if (std::abs(i - toneBin) < 8) continue;
    noisePlain += double(plain[i]) * plain[i];
    noiseProcessed += double(processed[i]) * processed[i];
  }
  EXPECT_LT(10 * std::log10(noiseProcessed / noisePlain), -20.0);
}

TEST(DspSpectralKernels, ProcessedSpectrumDividesByProfile) {
  const int n = 256;
  const ToneInNoise t = MakeToneInNoise(n, 20);
  std::vector<float> profile(n, 4.0f), plain(n), divided(n);
  ProcessedSpectrumMagnitude(n, t.ccs.data(), plain.data(), 0, nullptr, nullptr, 0, 0, 1);
  // Operation 2 uses the profile and needs no power. A flat profile of 4 with the parameter 0.5
  // gives a divisor of 2 in every bin.
  ProcessedSpectrumMagnitude(n, t.ccs.data(), divided.data(), 2, nullptr, profile.data(), 0.5f, 0, 1);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(divided[i], plain[i] / 2.0f, 1e-3f * plain[20]) << i;
}

}  // namespace

namespace {

// n CCS bins of a 2n-point sine of amplitude `amplitude` at bin 10.
std::vector<float> SineSpectrum(int n, float amplitude) {
  // The two extra floats take the top pair of the in-place transform; the sine itself fills just
  // the first 2 n.
  std::vector<float> x(static_cast<size_t>(2 * n + 2), 0.0f);
  for (int i = 0; i < 2 * n; ++i) x[i] = amplitude * std::sin(2.0f * 3.14159265f * 10.0f * i / (2 * n));
  RealFftForward(x.data(), 2 * n);
  return x;
}

TEST(DspSpectralKernels, SpectrumPeakMeters) {
  const int n = 256;
  // The level read for a sine of amplitude 1, about -36 dB. The expectations below add the
  // amplitude to it: 10 is +20 dB.
  const double unit = 20 * std::log10(517.7551 / 32767.0);  // a sample of 1
  const std::vector<float> quiet = SineSpectrum(n, 10.0f);
  SpectralPeakRecord rec{0.0f};
  EXPECT_NEAR(MeterSpectrumPeak(nullptr, nullptr, quiet.data(), n, &rec, 0), unit + 20.0, 0.01);
  // Reading the meter clears the running peak, so each reading covers the time since the one
  // before.
  EXPECT_EQ(rec.peak, 0.0f);
  // The record's running peak counts when it is larger.
  rec.peak = 20.0f;
  // The held peak of 20 beats the sine's 10, and 20 log10(20) = 26.02.
  EXPECT_NEAR(MeterSpectrumPeak(nullptr, nullptr, quiet.data(), n, &rec, 0), unit + 26.0206, 0.01);
  const std::vector<float> loud = SineSpectrum(n, 100.0f);  // above full scale
  // Amplitude 100 would read about +4 dB and is held at 2, or at 0 with the last argument set. The
  // record may be null.
  EXPECT_FLOAT_EQ(MeterSpectrumPeak(nullptr, nullptr, loud.data(), n, nullptr, 0), 2.0f);
  EXPECT_FLOAT_EQ(MeterSpectrumPeak(nullptr, nullptr, loud.data(), n, nullptr, 1), 0.0f);

  // The gained path: power far below a clears every bin, b keeps a share.
  std::vector<float> power(n, 1.0f);
  EXPECT_NEAR(MeterGainedSpectrum(nullptr, nullptr, quiet.data(), n, &rec, power.data(), 0, 0, 1, 0), unit + 20.0,
              0.01);
  // A power of 1 lies below a = 5, so with b = 0 no bin survives and the meter shows its floor.
  EXPECT_FLOAT_EQ(MeterGainedSpectrum(nullptr, nullptr, quiet.data(), n, &rec, power.data(), 5, 0, 1, 0), -140.0f);
  // b is the share a bin keeps at least: 0.5 in every bin costs 6.02 dB.
  EXPECT_NEAR(MeterGainedSpectrum(nullptr, nullptr, quiet.data(), n, &rec, power.data(), 5, 0.5f, 1, 0),
              unit + 20.0 - 6.0206, 0.01);
  // The running peak counts by magnitude: 40 against the sine's 10, and 20 log10(40) = 32.04.
  rec.peak = -40.0f;  // the most negative sample so far
  EXPECT_NEAR(MeterGainedSpectrum(nullptr, nullptr, quiet.data(), n, &rec, power.data(), 0, 0, 1, 0),
              unit + 32.0412, 0.01);
  EXPECT_EQ(rec.peak, 0.0f);
}

TEST(DspSpectralKernels, InputMeterNeedsAPositionOrTheNoDrawFlag) {
  const std::vector<float> block = {100.0f, -3276.7f, 5.0f};
  LevelMeterRecord meter{0, 0, 0.0f, 0, 0};
  // A value no meter reading gives, to show that a refused call leaves the level unwritten.
  float level = 99.0f;
  EXPECT_FALSE(MeterInputLevel(nullptr, &meter, block.data(), 3, 0, 1.0f, 0, nullptr, nullptr, &level));
  EXPECT_EQ(level, 99.0f);
  // The flag 0x10 replaces the position. The largest magnitude is 3276.7, a tenth of full scale,
  // and so -20 dB.
  EXPECT_TRUE(MeterInputLevel(nullptr, &meter, block.data(), 3, 0x10, 1.0f, 0, nullptr, nullptr, &level));
  EXPECT_NEAR(level, -20.0f, 1e-3);
  // A nonzero x is enough for the meter to run without the flag. The scale of 10 in the call below
  // then lifts the same block to 0 dB.
  meter.x = 40;
  SpectralMeterRecord rec{};
  EXPECT_TRUE(MeterInputLevel(nullptr, &meter, block.data(), 3, 0, 10.0f, 0, nullptr, &rec, &level));
  EXPECT_NEAR(level, 0.0f, 1e-3);
  EXPECT_NEAR(rec.level, 0.0f, 1e-3);
}

}  // namespace
