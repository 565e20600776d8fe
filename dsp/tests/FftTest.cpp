// The transforms against a direct DFT computed by numpy, the round trip,
// rounding of the order, the lock under concurrent use, and the spectrum
// re-spacings against hand-built cases.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/tests/PyJudge.h"

namespace {

// The fixed seed makes failures repeatable, and different seeds give independent signals.
std::vector<float> Noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& x : v) x = dist(rng);
  return v;
}

// numpy's direct DFT (the full matrix product, not its FFT), bins 0 .. N/2
// as re, im pairs.
std::vector<double> DirectDft(const std::vector<float>& x) {
  // The product k x t is reduced modulo n before it becomes a phase. For n = 2048 it reaches about
  // two million, and the exponential of such a large angle would lose precision. The columns come
  // out as re, im pairs, the layout of the transformed buffer.
  return dsptest::PyNumbers(
      "x = np.array([float(v) for v in data])\n"
      "n = len(x)\n"
      "k = np.arange(n // 2 + 1)[:, None]\n"
      "t = np.arange(n)[None, :]\n"
      "X = (np.exp(-2j * np.pi * ((k * t) % n) / n) * x).sum(axis=1)\n"
      "out(np.column_stack([X.real, X.imag]))\n",
      dsptest::ToText(x));
}

TEST(DspFft, ForwardMatchesDirectDftAndInverseRestoresTheInput) {
  for (int n : {8, 64, 512, 2048}) {
    SCOPED_TRACE(n);
    const std::vector<float> input = Noise(n, static_cast<unsigned>(n));
    std::vector<float> buf(input);
    // A real transform of n samples yields n/2 + 1 complex bins, so the buffer needs two floats
    // more than the input. The -7s in them show that the Nyquist pair is really written.
    buf.resize(static_cast<size_t>(n) + 2, -7.0f);
    EXPECT_EQ(RealFftForward(buf.data(), n), 0);
    const std::vector<double> ref = DirectDft(input);
    ASSERT_EQ(ref.size(), static_cast<size_t>(n) + 2);
    // Each bin sums n samples, so the allowed error grows with n: 1.6e-5 for 8 and about 4.1e-3
    // for 2048.
    const double tol = 2e-6 * n;
    for (int i = 0; i < n + 2; ++i) ASSERT_NEAR(buf[i], ref[i], tol) << "float " << i;
    // The inverse includes the division by n, so its output compares directly with the input.
    CcsFftInverse(buf.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(buf[i], input[i], 2e-6) << "sample " << i;
  }
}

TEST(DspFft, LengthIsRoundedToTheNearestOrder) {
  EXPECT_EQ(FftOrderOf(1024), 10);
  EXPECT_EQ(FftOrderOf(1000), 10);
  // Rounding happens on the logarithm, not the length: log2(1500) is 10.55 and goes up to 11,
  // although 1500 is closer to 1024 than to 2048. Buffers must be sized for the rounded length.
  EXPECT_EQ(FftOrderOf(1500), 11);
  EXPECT_EQ(FftOrderOf(2), 1);
  // A length of 1000 transforms 1024 samples: the caller's 1026 floats.
  std::vector<float> a = Noise(1026, 5), b = a;
  RealFftForward(a.data(), 1000);
  RealFftForward(b.data(), 1024);
  EXPECT_EQ(a, b);
}

TEST(DspFft, ConcurrentTransformsStayCorrect) {
  const int n = 4096;
  const std::vector<float> input = Noise(n, 99);
  std::vector<float> expected(input);
  expected.resize(n + 2);
  // The reference is computed before any thread starts, so it can't be disturbed by the contention
  // under test.
  RealFftForward(expected.data(), n);
  std::vector<std::thread> threads;
  // Each thread counts errors in its own slot, so the counters need no lock. They are read only
  // after the joins.
  std::vector<int> bad(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      // The short size runs from 32 to 4096 and differs between threads in the same round, so
      // unlike lengths overlap.
      for (int round = 0; round < 40; ++round) {
        // Sizes planned for the first time race with each other too.
        const int m = 1 << (5 + (t + round) % 8);
        std::vector<float> x(input.begin(), input.begin() + m);
        x.resize(m + 2);
        RealFftForward(x.data(), m);
        CcsFftInverse(x.data(), m);
        for (int i = 0; i < m; ++i) {
          if (std::fabs(x[i] - input[i]) > 1e-5f) ++bad[t];
        }
        std::vector<float> y(input);
        y.resize(n + 2);
        RealFftForward(y.data(), n);
        // The comparison is exact: running beside other transforms may not change even the last
        // bit.
        if (y != expected) ++bad[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

TEST(DspFft, MagnitudeSpectrumOfConstantAndOfASine) {
  const int n = 64;
  std::vector<float> buf(n + 2, 1.0f);
  MagnitudeSpectrum(buf.data(), n);
  // The sum of 64 ones divided by 64 is 1, so the magnitudes include the division by n.
  EXPECT_NEAR(buf[0], 1.0f, 1e-6);
  for (int i = 1; i < n; ++i) EXPECT_NEAR(buf[i], 0.0f, 1e-6) << i;

  // A cosine of amplitude 2 on bin 5: magnitude N x 2 / 2 / N = 1 there.
  for (int i = 0; i < n; ++i) buf[i] = 2.0f * std::cos(2 * M_PI * 5 * i / n);
  // The two spare floats are only room for the last bin; their content on entry must not affect
  // the result.
  buf[n] = buf[n + 1] = 42.0f;
  MagnitudeSpectrum(buf.data(), n);
  for (int k = 0; k <= n / 2; ++k) EXPECT_NEAR(buf[k], k == 5 ? 1.0f : 0.0f, 1e-5) << k;
  // The n/2 + 1 magnitudes are packed at the front and the rest of the first n floats is cleared.
  for (int i = n / 2 + 1; i < n; ++i) EXPECT_EQ(buf[i], 0.0f) << i;
}

TEST(DspFft, DecimateSpectrumModes) {
  const int n = 8;  // h = 4 complex positions
  std::vector<float> src(2 * n);
  for (int i = 0; i < 2 * n; ++i) src[i] = static_cast<float>(i + 1);
  std::vector<float> dst(2 * n, -1.0f);
  DecimateSpectrum(src.data(), dst.data(), n, 0);
  // complex j = complex 2j of the source: floats (4j, 4j + 1).
  const std::vector<float> mode0 = {1, 2, 5, 6, 9, 10, 13, 14, -1, 0, 0, 0, 0, 0, 0, 0};
  // Floats 0 to 7 receive the kept values, 8 retains its earlier content and 9 to 15 are cleared.
  EXPECT_EQ(dst, mode0);
  std::fill(dst.begin(), dst.end(), -1.0f);
  DecimateSpectrum(src.data(), dst.data(), n, 1);
  const std::vector<float> mode1 = {1, 3, 5, 7, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  // Mode 1 works on single floats, float j from float 2j: four values are written, 4 to 7 stay as
  // they were and 8 to 15 are cleared.
  EXPECT_EQ(dst, mode1);
  // In place without a destination.
  std::vector<float> inPlace = src;
  DecimateSpectrum(inPlace.data(), nullptr, n, 0);
  EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.begin() + 8),
            std::vector<float>(mode0.begin(), mode0.begin() + 8));
  // Unknown modes touch nothing.
  std::vector<float> same = src, dst2(2 * n, -1.0f);
  DecimateSpectrum(same.data(), dst2.data(), n, 2);
  DecimateSpectrum(same.data(), nullptr, n, -1);
  EXPECT_EQ(same, src);
  EXPECT_EQ(dst2, std::vector<float>(2 * n, -1.0f));
}

TEST(DspFft, SpreadSpectrumModes) {
  const int n = 8;
  std::vector<float> buf(2 * n, -1.0f);
  for (int i = 0; i < 8; ++i) buf[i] = static_cast<float>(i + 1);  // complex 0..3
  SpreadSpectrum(buf.data(), n, 0);
  // complex 2k + 1 = 2 x complex k, complex 2k = 0.
  const std::vector<float> mode0 = {0, 0, 2, 4, 0, 0, 6, 8, 0, 0, 10, 12, 0, 0, 14, 16};
  // Complex k moves up to 2k + 1 in the same buffer, so the order of work matters: storing complex
  // 0 at position 1 before complex 1 has moved to 3 would destroy it.
  EXPECT_EQ(buf, mode0);
  std::vector<float> b1(2 * n, -1.0f);
  for (int i = 0; i < 4; ++i) b1[i] = static_cast<float>(i + 1);
  SpreadSpectrum(b1.data(), n, 1);
  const std::vector<float> mode1 = {0, 2, 0, 4, 0, 6, 0, 8, -1, -1, -1, -1, -1, -1, -1, -1};
  // Mode 1 spreads and doubles four single floats over the first eight; the upper half stays
  // untouched.
  EXPECT_EQ(b1, mode1);
  std::vector<float> same(2 * n, 3.0f);
  SpreadSpectrum(same.data(), n, 7);
  EXPECT_EQ(same, std::vector<float>(2 * n, 3.0f));
}

}  // namespace

TEST(DspFft, MagnitudesOfAComplexTransformMatchNumpy) {
  for (int order : {3, 6, 10}) {
    SCOPED_TRACE(order);
    const int n = 1 << order;
    for (bool complexInput : {false, true}) {
      const std::vector<float> re = Noise(n, 11u + order);
      // The zero imaginary part covers purely real input; the other seed keeps the two parts
      // independent.
      const std::vector<float> im = complexInput ? Noise(n, 29u + order) : std::vector<float>(n, 0.0f);
      std::vector<float> real = re, imag = im;
      ComputeFFTMagnitudes(real.data(), imag.data(), order, 3.14159265f);
      std::vector<float> both = re;
      both.insert(both.end(), im.begin(), im.end());
      // The script splits its data in half, so all real parts must precede all imaginary ones.
      const std::vector<double> ref = dsptest::PyNumbers(
          "v = np.array([float(x) for x in data])\n"
          "n = len(v) // 2\n"
          "out(np.abs(np.fft.fft(v[:n] + 1j * v[n:])) / n)\n",
          dsptest::ToText(both));
      ASSERT_EQ(ref.size(), static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) ASSERT_NEAR(real[k], ref[k], 2e-6) << "bin " << k << " complex " << complexInput;
      // The magnitudes replace the real array, while the imaginary array must come back unchanged.
      EXPECT_EQ(imag, im);
    }
  }
}
