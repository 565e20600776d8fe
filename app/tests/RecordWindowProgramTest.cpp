// The recording window in the running program under Xvfb: the console's
// "Rec" shows the window "Aufnahme" and starts recording the WAV-file input
// (a 440 Hz sox tone) into today's default name in the user's music folder;
// the window's "stopp" ends the file after about three seconds. soxi and
// sox judge the file, isql-fb finds its library row once the program ended.
// A second run with the stored encoder type set to WAV: "Opt." shows the
// window, its "Record" records a WAV file under the same default name, while
// the console shows the recording on "Rec" and in its status line. A
// third run types the WAV's name: Record asks before it is overwritten, and
// "Abbrechen" leaves it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/SoundChecks.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

// The console's "Rec" from the main window's top left corner.
constexpr int kRecX = 280, kRecY = 640;
// The console's "Opt." from the main window's top left corner.
constexpr int kOptX = 320, kOptY = 640;
// The recording window's "stopp" and "Record" from its top left corner.
constexpr int kStopX = 169, kStopY = 198, kRecordX = 266;
// Its file-name field.
constexpr int kNameX = 164, kNameY = 90;
// The console's status line beside "<P" "P>", from the main window's top left
// corner.
constexpr int kStatusX = 790, kStatusY = 630, kStatusWidth = 120, kStatusHeight = 22;

// The mean brightness (0 to 1) of a part of a screen shot, by ImageMagick.
double MeanOf(const std::string& png, int x, int y, int width, int height) {
  const auto r = RunTool({"convert", png, "-crop",
                          std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                              std::to_string(y),
                          "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
  return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1.0;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SoxiValue(const std::string& option, const std::string& path) {
  std::string out = RunTool({"soxi", option, path}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

double StatValue(const std::string& path, const std::string& name, const std::vector<std::string>& effects = {}) {
  std::vector<std::string> argv{"sox", path, "-n"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  argv.push_back("stat");
  const auto r = RunTool(argv);
  std::smatch m;
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  return std::regex_search(r.err, m, re) ? std::stod(m[1]) : -1.0;
}

// Seconds before the first sample of the file's first channel at 1 % of
// full scale or more, as sox decodes it; -1 when there is none.
double LeadingSilence(const std::string& path) {
  const auto r = RunTool({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-", "remix", "1"});
  if (r.exitCode != 0) return -1.0;
  for (size_t i = 0; i + 1 < r.out.size(); i += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, r.out.data() + i, 2);
    if (std::abs(int(sample)) >= 328) return double(i / 2) / 44100.0;
  }
  return -1.0;
}

// The recordings in the folder: files whose names begin with "Aufnahme_".
std::vector<fs::path> Recordings(const std::string& folder) {
  std::vector<fs::path> found;
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().rfind("Aufnahme_", 0) == 0)
      found.push_back(entry.path());
  return found;
}

}  // namespace

TEST(RecordWindowProgram, RecShowsTheWindowWhichRecordsTheInputIntoALibraryFile) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "soxi", "isql-fb", "import", "xdotool"}));
  const std::string home = apptest::FreshHome("program-recordwindow");
  const std::string input = home + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "30", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "RecordWindowProgramTest" + std::to_string(GetCurrentProcessId()),
      {"SONVERA_AUDIO=null", "SONVERA_AUDIO_IN=file:" + input}));
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));

  apptest::Click(main.x + kRecX, main.y + kRecY);
  XTopLevel window;
  const bool shown = apptest::WaitForTopLevel("Aufnahme", true, 15, 0, &window);
  apptest::Shot("recordwindow-recording.png");
  EXPECT_TRUE(shown) << "Rec showed no recording window";
  if (shown) {
    Sleep(3000);
    apptest::Click(window.x + kStopX, window.y + kStopY);
    Sleep(1500);
    apptest::Shot("recordwindow-stopped.png");
  }
  sonvera::testing::XRequestClose(main.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  ASSERT_TRUE(shown);

  const std::vector<fs::path> files = Recordings(home + "/Music");
  ASSERT_EQ(files.size(), 1u) << "one recording in " << home << "/Music";
  const std::string file = files[0].string();
  EXPECT_EQ(files[0].extension(), ".mp3") << file;
  EXPECT_EQ(SoxiValue("-r", file), "44100");
  EXPECT_EQ(SoxiValue("-c", file), "2");
  const double seconds = std::atof(SoxiValue("-D", file).c_str());
  // Three seconds between the clicks, and the time the clicks take.
  EXPECT_GT(seconds, 2.5) << file;
  EXPECT_LT(seconds, 7.0) << file;
  // The tone as sox sees the input itself: its frequency and its level.
  const auto inputStat = [&](const std::string& name) { return StatValue(input, name, {"trim", "0", "1"}); };
  EXPECT_NEAR(StatValue(file, "Rough   frequency"), inputStat("Rough   frequency"), 15.0) << file;
  EXPECT_NEAR(StatValue(file, "Maximum amplitude"), inputStat("Maximum amplitude"), 0.05) << file;
  // Once the tone begins it goes on without stretches of silence.
  EXPECT_LT(sonvera::testing::LongestSilenceInsideSound(file), 0.005) << file;
  EXPECT_EQ(apptest::LibraryRows(home, {files[0].filename().string()}), 1) << "the recording is no library row";

  ASSERT_NO_FATAL_FAILURE(apptest::SetUserIniValue(home, "LastRecordingSession", "EncoderType", "1"));
  process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "RecordWindowProgramTest" + std::to_string(GetCurrentProcessId()),
      {"SONVERA_AUDIO=null", "SONVERA_AUDIO_IN=file:" + input}));
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  apptest::Click(main.x + kOptX, main.y + kOptY);
  const bool again = apptest::WaitForTopLevel("Aufnahme", true, 15, 0, &window);
  EXPECT_TRUE(again) << "Opt. showed no recording window";
  if (again) {
    Sleep(1000);
    apptest::Shot("recordwindow-wav-idle.png");
    apptest::Click(window.x + kRecordX, window.y + kStopY);
    Sleep(3000);
    apptest::Shot("recordwindow-wav.png");
    apptest::Click(window.x + kStopX, window.y + kStopY);
    Sleep(1500);
    apptest::Shot("recordwindow-wav-stopped.png");
    // The console follows the window's recording: "Rec" lit and "Aufnahme
    // läuft..." while it records, both gone after "stopp".
    const auto shot = [](const char* name) { return sonvera::testing::ScreenshotPath(name); };
    const auto status = [&](const char* name) {
      return sonvera::testing::ReadPictureText(shot(name), main.x + kStatusX, main.y + kStatusY, kStatusWidth,
                                               kStatusHeight, {7, 300});
    };
    const auto rec = [&](const char* name) { return MeanOf(shot(name), main.x + kRecX - 20, main.y + kRecY - 12, 40, 24); };
    const auto running = status("recordwindow-wav.png");
    ASSERT_TRUE(running.ok) << running.error;
    EXPECT_TRUE(sonvera::testing::TextShows(running.text, "Aufnahme läuft")) << running.text;
    EXPECT_FALSE(sonvera::testing::TextShows(status("recordwindow-wav-stopped.png").text, "Aufnahme läuft"));
    EXPECT_FALSE(sonvera::testing::TextShows(status("recordwindow-wav-idle.png").text, "Aufnahme läuft"));
    // Checked, "Rec" shows the skin's pressed face (darker than the idle one).
    EXPECT_GT(std::abs(rec("recordwindow-wav.png") - rec("recordwindow-wav-idle.png")), 0.05)
        << "Rec not checked while recording";
    EXPECT_NEAR(rec("recordwindow-wav-stopped.png"), rec("recordwindow-wav-idle.png"), 0.02)
        << "Rec still checked after stopp";
  }
  sonvera::testing::XRequestClose(main.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  ASSERT_TRUE(again);
  const fs::path wav = files[0].parent_path() / (files[0].stem().string() + ".wav");
  ASSERT_TRUE(fs::exists(wav)) << wav << " was not recorded";
  EXPECT_EQ(SoxiValue("-t", wav.string()), "wav");
  EXPECT_EQ(SoxiValue("-r", wav.string()), "44100");
  EXPECT_EQ(SoxiValue("-c", wav.string()), "2");
  EXPECT_EQ(SoxiValue("-b", wav.string()), "16");
  const double wavSeconds = std::atof(SoxiValue("-D", wav.string()).c_str());
  EXPECT_GT(wavSeconds, 2.5);
  EXPECT_LT(wavSeconds, 7.0);
  EXPECT_NEAR(StatValue(wav.string(), "Rough   frequency"), inputStat("Rough   frequency"), 15.0);
  EXPECT_NEAR(StatValue(wav.string(), "Maximum amplitude"), inputStat("Maximum amplitude"), 0.01);
  EXPECT_LT(sonvera::testing::LongestSilenceInsideSound(wav.string()), 0.005) << wav;
  // The tone from the file's first frames: the engine's calls before the
  // input's first captured frame are not recorded.
  EXPECT_LT(LeadingSilence(wav.string()), 0.005) << wav;
  EXPECT_EQ(apptest::LibraryRows(home, {wav.filename().string()}), 1) << "the WAV recording is no library row";

  // A third run: the WAV's name typed over the next default name, Record
  // asks first; "Abbrechen" (the focused button, taken by the space bar)
  // leaves the file as it was and records nothing.
  const std::string before = FileBytes(wav.string());
  ASSERT_FALSE(before.empty());
  process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "RecordWindowProgramTest" + std::to_string(GetCurrentProcessId()),
      {"SONVERA_AUDIO=null", "SONVERA_AUDIO_IN=file:" + input}));
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  apptest::Click(main.x + kOptX, main.y + kOptY);
  const bool third = apptest::WaitForTopLevel("Aufnahme", true, 15, 0, &window);
  EXPECT_TRUE(third) << "Opt. showed no recording window";
  if (third) {
    Sleep(1000);
    apptest::TypeIntoField(window.x + kNameX, window.y + kNameY, wav.filename().string());
    apptest::Click(window.x + kRecordX, window.y + kStopY);
    Sleep(2000);
    apptest::Shot("recordwindow-overwrite-question.png");
    RunTool({"xdotool", "key", "space"});
    Sleep(2000);
    apptest::Shot("recordwindow-overwrite-cancelled.png");
    apptest::Click(window.x + kStopX, window.y + kStopY);
    Sleep(1000);
  }
  sonvera::testing::XRequestClose(main.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  ASSERT_TRUE(third);
  EXPECT_EQ(Recordings(home + "/Music").size(), 2u);
  EXPECT_TRUE(FileBytes(wav.string()) == before) << wav << " was written again";
}
