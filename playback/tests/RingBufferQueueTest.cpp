/*
 * These tests check a byte queue kept in a ring that grows when a write does not fit. Write and
 * Read return 1 when they accept the call and 0 for a null pointer or zero length; how many bytes
 * are queued is learned from GetFill. Growth, wrapping and resets are tested with chosen offsets
 * and then against a deque under random traffic. The last test runs one writing thread against one
 * reading thread.
 */
#include "playback/RingBufferQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

// Values count up and wrap from 255 to 0.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::vector<uint8_t> ReadAll(CRingBufferQueue& q) {
  std::vector<uint8_t> out(q.GetFill());
  // A read of zero length returns 0, so an empty queue must not be read here.
  if (!out.empty()) {
    EXPECT_EQ(q.Read(out.data(), uint32_t(out.size())), 1);
  }
  return out;
}

// A ring of 8 holding 6 bytes, placed with the read pointer at `readAt`.
void SixOfEight(CRingBufferQueue& q, uint32_t readAt) {
  // Writing and reading `readAt` filler bytes moves both pointers there while leaving the ring
  // empty. With 6, the six bytes then occupy positions 6, 7 and 0 to 3.
  ASSERT_EQ(q.Allocate(8), 1);
  std::vector<uint8_t> skip(readAt ? readAt : 1);
  if (readAt) {
    ASSERT_EQ(q.Write(skip.data(), readAt), 1);
    ASSERT_EQ(q.Read(skip.data(), readAt), 1);
  }
  const auto six = Bytes(6, 100);
  ASSERT_EQ(q.Write(six.data(), 6), 1);
  ASSERT_EQ(q.GetCapacity(), 8u);
  ASSERT_EQ(q.GetReadOffset(), readAt);
}

TEST(RingBufferQueue, GrowingKeepsTheQueuedBytesInOrder) {
  // Read pointer at 0 (no wrap), at 2 (data ends exactly at the end, the
  // write pointer at the start) and at 6 (data wraps).
  for (uint32_t readAt : {0u, 2u, 6u}) {
    // 6 + 10 bytes fill a ring of 16 exactly; 6 + 20 need one of 32.
    for (const auto& [length, capacity] : {std::pair{10u, 16u}, std::pair{20u, 32u}}) {
      CRingBufferQueue q;
      SixOfEight(q, readAt);
      const auto more = Bytes(length, 1);
      ASSERT_EQ(q.Write(more.data(), length), 1);
      EXPECT_EQ(q.GetCapacity(), capacity) << readAt;
      EXPECT_EQ(q.GetFill(), 6 + length);
      auto want = Bytes(6, 100);
      want.insert(want.end(), more.begin(), more.end());
      EXPECT_EQ(ReadAll(q), want) << "read at " << readAt << ", " << length << " more";
      // And the ring keeps working after the growth.
      const auto tail = Bytes(5, 200);
      ASSERT_EQ(q.Write(tail.data(), 5), 1);
      EXPECT_EQ(ReadAll(q), tail);
    }
  }
}

TEST(RingBufferQueue, ShortReadsCopyWhatIsThere) {
  CRingBufferQueue q;
  ASSERT_EQ(q.Allocate(64), 1);
  const auto forty = Bytes(40, 0);
  ASSERT_EQ(q.Write(forty.data(), 40), 1);
  std::vector<uint8_t> out(100, 0xEE);
  EXPECT_EQ(q.Read(out.data(), 100), 1);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 40), forty);
  EXPECT_EQ(out[40], 0xEE);
  EXPECT_EQ(q.GetFill(), 0u);
  // Reading an empty queue also returns 1, so the result does not tell whether anything was
  // copied. A caller that needs a full block must check the fill first.
  EXPECT_EQ(q.Read(out.data(), 10), 1);
  EXPECT_EQ(q.Read(nullptr, 10), 0);
  EXPECT_EQ(q.Read(out.data(), 0), 0);
  EXPECT_EQ(q.Write(nullptr, 4), 0);
  EXPECT_EQ(q.Write(forty.data(), 0), 0);
}

TEST(RingBufferQueue, FillingToTheEndPutsTheWritePointerAtTheStart) {
  CRingBufferQueue q;
  ASSERT_EQ(q.Allocate(16), 1);
  const auto a = Bytes(10, 0);
  ASSERT_EQ(q.Write(a.data(), 10), 1);
  ASSERT_EQ(q.Write(a.data(), 6), 1);
  // The ring is now full with both offsets at 0, as they also are in a fresh, empty ring; the
  // offsets alone cannot tell the two apart.
  EXPECT_EQ(q.GetWriteOffset(), 0u);
  EXPECT_EQ(q.GetCapacity(), 16u);
  std::vector<uint8_t> out(16);
  ASSERT_EQ(q.Read(out.data(), 16), 1);
  EXPECT_EQ(q.GetReadOffset(), 0u);
}

TEST(RingBufferQueue, AllocateNeverShrinks) {
  CRingBufferQueue q;
  EXPECT_EQ(q.Allocate(0), 0);
  ASSERT_EQ(q.Allocate(32), 1);
  const auto a = Bytes(20, 0);
  ASSERT_EQ(q.Write(a.data(), 20), 1);
  // Asking for less keeps the 32 bytes of capacity but still discards the 20 queued bytes.
  EXPECT_EQ(q.Allocate(8), 1);
  EXPECT_EQ(q.GetCapacity(), 32u);
  EXPECT_EQ(q.GetFill(), 0u);
  EXPECT_EQ(q.GetReadOffset(), 0u);
  EXPECT_EQ(q.Allocate(100), 1);
  EXPECT_EQ(q.GetCapacity(), 100u);
}

TEST(RingBufferQueue, AWriteIntoANeverAllocatedQueueAllocates) {
  CRingBufferQueue q;
  const auto a = Bytes(12, 3);
  ASSERT_EQ(q.Write(a.data(), 12), 1);
  EXPECT_GE(q.GetCapacity(), 12u);
  const auto b = Bytes(30, 50);
  ASSERT_EQ(q.Write(b.data(), 30), 1);
  auto want = a;
  want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(ReadAll(q), want);
}

TEST(RingBufferQueue, AgreesWithASimpleQueueOverRandomTraffic) {
  // The fixed seed repeats the same traffic on each run.
  std::mt19937 random(20261228);
  CRingBufferQueue q;
  // A tiny odd capacity makes the ring grow and wrap early.
  ASSERT_EQ(q.Allocate(7), 1);
  std::deque<uint8_t> model;
  uint8_t next = 0;
  for (int step = 0; step < 5000; ++step) {
    if (random() % 3 != 0) {
      std::vector<uint8_t> block(1 + random() % 50);
      for (auto& b : block) b = next++;
      ASSERT_EQ(q.Write(block.data(), uint32_t(block.size())), 1);
      model.insert(model.end(), block.begin(), block.end());
    } else {
      std::vector<uint8_t> out(1 + random() % 80);
      ASSERT_EQ(q.Read(out.data(), uint32_t(out.size())), 1);
      // The model follows the short-read rule: a request beyond the fill yields just what is
      // queued.
      const size_t got = std::min(out.size(), model.size());
      for (size_t i = 0; i < got; ++i) {
        ASSERT_EQ(out[i], model.front()) << "step " << step;
        model.pop_front();
      }
    }
    ASSERT_EQ(q.GetFill(), model.size());
    ASSERT_LE(q.GetFill(), q.GetCapacity());
    // Writes bring about 17 bytes a step and reads take at most about 13.5, so the backlog would
    // keep rising without these occasional resets.
    if (random() % 200 == 0) {
      q.Reset();
      model.clear();
    }
  }
}

TEST(RingBufferQueue, ProducerAndConsumerOfDifferentBlockSizes) {
  CRingBufferQueue q;
  ASSERT_EQ(q.Allocate(256), 1);
  constexpr uint32_t kTotal = 37 * 4000;
  auto producer = std::async(std::launch::async, [&] {
    uint32_t sent = 0;
    std::vector<uint8_t> block(37);
    while (sent < kTotal) {
      // Each byte is computed from its position, so the reader can check it without shared data.
      // The pattern repeats after 2048 bytes, so a lost or doubled block of 37 shows.
      for (auto& b : block) b = uint8_t((sent++ * 131u) >> 3);
      if (!q.Write(block.data(), 37)) return false;
      // Keep the backlog bounded, as a decoder does.
      while (q.GetFill() > 4096) std::this_thread::yield();
    }
    return true;
  });
  uint32_t received = 0;
  bool inOrder = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<uint8_t> out(64);
  while (received < kTotal && std::chrono::steady_clock::now() < deadline) {
    // 148000 is not a multiple of 64; the last read takes the remaining 32 bytes instead of
    // waiting for a full block.
    const uint32_t want = std::min<uint32_t>(64, kTotal - received);
    // Only this thread removes bytes, so a fill found sufficient cannot drop before the read.
    // Without the check a short read would return 1 and leave old bytes in the block.
    if (q.GetFill() < want) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(q.Read(out.data(), want), 1);
    for (uint32_t i = 0; i < want; ++i, ++received) inOrder = inOrder && out[i] == uint8_t((received * 131u) >> 3);
  }
  ASSERT_EQ(producer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(producer.get());
  EXPECT_EQ(received, kTotal);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(q.GetFill(), 0u);
}

}  // namespace
