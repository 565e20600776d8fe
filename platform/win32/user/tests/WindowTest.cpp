// Window classes, the HWND table, window longs and subclassing, text, the
// window tree, coordinates and the screen values.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/UiState.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32::user::testing;

namespace {

// Fixture for the tests below: each starts with the queue pumped and the message log cleared.
// Windows created through Make are remembered in made_ and destroyed when the test ends, even
// after an ASSERT has left the test body early.
class UserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Pump();
    ClearLog();
  }
  void TearDown() override {
    // Newest first, so children and owned windows go before the windows they hang on. IsWindow is
    // asked because a test may have destroyed a window itself.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    // Runs what the destruction left in the queue, so that it does not turn up in the next test.
    Pump();
  }
  // r holds edges, not a size: the default {50, 60, 350, 260} makes a window 300 wide and 200
  // high. For a WS_CHILD window the position counts from the parent's client area and id travels
  // in the menu parameter; for other styles that parameter is a menu handle, so id stays 0. A
  // failed creation returns null and is not remembered.
  HWND Make(DWORD style, HWND parent = nullptr, int id = 0, RECT r = {50, 60, 350, 260}, const wchar_t* text = L"w",
            DWORD exStyle = 0) {
    HWND h = CreateWindowExW(exStyle, RecordingClass(), text, style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                             nullptr);
    if (h) made_.push_back(h);
    return h;
  }
  std::vector<HWND> made_;
};

// A procedure with an address of its own, so the class test can tell that GetClassInfoExW hands
// back exactly the pointer that was registered.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(UserWindow, ClassRegistrationAndInfo) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS | CS_HREDRAW;
  wc.lpfnWndProc = PlainProc;
  wc.cbClsExtra = 16;
  wc.cbWndExtra = 8;
  // A system colour stands in for a brush as its index plus one, so that colour index 0 does not
  // look like a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"SonveraClassTest";
  ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  // Atoms for names lie in 0xC000 to 0xFFFF; lower values are integer atoms.
  EXPECT_GE(atom, 0xC000);
  // The same name is refused a second time, even though the description is identical.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXW info{};
  ASSERT_TRUE(GetClassInfoExW(nullptr, L"sonveraclasstest", &info));  // names ignore case
  EXPECT_EQ(info.style, wc.style);
  EXPECT_EQ(info.cbClsExtra, 16);
  EXPECT_EQ(info.cbWndExtra, 8);
  EXPECT_EQ(info.lpfnWndProc, PlainProc);
  // The atom packed into the name pointer must find the same class as the name does.
  EXPECT_TRUE(GetClassInfoExW(nullptr, MAKEINTATOM(atom), &info));
  EXPECT_FALSE(GetClassInfoExW(nullptr, L"NoSuchClass", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  // The name is still registered at this point, so getting ERROR_INVALID_PARAMETER instead of
  // ERROR_CLASS_ALREADY_EXISTS shows that the size is checked first.
  wc.cbSize = 0;
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HWND h = CreateWindowExW(0, L"SonveraClassTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetClassLongPtrW(h, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS | CS_HREDRAW));
  EXPECT_EQ(GetClassLongW(h, GCW_ATOM), atom);
  EXPECT_EQ(GetClassLongPtrW(h, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
  // Class extra bytes: zeroed, bounded.
  EXPECT_EQ(GetClassLongPtrW(h, 8), 0u);
  // The setter returns the previous value, here the initial zero. With 16 extra bytes, an 8-byte
  // value at offset 8 fills bytes 8 to 15 and is the last that fits.
  EXPECT_EQ(SetClassLongPtrW(h, 8, 0x1234), 0u);
  EXPECT_EQ(GetClassLongPtrW(h, 8), 0x1234u);
  // Offset 9 would need bytes up to 16, one past the end. Zero is also a valid stored value, so
  // only the last error shows the failure.
  EXPECT_EQ(GetClassLongPtrW(h, 9), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  wchar_t name[64];
  // The returned length leaves out the terminator: 7 + 5 + 4 characters.
  EXPECT_EQ(GetClassNameW(h, name, 64), 16);
  EXPECT_STREQ(name, L"SonveraClassTest");
  // A class with windows stays.
  EXPECT_FALSE(UnregisterClassW(L"SonveraClassTest", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // With its only window gone, the class can be unregistered; a second attempt then finds no
  // class.
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(L"SonveraClassTest", nullptr));
  EXPECT_FALSE(UnregisterClassW(L"SonveraClassTest", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  // Creating a window from a missing class reports a different error than looking the class up or
  // unregistering it does.
  EXPECT_EQ(CreateWindowExW(0, L"SonveraClassTest", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(UserWindow, StaleAndForeignHandlesFail) {
  HWND h = Make(WS_POPUP);
  ASSERT_TRUE(DestroyWindow(h));
  // A new window may take the slot; the old handle still names nothing.
  HWND reused = Make(WS_POPUP);
  // The old handle is still held in h, so a reused slot must give a different handle value, or the
  // stale one would name the new window.
  EXPECT_NE(reused, h);
  // Three kinds of bad handle: one that was valid once, one made up, and a negative one.
  HWND bad[] = {h, reinterpret_cast<HWND>(0x12345678), reinterpret_cast<HWND>(static_cast<intptr_t>(-7))};
  for (HWND b : bad) {
    RECT r;
    wchar_t text[8];
    struct Call {
      const char* name;
      bool failed;
    };
    SetLastError(0);
    // The calls run here, while the array is filled, in the order written; the loop below only
    // looks at the stored results.
    const Call calls[] = {
        {"IsWindow", !IsWindow(b)},
        {"GetWindowRect", !GetWindowRect(b, &r)},
        {"SetWindowPos", !SetWindowPos(b, nullptr, 0, 0, 1, 1, SWP_NOZORDER)},
        {"ShowWindow", !ShowWindow(b, SW_SHOW)},
        {"SetWindowTextW", !SetWindowTextW(b, L"x")},
        {"GetWindowTextW", GetWindowTextW(b, text, 8) == 0},
        {"GetWindowLongPtrW", GetWindowLongPtrW(b, GWL_STYLE) == 0},
        {"PostMessageW", !PostMessageW(b, WM_USER, 0, 0)},
        {"DestroyWindow", !DestroyWindow(b)},
        {"GetParent", GetParent(b) == nullptr},
        {"SetTimer", SetTimer(b, 1, 10, nullptr) == 0},
        {"InvalidateRect", !InvalidateRect(b, nullptr, TRUE)},
    };
    for (const Call& c : calls) {
      SetLastError(0);
      EXPECT_TRUE(c.failed) << c.name;
    }
    // Cleared first, so the error read afterwards must come from the call under test and not from
    // an earlier one.
    SetLastError(0);
    GetWindowRect(b, &r);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    // Zero is a legitimate message result, so the failure is judged by the last error alone.
    SendMessageW(b, WM_USER, 0, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
}

TEST_F(UserWindow, AnotherThreadCannotDestroyMyWindow) {
  HWND h = Make(WS_POPUP);
  // Starts as TRUE so that the FALSE expected below must have been written by the call.
  BOOL r = TRUE;
  DWORD err = 0;
  // The last error belongs to the calling thread, so it has to be read inside the thread. Joining
  // at once makes both results visible here and keeps the captured locals alive long enough.
  std::thread([&] {
    r = DestroyWindow(h);
    err = GetLastError();
  }).join();
  EXPECT_FALSE(r);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(h));
}

TEST_F(UserWindow, WindowLongs) {
  HWND p = Make(WS_OVERLAPPEDWINDOW);
  HWND c = Make(WS_CHILD, p, 33);
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_ID), 33);
  EXPECT_EQ(GetDlgCtrlID(c), 33);
  EXPECT_EQ(GetDlgItem(p, 33), c);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(c, GWLP_HWNDPARENT)), p);
  // The setter returns the old value, which is 0 here. A failure would return 0 as well, so the
  // next line tells the two apart by the last error.
  EXPECT_EQ(SetWindowLongPtrW(c, GWLP_USERDATA, 0x5555), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_USERDATA), 0x5555);
  // Styles: the window hears of the change before and after.
  ClearLog();
  LONG old = GetWindowLongW(c, GWL_STYLE);
  // The return value is the style before the change, the same value just read.
  EXPECT_EQ(SetWindowLongW(c, GWL_STYLE, old | WS_BORDER), old);
  EXPECT_EQ(Names(Messages(c)), "STYLECHANGING STYLECHANGED");
  EXPECT_TRUE(GetWindowLongW(c, GWL_STYLE) & WS_BORDER);
  // The overlapped window got its caption and window edge.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(p, GWL_STYLE)) & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_TRUE(GetWindowLongW(p, GWL_EXSTYLE) & WS_EX_WINDOWEDGE);
  // Extra bytes (the test class has 32): DWLP_ offsets and bounds.
  EXPECT_EQ(SetWindowLongPtrW(c, DWLP_USER, 77), 0);
  // DWLP_USER is 16 with 8-byte pointers, so the value takes bytes 16 to 23 of the 32.
  EXPECT_EQ(GetWindowLongPtrW(c, DWLP_USER), 77);
  // A 4-byte read at 28 ends exactly at byte 32 and is the last one allowed.
  EXPECT_EQ(GetWindowLongW(c, 28), 0);
  // A pointer-sized read at 25 would end at 33. This counts on 8-byte pointers: with 4-byte ones
  // it would end at 29 and be in range.
  EXPECT_EQ(GetWindowLongPtrW(c, 25), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // Negative offsets name the predefined values, and -100 is none of them.
  EXPECT_EQ(GetWindowLongPtrW(c, -100), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // An owner set through GWLP_HWNDPARENT on a top-level window.
  HWND popup = Make(WS_POPUP);
  // The child c is passed in, but the owner read back below is p, the top-level window c belongs
  // to.
  SetWindowLongPtrW(popup, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(c));  // owners are top-levels
  EXPECT_EQ(GetWindow(popup, GW_OWNER), p);
  EXPECT_EQ(GetParent(popup), p);  // a pop-up's "parent" is its owner
}

// Subclassing: the new procedure sees the message first and forwards it.
WNDPROC g_original = nullptr;
// The messages SubclassProc received, in order, swallowed ones included. It is global because a
// window procedure has no place for a test's own context; the test clears it before use.
std::vector<UINT> g_subclassSeen;
// Records before deciding, so a swallowed message shows up here but not in the window's own log.
// g_original must hold the replaced procedure before a message is forwarded; the test fills it
// from the return value of the swap.
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_subclassSeen.push_back(m);
  if (m == WM_USER + 1) return 99;  // swallowed
  return CallWindowProcW(g_original, h, m, w, l);
}

TEST_F(UserWindow, SubclassingThroughWindowProcLong) {
  HWND h = Make(WS_POPUP);
  ClearLog();
  g_subclassSeen.clear();
  // Setting the procedure returns the one it replaces, which is both what the subclass forwards to
  // and what has to be put back later.
  g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(g_original, RecordingProc);
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 99);
  SendMessageW(h, WM_USER, 0, 0);
  EXPECT_EQ(Names(g_subclassSeen), "USER+1 USER");
  EXPECT_EQ(Names(Messages(h)), "USER");  // only the forwarded one reached the original
  // Once the original is back, USER+1 no longer reaches SubclassProc, so its list stays at the two
  // entries from before.
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
  SendMessageW(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(g_subclassSeen.size(), 2u);
  // A null procedure is refused; the return value 0 is the failure here, confirmed by the last
  // error.
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_WNDPROC, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserWindow, WindowText) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, nullptr, 0, {0, 0, 100, 100}, L"Initial title");
  wchar_t buf[64];
  // The length leaves out the terminator: 7 + 1 + 5 characters.
  EXPECT_EQ(GetWindowTextLengthW(h), 13);
  EXPECT_EQ(GetWindowTextW(h, buf, 64), 13);
  EXPECT_STREQ(buf, L"Initial title");
  // The count given includes the terminator, so room for 5 keeps 4 characters.
  EXPECT_EQ(GetWindowTextW(h, buf, 5), 4);  // truncated, terminated
  EXPECT_STREQ(buf, L"Init");
  ClearLog();
  EXPECT_TRUE(SetWindowTextW(h, L"Neu"));
  EXPECT_EQ(Names(Messages(h)), "SETTEXT");
  EXPECT_EQ(GetWindowTextW(h, buf, 64), 3);
  EXPECT_STREQ(buf, L"Neu");
  // The backend shows the title of top-levels.
  sonvera::win32::user::HeadlessBackend* hb =
      dynamic_cast<sonvera::win32::user::HeadlessBackend*>(&sonvera::win32::user::CurrentBackend());
  // The cast yields null if another backend is current; the assertion stops the test before hb is
  // used.
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(hb->State(h).title, L"Neu");
  // Text of another thread's window comes through a sent WM_GETTEXT, which
  // this thread handles while it looks at its queue.
  int n = 0;
  wchar_t other[64] = {};
  // Only the flag is shared while both threads run, so it alone is atomic. n and other are plain
  // and are read only after the join.
  std::atomic<bool> finished{false};
  std::thread t([&] {
    n = GetWindowTextW(h, other, 64);
    finished = true;
  });
  MSG m;
  // Joining right away would deadlock: the worker waits for this thread to answer the message, and
  // this thread would wait for the worker.
  while (!finished) {
    // Looking at the queue handles messages sent from other threads, and PM_NOREMOVE leaves the
    // posted ones where they are.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.join();
  EXPECT_STREQ(other, L"Neu");
  EXPECT_EQ(n, 3);
}

TEST_F(UserWindow, TreeAndZOrder) {
  HWND top = Make(WS_OVERLAPPEDWINDOW);
  HWND a = Make(WS_CHILD, top, 1);
  HWND b = Make(WS_CHILD, top, 2);
  HWND a1 = Make(WS_CHILD, a, 3);
  EXPECT_EQ(GetParent(a), top);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  // GA_PARENT gives the desktop for a top-level window, where GetParent above gives null.
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  // Children keep creation order from the top of the z-order.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  // The zero position and size are ignored because of the two flags; only the order changes.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  std::vector<HWND> seen;
  // The callback must be a plain function and cannot capture, so the vector travels through the
  // LPARAM. Returning TRUE keeps the enumeration going.
  EnumChildWindows(
      top, [](HWND h, LPARAM l) { reinterpret_cast<std::vector<HWND>*>(l)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  // Each child is followed by its own descendants before the next sibling: b is now first, then a
  // with a1 beneath it.
  EXPECT_EQ(seen, (std::vector<HWND>{b, a, a1}));
  // Reparenting
  EXPECT_EQ(SetParent(a1, b), a);
  EXPECT_EQ(GetParent(a1), b);
  // By now a1 is under b and b under top, so this would close a loop in the tree.
  EXPECT_EQ(SetParent(top, a1), nullptr);  // a window cannot go under its own descendant
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Finding
  EXPECT_EQ(FindWindowExW(top, nullptr, RecordingClass(), nullptr), b);
  // The search starts behind b in z-order and looks at direct children only; a1, now beneath b, is
  // not found.
  EXPECT_EQ(FindWindowExW(top, b, RecordingClass(), nullptr), a);
  SetWindowTextW(top, L"Find Me Please");
  // Titles are compared without regard to case, and a null class matches any class.
  EXPECT_EQ(FindWindowW(nullptr, L"find me please"), top);
  EXPECT_EQ(FindWindowW(L"NoSuchClass", nullptr), nullptr);
  // Thread windows
  struct Ctx {
    HWND want;
    bool found;
  } ctx{top, false};
  // The ctx struct carries both the handle looked for and the answer, since the callback cannot
  // capture. It keeps going after a match, so the enumeration runs to the end and returns TRUE.
  EXPECT_TRUE(EnumThreadWindows(
      GetWindowThreadProcessId(top, nullptr),
      [](HWND h, LPARAM l) {
        auto* c = reinterpret_cast<Ctx*>(l);
        if (h == c->want) c->found = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx)));
  EXPECT_TRUE(ctx.found);
}

TEST_F(UserWindow, MessageOnlyWindows) {
  // HWND_MESSAGE as the parent makes a window that takes messages but is not among the top-level
  // windows: it has no place on the screen.
  HWND m = CreateWindowExW(0, RecordingClass(), L"msgonly", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  // Created without Make, so it is entered by hand for TearDown to destroy.
  made_.push_back(m);
  std::pair<HWND, bool> probe{m, false};
  EnumWindows(
      [](HWND h, LPARAM l) {
        auto* p = reinterpret_cast<std::pair<HWND, bool>*>(l);
        if (h == p->first) p->second = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&probe));
  bool listed = probe.second;
  EXPECT_FALSE(listed);
  EXPECT_EQ(FindWindowW(nullptr, L"msgonly"), nullptr);
  // The window is found only when the search names HWND_MESSAGE as the parent; the plain search
  // above misses it.
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, L"msgonly"), m);
  EXPECT_FALSE(IsWindowVisible(m));
  // Even an explicit show does not make a message-only window visible.
  ShowWindow(m, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(m));
  EXPECT_EQ(GetActiveWindow() == m, false);
  // Messages work as for any window.
  ClearLog();
  PostMessageW(m, WM_USER, 0, 0);
  Pump();
  EXPECT_EQ(Names(Messages(m)), "USER");
}

TEST_F(UserWindow, CoordinatesAndHitTesting) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, {100, 100, 500, 400});
  HWND c = Make(WS_CHILD | WS_VISIBLE, top, 1, {20, 30, 120, 90});
  HWND hidden = Make(WS_CHILD, top, 2, {200, 30, 300, 90});
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  int frame = GetSystemMetrics(SM_CXSIZEFRAME);
  int caption = GetSystemMetrics(SM_CYCAPTION);
  // The window is 400 by 300. The frame is taken off on both sides, the caption only once, from
  // the height.
  EXPECT_EQ(cr.right, 400 - 2 * frame);
  EXPECT_EQ(cr.bottom, 300 - 2 * frame - caption);
  POINT p{0, 0};
  // p becomes the screen position of top's client origin; most points below are built from it, so
  // they hold for whatever frame and caption sizes apply.
  ClientToScreen(top, &p);
  EXPECT_EQ(p.x, 100 + frame);
  EXPECT_EQ(p.y, 100 + frame + caption);
  POINT q{5, 6};
  ClientToScreen(c, &q);
  // c starts at (20, 30) in top's client area and has no border, so its point (5, 6) lies at (25,
  // 36) from p.
  EXPECT_EQ(q.x, p.x + 25);
  EXPECT_EQ(q.y, p.y + 36);
  ScreenToClient(c, &q);
  EXPECT_EQ(q.x, 5);
  POINT pts[2] = {{0, 0}, {10, 10}};
  // Moves every point by c's offset in top: (0, 0) becomes (20, 30) and (10, 10) becomes (30, 40).
  // The return value packs that offset, x in the low word and y in the high word.
  int r = MapWindowPoints(c, top, pts, 2);
  EXPECT_EQ(pts[0].x, 20);
  EXPECT_EQ(pts[1].y, 40);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(r)), 20);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(r)), 30);
  // Points to windows
  EXPECT_EQ(WindowFromPoint(POINT{p.x + 25, p.y + 35}), c);
  EXPECT_EQ(WindowFromPoint(POINT{p.x + 250, p.y + 35}), top);  // the hidden child is skipped
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{250, 35}), hidden);  // CWP_ALL
  // The same point with invisible children skipped falls through to the parent itself; a point
  // outside the parent's client area, as on the next line, gives null.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{250, 35}, CWP_SKIPINVISIBLE), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{-5, 35}, CWP_ALL), nullptr);
  {
    // A layered, transparent window above lets the point through; layered
    // alone or transparent alone does not.
    struct OverlayCase {
      DWORD exStyle;
      bool passesThrough;
    };
    const OverlayCase overlays[] = {{WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST, true},
                                    {WS_EX_LAYERED | WS_EX_TOPMOST, false},
                                    {WS_EX_TRANSPARENT | WS_EX_TOPMOST, false}};
    for (const OverlayCase& o : overlays) {
      // Each overlay covers 200 by 200 from p, so the tested point, 25 and 35 in, lies over both
      // the overlay and c.
      HWND over = CreateWindowExW(o.exStyle, RecordingClass(), L"overlay", WS_POPUP | WS_VISIBLE, p.x,
                                  p.y, 200, 200, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(over, nullptr);
      EXPECT_EQ(WindowFromPoint(POINT{p.x + 25, p.y + 35}), o.passesThrough ? c : over) << std::hex << o.exStyle;
      // Destroyed in each round; otherwise an earlier overlay would still cover the point in the
      // next one.
      DestroyWindow(over);
    }
  }
  // The default hit test
  struct HitCase {
    POINT pt;
    LRESULT hit;
  };
  // Points are in screen coordinates, as WM_NCHITTEST expects. The right and bottom edges are not
  // part of a rectangle, so right - 1 and bottom - 1 is the last pixel inside; the close button is
  // met 3 pixels in from the right frame.
  const HitCase hits[] = {
      {{p.x + 50, p.y + 150}, HTCLIENT},
      {{wr.left + 150, wr.top + frame + 5}, HTCAPTION},
      {{wr.left + 1, wr.top + 150}, HTLEFT},
      {{wr.right - 1, wr.bottom - 1}, HTBOTTOMRIGHT},
      {{wr.right - frame - 3, wr.top + frame + 5}, HTCLOSE},
      {{wr.right + 10, wr.top}, HTNOWHERE},
  };
  for (const HitCase& h : hits)
    EXPECT_EQ(SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(h.pt.x, h.pt.y)), h.hit) << h.pt.x << "," << h.pt.y;
}

TEST_F(UserWindow, DeferredPositionsApplyTogether) {
  HWND top = Make(WS_OVERLAPPEDWINDOW);
  HWND a = Make(WS_CHILD, top, 1, {0, 0, 10, 10});
  HWND b = Make(WS_CHILD, top, 2, {0, 0, 10, 10});
  HDWP d = BeginDeferWindowPos(2);
  ASSERT_NE(d, nullptr);
  // Every call returns the handle to use from then on, so the result has to be stored back.
  d = DeferWindowPos(d, a, nullptr, 5, 6, 20, 30, SWP_NOZORDER);
  // With SWP_NOSIZE the zero size is ignored; b keeps its width of 10, which is checked at the
  // end.
  d = DeferWindowPos(d, b, nullptr, 40, 50, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  ASSERT_NE(d, nullptr);
  RECT r;
  GetWindowRect(a, &r);
  POINT o{0, 0};
  ClientToScreen(top, &o);
  EXPECT_EQ(r.left, o.x);  // nothing moved yet
  ASSERT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, o.x + 5);
  EXPECT_EQ(r.bottom - r.top, 30);
  GetWindowRect(b, &r);
  EXPECT_EQ(r.top, o.y + 50);
  EXPECT_EQ(r.right - r.left, 10);
  // Ending the batch uses up the handle, so a second end fails.
  EXPECT_FALSE(EndDeferWindowPos(d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DWP_HANDLE));
}

TEST_F(UserWindow, PlacementRoundTrip) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, {10, 20, 310, 220});
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  // A normal rectangle of 400 by 300, set together with the maximized state. It is not seen until
  // the window is restored.
  wp.rcNormalPosition = RECT{40, 50, 440, 350};
  wp.showCmd = SW_SHOWMAXIMIZED;
  ASSERT_TRUE(SetWindowPlacement(h, &wp));
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  RECT r;
  GetWindowRect(h, &r);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The normal position counts from the corner of the work area, not of the screen, so the work
  // area's left edge is added.
  EXPECT_EQ(r.left, work.left + 40);
  EXPECT_EQ(r.right - r.left, 400);
  // The length field must match the structure; any other value is refused before the window is
  // touched.
  wp.length = 3;
  EXPECT_FALSE(SetWindowPlacement(h, &wp));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserWindow, ScreenAndMonitor) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1280);
  // The work area may be shorter than the screen, so only the upper limit is checked.
  EXPECT_LE(work.bottom, 1024);
  HWND h = Make(WS_POPUP, nullptr, 0, {10, 10, 20, 20});
  HMONITOR mon = MonitorFromWindow(h, MONITOR_DEFAULTTONULL);
  ASSERT_NE(mon, nullptr);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  ASSERT_TRUE(GetMonitorInfoW(mon, &mi));
  EXPECT_EQ(mi.rcMonitor.right, 1280);
  EXPECT_TRUE(EqualRect(&mi.rcWork, &work));
  EXPECT_TRUE(mi.dwFlags & MONITORINFOF_PRIMARY);
  // Far beyond the 1280 by 1024 screen: TONULL then gives nothing, while TONEAREST falls back to
  // the only monitor.
  RECT far{5000, 5000, 5010, 5010};
  EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONEAREST), mon);
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(0x99), &mi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MONITOR_HANDLE));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0x00FFFFFFu);
  EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
  // The monitor functions are found by name in user32, too.
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  ASSERT_NE(user32, nullptr);
  using FromWindow = HMONITOR (*)(HWND, DWORD);
  using Info = BOOL (*)(HMONITOR, LPMONITORINFO);
  auto fromWindow = reinterpret_cast<FromWindow>(GetProcAddress(user32, "MonitorFromWindow"));
  auto info = reinterpret_cast<Info>(GetProcAddress(user32, "GetMonitorInfoW"));
  ASSERT_NE(fromWindow, nullptr);
  ASSERT_NE(info, nullptr);
  // Called through the looked-up pointer, the function must return the same monitor handle as the
  // direct call.
  EXPECT_EQ(fromWindow(h, MONITOR_DEFAULTTONULL), mon);
  MONITORINFO byName{};
  byName.cbSize = sizeof(byName);
  EXPECT_TRUE(info(mon, &byName));
  EXPECT_TRUE(EqualRect(&byName.rcWork, &work));
  EXPECT_NE(GetProcAddress(user32, "MonitorFromRect"), nullptr);
  EXPECT_NE(GetProcAddress(user32, "MonitorFromPoint"), nullptr);
  FreeLibrary(user32);
}

TEST_F(UserWindow, TopmostWindowsStayAboveTheOthers) {
  HWND normal = Make(WS_POPUP | WS_VISIBLE);
  HWND topmost = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 10, 10}, L"t", WS_EX_TOPMOST);
  HWND later = Make(WS_POPUP | WS_VISIBLE);
  // A new ordinary window goes on top of the ordinary ones, under the topmost band.
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), later);
  EXPECT_EQ(GetWindow(later, GW_HWNDNEXT), normal);
  // Entering the topmost band puts the window at its front, above the one already there, and sets
  // the style bit.
  SetWindowPos(normal, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), normal);
  EXPECT_TRUE(GetWindowLongW(normal, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Leaving the band clears the bit and drops the window below the remaining topmost one.
  SetWindowPos(normal, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongW(normal, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  SetWindowPos(later, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Nothing follows it, so it is the last of the top-level windows.
  EXPECT_EQ(GetWindow(later, GW_HWNDNEXT), nullptr);
}

// An owned window stays above its owner: the owner brought to the top (as
// its activation by a click does) takes its owned windows along above it,
// and an owned window sent to the bottom stops just above its owner; the
// mouse over both reaches the owned one.
TEST_F(UserWindow, OwnedWindowsStayAboveTheirOwner) {
  HWND owner = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200}, L"owner");
  HWND ribbon = Make(WS_POPUP | WS_VISIBLE, owner, 0, {200, 0, 300, 100}, L"ribbon");
  // The chain is owner, ribbon, pin, so the rule must also hold through an owned window that owns
  // another.
  HWND pin = Make(WS_POPUP | WS_VISIBLE, ribbon, 0, {250, 10, 260, 20}, L"pin");  // owned by the owned one
  HWND other = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, {500, 0, 600, 100}, L"other");
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
  // The cases run one after another on the same windows, so each starts from the order the
  // previous one left. Activating other first makes the activation of owner a real change.
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"owner to the top", [&] { SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOACTIVATE); }},
      {"owner activated", [&] { SetActiveWindow(other); SetActiveWindow(owner); }},
      {"owned to the bottom", [&] { SetWindowPos(ribbon, HWND_BOTTOM, 0, 0, 0, 0, keep | SWP_NOACTIVATE); }},
      {"owner after another", [&] { SetWindowPos(owner, other, 0, 0, 0, 0, keep | SWP_NOACTIVATE); }},
  };
  // Whether `a` lies above `b` in the z-order.
  auto above = [](HWND a, HWND b) {
    // Walks downwards from the window just below a until b or the end; a window does not count as
    // lying above itself.
    for (HWND w = GetWindow(a, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
      if (w == b) return true;
    return false;
  };
  for (const auto& c : cases) {
    c.act();
    EXPECT_TRUE(above(pin, ribbon)) << c.what;
    EXPECT_TRUE(above(ribbon, owner)) << c.what;
    // Each point picks one layer: (220, 50) lies in ribbon but not in pin, (255, 15) lies in all
    // three, and (100, 150) lies in owner alone.
    EXPECT_EQ(WindowFromPoint(POINT{220, 50}), ribbon) << c.what;
    EXPECT_EQ(WindowFromPoint(POINT{255, 15}), pin) << c.what;
    EXPECT_EQ(WindowFromPoint(POINT{100, 150}), owner) << c.what;
  }
}

}  // namespace

// The UI state: a request from any window of a tree reaches the top-level
// window, which passes the change down to every window of the tree; a
// change that changes nothing is not passed on; a new child starts with its
// parent's state.
TEST_F(UserWindow, UiStateChangesGoUpToTheTopLevelAndDownToEveryWindow) {
  HWND top = Make(WS_OVERLAPPEDWINDOW);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, 1, {0, 0, 100, 100});
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, child, 2, {0, 0, 50, 50});
  ASSERT_TRUE(top && child && grandchild);
  const std::vector<HWND> tree{top, child, grandchild};
  // No cue is hidden at the start, the state the first step builds on.
  for (HWND h : tree) EXPECT_EQ(SendMessageW(h, WM_QUERYUISTATE, 0, 0), 0);

  struct Step {
    HWND from;
    WPARAM request;
    LRESULT expected;  // the state of every window afterwards
    bool passedDown;   // WM_UPDATEUISTATE reached every window
  };
  // The steps build on each other. The state goes from 0 to HIDEFOCUS, then to both bits, stays
  // there, drops to HIDEACCEL and stays there through the two invalid requests.
  const Step steps[] = {
      {grandchild, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), UISF_HIDEFOCUS, true},
      {child, MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), UISF_HIDEFOCUS | UISF_HIDEACCEL, true},
      {top, MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), UISF_HIDEFOCUS | UISF_HIDEACCEL, false},  // no change
      {grandchild, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), UISF_HIDEACCEL, true},
      {child, MAKEWPARAM(UIS_SET, 0x80), UISF_HIDEACCEL, false},  // not a state bit
      {child, MAKEWPARAM(7, UISF_HIDEFOCUS), UISF_HIDEACCEL, false},  // not an action
  };
  for (const Step& s : steps) {
    // Cleared before each step, so an update seen below was caused by this request and not by an
    // earlier one.
    ClearLog();
    SendMessageW(s.from, WM_CHANGEUISTATE, s.request, 0);
    for (HWND h : tree) {
      EXPECT_EQ(SendMessageW(h, WM_QUERYUISTATE, 0, 0), s.expected) << "request " << std::hex << s.request;
      std::vector<UINT> seen = Messages(h);
      const bool updated = std::find(seen.begin(), seen.end(), WM_UPDATEUISTATE) != seen.end();
      EXPECT_EQ(updated, s.passedDown) << "request " << std::hex << s.request;
    }
    // Only the top-level window answers a request; the others pass it up.
    if (s.passedDown) {
      std::vector<UINT> topSeen = Messages(top);
      EXPECT_NE(std::find(topSeen.begin(), topSeen.end(), WM_CHANGEUISTATE), topSeen.end());
    }
  }
  HWND late = Make(WS_CHILD, child, 3, {0, 0, 10, 10});
  ASSERT_NE(late, nullptr);
  // late did not exist during the steps, so its HIDEACCEL can only come from its parent at
  // creation.
  EXPECT_EQ(SendMessageW(late, WM_QUERYUISTATE, 0, 0), UISF_HIDEACCEL);
}

// UIS_INITIALIZE decides by the last input: after a mouse press the cues
// hide, after a key press they show.
TEST_F(UserWindow, UiStateInitializeFollowsTheLastInput) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, 1, {0, 0, 100, 100});
  ASSERT_TRUE(top && child);
  namespace hl = sonvera::win32::user::headless;
  struct Case {
    const char* input;
    LRESULT expected;
  };
  // Mouse, key and mouse again, so the state has to change in both directions and not only away
  // from its initial value.
  for (const Case& c : {Case{"mouse", UISF_HIDEFOCUS | UISF_HIDEACCEL}, Case{"key", 0},
                        Case{"mouse", UISF_HIDEFOCUS | UISF_HIDEACCEL}}) {
    if (std::string(c.input) == "mouse") {
      POINT p{10, 10};
      // The press is given in screen coordinates, so a point inside the child is converted first.
      ClientToScreen(child, &p);
      hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
      hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
    } else {
      hl::Key(VK_SHIFT, true);
      hl::Key(VK_SHIFT, false);
    }
    // The input has to be taken from the queue before the request, which looks at the last input.
    Pump();
    SendMessageW(child, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    // The request went to the child, yet the top-level window must show the same state.
    EXPECT_EQ(SendMessageW(top, WM_QUERYUISTATE, 0, 0), c.expected) << c.input;
    EXPECT_EQ(SendMessageW(child, WM_QUERYUISTATE, 0, 0), c.expected) << c.input;
  }
}
