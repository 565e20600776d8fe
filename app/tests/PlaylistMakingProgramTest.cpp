// Making playlists in the running program under Xvfb, with the mouse and
// the keyboard only, judged from outside:
// - "Datei" > "Neue Playliste..." makes the file "Neue Playliste.ovpl" in
//   the playlists folder (xmllint reads it: no track), the program goes on
//   running, the new node under "Meine Playlisten" takes the typed name
//   (its label is being edited: the file becomes "Abend.ovpl") and is the
//   chosen node the navigator's state file keeps at the end (xmllint);
// - titles of the library list dragged onto the "Playlisten" row become a
//   new playlist file with that title, and the list's item menu "Playliste"
//   > "Titel auf Playliste setzen" offers that playlist and appends the
//   chosen title to its file (xmllint reads the tracks' locations).
// Screen pictures: build/screenshots/playlist-making-*.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/kernel/Sync.h"

namespace {

using apptest::Click;
using apptest::Shot;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartWithoutSound(home, "PlaylistMakingProgramTest", args);
}

// Where things are in the default skin, from the main window's top left
// corner: "Datei" in the caption band and its "Neue Playliste..." entry; a
// title's row of the library list; the "Playlisten" row of the second
// navigator tree at a first start.
constexpr int kFileMenuX = 62, kFileMenuY = 19;
constexpr int kNewPlaylistX = 68, kNewPlaylistY = 100;
constexpr int kRowX = 300;
using apptest::kFirstRowY;
using apptest::kRowHeight;
constexpr int kPlaylistsX = 63, kPlaylistsY = 411;
// From the row an item menu was opened on: its "Playliste" entry, and the
// "Titel auf Playliste setzen" entry of that sub-menu.
constexpr int kPlaylistDx = 38, kPlaylistDy = 182;
constexpr int kPutOnPlaylistDx = 339, kPutOnPlaylistDy = 194;

std::string XPath(const std::string& file, const std::string& expression) {
  const auto run = RunTool({"xmllint", "--xpath", expression, file});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string Tracks(const std::string& file) { return XPath(file, "count(//*[local-name()='track'])"); }
std::string Locations(const std::string& file) {
  return XPath(file, "//*[local-name()='track']/*[local-name()='location']/text()");
}

bool WaitForFile(const std::string& path, int tenths = 100) {
  for (int i = 0; i < tenths; ++i) {
    if (fs::exists(path)) return true;
    Sleep(100);
  }
  return false;
}

bool StillRuns(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// A whole drag with the left button, in small steps as a hand moves.
void Drag(int fromX, int fromY, int toX, int toY) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(fromX), std::to_string(fromY)});
  RunTool({"xdotool", "mousedown", "1"});
  Sleep(300);
  for (int i = 1; i <= 12; ++i)
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(fromX + (toX - fromX) * i / 12),
             std::to_string(fromY + (toY - fromY) * i / 12)});
  Sleep(500);
  RunTool({"xdotool", "mouseup", "1"});
}

}  // namespace

TEST(PlaylistMakingProgram, TheFileMenuMakesANewPlaylistWhoseNodeIsChosenAndNamed) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "xmllint", "import", "python3"}));
  const std::string home = apptest::FreshHome("program-playlist-making-menu");
  HANDLE process = Start(home);
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string folder = home + "/Music/Playlisten";
  const std::string made = folder + "/Neue Playliste.ovpl";

  for (int attempt = 0; attempt < 3 && !fs::exists(made) && StillRuns(process); ++attempt) {
    Click(window.x + kFileMenuX, window.y + kFileMenuY);
    Sleep(700 * (attempt + 1));
    Shot("playlist-making-file-menu.png");
    Click(window.x + kNewPlaylistX, window.y + kNewPlaylistY);
    if (!WaitForFile(made, 50)) RunTool({"xdotool", "key", "Escape"});
  }
  Sleep(1000);
  Shot("playlist-making-new.png");
  ASSERT_TRUE(StillRuns(process)) << "the program ended on \"Neue Playliste...\"; see playlist-making-new.png";
  ASSERT_TRUE(fs::exists(made)) << "no new playlist file in " << folder << "; see playlist-making-new.png";
  EXPECT_EQ(Tracks(made), "0");

  // The new node's label is being edited: the typed name renames the file.
  RunTool({"xdotool", "type", "--delay", "40", "Abend"});
  RunTool({"xdotool", "key", "Return"});
  const std::string named = folder + "/Abend.ovpl";
  EXPECT_TRUE(WaitForFile(named)) << "the typed name did not reach the file";
  EXPECT_FALSE(fs::exists(made));
  Sleep(500);
  Shot("playlist-making-named.png");

  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process, 120000), 0u);
  // The new file became the main playlist.
  const std::string recent = apptest::IniValueBelow(home, "Setup", "RecentPlaylistPath");
  EXPECT_NE(recent.find("Neue Playliste.ovpl"), std::string::npos) << "the new playlist was not loaded: " << recent;
  // The node is the navigator's choice under "Meine Playlisten".
  const std::string state = apptest::NavigatorStateFile(home, 1);
  ASSERT_FALSE(state.empty()) << "no state file of the second tree below " << home;
  EXPECT_EQ(XPath(state, "count(//MyPlaylists/Abend[@Select='1'])"), "1") << apptest::ReadWhole(state);
}

TEST(PlaylistMakingProgram, LibraryTitlesMakeAPlaylistByDragAndDropAndJoinItFromTheItemMenu) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "xmllint", "sox", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-playlist-making-drop");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));
  const std::string titles = home + "/Titel";
  fs::create_directories(titles);
  for (const char* name : {"drei.wav", "eins.wav", "zwei.wav"})
    ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", titles + "/" + name, "synth", "2",
                          "sine", "440"}).exitCode);

  HANDLE process = Start(home);
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(home, "-mediascan"), titles));
  // "Alle Titel" lists the three titles by name: drei, eins, zwei.
  const int x = window.x + kRowX, first = window.y + kFirstRowY;
  const bool listed = apptest::WaitForText(x - 50, first + 2 * kRowHeight - 6, 60, 12, 240);
  Shot("playlist-making-library.png");
  ASSERT_TRUE(listed) << "the list did not show three rows; see playlist-making-library.png";

  // "drei.wav" dragged onto "Playlisten": a new playlist of it.
  const std::string made = home + "/Music/Playlisten/Neue Playliste.ovpl";
  for (int attempt = 0; attempt < 3 && !fs::exists(made); ++attempt) {
    Click(x, first);
    Sleep(500);
    Drag(x, first, window.x + kPlaylistsX, window.y + kPlaylistsY);
    WaitForFile(made, 50);
  }
  Sleep(1000);
  Shot("playlist-making-dropped.png");
  ASSERT_TRUE(fs::exists(made)) << "the drop made no playlist; see playlist-making-dropped.png";
  EXPECT_EQ(Tracks(made), "1");
  EXPECT_NE(Locations(made).find("drei.wav"), std::string::npos) << Locations(made);
  // The new node's name stays as it is.
  RunTool({"xdotool", "key", "Return"});
  Sleep(500);

  // "eins.wav": "Playliste" > "Titel auf Playliste setzen" > its last
  // entry, the new playlist.
  const int row = first + kRowHeight;
  for (int attempt = 0; attempt < 3 && Tracks(made) != "2"; ++attempt) {
    Click(x, row);
    Sleep(500);
    Click(x, row, 3);
    Sleep(700 * (attempt + 1));
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x + kPlaylistDx), std::to_string(row + kPlaylistDy)});
    Sleep(700 * (attempt + 1));
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x + kPutOnPlaylistDx - 40),
             std::to_string(row + kPlaylistDy)});
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x + kPutOnPlaylistDx),
             std::to_string(row + kPutOnPlaylistDy)});
    Sleep(700 * (attempt + 1));
    std::vector<XTopLevel> menus = apptest::Popups(window.id);
    Shot("playlist-making-item-menu-" + std::to_string(attempt) + ".png");
    if (menus.size() < 3) {
      RunTool({"xdotool", "key", "Escape", "Escape", "Escape"});
      continue;
    }
    // The playlists' menu opens right of the others; its last entry.
    const XTopLevel playlists =
        *std::max_element(menus.begin(), menus.end(), [](const XTopLevel& a, const XTopLevel& b) { return a.x < b.x; });
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(playlists.x + 20), std::to_string(row + kPutOnPlaylistDy)});
    Click(playlists.x + 30, playlists.y + playlists.height - 10);
    for (int i = 0; i < 20 && Tracks(made) != "2"; ++i) Sleep(500);
  }
  Shot("playlist-making-joined.png");
  EXPECT_EQ(Tracks(made), "2") << "the item menu added nothing; see playlist-making-item-menu-*.png";
  const std::string locations = Locations(made);
  ASSERT_NE(locations.find("eins.wav"), std::string::npos) << locations;
  EXPECT_LT(locations.find("drei.wav"), locations.find("eins.wav")) << locations;

  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process, 120000), 0u);
  // Closing keeps what the file holds.
  EXPECT_EQ(Tracks(made), "2");
}
