// "CD importieren..." in the running program under Xvfb: with no disc in any
// drive, the File menu's item asks for a disc (the import source's
// question), and Cancel there gives the main window back.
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
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

}  // namespace

TEST(ImportSourceProgram, TheImportCommandAsksForADiscAndCancelEndsIt) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool"}).exitCode) << "xdotool is missing";
  const std::string home = apptest::FreshHome("program-importsource");
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "ImportSourceProgramTest" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));

  // The File menu is the menu bar's first button; "CD importieren..." its
  // third item.
  std::vector<sonvera::testing::XTopLevel> asked;
  for (int attempt = 0; attempt < 3 && asked.empty(); ++attempt) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 30), std::to_string(window.y + 15)});
    RunTool({"xdotool", "click", "1"});
    Sleep(500);
    if (attempt == 0) RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("importsource-menu.png")});
    RunTool({"xdotool", "key", "Down", "Down", "Down", "Return"});
    for (int i = 0; i < 50 && asked.empty(); ++i) {
      Sleep(200);
      asked = apptest::OtherTitledWindows(window.id);
    }
    if (asked.empty()) RunTool({"xdotool", "key", "Escape"});
  }
  ASSERT_FALSE(asked.empty()) << "no question came from the menu's import command";
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("importsource-no-disc.png")});

  // Escape is Cancel: the question goes and no import dialog follows.
  // Without a window manager the question takes the keyboard focus itself,
  // a moment after it is mapped; a key sent before that goes to the disabled
  // main window and is lost. So Escape is sent again each second while the
  // question is there. A key of a menu attempt above that reached the
  // question late (Return is Retry) makes it come again after the drives are
  // looked at once more: the question counts as gone only once no other
  // window has been there for a second.
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(asked.front().id)});
  constexpr int kQuietChecks = 5;
  int quiet = 0;
  for (int i = 0; i < 150 && quiet < kQuietChecks; ++i) {
    if (quiet == 0 && i % 5 == 0) RunTool({"xdotool", "key", "Escape"});
    Sleep(200);
    quiet = apptest::OtherTitledWindows(window.id).empty() ? quiet + 1 : 0;
  }
  EXPECT_EQ(quiet, kQuietChecks) << "the question or a dialog stayed after Cancel";

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
