// A drive arriving and going while the program runs under Xvfb: the drive
// letter M: of the program's drives.ini names a folder that is mounted (a
// tmpfs, where the test may mount) or made and removed. The window's drive
// handling (message 1278, from the drive manager after the mount watch's
// volume broadcast or after its own look at the drive) refreshes the
// explorer page's drive list, shown through the navigator's "Meine
// Laufwerke": the list gains the drive's row (the pictures of the list
// before and after differ). The program stays responsive, closes as a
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

// The part of the screen that shows the explorer page's list, as a file.
std::string ListPicture(const sonvera::testing::XTopLevel& window, const std::string& name) {
  const std::string full = sonvera::testing::ScreenshotPath(name + "-screen.png");
  const std::string part = sonvera::testing::ScreenshotPath(name + ".png");
  RunTool({"import", "-window", "root", full});
  RunTool({"convert", full, "-crop",
           "420x430+" + std::to_string(window.x + 262) + "+" + std::to_string(window.y + 86), "+repage", part});
  return part;
}

// Whether two pictures differ in any pixel (ImageMagick's compare counts them).
bool Differ(const std::string& a, const std::string& b) {
  const auto result = RunTool({"compare", "-metric", "AE", a, b, "null:"});
  return result.exitCode == 1 || (result.exitCode == 0 && result.err.rfind("0", 0) != 0);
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
  const std::string stick = home + "/media/STICK";
  // A mount an interrupted earlier run left behind goes first.
  if (MountedAt(stick)) RunTool({"umount", stick});
  fs::remove_all(home);
  fs::create_directories(home + "/.config/sonvera");
  fs::create_directories(home + "/media");
  std::ofstream(home + "/.config/sonvera/drives.ini") << "[Drives]\nM=" << stick << "\n";

  HANDLE process = Start(home);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert", "compare"}));
  // "Meine Laufwerke" (the navigator's sixth row) opens the explorer page
  // in the music folder; Backspace in its list goes up to the drive list,
  // which has no M: while the drive's folder is missing.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 80), std::to_string(window.y + 108)});
  RunTool({"xdotool", "click", "1"});
  Sleep(1500);
  // Up one level per Backspace (the first row clicked once, so that the
  // list has the keyboard; the desktop tree stands left of it) until a
  // Backspace changes nothing: the drive list, where there is no level
  // above.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 470), std::to_string(window.y + 89)});
  RunTool({"xdotool", "click", "1"});
  Sleep(500);
  std::string before = ListPicture(window, "devices-drive-list-before");
  for (int level = 0, unchanged = 0; level < 20 && unchanged < 2; ++level) {
    RunTool({"xdotool", "key", "BackSpace"});
    bool moved = false;
    for (int look = 0; look < 6 && !moved; ++look) {
      Sleep(500);
      const std::string now = ListPicture(window, "devices-drive-list-now");
      moved = Differ(before, now);
      if (moved) before = ListPicture(window, "devices-drive-list-before");
    }
    unchanged = moved ? 0 : unchanged + 1;
  }

  // The stick arrives: a real mount where the test may mount, else its
  // folder appears (the watch looks for that every 2 s).
  fs::create_directories(stick);
  bool mounted = geteuid() == 0 && RunTool({"mount", "-t", "tmpfs", "sonvera-stick", stick}).exitCode == 0;
  if (mounted) { EXPECT_TRUE(MountedAt(stick)); }
  std::ofstream(stick + "/Lied.txt") << "x";
  // The broadcast is sent within the watch's look; the program's drive
  // handling refreshes the drive list shown, which gains the drive's row.
  bool changed = false;
  for (int i = 0; i < 30 && !changed; ++i) {
    Sleep(500);
    changed = Differ(before, ListPicture(window, "devices-drive-list-after"));
  }
  EXPECT_TRUE(changed) << "the drive list did not change after the drive arrived";
  // ...and goes.
  if (mounted) { EXPECT_EQ(0, RunTool({"umount", stick}).exitCode); }
  fs::remove_all(stick);
  Sleep(3000);

  // Still there, and it ends as a window manager ends it.
  ASSERT_TRUE(apptest::FindTopLevel("sonvera", 700, &window));
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(0u, apptest::FinishProgram(process, 120000));
}
