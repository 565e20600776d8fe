// Message queues: sent and posted messages across threads, retrieval
// order and filters, WM_PAINT and WM_TIMER generation, timers, quitting,
// nested loops and waiting together with kernel objects.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32::user::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Fixture for tests that run on the thread that owns the windows. Pump dispatches what is still
// queued and ClearLog empties the shared message log, so a test does not see messages left by an
// earlier one.
class UserQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    Pump();
    ClearLog();
  }
  void TearDown() override {
    // Newest first, so a child made after its parent is destroyed before it. The IsWindow check
    // skips windows that a test has destroyed itself.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
  }
  // The window belongs to the calling thread, so its messages arrive in that thread's queue. A
  // failed creation returns null and is not remembered for TearDown.
  HWND Make(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr) {
    HWND h = CreateWindowExW(0, RecordingClass(), L"q", style, 10, 10, 200, 100, parent, nullptr, nullptr, nullptr);
    if (h) made_.push_back(h);
    return h;
  }
  std::vector<HWND> made_;
};

// A thread with its own window that runs a message loop until WM_QUIT.
class WindowThread {
 public:
  // Returns once the window exists and its procedure is in place. The thread is started in the
  // constructor body, after the member initializers have run, so ready_, hwnd_ and tid_ cannot be
  // reset behind the new thread's back.
  explicit WindowThread(WNDPROC proc) {
    thread_ = std::thread([this, proc] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"SonveraQueueTestThread";
      RegisterClassExW(&wc);  // once per process; later calls fail harmlessly
      hwnd_ = CreateWindowExW(0, L"SonveraQueueTestThread", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
      // The class is registered once per process but tests pass different procedures, so the
      // procedure is set per window. Messages sent during creation therefore go to DefWindowProcW
      // and not to proc.
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
      tid_ = GetWindowThreadProcessId(hwnd_, nullptr);
      // Must come last: hwnd_ and tid_ are plain fields, and this atomic store is what makes them
      // visible to the constructor's waiting thread.
      ready_ = true;
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      // DestroyWindow works only from the thread that owns the window, so this happens here and
      // not in the destructor.
      DestroyWindow(hwnd_);
    });
    while (!ready_) std::this_thread::yield();
  }
  ~WindowThread() {
    // WM_QUIT makes GetMessageW return 0 and ends the loop. The join also waits for a window
    // procedure that is still running, such as one sleeping in PingProc.
    PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

// WM_USER: answers by sending WM_USER+1 back to the caller's window first.
LRESULT PingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    HWND back = reinterpret_cast<HWND>(lParam);
    // The original sender is still blocked in its own SendMessageW at this point and has to run
    // this nested message while it waits. The added 1000 shows that the result passed through both
    // calls.
    LRESULT r = SendMessageW(back, WM_USER + 1, wParam, 0);
    return r + 1000;
  }
  // wParam is the time to stay busy in milliseconds, and the fixed 42 lets the sender tell a real
  // answer from an untouched result.
  if (msg == WM_USER + 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(wParam)));
    return 42;
  }
  if (msg == WM_USER + 3) return static_cast<LRESULT>(GetCurrentThreadId());
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UserQueue, SendToOtherThreadRunsThereAndReturnsResult) {
  WindowThread other(PingProc);
  EXPECT_EQ(static_cast<DWORD>(SendMessageW(other.hwnd(), WM_USER + 3, 0, 0)), other.tid());
  EXPECT_NE(other.tid(), GetCurrentThreadId());
}

TEST_F(UserQueue, ThreadsSendingToEachOtherDoNotDeadlock) {
  WindowThread other(PingProc);
  HWND mine = Make();
  ClearLog();
  // Our window answers WM_USER+1 with wParam*2; the other thread's
  // procedure sends it to us while our SendMessage waits for it.
  auto start = Clock::now();
  // wParam 21 travels on in the nested WM_USER+1, and lParam tells PingProc which window to send
  // it to. Both sends are open at once: this thread waits for the other, which waits for this one.
  LRESULT r = SendMessageW(other.hwnd(), WM_USER, 21, reinterpret_cast<LPARAM>(mine));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // RecordingProc passes WM_USER+1 to DefWindowProc: 0, plus the 1000.
  EXPECT_EQ(r, 1000);
  EXPECT_EQ(Names(Messages(mine, {})), "USER+1");
}

TEST_F(UserQueue, BothThreadsSendAtOnce) {
  // Two threads with windows each send to the other many times at once.
  std::atomic<int> done{0};
  HWND windows[2] = {};
  std::atomic<int> ready{0};
  auto body = [&](int me) {
    windows[me] = CreateWindowExW(0, RecordingClass(), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The handle is stored before the counter goes up, so once ready is 2 both entries of windows
    // can be read by either thread.
    ++ready;
    while (ready < 2) std::this_thread::yield();
    // Each thread is sender and receiver at once: while it waits for its own result it must also
    // answer the other's sends. RecordingProc handles these messages here, not PingProc, so the 0
    // in wParam has no meaning.
    for (int i = 0; i < 200; ++i) SendMessageW(windows[1 - me], WM_USER + 2, 0, 0);
    ++done;
    // Keep answering until the other side is through too.
    MSG m;
    while (done < 2) PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    // Reached only when done is 2, so neither thread still has a send under way to this window.
    DestroyWindow(windows[me]);
  };
  auto start = Clock::now();
  std::thread a(body, 0), b(body, 1);
  a.join();
  b.join();
  EXPECT_EQ(done, 2);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

TEST_F(UserQueue, SendMessageTimeoutGivesUpOnBusyReceiver) {
  WindowThread other(PingProc);
  // A value the receiver does not return, so the check for 7 below shows that a timed-out call
  // leaves the result alone.
  DWORD_PTR result = 7;
  auto start = Clock::now();
  SetLastError(0);
  // The receiver sleeps 2 s inside the procedure; we wait 100 ms.
  EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 2, 2000, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Staying under the receiver's 2000 ms sleep proves that the call gave up instead of waiting for
  // the procedure to finish.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(result, 7u);
  // A long enough timeout gets the answer.
  EXPECT_NE(SendMessageTimeoutW(other.hwnd(), WM_USER + 2, 1, 0, SMTO_BLOCK, 10000, &result), 0);
  // The receiver may still be asleep from the first message when the second is sent, so the 10000
  // ms limit has to cover the rest of those 2 s as well as the 1 ms sleep.
  EXPECT_EQ(result, 42u);
}

TEST_F(UserQueue, SendNotifyDoesNotWaitAndSameThreadIsDirect) {
  HWND h = Make();
  ClearLog();
  ASSERT_TRUE(SendNotifyMessageW(h, WM_USER, 1, 2));
  EXPECT_EQ(Names(Messages(h)), "USER");  // same thread: called at once
  // WM_SETTEXT carries a pointer that would have to outlive the call, so functions that do not
  // wait for the receiver refuse it, even for a window of the same thread.
  EXPECT_FALSE(SendNotifyMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
}

TEST_F(UserQueue, SentMessagesGoBeforePostedOnesAndPostedKeepOrder) {
  HWND h = Make();
  ClearLog();
  PostMessageW(h, WM_USER, 1, 0);
  PostMessageW(h, WM_USER, 2, 0);
  // This thread stays blocked until the test thread next retrieves messages, so the join has to
  // come after the GetMessageW calls.
  std::thread t([&] { SendMessageW(h, WM_USER + 1, 3, 0); });
  // Wait until the send is queued: GetQueueStatus shows it.
  for (int i = 0; i < 5000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(m.wParam, 1u);
  // The sent message was handled inside GetMessageW, before the posted one came back.
  EXPECT_EQ(Names(Messages(h)), "USER+1");
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 2u);
  t.join();
}

TEST_F(UserQueue, PeekFiltersAndNoRemove) {
  HWND a = Make(), b = Make();
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(b, WM_USER + 1, 2, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 3, 0);
  MSG m;
  // One peek and its expected outcome. A min and max of 0 mean no range filter. When several
  // messages match, the oldest is expected: the last case matches all three and finds wParam 1.
  struct Case {
    HWND hwnd;
    UINT min, max;
    bool found;
    WPARAM wParam;
  };
  const Case cases[] = {
      {b, 0, 0, true, 2},
      {a, WM_USER + 1, WM_USER + 2, false, 0},
      {reinterpret_cast<HWND>(-1), 0, 0, true, 3},  // thread messages only
      {nullptr, WM_USER + 1, WM_USER + 1, true, 2},
      {nullptr, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    BOOL got = PeekMessageW(&m, c.hwnd, c.min, c.max, PM_NOREMOVE);
    EXPECT_EQ(got != FALSE, c.found) << c.min;
    if (got) {
      EXPECT_EQ(m.wParam, c.wParam) << c.min;
    }
  }
  // PM_NOREMOVE left all three in place.
  int count = 0;
  while (PeekMessageW(&m, nullptr, WM_USER, WM_USER + 2, PM_REMOVE)) ++count;
  EXPECT_EQ(count, 3);
  // A filter handle that names no window is an error, reported through GetLastError, and not just
  // a search that finds nothing.
  EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(0x7777), 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserQueue, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND h = Make();
  // Sets a quit state on the thread instead of queueing a message, which is why the WM_USER posted
  // after it is still retrieved first.
  PostQuitMessage(5);
  PostMessageW(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  // A range filter does not hold WM_QUIT back.
  EXPECT_EQ(GetMessageW(&m, nullptr, WM_USER + 5, WM_USER + 6), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 5u);
  // WM_QUIT is delivered once: retrieving it clears the quit state, so the queue is empty again.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserQueue, PaintAndTimerOnlyWhenNothingElseWaits) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  // USER_TIMER_MINIMUM is 10 ms, so the 30 ms sleep below leaves the timer overdue before the
  // first peek.
  ASSERT_TRUE(SetTimer(h, 1, USER_TIMER_MINIMUM, nullptr));
  InvalidateRect(h, nullptr, FALSE);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the timer is due
  PostMessageW(h, WM_USER, 0, 0);
  MSG m;
  std::vector<UINT> order;
  // Limited to three messages because the timer keeps firing and could go on producing WM_TIMER.
  for (int i = 0; i < 3 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    order.push_back(m.message);
    // Without this dispatch the window would stay invalid and the third peek would return WM_PAINT
    // again instead of WM_TIMER.
    DispatchMessageW(&m);  // the default WM_PAINT validates
  }
  EXPECT_EQ(Names(order), "USER PAINT TIMER");
  // WM_PAINT is not removed by PeekMessage: it stays until validated.
  InvalidateRect(h, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  // The same peek succeeds twice in spite of PM_REMOVE, since the message is generated from the
  // update region and nothing has validated it yet.
  ASSERT_TRUE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  KillTimer(h, 1);
}

TEST_F(UserQueue, UpdateRegionBookkeeping) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  RECT r;
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  // The rectangles do not touch, so the update region holds two pieces while GetUpdateRect reports
  // their bounds: left 10 and bottom 20 come from a, top 5 and right 40 from b.
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &b, FALSE);
  ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 20);
  // Takes a out of the region and leaves b alone, so the left edge moves from 10 to 30.
  ValidateRect(h, &a);
  ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(r.left, 30);
  ClearLog();
  PAINTSTRUCT ps;
  // Puts a back with the erase flag set, so BeginPaint sees the full bounds again and has a
  // background to erase.
  InvalidateRect(h, &a, TRUE);
  HDC dc = BeginPaint(h, &ps);
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), h);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 40);
  // No class brush: WM_ERASEBKGND was sent and declined, so fErase says "still to do".
  EXPECT_TRUE(ps.fErase);
  EXPECT_EQ(Names(Messages(h)), "ERASEBKGND");
  EndPaint(h, &ps);
  // BeginPaint has validated the region, so nothing is left to paint.
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  // A hidden window has no update region.
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  // UpdateWindow sends WM_PAINT straight away.
  ShowWindow(h, SW_SHOWNA);
  // Drops the messages caused by showing the window, so that the log holds just what UpdateWindow
  // sends.
  ClearLog();
  UpdateWindow(h);
  // The braces name messages to leave out of the comparison, which leaves the WM_PAINT itself.
  EXPECT_EQ(Messages(h, {WM_NCPAINT, WM_ERASEBKGND}), std::vector<UINT>{WM_PAINT});
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
}

std::atomic<int> g_timerProcCalls{0};
void CountingTimerProc(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++g_timerProcCalls;
}

TEST_F(UserQueue, TimersRepeatUntilKilledAndCallTheirProc) {
  HWND h = Make();
  // A window timer keeps the ID it is given. With a null window, as in the next call, the passed
  // ID is not used and the system returns a new one, which KillTimer needs later.
  ASSERT_EQ(SetTimer(h, 77, 20, nullptr), 77u);
  UINT_PTR thread = SetTimer(nullptr, 0, 20, CountingTimerProc);
  ASSERT_NE(thread, 0u);
  g_timerProcCalls = 0;
  int windowTicks = 0;
  auto until = Clock::now() + std::chrono::seconds(20);
  MSG m;
  // Both timers must fire three times. Window ticks are counted from the retrieved messages, the
  // thread timer from its procedure. At 20 ms each this is normally quick, and the 20 s limit
  // stops a loop in which one of them stays silent.
  while ((windowTicks < 3 || g_timerProcCalls < 3) && Clock::now() < until) {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    if (m.message == WM_TIMER && m.hwnd == h) {
      EXPECT_EQ(m.wParam, 77u);
      ++windowTicks;
    }
    // A timer without a window posts WM_TIMER with a null hwnd. DispatchMessageW finds the
    // procedure in lParam and calls it, which raises the counter.
    if (m.message == WM_TIMER && !m.hwnd) {
      EXPECT_EQ(m.wParam, thread);
    }
    DispatchMessageW(&m);
  }
  EXPECT_GE(windowTicks, 3);
  EXPECT_GE(g_timerProcCalls.load(), 3);
  EXPECT_TRUE(KillTimer(h, 77));
  EXPECT_TRUE(KillTimer(nullptr, thread));
  EXPECT_FALSE(KillTimer(h, 77));
  // Three periods of the killed 20 ms timers, long enough for a surviving one to show up in the
  // peek.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  // Destroying a window ends its timers.
  HWND d = Make();
  SetTimer(d, 1, 10, nullptr);
  DestroyWindow(d);
  // Again three periods, this time of the 10 ms timer that should have ended with its window.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// A modal loop: WM_USER runs its own GetMessage loop until WM_USER+1 ends it.
bool g_modalDone = false;
// Messages retrieved by the inner loop, noted before dispatch, so the one that ends the loop is
// included. Plain globals are enough because everything runs on the test thread.
std::vector<UINT> g_modalSeen;
LRESULT ModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    g_modalDone = false;
    MSG m;
    // The flag is tested before the next retrieval. Once WM_USER+1 has been dispatched, the loop
    // ends without taking another message from the queue.
    while (!g_modalDone && GetMessageW(&m, nullptr, 0, 0) > 0) {
      g_modalSeen.push_back(m.message);
      DispatchMessageW(&m);
    }
    return 1;
  }
  if (msg == WM_USER + 1) {
    g_modalDone = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UserQueue, ModalLoopRunsNestedAndEndsOnItsFlag) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ModalProc;
  wc.lpszClassName = L"SonveraModalTest";
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, L"SonveraModalTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Created without Make because it needs ModalProc as its procedure, so it is added by hand for
  // TearDown to destroy.
  made_.push_back(h);
  g_modalSeen.clear();
  PostMessageW(h, WM_USER, 0, 0);
  PostMessageW(h, WM_USER + 5, 0, 0);
  PostMessageW(h, WM_USER + 1, 0, 0);  // ends the inner loop
  PostMessageW(h, WM_USER + 6, 0, 0);  // left for the outer loop
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  // The whole inner loop runs inside this one call. The 1 is what ModalProc returns when its loop
  // has ended.
  EXPECT_EQ(DispatchMessageW(&m), 1);
  // WM_USER is 1024, so WM_USER+5 appears as the bare number 1029. WM_USER+6 is absent because the
  // inner loop stopped before reaching it.
  EXPECT_EQ(Names(g_modalSeen), "1029 USER+1");
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 6));
}

TEST_F(UserQueue, MsgWaitForMultipleObjectsSeesEventsAndMessages) {
  // Manual reset and initially not signaled: a successful wait leaves it set, so it must be reset
  // by hand before the message waits.
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Pump();
  // Nothing: times out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 50, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  // The event.
  std::thread t([ev] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(ev);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
  t.join();
  // If the event stayed set, the next wait would report it at once instead of the posted message.
  ResetEvent(ev);
  // A posted message from another thread.
  DWORD tid = GetCurrentThreadId();
  std::thread p([tid] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessageW(tid, WM_USER, 0, 0);
  });
  // A wait satisfied by queue input returns the index just past the handles, here 1 for one
  // handle.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  p.join();
  // Already seen by the wait but not retrieved: only MWMO_INPUTAVAILABLE counts it.
  MSG m;
  // The range matches nothing, so the posted WM_USER stays queued, but the peek marks it as old
  // input. That is why the first wait below times out and the second, which accepts input already
  // there, returns at once.
  PeekMessageW(&m, nullptr, WM_USER + 100, WM_USER + 100, PM_NOREMOVE);  // looks at the queue
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &ev, 30, QS_POSTMESSAGE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &ev, 30, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
  // A timer wakes a wait for QS_TIMER.
  Pump();
  UINT_PTR id = SetTimer(nullptr, 0, 30, nullptr);
  auto start = Clock::now();
  // With no handles the index for queue input is 0, so the result is WAIT_OBJECT_0 itself.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10000, QS_TIMER, 0), WAIT_OBJECT_0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  KillTimer(nullptr, id);
  Pump();
  CloseHandle(ev);
}

TEST_F(UserQueue, PostingChecksTargets) {
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4242), WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // A thread that never touched the window manager has no queue.
  std::atomic<DWORD> tid{0};
  std::atomic<bool> go{false};
  // The thread is kept alive until go is set, so the failed post is due to its missing queue and
  // not to its having ended.
  std::thread t([&] {
    tid = GetCurrentThreadId();
    while (!go) std::this_thread::yield();
  });
  while (!tid) std::this_thread::yield();
  EXPECT_FALSE(PostThreadMessageW(tid, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  go = true;
  t.join();
  HWND h = Make();
  // Posting returns before the receiver runs, so messages that carry pointers, such as WM_SETTEXT,
  // are refused with an error.
  EXPECT_FALSE(PostMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"text")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
}

TEST_F(UserQueue, BroadcastReachesTopLevelsOnly) {
  HWND a = Make(), b = Make();
  HWND c = Make(WS_CHILD, a);
  ClearLog();
  // Posted and not sent, so nothing is logged until Pump retrieves and dispatches the messages.
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_USER + 2, 9, 0));
  Pump();
  EXPECT_EQ(Messages(a), std::vector<UINT>{WM_USER + 2});
  EXPECT_EQ(Messages(b), std::vector<UINT>{WM_USER + 2});
  EXPECT_TRUE(Messages(c).empty());
}

TEST_F(UserQueue, RegisteredMessagesAreSharedByNameIgnoringCase) {
  UINT a = RegisterWindowMessageW(L"SonveraTest_Changed");
  UINT b = RegisterWindowMessageW(L"sonveratest_CHANGED");
  UINT c = RegisterWindowMessageW(L"SonveraTest_Other");
  // Registered messages lie from 0xC000 to 0xFFFF, apart from the WM_USER and WM_APP ranges that
  // programs number for themselves.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserQueue, ClipboardFormatsShareTheRegisteredMessageTable) {
  UINT format = RegisterClipboardFormatW(L"SonveraTest Format");
  EXPECT_GE(format, 0xC000u);
  EXPECT_LE(format, 0xFFFFu);
  EXPECT_EQ(RegisterClipboardFormatW(L"sonveratest FORMAT"), format);
  // The name was first registered as a clipboard format, yet the message function returns the same
  // number, so both look it up in one table.
  EXPECT_EQ(RegisterWindowMessageW(L"SonveraTest Format"), format);
  EXPECT_NE(RegisterClipboardFormatW(L"SonveraTest Other Format"), format);
  EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserQueue, ThreadExitFreesItsWindowsAndReleasesSenders) {
  HWND theirs = nullptr;
  // The thread ends without destroying its window, so the cleanup has to come from the thread's
  // exit.
  std::thread t([&] {
    theirs = CreateWindowExW(0, RecordingClass(), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  });
  t.join();
  ASSERT_NE(theirs, nullptr);
  EXPECT_FALSE(IsWindow(theirs));
  SetLastError(0);
  // The send must fail at once with an error. Waiting for the ended thread would block for good.
  EXPECT_EQ(SendMessageW(theirs, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Replies early, then keeps working; tells what InSendMessageEx said.
std::atomic<DWORD> g_sendKind{0};
LRESULT ReplyingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    // Read before ReplyMessage, which would add ISMEX_REPLIED. The test expects exactly
    // ISMEX_SEND.
    g_sendKind = InSendMessageEx(nullptr);
    // Releases the sender with 123 while this procedure goes on running, so the sender does not
    // have to wait for the 300 ms sleep.
    ReplyMessage(123);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 5;  // too late: the sender has its answer
  }
  if (msg == WM_USER + 8) return static_cast<LRESULT>(wParam) * 3;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::atomic<LRESULT> g_callbackResult{0};
std::atomic<ULONG_PTR> g_callbackData{0};
void ResultCallback(HWND, UINT, ULONG_PTR data, LRESULT result) {
  g_callbackData = data;
  g_callbackResult = result;
}

TEST_F(UserQueue, ReplyMessageAndCallbacks) {
  WindowThread other(ReplyingProc);
  EXPECT_FALSE(InSendMessage());
  auto start = Clock::now();
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 7, 0, 0), 123);
  // The bound is just under the 300 ms sleep, so a sender held until the procedure returned would
  // not meet it.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(g_sendKind.load(), static_cast<DWORD>(ISMEX_SEND));
  // The callback runs in this thread, when it next looks at its queue.
  g_callbackResult = 0;
  // The receiver may still be in its sleep from the previous message, so the answer can be late.
  // It will be 14 * 3 = 42, which is not zero, so the loop below can take 0 to mean no callback
  // yet.
  ASSERT_TRUE(SendMessageCallbackW(other.hwnd(), WM_USER + 8, 14, 0, ResultCallback, 77));
  auto until = Clock::now() + std::chrono::seconds(10);
  MSG m;
  while (g_callbackResult == 0 && Clock::now() < until) {
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    // Waits up to 20 ms for sent-message activity instead of spinning, then lets the loop check
    // its time limit and peek again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
  }
  EXPECT_EQ(g_callbackResult.load(), 42);
  EXPECT_EQ(g_callbackData.load(), 77u);
}

TEST_F(UserQueue, ActivateAppGoesToBothThreads) {
  HWND mine = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  ASSERT_EQ(GetActiveWindow(), mine);
  ClearLog();
  // A window of another thread takes the activation.
  std::atomic<bool> done{false};
  HWND theirs = nullptr;
  std::thread t([&] {
    theirs = CreateWindowExW(0, RecordingClass(), L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    // Stored after theirs, so the handle can be read by the test thread once it sees done.
    done = true;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(theirs);
  });
  MSG m;
  // Activating the new window involves messages to this thread's window. Blocking here without
  // retrieving messages could hold up the other thread inside CreateWindowExW.
  while (!done) {
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);  // handles the sends of the activation
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(GetActiveWindow(), nullptr);  // the active window is another thread's now
  EXPECT_EQ(GetForegroundWindow(), theirs);
  std::vector<Recorded> app;
  {
    // Windows of both threads use the recording procedure, so the other thread may be adding to
    // the log while it is read.
    std::lock_guard<std::mutex> g(LogLock());
    for (const Recorded& r : Log())
      if (r.msg == WM_ACTIVATEAPP) app.push_back(r);
  }
  // The losing side is told first, with FALSE, then the winning side with TRUE. The lParam of the
  // second names the thread that lost the activation, which is this one.
  ASSERT_EQ(app.size(), 2u);
  EXPECT_EQ(app[0].hwnd, mine);
  EXPECT_EQ(app[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(app[1].hwnd, theirs);
  EXPECT_EQ(app[1].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(static_cast<DWORD>(app[1].lParam), GetCurrentThreadId());
  PostThreadMessageW(GetWindowThreadProcessId(theirs, nullptr), WM_QUIT, 0, 0);
  // Its destruction activates nothing of ours by itself: keep answering sends until it is gone.
  while (IsWindow(theirs)) {
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Joined only after the window is gone: a plain join answers no sends, so the other thread could
  // get stuck while destroying its window.
  t.join();
}

}  // namespace
