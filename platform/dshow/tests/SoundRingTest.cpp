/*
 * Checks how a SoundRing writes into a looping DirectSound buffer and counts what was written and
 * played. The fixture's buffer is never started, so the play cursor stands still until a test
 * moves it, and a call to Follow then lets the ring take the new place into account. Written and
 * Played are running totals that go on past the buffer's size, while the place in the buffer is
 * the total modulo 1000. After the steps the whole buffer is read back and compared byte by byte.
 */
#include "platform/dshow/SoundRing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using sonvera::dshow::SoundRing;

// A stopped looping buffer of 1000 bytes of 8-bit mono sound, whose play
// cursor the test moves with SetCurrentPosition.
class SoundRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a device already chosen in the environment.
    setenv("SONVERA_AUDIO", "null", 0);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = kBytes;
    desc.lpwfxFormat = &f;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &buffer_, nullptr), DS_OK);
    // Stale sound from before, which Start must not leave.
    Put(std::vector<BYTE>(kBytes, 0x55));
  }
  void TearDown() override {
    if (buffer_) buffer_->Release();
    if (ds_) ds_->Release();
  }
  // A lock of the whole buffer from offset 0 does not wrap, so the first part holds everything. If
  // the lock fails the result is empty and the caller's comparison fails.
  std::vector<BYTE> Contents() {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    std::vector<BYTE> bytes;
    if (buffer_->Lock(0, kBytes, &p1, &n1, &p2, &n2, 0) != DS_OK) return bytes;
    bytes.assign(static_cast<BYTE*>(p1), static_cast<BYTE*>(p1) + n1);
    buffer_->Unlock(p1, n1, p2, n2);
    return bytes;
  }
  // `bytes` must hold at least kBytes bytes, as the copy takes its length from the lock.
  void Put(const std::vector<BYTE>& bytes) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(buffer_->Lock(0, kBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, bytes.data(), n1);
    buffer_->Unlock(p1, n1, p2, n2);
  }

  static constexpr DWORD kBytes = 1000;
  IDirectSound* ds_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
};

TEST_F(SoundRingTest, WritesFollowTheCursorAroundTheRing) {
  SoundRing ring;
  ring.Start(buffer_, kBytes, 0x80);
  EXPECT_EQ(Contents(), std::vector<BYTE>(kBytes, 0x80));
  EXPECT_EQ(ring.Written(), 0u);

  const std::vector<BYTE> first(700, 1), second(500, 2);
  ASSERT_TRUE(ring.Write(first.data(), 700));
  ASSERT_EQ(buffer_->SetCurrentPosition(600), DS_OK);
  ring.Follow();
  EXPECT_EQ(ring.Played(), 600u);
  // 700 written less 600 played.
  EXPECT_EQ(ring.Pending(), 100u);
  // Past the ring's end the write goes on at its start.
  ASSERT_TRUE(ring.Write(second.data(), 500));
  std::vector<BYTE> expected(kBytes, 0x80);
  // The 500 bytes start at 700: 300 reach the end of the ring and 200 go on at its start, over
  // sound already played. Bytes 200 to 699 keep the first write.
  std::fill(expected.begin(), expected.begin() + 200, 2);
  std::fill(expected.begin() + 200, expected.begin() + 700, 1);
  std::fill(expected.begin() + 700, expected.end(), 2);
  EXPECT_EQ(Contents(), expected);
  EXPECT_EQ(ring.Written(), 1200u);

  // The cursor wraps too: 600 → 100 is 500 bytes played.
  ASSERT_EQ(buffer_->SetCurrentPosition(100), DS_OK);
  ring.Follow();
  EXPECT_EQ(ring.Played(), 1100u);
  EXPECT_EQ(ring.Pending(), 100u);
}

TEST_F(SoundRingTest, ALateWriterGoesOnAtTheCursorAndSilenceAheadIsNotCounted) {
  SoundRing ring;
  ring.Start(buffer_, kBytes, 0);
  const std::vector<BYTE> sound(100, 7);
  ASSERT_TRUE(ring.Write(sound.data(), 100));
  ASSERT_EQ(buffer_->SetCurrentPosition(400), DS_OK);
  ring.Follow();
  // The cursor has passed the 100 bytes written, so the write position is moved up to it and
  // nothing is pending.
  EXPECT_EQ(ring.Written(), 400u);
  EXPECT_EQ(ring.Pending(), 0u);
  // Fills 400 to 449, and the sound after it 450 to 549, which makes 550.
  ASSERT_TRUE(ring.Write(nullptr, 50));  // silence, counted
  ASSERT_TRUE(ring.Write(sound.data(), 100));
  EXPECT_EQ(ring.Written(), 550u);
  // Nines behind the write position show exactly how far SilenceAhead reaches: 550 to 749 are
  // cleared, 750 onwards stay.
  std::vector<BYTE> stale = Contents();
  std::fill(stale.begin() + 550, stale.end(), 9);
  Put(stale);
  ring.SilenceAhead(200);
  EXPECT_EQ(ring.Written(), 550u);
  std::vector<BYTE> expected(kBytes, 0);
  std::fill(expected.begin(), expected.begin() + 100, 7);
  std::fill(expected.begin() + 450, expected.begin() + 550, 7);
  std::fill(expected.begin() + 750, expected.end(), 9);
  EXPECT_EQ(Contents(), expected);

  // Dropped: the next write lands where the cursor is.
  ring.Drop();
  // The 150 bytes written but not played are given up, so Written falls from 550 back to the
  // cursor's 400.
  EXPECT_EQ(ring.Pending(), 0u);
  EXPECT_EQ(ring.Written(), 400u);
  // More than the ring holds cannot be locked: nothing is counted.
  const std::vector<BYTE> tooMuch(kBytes + 1, 3);
  EXPECT_FALSE(ring.Write(tooMuch.data(), kBytes + 1));
  EXPECT_EQ(ring.Written(), 400u);
  ring.Silence();
  EXPECT_EQ(Contents(), std::vector<BYTE>(kBytes, 0));
}

}  // namespace
