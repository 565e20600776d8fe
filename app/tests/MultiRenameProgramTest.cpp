// The explorer page's "Mehrfach umbenennen..." as a person uses it in the
// running program under Xvfb: an MP3 of the music folder (lame, from a sox
// tone, with title and artist) is chosen, its item menu opens "Mehrfach
// umbenennen", the stored mask is replaced by a typed "[C] [N]" (counter and
// old name: the explorer's records carry no tags) and Return presses
// "Starten!": the file is then called "01 lied.mp3", with the same bytes
// (mutagen reads its tags), and the old name is gone. A file of the library
// (read in by "Import") whose categories isql-fb assigned gets
// them from a typed "[O,] [N]".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
namespace fs = std::filesystem;

// The item menu's "Mehrfach umbenennen..." from the click that opened it.
constexpr int kMenuItemDx = 110, kMenuItemDy = 121;
const char kDialog[] = "Mehrfach umbenennen";

// The item menu's multi-rename on the explorer's file, the typed mask and
// "Starten!"; with `pictures` the item menu and the dialog are also kept as
// screenshots ("<shots>-menu.png", "<shots>-dialog.png").
void RenameFromTheExplorer(HANDLE process, const std::string& home, const char* mask, const char* shots,
                           XTopLevel* window, bool pictures = false) {
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(apptest::ShowExplorerOnMusic(process, home, std::string(shots) + "-explorer.png", window,
                                                       &rowX, &rowY));
  if (pictures) {
    apptest::Click(rowX, rowY, 3);
    Sleep(1500);
    Shot(std::string(shots) + "-menu.png");
    RunTool({"xdotool", "key", "Escape"});
    Sleep(500);
  }
  XTopLevel dialog;
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog,
                                        std::string(shots) + "-no-dialog", &dialog))
      << "the item menu did not open the dialog; see " << shots << "-no-dialog-*.png";
  Sleep(800);
  if (pictures) Shot(std::string(shots) + "-dialog.png");
  // The mask edit has the focus: away with the stored mask, the new one in.
  RunTool({"xdotool", "key", "End"});
  for (int i = 0; i < 30; ++i) RunTool({"xdotool", "key", "BackSpace"});
  RunTool({"xdotool", "type", "--delay", "60", mask});
  Sleep(600);
  Shot(std::string(shots) + "-typed.png");
  RunTool({"xdotool", "key", "Return"});
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "\"Starten!\" did not end the dialog";
}

// Whether `from` is gone and `to` is there within ten seconds.
bool WaitForRenamed(const std::string& from, const std::string& to) {
  for (int i = 0; i < 40; ++i) {
    if (fs::exists(to) && !fs::exists(from)) return true;
    Sleep(250);
  }
  return false;
}

}  // namespace

TEST(MultiRenameProgram, TheCategoriesOfTheLibraryNameTheFile) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-multirename-categories");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "MultiRenameProgramTest"), home));
  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string mp3 = folder + "/lied.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", mp3, {"--tt", "Erster", "--ta", "Anna"}));

  // "Musik importieren..." reads the music folder into the library.
  if (apptest::LibraryRows(home, {"lied.mp3"}) != 1) {
    HANDLE process = apptest::StartWithoutSound(home, "MultiRenameProgramTest");
    XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
    ASSERT_NO_FATAL_FAILURE(
        apptest::ImportThroughThePage(apptest::StartWithoutSound(home, "MultiRenameProgramTest", "-mediascan"), folder));
    Sleep(3000);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  for (int run = 0; run < 2 && apptest::LibraryRows(home, {"lied.mp3"}) != 1; ++run)
    ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "MultiRenameProgramTest"), home));
  ASSERT_EQ(1, apptest::LibraryRows(home, {"lied.mp3"}));
  // Two categories for the file, assigned by isql-fb while the program is
  // not running.
  const std::string file = "(SELECT F.C_FileID FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                           "F.C_RefFilenameID WHERE N.C_Filename = 'lied.mp3')";
  std::string sql;
  for (const char* category : {"Rock", "Pop"})
    sql += std::string("INSERT INTO T_Category (C_Category) VALUES ('") + category +
           "');\nINSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) SELECT C_CategoryID, " + file +
           " FROM T_Category WHERE C_Category = '" + category + "';\n";
  ASSERT_EQ(2, apptest::CountByIsql(home, sql + "COMMIT;\nSELECT 'N=' || COUNT(*) FROM T_CatAssign WHERE C_RefFileID = " +
                                              file + ";\n"));

  HANDLE process = apptest::StartWithoutSound(home, "MultiRenameProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(RenameFromTheExplorer(process, home, "[O,] [N]", "multirename-categories", &window));
  const std::string renamed = folder + "/Rock,Pop lied.mp3";
  const bool done = WaitForRenamed(mp3, renamed);
  Shot("multirename-categories-after.png");
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " | ";
  EXPECT_TRUE(done) << "the music folder holds: " << names;
  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}

TEST(MultiRenameProgram, ATypedMaskRenamesTheFileFromTheExplorer) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-multirename");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "MultiRenameProgramTest"), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string mp3 = folder + "/lied.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", mp3, {"--tt", "Erster", "--ta", "Anna"}));
  const std::string bytes = apptest::ReadWhole(mp3);

  HANDLE process = apptest::StartWithoutSound(home, "MultiRenameProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(RenameFromTheExplorer(process, home, "[C] [N]", "multirename", &window, true));

  const std::string renamed = folder + "/01 lied.mp3";
  const bool done = WaitForRenamed(mp3, renamed);
  Shot("multirename-after.png");
  ASSERT_TRUE(done) << "no renamed file; see multirename-after.png";
  EXPECT_EQ(bytes, apptest::ReadWhole(renamed));
  EXPECT_TRUE(apptest::MutagenShows(renamed, "Erster"));

  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
