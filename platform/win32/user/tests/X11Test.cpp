// A real X11 window under Xvfb (the test command starts it): the window
// appears on the X server, and XTest clicks and key presses come back as
// window messages.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/win32/user/Backend.h"
#include "platform/win32/user/tests/TestWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testing_ = sonvera::win32::user::testing;
using Clock = std::chrono::steady_clock;

namespace {

// TestWindow.cpp asks for headless unless told otherwise; this program
// wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// Pumps until a message of `msg` reached `hwnd`, or 10 s pass.
bool PumpUntil(HWND hwnd, UINT msg) {
  auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    testing_::Pump();
    for (UINT m : testing_::Messages(hwnd))
      if (m == msg) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return false;
}

::Window FindByName(Display* d, ::Window w, const std::string& name) {
  char* n = nullptr;
  if (XFetchName(d, w, &n) && n) {
    bool match = name == n;
    XFree(n);
    if (match) return w;
  }
  ::Window root, parent, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindByName(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

TEST(UserX11, RealWindowUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  ASSERT_STREQ(sonvera::win32::user::CurrentBackend().Name(), "x11");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);

  const std::wstring title = L"Sonvera X11 " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200,
                           150, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);

  // The X server has the window, mapped where the window manager put it.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::string name(title.begin(), title.end());
  ::Window xw = 0;
  XWindowAttributes attr{};
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    xw = FindByName(d, DefaultRootWindow(d), name);
    if (xw && XGetWindowAttributes(d, xw, &attr) && attr.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(xw, 0u);
  EXPECT_EQ(attr.map_state, IsViewable);
  EXPECT_EQ(attr.width, 400);
  EXPECT_EQ(attr.height, 300);

  // A click in the client area.
  POINT p{30, 40};
  ClientToScreen(h, &p);
  testing_::ClearLog();
  XTestFakeMotionEvent(d, DefaultScreen(d), p.x, p.y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
  ASSERT_TRUE(PumpUntil(h, WM_LBUTTONUP));
  bool sawDown = false;
  {
    std::lock_guard<std::mutex> g(testing_::LogLock());
    for (const testing_::Recorded& r : testing_::Log())
      if (r.hwnd == h && r.msg == WM_LBUTTONDOWN) {
        sawDown = true;
        EXPECT_EQ(GET_X_LPARAM(r.lParam), 30);
        EXPECT_EQ(GET_Y_LPARAM(r.lParam), 40);
      }
  }
  EXPECT_TRUE(sawDown);

  // Typing: the key goes to the focus window, WM_CHAR carries the character.
  ASSERT_EQ(GetFocus(), h);
  testing_::ClearLog();
  KeyCode a = XKeysymToKeycode(d, XK_a);
  XTestFakeKeyEvent(d, a, True, 0);
  XTestFakeKeyEvent(d, a, False, 0);
  XFlush(d);
  ASSERT_TRUE(PumpUntil(h, WM_KEYUP));
  {
    std::lock_guard<std::mutex> g(testing_::LogLock());
    bool sawKey = false, sawChar = false;
    for (const testing_::Recorded& r : testing_::Log()) {
      if (r.hwnd != h) continue;
      if (r.msg == WM_KEYDOWN) {
        sawKey = true;
        EXPECT_EQ(r.wParam, static_cast<WPARAM>('A'));
        EXPECT_EQ((r.lParam >> 16) & 0xFF, 0x1E);  // the PC scan code of A
      }
      if (r.msg == WM_CHAR) {
        sawChar = true;
        EXPECT_EQ(r.wParam, static_cast<WPARAM>(L'a'));
      }
    }
    EXPECT_TRUE(sawKey);
    EXPECT_TRUE(sawChar);
  }

  // The close button of a window manager: WM_DELETE_WINDOW ends up as WM_CLOSE.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xw;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, xw, False, NoEventMask, &ev);
  XFlush(d);
  ASSERT_TRUE(PumpUntil(h, WM_CLOSE) || !IsWindow(h));
  EXPECT_FALSE(IsWindow(h));
  XCloseDisplay(d);
}

}  // namespace
