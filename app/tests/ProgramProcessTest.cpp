// The program tests' end of a run: one that does not end in time is
// recorded before it is ended (a picture of the screen, the window tree and
// its threads' stacks, named after its home in the screenshot folder, judged
// by ImageMagick's identify and by what xwininfo and gdb print); one that
// ends leaves nothing of the kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Processes.h"

namespace {

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

// A host program started through the platform layer and counted as a run
// of `home`, as StartProgram counts the program's runs.
HANDLE StartAsRunOf(const std::string& home, const std::string& program, const std::string& argument) {
  const std::wstring path = sonvera::win32::HostToMappedPath(program);
  std::wstring command = L"\"" + path + L"\" " + sonvera::win32::Utf8ToWide(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  apptest::Started().homes[info.hProcess] = home;
  return info.hProcess;
}

// The files of the home's stuck runs in the screenshot folder.
std::vector<std::string> StuckFiles(const std::string& home) {
  std::vector<std::string> files;
  const std::string prefix = fs::path(home).filename().string() + "-stuck-";
  for (const auto& entry : fs::directory_iterator(fs::path(sonvera::testing::ScreenshotPath(prefix)).parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path().string());
  return files;
}

void RemoveStuckFiles(const std::string& home) {
  for (const std::string& file : StuckFiles(home)) fs::remove(file);
}

}  // namespace

TEST(ProgramProcess, ARunThatDoesNotEndInTimeIsRecordedUnderItsHomesName) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"import", "identify", "xwininfo", "gdb"});
  const std::string home = apptest::FreshHome("process-stuck");
  RemoveStuckFiles(home);
  HANDLE process = StartAsRunOf(home, "/bin/sleep", "120");
  ASSERT_NE(process, nullptr);
  const std::string stem =
      sonvera::testing::ScreenshotPath("process-stuck-stuck-" + std::to_string(GetProcessId(process)));
  EXPECT_EQ(apptest::FinishProgram(process, 300), 99u);

  const auto picture = RunTool({"identify", "-format", "%m %w %h", stem + ".png"});
  EXPECT_EQ(picture.out, "PNG 1280 1024") << picture.err;
  EXPECT_NE(apptest::ReadWhole(stem + "-windows.txt").find("Root window id:"), std::string::npos);
  // The stack of the sleeping main thread, from its frame 0 on.
  const std::string threads = apptest::ReadWhole(stem + "-threads.txt");
  EXPECT_NE(threads.find("#0 "), std::string::npos) << threads;
  EXPECT_EQ(StuckFiles(home).size(), 3u);
  RemoveStuckFiles(home);
}

TEST(ProgramProcess, ARunThatEndsInTimeLeavesNoRecord) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = apptest::FreshHome("process-ended");
  RemoveStuckFiles(home);
  HANDLE process = StartAsRunOf(home, "/bin/sh", "-c \"exit 3\"");
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(apptest::FinishProgram(process, 30000), 3u);
  EXPECT_TRUE(StuckFiles(home).empty());
}
