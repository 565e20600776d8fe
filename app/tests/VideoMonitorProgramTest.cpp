// A video on screen in the running program: a clip made by ffmpeg (one
// flat colour, with sound) handed to the running program plays on a deck;
// "Fenster" > "Videomonitor" opens the video monitor, whose picture shows
// the clip's colour as ffmpeg decodes it, at the clip's size, and the
// program's memory stays put while it plays; the same entry, and Escape,
// hide the monitor again and the program still closes cleanly; dragged by
// its picture it moves, its menu sets the view, and the next run opens it
// at that place in that view.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
using apptest::ExpectSkinFrame;
using apptest::MonitorScreen;

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// Rows of the monitor's menu, as pixels below the menu's top edge.
constexpr int kRowMaximumBox = 137, kRowMaximum640 = 217;

// The resident memory of a process in KiB (0 when it cannot be read).
long ResidentKb(DWORD pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

TEST(AppProgram, VideoMonitorShowsTheClipPlayingOnADeck) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"ffmpeg", "xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-video-monitor");
  const std::string clip = home + "/farbe.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xC83C5A:s=320x240:r=25:d=40",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=40", "-c:v", "mpeg4", "-q:v", "2", "-c:a",
                       "pcm_s16le", "-shortest", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The clip's colour as ffmpeg decodes it (its middle, two seconds in).
  const auto decoded = RunTool({"ffmpeg", "-v", "error", "-ss", "2", "-i", clip, "-frames:v", "1", "-vf",
                                "crop=8:8:156:116,scale=1:1:flags=area", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  ASSERT_EQ(decoded.out.size(), 3u);
  const int want[3] = {static_cast<unsigned char>(decoded.out[0]), static_cast<unsigned char>(decoded.out[1]),
                       static_cast<unsigned char>(decoded.out[2])};

  HANDLE process = apptest::StartWithoutSound(home, "VideoMonitorProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  apptest::FindTopLevel("sonvera", 700, &main);
  // The clip handed to the running program plays on a deck.
  HANDLE second = apptest::StartWithoutSound(home, "VideoMonitorProgramTest", "\"" + clip + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));
  Sleep(2000);

  ASSERT_TRUE(ChooseVideoMonitorEntry(main)) << "the Window menu did not open";
  XTopLevel monitor;
  const bool shown = apptest::WaitForTopLevel("Videomonitor", true, 20, 0, &monitor);
  apptest::Shot("video-monitor-program.png");
  if (!shown) {
    EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
    apptest::FinishProgram(process);
    FAIL() << "no video monitor window showed; see video-monitor-program.png";
  }
  // The clip's own size: the default view is the source's size within the
  // 320 x 240 box, the screen inside the default skin's frame.
  const XTopLevel screen = MonitorScreen(monitor);
  EXPECT_GT(monitor.width, screen.width) << "the default skin frames the monitor";
  EXPECT_EQ(screen.width, 320);
  EXPECT_EQ(screen.height, 240);
  int seen[3] = {0, 0, 0};
  bool matches = false;
  for (int i = 0; i < 60 && !matches; ++i) {
    matches = ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
              Distance(seen, want) <= 6;
    if (!matches) Sleep(250);
  }
  apptest::Shot("video-monitor-program-frame.png");
  EXPECT_TRUE(matches) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2] << " where the clip is "
                       << want[0] << "," << want[1] << "," << want[2] << "; see video-monitor-program-frame.png";
  // The screen's corners too: the picture fills the screen.
  int corner[3] = {0, 0, 0};
  for (const auto& [x, y] : {std::pair{screen.x + 2, screen.y + screen.height - 8},
                             std::pair{screen.x + screen.width - 8, screen.y + 2}}) {
    ASSERT_TRUE(ScreenColour(x, y, 6, corner));
    EXPECT_LE(Distance(corner, want), 6) << "the screen's corner at " << x << "," << y << " shows " << corner[0] << ","
                                         << corner[1] << "," << corner[2];
  }
  // Around it the skin's frame: its corners (the visual's menu button, the
  // exit button), its bands, as the skin's picture has them.
  ExpectSkinFrame(monitor, "video-monitor-program-frame.png");

  // Playing on keeps the memory: each picture the monitor showed is let go
  // (a picture of 320 x 240 kept per frame would be some 40 MiB here).
  const DWORD pid = GetProcessId(process);
  const long before = ResidentKb(pid);
  Sleep(6000);
  const long after = ResidentKb(pid);
  EXPECT_GT(before, 0);
  EXPECT_LT(after - before, 16 * 1024) << "the program grew from " << before << " KiB to " << after
                                       << " KiB in 6 s of video";

  // The entry again hides the monitor; the program goes on and closes.
  ASSERT_TRUE(ChooseVideoMonitorEntry(main));
  EXPECT_TRUE(apptest::WaitForTopLevel("Videomonitor", false, 10)) << "the monitor still shows";
  apptest::Shot("video-monitor-program-hidden.png");
  // Shown once more, Escape on its picture (the main window's key) hides it.
  ASSERT_TRUE(ChooseVideoMonitorEntry(main));
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &monitor)) << "the entry shows it again";
  apptest::Click(monitor.x + monitor.width / 2, monitor.y + monitor.height / 2);
  Sleep(300);
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Videomonitor", false, 10)) << "Escape left the monitor showing";
  // Shown once more, the skin's exit button in the frame's top right corner
  // hides it.
  ASSERT_TRUE(ChooseVideoMonitorEntry(main));
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &monitor)) << "the entry shows it again";
  apptest::Click(monitor.x + monitor.width - 12, monitor.y + 15);
  EXPECT_TRUE(apptest::WaitForTopLevel("Videomonitor", false, 10)) << "the exit button left the monitor showing";

  // A drag on the picture moves the monitor; the next run opens it there.
  ASSERT_TRUE(ChooseVideoMonitorEntry(main));
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &monitor));
  const int fromX = monitor.x + 100, fromY = monitor.y + 100;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"});
  for (int step = 1; step <= 5; ++step) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(fromX + 30 * step), std::to_string(fromY + 16 * step)});
    Sleep(60);
  }
  RunTool({"xdotool", "mouseup", "1"});
  Sleep(500);
  XTopLevel moved;
  ASSERT_TRUE(apptest::FindTopLevel("Videomonitor", 0, &moved));
  EXPECT_EQ(moved.x, monitor.x + 150) << "the drag moved the monitor";
  EXPECT_EQ(moved.y, monitor.y + 80);
  // Its menu: "Maximal 640 x 480", then "Maximale Größe" (the box).
  ASSERT_TRUE(ChooseMonitorMenuRow(moved, kRowMaximum640));
  ASSERT_TRUE(ChooseMonitorMenuRow(moved, kRowMaximumBox));
  Sleep(500);
  ASSERT_TRUE(apptest::FindTopLevel("Videomonitor", 0, &moved));
  apptest::Shot("video-monitor-program-box.png");
  EXPECT_EQ(MonitorScreen(moved).width, 640) << "the box of 640 x 480";
  EXPECT_EQ(MonitorScreen(moved).height, 480);
  // The frame keeps its corners at the larger size.
  ExpectSkinFrame(moved, "video-monitor-program-box.png");
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  HANDLE again = apptest::StartWithoutSound(home, "VideoMonitorProgramTest");
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(again, home, &main));
  Sleep(1500);
  apptest::FindTopLevel("sonvera", 700, &main);
  ASSERT_TRUE(ChooseVideoMonitorEntry(main));
  XTopLevel reopened;
  const bool reshown = apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &reopened);
  apptest::Shot("video-monitor-program-again.png");
  EXPECT_TRUE(reshown);
  EXPECT_EQ(reopened.x, moved.x) << "the monitor opens where it was";
  EXPECT_EQ(reopened.y, moved.y);
  EXPECT_EQ(MonitorScreen(reopened).width, 640) << "and in the view it had";
  EXPECT_EQ(MonitorScreen(reopened).height, 480);
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(again));
}
