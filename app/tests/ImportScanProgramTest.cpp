// The program as a person drives it under Xvfb: "Musik importieren..." (a
// second start with "-mediascan" hands the command to the running program)
// opens the library scan page; the folder typed into it and "Start" read
// its sox-made files into the library, which isql-fb finds after the
// program ended. A scan that the end of the program interrupted continues
// at the next start (the unfinished-jobs file), so the check allows two
// further starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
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
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "", const std::string& output = "") {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "ImportScanProgramTest" + std::to_string(GetCurrentProcessId())), args,
      output);
}

DWORD Finish(HANDLE process, DWORD milliseconds = 120000) { return apptest::FinishProgram(process, milliseconds); }

using apptest::CountByIsql;
using apptest::HasDisplay;
using apptest::LibraryRows;
using apptest::ReadUtf16;
using apptest::WaitForLogLine;
using apptest::WaitForTopLevel;

DWORD RunAndClose(const std::string& home) { return apptest::RunAndClose(Start(home), home); }

// sox's sine tone of `hz` as a 16-bit WAV file at `path`; sox's exit code.
int Sine(const std::string& path, const char* hz, const char* seconds = "0.5", const char* channels = "2") {
  return RunTool({"sox", "-n", "-r", "44100", "-c", channels, "-b", "16", path, "synth", seconds, "sine", hz}).exitCode;
}

// Starts the program (its output to `output` when named) up to its shown
// main window `window`, then a second start with "-mediascan" hands it
// "Musik importieren...", whose scan page is `frame`.
void StartAndOpenTheScanPage(const std::string& home, HANDLE* process, sonvera::testing::XTopLevel* window,
                             sonvera::testing::XTopLevel* frame, const std::string& output = "") {
  *process = Start(home, "", output);
  ASSERT_NE(*process, nullptr);
  ASSERT_TRUE(WaitForTopLevel("sonvera", true, 90, 700, window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  EXPECT_EQ(0u, Finish(Start(home, "-mediascan"), 60000));
  ASSERT_TRUE(WaitForTopLevel("Import", true, 30, 0, frame)) << "the scan page did not open";
}

// Types the folder, as the program names it, into the scan page's folder
// box, which has the focus.
void TypeFolder(const sonvera::testing::XTopLevel& frame, const std::string& folder) {
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(frame.id)});
  RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder))});
}

}  // namespace

TEST(ImportScanProgram, MusikImportierenScansTheTypedFolderIntoTheLibrary) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-importscan");
  // The first start makes the library.
  ASSERT_EQ(0u, RunAndClose(home));

  const std::string folder = home + "/Zum Einlesen";
  fs::create_directories(folder + "/Unterordner");
  const std::vector<std::string> names = {"erster Ton.wav", "zweiter Ton.wav"};
  ASSERT_EQ(0, Sine(folder + "/" + names[0], "440"));
  ASSERT_EQ(0, Sine(folder + "/Unterordner/" + names[1], "660"));
  ASSERT_EQ(0, LibraryRows(home, names));

  // A second start hands "Musik importieren..." to the running program.
  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window, frame;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheScanPage(home, &process, &window, &frame));
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("import-scan-page.png")});
  // Sub-folders are ticked on a first use.
  TypeFolder(frame, folder);
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  // The engine reads the two files in the background.
  Sleep(3000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));

  int rows = LibraryRows(home, names);
  for (int run = 0; run < 2 && rows != 2; ++run) {
    ASSERT_EQ(0u, RunAndClose(home));
    rows = LibraryRows(home, names);
  }
  EXPECT_EQ(2, rows) << "both files, the one in the sub-folder too";
  // The choice is the next start's: the folder and the options in the
  // per-user settings.
  bool stored = false;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "sonvera.ini" && ReadUtf16(entry.path().string()).find("LastScanFlags=9") !=
                                                        std::string::npos)
      stored = true;
  EXPECT_TRUE(stored) << "no LastScanFlags=9 in a sonvera.ini below " << home;
}

// "Ordner dauerhaft überwachen" ticked on the page: a file copied into the
// folder while the program runs reaches the library without a further
// start of the scan.
TEST(ImportScanProgram, AWatchedFolderTakesInAFileCopiedWhileTheProgramRuns) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-watchfolder");
  ASSERT_EQ(0u, RunAndClose(home));
  const std::string folder = home + "/Beobachtet";
  fs::create_directories(folder);
  const std::string later = home + "/spaeter.wav";
  ASSERT_EQ(0, Sine(folder + "/zuerst.wav", "440"));
  ASSERT_EQ(0, Sine(later, "550"));

  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window, frame;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheScanPage(home, &process, &window, &frame));
  TypeFolder(frame, folder);
  // From the folder box past "..." and "Unterordner einschließen" to
  // "Ordner dauerhaft überwachen", ticked with the space bar.
  RunTool({"xdotool", "key", "Tab", "Tab", "Tab", "space"});
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("import-scan-watch.png")});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  Sleep(3000);
  // Copied in while the program runs.
  fs::copy_file(later, folder + "/spaeter.wav");
  Sleep(5000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));

  // A walk the end interrupted continues at the next start; the next
  // starts end before their delayed work, so only the running program's
  // watch can have queued the later file.
  int rows = LibraryRows(home, {"zuerst.wav", "spaeter.wav"});
  for (int run = 0; run < 2 && rows != 2; ++run) {
    ASSERT_EQ(0u, RunAndClose(home));
    rows = LibraryRows(home, {"zuerst.wav", "spaeter.wav"});
  }
  EXPECT_EQ(2, rows) << "see build/screenshots/import-scan-watch.png";
  // The folder carries the library's watched mark.
  EXPECT_EQ(1, CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Directory WHERE C_Directory LIKE "
                                 "'%\\Beobachtet\\' AND BIN_AND(C_DirectoryFlags, 65536) <> 0;\n"));
}

namespace {

// The text of the engine log (Database.log, UTF-8) below `home`.
std::string DatabaseLog(const std::string& home) {
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Database.log") {
      std::ifstream in(entry.path(), std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  return std::string();
}

}  // namespace

// A folder with a file whose name of 255 characters and one whose folder
// text of 100 folders are longer than the library takes: "Musik
// importieren..." stores the ordinary files, and the log names each of the
// others with its reason and tells at the scan's end how many it did not
// take.
TEST(ImportScanProgram, MusikImportierenNamesTheFilesTheLibraryCannotHold) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-importlimits");
  ASSERT_EQ(0u, RunAndClose(home));

  const std::string folder = home + "/Grenzfaelle";
  std::string deep = folder;
  for (int i = 0; i < 100; ++i) deep += "/ebene";
  fs::create_directories(deep);
  const std::string longName = std::string(251, 'l') + ".wav";
  const std::vector<std::string> ordinary = {folder + "/kurz.wav", folder + "/ebene/auch kurz.wav"};
  const std::vector<std::string> refused = {folder + "/" + longName, deep + "/tief.wav"};
  for (const std::string& path : ordinary)
    ASSERT_EQ(0, Sine(path, "440", "0.3", "1"));
  for (const std::string& path : refused) fs::copy_file(ordinary[0], path);

  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window, frame;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheScanPage(home, &process, &window, &frame));
  TypeFolder(frame, folder);
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  const std::string summary =
      "scan ended, 2 file(s) not taken into the library (file name too long: 1, folder text too long: 1)";
  for (int i = 0; i < 600 && DatabaseLog(home).find(summary) == std::string::npos; ++i) Sleep(100);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("import-scan-limits.png")});
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));

  const std::string log = DatabaseLog(home);
  EXPECT_NE(log.find(summary), std::string::npos) << log.substr(0, 4000);
  const char* reasons[] = {"file name too long", "folder text too long"};
  for (size_t i = 0; i < refused.size(); ++i) {
    const std::string line = std::string(reasons[i]) + ", more than 252 characters): " +
                             sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(refused[i])) + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << reasons[i];
  }
  EXPECT_EQ(log.find("no extension"), std::string::npos);
  EXPECT_EQ(log.find("string right truncation"), std::string::npos);
  EXPECT_EQ(2, LibraryRows(home, {"kurz.wav", "auch kurz.wav"}));
  EXPECT_EQ(0, LibraryRows(home, {longName, "tief.wav"}));
}

namespace {

// The library's rows of the file name, as isql-fb counts them through the
// running program's server; -1 when it could not ask.
int RowsThroughTheServer(const std::string& home, const std::string& name) {
  return apptest::CountThroughServer(home, "SET HEADING OFF;\nSELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON "
                                           "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename = '" + name + "';\n");
}

}  // namespace

// A watched folder gains a file while the program is closed: the next
// start's delayed work (after its five seconds) walks the watched folders
// and takes the file in, without a scan started by the user. isql-fb finds
// its row through the running program's server, and again after the end.
TEST(ImportScanProgram, AWatchedFolderTakesInAtTheStartWhatCameWhileTheProgramWasClosed) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-watchfolder-start");
  ASSERT_EQ(0u, RunAndClose(home));
  const std::string folder = home + "/Beobachtet";
  fs::create_directories(folder);
  ASSERT_EQ(0, Sine(folder + "/zuerst.wav", "440"));

  // The folder is imported with "Ordner dauerhaft überwachen" ticked.
  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window, frame;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheScanPage(home, &process, &window, &frame));
  TypeFolder(frame, folder);
  RunTool({"xdotool", "key", "Tab", "Tab", "Tab", "space"});
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  // The scan's workers run at idle priority: on a busy machine they take
  // their time.
  for (int i = 0; i < 240 && RowsThroughTheServer(home, "zuerst.wav") != 1; ++i) Sleep(500);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));
  ASSERT_EQ(1, LibraryRows(home, {"zuerst.wav"}));
  ASSERT_EQ(1, CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Directory WHERE C_Directory LIKE "
                                 "'%\\Beobachtet\\' AND BIN_AND(C_DirectoryFlags, 65536) <> 0;\n"))
      << "the folder is not marked watched";

  // Closed: a file arrives.
  ASSERT_EQ(0, Sine(folder + "/waehrenddessen.wav", "550"));
  ASSERT_EQ(0, LibraryRows(home, {"waehrenddessen.wav"}));

  // The next start, left running past its delayed work, shows the start
  // page, which reads nothing of the library: no window of the program uses
  // the library before the delayed work.
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<OnlineHome"));
  process = Start(home);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  // The delayed work and the scan it starts run at idle priority: on a
  // busy machine the five seconds become many more.
  int rows = -1;
  for (int i = 0; i < 240 && rows != 1; ++i) {
    Sleep(500);
    rows = RowsThroughTheServer(home, "waehrenddessen.wav");
  }
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("watch-folder-start.png")});
  EXPECT_EQ(1, rows) << "the start did not take in the file that came while the program was closed";
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));
  EXPECT_EQ(1, LibraryRows(home, {"waehrenddessen.wav"}));
}

// A folder of titles without tag pictures and a picture beside them:
// after "Musik importieren..." the cover cache gives the titles the
// folder's picture and tells the main window that the folder's files
// changed (its lists and playlists show them again).
TEST(ImportScanProgram, AFoldersPictureBecomesItsTitlesCoverAndTheWindowHearsOfIt) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "convert"}));
  const std::string home = apptest::FreshHome("program-importscan-foldercover");
  ASSERT_EQ(0u, RunAndClose(home));
  const std::string folder = home + "/Album mit Bild";
  fs::create_directories(folder);
  for (const char* name : {"eins", "zwei"}) {
    const std::string wav = folder + "/" + name + ".wav";
    ASSERT_EQ(0, Sine(wav, "440"));
    ASSERT_EQ(0, RunTool({"lame", "--quiet", "--tt", name, wav, folder + "/" + name + ".mp3"}).exitCode);
    fs::remove(wav);
  }
  ASSERT_EQ(0, RunTool({"convert", "-size", "64x64", "xc:rgb(40,90,160)", folder + "/folder.jpg"}).exitCode);

  // The program's log, where the main window says what it heard.
  const std::string log = sonvera::testing::TestRoot() + "/importscan-foldercover-output.log";
  HANDLE process = nullptr;
  sonvera::testing::XTopLevel window, frame;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheScanPage(home, &process, &window, &frame, log));
  TypeFolder(frame, folder);
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  const std::string told = "The covers of the folder '" +
                           sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder)) + "\\' changed";
  // The cover cache's scan follows the library scan's end.
  Sleep(5000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));
  // Written through at the program's end (not a terminal: buffered).
  std::ifstream in(log, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find(told), std::string::npos)
      << "the main window did not hear that the covers of the folder changed; the log ends:\n"
      << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}
