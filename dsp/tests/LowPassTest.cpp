// The windowed sinc against numpy's computation of the same formula, its
// normalisation, symmetry and centre, and its response against scipy's
// freqz of an ideal cutoff.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "dsp/LowPass.h"
#include "dsp/tests/PyJudge.h"

namespace {

std::vector<float> Design(int n, float x) {
  std::vector<float> h(static_cast<size_t>(n), 123.0f);
  DesignLowPassFir(h.data(), n, x);
  return h;
}

TEST(DspLowPass, TapsEqualNumpyComputation) {
  struct Case { int n; float x; };
  for (const Case c : {Case{5, 0.5f}, Case{31, 0.25f}, Case{64, 0.1f}, Case{129, 0.8f}, Case{2, 0.5f}}) {
    SCOPED_TRACE(c.n);
    const std::vector<float> h = Design(c.n, c.x);
    char input[64];
    std::snprintf(input, sizeof input, "%d %.9g", c.n, static_cast<double>(c.x));
    const std::vector<double> ref = dsptest::PyNumbers(
        "n = int(data[0]); x = float(data[1])\n"
        "i = np.arange(n)\n"
        "w = 0.5 - 0.46 * np.cos(2 * np.pi * i / (n - 1))\n"
        "h = np.sinc(x * (i - n // 2)) * w\n"
        "out(h * 0.9999 / h.sum())\n",
        input);
    ASSERT_EQ(ref.size(), h.size());
    for (size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], ref[i], 2e-6) << i;
  }
}

TEST(DspLowPass, SumSymmetryAndCentre) {
  const std::vector<float> five = Design(5, 0.5f);
  EXPECT_NEAR(std::accumulate(five.begin(), five.end(), 0.0), 0.9999, 1e-6);
  EXPECT_FLOAT_EQ(five[0], five[4]);
  EXPECT_FLOAT_EQ(five[1], five[3]);
  EXPECT_GT(five[2], five[1]);
  for (int n : {7, 16, 100, 255}) {
    for (float x : {0.05f, 0.3f, 0.9f}) {
      const std::vector<float> h = Design(n, x);
      EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 0.9999, 1e-5) << n << " " << x;
      // The largest tap is the centre N/2: the middle for odd N, one right
      // of the middle for even N.
      EXPECT_EQ(std::max_element(h.begin(), h.end()) - h.begin(), n / 2) << n << " " << x;
    }
  }
  // First zero of the sinc 1/x taps from the centre.
  const std::vector<float> q = Design(41, 0.25f);
  EXPECT_NEAR(q[20 + 4], 0.0f, 1e-7);
  EXPECT_NEAR(q[20 - 8], 0.0f, 1e-7);
}

TEST(DspLowPass, ResponseIsALowPassAtTheCutoff) {
  const std::vector<float> h = Design(101, 0.25f);
  // scipy's freqz of our taps at 0.1, 0.2, 0.3 and 0.5 of Nyquist.
  const std::vector<double> mag = dsptest::PyNumbers(
      "h = np.array([float(v) for v in data])\n"
      "w, H = signal.freqz(h, worN=np.pi * np.array([0.0, 0.1, 0.2, 0.3, 0.5]))\n"
      "out(np.abs(H))\n",
      dsptest::ToText(h));
  ASSERT_EQ(mag.size(), 5u);
  EXPECT_NEAR(mag[0], 0.9999, 1e-5);
  EXPECT_NEAR(mag[1], 1.0, 0.01);
  EXPECT_NEAR(mag[2], 1.0, 0.05);
  EXPECT_LT(mag[3], 0.1);
  EXPECT_LT(mag[4], 0.001);
}

TEST(DspLowPass, WindowAndSincAndNothingWithoutTaps) {
  std::vector<float> w(5);
  RaisedCosineWindow(w.data(), 5);
  EXPECT_NEAR(w[0], 0.04f, 1e-6);
  EXPECT_NEAR(w[2], 0.96f, 1e-6);
  EXPECT_NEAR(w[4], 0.04f, 1e-6);
  EXPECT_FLOAT_EQ(Sinc(0.0f), 1.0f);
  EXPECT_NEAR(Sinc(static_cast<float>(M_PI)), 0.0f, 1e-7);
  EXPECT_NEAR(Sinc(1.0f), std::sin(1.0f), 1e-7);
  DesignLowPassFir(nullptr, 5, 0.5f);
  std::vector<float> h(3, 5.0f);
  DesignLowPassFir(h.data(), 0, 0.5f);
  EXPECT_EQ(h, std::vector<float>(3, 5.0f));
}

}  // namespace
