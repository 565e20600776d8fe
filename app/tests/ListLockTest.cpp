// CListLock: readers together, a writer alone, time-outs that leave nothing
// held, and the scoped holders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/ListLock.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `condition` holds.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A thread that takes the lock one way, reports it, and lets go on request.
class Holder {
 public:
  // The thread keeps a reference to the lock, so the lock must outlive the holder. Tests declare
  // the lock first, which destroys it last.
  Holder(CListLock& lock, bool exclusive, DWORD timeout = INFINITE)
      : m_thread([this, &lock, exclusive, timeout] {
          const bool got = exclusive ? lock.LockExclusive(timeout) : lock.LockShared(timeout);
          // Set only after the lock call has returned, so -1 means that the thread has not got
          // past it.
          m_result = got ? 1 : 0;
          // After a time-out nothing is held, so the thread ends without unlocking, and Released()
          // stays false.
          if (!got) return;
          while (!m_release) std::this_thread::sleep_for(1ms);
          if (exclusive) lock.UnlockExclusive();
          else lock.UnlockShared();
          // Set after the unlock, so once Released() is true the lock has really been given back.
          m_released = true;
        }) {}
  ~Holder() {
    // The request must come before the join, or a thread that holds the lock would wait for it
    // forever.
    m_release = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // -1 while it still waits, then 1 (held) or 0 (timed out).
  int Result() const { return m_result; }
  bool Released() const { return m_released; }
  void Release() { m_release = true; }
  void Join() { m_thread.join(); }

 private:
  std::atomic<int> m_result{-1};
  std::atomic<bool> m_release{false}, m_released{false};
  // Declared last on purpose: members are initialised in this order, and the thread uses the flags
  // above as soon as it starts.
  std::thread m_thread;
};

TEST(ListLock, TwoReadersTogetherAndAWriterWaitsForBoth) {
  CListLock lock;
  Holder first(lock, false), second(lock, false);
  ASSERT_TRUE(WaitFor([&] { return first.Result() == 1 && second.Result() == 1; }));
  EXPECT_EQ(lock.GetReaderCount(), 2);

  Holder writer(lock, true);
  // That the writer does not get in cannot be polled for, so the test gives it some time and then
  // looks.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(writer.Result(), -1) << "the writer must wait for both readers";
  first.Release();
  // Release() only sets a flag that the other thread reads later; the test has to wait until the
  // unlock has happened.
  ASSERT_TRUE(WaitFor([&] { return first.Released(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(writer.Result(), -1) << "one reader is still there";
  second.Release();
  ASSERT_TRUE(WaitFor([&] { return writer.Result() == 1; }));
  EXPECT_EQ(lock.GetReaderCount(), 0);
  writer.Release();
  ASSERT_TRUE(WaitFor([&] { return writer.Released(); }));
  // With a time-out of 0 this succeeds only if neither the readers nor the writer left anything
  // held.
  EXPECT_TRUE(lock.LockExclusive(0));
  lock.UnlockExclusive();
}

TEST(ListLock, AReaderTimesOutBehindAWriterWithoutBeingCounted) {
  CListLock lock;
  Holder writer(lock, true);
  ASSERT_TRUE(WaitFor([&] { return writer.Result() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.LockShared(100));
  // A little less than the 100 ms asked for, which leaves room for the precision of the timer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
  // A reader that gave up must not stay in the count, or a later writer would wait for someone who
  // is not there.
  EXPECT_EQ(lock.GetReaderCount(), 0);

  // A reader with time to spare gets in once the writer is gone.
  Holder reader(lock, false, 10000);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(reader.Result(), -1);
  writer.Release();
  ASSERT_TRUE(WaitFor([&] { return reader.Result() == 1; }));
  EXPECT_EQ(lock.GetReaderCount(), 1);
}

TEST(ListLock, AWriterTimesOutOnAReaderAndLeavesTheMutexFree) {
  CListLock lock;
  Holder reader(lock, false);
  ASSERT_TRUE(WaitFor([&] { return reader.Result() == 1; }));
  EXPECT_FALSE(lock.LockExclusive(100));
  // The mutex is free again: more readers still get in at once.
  Holder other(lock, false, 0);
  // This reader has a time-out of 0, so a mutex left behind by the failed writer would show at
  // once as result 0.
  ASSERT_TRUE(WaitFor([&] { return other.Result() != -1; }));
  EXPECT_EQ(other.Result(), 1);
  other.Release();
  reader.Release();
  ASSERT_TRUE(WaitFor([&] { return reader.Released() && other.Released(); }));
  EXPECT_EQ(lock.GetReaderCount(), 0);
  EXPECT_TRUE(lock.LockExclusive(0));
  lock.UnlockExclusive();
}

TEST(ListLock, AWaitingWriterProceedsWhenTheLastReaderLeaves) {
  CListLock lock;
  // Here the test's own thread is the reader, so the unlock below is the very step that lets the
  // writer in.
  ASSERT_TRUE(lock.LockShared(INFINITE));
  Holder writer(lock, true, 10000);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(writer.Result(), -1);
  lock.UnlockShared();
  ASSERT_TRUE(WaitFor([&] { return writer.Result() == 1; }));
}

TEST(ListLock, GuardsHoldForTheirScope) {
  CListLock lock;
  {
    CListLock::SharedGuard a(lock);
    EXPECT_EQ(lock.GetReaderCount(), 1);
    // The writer gives up after 20 ms because the guard is still in scope. It is declared after
    // the guard and so is destroyed and joined first.
    Holder writer(lock, true, 20);
    ASSERT_TRUE(WaitFor([&] { return writer.Result() != -1; }));
    EXPECT_EQ(writer.Result(), 0);
  }
  EXPECT_EQ(lock.GetReaderCount(), 0);
  {
    CListLock::ExclusiveGuard w(lock);
    Holder reader(lock, false, 20);
    ASSERT_TRUE(WaitFor([&] { return reader.Result() != -1; }));
    EXPECT_EQ(reader.Result(), 0);
  }
  // Succeeds without waiting only if the exclusive guard let go at the end of its block.
  EXPECT_TRUE(lock.LockShared(0));
  lock.UnlockShared();
}

}  // namespace
