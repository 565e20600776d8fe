// The full-screen window on a real X server (the test command starts Xvfb):
// xwininfo sees it cover the screen, the mouse resting at the top edge
// (xdotool) brings the bar onto the screen, and leaving full screen gives
// the main window back where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "config/SettingsPlayer.h"
#include "mainwindow/FullscreenWnd.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

bool PumpUntil(const std::function<bool()>& condition, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

struct Geometry {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// What xwininfo tells of the top-level window named `name`.
Geometry XwininfoOf(const std::string& name) {
  Geometry g;
  const auto result = RunTool({"xwininfo", "-name", name});
  if (!result.started || result.exitCode != 0) return g;
  auto number = [&](const char* label, int& out) {
    std::smatch m;
    if (!std::regex_search(result.out, m, std::regex(std::string(label) + ":\\s+(-?[0-9]+)"))) return false;
    out = std::stoi(m[1]);
    return true;
  };
  g.found = number("Absolute upper-left X", g.x) && number("Absolute upper-left Y", g.y) &&
            number("Width", g.width) && number("Height", g.height);
  g.viewable = result.out.find("IsViewable") != std::string::npos;
  return g;
}

// The X server's own size of its screen.
bool ScreenSize(int& width, int& height) {
  const auto result = RunTool({"xdpyinfo"});
  std::smatch m;
  if (!result.started || result.exitCode != 0 ||
      !std::regex_search(result.out, m, std::regex("dimensions:\\s+([0-9]+)x([0-9]+) pixels")))
    return false;
  width = std::stoi(m[1]);
  height = std::stoi(m[2]);
  return true;
}

long Screen(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(MainWindowX11, FullscreenCoversTheScreenShowsTheBarAndGivesTheWindowBack) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  mwtest::App("fullscreen-x11");
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CFullscreenWnd::ResetUsedBefore();
  g_regFullscreen_EnableToolbarMoving = TRUE;

  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return window->IsShown(); }));
  CString title;
  window->GetWindowText(title);
  std::string name;
  for (const wchar_t* c = static_cast<const wchar_t*>(title); *c != 0; ++c) {
    if (*c >= 0x80) break;  // xwininfo gets the name's ASCII start
    name += static_cast<char>(*c);
  }
  Geometry before;
  ASSERT_TRUE(PumpUntil([&] { return (before = XwininfoOf(name)).found && before.viewable; })) << name;

  int screenWidth = 0, screenHeight = 0;
  ASSERT_TRUE(ScreenSize(screenWidth, screenHeight));

  window->SendMessage(WM_COMMAND, 3225, 0);
  ASSERT_TRUE(window->IsScreenModeOn());
  Geometry full;
  ASSERT_TRUE(PumpUntil([&] {
    full = XwininfoOf("Fullscreen");
    return full.found && full.viewable && full.width == screenWidth && full.height == screenHeight;
  })) << full.x << "," << full.y << " " << full.width << "x" << full.height << " on " << screenWidth << "x"
      << screenHeight;
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);

  // The first full-screen window of the process shows its bar; it leaves
  // after the display time, and the mouse resting at the edge brings it back.
  CFullscreenWnd* fullWnd = window->GetFullscreenWindow();
  ASSERT_NE(fullWnd->GetTopBar(), nullptr);
  const int barHeight = fullWnd->GetTopBar()->GetBarHeight();
  fullWnd->SetDisplayTime(300);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "300", std::to_string(screenHeight / 2)}).exitCode == 0);
  ASSERT_TRUE(PumpUntil([&] { return fullWnd->GetBarMover().GetState() == CWindowMover::eHidden; }));
  const long background = Screen(fullWnd->GetBackgroundColor());
  EXPECT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(300, barHeight / 2) == background; }))
      << std::hex << sonvera::testing::ScreenPixel(300, barHeight / 2);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "300", "0"}).exitCode == 0);
  ASSERT_TRUE(PumpUntil([&] { return fullWnd->GetBarMover().GetState() == CWindowMover::eShown; }));
  EXPECT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(300, barHeight / 2) != background; }, 5));
  // the screen with the bar, for a person to look at
  const std::string shot = sonvera::testing::ScreenshotPath("fullscreen-x11.png");
  EXPECT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);

  // The bar's "Exit" ends full screen: the window goes from the X server and
  // the main window is where it was.
  fullWnd->GetTopBar()->SendMessage(WM_COMMAND, 3200, 0);
  ASSERT_TRUE(PumpUntil([&] { return !window->IsScreenModeOn(); }));
  EXPECT_TRUE(PumpUntil([&] { return !XwininfoOf("Fullscreen").found; }));
  Geometry after;
  ASSERT_TRUE(PumpUntil([&] { return (after = XwininfoOf(name)).found && after.viewable; }));
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);

  window->DestroyWindow();
  window.reset();
  mwtest::Pump();
}

}  // namespace
