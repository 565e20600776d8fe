// "Mit iTunes-Datenbank abgleichen..." in the running program under Xvfb:
// this system has no iTunes, so the command tells that iTunes could not be
// started (the warning 11101, one "OK") and sends nothing; once the box is
// closed the program goes on and ends with 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::FindMessageBox;
using apptest::WaitForMessageBox;

}  // namespace

TEST(ITunesSyncProgram, TheSyncCommandSaysITunesCouldNotBeStarted) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import"}));
  const std::string home = apptest::FreshHome("program-itunes-sync");
  HANDLE process = apptest::StartWithoutSound(home, "ITunesSyncProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_FALSE(FindMessageBox(nullptr));
  // "Meine Musik" is the third button of the menu bar; the synchronisation
  // is the third item from the bottom of its menu.
  XTopLevel box;
  bool told = false;
  for (int attempt = 0; attempt < 3 && !told; ++attempt) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 217), std::to_string(window.y + 15)});
    RunTool({"xdotool", "click", "1"});
    Sleep(500);
    RunTool({"xdotool", "key", "Up", "Up", "Up", "Return"});
    told = WaitForMessageBox(true, &box, 10);
    if (!told) RunTool({"xdotool", "key", "Escape"});
  }
  ASSERT_TRUE(told) << "the command told nothing";
  Sleep(300);
  apptest::Shot("itunes-sync-11101.png");
  // The warning's three lines and one button: a box of a few text lines,
  // with the warning's yellow sign at its left.
  EXPECT_LT(box.height, 250);
  sonvera::testing::ScreenPicture picture;
  ASSERT_TRUE(picture.Take(sonvera::testing::ScreenshotPath("itunes-sync-11101-box.png")));
  int yellow = 0;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + 80; ++x) {
      const long pixel = picture.At(x, y);
      const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      yellow += r > 200 && g > 150 && b < 90;
    }
  EXPECT_GT(yellow, 50) << "no warning sign in the box";
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(box.id)});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForMessageBox(false)) << "the box stayed after Return";
  // Nothing follows: no second box for files that could not be sent.
  Sleep(1500);
  EXPECT_FALSE(FindMessageBox(nullptr));
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
