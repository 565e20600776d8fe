// The navigator's two trees and the two tab containers of the running
// program under Xvfb. A first start writes tree 0's state
// ("NavigatorTree.xml": library, explorer, web radio, online) and tree 1's
// ("NavigatorTree2.xml": devices, playlists), both judged by xmllint, and
// leaves the second tab container hidden (configparser reads the kept
// splitter). Then tree 1's state file chooses the playlist "Playliste": the
// next start shows a chosen row in each tree and the second tab container
// with the empty main playlist's page ("PLAYLISTE") right of the first
// container's library list (screen pictures read back with ImageMagick,
// build/screenshots/navigator-trees-program.png),
// and the choice returns in the files written at close.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::ScreenPicture;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "NavigatorTreesProgramTest" + std::to_string(GetCurrentProcessId())));
}

std::string XPath(const std::string& file, const std::string& expression) {
  const auto run = RunTool({"xmllint", "--xpath", expression, file});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The second splitter's kept hidden pane, as Python's configparser reads
// the per-user program ini; -2 when it cannot be read.
int SecondSplitterHiddenPane(const std::string& home) {
  const std::string ini = apptest::UserProgramIniOf(home);
  if (ini.empty()) return -2;
  const std::string script =
      "import configparser, sys\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "text = raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('cp1252')\n"
      "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
      "c.optionxform = str\n"
      "c.read_string(text)\n"
      "print(c['MainSplitterSecond']['HiddenView'])\n";
  const auto python = RunTool({"python3", "-c", script, ini});
  int hidden = -2;
  if (python.exitCode != 0 || std::sscanf(python.out.c_str(), "%d", &hidden) != 1) return -2;
  return hidden;
}

// The selection colour of the navigator's rows, also in its lighter shades.
bool IsSelectionBlue(long pixel) {
  const long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return b >= 0xC0 && r <= 0xB0 && r < g && g < b;
}

// The tops of the chosen rows' highlight bands (12 pixels or more) in a
// column of the navigator, right of the rows' texts.
std::vector<int> SelectedBands(const ScreenPicture& picture, const sonvera::testing::XTopLevel& window) {
  std::vector<int> tops;
  const int x = window.x + 224;
  int first = -1;
  for (int y = window.y + 20; y < window.y + window.height - 20; ++y) {
    if (IsSelectionBlue(picture.At(x, y))) {
      if (first < 0) first = y;
      continue;
    }
    if (first >= 0 && y - first >= 12) tops.push_back(first);
    first = -1;
  }
  return tops;
}

// The list bands (150 pixels or wider) across the middle of the content
// half: runs of the ground of the library's list (the widest run of one
// colour there), light or dark as the skin draws its lists.
std::vector<std::pair<int, int>> ListBands(const ScreenPicture& picture, const sonvera::testing::XTopLevel& window) {
  std::vector<std::pair<int, int>> bands;
  apptest::ListArea library;
  if (!apptest::FindListArea(picture, window, &library)) return bands;
  const int y = window.y + window.height / 2;
  for (const apptest::ColourRun& run :
       apptest::ColourRuns(picture, y, window.x + window.width / 4, window.x + window.width - 8, 150))
    if (run.colour == library.ground) bands.emplace_back(run.left, run.right);
  return bands;
}

// The pixels of the playlist page's heading colour (255,188,80 on the
// default skin: "PLAYLISTE" above the hint of an empty playlist) right of x.
int HeadingPixels(const ScreenPicture& picture, const sonvera::testing::XTopLevel& window, int fromX) {
  int count = 0;
  for (int y = window.y + 30; y < window.y + window.height - 20; ++y)
    for (int x = fromX; x < window.x + window.width - 4; ++x) {
      const long c = picture.At(x, y);
      const long r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (c >= 0 && r >= 0xF0 && g >= 0xA8 && g <= 0xD0 && b <= 0x70) ++count;
    }
  return count;
}

}  // namespace

TEST(NavigatorTreesProgram, BothTreesAndTheSecondTabContainerShowTheirChoiceAndKeepIt) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"import", "convert", "xmllint", "python3"}));
  const std::string home = fs::absolute(sonvera::testing::TestRoot() + "/program-navigator-trees").string();
  fs::remove_all(home);
  fs::create_directories(home);

  // A first start: both state files, each with its tree's sections; tree 1
  // took its initial node and the playlist toggle hid the second container.
  ASSERT_EQ(apptest::RunAndClose(Start(home), home), 0u);
  const std::string zero = apptest::NavigatorStateFile(home, 0);
  const std::string one = apptest::NavigatorStateFile(home, 1);
  ASSERT_FALSE(zero.empty()) << "no NavigatorTree.xml below " << home;
  ASSERT_FALSE(one.empty()) << "no NavigatorTree2.xml below " << home;
  for (const std::string& file : {zero, one}) {
    const auto lint = RunTool({"xmllint", "--noout", "--nonet", file});
    EXPECT_EQ(lint.exitCode, 0) << file << ": " << lint.err;
  }
  const std::string sections =
      "concat(count(/document/NavigatorTree/*), ':', count(/document/NavigatorTree/DBNodes), "
      "count(/document/NavigatorTree/ExplorerNodes), count(/document/NavigatorTree/Devices), "
      "count(/document/NavigatorTree/Playlists))";
  EXPECT_EQ(XPath(zero, sections), "4:1100");
  EXPECT_EQ(XPath(one, sections), "2:0011");
  EXPECT_EQ(XPath(one, "count(//Playlists/*[starts-with(name(), 'Zuletzt-hinzugef') and @Select='1'])"), "1");
  EXPECT_EQ(XPath(zero, "count(//DBNodeAll[@Select='1'])"), "1");
  EXPECT_EQ(SecondSplitterHiddenPane(home), 1);

  // "Playliste", the main playlist, chosen in tree 1's file.
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<Playliste "));
  ASSERT_EQ(SecondSplitterHiddenPane(home), -1);
  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  const std::string png = sonvera::testing::ScreenshotPath("navigator-trees-program.png");
  ScreenPicture picture;
  std::vector<int> chosen;
  std::vector<std::pair<int, int>> lists;
  int heading = 0;
  for (int i = 0; i < 60 && (chosen.size() != 2 || lists.size() != 1 || heading < 100); ++i) {
    if (i > 0) Sleep(500);
    apptest::FindTopLevel("sonvera", 700, &window);
    if (!picture.Take(png)) continue;
    chosen = SelectedBands(picture, window);
    lists = ListBands(picture, window);
    heading = lists.size() == 1 ? HeadingPixels(picture, window, lists[0].second) : 0;
  }
  // A chosen row in each tree: "Alle Titel" above, "Playliste" in tree 1
  // below it.
  ASSERT_EQ(chosen.size(), 2u) << "see " << png;
  EXPECT_GT(chosen[1] - chosen[0], 100) << "see " << png;
  // The first container's library list ends left of the second container,
  // which shows the playlist page.
  ASSERT_EQ(lists.size(), 1u) << "see " << png;
  EXPECT_LT(lists[0].second, window.x + window.width * 3 / 4) << "see " << png;
  EXPECT_GE(heading, 100) << "no playlist page right of the library list; see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);

  // Written again at close, both still well-formed: the choice of each tree
  // returns, and the second container stays shown.
  for (const std::string& file : {zero, one}) {
    const auto lint = RunTool({"xmllint", "--noout", "--nonet", file});
    EXPECT_EQ(lint.exitCode, 0) << file << ": " << lint.err;
  }
  EXPECT_EQ(XPath(one, "count(//Playlists/Playliste[@Select='1'])"), "1");
  EXPECT_EQ(XPath(one, "count(//*[@Select='1'])"), "1");
  EXPECT_EQ(XPath(zero, "count(//DBNodeAll[@Select='1'])"), "1");
  EXPECT_EQ(SecondSplitterHiddenPane(home), -1);
}
