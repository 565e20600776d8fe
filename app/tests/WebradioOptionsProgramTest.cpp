// The web-radio options in the running program under Xvfb: the main
// window's "Optionen" menu item opens the sheet; Ctrl+Shift+Tab goes from
// its first page round to its last, "Webradio"; its "Timeshift" frame's
// switches are ticked by the pointer (the time shift on, the deletion of
// its files off), and after OK and the program's end the user's program
// ini holds both in section "WebRadio" (read by configparser).
#include <gtest/gtest.h>

#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// Points of the sheet from its top left corner: the two switches of the
// "Timeshift" frame on the "Webradio" page, and OK.
constexpr int kSwitchX = 44, kUseTimeShiftY = 93, kDeleteFilesY = 116;
constexpr int kOkX = 316, kOkY = 433;

void ClickAt(int x, int y) {
  apptest::Click(x, y);
  Sleep(400);
}

std::string ShotOf(const XTopLevel& window, const std::string& name) {
  const std::string path = sonvera::testing::ScreenshotPath(name);
  RunTool({"import", "-window", std::to_string(window.id), path});
  return path;
}

}  // namespace

TEST(WebradioOptionsProgram, TheTimeshiftSwitchesOfTheWebradioPageAreStored) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "python3"});
  const std::string home = apptest::FreshHome("program-webradiooptions");
  HANDLE process = apptest::StartWithoutSound(home, "WebradioOptionsProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));

  // "Datei" in the caption band, then "Optionen", the fourth item from the bottom.
  XTopLevel sheet;
  for (int attempt = 0; attempt < 3 && !apptest::FindTopLevel("Optionen", 0, &sheet); ++attempt) {
    ClickAt(main.x + 48, main.y + 15);
    RunTool({"xdotool", "key", "Up", "Up", "Up", "Up", "Return"});
    apptest::WaitForTopLevel("Optionen", true, 10, 0, &sheet);
  }
  ASSERT_TRUE(apptest::FindTopLevel("Optionen", 0, &sheet)) << "the options sheet did not appear from the menu";
  Sleep(500);
  RunTool({"xdotool", "key", "ctrl+shift+Tab"});
  Sleep(500);
  ShotOf(sheet, "webradio-options-page.png");
  ClickAt(sheet.x + kSwitchX, sheet.y + kUseTimeShiftY);
  ClickAt(sheet.x + kSwitchX, sheet.y + kDeleteFilesY);
  const std::string ticked = ShotOf(sheet, "webradio-options-ticked.png");
  ClickAt(sheet.x + kOkX, sheet.y + kOkY);
  EXPECT_TRUE(apptest::WaitForTopLevel("Optionen", false, 15)) << "OK did not close the sheet";

  sonvera::testing::XRequestClose(main.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  EXPECT_EQ(apptest::IniValueBelow(home, "WebRadio", "TimeShift"), "1") << "see " << ticked;
  EXPECT_EQ(apptest::IniValueBelow(home, "WebRadio", "DeleteTimeShiftFile"), "0") << "see " << ticked;
}
