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
const char kDialog[] = "K\u00fcnstler: \"The Harbour Lights\"";

// The artist python3-mutagen reads from the file.
std::string FileArtist(const std::string& path) {
  const auto run = RunTool({"/usr/bin/python3", "-c",
                            "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\n"
                            "print('|'.join(f.get('artist', [])))\n",
                            path});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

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

  // "Musik importieren..." reads the music folder into the library.
  const std::vector<std::string> names = {"eins.mp3", "zwei.mp3", "drei.mp3"};
  if (apptest::LibraryRows(home, names) != 3) {
    HANDLE process = apptest::StartWithoutSound(home, "ArtistCleanupProgramTest");
    XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
    ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(
        apptest::StartWithoutSound(home, "ArtistCleanupProgramTest", "-mediascan"), folder));
    Sleep(3000);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  for (int run = 0; run < 2 && apptest::LibraryRows(home, names) != 3; ++run)
    ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "ArtistCleanupProgramTest"), home));
  ASSERT_EQ(3, apptest::LibraryRows(home, names));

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
