// The mini player in the running program under Xvfb: Ctrl-M in the main
// window hides it and shows the mini player (a small top-level of the
// program's name, found with the X server's window list); Ctrl-M there
// brings the main window back where it was; Alt-F4 in the mini player ends
// the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& condition, int seconds = 30) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (condition()) return true;
    Sleep(100);
  }
  return condition();
}

// The program's viewable top-level narrower than the main window: the mini player.
bool FindMiniPlayer(sonvera::testing::XTopLevel* found) {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == "sonvera" && window.width > 100 && window.width < 600 &&
        window.height < 300) {
      if (found != nullptr) *found = window;
      return true;
    }
  return false;
}

void Key(unsigned long window, const char* key) {
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(window)});
  RunTool({"xdotool", "key", "--window", std::to_string(window), key});
}

}  // namespace

TEST(MiniModeProgram, CtrlMSwitchesToTheMiniPlayerAndBackAndAltF4EndsTheProgram) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool"}).exitCode) << "xdotool is missing";
  const std::string home = apptest::FreshHome("program-minimode");
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "MiniModeProgramTest" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel main;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  EXPECT_FALSE(FindMiniPlayer(nullptr));

  // Ctrl-M: the main window goes, the mini player comes.
  sonvera::testing::XTopLevel mini;
  for (int attempt = 0; attempt < 3 && !FindMiniPlayer(&mini); ++attempt) {
    Key(main.id, "ctrl+m");
    WaitFor([&] { return FindMiniPlayer(&mini); }, 10);
  }
  ASSERT_TRUE(FindMiniPlayer(&mini)) << "Ctrl-M did not open the mini player";
  EXPECT_TRUE(apptest::WaitForTopLevel("sonvera", false, 10, 700)) << "the main window stayed";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("mini-mode-program.png")});

  // Ctrl-M in the mini player: the main window is back as it was.
  Key(mini.id, "ctrl+m");
  sonvera::testing::XTopLevel again;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 20, 700, &again)) << "the main window did not come back";
  EXPECT_TRUE(WaitFor([] { return !FindMiniPlayer(nullptr); }, 10));
  EXPECT_EQ(again.width, main.width);
  EXPECT_EQ(again.height, main.height);

  // Once more, and Alt-F4 in the mini player: the program ends.
  for (int attempt = 0; attempt < 3 && !FindMiniPlayer(&mini); ++attempt) {
    Key(again.id, "ctrl+m");
    WaitFor([&] { return FindMiniPlayer(&mini); }, 10);
  }
  ASSERT_TRUE(FindMiniPlayer(&mini));
  Key(mini.id, "alt+F4");
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
