// The program as a person starts it, under Xvfb: the transport console's
// "EQ" button (the equaliser command) opens the audio effects page as a
// window of its own, which xwininfo lists; the page's close button closes
// it again. A screenshot of the page is kept for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

bool FindTopLevel(const std::string& name, sonvera::testing::XTopLevel* found) {
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable && window.name == name) {
      if (found != nullptr) *found = window;
      return true;
    }
  return false;
}

// Until a viewable top-level of that name is there (or gone); at most `seconds`.
bool WaitForTopLevel(const std::string& name, bool present, int seconds, sonvera::testing::XTopLevel* found = nullptr) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindTopLevel(name, found) == present) return true;
    Sleep(100);
  }
  return false;
}

bool WaitForMainWindow(sonvera::testing::XTopLevel* found) {
  for (int i = 0; i < 900; ++i) {
    for (const auto& window : sonvera::testing::XTopLevels())
      if (window.viewable && window.name == "sonvera" && window.width >= 700 && window.height >= 500) {
        *found = window;
        return true;
      }
    Sleep(100);
  }
  return false;
}

TEST(EffectsProgram, TheEqualizerCommandOpensAndClosesTheEffectsPage) {
  if (apptest::Env(L"DISPLAY").empty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(RunTool({"xdotool", "--version"}).exitCode, 0) << "xdotool is missing";
  const std::string home = sonvera::testing::TestRoot() + "/effects-program";
  fs::remove_all(home);
  fs::create_directories(home);
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "EffectsProgram" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel main;
  ASSERT_TRUE(WaitForMainWindow(&main));
  // The console's "EQ" button: the default skin places the console at the
  // bottom of the tab half, the button in its third row. The window is up
  // before its set-up is done, so a loaded machine may need a few clicks.
  auto click = [](int x, int y) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    RunTool({"xdotool", "click", "1"});
  };
  sonvera::testing::XTopLevel page;
  bool opened = false;
  for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
    Sleep(attempt == 0 ? 2000 : 500);
    click(main.x + 361, main.y + 643);
    opened = WaitForTopLevel("Audio FX", true, 10, &page);
  }
  std::string names;
  for (const auto& window : sonvera::testing::XTopLevels())
    if (window.viewable) names += "\"" + window.name + "\" ";
  ASSERT_TRUE(opened) << "the equaliser command opened no effects page; windows: " << names;
  // The X server's own listing has the page.
  const auto tree = RunTool({"xwininfo", "-root", "-tree"});
  EXPECT_NE(tree.out.find("\"Audio FX\""), std::string::npos) << tree.out;
  EXPECT_GE(page.width, 600);
  EXPECT_GE(page.height, 300);
  Sleep(500);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("effects-page.png")});
  const auto info = RunTool({"xwininfo", "-id", std::to_string(page.id)});
  EXPECT_NE(info.out.find("IsViewable"), std::string::npos) << info.out;
  // "Schließen" at the page's lower right hands the window back to the
  // main window's toggle, which closes it.
  click(page.x + page.width - 56, page.y + 448);
  EXPECT_TRUE(WaitForTopLevel("Audio FX", false, 20)) << "the page stayed open";
  sonvera::testing::XRequestClose(main.id);
  EXPECT_EQ(apptest::FinishProgram(process, 120000), 0u);
}

}  // namespace
