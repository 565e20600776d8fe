// The notification area on a real X server (the test command starts Xvfb):
// the test starts and stops `trayer` as the tray manager, sees the icon
// docked with `xwininfo -root -tree`, clicks it with `xdotool` and watches
// the callback messages reach a window of ours. The cases run in order
// and share the one tray.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/NotifyIcon.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/WinUser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using sonvera::testing::RunTool;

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

// The tray manager, as a person's desktop would run it.
class Trayer {
 public:
  void Start() {
    std::vector<std::string> args = {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "false", "--SetPartialStrut", "false"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(0, posix_spawnp(&pid_, "trayer", nullptr, nullptr, argv.data(), environ));
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  ~Trayer() { Stop(); }

 private:
  pid_t pid_ = 0;
};
Trayer g_trayer;

bool TrayOwned() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
  bool owned = XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != 0;
  XCloseDisplay(d);
  return owned;
}

// One line of `xwininfo -root -tree`: its depth in the tree (by indent),
// its name and its place on the screen.
struct TreeWindow {
  size_t indent = 0;
  std::string id;
  std::string name;
  int width = 0, height = 0, x = 0, y = 0;
};

std::vector<TreeWindow> Tree() {
  std::vector<TreeWindow> out;
  auto r = RunTool({"xwininfo", "-root", "-tree"});
  std::istringstream lines(r.out);
  std::string line;
  // 0x200004 "name": ("res" "class")  24x24+0+0  +1256+0
  static const std::regex re(R"re(^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)):.*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$)re");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, re)) continue;
    TreeWindow w;
    w.indent = m[1].length();
    w.id = m[2];
    w.name = m[3];
    w.width = std::stoi(m[4]);
    w.height = std::stoi(m[5]);
    w.x = std::stoi(m[6]);
    w.y = std::stoi(m[7]);
    out.push_back(w);
  }
  return out;
}

bool FindWindowNamed(const std::string& name, TreeWindow& found) {
  for (auto& w : Tree())
    if (w.name == name) {
      found = w;
      return true;
    }
  return false;
}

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

// The colours a window shows, as the X server has them (a window that
// vanished meanwhile shows none).
std::set<unsigned long> Colours(const std::string& id) {
  std::set<unsigned long> colours;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return colours;
  auto window = static_cast<::Window>(std::stoul(id, nullptr, 16));
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attrs;
  if (XGetWindowAttributes(d, window, &attrs) && attrs.map_state == IsViewable) {
    if (XImage* image = XGetImage(d, window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap)) {
      for (int y = 0; y < attrs.height; ++y)
        for (int x = 0; x < attrs.width; ++x) colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
      XDestroyImage(image);
    }
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return colours;
}

// The top-level windows (children of the root) have the smallest indent.
size_t TopIndent() {
  size_t top = SIZE_MAX;
  for (auto& w : Tree()) top = std::min(top, w.indent);
  return top;
}

TEST(ShellTrayX11, WithoutTrayManagerAddFails) {
  ASSERT_NE(nullptr, TargetWindow());
  ASSERT_FALSE(TrayOwned());
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  SetLastError(0);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  TreeWindow w;
  EXPECT_FALSE(FindWindowNamed("Sonvera tray test", w));
}

TEST(ShellTrayX11, TaskbarCreatedFollowsTheTraysStart) {
  g_received.clear();
  g_trayer.Start();
  EXPECT_TRUE(PumpUntil([] {
    for (auto& r : g_received)
      if (r.msg == g_taskbarCreated) return true;
    return false;
  })) << "no TaskbarCreated after the tray manager started";
  EXPECT_TRUE(TrayOwned());
}

TEST(ShellTrayX11, IconDocksIntoTheTray) {
  ASSERT_TRUE(PumpUntil(TrayOwned));
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  // The same icon twice is refused, as on Windows.
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  TreeWindow icon;
  size_t top = TopIndent();
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed("Sonvera tray test", icon) && icon.indent > top && icon.width > 1; }))
      << "the icon window is not inside the tray";
  // The icon's picture is drawn on the button face, not left blank.
  EXPECT_TRUE(PumpUntil([&] {
    auto colours = Colours(icon.id);
    return colours.count(0xD4D0C8) && colours.size() > 2;
  })) << "the icon shows no picture";
  // The tip changes the window's name.
  wcscpy(data.szTip, L"Sonvera tray test, changed");
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed("Sonvera tray test, changed", icon); }));
}

TEST(ShellTrayX11, TipIsReadWithinItsField) {
  NOTIFYICONDATAW data = IconData(L"");
  for (auto& c : data.szTip) c = L'x';  // no terminator anywhere
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  TreeWindow icon;
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed(std::string(127, 'x'), icon); }));
  // The oldest layout has a tip of 64.
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed(std::string(63, 'x'), icon); }));
  wcscpy(data.szTip, L"Sonvera tray test");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed("Sonvera tray test", icon); }));
}

void Click(int x, int y, const char* button) {
  auto r = RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", button});
  ASSERT_EQ(0, r.exitCode) << r.err;
}

TEST(ShellTrayX11, ClicksOnTheIconReachTheCallback) {
  TreeWindow icon;
  ASSERT_TRUE(PumpUntil([&] { return FindWindowNamed("Sonvera tray test", icon) && icon.width > 1; }));
  g_received.clear();
  Click(icon.x + icon.width / 2, icon.y + icon.height / 2, "1");
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, WM_LBUTTONUP); }));
  ASSERT_TRUE(Got(kCallback, WM_LBUTTONDOWN));
  for (auto& r : g_received) {
    if (r.msg == kCallback) EXPECT_EQ(kIconId, r.wParam);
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
  // Two quick presses make a double click.
  g_received.clear();
  auto r = RunTool({"xdotool", "click", "--repeat", "2", "--delay", "60", "1"});
  ASSERT_EQ(0, r.exitCode);
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, WM_LBUTTONDBLCLK); }));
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

TEST(ShellTrayX11, BalloonTimesOut) {
  g_received.clear();
  NOTIFYICONDATAW data = BalloonData(L"Neue Version von Sonvera", L"Klicken Sie hier, um die neue Version zu laden.", 1000);
  auto start = Clock::now();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONSHOW); }));
  TreeWindow balloon;
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed("Neue Version von Sonvera", balloon) && balloon.width > 100; }));
  // Tooltip colours with dark text on them.
  EXPECT_TRUE(PumpUntil([&] {
    auto colours = Colours(balloon.id);
    bool dark = false;
    for (unsigned long c : colours)
      if (((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80) dark = true;
    return colours.count(0xFFFFE1) && dark;
  })) << "the balloon shows no text";
  // One second is held to Windows's shortest time, ten.
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONTIMEOUT); }, std::chrono::seconds(25)));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(9500));
  EXPECT_FALSE(Got(kCallback, NIN_BALLOONUSERCLICK));
  EXPECT_TRUE(PumpUntil([&] { return !FindWindowNamed("Neue Version von Sonvera", balloon); }));
}

TEST(ShellTrayX11, ClickedBalloonTellsAndCloses) {
  g_received.clear();
  NOTIFYICONDATAW data = BalloonData(L"", L"Klicken Sie hier.", 30000);
  for (auto& c : data.szInfoTitle) c = L'T';
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  TreeWindow balloon;
  ASSERT_TRUE(PumpUntil([&] { return FindWindowNamed(std::string(63, 'T'), balloon); }));
  ASSERT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONSHOW); }));
  Click(balloon.x + balloon.width / 2, balloon.y + balloon.height / 2, "1");
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONUSERCLICK); }));
  EXPECT_TRUE(PumpUntil([&] { return !FindWindowNamed(std::string(63, 'T'), balloon); }));
  // An empty NIF_INFO takes a balloon away with NIN_BALLOONHIDE.
  data = BalloonData(L"Weg", L"Gleich weg.", 30000);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(PumpUntil([&] { return FindWindowNamed("Weg", balloon); }));
  data.szInfo[0] = 0;
  g_received.clear();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(PumpUntil([] { return Got(kCallback, NIN_BALLOONHIDE); }));
  EXPECT_TRUE(PumpUntil([&] { return !FindWindowNamed("Weg", balloon); }));
}

TEST(ShellTrayX11, NewTrayForgetsIconsAndSaysTaskbarCreated) {
  g_trayer.Stop();
  ASSERT_TRUE(PumpUntil([] { return !TrayOwned(); }));
  NOTIFYICONDATAW data = IconData(L"Sonvera tray test");
  // The manager went away and took the icon with it.
  EXPECT_TRUE(PumpUntil([] {
    TreeWindow w;
    return !FindWindowNamed("Sonvera tray test", w);
  }));
  g_received.clear();
  g_trayer.Start();
  ASSERT_TRUE(PumpUntil([] {
    for (auto& r : g_received)
      if (r.msg == g_taskbarCreated) return true;
    return false;
  }));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  TreeWindow icon;
  EXPECT_TRUE(PumpUntil([&] { return FindWindowNamed("Sonvera tray test", icon) && icon.indent > TopIndent(); }));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_TRUE(PumpUntil([&] { return !FindWindowNamed("Sonvera tray test", icon); }));
  g_trayer.Stop();
}

}  // namespace
