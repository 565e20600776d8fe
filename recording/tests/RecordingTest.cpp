// The capture engine and the recorder through the play engine, on the sound
// layer's WAV-file and silent inputs under a test clock: a sox-made tone is
// recorded into WAV and MP3 files, and soxi, `sox ... stat` and the files'
// count judge what came out.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/Encoders.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/AudioBuffer.h"
#include "playback/PlayEngine.h"
#include "recording/AudioRecorder.h"
#include "recording/DSCaptureEngine.h"

namespace {

using sonvera::testing::RunTool;

constexpr int kTick = 441;  // 10 ms of rendering a call

struct Host final : ICaptureEngineHost {
  int GetProfileIniInt(const wchar_t*, const wchar_t*, int) override { return 1; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  void StopPlayingSetups() override {}
};

// Collects the recordings whose files were finished.
struct Finished final : IRecordingFileSink {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::wstring> paths;
  void RecordingFinished(const CFileInfo& record, bool) override {
    std::lock_guard<std::mutex> hold(mutex);
    paths.push_back(static_cast<const wchar_t*>(record.GetPath()));
    changed.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::seconds(20), [&] { return paths.size() >= count; });
  }
};

std::string Dir() {
  const std::string dir = sonvera::testing::TestRoot() + "/recording-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

CFileInfo Record(const std::string& hostPath, const wchar_t* title) {
  CFileInfo r;
  r.SetPathText(sonvera::win32::HostToMappedPath(hostPath).c_str());
  r.SetTitle(title);
  r.SetArtist(L"Aufnahme");
  return r;
}

EncoderSettings Settings(int type) {
  EncoderSettings s{};
  CAudioEncoder::InitDefaultSettings(type, &s);
  return s;
}

double SoxiSeconds(const std::string& path) {
  auto r = RunTool({"soxi", "-D", path});
  return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1.0;
}
std::string Soxi(const std::string& option, const std::string& path) {
  auto r = RunTool({"soxi", option, path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
double StatOf(const std::string& text, const std::string& name) {
  std::smatch m;
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  if (!std::regex_search(text, m, re)) return NAN;
  return std::stod(m[1]);
}
double Stat(const std::string& path, const std::string& name, const std::vector<std::string>& effects = {}) {
  std::vector<std::string> argv{"sox", path, "-n"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  argv.push_back("stat");
  auto r = RunTool(argv);
  std::smatch m;
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  if (!std::regex_search(r.err, m, re)) return NAN;
  return std::stod(m[1]);
}

// The play engine on the null output, the capture engine on the input that
// SONVERA_AUDIO_IN names, the recorder registered with the engine; the test
// clock delivers the input as the engine renders.
class Session {
 public:
  explicit Session(const std::string& input) {
    setenv("SONVERA_AUDIO", "null", 1);
    setenv("SONVERA_AUDIO_IN", input.c_str(), 1);
    EXPECT_TRUE(engine.SetPlayUnitCount(1));
    EXPECT_TRUE(engine.OpenDevices());
    EXPECT_TRUE(engine.OpenOutput());
    capture = std::make_unique<CDSCaptureEngine>(&engine, engine.GetBufferBytes(), &host);
    EXPECT_TRUE(capture->IsInputEnabled());
    EXPECT_TRUE(capture->Open());
    EXPECT_TRUE(capture->StartCapture());
    engine.SetCapture(capture.get());
    recorder.SetPlayEngine(&engine);
    engine.SetRecorderHook(&recorder);
    SetRecordingFileSink(&finished);
  }
  ~Session() {
    engine.SetRecorderHook(nullptr);
    engine.SetCapture(nullptr);
    SetRecordingFileSink(nullptr);
    unsetenv("SONVERA_AUDIO_IN");
    unsetenv("SONVERA_AUDIO");
  }
  // `frames` frames of input through the engine, a render call every 10 ms
  // of audio; `each` runs after every call.
  template <class Each>
  void Run(int frames, Each each) {
    for (int done = 0; done < frames; done += kTick) {
      clock.Advance(kTick);
      engine.RenderOffline(kTick * 4, false);
      each();
    }
  }
  void Run(int frames) {
    Run(frames, [] {});
  }
  // Stops, lets the next render calls flush the last block, and waits until
  // `files` files are finished.
  void StopAndWait(const CFileInfo& last, size_t files) {
    recorder.Stop(last);
    Run(kTick * 3);
    EXPECT_TRUE(finished.WaitFor(files));
  }

  sonvera::audio::TestClock clock;
  Host host;
  CPlayEngine engine{352800};
  std::unique_ptr<CDSCaptureEngine> capture;
  CAudioRecorder recorder;
  Finished finished;
};

class RecordingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { conversion::RegisterEncoders(); }
  void SetUp() override { dir = Dir(); }
  std::string MakeInput(const std::vector<std::string>& soxEffects) {
    const std::string path = dir + "/input.wav";
    std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path};
    argv.insert(argv.end(), soxEffects.begin(), soxEffects.end());
    EXPECT_EQ(RunTool(argv).exitCode, 0);
    return "file:" + path;
  }
  std::string dir;
};

TEST_F(RecordingTest, TheToneOfTheFileInputIsRecordedIntoWavAndMp3) {
  struct Case {
    int type;
    const char* name;
    double lengthTolerance;
    double levelTolerance;
  } cases[] = {{eEncWave, "take.wav", 0.011, 0.002}, {eEncLame, "take.mp3", 0.08, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
    const std::string out = dir + "/" + c.name;
    const CFileInfo record = Record(out, L"Ton");
    s.recorder.Start(record, Settings(c.type));
    ASSERT_NE(s.recorder.GetEncoder(), nullptr);
    s.Run(44100 * 3);
    EXPECT_EQ(s.recorder.GetRecordedSeconds(), 3u);
    s.StopAndWait(record, 1);
    EXPECT_EQ(Soxi("-r", out), "44100");
    EXPECT_EQ(Soxi("-c", out), "2");
    EXPECT_NEAR(SoxiSeconds(out), 3.0, c.lengthTolerance);
    // The level and frequency sox finds in the input, past the encoder's
    // first frames.
    const std::string input = dir + "/input.wav";
    EXPECT_NEAR(Stat(out, "RMS     amplitude", {"trim", "0.2", "2.5"}), Stat(input, "RMS     amplitude"),
                c.levelTolerance);
    const double frequency = Stat(input, "Rough   frequency");
    EXPECT_NEAR(Stat(out, "Rough   frequency", {"trim", "0.2", "2.5"}), frequency, frequency * 0.02);
  }
}

TEST_F(RecordingTest, ACutAtEachPauseGivesOneFilePerPassage) {
  // Three passages of one second of tone, each followed by one second of
  // digital silence; the cut falls half a second into each pause.
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "1", "sine", "440",
                     "vol", "0.5", "pad", "0", "1", "repeat", "2"}).exitCode, 0);
  Session s("file:" + path);
  const EncoderSettings wav = Settings(eEncWave);
  std::vector<std::string> files{dir + "/part1.wav"};
  CFileInfo current = Record(files.back(), L"Teil 1");
  s.recorder.Start(current, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  for (int passage = 0; passage < 3; ++passage) {
    s.Run(44100);
    if (passage < 2) {
      files.push_back(dir + "/part" + std::to_string(passage + 2) + ".wav");
      const CFileInfo next = Record(files.back(), L"Teil");
      s.recorder.SetNextFile(next, wav, current, 0);
      ASSERT_TRUE(s.recorder.SetCutAfter(44100 / 2));
      current = next;
    }
    s.Run(44100);
  }
  s.StopAndWait(current, 3);
  ASSERT_EQ(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    // Every file holds exactly one passage of tone at the input's level.
    const std::vector<std::string> tone = i == 0 ? std::vector<std::string>{"trim", "0.05", "0.9"}
                                                 : std::vector<std::string>{"trim", "0.55", "0.9"};
    EXPECT_NEAR(Stat(files[i], "RMS     amplitude", tone), 0.354, 0.002);
    const std::vector<std::string> before = {"trim", "0", "0.45"};
    if (i > 0) {
      EXPECT_EQ(Stat(files[i], "Maximum amplitude", before), 0.0);
    }
  }
  // Every recorded frame is in exactly one file.
  const double total = SoxiSeconds(files[0]) + SoxiSeconds(files[1]) + SoxiSeconds(files[2]);
  EXPECT_NEAR(total, 6.0, 0.011);
  EXPECT_NEAR(SoxiSeconds(files[0]), 1.5, 0.011);
  EXPECT_NEAR(SoxiSeconds(files[1]), 2.0, 0.011);
}

TEST_F(RecordingTest, ThePauseDetectorCutsOneFilePerPassage) {
  // Three passages of two seconds of tone with pauses of 2.5 s of room
  // noise (-66 dB) between them.
  const std::string path = dir + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/tone.wav", "synth", "2", "sine",
                     "440", "vol", "0.5"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/gap.wav", "synth", "2.5",
                     "whitenoise", "vol", "0.0005"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", dir + "/tone.wav", dir + "/gap.wav", dir + "/tone.wav", dir + "/gap.wav",
                     dir + "/tone.wav", dir + "/gap.wav", path}).exitCode, 0);
  Session s("file:" + path);
  s.recorder.SetPauseDetection(1);
  const EncoderSettings wav = Settings(eEncWave);
  std::vector<std::string> files{dir + "/take1.wav"};
  CFileInfo current = Record(files.back(), L"Teil 1");
  s.recorder.Start(current, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  int cuts = 0;
  bool named = false;
  // As the dialog does: the next file is named when a pause is coming.
  s.Run(44100 * 11, [&] {
    if (s.recorder.TakePauseComing() && !named) {
      files.push_back(dir + "/take" + std::to_string(files.size() + 1) + ".wav");
      const CFileInfo next = Record(files.back(), L"Teil");
      s.recorder.SetNextFile(next, wav, current, 0);
      current = next;
      named = true;
    }
    if (s.recorder.TakeSplitNotice()) {
      ++cuts;
      named = false;
    }
  });
  EXPECT_EQ(cuts, 2);
  s.StopAndWait(current, 3);
  ASSERT_EQ(files.size(), 3u);
  double total = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const double seconds = SoxiSeconds(f);
    total += seconds;
    // Every file holds one passage: two seconds above the noise.
    const auto loud = RunTool({"sox", f, "-n", "silence", "1", "0.01", "1%", "-1", "0.01", "1%", "stat"});
    EXPECT_NEAR(StatOf(loud.err, "Length \\(seconds\\)"), 2.0, 0.05);
  }
  EXPECT_NEAR(total, 11.0, 0.011);
}

TEST_F(RecordingTest, TheSilentInputRecordsDigitalSilence) {
  Session s("null");
  const std::string out = dir + "/silence.wav";
  const CFileInfo record = Record(out, L"Stille");
  s.recorder.Start(record, Settings(eEncWave));
  s.Run(44100);
  s.StopAndWait(record, 1);
  EXPECT_NEAR(SoxiSeconds(out), 1.0, 0.011);
  EXPECT_EQ(Stat(out, "Maximum amplitude"), 0.0);
  EXPECT_EQ(Stat(out, "Minimum amplitude"), 0.0);
}

TEST_F(RecordingTest, ACutOntoTheFileBeingWrittenKeepsTheFile) {
  Session s(MakeInput({"synth", "4", "sine", "440", "vol", "0.5"}));
  s.recorder.SetMarkerMode(1);
  const std::string out = dir + "/marked.wav";
  const CFileInfo record = Record(out, L"Markiert");
  const EncoderSettings wav = Settings(eEncWave);
  s.recorder.Start(record, wav);
  s.Run(44100);
  // A marker: the next file is the same file.
  s.recorder.SetNextFile(record, wav, record, 0);
  ASSERT_TRUE(s.recorder.SetCutAfter(1000));
  s.Run(44100);
  s.StopAndWait(record, 1);
  // The file holds the whole recording, not only what followed the cut.
  EXPECT_NEAR(SoxiSeconds(out), 2.0, 0.011);
  std::lock_guard<std::mutex> hold(s.finished.mutex);
  EXPECT_EQ(s.finished.paths.size(), 1u);
}

TEST_F(RecordingTest, ACutWhileIdleIsRefused) {
  CAudioRecorder recorder;
  EXPECT_FALSE(recorder.SetCutAfter(100));
}

}  // namespace
