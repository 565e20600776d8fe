/*
 * Exercises CAudioBuffer, a store of interleaved stereo frames guarded by a mutex, through
 * allocation, copying, mixing, gain, peak, resampling and loudness calls. Samples are planted
 * straight through the frame pointer, an operation runs, and the raw samples are read back against
 * worked values. Format 0 holds 16-bit integers and format 1 floats; the other numbers tried give
 * one byte per sample, which the processing calls leave alone. Two tests use threads to check the
 * locking, and the last compares the loudness meter with ffmpeg on a signal made by sox.
 */
#include "playback/AudioBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include "dsp/Loudness.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/Resampler.h"

namespace {

// These typed views do no format check, so the caller must pick the one that matches the buffer.
// An index on the result counts interleaved samples: frame n has its left sample at 2n and its
// right one at 2n + 1.
int16_t* S16(CAudioBuffer& b, int frame = 0) { return static_cast<int16_t*>(b.GetFramePointer(frame)); }
float* SF(CAudioBuffer& b, int frame = 0) { return static_cast<float*>(b.GetFramePointer(frame)); }

TEST(AudioBuffer, AllocatesZeroedMemoryOfItsFormat) {
  CAudioBuffer a, b, c;
  ASSERT_EQ(a.Allocate(100, 0), 1);
  ASSERT_EQ(b.Allocate(100, 1), 1);
  // Format 7 is neither 0 nor 1, yet it allocates, at one byte per sample.
  ASSERT_EQ(c.Allocate(100, 7), 1);
  EXPECT_EQ(a.GetBytesPerSample(), 2);
  EXPECT_EQ(b.GetBytesPerSample(), 4);
  EXPECT_EQ(c.GetBytesPerSample(), 1);
  // Ten frames of two 4-byte channels are 10 * 2 * 4 = 80 bytes.
  EXPECT_EQ(static_cast<char*>(b.GetFramePointer(10)) - static_cast<char*>(b.GetFramePointer(0)), 80);
  EXPECT_EQ(a.GetFramePointer(-1), nullptr);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(S16(a)[i], 0);
  a.Free();
  EXPECT_EQ(a.GetFrameCount(), 0u);
  EXPECT_EQ(a.GetMutex(), nullptr);
}

TEST(AudioBuffer, RefusesASizeTheAllocatorCannotCount) {
  // 2^30 float stereo frames are 8 GiB: a 32-bit byte count would wrap to 0
  // and hand out a buffer that claims frames it does not have.
  CAudioBuffer b;
  EXPECT_EQ(b.Allocate(0x40000000u, 1), 0);
  EXPECT_EQ(b.GetFrameCount(), 0u);
  // The refused call still records the requested format, while the frame count stays 0 and no
  // memory is handed out.
  EXPECT_EQ(b.GetFormat(), 1);
  EXPECT_EQ(b.GetFramePointer(0), nullptr);
  EXPECT_EQ(b.BytesOf(0x40000000u), 0x200000000ull);
}

TEST(AudioBuffer, LockedOperationsOnAnEmptyBufferDoNothing) {
  CAudioBuffer empty, full;
  ASSERT_EQ(full.Allocate(8, 0), 1);
  for (int i = 0; i < 16; ++i) S16(full)[i] = int16_t(1000 + i);
  EXPECT_EQ(empty.GetPeak(0, 4), 0);
  empty.ClearAll();
  empty.ApplyGain(0, 4, 2.0f);
  empty.ResetResampler();
  EXPECT_EQ(empty.GetResamplerState(), nullptr);
  EXPECT_EQ(empty.GetResampleSourceFrames(10, 1.0), 0);
  EXPECT_EQ(empty.MixRampFrom(&full, 0, 0, 4, 100, 0, 0, 0, 1), 0);
  // The pair lock cannot be taken when one side has no mutex: nothing is
  // copied and the caller hears that.
  EXPECT_FALSE(full.CopyFrom(0, &empty, 0, 4));
  EXPECT_FALSE(empty.CopyFrom(0, &full, 0, 4));
  // The last argument 1 makes a mix replace the destination, so an empty source treated as silence
  // would show up as zeros below.
  full.MixFrom(&empty, 0, 0, 4, 0x7FFF, 0, 0, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(S16(full)[i], 1000 + i);
}

TEST(AudioBuffer, CopyFromRefusesNullZeroAndItself) {
  CAudioBuffer a;
  ASSERT_EQ(a.Allocate(8, 0), 1);
  EXPECT_FALSE(a.CopyFrom(0, nullptr, 0, 4));
  CAudioBuffer b;
  ASSERT_EQ(b.Allocate(8, 0), 1);
  EXPECT_FALSE(a.CopyFrom(0, &b, 0, 0));
  // One buffer cannot be locked "twice at once".
  EXPECT_FALSE(a.CopyFrom(0, &a, 4, 4));
  // The same pair succeeds once the frame count is above zero, so the refusal for b came from the
  // count and not from the buffers.
  EXPECT_TRUE(a.CopyFrom(0, &b, 0, 4));
}

TEST(AudioBuffer, CopiesConvertBetweenTheFormats) {
  CAudioBuffer f, s, back;
  ASSERT_EQ(f.Allocate(4, 1), 1);
  ASSERT_EQ(s.Allocate(4, 0), 1);
  ASSERT_EQ(back.Allocate(4, 1), 1);
  const float in[8] = {1.0f, -1.0f, 1.2f, -1.5f, 0.5f, -0.5f, 0.25f, 0.0f};
  std::memcpy(SF(f), in, sizeof(in));
  ASSERT_TRUE(s.CopyFrom(0, &f, 0, 4));
  // Floats are scaled by 32767, truncated toward zero and clamped: 0.5 gives 16383.5 and so 16383,
  // 1.2 stops at 32767, and -1.5 stops at -32768, one step further than -1.0 reaches.
  const int16_t want[8] = {32767, -32767, 32767, -32768, 16383, -16383, 8191, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(S16(s)[i], want[i]) << i;
  ASSERT_TRUE(back.CopyFrom(0, &s, 0, 4));
  // The way back divides by the same 32767, so -32768 comes out slightly below -1.0 and truncated
  // values do not regain their exact input.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(SF(back)[i], float(want[i] / 32767.0)) << i;
  // Equal formats copy bytes, with offsets on both sides.
  CAudioBuffer t;
  ASSERT_EQ(t.Allocate(4, 0), 1);
  // The arguments are destination frame, source, source frame and count. Source frames 2 and 3
  // land in frames 1 and 2, so sample 2 here is source sample 4, and frame 0 keeps its zeros.
  ASSERT_TRUE(t.CopyFrom(1, &s, 2, 2));
  EXPECT_EQ(S16(t)[0], 0);
  EXPECT_EQ(S16(t)[2], 16383);
  EXPECT_EQ(S16(t)[5], 0);
}

TEST(AudioBuffer, ReadToOutputFillsTheFirstTwoChannelsOfEachFrame) {
  CAudioBuffer f;
  ASSERT_EQ(f.Allocate(2, 1), 1);
  SF(f)[0] = 0.5f;
  SF(f)[1] = -2.0f;
  SF(f)[2] = 0.0f;
  SF(f)[3] = 1.0f;
  // The 9s are markers. With four output channels each frame advances by four samples, and the
  // third and fourth of them must still hold 9 afterwards.
  std::vector<int16_t> out(8, 9);
  f.ReadToOutput(out.data(), 0, 2, 4);
  EXPECT_EQ(out, (std::vector<int16_t>{16383, -32768, 9, 9, 0, 32767, 9, 9}));
}

TEST(AudioBuffer, PeakOfBothFormats) {
  CAudioBuffer s, f;
  ASSERT_EQ(s.Allocate(4, 0), 1);
  ASSERT_EQ(f.Allocate(4, 1), 1);
  // Sample 3 belongs to frame 1 and sample 6 to frame 3, so a peak over frames 2 and 3 finds 900
  // and not 1200.
  S16(s)[3] = -1200;
  S16(s)[6] = 900;
  EXPECT_EQ(s.GetPeak(0, 4), 1200);
  EXPECT_EQ(s.GetPeak(2, 2), 900);
  // The magnitude of -32768 does not fit a 16-bit sample, so the peak is held at 32767.
  S16(s)[1] = -32768;
  EXPECT_EQ(s.GetPeak(0, 4), 32767);
  SF(f)[5] = 1.5f;
  SF(f)[2] = -0.75f;
  // A float peak is scaled to the 16-bit range but not clamped to it: 1.5 * 32767 = 49150.5 is
  // returned as 49150.
  EXPECT_EQ(f.GetPeak(0, 4), 49150);
  EXPECT_EQ(f.GetPeak(0, 2), int(0.75f * 32767.0f));
}

TEST(AudioBuffer, MixFromDispatchesByTheFormatPair) {
  CAudioBuffer d16, s16, dF, sF;
  ASSERT_EQ(d16.Allocate(2, 0), 1);
  ASSERT_EQ(s16.Allocate(2, 0), 1);
  ASSERT_EQ(dF.Allocate(2, 1), 1);
  ASSERT_EQ(sF.Allocate(2, 1), 1);
  for (int i = 0; i < 4; ++i) {
    S16(s16)[i] = int16_t(8000 * (i + 1));
    SF(sF)[i] = 0.25f * float(i + 1);
    S16(d16)[i] = 10000;
  }
  // Here the source frame comes before the destination frame, the reverse of CopyFrom. Source
  // frame 1 holds 24000 and 32000; added to 10000 both pass the 16-bit limit and saturate, while
  // destination frame 1 is untouched.
  d16.MixFrom(&s16, 1, 0, 1, 0x7FFF, 0, 0, 0);
  EXPECT_EQ(S16(d16)[0], 32767);
  EXPECT_EQ(S16(d16)[1], 32767);
  EXPECT_EQ(S16(d16)[2], 10000);
  // With the last argument 1 the mix overwrites: sample 2 becomes 8191, not 10000 + 8191. Gain
  // 0x7FFF acts as unity, as the values arrive unscaled.
  d16.MixFrom(&sF, 0, 1, 1, 0x7FFF, 0, 0, 1);
  EXPECT_EQ(S16(d16)[2], int16_t(0.25f * 32767));
  EXPECT_EQ(S16(d16)[3], int16_t(0.5f * 32767));
  dF.MixFrom(&s16, 0, 0, 2, 0x7FFF, 0, 0, 1);
  EXPECT_FLOAT_EQ(SF(dF)[3], float(32000 / 32767.0));
  // This call adds again, on top of the 8000 / 32767 that the previous one left in sample 0.
  dF.MixFrom(&sF, 0, 0, 2, 0x7FFF, 0, 0, 0);
  EXPECT_FLOAT_EQ(SF(dF)[0], float(8000 / 32767.0) + 0.25f);
}

TEST(AudioBuffer, RampMixNeedsEqualFormats) {
  CAudioBuffer d16, sF, s16;
  ASSERT_EQ(d16.Allocate(4, 0), 1);
  ASSERT_EQ(sF.Allocate(4, 1), 1);
  ASSERT_EQ(s16.Allocate(4, 0), 1);
  for (int i = 0; i < 8; ++i) {
    SF(sF)[i] = 0.5f;
    S16(s16)[i] = 16000;
  }
  // Unequal formats return gain 0 and leave the destination alone, even though the target gain is
  // 0x8000.
  EXPECT_EQ(d16.MixRampFrom(&sF, 0, 0, 4, 0x8000, 0, 0, 0, 1), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(S16(d16)[i], 0);
  EXPECT_EQ(d16.MixRampFrom(&s16, 0, 0, 4, 0x8000, 0, 0, 0, 1), 0x8000);
  // The ramp from 0 to 0x8000 over four frames moves 0x2000 a frame and steps before it mixes:
  // frame 0 already gets a quarter, 4000, and the last frame the full 16000. The return value is
  // the gain reached.
  EXPECT_EQ(S16(d16)[0], (0x2000 * 16000) >> 15);
  EXPECT_EQ(S16(d16)[7], 16000);
}

TEST(AudioBuffer, GainsOfBothFormatsUseTheirOwnScales) {
  CAudioBuffer s, f;
  ASSERT_EQ(s.Allocate(2, 0), 1);
  ASSERT_EQ(f.Allocate(2, 1), 1);
  for (int i = 0; i < 4; ++i) {
    S16(s)[i] = 20000;
    SF(f)[i] = 0.5f;
  }
  // Channel gains on 16-bit buffers are fractions of 65536 and are capped at 65535, so 100000
  // gives the same 19999 as 65535. Float buffers take fractions of 32767 instead, which makes
  // 32767 exact unity below.
  s.ApplyChannelGains(0, 1, 65535, 100000);
  EXPECT_EQ(S16(s)[0], (20000 * 65535) >> 16);
  EXPECT_EQ(S16(s)[1], (20000 * 65535) >> 16);
  EXPECT_EQ(S16(s)[2], 20000);
  f.ApplyChannelGains(0, 2, 32767, 16383);
  EXPECT_FLOAT_EQ(SF(f)[0], 0.5f);
  EXPECT_FLOAT_EQ(SF(f)[3], 0.5f * float(16383 / 32767.0));

  s.ApplyGain(1, 1, 0.5f);
  EXPECT_EQ(S16(s)[2], (20000 * int(0.5f * 65535)) >> 16);
  // ApplyGain may amplify, unlike the capped channel gains. The sample is 9999 by now, and four
  // times that saturates at 32767; a float sample passes 1.0 without clamping.
  s.ApplyGain(1, 1, 4.0f);
  EXPECT_EQ(S16(s)[2], 32767);
  f.ApplyGain(0, 1, 3.0f);
  EXPECT_FLOAT_EQ(SF(f)[0], 1.5f);

  // Ramps: gains of 1/32768 doubled to 16.16, per interleaved sample.
  for (int i = 0; i < 4; ++i) S16(s)[i] = 1000;
  // Four interleaved samples share the ramp, so the two channels of one frame get different gains.
  // It scales before it steps: the first sample keeps the full gain and the last still has a
  // quarter, unlike MixRampFrom.
  s.GainRamp(0, 2, 0x8000, 0);
  EXPECT_EQ(S16(s)[0], 1000);
  EXPECT_EQ(S16(s)[1], 750);
  EXPECT_EQ(S16(s)[2], 500);
  EXPECT_EQ(S16(s)[3], 250);
  f.GainRamp(0, 2, 0x8000, 0);  // 16-bit buffers only
  EXPECT_FLOAT_EQ(SF(f)[2], 0.5f);
}

TEST(AudioBuffer, TheThirdFormatIsNeverProcessed) {
  CAudioBuffer b, s;
  ASSERT_EQ(b.Allocate(4, 3), 1);
  ASSERT_EQ(s.Allocate(4, 0), 1);
  // Four frames at one byte per sample are 8 bytes. A gain of 0 or a replacing mix would wipe the
  // 0x40 pattern if either touched them.
  std::memset(b.GetFramePointer(0), 0x40, 8);
  for (int i = 0; i < 8; ++i) S16(s)[i] = 5000;
  EXPECT_EQ(b.GetPeak(0, 4), 0);
  b.ApplyGain(0, 4, 0.0f);
  b.MixFrom(&s, 0, 0, 4, 0x7FFF, 0, 0, 1);
  EXPECT_EQ(b.MixRampFrom(&s, 0, 0, 4, 0x8000, 0, 0, 0, 1), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<uint8_t*>(b.GetFramePointer(0))[i], 0x40) << i;
}

TEST(AudioBuffer, ResamplesFromTheSourcesPosition) {
  CAudioBuffer src, dst;
  ASSERT_EQ(src.Allocate(2000, 0), 1);
  ASSERT_EQ(dst.Allocate(1024, 0), 1);
  for (int i = 0; i < 4000; ++i) S16(src)[i] = int16_t(i);
  // No state yet.
  EXPECT_EQ(dst.ResampleFrom(&src, 0, 0, 10, 1.0), 0);
  src.ResetResampler();
  ASSERT_NE(src.GetResamplerState(), nullptr);
  // ResetResampler creates the state, but the caller points it at the source samples before
  // rendering.
  src.GetResamplerState()->source = S16(src);
  // At step 0.5, 1024 output frames advance 512 source frames, and one more is needed to
  // interpolate towards. ResampleFrom returns the 512 it advanced.
  EXPECT_EQ(src.GetResampleSourceFrames(1024, 0.5), 513);
  EXPECT_EQ(dst.ResampleFrom(&src, 0, 0, 1024, 0.5), 512);
  EXPECT_EQ(S16(dst)[2], 0);          // frame 1 is source frame 0
  EXPECT_EQ(S16(dst)[4], (0 + 2) / 2);  // frame 2 the midpoint to frame 1
  // The next block starts where the last stopped.
  EXPECT_EQ(dst.ResampleFrom(&src, 512, 0, 100, 2.0), 200);
  // Sample 2n holds 2n. The last block ended on source frame 511 and the step is added before a
  // frame is rendered, so this one starts at 511 + 2 = 513, whose left sample is 1026.
  EXPECT_EQ(S16(dst)[0], 1024 + 2);
  // A float destination is not rendered into.
  CAudioBuffer f;
  ASSERT_EQ(f.Allocate(16, 1), 1);
  EXPECT_EQ(f.ResampleFrom(&src, 0, 0, 8, 1.0), 0);
  // Nor is a float source read as 16-bit frames.
  f.ResetResampler();
  CAudioBuffer d;
  ASSERT_EQ(d.Allocate(16, 0), 1);
  EXPECT_EQ(d.ResampleFrom(&f, 0, 0, 8, 1.0), 0);
}

TEST(AudioBuffer, OppositeCopiesOnTwoThreadsDoNotDeadlock) {
  CAudioBuffer a, b;
  ASSERT_EQ(a.Allocate(256, 0), 1);
  ASSERT_EQ(b.Allocate(256, 1), 1);
  // Each thread locks the same two buffers with the roles of source and destination swapped, so
  // the order of locking must not depend on the roles. Counting successes also shows that no copy
  // gave up on the pair lock.
  auto run = [](CAudioBuffer* to, CAudioBuffer* from) {
    int ok = 0;
    for (int i = 0; i < 3000; ++i) ok += to->CopyFrom(0, from, 0, 256) ? 1 : 0;
    return ok;
  };
  auto one = std::async(std::launch::async, run, &a, &b);
  auto two = std::async(std::launch::async, run, &b, &a);
  ASSERT_EQ(one.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(two.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(one.get(), 3000);
  EXPECT_EQ(two.get(), 3000);
}

TEST(AudioBuffer, LockedOperationsWaitForAHolderOfTheMutex) {
  CAudioBuffer a;
  ASSERT_EQ(a.Allocate(4, 0), 1);
  std::promise<void> held, release;
  auto holder = std::async(std::launch::async, [&] {
    // A Win32 mutex belongs to the thread that took it and can be taken again by that thread, so
    // the holder has to be a separate thread and must also do the release.
    WaitForSingleObject(a.GetMutex(), INFINITE);
    S16(a)[0] = 1234;
    held.set_value();
    release.get_future().wait();
    ReleaseMutex(a.GetMutex());
  });
  held.get_future().wait();
  auto peak = std::async(std::launch::async, [&] { return a.GetPeak(0, 4); });
  // The peak cannot come back while the holder has the buffer.
  EXPECT_EQ(peak.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Written while the peak is still waiting. A result of 4321 instead of 1234 shows that the
  // samples were read after the release.
  S16(a)[1] = -4321;
  release.set_value();
  ASSERT_EQ(peak.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(peak.get(), 4321);
  holder.get();
}

// ffmpeg's EBU R128 meter: the integrated loudness of a file in LUFS.
double FfmpegIntegrated(const std::string& path) {
  const auto r = sonvera::testing::RunTool(
      {"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128", "-f", "null", "-"});
  // ffmpeg also prints running values labelled "I:" while it measures, so the search starts at the
  // last summary heading. stod skips the blanks after the label and stops at the unit.
  const size_t summary = r.err.rfind("Integrated loudness:");
  const size_t at = summary == std::string::npos ? summary : r.err.find("I:", summary);
  // 0.0 stands for "not found"; the caller catches it by requiring less than -5.0.
  return at == std::string::npos ? 0.0 : std::stod(r.err.substr(at + 2));
}

// A stereo signal from sox (a tone and, 3 s later, a louder noise on one
// side) handed to the loudness meter block by block from a 16-bit and from
// a float buffer: the integrated loudness is ffmpeg's of the same file.
TEST(AudioBuffer, LoudnessOfBothFormatsIsWhatFfmpegMeasures) {
  const std::string raw = sonvera::testing::TestRoot() + "/loudness.raw";
  const std::string wav = sonvera::testing::TestRoot() + "/loudness.wav";
  const std::string root = sonvera::testing::TestRoot();
  const std::string script = "sox -n -r 44100 -c 2 -b 16 '" + root + "/tone.wav' synth 6 sine 440 vol 0.2 && " +
                             "sox -n -r 44100 -c 2 -b 16 '" + root + "/noise.wav' synth 4 whitenoise remix 1 0 " +
                             "vol 0.5 && sox '" + root + "/tone.wav' '" + root + "/noise.wav' '" + wav + "' && " +
                             "sox '" + wav + "' -t raw -e signed-integer -b 16 '" + raw + "'";
  const auto sox = sonvera::testing::RunTool({"sh", "-c", script});
  ASSERT_EQ(sox.exitCode, 0) << sox.err;
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One 16-bit stereo frame takes 4 bytes, and 6 s of tone plus 4 s of noise make 441000 frames.
  const int frames = static_cast<int>(bytes.size() / 4);
  ASSERT_EQ(frames, 10 * 44100);
  const double expected = FfmpegIntegrated(wav);
  ASSERT_LT(expected, -5.0) << "ffmpeg gave no loudness";
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    CAudioBuffer b;
    ASSERT_EQ(b.Allocate(static_cast<uint32_t>(frames), format), 1);
    for (int f = 0; f < frames; f += 1000) {
      const int n = std::min(1000, frames - f);
      b.Write16(reinterpret_cast<const int16_t*>(bytes.data()) + 2 * f, f, n);
    }
    LoudnessMeter meter{};
    // The bit depth given to the meter has to match the buffer's format, 16 for integers and 32
    // for floats.
    ASSERT_NE(LoudnessInit(&meter, 2, format == 0 ? 16 : 32, 44100, 3), 0);
    int completed = 0;
    // Steps of 4410 frames are 100 ms each, so the loop makes 100 calls. Results 1 and 2 both mean
    // the frames were taken, and the 2s are counted as completed blocks.
    for (int f = 0; f < frames; f += 4410) {
      const int result = b.AnalyseLoudness(f, std::min(4410, frames - f), &meter);
      ASSERT_GE(result, 1) << "frame " << f;
      completed += result == 2 ? 1 : 0;
    }
    EXPECT_GT(completed, 50);
    EXPECT_NEAR(LoudnessIntegrated(&meter), expected, 0.2);
    // Frames beyond the buffer and a missing meter are refused.
    EXPECT_EQ(b.AnalyseLoudness(frames - 10, 11, &meter), 0);
    EXPECT_EQ(b.AnalyseLoudness(0, 100, nullptr), 0);
    LoudnessFree(&meter);
  }
  CAudioBuffer bytesOnly;
  ASSERT_EQ(bytesOnly.Allocate(1000, 7), 1);
  LoudnessMeter meter{};
  ASSERT_NE(LoudnessInit(&meter, 2, 16, 44100, 3), 0);
  EXPECT_EQ(bytesOnly.AnalyseLoudness(0, 1000, &meter), 0);
  LoudnessFree(&meter);
}

}  // namespace
