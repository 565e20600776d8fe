// The library's FFTs against a direct DFT in double precision, on aligned
// and unaligned buffers, and its block FIR against a direct convolution of
// the whole signal when fed in uneven blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "platform/outside/Tarsel/Tarsel.h"

namespace {

// The fixed seed gives the same samples on every run, so a failure can be repeated.
std::vector<float> Noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& x : v) x = dist(rng);
  return v;
}

// Sums the DFT straight from its definition. Bins 0 to n/2 are enough, since the upper half of a
// real signal's spectrum mirrors them.
std::vector<std::complex<double>> DirectDft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n / 2 + 1);
  for (size_t k = 0; k <= n / 2; ++k) {
    std::complex<double> acc = 0;
    for (size_t t = 0; t < n; ++t) {
      // Whole turns do not change the phase, so k * t is reduced first to keep the angle small and
      // exact. For n = 8, k = 3 and t = 5, 15 becomes 7.
      const double phase = -2.0 * M_PI * static_cast<double>((k * t) % n) / static_cast<double>(n);
      acc += static_cast<double>(x[t]) * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    out[k] = acc;
  }
  return out;
}

class TarselFft : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(TarselFft, ForwardMatchesDirectDftAndInverseRestores) {
  const int order = std::get<0>(GetParam());
  const int misalign = std::get<1>(GetParam());  // floats before the buffer start
  const int n = 1 << order;
  std::vector<float> input = Noise(n, 7u + static_cast<unsigned>(order));
  // The transform needs n + 2 floats. The 8 spare ones leave room for the shifted start and for
  // guard values, and 12345 shows whether something was written there.
  std::vector<float> storage(static_cast<size_t>(n) + 2 + 8, 12345.0f);
  // Shifts of 1 and 3 floats move the start by 4 and 12 bytes, off a 16-byte boundary if storage
  // begins on one. That leads the library to its FFTW_UNALIGNED plans.
  float* buf = storage.data() + misalign;
  std::copy(input.begin(), input.end(), buf);

  nspsRealFft(buf, order, tarsel::kForward);
  const auto ref = DirectDft(input);
  double peak = 0;
  for (const auto& c : ref) peak = std::max(peak, std::abs(c));
  for (int k = 0; k <= n / 2; ++k) {
    // Single-precision errors grow with the size of the whole spectrum, so the tolerance follows
    // the largest bin and not the bin under test.
    ASSERT_NEAR(buf[2 * k], ref[k].real(), 1e-4 * peak) << "bin " << k;
    ASSERT_NEAR(buf[2 * k + 1], ref[k].imag(), 1e-4 * peak) << "bin " << k;
  }
  // Bins 0 and N/2 of a real signal have no imaginary part, so these two slots must be exactly 0.
  EXPECT_EQ(buf[1], 0.0f);
  EXPECT_EQ(buf[n + 1], 0.0f);
  // Nothing beyond the N + 2 floats is touched.
  EXPECT_EQ(buf[n + 2], 12345.0f);
  // Without a shift, buf[-1] would lie outside storage.
  if (misalign > 0) {
    EXPECT_EQ(buf[-1], 12345.0f);
  }

  nspsCcsFft(buf, order, tarsel::kInverse);
  for (int i = 0; i < n; ++i) ASSERT_NEAR(buf[i], input[static_cast<size_t>(i)], 1e-5) << i;
}

INSTANTIATE_TEST_SUITE_P(OrdersAndAlignments, TarselFft,
                         ::testing::Combine(::testing::Values(1, 3, 8, 11), ::testing::Values(0, 1, 3)));

TEST(TarselFftFlags, WrongDirectionFlagLeavesTheBuffer) {
  // Order 4 needs 16 + 2 floats, so the buffer would be large enough even if a transform did run.
  std::vector<float> buf = Noise(18, 3);
  const std::vector<float> before = buf;
  nspsRealFft(buf.data(), 4, tarsel::kInverse);
  nspsCcsFft(buf.data(), 4, tarsel::kForward);
  EXPECT_EQ(buf, before);
  EXPECT_TRUE(TarselPrepareFft(12));
  // 0 and 25 are the nearest orders outside the accepted range.
  EXPECT_FALSE(TarselPrepareFft(0));
  EXPECT_FALSE(TarselPrepareFft(25));
}

TEST(TarselFir, BlocksContinueTheFilterMemory) {
  const std::vector<float> taps = Noise(37, 11);
  const std::vector<float> signal = Noise(1000, 12);
  TarselFirTapState tapState;
  ASSERT_TRUE(nspsFirlInit(taps.data(), static_cast<int>(taps.size()), &tapState));
  // The fill of 99 would show up in the first outputs if the history were not cleared.
  std::vector<float> dlyBuffer(2 * taps.size(), 99.0f);
  TarselFirDlyState dly;
  nspsFirlInitDlyl(&tapState, dlyBuffer.data(), nullptr, &dly);

  std::vector<float> out(signal.size());
  // With 37 taps the lengths lie well below, just around and far above the filter length. They add
  // up to the 1000 samples of the signal.
  const int blocks[] = {1, 5, 36, 37, 38, 200, 683};
  size_t at = 0;
  for (int len : blocks) {
    // In place for every second block: the caller's output may be its input.
    if (at % 2 == 0) {
      // The blocks start at 0, 1, 6, 42, 79, 117 and 317, so those at 0, 6 and 42 run in place.
      std::copy(signal.begin() + at, signal.begin() + at + len, out.begin() + at);
      nspsbFirl(&tapState, &dly, out.data() + at, out.data() + at, len);
    } else {
      nspsbFirl(&tapState, &dly, signal.data() + at, out.data() + at, len);
    }
    at += static_cast<size_t>(len);
  }
  ASSERT_EQ(at, signal.size());
  for (size_t n = 0; n < signal.size(); ++n) {
    double acc = 0;
    // Inputs before the first sample count as 0, as in a cleared delay line, hence the bound k <=
    // n.
    for (size_t k = 0; k < taps.size() && k <= n; ++k) acc += double(taps[k]) * signal[n - k];
    ASSERT_NEAR(out[n], acc, 1e-4) << n;
  }
  nspsFirlFree(&tapState);
  EXPECT_EQ(tapState.taps, nullptr);
}

TEST(TarselFir, HistoryAndNewTapsTakeEffect) {
  const float taps[3] = {1.0f, 2.0f, 4.0f};
  TarselFirTapState tapState;
  ASSERT_TRUE(nspsFirlInit(taps, 3, &tapState));
  float dlyBuffer[6];
  TarselFirDlyState dly;
  // Three taps look back two inputs, so history[0] has no effect on the output.
  const float history[3] = {0.0f, 10.0f, 100.0f};  // oldest first: x[-2] = 10, x[-1] = 100
  nspsFirlInitDlyl(&tapState, dlyBuffer, history, &dly);
  float in[2] = {1.0f, 0.0f};
  float out[2];
  nspsbFirl(&tapState, &dly, in, out, 2);
  // The two outputs come to 1 + 200 + 40 = 241 and 0 + 2 + 400 = 402.
  EXPECT_FLOAT_EQ(out[0], 1.0f + 2.0f * 100.0f + 4.0f * 10.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f + 2.0f * 1.0f + 4.0f * 100.0f);
  const float other[3] = {0.0f, 0.0f, 1.0f};
  // Only the taps change. The delay line still holds the inputs 1 and 0 of the last block.
  nspsFirlSetTaps(other, &tapState);
  float in2[1] = {0.0f};
  nspsbFirl(&tapState, &dly, in2, out, 1);
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // x[n - 2] is the first input of the block before
  // A length of 0 is refused before the state is touched, so the earlier tap copy is still there
  // for nspsFirlFree.
  EXPECT_FALSE(nspsFirlInit(taps, 0, &tapState) && tapState.tapsLen == 0);
  nspsFirlFree(&tapState);
}

TEST(TarselSqrt, InPlace) {
  float v[4] = {0.0f, 1.0f, 2.25f, 1e6f};
  nspsbSqrt1(v, 4);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[2], 1.5f);
  EXPECT_FLOAT_EQ(v[3], 1000.0f);
}

}  // namespace
