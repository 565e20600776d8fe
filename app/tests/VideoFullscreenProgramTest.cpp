// Full screen in the running program: a clip made by ffmpeg (one flat
// colour) plays on a deck and shows in the video monitor; the monitor's
// "Bildschirmfüllend" puts a borderless window over the whole screen that
// shows the clip's colour where the clip is and black around it (a
// screenshot of the whole screen); Escape ends it and the monitor and the
// main window show again, the monitor with the clip. The video options'
// playback optimisation is off, so the clip plays as a video track the
// engine composes (with it on, the deck plays it through the direct-video
// thread: AppProgram.DirectVideo). Two full-screen settings: keeping the
// display's resolution (the clip at its own size in the middle), and a mode
// of its own as the options' "Einstellen" stores it (640 x 480: the
// exclusive output composes in that size and scales it over the screen, so
// the clip covers the middle half of the screen in each direction).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using apptest::ChooseVideoMonitorEntry;
using apptest::ChooseMonitorMenuRow;
using apptest::ScreenColour;
using apptest::Distance;

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// Rows of the monitor's menu, as pixels below the menu's top edge.
constexpr int kRowFullscreen = 155;

struct SFullscreenCase {
  const char* name;
  std::vector<std::string> setup;  // keys and values of the section "Setup"
  RECT clip;                       // where the clip shows on the 1280 x 1024 screen
};

// The clip's colour well inside `clip`, black well outside it; nothing is
// said of a point near its edge.
int Expected(const RECT& clip, int x, int y) {
  const int margin = 12;
  if (x > clip.left + margin && x < clip.right - margin && y > clip.top + margin && y < clip.bottom - margin) return 1;
  if (x < clip.left - margin || x > clip.right + margin || y < clip.top - margin || y > clip.bottom + margin) return 0;
  return -1;
}

void RunFullscreenCase(const SFullscreenCase& c) {
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"ffmpeg", "xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome(std::string("program-video-fullscreen-") + c.name);
  const std::string clip = home + "/farbe.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3CA05A:s=320x240:r=25:d=40",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=40", "-c:v", "mpeg4", "-q:v", "2", "-c:a",
                       "pcm_s16le", "-shortest", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto decoded = RunTool({"ffmpeg", "-v", "error", "-ss", "2", "-i", clip, "-frames:v", "1", "-vf",
                                "crop=8:8:156:116,scale=1:1:flags=area", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  ASSERT_EQ(decoded.out.size(), 3u);
  const int want[3] = {static_cast<unsigned char>(decoded.out[0]), static_cast<unsigned char>(decoded.out[1]),
                       static_cast<unsigned char>(decoded.out[2])};
  const int black[3] = {0, 0, 0};

  // A first run makes the program's settings; the optimisation goes off.
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "VideoFullscreenProgramTest"), home));
  std::string commonIni;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.is_regular_file() && entry.path().filename() == "Installation.ini")
      commonIni = (entry.path().parent_path() / "sonvera.ini").string();
  }
  ASSERT_FALSE(commonIni.empty()) << "no program settings below " << home;
  std::vector<std::string> setup{"Setup", "UseDirectShowVideo", "0"};
  for (size_t i = 0; i + 1 < c.setup.size(); i += 2) setup.insert(setup.end(), {"Setup", c.setup[i], c.setup[i + 1]});
  ASSERT_TRUE(apptest::SetIniValues(commonIni, setup));

  HANDLE process = apptest::StartWithoutSound(home, "VideoFullscreenProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  apptest::FindTopLevel("sonvera", 700, &main);
  HANDLE second = apptest::StartWithoutSound(home, "VideoFullscreenProgramTest", "\"" + clip + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));
  Sleep(2000);

  ASSERT_TRUE(ChooseVideoMonitorEntry(main)) << "the Window menu did not open";
  XTopLevel monitor;
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 20, 0, &monitor));
  Sleep(500);
  ASSERT_TRUE(ChooseMonitorMenuRow(monitor, kRowFullscreen)) << "the monitor's menu did not open";
  XTopLevel full;
  const bool shown = apptest::WaitForTopLevel("Vollbild", true, 10, 0, &full);
  int middle[3] = {0, 0, 0};
  bool matches = false;
  for (int i = 0; i < 60 && shown && !matches; ++i) {
    matches = ScreenColour(1280 / 2 - 10, 1024 / 2 - 10, 20, middle) && Distance(middle, want) <= 6;
    if (!matches) Sleep(250);
  }
  apptest::Shot(std::string("video-fullscreen-program-") + c.name + ".png");
  if (!shown) {
    EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
    apptest::FinishProgram(process);
    FAIL() << "no full-screen window showed; see video-fullscreen-program-" << c.name << ".png";
  }
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.width, 1280) << "the whole screen";
  EXPECT_EQ(full.height, 1024);
  EXPECT_TRUE(matches) << "the screen's middle shows " << middle[0] << "," << middle[1] << "," << middle[2]
                       << " where the clip is " << want[0] << "," << want[1] << "," << want[2];
  // The clip where the case puts it, black around it: the main window and
  // the monitor are covered. Points just inside and outside each edge of
  // the clip, the screen's corner, the main window's and the monitor's.
  const RECT& r = c.clip;
  const POINT points[] = {{r.left + 15, r.top + 15},    {r.right - 25, r.bottom - 25}, {r.left - 25, (r.top + r.bottom) / 2},
                          {r.right + 15, (r.top + r.bottom) / 2}, {(r.left + r.right) / 2, r.top - 25},
                          {(r.left + r.right) / 2, r.bottom + 15}, {1280 - 30, 1024 - 30},
                          {main.x + 20, main.y + 20},   {monitor.x + 60, monitor.y + 60}};
  for (const POINT& p : points) {
    // The whole 10 x 10 square on one side of the edge.
    const int expected = Expected(c.clip, p.x, p.y);
    if (expected < 0 || Expected(c.clip, p.x + 10, p.y + 10) != expected) continue;
    int seen[3] = {0, 0, 0};
    ASSERT_TRUE(ScreenColour(p.x, p.y, 10, seen));
    EXPECT_LE(Distance(seen, expected == 1 ? want : black), 6)
        << "at " << p.x << "," << p.y << ": " << seen[0] << "," << seen[1] << "," << seen[2];
  }

  // Escape ends full screen: the monitor and the main window are back.
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Vollbild", false, 10)) << "Escape left full screen showing";
  XTopLevel back;
  EXPECT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &back)) << "the monitor went";
  // The clip on the monitor's screen, inside the skin's frame.
  const XTopLevel screen = apptest::MonitorScreen(back);
  int seen[3] = {0, 0, 0};
  bool again = false;
  for (int i = 0; i < 40 && !again; ++i) {
    again = ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
            Distance(seen, want) <= 6;
    if (!again) Sleep(250);
  }
  apptest::Shot(std::string("video-fullscreen-program-") + c.name + "-after.png");
  EXPECT_TRUE(again) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2];
  int mainPixel[3] = {0, 0, 0};
  ASSERT_TRUE(ScreenColour(main.x + 20, main.y + 20, 10, mainPixel));
  EXPECT_GT(Distance(mainPixel, black), 6) << "the main window shows again";
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}

}  // namespace

TEST(AppProgram, VideoFullscreenFromTheMonitorCoversTheScreenUntilEscape) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const SFullscreenCase cases[] = {
      {"desktop", {"UseWindowsResolution", "1"}, {1280 / 2 - 160, 1024 / 2 - 120, 1280 / 2 + 160, 1024 / 2 + 120}},
      {"exclusive",
       {"UseWindowsResolution", "0", "DDExclSurfaceWidth", "640", "DDExclSurfaceHeight", "480", "DDExclSurfaceBpp",
        "24", "DDDeviceGUID", ""},
       {320, 256, 960, 768}},
  };
  for (const SFullscreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunFullscreenCase(c);
  }
}
