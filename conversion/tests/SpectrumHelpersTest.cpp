// The numeric helpers: the all-pass section's delay and restart, its mix,
// the magnitude spectrum against numpy's FFT, and the decibel conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/SpectrumHelpers.h"
#include "conversion/tests/ConversionTestUtil.h"

using namespace convtest;

TEST(SpectrumHelpers, AllpassImpulseAndRestart) {
  // gain 1, c = 0, d = 0: a pure two-sample delay.
  const float expected[] = {0.0f, 0.0f, 10000.0f, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(expected[i], AllpassStep(i != 0, i == 0 ? 10000.0f : 0.0f, 1, 0, 0));
  // A restart forgets everything: with x = 0 the output is 0 and so is the
  // state.
  SAllpassState state;
  AllpassStep(state, true, 5.0f, 2.0f, 0.3f, 0.5f);
  AllpassStep(state, true, -3.0f, 2.0f, 0.3f, 0.5f);
  EXPECT_FLOAT_EQ(0.0f, AllpassStep(state, false, 0.0f, 2.0f, 0.3f, 0.5f));
  EXPECT_FLOAT_EQ(0.0f, state.u1);
  EXPECT_FLOAT_EQ(0.0f, state.u2);
  EXPECT_FLOAT_EQ(0.0f, state.y1);
  EXPECT_FLOAT_EQ(0.0f, state.y2);
  // The difference equation against a direct evaluation.
  const float c = 0.4f, d = -0.7f, gain = 0.5f;
  double u1 = 0, u2 = 0, y1 = 0, y2 = 0;
  std::mt19937 random(5);
  for (int i = 0; i < 200; ++i) {
    const float x = float(int(random() % 2001) - 1000);
    const double u = double(float(x * gain));
    const double y = d * u + c * (d + 1.0) * u1 + u2 - c * (d + 1.0) * y1 - d * y2;
    EXPECT_NEAR(y, AllpassStep(state, i != 0, x, gain, c, d), 1e-3 * (1 + std::fabs(y)));
    u2 = u1, u1 = u, y2 = y1, y1 = std::fabs(y) < 0.001 ? 0 : double(float(y));
  }
  EXPECT_FLOAT_EQ(0.5f * 0.75f + 2.5f * 0.25f, AllpassMix(1.5f, 1.0f, 0.25f));
}

TEST(SpectrumHelpers, MagnitudeSpectrumMatchesNumpy) {
  float re[8], im[8];
  for (int i = 0; i < 8; ++i) re[i] = 1.0f, im[i] = 0.0f;
  ASSERT_EQ(8, MagnitudeSpectrum(re, im, 3, float(M_PI)));
  EXPECT_NEAR(1.0, re[0], 1e-6);
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(0.0, re[i], 1e-6) << i;
  EXPECT_EQ(0, MagnitudeSpectrum(nullptr, im, 3, float(M_PI)));

  // The system's python has numpy from the distribution; a python of the
  // user's own may come first on the path without it.
  std::string python;
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    if (RunTool({candidate, "-c", "import numpy"}).exitCode == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "numpy is needed";
  const int n = 1024;
  std::vector<float> real(n), imag(n, 0.0f);
  std::mt19937 random(11);
  std::ostringstream text;
  for (int i = 0; i < n; ++i) {
    real[i] = float(std::sin(2 * M_PI * 37 * i / n) + 0.25 * std::cos(2 * M_PI * 200 * i / n) +
                    (int(random() % 1000) - 500) / 5000.0);
    text << real[i] << "\n";
  }
  ToolResult judged = RunTool({python, "-c",
                               "import sys, numpy\n"
                               "x = numpy.array([float(v) for v in sys.stdin.read().split()])\n"
                               "for v in numpy.abs(numpy.fft.fft(x)) / len(x): print(repr(float(v)))\n"},
                              text.str());
  ASSERT_EQ(0, judged.exitCode) << judged.err;
  std::istringstream lines(judged.out);
  std::vector<double> expected;
  for (double v; lines >> v;) expected.push_back(v);
  ASSERT_EQ(size_t(n), expected.size());
  std::vector<float> parsed(n);
  {
    std::istringstream again(text.str());
    for (int i = 0; i < n; ++i) again >> parsed[i];
  }
  ASSERT_EQ(n, MagnitudeSpectrum(parsed.data(), imag.data(), 10, float(M_PI)));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(expected[i], parsed[i], 2e-5) << i;
  EXPECT_NEAR(0.5, parsed[37], 0.01);
  EXPECT_NEAR(0.125, parsed[200], 0.01);
}

TEST(SpectrumHelpers, DecibelsWithAFloor) {
  float values[512];
  for (int i = 0; i < 512; ++i) values[i] = 0.0f;
  values[1] = 1.0f;
  values[2] = 10.0f;
  values[3] = 0.5f;
  values[4] = -4.0f;
  EXPECT_EQ(0, ToDecibels(values, 1.0f, 0.001f));
  EXPECT_NEAR(-60.0, values[0], 1e-4);
  EXPECT_NEAR(0.0, values[1], 1e-6);
  EXPECT_NEAR(20.0, values[2], 1e-5);
  EXPECT_NEAR(-6.0206, values[3], 1e-3);
  EXPECT_NEAR(-60.0, values[4], 1e-4) << "raised to the floor";
  // A reference of 0 or below cannot be converted: counted, no box.
  for (int i = 0; i < 512; ++i) values[i] = 1.0f;
  EXPECT_EQ(512, ToDecibels(values, -1.0f, 0.001f));
  EXPECT_TRUE(std::isnan(values[0]));
}
