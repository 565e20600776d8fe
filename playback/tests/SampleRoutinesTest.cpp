/*
 * These tests check the mixing, gain and conversion routines for 16-bit and float samples. The
 * mixers take destination, source, a count in samples, gain, balance, a right shift and a flag
 * that chooses between overwriting and adding. Expected values come from constants or from the
 * formulas written out, including saturation at the 16-bit limits. The last test compares the
 * block routines bit for bit with one-sample formulas, using FloatTo16, Int16ToFloat and
 * SaturatedAdd16 as references.
 */
#include "playback/SampleRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using V16 = std::vector<int16_t>;
using VF = std::vector<float>;

TEST(SampleRoutines, FewerThanOneFrameDoesNothing) {
  // The count is in samples, so 1 is only half a stereo frame; a negative count must be harmless
  // too.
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
  // Gain 0x6000 turns 30000 into 22500, and the sum 52500 is held at 32767.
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
  // 0.5 converts to 16383, so the left sum would be 46383.
  MixFloatInto16(d.data(), s.data(), 2, 0x7FFF, 0, 0, 0);
  EXPECT_EQ(d[0], 32767);
  EXPECT_EQ(d[1], -32768);
  // Balanced: the scaled channel's single-precision sum is held in range too.
  MixFloatInto16(d.data() + 2, s.data(), 2, 0x7FFF, -100, 0, 0);
  EXPECT_EQ(d[2], 32767);
  EXPECT_EQ(d[3], -32768);
}

TEST(SampleRoutines, GainAndShiftOf16BitSources) {
  // The shift comes before the gain: 1000 >> 1 is 500, and gain 0x4000 halves that to 250. Gain
  // 0x7FFF counts as exactly one, since multiplying 250 by it would give 249. A negative balance
  // lowers the right channel, a positive one the left: with gain 0x4000 and balance 8192 the left
  // gain is 12288, so 1000 becomes 375 while the right gives 500.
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
    // Starting from 1 shows that overwriting does not add the old contents.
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
  // A gain other than 0x7FFF is divided by 32767 in the float mixes.
  MixSamplesFloat(d.data(), s.data(), 2, 20000, 0, 0, 1);
  EXPECT_FLOAT_EQ(d[0], float(20000 * 0.5 / 32767.0));
  EXPECT_FLOAT_EQ(d[1], float(20000 * -0.25 / 32767.0));
  MixSamplesFloat(d.data(), s.data(), 2, 0x7FFF, -32768, 0, 1);
  EXPECT_FLOAT_EQ(d[0], 0.5f);
  EXPECT_EQ(d[1], 0.0f);
  // At unity gain the balance is scaled by 32768 instead, so full balance to the right still
  // leaves 1/32768 of the left channel.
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
  // 0.5 x 32767 is 16383.5 and loses its fraction; -1.5 is clamped.
  EXPECT_EQ(unity, (V16{16383, -32768}));
  const V16 s16 = {16384, -32767};
  VF fu = {0, 0}, fo = {0, 0};
  Mix16IntoFloat(fu.data(), s16.data(), 2, 0x7FFF, 0, 0, 1);
  Mix16IntoFloat(fo.data(), s16.data(), 2, 3, 0, 0, 1);
  EXPECT_EQ(fu, fo);
  EXPECT_FLOAT_EQ(fu[0], float(16384 / 32767.0));
  // The divisor is 32767, so -32767 is exactly -1.
  EXPECT_FLOAT_EQ(fu[1], -1.0f);
}

TEST(SampleRoutines, FloatSixteenBitConversionClampsAndTruncates) {
  // The scale is 32767 with truncation towards zero, so 0.5 and -0.5 give 16383 and -16383. -1
  // gives -32767, and -32768 is reached only by values below -1.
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
  // Eight samples are four frames, so the gain rises by 0x2000 a frame and the left channel gives
  // 5000, 10000, 15000 and 20000. The return value is the gain reached at the end.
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
  // Balance -16384 halves the right gain, 16383 to 8191, before it is applied.
  EXPECT_FLOAT_EQ(df[1], float(((16383 * 16384) >> 15) * 0.5 / 32767.0));
  EXPECT_EQ(df[2], 0.0f);
  EXPECT_EQ(df[3], 0.0f);
}

TEST(SampleRoutines, GainRampStepsPerSample) {
  V16 p = {1000, 1000, 1000, 1000};
  // Here 65536 is unity and the gain moves with each sample, not each frame. The first sample uses
  // the start gain and the end gain is not reached: 1, 0.75, 0.5, 0.25. MixRamp16 does the
  // opposite at both ends.
  GainRamp16(p.data(), 4, 65536, 0);
  EXPECT_EQ(p, (V16{1000, 750, 500, 250}));
  // A rising ramp past unity saturates instead of wrapping.
  V16 q = {30000, 30000, -30000, -30000};
  // The gains are 1, 1.5, 2 and 2.5, so every sample but the first goes out of range.
  GainRamp16(q.data(), 4, 65536, 65536 * 3);
  EXPECT_EQ(q[0], 30000);
  EXPECT_EQ(q[1], 32767);
  EXPECT_EQ(q[2], -32768);
  EXPECT_EQ(q[3], -32768);
  // Fractional steps accumulate with carry: 10 samples from 0 to 65536 - 1.
  V16 r(10, 16384);
  GainRamp16(r.data(), 10, 0, 65535);
  for (int i = 0; i < 10; ++i) {
    // The step is 6553.5. Dropping its half would show at the last sample: gain 58981 gives 14745,
    // but 9 x 6553 = 58977 gives 14744.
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
  // The left gain 70000 is held at 65535, just under unity. The shift rounds down, so 30000
  // becomes 29999 while -30000 stays -30000.
  EXPECT_EQ(c, (V16{int16_t((30000 * 65535) >> 16), 15000, int16_t((-30000 * 65535) >> 16), -15000}));
  VF f = {0.5f, 0.5f, -0.25f, -0.25f};
  ScaleChannelsFloat(f.data(), 2, 32767, 16383);
  EXPECT_FLOAT_EQ(f[0], 0.5f);
  EXPECT_FLOAT_EQ(f[1], 0.5f * float(16383 / 32767.0));
  EXPECT_FLOAT_EQ(f[2], -0.25f);
  VF s = {1, 1, 1, 1, 1};
  // The last argument is the stride. The count 5 covers the positions spanned, of which 0, 2 and 4
  // are scaled.
  ScaleSamplesFloat(s.data(), 5, 0.5f, 2);
  EXPECT_EQ(s, (VF{0.5f, 1, 0.5f, 1, 0.5f}));
}

}  // namespace

// The block loops run several samples per step; every result must be bit
// for bit what the one-sample formulas give, at every length (the tails)
// and alignment, with NaN, infinities, clamps and halves among the values.
namespace {

// Comparing bit patterns lets a NaN equal itself and tells 0 from -0, neither of which == on
// floats does.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

VF MixedFloats(size_t n) {
  VF v = {NAN, -NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1.0f, -1.0f, 1.0000001f, -1.0000306f,
          32767.5f / 32767.0f, 0.5f / 32767.0f, -0.5f / 32767.0f, 1e-30f, -3.0f, 0.99999f};
  // The generated values follow the 16 special ones and are the same on each call. They span about
  // -1.43 to 1.43, so some of them need clamping.
  uint32_t state = 12345;
  while (v.size() < n) {
    state = state * 1664525u + 1013904223u;
    v.push_back(float(int32_t(state)) / 1.5e9f);
  }
  // A request for fewer than 16 values cuts the special list short.
  v.resize(n);
  return v;
}

}  // namespace

TEST(SampleRoutines, BlockLoopsGiveTheOneSampleResultsBitForBit) {
  const VF floats = MixedFloats(64);
  V16 ints(64);
  for (size_t i = 0; i < ints.size(); ++i) ints[i] = int16_t(i * 2731 + (i % 3 == 0 ? 32768 : 0));
  ints[0] = -32768;
  ints[1] = 32767;
  // The offsets move the start by single elements, so blocks begin at differing alignments.
  for (int offset = 0; offset < 3; ++offset) {
    for (int n = 0; n <= 37; ++n) {
      // The extra n % 5 puts the special values at other places within a block. The furthest read
      // stays below index 43, inside the 64 values.
      const float* fs = floats.data() + offset + (n % 5);
      const int16_t* is = ints.data() + offset;
      // One element more than asked for holds a marker that must survive.
      V16 to16(size_t(n) + 1, 77);
      FloatsTo16(to16.data(), fs, n);
      VF toFloat(size_t(n) + 1, 7.0f);
      Int16sToFloat(toFloat.data(), is, n);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(to16[size_t(i)], FloatTo16(fs[i])) << "n " << n << " sample " << i << " of " << fs[i];
        ASSERT_EQ(Bits(toFloat[size_t(i)]), Bits(Int16ToFloat(is[i]))) << "n " << n << " sample " << i;
      }
      EXPECT_EQ(to16[size_t(n)], 77) << "past the block";
      EXPECT_EQ(toFloat[size_t(n)], 7.0f) << "past the block";

      for (int overwrite = 0; overwrite < 2; ++overwrite) {
        // The mixers handle whole frames only: n = 37 gives 18 frames, and sample 36 stays
        // untouched. The conversions above process all n.
        const int frames = n / 2;
        const VF before = MixedFloats(size_t(n) + 2);
        // Unity gain and centre: plain copy or sum.
        VF plain = before;
        MixSamplesFloat(plain.data(), fs, n, 0x7FFF, 0, 0, overwrite);
        // Two gains.
        VF two = before;
        MixSamplesFloat(two.data(), fs, n, 20001, -1234, 0, overwrite);
        // The negative balance leaves the left gain at 20001 and brings the right one to 19247.
        const int32_t gR = int32_t((int64_t(20001) * (-1234 + 32768)) >> 15);
        // 16-bit into float, with a shift.
        VF shifted = before;
        Mix16IntoFloat(shifted.data(), is, n, 0x7FFF, 0, 2, overwrite);
        // Float into 16-bit.
        V16 into16(size_t(n) + 2, 5);
        MixFloatInto16(into16.data(), fs, n, 0x7FFF, 0, 0, overwrite);
        for (int i = 0; i < frames * 2; ++i) {
          const size_t k = size_t(i);
          const float p = overwrite ? fs[i] : before[k] + fs[i];
          ASSERT_EQ(Bits(plain[k]), Bits(p)) << "plain, n " << n << " sample " << i;
          // The product and quotient are formed in double and rounded once to float; rounding in
          // between could change the last bit.
          const float g = float((i % 2 == 0 ? 20001 : gR) * double(fs[i]) / 32767.0);
          ASSERT_EQ(Bits(two[k]), Bits(overwrite ? g : before[k] + g)) << "two gains, n " << n << " sample " << i;
          const float f = float((is[i] >> 2) / 32767.0);
          // The shift works on the integer, before the conversion to float, so its low two bits
          // are lost.
          ASSERT_EQ(Bits(shifted[k]), Bits(overwrite ? f : before[k] + f)) << "16-bit, n " << n << " sample " << i;
          const int16_t s = FloatTo16(fs[i]);
          ASSERT_EQ(into16[k], overwrite ? s : SaturatedAdd16(5, s)) << "into 16-bit, n " << n << " sample " << i;
        }
        // This covers the odd last sample, if there is one, and the two spare elements behind the
        // block.
        for (size_t k = size_t(frames) * 2; k < before.size(); ++k) {
          EXPECT_EQ(Bits(plain[k]), Bits(before[k])) << "past the frames";
          EXPECT_EQ(Bits(two[k]), Bits(before[k])) << "past the frames";
          EXPECT_EQ(Bits(shifted[k]), Bits(before[k])) << "past the frames";
          EXPECT_EQ(into16[k], 5) << "past the frames";
        }
      }
    }
  }
}
