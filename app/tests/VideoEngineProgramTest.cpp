// The video engine in the running program under Xvfb: once the main window
// shows, the program runs a thread named "VideoEngine" (as the system lists
// it below /proc), and a close by the window manager still ends the
// program soon, its thread with it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous for a loaded machine; the close waits for no engine frame.
constexpr int kCloseBoundMs = 4000;

// How many threads of the process carry `name`.
int ThreadsNamed(DWORD pid, const std::string& name) {
  int count = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

}  // namespace

TEST(AppProgram, VideoEngineRunsOnItsThreadAndEndsWithTheClose) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = apptest::FreshHome("program-video-engine");
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "VideoEngineProgramTest" + std::to_string(GetCurrentProcessId()));
  // A first start makes the library; the close measured below is a later
  // start's, which waits for no making of the library.
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  HANDLE process = apptest::StartProgram(environment);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const DWORD pid = GetProcessId(process);
  EXPECT_EQ(ThreadsNamed(pid, "VideoEngine"), 1) << "threads of " << pid;

  const auto closed = Clock::now();
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  bool ended = false;
  while (!ended && Clock::now() - closed < std::chrono::seconds(60)) {
    ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    if (!ended) Sleep(20);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
  EXPECT_EQ(0u, apptest::FinishProgram(process, 1000));
  ASSERT_TRUE(ended) << "the program still runs 60 s after the close";
  EXPECT_LT(ms, kCloseBoundMs) << "the program ended " << ms << " ms after the close";
}
