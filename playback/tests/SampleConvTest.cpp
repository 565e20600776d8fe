/*
 * These tests check a converter from 16-bit mono or stereo at a given rate to 44100 Hz stereo.
 * Init sets the source format, GetSourceBytes tells how many source bytes a number of output
 * frames will take, and Convert then renders them. Mono sources are doubled onto both channels,
 * and a scratch buffer grows in fixed steps until FreeScratch releases it. Two further methods map
 * positions between source and output.
 */
#include "playback/SampleConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<int16_t> Ramp(size_t samples, int base, int slope) {
  // 64 zero samples follow the ramp, so interpolation may look at the frame after the last one
  // consumed.
  std::vector<int16_t> v(samples + 64);
  for (size_t i = 0; i < samples; ++i) v[i] = int16_t(base + slope * int(i));
  return v;
}

TEST(SampleConv, HalfRateStereoConsumesHalfTheFrames) {
  CSampleConv conv;
  ASSERT_EQ(conv.Init(22050, 2), 1);
  ASSERT_EQ(conv.Reset(), 1);
  EXPECT_DOUBLE_EQ(conv.GetRatio(), 0.5);
  std::vector<int16_t> out(2048 + 8);
  // 1024 output frames at ratio 0.5 take 512 source frames of 4 bytes.
  EXPECT_EQ(conv.GetSourceBytes(out.data(), 1024), 2048u);
  const auto src = Ramp(2048, -1000, 1);
  EXPECT_EQ(conv.Convert(src.data(), 2048, out.data(), 1024), 1024);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(conv.GetState().source) - reinterpret_cast<const uint8_t*>(src.data()),
            2048);
  // The dry run asked before the next block still agrees with the render.
  EXPECT_EQ(conv.GetSourceBytes(out.data(), 1024), 2048u);
  conv.FreeScratch();
}

TEST(SampleConv, MonoSourcesComeOutOnBothChannels) {
  CSampleConv conv;
  ASSERT_EQ(conv.Init(22050, 1), 1);
  conv.Reset();
  // A mono frame has half the bytes of a stereo one, so byte counts are halved on top of the rate
  // ratio.
  EXPECT_DOUBLE_EQ(conv.GetChannelFactor(), 0.5);
  EXPECT_EQ(conv.GetScratchSize(), 0x20000u);
  std::vector<int16_t> out(2 * 1000 + 8);
  const uint32_t need = conv.GetSourceBytes(out.data(), 1000);
  EXPECT_EQ(need, 1000u);  // 500 mono samples
  const auto src = Ramp(600, 100, 10);
  ASSERT_EQ(conv.Convert(src.data(), need, out.data(), 1000), 1000);
  for (int k = 1; k <= 1000; ++k) {
    // Half speed: frames alternate between midpoints and source samples.
    const int passed = k / 2;
    const int last = passed == 0 ? 0 : src[size_t(passed - 1)];
    const int current = src[size_t(passed)];
    // An odd k lies half way, an even k on a sample: k = 1 gives 50 (from 0 to 100), k = 2 gives
    // 100 and k = 3 gives 105.
    const int16_t want = int16_t(last + (((current - last) * ((k % 2) * 32768)) >> 16));
    ASSERT_EQ(out[size_t(k - 1) * 2], want) << k;
    ASSERT_EQ(out[size_t(k - 1) * 2 + 1], want) << k;
  }
  conv.FreeScratch();
  EXPECT_EQ(conv.GetScratchSize(), 0u);
}

TEST(SampleConv, MonoAtTheOutputRateIsOnlyExpanded) {
  CSampleConv conv;
  conv.Init(44100, 1);
  conv.Reset();
  const auto src = Ramp(100, -50, 3);
  std::vector<int16_t> out(200, 0);
  EXPECT_EQ(conv.Convert(src.data(), 200, out.data(), 100), 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(out[size_t(2 * i)], src[size_t(i)]);
    EXPECT_EQ(out[size_t(2 * i + 1)], src[size_t(i)]);
  }
  conv.FreeScratch();
}

TEST(SampleConv, StereoAtTheOutputRateIsLeftWhereItIs) {
  CSampleConv conv;
  conv.Init(44100, 2);
  const auto src = Ramp(400, 0, 1);
  std::vector<int16_t> out(400, 7);
  // Convert reports 200 frames but writes nothing, so the caller has to take the samples from the
  // source. A copy would have replaced the first 7 by 0.
  EXPECT_EQ(conv.Convert(src.data(), 800, out.data(), 200), 200);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(conv.GetSourceBytes(out.data(), 200), 800u);
}

TEST(SampleConv, PositionMappings) {
  // The two directions are separate checks, not a round trip. Output bytes are cut to whole 4-byte
  // frames: 1002 becomes 1000 at 44100 Hz stereo, and 7 bytes of 8000 Hz mono round to 39, double
  // to 78 and are cut to 76.
  struct Case {
    int rate, channels;
    int64_t frames, wantSourceBytes;
    int64_t sourceBytes, wantOutputBytes;
  } cases[] = {
      {22050, 1, 1000, 1000, 1000, 4000},
      {22050, 2, 1000, 2000, 1000, 2000},
      {44100, 2, 1000, 4000, 1002, 1000},
      {48000, 2, 441, int64_t(1764 * (48000 / 44100.0) + 0.5), 1920, int64_t(1920 / (48000 / 44100.0) + 0.5) & ~3},
      {8000, 1, 3, int64_t(12 * (8000 / 44100.0) + 0.5) / 2, 7, (int64_t(7 / (8000 / 44100.0) + 0.5) * 2) & ~3},
      // Some hours of source: the output position must not wrap at 4 GiB.
      {22050, 2, 0, 0, int64_t(3) << 31, int64_t(3) << 32},
  };
  for (const auto& c : cases) {
    CSampleConv conv;
    conv.Init(c.rate, c.channels);
    EXPECT_EQ(conv.OutputFramesToSourceBytes(c.frames), c.wantSourceBytes) << c.rate << "/" << c.channels;
    EXPECT_EQ(conv.SourceBytesToOutputBytes(c.sourceBytes), c.wantOutputBytes) << c.rate << "/" << c.channels;
    conv.FreeScratch();
  }
}

TEST(SampleConv, ScratchGrowsInWholeSteps) {
  CSampleConv conv;
  EXPECT_EQ(conv.GetScratchSize(), 0u);
  EXPECT_TRUE(conv.GrowScratch(0));
  EXPECT_TRUE(conv.GrowScratch(1));
  EXPECT_EQ(conv.GetScratchSize(), 0x20000u);
  EXPECT_TRUE(conv.GrowScratch(0x20000));
  EXPECT_EQ(conv.GetScratchSize(), 0x20000u);
  // The argument is the total size wanted, not an addition, and is rounded up to a multiple of
  // 0x20000: one byte more than a step takes two steps.
  EXPECT_TRUE(conv.GrowScratch(0x20001));
  EXPECT_EQ(conv.GetScratchSize(), 0x40000u);
  EXPECT_TRUE(conv.GrowScratch(0x50000));
  EXPECT_EQ(conv.GetScratchSize(), 0x60000u);
  conv.FreeScratch();
  EXPECT_EQ(conv.GetScratchSize(), 0u);
}

}  // namespace
