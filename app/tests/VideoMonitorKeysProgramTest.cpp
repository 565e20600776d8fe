// The video window's keys in the running program: with a clip of one flat
// colour playing and the video monitor opened from "Fenster" >
// "Videomonitor", V in the main window hides the monitor and V again shows
// it; Ctrl-E opens the save dialog "Bild exportieren", and the name typed
// there becomes a PNG file of the monitor's picture (ImageMagick's
// `identify` reads its format and size, its middle has the clip's colour
// as ffmpeg decodes it). Cancelling the dialog writes nothing. The
// monitor's "Fotoshow-Monitor anpassen..." opens the size dialog in the
// skin's look, and the size typed there becomes the picture's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// V (or another key) pressed with the main window active.
void PressInMainWindow(const XTopLevel& main, const char* key) {
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(main.id)});
  Sleep(200);
  RunTool({"xdotool", "key", key});
}

}  // namespace

TEST(AppProgram, VideoMonitorKeysHideShowAndExportTheMonitor) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"ffmpeg", "xdotool", "import", "convert", "identify"}));
  const std::string home = apptest::FreshHome("program-video-monitor-keys");
  const std::string clip = home + "/farbe.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3C8CC8:s=320x240:r=25:d=60",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "mpeg4", "-q:v", "2", "-c:a",
                       "pcm_s16le", "-shortest", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto decoded = RunTool({"ffmpeg", "-v", "error", "-ss", "2", "-i", clip, "-frames:v", "1", "-vf",
                                "crop=8:8:156:116,scale=1:1:flags=area", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  ASSERT_EQ(decoded.out.size(), 3u);
  const int want[3] = {static_cast<unsigned char>(decoded.out[0]), static_cast<unsigned char>(decoded.out[1]),
                       static_cast<unsigned char>(decoded.out[2])};

  HANDLE process = apptest::StartWithoutSound(home, "VideoMonitorKeysProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  apptest::FindTopLevel("sonvera", 700, &main);
  HANDLE second = apptest::StartWithoutSound(home, "VideoMonitorKeysProgramTest", "\"" + clip + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));
  Sleep(2000);

  ASSERT_TRUE(apptest::ChooseVideoMonitorEntry(main)) << "the Window menu did not open";
  XTopLevel monitor;
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 20, 0, &monitor)) << "the menu did not open the monitor";
  apptest::Shot("video-monitor-keys-opened.png");

  // V in the main window: the monitor goes; V again: it is back.
  PressInMainWindow(main, "v");
  const bool hidden = apptest::WaitForTopLevel("Videomonitor", false, 10);
  apptest::Shot("video-monitor-keys-hidden.png");
  EXPECT_TRUE(hidden) << "V left the monitor showing; see video-monitor-keys-hidden.png";
  PressInMainWindow(main, "v");
  const bool back = apptest::WaitForTopLevel("Videomonitor", true, 10, 0, &monitor);
  apptest::Shot("video-monitor-keys-shown.png");
  ASSERT_TRUE(back) << "V did not show the monitor again; see video-monitor-keys-shown.png";
  const XTopLevel screen = apptest::MonitorScreen(monitor);
  int seen[3] = {0, 0, 0};
  bool playing = false;
  for (int i = 0; i < 40 && !playing; ++i) {
    playing = apptest::ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
              apptest::Distance(seen, want) <= 6;
    if (!playing) Sleep(250);
  }
  EXPECT_TRUE(playing) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2];

  // Ctrl-E: the save dialog; cancelled, nothing is written.
  const std::string cancelled = home + "/abgebrochen.png";
  PressInMainWindow(main, "ctrl+e");
  XTopLevel dialog;
  bool asked = apptest::WaitForTopLevel("Bild exportieren", true, 20, 0, &dialog);
  apptest::Shot("video-monitor-keys-export-dialog.png");
  ASSERT_TRUE(asked) << "Ctrl-E showed no save dialog; see video-monitor-keys-export-dialog.png";
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Bild exportieren", false, 20)) << "Escape left the dialog open";
  EXPECT_FALSE(std::filesystem::exists(cancelled));

  // Again, with a name typed: the monitor's picture in that file.
  const std::string file = home + "/monitorbild.png";
  PressInMainWindow(main, "ctrl+e");
  asked = apptest::WaitForTopLevel("Bild exportieren", true, 20, 0, &dialog);
  ASSERT_TRUE(asked) << "the second Ctrl-E showed no dialog";
  RunTool({"xdotool", "key", "ctrl+a"});
  RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(file))});
  Sleep(300);
  apptest::Shot("video-monitor-keys-export-typed.png");
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Bild exportieren", false, 20)) << "the dialog stayed open";
  for (int i = 0; i < 40 && !std::filesystem::exists(file); ++i) Sleep(100);
  ASSERT_TRUE(std::filesystem::exists(file)) << "no picture written; see video-monitor-keys-export-typed.png";
  const auto identified = RunTool({"identify", "-format", "%m %w %h", file});
  EXPECT_EQ(identified.out, "PNG " + std::to_string(screen.width) + " " + std::to_string(screen.height))
      << identified.err;
  int middle[3] = {0, 0, 0};
  ASSERT_TRUE(apptest::PictureColour(file, screen.width / 2 - 10, screen.height / 2 - 10, 20, middle));
  EXPECT_LE(apptest::Distance(middle, want), 6)
      << "the file's middle is " << middle[0] << "," << middle[1] << "," << middle[2] << " where the clip is " << want[0]
      << "," << want[1] << "," << want[2];
  RunTool({"cp", file, sonvera::testing::ScreenshotPath("video-monitor-keys-exported.png")});

  // The monitor's menu, "Fotoshow-Monitor anpassen...": the size dialog in
  // the skin's look; 400 x 300 typed and OK size the picture.
  constexpr int kRowCustomSize = 173;
  ASSERT_TRUE(apptest::ChooseMonitorMenuRow(monitor, kRowCustomSize));
  XTopLevel sizeDialog;
  const bool sized = apptest::WaitForTopLevel("Fotoshow-Monitor anpassen...", true, 20, 0, &sizeDialog);
  apptest::Shot("video-monitor-keys-size-dialog.png");
  ASSERT_TRUE(sized) << "no size dialog; see video-monitor-keys-size-dialog.png";
  int ground[3] = {0, 0, 0};
  ASSERT_TRUE(apptest::ScreenColour(sizeDialog.x + 4, sizeDialog.y + 90, 6, ground));
  EXPECT_LT(std::max({ground[0], ground[1], ground[2]}), 90)
      << "the dialog's ground is " << ground[0] << "," << ground[1] << "," << ground[2] << ", not the skin's";
  RunTool({"xdotool", "key", "ctrl+a"});
  RunTool({"xdotool", "type", "--delay", "20", "400"});
  RunTool({"xdotool", "key", "Tab"});
  RunTool({"xdotool", "key", "ctrl+a"});
  RunTool({"xdotool", "type", "--delay", "20", "300"});
  Sleep(200);
  apptest::Shot("video-monitor-keys-size-typed.png");
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Fotoshow-Monitor anpassen...", false, 20)) << "the size dialog stayed open";
  Sleep(800);
  ASSERT_TRUE(apptest::FindTopLevel("Videomonitor", 0, &monitor));
  const XTopLevel custom = apptest::MonitorScreen(monitor);
  apptest::Shot("video-monitor-keys-size-applied.png");
  EXPECT_EQ(custom.width, 400) << "see video-monitor-keys-size-typed.png";
  EXPECT_EQ(custom.height, 300);

  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
