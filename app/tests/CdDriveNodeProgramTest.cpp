// A disc image as the running program's CD drive D:, under Xvfb, seen in
// the navigator: with drives.ini naming a sox-made cue sheet from the
// start, the device section "Geräte" holds the drive's node beside
// "Brenner" (its row in the navigator's state file at close, key
// "CDDrive"); chosen at the next start, the node's CD page lists the
// disc's three tracks with their CD-TEXT titles (text on the list's rows,
// build/screenshots/cd-drive-page.png). The entry taken out of drives.ini
// while the program runs takes the node with it; put back into a run
// without it, it brings the node.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// The CD page's list in the second tab container (default skin): its first
// row's top and left, from the window's top left corner.
constexpr int kCdRowX = 705, kCdFirstRowY = 84;

void WriteDrives(const std::string& home, const std::string& lines) {
  const std::string path = home + "/.config/sonvera/drives.ini";
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

using apptest::WindowPicture;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "CdDriveNodeProgramTest" + std::to_string(GetCurrentProcessId())));
}

// Whether the rectangle shows text, its contrast stretched first: the
// chosen row's white letters on its light blue are then text as well.
bool RowShowsText(int x, int y, int width, int height) {
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const auto shown = RunTool({"sh", "-c",
                              "import -window root -crop " + crop +
                                  " png:- | convert png:- -colorspace gray -normalize -depth 8 pgm:-"});
  return shown.exitCode == 0 && apptest::PgmShowsText(shown.out);
}

}  // namespace

TEST(CdDriveNodeProgram, TheImageInDIsACdNodeFromTheStartAndItsPageListsTheTracks) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert", "sox"}));
  const std::string home = apptest::FreshHome("program-cddrivenode");
  fs::create_directories(home + "/.config/sonvera");
  fs::create_directories(home + "/discs");
  const auto image = sonvera::testing::MakeCueImage(home + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  WriteDrives(home, "D=" + image.cue + "\n");

  // First start: the section has the drive's node at once.
  {
    HANDLE process = Start(home);
    ASSERT_NE(process, nullptr);
    sonvera::testing::XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
    Sleep(1500);
    WindowPicture(window, "cd-drive-node");
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  int tree = -1;
  const std::string state = apptest::NavigatorStateFileWith(home, "<CDDrive", &tree);
  ASSERT_FALSE(state.empty()) << "no CD drive node in the navigator's state:\n"
                              << apptest::ReadWhole(apptest::NavigatorStateFile(home, 0));

  // Second start with the node chosen: its page lists the tracks.
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<CDDrive"));
  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  const int listX = window.x + kCdRowX;
  bool rows = false;
  for (int i = 0; i < 40 && !rows; ++i) {
    if (i > 0) Sleep(500);
    rows = true;
    for (int row = 0; row < 3; ++row)
      rows = rows && RowShowsText(listX, window.y + kCdFirstRowY + row * apptest::kRowHeight, 220,
                                  apptest::kRowHeight - 3);
  }
  const std::string picture = WindowPicture(window, "cd-drive-page");
  EXPECT_TRUE(rows) << "the CD page's first three rows show no text: " << picture;
  // No fourth track.
  EXPECT_FALSE(RowShowsText(listX, window.y + kCdFirstRowY + 3 * apptest::kRowHeight, 220,
                                apptest::kRowHeight - 3))
      << picture;
  // The entry goes from drives.ini: the drive's letter with it, and its
  // node (none in the state at close). The volume broadcasts look every 2 s.
  WriteDrives(home, "");
  Sleep(5000);
  WindowPicture(window, "cd-drive-gone");
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  EXPECT_TRUE(apptest::NavigatorStateFileWith(home, "<CDDrive").empty()) << "the node of the drive that went stayed";

  // A start without the drive, which then comes: its node comes with it.
  process = Start(home);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1500);
  WriteDrives(home, "D=" + image.cue + "\n");
  Sleep(5000);
  WindowPicture(window, "cd-drive-came");
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  EXPECT_FALSE(apptest::NavigatorStateFileWith(home, "<CDDrive").empty()) << "no node for the drive that came";
}
