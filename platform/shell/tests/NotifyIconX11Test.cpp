// The notification area on a real X server (the test command starts Xvfb):
// the test starts and stops `trayer` as the tray manager, sees the icon
// docked with `xwininfo -root -tree`, clicks it with `xdotool` and watches
// the callback messages reach a window of ours. The cases share the one
// X server; each starts or stops the tray and adds its icon as it needs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/shell/NotifyIcon.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XTray.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/WinUser.h"


namespace {

using Clock = std::chrono::steady_clock;
using sonvera::testing::FindTreeWindow;
using sonvera::testing::RunTool;
using sonvera::testing::TopLevelIndent;
using sonvera::testing::Trayer;
using sonvera::testing::TrayOwned;
using sonvera::testing::TreeWindow;
using sonvera::testing::WindowColours;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);
constexpr UINT kCallback = 0x8001;  // WM_APP + 1
constexpr UINT kIconId = 7;

struct Received {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Received> g_received;
UINT g_taskbarCreated = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kCallback || (g_taskbarCreated && msg == g_taskbarCreated)) g_received.push_back({msg, wParam, lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND TargetWindow() {
  static HWND hwnd = [] {
    g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"TrayTestTarget";
    RegisterClassW(&wc);
    // A hidden top-level popup, as programs make to receive the icon's messages.
    return CreateWindowExW(0, L"TrayTestTarget", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }();
  return hwnd;
}

// Pumps the queue until pred holds or the time is up.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto until = Clock::now() + limit;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (pred()) return true;
    if (Clock::now() >= until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

bool Got(UINT msg, LPARAM lParam) {
  for (auto& r : g_received)
    if (r.msg == msg && r.lParam == lParam) return true;
  return false;
}

Trayer g_trayer;

NOTIFYICONDATAW IconData(const wchar_t* tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = TargetWindow();
  data.uID = kIconId;
  data.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
  data.uCallbackMessage = kCallback;
  data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wcsncpy(data.szTip, tip, 127);
  return data;
}

// Whether the tray manager runs (started when it does not).
bool TrayRuns() { return g_trayer.Start() && PumpUntil(TrayOwned); }

// Whether no tray manager runs (stopped when one does) and no icon of
// the test is left on the screen.
bool NoTray() {
  g_trayer.Stop();
  TreeWindow icon;
  return PumpUntil([] { return !TrayOwned(); }) &&
         PumpUntil([&] { return !FindTreeWindow("Sonvera tray test", icon); });
}

// Whether the test's icon, new (version 0, tip "Sonvera tray test"), is
// docked in a running tray.
bool FreshIconDocked() {
  if (!TrayRuns()) return false;
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  TreeWindow icon;
  if (Shell_NotifyIconW(NIM_DELETE, &data) &&
      !PumpUntil([&] { return !FindTreeWindow("Sonvera tray test", icon); }))
    return false;
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  const size_t top = TopLevelIndent();
  return PumpUntil([&] { return FindTreeWindow("Sonvera tray test", icon) && icon.indent > top && icon.width > 1; });
}

class ShellTrayX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, TargetWindow());
    g_received.clear();
  }
};

TEST_F(ShellTrayX11, WithoutTrayManagerAddFails) {
  ASSERT_TRUE(NoTray());
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  SetLastError(0);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  TreeWindow w;
  EXPECT_FALSE(FindTreeWindow("Sonvera tray test", w));
}

TEST_F(ShellTrayX11, TaskbarCreatedFollowsTheTraysStart) {
  ASSERT_TRUE(NoTray());
  // A program started before the tray tries to add its icon, which fails;
  // the watch for a tray manager begins with that call (run first in its
  // process, nothing else made a call before this case).
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  g_received.clear();
  ASSERT_TRUE(g_trayer.Start());
  EXPECT_TRUE(PumpUntil([] {
    for (auto& r : g_received)
      if (r.msg == g_taskbarCreated) return true;
    return false;
  })) << "no TaskbarCreated after the tray manager started";
  EXPECT_TRUE(TrayOwned());
}

TEST_F(ShellTrayX11, IconDocksIntoTheTray) {
  ASSERT_TRUE(TrayRuns());
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  Shell_NotifyIconW(NIM_DELETE, &data);  // an icon another case added
  TreeWindow gone;
  ASSERT_TRUE(PumpUntil([&] { return !FindTreeWindow("Sonvera tray test", gone); }));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  // The same icon twice is refused, as on Windows.
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  TreeWindow icon;
  size_t top = TopLevelIndent();
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow("Sonvera tray test", icon) && icon.indent > top && icon.width > 1; }))
      << "the icon window is not inside the tray";
  // The icon's picture is drawn on the button face, not left blank.
  EXPECT_TRUE(PumpUntil([&] {
    auto colours = WindowColours(icon.id);
    return colours.count(0xD4D0C8) && colours.size() > 2;
  })) << "the icon shows no picture";
  // The tip changes the window's name.
  wcscpy(data.szTip, L"Sonvera tray test, changed");
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow("Sonvera tray test, changed", icon); }));
}

TEST_F(ShellTrayX11, TipIsReadWithinItsField) {
  ASSERT_TRUE(FreshIconDocked());
  NOTIFYICONDATAW data = IconData(L"");
  for (auto& c : data.szTip) c = L'x';  // no terminator anywhere
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  TreeWindow icon;
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow(std::string(127, 'x'), icon); }));
  // The oldest layout has a tip of 64.
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow(std::string(63, 'x'), icon); }));
  wcscpy(data.szTip, L"Sonvera tray test");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow("Sonvera tray test", icon); }));
}

void Click(int x, int y, const char* button) {
  auto r = RunTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", button});
  ASSERT_EQ(0, r.exitCode) << r.err;
}

TEST_F(ShellTrayX11, ClicksOnTheIconReachTheCallback) {
  ASSERT_TRUE(FreshIconDocked());
  TreeWindow icon;
  ASSERT_TRUE(PumpUntil([&] { return FindTreeWindow("Sonvera tray test", icon) && icon.width > 1; }));
  g_received.clear();
  Click(icon.x + icon.width / 2, icon.y + icon.height / 2, "1");
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, WM_LBUTTONUP); }));
  ASSERT_TRUE(Got(kCallback, WM_LBUTTONDOWN));
  for (auto& r : g_received) {
    if (r.msg == kCallback) { EXPECT_EQ(kIconId, r.wParam); }
  }
  // Version 3 adds WM_CONTEXTMENU after the right button comes up.
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  data.uVersion = NOTIFYICON_VERSION;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &data));
  g_received.clear();
  Click(icon.x + icon.width / 2, icon.y + icon.height / 2, "3");
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, WM_CONTEXTMENU); }));
  size_t up = 0, menu = 0;
  for (size_t i = 0; i < g_received.size(); ++i) {
    if (g_received[i].lParam == WM_RBUTTONUP) up = i + 1;
    if (g_received[i].lParam == WM_CONTEXTMENU) menu = i + 1;
  }
  EXPECT_TRUE(up && up < menu);
  // Two quick presses make a double click: down, up, double click, up. (A
  // few pixels away from the clicks before, which must not pair with them.)
  g_received.clear();
  auto r = RunTool({"xdotool", "mousemove", std::to_string(icon.x + icon.width / 2 + 6),
                    std::to_string(icon.y + icon.height / 2), "click", "--repeat", "2", "--delay", "60", "1"});
  ASSERT_EQ(0, r.exitCode);
  ASSERT_TRUE(PumpUntil([] {
    int ups = 0;
    for (auto& r : g_received) ups += r.lParam == WM_LBUTTONUP;
    return ups == 2;
  }));
  std::vector<LPARAM> buttons;
  for (auto& r : g_received)
    if (r.lParam != WM_MOUSEMOVE && r.lParam != NIN_SELECT) buttons.push_back(r.lParam);
  EXPECT_EQ((std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}), buttons);
  // Version 4: the event and the id in lParam, the point in wParam.
  data.uVersion = NOTIFYICON_VERSION_4;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &data));
  g_received.clear();
  const int x = icon.x + icon.width / 2, y = icon.y + icon.height / 2;
  Click(x, y, "1");
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, MAKELPARAM(WM_LBUTTONUP, kIconId)); }));
  for (auto& r : g_received) {
    if (r.lParam != MAKELPARAM(WM_LBUTTONUP, kIconId)) continue;
    EXPECT_EQ(x, static_cast<short>(LOWORD(r.wParam)));
    EXPECT_EQ(y, static_cast<short>(HIWORD(r.wParam)));
  }
  EXPECT_TRUE(Got(kCallback, MAKELPARAM(NIN_SELECT, kIconId)));
  data.uVersion = 5;  // no such version
  EXPECT_FALSE(Shell_NotifyIconW(NIM_SETVERSION, &data));
  data.uVersion = 0;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &data));
}

NOTIFYICONDATAW BalloonData(const wchar_t* title, const wchar_t* text, UINT timeoutMs) {
  NOTIFYICONDATAW data = IconData(L"");
  data.uFlags = NIF_INFO;
  wcsncpy(data.szInfoTitle, title, 63);
  wcsncpy(data.szInfo, text, 255);
  data.uTimeout = timeoutMs;
  data.dwInfoFlags = NIIF_INFO;
  return data;
}

TEST_F(ShellTrayX11, BalloonTimesOut) {
  ASSERT_TRUE(FreshIconDocked());
  g_received.clear();
  NOTIFYICONDATAW data = BalloonData(L"Neue Version von Sonvera", L"Klicken Sie hier, um die neue Version zu laden.", 1000);
  auto start = Clock::now();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONSHOW); }));
  TreeWindow balloon;
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow("Neue Version von Sonvera", balloon) && balloon.width > 100; }));
  // Tooltip colours with dark text on them.
  EXPECT_TRUE(PumpUntil([&] {
    auto colours = WindowColours(balloon.id);
    bool dark = false;
    for (unsigned long c : colours)
      if (((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80) dark = true;
    return colours.count(0xFFFFE1) && dark;
  })) << "the balloon shows no text";
  // One second is held to Windows's shortest time, ten.
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONTIMEOUT); }, std::chrono::seconds(25)));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(9500));
  EXPECT_FALSE(Got(kCallback, NIN_BALLOONUSERCLICK));
  EXPECT_TRUE(PumpUntil([&] { return !FindTreeWindow("Neue Version von Sonvera", balloon); }));
}

TEST_F(ShellTrayX11, ClickedBalloonTellsAndCloses) {
  ASSERT_TRUE(FreshIconDocked());
  g_received.clear();
  NOTIFYICONDATAW data = BalloonData(L"", L"Klicken Sie hier.", 30000);
  for (auto& c : data.szInfoTitle) c = L'T';
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  TreeWindow balloon;
  ASSERT_TRUE(PumpUntil([&] { return FindTreeWindow(std::string(63, 'T'), balloon); }));
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONSHOW); }));
  Click(balloon.x + balloon.width / 2, balloon.y + balloon.height / 2, "1");
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONUSERCLICK); }));
  EXPECT_TRUE(PumpUntil([&] { return !FindTreeWindow(std::string(63, 'T'), balloon); }));
  // An empty NIF_INFO takes a balloon away with NIN_BALLOONHIDE.
  data = BalloonData(L"Weg", L"Gleich weg.", 30000);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(PumpUntil([&] { return FindTreeWindow("Weg", balloon); }));
  data.szInfo[0] = 0;
  g_received.clear();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONHIDE); }));
  EXPECT_TRUE(PumpUntil([&] { return !FindTreeWindow("Weg", balloon); }));
}

TEST_F(ShellTrayX11, NewTrayForgetsIconsAndSaysTaskbarCreated) {
  ASSERT_TRUE(FreshIconDocked());
  g_trayer.Stop();
  ASSERT_TRUE(PumpUntil([] { return !TrayOwned(); }));
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  // The manager went away and took the icon with it.
  EXPECT_TRUE(PumpUntil([] {
    TreeWindow w;
    return !FindTreeWindow("Sonvera tray test", w);
  }));
  g_received.clear();
  ASSERT_TRUE(g_trayer.Start());
  ASSERT_TRUE(PumpUntil([] {
    for (auto& r : g_received)
      if (r.msg == g_taskbarCreated) return true;
    return false;
  }));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  TreeWindow icon;
  EXPECT_TRUE(PumpUntil([&] { return FindTreeWindow("Sonvera tray test", icon) && icon.indent > TopLevelIndent(); }));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_TRUE(PumpUntil([&] { return !FindTreeWindow("Sonvera tray test", icon); }));
  g_trayer.Stop();
}

}  // namespace
