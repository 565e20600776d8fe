// The play engine rendering two decks offline into a WAV file, as a
// real-time factor (seconds of audio per second of work), beside sox doing
// the same job in the same run:
//   engine   deck 0 (440 Hz) pitched up a semitone (x 1.0595) through the
//            engine's linear resampler on track 0 at gain 0.8, deck 1
//            (1 kHz) on track 16, the master's graphic equaliser with its
//            1 kHz band at position 100 (+7.3 dB), the cross-fader moving
//            from deck 0 to deck 1 over the whole length, rendered in the
//            conversion loop's calls of 441 frames and written to a WAV file;
//   sox      `sox -m -v 0.8 "|sox a -p speed 1.0595" -v 1 b out.wav
//            equalizer 1000 1q 7.3 fade ...` (speed, mix, gain, equaliser,
//            fade).
// Both read their sources from memory or a raw file and write a file of the
// same size; each figure is the best of a few runs.
//
// Run: build/bin/bench_playengine [--seconds N] [--runs N] [--keep 1]
// (--keep 1 leaves both files in the printed folder, for sox to compare).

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
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "platform/dsound/AudioDevice.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayEngine.h"

namespace {

using bench::Clock;
using bench::RunTimed;
using bench::Seconds;

std::vector<int16_t> ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

constexpr double kPitch = 1.0595;  // a semitone up
constexpr int kEqBand = 5, kEqPosition = 100;  // 1 kHz
constexpr const char* kEqGain = "7.34";        // dB of position 100

// Plays 16-bit stereo from memory on one track per deck; a deck with a
// speed other than 1 goes through the linear resampler of the engine's
// buffers.
class MemorySource final : public IEngineTrackSource {
 public:
  struct Deck {
    int track;
    CAudioBuffer* samples;  // 16-bit, the whole file
    double speed;
    size_t frame;
  };
  std::vector<Deck> decks;
  CAudioBuffer pitched;  // 16-bit, one call
  void RenderTrack(int track, CAudioBuffer& buffer, int frames, bool) override {
    for (Deck& d : decks) {
      if (d.track != track) continue;
      const size_t total = d.samples->GetFrameCount();
      if (d.speed == 1.0) {
        const int n = int(std::min<size_t>(size_t(frames), total - std::min(total, d.frame)));
        if (n > 0) buffer.CopyFrom(0, d.samples, int(d.frame), n);
        d.frame += size_t(n);
        continue;
      }
      if (int(pitched.GetFrameCount()) < frames) {
        pitched.Free();
        pitched.Allocate(uint32_t(frames), CAudioBuffer::eFormat16);
      }
      // Only while the source holds what the call would read.
      if (d.frame + size_t(d.samples->GetResampleSourceFrames(frames, d.speed)) > total) continue;
      d.frame += size_t(pitched.ResampleFrom(d.samples, int(d.frame), 0, frames, d.speed));
      buffer.CopyFrom(0, &pitched, 0, frames);
    }
  }
};

CAudioBuffer* LoadBuffer(const std::vector<int16_t>& samples) {
  auto* b = new CAudioBuffer;
  b->Allocate(uint32_t(samples.size() / 2), CAudioBuffer::eFormat16);
  b->Write16(samples.data(), 0, int(samples.size() / 2));
  return b;
}

void WriteHeader(std::ofstream& out, uint32_t dataBytes) {
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(176400);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, runs = 3;
  bool keep = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--keep") == 0) keep = std::atoi(argv[i + 1]) != 0;
  }
  char pattern[] = "/tmp/bench_playengine.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string a16 = dir + "/a.raw", b16 = dir + "/b.raw", ours = dir + "/engine.wav", theirs = dir + "/sox.wav";
  const std::string secs = std::to_string(seconds);
  const std::vector<std::string> raw16 = {"-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw"};
  auto synth = [&](const std::string& path, const char* hz) {
    std::vector<std::string> args = {"sox", "-n"};
    args.insert(args.end(), raw16.begin(), raw16.end());
    args.insert(args.end(), {path, "synth", secs, "sine", hz, "vol", "0.5"});
    return RunTimed(args) >= 0;
  };
  if (!synth(a16, "440") || !synth(b16, "1000")) {
    std::fprintf(stderr, "sox is needed\n");
    return 1;
  }
  const std::vector<int16_t> a = ReadRaw(a16), b = ReadRaw(b16);
  const size_t frames = a.size() / 2;
  const double audio = double(frames) / 44100.0;

  // The units' mix buffers come with an open output: the clocked null
  // device under a test clock, which plays nothing while the engine is offline.
  setenv("SONVERA_AUDIO", "null", 1);
  SetDSMessageSink([](UINT, const wchar_t*) {});
  sonvera::audio::TestClock testClock;
  // Every engine made from here on runs unit 0's mix through the master
  // effect chain.
  InstallMasterEffect();
  CPlayEngine engine(352800);
  engine.SetPlayUnitCount(1);
  MemorySource source;
  engine.SetTrackSource(&source);
  if (!engine.OpenDevices() || !engine.OpenOutput()) {
    std::fprintf(stderr, "the engine's output did not open\n");
    return 1;
  }
  engine.SetOfflineMode(true);
  engine.SetTrackActive(0, true);
  engine.SetTrackActive(16, true);
  engine.SetTrackVolume(0, 0.8);
  engine.GetTable(1)->unitMask = 2;
  SetEqBandPos(&engine, kEqBand, kEqPosition);
  CAudioBuffer* deckA = LoadBuffer(a);
  CAudioBuffer* deckB = LoadBuffer(b);

  constexpr int kCall = 441;
  const int calls = int(frames / kCall);
  std::vector<int16_t> block(kCall * 2);
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    deckA->ResetResampler();
    source.decks = {{0, deckA, kPitch, 0}, {16, deckB, 1.0, 0}};
    const auto start = Clock::now();
    std::ofstream out(ours, std::ios::binary);
    WriteHeader(out, uint32_t(calls) * kCall * 4);
    for (int c = 0; c < calls; ++c) {
      engine.SetCrossfader(int(int64_t(c) * 126 / calls));
      engine.RenderOffline(kCall * 4, false);
      engine.GetPlayUnit(0)->GetMixBuffer()->Read16(block.data(), 0, kCall);
      out.write(reinterpret_cast<const char*>(block.data()), kCall * 4);
    }
    out.close();
    best = std::min(best, Seconds(Clock::now() - start));
  }

  std::string pitchedA = "|sox";
  for (const std::string& arg : raw16) pitchedA += " " + arg;
  pitchedA += " " + a16 + " -p speed " + std::to_string(kPitch);
  std::vector<std::string> mix = {"sox", "-m", "-v", "0.8", pitchedA, "-v", "1"};
  mix.insert(mix.end(), raw16.begin(), raw16.end());
  mix.insert(mix.end(), {b16, theirs, "equalizer", "1000", "1q", kEqGain, "fade", "t", "0", secs, secs});
  double soxBest = 1e9;
  for (int r = 0; r < runs; ++r) {
    const double t = RunTimed(mix);
    if (t < 0) {
      soxBest = -1;
      break;
    }
    soxBest = std::min(soxBest, t);
  }
  std::printf("two decks, pitch, graphic equaliser, gain and cross-fade over %d s of 44.1 kHz stereo into a WAV "
              "file, %d runs\n", seconds, runs);
  std::printf("engine   %8.1fx real time (%7.4f s), calls of %d frames\n", audio / best, best, kCall);
  std::printf("sox -m   %8.1fx real time (%7.4f s), speed, vol, equalizer and fade\n",
              soxBest > 0 ? audio / soxBest : 0.0, soxBest);
  delete deckA;
  delete deckB;
  RemoveMasterEffect();
  if (keep)
    std::printf("files kept in %s\n", dir.c_str());
  else
    std::filesystem::remove_all(dir);
  return 0;
}
