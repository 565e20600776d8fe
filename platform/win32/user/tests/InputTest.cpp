// Injected input through the headless backend: hit testing, client and
// non-client mouse messages, double clicks, activation by click, capture,
// the wheel, and keys with their lParam bits and WM_CHAR.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32::user;
using namespace sonvera::win32::user::testing;

namespace {

class UserInput : public ::testing::Test {
 protected:
  void SetUp() override {
    Pump();
    ReleaseCapture();
    ClearLog();
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
  }
  HWND Make(DWORD style, HWND parent = nullptr, RECT r = {100, 100, 500, 400}, const wchar_t* cls = nullptr) {
    HWND h = CreateWindowExW(0, cls ? cls : RecordingClass(), L"in", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    if (h) made_.push_back(h);
    return h;
  }
  // A point in h's client area, on the screen.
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

TEST_F(UserInput, ClickInClientArea) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  ClearLog();
  POINT p = At(h, 30, 40);
  headless::MouseButton(VK_LBUTTON, true, p.x, p.y);
  headless::MouseButton(VK_LBUTTON, false, p.x, p.y);
  Pump();
  EXPECT_EQ(Names(Messages(h)), "NCHITTEST SETCURSOR LBUTTONDOWN NCHITTEST SETCURSOR LBUTTONUP");
  auto downs = Of(h, WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 40);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
  auto ups = Of(h, WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, 0u);
  POINT cur;
  GetCursorPos(&cur);
  EXPECT_EQ(cur.x, p.x);
}

// A child that lets the mouse through, as a group box or a static without
// SS_NOTIFY does.
LRESULT TransparentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = RecordingProc(hwnd, msg, wParam, lParam);
  return msg == WM_NCHITTEST ? HTTRANSPARENT : r;
}

const wchar_t* TransparentClass() {
  static const wchar_t* name = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TransparentProc;
    wc.lpszClassName = L"SonveraTestTransparent";
    RegisterClassExW(&wc);
    return L"SonveraTestTransparent";
  }();
  return name;
}

// Children are created below their older siblings, so a frame made first
// lies on top of what is placed inside it; its HTTRANSPARENT hands the
// click to the sibling under it at the point, and only then to the parent.
TEST_F(UserInput, TransparentChildPassesTheClickToTheSiblingBelow) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND frame = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 210, 210}, TransparentClass());
  HWND inside = Make(WS_CHILD | WS_VISIBLE, top, {30, 30, 130, 80});
  HWND label = Make(WS_CHILD | WS_VISIBLE, top, {100, 30, 200, 80}, TransparentClass());
  HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, top, {30, 120, 130, 170});
  ASSERT_EQ(GetWindow(top, GW_CHILD), frame);  // the first made is on top
  Pump();
  struct Case {
    const char* what;
    POINT client;  // in top's client area
    HWND gets;
    POINT local;   // the click in the receiver's client area
  } cases[] = {
      {"the control inside the frame", {40, 45}, inside, {10, 15}},
      {"the control above a transparent label", {110, 40}, inside, {80, 10}},
      {"the frame and a label only: the parent", {150, 40}, top, {150, 40}},
      {"the frame alone: the parent", {50, 190}, top, {50, 190}},
      {"a disabled control keeps the click for the parent", {40, 130}, top, {40, 130}},
  };
  for (const Case& c : cases) {
    ClearLog();
    POINT p = At(top, c.client.x, c.client.y);
    headless::MouseButton(VK_LBUTTON, true, p.x, p.y);
    headless::MouseButton(VK_LBUTTON, false, p.x, p.y);
    Pump();  // no class here has CS_DBLCLKS: every press stays a press
    std::vector<HWND> receivers;
    for (HWND h : {top, frame, inside, label, disabled})
      if (!Of(h, WM_LBUTTONDOWN).empty()) receivers.push_back(h);
    ASSERT_EQ(receivers, std::vector<HWND>{c.gets}) << c.what;
    auto down = Of(c.gets, WM_LBUTTONDOWN)[0];
    EXPECT_EQ(GET_X_LPARAM(down.lParam), c.local.x) << c.what;
    EXPECT_EQ(GET_Y_LPARAM(down.lParam), c.local.y) << c.what;
    EXPECT_EQ(Of(c.gets, WM_LBUTTONUP).size(), 1u) << c.what;
    EXPECT_FALSE(Of(frame, WM_NCHITTEST).empty()) << c.what;  // the frame was asked first
  }
  // The label below the control was asked only where the control was not.
  ClearLog();
  POINT p = At(top, 110, 40);
  headless::MouseMove(p.x, p.y);
  Pump();
  EXPECT_TRUE(Of(label, WM_NCHITTEST).empty());
  EXPECT_EQ(Of(inside, WM_MOUSEMOVE).size(), 1u);
}

// WindowFromPoint answers what a click would reach: the calling thread's
// HTTRANSPARENT windows hand the point to the sibling below and then to the
// parent; a window of another thread is not asked and keeps the point.
TEST_F(UserInput, WindowFromPointSkipsTransparentWindowsOfThisThread) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND frame = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 210, 210}, TransparentClass());
  HWND inside = Make(WS_CHILD | WS_VISIBLE, top, {30, 30, 130, 80});
  HWND label = Make(WS_CHILD | WS_VISIBLE, top, {100, 30, 200, 80}, TransparentClass());
  HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, top, {30, 120, 130, 170});
  ASSERT_EQ(GetWindow(top, GW_CHILD), frame);
  (void)label, (void)disabled;
  Pump();
  struct Case {
    const char* what;
    POINT client;
    HWND gets;
  } cases[] = {
      {"the control inside the frame", {40, 45}, inside},
      {"the control above a transparent label", {110, 40}, inside},
      {"the frame and a label only: the parent", {150, 40}, top},
      {"the frame alone: the parent", {50, 190}, top},
      {"a disabled control leaves the point with the parent", {40, 130}, top},
      {"outside the frame", {300, 40}, top},
  };
  for (const Case& c : cases) {
    ClearLog();
    EXPECT_EQ(WindowFromPoint(At(top, c.client.x, c.client.y)), c.gets) << c.what;
    EXPECT_FALSE(Of(c.gets, WM_NCHITTEST).empty()) << c.what;  // the answer was asked
  }

  // A transparent pop-up of another thread above: returned as it is, and
  // never sent the hit test (its thread does not pump here).
  // Both threads keep pumping while they wait: creating and destroying a
  // top-level may send to this thread's windows.
  std::atomic<HWND> foreign{nullptr};
  std::atomic<bool> done{false}, finished{false};
  auto pumpUntil = [](const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready() && std::chrono::steady_clock::now() < end) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ready();
  };
  std::thread t([&] {
    foreign = CreateWindowExW(WS_EX_TOPMOST, TransparentClass(), L"foreign", WS_POPUP | WS_VISIBLE, 0, 0, 2000,
                              2000, nullptr, nullptr, nullptr, nullptr);
    pumpUntil([&] { return done.load(); });
    DestroyWindow(foreign.load());
    finished = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return foreign.load() != nullptr; }));
  ClearLog();
  EXPECT_EQ(WindowFromPoint(At(top, 40, 45)), foreign.load());
  EXPECT_TRUE(Of(foreign.load(), WM_NCHITTEST).empty());
  done = true;
  EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
  t.join();
  Pump();
  // The same pop-up made by this thread is asked and lets the point through.
  HWND own = Make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 2000, 2000}, TransparentClass());
  SetWindowPos(own, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ClearLog();
  EXPECT_EQ(WindowFromPoint(At(top, 40, 45)), inside);
  EXPECT_FALSE(Of(own, WM_NCHITTEST).empty());
}

TEST_F(UserInput, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  const wchar_t* dbl = RecordingClass(CS_DBLCLKS, L"SonveraDblClk");
  HWND withStyle = Make(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 400, 400}, dbl);
  HWND without = Make(WS_POPUP | WS_VISIBLE, nullptr, {500, 100, 800, 400});
  struct Case {
    HWND hwnd;
    DWORD secondAfter;  // ms
    int dx;
    const char* second;
  };
  const Case cases[] = {
      {withStyle, 100, 0, "LBUTTONDBLCLK"},
      {withStyle, 100, 2, "LBUTTONDBLCLK"},  // within SM_CXDOUBLECLK / 2
      {withStyle, 100, 6, "LBUTTONDOWN"},    // too far
      {withStyle, 600, 0, "LBUTTONDOWN"},    // too late (500 ms)
      {without, 100, 0, "LBUTTONDOWN"},      // no CS_DBLCLKS
  };
  DWORD t = 100000;
  for (const Case& c : cases) {
    t += 5000;  // far from any earlier click
    Pump();
    ClearLog();
    POINT p = At(c.hwnd, 50, 50);
    headless::Click(VK_LBUTTON, p.x, p.y, t);
    headless::Click(VK_LBUTTON, p.x + c.dx, p.y, t + c.secondAfter);
    Pump();
    EXPECT_EQ(Names(Messages(c.hwnd, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE,
                                      WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGING,
                                      WM_WINDOWPOSCHANGED})),
              std::string("LBUTTONDOWN LBUTTONUP ") + c.second + " LBUTTONUP")
        << c.secondAfter << " " << c.dx;
  }
  // A third quick click starts over.
  Pump();
  ClearLog();
  POINT p = At(withStyle, 60, 60);
  t += 5000;
  for (int i = 0; i < 3; ++i) headless::Click(VK_LBUTTON, p.x, p.y, t + 50 * i);
  Pump();
  std::vector<UINT> buttons;
  for (UINT m : Messages(withStyle))
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) buttons.push_back(m);
  EXPECT_EQ(Names(buttons), "LBUTTONDOWN LBUTTONDBLCLK LBUTTONDOWN");
}

TEST_F(UserInput, CaptionClickIsNonClient) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  ClearLog();
  RECT wr;
  GetWindowRect(h, &wr);
  int x = wr.left + 100, y = wr.top + GetSystemMetrics(SM_CYSIZEFRAME) + 5;
  headless::MouseButton(VK_LBUTTON, true, x, y);
  Pump();
  auto nc = Of(h, WM_NCLBUTTONDOWN);
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].wParam, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(GET_X_LPARAM(nc[0].lParam), x);  // screen coordinates
  EXPECT_EQ(GET_Y_LPARAM(nc[0].lParam), y);
  EXPECT_TRUE(Of(h, WM_LBUTTONDOWN).empty());
  headless::MouseButton(VK_LBUTTON, false, x, y);
  Pump();
}

TEST_F(UserInput, ClickOnInactiveWindowActivatesIt) {
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {100, 100, 400, 400});
  HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {600, 100, 900, 400});
  ASSERT_EQ(GetActiveWindow(), b);
  Pump();
  ClearLog();
  POINT p = At(a, 20, 20);
  headless::Click(VK_LBUTTON, p.x, p.y);
  Pump();
  EXPECT_EQ(Names(Messages(a, {WM_NCHITTEST, WM_SETCURSOR, WM_NCACTIVATE, WM_KILLFOCUS, WM_WINDOWPOSCHANGING,
                               WM_WINDOWPOSCHANGED, WM_NCPAINT, WM_ERASEBKGND})),
            "MOUSEACTIVATE ACTIVATE SETFOCUS LBUTTONDOWN LBUTTONUP");
  EXPECT_EQ(GetActiveWindow(), a);
  auto act = Of(a, WM_ACTIVATE);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(LOWORD(act[0].wParam), WA_CLICKACTIVE);
}

TEST_F(UserInput, CaptureTakesTheMouseEverywhere) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
  Pump();
  EXPECT_EQ(SetCapture(c), nullptr);
  EXPECT_EQ(GetCapture(), c);
  ClearLog();
  headless::MouseMove(5, 5);  // outside every window
  Pump();
  auto moves = Of(c, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  POINT p{5, 5};
  ScreenToClient(c, &p);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), p.x);
  EXPECT_LT(GET_X_LPARAM(moves[0].lParam), 0);
  EXPECT_TRUE(Of(c, WM_NCHITTEST).empty());  // captured input is not hit-tested
  ClearLog();
  SetCapture(top);
  EXPECT_EQ(Names(Messages(c)), "CAPTURECHANGED");
  ReleaseCapture();
  EXPECT_EQ(Names(Messages(top)), "CAPTURECHANGED");
  EXPECT_EQ(GetCapture(), nullptr);
}

// The capture counts as it is when a press is taken from the queue: a
// press that came while a window held the capture goes, once that window let
// go of it, to the window under the pointer; one that came before a capture
// was set goes to the capturing window.
TEST_F(UserInput, QueuedPressesFollowTheCaptureAsItIsWhenTaken) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
  HWND b = Make(WS_CHILD | WS_VISIBLE, top, {100, 10, 150, 60});
  Pump();
  SetCapture(a);
  ClearLog();
  const POINT p = At(b, 5, 5);
  headless::MouseButton(VK_LBUTTON, true, p.x, p.y);
  headless::MouseButton(VK_LBUTTON, false, p.x, p.y);
  ReleaseCapture();  // as a dragged control does on its own release, before the click is taken
  Pump();
  EXPECT_EQ(Of(b, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(b, WM_LBUTTONUP).size(), 1u);
  EXPECT_TRUE(Of(a, WM_LBUTTONDOWN).empty()) << "the capture had gone";
  ClearLog();
  headless::MouseButton(VK_LBUTTON, true, p.x, p.y);
  SetCapture(a);
  headless::MouseButton(VK_LBUTTON, false, p.x, p.y);
  Pump();
  EXPECT_EQ(Of(a, WM_LBUTTONDOWN).size(), 1u) << "captured before it was taken";
  EXPECT_EQ(Of(a, WM_LBUTTONUP).size(), 1u);
  EXPECT_TRUE(Of(b, WM_LBUTTONDOWN).empty());
  ReleaseCapture();
}

TEST_F(UserInput, KeysMakeCharactersWithTheirBits) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  ASSERT_EQ(GetFocus(), h);
  ClearLog();
  headless::Key('A', true);
  headless::Key('A', true);  // auto-repeat
  headless::Key('A', false);
  Pump();
  EXPECT_EQ(Names(Messages(h)), "KEYDOWN CHAR KEYDOWN CHAR KEYUP");
  auto downs = Of(h, WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(downs[0].lParam & 0xFFFF, 1);              // repeat count
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 0x1E);     // scan code of A
  EXPECT_EQ((downs[0].lParam >> 30) & 1, 0);           // was up
  EXPECT_EQ((downs[1].lParam >> 30) & 1, 1);           // was down: a repeat
  auto up = Of(h, WM_KEYUP);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(static_cast<DWORD>(up[0].lParam) >> 30, 3u);  // previous state and transition
  auto chars = Of(h, WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(L'a'));
  EXPECT_EQ(chars[0].lParam, downs[0].lParam);

  ClearLog();
  headless::Type(L"Hi! ;");
  Pump();
  std::wstring typed;
  for (const Recorded& r : Of(h, WM_CHAR)) typed += static_cast<wchar_t>(r.wParam);
  EXPECT_EQ(typed, L"Hi! ;");

  ClearLog();
  headless::Key(VK_LEFT, true);
  headless::Key(VK_LEFT, false);
  Pump();
  EXPECT_EQ(Names(Messages(h)), "KEYDOWN KEYUP");  // no character
  auto left = Of(h, WM_KEYDOWN);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ((left[0].lParam >> 24) & 1, 1);  // extended key
}

TEST_F(UserInput, MediaKeysBecomeApplicationCommandsThatGoUpToTheParent) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 100, 100});
  Pump();
  SetFocus(child);
  Pump();
  ASSERT_EQ(GetFocus(), child);
  const struct {
    UINT vk;
    UINT command;
  } keys[] = {{VK_VOLUME_MUTE, 8}, {VK_VOLUME_DOWN, 9}, {VK_VOLUME_UP, 10}, {VK_MEDIA_NEXT_TRACK, 11},
              {VK_MEDIA_PREV_TRACK, 12}, {VK_MEDIA_STOP, 13}, {VK_MEDIA_PLAY_PAUSE, 14}};
  for (const auto& k : keys) {
    ClearLog();
    headless::Key(k.vk, true);
    headless::Key(k.vk, false);
    Pump();
    auto atTop = Of(top, WM_APPCOMMAND);
    ASSERT_EQ(atTop.size(), 1u) << k.vk;
    EXPECT_EQ(atTop[0].wParam, reinterpret_cast<WPARAM>(child));
    EXPECT_EQ((static_cast<DWORD>(atTop[0].lParam) >> 16) & 0x0FFF, k.command);
    EXPECT_EQ(Of(child, WM_APPCOMMAND).size(), 1u);
    auto downs = Of(child, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ((downs[0].lParam >> 24) & 1, 1) << "media keys are extended keys";
  }
  ClearLog();
  headless::Key('A', true);
  headless::Key('A', false);
  Pump();
  EXPECT_TRUE(Of(top, WM_APPCOMMAND).empty());
}

// Reads GetKeyState while handling the key, as window procedures do.
SHORT g_stateInProc = 0;
LRESULT KeyStateProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN && w == VK_SPACE) g_stateInProc = GetKeyState(VK_SHIFT);
  return RecordingProc(h, m, w, l);
}

TEST_F(UserInput, KeyStateFollowsRetrievedMessages) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = KeyStateProc;
  wc.lpszClassName = L"SonveraKeyState";
  RegisterClassExW(&wc);
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {100, 100, 500, 400}, L"SonveraKeyState");
  Pump();
  headless::Key(VK_SHIFT, true);
  headless::Key(VK_SPACE, true);
  // The queue has not been read: the thread's key state is still the old one.
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  Pump();
  EXPECT_NE(g_stateInProc & 0x8000, 0);
  headless::Key(VK_SPACE, false);
  headless::Key(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  // Caps Lock toggles.
  SHORT before = GetKeyState(VK_CAPITAL) & 1;
  headless::Key(VK_CAPITAL, true);
  headless::Key(VK_CAPITAL, false);
  Pump();
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
  headless::Key(VK_CAPITAL, true);
  headless::Key(VK_CAPITAL, false);
  Pump();
  (void)h;
}

TEST_F(UserInput, AltMakesSystemKeys) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  ClearLog();
  headless::Key(VK_MENU, true);
  headless::Key('F', true);
  headless::Key('F', false);
  headless::Key(VK_MENU, false);
  Pump();
  // The character reaches the window as SC_KEYMENU too (WM_SYSCOMMAND).
  EXPECT_EQ(Names(Messages(h)), "SYSKEYDOWN SYSKEYDOWN SYSCHAR SYSCOMMAND SYSKEYUP KEYUP");
  auto sys = Of(h, WM_SYSKEYDOWN);
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_EQ((sys[1].lParam >> 29) & 1, 1);  // context code: Alt is down
  auto ch = Of(h, WM_SYSCHAR);
  ASSERT_EQ(ch.size(), 1u);
  EXPECT_EQ(ch[0].wParam, static_cast<WPARAM>(L'f'));
}

// Alt+letter in a child reaches its top-level window as SC_KEYMENU with the
// character, also when the window has no menu bar of the layer's (a window
// that draws its own bar opens it from there).
TEST_F(UserInput, AltLetterTellsTheTopLevelWithoutAMenuBar) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
  SetFocus(child);
  Pump();
  ClearLog();
  headless::Key(VK_MENU, true);
  headless::Key('B', true);
  headless::Key('B', false);
  headless::Key(VK_MENU, false);
  Pump();
  auto commands = Of(top, WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
  EXPECT_EQ(commands[0].lParam, static_cast<LPARAM>(L'b'));
}

TEST_F(UserInput, WheelGoesToTheFocusWindow) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
  SetFocus(c);
  Pump();
  ClearLog();
  headless::Wheel(-WHEEL_DELTA, 3, 3);
  Pump();
  auto w = Of(c, WM_MOUSEWHEEL);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w[0].wParam), -WHEEL_DELTA);
  // DefWindowProc passes it on to the parent.
  EXPECT_EQ(Of(top, WM_MOUSEWHEEL).size(), 1u);
}

TEST_F(UserInput, MouseLeaveIsPostedOnceWhenThePointerGoes) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 200, 200});
  HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, {300, 100, 400, 200});
  headless::MouseMove(150, 150);
  Pump();
  TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  TRACKMOUSEEVENT q{sizeof(q), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.hwndTrack, a);
  EXPECT_EQ(q.dwFlags & TME_LEAVE, static_cast<DWORD>(TME_LEAVE));
  ClearLog();
  headless::MouseMove(160, 160);  // still inside
  headless::MouseMove(350, 150);  // over b
  headless::MouseMove(360, 150);
  Pump();
  EXPECT_EQ(Messages(a, {WM_NCHITTEST, WM_SETCURSOR}), (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE}));
  auto bm = Messages(b, {WM_NCHITTEST, WM_SETCURSOR});
  ASSERT_FALSE(bm.empty());
  for (UINT m : bm) EXPECT_EQ(m, static_cast<UINT>(WM_MOUSEMOVE));
  // Tracking ends with the leave: going back and out again posts nothing more.
  ClearLog();
  headless::MouseMove(150, 150);
  headless::MouseMove(350, 150);
  Pump();
  EXPECT_EQ(Messages(a, {WM_NCHITTEST, WM_SETCURSOR}), std::vector<UINT>{WM_MOUSEMOVE});
}

// The backend tells when the pointer went out of a top-level to no window
// of the program; no move follows then, yet the leave is due.
TEST_F(UserInput, MouseLeaveComesWhenThePointerLeavesTheTopLevel) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 200, 200});
  HWND c = Make(WS_CHILD | WS_VISIBLE, a, {10, 10, 40, 40});
  HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, {300, 100, 400, 200});
  headless::MouseMove(120, 120);  // over the child
  Pump();
  TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, c, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  ClearLog();
  // Another top-level lost the pointer: the child keeps its tracking.
  DeliverPointerLeft(b, POINT{600, 600});
  Pump();
  EXPECT_EQ(Messages(c, {WM_NCHITTEST, WM_SETCURSOR}), std::vector<UINT>{});
  TRACKMOUSEEVENT q{sizeof(q), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.hwndTrack, c);
  // Its own top-level lost it: one leave, and the tracking is over.
  DeliverPointerLeft(a, POINT{600, 600});
  DeliverPointerLeft(a, POINT{610, 600});
  Pump();
  EXPECT_EQ(Messages(c, {WM_NCHITTEST, WM_SETCURSOR}), std::vector<UINT>{WM_MOUSELEAVE});
  EXPECT_EQ(Messages(a, {WM_NCHITTEST, WM_SETCURSOR}), std::vector<UINT>{});
  q = TRACKMOUSEEVENT{sizeof(q), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.dwFlags & TME_LEAVE, 0u);
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(now.x, 610);
}

TEST_F(UserInput, HoverComesAfterThePointerRests) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 200, 200});
  headless::MouseMove(150, 150);
  Pump();
  TRACKMOUSEEVENT t{sizeof(t), TME_HOVER, a, 300};
  ASSERT_TRUE(TrackMouseEvent(&t));
  ClearLog();
  MSG m;
  // Not yet: the time has not passed.
  EXPECT_FALSE(PeekMessageW(&m, a, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(GetMessageW(&m, a, WM_MOUSEHOVER, WM_MOUSEHOVER));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 50);  // client coordinates
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 50);
  // One hover per request.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_FALSE(PeekMessageW(&m, a, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));
  // Leaving first cancels it.
  ASSERT_TRUE(TrackMouseEvent(&t));
  headless::MouseMove(10, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_FALSE(PeekMessageW(&m, a, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));
}

}  // namespace
