/*
 * These tests pin down a linear-interpolating resampler for 16-bit samples whose step is in 16.16
 * fixed point, 65536 being one source frame per output frame. A state record carries the source
 * and destination pointers, the fraction and the last passed frame from one block to the next. The
 * render functions are compared with fixed values and with a formula computed from absolute
 * positions. The dry-run functions must move the pointers as the render would.
 */
#include "playback/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// With fraction and last frame both 0, the first output is interpolated between silence and the
// first source frame.
ResamplerState Fresh(const int16_t* src, int16_t* dst) { return ResamplerState{src, dst, 0, 0}; }

std::vector<int16_t> Ramp(int frames, int channels, int base, int slope) {
  // The 16 extra zero samples keep a read of the frame at the head inside the vector once the ramp
  // is used up.
  std::vector<int16_t> v(size_t(frames) * channels + 16);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) v[size_t(i) * channels + c] = int16_t(base + slope * i + c * 7);
  return v;
}

// The interpolation written out from positions: after k output frames the
// read head stands at k x step / 65536 source frames; the frame before the
// head is the last passed one (0 before the first), the one at it the current.
int16_t Expected(const std::vector<int16_t>& src, int channels, int channel, int64_t k, int32_t step) {
  // For k = 3 and step 45000 the total is 135000: 2 frames passed, fraction 3928.
  const int64_t total = k * int64_t(step);
  const int64_t passed = total >> 16;
  const int64_t fraction = total & 0xFFFF;
  const double last = passed == 0 ? 0.0 : src[size_t((passed - 1) * channels + channel)];
  const double current = src[size_t(passed * channels + channel)];
  // Rounding is downwards, also below zero: half way from -9000 to -8991 is -8995.5 and gives
  // -8996, where truncation would give -8995.
  return int16_t(std::floor(last + (current - last) * double(fraction) / 65536.0));
}

TEST(Resampler, UnitStepReproducesTheSource) {
  const auto src = Ramp(64, 2, -500, 13);
  std::vector<int16_t> out(128);
  ResamplerState s = Fresh(src.data(), out.data());
  // The count is in samples, so 128 means 64 stereo frames.
  ResampleStereo16(&s, 128, 65536);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(out[i], src[i]) << i;
  EXPECT_EQ(s.source, src.data() + 128);
  EXPECT_EQ(s.destination, out.data() + 128);
  EXPECT_EQ(s.fraction, 0);
}

TEST(Resampler, HalfStepAlternatesMidpointsAndSourceFrames) {
  const std::vector<int16_t> src = {100, -100, 300, -300, 500, -500, 0, 0};
  std::vector<int16_t> out(8);
  ResamplerState s = Fresh(src.data(), out.data());
  ResampleStereo16(&s, 8, 32768);
  // Output 1 is half way from 0 to 100, output 2 is the passed frame 100, output 3 is half way
  // from 100 to 300, and so on.
  const std::vector<int16_t> want = {50, -50, 100, -100, 200, -200, 300, -300};
  EXPECT_EQ(out, want);
}

TEST(Resampler, StepsAgreeWithTheInterpolationFormula) {
  for (int32_t step : {65536, 32768, 45000, 80000, 131072, 98304 + 17}) {
    const auto src = Ramp(2000, 2, -9000, 9);
    const int frames = 700;
    std::vector<int16_t> out(size_t(frames) * 2);
    ResamplerState s = Fresh(src.data(), out.data());
    ResampleStereo16(&s, frames * 2, step);
    for (int k = 1; k <= frames; ++k)
      for (int c = 0; c < 2; ++c)
        ASSERT_EQ(out[size_t(k - 1) * 2 + c], Expected(src, 2, c, k, step)) << "step " << step << " frame " << k;
    // The pointer difference is in samples, hence the factor 2. Step 45000 over 700 frames totals
    // 31500000: 480 frames passed, so 960 samples, with fraction 42720.
    EXPECT_EQ(s.source - src.data(), ((int64_t(frames) * step) >> 16) * 2) << step;
    EXPECT_EQ(s.fraction, (int64_t(frames) * step) & 0xFFFF) << step;
  }
}

TEST(Resampler, BlocksContinueWhereThePreviousStopped) {
  const auto src = Ramp(3000, 2, -7000, 5);
  const int32_t step = 47231;
  std::vector<int16_t> whole(2000), pieces(2000);
  ResamplerState a = Fresh(src.data(), whole.data());
  ResampleStereo16(&a, 2000, step);
  ResamplerState b = Fresh(src.data(), pieces.data());
  // The sizes add up to 2000 and are all even, so no block splits a frame. The passed frame has to
  // be kept in the state, because the source pointer already stands beyond it when the next block
  // begins.
  for (int n : {2, 98, 300, 600, 1000}) ResampleStereo16(&b, n, step);
  EXPECT_EQ(whole, pieces);
  EXPECT_EQ(a.source, b.source);
  EXPECT_EQ(a.fraction, b.fraction);
  EXPECT_EQ(a.lastFrame, b.lastFrame);
}

TEST(Resampler, DifferenceWrapsIn16BitsBeforeScaling) {
  // last -30000, current 30000: the difference 60000 wraps to -5536.
  const std::vector<int16_t> src = {-30000, -30000, 30000, 30000, 0, 0};
  std::vector<int16_t> out(2);
  ResamplerState s = Fresh(src.data(), out.data());
  ResampleStereo16(&s, 2, 98304);  // passes frame 0, lands half way to frame 1
  const int32_t wrapped = int16_t(uint16_t(30000 - -30000));
  ASSERT_EQ(wrapped, -5536);
  // -5536 times one half is -2768, so the result is -32768, just inside the 16-bit range.
  const int16_t want = int16_t(-30000 + ((wrapped * 32768) >> 16));
  EXPECT_EQ(out[0], want);
  EXPECT_EQ(out[1], want);
  EXPECT_EQ(s.fraction, 32768);
}

TEST(Resampler, DryRunMovesTheSourceLikeTheRenderAndKeepsTheFraction) {
  const auto src = Ramp(1200, 2, 0, 3);
  std::vector<int16_t> out(2048);
  ResamplerState render = Fresh(src.data(), out.data());
  ResampleStereo16(&render, 2048, 32768);
  EXPECT_EQ(render.source - src.data(), 512 * 2);

  // The dry run is given no source to read. Starting from null, the final pointer value is itself
  // the number of bytes needed: 512 frames of 4 bytes.
  ResamplerState dry{nullptr, out.data(), 0, 0};
  AdvanceStereo16(&dry, 2048, 32768);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(dry.source), 512u * 4u);
  EXPECT_EQ(dry.destination, out.data() + 2048);
  EXPECT_EQ(dry.fraction, 0);

  // From a fraction part way: the dry run tells what the render will take.
  for (int32_t step : {30000, 65536, 100000}) {
    ResamplerState r = Fresh(src.data(), out.data());
    // The starting fraction counts: at step 100000, 300 frames pass 457 source frames from
    // fraction 0 but 458 from 40000. The copy is taken before the render, which changes its state.
    r.fraction = 40000;
    ResamplerState d = r;
    AdvanceStereo16(&d, 600, step);
    ResampleStereo16(&r, 600, step);
    EXPECT_EQ(d.source, r.source) << step;
    EXPECT_EQ(d.fraction, 40000) << step;
  }
}

TEST(Resampler, ZeroStepGivesSilenceAndTheStereoDryRunMovesOnlyTheDestination) {
  const auto src = Ramp(16, 2, 1000, 1);
  // The filler 77 shows that the render stops after ten samples.
  std::vector<int16_t> out(20, 77);
  ResamplerState s = Fresh(src.data(), out.data());
  ResampleStereo16(&s, 10, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 0);
  EXPECT_EQ(out[10], 77);
  EXPECT_EQ(s.source, src.data());

  std::vector<int16_t> mono(8, 5);
  ResamplerState m = Fresh(src.data(), mono.data());
  ResampleMono16(&m, 6, 0);
  EXPECT_EQ(mono, (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 5, 5}));

  ResamplerState d = Fresh(src.data(), out.data());
  AdvanceStereo16(&d, 10, 0);
  EXPECT_EQ(d.source, src.data());
  EXPECT_EQ(d.destination, out.data() + 10);
}

TEST(Resampler, MonoFollowsTheFormulaAndItsDryRun) {
  const auto src = Ramp(1000, 1, -3000, 11);
  const int32_t step = 40000;
  std::vector<int16_t> out(500);
  ResamplerState s = Fresh(src.data(), out.data());
  ResampleMono16(&s, 500, step);
  for (int k = 1; k <= 500; ++k) ASSERT_EQ(out[size_t(k - 1)], Expected(src, 1, 0, k, step)) << k;
  ResamplerState d{nullptr, out.data(), 0, 0};
  AdvanceMono16(&d, 500, step);
  // 500 x 40000 >> 16 is 305 samples, so 610 bytes.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d.source), size_t((int64_t(500) * step) >> 16) * 2);
  EXPECT_EQ(d.destination, out.data() + 500);
}

}  // namespace
