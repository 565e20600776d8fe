// The burn list's page and the song scan's page in the running program
// under Xvfb: after a first start the navigator's state file chooses
// "Brenner" (key "Kelmo"), and the next start shows the burn page, whose
// fill bar is empty for the empty burn list (ImageMagick counts the bar's
// colours on the screen's picture, build/screenshots/burn-program.png);
// then "Brimset" (key "WebradioBrimsetNode") shows the song scan's two
// panes with their title rules (brimset-program.png). Each choice is kept
// at close (xmllint on the state file), and each run ends with 0.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Threads.h"

namespace {

using apptest::ChooseNode;
using apptest::NavigatorStateFile;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// The page's colours (navigation/tabs/TabViewKelmo.h, TabViewBrimset.h).
const char* const kFillBackground = "rgb(48,48,48)";
const char* const kFill = "rgb(60,180,60)";
const char* const kRule = "rgb(74,110,156)";

using apptest::WindowPicture;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "BurnPagesProgramTest" + std::to_string(GetCurrentProcessId())));
}

// ImageMagick's count of the pixels of one colour.
long CountColour(const std::string& png, const std::string& colour) {
  const auto run = RunTool({"convert", png, "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
                            "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
  return std::atol(run.out.c_str());
}

// Starts the program with the choice made, waits for `ready` on its
// picture (a minute at most), closes it; the last picture's path.
template <class Ready>
std::string RunShowing(const std::string& home, const std::string& name, Ready ready, bool* seen) {
  HANDLE process = Start(home);
  EXPECT_NE(process, nullptr);
  if (process == nullptr) return {};
  sonvera::testing::XTopLevel window;
  const bool shown = apptest::WaitForTopLevel("sonvera", true, 90, 700, &window);
  if (!shown) {
    apptest::FinishProgram(process, 1000);
    ADD_FAILURE() << "no main window";
    return {};
  }
  EXPECT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  std::string png;
  *seen = false;
  for (int i = 0; i < 60 && !*seen; ++i) {
    if (i > 0) Sleep(1000);
    apptest::FindTopLevel("sonvera", 700, &window);
    png = WindowPicture(window, name);
    *seen = ready(png);
  }
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process, 120000), 0u);
  return png;
}

}  // namespace

TEST(BurnPagesProgram, BrennerAndBrimsetChosenInTheNavigatorShowTheirPages) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"import", "convert", "xmllint", "python3"}));
  const std::string home = fs::absolute(sonvera::testing::TestRoot() + "/program-burn-pages").string();
  fs::remove_all(home);
  fs::create_directories(home);
  ASSERT_EQ(apptest::RunAndClose(Start(home), home), 0u);

  // "Brenner": the burn page's fill bar, empty (no fill colour at all). The
  // burn list is a node of tree 1: its page opens in the second tab
  // container, beside the first, whose share the second splitter's kept
  // state makes small, so that the page has room for the bar right of its
  // medium box.
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<Kelmo"));
  ASSERT_NO_FATAL_FAILURE(apptest::SetUserIniValue(home, "MainSplitterSecond", "HFirst", "200"));
  bool seen = false;
  std::string png = RunShowing(
      home, "burn-program", [](const std::string& p) { return CountColour(p, kFillBackground) > 1000; }, &seen);
  EXPECT_TRUE(seen) << "no empty fill bar on " << png;
  EXPECT_EQ(CountColour(png, kFill), 0) << png;
  // The burn list is a node of tree 1, whose state file keeps it.
  auto chosen = RunTool({"xmllint", "--xpath", "count(//Kelmo[@Select='1'])", NavigatorStateFile(home, 1)});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out << chosen.err;

  // "Brimset": two panes, each with its title's rule. It opens in the first
  // tab container; the second one, where the burn page stays, is hidden.
  ASSERT_NO_FATAL_FAILURE(ChooseNode(home, "<WebradioBrimsetNode"));
  ASSERT_NO_FATAL_FAILURE(apptest::SetSecondTabContainerShown(home, false));
  png = RunShowing(home, "brimset-program", [](const std::string& p) { return CountColour(p, kRule) > 600; }, &seen);
  EXPECT_TRUE(seen) << "no song-scan panes on " << png;
  EXPECT_EQ(CountColour(png, kFillBackground) > 1000, false) << "the burn page is still shown on " << png;
  chosen = RunTool({"xmllint", "--xpath", "count(//WebradioBrimsetNode[@Select='1'])", NavigatorStateFile(home, 0)});
  EXPECT_EQ(chosen.out.substr(0, 1), "1") << chosen.out << chosen.err;
}
