// The guided tour in the running program under Xvfb: the help menu's
// "Wegweiser öffnen..." lays the ribbon over the main window's top right
// corner and the markers over the panes; a marker's bubble shows its page
// and the page's closing link ends the tour; a tour left on comes back at
// the next start; the ribbon's close button asks first and Yes ends it.
// The screen is judged from screenshots (ImageMagick's import and convert).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
namespace fs = std::filesystem;

struct Rgb {
  int r = -1, g = -1, b = -1;
};

Rgb PixelOf(const std::string& png, int x, int y) {
  const auto out =
      RunTool({"convert", png, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
  Rgb c;
  const size_t open = out.out.rfind('(');
  if (open != std::string::npos) std::sscanf(out.out.c_str() + open + 1, "%d,%d,%d", &c.r, &c.g, &c.b);
  return c;
}

// The ribbon's band ("Banderole_bk" 132,173,214 of the tour file) near the
// right edge of the main window, below the menu bar.
bool RibbonShown(const sonvera::testing::XTopLevel& window, const std::string& name) {
  const std::string png = sonvera::testing::ScreenshotPath(name);
  RunTool({"import", "-window", "root", png});
  const Rgb c = PixelOf(png, window.x + window.width - 5, window.y + 115);
  return std::abs(c.r - 132) < 20 && std::abs(c.g - 173) < 20 && std::abs(c.b - 214) < 20;
}

// The program's popups (unnamed top-level windows) beside its main window.
std::vector<sonvera::testing::XTopLevel> Popups(unsigned long main) {
  std::vector<sonvera::testing::XTopLevel> popups;
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.id != main && window.name.empty() && window.width > 40 && window.height > 10)
      popups.push_back(window);
  return popups;
}

bool WaitForRibbon(const sonvera::testing::XTopLevel& window, bool shown, const std::string& name) {
  for (int i = 0; i < 40; ++i) {
    if (RibbonShown(window, name) == shown) return true;
    Sleep(500);
  }
  return false;
}

// The help menu's third item, "Wegweiser öffnen...", picked as a hand does
// it (up to three tries): true when the tour's ribbon shows (screenshot
// `png`); the first try's open menu is kept as `menuPng` when one is given.
bool OpenTourFromTheHelpMenu(const sonvera::testing::XTopLevel& window, const std::string& png,
                             const char* menuPng = nullptr) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // "&Hilfe" is the menu bar's seventh button (526 to 603 in the layout).
    // As a hand does, the pointer comes onto it from below the bar before
    // the press, and the keys wait for its menu.
    const size_t before = Popups(window.id).size();
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 574), std::to_string(window.y + 120)});
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 574), std::to_string(window.y + 19)});
    RunTool({"xdotool", "click", "1"});
    bool opened = false;
    for (int i = 0; i < 30 && !opened; ++i) {
      Sleep(100);
      opened = Popups(window.id).size() > before;
    }
    if (attempt == 0 && menuPng != nullptr)
      RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath(menuPng)});
    if (!opened) continue;
    RunTool({"xdotool", "key", "Down", "Down", "Down", "Return"});
    if (WaitForRibbon(window, true, png)) return true;
    RunTool({"xdotool", "key", "Escape"});
  }
  return false;
}

// The bounding box, in screen coordinates, of the pixels of a screenshot's
// area for which an ImageMagick fx expression holds; false for none.
bool BoxOf(const std::string& png, const RECT& area, const std::string& fx, RECT& box) {
  const std::string geometry = std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) +
                               "+" + std::to_string(area.left) + "+" + std::to_string(area.top);
  const auto out = RunTool({"convert", png, "-crop", geometry, "+repage", "-fx", "(" + fx + ") ? 1 : 0", "-format",
                            "%@", "info:"});
  int w = 0, h = 0, x = 0, y = 0;
  if (std::sscanf(out.out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w <= 0 || h <= 0) return false;
  box = RECT{area.left + x, area.top + y, area.left + x + w, area.top + y + h};
  return true;
}

// The tour's markers are orange pins; the bubble's links are the browser
// window's blue (0, 0, 204).
const char kOrange[] = "r>0.6 && g>0.15 && g<0.67 && b<0.3 && r>g+0.23";
const char kLinkBlue[] = "r<0.15 && g<0.15 && b>0.6";

// The per-user ini's "InfoTour" value in section "FirstStart" (the file is
// UTF-16); -1 without.
int InfoTourSetting(const std::string& home) {
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename() != "sonvera.ini") continue;
    std::istringstream in(apptest::ReadUtf16(entry.path().string()));
    std::string line;
    bool section = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') section = line == "[FirstStart]";
      if (section && line.rfind("InfoTour=", 0) == 0) return std::atoi(line.c_str() + 9);
    }
  }
  return -1;
}

TEST(GuidedTourProgram, TheHelpMenuOpensTheTourItComesBackAtTheNextStartAndItsRibbonClosesIt) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import"}).exitCode);
  const std::string home = apptest::FreshHome("program-guidedtour");
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "GuidedTourProgramTest" + std::to_string(GetCurrentProcessId()));

  // First run: the help menu's third item opens the tour.
  {
    HANDLE process = apptest::StartProgram(environment);
    sonvera::testing::XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    // The window first maps where it was made and then moves to its kept
    // place, and the panes take their pages: its corner is read once that
    // is done.
    Sleep(1000);
    ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &window));
    EXPECT_FALSE(RibbonShown(window, "guidedtour-before.png")) << "the tour is off at a first run";
    bool shown = OpenTourFromTheHelpMenu(window, "guidedtour-open.png", "guidedtour-menu.png");
    ASSERT_TRUE(shown) << "no ribbon after the help menu's tour item (window at " << window.x << "," << window.y
                       << "; screenshot guidedtour-menu.png)";

    // The navigator's marker opens its bubble, whose page the browser
    // window draws; the page's last link ("Wegweiser schlie\u00dfen", a
    // relative "cmd.exit.tour") ends the tour at once.
    // The markers fade in (darker without a compositing manager) first.
    RECT marker{};
    const std::string markersPng = sonvera::testing::ScreenshotPath("guidedtour-markers.png");
    bool found = false;
    for (int i = 0; i < 20 && !found; ++i) {
      Sleep(300);
      RunTool({"import", "-window", "root", markersPng});
      found = BoxOf(markersPng, RECT{window.x, window.y + 60, window.x + 260, window.y + window.height - 100}, kOrange,
                    marker);
    }
    ASSERT_TRUE(found) << "no marker over the navigator (guidedtour-markers.png)";
    RECT links{};
    bool bubble = false;
    const std::string bubblePng = sonvera::testing::ScreenshotPath("guidedtour-bubble.png");
    for (int attempt = 0; attempt < 3 && !bubble; ++attempt) {
      RunTool({"xdotool", "mousemove", "--sync", std::to_string((marker.left + marker.right) / 2),
               std::to_string(marker.top + 10)});
      RunTool({"xdotool", "click", "1"});
      for (int i = 0; i < 20 && !bubble; ++i) {
        Sleep(300);
        RunTool({"import", "-window", "root", bubblePng});
        bubble = BoxOf(bubblePng, RECT{std::max<LONG>(0, marker.left - 80), marker.bottom, marker.left + 600,
                                        marker.bottom + 400},
                       kLinkBlue, links);
      }
    }
    ASSERT_TRUE(bubble) << "no bubble with links below the marker (guidedtour-bubble.png)";
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(links.right - 6),
             std::to_string((links.top + links.bottom) / 2)});
    RunTool({"xdotool", "click", "1"});
    EXPECT_TRUE(WaitForRibbon(window, false, "guidedtour-exit.png")) << "the bubble's last link did not end the tour";

    // The help menu opens it again; it stays on for the next start.
    shown = OpenTourFromTheHelpMenu(window, "guidedtour-reopened.png");
    ASSERT_TRUE(shown) << "the help menu did not open the tour again";
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
    EXPECT_EQ(InfoTourSetting(home), 1) << "the tour's state is kept";
  }

  // Second run: the tour is on from the start; the close button asks, and
  // Yes ends it.
  {
    HANDLE process = apptest::StartProgram(environment);
    sonvera::testing::XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    // The window first maps where it was made and then moves to its kept
    // place: its corner is read once it is shown.
    ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &window));
    ASSERT_TRUE(WaitForRibbon(window, true, "guidedtour-start.png")) << "the tour did not come back at the start";
    // The close button: 37 pixels into the 150-pixel ribbon from its left
    // edge, 18 down (the ribbon's top right corner is the window's).
    std::vector<sonvera::testing::XTopLevel> asked;
    for (int attempt = 0; attempt < 3 && asked.empty(); ++attempt) {
      RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + window.width - 150 + 37),
               std::to_string(window.y + 18)});
      RunTool({"xdotool", "click", "1"});
      for (int i = 0; i < 50 && asked.empty(); ++i) {
        Sleep(200);
        asked = apptest::OtherTitledWindows(window.id);
      }
    }
    ASSERT_FALSE(asked.empty()) << "the close button asked nothing";
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("guidedtour-question.png")});
    // "Ja" is the question's first button and its default.
    EXPECT_TRUE(apptest::AnswerWithReturn(window.id)) << "the question stayed";
    EXPECT_TRUE(WaitForRibbon(window, false, "guidedtour-closed.png")) << "the ribbon stayed after Yes";
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
    EXPECT_EQ(InfoTourSetting(home), 0);
  }
}

}  // namespace
