// The start's screens in the running program under Xvfb, started as a
// person starts it (no SONVERA_NO_FIRST_START_WIZARD): the first start shows
// the welcome screen and then the first-start wizard; the next start shows
// the tip of the day; the transport console's "Timer" button opens the sleep
// timer's configuration over the main window. Screenshots of the wizard, the
// tip and the sleep timer are kept; python's configparser reads what the
// runs stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// The first viewable top-level without a name at least `minWidth` wide
// besides the main window (the welcome screen has no caption); false after
// `seconds`.
bool WaitForUnnamedWindow(unsigned long main, int minWidth, int seconds, XTopLevel* found) {
  for (int i = 0; i < seconds * 10; ++i) {
    for (const auto& window : sonvera::testing::XTopLevels())
      if (window.viewable && window.id != main && window.name.empty() && window.width >= minWidth) {
        *found = window;
        return true;
      }
    Sleep(100);
  }
  return false;
}

// A key pressed in the window, as a person presses it there.
void KeyIn(const XTopLevel& window, const char* key) {
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(window.id)});
  RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window.id)});
  RunTool({"xdotool", "key", key});
}

// Presses `key` in the window named `name` until it is gone (at most a few
// tries); true once it is.
bool CloseByKey(const std::string& name, const char* key) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    XTopLevel window;
    if (!apptest::FindTopLevel(name, 0, &window)) return true;
    KeyIn(window, key);
    if (apptest::WaitForTopLevel(name, false, 5)) return true;
  }
  return false;
}

std::string WindowNames() {
  std::string names;
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable) names += "\"" + window.name + "\" ";
  return names;
}

TEST(StartScreensProgram, TheFirstStartsWizardTheTipOfTheDayLaterAndTheSleepTimerFromTheConsole) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "python3"});
  const std::string home = apptest::FreshHome("program-startscreens");
  const std::wstring environment = apptest::ProgramEnvironment(
      home, "StartScreensProgramTest" + std::to_string(GetCurrentProcessId()), {}, true);

  // The first start: the welcome screen over the disabled main window, then
  // the wizard on its import page.
  {
    HANDLE process = apptest::StartProgram(environment);
    XTopLevel main;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
    XTopLevel welcome;
    ASSERT_TRUE(WaitForUnnamedWindow(main.id, 500, 30, &welcome)) << "no welcome screen; windows: " << WindowNames();
    apptest::Shot("startscreens-welcome.png");
    // "Los geht's!" is its default button.
    bool wizard = false;
    for (int attempt = 0; attempt < 5 && !wizard; ++attempt) {
      KeyIn(welcome, "Return");
      wizard = apptest::WaitForTopLevel("Lokale Musik importieren", true, 10);
    }
    ASSERT_TRUE(wizard) << "no first-start wizard; windows: " << WindowNames();
    Sleep(500);
    apptest::Shot("startscreens-wizard.png");
    // Cancelled: nothing is imported, the start goes on.
    EXPECT_TRUE(CloseByKey("Lokale Musik importieren", "Escape")) << "the wizard stayed";
    ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &main));
    sonvera::testing::XRequestClose(main.id);
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  // The first start is recorded: the next is none.
  EXPECT_EQ(apptest::IniValueBelow(home, "FirstStart", "PlayTutorial"), "1");

  // A later start: the tip of the day; then the console's "Timer" button.
  {
    HANDLE process = apptest::StartProgram(environment);
    XTopLevel main;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
    ASSERT_TRUE(apptest::WaitForTopLevel("Tipp des Tages", true, 30)) << "no tip of the day; windows: "
                                                                       << WindowNames();
    Sleep(500);
    apptest::Shot("startscreens-tip-of-the-day.png");
    // "Schließen" (Escape) keeps the box ticked.
    EXPECT_TRUE(CloseByKey("Tipp des Tages", "Escape")) << "the tip stayed";
    EXPECT_FALSE(apptest::FindTopLevel("Lokale Musik importieren", 0, nullptr)) << "a second first start";

    // The console sits at the bottom of the tab half; its "Timer" button
    // right of "AL" in its third row (the equaliser's "EQ" is at 361, 643).
    ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &main));
    const std::string dialog = "Automatisches Herunterfahren des PC";
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
      apptest::Click(main.x + 485, main.y + 643);
      opened = apptest::WaitForTopLevel(dialog, true, 10);
    }
    ASSERT_TRUE(opened) << "the console's timer button opened nothing; windows: " << WindowNames();
    Sleep(500);
    apptest::Shot("startscreens-sleep-timer.png");
    EXPECT_TRUE(CloseByKey(dialog, "Escape")) << "the sleep timer's dialog stayed";
    ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &main));
    sonvera::testing::XRequestClose(main.id);
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  EXPECT_EQ(apptest::IniValueBelow(home, "COMMON", "TippOfTheDayDialog"), "1");
  // The cancelled configuration armed nothing.
  const std::string mode = apptest::IniValueBelow(home, "SleepTimer", "LastMode");
  EXPECT_NE(mode, "1");
  EXPECT_NE(mode, "2");
}

}  // namespace
