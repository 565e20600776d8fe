// The explorer page's "Künstlernamen korrigieren..." as a person uses it in
// the running program under Xvfb: three MP3s of the music folder (lame,
// from a sox tone) are read into the library by "Musik importieren...",
// two of them by "The Harbour Lights" and "Harbour Lights, The". The item
// menu of "Eins" (The Harbour Lights) opens the dialog on that artist's
// group, the typed "Harbour Lights" is confirmed, the question whether to
// go on is answered yes, and the dialog ends with "Alle Einträge sind
// korrigiert.". python3-mutagen then reads "Harbour Lights" as the artist
// of both files and "Lena" in the third, isql-fb the same in the
// library's rows, and ffmpeg decodes every file without a complaint (an
// empty genre frame written with the artist was reported as damaged).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The item menu's "Künstlernamen korrigieren..." from the click that
// opened it (one row above "Mehrfach umbenennen...").
constexpr int kMenuItemDx = 110, kMenuItemDy = 107;
// The sub-menu of "Titel-Info aufräumen" (three rows below): its entry
// "Titel-Info suchen und ersetzen..." from the pointer on its parent entry.
constexpr int kSubMenuDx = 360, kSubMenuDy = 26;
const char kDialog[] = "K\u00fcnstler: \"The Harbour Lights\"";

// A tag python3-mutagen reads from the file.
std::string FileTag(const std::string& path, const char* key) {
  const auto run = RunTool({"/usr/bin/python3", "-c",
                            "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\n"
                            "print('|'.join(f.get(sys.argv[2], [])))\n",
                            path, key});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
std::string FileArtist(const std::string& path) { return FileTag(path, "artist"); }
std::string FileTitle(const std::string& path) { return FileTag(path, "title"); }

// Whether the file's artist becomes `artist` within 30 s (the writes run
// after the dialog's question).
bool WaitForArtist(const std::string& path, const std::string& artist) {
  for (int i = 0; i < 60; ++i) {
    if (FileArtist(path) == artist) return true;
    Sleep(500);
  }
  return false;
}

// The program's message box answered with Return once it showed; its
// picture `shot` before.
bool AnswerMessageBox(const std::string& shot) {
  XTopLevel box;
  if (!apptest::WaitForMessageBox(true, &box, 30)) return false;
  Sleep(600);
  Shot(shot);
  apptest::Click(box.x + box.width / 2, box.y + 10);
  RunTool({"xdotool", "key", "Return"});
  return apptest::WaitForMessageBox(false, nullptr, 20);
}

// "Musik importieren..." reads the music folder of `home` into the library
// until it holds the files.
void ImportMusicFolder(const std::string& home, const std::vector<std::string>& names) {
  const int count = int(names.size());
  if (apptest::LibraryRows(home, names) != count) {
    HANDLE process = apptest::StartWithoutSound(home, "ArtistCleanupProgramTest");
    XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
    ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(
        apptest::StartWithoutSound(home, "ArtistCleanupProgramTest", "-mediascan"), home + "/Music"));
    Sleep(3000);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  for (int run = 0; run < 2 && apptest::LibraryRows(home, names) != count; ++run)
    ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "ArtistCleanupProgramTest"), home));
  ASSERT_EQ(count, apptest::LibraryRows(home, names));
}

}  // namespace

TEST(ArtistCleanupProgram, ATypedSpellingIsWrittenIntoTheGroupsFilesAndTheLibrary) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert", "isql-fb", "ffmpeg"}));
  ASSERT_EQ(0, RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode) << "python3-mutagen is needed";
  const std::string home = apptest::FreshHome("program-artistcleanup");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "ArtistCleanupProgramTest"), home));
  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string first = folder + "/eins.mp3", second = folder + "/zwei.mp3", third = folder + "/drei.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", first, {"--tt", "Eins", "--ta", "The Harbour Lights"}));
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", second, {"--tt", "Zwei", "--ta", "Harbour Lights, The"}));
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", third, {"--tt", "Drei", "--ta", "Lena"}));

  ASSERT_NO_FATAL_FAILURE(ImportMusicFolder(home, {"eins.mp3", "zwei.mp3", "drei.mp3"}));

  HANDLE process = apptest::StartWithoutSound(home, "ArtistCleanupProgramTest");
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "artistcleanup-explorer.png", &window, &rowX, &rowY));
  // The rows below "Playlisten": "Drei" (Lena), "Eins" (The Harbour Lights), "Zwei".
  rowY += apptest::kRowHeight;
  apptest::Click(rowX, rowY, 3);
  Sleep(1500);
  Shot("artistcleanup-menu.png");
  RunTool({"xdotool", "key", "Escape"});
  Sleep(500);
  XTopLevel dialog;
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "artistcleanup-no-dialog",
                                        &dialog))
      << "the item menu did not open the dialog; see artistcleanup-no-dialog-*.png";
  Sleep(800);
  Shot("artistcleanup-dialog.png");
  // The new name's edit has the focus, with the group's first spelling.
  RunTool({"xdotool", "key", "End"});
  for (int i = 0; i < 30; ++i) RunTool({"xdotool", "key", "BackSpace"});
  RunTool({"xdotool", "type", "--delay", "60", "Harbour Lights"});
  Sleep(600);
  Shot("artistcleanup-typed.png");
  RunTool({"xdotool", "key", "Return"});
  // "Möchten Sie diese Künstlernamen ... wirklich ... ersetzen?", then the
  // note that the name was written, then "Alle Einträge sind korrigiert.".
  ASSERT_TRUE(AnswerMessageBox("artistcleanup-confirm.png")) << "no confirmation; see artistcleanup-confirm.png";
  ASSERT_TRUE(AnswerMessageBox("artistcleanup-done.png")) << "no note of the write";
  ASSERT_TRUE(AnswerMessageBox("artistcleanup-all-done.png")) << "no note that all groups are corrected";
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "the dialog stayed open";
  EXPECT_TRUE(WaitForArtist(first, "Harbour Lights")) << FileArtist(first);
  EXPECT_TRUE(WaitForArtist(second, "Harbour Lights")) << FileArtist(second);
  EXPECT_EQ(FileArtist(third), "Lena");
  Shot("artistcleanup-after.png");
  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  const std::string byArtist = "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Artist A ON A.C_ArtistID = "
                               "F.C_RefArtistID WHERE A.C_Artist = ";
  EXPECT_EQ(2, apptest::CountByIsql(home, byArtist + "'Harbour Lights';\n"));
  EXPECT_EQ(0, apptest::CountByIsql(home, byArtist + "'The Harbour Lights';\n"));
  EXPECT_EQ(1, apptest::CountByIsql(home, byArtist + "'Lena';\n"));
  for (const std::string& file : {first, second, third}) {
    const auto decoded = RunTool({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_TRUE(decoded.exitCode == 0 && decoded.err.empty()) << file << ": " << decoded.err;
  }
}

// "Titel-Info suchen und ersetzen..." of the item menu's "Titel-Info
// aufräumen": in the drive view's folder, whole-word "Rock" of the titles
// is replaced by "Pop" through "Alle ersetzen..." and the comparison
// list's "Ersetzen"; mutagen reads "Hard Pop" and the untouched "Rocker".
TEST(TagSearchProgram, AWholeWordIsReplacedInTheDriveViewsFolder) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert", "ffmpeg"}));
  ASSERT_EQ(0, RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode) << "python3-mutagen is needed";
  const std::string home = apptest::FreshHome("program-tagsearch");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "ArtistCleanupProgramTest"), home));
  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string first = folder + "/eins.mp3", second = folder + "/zwei.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", first, {"--tt", "Hard Rock", "--ta", "Anna"}));
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", second, {"--tt", "Rocker", "--ta", "Anna"}));
  // The drive view's records carry the tags the library read.
  ASSERT_NO_FATAL_FAILURE(ImportMusicFolder(home, {"eins.mp3", "zwei.mp3"}));

  HANDLE process = apptest::StartWithoutSound(home, "ArtistCleanupProgramTest");
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(apptest::ShowExplorerOnMusic(process, home, "tagsearch-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  bool opened = false;
  for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
    apptest::Click(rowX, rowY, 3);
    Sleep(800 * (attempt + 1));
    // "Titel-Info aufräumen", then its "Titel-Info suchen und ersetzen...".
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX + kMenuItemDx), std::to_string(rowY + kMenuItemDy + 39)});
    Sleep(1200);
    Shot("tagsearch-submenu-" + std::to_string(attempt) + ".png");
    // Along the parent entry into the sub-menu, then down to the entry.
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX + kSubMenuDx), std::to_string(rowY + kMenuItemDy + 39)});
    Sleep(400);
    apptest::Click(rowX + kSubMenuDx, rowY + kMenuItemDy + 39 + kSubMenuDy);
    opened = apptest::WaitForTopLevel("Im Titel-Info suchen und ersetzen", true, 10, 0, &dialog);
    if (!opened) RunTool({"xdotool", "key", "Escape", "Escape"});
  }
  ASSERT_TRUE(opened) << "the item menu did not open the tag search; see tagsearch-submenu-*.png";
  Sleep(800);
  Shot("tagsearch-dialog.png");
  // "Suchen nach:" "Rock", "Ersetzen durch:" "Pop", "Nur ganze Wörter".
  apptest::TypeIntoField(dialog.x + 278, dialog.y + 121, "Rock");
  apptest::TypeIntoField(dialog.x + 278, dialog.y + 153, "Pop");
  apptest::Click(dialog.x + 20, dialog.y + 185);
  Sleep(400);
  Shot("tagsearch-typed.png");
  apptest::Click(dialog.x + 501, dialog.y + 99);  // "Alle ersetzen..."
  XTopLevel list;
  const bool listed =
      apptest::WaitForTopLevel("Vergleichsliste (1 Dateien, Titel-Info: \"Titel\")", true, 20, 0, &list);
  if (!listed) Shot("tagsearch-no-list.png");
  ASSERT_TRUE(listed) << "no comparison list of the one file; see tagsearch-no-list.png";
  Sleep(800);
  Shot("tagsearch-list.png");
  RunTool({"xdotool", "key", "Return"});  // "Ersetzen"
  EXPECT_TRUE(apptest::WaitForTopLevel("Vergleichsliste (1 Dateien, Titel-Info: \"Titel\")", false, 20));
  bool replaced = false;
  for (int i = 0; i < 60 && !replaced; ++i) {
    replaced = FileTitle(first) == "Hard Pop";
    if (!replaced) Sleep(500);
  }
  Shot("tagsearch-after.png");
  EXPECT_TRUE(replaced) << FileTitle(first);
  EXPECT_EQ(FileTitle(second), "Rocker");
  for (const std::string& file : {first, second}) {
    const auto decoded = RunTool({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_TRUE(decoded.exitCode == 0 && decoded.err.empty()) << file << ": " << decoded.err;
  }
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
