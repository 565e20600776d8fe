// The program killed (SIGKILL) in the middle of a library scan started from
// "Musik importieren...": what was committed before stays whole (each file
// row with its stream row, checked with isql-fb once the left server was
// stopped), the next start brings the private server up again, and a new
// scan of the same tree ends with every file in the library exactly once.
// The same when its private server is killed in the middle of the scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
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
#include "platform/win32/system/Time.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

constexpr int kFolders = 300;
constexpr int kFilesPerFolder = 50;
constexpr int kFiles = kFolders * kFilesPerFolder;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "ScanKillProgramTest" + std::to_string(GetCurrentProcessId())), args);
}

const char kOurFiles[] =
    "FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename LIKE 'kt%.wav'";

int OurRows(const std::string& home) {
  return apptest::CountByIsql(home, std::string("SELECT 'N=' || COUNT(*) ") + kOurFiles + ";\n");
}
int RowsWithoutStream(const std::string& home) {
  return apptest::CountByIsql(home, std::string("SELECT 'N=' || COUNT(*) ") + kOurFiles +
                                        " AND NOT EXISTS (SELECT 1 FROM T_StreamInfo S WHERE S.C_RefFileID = "
                                        "F.C_FileID);\n");
}
int DoubledRows(const std::string& home) {
  return apptest::CountByIsql(home, std::string("SELECT 'N=' || COUNT(*) FROM (SELECT F.C_RefDirectoryID, "
                                                "F.C_RefFilenameID ") +
                                        kOurFiles + " GROUP BY 1, 2 HAVING COUNT(*) > 1);\n");
}

// Opens the scan page in the running program and starts the folder's scan.
bool ScanFolder(const std::string& home, const std::string& folder) {
  if (apptest::FinishProgram(Start(home, "-mediascan"), 60000) != 0) return false;
  sonvera::testing::XTopLevel frame;
  if (!apptest::WaitForTopLevel("Import", true, 30, 0, &frame)) return false;
  const std::string typed = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder));
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(frame.id)});
  RunTool({"xdotool", "key", "ctrl+a", "BackSpace"});
  RunTool({"xdotool", "type", "--delay", "20", typed});
  RunTool({"xdotool", "key", "Return"});
  return apptest::WaitForTopLevel("Import", false, 30);
}

// The scan killed by SIGKILL of the program, or of its private server
// (the program then ends as a window manager closes it).
void KilledScan(bool killServer) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb"}));
  const std::string home = apptest::FreshHome(killServer ? "program-scankill-server" : "program-scankill");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  // A tree of small sox-made files in many folders, so that the scan runs
  // long enough to be cut.
  const std::string folder = home + "/Viele Titel";
  const std::string tone = home + "/tone.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440"})
                   .exitCode);
  for (int f = 0; f < kFolders; ++f) {
    const std::string sub = folder + "/Album " + std::to_string(f);
    fs::create_directories(sub);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/kt%03d%02d.wav", f, i);
      fs::copy_file(tone, sub + name);
    }
  }

  HANDLE process = Start(home);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_TRUE(ScanFolder(home, folder)) << "the scan page did not start the scan";
  Sleep(1500);
  if (killServer) {
    const auto servers = apptest::ProcessesOfHome(home).servers;
    ASSERT_FALSE(servers.empty()) << "no private server runs for the home";
    for (const std::string& pid : servers) ASSERT_EQ(0, RunTool({"kill", "-KILL", pid}).exitCode);
    Sleep(2000);
    sonvera::testing::XRequestClose(window.id);
    if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the program did not end after its server was killed";
      RunTool({"kill", "-KILL", std::to_string(GetProcessId(process))});
      WaitForSingleObject(process, 20000);
    }
  } else {
    const std::string pid = std::to_string(GetProcessId(process));
    ASSERT_EQ(0, RunTool({"kill", "-KILL", pid}).exitCode);
    WaitForSingleObject(process, 20000);
  }
  // The killed program's server is stopped as its service manager would,
  // so that isql-fb reads the database file itself.
  apptest::StopLeftServer(home);

  const int committed = OurRows(home);
  ASSERT_GE(committed, 0) << "isql-fb could not read the library";
  std::printf("committed before the kill: %d of %d files\n", committed, kFiles);
  EXPECT_GT(committed, 0) << "nothing was committed in the time before the kill";
  EXPECT_LT(committed, kFiles) << "the scan had ended before the kill: the tree is too small";
  EXPECT_EQ(0, RowsWithoutStream(home)) << "a committed file row lost its stream row";
  EXPECT_EQ(0, DoubledRows(home));

  // The next start brings the server up again; the tree scanned once more.
  process = Start(home);
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_TRUE(ScanFolder(home, folder)) << "the scan page did not start the second scan";
  Sleep(8000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  // A scan the end interrupted continues at the next start: each run is
  // left open while its scan still takes in files (the scan works at idle
  // priority, so on a busy machine a run takes in fewer), then closed.
  int rows = OurRows(home);
  const DWORD until = GetTickCount() + 300000;
  for (int run = 0; run < 8 && rows != kFiles && GetTickCount() < until; ++run) {
    process = Start(home);
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    for (int still = 0; still < 5 && rows != kFiles && GetTickCount() < until;) {
      Sleep(3000);
      const int now = OurRows(home);
      still = now > rows ? 0 : still + 1;
      rows = std::max(rows, now);
    }
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
    rows = OurRows(home);
  }
  EXPECT_EQ(kFiles, rows);
  EXPECT_EQ(0, DoubledRows(home)) << "a file is in the library twice";
  EXPECT_EQ(0, RowsWithoutStream(home)) << "a file row without its stream row";
}

}  // namespace

TEST(ScanKillProgram, CommittedRecordsSurviveAKilledScanAndTheNextScanTakesEveryFileOnce) { KilledScan(false); }

TEST(ScanKillProgram, CommittedRecordsSurviveAKilledServerAndTheNextScanTakesEveryFileOnce) { KilledScan(true); }
