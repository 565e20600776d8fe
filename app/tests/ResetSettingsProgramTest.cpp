// "Programmeinstellungen auf Standard zurücksetzen..." in the running
// program under Xvfb: after its question is answered with "Ja", the program
// ends and starts itself again with the switch that resets the settings;
// the new run finds the user's settings at their defaults and the library
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"

namespace {

namespace fs = std::filesystem;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

constexpr const char* kName = "ResetSettingsProgramTest";

// The arguments of a running process, blank-separated; empty once it ended.
std::string ArgumentsOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
  std::string arguments, argument;
  while (std::getline(in, argument, '\0')) arguments += (arguments.empty() ? "" : " ") + argument;
  return arguments;
}

// The process of the program in `home` whose arguments hold `word`, once
// there is one (60 s at most); empty when none came.
std::string WaitForProgramWith(const std::string& home, const std::string& word) {
  for (int i = 0; i < 600; ++i) {
    for (const std::string& pid : apptest::ProcessesOfHome(home).programs)
      if (ArgumentsOf(pid).find(word) != std::string::npos) return pid;
    Sleep(100);
  }
  return {};
}

// Whether a popup (an unnamed top-level window beside the main window,
// as an open menu is) shows.
int PopupsBeside(unsigned long main) {
  int popups = 0;
  for (const XTopLevel& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.id != main && window.name.empty() && window.width > 40 && window.height > 10)
      ++popups;
  return popups;
}

bool WaitForProcessGone(const std::string& pid, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (!fs::exists("/proc/" + pid)) return true;
    // An ended child of no one of ours is a zombie until it is reaped.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    Sleep(100);
  }
  return false;
}

// The kept state of the second tab container ("HiddenView" of
// "MainSplitterSecond") in the user's program ini.
std::string SecondContainerState(const std::string& home) {
  const std::string ini = apptest::UserProgramIniOf(home);
  if (ini.empty()) return "(no user program ini)";
  return apptest::IniValueBelow(fs::path(ini).parent_path().string(), "MainSplitterSecond", "HiddenView");
}

// Whatever of the home still runs when the test ends (the restarted run is
// no process this test started) is stopped.
struct StopsTheHome {
  std::string home;
  ~StopsTheHome() { apptest::StopLeftServer(home); }
};

}  // namespace

TEST(ResetSettingsProgram, TheMenuEntryRestartsTheProgramWithItsSettingsAtTheirDefaults) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "python3", "sox", "lame", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-reset-settings");
  StopsTheHome stops{home};
  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", folder + "/bleibt.mp3", {"--tt", "Bleibt"}));

  // A first run imports the title into the library.
  {
    HANDLE process = apptest::StartWithoutSound(home, kName);
    XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(apptest::StartWithoutSound(home, kName, "-mediascan"), folder));
    Sleep(3000);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  for (int run = 0; run < 2 && apptest::LibraryRows(home, {"bleibt.mp3"}) != 1; ++run)
    ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, kName), home));
  ASSERT_EQ(1, apptest::LibraryRows(home, {"bleibt.mp3"}));

  // A setting away from its default: the second tab container shows.
  ASSERT_EQ("1", SecondContainerState(home));
  ASSERT_NO_FATAL_FAILURE(apptest::SetSecondTabContainerShown(home, true));
  ASSERT_EQ("-1", SecondContainerState(home));

  HANDLE first = apptest::StartWithoutSound(home, kName);
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(first, home, &window));
  // "Hilfe", its eighth entry. The keys wait for the menu to show (a busy
  // program opens it late; a click it missed is given again).
  const int popups = PopupsBeside(window.id);
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    apptest::Click(window.x + 575, window.y + 19);
    for (int i = 0; i < 100 && !opened; ++i) {
      Sleep(100);
      opened = PopupsBeside(window.id) > popups;
    }
  }
  ASSERT_TRUE(opened) << "the help menu did not open";
  for (int i = 0; i < 8; ++i) RunTool({"xdotool", "key", "Down"});
  RunTool({"xdotool", "key", "Return"});
  XTopLevel question;
  ASSERT_TRUE(apptest::WaitForMessageBox(true, &question)) << "the entry asked nothing";
  apptest::Shot("reset-settings-question.png");
  // "Nein" is the default: Shift+Tab goes to "Ja".
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(question.id)});
  RunTool({"xdotool", "key", "shift+Tab"});
  Sleep(300);
  RunTool({"xdotool", "key", "Return"});

  // The first process ends, a second one starts with the reset switch.
  EXPECT_EQ(0u, apptest::FinishProgram(first, 90000)) << "the first run did not end";
  const std::string second = WaitForProgramWith(home, "-resetnoreq");
  ASSERT_FALSE(second.empty()) << "no second run started";
  XTopLevel restarted;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &restarted)) << "the second run showed no window";
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  apptest::Shot("reset-settings-restarted.png");
  ASSERT_TRUE(sonvera::testing::XRequestClose(restarted.id));
  ASSERT_TRUE(WaitForProcessGone(second, 120)) << "the second run did not end";

  // The setting is back at its default, the library keeps its title.
  EXPECT_EQ("1", SecondContainerState(home));
  EXPECT_EQ(1, apptest::LibraryRows(home, {"bleibt.mp3"}));
}
