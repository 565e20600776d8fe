// The running program under Xvfb ends on the host's signals as at the end
// of a session: `kill` sends SIGTERM, SIGINT or SIGHUP once its main window
// shows, and the program ends with exit code 0, its settings written
// (configparser reads them), its private server stopped and the library
// clean for gfix's full validation. A second signal during the shut-down
// ends it at once (128 + the signal's number), the library stays clean,
// and the next start runs to its window and ends normally. A dialog or a
// Yes/No question open above the main window does not keep it running.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

std::string FreshHome(const std::string& name) {
  const std::string home = sonvera::testing::TestRoot() + "/program-signal-" + name;
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

std::wstring Environment(const std::string& home) {
  return apptest::ProgramEnvironment(home, "SignalProgramTest" + std::to_string(GetCurrentProcessId()));
}

std::string StartupLog(const std::string& home) {
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Application.log") return apptest::ReadUtf16(entry.path().string());
  return {};
}

// The per-user program ini (the one with the main window's state).
std::string UserIni(const std::string& home) {
  const fs::path ini = fs::path(home) / ".config/Orvel/Z_program/sonvera.ini";
  return fs::exists(ini) ? ini.string() : std::string();
}

bool ServerGone(const std::string& home) {
  for (int i = 0; i < 300; ++i) {
    if (apptest::ProcessesOfHome(home).servers.empty()) return true;
    Sleep(100);
  }
  return false;
}

// gfix's full validation of the library once no server has it open, and
// isql-fb's count of its tables: empty when both are content, else what
// they said.
std::string LibraryProblems(const std::string& home) {
  std::string database, serverFolder;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  if (database.empty() || serverFolder.empty()) return "no library below " + home;
  const std::vector<std::string> environment = {"FIREBIRD=" + serverFolder};
  const auto gfix = RunTool({"gfix", "-v", "-full", "-user", "SYSDBA", database}, "", environment);
  if (!gfix.started) return "gfix is missing";
  if (gfix.exitCode != 0 || !gfix.out.empty() || !gfix.err.empty())
    return "gfix " + std::to_string(gfix.exitCode) + ": " + gfix.out + gfix.err;
  const std::string script = home + "/tables.sql";
  std::ofstream(script) << "select 'T=' || count(*) from rdb$relations where rdb$system_flag = 0;\n";
  const auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database}, "", environment);
  if (isql.out.find("T=30") == std::string::npos) return "isql-fb: " + isql.out + isql.err;
  return {};
}

// A started run whose main window shows its content; null (and a failure)
// when it does not come.
HANDLE StartToMainWindow(const std::string& home) {
  HANDLE process = apptest::StartProgram(Environment(home));
  if (process == nullptr) {
    ADD_FAILURE() << "the program did not start";
    return nullptr;
  }
  sonvera::testing::XTopLevel window;
  if (!apptest::WaitForTopLevel("sonvera", true, 90, 700, &window) || !apptest::WaitForLogLine(home, "Show Dialog")) {
    ADD_FAILURE() << "no main window; start-up log:\n" << StartupLog(home);
    apptest::KillProgram(process);
    return nullptr;
  }
  return process;
}

bool SendSignal(HANDLE process, const char* name) {
  const auto kill = RunTool({"kill", std::string("-") + name, std::to_string(GetProcessId(process))});
  return kill.started && kill.exitCode == 0;
}

struct EndingSignal {
  const char* name;
  int number;
};

}  // namespace

TEST(SignalProgram, EachEndingSignalEndsTheProgramAsItsCloseButtonDoes) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  for (const EndingSignal signal : {EndingSignal{"TERM", 15}, EndingSignal{"INT", 2}, EndingSignal{"HUP", 1}}) {
    SCOPED_TRACE(signal.name);
    const std::string home = FreshHome(signal.name);
    HANDLE process = StartToMainWindow(home);
    if (process == nullptr) continue;
    ASSERT_TRUE(SendSignal(process, signal.name));
    const bool ended = WaitForSingleObject(process, 90000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "still running 90 s after SIG" << signal.name << "; start-up log:\n" << StartupLog(home);
    EXPECT_EQ(apptest::FinishProgram(process, 1000), 0u);
    if (!ended) continue;
    EXPECT_NE(StartupLog(home).find("Signal " + std::to_string(signal.number) + ": the program ends"),
              std::string::npos)
        << StartupLog(home);
    // What a session's end keeps: the main window's state (written as the
    // window goes) and the main loop's last mode.
    const std::string ini = UserIni(home);
    ASSERT_FALSE(ini.empty()) << "no settings file";
    bool read = false;
    EXPECT_EQ(sonvera::testing::IniValue(ini, "Main", "StartupMode", &read), "5");
    EXPECT_TRUE(read);
    EXPECT_NE(sonvera::testing::IniValue(ini, "MainSplitter", "HFirst"), "<missing>");
    // The last instance stopped its server; nothing of the run is left.
    EXPECT_TRUE(ServerGone(home));
    EXPECT_TRUE(apptest::ProcessesOfHome(home).programs.empty());
    EXPECT_EQ(LibraryProblems(home), "");
  }
}

TEST(SignalProgram, ASecondSignalDuringTheShutDownEndsAtOnceAndTheLibraryStaysClean) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = FreshHome("twice");
  // A first run makes the library and is closed by its close button; the
  // second is the one asked twice (its start-up log replaces the first's).
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(Environment(home)), home), 0u);
  ASSERT_EQ(LibraryProblems(home), "");
  HANDLE process = StartToMainWindow(home);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(SendSignal(process, "TERM"));
  // The program took the first request once it logs it; the second comes
  // while its shut-down runs.
  bool taken = false;
  for (int i = 0; i < 3000 && !taken; ++i) {
    taken = StartupLog(home).find("Signal 15: the program ends") != std::string::npos;
    if (!taken) Sleep(10);
  }
  ASSERT_TRUE(taken) << StartupLog(home);
  ASSERT_TRUE(SendSignal(process, "INT"));
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(apptest::FinishProgram(process, 1000), 130u);
  // The server the run left is stopped as the service manager stops it;
  // the library it had open is whole.
  apptest::StopLeftServer(home);
  EXPECT_TRUE(ServerGone(home));
  EXPECT_EQ(LibraryProblems(home), "");
  // The next start is not hindered by what the run left.
  HANDLE next = StartToMainWindow(home);
  ASSERT_NE(next, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 30, 700, &window));
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(next), 0u);
  EXPECT_TRUE(ServerGone(home));
  EXPECT_EQ(LibraryProblems(home), "");
}

// A run the test kills leaves its private server and the service's monitor;
// the tests' helper stops them, so that nothing of the run outlives the test
// (ps no longer lists them).
TEST(SignalProgram, WhatAKilledRunLeftIsStoppedByTheTestsHelper) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = FreshHome("killed");
  HANDLE process = StartToMainWindow(home);
  ASSERT_NE(process, nullptr);
  // The library's server runs once the start-up logged in.
  apptest::HomeProcesses left;
  for (int i = 0; i < 300 && (left = apptest::ProcessesOfHome(home)).servers.empty(); ++i) Sleep(100);
  ASSERT_FALSE(left.servers.empty()) << "no private server below " << home;
  // The server and the monitor: every process of the home but the run.
  const std::string run = std::to_string(GetProcessId(process));
  std::string pids;
  for (const auto& list : {left.servers, left.programs})
    for (const std::string& pid : list)
      if (pid != run) pids += (pids.empty() ? "" : ",") + pid;
  EXPECT_NE(pids.find(','), std::string::npos) << "no monitor beside the server: " << pids;
  apptest::KillProgram(process);
  const auto ps = RunTool({"ps", "-p", pids, "-o", "stat=,pid=,args="});
  ASSERT_TRUE(ps.started) << "ps is missing";
  // An ended monitor may stay a zombie until whoever adopted it reaps it.
  std::string running;
  std::istringstream lines(ps.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != 'Z') running += line + "\n";
  EXPECT_EQ(running, "") << "still running after the kill and the helper's stop";
}

// A modal dialog open above the main window ("Import", which a
// second start with "-mediascan" opens) is closed as its close button
// closes it, and the program still ends on the first signal.
TEST(SignalProgram, ADialogOpenAboveTheMainWindowDoesNotKeepTheProgramRunning) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = FreshHome("dialog");
  HANDLE process = StartToMainWindow(home);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(apptest::FinishProgram(apptest::StartProgram(Environment(home), "-mediascan"), 60000), 0u);
  ASSERT_TRUE(apptest::WaitForTopLevel("Import", true, 30)) << "the scan page did not open";
  ASSERT_TRUE(SendSignal(process, "TERM"));
  const bool ended = WaitForSingleObject(process, 90000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended) << "still running 90 s after SIGTERM with the dialog open";
  EXPECT_EQ(apptest::FinishProgram(process, 1000), 0u);
  EXPECT_TRUE(apptest::WaitForTopLevel("Import", false, 5));
  EXPECT_TRUE(ServerGone(home));
  EXPECT_EQ(LibraryProblems(home), "");
}

// A question that cannot be closed by its close button stands over the main
// window when the host asks the program to end: the delayed start-up work
// asks whether per-user settings left from an earlier multi-user setting
// go (a Yes/No question, text 64453). The program ends on the one signal as
// at a session's end: the question gets its "No" without a person (the
// left-over settings stay, configparser still finds them listed), the
// settings in use are written, the server is stopped and the library is
// clean. Screenshot of the question: `signal-question.png`.
TEST(SignalProgram, AQuestionStandingOverTheMainWindowIsAnsweredNoAndTheProgramEnds) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "import", "gfix", "isql-fb"}));
  const std::string home = FreshHome("question");
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(Environment(home)), home), 0u) << StartupLog(home);
  ASSERT_TRUE(ServerGone(home));

  // Multi-user support switched off, with the settings of an earlier user
  // left in a folder of the program's configuration.
  std::string installation;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Installation.ini") installation = entry.path().string();
  ASSERT_FALSE(installation.empty());
  const std::string commonFolder = fs::path(installation).parent_path().string();
  const std::string commonIni = commonFolder + "/sonvera.ini";
  const std::string oldSettings = commonFolder + "/FruehererBenutzer";
  fs::create_directories(oldSettings);
  { std::ofstream(oldSettings + "/sonvera.ini") << std::string(1500, 'x'); }
  ASSERT_TRUE(apptest::SetIniValues(
      commonIni, {"UserProfiles", "UseUserProfiles", "4", "UserDirectories", "frueher",
                  sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(oldSettings)) + "\\"}));

  HANDLE process = StartToMainWindow(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 30, 700, &window));
  // The question, once it stayed for a few looks (the splash comes and goes).
  int seen = 0;
  for (int i = 0; i < 240 && seen < 4; ++i) {
    Sleep(500);
    seen = apptest::OtherTitledWindows(window.id).empty() ? 0 : seen + 1;
  }
  ASSERT_EQ(seen, 4) << "the left-over settings were not asked about";
  apptest::Shot("signal-question.png");
  ASSERT_TRUE(SendSignal(process, "TERM"));
  const bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended) << "still running 60 s after SIGTERM with the question open";
  EXPECT_EQ(apptest::FinishProgram(process, 1000), 0u);
  if (!ended) return;
  EXPECT_NE(StartupLog(home).find("Signal 15: the program ends"), std::string::npos) << StartupLog(home);
  // Nobody said yes: what the question was about is still there.
  EXPECT_TRUE(fs::exists(oldSettings + "/sonvera.ini"));
  EXPECT_NE(apptest::SectionKeys(commonIni, "UserDirectories").find("frueher"), std::string::npos)
      << apptest::SectionKeys(commonIni, "UserDirectories");
  // What the end of a session keeps.
  const std::string ini = UserIni(home);
  ASSERT_FALSE(ini.empty()) << "no settings file";
  EXPECT_EQ(sonvera::testing::IniValue(ini, "Main", "StartupMode"), "5");
  EXPECT_NE(sonvera::testing::IniValue(ini, "MainSplitter", "HFirst"), "<missing>");
  EXPECT_TRUE(ServerGone(home));
  EXPECT_TRUE(apptest::ProcessesOfHome(home).programs.empty());
  EXPECT_EQ(LibraryProblems(home), "");
}

