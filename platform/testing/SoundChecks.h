#pragma once
// Checks of recorded or played sound, decoded by sox.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"

namespace sonvera::testing {

// The longest stretch, in seconds, in which the file's first channel stays
// below 1 % of full scale between its first and its last louder sample,
// leaving out the first `skip` seconds of that sound; sox decodes the file
// at 44.1 kHz. -1 when sox fails or no sample is louder.
inline double LongestSilenceInsideSound(const std::string& path, double skip = 0.05) {
  const auto r =
      RunTool({"sox", path, "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-", "remix", "1"});
  if (r.exitCode != 0) return -1.0;
  const size_t count = r.out.size() / 2;
  std::vector<int16_t> samples(count);
  std::memcpy(samples.data(), r.out.data(), count * 2);
  constexpr int kQuiet = 328;
  const auto loud = [&](size_t i) { return std::abs(int(samples[i])) >= kQuiet; };
  size_t first = 0, last = count;
  while (first < count && !loud(first)) ++first;
  while (last > first && !loud(last - 1)) --last;
  if (first >= last) return -1.0;
  size_t longest = 0, run = 0;
  for (size_t i = first + size_t(skip * 44100); i < last; ++i) {
    run = loud(i) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return double(longest) / 44100.0;
}

}  // namespace sonvera::testing
