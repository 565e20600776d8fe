// The video track dialog as a person reaches it: "Fenster" → "Videospur
// bearbeiten...", "AVI laden..." with a clip's path typed into the open
// dialog, the preview showing the clip, OK; opened again the track still
// holds the clip. "Internet Video Streaming..." opens the address dialog.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

// The template's size in dialog units and the places of its items, below
// the skin's caption bar.
constexpr DialogLayout kVideoDlg{.width = 470, .height = 284, .captionBar = kCaptionBar};

TEST(Workflow, TheVideoTrackDialogLoadsAClipAndPreviewsIt) {
  Session s("video-dialog");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string clip = s.Home() + "/clip.avi";
  auto made = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=160x120:rate=25:duration=6", "-c:v", "mjpeg", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;

  ASSERT_TRUE(s.Menu(mainwin::kMenuWindow, 2));  // "Videospur bearbeiten..."
  std::optional<Window> dialog = WaitForWindow("Videodialog Video: no AVI file loaded", 10000);
  ASSERT_TRUE(dialog) << "the Window menu's entry opened no video dialog";
  Pause(500);
  const Point at = kVideoDlg.At(*dialog, 0, 0);
  const Rect preview{at.x + 7, at.y + 15, 320, 240};
  const sonvera::testing::ScreenPicture empty = Screenshot("video-dialog-empty");

  std::vector<Window> before = ShownWindows();
  ClickItem(*dialog, kVideoDlg, 230, 7, 72, 14);  // "AVI laden..."
  std::optional<Window> open = WaitForNewDialog(s, before);
  ASSERT_TRUE(open) << "AVI laden showed no open dialog";
  Type(Session::Mapped(clip));
  Key("Return");
  dialog = WaitForWindow("Videodialog Video: clip.avi", 10000);
  ASSERT_TRUE(dialog) << "the chosen clip did not load";
  Pause(800);
  const sonvera::testing::ScreenPicture loaded = Screenshot("video-dialog-loaded");
  EXPECT_GT(ChangedShare(empty, loaded, preview), 0.5) << "the preview does not show the clip";
  // The buttons the open dialog covered are drawn again.
  const Point loadAt = kVideoDlg.At(*dialog, 230, 7);
  const Point loadEnd = kVideoDlg.At(*dialog, 230 + 72, 7 + 14);
  const Rect loadButton{loadAt.x, loadAt.y, loadEnd.x - loadAt.x, loadEnd.y - loadAt.y};
  EXPECT_LT(ChangedShare(empty, loaded, loadButton), 0.1) << "\"AVI laden...\" was not drawn again";
  ClickItem(*dialog, kVideoDlg, 50, 176, 40, 14);  // "play"
  Pause(1500);
  const sonvera::testing::ScreenPicture playing = Screenshot("video-dialog-playing");
  EXPECT_GT(ChangedShare(loaded, playing, preview), 0.01) << "play did not move the preview on";
  ClickItem(*dialog, kVideoDlg, 290, 264, 54, 14);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Videodialog.*", 10000)) << "OK did not close the dialog";

  ASSERT_TRUE(s.Menu(mainwin::kMenuWindow, 2));
  dialog = WaitForWindow("Videodialog Video: clip.avi", 10000);
  EXPECT_TRUE(dialog) << "the track lost its clip";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Videodialog.*", 10000));

  ASSERT_TRUE(s.Menu(mainwin::kMenuWindow, 3));  // "Internet Video Streaming..."
  ASSERT_TRUE(WaitForWindow("Konfiguration des Internet Video Streamings", 10000))
      << "the Window menu's entry opened no streaming dialog";
  Screenshot("video-streaming-dialog");
  Type("http://127.0.0.1:8080/live");
  Key("Return");
  EXPECT_TRUE(WaitForWindowGone("Konfiguration des Internet Video Streamings", 10000));
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
