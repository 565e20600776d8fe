// Touch contacts through the headless backend: WM_TOUCH with its records
// for registered windows (and the handles' lifetime), the left button for a
// lone contact elsewhere, and the XInput 2 translation of the X11 backend.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/tests/TestWindow.h"
#include "platform/win32/user/Touch.h"
#include "platform/win32/user/detail/TouchX11.h"

using namespace sonvera::win32::user;
using namespace sonvera::win32::user::testing;

namespace {

// The records every WM_TOUCH brought, read while the window handles it;
// `keep` leaves the handle open for the test.
std::vector<TOUCHINPUT> g_touches;
// Handles listed here are the test's to close. TearDown closes those that remain, so a test that
// closes one itself must take it off the list.
std::vector<HTOUCHINPUT> g_kept;
bool g_keep = false;

// Reads the touch records before passing the message on, because default processing closes the
// handle and the records could not be fetched afterwards.
LRESULT CALLBACK TouchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TOUCH) {
    // The low word of wParam is the number of records behind the handle, which sizes the buffer.
    std::vector<TOUCHINPUT> in(LOWORD(wp));
    HTOUCHINPUT h = reinterpret_cast<HTOUCHINPUT>(lp);
    if (!in.empty() && GetTouchInputInfo(h, static_cast<UINT>(in.size()), in.data(), sizeof(TOUCHINPUT)))
      g_touches.insert(g_touches.end(), in.begin(), in.end());
    // Returning here skips RecordingProc, so a kept message is neither logged nor has its handle
    // closed by DefWindowProcW.
    if (g_keep) {
      g_kept.push_back(h);
      return 0;
    }
  }
  return RecordingProc(hwnd, msg, wp, lp);
}

// The class outlives a single test, so the flag keeps later tests from registering the same name
// again, which would fail.
const wchar_t* TouchClass() {
  static bool done = false;
  if (!done) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TouchProc;
    wc.lpszClassName = L"SonveraTouchTest";
    RegisterClassExW(&wc);
    done = true;
  }
  return L"SonveraTouchTest";
}

// Gives each test an empty log and empty touch lists, and destroys the windows it made through
// Make.
class UserTouch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pumping comes before the clearing: messages left in the queue would otherwise be recorded
    // into the fresh lists.
    Pump();
    g_touches.clear();
    g_kept.clear();
    g_keep = false;
    ClearLog();
  }
  void TearDown() override {
    for (HTOUCHINPUT h : g_kept) CloseTouchInputHandle(h);
    // Newest first, so children go before their parents. IsWindow skips windows that the test
    // already destroyed.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
  }
  HWND Make(const wchar_t* cls, DWORD style, HWND parent, RECT r) {
    HWND h = CreateWindowExW(0, cls, L"t", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                             nullptr, nullptr);
    if (h) made_.push_back(h);
    return h;
  }
  // DeliverTouch takes screen positions, while the tests think in client coordinates. For a
  // borderless popup at (50, 50), client (30, 40) becomes (80, 90).
  POINT At(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  std::vector<Recorded> Of(HWND h, UINT msg) {
    std::lock_guard<std::mutex> g(LogLock());
    std::vector<Recorded> out;
    for (const Recorded& r : Log())
      if (r.hwnd == h && r.msg == msg) out.push_back(r);
    return out;
  }
  std::vector<HWND> made_;
};

TEST_F(UserTouch, RegistrationIsPerWindowAndGoesWithIt) {
  HWND top = Make(TouchClass(), WS_POPUP | WS_VISIBLE, nullptr, {50, 50, 450, 350});
  ULONG flags = 99;
  EXPECT_FALSE(IsTouchWindow(top, &flags));
  EXPECT_TRUE(RegisterTouchWindow(top, TWF_WANTPALM | 0x100));
  EXPECT_TRUE(IsTouchWindow(top, &flags));
  EXPECT_EQ(flags, TWF_WANTPALM);  // unknown bits are not kept
  EXPECT_TRUE(UnregisterTouchWindow(top));
  EXPECT_FALSE(IsTouchWindow(top, nullptr));
  // Destroying the window leaves its handle in made_, where TearDown's IsWindow check passes over
  // it.
  DestroyWindow(top);
  SetLastError(0);
  EXPECT_FALSE(RegisterTouchWindow(top, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserTouch, ContactOnARegisteredChildComesAsTouchRecords) {
  HWND top = Make(RecordingClass(), WS_POPUP | WS_VISIBLE, nullptr, {50, 50, 450, 350});
  HWND child = Make(TouchClass(), WS_CHILD | WS_VISIBLE, top, {20, 20, 220, 220});
  ASSERT_TRUE(RegisterTouchWindow(child, 0));
  // Creation messages are delivered and dropped first, so the log holds what the contact alone
  // caused.
  Pump();
  ClearLog();
  // The child starts at (20, 20) in a popup at (50, 50), so a is (80, 82) and b is (110, 150) on
  // the screen.
  const POINT a = At(child, 10, 12), b = At(child, 40, 80);
  DeliverTouch(7, TouchPhase::Begin, a, 1000);
  DeliverTouch(7, TouchPhase::Update, b, 1010);
  // Outside the window the contact still belongs to it.
  DeliverTouch(7, TouchPhase::Update, POINT{5, 5}, 1020);
  DeliverTouch(7, TouchPhase::End, POINT{5, 5}, 1030);
  Pump();
  ASSERT_EQ(g_touches.size(), 4u);
  // A lone contact is the primary one from start to finish. The in-range flag goes with the lift,
  // so the last entry lacks it.
  struct Want {
    DWORD flags;
    POINT at;
    DWORD time;
  } const want[] = {
      {TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY, a, 1000},
      {TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY, b, 1010},
      {TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY, {5, 5}, 1020},
      {TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY, {5, 5}, 1030},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_touches[i].dwID, 7u);
    EXPECT_EQ(g_touches[i].dwFlags, want[i].flags);
    // Touch records hold hundredths of a pixel, so the macro turns 8000 back into 80.
    EXPECT_EQ(TOUCH_COORD_TO_PIXEL(g_touches[i].x), want[i].at.x);
    EXPECT_EQ(TOUCH_COORD_TO_PIXEL(g_touches[i].y), want[i].at.y);
    EXPECT_EQ(g_touches[i].dwTime, want[i].time);
  }
  // No mouse message for any of it, and the parent saw nothing.
  EXPECT_TRUE(Of(child, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(top, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(top, WM_TOUCH).empty());
  // Every handle went back (through DefWindowProc).
  EXPECT_EQ(OpenTouchInputHandleCount(), 0u);
}

TEST_F(UserTouch, ContactOverAChildOfARegisteredWindowGoesToThatWindow) {
  HWND top = Make(TouchClass(), WS_POPUP | WS_VISIBLE, nullptr, {50, 50, 450, 350});
  HWND child = Make(RecordingClass(), WS_CHILD | WS_VISIBLE, top, {20, 20, 220, 220});
  ASSERT_TRUE(RegisterTouchWindow(top, 0));
  Pump();
  ClearLog();
  // The point is inside the unregistered child, at (75, 75) on the screen, yet the records must go
  // to the registered parent.
  DeliverTouch(3, TouchPhase::Begin, At(child, 5, 5));
  DeliverTouch(3, TouchPhase::End, At(child, 5, 5));
  Pump();
  EXPECT_EQ(Of(top, WM_TOUCH).size(), 2u);
  EXPECT_TRUE(Of(child, WM_LBUTTONDOWN).empty());
}

TEST_F(UserTouch, HandlesStayReadableUntilClosed) {
  HWND top = Make(TouchClass(), WS_POPUP | WS_VISIBLE, nullptr, {50, 50, 450, 350});
  ASSERT_TRUE(RegisterTouchWindow(top, 0));
  g_keep = true;
  DeliverTouch(1, TouchPhase::Begin, At(top, 30, 30));
  Pump();
  ASSERT_EQ(g_kept.size(), 1u);
  TOUCHINPUT in{};
  EXPECT_TRUE(GetTouchInputInfo(g_kept[0], 1, &in, sizeof in));
  EXPECT_EQ(in.dwFlags & TOUCHEVENTF_DOWN, TOUCHEVENTF_DOWN);
  SetLastError(0);
  // The size must match the structure exactly. The refusal leaves the handle open, as the
  // successful close below shows.
  EXPECT_FALSE(GetTouchInputInfo(g_kept[0], 1, &in, sizeof in - 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetTouchInputInfo(g_kept[0], 1, nullptr, sizeof in));
  EXPECT_TRUE(CloseTouchInputHandle(g_kept[0]));
  // Resetting the error first proves that the code checked below comes from this call.
  SetLastError(0);
  EXPECT_FALSE(GetTouchInputInfo(g_kept[0], 1, &in, sizeof in));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseTouchInputHandle(g_kept[0]));
  // The handle is closed already, so it is removed to keep TearDown from closing it a second time.
  g_kept.clear();
  // Lifts the contact so it does not stay down for the next test. g_keep is still set, so this
  // message's handle lands in g_kept and TearDown closes it.
  DeliverTouch(1, TouchPhase::End, At(top, 30, 30));
  Pump();
}

TEST_F(UserTouch, LoneContactElsewhereIsTheLeftButton) {
  HWND top = Make(RecordingClass(), WS_POPUP | WS_VISIBLE, nullptr, {50, 50, 450, 350});
  Pump();
  ClearLog();
  DeliverTouch(11, TouchPhase::Begin, At(top, 30, 40));
  // A second finger while the first is down presses nothing.
  DeliverTouch(12, TouchPhase::Begin, At(top, 90, 90));
  DeliverTouch(12, TouchPhase::End, At(top, 90, 90));
  DeliverTouch(11, TouchPhase::Update, At(top, 60, 70));
  DeliverTouch(11, TouchPhase::End, At(top, 60, 70));
  // An end of a contact never begun is dropped.
  DeliverTouch(99, TouchPhase::End, At(top, 10, 10));
  Pump();
  // Exactly one press and one release: contact 12 comes and goes without either, and the release
  // waits for contact 11, at the place where it was lifted.
  auto down = Of(top, WM_LBUTTONDOWN), up = Of(top, WM_LBUTTONUP);
  ASSERT_EQ(down.size(), 1u);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), 40);
  EXPECT_EQ(GET_X_LPARAM(up[0].lParam), 60);
  EXPECT_EQ(GET_Y_LPARAM(up[0].lParam), 70);
  EXPECT_FALSE(Of(top, WM_MOUSEMOVE).empty());
  // The high bit means the key is held now, so the emulated button must not be left down after the
  // contact ends.
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(UserTouch, BeginOfAnIdStillDownEndsTheOldContactFirst) {
  HWND top = Make(TouchClass(), WS_POPUP | WS_VISIBLE, nullptr, {50, 50, 450, 350});
  ASSERT_TRUE(RegisterTouchWindow(top, 0));
  DeliverTouch(5, TouchPhase::Begin, At(top, 10, 10));
  DeliverTouch(5, TouchPhase::Begin, At(top, 20, 20));
  DeliverTouch(5, TouchPhase::End, At(top, 20, 20));
  Pump();
  // Three deliveries give four records, because the second Begin first produces an up for the old
  // contact: down, up, down, up.
  ASSERT_EQ(g_touches.size(), 4u);
  EXPECT_TRUE(g_touches[0].dwFlags & TOUCHEVENTF_DOWN);
  EXPECT_TRUE(g_touches[1].dwFlags & TOUCHEVENTF_UP);
  EXPECT_TRUE(g_touches[2].dwFlags & TOUCHEVENTF_DOWN);
  EXPECT_TRUE(g_touches[3].dwFlags & TOUCHEVENTF_UP);
}

#if defined(SONVERA_HAVE_X11) && defined(SONVERA_HAVE_XI2)

// Fills in an event by hand, so the translation can be tested without a connection to an X server.
XIDeviceEvent DeviceEvent(int evtype, int detail, double rx, double ry) {
  XIDeviceEvent e{};
  e.type = GenericEvent;
  e.extension = 131;
  e.evtype = evtype;
  e.deviceid = 2;
  e.sourceid = 11;
  e.detail = detail;
  e.root_x = rx;
  e.root_y = ry;
  e.event_x = rx - 100;  // the window's own coordinates are not used
  e.event_y = ry - 100;
  return e;
}

// Positions are rounded to the nearest pixel, below zero too: 120.6 gives 121, 339.4 gives 339 and
// -3.5 gives -4, where truncation would give -3.
TEST(UserTouchX11, TranslatesTheThreeTouchEvents) {
  struct Case {
    int evtype;
    TouchPhase phase;
    double x, y;
    LONG wx, wy;
  } const cases[] = {
      {XI_TouchBegin, TouchPhase::Begin, 120.0, 340.0, 120, 340},
      {XI_TouchUpdate, TouchPhase::Update, 120.6, 339.4, 121, 339},
      {XI_TouchEnd, TouchPhase::End, -3.5, 0.49, -4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.evtype);
    X11TouchContact out;
    // The id needs more than 16 bits, so cutting it to a word would leave 4 and fail the check
    // below.
    ASSERT_TRUE(X11TranslateTouch(DeviceEvent(c.evtype, 0x10004, c.x, c.y), out));
    EXPECT_EQ(out.phase, c.phase);
    EXPECT_EQ(out.id, 0x10004u);
    EXPECT_EQ(out.screen.x, c.wx);
    EXPECT_EQ(out.screen.y, c.wy);
  }
}

TEST(UserTouchX11, OtherDeviceEventsAndBadPositionsAreNoContacts) {
  const int others[] = {XI_ButtonPress, XI_ButtonRelease, XI_Motion, XI_KeyPress, XI_TouchOwnership, 0};
  for (int evtype : others) {
    X11TouchContact out;
    // A marker value: a refused event must leave the output as it was.
    out.id = 42;
    EXPECT_FALSE(X11TranslateTouch(DeviceEvent(evtype, 1, 10, 10), out)) << evtype;
    EXPECT_EQ(out.id, 42u);
  }
  // None of these fits a 32-bit LONG, and converting them anyway would be undefined. Each is tried
  // as x and as y, since one bad coordinate must be enough to refuse the event.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e12};
  for (double v : bad) {
    X11TouchContact out;
    EXPECT_FALSE(X11TranslateTouch(DeviceEvent(XI_TouchBegin, 1, v, 10), out));
    EXPECT_FALSE(X11TranslateTouch(DeviceEvent(XI_TouchUpdate, 1, 10, v), out));
  }
}

#endif

}  // namespace
