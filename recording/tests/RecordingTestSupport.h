#pragma once
// What the recording tests share: the play engine on the null output with
// the capture engine on the input SONVERA_AUDIO_IN names and the recorder
// registered, driven by the sound layer's test clock; sox and soxi figures.

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/testing/SoundChecks.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/AudioBuffer.h"
#include "playback/PlayEngine.h"
#include "recording/AudioRecorder.h"
#include "recording/DSCaptureEngine.h"

namespace rectest {

using sonvera::testing::RunTool;

constexpr int kTick = 441;  // 10 ms of rendering a call

struct Host final : ICaptureEngineHost {
  int GetProfileIniInt(const wchar_t*, const wchar_t*, int) override { return 1; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  void StopPlayingSetups() override {}
};

// Collects the recordings whose files were finished.
// A file whose path ends in `holdAt` keeps the writer's thread in the sink
// until Release, as a slow library or announcement would.
struct Finished final : IRecordingFileSink {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::wstring> paths;
  std::vector<std::wstring> titles;
  std::vector<bool> shared;  // the make-public flag of each file
  std::wstring holdAt;
  bool holding = false;
  bool released = false;
  void RecordingFinished(const CFileInfo& record, bool makePublic) override {
    std::unique_lock<std::mutex> hold(mutex);
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath());
    paths.push_back(path);
    shared.push_back(makePublic);
    titles.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    changed.notify_all();
    if (!holdAt.empty() && path.size() >= holdAt.size() &&
        path.compare(path.size() - holdAt.size(), holdAt.size(), holdAt) == 0) {
      holding = true;
      changed.notify_all();
      changed.wait_for(hold, std::chrono::seconds(30), [&] { return released; });
    }
  }
  bool WaitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, limit, [&] { return holding; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(mutex);
    released = true;
    changed.notify_all();
  }
  bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, limit, [&] { return paths.size() >= count; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(mutex);
    return paths.size();
  }
};

inline std::string Dir() {
  const std::string dir = sonvera::testing::TestRoot() + "/recording-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline CFileInfo Record(const std::string& hostPath, const wchar_t* title) {
  CFileInfo r;
  r.SetPathText(sonvera::win32::HostToMappedPath(hostPath).c_str());
  r.SetTitle(title);
  r.SetArtist(L"Aufnahme");
  return r;
}

inline EncoderSettings Settings(int type) {
  EncoderSettings s{};
  CAudioEncoder::InitDefaultSettings(type, &s);
  return s;
}

inline double SoxiSeconds(const std::string& path) {
  auto r = RunTool({"soxi", "-D", path});
  return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1.0;
}
inline std::string Soxi(const std::string& option, const std::string& path) {
  auto r = RunTool({"soxi", option, path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
inline double StatOf(const std::string& text, const std::string& name) {
  std::smatch m;
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  if (!std::regex_search(text, m, re)) return NAN;
  return std::stod(m[1]);
}
inline double Stat(const std::string& path, const std::string& name, const std::vector<std::string>& effects = {}) {
  std::vector<std::string> argv{"sox", path, "-n"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  argv.push_back("stat");
  auto r = RunTool(argv);
  std::smatch m;
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  if (!std::regex_search(r.err, m, re)) return NAN;
  return std::stod(m[1]);
}

using sonvera::testing::LongestSilenceInsideSound;

// Seconds before the file's first sample of its first channel at 1 % of
// full scale or more (sox decodes it); -1 when sox fails or none is.
inline double LeadingSilence(const std::string& path) {
  const auto r =
      RunTool({"sox", path, "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-", "remix", "1"});
  if (r.exitCode != 0) return -1.0;
  const size_t count = r.out.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    int16_t sample = 0;
    std::memcpy(&sample, r.out.data() + 2 * i, 2);
    if (std::abs(int(sample)) >= 328) return double(i) / 44100.0;
  }
  return -1.0;
}

// Waits (at most 10 s) until the recorder's writer has written every block
// handed to it.
inline void WaitUntilWritten(CAudioRecorder& recorder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!recorder.IsDrained() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    // As the recording window does: only captured frames are recorded.
    recorder.SetInput(capture.get());
    engine.SetRecorderHook(&recorder);
    SetRecordingFileSink(&finished);
  }
  // Render calls that find nothing new in the ring, as when the output's
  // write-ahead is rendered right after a start.
  void RenderAhead(int calls) {
    for (int i = 0; i < calls; ++i) engine.RenderOffline(kTick * 4, false);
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
    for (int done = 0, call = 0; done < frames; done += kTick, ++call) {
      clock.Advance(kTick);
      engine.RenderOffline(kTick * 4, false);
      each();
      // The test renders far faster than real time: every second of input
      // it lets the writer catch up, so that a writer kept off the CPU does
      // not drop frames that it has seconds for in the program (unless the
      // test holds the writer on purpose).
      if (call % 100 == 99 && finished.holdAt.empty()) WaitUntilWritten(recorder);
    }
  }
  void Run(int frames) {
    Run(frames, [] {});
  }
  // Stops and goes on rendering, as the program's engine does, until
  // `files` files are finished (at most 20 s): the render calls after the
  // stop hand the last block to the writer, however late the input's frames
  // arrive under load.
  void StopAndWait(const CFileInfo& last, size_t files) {
    recorder.Stop(last);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      Run(kTick);
      done = finished.WaitFor(files, std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(done) << finished.Count() << " of " << files << " files finished";
  }

  sonvera::audio::TestClock clock;
  Host host;
  CPlayEngine engine{352800};
  std::unique_ptr<CDSCaptureEngine> capture;
  CAudioRecorder recorder;
  Finished finished;
};

}  // namespace rectest
