// The explorer's convert command on an MP3 that was cut short (lame from a
// 5 s sox tone, then cut to 60 % of its bytes), in the running program
// under Xvfb: the conversion writes the part the file holds (ffprobe's
// length of the new MP3 against ffmpeg's decode of the cut file) and the
// program's message box tells the user that the source ended early (the
// screenshot, for a person, shows its text).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
using sonvera::testing::XTopLevel;
using apptest::Click;
using apptest::Shot;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) { return apptest::StartWithoutSound(home, "TruncatedConvertProgramTest"); }

// Where things are in the default skin (as the explorer's convert test
// finds them): the item menu's "Konvertieren", its "Markierte
// konvertieren..." and the encoder settings' "Übernehmen".
using apptest::kFirstRowY;
constexpr int kConvertDx = 48, kConvertDy = 218;
constexpr int kSelectedDx = 347;
constexpr int kApplyX = 350, kApplyY = 298;
const char kDialog[] = "Encoder-Einstellungen";

double Seconds(const std::string& path) {
  return std::atof(
      RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path})
          .out.c_str());
}

bool OpenEncoderSettings(int rowX, int rowY, XTopLevel* dialog) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Click(rowX, rowY, 3);
    Sleep(700 * (attempt + 1));
    Click(rowX + kConvertDx, rowY + kConvertDy);
    Sleep(700);
    Click(rowX + kSelectedDx, rowY + kConvertDy);
    if (apptest::WaitForTopLevel(kDialog, true, 10, 0, dialog)) return true;
    RunTool({"xdotool", "key", "Escape", "Escape"});
  }
  return false;
}

}  // namespace

TEST(TruncatedConvertProgram, ACutMp3ConvertsWhatItHoldsAndTheMessageBoxSaysItEndedEarly) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "ffmpeg", "ffprobe", "import"}));
  const std::string home = apptest::FreshHome("program-truncatedconvert");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Music";
  fs::create_directories(folder + "/Playlisten");
  const std::string wav = home + "/ton.wav", whole = home + "/ganz.mp3", mp3 = folder + "/lied.mp3";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "5", "sine", "440"})
                   .exitCode);
  ASSERT_EQ(0, RunTool({"lame", "--quiet", "-b", "128", wav, whole}).exitCode);
  {
    std::ifstream in(whole, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string all = bytes.str();
    std::ofstream(mp3, std::ios::binary) << all.substr(0, all.size() * 6 / 10);
  }
  // What ffmpeg decodes of the cut file.
  ASSERT_EQ(0, RunTool({"ffmpeg", "-v", "error", "-i", mp3, home + "/decoded.wav"}).exitCode);
  const double held = Seconds(home + "/decoded.wav");
  ASSERT_GT(held, 2.5);
  ASSERT_LT(held, 3.5);

  HANDLE process = Start(home);
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "truncated-convert-explorer.png", &window, &rowX, &rowY));
  ASSERT_FALSE(apptest::FindMessageBox(nullptr));
  XTopLevel dialog;
  ASSERT_TRUE(OpenEncoderSettings(rowX, rowY, &dialog)) << "the convert command did not open the encoder settings";
  Sleep(800);
  Click(dialog.x + kApplyX, dialog.y + kApplyY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "\"Übernehmen\" did not end the dialog";

  // A taken name becomes "<name> ( 2)".
  const std::string result = folder + "/lied ( 2).mp3";
  XTopLevel box;
  const bool told = apptest::WaitForMessageBox(true, &box, 60);
  Sleep(500);
  Shot("truncated-convert-told.png");
  EXPECT_TRUE(told) << "no message box; see truncated-convert-told.png";
  ASSERT_TRUE(fs::exists(result)) << "no converted file";
  // The part the source holds, within the new encoder's delay and padding.
  EXPECT_NEAR(Seconds(result), held, 2 * 1152.0 / 44100);
  if (told) {
    RunTool({"xdotool", "key", "--window", std::to_string(box.id), "Return"});
    EXPECT_TRUE(apptest::WaitForMessageBox(false)) << "the box stayed after Return";
  }
  Sleep(500);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
