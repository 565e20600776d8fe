// A tag write that fails must not close the file-information dialog as if
// the edit had been saved. Under Xvfb an MP3 (lame, from a sox tone) in
// the music folder is opened from the explorer page's item menu, a new
// title is typed, and before OK the test opens the file for reading and
// writing without sharing, as another program holding it would. OK ends
// the dialog; the program's message box then tells that the file could
// not be written (the screenshot, for a person), and cmp and mutagen find the
// file exactly as it was. Once the file is let go, the same edit reaches
// it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::Click;
using apptest::FindMessageBox;
using apptest::WaitForMessageBox;
using apptest::MutagenShows;
using apptest::Shot;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) { return apptest::StartWithoutSound(home, "FailedTagWriteProgramTest"); }

// Where things are in the default skin, from the dialog's top left corner.
constexpr int kMenuItemDx = 110, kMenuItemDy = 440;  // "Eigenschaften (Titel-Info) bearbeiten..."
// The dialog's controls stand below the skin's 24-pixel caption bar.
constexpr int kTitleFieldX = 220, kTitleFieldY = 117 + 24, kOkX = 340, kOkY = 464 + 24;
const char kDialog[] = "Eigenschaften von ...";

// Opens the dialog on the explorer row and types the title into it.
bool EditTitle(int rowX, int rowY, const std::string& title, XTopLevel* dialog) {
  if (!apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "failed-tag-write-no-dialog", dialog))
    return false;
  apptest::TypeIntoField(dialog->x + kTitleFieldX, dialog->y + kTitleFieldY, title);
  return true;
}

// The file opened as another program holding it for writing does: read
// and write access, nothing shared. Retried while the program itself
// still has the file open (the dialog reads it).
HANDLE HoldExclusively(const std::string& file) {
  const std::wstring path = sonvera::win32::HostToMappedPath(file);
  for (int i = 0; i < 50; ++i) {
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held != INVALID_HANDLE_VALUE) return held;
    Sleep(100);
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

TEST(FailedTagWriteProgram, AWriteToAFileHeldByAnotherProgramIsShownAndChangesNothing) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "mutagen-inspect", "cmp", "import"}));
  const std::string home = apptest::FreshHome("program-failed-tag-write");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string wav = home + "/ton.wav", mp3 = folder + "/lied.mp3", copy = home + "/lied.before";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(wav, mp3, {"--tt", "Alt", "--ta", "Anna", "--tl", "Erstes"}));
  fs::copy_file(mp3, copy);

  HANDLE process = Start(home);
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "failed-tag-write-explorer.png", &window, &rowX, &rowY));
  ASSERT_FALSE(FindMessageBox(nullptr));

  XTopLevel dialog;
  ASSERT_TRUE(EditTitle(rowX, rowY, "Nicht gespeichert", &dialog));
  HANDLE held = HoldExclusively(mp3);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << "the test could not hold the file";
  Click(dialog.x + kOkX, dialog.y + kOkY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
  // The user is told (failed-tag-write-message.png shows the box naming
  // the file).
  XTopLevel box;
  const bool told = WaitForMessageBox(true, &box, 30);
  Sleep(500);
  Shot("failed-tag-write-message.png");
  EXPECT_TRUE(told) << "the failed write was not shown; see failed-tag-write-message.png";
  if (told) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(box.x + box.width / 2),
             std::to_string(box.y + box.height / 2)});
    RunTool({"xdotool", "key", "Return"});
    EXPECT_TRUE(WaitForMessageBox(false)) << "the box stayed after Return";
  }
  CloseHandle(held);
  // Nothing was written, not even in part.
  const auto same = RunTool({"cmp", copy, mp3});
  EXPECT_EQ(0, same.exitCode) << same.out;
  const std::string tags = RunTool({"mutagen-inspect", mp3}).out;
  EXPECT_NE(tags.find("TIT2=Alt"), std::string::npos) << tags;

  // Let go, the same edit is written and shows no box.
  ASSERT_TRUE(EditTitle(rowX, rowY, "Jetzt gespeichert", &dialog));
  Click(dialog.x + kOkX, dialog.y + kOkY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
  EXPECT_TRUE(MutagenShows(mp3, "TIT2=Jetzt gespeichert")) << RunTool({"mutagen-inspect", mp3}).out;
  EXPECT_FALSE(FindMessageBox(nullptr));
  const std::string kept = RunTool({"mutagen-inspect", mp3}).out;
  EXPECT_NE(kept.find("TPE1=Anna"), std::string::npos) << kept;

  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
