/*
 * Decodes audio files with external tools into 16-bit samples and measures how closely two sample
 * streams agree. The decoding functions run a tool, take the samples from its standard output and
 * return an empty vector when it exits with an error. Align then finds the frame shift between two
 * such vectors over a short stretch and compares the whole overlap at that shift. No state is kept
 * between calls.
 */
#include "conversion/tests/PcmCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/testing/Tool.h"

namespace convtest {

namespace {
// An odd last byte is dropped, so 5 bytes give 2 samples. The bytes are copied unchanged, which is
// right for s16le data on a little-endian machine.
std::vector<int16_t> ToSamples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}
}  // namespace

bool RunOk(const std::vector<std::string>& argv) { return sonvera::testing::RunTool(argv).exitCode == 0; }

std::vector<int16_t> FfmpegPcm(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le"};
  argv.insert(argv.end(), args.begin(), args.end());
  // The dash makes ffmpeg write to standard output.
  argv.push_back("-");
  auto r = sonvera::testing::RunTool(argv);
  if (r.exitCode != 0) return {};
  return ToSamples(r.out);
}

std::vector<int16_t> Mpg123Pcm(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"mpg123", "-q", "-s"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  auto r = sonvera::testing::RunTool(argv);
  if (r.exitCode != 0) return {};
  return ToSamples(r.out);
}

double ProbeDuration(const std::string& path) {
  auto r = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "stream=duration", "-of", "default=nw=1:nk=1", path});
  if (r.exitCode != 0) return -1.0;
  char* end = nullptr;
  const double d = std::strtod(r.out.c_str(), &end);
  // When no number can be read, as with the text N/A, strtod leaves end at the start of the
  // string.
  return end == r.out.c_str() ? -1.0 : d;
}

int MaxDiff(const int16_t* a, const int16_t* b, size_t values) {
  int worst = 0;
  // The subtraction is done in int because 32767 - (-32768) = 65535 does not fit into 16 bits.
  for (size_t i = 0; i < values; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

int Peak(const int16_t* a, size_t values) {
  int peak = 0;
  for (size_t i = 0; i < values; ++i) peak = std::max(peak, std::abs(int(a[i])));
  return peak;
}

Alignment Align(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, long maxShift,
                size_t probeFrom, size_t margin) {
  Alignment best;
  const long oursFrames = long(ours.size() / size_t(channels));
  const long refFrames = long(reference.size() / size_t(channels));
  const long probe = 4096;
  double bestScore = 1e300;
  for (long shift = -maxShift; shift <= maxShift; ++shift) {
    const long from = long(probeFrom);
    // Skips shifts that would move the probe outside either stream: with probeFrom 1000, a shift
    // of -1001 is not tried.
    if (from + shift < 0 || from + probe > oursFrames || from + shift + probe > refFrames) continue;
    double score = 0;
    for (long i = from * channels; i < (from + probe) * channels; ++i)
      score += std::abs(double(ours[size_t(i)]) - double(reference[size_t(i + shift * channels)]));
    // Among equal scores the lowest shift wins, which matters for silence or a periodic tone.
    if (score < bestScore) {
      bestScore = score;
      best.shift = shift;
    }
  }
  // Without a usable shift the defaults remain: 0 frames and a maxDiff of 1048576, larger than any
  // real difference.
  if (bestScore >= 1e300) return best;
  // With a shift of -100 the comparison starts at frame 100 of ours, which is frame 0 of the
  // reference, plus the margin.
  const long start = std::max<long>(0, -best.shift) + long(margin);
  const long end = std::min(oursFrames, refFrames - best.shift) - long(margin);
  if (end <= start) return best;
  best.frames = size_t(end - start);
  const int16_t* a = ours.data() + size_t(start) * channels;
  const int16_t* b = reference.data() + size_t(start + best.shift) * channels;
  best.maxDiff = MaxDiff(a, b, best.frames * size_t(channels));
  double signal = 0, noise = 0;
  for (size_t i = 0; i < best.frames * size_t(channels); ++i) {
    signal += double(b[i]) * b[i];
    noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  }
  // Identical stretches have no noise to divide by and are reported as 200 dB.
  best.snr = noise > 0 ? 10 * std::log10(signal / noise) : 200.0;
  return best;
}

}  // namespace convtest
