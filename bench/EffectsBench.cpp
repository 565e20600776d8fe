// The effect chain over a minute of stereo audio, as a real-time factor
// (seconds of audio per second of work), beside sox doing the same job in
// the same run: a chain of the volume effect and the graphic equaliser on
// preset "Rock" with "dbScale" 1.6 (float stereo, blocks of 1024 frames,
// through Calc as the master effect runs it), against
// `sox ... vol 0.8 bass ... equalizer ... treble ...` with the same bands.
// The volume effect only holds its setting, so our chain spends its time in
// the equaliser and the block buffering; sox applies its gain. Each figure
// is the best of a few runs; sox's time includes its start and its reading
// and writing of raw files (written to /dev/null).
//
// Run: build/bin/bench_effects [--seconds N] [--runs N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "effects/AudioEffect.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"

namespace {

using bench::Clock;
using bench::RunTimed;
using bench::Seconds;

}  // namespace

int main(int argc, char** argv) {
  const int seconds = bench::IntOption(argc, argv, "--seconds", 60);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  const std::string dir = bench::MakeTempFolder("bench_effects");
  if (dir.empty()) return 1;
  const std::string input = dir + "/in.f32";
  const std::vector<std::string> rawF = {"-r", "44100", "-c", "2", "-b", "32", "-e", "floating-point", "-t", "raw"};
  std::vector<std::string> make = {"sox", "-n"};
  make.insert(make.end(), rawF.begin(), rawF.end());
  make.insert(make.end(), {input, "synth", std::to_string(seconds), "pinknoise", "vol", "0.3"});
  if (RunTimed(make) < 0) {
    std::fprintf(stderr, "sox is needed\n");
    return 1;
  }
  std::vector<float> source = bench::ReadFloats(input);
  // Float samples of the engine are at 16-bit scale.
  for (float& x : source) x *= 32767.0f;
  const double audio = double(source.size() / 2) / 44100.0;

  constexpr float kScale = 1.6f;
  const int ids[] = {192, 101};
  CAudioEffect* chain = CreateEffectChain(ids, 2, nullptr);
  auto* members = static_cast<CAudioEffChain*>(chain);
  CAudioEffect* volume = members->GetAt(0);
  CAudioEffect* eq = members->GetAt(1);
  volume->SetParamValueById(2, 0.8f, true);
  volume->SetParamValueById(3, 0.8f, true);
  eq->SetEnabled(true, 0, false);
  eq->ApplyPreset(2);  // "Rock"
  eq->SetParamValueById(10, kScale, true);

  constexpr int kBlock = 1024;
  int fillContext[4] = {};
  std::vector<float> work(source.size());
  double ours = 1e9;
  for (int r = 0; r < runs; ++r) {
    work = source;
    AudioPlayFormat format;
    format.mode = kPlayModeDelayed;
    format.sampleRate = 44100;
    chain->GlobalPlayStart(&format);
    chain->SetInfo(4, 7);
    chain->SetInfo(5, 7);
    chain->LocalPlayStart(0);
    const auto start = Clock::now();
    for (size_t at = 0; at < work.size(); at += size_t(kBlock) * 2) {
      EffectCalcRequest request{work.data() + at, int(std::min(size_t(kBlock) * 2, work.size() - at) * 4), -1,
                                fillContext, nullptr};
      chain->Calc(request);
    }
    ours = std::min(ours, Seconds(Clock::now() - start));
    chain->GlobalPlayStop();
  }

  // The same bands for sox: shelves as bass and treble, the peaks as
  // equalizer bands of quality 1.
  const float centres[] = {60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000};
  std::vector<std::string> sox = {"sox"};
  sox.insert(sox.end(), rawF.begin(), rawF.end());
  sox.push_back(input);
  sox.insert(sox.end(), rawF.begin(), rawF.end());
  sox.insert(sox.end(), {"/dev/null", "vol", "0.8"});
  for (int b = 0; b < 10; ++b) {
    const float gain = eq->GetParamValueById(b) * kScale;
    if (gain == 0) continue;
    char g[32], f[32];
    std::snprintf(g, sizeof g, "%.3f", gain);
    std::snprintf(f, sizeof f, "%.0f", centres[b]);
    if (b == 0)
      sox.insert(sox.end(), {"bass", g, f});
    else if (b == 9)
      sox.insert(sox.end(), {"treble", g, f});
    else
      sox.insert(sox.end(), {"equalizer", f, "1q", g});
  }
  double theirs = 1e9;
  for (int r = 0; r < runs; ++r) {
    const double t = RunTimed(sox);
    if (t < 0) {
      theirs = -1;
      break;
    }
    theirs = std::min(theirs, t);
  }
  chain->Release();
  std::remove(input.c_str());
  rmdir(dir.c_str());

  std::printf("volume + graphic equaliser over %d s of 44.1 kHz float stereo, %d runs, blocks of %d frames\n",
              seconds, runs, kBlock);
  std::printf("chain      ours %8.1fx real time (%7.4f s)   sox vol+equalizer %8.1fx (%7.4f s)\n", audio / ours, ours,
              theirs > 0 ? audio / theirs : 0.0, theirs);
  return 0;
}
