#include "foundation/TimeFuncThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/OVThread.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"

namespace {

// Virtual time: the counter runs at 1 MHz and moves only when the clock
// waits (or a tick's callback takes time), so every period is exact.
struct FakeClock : IPlayerClockSource {
  std::atomic<LONGLONG> ticks{5000000};
  std::atomic<DWORD> ms{0};
  bool counter = true;
  bool timer = true;
  bool timerArms = true;
  DWORD blockFrequencyMs = 0;
  std::atomic<int> sleeps{0}, steps{0};

  BOOL QueryFrequency(LARGE_INTEGER* f) override {
    if (blockFrequencyMs) ::Sleep(blockFrequencyMs);
    f->QuadPart = 1000000;
    return counter ? TRUE : FALSE;
  }
  BOOL QueryCounter(LARGE_INTEGER* c) override {
    c->QuadPart = ticks.load();
    return TRUE;
  }
  // The multimedia timer moves on by itself: 1 ms per reading.
  DWORD TimeGetTime() override { return ms.fetch_add(1) + 1; }
  void Sleep(DWORD m) override {
    ++sleeps;
    ticks += static_cast<LONGLONG>(m) * 1000;
    ms += m;
    std::this_thread::yield();
  }
  HANDLE OpenStepTimer() override { return timer ? reinterpret_cast<HANDLE>(this) : nullptr; }
  bool WaitStep(HANDLE, LONGLONG due) override {
    EXPECT_LT(due, -10000);  // far beyond the 1 ms step
    if (!timerArms) return false;
    ++steps;
    ticks += 1000;
    std::this_thread::yield();
    return true;
  }
  void CloseStepTimer(HANDLE) override {}
};

struct Recorder : IPlayerClockTick {
  std::mutex mutex;
  std::vector<double> elapsed;
  size_t keep = 40;
  FakeClock* clock = nullptr;
  size_t slowTick = static_cast<size_t>(-1);
  HANDLE block = nullptr;
  std::atomic<DWORD> threadId{0};
  std::atomic<int> priority{0};
  std::atomic<size_t> count{0};
  void OnPlayerClockTick(double ms) override {
    threadId = GetCurrentThreadId();
    priority = GetThreadPriority(GetCurrentThread());
    const size_t index = count++;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (elapsed.size() < keep) elapsed.push_back(ms);
    }
    if (index == slowTick && clock) clock->ticks += 40000;  // this tick takes 40 ms
    if (block) WaitForSingleObject(block, INFINITE);
  }
  std::vector<double> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return elapsed;
  }
};

template <class Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class CTimeFuncThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPlayerClockTickSink(&recorder); }
  void TearDown() override {
    SetPlayerClockTickSink(nullptr);
    CTimeFuncThread::SetClockSource(nullptr);
    CTimeFuncThread::SetWaitBoundsForTesting(0, 0);
  }
  Recorder recorder;
};

TEST_F(CTimeFuncThreadTest, CounterModeTicksEveryPeriodMinusMargin) {
  struct Case {
    bool timer, arms;
  };
  for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    FakeClock clock;
    clock.timer = c.timer;
    clock.timerArms = c.arms;
    Recorder local;
    local.clock = &clock;
    local.slowTick = 3;
    SetPlayerClockTickSink(&local);
    CTimeFuncThread::SetClockSource(&clock);
    CTimeFuncThread clockThread;
    ASSERT_TRUE(clockThread.Start());
    ASSERT_TRUE(Eventually([&] { return local.count.load() >= 10; }));
    EXPECT_TRUE(clockThread.Stop());
    EXPECT_EQ(clockThread.GetThread(), nullptr);
    const std::vector<double> e = local.Get();
    ASSERT_GE(e.size(), 8u);
    EXPECT_EQ(e[0], 0.0);  // the first tick reports about 0
    // A tick begins once the counter passed period - margin (21.875 ms):
    // after 22 waiting steps of 1 ms.
    EXPECT_EQ(e[1], 22.0);
    EXPECT_EQ(e[2], 22.0);
    EXPECT_EQ(e[3], 22.0);
    EXPECT_EQ(e[4], 40.0);  // after the slow tick at once, with the longer time
    EXPECT_EQ(e[5], 22.0);
    if (c.timer && c.arms) {
      EXPECT_GT(clock.steps.load(), 0);
    } else {
      EXPECT_GT(clock.sleeps.load(), 0);  // Sleep(1) stands in for the timer
    }
  }
}

TEST_F(CTimeFuncThreadTest, MultimediaTimerModeSkipsSleepAtTheWrap) {
  FakeClock clock;
  clock.counter = false;
  clock.ms = 0xFFFFFF00u;
  recorder.keep = 100000;
  CTimeFuncThread::SetClockSource(&clock);
  CTimeFuncThread clockThread;
  ASSERT_TRUE(clockThread.Start());
  ASSERT_TRUE(Eventually([&] { return clock.ms.load() < 0x80000000u && clock.ms.load() > 200; }));
  clockThread.Stop();
  const std::vector<double> e = recorder.Get();
  ASSERT_GT(e.size(), 10u);
  double total = 0;
  int unslept = 0;
  for (size_t i = 1; i < e.size(); ++i) {
    EXPECT_LE(e[i], 30.0) << "tick " << i;  // the difference is taken modulo 2^32
    total += e[i];
    if (e[i] < 25.0) ++unslept;
  }
  EXPECT_GT(unslept, 0);  // near 0xFFFFFFFF the sleep is skipped
  EXPECT_GT(total, 256.0);
}

TEST_F(CTimeFuncThreadTest, SystemClockRunsAtTimeCriticalPriority) {
  CTimeFuncThread clockThread;
  ASSERT_TRUE(clockThread.Start());
  EXPECT_FALSE(clockThread.Start());  // a clock runs already
  ASSERT_NE(clockThread.GetThread(), nullptr);
  EXPECT_EQ(clockThread.GetThread()->GetThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
  wchar_t name[32];
  ASSERT_TRUE(Eventually([&] { return recorder.count.load() >= 13; }));
  EXPECT_TRUE(COVThread::GetThreadName(recorder.threadId.load(), name, 32));
  EXPECT_STREQ(name, L"TimeFuncThread");
  EXPECT_EQ(recorder.priority.load(), THREAD_PRIORITY_TIME_CRITICAL);
  const auto stopStart = std::chrono::steady_clock::now();
  EXPECT_TRUE(clockThread.Stop());
  // A stop takes effect after the current tick and its waiting: about one period.
  EXPECT_LT(std::chrono::steady_clock::now() - stopStart, std::chrono::seconds(2));
  EXPECT_FALSE(clockThread.Stop());
  const std::vector<double> e = recorder.Get();
  double sum = 0;
  for (size_t i = 1; i < e.size(); ++i) {
    EXPECT_GE(e[i], 21.0) << "tick " << i;
    sum += e[i];
  }
  const double mean = sum / static_cast<double>(e.size() - 1);
  EXPECT_GT(mean, 21.0);
  EXPECT_LT(mean, 60.0);  // generous: the machine may be loaded
}

TEST_F(CTimeFuncThreadTest, ClockThatDoesNotStartIsAReportedFailure) {
  FakeClock clock;
  clock.blockFrequencyMs = 600;  // the thread reports far too late
  CTimeFuncThread::SetClockSource(&clock);
  CTimeFuncThread::SetWaitBoundsForTesting(100, 10000);
  CTimeFuncThread clockThread;
  EXPECT_FALSE(clockThread.Start());
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(clockThread.GetThread(), nullptr);  // stopped again
  EXPECT_EQ(recorder.count.load(), 0u);
  // A later start works.
  clock.blockFrequencyMs = 0;
  EXPECT_TRUE(clockThread.Start());
  EXPECT_TRUE(clockThread.Stop());
}

TEST_F(CTimeFuncThreadTest, StopThatTimesOutKeepsTheThreadObject) {
  FakeClock clock;
  HANDLE block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  recorder.block = block;
  CTimeFuncThread::SetClockSource(&clock);
  CTimeFuncThread::SetWaitBoundsForTesting(0, 100);
  CTimeFuncThread clockThread;
  ASSERT_TRUE(clockThread.Start());
  ASSERT_TRUE(Eventually([&] { return recorder.count.load() >= 1; }));
  EXPECT_TRUE(clockThread.Stop());
  COVJorvoThread* stuck = clockThread.GetThread();
  ASSERT_NE(stuck, nullptr);
  EXPECT_FALSE(clockThread.Start());  // keeps refusing
  SetEvent(block);
  ASSERT_EQ(WaitForSingleObject(stuck->m_hThread, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(clockThread.Stop());
  EXPECT_EQ(clockThread.GetThread(), nullptr);
  recorder.block = nullptr;
  CloseHandle(block);
}


// A tick that renders under the engine lock, after `gate` lets it on.
struct LockingSink : IPlayerClockTick {
  CRITICAL_SECTION* lock = nullptr;
  HANDLE gate = nullptr;
  std::atomic<int> entered{0}, done{0};
  void OnPlayerClockTick(double) override {
    ++entered;
    if (gate) WaitForSingleObject(gate, INFINITE);
    EnterCriticalSection(lock);
    LeaveCriticalSection(lock);
    ++done;
  }
};

TEST_F(CTimeFuncThreadTest, AShutDownThatDetachesTheSinkFirstEndsTheClockUnderTheLockItsTickTakes) {
  FakeClock clock;
  CRITICAL_SECTION engine;
  InitializeCriticalSection(&engine);
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LockingSink sink;
  sink.lock = &engine;
  sink.gate = gate;
  SetPlayerClockTickSink(&sink);
  CTimeFuncThread::SetClockSource(&clock);
  CTimeFuncThread::SetWaitBoundsForTesting(0, 20000);
  CTimeFuncThread clockThread;
  ASSERT_TRUE(clockThread.Start());
  // A tick is on its way into the engine.
  ASSERT_TRUE(Eventually([&] { return sink.entered.load() == 1; }));
  std::atomic<bool> detached{false};
  bool drained = false;
  IPlayerClockTick* previous = nullptr;
  std::thread shutDown([&] {
    previous = DetachPlayerClockTickSink(20000, &drained);
    detached = true;
  });
  // The detach waits for the tick that had begun.
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(detached.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SetEvent(gate);
  shutDown.join();
  EXPECT_TRUE(drained);
  EXPECT_EQ(previous, &sink);
  EXPECT_EQ(sink.done.load(), 1);
  // Under the lock the clock now ends at once; no tick reaches the sink.
  EnterCriticalSection(&engine);
  EXPECT_TRUE(clockThread.Stop());
  EXPECT_EQ(clockThread.GetThread(), nullptr);
  LeaveCriticalSection(&engine);
  EXPECT_EQ(sink.entered.load(), 1);
  CloseHandle(gate);
  DeleteCriticalSection(&engine);
}

TEST_F(CTimeFuncThreadTest, ATickWaitingForTheLockTheStopHoldsKeepsTheClockFromEnding) {
  // The order the detach exists for: stopped under the lock while a tick
  // waits for it, the clock cannot end within its bound.
  FakeClock clock;
  CRITICAL_SECTION engine;
  InitializeCriticalSection(&engine);
  LockingSink sink;
  sink.lock = &engine;
  SetPlayerClockTickSink(&sink);
  CTimeFuncThread::SetClockSource(&clock);
  CTimeFuncThread::SetWaitBoundsForTesting(0, 200);
  CTimeFuncThread clockThread;
  ASSERT_TRUE(clockThread.Start());
  ASSERT_TRUE(Eventually([&] { return sink.done.load() >= 1; }));
  EnterCriticalSection(&engine);
  // A tick inside the sink, waiting for the lock: one that came in just
  // before the lock was taken counts as well as the next one.
  ASSERT_TRUE(Eventually([&] { return sink.entered.load() > sink.done.load(); }));
  EXPECT_TRUE(clockThread.Stop());
  COVJorvoThread* stuck = clockThread.GetThread();
  EXPECT_NE(stuck, nullptr);
  // A detach bounded in time gives up on that tick and says so.
  bool drained = true;
  DetachPlayerClockTickSink(100, &drained);
  EXPECT_FALSE(drained);
  LeaveCriticalSection(&engine);
  if (stuck != nullptr) { ASSERT_EQ(WaitForSingleObject(stuck->m_hThread, 20000), WAIT_OBJECT_0); }
  EXPECT_TRUE(clockThread.Stop());
  EXPECT_EQ(clockThread.GetThread(), nullptr);
  DeleteCriticalSection(&engine);
}

}  // namespace
