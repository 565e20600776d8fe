#pragma once
// What the DirectSound tests share: PCM formats, whole files, sox's figures.

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/winmm/WaveFormat.h"

namespace soundtest {

inline WAVEFORMATEX Pcm(WORD channels = 2, DWORD rate = 44100, WORD bits = 16) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One figure of `sox … stat` (its standard error), NAN when missing.
inline double StatValue(const std::string& stat, const std::string& name) {
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  std::smatch m;
  if (!std::regex_search(stat, m, re)) return NAN;
  return std::stod(m[1]);
}

}  // namespace soundtest
