// The audio blocks over a minute of stereo audio, as real-time factors
// (seconds of audio per second of work), beside sox doing the same job in the
// same run:
//   to float   16-bit frames into a float buffer (CopyFrom), against
//              `sox ... -e floating-point`;
//   to 16-bit  the float frames back (CopyFrom), against `sox ... -e signed`;
//   mix        one buffer added into another at a gain (MixFrom), against
//              `sox -m`;
//   gain       a constant gain (ApplyGain), against `sox ... vol 0.5`;
//   resample   44.1 kHz to 48 kHz through the linear resampler
//              (ResampleFrom), against `sox ... rate -q` and `rate`.
// The program works in blocks of 1024 frames, as the engine does per tick;
// each figure is the best of a few runs. The tools' times include their start
// and their reading and writing of raw files (written to /dev/null).
//
// Run: build/bin/bench_audiocore [--seconds N] [--runs N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "playback/AudioBuffer.h"
#include "playback/Resampler.h"

namespace {

using bench::Clock;
using bench::ReadAll;
using bench::RunTimed;
using bench::Seconds;

double Best(int runs, const std::function<void()>& job) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    job();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

double BestTool(int runs, const std::vector<std::string>& args) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const double t = RunTimed(args);
    if (t < 0) return -1;
    best = std::min(best, t);
  }
  return best;
}

void Line(const char* what, double audio, double ours, const char* tool, double theirs) {
  std::printf("%-10s ours %8.1fx real time (%7.4f s)   %-18s %8.1fx (%7.4f s)\n", what, audio / ours, ours, tool,
              theirs > 0 ? audio / theirs : 0.0, theirs);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/bench_audiocore.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string a16 = dir + "/a.raw", b16 = dir + "/b.raw", aF = dir + "/a.f32";
  const std::string secs = std::to_string(seconds);
  if (RunTimed({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", a16, "synth", secs,
                "sine", "440", "vol", "0.5"}) < 0 ||
      RunTimed({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", b16, "synth", secs,
                "sine", "1000", "vol", "0.3"}) < 0 ||
      RunTimed({"sox", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", a16, "-e",
                "floating-point", "-b", "32", "-t", "raw", aF}) < 0) {
    std::fprintf(stderr, "sox is needed\n");
    return 1;
  }
  const std::vector<std::string> raw16 = {"-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw"};
  const std::vector<std::string> rawF = {"-r", "44100", "-c", "2", "-b", "32", "-e", "floating-point", "-t", "raw"};
  auto sox = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "sox");
    return args;
  };
  auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  const auto bytesA = ReadAll(a16), bytesB = ReadAll(b16);
  const uint32_t frames = uint32_t(bytesA.size() / 4);
  const double audio = frames / 44100.0;
  CAudioBuffer src16, other16, float1, back16, out48;
  if (!src16.Allocate(frames, 0) || !other16.Allocate(frames, 0) || !float1.Allocate(frames, 1) ||
      !back16.Allocate(frames, 0) || !out48.Allocate(uint32_t(frames * 48000.0 / 44100.0) + 2048, 0)) {
    std::fprintf(stderr, "no memory\n");
    return 1;
  }
  std::memcpy(src16.GetFramePointer(0), bytesA.data(), size_t(frames) * 4);
  std::memcpy(other16.GetFramePointer(0), bytesB.data(), size_t(frames) * 4);
  constexpr int kBlock = 1024;

  std::printf("audio blocks over %d s of 44.1 kHz stereo, %d runs, blocks of %d frames\n", seconds, runs, kBlock);

  const double toFloat = Best(runs, [&] {
    for (uint32_t at = 0; at < frames; at += kBlock)
      float1.CopyFrom(int(at), &src16, int(at), int(std::min<uint32_t>(kBlock, frames - at)));
  });
  Line("to float", audio, toFloat, "sox -e float",
       BestTool(runs, cat(cat(sox(raw16), {a16}), cat({"-e", "floating-point", "-b", "32", "-t", "raw"}, {"/dev/null"}))));

  const double to16 = Best(runs, [&] {
    for (uint32_t at = 0; at < frames; at += kBlock)
      back16.CopyFrom(int(at), &float1, int(at), int(std::min<uint32_t>(kBlock, frames - at)));
  });
  Line("to 16-bit", audio, to16, "sox -e signed",
       BestTool(runs, cat(cat(sox(rawF), {aF}), {"-e", "signed", "-b", "16", "-t", "raw", "/dev/null"})));

  const double mix = Best(runs, [&] {
    for (uint32_t at = 0; at < frames; at += kBlock)
      back16.MixFrom(&other16, int(at), int(at), int(std::min<uint32_t>(kBlock, frames - at)), 0x6000, 0, 0, 0);
  });
  Line("mix", audio, mix, "sox -m",
       BestTool(runs, cat(cat(cat(cat({"sox", "-m"}, raw16), {a16}), raw16), cat({b16}, cat(raw16, {"/dev/null"})))));

  const double gain = Best(runs, [&] {
    for (uint32_t at = 0; at < frames; at += kBlock)
      back16.ApplyGain(int(at), int(std::min<uint32_t>(kBlock, frames - at)), 0.5f);
  });
  Line("gain", audio, gain, "sox vol 0.5",
       BestTool(runs, cat(cat(sox(raw16), {a16}), cat(raw16, {"/dev/null", "vol", "0.5"}))));

  const double ratio = 44100.0 / 48000.0;
  const uint32_t outFrames = uint32_t(frames / ratio) - 2;
  const double resample = Best(runs, [&] {
    src16.ResetResampler();
    src16.GetResamplerState()->source = static_cast<const int16_t*>(src16.GetFramePointer(0));
    uint32_t consumed = 0;
    for (uint32_t at = 0; at + kBlock <= outFrames; at += kBlock)
      consumed += uint32_t(out48.ResampleFrom(&src16, int(consumed), int(at), kBlock, ratio));
  });
  const auto rateArgs = cat(cat(sox(raw16), {a16}), {"-r", "48000", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw",
                                                     "/dev/null", "rate"});
  Line("resample", audio, resample, "sox rate -q", BestTool(runs, cat(rateArgs, {"-q"})));
  Line("", audio, resample, "sox rate", BestTool(runs, rateArgs));

  std::filesystem::remove_all(dir);
  return 0;
}
