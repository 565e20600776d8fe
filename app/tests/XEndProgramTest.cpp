// The running program under Xvfb ends through its own shut-down when the X
// side goes away beneath it, and when its crash report is closed: another
// client destroys its main window (xdotool windowclose), its connection to
// the X server is killed (xkill), or a fault ends it through the crash
// dialog's "Programm schließen". Each time it ends within the shut-down's
// time, its private Firebird server and the service's monitor are gone,
// and the next start runs to its window and ends normally.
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

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

std::string Home(const std::string& name) {
  const std::string home = sonvera::testing::TestRoot() + "/program-xend-" + name;
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

std::wstring Environment(const std::string& home) {
  return apptest::ProgramEnvironment(home, "XEndProgramTest" + std::to_string(GetCurrentProcessId()));
}

std::string StartupLog(const std::string& home) {
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Application.log") return apptest::ReadUtf16(entry.path().string());
  return {};
}

// True once no process of the home is left: neither its private server nor
// the service's monitor (nor a copy of the program).
bool NothingOfTheHomeLeft(const std::string& home) {
  for (int i = 0; i < 300; ++i) {
    const apptest::HomeProcesses left = apptest::ProcessesOfHome(home);
    if (left.servers.empty() && left.programs.empty()) return true;
    Sleep(100);
  }
  return false;
}

// A started run whose main window shows and whose private server runs.
HANDLE StartToMainWindow(const std::string& home, sonvera::testing::XTopLevel* window) {
  HANDLE process = apptest::StartProgram(Environment(home));
  if (process == nullptr) {
    ADD_FAILURE() << "the program did not start";
    return nullptr;
  }
  if (!apptest::WaitForTopLevel("sonvera", true, 90, 700, window) || !apptest::WaitForLogLine(home, "Show Dialog")) {
    ADD_FAILURE() << "no main window; start-up log:\n" << StartupLog(home);
    apptest::KillProgram(process);
    return nullptr;
  }
  bool serving = false;
  for (int i = 0; i < 300 && !serving; ++i) {
    serving = !apptest::ProcessesOfHome(home).servers.empty();
    if (!serving) Sleep(100);
  }
  EXPECT_TRUE(serving) << "no private server below " << home;
  return process;
}

// The next start of the home runs to its window and ends by its close
// button, leaving nothing running.
void NextStartRunsAndEnds(const std::string& home) {
  sonvera::testing::XTopLevel window;
  HANDLE next = StartToMainWindow(home, &window);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(next), 0u) << StartupLog(home);
  EXPECT_TRUE(NothingOfTheHomeLeft(home));
}

struct XEnd {
  const char* name;
  // What another client does to the main window `id`.
  std::vector<std::string> (*command)(unsigned long id);
};

}  // namespace

// Another client destroys the main window while the program draws into it,
// or kills the program's connection to the X server: the program ends
// through its shut-down (no X error ends it from inside Xlib, where it
// would hang in its own lock) and stops its server.
TEST(XEndProgram, TheMainWindowDestroyedOrTheDisplayLostEndsTheProgramAndItsServer) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "xkill"}));
  const XEnd ends[] = {
      {"windowclose",
       [](unsigned long id) { return std::vector<std::string>{"xdotool", "windowclose", std::to_string(id)}; }},
      {"xkill", [](unsigned long id) { return std::vector<std::string>{"xkill", "-id", std::to_string(id)}; }},
  };
  for (const XEnd& end : ends) {
    SCOPED_TRACE(end.name);
    const std::string home = Home(end.name);
    sonvera::testing::XTopLevel window;
    HANDLE process = StartToMainWindow(home, &window);
    if (process == nullptr) continue;
    const auto done = RunTool(end.command(window.id));
    ASSERT_TRUE(done.started);
    EXPECT_EQ(done.exitCode, 0) << done.out << done.err;
    const bool ended = WaitForSingleObject(process, 90000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "still running 90 s after " << end.name << "; start-up log:\n" << StartupLog(home);
    if (!ended) apptest::RecordStuckRun(process);
    const DWORD code = apptest::FinishProgram(process, 1000);
    if (!ended) continue;
    EXPECT_EQ(code, 0u) << StartupLog(home);
    EXPECT_TRUE(apptest::WaitForTopLevel("sonvera", false, 5)) << "a window of the run is still shown";
    EXPECT_TRUE(NothingOfTheHomeLeft(home)) << "the run's server or monitor outlived it";
    NextStartRunsAndEnds(home);
  }
}

// A fault (here a SIGSEGV sent to the main thread, which the program takes
// as its own processor fault) shows the crash report; its "Programm schließen"
// (Escape) ends the program, and its private server and monitor go with it.
TEST(XEndProgram, TheCrashReportsCloseStopsTheServer) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "python3"}));
  const std::string home = Home("crash");
  sonvera::testing::XTopLevel window;
  HANDLE process = StartToMainWindow(home, &window);
  ASSERT_NE(process, nullptr);
  // To the main thread (its id is the process's), which waits in its message
  // loop: a fault of the program's own thread, not one in the middle of
  // another thread's work.
  const std::string pid = std::to_string(GetProcessId(process));
  const auto segv = RunTool({"python3", "-c",
                             "import ctypes, sys; sys.exit(ctypes.CDLL(None).syscall(234, " + pid + ", " + pid +
                                 ", 11))"});  // tgkill(pid, pid, SIGSEGV) on x86-64
  ASSERT_EQ(segv.exitCode, 0) << segv.err;
  sonvera::testing::XTopLevel report;
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    for (const auto& top : sonvera::testing::XTopLevels())
      if (top.viewable && top.name.find("funktioniert nicht mehr") != std::string::npos) {
        report = top;
        shown = true;
      }
    if (!shown) Sleep(100);
  }
  ASSERT_TRUE(shown) << "no crash report";
  apptest::Shot("xend-crash-report.png");
  bool ended = false;
  for (int i = 0; i < 10 && !ended; ++i) {
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(report.id)});
    RunTool({"xdotool", "key", "Escape"});
    ended = WaitForSingleObject(process, 3000) == WAIT_OBJECT_0;
  }
  if (!ended) ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended) << "the crash report's close did not end the program";
  apptest::FinishProgram(process, 1000);
  if (!ended) return;
  EXPECT_TRUE(NothingOfTheHomeLeft(home)) << "the crashed run's server or monitor outlived it";
  NextStartRunsAndEnds(home);
}
