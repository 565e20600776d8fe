/*
 * Checks waitable timers through real waits: due times, periods, cancelling, re-arming, rejected
 * arguments and sharing by name. The tests arm a timer with a relative or absolute due time from
 * the two helpers, then wait on its handle and compare the elapsed steady-clock time with loose
 * bounds. Lower bounds sit a little under the nominal time, and upper bounds leave room for a busy
 * machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/tests/ChildProcess.h"

using namespace std::chrono_literals;

namespace {

// Closes its handle at the end of the scope. It must not be copied, or the same handle would be
// closed twice.
struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE value) : h(value) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
};

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

LARGE_INTEGER RelativeMs(LONGLONG ms) {
  LARGE_INTEGER due;
  // A negative due time is relative and counts in units of 100 ns: 120 ms becomes -1200000.
  due.QuadPart = -ms * 10000;
  return due;
}

// Now plus `ms` as an absolute FILETIME value.
LARGE_INTEGER AbsoluteInMs(LONGLONG ms) {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  LARGE_INTEGER due;
  // FILETIME counts 100 ns units from 1601 and the Unix clock counts from 1970; the constant is
  // the distance between them. Seconds, nanoseconds and milliseconds are scaled to the same unit
  // before adding.
  due.QuadPart = 116444736000000000LL + wall.tv_sec * 10000000LL + wall.tv_nsec / 100 + ms * 10000;
  return due;
}

}  // namespace

TEST(KernelTimers, RelativeAndAbsoluteDueTimes) {
  struct Case {
    const char* what;
    LARGE_INTEGER (*due)(LONGLONG);
  } cases[] = {{"relative", RelativeMs}, {"absolute", AbsoluteInMs}};
  for (const Case& c : cases) {
    Handle t(CreateWaitableTimerW(nullptr, TRUE, nullptr));
    auto start = Clock::now();
    LARGE_INTEGER due = c.due(120);
    ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE)) << c.what;
    // Rules out a timer that is signalled as soon as it is armed, which the longer wait below
    // could not tell apart.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT) << c.what;
    EXPECT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0) << c.what;
    long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 110) << c.what;
    EXPECT_LT(elapsed, 10000) << c.what;
    // A notification timer stays signalled.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << c.what;
  }
}

TEST(KernelTimers, SynchronizationTimerReleasesOneWait) {
  Handle t(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  // Zero milliseconds gives a due time of 0, which has already passed, so the timer fires at once.
  LARGE_INTEGER past = RelativeMs(0);
  ASSERT_TRUE(SetWaitableTimer(t, &past, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  // The first wait consumed the signal and there is no period, so nothing sets the timer again.
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
}

TEST(KernelTimers, PeriodicTimerSignalsEveryPeriod) {
  Handle t(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  LARGE_INTEGER due = RelativeMs(40);
  auto start = Clock::now();
  ASSERT_TRUE(SetWaitableTimer(t, &due, 40, nullptr, nullptr, FALSE));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0) << i;
  long long elapsed = MsSince(start);
  // Five expiries: the first at 40 ms, then every 40 ms.
  EXPECT_GE(elapsed, 190);
  EXPECT_LT(elapsed, 15000);
  ASSERT_TRUE(CancelWaitableTimer(t));
  // Three periods go by without a signal, so cancelling has stopped the repetition too.
  EXPECT_EQ(WaitForSingleObject(t, 120), WAIT_TIMEOUT);
}

TEST(KernelTimers, CancelKeepsStateAndSetResetsIt) {
  Handle t(CreateWaitableTimerW(nullptr, TRUE, nullptr));
  LARGE_INTEGER soon = RelativeMs(1);
  ASSERT_TRUE(SetWaitableTimer(t, &soon, 0, nullptr, nullptr, FALSE));
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(CancelWaitableTimer(t));
  // Cancelling only stops a pending expiry; a manual-reset timer that has already fired stays
  // signalled.
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
  // Far enough ahead that it can't fire during the test, so the timeout below shows that arming
  // cleared the old signal.
  LARGE_INTEGER later = RelativeMs(60000);
  ASSERT_TRUE(SetWaitableTimer(t, &later, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(CancelWaitableTimer(t));
}

TEST(KernelTimers, WaitingThreadSeesTimerArmedAfterItStarted) {
  Handle t(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  DWORD result = 0;
  std::thread waiter([&] { result = WaitForSingleObject(t, 20000); });
  // Gives the waiter time to block while the timer is still unarmed. Arming it must then reach a
  // wait that began without any due time.
  std::this_thread::sleep_for(30ms);
  LARGE_INTEGER due = RelativeMs(30);
  auto start = Clock::now();
  ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_LT(MsSince(start), 10000);
}

TEST(KernelTimers, UnsupportedAndBadArguments) {
  Handle t(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  LARGE_INTEGER due = RelativeMs(10);
  SetLastError(0);
  // A negative period is refused, while 0 means a single expiry.
  EXPECT_FALSE(SetWaitableTimer(t, &due, -1, nullptr, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // The arguments are otherwise valid, so the completion routine alone causes the refusal.
  EXPECT_FALSE(SetWaitableTimer(t, &due, 0, [](LPVOID, DWORD, DWORD) {}, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Resume is accepted but reported as unsupported, as without power management.
  SetLastError(0);
  EXPECT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // A valid handle, but of an event, must be refused like an unknown one.
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  SetLastError(0);
  EXPECT_FALSE(SetWaitableTimer(e, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelTimers, NamedTimerIsShared) {
  std::wstring name = kernel_test::UniqueName(L"KernelTimerNamed");
  Handle a(CreateWaitableTimerW(nullptr, TRUE, name.c_str()));
  Handle b(OpenWaitableTimerW(TIMER_ALL_ACCESS, FALSE, name.c_str()));
  ASSERT_NE(b.h, nullptr);
  LARGE_INTEGER due = RelativeMs(20);
  // Armed through one handle and awaited through the other, which works only if both refer to the
  // same timer.
  ASSERT_TRUE(SetWaitableTimer(a, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(b, 20000), WAIT_OBJECT_0);
}
