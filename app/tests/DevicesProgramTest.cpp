// A drive arriving and going while the program runs under Xvfb: the drive
// letter M: of the program's drives.ini names a folder that is mounted (a
// tmpfs, where the test may mount) or made and removed. The mount watch
// sends the volume broadcasts to the main window, whose drive manager and
// drive handling take them; the program stays responsive, closes as a
// window manager closes it and ends with 0 (the watch ends with it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) {
  return apptest::StartProgram(
      apptest::ProgramEnvironment(home, "DevicesProgramTest" + std::to_string(GetCurrentProcessId())));
}

bool MountedAt(const std::string& folder) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.find(" " + folder + " ") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(DevicesProgram, ADriveComingAndGoingReachesTheRunningProgram) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  const std::string home = fs::absolute(sonvera::testing::TestRoot() + "/program-devices").string();
  fs::remove_all(home);
  const std::string stick = home + "/media/STICK";
  fs::create_directories(home + "/.config/sonvera");
  fs::create_directories(home + "/media");
  std::ofstream(home + "/.config/sonvera/drives.ini") << "[Drives]\nM=" << stick << "\n";

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  const bool shown = apptest::WaitForTopLevel("sonvera", true, 90, 700, &window);
  if (!shown) apptest::FinishProgram(process, 1000);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));

  // The stick arrives: a real mount where the test may mount, else its
  // folder appears (the watch looks for that every 2 s).
  fs::create_directories(stick);
  bool mounted = geteuid() == 0 && RunTool({"mount", "-t", "tmpfs", "sonvera-stick", stick}).exitCode == 0;
  if (mounted) ASSERT_TRUE(MountedAt(stick));
  std::ofstream(stick + "/Lied.txt") << "x";
  // The broadcast is sent within the watch's look; the program handles it
  // on its GUI thread (a crash or a hang there fails below).
  Sleep(3000);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("devices-arrived.png")});
  // ...and goes.
  if (mounted) EXPECT_EQ(0, RunTool({"umount", stick}).exitCode);
  fs::remove_all(stick);
  Sleep(3000);

  // Still there, and it ends as a window manager ends it.
  ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &window));
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(0u, apptest::FinishProgram(process, 120000));
}
