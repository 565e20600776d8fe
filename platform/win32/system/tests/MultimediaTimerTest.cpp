/*
 * Tests timers that call back on a thread other than the test's: their rate, one-shot and periodic
 * behaviour, killing, argument checks and the period calls. Each timer gets a Counter through its
 * user value, and the callback records its calls there. The Counter lives on the test's stack, so
 * the timer must be finished or killed before the test returns. Timing checks leave room for a
 * slow machine, and silence is proved by sleeping well past the next expiry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Time.h"

namespace {

// Shared between a timer's callback and the test. The atomics can be read without the lock; the
// lock and condition variable serve the tests that wait for the first call.
struct Counter {
  std::atomic<int> calls{0};
  std::atomic<UINT> lastId{0};
  std::mutex lock;
  std::condition_variable fired;
};

void CALLBACK CountingCallback(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* c = reinterpret_cast<Counter*>(user);
  EXPECT_EQ(message, 0u);
  // Stored before the count goes up, so a test that has seen the call also sees its id.
  c->lastId = id;
  // Notified under the lock: the test may destroy the counter as soon as it
  // sees the call.
  std::lock_guard<std::mutex> guard(c->lock);
  // Raised while the lock is held, so a waiter cannot check the count, miss this change and then
  // sleep through the notification.
  ++c->calls;
  c->fired.notify_all();
}

TEST(SystemMultimediaTimer, PeriodicFiresAtItsRateAndStopsWhenKilled) {
  Counter counter;
  const UINT period = 20;
  auto start = std::chrono::steady_clock::now();
  MMRESULT id = timeSetEvent(period, 1, &CountingCallback, reinterpret_cast<DWORD_PTR>(&counter), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  int calls = counter.calls;
  // With 500 ms of sleep and a 20 ms period this is about 25, which allows between 8 and 26 calls.
  int expected = static_cast<int>(elapsed.count() / period);
  // Generous bounds for a loaded machine: at least a third of the expiries,
  // never more than the schedule allows.
  EXPECT_GE(calls, expected / 3);
  EXPECT_LE(calls, expected + 1);
  EXPECT_EQ(counter.lastId.load(), id);
  // timeKillEvent waited for a running callback: nothing fires afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(counter.calls.load(), calls);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(SystemMultimediaTimer, OneShotFiresOnceAndReleasesItsId) {
  Counter counter;
  auto start = std::chrono::steady_clock::now();
  MMRESULT id = timeSetEvent(30, 0, &CountingCallback, reinterpret_cast<DWORD_PTR>(&counter), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  {
    std::unique_lock<std::mutex> guard(counter.lock);
    // The condition also covers a timer that fired before the wait began. Ten seconds is only a
    // limit for failure; normally the wait ends at the first call.
    ASSERT_TRUE(counter.fired.wait_for(guard, std::chrono::seconds(10), [&] { return counter.calls > 0; }));
  }
  auto waited = std::chrono::steady_clock::now() - start;
  // One millisecond below the 30 ms delay, as leeway for rounding between clocks.
  EXPECT_GE(waited, std::chrono::milliseconds(29));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(counter.calls.load(), 1);
  // The id is given up once the single shot has fired, so killing it is refused like any unknown
  // id.
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(SystemMultimediaTimer, KilledBeforeItsTimeNeverFires) {
  Counter counter;
  MMRESULT id = timeSetEvent(300, 0, &CountingCallback, reinterpret_cast<DWORD_PTR>(&counter), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // Sleeps 100 ms past the time the timer would have fired.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(counter.calls.load(), 0);
}

TEST(SystemMultimediaTimer, TimersRunTogetherWithDistinctIds) {
  Counter a, b;
  MMRESULT first = timeSetEvent(15, 0, &CountingCallback, reinterpret_cast<DWORD_PTR>(&a), TIME_PERIODIC);
  MMRESULT second = timeSetEvent(15, 0, &CountingCallback, reinterpret_cast<DWORD_PTR>(&b), TIME_PERIODIC);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  // About 13 periods of 15 ms, though one call to each counter is enough to show that neither
  // timer blocks the other.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(timeKillEvent(first), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(second), TIMERR_NOERROR);
  EXPECT_GT(a.calls.load(), 0);
  EXPECT_GT(b.calls.load(), 0);
}

void CALLBACK SelfKillingCallback(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* c = reinterpret_cast<Counter*>(user);
  // Killing its own timer from the callback must not wait for itself.
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // Counts the call only after the kill has returned, so a waiting test knows that the timer is
  // already gone. The message is passed as 0 because CountingCallback expects that.
  CountingCallback(id, 0, user, 0, 0);
  (void)c;
}

TEST(SystemMultimediaTimer, CallbackMayKillItsOwnTimer) {
  Counter counter;
  MMRESULT id = timeSetEvent(10, 0, &SelfKillingCallback, reinterpret_cast<DWORD_PTR>(&counter), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  {
    std::unique_lock<std::mutex> guard(counter.lock);
    ASSERT_TRUE(counter.fired.wait_for(guard, std::chrono::seconds(10), [&] { return counter.calls > 0; }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A timer still running at 10 ms would have added about ten calls during the sleep.
  EXPECT_EQ(counter.calls.load(), 1);
}

TEST(SystemMultimediaTimer, RejectsBadArguments) {
  Counter counter;
  auto user = reinterpret_cast<DWORD_PTR>(&counter);
  // Delays of 0 and of 1000001 ms are both outside the accepted range. A result of 0 means no
  // timer was created, so the counter is never used.
  EXPECT_EQ(timeSetEvent(0, 0, &CountingCallback, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(1000001, 0, &CountingCallback, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, &CountingCallback, user, 0x8000), 0u);
  // Setting and pulsing exclude each other, so the two flags together are refused.
  EXPECT_EQ(timeSetEvent(10, 0, &CountingCallback, user, TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE), 0u);
  // An event timer needs an event handle.
  EXPECT_EQ(timeSetEvent(10, 0, reinterpret_cast<LPTIMECALLBACK>(0x4444), 0, TIME_CALLBACK_EVENT_SET), 0u);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0xFFFFFFF0u), MMSYSERR_INVALPARAM);
}

TEST(SystemMultimediaTimer, PeriodsAndCapabilities) {
  TIMECAPS caps;
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_GE(caps.wPeriodMax, 1000u);
  // A size too small for the structure is reported as an error of its own.
  EXPECT_EQ(timeGetDevCaps(&caps, 1), TIMERR_STRUCT);
  // Begins are counted per period: two of them allow two ends, and a third finds nothing left to
  // undo.
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO) << "more ends than begins";
  // Zero lies below the minimum period of 1 reported above, and 7 below was never begun.
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
  EXPECT_EQ(timeEndPeriod(7), TIMERR_NOCANDO);
}

}  // namespace
