// The documented message order of creating, showing, activating, sizing
// and destroying windows, compared as tables.

#include <gtest/gtest.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32::user::testing;

namespace {

// Runs single window operations and compares the messages they send, in order, with fixed strings.
// The fixture creates windows of a recording class whose messages go to one shared log; the tests
// clear that log just before the step they examine, so that earlier traffic stays out of the
// comparison. Tests about one window compare its message names directly, while tests about several
// go through Tagged, which keeps the order across windows. Parameters such as sizes, ids and
// handles are then read from the log entries under its lock.
class UserMessageOrder : public ::testing::Test {
 protected:
  // Pumping comes before clearing, so that whatever messages the pump still delivers are wiped
  // from the log as well.
  void SetUp() override {
    Pump();
    ClearLog();
  }
  // Newest first, so children go before the parents they were made under. The IsWindow check skips
  // windows that a test has destroyed itself, directly or through their parent.
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
  }
  // The id travels in the menu argument, which Windows reads as the child identifier for WS_CHILD
  // windows; the default 0 means no menu for a top-level window. A failed creation returns null
  // and is not kept for TearDown.
  HWND Make(DWORD style, HWND parent = nullptr, int id = 0, int x = 100, int y = 100, int cx = 300, int cy = 200) {
    HWND h = CreateWindowExW(0, RecordingClass(), L"test", style, x, y, cx, cy, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (h) made_.push_back(h);
    return h;
  }
  // The log as "name:MESSAGE" entries for the windows named in `who`.
  std::string Tagged(const std::vector<std::pair<HWND, const char*>>& who, const std::vector<UINT>& ignore = {}) {
    // Names is called below while this lock is held, so it must not take LogLock itself: a
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> g(LogLock());
    std::string out;
    for (const Recorded& r : Log()) {
      if (std::find(ignore.begin(), ignore.end(), r.msg) != ignore.end()) continue;
      // Messages of windows not listed in `who` leave no entry, so stray traffic cannot upset a
      // comparison.
      for (auto& [h, name] : who)
        if (h == r.hwnd) {
          if (!out.empty()) out += " ";
          out += std::string(name) + ":" + Names({r.msg});
        }
    }
    return out;
  }
  std::vector<HWND> made_;
};

// Shared by creation with WS_VISIBLE and by a later ShowWindow, which must look the same from
// SHOWWINDOW on. Activation and focus fall between WINDOWPOSCHANGING and WINDOWPOSCHANGED.
const char* const kShowSequence =
    "SHOWWINDOW WINDOWPOSCHANGING ACTIVATEAPP NCACTIVATE ACTIVATE SETFOCUS NCPAINT ERASEBKGND WINDOWPOSCHANGED SIZE "
    "MOVE";

TEST_F(UserMessageOrder, CreateVisibleOverlappedWindow) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Names(Messages(h)), std::string("GETMINMAXINFO NCCREATE NCCALCSIZE CREATE ") + kShowSequence);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(UserMessageOrder, CreateHiddenThenShow) {
  HWND h = Make(WS_OVERLAPPEDWINDOW);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Names(Messages(h)), "GETMINMAXINFO NCCREATE NCCALCSIZE CREATE");
  EXPECT_FALSE(IsWindowVisible(h));
  ClearLog();
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));  // the previous state: hidden
  EXPECT_EQ(Names(Messages(h)), kShowSequence);
  EXPECT_TRUE(IsWindowVisible(h));
  // WM_SIZE carries the client size, WM_MOVE the client origin on the screen.
  RECT client;
  GetClientRect(h, &client);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  // Taken only after the rectangle calls above, so no window function is called while the log is
  // locked.
  std::lock_guard<std::mutex> g(LogLock());
  for (const Recorded& r : Log()) {
    if (r.msg == WM_SIZE) {
      EXPECT_EQ(r.wParam, static_cast<WPARAM>(SIZE_RESTORED));
      // A client rectangle starts at 0,0, so its right and bottom are the width and height.
      EXPECT_EQ(LOWORD(r.lParam), client.right);
      EXPECT_EQ(HIWORD(r.lParam), client.bottom);
    }
    if (r.msg == WM_MOVE) {
      // GET_X_LPARAM sign-extends, unlike LOWORD, so an origin left of or above the primary screen
      // would still compare correctly.
      EXPECT_EQ(GET_X_LPARAM(r.lParam), origin.x);
      EXPECT_EQ(GET_Y_LPARAM(r.lParam), origin.y);
    }
  }
}

TEST_F(UserMessageOrder, ChildCreationNotifiesParentBeforeShowing) {
  HWND p = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ClearLog();
  HWND c = Make(WS_CHILD | WS_VISIBLE, p, 7, 10, 10, 50, 20);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Tagged({{p, "p"}, {c, "c"}}),
            "c:NCCREATE c:NCCALCSIZE c:CREATE p:PARENTNOTIFY c:SHOWWINDOW c:WINDOWPOSCHANGING c:NCPAINT "
            "c:ERASEBKGND c:WINDOWPOSCHANGED c:SIZE c:MOVE");
  std::lock_guard<std::mutex> g(LogLock());
  for (const Recorded& r : Log())
    if (r.msg == WM_PARENTNOTIFY) {
      // The low word names the event and the high word the child's id, the 7 given to Make.
      EXPECT_EQ(LOWORD(r.wParam), WM_CREATE);
      EXPECT_EQ(HIWORD(r.wParam), 7);
      EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), c);
    }
}

TEST_F(UserMessageOrder, ActivationMovesBetweenWindowsOfOneThread) {
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, 500, 300);
  // The window created last is the active one, which makes the switch to `a` below a real change.
  ASSERT_EQ(GetActiveWindow(), b);
  ClearLog();
  EXPECT_EQ(SetActiveWindow(a), b);
  // One thread: no WM_ACTIVATEAPP; the focus follows through DefWindowProc's WM_ACTIVATE.
  EXPECT_EQ(Tagged({{a, "a"}, {b, "b"}}), "b:NCACTIVATE b:ACTIVATE a:NCACTIVATE a:ACTIVATE b:KILLFOCUS a:SETFOCUS");
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  std::lock_guard<std::mutex> g(LogLock());
  for (const Recorded& r : Log())
    if (r.msg == WM_ACTIVATE) {
      // Each side's lParam names the other window: the one losing activation sees its successor,
      // the one gaining it sees its predecessor.
      if (r.hwnd == a) {
        EXPECT_EQ(LOWORD(r.wParam), WA_ACTIVE);
        EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), b);
      } else {
        EXPECT_EQ(LOWORD(r.wParam), WA_INACTIVE);
        EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), a);
      }
    }
}

TEST_F(UserMessageOrder, SizingAndMoving) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ClearLog();
  // SWP_NOMOVE makes the 0, 0 position ignored, hence no MOVE in the list below.
  ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_EQ(Names(Messages(h)), "WINDOWPOSCHANGING GETMINMAXINFO NCCALCSIZE NCPAINT ERASEBKGND WINDOWPOSCHANGED SIZE");
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  EXPECT_EQ(wr.right - wr.left, 400);
  EXPECT_EQ(wr.bottom - wr.top, 250);
  RECT adjusted = cr;
  // Works backwards: the client rectangle grown by the frame must give 400 by 250 again. The left
  // and top edges become negative, so differences are compared.
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjusted.right - adjusted.left, 400);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 250);
  ClearLog();
  ASSERT_TRUE(MoveWindow(h, 150, 120, 400, 250, TRUE));
  // The size stays 400 by 250, so neither NCCALCSIZE nor SIZE appears.
  EXPECT_EQ(Names(Messages(h)), "WINDOWPOSCHANGING WINDOWPOSCHANGED MOVE");
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 150);
  EXPECT_EQ(wr.top, 120);
  ClearLog();
  // Nothing changes: only the asking message.
  ASSERT_TRUE(SetWindowPos(h, nullptr, 150, 120, 400, 250, SWP_NOZORDER));
  EXPECT_EQ(Names(Messages(h)), "WINDOWPOSCHANGING");
}

TEST_F(UserMessageOrder, DestroyParentFirstThenChildrenFirst) {
  HWND p = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The tree is p with c1 and c2, and g1 inside c1. DESTROY therefore runs downwards as p, c1, g1,
  // c2, and NCDESTROY comes back with children before their parent: g1, c1, c2, p.
  HWND c1 = Make(WS_CHILD | WS_VISIBLE, p, 1, 0, 0, 50, 50);
  HWND g1 = Make(WS_CHILD | WS_VISIBLE, c1, 2, 0, 0, 20, 20);
  HWND c2 = Make(WS_CHILD | WS_VISIBLE, p, 3, 60, 0, 50, 50);
  ASSERT_TRUE(c2 && g1);
  ASSERT_EQ(GetFocus(), p);
  ClearLog();
  ASSERT_TRUE(DestroyWindow(p));
  EXPECT_EQ(Tagged({{p, "p"}, {c1, "c1"}, {g1, "g1"}, {c2, "c2"}}),
            "p:WINDOWPOSCHANGING p:WINDOWPOSCHANGED p:NCACTIVATE p:ACTIVATE p:ACTIVATEAPP p:KILLFOCUS "
            "p:DESTROY c1:DESTROY g1:DESTROY c2:DESTROY g1:NCDESTROY c1:NCDESTROY c2:NCDESTROY p:NCDESTROY");
  for (HWND h : {p, c1, g1, c2}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UserMessageOrder, DestroyChildNotifiesParentFirst) {
  HWND p = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Make(WS_CHILD | WS_VISIBLE, p, 9, 0, 0, 50, 50);
  ClearLog();
  ASSERT_TRUE(DestroyWindow(c));
  // Painting messages are left out, so the table fixes only the order of notifying, hiding and
  // destroying.
  EXPECT_EQ(Tagged({{p, "p"}, {c, "c"}}, {WM_NCPAINT, WM_ERASEBKGND}),
            "p:PARENTNOTIFY c:SHOWWINDOW c:WINDOWPOSCHANGING c:WINDOWPOSCHANGED c:DESTROY c:NCDESTROY");
  // What the child covered is the parent's to repaint.
  RECT r;
  EXPECT_TRUE(GetUpdateRect(p, &r, FALSE));
  // The child covered 0 to 50 across; bounds are used because the update rectangle may be larger.
  EXPECT_LE(r.left, 0);
  EXPECT_GE(r.right, 50);
}

TEST_F(UserMessageOrder, MaximizeRestoreMinimize) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT before;
  GetWindowRect(h, &before);
  ClearLog();
  ShowWindow(h, SW_MAXIMIZE);
  // MOVE comes before SIZE here, the reverse of the show sequence.
  EXPECT_EQ(Names(Messages(h)),
            "GETMINMAXINFO WINDOWPOSCHANGING NCCALCSIZE NCPAINT ERASEBKGND WINDOWPOSCHANGED MOVE SIZE");
  EXPECT_TRUE(IsZoomed(h));
  RECT work, wr, cr;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  int frame = GetSystemMetrics(SM_CXSIZEFRAME);
  // The frame lies just outside the work area; the client fills it.
  EXPECT_EQ(wr.left, work.left - frame);
  EXPECT_EQ(wr.right, work.right + frame);
  EXPECT_EQ(cr.right, work.right - work.left);
  {
    // The inner block releases the lock before the next window calls.
    std::lock_guard<std::mutex> g(LogLock());
    for (const Recorded& r : Log())
      if (r.msg == WM_SIZE) {
        EXPECT_EQ(r.wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
      }
  }
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement requires the length to be filled in beforehand.
  wp.length = sizeof(wp);
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // rcNormalPosition is relative to the work area, not the screen: with a work area starting at
  // 40, a window at 100 is reported at 60.
  EXPECT_EQ(wp.rcNormalPosition.left, before.left - work.left);

  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &wr);
  EXPECT_TRUE(EqualRect(&wr, &before));
  EXPECT_FALSE(IsZoomed(h));

  ClearLog();
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, -32000);
  EXPECT_NE(GetActiveWindow(), h);
  {
    std::lock_guard<std::mutex> g(LogLock());
    bool sawMinimized = false;
    // Each WM_SIZE overwrites the flag, so the last one for h decides.
    for (const Recorded& r : Log())
      if (r.hwnd == h && r.msg == WM_SIZE) sawMinimized = r.wParam == SIZE_MINIMIZED;
    EXPECT_TRUE(sawMinimized);
  }
  ClearLog();
  ShowWindow(h, SW_RESTORE);
  EXPECT_EQ(Messages(h).front(), static_cast<UINT>(WM_QUERYOPEN));
  GetWindowRect(h, &wr);
  EXPECT_TRUE(EqualRect(&wr, &before));
}

TEST_F(UserMessageOrder, EnableWindowSendsEnableAndTakesFocusAway) {
  HWND p = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Make(WS_CHILD | WS_VISIBLE, p, 1, 0, 0, 50, 50);
  // The child must hold the focus first, or disabling it would have no focus to take away.
  SetFocus(c);
  ASSERT_EQ(GetFocus(), c);
  ClearLog();
  EXPECT_FALSE(EnableWindow(c, FALSE));  // was enabled
  EXPECT_EQ(Names(Messages(c)), "CANCELMODE KILLFOCUS ENABLE");
  // The focus goes to no window at all, not to the parent.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_EQ(SetFocus(c), nullptr);  // a disabled window takes no focus
  EXPECT_EQ(GetFocus(), nullptr);
  ClearLog();
  EXPECT_TRUE(EnableWindow(c, TRUE));  // was disabled
  // Enabling again does not give the focus back, so no SETFOCUS follows.
  EXPECT_EQ(Names(Messages(c)), "ENABLE");
}

}  // namespace
