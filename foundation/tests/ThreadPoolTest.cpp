/*
 * Tests a pool of worker threads that runs posted calls by task, level and priority. A call is
 * posted through Invoke1 with a CTask, which limits how many of its calls run at once and sets
 * whether they run in arrival order or newest first. Most tests hold a worker inside a blocking
 * call, post more calls while it is held, then release it and compare the order, counts or
 * priorities recorded. Calls keep pointers to targets and tasks local to the test, so a test shuts
 * the pool down before these go out of scope.
 */
#include "foundation/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"

using AsyncWorking::CInvokeOptions;
using AsyncWorking::CTask;
using AsyncWorking::CThreadPool;

namespace {

// For states that signal no event. The condition is tested before the deadline, so it is tried at
// least once, and a failure shows as false after the given seconds instead of a hanging test.
template <class Pred>
bool Eventually(Pred pred, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A manual-reset event: once set it stays set, so it does not matter whether Set or WaitFor comes
// first, and any number of waiters get through. The time limit turns a lost call into a failed
// check.
struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
  void Set() { SetEvent(h); }
  bool WaitFor(DWORD ms = 20000) { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }
};

// The target of the posted calls: records the order in which ids run, can
// hold a call until released, and watches how many run at once per task.
struct Target {
  std::mutex mutex;
  std::vector<int> order;
  Event release;
  Event started;
  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  // Starts at a value that none of the expected priorities has, so a call that did not run cannot
  // pass for one that ran at the right priority.
  std::atomic<int> seenPriority{0x7fff};

  void Record(int id, COvAPCInvokation*) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(id);
  }
  // The priority and the id are stored before started is set, so a test that has waited for
  // started can read both. The lock is given up before the wait, or other calls and Order would be
  // stuck until the release.
  void Block(int id, COvAPCInvokation*) {
    seenPriority = GetThreadPriority(GetCurrentThread());
    {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(id);
    }
    started.Set();
    release.WaitFor();
  }
  void Concurrent(int, COvAPCInvokation*) {
    const int now = ++running;
    int seen = maxRunning.load();
    while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::yield();
    --running;
  }
  // Returns a copy made under the lock, because workers may still be adding ids.
  std::vector<int> Order() {
    std::lock_guard<std::mutex> lock(mutex);
    return order;
  }
};

class ThreadPoolTest : public ::testing::Test {
 protected:
  // Takes a reference of the fixture's own, which TearDown or EndPool gives back.
  CThreadPool* MakePool(LONG maxRunning) {
    pool = new CThreadPool(maxRunning);
    pool->AddRef();
    return pool;
  }
  // Runs after the test's locals are gone, so this shutdown is a last resort for the pool and no
  // replacement for the one in the test. Shutting down again a pool that has already ended gives
  // true.
  void TearDown() override {
    if (pool != nullptr) {
      EXPECT_TRUE(pool->Shutdown(20000));
      pool->Release();
    }
  }
  // Shuts the pool down and lets it go, for a test of several pools in turn;
  // false (the pool kept for TearDown) when its workers did not end.
  bool EndPool() {
    if (!pool->Shutdown(20000)) return false;
    pool->Release();
    pool = nullptr;
    return true;
  }
  // With out given, the caller receives the call with a reference of its own and has to release
  // it, even when the post fails.
  bool Post(Target& target, void (Target::*member)(int, COvAPCInvokation*), int id, CTask& task,
            COvAPCInvokation** out = nullptr) {
    return pool->Invoke1(&target, member, id, CInvokeOptions(&task), out);
  }
  CThreadPool* pool = nullptr;
};

TEST_F(ThreadPoolTest, ThousandsOfCallsFromSeveralThreadsRunExactlyOnceUnderPauseAndResume) {
  MakePool(4);
  LONG shared = 0;
  // The third argument is the limit of calls running at once, repeated in limits below; the fourth
  // is a running count that several tasks may share. Tasks 3 and 4 share one, so together they may
  // run 2 calls, not 2 each.
  CTask tasks[] = {
      {0, 0, 2, nullptr, true, 0},  {1, 1, 1, nullptr, false, 0}, {2, 2, 3, nullptr, true, 0},
      {2, 0, 2, &shared, true, 7},  {2, 0, 2, &shared, false, 8}, {0, 0, 2, nullptr, true, 0},
  };
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2500;
  // Built at its full size at once, because atomics can be neither copied nor moved when a vector
  // grows.
  std::vector<std::atomic<int>> runs(kThreads * kPerThread);
  struct Counter {
    std::vector<std::atomic<int>>* runs;
    std::atomic<int> perTask[6] = {};
    std::atomic<int> maxPerTask[6] = {};
    std::atomic<int> sharedNow{0}, sharedMax{0};
    void Run(int id, COvAPCInvokation*) {
      // Must match the choice of task where the calls are posted: call 2503 belongs to task 1,
      // since 2503 % 6 is 1.
      const int t = id % 6;
      const int now = ++perTask[t];
      int seen = maxPerTask[t].load();
      // Keeps the highest count seen. A failed exchange loads the current maximum into seen, so
      // the loop ends either with this value stored or with a higher one already there.
      while (now > seen && !maxPerTask[t].compare_exchange_weak(seen, now)) {
      }
      int s = 0;
      if (t == 3 || t == 4) {
        s = ++sharedNow;
        int m = sharedMax.load();
        while (s > m && !sharedMax.compare_exchange_weak(m, s)) {
        }
      }
      (*runs)[id]++;
      if (t == 3 || t == 4) --sharedNow;
      --perTask[t];
    }
  } counter;
  counter.runs = &runs;

  std::atomic<bool> posting{true};
  // Stops and restarts the pool about once a millisecond while calls are being posted, so posts
  // arrive in all its states. The 200 bounds the wait for running calls.
  std::thread pauser([&] {
    while (posting) {
      pool->ApplyActivityLevel(0, 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pool->ApplyActivityLevel(2, 0);
    }
  });
  std::vector<std::thread> posters;
  for (int p = 0; p < kThreads; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kPerThread; ++i) {
        // Gives each poster a range of its own: poster 1 covers 2500 to 4999. Over all posters the
        // ids run from 0 to 19999, one for each element of runs.
        const int id = p * kPerThread + i;
        ASSERT_TRUE(pool->Invoke1(&counter, &Counter::Run, id, CInvokeOptions(&tasks[id % 6])));
      }
    });
  }
  for (auto& t : posters) t.join();
  // The pauser has to be gone before Resume, or it could pause the pool once more and the shutdown
  // would wait for calls that are being held.
  posting = false;
  pauser.join();
  pool->Resume();
  ASSERT_TRUE(pool->Shutdown(30000));
  // The shutdown has succeeded, so no worker is running any more and the counters are final. A
  // value of 0 would be a lost call, 2 one that ran twice.
  for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "call " << i;
  EXPECT_EQ(pool->GetPending(), 0);
  const int limits[] = {2, 1, 3, 2, 2, 2};
  for (int t = 0; t < 6; ++t) EXPECT_LE(counter.maxPerTask[t].load(), limits[t]) << "task " << t;
  EXPECT_LE(counter.sharedMax.load(), 2);
  EXPECT_EQ(shared, 0);
  for (CTask& task : tasks) EXPECT_EQ(task.GetRunning(), 0);
}

// Bursts from several threads while the workers keep going idle between
// them: every call runs without a shutdown or another post to push it (a
// post that takes no lock while all workers are awake must not leave its
// call behind a worker that is just going to sleep).
TEST_F(ThreadPoolTest, BurstsRunCompletelyWhileWorkersGoIdleBetweenThem) {
  MakePool(2);
  CTask tasks[] = {{2, 2, 2, nullptr, true, 0}, {2, 2, 1, nullptr, true, 0}, {1, 1, 2, nullptr, false, 0}};
  struct Counter {
    std::atomic<int> done{0};
    void Run(int, COvAPCInvokation*) { ++done; }
  } counter;
  constexpr int kThreads = 3;
  constexpr int kPerBurst = 40;
  constexpr int kBursts = 150;
  for (int burst = 0; burst < kBursts; ++burst) {
    std::vector<std::thread> posters;
    for (int p = 0; p < kThreads; ++p)
      posters.emplace_back([&, p] {
        // Each poster starts with a different task, so the three tasks get calls from several
        // threads at the same time.
        for (int i = 0; i < kPerBurst; ++i)
          ASSERT_TRUE(pool->Invoke1(&counter, &Counter::Run, i, CInvokeOptions(&tasks[(p + i) % 3])));
      });
    for (auto& t : posters) t.join();
    // The total over all bursts so far, as the counter is not reset: 120 after the first and 18000
    // after the last.
    const int expected = (burst + 1) * kThreads * kPerBurst;
    // Waits without posting anything, so a call left behind stays behind and the test fails here
    // instead of being rescued by the next burst.
    ASSERT_TRUE(Eventually([&] { return counter.done.load() == expected; })) << "burst " << burst << ": "
                                                                              << counter.done.load() << " of "
                                                                              << expected;
    // Now and then long enough for both workers to go idle.
    if (burst % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(pool->GetPending(), 0);
}

// Many workers coming back from short calls at once ask the lock's holder
// for their next calls: the calls handed over keep their task's order and
// limit, run at their level's priority and run exactly once.
TEST_F(ThreadPoolTest, ShortCallsOfABusyPoolKeepOrderLimitsAndPriorities) {
  MakePool(8);
  // ordered has a limit of 1, so its calls cannot overlap and their arrival order can be checked.
  // wide and idle may fill all 8 workers, while narrow stops at 3.
  CTask ordered(2, 2, 1, nullptr, true, 0), wide(2, 2, 8, nullptr, true, 0), narrow(1, 1, 3, nullptr, true, 0),
      idle(0, 0, 8, nullptr, true, 0);
  constexpr int kCalls = 20000;
  struct Counter {
    std::mutex mutex;
    std::vector<int> ordered;
    std::atomic<int> narrowNow{0}, narrowMax{0}, runs{0}, wrongPriority{0};
    void Ordered(int id, COvAPCInvokation*) {
      Check(THREAD_PRIORITY_BELOW_NORMAL);
      std::lock_guard<std::mutex> lock(mutex);
      ordered.push_back(id);
    }
    void Wide(int, COvAPCInvokation*) { Check(THREAD_PRIORITY_BELOW_NORMAL); }
    void Idle(int, COvAPCInvokation*) { Check(THREAD_PRIORITY_IDLE); }
    void Narrow(int, COvAPCInvokation*) {
      Check(THREAD_PRIORITY_LOWEST);
      const int now = ++narrowNow;
      int seen = narrowMax.load();
      while (now > seen && !narrowMax.compare_exchange_weak(seen, now)) {
      }
      --narrowNow;
    }
    // Runs on the worker's thread and reads that thread's own priority. Mismatches are counted and
    // checked once at the end.
    void Check(int priority) {
      if (GetThreadPriority(GetCurrentThread()) != priority) ++wrongPriority;
      ++runs;
    }
  } counter;
  // Even numbers go to the idle task and odd ones to the narrow task, 10000 each, while the main
  // thread posts to the other two.
  std::thread other([&] {
    for (int i = 0; i < kCalls; ++i) {
      ASSERT_TRUE(pool->Invoke1(&counter, i % 2 ? &Counter::Narrow : &Counter::Idle, i,
                                CInvokeOptions(i % 2 ? &narrow : &idle)));
    }
  });
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_TRUE(pool->Invoke1(&counter, &Counter::Wide, i, CInvokeOptions(&wide)));
    if (i % 4 == 0) {
      // Posted from this thread alone, so the expected order is certain: i of 0, 4, 8 gives ids 0,
      // 1, 2, up to 4999.
      ASSERT_TRUE(pool->Invoke1(&counter, &Counter::Ordered, i / 4, CInvokeOptions(&ordered)));
    }
  }
  other.join();
  ASSERT_TRUE(pool->Shutdown(30000));
  // 20000 calls from the other thread, 20000 wide ones and 5000 ordered ones make 45000.
  EXPECT_EQ(counter.runs.load(), 2 * kCalls + kCalls / 4);
  EXPECT_EQ(counter.wrongPriority.load(), 0);
  EXPECT_LE(counter.narrowMax.load(), 3);
  ASSERT_EQ(counter.ordered.size(), static_cast<size_t>(kCalls / 4));
  for (int i = 0; i < kCalls / 4; ++i) ASSERT_EQ(counter.ordered[static_cast<size_t>(i)], i);
  for (CTask* task : {&ordered, &wide, &narrow, &idle}) EXPECT_EQ(task->GetRunning(), 0);
}

TEST_F(ThreadPoolTest, NewestFirstAndArrivalOrder) {
  for (bool arrival : {false, true}) {
    MakePool(2);
    Target target;
    CTask task(0, 0, 1, nullptr, arrival, 0);
    // The task's limit is 1, so this held call keeps 2 and 3 queued although the pool could run
    // two calls. Both are waiting before the release, which leaves the choice between them to the
    // task's order alone.
    ASSERT_TRUE(Post(target, &Target::Block, 1, task));
    ASSERT_TRUE(target.started.WaitFor());
    ASSERT_TRUE(Post(target, &Target::Record, 2, task));
    ASSERT_TRUE(Post(target, &Target::Record, 3, task));
    target.release.Set();
    // Must succeed before the loop body ends, because the queued calls point to the target and the
    // task of this round.
    ASSERT_TRUE(EndPool());
    EXPECT_EQ(target.Order(), arrival ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 3, 2}));
  }
}

// The held call keeps the only worker busy until all four calls are queued. a and b have equal
// first two arguments and so share a ring, which gives one call of each in turn: 11, 21, 12, 22
// instead of 11, 12, 21, 22.
TEST_F(ThreadPoolTest, TasksOfOneRingTakeTurns) {
  MakePool(1);
  Target target;
  CTask blocker(0, 0, 1, nullptr, true, 0);
  CTask a(0, 1, 1, nullptr, true, 0), b(0, 1, 1, nullptr, true, 0);
  ASSERT_TRUE(Post(target, &Target::Block, 0, blocker));
  ASSERT_TRUE(target.started.WaitFor());
  for (int id : {11, 12}) ASSERT_TRUE(Post(target, &Target::Record, id, a));
  for (int id : {21, 22}) ASSERT_TRUE(Post(target, &Target::Record, id, b));
  target.release.Set();
  ASSERT_TRUE(pool->Shutdown(20000));
  EXPECT_EQ(target.Order(), (std::vector<int>{0, 11, 21, 12, 22}));
  EXPECT_EQ(pool->GetThreadCount(), 1);
}

// A new worker's first call runs at its level's priority, whatever level
// that is, and so does a call of level 2 after one of another level.
TEST_F(ThreadPoolTest, ANewWorkersFirstCallRunsAtItsLevelsPriority) {
  struct Case {
    int level;
    int priority;
  };
  for (const Case& c : {Case{2, THREAD_PRIORITY_BELOW_NORMAL}, Case{1, THREAD_PRIORITY_LOWEST},
                        Case{0, THREAD_PRIORITY_IDLE}}) {
    SCOPED_TRACE(c.level);
    // A fresh pool for each case, so that the first call meets a worker that has not run anything
    // yet.
    MakePool(1);
    Target first, after;
    CTask task(c.level, c.level, 1, nullptr, true, 0), level2(2, 2, 1, nullptr, true, 0);
    ASSERT_TRUE(Post(first, &Target::Block, 0, task));
    ASSERT_TRUE(first.started.WaitFor());
    EXPECT_EQ(first.seenPriority.load(), c.priority);
    first.release.Set();
    // With level 0 as the first call, the priority has to rise from idle to below normal for this
    // one; a priority left over from the call before would show here.
    ASSERT_TRUE(Post(after, &Target::Block, 1, level2));
    ASSERT_TRUE(after.started.WaitFor());
    EXPECT_EQ(after.seenPriority.load(), THREAD_PRIORITY_BELOW_NORMAL);
    after.release.Set();
    ASSERT_TRUE(EndPool());
  }
}

// The two low calls fill the maximum of 2, so the level 2 call stays queued although its level is
// higher. Once low0 ends, one running call is left and the queued one may start.
TEST_F(ThreadPoolTest, HigherLevelWaitsWhileLowerLevelsFillTheMaximum) {
  MakePool(2);
  Target low0, low1, high, first;
  CTask level0(0, 0, 1, nullptr, true, 0), level1(1, 1, 1, nullptr, true, 0), level2(2, 0, 1, nullptr, true, 0);
  CTask firstRing(-1, 0, 1, nullptr, true, 0);
  ASSERT_TRUE(Post(low0, &Target::Block, 0, level0));
  ASSERT_TRUE(Post(low1, &Target::Block, 1, level1));
  ASSERT_TRUE(low0.started.WaitFor());
  ASSERT_TRUE(low1.started.WaitFor());
  EXPECT_EQ(low0.seenPriority.load(), THREAD_PRIORITY_IDLE);
  EXPECT_EQ(low1.seenPriority.load(), THREAD_PRIORITY_LOWEST);
  ASSERT_TRUE(Post(high, &Target::Block, 2, level2));
  // A call whose ring becomes the first of the map gets a worker even now;
  // that worker then finds level 2 barred by the two running calls.
  ASSERT_TRUE(Post(first, &Target::Block, 3, firstRing));
  // Set before the call is known to have started, so that the call passes straight through and its
  // worker goes on to look for more work.
  first.release.Set();
  ASSERT_TRUE(first.started.WaitFor());
  EXPECT_EQ(pool->GetThreadCount(), 3);
  // The call just let through may still be ending; waiting until low0 alone counts at level 0
  // makes the checks below independent of that.
  ASSERT_TRUE(Eventually([&] { return pool->GetRunningAtLevel(0) == 1; }));
  // Can show only that the call did not start within 100 ms; the pending count of 1 confirms that
  // it is still queued.
  EXPECT_FALSE(high.started.WaitFor(100));
  EXPECT_EQ(pool->GetPending(), 1);
  low0.release.Set();  // level 0 frees a slot: level 2 may run now
  EXPECT_TRUE(high.started.WaitFor());
  high.release.Set();
  low1.release.Set();
  EXPECT_TRUE(pool->Shutdown(20000));  // before the tasks and targets go
}

TEST_F(ThreadPoolTest, OneProcessorRunsOneCallAtATime) {
  MakePool(1);
  EXPECT_EQ(pool->GetMaxRunning(), 1);
  Target one, two;
  // Two separate tasks, so the task limits do not hold the second call back; only the pool's
  // maximum of 1 does.
  CTask t1(0, 0, 1, nullptr, true, 0), t2(0, 0, 1, nullptr, true, 1);
  ASSERT_TRUE(Post(one, &Target::Block, 1, t1));
  ASSERT_TRUE(one.started.WaitFor());
  ASSERT_TRUE(Post(two, &Target::Block, 2, t2));
  EXPECT_FALSE(two.started.WaitFor(100));
  one.release.Set();
  EXPECT_TRUE(two.started.WaitFor());
  two.release.Set();
  EXPECT_TRUE(pool->Shutdown(20000));
}

TEST_F(ThreadPoolTest, WithdrawRemovesQueuedCallsOnly) {
  MakePool(2);
  Target target, other;
  CTask task(0, 0, 1, nullptr, true, 0);
  ASSERT_TRUE(Post(target, &Target::Block, 0, task));
  ASSERT_TRUE(target.started.WaitFor());
  for (int id : {1, 2, 3}) ASSERT_TRUE(Post(target, &Target::Record, id, task));
  ASSERT_TRUE(Post(other, &Target::Record, 9, task));
  // Calls are picked by their target: the three queued for target go, while the one for other
  // stays and makes up the pending count of 1. The call already running is not counted and runs to
  // its end. A second try finds nothing and gives 0.
  EXPECT_EQ(pool->Withdraw(&target), 3);
  EXPECT_EQ(pool->Withdraw(&target), 0);
  EXPECT_EQ(pool->GetPending(), 1);
  target.release.Set();
  ASSERT_TRUE(pool->Shutdown(20000));
  EXPECT_EQ(target.Order(), (std::vector<int>{0}));
  EXPECT_EQ(other.Order(), (std::vector<int>{9}));
}

TEST_F(ThreadPoolTest, PostAfterShutdownFailsAndFreesTheCall) {
  MakePool(2);
  Target target;
  CTask task(0, 0, 1, nullptr, true, 0);
  EXPECT_TRUE(pool->Shutdown(1000));
  EXPECT_TRUE(pool->IsShuttingDown());
  COvAPCInvokation* call = nullptr;
  EXPECT_FALSE(Post(target, &Target::Record, 1, task, &call));
  // The call is handed out although the post failed, and the pool has kept no reference, so the
  // Release below is the one that frees it.
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->GetRefCount(), 1);  // only ours is left
  call->Release();
  EXPECT_TRUE(target.Order().empty());
}

TEST_F(ThreadPoolTest, PauseWaitsForRunningCallsAndHoldsNewOnes) {
  MakePool(2);
  // Pause waits for the workers to report; with none started yet it gives false after the 100 ms.
  EXPECT_FALSE(pool->Pause(100));  // no worker can report
  pool->Resume();
  Target target;
  CTask task(0, 0, 2, nullptr, true, 0);
  ASSERT_TRUE(Post(target, &Target::Block, 1, task));
  ASSERT_TRUE(target.started.WaitFor());
  EXPECT_FALSE(pool->ApplyActivityLevel(0, 50));  // the running call holds its worker
  target.release.Set();
  EXPECT_TRUE(pool->Pause(20000));
  ASSERT_TRUE(Post(target, &Target::Record, 2, task));
  // Nothing is running and the task allows 2 calls, so it can be only the pause that keeps this
  // one queued.
  EXPECT_EQ(pool->GetPending(), 1);
  EXPECT_TRUE(pool->ApplyActivityLevel(1, 0));
  ASSERT_TRUE(Eventually([&] { return target.Order().size() == 2; }));
  // A level beyond those used above is accepted too.
  EXPECT_TRUE(pool->ApplyActivityLevel(7, 0));
  EXPECT_TRUE(pool->Shutdown(20000));
}

TEST_F(ThreadPoolTest, WaitForQueuedCallAndForRunningCall) {
  MakePool(1);
  Target target;
  CTask task(0, 0, 1, nullptr, true, 0);
  COvAPCInvokation* running = nullptr;
  COvAPCInvokation* queued = nullptr;
  ASSERT_TRUE(Post(target, &Target::Block, 1, task, &running));
  ASSERT_TRUE(target.started.WaitFor());
  ASSERT_TRUE(Post(target, &Target::Record, 2, task, &queued));
  // A running call has no finished state: the wait polls and says false.
  EXPECT_FALSE(pool->Wait(running, 20));
  // A queued call gets an event; the wait ends once the call has run.
  std::atomic<int> waited{-1};
  std::thread waiter([&] { waited = pool->Wait(queued, 20000) ? 1 : 0; });
  // The event appears when someone begins to wait, so once it is there the waiter has reached the
  // call. Releasing earlier could let the call finish before the wait had begun.
  ASSERT_TRUE(Eventually([&] { return queued->GetWaitEvent() != nullptr; }));
  // A second wait on the same call may time out without disturbing the first, which still ends
  // with true.
  EXPECT_FALSE(pool->Wait(queued, 10));  // still queued: times out
  target.release.Set();
  waiter.join();
  EXPECT_EQ(waited.load(), 1);
  EXPECT_EQ(target.Order(), (std::vector<int>{1, 2}));
  // The event goes back to the cache only with the last holder of the call.
  ASSERT_TRUE(pool->Shutdown(20000));
  // Read while we still hold the call, because the Release below frees it. After the shutdown ours
  // is the last reference, so the event returns to the cache, and GetEvent must hand out that same
  // handle.
  HANDLE event = queued->GetWaitEvent();
  queued->Release();
  running->Release();
  EXPECT_EQ(pool->GetEvent(), event);
}

TEST_F(ThreadPoolTest, ShutdownLetsQueuedCallsFinishAndEndsWorkers) {
  MakePool(3);
  std::atomic<int> done{0};
  struct Slow {
    std::atomic<int>* done;
    void Run(int, COvAPCInvokation*) {
      Sleep(2);
      ++*done;
    }
  } slow{&done};
  CTask task(1, 1, 3, nullptr, true, 0);
  // 60 calls of 2 ms on 3 workers take about 40 ms, so many are still queued when the shutdown
  // begins. The count of 60 shows that they are run, not dropped.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(pool->Invoke1(&slow, &Slow::Run, i, CInvokeOptions(&task)));
  EXPECT_TRUE(pool->ShutdownWithDialog());
  EXPECT_EQ(done.load(), 60);
  EXPECT_FALSE(pool->Invoke1(&slow, &Slow::Run, 0, CInvokeOptions(&task)));
}

TEST_F(ThreadPoolTest, ShutdownTimesOutWhileACallHangs) {
  MakePool(1);
  Target target;
  CTask task(0, 0, 1, nullptr, true, 0);
  ASSERT_TRUE(Post(target, &Target::Block, 1, task));
  ASSERT_TRUE(target.started.WaitFor());
  // A shutdown that times out gives false and can be called again: after the release the second
  // call sees the worker end.
  EXPECT_FALSE(pool->Shutdown(30));
  target.release.Set();
  EXPECT_TRUE(pool->Shutdown(20000));
}

// Adds its kind to a counter, so one run with 5 leaves 5 and two would leave 10. Both results lie
// outside the object, because the test reads them after the object is gone.
struct Job : CAsyncWorking {
  std::atomic<int>* kinds;
  std::atomic<bool>* gone;
  Job(std::atomic<int>* kinds, std::atomic<bool>* gone) : kinds(kinds), gone(gone) {}
  ~Job() override { *gone = true; }
  void DoWork(TAsyncWorkTask kind) override { *kinds += kind; }
};

TEST_F(ThreadPoolTest, AsyncWorkingRunsOnceAndReleases) {
  MakePool(2);
  std::atomic<int> kinds{0};
  std::atomic<bool> gone{false};
  auto* job = new Job(&kinds, &gone);
  job->AddRef();
  EXPECT_TRUE(job->Start(5, pool));
  job->Release();  // the posted call keeps it alive
  ASSERT_TRUE(Eventually([&] { return gone.load(); }));
  EXPECT_EQ(kinds.load(), 5);

  ASSERT_TRUE(pool->Shutdown(20000));
  // Set back because the first job left it true; the second job uses the same flag.
  gone = false;
  auto* late = new Job(&kinds, &gone);
  late->AddRef();
  EXPECT_FALSE(late->Start(1, pool));
  EXPECT_FALSE(gone.load());  // Start dropped only its own reference
  // The test's reference is now the last one, so the object is destroyed here and not before.
  late->Release();
  EXPECT_TRUE(gone.load());
}

TEST(ThreadPoolSingletonTest, OneProcessWidePool) {
  CThreadPool* a = CThreadPool::GetInstance();
  EXPECT_EQ(CThreadPool::GetInstance(), a);
  EXPECT_GE(a->GetMaxRunning(), 1);
  EXPECT_EQ(AsyncWorking::PriorityOfLevel(0), THREAD_PRIORITY_IDLE);
  EXPECT_EQ(AsyncWorking::PriorityOfLevel(1), THREAD_PRIORITY_LOWEST);
  EXPECT_EQ(AsyncWorking::PriorityOfLevel(2), THREAD_PRIORITY_BELOW_NORMAL);
  // A level outside 0 to 2 gets the lowest priority, idle.
  EXPECT_EQ(AsyncWorking::PriorityOfLevel(9), THREAD_PRIORITY_IDLE);
}

}  // namespace

namespace {

// Counts references without freeing anything, since it is a member of FakeProgress. The count
// starts at 0, so 0 at the end means that every AddRef had its Release.
struct FakeElement : AsyncWorking::IProgressElement {
  std::atomic<LONG> refs{0};
  std::mutex mutex;
  std::vector<float> shown;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  void SetPercentage(float p) override {
    // Reports come from the posting thread as well as from the worker.
    std::lock_guard<std::mutex> lock(mutex);
    shown.push_back(p);
  }
};
struct FakeProgress : AsyncWorking::IProgressManager {
  FakeElement element;
  AsyncWorking::IProgressFeedback* feedback = nullptr;
  int removed = 0;
  void AddElement(AsyncWorking::IProgressElement*& e, AsyncWorking::IProgressFeedback* f) override {
    // The task passes its own pointer by reference, and one that is already set means the element
    // was added before. Otherwise the task receives a counted reference, and the feedback is kept
    // so that the test can play the part of the user.
    if (e != nullptr) return;
    element.AddRef();
    e = &element;
    feedback = f;
  }
  void RemoveElement(AsyncWorking::IProgressElement*) override { ++removed; }
};

TEST_F(ThreadPoolTest, TaskWithProgressReportsAndCancels) {
  FakeProgress progress;
  AsyncWorking::SetProgressManager(&progress);
  MakePool(1);
  auto* task = new AsyncWorking::CTaskWithProgress(0, 0, 1, nullptr, true, 0);
  task->AddRef();
  Target target;
  ASSERT_TRUE(pool->Invoke1(&target, &Target::Block, 1, CInvokeOptions(task)));
  // Makes sure the first call has been taken before the next is posted, or the order of the
  // reported percentages would depend on timing.
  ASSERT_TRUE(target.started.WaitFor());
  ASSERT_TRUE(pool->Invoke1(&target, &Target::Record, 2, CInvokeOptions(task)));
  ASSERT_TRUE(pool->Invoke1(&target, &Target::Record, 3, CInvokeOptions(task)));
  ASSERT_NE(progress.feedback, nullptr);
  EXPECT_FALSE(task->IsCancelled());
  // Cancelling just sets a flag on the task: the two queued calls still run, and 3 of 3 are
  // counted as done.
  progress.feedback->OnCancel();
  EXPECT_TRUE(task->IsCancelled());
  target.release.Set();
  ASSERT_TRUE(pool->Shutdown(20000));
  EXPECT_EQ(task->GetPosted(), 3u);
  EXPECT_EQ(task->GetDone(), 3u);
  {
    std::lock_guard<std::mutex> lock(progress.element.mutex);
    // posted 1 (0%), taken 1 (100%), posted 2 (50%), posted 3 (33%), taken 2 (66%), taken 3 (100%).
    EXPECT_EQ(progress.element.shown, (std::vector<float>{0, 100, 50, 33, 66, 100}));
  }
  task->Release();  // the rings let go already: this frees the task
  EXPECT_EQ(progress.removed, 1);
  EXPECT_EQ(progress.element.refs.load(), 0);
  // The manager is local to this test, so the process-wide pointer to it is taken back before it
  // goes.
  AsyncWorking::SetProgressManager(nullptr);
}

}  // namespace
