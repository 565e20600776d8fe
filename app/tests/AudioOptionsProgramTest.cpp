// The audio options in the running program under Xvfb: the main window's
// "Optionen" menu item opens the sheet; its "Audio" page reads the running
// play engine (the master output's "Details" button is drawn enabled, the
// headphone one, with a single play unit, disabled; it opens the unit's
// device window); a doubled file buffer after OK reaches the running engine
// (its line in the start-up log) and, after the program ended, the stored
// "DSound" settings (read by configparser).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// Points of the sheet's Audio page from the sheet's top left corner.
constexpr int kAudioTabX = 305, kTabY = 40;
constexpr int kFilePlusX = 306, kFilePlusY = 241;
constexpr int kOkX = 316, kOkY = 433;
// The "Details" buttons' labels: master output, headphone output.
constexpr int kDetailsX = 440, kDetailsW = 72, kDetailsH = 14, kMasterDetailsY = 69, kHeadphoneDetailsY = 115;

void ClickAt(int x, int y) {
  apptest::Click(x, y);
  Sleep(400);
}

std::string ShotOf(const XTopLevel& window, const std::string& name) {
  const std::string path = sonvera::testing::ScreenshotPath(name);
  RunTool({"import", "-window", std::to_string(window.id), path});
  return path;
}

// The share of near-black pixels (label text of an enabled button) in a
// region of a picture, as ImageMagick counts them; -1 when it cannot tell.
double DarkShare(const std::string& picture, int x, int y, int w, int h) {
  return sonvera::testing::GreyShare(picture, 25, true, x, y, w, h);
}

}  // namespace

TEST(AudioOptionsProgram, TheAudioPageReadsTheRunningEngineAndHandsItTheFileBuffer) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "convert", "python3"});
  const std::string home = apptest::FreshHome("program-audiooptions");
  HANDLE process = apptest::StartWithoutSound(home, "AudioOptionsProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));

  // "Datei" in the caption band, then "Optionen", the fourth item from the bottom.
  XTopLevel sheet;
  for (int attempt = 0; attempt < 3 && !apptest::FindTopLevel("Optionen", 0, &sheet); ++attempt) {
    ClickAt(main.x + 48, main.y + 15);
    RunTool({"xdotool", "key", "Up", "Up", "Up", "Up", "Return"});
    apptest::WaitForTopLevel("Optionen", true, 10, 0, &sheet);
  }
  ASSERT_TRUE(apptest::FindTopLevel("Optionen", 0, &sheet)) << "the options sheet did not appear from the menu";
  Sleep(500);
  ClickAt(sheet.x + kAudioTabX, sheet.y + kTabY);
  const std::string page = ShotOf(sheet, "audio-options-page.png");
  const double master = DarkShare(page, kDetailsX, kMasterDetailsY, kDetailsW, kDetailsH);
  const double headphone = DarkShare(page, kDetailsX, kHeadphoneDetailsY, kDetailsW, kDetailsH);
  EXPECT_GT(master, 0.05) << "the master output's Details button is not drawn enabled (" << page << ")";
  EXPECT_GE(headphone, 0.0);
  EXPECT_LT(headphone, 0.01) << "one play unit: the headphone Details stay disabled (" << page << ")";

  // "Details" opens the properties of play unit 0's device.
  ClickAt(sheet.x + kDetailsX + kDetailsW / 2, sheet.y + kMasterDetailsY + kDetailsH / 2);
  XTopLevel details;
  EXPECT_TRUE(apptest::WaitForTopLevel("DirectSound Hardware", true, 15, 0, &details))
      << "Details opened no device window";
  if (apptest::FindTopLevel("DirectSound Hardware", 0, &details)) {
    ShotOf(details, "audio-options-details.png");
    RunTool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(apptest::WaitForTopLevel("DirectSound Hardware", false, 15));
  }

  // The file buffer "+" doubles 262144; OK hands it to the engine.
  ClickAt(sheet.x + kFilePlusX, sheet.y + kFilePlusY);
  ShotOf(sheet, "audio-options-filebuffer.png");
  ClickAt(sheet.x + kOkX, sheet.y + kOkY);
  EXPECT_TRUE(apptest::WaitForTopLevel("Optionen", false, 15)) << "OK did not close the sheet";
  EXPECT_TRUE(apptest::WaitForLogLine(home, "file buffer 524288")) << "the running engine did not take it";

  sonvera::testing::XRequestClose(main.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  EXPECT_EQ(apptest::IniValueBelow(home, "DSound", "FileBufferSize"), "524288");
}
