// "B&ereitstellen" in the running program under Xvfb: the menu bar's button
// opens the menu provider's menu (the burn list's section and online
// publishing), its first entry opens the section's sub-menu, and Escape
// gives the main window back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

std::vector<XTopLevel> WaitForPopups(unsigned long main, size_t count) {
  std::vector<XTopLevel> popups;
  for (int i = 0; i < 50 && popups.size() < count; ++i) {
    Sleep(200);
    popups = apptest::Popups(main);
  }
  return popups;
}

}  // namespace

TEST(ProvideMenuProgram, TheProvideButtonOpensTheProvidersMenuAndItsSection) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool"}).exitCode) << "xdotool is missing";
  const std::string home = apptest::FreshHome("program-providemenu");
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "ProvideMenuProgramTest" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  const size_t before = apptest::Popups(window.id).size();

  // "B&ereitstellen" is the bar's sixth button (422 to 512 in the layout).
  std::vector<XTopLevel> menu;
  for (int attempt = 0; attempt < 3 && menu.size() <= before; ++attempt) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 467), std::to_string(window.y + 15)});
    RunTool({"xdotool", "click", "1"});
    menu = WaitForPopups(window.id, before + 1);
    if (menu.size() <= before) RunTool({"xdotool", "key", "Escape"});
  }
  ASSERT_GT(menu.size(), before) << "the button opened no menu";
  // The menu hangs below the button.
  const XTopLevel& popup = menu.back();
  EXPECT_NEAR(popup.x, window.x + 422, 40);
  EXPECT_GT(popup.y, window.y + 10);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("providemenu-program.png")});

  // Its first entry is the burn list's section: a sub-menu of its own,
  // which opens when the pointer rests on the entry (its first line, a few
  // pixels below the menu's top edge). Moving there is repeated, a pixel
  // aside each time, until the sub-menu shows: a busy machine may take the
  // first move before the menu follows the pointer.
  std::vector<XTopLevel> both;
  for (int attempt = 0; attempt < 4 && both.size() < before + 2; ++attempt) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(popup.x + 40 + attempt), std::to_string(popup.y + 7)});
    both = WaitForPopups(window.id, before + 2);
  }
  EXPECT_EQ(both.size(), before + 2) << "the first entry opened no sub-menu";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("providemenu-program-section.png")});

  bool closed = false;
  for (int i = 0; i < 50 && !closed; ++i) {
    if (i % 5 == 0) RunTool({"xdotool", "key", "Escape"});
    Sleep(200);
    closed = apptest::Popups(window.id).size() <= before;
  }
  EXPECT_TRUE(closed) << "the menu stayed after Escape";

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
