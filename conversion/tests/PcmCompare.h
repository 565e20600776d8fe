#pragma once
// Judging decoded PCM against the public decoders: ffmpeg's 16-bit decode
// of the same file, ffprobe's duration, and the alignment of two sample
// streams that a decoder's delay shifts against each other.

#include <cstdint>
#include <string>
#include <vector>

namespace convtest {

// ffmpeg's decode as interleaved 16-bit samples; `args` go before the
// output ("-ar", "44100", "-ac", "2" to have it resample). Empty on failure.
std::vector<int16_t> FfmpegPcm(const std::string& path, const std::vector<std::string>& args = {});
// `mpg123 -s` with the given options (such as "--no-gapless").
std::vector<int16_t> Mpg123Pcm(const std::string& path, const std::vector<std::string>& args = {});
// ffprobe's duration of the first audio stream (or the format), seconds;
// negative on failure.
double ProbeDuration(const std::string& path);
// Runs a tool, true when it exits with 0.
bool RunOk(const std::vector<std::string>& argv);

struct Alignment {
  long shift = 0;        // ours[i] matches reference[i + shift] (frames)
  int maxDiff = 1 << 20;  // largest sample difference over the compared part
  size_t frames = 0;     // frames compared
  double snr = 0;        // dB: the reference's power over the difference's
};
// The shift in [-maxShift, maxShift] frames at which `ours` best matches
// `reference` (judged over a stretch from `probeFrom`), and the largest
// difference over the whole overlap outside `margin` frames at either end.
Alignment Align(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, long maxShift,
                size_t probeFrom, size_t margin);
// The largest sample difference of two equal stretches.
int MaxDiff(const int16_t* a, const int16_t* b, size_t values);
// The largest absolute sample value.
int Peak(const int16_t* a, size_t values);

}  // namespace convtest
