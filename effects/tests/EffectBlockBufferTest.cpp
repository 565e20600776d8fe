/*
 * Checks a byte FIFO that keeps what has been read until it is released, and a small holder for
 * one channel's memory. Read moves a read position forward but the bytes stay held, so ResetRead
 * can go back over them, while Consume drops bytes from the front for good. The fixed cases pin
 * return values and error codes. The random case then runs the buffer in step with a deque and
 * compares the two after every operation.
 */
#include "effects/EffectBlockBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace {

// Values wrap at 256, so a byte equals its own offset only while start + n stays within 256; the
// checks on single bytes below rely on that.
std::vector<uint8_t> Bytes(int n, int start) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[size_t(i)] = uint8_t(start + i);
  return v;
}

TEST(EffectBlockBuffer, ReadAndRewind) {
  EffectBlockBuffer b(0);
  EXPECT_EQ(b.Available(), 0);
  auto data = Bytes(100, 0);
  ASSERT_EQ(b.Write(data.data(), 100), 0);
  EXPECT_EQ(b.Available(), 100);
  const uint8_t* p = b.Read(60);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data.data(), 60), 0);
  EXPECT_EQ(b.Available(), 40);
  EXPECT_EQ(b.ResetRead(), 60);
  EXPECT_EQ(b.Available(), 100);
  p = b.Read(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data.data(), 100), 0);
}

TEST(EffectBlockBuffer, UnderrunStaysUntilResetRead) {
  EffectBlockBuffer b(64);
  auto data = Bytes(10, 0);
  ASSERT_EQ(b.Write(data.data(), 10), 0);
  // A failed read takes nothing: all 10 bytes stay available. The underrun mark outlives the
  // successful Read(5) that follows, and only ResetRead clears it.
  EXPECT_EQ(b.Read(11), nullptr);
  EXPECT_TRUE(b.Underrun());
  EXPECT_EQ(b.Available(), 10);
  ASSERT_NE(b.Read(5), nullptr);
  EXPECT_TRUE(b.Underrun());
  b.ResetRead();
  EXPECT_FALSE(b.Underrun());
}

TEST(EffectBlockBuffer, ConsumeNegativeReleasesHeldOnly) {
  EffectBlockBuffer b(0);
  auto data = Bytes(100, 0);
  ASSERT_EQ(b.Write(data.data(), 100), 0);
  ASSERT_NE(b.Read(60), nullptr);
  // -1 releases exactly the 60 bytes already read. The 40 unread ones stay, and ResetRead then has
  // nothing to go back over.
  EXPECT_EQ(b.Consume(-1), 60);
  EXPECT_EQ(b.Available(), 40);
  EXPECT_EQ(b.ResetRead(), 0);
  const uint8_t* p = b.Read(40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 60);
  EXPECT_EQ(p[39], 99);
}

TEST(EffectBlockBuffer, ConsumeBeyondHeldAdvancesRead) {
  EffectBlockBuffer b(0);
  auto data = Bytes(50, 0);
  ASSERT_EQ(b.Write(data.data(), 50), 0);
  ASSERT_NE(b.Read(10), nullptr);
  // 10 bytes are held and 30 are released, so the read position is pushed on to offset 30 and 20
  // of the 50 bytes remain.
  EXPECT_EQ(b.Consume(30), 30);
  EXPECT_EQ(b.Available(), 20);
  EXPECT_EQ(b.Read(1)[0], 30);
  EXPECT_EQ(b.Consume(1000), 20);
  EXPECT_EQ(b.Available(), 0);
}

TEST(EffectBlockBuffer, CommitOnlyAtWritePosition) {
  EffectBlockBuffer b(64);
  uint8_t* at = b.Reserve(16);
  ASSERT_NE(at, nullptr);
  // Commit takes only the pointer Reserve handed out; one byte further on it commits nothing and
  // returns 0.
  EXPECT_EQ(b.Commit(at + 1, 16), 0);
  EXPECT_EQ(b.Available(), 0);
  EXPECT_EQ(b.Commit(at, 16), 16);
  EXPECT_EQ(b.Available(), 16);
  EXPECT_EQ(b.Reserve(0), nullptr);
  EXPECT_EQ(b.Write(nullptr, 4), -3);
  EXPECT_EQ(b.Write(at, 0), -3);
}

// Random writes, reads, rewinds and releases against a plain model: the
// bytes must come out in order, whatever wrapping and moving happened.
TEST(EffectBlockBuffer, KeepsOrderUnderRandomUse) {
  std::mt19937 rng(7);
  EffectBlockBuffer b(256);
  std::deque<uint8_t> kept;
  // kept holds the bytes not yet released, and its first held entries have been read. Unread bytes
  // are therefore kept.size() - held.
  size_t held = 0;
  uint8_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    const int op = int(rng() % 4);
    const int n = int(rng() % 97) + 1;
    if (op == 0) {
      std::vector<uint8_t> v(static_cast<size_t>(n));
      for (auto& x : v)
        x = next++;
      ASSERT_EQ(b.Write(v.data(), n), 0);
      kept.insert(kept.end(), v.begin(), v.end());
    } else if (op == 1) {
      const uint8_t* p = b.Read(n);
      if (size_t(n) > kept.size() - held) {
        ASSERT_EQ(p, nullptr);
        // The failed read left the underrun mark set, so buffer and model both rewind here before
        // going on.
        b.ResetRead();
        held = 0;
      } else {
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(p[i], kept[held + size_t(i)]) << "step " << step;
        held += size_t(n);
      }
    } else if (op == 2) {
      const int c = (rng() % 3 == 0) ? -1 : n;
      const size_t want = c < 0 ? held : std::min(size_t(c), kept.size());
      ASSERT_EQ(b.Consume(c), int(want));
      kept.erase(kept.begin(), kept.begin() + long(want));
      // Releasing more than was held also uses up unread bytes, which leaves nothing held.
      held = want > held ? 0 : held - want;
    } else if (rng() % 8 == 0) {
      ASSERT_EQ(b.ResetRead(), int(held));
      held = 0;
    }
    ASSERT_EQ(b.Available(), int(kept.size() - held));
  }
}

TEST(AudioChannelSet, OneSlotOnly) {
  AudioChannelSet set;
  float data[8] = {};
  EXPECT_FALSE(set.Attach(1, data, 32));
  EXPECT_TRUE(set.Attach(0, data, 32));
  EXPECT_FALSE(set.Attach(0, data, 32));
  EXPECT_EQ(set.GetChannel(0, 32), data);
  // The second argument is the size the caller needs: 33 bytes do not fit in the 32 attached.
  EXPECT_EQ(set.GetChannel(0, 33), nullptr);
  EXPECT_EQ(set.GetChannel(1, 0), nullptr);
  EXPECT_EQ(set.Detach(0), data);
  EXPECT_EQ(set.Bytes(), 0);
  EXPECT_EQ(set.Count(), 0);
}

TEST(AudioChannelSet, OwnStorageIsZeroed) {
  AudioChannelSet set;
  ASSERT_TRUE(set.Attach(0, nullptr, 64));
  auto* p = static_cast<uint8_t*>(set.GetChannel(0, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(p[i], 0);
  // The memory is dirtied first, so that the second Attach must deliver zeros even if it gets the
  // same block back.
  std::memset(p, 5, 64);
  set.Detach(0);
  ASSERT_TRUE(set.Attach(0, nullptr, 32));
  p = static_cast<uint8_t*>(set.GetChannel(0, 0));
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[31], 0);
}

}  // namespace
