// The iTunes import as a person drives it under Xvfb: the library file
// (written by python's plistlib) lies where iTunes keeps it in the music
// folder and names sox-made files; "Meine Musik" > "iTunes-Datenbank
// importieren..." opens "iTunes Import", Enter imports: isql-fb finds the
// titles in the library after the program ended, and the visible playlist
// is a playlist file in the program's playlists folder. A scan that the end of the
// program interrupted continues at the next start, so the check allows
// further starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
#include "playlists/tests/ITunesLibraryFixture.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "ITunesProgramTest" + std::to_string(GetCurrentProcessId())), args);
}

DWORD Finish(HANDLE process, DWORD milliseconds = 120000) { return apptest::FinishProgram(process, milliseconds); }

using apptest::CountByIsql;
using apptest::HasDisplay;
using apptest::LibraryRows;
using apptest::ReadUtf16;
using apptest::WaitForLogLine;
using apptest::WaitForTopLevel;

DWORD RunAndClose(const std::string& home) { return apptest::RunAndClose(Start(home), home); }

}  // namespace

TEST(ITunesProgram, TheImportCommandBringsTheLibraryAndItsPlaylistIn) {
  if (!HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb", "python3"}));
  const std::string home = apptest::FreshHome("program-itunes");
  ASSERT_EQ(0u, RunAndClose(home));

  // The titles, and the library file where iTunes keeps it.
  const std::string music = home + "/iTunes Musik";
  const std::vector<std::string> names = {"erstes Lied.wav", "100% zweites.wav"};
  itunestest::Library library;
  int id = 40;
  for (const std::string& name : names) {
    ASSERT_EQ(itunestest::MakeSound(music + "/" + name), "");
    library.Add(++id).Text("Name", name).Text(
        "WinPath", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(music + "/" + name)));
  }
  library.Add(50).Text("Name", "fehlt").Text(
      "WinPath", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(music + "/fehlt.wav")));
  library.playlists = {{"Mediathek", 0, {41, 42, 50}}, {"Lieblinge", 1, {42, 41, 50}}};
  fs::create_directories(home + "/Music/iTunes");
  ASSERT_EQ(library.WriteTo(home + "/Music/iTunes/iTunes Music Library.xml"), "");
  // No playlist folder is set: the program's own in the music folder.
  const std::string playlists = home + "/Music/Playlisten";
  ASSERT_EQ(0, LibraryRows(home, names));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  // "Meine Musik" is the third button of the menu bar; the import is the
  // fourth item from the bottom of its menu.
  sonvera::testing::XTopLevel dialog;
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 217), std::to_string(window.y + 15)});
    RunTool({"xdotool", "click", "1"});
    Sleep(500);
    if (attempt == 0) RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("itunes-menu.png")});
    RunTool({"xdotool", "key", "Up", "Up", "Up", "Up", "Return"});
    opened = WaitForTopLevel("iTunes Import", true, 10, 0, &dialog);
    if (!opened) RunTool({"xdotool", "key", "Escape"});
  }
  ASSERT_TRUE(opened) << "the import dialog did not open from the menu";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("itunes-import-dialog.png")});
  // Enter is OK (the focus is on the check box).
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(dialog.id)});
  RunTool({"xdotool", "key", "Return"});
  ASSERT_TRUE(WaitForTopLevel("iTunes Import", false, 30)) << "Enter did not end the dialog";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("itunes-after-ok.png")});
  // The engine imports in the background; the playlist file comes last.
  const std::string saved = playlists + "/Lieblinge.ovpl";
  for (int i = 0; i < 300 && !fs::exists(saved); ++i) Sleep(100);
  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, Finish(process));

  int rows = LibraryRows(home, names);
  for (int run = 0; run < 2 && rows != 2; ++run) {
    ASSERT_EQ(0u, RunAndClose(home));
    rows = LibraryRows(home, names);
  }
  EXPECT_EQ(2, rows);
  EXPECT_EQ(0, LibraryRows(home, {"fehlt.wav"}));
  EXPECT_FALSE(fs::exists(music + "/fehlt.wav"));
  ASSERT_TRUE(fs::exists(saved)) << "no playlist file in " << playlists;
  const auto lint = RunTool({"xmllint", "--noout", saved});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  // The playlist's titles in its order, as python's ElementTree reads them.
  const auto locations = RunTool(
      {"python3", "-c",
       "import sys, xml.etree.ElementTree as E\n"
       "for e in E.parse(sys.argv[1]).iter():\n"
       "    v = e.get('location') or e.get('Location') or (e.text if e.tag.lower().endswith('location') else None)\n"
       "    if v: print(v.replace('\\\\', '/').split('/')[-1])\n",
       saved});
  EXPECT_EQ(locations.out, "100% zweites.wav\nerstes Lied.wav\n") << locations.err;
  // The dialog's first look had covers on, and OK stored that.
  bool stored = false;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename() != "sonvera.ini") continue;
    const std::string text = ReadUtf16(entry.path().string());
    const size_t section = text.find("[ImportITunesDlg]");
    if (section == std::string::npos) continue;
    const std::string body = text.substr(section, text.find('[', section + 1) - section);
    stored |= body.find("\nImportCover=1\r") != std::string::npos;
  }
  EXPECT_TRUE(stored) << "no ImportCover=1 in the per-user settings";
}
