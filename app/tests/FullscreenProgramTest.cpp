// Full screen in the running program under Xvfb: the video window's key (V)
// pressed in the main window opens the window "Fullscreen" over the whole
// screen (xwininfo), Escape in it ends full screen and the main window is
// where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// The position and size are meaningful only while found is true; a failed reading can leave some
// of them at 0.
struct Geometry {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
};

// Reads a window's place by running xwininfo on its title. A window that is missing or not mapped
// gives found == false, so callers can poll this for both opening and closing.
Geometry XwininfoOf(const std::string& name) {
  Geometry g;
  const auto result = RunTool({"xwininfo", "-name", name});
  if (!result.started || result.exitCode != 0 || result.out.find("IsViewable") == std::string::npos) return g;
  // Takes the number after a label and its colon: "Width: 1280" puts 1280 in out. The optional
  // minus admits windows placed left of or above the screen's origin.
  auto number = [&](const char* label, int& out) {
    std::smatch m;
    if (!std::regex_search(result.out, m, std::regex(std::string(label) + ":\\s+(-?[0-9]+)"))) return false;
    out = std::stoi(m[1]);
    return true;
  };
  // The && chain stops at the first label that is missing, so found means all four numbers were
  // read.
  g.found = number("Absolute upper-left X", g.x) && number("Absolute upper-left Y", g.y) &&
            number("Width", g.width) && number("Height", g.height);
  return g;
}

// Polls about every 100 ms, so 20 seconds means 200 tries plus the time the condition itself
// takes.
bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (condition()) return true;
    Sleep(100);
  }
  // One last look, for a change that came during the final sleep.
  return condition();
}

}  // namespace

TEST(FullscreenProgram, TheVideoKeyOpensFullScreenAndEscapeEndsIt) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  // A fatal failure inside a helper only leaves that helper; the macro makes it end the test too.
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "xwininfo"}));
  const std::string home = apptest::FreshHome("program-fullscreen");
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "FullscreenProgramTest" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));

  Geometry full;
  for (int attempt = 0; attempt < 3 && !full.found; ++attempt) {
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(window.id)});
    RunTool({"xdotool", "key", "v"});
    // The lambda stores its reading in full, which both ends the retry loop and supplies the
    // geometry checked below.
    WaitFor([&] { return (full = XwininfoOf("Fullscreen")).found; }, 10);
  }
  ASSERT_TRUE(full.found) << "V did not open the full-screen window";
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  // These two sizes hold only on an X server whose screen is 1280 by 1024.
  EXPECT_EQ(full.width, 1280);
  EXPECT_EQ(full.height, 1024);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("fullscreen-program.png")});

  // Escape, pressed where the keyboard now is: full screen ends.
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(WaitFor([] { return !XwininfoOf("Fullscreen").found; })) << "Escape did not end full screen";
  sonvera::testing::XTopLevel after;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 10, 700, &after));
  EXPECT_EQ(after.x, window.x);
  EXPECT_EQ(after.y, window.y);
  EXPECT_EQ(after.width, window.width);
  EXPECT_EQ(after.height, window.height);

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
