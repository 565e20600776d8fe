// The Window menu of the running program under Xvfb follows the panes: at
// a first start the second tab container is hidden and neither container
// shows the explorer or the main playlist, so neither "Explorer" nor
// "Playliste" is offered; with the main playlist chosen in the second tree
// (its container shown) the menu has one entry more.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "WindowMenuProgramTest" + std::to_string(GetCurrentProcessId())));
}

// The text lines of a menu as the X server shows it: runs of at least four
// pixel rows holding a light pixel (the skin's light text on its dark menu
// ground; a separator is darker and thinner).
size_t TextLines(const XTopLevel& menu) {
  const int margin = 3;
  const std::string crop = std::to_string(menu.width - 2 * margin) + "x" + std::to_string(menu.height) + "+" +
                           std::to_string(menu.x + margin) + "+" + std::to_string(menu.y);
  const auto picture = RunTool({"sh", "-c",
                                "import -window root -crop " + crop +
                                    " png:- | convert png:- -colorspace Gray -depth 8 -compress none pgm:-"});
  std::istringstream in(picture.out);
  std::string magic;
  int width = 0, height = 0, top = 0;
  if (!(in >> magic >> width >> height >> top) || magic != "P2") return 0;
  size_t lines = 0;
  int runStart = -1;
  for (int y = 0; y <= height; ++y) {
    int brightest = 0;
    for (int x = 0; y < height && x < width; ++x) {
      int value = 0;
      in >> value;
      if (value > brightest) brightest = value;
    }
    const bool light = y < height && brightest * 255 > 150 * top;
    if (light && runStart < 0) runStart = y;
    if (!light && runStart >= 0) {
      if (y - runStart >= 4) ++lines;
      runStart = -1;
    }
  }
  return lines;
}

// Starts the program, opens "&Fenster" of the menu bar and counts the
// menu's text lines; closes the menu and the program. 0 when no menu opened.
size_t WindowMenuLines(const std::string& home, const std::string& shot) {
  HANDLE process = Start(home);
  EXPECT_NE(process, nullptr);
  if (process == nullptr) return 0;
  XTopLevel window;
  size_t lines = 0;
  if (apptest::WaitForTopLevel("sonvera", true, 90, 700, &window) && apptest::WaitForLogLine(home, "Show Dialog")) {
    Sleep(1000);  // the panes take their pages
    apptest::FindTopLevel("sonvera", 700, &window);
    const size_t before = apptest::Popups(window.id).size();
    std::vector<XTopLevel> menus;
    for (int attempt = 0; attempt < 3 && menus.size() <= before; ++attempt) {
      // "Fenster" is the fifth place of the bar, right of "Datei" (whose
      // middle lies 48 pixels into the window) by 338 pixels.
      RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 48 + 338), std::to_string(window.y + 15)});
      RunTool({"xdotool", "click", "1"});
      for (int i = 0; i < 30 && menus.size() <= before; ++i) {
        Sleep(100);
        menus = apptest::Popups(window.id);
      }
    }
    EXPECT_GT(menus.size(), before) << "the Window menu did not open";
    if (menus.size() > before) {
      Sleep(300);  // its first paint
      apptest::Shot(shot);
      lines = TextLines(menus.back());
      RunTool({"xdotool", "key", "Escape"});
      Sleep(300);
    }
    EXPECT_TRUE(sonvera::testing::XRequestClose(window.id));
  }
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  return lines;
}

}  // namespace

TEST(WindowMenuProgram, ThePlaylistEntryShowsWhileTheSecondContainerShowsTheMainPlaylist) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-windowmenu");

  // First start: the library list above, the second container hidden.
  const size_t first = WindowMenuLines(home, "windowmenu-program-first.png");
  ASSERT_GT(first, 5u) << "see windowmenu-program-first.png";

  // The main playlist chosen in the second tree: its container shows it.
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<Playliste "));
  const size_t withPlaylist = WindowMenuLines(home, "windowmenu-program-playlist.png");
  EXPECT_EQ(withPlaylist, first + 1) << "see windowmenu-program-first.png and windowmenu-program-playlist.png";

  // Hidden again, the entry goes with it.
  apptest::SetSecondTabContainerShown(home, false);
  EXPECT_EQ(WindowMenuLines(home, "windowmenu-program-hidden.png"), first);
}
