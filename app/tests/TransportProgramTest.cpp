// The transport console as a person uses it, in the running program under
// Xvfb: three titles of the library (lame MP3s of sox tones, the first one
// rising from 300 to 500 Hz so that its pitch tells how far it has played,
// the second at 1000 Hz, the third at 2000 Hz) read in through "Musik
// importieren..."; a double click on the first row plays it into the
// WAV-file sound device; the console shows its title; Play pauses it and
// Play again goes on where it stopped; ">|" moves on to the second title,
// which plays to its end, and the third follows by itself; "Loop" set to
// "Loop 1", Stop and Play start the third title from its beginning (it
// rises from 2000 to 2400 Hz), and at its end it plays again. Python with
// numpy reads the device's file (sox) in quarter seconds and names what
// sounds in each.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

// Where things are in the default skin, from the main window's top left
// corner: the library list's first row, the console's Play, Stop, ">|" and
// Loop buttons and its title field.
constexpr int kRowX = 300;
constexpr int kPlayX = 315, kStopX = 354, kNextX = 392, kLoopX = 436, kButtonY = 583;
constexpr int kTitleX = 525, kTitleY = 575, kTitleWidth = 290, kTitleHeight = 16;

// Prints one line per quarter second of the file: "<second> <title> <Hz>"
// with title 1 (below 800 Hz), 2 (below 1600 Hz), 3, or "- 0" for silence.
const char* kQuarters = R"(
import subprocess, sys
import numpy as np
raw = subprocess.run(['sox', sys.argv[1], '-t', 'raw', '-e', 'floating-point', '-b', '32', '-', 'remix', '1'],
                     capture_output=True).stdout
x = np.frombuffer(raw, dtype='<f4').astype(np.float64)
n = 44100 // 4
for i in range(len(x) // n):
    part = x[i * n:(i + 1) * n]
    if np.max(np.abs(part)) < 0.01:
        print('%.2f - 0' % (i / 4.0)); continue
    f = np.argmax(np.abs(np.fft.rfft(part * np.hanning(n)))) * 44100.0 / n
    print('%.2f %d %.0f' % (i / 4.0, 1 if f < 800 else 2 if f < 1600 else 3, f))
)";

struct Quarter {
  double at;
  std::string title;  // "1", "2", "3" or "-"
  double hz;
};

std::vector<Quarter> Quarters(const std::string& wav) {
  const auto r = RunTool({"/usr/bin/python3", "-c", kQuarters, wav});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<Quarter> out;
  std::istringstream lines(r.out);
  Quarter q;
  while (lines >> q.at >> q.title >> q.hz) out.push_back(q);
  return out;
}

// The runs of equal titles (silence included) as "1:2.5 -:1.0 ..." with
// their lengths in seconds, for the messages.
std::string Runs(const std::vector<Quarter>& quarters) {
  std::string text;
  size_t i = 0;
  while (i < quarters.size()) {
    size_t j = i;
    while (j < quarters.size() && quarters[j].title == quarters[i].title) ++j;
    char run[64];
    std::snprintf(run, sizeof run, "%s:%.2f(%.0f-%.0fHz) ", quarters[i].title.c_str(), (j - i) / 4.0,
                  quarters[i].hz, quarters[j - 1].hz);
    text += run;
    i = j;
  }
  return text;
}

double SecondsOf(const std::vector<Quarter>& quarters, const std::string& title) {
  double seconds = 0;
  for (const Quarter& q : quarters)
    if (q.title == title) seconds += 0.25;
  return seconds;
}

// Waits (bounded) until the device's file holds title `title` for at
// least `seconds`.
bool WaitForSound(const std::string& wav, const std::string& title, double seconds, int tries = 120) {
  for (int i = 0; i < tries; ++i) {
    if (fs::exists(wav) && SecondsOf(Quarters(wav), title) >= seconds) return true;
    Sleep(250);
  }
  return false;
}

void ClickAt(const XTopLevel& window, int x, int y) { apptest::Click(window.x + x, window.y + y); }

}  // namespace

TEST(TransportProgram, PlayPausesAndResumesNextMovesOnAndTheListPlaysOn) {  // keeps time
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert", "/usr/bin/python3"}));
  ASSERT_EQ(RunTool({"/usr/bin/python3", "-c", "import numpy"}).exitCode, 0) << "python3 has no numpy";
  const std::string home = apptest::FreshHome("program-transport");
  const std::string output = home + "/output.wav";
  const std::string area = "TransportProgramTest" + std::to_string(GetCurrentProcessId());
  auto start = [&](const std::string& audio, const std::string& args = "") {
    return apptest::StartProgram(apptest::ProgramEnvironment(home, area, {"SONVERA_AUDIO=" + audio}), args);
  };
  ASSERT_EQ(0u, apptest::RunAndClose(start("null"), home));

  // Three titles of an album, eight, six and six seconds long.
  const std::string folder = home + "/Music/Anna/Erstes";
  fs::create_directories(folder);
  const char* tones[3] = {"300-500", "1000", "2000-2400"};
  const char* lengths[3] = {"8", "6", "6"};
  const char* titles[3] = {"Erster", "Zweiter", "Dritter"};
  for (int i = 0; i < 3; ++i) {
    const std::string wav = home + "/t" + std::to_string(i) + ".wav";
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", lengths[i], "sine", tones[i],
                       "vol", "0.3"})
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(wav, folder + "/0" + std::to_string(i + 1) + ".mp3",
                                             {"--tt", titles[i], "--ta", "Anna", "--tl", "Erstes", "--tn",
                                              std::to_string(i + 1)}));
  }

  HANDLE process = start("file:" + output);
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(start("null", "-mediascan"), home + "/Music"));
  const bool listed =
      apptest::WaitForText(window.x + kRowX - 50, window.y + apptest::kFirstRowY + 2 * apptest::kRowHeight - 6, 60,
                           12, 240);
  apptest::Shot("transport-library.png");
  ASSERT_TRUE(listed) << "the library list did not show the three rows; see transport-library.png";
  Sleep(1000);

  // The first row chosen, then played by a double click.
  const int rowX = window.x + kRowX, rowY = window.y + apptest::kFirstRowY;
  apptest::Click(rowX, rowY);
  Sleep(500);
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(WaitForSound(output, "1", 1.5)) << "the double click played nothing: " << Runs(Quarters(output));

  // The console shows the playing title.
  const bool titled =
      apptest::WaitForText(window.x + kTitleX, window.y + kTitleY, kTitleWidth, kTitleHeight, 10);
  apptest::Shot("transport-console-title.png");
  EXPECT_TRUE(titled) << "the console shows no title while a title plays; see transport-console-title.png";

  // Play pauses, Play again goes on.
  ClickAt(window, kPlayX, kButtonY);
  Sleep(2500);
  apptest::Shot("transport-paused.png");
  ClickAt(window, kPlayX, kButtonY);
  Sleep(1500);
  // ">|" moves on to the second title; the third follows it.
  ClickAt(window, kNextX, kButtonY);
  const bool second = WaitForSound(output, "2", 5.0, 80);
  apptest::Shot("transport-next.png");
  const bool third = second && WaitForSound(output, "3", 2.0, 60);
  apptest::Shot("transport-third.png");
  // "Loop 1", then Stop and Play: the third title again from its beginning,
  // and once more after its end.
  ClickAt(window, kLoopX, kButtonY);
  Sleep(500);
  ClickAt(window, kStopX, kButtonY);
  Sleep(1500);
  const double before = SecondsOf(Quarters(output), "3");
  ClickAt(window, kPlayX, kButtonY);
  const bool repeated = third && WaitForSound(output, "3", before + 6.0 + 1.0, 80);
  apptest::Shot("transport-loop.png");
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  const std::vector<Quarter> heard = Quarters(output);
  const std::string runs = Runs(heard);
  std::printf("heard: %s\n", runs.c_str());
  // The first title: sounding, then a pause of about two and a half seconds,
  // then sounding on from the pitch where it stopped (a start from the
  // beginning would fall back to 300 Hz).
  size_t i = 0;
  while (i < heard.size() && heard[i].title != "1") ++i;
  size_t pauseAt = i;
  while (pauseAt < heard.size() && heard[pauseAt].title == "1") ++pauseAt;
  size_t resumeAt = pauseAt;
  while (resumeAt < heard.size() && heard[resumeAt].title == "-") ++resumeAt;
  ASSERT_LT(resumeAt, heard.size()) << runs;
  EXPECT_GE(heard[resumeAt].at - heard[pauseAt].at, 1.5) << "Play did not pause the title: " << runs;
  EXPECT_EQ(heard[resumeAt].title, "1") << "Play did not go on with the paused title: " << runs;
  EXPECT_GE(heard[resumeAt].hz, heard[pauseAt - 1].hz - 15) << "Play started the title again: " << runs;
  EXPECT_LT(SecondsOf(heard, "1"), 7.5) << "the first title was not left for the next one: " << runs;
  EXPECT_TRUE(second) << "\">|\" did not move on to the next title: " << runs;
  EXPECT_GE(SecondsOf(heard, "2"), 5.5) << "the second title did not play to its end: " << runs;
  EXPECT_TRUE(third) << "the list did not go on with the third title: " << runs;
  // The runs of the third title: before the stop, after Play from its
  // beginning's pitch, and repeated after its end.
  std::vector<size_t> starts;
  for (size_t k = 0; k < heard.size(); ++k)
    if (heard[k].title == "3" && (k == 0 || heard[k - 1].title != "3")) starts.push_back(k);
  ASSERT_GE(starts.size(), 2u) << "Stop and Play did not play the third title again: " << runs;
  EXPECT_LE(heard[starts[1]].hz, heard[starts[0]].hz + 40)
      << "Play after Stop went on where the title stopped instead of starting it: " << runs;
  EXPECT_TRUE(repeated) << "\"Loop 1\" did not play the title again after its end: " << runs;
  EXPECT_GE(starts.size(), 3u) << "\"Loop 1\" did not play the title again after its end: " << runs;
}
