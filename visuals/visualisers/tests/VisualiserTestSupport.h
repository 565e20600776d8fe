#pragma once
// The sound the visualiser tests draw: a ring the analyser reads as unit
// 0's output, filled from sox, and frames of 24-bit pixels with guard bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "video/VideoAudioAnalyzer.h"

namespace vistest {

constexpr int kWindow = CVideoAudioAnalyzer::kWindowFrames;

inline std::vector<int16_t> Sox(const std::vector<std::string>& effects) {
  // -R: the same noise at every run.
  std::vector<std::string> argv = {"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", "-"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  const auto r = sonvera::testing::RunTool(argv);
  std::vector<int16_t> samples(r.exitCode == 0 ? r.out.size() / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
  return samples;
}

struct RingSource final : IVideoAudioSource {
  std::vector<int16_t> ring = std::vector<int16_t>(2 * 8820, 0);
  int write = 0;
  bool IsAvailable() override { return true; }
  bool GetOutputRing(const int16_t** frames, int* ringFrames, int* writePosition) override {
    *frames = ring.data();
    *ringFrames = static_cast<int>(ring.size() / 2);
    *writePosition = write;
    return true;
  }
  // What was written last is heard next.
  int GetOutputDelay() override { return kWindow; }
  int64_t GetSamplePosition() override { return 0; }
  void Play(const std::vector<int16_t>& sound, size_t frame) {
    const int frames = static_cast<int>(ring.size() / 2);
    for (int i = 0; i < kWindow; ++i) {
      const size_t s = 2 * (frame * kWindow + i);
      ring[2 * size_t(write)] = s + 1 < sound.size() ? sound[s] : 0;
      ring[2 * size_t(write) + 1] = s + 1 < sound.size() ? sound[s + 1] : 0;
      write = (write + 1) % frames;
    }
  }
};

// A frame of width x height with 64 guard bytes each side, all `fill`.
struct Frame {
  static constexpr int kGuard = 64;
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Frame(int w, int h, uint8_t fill = 0)
      : width(w), height(h), stride((3 * w + 3) & ~3), bytes(size_t(stride) * h + 2 * kGuard, fill) {}
  uint8_t* Pixels() { return bytes.data() + kGuard; }
  int Bytes() const { return stride * height; }
  // Row y counted from buffer row 0 (the picture's bottom).
  uint8_t* At(int x, int y) { return Pixels() + size_t(y) * stride + size_t(x) * 3; }
  bool IsSet(int x, int y) {
    const uint8_t* p = At(x, y);
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  bool GuardsAre(uint8_t fill) const {
    for (int i = 0; i < kGuard; ++i) {
      if (bytes[i] != fill || bytes[bytes.size() - 1 - i] != fill) return false;
    }
    return true;
  }
};

}  // namespace vistest
