// Multimedia timers that signal events instead of calling back. Built only
// when the kernel objects are part of the build.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/Time.h"

namespace {

// With the TIME_CALLBACK_EVENT flags the callback argument carries an event handle, so the cast
// only satisfies the parameter type and nothing is called through it.
LPTIMECALLBACK AsCallback(HANDLE event) { return reinterpret_cast<LPTIMECALLBACK>(event); }

TEST(SystemEventTimer, PeriodicTimerSetsAnAutoResetEventRepeatedly) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  MMRESULT id = timeSetEvent(20, 0, AsCallback(event), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  auto start = std::chrono::steady_clock::now();
  // The event resets itself after each successful wait, so five waits need five separate expiries.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0) << "expiry " << i;
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Five periods of 20 ms make 100 ms; 25 ms of leeway leaves at least 75.
  EXPECT_GE(elapsed, std::chrono::milliseconds(5 * 20 - 25));
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // An expiry just before the kill may have left the event set, so it is cleared before testing
  // for silence. The 100 ms wait spans five periods.
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 100), WAIT_TIMEOUT) << "a killed timer signals no more";
  CloseHandle(event);
}

TEST(SystemEventTimer, OneShotSetsAManualResetEventOnce) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  MMRESULT id = timeSetEvent(30, 0, AsCallback(event), 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "manual reset: stays set";
  CloseHandle(event);
}

TEST(SystemEventTimer, PulseReleasesAWaiterAndLeavesTheEventReset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  MMRESULT id = timeSetEvent(30, 0, AsCallback(event), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_PULSE);
  ASSERT_NE(id, 0u);
  // A pulse releases only threads already waiting. The timer is periodic, so a pulse that comes
  // before the wait begins is followed by another.
  EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(SystemEventTimer, NonEventHandleIsRefused) {
  EXPECT_EQ(timeSetEvent(10, 0, AsCallback(reinterpret_cast<HANDLE>(0x5550)), 0, TIME_CALLBACK_EVENT_SET), 0u);
}

}  // namespace
