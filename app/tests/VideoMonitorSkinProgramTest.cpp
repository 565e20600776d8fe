// The video monitor's skinned controls in the running program: a copy of
// the default skin with a monitor section (a background picture drawn by
// ImageMagick, the "Zoom" and "Exit" buttons, the source and loading
// fields) chosen as the user's skin; "Fenster" > "Videomonitor" shows the
// frame around the picture, the source field names the engine's own
// visuals in its colour, a click on "Zoom" turns the main window's screen
// mode on (the whole screen shows the engine's picture) and Escape ends it,
// and "Exit" hides the monitor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// Pixels of the screen rectangle near the colour.
int CountNear(int x, int y, int w, int h, int r, int g, int b, int tolerance) {
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const auto shot = RunTool({"sh", "-c", "import -window root -crop " + crop + " -depth 8 txt:-"});
  std::istringstream in(shot.out);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find('(');
    if (open == std::string::npos || line[0] == '#') continue;
    int pr = 0, pg = 0, pb = 0;
    if (std::sscanf(line.c_str() + open + 1, "%d,%d,%d", &pr, &pg, &pb) != 3) continue;
    if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance) ++count;
  }
  return count;
}

}  // namespace

TEST(AppProgram, VideoMonitorSkinnedControls) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-video-monitor-skin");
  // The default skin with a monitor section: a 360 x 320 picture, grey
  // around the screen's place 20,40,340,280, the "Zoom" button's cell red,
  // "Exit"'s white.
  const std::string skin = home + "/MonitorSkin";
  ASSERT_EQ(RunTool({"cp", "-r", apptest::ProgramFolder() + "/Skins/Default", skin}).exitCode, 0);
  auto drawn = RunTool({"convert", "-size", "360x320", "xc:rgb(70,70,70)", "-fill", "rgb(200,0,0)", "-draw",
                        "rectangle 4,4 35,35", "-fill", "white", "-draw", "rectangle 324,4 355,35", "-quality", "97",
                        skin + "/videobg1.jpg"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  // The copy's own monitor section and its pressed and hover pictures go:
  // the test's section is the only one.
  {
    std::ifstream in(skin + "/Surface.ini", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t at = text.find("[VIDEOMONITOR]");
    if (at != std::string::npos) {
      const size_t next = text.find("\n[", at);
      text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    }
    std::ofstream(skin + "/Surface.ini", std::ios::binary | std::ios::trunc) << text;
  }
  std::filesystem::remove(skin + "/videobg2.jpg");
  std::filesystem::remove(skin + "/videoMO.jpg");
  {
    std::ofstream ini(skin + "/Surface.ini", std::ios::app);
    ini << "\r\n[VIDEOMONITOR]\r\nInterior=20,40,340,280\r\nZoom=4,4,36,36\r\nExit=324,4,356,36\r\n"
           "PresetType=20,286,200,314\r\nPresetTypeColor=0,255,255\r\n"
           "DisplayLoading=240,286,340,314\r\nDisplayLoadingClr=255,255,0\r\n";
  }
  // The user's skin.
  std::filesystem::create_directories(home + "/.config/Orvel/Z_program");
  {
    std::ofstream ini(home + "/.config/Orvel/Z_program/sonvera.ini");
    ini << "[Path]\r\nSkin-Path=" << sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(skin)) << "\\\r\n";
  }

  HANDLE process = apptest::StartWithoutSound(home, "VideoMonitorSkinProgramTest");
  XTopLevel main, monitor;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor, "video-monitor-skin-failed.png"));
  Sleep(1500);
  apptest::FindTopLevel("Videomonitor", 0, &monitor);
  apptest::Shot("video-monitor-skin-program.png");
  // The frame: the picture area at least 320 x 240 with the bands around.
  EXPECT_GE(monitor.width, 360);
  EXPECT_GE(monitor.height, 320);
  int rgb[3] = {};
  const int red[3] = {200, 0, 0}, grey[3] = {70, 70, 70}, black[3] = {0, 0, 0};
  ASSERT_TRUE(apptest::ScreenColour(monitor.x + 12, monitor.y + 12, 12, rgb));
  EXPECT_LE(apptest::Distance(rgb, red), 30) << "the Zoom button's corner shows " << rgb[0] << " " << rgb[1] << " "
                                             << rgb[2];
  ASSERT_TRUE(apptest::ScreenColour(monitor.x + 150, monitor.y + 10, 12, rgb));
  EXPECT_LE(apptest::Distance(rgb, grey), 20);
  // The source field names the engine's own visuals in its colour.
  const int bottom = monitor.y + monitor.height;
  EXPECT_GT(CountNear(monitor.x + 20, bottom - 34, 180, 28, 0, 255, 255, 60), 10)
      << "no source name in the field; see video-monitor-skin-program.png";
  EXPECT_EQ(CountNear(monitor.x + monitor.width - 120, bottom - 34, 100, 28, 255, 255, 0, 60), 0)
      << "the loading field shows text while nothing loads";

  // "Zoom": the main window's screen mode, the engine's picture (the
  // silent spectrum on black) over the main window's empty list; Escape
  // ends it.
  const int cornerX = main.x + 600, cornerY = main.y + 250;
  ASSERT_TRUE(apptest::ScreenColour(cornerX, cornerY, 16, rgb));
  ASSERT_GT(apptest::Distance(rgb, black), 12) << "the main window's list is black before the click";
  apptest::Click(monitor.x + 20, monitor.y + 20);
  bool full = false;
  for (int i = 0; i < 40 && !full; ++i) {
    Sleep(250);
    full = apptest::ScreenColour(cornerX, cornerY, 16, rgb) && apptest::Distance(rgb, black) <= 12;
  }
  apptest::Shot("video-monitor-skin-program-zoom.png");
  EXPECT_TRUE(full) << "the main window's list shows " << rgb[0] << " " << rgb[1] << " " << rgb[2]
                    << " after Zoom; see video-monitor-skin-program-zoom.png";
  RunTool({"xdotool", "key", "Escape"});
  bool ended = false;
  for (int i = 0; i < 40 && !ended; ++i) {
    Sleep(250);
    ended = apptest::ScreenColour(cornerX, cornerY, 16, rgb) && apptest::Distance(rgb, black) > 12;
  }
  apptest::Shot("video-monitor-skin-program-zoom-ended.png");
  EXPECT_TRUE(ended) << "the screen mode did not end on Escape";

  // "Exit" hides the monitor.
  if (apptest::FindTopLevel("Videomonitor", 0, &monitor)) {
    apptest::Click(monitor.x + monitor.width - 20, monitor.y + 20);
    EXPECT_TRUE(apptest::WaitForTopLevel("Videomonitor", false, 10));
  }
  apptest::Shot("video-monitor-skin-program-end.png");
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
