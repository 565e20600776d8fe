// The recording input in the running program under Xvfb: with
// "EnableAudioInput" switched on, the WAV-file input (a 440 Hz sox tone) is
// heard through the WAV-file sound device while a handed list plays its
// 1000 Hz title; numpy finds both tones in what the device wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

// The strength of 440 Hz and 1000 Hz against the spectrum's median in the
// loudest second of the file, as "<440 ratio> <1000 ratio>".
const char* kTones = R"(
import subprocess, sys
import numpy as np
raw = subprocess.run(['sox', sys.argv[1], '-t', 'raw', '-e', 'floating-point', '-b', '32', '-', 'remix', '1'],
                     capture_output=True).stdout
x = np.frombuffer(raw, dtype='<f4').astype(np.float64)
n = 44100
best = None
for i in range(len(x) // n):
    part = x[i * n:(i + 1) * n]
    if best is None or np.sum(part * part) > np.sum(best * best): best = part
if best is None: print('0 0'); sys.exit()
s = np.abs(np.fft.rfft(best * np.hanning(n)))
m = np.median(s) + 1e-12
print('%.1f %.1f' % (np.max(s[435:446]) / m, np.max(s[995:1006]) / m))
)";

}  // namespace

TEST(RecordingInputProgram, TheSwitchedOnInputIsHeardThroughTheOutput) {  // keeps time
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "python3", "import", "xdotool"}));
  ASSERT_EQ(RunTool({"/usr/bin/python3", "-c", "import numpy"}).exitCode, 0) << "python3 has no numpy";
  const std::string home = apptest::FreshHome("program-recordinginput");
  const std::string name = "RecordingInputProgramTest" + std::to_string(GetCurrentProcessId());
  // A first run writes the profile; the input is then switched on there.
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "RecordingInputProgramTest"), home));
  ASSERT_NO_FATAL_FAILURE(apptest::SetUserIniValue(home, "Recording", "EnableAudioInput", "1"));

  const std::string input = home + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "5", "sine", "440", "vol",
                     "0.3"}).exitCode, 0);
  const std::string music = home + "/Lieder";
  fs::create_directories(music);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music + "/titel.wav", "synth", "4", "sine",
                     "1000", "vol", "0.3"}).exitCode, 0);
  const std::string list = home + "/liste.m3u";
  std::ofstream(list, std::ios::binary) << "#EXTM3U\n" << music << "/titel.wav\n";

  const std::string output = home + "/output.wav";
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, name, {"SONVERA_AUDIO=file:" + output, "SONVERA_AUDIO_IN=file:" + input}));
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  HANDLE second = apptest::StartProgram(apptest::ProgramEnvironment(home, name, {"SONVERA_AUDIO=null"}), list);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(apptest::FinishProgram(second), 0u);
  apptest::ListArea area;
  const std::string shot = sonvera::testing::ScreenshotPath("recordinginput-list.png");
  EXPECT_EQ(apptest::WaitForListRows(window, shot, 1, &area, true), 1) << "see " << shot;
  // The new list's name is open for editing: Escape ends that, then the
  // console's Play plays the list.
  RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window.id)});
  RunTool({"xdotool", "key", "--window", std::to_string(window.id), "Escape"});
  Sleep(500);
  apptest::Click(window.x + 315, window.y + 583);
  int64_t first = -1, last = -1, frames = 0;
  for (int i = 0; i < 120 && !(first >= 0 && last - first > 2 * 44100); ++i) {
    Sleep(250);
    if (fs::exists(output)) apptest::SoundSpan(output, &first, &last, &frames);
  }
  apptest::Shot("recordinginput-playing.png");
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  ASSERT_TRUE(fs::exists(output)) << "Play opened no sound device";
  const auto tones = RunTool({"/usr/bin/python3", "-c", kTones, output});
  ASSERT_EQ(tones.exitCode, 0) << tones.err;
  std::istringstream figures(tones.out);
  double input440 = 0, title1000 = 0;
  figures >> input440 >> title1000;
  EXPECT_GT(title1000, 100) << "the title did not play: " << tones.out;
  EXPECT_GT(input440, 100) << "the input was not heard: " << tones.out;
}
