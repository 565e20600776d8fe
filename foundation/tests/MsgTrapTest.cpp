/*
 * Exercises CMsgTrap, which replaces a window's procedure with its own and asks a receiver window
 * whether each trapped message may go on. A fake window layer keeps the procedures in a map, so a
 * test can dispatch a message, see what the receiver was told and see whether the original
 * procedure got it. The fixture installs this layer before a test and removes it afterwards; a
 * trap created in a test body is destroyed in between, while its windows can still be restored.
 * Distinct return values (5, -7 and 1) show which path answered.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/MsgTrap.h"
#include "platform/win32/base/Errors.h"

using namespace OvOSAL;

namespace {

constexpr UINT kNotify = 1372;  // the file-information pages' notification
constexpr UINT kKeyDown = 0x0100;
constexpr UINT kChar = 0x0102;

// The handles are plain numbers, such as 0x1001 for Window(1). They serve as map keys and are not
// dereferenced by the fake.
HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + n)); }

// A minimal window table standing in for the window layer: each window has
// a procedure; the receiver's answer is programmable.
struct FakeWindowing : IMsgTrapWindowing {
  std::map<HWND, WNDPROC> procedures;
  std::vector<CMsgTrap::TrapRecord> notified;
  // Zero tells the trap to swallow the message; the tests use 1 and 3 as answers that let it
  // through.
  LRESULT answer = 1;
  HWND receiver = Window(99);

  // Like the Win32 call it stands for, it returns the replaced procedure, or null with the last
  // error set when the window is unknown. The trap needs the returned value to chain to and to
  // restore later.
  WNDPROC SetWindowProcedure(HWND window, WNDPROC procedure) override {
    auto it = procedures.find(window);
    if (it == procedures.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    WNDPROC previous = it->second;
    it->second = procedure;
    return previous;
  }
  LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return procedure(window, message, wParam, lParam);
  }
  LRESULT DefWindowProcedure(HWND, UINT, WPARAM, LPARAM) override { return -7; }
  LRESULT SendMessageTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    EXPECT_EQ(window, receiver);
    EXPECT_EQ(message, kNotify);
    EXPECT_EQ(wParam, 0u);
    // The record is copied because lParam is a pointer that need not stay valid after the send
    // returns.
    notified.push_back(*reinterpret_cast<CMsgTrap::TrapRecord*>(lParam));
    return answer;
  }
  // Calls whatever procedure the table holds at that moment, trapped or original. A window without
  // an entry makes at() throw.
  LRESULT Dispatch(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return procedures.at(window)(window, message, wParam, lParam);
  }
};

FakeWindowing* g_fake = nullptr;
std::vector<std::pair<HWND, UINT>> g_seen;  // what the original procedures got

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM, LPARAM) {
  g_seen.emplace_back(window, message);
  return 5;
}

struct MsgTrapFixture : ::testing::Test {
  FakeWindowing fake;
  void SetUp() override {
    // The log is global, so entries from an earlier test would otherwise upset the size checks.
    g_seen.clear();
    for (int i = 1; i <= 3; ++i) fake.procedures[Window(i)] = &EditProc;
    g_fake = &fake;
    SetMsgTrapWindowing(&fake);
  }
  void TearDown() override {
    SetMsgTrapWindowing(nullptr);
    g_fake = nullptr;
  }
};

}  // namespace

TEST_F(MsgTrapFixture, ReceiverAnsweringZeroSwallowsTheKey) {
  CMsgTrap trap;
  trap.SetReceiver(fake.receiver, kNotify);
  ASSERT_TRUE(trap.Attach(Window(1)));
  fake.answer = 0;
  // The 1 comes from the trap itself; had the edit procedure run, the result would be 5 and g_seen
  // would have an entry.
  EXPECT_EQ(fake.Dispatch(Window(1), kKeyDown, 'A', 77), 1);
  EXPECT_TRUE(g_seen.empty());
  ASSERT_EQ(fake.notified.size(), 1u);
  EXPECT_EQ(fake.notified[0].hwnd, Window(1));
  EXPECT_EQ(fake.notified[0].message, kKeyDown);
  EXPECT_EQ(fake.notified[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(fake.notified[0].lParam, 77);

  fake.answer = 1;
  EXPECT_EQ(fake.Dispatch(Window(1), kChar, 'B'), 5);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].second, kChar);
}

TEST_F(MsgTrapFixture, WithoutReceiverMessagesPassUnseen) {
  CMsgTrap trap;
  ASSERT_TRUE(trap.Attach(Window(2)));
  EXPECT_EQ(fake.Dispatch(Window(2), kKeyDown), 5);
  EXPECT_TRUE(fake.notified.empty());
  EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(MsgTrapFixture, DestroyingATrapRestoresAllThreeProcedures) {
  // The count is static and shared by the traps of the process, so the test compares it with its
  // starting value.
  const int before = CMsgTrap::GetTrappedCount();
  {
    CMsgTrap trap;
    trap.SetReceiver(fake.receiver, kNotify);
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(trap.Attach(Window(i)));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(fake.procedures[Window(i)], &CMsgTrap::TrapWndProc);
    EXPECT_EQ(CMsgTrap::GetTrappedCount(), before + 3);
    // Restoring this window will fail in the fake, yet its entry must still leave the count, as
    // the last check shows.
    fake.procedures.erase(Window(3));  // destroyed before the trap: a stale entry
  }
  EXPECT_EQ(fake.procedures[Window(1)], &EditProc);
  EXPECT_EQ(fake.procedures[Window(2)], &EditProc);
  EXPECT_EQ(CMsgTrap::GetTrappedCount(), before);
}

TEST_F(MsgTrapFixture, TwoTrapsKeepTheirOwnWindows) {
  auto* first = new CMsgTrap;
  CMsgTrap second;
  first->Attach(Window(1));
  second.Attach(Window(2));
  delete first;
  EXPECT_EQ(fake.procedures[Window(1)], &EditProc);
  EXPECT_EQ(fake.procedures[Window(2)], &CMsgTrap::TrapWndProc);
}

TEST_F(MsgTrapFixture, AttachingTwiceNeverChainsTheTrapToItself) {
  CMsgTrap trap;
  trap.Attach(Window(1));
  trap.Attach(Window(1));
  // If the second Attach had stored TrapWndProc as the original procedure, this dispatch would
  // call itself without end.
  EXPECT_EQ(fake.Dispatch(Window(1), kChar), 5);  // reaches the edit, no endless recursion
}

TEST_F(MsgTrapFixture, UnknownWindowsAndNullHandlesAreNotTrapped) {
  CMsgTrap trap;
  const int before = CMsgTrap::GetTrappedCount();
  EXPECT_FALSE(trap.Attach(nullptr));
  EXPECT_FALSE(trap.Attach(Window(50)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(CMsgTrap::GetTrappedCount(), before);
  // A window not in the table gets the default procedure.
  EXPECT_EQ(CMsgTrap::TrapWndProc(Window(51), kChar, 0, 0), -7);
}

TEST_F(MsgTrapFixture, PreTranslateMessageAsksTheReceiver) {
  CMsgTrap trap;
  CMsgTrap::TrapRecord record{Window(1), kKeyDown, 13, 0};
  EXPECT_FALSE(trap.PreTranslateMessage(&record));  // no receiver yet
  trap.SetReceiver(fake.receiver, kNotify);
  // A zero answer makes PreTranslateMessage return TRUE, meaning the message is dealt with; the 3
  // below shows that a nonzero answer other than 1 also lets it pass.
  fake.answer = 0;
  EXPECT_TRUE(trap.PreTranslateMessage(&record));
  fake.answer = 3;
  EXPECT_FALSE(trap.PreTranslateMessage(&record));
}

TEST(MsgTrap, WithoutAWindowLayerNothingIsTrapped) {
  SetMsgTrapWindowing(nullptr);
  CMsgTrap trap;
  EXPECT_FALSE(trap.Attach(Window(1)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}
