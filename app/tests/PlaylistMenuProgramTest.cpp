// The playlist menu in the running program under Xvfb: its key (Right Alt
// and M, "PlayListMenue" of shortcuts.ini) opens the menu at the main
// window's lower left corner with its nine entries, and a click on
// "Playliste konvertieren..." with the main playlist still empty brings the
// task hint (the hint's own window) instead of a conversion.
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

std::vector<XTopLevel> WaitForPopups(unsigned long main, size_t count, int tenths = 50) {
  std::vector<XTopLevel> popups = apptest::Popups(main);
  for (int i = 0; i < tenths && popups.size() < count; ++i) {
    Sleep(100);
    popups = apptest::Popups(main);
  }
  return popups;
}

// The text lines of a menu as the X server shows it: runs of at least four
// pixel rows that hold a light pixel (the skin's light text on its dark
// menu ground; a separator line is darker and thinner). First and last row
// of each run, relative to the menu's top.
std::vector<std::pair<int, int>> TextLines(const XTopLevel& menu) {
  const int margin = 3;
  const std::string crop = std::to_string(menu.width - 2 * margin) + "x" + std::to_string(menu.height) + "+" +
                           std::to_string(menu.x + margin) + "+" + std::to_string(menu.y);
  const auto picture = RunTool({"sh", "-c",
                                "import -window root -crop " + crop +
                                    " png:- | convert png:- -colorspace Gray -depth 8 -compress none pgm:-"});
  std::vector<std::pair<int, int>> lines;
  std::istringstream in(picture.out);
  std::string magic;
  int width = 0, height = 0, top = 0;
  if (!(in >> magic >> width >> height >> top) || magic != "P2") return lines;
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
      if (y - runStart >= 4) lines.emplace_back(runStart, y - 1);
      runStart = -1;
    }
  }
  return lines;
}

// A titled window that was not there before (`known`), within 10 s.
bool WaitForNewTitled(unsigned long main, const std::vector<XTopLevel>& known, XTopLevel* found) {
  for (int i = 0; i < 100; ++i) {
    for (const XTopLevel& window : apptest::OtherTitledWindows(main)) {
      bool seen = false;
      for (const XTopLevel& old : known) seen = seen || old.id == window.id;
      if (!seen) {
        *found = window;
        return true;
      }
    }
    Sleep(100);
  }
  return false;
}

}  // namespace

TEST(PlaylistMenuProgram, TheKeyOpensThePlaylistMenuAndItsConvertEntryGivesTheHint) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-playlistmenu");
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "PlaylistMenuProgramTest" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  const size_t before = apptest::Popups(window.id).size();
  const std::vector<XTopLevel> titledBefore = apptest::OtherTitledWindows(window.id);

  std::vector<XTopLevel> menus;
  for (int attempt = 0; attempt < 3 && menus.size() <= before; ++attempt) {
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(window.id)});
    // Right Alt as the X server's third-level shift: xdotool's "Alt_R"
    // would press the left Alt with it.
    RunTool({"xdotool", "keydown", "ISO_Level3_Shift"});
    RunTool({"xdotool", "key", "m"});
    RunTool({"xdotool", "keyup", "ISO_Level3_Shift"});
    menus = WaitForPopups(window.id, before + 1);
    if (menus.size() <= before) RunTool({"xdotool", "key", "Escape"});
  }
  ASSERT_GT(menus.size(), before) << "Right Alt+M opened no menu";
  const XTopLevel menu = menus.back();
  Sleep(300);  // the menu's first paint
  apptest::Shot("playlistmenu-program.png");
  // At the main window's lower left corner: below it, or turned upwards
  // above that corner where the screen ends.
  EXPECT_NEAR(menu.x, window.x, 40);
  const int windowBottom = window.y + window.height;
  EXPECT_TRUE(std::abs(menu.y - windowBottom) <= 40 || std::abs(menu.y + menu.height - windowBottom) <= 40)
      << "menu at y " << menu.y << "+" << menu.height << ", window bottom " << windowBottom;

  // Nine entries: the four with the playlist word, the complete save,
  // import, M3U, convert and the audio editor; "Auto DJ" is not there.
  const std::vector<std::pair<int, int>> lines = TextLines(menu);
  ASSERT_EQ(lines.size(), 9u) << "the menu shows " << lines.size() << " text lines";
  // A separator stands between the fifth and the sixth entry: the widest gap.
  int widest = 0, widestAfter = -1;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].first - lines[i - 1].second > widest) {
      widest = lines[i].first - lines[i - 1].second;
      widestAfter = static_cast<int>(i) - 1;
    }
  EXPECT_EQ(widestAfter, 4);

  // "Playliste konvertieren..." is the eighth entry.
  const int convertY = menu.y + (lines[7].first + lines[7].second) / 2;
  apptest::Click(menu.x + 40, convertY);
  EXPECT_TRUE([&] {
    for (int i = 0; i < 50; ++i) {
      if (apptest::Popups(window.id).size() <= before) return true;
      Sleep(100);
    }
    return false;
  }()) << "the menu stayed after the click";
  XTopLevel hint;
  ASSERT_TRUE(WaitForNewTitled(window.id, titledBefore, &hint)) << "the convert entry brought no window";
  // The task hint is a small message, not the encoder settings dialog.
  EXPECT_LT(hint.width, 700);
  EXPECT_LT(hint.height, 400);
  Sleep(300);
  apptest::Shot("playlistmenu-program-hint.png");

  // Its OK button sits at the lower right corner.
  bool gone = false;
  for (int i = 0; i < 50 && !gone; ++i) {
    if (i % 10 == 0) apptest::Click(hint.x + hint.width - 43, hint.y + hint.height - 22);
    Sleep(100);
    gone = true;
    for (const XTopLevel& other : apptest::OtherTitledWindows(window.id)) gone = gone && other.id != hint.id;
  }
  EXPECT_TRUE(gone) << "the hint stayed after its OK button";

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
