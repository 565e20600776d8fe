// The advanced dynamics of the master chain over a minute of stereo audio,
// as a real-time factor (seconds of audio per second of work), beside sox
// `compand` doing the same kind of job on the same signal in the same run:
// the maximizer ("Maximizer - Medium"), the leveler ("Leveler - Strong")
// and the limiter (the second dynamics member, its look-ahead limiter at
// -0.1 dB), each with a look-ahead like ours (compand's delay). Ours runs
// the whole master chain as the engine does (blocks of 1102 frames of float
// stereo); sox's time includes its start and its reading and writing of
// raw files (written to /dev/null). Each figure is the best of a few runs.
//
// Run: build/bin/bench_dynamics [--seconds N] [--runs N]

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
// chain with the maximizer preset given (-1: "None", off) and the limiter
// on or off.
double TimeChain(const std::vector<float>& source, int dynamicsPreset, bool limiter, int runs) {
  constexpr int kBlock = 1102;
  double best = 1e9;
  std::vector<float> work;
  for (int r = 0; r < runs; ++r) {
    CAudioEffect* chain = nullptr;
    BuildMasterChain(&chain);
    if (dynamicsPreset >= 0) Control(chain, 21, 7, float(dynamicsPreset));
    if (limiter) Control(chain, 23, 10, 1);
    work = source;
    // The first blocks start the members and fill the look-ahead; not timed.
    for (int b = 0; b < 4; ++b) ProcessMasterBlock(chain, work.data() + size_t(b) * kBlock * 2, kBlock);
    const auto start = Clock::now();
    for (size_t at = size_t(kBlock) * 8; at < work.size(); at += size_t(kBlock) * 2)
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
  const std::string dir = bench::MakeTempFolder("bench_dynamics");
  if (dir.empty()) return 1;
  const std::string input = dir + "/in.f32";
  const std::vector<std::string> rawF = {"-r", "44100", "-c", "2", "-b", "32", "-e", "floating-point", "-t", "raw"};
  std::vector<std::string> make = {"sox", "-n"};
  make.insert(make.end(), rawF.begin(), rawF.end());
  make.insert(make.end(), {input, "synth", std::to_string(seconds), "pinknoise", "vol", "0.6"});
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
  // compand: attack,decay  transfer function  gain  initial level  delay (the look-ahead).
  const std::vector<std::string> maximizer = {"compand", "0.02,0.205", "6:-70,-60,-11.4,-7,0,-3", "3.7", "-90",
                                              "0.0437"};
  const std::vector<std::string> leveler = {"compand", "10,10", "6:-80,-40,-41.3,-20,0,-10", "0", "-90", "0.0437"};
  const std::vector<std::string> limiter = {"compand", "0.02,0.05", "-60,-60,-0.1,-0.1,0,-0.1", "0", "-90", "0.0423"};

  struct Row {
    const char* name;
    int preset;
    bool limiter;
    std::vector<std::string> sox;
  } rows[] = {
      {"maximizer \"Medium\"", 2, false, maximizer},
      {"leveler \"Strong\"", 6, false, leveler},
      {"limiter -0.1 dB", -1, true, limiter},
      {"all off (bypass)", -1, false, {"vol", "1"}},
  };
  std::printf("master dynamics over %d s of 44.1 kHz float stereo, %d runs, blocks of 1102 frames\n", seconds, runs);
  for (const Row& row : rows) {
    const double ours = TimeChain(source, row.preset, row.limiter, runs);
    const double theirs = sox(row.sox);
    std::printf("%-28s ours %8.1fx real time (%7.4f s)   sox %8.1fx (%7.4f s)   sox time / ours %6.2f\n", row.name,
                audio / ours, ours, theirs > 0 ? audio / theirs : 0.0, theirs, theirs > 0 ? theirs / ours : 0.0);
  }
  std::remove(input.c_str());
  rmdir(dir.c_str());
  return 0;
}
