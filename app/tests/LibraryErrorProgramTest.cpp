// The library error dialog in the running program under Xvfb: a fresh home
// whose library file is no database shows the dialog with the library's
// message once the main window is up; "Fehlerbericht einsehen ..." opens the
// larger dialog with the report's text (the report file holds the error
// code); closing it lets the program end with its ordinary exit code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// The only titled window besides `main` once it stayed for a few looks;
// empty after `seconds`.
sonvera::testing::XTopLevel WaitForOtherWindow(unsigned long main, unsigned long besides, int seconds) {
  int seen = 0;
  sonvera::testing::XTopLevel found;
  for (int i = 0; i < seconds * 2 && seen < 3; ++i) {
    Sleep(500);
    std::vector<sonvera::testing::XTopLevel> others;
    for (const auto& window : apptest::OtherTitledWindows(main))
      if (window.id != besides) others.push_back(window);
    if (others.size() == 1 && (seen == 0 || others[0].id == found.id)) {
      found = others[0];
      ++seen;
    } else {
      seen = 0;
    }
  }
  return seen >= 3 ? found : sonvera::testing::XTopLevel{};
}

bool ShowsText(const sonvera::testing::XTopLevel& window, const std::string& name) {
  const std::string picture = apptest::WindowPicture(window, name);
  const auto pgm = RunTool({"convert", picture, "-colorspace", "gray", "pgm:-"});
  return pgm.exitCode == 0 && apptest::PgmShowsText(pgm.out);
}

}  // namespace

TEST(AppProgram, ADamagedLibraryShowsTheErrorDialogAndItsReport) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-libraryerror");
  const fs::path library = fs::path(home) / ".local/share/sonvera/all-users/ProgramData/ORVEL/Common/Database";
  fs::create_directories(library);
  {
    std::ofstream out(library / "orvel.fdb", std::ios::binary);
    std::mt19937 random(63);
    for (int i = 0; i < 65536; ++i) out.put(static_cast<char>(random() & 0xFF));
  }
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(home, "LibraryErrorProgramTest"));
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));

  sonvera::testing::XTopLevel dialog = WaitForOtherWindow(window.id, 0, 60);
  if (dialog.id == 0) {
    EXPECT_TRUE(sonvera::testing::XRequestClose(window.id));
    apptest::FinishProgram(process);
    FAIL() << "no error dialog came for the damaged library";
  }
  EXPECT_LT(dialog.width, window.width);
  // Without a window manager the main window, shown after the dialog came,
  // lies over it; a window manager keeps the dialog above its owner.
  RunTool({"xdotool", "windowraise", std::to_string(dialog.id)});
  Sleep(500);
  EXPECT_TRUE(ShowsText(dialog, "libraryerror-dialog")) << "the dialog shows no message";
  const std::string report = apptest::FileBelow(home, "ovdba_last_error.log");
  ASSERT_FALSE(report.empty()) << "no report file";
  EXPECT_NE(apptest::ReadWhole(report).find("Error code: "), std::string::npos) << apptest::ReadWhole(report);

  // "Fehlerbericht einsehen ..." at the dialog's lower left.
  apptest::Click(dialog.x + 98, dialog.y + 171);
  sonvera::testing::XTopLevel details = WaitForOtherWindow(window.id, dialog.id, 30);
  ASSERT_NE(details.id, 0u) << "the report did not open";
  EXPECT_FALSE(details.width == dialog.width && details.height == dialog.height) << "the same dialog again";
  RunTool({"xdotool", "windowraise", std::to_string(details.id)});
  Sleep(500);
  EXPECT_TRUE(ShowsText(details, "libraryerror-details")) << "the report dialog shows no text";
  ASSERT_TRUE(sonvera::testing::XRequestClose(details.id));
  EXPECT_TRUE(WaitForOtherWindow(window.id, 0, 5).id == 0) << "a dialog is still open";

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
