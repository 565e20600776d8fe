// The news feed in the running program under Xvfb. The feed's address
// ("WEB"/"NewsFeedURL" of the installation configuration) names a feed of
// a loopback server with two messages (no offer, so that no closing
// message stands in the way of the close). A click (xdotool) on
// "Nachrichten" right of the activity indicator drops the News Center down
// below the button as an X window kept on the screen; its message area
// shows text (ImageMagick), ">" shows the second message (the picture
// changes), a second click on the button closes it. At the end both
// messages are stored as read in the all-users program ini (configparser).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// The button's place in the main window (Dialogs\MainDlg.ini, entry
// "IDD_NEWS_FEED" at 790,4; the button fills the dialog's left part).
constexpr int kButtonX = 815, kButtonY = 14;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "NewsCenterProgramTest" + std::to_string(GetCurrentProcessId())));
}

// The all-users configuration folder the first run made.
std::string CommonConfigFolder(const std::string& home) {
  const fs::path base = fs::path(home) / ".local/share/sonvera/all-users/ProgramData/Orvel";
  if (!fs::is_directory(base)) return {};
  for (const auto& entry : fs::directory_iterator(base))
    if (entry.is_directory()) return entry.path().string();
  return {};
}

// Sets [section] key=value in an ini file in its own encoding (UTF-16 with
// its mark, else the narrow code page); the file is made when missing.
bool SetIniValue(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
  const std::string script =
      "import configparser, os, sys\n"
      "path, section, key, value = sys.argv[1:5]\n"
      "raw = open(path, 'rb').read() if os.path.exists(path) else b''\n"
      "wide = raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff')\n"
      "text = raw.decode('utf-16') if wide else raw.decode('cp1252')\n"
      "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
      "c.optionxform = str\n"
      "c.read_string(text)\n"
      "if not c.has_section(section): c.add_section(section)\n"
      "c[section][key] = value\n"
      "out = ''.join('[%s]\\n' % s + ''.join('%s=%s\\n' % kv for kv in c[s].items()) for s in c.sections())\n"
      "open(path, 'wb').write(out.encode('utf-16') if wide else out.encode('cp1252'))\n";
  return RunTool({"python3", "-c", script, path, section, key, value}).exitCode == 0;
}

// The News Center: a viewable top-level window without a title, below the
// button, of the drop-down's size (325 x 170 dialog units).
bool FindNewsCenter(const sonvera::testing::XTopLevel& main, sonvera::testing::XTopLevel* found) {
  for (const auto& top : sonvera::testing::XTopLevels()) {
    if (!top.viewable || top.width < 300 || top.width > 800 || top.height < 150 || top.height > 500) continue;
    if (top.x > main.x + 794 || top.y < main.y + 10 || top.y > main.y + 60) continue;
    *found = top;
    return true;
  }
  return false;
}

std::string Picture(const sonvera::testing::XTopLevel& w, const std::string& name) {
  const std::string path = sonvera::testing::ScreenshotPath(name);
  RunTool({"import", "-window", "root", "-crop",
           std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
               std::to_string(w.y),
           "+repage", path});
  return path;
}

bool Differ(const std::string& a, const std::string& b) {
  const auto result = RunTool({"compare", "-metric", "AE", a, b, "null:"});
  return result.exitCode == 1 || (result.exitCode == 0 && result.err.rfind("0", 0) != 0);
}

}  // namespace

TEST(NewsCenterProgram, NewsCenterDropsDownBelowItsButton) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert", "compare", "python3"}));
  const std::string home = fs::absolute(apptest::FreshHome("program-newscenter")).string();
  fs::create_directories(home + "/.config/sonvera");

  // A first run makes the configuration folders.
  ASSERT_EQ(apptest::RunAndClose(Start(home), home), 0u);
  const std::string common = CommonConfigFolder(home);
  ASSERT_FALSE(common.empty()) << "no all-users configuration below " << home;

  newsfeedtest::FeedServer server("program");
  ASSERT_TRUE(server.ok());
  server.Put("news.xml",
             "<newsfeed>"
             "<item id=\"1\" kind=\"2\" title=\"Neue Version\" url=\"https://example.org/a\" "
             "date=\"2026-12-31\">Jetzt laden</item>"
             "<item id=\"2\" kind=\"1\" title=\"Workshop\" date=\"2026-12-24\">Mischen lernen</item>"
             "</newsfeed>");
  ASSERT_TRUE(SetIniValue(common + "/Installation.ini", "WEB", "NewsFeedURL",
                          sonvera::win32::WideToUtf8(server.Url("news.xml"))));

  HANDLE process = Start(home);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  Sleep(2000);  // the start-up's fetch
  // The button is the skin's, dark like the menu bar's buttons (a plain
  // system button stood there in light grey).
  int face[3] = {};
  ASSERT_TRUE(apptest::ScreenColour(window.x + kButtonX - 18, window.y + kButtonY - 1, 3, face));
  EXPECT_LT(face[0] + face[1] + face[2], 3 * 128) << "the button's face is " << face[0] << " " << face[1] << " "
                                                  << face[2];

  sonvera::testing::XTopLevel center;
  bool open = false;
  for (int i = 0; i < 10 && !open; ++i) {
    apptest::Click(window.x + kButtonX, window.y + kButtonY);
    for (int look = 0; look < 10 && !open; ++look) {
      Sleep(300);
      open = FindNewsCenter(window, &center);
    }
  }
  apptest::Shot("newscenter-program-screen.png");
  ASSERT_TRUE(open) << "no News Center below the button";
  // On the screen (1280 pixels wide), as near the button as it fits.
  EXPECT_LE(center.x + center.width, 1280);
  EXPECT_TRUE(center.x == window.x + 790 || center.x + center.width == 1280) << center.x;
  const std::string unread = Picture(center, "newscenter-program.png");
  // The rows' days stand at their right, newest first (read by tesseract
  // from the upper right of the News Center).
  {
    const sonvera::testing::OcrText read =
        sonvera::testing::ReadPictureText(unread, center.width - 130, 0, 130, center.height * 3 / 5);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "31.12.2026", 1)) << read.text;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "24.12.2026", 1)) << read.text;
    EXPECT_LT(read.text.find("31.12"), read.text.find("24.12")) << read.text;
  }
  // The first message turns read (its title no longer bold) once it was
  // current for four ticks of the one-second read timer.
  bool turned = false;
  std::string first;
  for (int i = 0; i < 40 && !turned; ++i) {
    Sleep(300);
    first = Picture(center, "newscenter-program-read.png");
    turned = Differ(unread, first);
  }
  EXPECT_TRUE(turned) << "the shown message was not drawn as read";
  // The message area (below the title line) holds drawn text.
  const auto colours = RunTool({"convert", first, "-crop",
                                std::to_string(center.width - 20) + "x40+10+" + std::to_string(center.height / 8),
                                "+repage", "-format", "%k", "info:"});
  ASSERT_EQ(colours.exitCode, 0) << colours.err;
  EXPECT_GT(std::atoi(colours.out.c_str()), 1) << "the message area shows no text";

  // ">" (the second button of the bottom row, 30-50 of 325 units across,
  // 151-165 of 170 down) shows the workshop.
  apptest::Click(center.x + center.width * 40 / 325, center.y + center.height * 158 / 170);
  bool stepped = false;
  for (int i = 0; i < 10 && !stepped; ++i) {
    Sleep(300);
    stepped = Differ(first, Picture(center, "newscenter-program-next.png"));
  }
  EXPECT_TRUE(stepped) << "\">\" changed nothing";
  // Long enough open for the workshop to be read as well.
  Sleep(6000);

  // The button again closes it.
  apptest::Click(window.x + kButtonX, window.y + kButtonY);
  bool closed = false;
  for (int i = 0; i < 10 && !closed; ++i) {
    Sleep(300);
    sonvera::testing::XTopLevel again;
    closed = !FindNewsCenter(window, &again);
  }
  EXPECT_TRUE(closed) << "the News Center stayed open";

  ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &window));
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(0u, apptest::FinishProgram(process, 120000));
  // Both messages were shown long enough: both read.
  EXPECT_EQ(apptest::IniValueBelow(common, "NewsFeedControl", "ItemCount"), "2");
  EXPECT_EQ(apptest::IniValueBelow(common, "NewsFeedControl", "Item_0"), "1,1");
  EXPECT_EQ(apptest::IniValueBelow(common, "NewsFeedControl", "Item_1"), "2,1");
}
