/*
 * Exercises a DirectSound implementation through its public interfaces and compares cursors,
 * result codes and the samples that reach a WAV file. The fixture points the output at a file and
 * drives it with a test clock, so a given number of frames advanced should yield exact cursors and
 * samples. A test that reads the file first releases its buffers and then the device, because the
 * recording is complete only after that. Sample values are compared directly, while sox measures
 * level, pitch and header fields. The last test runs on real time with a null output, then calls
 * the mixer itself and counts heap allocations through the replaced global operators.
 */
#include "platform/dsound/DSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>
#include <thread>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/tests/SoundTestSupport.h"
#include "platform/dsound/detail/Mixer.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/process/Modules.h"

// Allocations made on a thread while it is marked as rendering. The
// replaced operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// The flag is per thread, so allocations made meanwhile by the test framework or a device thread
// are not counted. The counter is shared and atomic because it is read from a different thread
// than the one that raises it.
thread_local bool t_rendering = false;
std::atomic<int> g_renderAllocations{0};
}  // namespace
// The default array and nothrow forms of new forward here, so a growing std::vector is counted
// too. Direct calls to malloc and the over-aligned forms of new do not pass through. A size of 0
// becomes 1, since malloc(0) may return null, which would be taken for exhausted memory.
void* operator new(size_t size) {
  if (t_rendering) g_renderAllocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form must be replaced along with the plain one, so that each kind of delete ends in
// the free that matches malloc above.
void operator delete(void* p, size_t) noexcept { std::free(p); }

using soundtest::Pcm;
using soundtest::ReadFile;
using soundtest::StatValue;
using sonvera::testing::RunTool;

namespace {

constexpr DWORD kRate = 44100;
// Bytes in one frame of 16-bit stereo: 2 channels times 2 bytes. Cursors and lock offsets are in
// bytes while the clock counts frames, so expected positions are multiplied by this.
constexpr DWORD kBlock = 4;
// The distance the write cursor is expected to keep ahead of the play cursor: 441 * 4 = 1764
// bytes.
constexpr DWORD kLead = 441 * kBlock;  // one 10 ms pass

// Skips a 44-byte WAV header and returns the interleaved samples, so the left sample of stereo
// frame i is at 2 * i. A file with no more than the header gives an empty vector, which the size
// checks in the tests then report. For example, 4410 stereo frames make 17640 data bytes and 8820
// samples.
std::vector<int16_t> Samples(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<int16_t> s(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
  if (!s.empty()) std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
  return s;
}

// Every test plays into its own WAV file under a test clock.
class DirectSoundTest : public ::testing::Test {
 protected:
  // The environment variable has to be set before the device is created, as it selects the output.
  // Naming the file after the running test keeps recordings apart. Priority level is needed up
  // front because buffers stay silent until some level is set.
  void SetUp() override {
    path_ = sonvera::testing::TestRoot() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".wav";
    setenv("SONVERA_AUDIO", ("file:" + path_).c_str(), 1);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override {
    // The pointer is null here if Finish has already released the device or if creation failed.
    if (ds_) ds_->Release();
    unsetenv("SONVERA_AUDIO");
  }
  // Returns a buffer the caller must release, before Finish where the recording is read. The check
  // is an EXPECT because ASSERT cannot be used in a function that returns a value, so a failed
  // creation still returns, with null.
  IDirectSoundBuffer* Make(DWORD bytes, DWORD flags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME,
                           WAVEFORMATEX format = Pcm()) {
    DSBUFFERDESC desc{sizeof desc, flags, bytes, 0, &format, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    return b;
  }
  // Fills the whole buffer through Lock/Unlock with f(frame, channel).
  template <class F>
  void Fill(IDirectSoundBuffer* b, DWORD bytes, F f) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // With DSBLOCK_ENTIREBUFFER the byte count is ignored, hence the 0. Starting at offset 0 the
    // region does not wrap, so the first part alone covers the buffer.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(n1, bytes);
    auto* s = static_cast<int16_t*>(p1);
    for (DWORD i = 0; i < bytes / 4; ++i) s[2 * i] = f(i, 0), s[2 * i + 1] = f(i, 1);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }
  // Releases everything, so the file is closed, and returns its samples.
  std::vector<int16_t> Finish() {
    ds_->Release();
    // Clearing the pointer keeps TearDown from releasing the device a second time.
    ds_ = nullptr;
    return Samples(path_);
  }
  // Constructed with the fixture, so the clock is in place before SetUp creates the device, and it
  // outlives the release in TearDown.
  sonvera::audio::TestClock clock_;
  IDirectSound8* ds_ = nullptr;
  std::string path_;
};

// Writes the same sine to both channels, with amplitude 1.0 meaning a peak of 32767. The phase
// starts at 0 on the first frame, so a looped buffer joins without a jump only if it holds a whole
// number of periods.
void FillTone(IDirectSoundBuffer* b, DWORD bytes, double hz, double amplitude) {
  void* p1;
  void* p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  auto* s = static_cast<int16_t*>(p1);
  for (DWORD i = 0; i < n1 / 4; ++i) {
    const int16_t v = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / kRate)));
    s[2 * i] = s[2 * i + 1] = v;
  }
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
}

}  // namespace

TEST_F(DirectSoundTest, ToneThroughALoopingBufferIsJudgedBySox) {
  const DWORD bytes = kRate * kBlock / 2;  // half a second, 500 whole periods of 1 kHz
  IDirectSoundBuffer* b = Make(bytes);
  FillTone(b, bytes, 1000, 0.5);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(2 * kRate);  // four times round the buffer
  b->Release();
  Finish();

  const auto info = RunTool({"sox", "--i", path_});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Precision      : 16-bit"), std::string::npos) << info.out;
  const auto samples = RunTool({"sox", "--i", "-s", path_});
  // Two seconds are 88200 frames per channel; the tolerance is one 10 ms pass.
  EXPECT_NEAR(std::stod(samples.out), 2.0 * kRate, 441);

  // Sox prints its statistics on standard error, so the values are parsed from there. Remix 1
  // measures the left channel alone.
  const auto stat = RunTool({"sox", path_, "-n", "remix", "1", "stat"});
  ASSERT_EQ(stat.exitCode, 0);
  EXPECT_NEAR(StatValue(stat.err, "Rough   frequency"), 1000, 20) << stat.err;
  // The RMS level of a sine is its peak divided by the square root of 2, here about 0.354 of full
  // scale.
  EXPECT_NEAR(StatValue(stat.err, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.01) << stat.err;
}

TEST_F(DirectSoundTest, SetVolumeScalesTheRmsLevelInHundredthsOfADecibel) {
  const DWORD bytes = kRate * kBlock / 2;
  IDirectSoundBuffer* b = Make(bytes);
  FillTone(b, bytes, 1000, 0.8);
  // Starts from a value that is no legal volume, so the check for 0 also shows that the call wrote
  // its result.
  LONG volume = 1;
  ASSERT_EQ(b->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0);
  ASSERT_EQ(b->SetVolume(-600), DS_OK);  // -6 dB: half the amplitude
  ASSERT_EQ(b->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  // The legal range is -10000 to 0, and these are the first values outside it on either side. The
  // level measured at the end also shows that a refused value leaves -600 in force.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(kRate);
  b->Release();
  Finish();
  const auto stat = RunTool({"sox", path_, "-n", "remix", "1", "stat"});
  // Hundredths of a decibel turn into an amplitude factor of 10^(v / 2000). For -600 that is about
  // 0.501, so the expected RMS is 0.8 * 0.707 * 0.501, or about 0.28.
  const double expected = 0.8 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0);
  EXPECT_NEAR(StatValue(stat.err, "RMS     amplitude"), expected, 0.01) << stat.err;
}

TEST_F(DirectSoundTest, LoudBuffersSaturateInsteadOfWrapping) {
  const DWORD bytes = 4410 * kBlock;
  IDirectSoundBuffer* a = Make(bytes);
  IDirectSoundBuffer* b = Make(bytes);
  // Left: both at +30000; right: both at -30000.
  Fill(a, bytes, [](DWORD, int c) { return int16_t(c == 0 ? 30000 : -30000); });
  // The sum of 60000 does not fit in 16 bits. Wrapped it would come out as 60000 - 65536 = -5536,
  // so the clamped limits checked below tell the two apart on both signs.
  Fill(b, bytes, [](DWORD, int c) { return int16_t(c == 0 ? 30000 : -30000); });
  ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(4410);
  a->Release();
  b->Release();
  const auto s = Finish();
  ASSERT_EQ(s.size(), 4410u * 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    ASSERT_EQ(s[i], 32767) << i;
    ASSERT_EQ(s[i + 1], -32768) << i;
  }
}

TEST_F(DirectSoundTest, CursorsUnderTheTestClock) {
  const DWORD frames = 4410, bytes = frames * kBlock;
  IDirectSoundBuffer* b = Make(bytes);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The steps run on one buffer and their advances add up, so the order of the table matters. In
  // the last one the play cursor is at 16000 and the write cursor at 16000 + 1764 = 17764, which
  // wraps past the 17640-byte end to 124.
  struct Step {
    const char* what;
    DWORD advance;  // frames
    DWORD play, write;
  };
  const Step steps[] = {
      {"started", 0, 0, kLead},
      {"one pass", 441, 441 * kBlock, 2 * kLead},
      {"a part pass", 100, 541 * kBlock, 541 * kBlock + kLead},
      {"up to the end", frames - 541, 0, kLead},
      {"round again", 4000, 4000 * kBlock, (4000 * kBlock + kLead) % bytes},
  };
  for (const Step& s : steps) {
    clock_.Advance(s.advance);
    // Set to 1 because 0 is an expected position, and an output left unwritten must not pass for
    // it.
    DWORD play = 1, write = 1;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, s.play) << s.what;
    EXPECT_EQ(write, s.write) << s.what;
  }
  b->Release();
}

TEST_F(DirectSoundTest, LocksWrapIntoTwoParts) {
  const DWORD bytes = 4410 * kBlock;
  IDirectSoundBuffer* b = Make(bytes);
  // The last two fields are the expected lengths of the two parts. A lock of 100 bytes that begins
  // 40 before the end gives 40 there and the other 60 at the start of the buffer; one of exactly
  // 40 ends at the edge and has no second part.
  struct Case {
    DWORD offset, count, flags;
    HRESULT hr;
    DWORD first, second;
  } const cases[] = {
      {0, 100, 0, DS_OK, 100, 0},
      {bytes - 40, 100, 0, DS_OK, 40, 60},
      {bytes - 40, 40, 0, DS_OK, 40, 0},
      {123, 0, DSBLOCK_ENTIREBUFFER, DS_OK, bytes - 123, 123},
      {0, 4 * kBlock, DSBLOCK_FROMWRITECURSOR, DS_OK, 4 * kBlock, 0},  // the write cursor is kLead
      {bytes, 4, 0, DSERR_INVALIDPARAM, 0, 0},
      {0, bytes + 4, 0, DSERR_INVALIDPARAM, 0, 0},
      {0, 0, 0, DSERR_INVALIDPARAM, 0, 0},
  };
  // The start of the buffer's memory, learned from a lock of the whole. Later locks are checked
  // against it, so the test also relies on the memory staying in place between locks.
  BYTE* base = nullptr;
  {
    void* p1;
    void* p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    base = static_cast<BYTE*>(p1);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    b->Unlock(p1, n1, p2, n2);
  }
  for (const Case& c : cases) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(c.offset, c.count, &p1, &n1, &p2, &n2, c.flags), c.hr) << c.offset << " " << c.count;
    // A refused lock hands out no region, so there is nothing to check or unlock.
    if (c.hr != DS_OK) continue;
    // DSBLOCK_FROMWRITECURSOR makes the lock ignore the given offset. The buffer has not been
    // played, so its write cursor is still one lead from the start.
    const DWORD start = (c.flags & DSBLOCK_FROMWRITECURSOR) ? kLead : c.offset;
    EXPECT_EQ(p1, base + start);
    EXPECT_EQ(n1, c.first);
    EXPECT_EQ(n2, c.second);
    EXPECT_EQ(p2, c.second ? base : nullptr);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }
  // A wrapping lock needs somewhere to put the second part.
  void* p1;
  DWORD n1;
  EXPECT_EQ(b->Lock(bytes - 40, 100, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // Unlock checks that the parts lie in the buffer.
  BYTE outside[8];
  EXPECT_EQ(b->Unlock(outside, 8, nullptr, 0), DSERR_INVALIDPARAM);
  // This region begins inside the buffer but its 8 bytes reach 4 past the end, so checking the
  // start address alone would not be enough.
  EXPECT_EQ(b->Unlock(base + bytes - 4, 8, nullptr, 0), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(DirectSoundTest, AWriterThatFallsBehindReplaysStaleData) {
  const DWORD frames = 4410, bytes = frames * kBlock;
  IDirectSoundBuffer* b = Make(bytes);
  Fill(b, bytes, [](DWORD i, int) { return int16_t(i); });
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(frames);
  // The writer refills only the first half, then falls behind for a loop.
  void* p1;
  void* p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, bytes / 2, &p1, &n1, &p2, &n2, 0), DS_OK);
  // The lock covers 8820 bytes, that is 2205 frames, and the loop counts samples, so both channels
  // are overwritten. The value -1 does not occur in the ramp, which makes new and old data
  // distinguishable.
  for (DWORD i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = -1;
  b->Unlock(p1, n1, p2, n2);
  clock_.Advance(2 * frames);
  b->Release();
  const auto s = Finish();
  ASSERT_EQ(s.size(), 3u * frames * 2);
  for (DWORD loop = 0; loop < 3; ++loop) {
    for (DWORD i = 0; i < frames; ++i) {
      // The first loop was rendered before the refill and holds the plain ramp. The second and
      // third both have -1 in frames 0 to 2204 and the old ramp from 2205 on, since playing
      // neither clears nor consumes the data.
      const int16_t want = loop > 0 && i < frames / 2 ? -1 : int16_t(i);
      ASSERT_EQ(s[2 * (loop * frames + i)], want) << loop << " " << i;
    }
  }
}

TEST_F(DirectSoundTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
  const DWORD frames = 4410, bytes = frames * kBlock;
  IDirectSoundBuffer* b = Make(bytes);
  // The ramp starts at 1, so a 0 in the recording can only be silence.
  Fill(b, bytes, [](DWORD i, int) { return int16_t(i + 1); });
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  clock_.Advance(1000);
  ASSERT_EQ(b->Stop(), DS_OK);
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  clock_.Advance(500);  // silence while stopped
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  // The 500 frames that passed while stopped do not move the cursor.
  EXPECT_EQ(play, 1000 * kBlock);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(500);
  // SetCurrentPosition moves the play cursor, down to a whole frame.
  ASSERT_EQ(b->SetCurrentPosition(4000 * kBlock + 3), DS_OK);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 4000 * kBlock);
  // The buffer size itself is the first offset out of range. The sample 4001 found at the end
  // shows that the refused call did not move the cursor.
  EXPECT_EQ(b->SetCurrentPosition(bytes), DSERR_INVALIDPARAM);
  clock_.Advance(10);
  b->Release();
  const auto s = Finish();
  // The recording consists of 1000 frames played, 500 silent, 500 resumed and 10 after the jump.
  // Frame 1500 therefore carries 1001, the value that follows the last one heard before the stop.
  ASSERT_EQ(s.size(), 2010u * 2);
  EXPECT_EQ(s[2 * 999], 1000);
  EXPECT_EQ(s[2 * 1000], 0);
  EXPECT_EQ(s[2 * 1499], 0);
  EXPECT_EQ(s[2 * 1500], 1001);
  EXPECT_EQ(s[2 * 2000], 4001);
}

TEST_F(DirectSoundTest, ABufferPlayedOnceStopsAtItsEnd) {
  const DWORD frames = 1000, bytes = frames * kBlock;
  IDirectSoundBuffer* b = Make(bytes);
  Fill(b, bytes, [](DWORD, int) { return int16_t(7); });
  // Without DSBPLAY_LOOPING the buffer ends after 1000 of the 1500 frames advanced below, and its
  // status drops to 0 without a call to Stop. The output goes on, so the file still gets 500
  // frames of silence.
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  clock_.Advance(1500);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->Release();
  const auto s = Finish();
  ASSERT_EQ(s.size(), 1500u * 2);
  EXPECT_EQ(s[2 * 999], 7);
  EXPECT_EQ(s[2 * 1000], 0);
}

TEST_F(DirectSoundTest, ADuplicateSharesTheDataButHasItsOwnCursor) {
  const DWORD frames = 4410, bytes = frames * kBlock;
  IDirectSoundBuffer* a = Make(bytes);
  Fill(a, bytes, [](DWORD i, int) { return int16_t(i); });
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(a, &b), DS_OK);
  IDirectSoundBuffer8* b8 = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)), S_OK);
  // A successful QueryInterface adds a reference, which must be given back or the duplicate would
  // outlive its own Release.
  b8->Release();
  ASSERT_EQ(b->SetCurrentPosition(1000 * kBlock), DS_OK);
  ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(10);
  DWORD pa = 0, pb = 0;
  a->GetCurrentPosition(&pa, nullptr);
  b->GetCurrentPosition(&pb, nullptr);
  EXPECT_EQ(pa, 10 * kBlock);
  EXPECT_EQ(pb, 1010 * kBlock);
  // The primary buffer cannot be duplicated.
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  IDirectSoundBuffer* copy = nullptr;
  EXPECT_EQ(ds_->DuplicateSoundBuffer(primary, &copy), DSERR_INVALIDCALL);
  EXPECT_EQ(primary->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&copy)), E_NOINTERFACE);
  primary->Release();
  a->Release();
  b->Release();
  const auto s = Finish();
  ASSERT_EQ(s.size(), 20u);
  // Buffer a contributes i and its duplicate 1000 + i. Frame 3 is thus 3 + 1003 = 1006, which
  // proves both the shared data and the separate cursors.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s[2 * i], int16_t(i + i + 1000)) << i;
}

TEST_F(DirectSoundTest, WithoutPosition2ThePlayCursorIsAtTheWriteCursor) {
  IDirectSoundBuffer* b = Make(4410 * kBlock, 0);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_.Advance(441);
  DWORD play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  // After 441 frames the true play position is 1764 and the write cursor 3528. Without
  // DSBCAPS_GETCURRENTPOSITION2 both outputs are expected to be 3528.
  EXPECT_EQ(write, 441 * kBlock + kLead);
  EXPECT_EQ(play, write);
  b->Release();
}

TEST_F(DirectSoundTest, CapsReportAnEmulatedDriver) {
  DSCAPS caps{};
  EXPECT_EQ(ds_->GetCaps(&caps), DSERR_INVALIDPARAM);  // dwSize not set
  caps.dwSize = sizeof caps;
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_EMULDRIVER);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_SECONDARY16BIT);
  EXPECT_EQ(caps.dwPrimaryBuffers, 1u);
  const DWORD* hw = &caps.dwMaxHwMixingAllBuffers;
  // Walks the hardware fields as an array of DWORDs, which depends on their being declared side by
  // side in the structure from the first name to the last.
  for (const DWORD* p = hw; p <= &caps.dwMaxContigFreeHwMemBytes; ++p) EXPECT_EQ(*p, 0u);
  EXPECT_EQ(caps.dwUnlockTransferRateHwBuffers, 0u);

  // The 3 extra bytes do not make up a frame, so the size reported below is rounded down to 17640.
  IDirectSoundBuffer* b = Make(4410 * kBlock + 3, DSBCAPS_CTRLVOLUME);
  DSBCAPS bcaps{};
  EXPECT_EQ(b->GetCaps(&bcaps), DSERR_INVALIDPARAM);
  bcaps.dwSize = sizeof bcaps;
  ASSERT_EQ(b->GetCaps(&bcaps), DS_OK);
  EXPECT_EQ(bcaps.dwBufferBytes, 4410 * kBlock);  // whole blocks
  EXPECT_EQ(bcaps.dwFlags, DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE);
  b->Release();
}

// The structure holds a pointer, so its size differs between 32-bit and 64-bit callers, and the
// shorter DSBUFFERDESC1 form ends before the 3D algorithm GUID. Sizes that match none of the four,
// such as 32 and 0, are refused.
TEST_F(DirectSoundTest, DescriptionSizesOfBothWidthsAreAccepted) {
  WAVEFORMATEX f = Pcm();
  struct {
    DWORD size;
    HRESULT hr;
  } const cases[] = {{DSBUFFERDESC_SIZE32, DS_OK},  {sizeof(DSBUFFERDESC), DS_OK}, {DSBUFFERDESC1_SIZE32, DS_OK},
                     {sizeof(DSBUFFERDESC1), DS_OK}, {32, DSERR_INVALIDPARAM},       {0, DSERR_INVALIDPARAM}};
  for (const auto& c : cases) {
    DSBUFFERDESC desc{c.size, 0, 4096, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.hr) << c.size;
    if (b) b->Release();
  }
}

TEST_F(DirectSoundTest, FormatsAreCheckedBeforeABufferIsMade) {
  // Starts from a valid format and spoils one field, so that a refusal can be put down to that
  // field alone.
  auto with = [](auto change) {
    WAVEFORMATEX f = Pcm();
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    HRESULT hr;
  } const cases[] = {
      {"mono 8 bit", Pcm(1, 22050, 8), DS_OK},
      {"block align 0", with([](WAVEFORMATEX& f) { f.nBlockAlign = 0; }), DSERR_BADFORMAT},
      {"block align wrong", with([](WAVEFORMATEX& f) { f.nBlockAlign = 3; }), DSERR_BADFORMAT},
      {"no channels", with([](WAVEFORMATEX& f) { f.nChannels = 0; }), DSERR_BADFORMAT},
      {"24 bit", Pcm(2, kRate, 24), DSERR_BADFORMAT},
      {"six channels", Pcm(6, kRate, 16), DSERR_BADFORMAT},
      {"rate too low", Pcm(2, 50, 16), DSERR_BADFORMAT},
      {"not PCM", with([](WAVEFORMATEX& f) { f.wFormatTag = 0x55; }), DSERR_BADFORMAT},
      {"PCM ignores cbSize", with([](WAVEFORMATEX& f) { f.cbSize = 0xFFFF; }), DS_OK},
  };
  for (const Case& c : cases) {
    // The description takes a pointer to a modifiable format, so the const table entry is copied
    // first.
    WAVEFORMATEX f = c.format;
    DSBUFFERDESC desc{sizeof desc, 0, 4096, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.hr) << c.what;
    if (b) b->Release();
  }
  // A missing format is a parameter error and not a bad format. The same holds further down for a
  // size of 2 bytes, which is less than one 4-byte frame.
  DSBUFFERDESC desc{sizeof desc, 0, 4096, 0, nullptr, {}};
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
  WAVEFORMATEX f = Pcm();
  desc.lpwfxFormat = &f;
  desc.dwBufferBytes = 2;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, ControlsThatAreNotThereAnswerControlUnavail) {
  // Creation accepts the control flags even though the controls themselves are refused, so a
  // caller learns of it only from the later calls.
  IDirectSoundBuffer* b =
      Make(4096, DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY);
  LONG pan;
  DWORD frequency;
  EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetPan(&pan), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetFrequency(&frequency), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetVolume(0), DSERR_CONTROLUNAVAIL);  // made without DSBCAPS_CTRLVOLUME
  IDirectSoundNotify* notify = nullptr;
  // The notification interface can be obtained; it is the setting of positions that fails. The
  // reference from this query is released separately from the buffer.
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
  DSBPOSITIONNOTIFY at{0, nullptr};
  EXPECT_EQ(notify->SetNotificationPositions(1, &at), DSERR_CONTROLUNAVAIL);
  notify->Release();
  b->Release();

  WAVEFORMATEX f = Pcm();
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_LOCHARDWARE, 4096, 0, &f, {}};
  IDirectSoundBuffer* hw = nullptr;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &hw, nullptr), DSERR_INVALIDCALL);
  EXPECT_EQ(hw, nullptr);
}

TEST_F(DirectSoundTest, PrimaryBufferSetFormatNeedsPriority) {
  // A primary buffer is described with zero bytes and no format, since its format is set through
  // SetFormat.
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm(1, 22050, 16);
  // Lowers the level the fixture has set, so that the refusal can be seen before priority is
  // restored.
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  WAVEFORMATEX bad = f;
  bad.nBlockAlign = 0;
  EXPECT_EQ(primary->SetFormat(&bad), DSERR_BADFORMAT);
  ASSERT_EQ(primary->SetFormat(&f), DS_OK);
  WAVEFORMATEX got{};
  DWORD written = 0;
  ASSERT_EQ(primary->GetFormat(&got, sizeof got, &written), DS_OK);
  EXPECT_EQ(got.nSamplesPerSec, 22050u);
  EXPECT_EQ(got.nChannels, 1);
  EXPECT_EQ(got.nBlockAlign, 2);
  void* p;
  DWORD n;
  // Priority level allows the format to be set but does not open the primary buffer's memory.
  EXPECT_EQ(primary->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DSERR_PRIOLEVELNEEDED);

  // A 44.1 kHz buffer is resampled into the 22.05 kHz mono output.
  IDirectSoundBuffer* b = Make(4410 * kBlock);
  Fill(b, 4410 * kBlock, [](DWORD, int c) { return int16_t(c == 0 ? 1000 : 3000); });
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The clock counts output frames. At 22050 Hz, 2205 of them last 0.1 s, in which the 44.1 kHz
  // buffer runs through 4410 frames, exactly one turn.
  clock_.Advance(2205);
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 4410 * kBlock / 4 * 4 % (4410 * kBlock));  // two buffer frames per output frame: back at 0
  b->Release();
  primary->Release();
  Finish();
  const auto info = RunTool({"sox", "--i", path_});
  EXPECT_NE(info.out.find("Sample Rate    : 22050"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Channels       : 1"), std::string::npos) << info.out;
  const auto s = Samples(path_);
  // The output is mono now, so one sample stands for one frame. The two channels are averaged into
  // it: (1000 + 3000) / 2 = 2000.
  ASSERT_EQ(s.size(), 2205u);
  EXPECT_EQ(s[100], 2000);
}

// Does without the fixture because SetUp there would already set a level.
TEST(DirectSoundLevel, NothingIsHeardUntilACooperativeLevelIsSet) {
  const std::string path = sonvera::testing::TestRoot() + "/level.wav";
  setenv("SONVERA_AUDIO", ("file:" + path).c_str(), 1);
  sonvera::audio::TestClock clock;
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm();
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_GETCURRENTPOSITION2, 4410 * kBlock, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock.Advance(1000);
  DWORD play = 1;
  b->GetCurrentPosition(&play, nullptr);
  // Play succeeds without a level, but the cursor stays where it is while the clock runs.
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_WRITEPRIMARY), DSERR_UNSUPPORTED);  // emulated
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  clock.Advance(1000);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 1000 * kBlock);
  b->Release();
  ds->Release();
  unsetenv("SONVERA_AUDIO");
  // Of the 2000 frames advanced, only the 1000 after the level was set appear in the file.
  EXPECT_EQ(Samples(path).size(), 1000u * 2);
}

TEST(DirectSoundEnumerate, PrimaryDriverFirstThenDevicesWithStableGuids) {
  setenv("SONVERA_AUDIO", "null", 1);
  struct Entry {
    bool nullGuid;
    GUID guid;
    std::wstring name;
  };
  std::vector<Entry> list;
  // The lambda captures nothing, so it converts to the plain callback pointer, and the list
  // travels in the context argument. GUID and name are copied so that the entries do not depend on
  // the callback's pointers after it returns. Returning TRUE asks for the next device.
  auto collect = [](LPGUID guid, LPCWSTR name, LPCWSTR, LPVOID ctx) -> BOOL {
    static_cast<std::vector<Entry>*>(ctx)->push_back({guid == nullptr, guid ? *guid : GUID{}, name});
    return TRUE;
  };
  ASSERT_EQ(DirectSoundEnumerateW(collect, &list), DS_OK);
  ASSERT_GE(list.size(), 2u);
  EXPECT_TRUE(list[0].nullGuid);
  EXPECT_EQ(list[0].name, L"Standard-Audioausgabe");
  std::vector<Entry> again;
  DirectSoundEnumerateW(collect, &again);
  ASSERT_EQ(again.size(), list.size());
  // Entry 0 is the primary driver, which has no GUID to compare.
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_FALSE(list[i].nullGuid);
    EXPECT_EQ(list[i].guid, again[i].guid);
  }
  // Each enumerated GUID opens its device; an unknown one finds no driver.
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(&list.back().guid, &ds, nullptr), DS_OK);
  ds->Release();
  GUID unknown = list.back().guid;
  unknown.Data1 ^= 1;
  // At this point ds still holds the pointer released above, so the null check that follows shows
  // that a failing call clears the output.
  EXPECT_EQ(DirectSoundCreate(&unknown, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  unsetenv("SONVERA_AUDIO");
}

TEST(DirectSoundModule, EntryPointsAreFoundByName) {
  HMODULE module = LoadLibraryW(L"dsound.dll");
  ASSERT_NE(module, nullptr);
  for (const char* name : {"DirectSoundCreate", "DirectSoundCreate8", "DirectSoundEnumerateW"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // The cast goes through void (*)(), the generic function type GCC accepts without warning about
  // incompatible signatures.
  auto create = reinterpret_cast<HRESULT (*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DirectSoundCreate")));
  // The same address means that a caller who looks the function up at run time gets the very one
  // this program is linked with.
  EXPECT_EQ(create, &DirectSoundCreate);
  for (const char* name : {"DirectSoundCaptureCreate", "DirectSoundCaptureCreate8", "DirectSoundCaptureEnumerateW"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(module, "DirectSoundFullDuplexCreate"), nullptr);
  FreeLibrary(module);
}

// Real time: the device thread keeps playing while a caller holds a lock on
// the buffer, and mixing allocates nothing.
TEST(DirectSoundRealTime, DeviceThreadNeitherWaitsNorAllocates) {
  setenv("SONVERA_AUDIO", "null", 1);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  // The buffer's 22050 bytes are one second of sound, as a mono 8-bit frame is one byte.
  WAVEFORMATEX f = Pcm(1, 22050, 8);  // resampled, converted and mixed
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME, 22050, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  b->SetVolume(-300);
  void* p1;
  void* p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);  // held from here on
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD first = 0, now = 0;
  b->GetCurrentPosition(&first, nullptr);
  // The loop ends as soon as the cursor moves; the 20 seconds only bound the wait, for a slow
  // machine or a device thread blocked by the lock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    b->GetCurrentPosition(&now, nullptr);
  } while (now == first && std::chrono::steady_clock::now() < deadline);
  EXPECT_NE(now, first);
  b->Unlock(p1, n1, p2, n2);
  b->Release();
  ds->Release();
  unsetenv("SONVERA_AUDIO");

  // The mixing pass itself, on a thread marked as rendering.
  sonvera::dsound::detail::Mixer mixer;
  sonvera::dsound::detail::Voice voice;
  // Unsigned 8-bit samples have their silence at 0x80, so 0x90 is 0x10 above it. Shifted to 16
  // bits that is 0x1000, or 4096, the value expected in the output below.
  std::vector<uint8_t> data(4000, 0x90);
  voice.data = data.data();
  voice.frames = 4000;
  voice.channels = 1;
  voice.bits = 8;
  voice.blockAlign = 1;
  voice.rate = 22050;
  // The step is a fixed-point number with 32 fraction bits: source frames per output frame. Here
  // it is 0.5, or 0x80000000. The cast to 64 bits has to come before the shift, which would
  // otherwise be as wide as the type.
  voice.step.store((uint64_t(22050) << 32) / 44100);
  voice.state.store(sonvera::dsound::detail::Voice::kPlaying | sonvera::dsound::detail::Voice::kLooping);
  ASSERT_TRUE(mixer.Add(&voice));
  std::vector<int16_t> out(2 * 2000);
  // Starting a std::thread allocates, so the flag is raised inside it, around the rendering alone.
  // Ten passes of 2000 frames at half speed consume 10000 source frames, two and a half turns of
  // the 4000-frame voice, so the loop point is crossed as well. The join comes before the counter
  // and output are read.
  std::thread([&] {
    t_rendering = true;
    for (int i = 0; i < 10; ++i) mixer.Render(out.data(), 2000);
    t_rendering = false;
  }).join();
  EXPECT_EQ(g_renderAllocations.load(), 0);
  EXPECT_EQ(out[0], 0x10 << 8);
  // The voice was declared after the mixer and is destroyed first, so it is taken out while its
  // address is still valid.
  mixer.Remove(&voice);
}
