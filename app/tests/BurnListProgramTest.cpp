// The burn list filled from the library in the running program under Xvfb:
// two titles read into the library through "Musik importieren..." are
// listed by "Alle Titel"; both rows chosen, the list's item menu sends them
// "Senden an" > "Brenner". The navigator's burn-list node ("Brenner" in the
// second tree) then shows the count in brackets after its name at once,
// without its page or a drop on it: its row's part right of the name holds
// no text before and text after (screen pictures by ImageMagick,
// build/screenshots/burnlist-program-*.png).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Threads.h"

namespace {

using apptest::Click;
using apptest::Shot;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartWithoutSound(home, "BurnListProgramTest", args);
}

// Where things are in the default skin, from the main window's top left
// corner and from the clicked row.
constexpr int kRowX = 300;
using apptest::kFirstRowY;
using apptest::kRowHeight;
constexpr int kSendToDx = 44, kSendToDy = 168;  // "Senden an" in the item menu
constexpr int kBurnerDx = 310;                  // "Brenner" in its submenu, on the same line
// The burn-list node's row in the second navigator tree: where its name
// "Brenner" ends, and the room right of it that the count takes.
constexpr int kCountX = 72, kCountWidth = 40, kBurnNodeY = 397;

bool CountShown(const XTopLevel& window) {
  return apptest::HasText(window.x + kCountX, window.y + kBurnNodeY - 6, kCountWidth, 12);
}

}  // namespace

TEST(BurnListProgram, TitlesSentFromTheLibraryListAreCountedByTheBurnListNode) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-burnlist");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));
  const std::string folder = home + "/Titel";
  fs::create_directories(folder);
  for (const char* name : {"eins.wav", "zwei.wav"})
    ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/" + name, "synth", "2",
                          "sine", "440"}).exitCode);

  HANDLE process = Start(home);
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(home, "-mediascan"), folder));
  // "Alle Titel" shows the two rows once the scan read them.
  const int x = window.x + kRowX, first = window.y + kFirstRowY;
  const bool listed = apptest::WaitForText(x - 50, first + kRowHeight - 6, 60, 12, 240);
  Shot("burnlist-program-before.png");
  ASSERT_TRUE(listed) << "the list did not show two rows; see burnlist-program-before.png";
  EXPECT_FALSE(CountShown(window)) << "the empty burn list has no count; see burnlist-program-before.png";

  // Both rows chosen, then "Senden an" > "Brenner" from the item menu.
  Click(x, first);
  RunTool({"xdotool", "keydown", "shift"});
  Click(x, first + kRowHeight);
  RunTool({"xdotool", "keyup", "shift"});
  Sleep(300);
  const int menuY = first + kRowHeight;
  bool counted = false;
  for (int attempt = 0; attempt < 3 && !counted; ++attempt) {
    Click(x, menuY, 3);
    // A loaded machine opens the menu later: each attempt waits longer.
    Sleep(700 * (attempt + 1));
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x + kSendToDx), std::to_string(menuY + kSendToDy)});
    Sleep(700 * (attempt + 1));
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x + kBurnerDx), std::to_string(menuY + kSendToDy)});
    Sleep(300);
    Shot("burnlist-program-menu-" + std::to_string(attempt) + ".png");
    Click(x + kBurnerDx, menuY + kSendToDy);
    for (int i = 0; i < 20 && !counted; ++i) {
      Sleep(500);
      counted = CountShown(window);
    }
    if (!counted) RunTool({"xdotool", "key", "Escape"});
  }
  Shot("burnlist-program-after.png");
  EXPECT_TRUE(counted) << "\"Brenner\" shows no count; see burnlist-program-after.png";

  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process, 120000), 0u);
}
