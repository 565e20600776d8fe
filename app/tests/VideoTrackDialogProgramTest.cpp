// The video track dialog on a deck in the running program: a clip made by
// ffmpeg (one flat colour, with sound) handed to the program plays on a
// deck and shows in the video monitor; "Fenster" > "Videospur
// bearbeiten..." opens the dialog on that deck's clip (its title names the
// clip, its preview shows the clip's colour); a second clip of another
// colour chosen with "AVI laden..." and OK plays in the deck's video track:
// the monitor shows the second clip's colour, as ffmpeg decodes it.
// "Internet Video Streaming..." stores the address typed into it in the
// user's settings; after a new start the dialog shows it again (Return
// confirms what it shows, and the stored address stays).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using apptest::Distance;
using apptest::ScreenColour;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// The dialog's template in dialog units and the places of its items.
constexpr int kDlgW = 470, kDlgH = 284;

// "Fenster" of the menu bar, then `downs` rows down and Return.
bool ChooseWindowMenuRow(const XTopLevel& main, int downs) {
  const size_t before = apptest::Popups(main.id).size();
  std::vector<XTopLevel> menus;
  for (int attempt = 0; attempt < 3 && menus.size() <= before; ++attempt) {
    apptest::Click(main.x + 48 + 338, main.y + 15);
    for (int i = 0; i < 30 && menus.size() <= before; ++i) {
      Sleep(100);
      menus = apptest::Popups(main.id);
    }
  }
  if (menus.size() <= before) return false;
  Sleep(300);
  for (int i = 0; i < downs; ++i) RunTool({"xdotool", "key", "Down"});
  RunTool({"xdotool", "key", "Return"});
  return true;
}

// A point of the dialog given in dialog units: the system's frame (two
// pixels) and caption (20) when the window has them, the rest scaled.
struct SDialogPlace {
  int x0 = 0, y0 = 0;
  double sx = 1.0, sy = 1.0;
  explicit SDialogPlace(const XTopLevel& d) {
    int top[3] = {0, 0, 0};
    const bool system = ScreenColour(d.x + d.width / 2, d.y, 1, top) && top[0] >= 200 && top[1] >= 200 && top[2] >= 200;
    // The skinned dialog's controls lie below the skin's 24-pixel caption bar.
    const int frame = system ? 2 : 0, caption = system ? 20 : 24;
    x0 = d.x + frame;
    y0 = d.y + frame + caption;
    sx = double(d.width - 2 * frame) / kDlgW;
    sy = double(d.height - 2 * frame - caption) / kDlgH;
  }
  void ClickItem(int x, int y, int cx, int cy) const {
    apptest::Click(x0 + int((x + cx / 2.0) * sx), y0 + int((y + cy / 2.0) * sy));
  }
};

bool MonitorShows(const XTopLevel& monitor, const int want[3], int seen[3], int tries) {
  const XTopLevel screen = apptest::MonitorScreen(monitor);
  for (int i = 0; i < tries; ++i) {
    if (ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
        Distance(seen, want) <= 8)
      return true;
    Sleep(250);
  }
  return false;
}

}  // namespace

TEST(AppProgram, VideoTrackDialogEditsTheDecksClipAndTheStreamAddressIsKept) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"ffmpeg", "xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-video-track-dialog");
  const std::string first = home + "/farbe.avi", second = home + "/zweite.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3CA05A:s=320x240:r=25:d=60",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "mjpeg", "-q:v", "2", "-c:a",
                       "pcm_s16le", "-shortest", first});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xB43C78:s=320x240:r=25:d=90", "-c:v",
                  "mjpeg", "-q:v", "2", second});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  int wantFirst[3], wantSecond[3];
  ASSERT_TRUE(apptest::DecodedColour(first, "8:8:156:116", wantFirst));
  ASSERT_TRUE(apptest::DecodedColour(second, "8:8:156:116", wantSecond));

  HANDLE process = apptest::StartWithoutSound(home, "VideoTrackDialogProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  apptest::FindTopLevel("sonvera", 700, &main);
  HANDLE handed = apptest::StartWithoutSound(home, "VideoTrackDialogProgramTest", "\"" + first + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(handed, 60000));
  Sleep(2000);

  ASSERT_TRUE(apptest::ChooseVideoMonitorEntry(main)) << "the Window menu did not open";
  XTopLevel monitor;
  ASSERT_TRUE(apptest::WaitForTopLevel("Videomonitor", true, 20, 0, &monitor));
  int seen[3] = {0, 0, 0};
  EXPECT_TRUE(MonitorShows(monitor, wantFirst, seen, 60))
      << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2] << " before the dialog";

  // "Videospur bearbeiten...": the dialog on the deck's clip.
  ASSERT_TRUE(ChooseWindowMenuRow(main, 2)) << "the Window menu did not open";
  XTopLevel dialog;
  const bool opened = apptest::WaitForTopLevel("Videodialog Video: farbe.avi", true, 20, 0, &dialog);
  apptest::Shot("video-track-dialog-opened.png");
  if (!opened) {
    EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
    apptest::FinishProgram(process);
    FAIL() << "no dialog on the deck's clip showed; see video-track-dialog-opened.png";
  }
  Sleep(800);
  const SDialogPlace place(dialog);
  // The preview (7, 15, 320 x 240 pixels of the client area) shows the clip.
  int preview[3] = {0, 0, 0};
  bool previewed = false;
  for (int i = 0; i < 20 && !previewed; ++i) {
    previewed = ScreenColour(place.x0 + 7 + 150, place.y0 + 15 + 110, 20, preview) && Distance(preview, wantFirst) <= 8;
    if (!previewed) Sleep(250);
  }
  EXPECT_TRUE(previewed) << "the preview shows " << preview[0] << "," << preview[1] << "," << preview[2];

  // "AVI laden..." with the second clip typed into the open dialog.
  place.ClickItem(230, 7, 72, 14);
  bool chooser = false;
  for (int i = 0; i < 100 && !chooser; ++i) {
    chooser = apptest::FindTopLevel("Videodatei laden", 0, nullptr);
    if (!chooser) Sleep(100);
  }
  apptest::Shot("video-track-dialog-chooser.png");
  ASSERT_TRUE(chooser) << "\"AVI laden...\" showed no open dialog";
  Sleep(500);
  RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(second))});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Videodialog Video: zweite.avi", true, 20, 0, &dialog))
      << "the chosen clip did not load";
  Sleep(800);
  apptest::Shot("video-track-dialog-loaded.png");
  place.ClickItem(290, 264, 54, 14);  // "OK"
  EXPECT_TRUE(apptest::WaitForTopLevel("Videodialog Video: zweite.avi", false, 20)) << "OK did not close the dialog";

  // The deck's track plays the second clip now.
  const bool changed = MonitorShows(monitor, wantSecond, seen, 80);
  apptest::Shot("video-track-dialog-monitor.png");
  EXPECT_TRUE(changed) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2] << " where the second clip is "
                       << wantSecond[0] << "," << wantSecond[1] << "," << wantSecond[2];

  // "Internet Video Streaming...": the address typed and confirmed.
  ASSERT_TRUE(ChooseWindowMenuRow(main, 3));
  ASSERT_TRUE(apptest::WaitForTopLevel("Konfiguration des Internet Video Streamings", true, 20));
  Sleep(500);
  RunTool({"xdotool", "type", "--delay", "20", "http://127.0.0.1:8080/live"});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Konfiguration des Internet Video Streamings", false, 20));
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  EXPECT_EQ(apptest::IniValueBelow(home, "VideoEngine", "StreamURL"), "http://127.0.0.1:8080/live");

  // A new start: the dialog shows the stored address, Return keeps it.
  process = apptest::StartWithoutSound(home, "VideoTrackDialogProgramTest");
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  apptest::FindTopLevel("sonvera", 700, &main);
  ASSERT_TRUE(ChooseWindowMenuRow(main, 3));
  ASSERT_TRUE(apptest::WaitForTopLevel("Konfiguration des Internet Video Streamings", true, 20));
  Sleep(500);
  apptest::Shot("video-track-dialog-stream-again.png");
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Konfiguration des Internet Video Streamings", false, 20));
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  EXPECT_EQ(apptest::IniValueBelow(home, "VideoEngine", "StreamURL"), "http://127.0.0.1:8080/live")
      << "the dialog did not show the stored address again";
}
