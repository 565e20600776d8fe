// The close of the running program under Xvfb, as a window manager's close
// button gives it: once titles were imported and committed, the program,
// the service's monitor and its private Firebird server have all ended
// soon after the close request (a server that waited out its stop timeout
// of 5 s, still serving the program's connections, fails), and the titles
// are still in the library as isql-fb reads it after the end, the scan's
// choice still in the settings.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous for a loaded machine, yet below the server's stop timeout.
constexpr int kCloseBoundMs = 4000;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "CloseProgramTest" + std::to_string(GetCurrentProcessId())), args);
}

// A value of the home's server folder: `name` of its firebird.conf or of
// its credential file.
std::string ServerValue(const std::string& home, const std::string& file, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home, ec)) {
    if (entry.path().filename() == file) return apptest::ServerFileValue(entry.path().string(), name);
  }
  return {};
}

// The library's rows of the named files, as isql-fb counts them through the
// running server; -1 when it could not ask.
int RowsThroughServer(const std::string& home, const std::vector<std::string>& names) {
  const std::string port = ServerValue(home, "firebird.conf", "RemoteServicePort");
  const std::string password = ServerValue(home, "Credentials.ini", "Returnvalue");
  std::string file;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home, ec))
    if (entry.path().filename() == "orvel.fdb") file = entry.path().string();
  if (port.empty() || password.empty() || file.empty()) return -1;
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "'" : ",'") + name + "'";
  const auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-password", password,
                             "127.0.0.1/" + port + ":" + file},
                            "SET HEADING OFF;\nSELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON "
                            "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename IN (" + list + ");\n");
  const size_t at = isql.out.find("N=");
  return isql.exitCode == 0 && at != std::string::npos ? std::atoi(isql.out.c_str() + at + 2) : -1;
}

bool NothingOfTheHomeLeft(const std::string& home) {
  const apptest::HomeProcesses left = apptest::ProcessesOfHome(home);
  return left.servers.empty() && left.programs.empty();
}

}  // namespace

TEST(CloseProgram, TheCloseEndsProgramMonitorAndServerSoonAndKeepsTheCommittedTitles) {  // keeps time
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-close");
  // The first start makes the library.
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Zum Einlesen";
  fs::create_directories(folder);
  const std::vector<std::string> names = {"erster Ton.wav", "zweiter Ton.wav"};
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/" + names[i], "synth", "0.5",
                          "sine", std::to_string(440 + 220 * i)})
                     .exitCode);

  HANDLE process = Start(home);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  // A second start hands "Musik importieren..." to the running program.
  EXPECT_EQ(0u, apptest::FinishProgram(Start(home, "-mediascan"), 60000));
  sonvera::testing::XTopLevel frame;
  ASSERT_TRUE(apptest::WaitForTopLevel("Import", true, 30, 0, &frame)) << "the scan page did not open";
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(frame.id)});
  RunTool({"xdotool", "type", "--delay", "20",
           sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder))});
  RunTool({"xdotool", "key", "Return"});
  ASSERT_TRUE(apptest::WaitForTopLevel("Import", false, 30)) << "Start did not end the page";
  // The close comes once the titles are committed, as the running server
  // shows them to another client.
  int committed = -1;
  for (int i = 0; i < 120 && committed != 2; ++i) {
    committed = RowsThroughServer(home, names);
    if (committed != 2) Sleep(500);
  }
  ASSERT_EQ(2, committed) << "the scan did not commit both titles";
  ASSERT_FALSE(apptest::ProcessesOfHome(home).servers.empty());

  const auto closed = Clock::now();
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  bool allEnded = false;
  while (!allEnded && Clock::now() - closed < std::chrono::seconds(60)) {
    allEnded = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && NothingOfTheHomeLeft(home);
    if (!allEnded) Sleep(20);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
  const bool programEnded = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  EXPECT_EQ(0u, apptest::FinishProgram(process, 1000));
  ASSERT_TRUE(allEnded) << "60 s after the close: the program " << (programEnded ? "ended" : "still runs") << ", "
                        << apptest::ProcessesOfHome(home).servers.size() << " server(s) and "
                        << apptest::ProcessesOfHome(home).programs.size() << " monitor(s) left";
  EXPECT_LT(ms, kCloseBoundMs) << "program, monitor and server ended " << ms << " ms after the close";

  EXPECT_EQ(2, apptest::LibraryRows(home, names)) << "the committed titles after the close";
  bool stored = false;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "sonvera.ini" &&
        apptest::ReadUtf16(entry.path().string()).find("LastScanFlags=") != std::string::npos)
      stored = true;
  EXPECT_TRUE(stored) << "the scan's choice is not in a sonvera.ini below " << home;
}

// A window manager's close button on the main window while a modal dialog
// of the program is open (the import page, or its folder chooser above it):
// the dialogs close as their close buttons do and the program ends by
// itself, with its ordinary exit code; the main window stays shown until
// then (its shut-down does not run inside the dialog's loop).
TEST(CloseProgram, TheCloseOfTheMainWindowUnderModalDialogsEndsTheProgram) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool"}));
  struct Case {
    const char* name;
    bool chooser;
  };
  for (const Case& c : {Case{"page", false}, Case{"chooser", true}}) {
    SCOPED_TRACE(c.name);
    const std::string home = apptest::FreshHome(std::string("program-close-modal-") + c.name);
    ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

    HANDLE process = Start(home);
    sonvera::testing::XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    EXPECT_EQ(0u, apptest::FinishProgram(Start(home, "-mediascan"), 60000));
    sonvera::testing::XTopLevel page;
    ASSERT_TRUE(apptest::WaitForTopLevel("Import", true, 30, 0, &page)) << "the scan page did not open";
    if (c.chooser) {
      // "..." beside the folder field: the centre of dialog units 310,56
      // (20 x 14) of the page, whose sheet sits at 2,22 of the frame's
      // 685 x 404, below its caption (20 pixels) and inside its frame (2
      // pixels).
      apptest::Click(page.x + 2 + (page.width - 4) * 322 / 685, page.y + 22 + (page.height - 24) * 85 / 404);
      ASSERT_TRUE(apptest::WaitForTopLevel("Ordner suchen", true, 10)) << "no folder chooser";
    }
    apptest::Shot(std::string("close-modal-") + c.name + "-open.png");

    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    bool ended = false;
    bool mainGoneFirst = false;
    for (int i = 0; i < 300 && !ended; ++i) {
      ended = WaitForSingleObject(process, 100) == WAIT_OBJECT_0;
      if (!ended && !mainGoneFirst) {
        sonvera::testing::XTopLevel found;
        const bool mainShown = apptest::FindTopLevel("sonvera", 700, &found);
        const bool dialogShown = apptest::FindTopLevel("Import", 0, &found);
        mainGoneFirst = !mainShown && dialogShown;
      }
    }
    if (!ended) apptest::Shot(std::string("close-modal-") + c.name + "-still-running.png");
    EXPECT_TRUE(ended) << "30 s after the close the program still runs";
    EXPECT_FALSE(mainGoneFirst) << "the main window went while the dialog stayed";
    EXPECT_EQ(0u, apptest::FinishProgram(process, 1000));
  }
}
