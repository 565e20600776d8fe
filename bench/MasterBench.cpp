// The master effect chain's block processing over a minute of stereo
// audio, as a real-time factor (seconds of audio per second of work),
// beside sox doing the same kind of job on the same signal in the same run:
// the echo alone ("Normal": 0.6, half a second, recirculating) against
// `sox ... echos`, the engine reverb alone ("vox: large hall") against
// `sox ... reverb`, and both together. Ours runs the whole master chain as
// the engine does (blocks of 1102 frames of float stereo, every member
// switched by its audibility); sox's time includes its start and its
// reading and writing of raw files (written to /dev/null). Each figure is
// the best of a few runs.
//
// Run: build/bin/bench_master [--seconds N] [--runs N]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "effects/AudioEffect.h"
#include "effects/MasterEffect.h"

namespace {

using bench::Clock;
using bench::RunTimed;
using bench::Seconds;

int Control(CAudioEffect* chain, int control, int command, float value) {
  EffectControlRequest r;
  r.chain = chain;
  r.controlId = control;
  r.command = command;
  r.value = value;
  return ControlEffect(&r);
}

// The best time of `runs` passes of the source through a fresh master
// chain with the given echo and reverb presets (-1: off).
double TimeChain(const std::vector<float>& source, int echoPreset, int reverbPreset, int runs) {
  constexpr int kBlock = 1102;
  double best = 1e9;
  std::vector<float> work;
  for (int r = 0; r < runs; ++r) {
    CAudioEffect* chain = nullptr;
    BuildMasterChain(&chain);
    if (echoPreset >= 0) Control(chain, 18, 7, float(echoPreset));
    if (reverbPreset >= 0) Control(chain, 15, 7, float(reverbPreset));
    work = source;
    // The first block starts the members; it is not timed.
    ProcessMasterBlock(chain, work.data(), kBlock);
    const auto start = Clock::now();
    for (size_t at = size_t(kBlock) * 2; at < work.size(); at += size_t(kBlock) * 2)
      ProcessMasterBlock(chain, work.data() + at, int(std::min(size_t(kBlock) * 2, work.size() - at) / 2));
    best = std::min(best, Seconds(Clock::now() - start));
    chain->Release();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = bench::IntOption(argc, argv, "--seconds", 60);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  const std::string dir = bench::MakeTempFolder("bench_master");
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
  const std::vector<float> source = bench::ReadFloats(input);
  const double audio = double(source.size() / 2) / 44100.0;

  const auto sox = [&](std::vector<std::string> effect) {
    std::vector<std::string> args = {"sox"};
    args.insert(args.end(), rawF.begin(), rawF.end());
    args.push_back(input);
    args.insert(args.end(), rawF.begin(), rawF.end());
    args.push_back("/dev/null");
    args.insert(args.end(), effect.begin(), effect.end());
    return bench::BestOfRuns(args, runs);
  };
  // sox's echos: decays 0.6, 0.36, ... at multiples of 500 ms.
  const std::vector<std::string> echos = {"echos", "1", "1", "500", "0.6", "1000", "0.36", "1500", "0.216",
                                          "2000", "0.13", "2500", "0.078"};
  const std::vector<std::string> reverb = {"reverb", "50", "50", "95"};
  std::vector<std::string> both = echos;
  both.insert(both.end(), reverb.begin(), reverb.end());

  struct Row {
    const char* name;
    int echo, reverb;
    std::vector<std::string> sox;
  } rows[] = {
      {"echo \"Normal\"", 4, -1, echos},
      {"reverb \"vox: large hall\"", -1, 9, reverb},
      {"echo + reverb", 4, 9, both},
      {"all off (bypass)", -1, -1, {"vol", "1"}},
  };
  std::printf("master chain over %d s of 44.1 kHz float stereo, %d runs, blocks of 1102 frames\n", seconds, runs);
  for (const Row& row : rows) {
    const double ours = TimeChain(source, row.echo, row.reverb, runs);
    const double theirs = sox(row.sox);
    std::printf("%-28s ours %8.1fx real time (%7.4f s)   sox %8.1fx (%7.4f s)   sox time / ours %6.2f\n", row.name,
                audio / ours, ours, theirs > 0 ? audio / theirs : 0.0, theirs, theirs > 0 ? theirs / ours : 0.0);
  }
  std::remove(input.c_str());
  rmdir(dir.c_str());
  return 0;
}
