/*
 * Runs the kernel layer's events, semaphores, mutexes and wait calls against Win32 rules: what a
 * wait consumes, who owns a mutex, which error a refused call sets. Single-threaded tests probe
 * state with zero-timeout waits, where a success also consumes an auto-reset event, a semaphore
 * count or a mutex level, so the order of the checks matters. Tests with helper threads use
 * events, short sleeps or a look at /proc to get a thread into its wait before signalling it. The
 * last test works in a child process and reports through its exit code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"

using namespace std::chrono_literals;

namespace {

// Owns one handle and closes it at the end of the scope; a null handle from a failed create is
// skipped. Pass it on as a HANDLE or by reference, since a copy would close the same handle a
// second time.
struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE value) : h(value) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
};

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of wall time can't disturb the bounds. The cast truncates:
// 149.9 ms counts as 149.
long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// True when thread `tid` of this process is asleep in the kernel.
bool ThreadSleeping(DWORD tid) {
  // Linux keeps one directory per thread here, named by the kernel's thread id. A thread that has
  // already ended has no file, which counts as not sleeping.
  std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return false;
  char buffer[512] = {};
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  // The thread name stands in parentheses and may itself contain spaces or a closing parenthesis,
  // so the last one is searched for. In "12 (a) b) S 1" the state letter is then found two
  // characters after it.
  const char* close = std::strrchr(buffer, ')');
  return close && close[1] == ' ' && close[2] == 'S';
}

// Waits until every thread in `tids` sleeps, twice in a row, i.e. has
// settled into its wait.
void WaitUntilAsleep(const std::vector<std::atomic<DWORD>>& tids) {
  // Gives up after 2000 passes of 10 ms, about 20 seconds, and returns normally even if the
  // threads never settled. A pass that finds one thread awake sets the count back to 0.
  int settled = 0;
  for (int i = 0; i < 2000 && settled < 2; ++i) {
    bool all = true;
    // An id of 0 means that the thread has not stored its id yet, so it can't be in its wait
    // either.
    for (const auto& t : tids) all = all && t.load() != 0 && ThreadSleeping(t.load());
    settled = all ? settled + 1 : 0;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

// ---- events

TEST(KernelEvents, AutoAndManualReset) {
  struct Case {
    BOOL manual;
    DWORD secondWait;  // after one satisfied wait
  } cases[] = {{FALSE, WAIT_TIMEOUT}, {TRUE, WAIT_OBJECT_0}};
  for (const Case& c : cases) {
    // The event starts signalled, so the first wait succeeds in both cases. That wait clears the
    // auto-reset event, while the manual one stays set until ResetEvent.
    Handle e(CreateEventW(nullptr, c.manual, TRUE, nullptr));
    ASSERT_NE(e.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0) << c.manual;
    EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait) << c.manual;
    ASSERT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << c.manual;
    ASSERT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0) << c.manual;
  }
}

TEST(KernelEvents, CreateEventExFlags) {
  Handle manualSet(CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET | CREATE_EVENT_INITIAL_SET, EVENT_ALL_ACCESS));
  EXPECT_EQ(WaitForSingleObject(manualSet, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manualSet, 0), WAIT_OBJECT_0);
  Handle autoClear(CreateEventExW(nullptr, nullptr, 0, EVENT_ALL_ACCESS));
  EXPECT_EQ(WaitForSingleObject(autoClear, 0), WAIT_TIMEOUT);
  // Clearing the last error first proves that the call under test set the code, not an earlier
  // one.
  SetLastError(0);
  // 0x100 is neither of the two creation flags used above, and an unknown flag bit must make
  // creation fail.
  EXPECT_EQ(CreateEventExW(nullptr, nullptr, 0x100, EVENT_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelEvents, SetEventWakesBlockedWaiter) {
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  // The starting value is not a result this wait can return, so finding it unchanged means the
  // waiter is still blocked.
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] { result = WaitForSingleObject(e, 20000); });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(result.load(), 0xDEADu);
  ASSERT_TRUE(SetEvent(e));
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  // The auto-reset event was consumed by the waiter.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

// PulseEvent sets and resets an event in one step, so only threads already waiting can profit: all
// three on a manual-reset event, one on an auto-reset event.
TEST(KernelEvents, PulseReleasesWaitingThreadsAndLeavesEventReset) {
  struct Case {
    BOOL manual;
    int released;  // of three waiters
  } cases[] = {{TRUE, 3}, {FALSE, 1}};
  for (const Case& c : cases) {
    Handle e(CreateEventW(nullptr, c.manual, FALSE, nullptr));
    // Pulsing with nobody waiting leaves nothing behind.
    ASSERT_TRUE(PulseEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);

    std::atomic<int> woken{0};
    std::vector<std::atomic<DWORD>> tids(3);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&, i] {
        // Stored before the wait begins, as WaitUntilAsleep needs a nonzero id to find the thread
        // in /proc.
        tids[i] = sonvera::win32::KernelThreadId();
        // The timeout lets waiters that the pulse did not release finish by themselves. In the
        // auto-reset case two of the three end this way, and the joins below depend on it.
        if (WaitForSingleObject(e, 1000) == WAIT_OBJECT_0) ++woken;
      });
    // A pulse sent before all three threads sleep would pass the late ones by and make the count
    // too low.
    WaitUntilAsleep(tids);
    ASSERT_TRUE(PulseEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "left signalled, manual=" << c.manual;
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), c.released) << "manual=" << c.manual;
  }
}

TEST(KernelEvents, BadHandles) {
  Handle sem(CreateSemaphoreW(nullptr, 1, 1, nullptr));
  // Three ways to be wrong: null, a live handle of another object type, and a value that was never
  // handed out.
  for (HANDLE h : {static_cast<HANDLE>(nullptr), sem.h, reinterpret_cast<HANDLE>(0x1234567)}) {
    SetLastError(0);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// ---- semaphores

TEST(KernelSemaphores, CreateRejectsBadCounts) {
  // In turn: a maximum of zero, a negative initial count, an initial count above the maximum, and
  // a negative maximum.
  struct Case {
    LONG initial, maximum;
  } bad[] = {{0, 0}, {-1, 5}, {6, 5}, {0, -3}};
  for (const Case& c : bad) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(KernelSemaphores, CountsAndLimit) {
  // The count runs from 2 down to 0 with two waits, then back to 3 with one release of 3, which
  // reports 0 as the previous count. One more would make 4, above the maximum of 3, so that
  // release is refused as a whole.
  Handle s(CreateSemaphoreW(nullptr, 2, 3, nullptr));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  ASSERT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  // Past the maximum: refused, count unchanged.
  previous = -1;
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  // A refused release must leave the caller's variable alone, so the -1 is still there.
  EXPECT_EQ(previous, -1);
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Draining the semaphore shows its true count after the refused releases.
  int taken = 0;
  while (WaitForSingleObject(s, 0) == WAIT_OBJECT_0) ++taken;
  EXPECT_EQ(taken, 3);
}

// ---- mutexes

TEST(KernelMutexes, RecursiveOwnershipAndNotOwner) {
  // Created already owned, so this thread is at depth 1 and needs three releases after the two
  // waits below.
  Handle m(CreateMutexW(nullptr, TRUE, nullptr));
  ASSERT_NE(m.h, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // depth 2
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // depth 3

  DWORD otherWait = 0, otherError = 0;
  BOOL otherRelease = TRUE;
  // Ownership belongs to a thread, not to the process: a second thread can neither take the mutex
  // nor release it, although it uses the same handle.
  std::thread other([&] {
    otherWait = WaitForSingleObject(m, 0);
    SetLastError(0);
    otherRelease = ReleaseMutex(m);
    otherError = GetLastError();
  });
  other.join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherError, ERROR_NOT_OWNER);

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReleaseMutex(m)) << i;
  // The fourth release finds depth 0, where even the former owner is no longer the owner.
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Releases what it took, or the mutex would count as abandoned when this thread ends.
  std::thread taker([&] { otherWait = WaitForSingleObject(m, 0); ReleaseMutex(m); });
  taker.join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
}

TEST(KernelMutexes, ThreadEndingWhileOwningAbandonsIt) {
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  // The thread ends without a release, which is what abandons the mutex.
  std::thread owner([&] { ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  owner.join();
  // An abandoned result still grants ownership, so a release has to follow just as after a normal
  // wait.
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED_0);
  // Abandonment is reported once; the new owner holds it normally.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(KernelMutexes, WaiterBlockedOnOwnedMutexGetsAbandoned) {
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  // Two manual-reset events fix the order: "owned" tells that the owner holds the mutex before the
  // waiter starts, and "finish" lets the owner end only once the waiter has had time to block.
  Handle owned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle finish(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread owner([&] {
    WaitForSingleObject(m, INFINITE);
    SetEvent(owned);
    WaitForSingleObject(finish, INFINITE);
  });
  ASSERT_EQ(WaitForSingleObject(owned, 10000), WAIT_OBJECT_0);
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] {
    result = WaitForSingleObject(m, 20000);
    // The abandoned wait made this thread the owner; without the release it would abandon the
    // mutex again on ending.
    if (result == WAIT_ABANDONED_0) ReleaseMutex(m);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(result.load(), 0xDEADu);
  SetEvent(finish);
  owner.join();
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_ABANDONED_0);
}

// ---- waiting

TEST(KernelWait, WaitAnyReturnsLowestSignalledIndex) {
  Handle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle b(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The only auto-reset event in the set, so it is the one that can show whether a wait consumed
  // something it did not return.
  Handle c(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE set[] = {a, b, c};
  struct Case {
    bool a, b, c;
    DWORD expected;
  } cases[] = {
      {false, false, false, WAIT_TIMEOUT},  {false, false, true, WAIT_OBJECT_0 + 2},
      {false, true, true, WAIT_OBJECT_0 + 1}, {true, true, true, WAIT_OBJECT_0},
      {true, false, true, WAIT_OBJECT_0},
  };
  for (const Case& k : cases) {
    // Manual-reset events keep their state from the previous case, so each case starts from three
    // cleared ones.
    ResetEvent(a), ResetEvent(b), ResetEvent(c);
    if (k.a) SetEvent(a);
    if (k.b) SetEvent(b);
    if (k.c) SetEvent(c);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), k.expected) << k.a << k.b << k.c;
    // Only the winner is consumed: the auto-reset event survives when it lost.
    if (k.c && k.expected != WAIT_OBJECT_0 + 2) {
      EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
    }
  }
}

TEST(KernelWait, WaitAllAcquiresNothingUntilEverythingIsSignalled) {
  Handle sem(CreateSemaphoreW(nullptr, 1, 1, nullptr));
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE set[] = {sem, e};
  // The semaphore is available but the event is not, so the wait-all has to time out with the
  // semaphore untouched.
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 30), WAIT_TIMEOUT);
  // The semaphore was not taken by the failed wait.
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
  ReleaseSemaphore(sem, 1, nullptr);
  SetEvent(e);
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 0), WAIT_OBJECT_0);
  // The successful wait-all took both objects, the semaphore's one count and the auto-reset event.
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(KernelWait, WaitAllForMutexAndSemaphore) {
  // A queue's consumer waits for its lock and an available item together.
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  // The item count goes 1, then 2 after the release below, then 1 once the wait-all takes an item.
  // The final release therefore reports 1 as the previous count.
  Handle items(CreateSemaphoreW(nullptr, 1, 10, nullptr));
  HANDLE set[] = {m, items};
  Handle owned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle finish(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread holder([&] {
    WaitForSingleObject(m, INFINITE);
    SetEvent(owned);
    WaitForSingleObject(finish, INFINITE);
    ReleaseMutex(m);
  });
  ASSERT_EQ(WaitForSingleObject(owned, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 30), WAIT_TIMEOUT);
  LONG previous = -1;
  ASSERT_TRUE(ReleaseSemaphore(items, 1, &previous));
  EXPECT_EQ(previous, 1);  // the failed wait took no item
  SetEvent(finish);
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 20000), WAIT_OBJECT_0);
  holder.join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseSemaphore(items, 1, &previous));
  EXPECT_EQ(previous, 1);
}

TEST(KernelWait, WaitAllIsAtomicBetweenCompetingThreads) {
  // Two threads wait for both of two auto-reset events; each round signals
  // both once. Exactly one thread may win a round; partial acquisition would
  // leave one event consumed by each and both threads stuck.
  Handle a(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle b(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle done(CreateSemaphoreW(nullptr, 0, 1000, nullptr));
  constexpr int kRounds = 200;
  std::atomic<int> wins{0};
  std::atomic<bool> stop{false};
  auto competitor = [&](bool reversed) {
    // The two threads list the events in opposite order, so an implementation that takes them one
    // by one would let each thread grab a different one.
    HANDLE set[2] = {reversed ? b.h : a.h, reversed ? a.h : b.h};
    while (!stop) {
      // The short timeout brings a competitor back to check "stop" when no round is left to win.
      if (WaitForMultipleObjects(2, set, TRUE, 50) == WAIT_OBJECT_0) {
        ++wins;
        ReleaseSemaphore(done, 1, nullptr);
      }
    }
  };
  std::thread t1(competitor, false), t2(competitor, true);
  for (int round = 0; round < kRounds; ++round) {
    // Signal one, give the competitors a moment to take it alone, then the other.
    SetEvent(a);
    if (round % 4 == 0) std::this_thread::yield();
    SetEvent(b);
    // The next round must not begin before this one is won: setting an event that is still set has
    // no effect, and the round would be lost.
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0) << "round " << round;
  }
  stop = true;
  t1.join();
  t2.join();
  EXPECT_EQ(wins.load(), kRounds);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST(KernelWait, BadArguments) {
  Handle e(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  // A wait-any may name the same handle repeatedly, so one event fills an array that is one entry
  // longer than the limit. The limit itself is still accepted.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, e.h);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
  struct Case {
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
      {0, many.data(), FALSE, ERROR_INVALID_PARAMETER},
      {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {2, many.data(), TRUE, ERROR_INVALID_PARAMETER},  // one object twice in a wait-all
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), c.error) << c.count;
  }
  // The first handle is signalled, yet the unknown second one makes the whole call fail: the set
  // is checked before any object is taken.
  HANDLE withBad[] = {e.h, reinterpret_cast<HANDLE>(0x7777)};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelWait, TimeoutWithinBounds) {
  Handle e(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 150), WAIT_TIMEOUT);
  long long elapsed = MsSince(start);
  // Slightly below 150 to allow for clock granularity; the upper bound is wide so that a busy
  // machine doesn't fail the test.
  EXPECT_GE(elapsed, 145);
  EXPECT_LT(elapsed, 5000);
}

TEST(KernelWait, SignalObjectAndWait) {
  Handle m(CreateMutexW(nullptr, TRUE, nullptr));
  Handle e(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  // Releases the mutex and consumes the auto-reset event, which starts signalled, in one call.
  EXPECT_EQ(SignalObjectAndWait(m, e, 0, FALSE), WAIT_OBJECT_0);
  // The mutex was released: another thread can take it.
  DWORD r = 0;
  std::thread t([&] { r = WaitForSingleObject(m, 0); ReleaseMutex(m); });
  t.join();
  EXPECT_EQ(r, WAIT_OBJECT_0);
  // Releasing a mutex we do not own fails the whole call.
  SetLastError(0);
  EXPECT_EQ(SignalObjectAndWait(m, e, 0, FALSE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(KernelWait, SignalObjectAndWaitCannotMissAPulse) {
  // The partner pulses the answer the moment it sees the request; a pulse
  // only reaches threads already waiting, so the signal and the start of
  // the wait must be one step.
  Handle request(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle answer(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    while (!stop) {
      if (WaitForSingleObject(request, 50) == WAIT_OBJECT_0) PulseEvent(answer);
    }
  });
  // A missed pulse would show here as a timeout after ten seconds, because the partner pulses once
  // per request.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(SignalObjectAndWait(request, answer, 10000, FALSE), WAIT_OBJECT_0) << i;
  stop = true;
  partner.join();
}

namespace {
// A Waitable of another part of the layer (as threads and processes are),
// signalled through the hub.
struct Flag : sonvera::win32::Waitable {
  // Changed under the hub mutex. Nothing clears it after a wait, so the object stays signalled
  // once set.
  bool set = false;
  bool IsSignaled(DWORD) override { return set; }
};
}  // namespace

TEST(KernelWait, ForeignWaitablesSignalThroughTheHub) {
  // The test keeps its own reference, as it has to change the flag after the handle is registered.
  auto flag = std::make_shared<Flag>();
  Handle h(sonvera::win32::RegisterHandle(flag));
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE set[] = {e, h};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_TIMEOUT);
  std::thread signaller([&] {
    std::this_thread::sleep_for(30ms);
    {
      // The inner scope drops the hub lock before NotifyWaiters is called. The flag has to change
      // first, so that a woken waiter sees it set.
      std::lock_guard<std::mutex> hub(sonvera::win32::WaitHubMutex());
      flag->set = true;
    }
    sonvera::win32::NotifyWaiters();
  });
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 20000), WAIT_OBJECT_0 + 1);
  signaller.join();
}

TEST(KernelWait, PseudoHandlesNeverSignal) {
  HANDLE self = sonvera::win32::CurrentThreadPseudoHandle();
  EXPECT_EQ(WaitForSingleObject(self, 10), WAIT_TIMEOUT);
}

namespace {

// Globals, because a function registered with atexit takes no arguments.
HANDLE g_exitMutexes[2] = {nullptr, nullptr};
int g_exitTakes = 0;

// Runs after the exiting thread's thread-locals are gone: settings written at
// exit take and release mutexes, nested, many times. Blocks of the freed
// list's size are taken first with a pattern: the allocator hands the freed
// blocks out again, so a write through the gone list shows in one of them.
void TakeMutexesAtExit() {
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 64; ++i) {
    auto* block = static_cast<unsigned char*>(std::malloc(32));
    std::memset(block, 0xA5, 32);
    blocks.push_back(block);
  }
  for (int round = 0; round < 64; ++round) {
    // Each failure has its own exit code, so the child's status names the step that went wrong.
    // The mutexes are released in the reverse order of taking them.
    if (WaitForSingleObject(g_exitMutexes[0], 0) != WAIT_OBJECT_0) std::_Exit(3);
    if (WaitForSingleObject(g_exitMutexes[1], 0) != WAIT_OBJECT_0) std::_Exit(4);
    ++g_exitTakes;
    if (!ReleaseMutex(g_exitMutexes[1]) || !ReleaseMutex(g_exitMutexes[0])) std::_Exit(5);
  }
  for (unsigned char* block : blocks)
    for (int i = 0; i < 32; ++i)
      if (block[i] != 0xA5) std::_Exit(8);
  // Ends the process at once and replaces the status 7 passed to std::exit. A child that ends with
  // 7 therefore never got through this handler.
  std::_Exit(g_exitTakes == 64 ? 0 : 6);
}

}  // namespace

// std::exit destroys the calling thread's thread-local objects before it runs atexit handlers, so
// the handler meets mutex code whose per-thread data is already gone.
TEST(KernelMutexes, MutexesTakenInExitHandlersAfterTheThreadsLocalsWent) {
  // In this style the child runs the test binary afresh up to the death test instead of continuing
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_exitMutexes[0] = CreateMutexW(nullptr, FALSE, nullptr);
        g_exitMutexes[1] = CreateMutexW(nullptr, FALSE, L"KernelMutexesAtExit");
        // The thread's list of owned mutexes exists and has room before exit.
        WaitForSingleObject(g_exitMutexes[0], 0);
        ReleaseMutex(g_exitMutexes[0]);
        std::atexit(&TakeMutexesAtExit);
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}
