/*
 * Runs sox, ffprobe, ffmpeg and mpg123 as separate programs and turns their standard output into
 * text or interleaved 16-bit samples, so the encoder is measured by tools that share no code with
 * the tests. When a tool fails, the sample functions give an empty vector, which the level and
 * frequency measures turn into 0, so a failed run shows up as a wrong number in the test. Nothing
 * is kept between calls except the files on disk.
 */
#include "platform/lame/tests/AudioJudge.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace sonvera::codectest {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// Maps a host path to drive Z:, so "/tmp/a.mp3" becomes "Z:\tmp\a.mp3".
std::wstring WindowsPath(const std::string& host) {
  std::wstring w = L"Z:";
  for (char c : host) w += c == '/' ? L'\\' : wchar_t(c);
  return w;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

namespace {
// Copies the raw bytes, since a string's storage need not be aligned for 16-bit access. An odd
// last byte is dropped: 5 bytes give 2 samples.
std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}
}  // namespace

std::vector<int16_t> SoxTone(int rate, int channels, double seconds, int frequency) {
  const auto r = RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                          "-e", "signed", "-t", "raw", "-", "synth", std::to_string(seconds), "sine",
                          std::to_string(frequency), "vol", "0.5"});
  if (r.exitCode != 0) return {};
  return Samples(r.out);
}

// A failure comes back as text with ffprobe's own message, so a test comparing the result prints
// the reason.
std::string Probe(const std::string& path, const std::string& entries) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1", path});
  return r.exitCode == 0 ? r.out : "ffprobe failed: " + r.err;
}

std::string ProbeValue(const std::string& path, const std::string& section, const std::string& key) {
  const std::string out = Probe(path, section + "=" + key);
  const std::string prefix = key + "=";
  const size_t at = out.find(prefix);
  // A missing key gives an empty string, which std::stod in a caller answers with an exception.
  if (at == std::string::npos) return {};
  const size_t end = out.find('\n', at);
  return out.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
}

std::vector<int16_t> DecodeWithFfmpeg(const std::string& path) {
  const auto r = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  if (r.exitCode != 0) return {};
  return Samples(r.out);
}

// Works in two steps through a WAV file left beside the input: mpg123 writes it, then sox strips
// it to raw samples.
std::vector<int16_t> DecodeWithMpg123(const std::string& path) {
  const std::string wav = path + ".mpg123.wav";
  const auto r = RunTool({"mpg123", "-q", "-w", wav, path});
  if (r.exitCode != 0) return {};
  const auto raw = RunTool({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-"});
  if (raw.exitCode != 0) return {};
  return Samples(raw.out);
}

double Rms(const std::vector<int16_t>& samples, int channels, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(channel); i < samples.size(); i += size_t(channels), ++n) sum += double(samples[i]) * samples[i];
  return n ? std::sqrt(sum / double(n)) : 0;
}

double Frequency(const std::vector<int16_t>& samples, int channels, int channel, int rate) {
  // With hysteresis, so coding noise around zero counts no extra crossing;
  // measured from the first crossing to the last, so silent delay and
  // padding at the ends do not count.
  const int threshold = 1000;
  size_t crossings = 0, first = 0, last = 0;
  bool low = false;
  size_t frames = samples.size() / size_t(channels);
  for (size_t f = 0; f < frames; ++f) {
    const int v = samples[f * channels + channel];
    if (v < -threshold) low = true;
    if (low && v > threshold) {
      if (crossings++ == 0) first = f;
      last = f;
      low = false;
    }
  }
  // n crossings span n - 1 periods: crossings at frames 0, 100 and 200 at 44100 Hz give 2 * 44100
  // / 200 = 441. Fewer than two give 0, which also avoids dividing by zero.
  return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0;
}

}  // namespace sonvera::codectest
