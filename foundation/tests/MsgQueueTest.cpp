/*
 * Exercises CMsgQueue as a first-in, first-out ring of fixed-size messages whose capacity doubles
 * when a Post finds it full. The single-threaded tests fill, drain and refill small rings so that
 * growth happens at known read and write positions, then check both order and capacity. The
 * threaded tests cover a consumer that waits in Get, several producers posting at once, and
 * destruction during a wait. The last test swaps the mutex handle for a bad one to see that a
 * failed wait leaves the ring as it was.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "foundation/MsgQueue.h"

using namespace OvOSAL;

namespace {

struct Message {
  int id;
  char text[20];
};

// The value-initialised struct leaves the bytes after the text zero, so a queued copy holds no
// indeterminate bytes.
Message Make(int id) {
  Message m{};
  m.id = id;
  std::snprintf(m.text, sizeof m.text, "message %d", id);
  return m;
}

}  // namespace

TEST(MsgQueue, GrowsWhenFullAndKeepsPostingOrder) {
  CMsgQueue queue(2, sizeof(Message));
  for (int i = 1; i <= 3; ++i) {
    const Message m = Make(i);
    ASSERT_TRUE(queue.Post(&m));
  }
  // The third Post finds both slots taken and doubles the ring from 2 to 4.
  EXPECT_EQ(queue.GetCapacity(), 4);
  for (int i = 1; i <= 3; ++i) {
    Message m{};
    ASSERT_TRUE(queue.Get(&m));
    EXPECT_EQ(m.id, i);
    EXPECT_STREQ(m.text, Make(i).text);
  }
}

TEST(MsgQueue, GrowthOfAWrappedRingKeepsTheOldestFirst) {
  CMsgQueue queue(2, sizeof(int));
  int v = 0;
  int a = 1, b = 2, c = 3, d = 4, e = 5;
  queue.Post(&a);
  queue.Post(&b);
  ASSERT_TRUE(queue.Get(&v));
  EXPECT_EQ(v, 1);
  queue.Post(&c);  // ring wrapped: read index 1, write index 1, full
  EXPECT_EQ(queue.GetCapacity(), 2);
  queue.Post(&d);  // grows
  EXPECT_EQ(queue.GetCapacity(), 4);
  queue.Post(&e);
  for (int expected : {2, 3, 4, 5}) {
    ASSERT_TRUE(queue.Get(&v));
    EXPECT_EQ(v, expected);
  }
}

TEST(MsgQueue, RepeatedGrowthAtEveryWrapPosition) {
  // Grow from every read position a ring of 4 can have; order must hold.
  for (int consumed = 0; consumed < 4; ++consumed) {
    CMsgQueue queue(4, sizeof(int));
    int next = 0, expected = 0, v = 0;
    for (int i = 0; i < 4; ++i) {
      ++next;
      queue.Post(&next);
    }
    for (int i = 0; i < consumed; ++i) {
      ASSERT_TRUE(queue.Get(&v));
      EXPECT_EQ(v, ++expected);
    }
    // After the first loops 4 - consumed messages remain, and consumed + 9 more make 13 in every
    // round. That is too many for 8 slots and fits in 16, so the ring grows twice whatever the
    // read position.
    for (int i = 0; i < consumed + 9; ++i) {
      ++next;
      queue.Post(&next);
    }
    EXPECT_EQ(queue.GetCapacity(), 16) << consumed;
    while (expected < next) {
      ASSERT_TRUE(queue.Get(&v));
      EXPECT_EQ(v, ++expected) << consumed;
    }
  }
}

TEST(MsgQueue, NullArgumentsFailWithoutWaiting) {
  // The queue is empty here, so a Get that waited before checking its argument would hang the
  // test.
  CMsgQueue queue(1, 8);
  EXPECT_FALSE(queue.Get(nullptr));
  EXPECT_FALSE(queue.Post(nullptr));
}

TEST(MsgQueue, GetBlocksUntilAPost) {
  CMsgQueue queue(1, sizeof(int));
  std::atomic<bool> got{false};
  std::promise<int> result;
  std::thread consumer([&] {
    int v = 0;
    bool ok = queue.Get(&v);
    got = true;
    result.set_value(ok ? v : -1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());
  int value = 42;
  queue.Post(&value);
  auto future = result.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(future.get(), 42);
  consumer.join();
}

TEST(MsgQueue, ManyProducersOneConsumerLoseNothing) {
  CMsgQueue queue(2, sizeof(int));
  constexpr int kProducers = 4, kEach = 500;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        // The value encodes its sender: 1203 comes from producer 2 as its message 203, recovered
        // below by dividing by 500 and taking the remainder.
        int v = p * kEach + i;
        queue.Post(&v);
      }
    });
  // Starting at -1 lets index 0 pass the strictly-greater check.
  std::vector<int> lastOf(kProducers, -1);
  for (int n = 0; n < kProducers * kEach; ++n) {
    int v = 0;
    ASSERT_TRUE(queue.Get(&v));
    // Each producer's messages arrive in its posting order.
    EXPECT_GT(v % kEach, lastOf[v / kEach]);
    lastOf[v / kEach] = v % kEach;
  }
  for (auto& t : producers) t.join();
  // Indices rise strictly within 0 to 499, so a producer can account for at most 500 messages.
  // Having received 2000 from four producers therefore means that none was lost or doubled.
  for (int last : lastOf) EXPECT_EQ(last, kEach - 1);
}

TEST(MsgQueue, DestructionWakesAWaitingConsumer) {
  auto* queue = new CMsgQueue(4, sizeof(int));
  std::promise<bool> result;
  std::atomic<bool> entered{false};
  std::thread consumer([&] {
    int v = 0;
    entered = true;
    result.set_value(queue->Get(&v));
  });
  while (!entered.load()) std::this_thread::yield();
  // The flag is set just before Get is called; the pause gives the consumer time to get into the
  // wait itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  delete queue;  // must not free the ring under the waiting consumer
  auto future = result.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(future.get());
  consumer.join();
}

namespace {
// Breaks the lock for a while, as a handle closed behind the queue's back would.
struct BreakableQueue : CMsgQueue {
  using CMsgQueue::CMsgQueue;
  HANDLE saved = nullptr;
  // Pair each call with Mend. A second Break before it would save the bad value and lose the real
  // handle.
  void Break() {
    saved = m_hMutex;
    m_hMutex = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xBAD0));
  }
  void Mend() { m_hMutex = saved; }
};
}  // namespace

TEST(MsgQueue, AFailedWaitMovesNoIndex) {
  BreakableQueue queue(2, sizeof(int));
  int a = 1, b = 2, v = 0;
  ASSERT_TRUE(queue.Post(&a));
  queue.Break();
  EXPECT_FALSE(queue.Post(&b));
  EXPECT_FALSE(queue.Get(&v));
  EXPECT_EQ(v, 0);
  queue.Mend();
  ASSERT_TRUE(queue.Post(&b));
  ASSERT_TRUE(queue.Get(&v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(queue.Get(&v));
  EXPECT_EQ(v, 2);
  // The refused Post neither took a slot nor grew the ring: a and b exactly fill the two slots.
  EXPECT_EQ(queue.GetCapacity(), 2);
}
