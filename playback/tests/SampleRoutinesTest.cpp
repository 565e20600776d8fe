#include "playback/SampleRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using V16 = std::vector<int16_t>;
using VF = std::vector<float>;

TEST(SampleRoutines, FewerThanOneFrameDoesNothing) {
  for (int n : {0, 1, -4}) {
    V16 d = {11, 12}, s = {1000, 2000};
    MixSamples16(d.data(), s.data(), n, 0x7FFF, 0, 0, 1);
    EXPECT_EQ(d, (V16{11, 12})) << n;
    VF df = {0.25f, 0.5f}, sf = {1, 1};
    MixSamplesFloat(df.data(), sf.data(), n, 0x1234, 100, 0, 0);
    EXPECT_EQ(df, (VF{0.25f, 0.5f})) << n;
    MixFloatInto16(d.data(), sf.data(), n, 0x7FFF, 0, 0, 0);
    EXPECT_EQ(d, (V16{11, 12})) << n;
  }
}

TEST(SampleRoutines, SixteenBitAddsSaturate) {
  V16 d = {20000, -20000, 100, -100};
  const V16 s = {20000, -20000, 200, -200};
  MixSamples16(d.data(), s.data(), 4, 0x7FFF, 0, 0, 0);
  EXPECT_EQ(d, (V16{32767, -32768, 300, -300}));
  // The same through the gain and balance kernels.
  V16 g = {30000, -30000};
  const V16 gs = {30000, -30000};
  MixSamples16(g.data(), gs.data(), 2, 0x6000, 0, 0, 0);
  EXPECT_EQ(g, (V16{32767, -32768}));
  V16 b = {30000, -30000};
  MixSamples16(b.data(), gs.data(), 2, 0x7FFF, -1000, 0, 0);
  EXPECT_EQ(b, (V16{32767, -32768}));
}

TEST(SampleRoutines, FloatIntoSixteenBitAddsSaturate) {
  // Mixing a loud float block onto a loud 16-bit one must clip, not wrap.
  V16 d = {30000, -30000, 30000, -30000};
  const VF s = {0.5f, -0.5f, 0.5f, -0.5f};
  MixFloatInto16(d.data(), s.data(), 2, 0x7FFF, 0, 0, 0);
  EXPECT_EQ(d[0], 32767);
  EXPECT_EQ(d[1], -32768);
  // Balanced: the scaled channel's single-precision sum is held in range too.
  MixFloatInto16(d.data() + 2, s.data(), 2, 0x7FFF, -100, 0, 0);
  EXPECT_EQ(d[2], 32767);
  EXPECT_EQ(d[3], -32768);
}

TEST(SampleRoutines, GainAndShiftOf16BitSources) {
  struct Case {
    int gain, balance, shift;
    int16_t left, right;
    int16_t wantLeft, wantRight;
  } cases[] = {
      {0x4000, 0, 1, 1000, 1000, 250, 250},
      {0x7FFF, 0, 2, 1000, -1000, 250, -250},
      // Unity gain with balance: one channel times (32768 -+ balance) >> 15.
      {0x7FFF, -32768, 0, 12345, 12345, 12345, 0},
      {0x7FFF, 32767, 0, 32767, 777, int16_t((32767 * 1) >> 15), 777},
      {0x7FFF, -16384, 0, 1000, 1000, 1000, 500},
      // Other gains: gR = gain x (balance + 32768) >> 15.
      {0x4000, -16384, 0, 1000, 1000, int16_t((0x4000 * 1000) >> 15), int16_t((((0x4000 * 16384) >> 15) * 1000) >> 15)},
      {0x4000, 8192, 0, 1000, 1000, int16_t((((24576 * 0x4000) >> 15) * 1000) >> 15), int16_t((0x4000 * 1000) >> 15)},
  };
  for (const auto& c : cases) {
    V16 d = {1, 1};
    const V16 s = {c.left, c.right};
    MixSamples16(d.data(), s.data(), 2, c.gain, c.balance, c.shift, 1);
    EXPECT_EQ(d[0], c.wantLeft) << c.gain << " " << c.balance;
    EXPECT_EQ(d[1], c.wantRight) << c.gain << " " << c.balance;
  }
}

TEST(SampleRoutines, FloatMixesFollowTheirFormulas) {
  const VF s = {0.5f, -0.25f};
  VF d = {0.125f, 0.125f};
  MixSamplesFloat(d.data(), s.data(), 2, 0x7FFF, 0, 0, 0);
  EXPECT_FLOAT_EQ(d[0], 0.625f);
  EXPECT_FLOAT_EQ(d[1], -0.125f);
  MixSamplesFloat(d.data(), s.data(), 2, 20000, 0, 0, 1);
  EXPECT_FLOAT_EQ(d[0], float(20000 * 0.5 / 32767.0));
  EXPECT_FLOAT_EQ(d[1], float(20000 * -0.25 / 32767.0));
  MixSamplesFloat(d.data(), s.data(), 2, 0x7FFF, -32768, 0, 1);
  EXPECT_FLOAT_EQ(d[0], 0.5f);
  EXPECT_EQ(d[1], 0.0f);
  MixSamplesFloat(d.data(), s.data(), 2, 0x7FFF, 32767, 0, 1);
  EXPECT_FLOAT_EQ(d[0], 0.5f / 32768.0f);
  EXPECT_FLOAT_EQ(d[1], -0.25f);
}

TEST(SampleRoutines, MixesBetweenKindsIgnoreTheGain) {
  const VF s = {0.5f, -1.5f};
  V16 unity = {0, 0}, other = {0, 0};
  MixFloatInto16(unity.data(), s.data(), 2, 0x7FFF, 0, 0, 1);
  MixFloatInto16(other.data(), s.data(), 2, 0x1000, 0, 0, 1);
  EXPECT_EQ(unity, other);
  EXPECT_EQ(unity, (V16{16383, -32768}));
  const V16 s16 = {16384, -32767};
  VF fu = {0, 0}, fo = {0, 0};
  Mix16IntoFloat(fu.data(), s16.data(), 2, 0x7FFF, 0, 0, 1);
  Mix16IntoFloat(fo.data(), s16.data(), 2, 3, 0, 0, 1);
  EXPECT_EQ(fu, fo);
  EXPECT_FLOAT_EQ(fu[0], float(16384 / 32767.0));
  EXPECT_FLOAT_EQ(fu[1], -1.0f);
}

TEST(SampleRoutines, FloatSixteenBitConversionClampsAndTruncates) {
  struct {
    float in;
    int16_t out;
  } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.2f, 32767}, {-1.5f, -32768},
               {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0},     {1e-6f, 0}};
  for (const auto& c : cases) EXPECT_EQ(FloatTo16(c.in), c.out) << c.in;
}

TEST(SampleRoutines, RampMixesMoveTheGainFrameByFrame) {
  const V16 s = {20000, -20000, 20000, -20000, 20000, -20000, 20000, -20000};
  V16 d(8, 0);
  EXPECT_EQ(MixRamp16(d.data(), s.data(), 8, 0, 0x8000, 0, 0, 1), 0x8000);
  for (int f = 0; f < 4; ++f) {
    const int g = 0x2000 * (f + 1);  // the first frame already uses start + step
    EXPECT_EQ(d[size_t(f) * 2], int16_t(std::min<int64_t>((int64_t(g) * 20000), 0x3FFFFFFF) >> 15)) << f;
    EXPECT_EQ(d[size_t(f) * 2 + 1], int16_t((int64_t(g) * -20000) >> 15)) << f;
  }
  const VF sf = {0.5f, 0.5f, 0.5f, 0.5f};
  VF df(4, 0.0f);
  EXPECT_EQ(MixRampFloat(df.data(), sf.data(), 4, 32767, 0, -16384, 0, 1), 0);
  // Frame 1 at gain 16383 (right halved), frame 2 at 0.
  EXPECT_FLOAT_EQ(df[0], float(16383 * 0.5 / 32767.0));
  EXPECT_FLOAT_EQ(df[1], float(((16383 * 16384) >> 15) * 0.5 / 32767.0));
  EXPECT_EQ(df[2], 0.0f);
  EXPECT_EQ(df[3], 0.0f);
}

TEST(SampleRoutines, GainRampStepsPerSample) {
  V16 p = {1000, 1000, 1000, 1000};
  GainRamp16(p.data(), 4, 65536, 0);
  EXPECT_EQ(p, (V16{1000, 750, 500, 250}));
  // A rising ramp past unity saturates instead of wrapping.
  V16 q = {30000, 30000, -30000, -30000};
  GainRamp16(q.data(), 4, 65536, 65536 * 3);
  EXPECT_EQ(q[0], 30000);
  EXPECT_EQ(q[1], 32767);
  EXPECT_EQ(q[2], -32768);
  EXPECT_EQ(q[3], -32768);
  // Fractional steps accumulate with carry: 10 samples from 0 to 65536 - 1.
  V16 r(10, 16384);
  GainRamp16(r.data(), 10, 0, 65535);
  for (int i = 0; i < 10; ++i) {
    const int64_t g = int64_t(std::floor(i * (65535.0 / 10.0)));
    EXPECT_EQ(r[size_t(i)], int16_t((16384 * g) >> 16)) << i;
  }
}

TEST(SampleRoutines, ConstantAndChannelGains) {
  V16 p = {20000, -20000, 1000, -1};
  ScaleSamples16(p.data(), 4, 131072);
  EXPECT_EQ(p, (V16{32767, -32768, 2000, -2}));
  V16 c = {30000, 30000, -30000, -30000};
  ScaleChannels16(c.data(), 4, 70000, 32768);
  EXPECT_EQ(c, (V16{int16_t((30000 * 65535) >> 16), 15000, int16_t((-30000 * 65535) >> 16), -15000}));
  VF f = {0.5f, 0.5f, -0.25f, -0.25f};
  ScaleChannelsFloat(f.data(), 2, 32767, 16383);
  EXPECT_FLOAT_EQ(f[0], 0.5f);
  EXPECT_FLOAT_EQ(f[1], 0.5f * float(16383 / 32767.0));
  EXPECT_FLOAT_EQ(f[2], -0.25f);
  VF s = {1, 1, 1, 1, 1};
  ScaleSamplesFloat(s.data(), 5, 0.5f, 2);
  EXPECT_EQ(s, (VF{0.5f, 1, 0.5f, 1, 0.5f}));
}

}  // namespace
