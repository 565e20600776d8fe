// A video file played directly in the running program: a 16:9 clip made by
// ffmpeg (left half one colour, right half another, with sound) handed to
// the program plays on a deck through the thread "GUIDirectVideoThread";
// "Fenster" > "Videomonitor" shows it letterboxed in the monitor: black
// bands above and below, and between them the picture ffmpeg decodes,
// scaled to the band's size, judged by ImageMagick against the screen; the
// monitor's full screen takes the video over the whole screen, and Escape
// gives it back to the monitor.

#include <gtest/gtest.h>

#include <dirent.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using apptest::Distance;
using apptest::ScreenColour;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// Smaller than the monitor: the picture is scaled up to its band.
constexpr int kClipW = 160, kClipH = 90;
// The monitor menu's "Bildschirmfüllend", as pixels below the menu's top.
constexpr int kRowFullscreen = 155;

// Whether a thread of the process has this name (as the kernel keeps it,
// at most 15 characters).
bool HasThreadNamed(DWORD pid, const std::string& name) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::ifstream comm(folder + "/" + entry->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name.substr(0, 15)) found = true;
  }
  closedir(dir);
  return found;
}

// Whether a run's "Application.log" holds the line now.
bool LogHas(const std::string& home, const std::string& line) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    if (entry.path().filename() == "Application.log" &&
        apptest::ReadUtf16(entry.path().string()).find(line) != std::string::npos)
      return true;
  return false;
}

}  // namespace

TEST(AppProgram, DirectVideoShowsTheDecksClipLetterboxedInTheMonitor) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"ffmpeg", "xdotool", "import", "convert", "compare"}));
  const std::string home = apptest::FreshHome("program-direct-video");
  const std::string clip = home + "/halves.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "color=c=0xC83C5A:s=80x90:r=25:d=40", "-f", "lavfi", "-i",
                       "color=c=0x3CA0DC:s=80x90:r=25:d=40", "-f", "lavfi", "-i", "sine=frequency=440:duration=40",
                       "-filter_complex", "[0:v][1:v]hstack=inputs=2[v]", "-map", "[v]", "-map", "2:a", "-c:v", "mpeg4",
                       "-q:v", "2", "-c:a", "pcm_s16le", "-shortest", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  int left[3], right[3];
  ASSERT_TRUE(apptest::DecodedColour(clip, "20:20:30:35", left));
  ASSERT_TRUE(apptest::DecodedColour(clip, "20:20:110:35", right));

  HANDLE process = apptest::StartWithoutSound(home, "DirectVideoProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  apptest::FindTopLevel("sonvera", 700, &main);
  // No deck plays a video yet: the transport follower's timer does not run.
  EXPECT_FALSE(LogHas(home, "Direct video follower started"));
  HANDLE second = apptest::StartWithoutSound(home, "DirectVideoProgramTest", "\"" + clip + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));
  Sleep(2000);
  const DWORD pid = GetProcessId(process);
  EXPECT_TRUE(HasThreadNamed(pid, "GUIDirectVideoThread")) << "the deck's clip plays through the direct-video thread";
  // The deck in its video mode started the follower.
  EXPECT_TRUE(apptest::WaitForLogLine(home, "Direct video follower started"));
  EXPECT_FALSE(LogHas(home, "Direct video follower stopped"));

  ASSERT_TRUE(apptest::ChooseVideoMonitorEntry(main)) << "the Window menu did not open";
  XTopLevel monitor;
  const bool shown = apptest::WaitForTopLevel("Videomonitor", true, 20, 0, &monitor);
  if (!shown) {
    apptest::Shot("direct-video-program.png");
    EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
    apptest::FinishProgram(process);
    FAIL() << "no video monitor window showed; see direct-video-program.png";
  }
  // The picture's place: the clip's aspect kept inside the monitor's screen.
  ASSERT_GT(monitor.width, 0);
  ASSERT_GT(monitor.height, 0);
  // The monitor's screen: the window less the skin's frame.
  const XTopLevel area = apptest::MonitorScreen(monitor);
  int picW = area.width, picH = area.width * kClipH / kClipW;
  if (picH > area.height) {
    picH = area.height;
    picW = area.height * kClipW / kClipH;
  }
  const int picX = area.x + (area.width - picW) / 2, picY = area.y + (area.height - picH) / 2;
  int seenLeft[3] = {0, 0, 0}, seenRight[3] = {0, 0, 0};
  bool matches = false;
  for (int i = 0; i < 60 && !matches; ++i) {
    matches = ScreenColour(picX + picW / 4 - 6, picY + picH / 2 - 6, 12, seenLeft) &&
              ScreenColour(picX + picW * 3 / 4 - 6, picY + picH / 2 - 6, 12, seenRight) &&
              Distance(seenLeft, left) <= 8 && Distance(seenRight, right) <= 8;
    if (!matches) Sleep(250);
  }
  apptest::Shot("direct-video-program-monitor.png");
  EXPECT_TRUE(matches) << "left " << seenLeft[0] << "," << seenLeft[1] << "," << seenLeft[2] << " (clip " << left[0]
                       << "," << left[1] << "," << left[2] << "), right " << seenRight[0] << "," << seenRight[1] << ","
                       << seenRight[2] << " (clip " << right[0] << "," << right[1] << "," << right[2]
                       << "); see direct-video-program-monitor.png";
  // The bands: black above and below the picture (when the monitor is
  // taller than the clip's aspect).
  if (picY - area.y >= 8) {
    int band[3] = {255, 255, 255};
    ASSERT_TRUE(ScreenColour(area.x + area.width / 2 - 3, area.y + (picY - area.y) / 2 - 3, 6, band));
    EXPECT_LE(Distance(band, std::array<int, 3>{0, 0, 0}.data()), 4) << "the band above the picture";
    ASSERT_TRUE(ScreenColour(area.x + area.width / 2 - 3, picY + picH + (picY - area.y) / 2 - 3, 6, band));
    EXPECT_LE(Distance(band, std::array<int, 3>{0, 0, 0}.data()), 4) << "the band below the picture";
  }
  // Scaled up: the picture fills the monitor's width.
  EXPECT_EQ(picW, area.width);
  EXPECT_GT(picW, kClipW);
  // The whole picture beside ffmpeg's frame scaled to its size.
  const std::string screen = sonvera::testing::ScreenshotPath("direct-video-program-picture.png");
  const std::string geometry =
      std::to_string(picW - 4) + "x" + std::to_string(picH - 4) + "+" + std::to_string(picX + 2) + "+" +
      std::to_string(picY + 2);
  ASSERT_EQ(RunTool({"sh", "-c", "import -window root -crop " + geometry + " +repage " + screen}).exitCode, 0);
  const std::string reference = home + "/reference.png";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-ss", "2", "-i", clip, "-frames:v", "1", "-vf",
                     "scale=" + std::to_string(picW) + ":" + std::to_string(picH) + ",crop=" + std::to_string(picW - 4) +
                         ":" + std::to_string(picH - 4) + ":2:2",
                     reference})
                .exitCode,
            0);
  const auto compared = RunTool({"compare", "-metric", "RMSE", screen, reference, "null:"});
  // RMSE prints "value (normalised)" on stderr.
  const std::string text = compared.err;
  const size_t open = text.find('(');
  ASSERT_NE(open, std::string::npos) << text;
  const double rmse = std::atof(text.c_str() + open + 1);
  EXPECT_LT(rmse, 0.06) << "the picture differs from ffmpeg's scaled frame: " << text;

  // Full screen from the monitor's menu: the video moves into the
  // full-screen window, letterboxed over the whole screen.
  ASSERT_TRUE(apptest::ChooseMonitorMenuRow(monitor, kRowFullscreen)) << "the monitor's menu did not open";
  XTopLevel full;
  ASSERT_TRUE(apptest::WaitForTopLevel("Vollbild", true, 10, 0, &full)) << "no full-screen window";
  const int fullH = full.width * kClipH / kClipW, fullY = full.y + (full.height - fullH) / 2;
  bool fills = false;
  int fullLeft[3] = {0, 0, 0}, fullRight[3] = {0, 0, 0}, fullBand[3] = {255, 255, 255};
  for (int i = 0; i < 60 && !fills; ++i) {
    fills = ScreenColour(full.x + full.width / 4 - 10, fullY + fullH / 2 - 10, 20, fullLeft) &&
            ScreenColour(full.x + full.width * 3 / 4 - 10, fullY + fullH / 2 - 10, 20, fullRight) &&
            ScreenColour(full.x + full.width / 2 - 5, full.y + (fullY - full.y) / 2 - 5, 10, fullBand) &&
            Distance(fullLeft, left) <= 8 && Distance(fullRight, right) <= 8 &&
            Distance(fullBand, std::array<int, 3>{0, 0, 0}.data()) <= 4;
    if (!fills) Sleep(250);
  }
  apptest::Shot("direct-video-program-fullscreen.png");
  EXPECT_TRUE(fills) << "full screen shows left " << fullLeft[0] << "," << fullLeft[1] << "," << fullLeft[2]
                     << ", right " << fullRight[0] << "," << fullRight[1] << "," << fullRight[2] << ", band "
                     << fullBand[0] << "," << fullBand[1] << "," << fullBand[2]
                     << "; see direct-video-program-fullscreen.png";
  // Near the picture's left and right ends: scaled to the screen's width.
  int edge[3] = {0, 0, 0};
  ASSERT_TRUE(ScreenColour(full.x + 4, fullY + fullH / 2, 6, edge));
  EXPECT_LE(Distance(edge, left), 8) << "the picture's left end";
  ASSERT_TRUE(ScreenColour(full.x + full.width - 10, fullY + fullH / 2, 6, edge));
  EXPECT_LE(Distance(edge, right), 8) << "the picture's right end";
  // Escape: back in the monitor.
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Vollbild", false, 10)) << "Escape left full screen showing";
  XTopLevel back;
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &back));
  bool again = false;
  for (int i = 0; i < 40 && !again; ++i) {
    again = ScreenColour(picX + picW / 4 - 6, picY + picH / 2 - 6, 12, seenLeft) && Distance(seenLeft, left) <= 8;
    if (!again) Sleep(250);
  }
  apptest::Shot("direct-video-program-back.png");
  EXPECT_TRUE(again) << "the monitor shows " << seenLeft[0] << "," << seenLeft[1] << "," << seenLeft[2]
                     << " after full screen; see direct-video-program-back.png";

  EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process, 60000));
}
