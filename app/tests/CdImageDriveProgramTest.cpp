// A disc image as the running program's CD drive, under Xvfb: "CD
// importieren..." with drives.ini naming no disc asks for one (the import
// source's question, cancelled); then drives.ini gets D: naming a cue sheet
// made with sox, and the same command finds the disc in D: and shows the
// "CD importieren..." dialog instead of a question.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

void WriteDrives(const std::string& home, const std::string& lines) {
  const std::string path = home + "/.config/sonvera/drives.ini";
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

// The File menu's third item, "CD importieren..."; the windows other than
// the main window that came within `seconds`.
std::vector<sonvera::testing::XTopLevel> RunImportCommand(const sonvera::testing::XTopLevel& window, int seconds,
                                                          const std::string& shot) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 30), std::to_string(window.y + 15)});
  RunTool({"xdotool", "click", "1"});
  Sleep(500);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath(shot + "-menu.png")});
  RunTool({"xdotool", "key", "Down", "Down", "Down", "Return"});
  std::vector<sonvera::testing::XTopLevel> asked;
  for (int i = 0; i < seconds * 5 && asked.empty(); ++i) {
    Sleep(200);
    asked = apptest::OtherTitledWindows(window.id);
  }
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath(shot + ".png")});
  return asked;
}

// Escape (Cancel) until no other window has been there for a second.
bool CancelQuestion(const sonvera::testing::XTopLevel& window, const sonvera::testing::XTopLevel& question) {
  RunTool({"xdotool", "windowactivate", "--sync", std::to_string(question.id)});
  int quiet = 0;
  for (int i = 0; i < 150 && quiet < 5; ++i) {
    if (quiet == 0 && i % 5 == 0) RunTool({"xdotool", "key", "Escape"});
    Sleep(200);
    quiet = apptest::OtherTitledWindows(window.id).empty() ? quiet + 1 : 0;
  }
  return quiet == 5;
}

}  // namespace

TEST(CdImageDriveProgram, ACueSheetEnteredAsDriveDIsTheDiscTheImportFinds) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "import", "sox"}));
  const std::string home = apptest::FreshHome("program-cdimage");
  fs::create_directories(home + "/.config/sonvera");
  fs::create_directories(home + "/discs");
  const auto image = sonvera::testing::MakeCueImage(home + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  WriteDrives(home, "");
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "CdImageDriveProgramTest" + std::to_string(GetCurrentProcessId())));
  ASSERT_NE(process, nullptr);
  sonvera::testing::XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));

  // No disc anywhere: the command asks for one (this also shows that the
  // menu is reached).
  std::vector<sonvera::testing::XTopLevel> asked;
  for (int attempt = 0; attempt < 3 && asked.empty(); ++attempt) {
    asked = RunImportCommand(window, 10, "cdimage-no-disc");
    if (asked.empty()) RunTool({"xdotool", "key", "Escape"});
  }
  ASSERT_FALSE(asked.empty()) << "no question came from the menu's import command";
  ASSERT_TRUE(CancelQuestion(window, asked.front())) << "the question stayed after Cancel";

  // The disc goes in: D: names the sheet. The command finds it at once
  // after the drive's arrival; the volume broadcasts look every 2 s.
  WriteDrives(home, "D=" + image.cue + "\n");
  Sleep(5000);
  asked = RunImportCommand(window, 10, "cdimage-disc");
  ASSERT_EQ(1u, asked.size()) << "no CD import dialog for the image in D:";
  EXPECT_EQ("CD importieren...", asked.front().name) << "the program asked for a disc with the image in D:";
  EXPECT_TRUE(CancelQuestion(window, asked.front())) << "the import dialog stayed after Abbrechen";

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
