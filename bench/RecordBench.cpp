// Recording the WAV-file input into a WAV file against sox copying the same
// input: the capture engine fills the play engine's input slot, the play
// engine renders it offline under the sound layer's test clock (as fast as
// it goes, not in real time) and the recorder writes it through its thread;
// the time runs until the file is finished. sox's time includes its start.
//
// Run: build/bin/bench_record [--seconds N] [--runs N]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/BenchTools.h"
#include "conversion/Encoders.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/PlayEngine.h"
#include "recording/AudioRecorder.h"
#include "recording/DSCaptureEngine.h"

namespace {

struct Host final : ICaptureEngineHost {
  int GetProfileIniInt(const wchar_t*, const wchar_t*, int) override { return 1; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  void StopPlayingSetups() override {}
};

struct Finished final : IRecordingFileSink {
  std::atomic<int> files{0};
  void RecordingFinished(const CFileInfo&, bool) override { ++files; }
};

// One recording of `frames` frames of the input into `out`; seconds, or -1.
double RecordOnce(const std::string& input, const std::string& out, int frames) {
  setenv("SONVERA_AUDIO", "null", 1);
  setenv("SONVERA_AUDIO_IN", ("file:" + input).c_str(), 1);
  sonvera::audio::TestClock clock;
  Host host;
  Finished finished;
  SetRecordingFileSink(&finished);
  CPlayEngine engine(352800);
  if (!engine.SetPlayUnitCount(1) || !engine.OpenDevices() || !engine.OpenOutput()) return -1;
  CDSCaptureEngine capture(&engine, engine.GetBufferBytes(), &host);
  if (!capture.Open() || !capture.StartCapture()) return -1;
  engine.SetCapture(&capture);
  double seconds = -1;
  {
    CAudioRecorder recorder;
    engine.SetRecorderHook(&recorder);
    CFileInfo record;
    record.SetPathText(sonvera::win32::HostToMappedPath(out).c_str());
    EncoderSettings wav{};
    CAudioEncoder::InitDefaultSettings(eEncWave, &wav);
    const auto start = bench::Clock::now();
    recorder.Start(record, wav);
    if (recorder.GetEncoder() != nullptr) {
      constexpr int kTick = 1024;  // a render call of the clock thread's size
      for (int done = 0; done < frames; done += kTick) {
        clock.Advance(kTick);
        engine.RenderOffline(kTick * 4, false);
      }
      recorder.Stop(record);
      clock.Advance(kTick);
      engine.RenderOffline(kTick * 4, false);
      for (int i = 0; i < 20000 && finished.files == 0; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (finished.files > 0) seconds = bench::Seconds(bench::Clock::now() - start);
    }
    engine.SetRecorderHook(nullptr);
  }
  engine.SetCapture(nullptr);
  SetRecordingFileSink(nullptr);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = bench::IntOption(argc, argv, "--seconds", 60);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  // The file input keeps about ten minutes of its file.
  const int length = std::min(seconds, 540);
  const std::string dir = bench::MakeTempFolder("bench_record");
  if (dir.empty()) return 1;
  const std::string input = dir + "/input.wav", copy = dir + "/copy.wav", out = dir + "/recorded.wav";
  if (bench::RunTimed({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", std::to_string(length),
                       "sine", "440", "vol", "0.5"}) < 0) {
    std::fprintf(stderr, "sox could not make the input\n");
    return 1;
  }
  conversion::RegisterEncoders();
  double ours = -1;
  for (int i = 0; i < runs; ++i) {
    const double t = RecordOnce(input, out, length * 44100);
    if (t >= 0 && (ours < 0 || t < ours)) ours = t;
  }
  const double sox = bench::BestOfRuns({"sox", input, copy}, runs);
  std::printf("record %d s of the WAV-file input to WAV: ours %.3f s, sox copying the input %.3f s, ratio %.2f\n",
              length, ours, sox, sox > 0 && ours > 0 ? ours / sox : 0.0);
  std::filesystem::remove_all(dir);
  return ours > 0 && sox > 0 ? 0 : 1;
}
