// A real X11 window under Xvfb (the test command starts it): the window
// appears on the X server, and XTest clicks and key presses come back as
// window messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/win32/user/Backend.h"
#include "platform/testing/Tool.h"
#include "platform/win32/user/HostEndSignals.h"
#include "platform/win32/user/tests/TestWindow.h"
#ifdef SONVERA_X11_TEST_WITH_GDI
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#endif

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#ifdef SONVERA_X11_TEST_WITH_XEXT
#include <X11/extensions/shape.h>
#endif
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

// A size given from outside (a window manager, a tool) reaches the window as
// a move of its own, within its tracking limits; a size below them is given
// back to the X window.
// The work area follows the root window's _NET_WORKAREA as a window
// manager sets, changes and removes it (the layer keeps what it read until
// the property changes).
TEST(UserX11, TheWorkAreaFollowsTheRootProperty) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const ::Window root = DefaultRootWindow(d);
  const Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
  auto set = [&](long x, long y, long w, long h) {
    long v[4] = {x, y, w, h};
    XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 4);
    XSync(d, False);
  };
  auto workAreaBecomes = [](RECT want) {
    auto until = Clock::now() + std::chrono::seconds(5);
    RECT got{};
    while (Clock::now() < until) {
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &got, 0);
      if (EqualRect(&got, &want)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "work area " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    return false;
  };
  set(0, 30, 1280, 994);
  EXPECT_TRUE(workAreaBecomes(RECT{0, 30, 1280, 1024}));
  // Asked again and again meanwhile, it still sees the next change.
  for (int i = 0; i < 20; ++i) {
    RECT r;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  }
  set(64, 0, 1216, 1000);
  EXPECT_TRUE(workAreaBecomes(RECT{64, 0, 1280, 1000}));
  XDeleteProperty(d, root, workArea);
  XSync(d, False);
  EXPECT_TRUE(workAreaBecomes(RECT{0, 0, 1280, 1024}));
  XCloseDisplay(d);
}

TEST(UserX11, OutsideSizesKeepTheTrackingLimits) {
  const std::wstring title = L"Sonvera X11 size " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                           300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::string name(title.begin(), title.end());
  ::Window xw = 0;
  XWindowAttributes attr{};
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    testing_::Pump();
    xw = FindByName(d, DefaultRootWindow(d), name);
    if (xw && XGetWindowAttributes(d, xw, &attr) && attr.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(xw, 0u);
  auto sizeIs = [&](int cx, int cy) {
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      testing_::Pump();
      RECT r;
      GetWindowRect(h, &r);
      XGetWindowAttributes(d, xw, &attr);
      if (r.right - r.left == cx && r.bottom - r.top == cy && attr.width == cx && attr.height == cy) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  XResizeWindow(d, xw, 420, 310);
  XFlush(d);
  EXPECT_TRUE(sizeIs(420, 310));
  RECT client;
  GetClientRect(h, &client);
  EXPECT_GT(client.right, 300);
  // Below the least tracking size: the window stays at that size and so does
  // the X window.
  const int minX = GetSystemMetrics(SM_CXMINTRACK), minY = GetSystemMetrics(SM_CYMINTRACK);
  ASSERT_GT(minX, 10);
  XResizeWindow(d, xw, 5, 5);
  XFlush(d);
  EXPECT_TRUE(sizeIs(minX, std::max(minY, 5)));
  DestroyWindow(h);
  XCloseDisplay(d);
}

size_t CountOf(HWND hwnd, UINT msg) {
  size_t n = 0;
  for (UINT m : testing_::Messages(hwnd)) n += m == msg;
  return n;
}

// The pointer moved by xdotool, as a user's mouse moves it.
bool MovePointer(int x, int y) {
  return sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)})
             .exitCode == 0;
}

// Client point (x, y) of `hwnd` on the screen.
POINT OnScreen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

// The pointer into `hwnd` at client (x, y), then leave tracking for it.
void TrackLeaveAt(HWND hwnd, int x, int y) {
  testing_::ClearLog();
  POINT p = OnScreen(hwnd, x, y);
  ASSERT_TRUE(MovePointer(p.x, p.y));
  ASSERT_TRUE(PumpUntil(hwnd, WM_MOUSEMOVE));
  TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hwnd, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  TRACKMOUSEEVENT q{sizeof(q), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  ASSERT_EQ(q.hwndTrack, hwnd);
}

// The pointer leaving for the desktop ends the tracking with one leave, as
// moving onto a child does for its parent and back out of the child does
// for the child.
TEST(UserX11, TrackedLeaveComesWhateverThePointerMovesTo) {
  const std::wstring title = L"Sonvera X11 leave " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  HWND c = CreateWindowExW(0, testing_::RecordingClass(), L"", WS_CHILD | WS_VISIBLE, 150, 20, 100, 80, h, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::string name(title.begin(), title.end());
  ::Window xw = 0;
  XWindowAttributes attr{};
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    testing_::Pump();
    xw = FindByName(d, DefaultRootWindow(d), name);
    if (xw && XGetWindowAttributes(d, xw, &attr) && attr.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(xw, 0u);
  ASSERT_EQ(attr.map_state, IsViewable);
  const int outX = GetSystemMetrics(SM_CXSCREEN) - 20, outY = GetSystemMetrics(SM_CYSCREEN) - 20;

  // Out to the root window: no window of the program is under the pointer.
  TrackLeaveAt(h, 20, 20);
  ASSERT_TRUE(MovePointer(outX, outY));
  ASSERT_TRUE(PumpUntil(h, WM_MOUSELEAVE));
  EXPECT_EQ(CountOf(h, WM_MOUSELEAVE), 1u);
  TRACKMOUSEEVENT q{sizeof(q), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.dwFlags & TME_LEAVE, 0u);
  // Back in and out again untracked: nothing more.
  testing_::ClearLog();
  POINT back = OnScreen(h, 30, 30);
  ASSERT_TRUE(MovePointer(back.x, back.y));
  ASSERT_TRUE(PumpUntil(h, WM_MOUSEMOVE));
  testing_::ClearLog();
  ASSERT_TRUE(MovePointer(outX, outY));
  ASSERT_TRUE(MovePointer(back.x + 5, back.y));
  ASSERT_TRUE(PumpUntil(h, WM_MOUSEMOVE));
  testing_::Pump();
  EXPECT_EQ(CountOf(h, WM_MOUSELEAVE), 0u);

  // Onto a child: the parent's client area is left.
  TrackLeaveAt(h, 20, 20);
  POINT child = OnScreen(c, 50, 40);
  ASSERT_TRUE(MovePointer(child.x, child.y));
  ASSERT_TRUE(PumpUntil(h, WM_MOUSELEAVE));
  ASSERT_TRUE(PumpUntil(c, WM_MOUSEMOVE));
  EXPECT_EQ(CountOf(h, WM_MOUSELEAVE), 1u);

  // The child tracked, the pointer out of the program altogether.
  TrackLeaveAt(c, 40, 40);
  ASSERT_TRUE(MovePointer(outX, outY));
  ASSERT_TRUE(PumpUntil(c, WM_MOUSELEAVE));
  EXPECT_EQ(CountOf(c, WM_MOUSELEAVE), 1u);
  EXPECT_EQ(CountOf(h, WM_MOUSELEAVE), 0u);

  DestroyWindow(h);
  XCloseDisplay(d);
}

// A mapped top-level of that title on the X server (0 after 10 s).
::Window MappedWindow(Display* d, const std::wstring& title) {
  const std::string name(title.begin(), title.end());
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    testing_::Pump();
    ::Window xw = FindByName(d, DefaultRootWindow(d), name);
    XWindowAttributes attr{};
    if (xw && XGetWindowAttributes(d, xw, &attr) && attr.map_state == IsViewable) return xw;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

#ifdef SONVERA_X11_TEST_WITH_GDI
// The pixel at (x, y) of an X window, read back from the server.
unsigned long ServerPixel(Display* d, ::Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return ~0ul;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

TEST(UserX11, PaintedPixelsReachTheScreen) {
  const std::wstring title = L"Sonvera X11 paint " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_POPUP | WS_VISIBLE, 100, 100, 120, 90,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::string name(title.begin(), title.end());
  ::Window xw = 0;
  XWindowAttributes attr{};
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    testing_::Pump();
    xw = FindByName(d, DefaultRootWindow(d), name);
    if (xw && XGetWindowAttributes(d, xw, &attr) && attr.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(xw, 0u);
  // Painted through a window DC: the server shows it once the DC is released.
  HDC dc = GetDC(h);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 120, 90}, spot{10, 20, 30, 40};
  FillRect(dc, &all, blue);
  FillRect(dc, &spot, red);
  ReleaseDC(h, dc);
  unsigned long inside = 0, outside = 0;
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    testing_::Pump();
    inside = ServerPixel(d, xw, 15, 25);
    outside = ServerPixel(d, xw, 50, 50);
    if (inside == 0xFF0000 && outside == 0x0000FF) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(inside, 0xFF0000ul);
  EXPECT_EQ(outside, 0x0000FFul);
  DestroyWindow(h);
  DeleteObject(red);
  DeleteObject(blue);
  XCloseDisplay(d);
}

TEST(UserX11, LayeredWindowsShowTheirPremultipliedPicture) {
  const std::wstring title = L"Sonvera X11 layered " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(WS_EX_LAYERED, testing_::RecordingClass(), title.c_str(), WS_POPUP | WS_VISIBLE, 300, 300,
                           8, 8, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  std::string name(title.begin(), title.end());
  ::Window xw = 0;
  XWindowAttributes attr{};
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    testing_::Pump();
    xw = FindByName(d, DefaultRootWindow(d), name);
    if (xw && XGetWindowAttributes(d, xw, &attr) && attr.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(xw, 0u);
  XVisualInfo vi;
  if (XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &vi)) {
    EXPECT_EQ(attr.depth, 32) << "an ARGB visual";
  }
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < 64; ++i) static_cast<uint32_t*>(bits)[i] = 0x80800000u;  // half-transparent red
  SelectObject(mem, bm);
  SIZE size{8, 8};
  POINT origin{0, 0};
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, &size, mem, &origin, 0, &bf, ULW_ALPHA));
  unsigned long px = 0;
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    XImage* img = XGetImage(d, xw, 3, 3, 1, 1, AllPlanes, ZPixmap);
    if (img) {
      px = XGetPixel(img, 0, 0) & 0xFFFFFF;
      XDestroyImage(img);
    }
    if (px == 0x800000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(px, 0x800000ul);
  // A constant alpha goes to the compositing manager's opacity property.
  const std::wstring title2 = title + L" constant";
  HWND c = CreateWindowExW(WS_EX_LAYERED, testing_::RecordingClass(), title2.c_str(), WS_POPUP, 0, 0, 8, 8, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_TRUE(SetLayeredWindowAttributes(c, 0, 128, LWA_ALPHA));
  ::Window cw = FindByName(d, DefaultRootWindow(d), std::string(title2.begin(), title2.end()));
  ASSERT_NE(cw, 0u);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, cw, XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  ASSERT_EQ(count, 1ul);
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul, 0x80808080ul);
  XFree(data);
  DestroyWindow(c);
  DestroyWindow(h);
  DeleteDC(mem);
  DeleteObject(bm);
  XCloseDisplay(d);
}

// Fills the window's client area through a window DC, which the layer puts
// on the X window as the DC is released.
void PaintAll(HWND h, COLORREF colour) {
  HDC dc = GetDC(h);
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, 400, 400};
  FillRect(dc, &all, brush);
  ReleaseDC(h, dc);
  DeleteObject(brush);
}

// Another client destroys a top-level's X window (xdotool windowclose, as a
// user's tool does) while the program keeps drawing into it: the X errors
// the drawing meets are logged and ignored, the window goes as DestroyWindow
// takes it (WM_DESTROY), and the program goes on drawing other windows.
TEST(UserX11, AWindowDestroyedByAnotherClientGoesAndTheProgramGoesOn) {
  const std::wstring title = L"Sonvera X11 destroyed " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_POPUP | WS_VISIBLE, 100, 100, 160, 120,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ::Window xw = MappedWindow(d, title);
  ASSERT_NE(xw, 0u);
  PaintAll(h, RGB(0, 0, 255));
  testing_::ClearLog();
  const auto close = sonvera::testing::RunTool({"xdotool", "windowclose", std::to_string(xw)});
  ASSERT_TRUE(close.started) << "xdotool is missing";
  ASSERT_EQ(close.exitCode, 0) << close.err;
  bool destroyed = false;
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && !destroyed;) {
    PaintAll(h, RGB(255, 0, 0));  // the drawing that meets the gone window
    testing_::Pump();
    destroyed = !IsWindow(h);
    if (!destroyed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(destroyed) << "the window outlived its X window";
  EXPECT_EQ(CountOf(h, WM_DESTROY), 1u);

  const std::wstring next = title + L" next";
  HWND n = CreateWindowExW(0, testing_::RecordingClass(), next.c_str(), WS_POPUP | WS_VISIBLE, 100, 100, 60, 40,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(n, nullptr);
  ::Window nw = MappedWindow(d, next);
  ASSERT_NE(nw, 0u);
  unsigned long px = 0;
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && px != 0x00FF00;) {
    PaintAll(n, RGB(0, 255, 0));
    testing_::Pump();
    px = ServerPixel(d, nw, 10, 10);
  }
  EXPECT_EQ(px, 0x00FF00ul);
  DestroyWindow(n);
  XCloseDisplay(d);
}

// What the desktop reads off a top-level, read with xprop: the class
// (WM_CLASS "sonvera", "Sonvera"), the title in UTF-8 as the window's text
// changes, and the icon the window was given (WM_SETICON) as _NET_WM_ICON.
TEST(UserX11, TopLevelsTellTheDesktopTheirClassTitleAndIcon) {
  const std::wstring title = L"Sonvera X11 props " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                           200, 150, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ::Window xw = MappedWindow(d, title);
  ASSERT_NE(xw, 0u);
  auto xprop = [&](const char* property) {
    const auto r = sonvera::testing::RunTool({"xprop", "-id", std::to_string(xw), property}, "", {"LC_ALL=C.UTF-8"});
    EXPECT_TRUE(r.started) << "xprop is missing";
    return r.out;
  };
  EXPECT_EQ(xprop("WM_CLASS"), "WM_CLASS(STRING) = \"sonvera\", \"Sonvera\"\n");
  ASSERT_TRUE(SetWindowTextW(h, L"Gr\u00f6\u00dfe \u2013 Sonvera"));
  testing_::Pump();
  XSync(d, False);
  EXPECT_EQ(xprop("_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x93 Sonvera\"\n");

  // A 16x16 icon, opaque red but for a transparent top row.
  std::vector<uint32_t> colour(16 * 16, 0x00FF0000u);
  std::vector<BYTE> mask(2 * 16, 0);
  mask[0] = mask[1] = 0xFF;  // the first row: AND 1 over a black XOR, transparent
  std::fill(colour.begin(), colour.begin() + 16, 0u);
  HICON icon = CreateIcon(nullptr, 16, 16, 1, 32, mask.data(), reinterpret_cast<const BYTE*>(colour.data()));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(xprop("_NET_WM_ICON"), "_NET_WM_ICON:  not found.\n");
  SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  XSync(d, False);
  EXPECT_NE(xprop("_NET_WM_ICON").find("Icon (16 x 16)"), std::string::npos) << xprop("_NET_WM_ICON");
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, xw, XInternAtom(d, "_NET_WM_ICON", False), 0, 1024, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data),
            Success);
  ASSERT_EQ(count, 2ul + 256ul);
  const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
  EXPECT_EQ(v[0], 16ul);
  EXPECT_EQ(v[1], 16ul);
  EXPECT_EQ(v[2] >> 24, 0ul) << "the top row is transparent";
  EXPECT_EQ(v[2 + 16 * 8 + 8] & 0xFFFFFFFFul, 0xFFFF0000ul) << "opaque red";
  XFree(data);
  // Taken away again, the icon goes from the window.
  SendMessageW(h, WM_SETICON, ICON_BIG, 0);
  XSync(d, False);
  EXPECT_EQ(xprop("_NET_WM_ICON"), "_NET_WM_ICON:  not found.\n");
  DestroyWindow(h);
  DestroyIcon(icon);
  XCloseDisplay(d);
}
#endif

// Minimise, maximise and restore as the desktop sees them, read with xprop
// and xwininfo (this server runs no window manager): a minimised window
// leaves the screen where it stood and says hidden, instead of standing
// mapped far off the screen, and a map from outside (a task bar) restores
// it; a maximised one says maximised; each restore takes the state away
// again and shows the window at its old place.
TEST(UserX11, MinimiseAndMaximiseReachTheDesktop) {
  const std::wstring title = L"Sonvera X11 states " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 90, 70,
                           240, 160, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ::Window xw = MappedWindow(d, title);
  ASSERT_NE(xw, 0u);
  auto tool = [&](std::vector<std::string> args) {
    testing_::Pump();
    XSync(d, False);
    const auto r = sonvera::testing::RunTool(std::move(args), "", {"LC_ALL=C.UTF-8"});
    EXPECT_TRUE(r.started) << args[0] << " is missing";
    return r.out;
  };
  auto states = [&] { return tool({"xprop", "-id", std::to_string(xw), "_NET_WM_STATE"}); };
  auto info = [&] { return tool({"xwininfo", "-id", std::to_string(xw)}); };
  auto has = [](const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; };

  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  std::string now = info();
  EXPECT_TRUE(has(now, "Map State: IsUnMapped")) << now;
  EXPECT_TRUE(has(now, "Absolute upper-left X:  90")) << now;
  EXPECT_TRUE(has(states(), "_NET_WM_STATE_HIDDEN")) << states();
  // Shown again from outside, as a desktop's task bar maps an iconified
  // window: the window is restored.
  tool({"xdotool", "windowmap", std::to_string(xw)});
  for (auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && IsIconic(h);) {
    testing_::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(IsIconic(h)) << "mapped from outside, the window stays minimised";
  now = info();
  EXPECT_TRUE(has(now, "Map State: IsViewable")) << now;
  EXPECT_TRUE(has(now, "Width: 240")) << now;
  EXPECT_FALSE(has(states(), "_NET_WM_STATE_HIDDEN")) << states();

  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  now = states();
  EXPECT_TRUE(has(now, "_NET_WM_STATE_MAXIMIZED_VERT") && has(now, "_NET_WM_STATE_MAXIMIZED_HORZ")) << now;
  // Minimised from maximised and back: maximised again.
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(has(info(), "Map State: IsUnMapped")) << info();
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_TRUE(has(info(), "Map State: IsViewable")) << info();
  EXPECT_TRUE(has(states(), "_NET_WM_STATE_MAXIMIZED_VERT")) << states();
  ShowWindow(h, SW_RESTORE);
  now = states();
  EXPECT_FALSE(has(now, "MAXIMIZED")) << now;
  EXPECT_TRUE(has(info(), "Width: 240")) << info();
  DestroyWindow(h);
  XCloseDisplay(d);
}

// Without a window manager an owner shown or restored after the window it
// owns stays below it, as Windows keeps owned windows above their owner (a
// message box opened before the main window showed came up behind it).
TEST(UserX11, AnOwnedWindowStaysAboveItsOwnerShownAfterIt) {
  const std::wstring tag = std::to_wstring(static_cast<unsigned>(getpid()));
  const std::wstring ownerTitle = L"Sonvera X11 owner " + tag, ownedTitle = L"Sonvera X11 owned " + tag;
  HWND owner = CreateWindowExW(0, testing_::RecordingClass(), ownerTitle.c_str(), WS_OVERLAPPEDWINDOW, 60, 60, 500,
                               400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HWND owned = CreateWindowExW(0, testing_::RecordingClass(), ownedTitle.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE,
                               120, 120, 200, 120, owner, nullptr, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const ::Window xOwned = MappedWindow(d, ownedTitle);
  ASSERT_NE(xOwned, 0u);
  // The stacking position of a root child (bottom first), -1 when absent.
  auto place = [&](::Window w) {
    XSync(d, False);
    ::Window root, parent, *kids = nullptr;
    unsigned count = 0;
    int at = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &count))
      for (unsigned i = 0; i < count; ++i)
        if (kids[i] == w) at = static_cast<int>(i);
    if (kids) XFree(kids);
    return at;
  };
  ShowWindow(owner, SW_SHOW);
  const ::Window xOwner = MappedWindow(d, ownerTitle);
  ASSERT_NE(xOwner, 0u);
  testing_::Pump();
  EXPECT_GT(place(xOwned), place(xOwner)) << "the owner shown after its window covers it";
  // Minimised and restored: the owned window is above it again.
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(owner, SW_RESTORE);
  testing_::Pump();
  EXPECT_GT(place(xOwned), place(xOwner)) << "the restored owner covers its window";
  // A window of no owner shown later goes on top as before.
  const std::wstring otherTitle = L"Sonvera X11 other " + tag;
  HWND other = CreateWindowExW(0, testing_::RecordingClass(), otherTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80,
                               80, 300, 200, nullptr, nullptr, nullptr, nullptr);
  const ::Window xOther = MappedWindow(d, otherTitle);
  ASSERT_NE(xOther, 0u);
  EXPECT_GT(place(xOther), place(xOwned));
  DestroyWindow(other);
  DestroyWindow(owned);
  DestroyWindow(owner);
  XCloseDisplay(d);
}

#ifdef SONVERA_X11_TEST_WITH_XEXT
// A layered, transparent top-level (a splash fading out over the window
// below) lets clicks through on the X server itself: its input shape is
// empty, the pointer's window is the one below, and an XTest click in its
// place reaches the window below; it takes neither the foreground nor the
// X focus. Without the transparent style it takes the click again.
TEST(UserX11, AClickThroughWindowLetsXClicksReachTheWindowBelow) {
  const std::wstring tag = std::to_wstring(static_cast<unsigned>(getpid()));
  const std::wstring belowTitle = L"Sonvera X11 below " + tag, overTitle = L"Sonvera X11 over " + tag;
  HWND below = CreateWindowExW(0, testing_::RecordingClass(), belowTitle.c_str(), WS_POPUP | WS_VISIBLE, 100, 100,
                               400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(below, nullptr);
  HWND over = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                              testing_::RecordingClass(), overTitle.c_str(), WS_POPUP, 150, 150, 200, 150, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(over, nullptr);
  SetForegroundWindow(below);
  ShowWindow(over, SW_SHOWNOACTIVATE);
  SetLayeredWindowAttributes(over, 0, 200, LWA_ALPHA);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const ::Window xBelow = MappedWindow(d, belowTitle), xOver = MappedWindow(d, overTitle);
  ASSERT_NE(xBelow, 0u);
  ASSERT_NE(xOver, 0u);
  EXPECT_EQ(GetForegroundWindow(), below);

  // The X side: no input region, no focus asked for, not the desktop's.
  auto inputRects = [&](::Window w) {
    XSync(d, False);
    int count = -1, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
    if (rects) XFree(rects);
    return count;
  };
  EXPECT_EQ(inputRects(xOver), 0);
  EXPECT_GT(inputRects(xBelow), 0);
  if (XWMHints* hints = XGetWMHints(d, xOver)) {
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input);
    XFree(hints);
  } else {
    ADD_FAILURE() << "no WM_HINTS on the click-through window";
  }
  XWindowAttributes attr{};
  ASSERT_TRUE(XGetWindowAttributes(d, xOver, &attr));
  EXPECT_TRUE(attr.override_redirect);

  // A click in the place of both windows.
  const POINT p{200, 200};
  auto click = [&] {
    testing_::ClearLog();
    XTestFakeMotionEvent(d, DefaultScreen(d), p.x, p.y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
  };
  auto pointerWindow = [&] {
    ::Window root = 0, child = 0;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return child;
  };
  auto downs = [&](HWND h) {
    int n = 0;
    std::lock_guard<std::mutex> g(testing_::LogLock());
    for (const testing_::Recorded& r : testing_::Log())
      if (r.hwnd == h && (r.msg == WM_LBUTTONDOWN || r.msg == WM_MOUSEACTIVATE)) ++n;
    return n;
  };
  click();
  EXPECT_EQ(pointerWindow(), xBelow);
  ASSERT_TRUE(PumpUntil(below, WM_LBUTTONUP));
  EXPECT_GT(downs(below), 0);
  EXPECT_EQ(downs(over), 0);
  EXPECT_EQ(GetForegroundWindow(), below);
  EXPECT_NE(GetFocus(), over);

  // The same window without the transparent style takes the click.
  SetWindowLongW(over, GWL_EXSTYLE,
                 static_cast<LONG>(GetWindowLongW(over, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_TRANSPARENT)));
  EXPECT_GT(inputRects(xOver), 0);
  click();
  EXPECT_EQ(pointerWindow(), xOver);
  ASSERT_TRUE(PumpUntil(over, WM_LBUTTONUP));
  EXPECT_GT(downs(over), 0);
  EXPECT_EQ(downs(below), 0);
  // It never activates, even clicked.
  EXPECT_EQ(GetForegroundWindow(), below);

  DestroyWindow(over);
  DestroyWindow(below);
  XCloseDisplay(d);
}
#endif

// In a process of its own: the program's connection to the X server is
// killed (XKillClient, as a server that goes away or a user's xkill). The
// layer does not end the process from inside Xlib: it asks for the
// program's end as a hang-up does, so the end request reaches the window
// named for it, and the layer's calls after the loss return at once.
void LoseTheDisplayAndEnd() {
  if (!sonvera::win32::InstallHostEndSignals()) _exit(2);
  const std::wstring title = L"Sonvera X11 lost " + std::to_wstring(static_cast<unsigned>(getpid()));
  HWND h = CreateWindowExW(0, testing_::RecordingClass(), title.c_str(), WS_POPUP | WS_VISIBLE, 40, 40, 100, 80,
                           nullptr, nullptr, nullptr, nullptr);
  if (!h) _exit(3);
  constexpr UINT kEnd = WM_APP + 7;
  sonvera::win32::SetHostEndTarget(h, kEnd);
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(4);
  ::Window xw = MappedWindow(d, title);
  if (!xw) _exit(5);
  XKillClient(d, xw);
  XSync(d, False);
  for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
    testing_::Pump();
    std::lock_guard<std::mutex> g(testing_::LogLock());
    for (const testing_::Recorded& r : testing_::Log())
      if (r.hwnd == h && r.msg == kEnd) {
        if (r.wParam != SIGHUP) _exit(6);
        goto asked;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  _exit(8);
asked:
  // What the program's shut-down does next must not wait on the lost server.
  SetWindowTextW(h, L"after");
  ShowWindow(h, SW_HIDE);
  DestroyWindow(h);
  HWND late = CreateWindowExW(0, testing_::RecordingClass(), L"late", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
  if (late) DestroyWindow(late);
  _exit(7);
}

// MapVirtualKeyW answers from the display's keyboard layout, and follows a
// change of it: on the German layout the key with scan code 0x2C is Y and Z
// lies at 0x15; back on the US layout they change places again.
TEST(UserX11, KeyNamesFollowTheDisplaysLayout) {
  ASSERT_STREQ(sonvera::win32::user::CurrentBackend().Name(), "x11");
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  struct Layout {
    const char* name;
    UINT at2C, at15;
  };
  for (const Layout& layout : {Layout{"de", 'Y', 'Z'}, Layout{"us", 'Z', 'Y'}}) {
    SCOPED_TRACE(layout.name);
    const sonvera::testing::ToolResult set =
        sonvera::testing::RunTool({"setxkbmap", "-display", display, layout.name});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    for (auto until = Clock::now() + std::chrono::seconds(10);
         Clock::now() < until && MapVirtualKeyW(0x2C, MAPVK_VSC_TO_VK) != layout.at2C;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(MapVirtualKeyW(0x2C, MAPVK_VSC_TO_VK), layout.at2C);
    EXPECT_EQ(MapVirtualKeyW(0x15, MAPVK_VSC_TO_VK), layout.at15);
    EXPECT_EQ(MapVirtualKeyW(layout.at2C, MAPVK_VK_TO_VSC), 0x2Cu);
    EXPECT_EQ(MapVirtualKeyW(layout.at15, MAPVK_VK_TO_VSC), 0x15u);
    EXPECT_EQ(MapVirtualKeyW(layout.at2C, MAPVK_VK_TO_CHAR), layout.at2C);
    // Keys outside the typing area keep their codes.
    EXPECT_EQ(MapVirtualKeyW(0x3F, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_F5));
    EXPECT_EQ(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC), 0x01u);
  }
}

TEST(UserX11DeathTest, ALostDisplayAsksTheProgramToEndInsteadOfEndingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoseTheDisplayAndEnd(), ::testing::ExitedWithCode(7), "");
}

}  // namespace
