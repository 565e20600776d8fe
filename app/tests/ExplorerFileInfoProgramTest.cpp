// The file-information dialog opened from the explorer page as a person
// opens it in the running program under Xvfb: an MP3 of the music folder
// (lame, from a sox tone) is read into the library through "Musik
// importieren...", and isql-fb gives its row a rating and a play count
// while the program is closed. "Meine Laufwerke" opens the explorer page in
// the music folder; the file's item menu opens "Eigenschaften von ...", a
// new title is typed and OK pressed. The explorer's record is the
// library's: mutagen reads the new title and the file's other tags, and the
// library row (isql-fb after the program ended) has the new title with its
// rating and plays. A file that came later is read from the disk with its
// tags, which a typed title leaves in the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::Click;
using apptest::HasText;
using apptest::MutagenShows;
using apptest::Shot;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartWithoutSound(home, "ExplorerFileInfoProgramTest", args);
}

// Where things are in the default skin, from the main window's and the
// dialog's top left corners.
constexpr int kLibraryRowX = 300;
using apptest::kFirstRowY;
using apptest::kRowHeight;
constexpr int kMenuItemDx = 110, kMenuItemDy = 440;       // "Eigenschaften (Titel-Info) bearbeiten..."
// The dialog's controls stand below the skin's 24-pixel caption bar.
constexpr int kTitleFieldX = 220, kTitleFieldY = 117 + 24, kOkX = 340, kOkY = 464 + 24;
const char kDialog[] = "Eigenschaften von ...";

// The explorer row's item menu opens the dialog; retried while the list is
// still being read.
bool OpenDialog(int x, int y, XTopLevel* dialog) {
  return apptest::OpenFromItemMenu(x, y, kMenuItemDx, kMenuItemDy, kDialog, "explorer-file-info-no-dialog", dialog);
}

}  // namespace

TEST(ExplorerFileInfoProgram, TheExplorersRecordOfALibraryTitleIsTheLibrarys) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "mutagen-inspect", "isql-fb", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-explorer-fileinfo");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  // The explorer page opens in the music folder.
  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string wav = home + "/ton.wav", mp3 = folder + "/lied.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(wav, mp3, {"--tt", "Alt", "--ta", "Anna", "--tl", "Erstes"}));

  // Into the library through the import page; "Alle Titel" shows its row.
  {
    HANDLE process = Start(home);
    ASSERT_NE(process, nullptr);
    XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
    ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(home, "-mediascan"), folder));
    const bool listed = apptest::WaitForText(window.x + kLibraryRowX - 50, window.y + kFirstRowY - 6, 60, 12, 240);
    Shot("explorer-file-info-library.png");
    ASSERT_TRUE(listed) << "the library list did not show the row; see explorer-file-info-library.png";
    Sleep(1000);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  // A file that came after the import: the explorer reads it from the disk.
  const std::string later = folder + "/spaeter.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(wav, later, {"--tt", "Spaet", "--ta", "Berta", "--tl", "Zweites"}));
  // What only the library knows of the title: four stars, five plays.
  ASSERT_EQ(1, apptest::CountByIsql(home, "UPDATE T_Files SET C_UserRating = 204, C_UsageCounter = 5 WHERE "
                                          "C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE C_Filename "
                                          "= 'lied.mp3');\nCOMMIT;\nSELECT 'N=' || COUNT(*) FROM T_Files WHERE "
                                          "C_UserRating = 204;\n"));

  HANDLE process = Start(home);
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "explorer-file-info-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(OpenDialog(rowX, rowY, &dialog));
  // The dialog shows the library's title, artist and four stars.
  Shot("explorer-file-info-dialog.png");
  apptest::TypeIntoField(dialog.x + kTitleFieldX, dialog.y + kTitleFieldY, "Aus dem Explorer");
  Shot("explorer-file-info-typed.png");
  Click(dialog.x + kOkX, dialog.y + kOkY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
  EXPECT_TRUE(MutagenShows(mp3, "TIT2=Aus dem Explorer")) << RunTool({"mutagen-inspect", mp3}).out;
  const std::string tags = RunTool({"mutagen-inspect", mp3}).out;
  EXPECT_NE(tags.find("TPE1=Anna"), std::string::npos) << "the file's other tags are kept\n" << tags;
  EXPECT_NE(tags.find("TALB=Erstes"), std::string::npos) << tags;
  // The list after the edit, with the selection moved off the row, for a
  // person to look at.
  Sleep(1500);
  Click(rowX, rowY - kRowHeight);
  Sleep(1500);
  Shot("explorer-file-info-after.png");
  // The later file (the list's third row): its dialog has the file's
  // tags, and a typed title leaves the others in the file.
  {
    XTopLevel later_dialog;
    ASSERT_TRUE(OpenDialog(rowX, rowY + kRowHeight, &later_dialog));
    Shot("explorer-file-info-later.png");
    apptest::TypeIntoField(later_dialog.x + kTitleFieldX, later_dialog.y + kTitleFieldY, "Neu im Ordner");
    Click(later_dialog.x + kOkX, later_dialog.y + kOkY);
    ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
    EXPECT_TRUE(MutagenShows(later, "TIT2=Neu im Ordner")) << RunTool({"mutagen-inspect", later}).out;
    const std::string kept = RunTool({"mutagen-inspect", later}).out;
    EXPECT_NE(kept.find("TPE1=Berta"), std::string::npos) << "the file's other tags are kept\n" << kept;
    EXPECT_NE(kept.find("TALB=Zweites"), std::string::npos) << kept;
  }
  Sleep(2000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  // The row followed the file, keeping what only the library knew.
  EXPECT_EQ(1, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON "
                                          "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename = 'lied.mp3' AND "
                                          "F.C_Title = 'Aus dem Explorer' AND F.C_UserRating = 204 AND "
                                          "F.C_UsageCounter = 5;\n"));
  EXPECT_EQ(1, apptest::LibraryRows(home, {"lied.mp3"})) << "one row, not a second one";
}
