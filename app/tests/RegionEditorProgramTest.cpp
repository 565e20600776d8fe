// The explorer page's "Titel schneiden" as a person uses it in the running
// program under Xvfb: an MP3 of the music folder (lame, from a sox tone,
// with title and artist) is chosen and its item menu opens the
// region editor "Titel schneiden" on it, which shows the file's name and
// wave; "Abbrechen" without changes closes it at once and the file is left
// as it was.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::Shot;

// The item menu's "Titel schneiden" from the click that opened it.
constexpr int kMenuItemDx = 110, kMenuItemDy = 71;
const char kDialog[] = "Titel schneiden";

}  // namespace

TEST(RegionEditorProgram, TheItemMenuOpensTheEditorOnTheExplorersMp3) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-regioneditor");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "RegionEditorProgramTest"), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string mp3 = folder + "/mitschnitt.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", mp3, {"--tt", "Mitschnitt", "--ta", "Anna"}));
  const std::string bytes = apptest::ReadWhole(mp3);

  HANDLE process = apptest::StartWithoutSound(home, "RegionEditorProgramTest");
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "regioneditor-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regioneditor-no-dialog",
                                        &dialog))
      << "the item menu did not open the region editor; see regioneditor-no-dialog-*.png";
  Sleep(2500);
  Shot("regioneditor-dialog.png");
  // The one title, selected, is painted in the selected colour behind its
  // wave in both views: ImageMagick counts those pixels on the screen.
  const auto counted = RunTool({"convert", sonvera::testing::ScreenshotPath("regioneditor-dialog.png"), "-fill", "black",
                                "+opaque", "rgb(245,189,69)", "-fill", "white", "-opaque", "rgb(245,189,69)", "-format",
                                "%[fx:round(mean*w*h)]", "info:"});
  ASSERT_EQ(counted.exitCode, 0) << counted.err;
  EXPECT_GT(std::stol(counted.out), 20000) << "see regioneditor-dialog.png";
  // "Abbrechen" (Escape) without a change closes the editor without a question.
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "Escape did not close the editor";
  EXPECT_EQ(bytes, apptest::ReadWhole(mp3));

  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
