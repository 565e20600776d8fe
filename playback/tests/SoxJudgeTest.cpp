// The resampler and the equaliser sections on generated tones, written as
// WAV files and judged by sox: length, level and rough frequency.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "media/WaveFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/EqSections.h"
#include "playback/SampleConv.h"
#include "playback/tests/EqTestDesign.h"

namespace {

using sonvera::testing::RunTool;

// Yields sox's raw output as interleaved 16-bit samples, so the size counts samples and not
// frames: 2 s at 22050 Hz in stereo are 88200 entries. A failed run is recorded but does not stop
// the caller, which therefore checks for an empty result itself.
std::vector<int16_t> SoxTone(int rate, int channels, double seconds, int frequency) {
  const auto r = RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", "-e",
                          "signed", "-t", "raw", "-", "synth", std::to_string(seconds), "sine",
                          std::to_string(frequency), "vol", "0.5"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The division drops an odd trailing byte, and the copy below is sized from the vector, so it
  // stays within both buffers.
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// The format is fixed at 44100 Hz stereo. Mono sources have to go through ConvertTone first, which
// delivers stereo frames whatever it reads.
bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  // One frame is 2 channels of 2 bytes, which also gives the 176400 bytes a second below.
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 44100 * 4;
  CWaveEncoder encoder;
  if (!encoder.Open(sonvera::win32::HostToMappedPath(path).c_str(), nullptr, nullptr, &format)) return false;
  if (!encoder.Encode(reinterpret_cast<const BYTE*>(stereo.data()), DWORD(stereo.size() * 2))) return false;
  // The result of Close counts too, so a file that could not be finished fails the caller's
  // assertion.
  return encoder.Close() != FALSE;
}

// A value of sox's "stat" or "stats" report: the first number after `label`.
double Report(const std::string& path, const std::string& effect, const std::string& label, int column = 0) {
  // The "stat" and "stats" effects print to the error stream, hence the search in r.err here and
  // below. "-n" discards the audio itself.
  const auto r = RunTool({"sox", path, "-n", effect});
  const size_t at = r.err.find(label);
  if (r.exitCode != 0 || at == std::string::npos) {
    ADD_FAILURE() << "sox " << effect << " on " << path << ": " << r.err;
    // NAN fails every EXPECT_NEAR it reaches, so a missing report cannot pass for a measured
    // value.
    return NAN;
  }
  std::istringstream line(r.err.substr(at + label.size()));
  double v = NAN;
  // Skips `column` numbers and keeps the next one. For a stereo file "stats" prints overall, left
  // and right in that order, so 0 is the overall value and 1 and 2 are the channels.
  for (int i = 0; i <= column; ++i) line >> v;
  return v;
}

double Length(const std::string& path) {
  const auto r = RunTool({"sox", "--i", "-D", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return std::stod(r.out);
}

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// Converts block by block as the source reader does: it asks how many
// source bytes the next block takes, hands them over and converts.
std::vector<int16_t> ConvertTone(const std::vector<int16_t>& source, int rate, int channels) {
  CSampleConv conv;
  conv.Init(rate, channels);
  conv.Reset();
  std::vector<int16_t> out;
  std::vector<int16_t> block(1024 * 2);
  size_t at = 0;  // bytes
  const size_t total = source.size() * 2;
  for (;;) {
    // The need is asked for anew in each round: at 48000 Hz, 1024 output frames take about 1114.6
    // source frames, which is no whole number.
    const uint32_t need = conv.GetSourceBytes(block.data(), 1024);
    // One source frame beyond the block is read for the interpolation.
    if (at + need + 4 > total) break;
    // `at` counts bytes, so the source pointer is moved as a byte pointer and only then cast back
    // to samples.
    const int frames =
        conv.Convert(reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(source.data()) + at), need,
                     block.data(), 1024);
    // Convert returns frames, and each is two samples in the output, for mono sources as well.
    out.insert(out.end(), block.begin(), block.begin() + frames * 2);
    at += need;
  }
  conv.FreeScratch();
  return out;
}

TEST(SoxJudge, ResampledTonesKeepLengthLevelAndPitch) {
  const std::string reference = Root("reference.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", reference, "synth", "2", "sine", "1000", "vol",
                     "0.5"})
                .exitCode,
            0);
  // The label must match sox's own spacing, three blanks included, or Report finds nothing.
  const double referencePitch = Report(reference, "stat", "Rough   frequency:");
  const double referenceLevel = Report(reference, "stats", "RMS lev dB");
  // 48000 Hz is converted down and the other rates up, with 11025 Hz an exact quarter of the
  // output rate. The last two also cover mono.
  struct {
    int rate, channels;
  } cases[] = {{22050, 2}, {48000, 2}, {32000, 1}, {11025, 1}};
  for (const auto& c : cases) {
    const auto source = SoxTone(c.rate, c.channels, 2.0, 1000);
    ASSERT_FALSE(source.empty());
    const auto out = ConvertTone(source, c.rate, c.channels);
    const std::string path = Root("resampled-" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".wav");
    ASSERT_TRUE(WriteWav(path, out));
    // Whole blocks only: at most one block (1024 frames) short of 2 s.
    const double length = Length(path);
    EXPECT_LE(length, 2.0) << c.rate;
    // 1025 frames are the unfinished block plus the frame read ahead, about 0.023 s, so the
    // shortest length accepted is about 1.977 s.
    EXPECT_GE(length, 2.0 - 1025 / 44100.0) << c.rate;
    EXPECT_NEAR(Report(path, "stats", "RMS lev dB"), referenceLevel, 0.3) << c.rate << "/" << c.channels;
    EXPECT_NEAR(Report(path, "stat", "Rough   frequency:"), referencePitch, referencePitch * 0.03) << c.rate;
    if (c.channels == 1) {
      // Both output channels come from the one source channel, so their levels are compared for
      // equality and not within a tolerance.
      EXPECT_EQ(Report(path, "stats", "RMS lev dB", 1), Report(path, "stats", "RMS lev dB", 2)) << c.rate;
    }
  }
}

TEST(SoxJudge, EqualiserSectionsLiftAndCutTheirBands) {
  const auto tone = [](double frequency) {
    // Two seconds of stereo, 176400 samples. The peak of 8000 leaves room for a section that
    // doubles it: 16000 still fits 16 bits.
    std::vector<int16_t> v(2 * 44100 * 2);
    for (size_t i = 0; i < v.size() / 2; ++i)
      v[2 * i] = v[2 * i + 1] = int16_t(std::lround(8000 * std::sin(2 * eqtest::kPi * frequency * double(i) / 44100.0)));
    return v;
  };
  // Some tones lie away from the band, such as 300 Hz against the 3 kHz peak, so a section that
  // changes the level everywhere fails too.
  struct {
    int type;  // 0 peaking at 3 kHz, 1 low shelf, 2 high shelf (corner 1 kHz)
    double amount;
    double frequency;
  } cases[] = {{0, 2.0, 3000}, {0, 0.5, 3000}, {0, 2.0, 300}, {1, 1.0, 100}, {1, 1.0, 8000}, {2, 1.0, 8000}};
  for (const auto& c : cases) {
    const std::string plainPath = Root("eq-plain-" + std::to_string(int(c.frequency)) + ".wav");
    ASSERT_TRUE(WriteWav(plainPath, tone(c.frequency)));
    const double plain = Report(plainPath, "stats", "RMS lev dB");
    // Both shelves use the same design. Which one runs is told by the type in the band record, and
    // the expected response is chosen by the same type.
    EqSection section = c.type == 0 ? eqtest::Peaking(c.amount, 3000, 600) : eqtest::Shelving(c.amount, 1000);
    const EqBandRecord band{6.0f, 3000, 5, c.type};
    auto samples = tone(c.frequency);
    // Filters in place, and takes the length in frames, hence the halved sample count.
    RunEqCascade16(&section, &band, 1, samples.data(), int(samples.size() / 2), 2);
    // A linear gain, turned into decibels for the comparison: 2.0 would be a difference of +6.02
    // dB and 0.5 one of -6.02 dB.
    const double want = c.type == 0 ? eqtest::PeakResponse(section, c.frequency)
                                    : eqtest::ShelfResponse(section, c.frequency, c.type == 2);
    // The amount is part of the name because two cases share type and frequency: 2.0 gives
    // "eq-0-3000-20.wav" and 0.5 gives "eq-0-3000-5.wav".
    const std::string path = Root("eq-" + std::to_string(c.type) + "-" + std::to_string(int(c.frequency)) + "-" +
                                  std::to_string(int(c.amount * 10)) + ".wav");
    ASSERT_TRUE(WriteWav(path, samples));
    // Level and pitch against the same tone unfiltered.
    EXPECT_NEAR(Report(path, "stats", "RMS lev dB") - plain, 20 * std::log10(want), 0.2)
        << "type " << c.type << " at " << c.frequency;
    // sox's frequency is only rough, so the filtered tone is held against the report on the plain
    // one and not against the nominal value.
    const double pitch = Report(plainPath, "stat", "Rough   frequency:");
    EXPECT_NEAR(Report(path, "stat", "Rough   frequency:"), pitch, pitch * 0.02)
        << "type " << c.type << " at " << c.frequency;
  }
}

}  // namespace
