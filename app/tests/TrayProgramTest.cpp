// The program's tray icon under Xvfb with `trayer` as the notification
// area: a later start whose update check finds a new version (the check's
// test answer, SONVERA_TEST_UPDATE_AVAILABLE=1) docks its icon into the
// tray with the balloon "Neue Version von ..."; ImageMagick finds the
// icon's blue in the tray on a screenshot. Once the balloon timed out, a
// click on the icon brings it back (the icon's click handler); a click on
// the balloon takes the icon away; the program then ends as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XTray.h"
#include "platform/testing/XWindows.h"

namespace {

using sonvera::testing::FindTreeWindow;
using sonvera::testing::RunTool;
using sonvera::testing::TopLevelIndent;
using sonvera::testing::TreeWindow;
namespace fs = std::filesystem;

const char kTip[] = "Eine neue Version ist verfügbar.";
const char kBalloonTitlePrefix[] = "Neue Version von ";

bool WaitFor(const std::function<bool()>& condition, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (condition()) return true;
    Sleep(100);
  }
  return condition();
}

// The icon docked into the tray: a window of the tip's name below a
// top-level (inside trayer), not a top-level of its own.
bool FindDockedIcon(TreeWindow& icon) {
  return FindTreeWindow(kTip, icon) && icon.indent > TopLevelIndent() && icon.width > 1 && icon.height > 1;
}

bool FindBalloon(TreeWindow& balloon) {
  for (const TreeWindow& w : sonvera::testing::WindowTree())
    if (w.name.rfind(kBalloonTitlePrefix, 0) == 0 && w.width > 20) {
      balloon = w;
      return true;
    }
  return false;
}

// The share of the icon's accent blue (#2864B4, within 12 %) in a part of
// a screenshot, by ImageMagick.
double AccentShare(const std::string& picture, const TreeWindow& area) {
  const auto r = RunTool({"convert", picture, "-crop",
                          std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                              std::to_string(area.x) + "+" + std::to_string(area.y),
                          "+repage", "-fuzz", "12%", "-fill", "white", "-opaque", "#2864B4", "-fill", "black",
                          "+opaque", "white", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
  if (r.exitCode != 0) return -1;
  return std::stod(r.out);
}

void Click(const TreeWindow& w) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(w.x + w.width / 2), std::to_string(w.y + w.height / 2)});
  RunTool({"xdotool", "click", "1"});
}

// A program ini of the user with the demo content's first start done
// ("FirstStart"/"ScanDemoContent" 1, read by python's configparser): the
// delayed start-up work has run.
bool FirstStartDone(const std::string& home) {
  static const char* kScript =
      "import configparser, os, sys\n"
      "for root, dirs, files in os.walk(sys.argv[1]):\n"
      "    for name in files:\n"
      "        if not name.endswith('.ini'): continue\n"
      "        raw = open(os.path.join(root, name), 'rb').read()\n"
      "        text = raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('cp1252', 'replace')\n"
      "        c = configparser.ConfigParser(strict=False, interpolation=None)\n"
      "        try: c.read_string(text)\n"
      "        except configparser.Error: continue\n"
      "        if c.has_section('FirstStart') and c['FirstStart'].get('ScanDemoContent') == '1': print('done')\n";
  return RunTool({"python3", "-c", kScript, home}).out.find("done") != std::string::npos;
}

}  // namespace

TEST(AppProgram, TheTrayIconOfANewVersionDocksInTrayerAndAnswersItsClicks) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"trayer", "xdotool", "import", "convert", "xwininfo", "python3"}));
  const std::string home = apptest::FreshHome("program-tray");
  const std::wstring environment = apptest::ProgramEnvironment(
      home, "TrayProgramTest" + std::to_string(GetCurrentProcessId()),
      {"SONVERA_AUDIO=null", "SONVERA_HEADLESS=0", "SONVERA_TEST_UPDATE_AVAILABLE=1"});

  // The first start takes the demo content and asks for no update.
  {
    HANDLE process = apptest::StartProgram(environment);
    ASSERT_NE(process, nullptr);
    sonvera::testing::XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    EXPECT_TRUE(WaitFor([&] { return FirstStartDone(home); }, 90)) << "the delayed start-up work did not run";
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }

  sonvera::testing::Trayer trayer;
  ASSERT_TRUE(trayer.Start());
  ASSERT_TRUE(WaitFor(sonvera::testing::TrayOwned, 30)) << "trayer did not take the tray";

  // The later start checks a few seconds after its window shows.
  HANDLE process = apptest::StartProgram(environment);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  TreeWindow icon, balloon;
  ASSERT_TRUE(WaitFor([&] { return FindDockedIcon(icon); }, 90)) << "no icon in the tray";
  ASSERT_TRUE(WaitFor([&] { return FindBalloon(balloon); }, 30)) << "no balloon";
  EXPECT_GT(balloon.name.size(), sizeof(kBalloonTitlePrefix) - 1) << "the program's name is missing";
  FindDockedIcon(icon);
  const std::string shown = sonvera::testing::ScreenshotPath("tray-program-icon.png");
  ASSERT_EQ(0, RunTool({"import", "-window", "root", shown}).exitCode);
  EXPECT_GT(AccentShare(shown, icon), 0.05) << "the icon's picture is not in the tray (" << shown << ")";

  // The balloon goes after its 30 seconds; a click on the icon brings it back.
  ASSERT_TRUE(WaitFor([&] { return !FindBalloon(balloon); }, 45)) << "the balloon stayed";
  ASSERT_TRUE(FindDockedIcon(icon));
  Click(icon);
  // A click a loaded X server lost is given once more.
  if (!WaitFor([&] { return FindBalloon(balloon); }, 10) && FindDockedIcon(icon)) Click(icon);
  ASSERT_TRUE(WaitFor([&] { return FindBalloon(balloon); }, 20)) << "the click on the icon showed no balloon";

  // A click on the balloon: the icon leaves the tray (the download that
  // follows refuses here).
  Click(balloon);
  EXPECT_TRUE(WaitFor([&] { return !FindTreeWindow(kTip, icon); }, 20)) << "the icon stayed after the balloon click";
  const std::string gone = sonvera::testing::ScreenshotPath("tray-program-removed.png");
  RunTool({"import", "-window", "root", gone});

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  trayer.Stop();
}
