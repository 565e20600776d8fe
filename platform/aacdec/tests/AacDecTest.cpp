// The AAC decoder kit: ffmpeg-made AAC (ADTS, and the access units and
// AudioSpecificConfig of an MP4 file) decoded and compared with ffmpeg's
// own decode; broken configurations and units refused cleanly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/aacdec/AacDec.h"
#include "platform/lame/tests/AudioJudge.h"
#include "platform/testing/Tool.h"

using namespace sonvera::codectest;
using sonvera::aacdec::AdtsHeader;
using sonvera::aacdec::ParseAdtsHeader;
using sonvera::testing::RunTool;

namespace {

// `first` describes the stream as a whole, because the tests build one decoder configuration from
// it. It stays all zero when no header could be read.
struct Units {
  AdtsHeader first{};
  std::vector<std::vector<uint8_t>> payloads;
};

// Splits an ADTS stream into its access units (headers stripped), as the
// reader's frame index does.
Units SplitAdts(const std::vector<uint8_t>& file) {
  Units u;
  size_t at = 0;
  AdtsHeader h;
  // The walk ends at the first position where no header parses, so trailing bytes or lost sync
  // give a shorter list and no error. Tests therefore check the number of payloads before they use
  // them.
  while (at < file.size() && ParseAdtsHeader(file.data() + at, uint32_t(file.size() - at), &h)) {
    if (u.payloads.empty()) u.first = h;
    // A header can parse although its unit runs past the end of the file. Stopping here keeps the
    // iterators below inside the buffer and drops the incomplete unit.
    if (at + size_t(h.frameLength) > file.size()) break;
    // `frameLength` counts the header as well, so a 371-byte frame with a 7-byte header leaves a
    // payload of 364 bytes, and the next header lies 371 bytes on.
    u.payloads.emplace_back(file.begin() + long(at) + h.headerLength, file.begin() + long(at) + h.frameLength);
    at += size_t(h.frameLength);
  }
  return u;
}

// Builds by hand the configuration that an MP4 track would get from its AudioSpecificConfig.
// Everything not set here stays zero, including `sbr` and `ascBytes`.
AacStreamConfig ConfigOfAdts(const AdtsHeader& h) {
  AacStreamConfig c;
  std::memset(&c, 0, sizeof c);
  c.objectType = h.objectType;
  c.samplingFrequencyIndex = h.samplingFrequencyIndex;
  c.coreSampleRate = sonvera::aacdec::SampleRateOfIndex(h.samplingFrequencyIndex);
  c.frameLength = 1024;
  c.extensionSampleRate = c.coreSampleRate;
  c.channelConfiguration = h.channelConfiguration;
  // Configurations 1 to 6 equal their channel count, but configuration 7 stands for eight
  // channels. The decoder refuses a count that disagrees with the configuration, so the two must
  // be set together.
  c.channelCount = h.channelConfiguration == 7 ? 8 : h.channelConfiguration;
  c.transport = AACDEC_TRANSPORT_ADTS;
  return c;
}

// Decoded samples are floats on the 16-bit scale. The limits come before the cast because
// converting an out-of-range float to int16_t is undefined; the cast itself drops the fraction, so
// 1.9 becomes 1.
int16_t ToShort(float v) {
  if (v > 32767.0f) return 32767;
  if (v < -32768.0f) return -32768;
  return int16_t(v);
}

// Every unit decoded in order; a unit that fails becomes silence, as the
// reader serves it.
std::vector<int16_t> DecodeUnits(const AacStreamConfig& config, const std::vector<std::vector<uint8_t>>& units,
                                 int* failures = nullptr) {
  // One decoder serves the whole list, since AAC overlaps neighbouring units and needs the state
  // left by the one before.
  AacDecoder* d = AacDecOpen(&config);
  EXPECT_NE(d, nullptr);
  if (!d) return {};
  // SBR doubles the output of a unit: 1024 core samples per channel become 2048.
  const uint32_t perUnit = uint32_t(config.frameLength * (config.sbr ? 2 : 1));
  AacDecInput* in = AacDecInputCreate(8192);
  AacDecOutput* out = AacDecOutputCreate(uint32_t(config.channelCount), 2 * perUnit);
  std::vector<int16_t> pcm;
  int failed = 0;
  for (const auto& unit : units) {
    AacDecInputReset(in);
    // A unit that does not fit the input never reaches the decoder and is counted as a failure
    // like one that does not decode.
    int status = AacDecInputFill(in, unit.data(), uint32_t(unit.size())) ? AacDecDecode(d, in, out) : -1;
    if (status == AACDEC_OK) {
      EXPECT_LE(out->count, out->capacity);
      for (uint32_t i = 0; i < out->count; ++i) pcm.push_back(ToShort(out->samples[i]));
    } else {
      ++failed;
      // The silence has the length of a full unit, 1024 x 2 = 2048 values for stereo LC, so later
      // units keep their place in time.
      pcm.insert(pcm.end(), size_t(perUnit) * size_t(config.channelCount), 0);
    }
  }
  AacDecOutputFree(out);
  AacDecInputFree(in);
  AacDecClose(d);
  if (failures) *failures = failed;
  return pcm;
}

// The smallest worst difference between ours and theirs over the lags of
// up to two units, on a stretch in the middle.
double AlignedWorstDifference(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs, int channels) {
  // This start value is also the result when no lag leaves both windows inside their signals, so
  // signals that are too short fail the caller's limit instead of passing unnoticed.
  double best = 1e9;
  const long span = 4096L * channels;
  const long mid = long(ours.size() / 2);
  for (long lag = -2048; lag <= 2048; lag += 1) {
    // The shift is a whole number of frames, so left is compared with left: a lag of 3 moves a
    // stereo signal by 6 values.
    const long shift = lag * channels;
    if (mid + shift < 0 || mid + shift + span > long(theirs.size()) || mid + span > long(ours.size())) continue;
    double worst = 0;
    // The inner loop gives up once this lag is no better than the best so far. That cannot change
    // the result, because `worst` never falls, and it keeps the 4097 lags cheap.
    for (long i = 0; i < span && worst < best; ++i) worst = std::max(worst, std::fabs(double(ours[size_t(mid + i)]) - theirs[size_t(mid + shift + i)]));
    best = std::min(best, worst);
  }
  return best;
}

// Writes a three-second 440 Hz tone at half of full scale and encodes it. ffmpeg picks the
// container from `extension`: ".aac" gives ADTS, ".m4a" gives MP4. Failures are recorded with
// EXPECT, since gtest's ASSERT macros need a void function, so the path comes back even when a
// tool failed.
std::string MakeAac(const std::string& name, int channels, const char* extension) {
  const std::string wav = Root(name + ".wav"), out = Root(name + extension);
  EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", wav, "synth", "3",
                     "sine", "440", "vol", "0.5"})
                .exitCode,
            0);
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", out});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

// The AudioSpecificConfig of an MP4 file's sound track, from ffprobe's dump.
std::vector<uint8_t> AscOfMp4(const std::string& path) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_streams", "-show_data", path});
  std::vector<uint8_t> asc;
  const size_t at = r.out.find("extradata=\n");
  if (at == std::string::npos) return asc;
  // Eleven characters is the length of "extradata=" and its line break, so reading starts at the
  // first line of the dump.
  std::istringstream lines(r.out.substr(at + 11));
  std::string line;
  // A dump line has eight address digits and then a colon. The first line of another shape ends
  // the data.
  while (std::getline(lines, line) && line.size() > 10 && line[8] == ':') {
    // The 40 columns after the address hold the hex digits. Cutting there keeps the text column at
    // the right from being read as more bytes.
    std::istringstream words(line.substr(10, 40));
    std::string word;
    // Digits come in groups of two bytes, so a word "1210" yields 0x12 and 0x10.
    while (words >> word)
      for (size_t i = 0; i + 1 < word.size(); i += 2) asc.push_back(uint8_t(std::stoi(word.substr(i, 2), nullptr, 16)));
  }
  return asc;
}

TEST(AacDec, AdtsFileDecodesLikeFfmpeg) {
  for (int channels : {2, 1}) {
    const std::string path = MakeAac("adts" + std::to_string(channels), channels, ".aac");
    const Units units = SplitAdts(ReadAll(path));
    // Three seconds at 44100 Hz are 132300 samples, about 129 units of 1024, so a count of 100 or
    // less means that the split stopped early.
    ASSERT_GT(units.payloads.size(), 100u);
    EXPECT_EQ(units.first.objectType, 2);
    const AacStreamConfig config = ConfigOfAdts(units.first);
    EXPECT_EQ(config.coreSampleRate, 44100);
    int failures = 0;
    const auto ours = DecodeUnits(config, units.payloads, &failures);
    EXPECT_EQ(failures, 0);
    const auto theirs = DecodeWithFfmpeg(path);
    // The lengths may differ by up to two units per channel; the lag search below absorbs a shift
    // of the same size.
    EXPECT_NEAR(double(ours.size()), double(theirs.size()), 2048.0 * channels);
    EXPECT_LE(AlignedWorstDifference(ours, theirs, channels), 8.0) << channels;
    // A sine at half scale has an RMS of 16383.5 / 1.414, about 11585, and the margin is roughly a
    // tenth of that. Level and pitch are checked apart from ffmpeg's decode, so an error shared
    // with it would still show.
    EXPECT_NEAR(Rms(ours, channels, 0), 0.5 * 32767 / std::sqrt(2.0), 1200.0);
    EXPECT_NEAR(Frequency(ours, channels, 0, 44100), 440.0, 3.0);
  }
}

TEST(AacDec, Mp4TrackDecodesThroughItsAudioSpecificConfig) {
  const std::string m4a = MakeAac("track", 2, ".m4a");
  const auto asc = AscOfMp4(m4a);
  ASSERT_GE(asc.size(), 2u);
  AacStreamConfig config;
  ASSERT_EQ(AacDecConfigFromAsc(asc.data(), uint32_t(asc.size()), &config), AACDEC_OK);
  EXPECT_EQ(config.objectType, 2);
  EXPECT_EQ(config.coreSampleRate, 44100);
  EXPECT_EQ(config.channelCount, 2);
  EXPECT_EQ(config.frameLength, 1024);
  EXPECT_EQ(config.sbr, 0);
  // The track's access units, unchanged, by way of ffmpeg's stream copy.
  const std::string adts = Root("track-copy.aac");
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", m4a, "-c", "copy", "-f", "adts", adts}).exitCode, 0);
  const Units units = SplitAdts(ReadAll(adts));
  // No failure count is asked for here: a failed unit would turn into silence, which the
  // comparison with ffmpeg below is there to catch.
  const auto viaAsc = DecodeUnits(config, units.payloads);
  // Both runs get the same payloads and differ only in where the configuration came from, so the
  // samples must match exactly, without a tolerance.
  EXPECT_EQ(viaAsc, DecodeUnits(ConfigOfAdts(units.first), units.payloads));
  EXPECT_LE(AlignedWorstDifference(viaAsc, DecodeWithFfmpeg(m4a), 2), 8.0);
}

// An MP4 track whose AudioSpecificConfig signals SBR (object type 5, core
// 24 kHz, extension 48 kHz) is served at the extension rate.
TEST(AacDec, ExplicitSbrConfigurationGivesTheExtensionRate) {
  const uint8_t asc[4] = {0x2B, 0x11, 0x88, 0x00};
  AacStreamConfig config;
  ASSERT_EQ(AacDecConfigFromAsc(asc, 4, &config), AACDEC_OK);
  EXPECT_EQ(config.sbr, 1);
  EXPECT_EQ(config.coreSampleRate, 24000);
  EXPECT_EQ(config.extensionSampleRate, 48000);
  EXPECT_EQ(config.channelCount, 2);
  EXPECT_EQ(config.frameLength, 1024);
  // The configuration is opened but no unit is decoded, so this test covers parsing and set-up
  // alone.
  AacDecoder* d = AacDecOpen(&config);
  EXPECT_NE(d, nullptr);
  AacDecClose(d);
}

TEST(AacDec, SixChannelsOpenWithTheirCount) {
  const std::string wav = Root("six.wav"), aac = Root("six.aac");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "48000", "-c", "6", "-b", "16", wav, "synth", "1", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", aac}).exitCode, 0);
  const Units units = SplitAdts(ReadAll(aac));
  ASSERT_FALSE(units.payloads.empty());
  const AacStreamConfig config = ConfigOfAdts(units.first);
  EXPECT_EQ(config.channelCount, 6);
  EXPECT_EQ(config.coreSampleRate, 48000);
  int failures = 0;
  // Each unit must give exactly 1024 x 6 = 6144 values. The failure count is checked too, because
  // inserted silence would produce the same total.
  EXPECT_EQ(DecodeUnits(config, units.payloads, &failures).size(), units.payloads.size() * 1024 * 6);
  EXPECT_EQ(failures, 0);
}

TEST(AacDec, ConfigurationsAreChecked) {
  const Units units = SplitAdts(ReadAll(MakeAac("checks", 2, ".aac")));
  ASSERT_FALSE(units.payloads.empty());
  // Each case changes one field of a configuration taken from a real stream, so a refusal can be
  // put down to that field. The lambdas capture nothing and so convert to plain function pointers.
  struct Bad {
    const char* what;
    void (*spoil)(AacStreamConfig&);
  };
  const Bad cases[] = {
      {"no channels", [](AacStreamConfig& c) { c.channelCount = 0; }},
      {"nine channels", [](AacStreamConfig& c) { c.channelCount = 9; }},
      {"count against configuration", [](AacStreamConfig& c) { c.channelCount = 1; }},
      {"rate index 13", [](AacStreamConfig& c) { c.samplingFrequencyIndex = 13; }},
      {"rate index negative", [](AacStreamConfig& c) { c.samplingFrequencyIndex = -1; }},
      {"object type 0", [](AacStreamConfig& c) { c.objectType = 0; }},
      {"configuration length past its field", [](AacStreamConfig& c) { c.ascBytes = 65; }},
      {"configuration length negative", [](AacStreamConfig& c) { c.ascBytes = -4; }},
  };
  for (const Bad& b : cases) {
    AacStreamConfig c = ConfigOfAdts(units.first);
    b.spoil(c);
    AacDecoder* d = AacDecOpen(&c);
    EXPECT_EQ(d, nullptr) << b.what;
    AacDecClose(d);
  }
  EXPECT_EQ(AacDecOpen(nullptr), nullptr);
  AacStreamConfig parsed;
  const uint8_t garbage[2] = {0xFF, 0xFF};
  EXPECT_NE(AacDecConfigFromAsc(garbage, 2, &parsed), AACDEC_OK);
  // The same bytes as above, but a length of 1 must be reported as a bad argument, whereas two
  // unusable bytes may give any error.
  EXPECT_EQ(AacDecConfigFromAsc(garbage, 1, &parsed), AACDEC_INVALID_ARGUMENT);
  std::vector<uint8_t> long_(65, 0x12);
  EXPECT_EQ(AacDecConfigFromAsc(long_.data(), 65, &parsed), AACDEC_INVALID_ARGUMENT);
}

TEST(AacDec, DamagedUnitsAreRefusedWithoutHarm) {
  const Units units = SplitAdts(ReadAll(MakeAac("damage", 2, ".aac")));
  ASSERT_GT(units.payloads.size(), 20u);
  const AacStreamConfig config = ConfigOfAdts(units.first);
  std::vector<std::vector<uint8_t>> spoilt = units.payloads;
  // The fixed seed makes the damage the same on each run.
  std::mt19937 random(3);
  // Units 5, 8, 11 and so on are spoilt: odd ones are cut to a third, even ones overwritten with
  // noise. The two units between them stay intact, so the decoder also has to carry on after a
  // failure.
  for (size_t i = 5; i < spoilt.size(); i += 3) {
    if (i % 2) spoilt[i].resize(spoilt[i].size() / 3);  // cut inside
    else
      for (auto& b : spoilt[i]) b = uint8_t(random());  // noise
  }
  spoilt[4].clear();
  int failures = 0;
  const auto pcm = DecodeUnits(config, spoilt, &failures);
  // The exact number is left open, since a damaged unit may still happen to decode.
  EXPECT_GT(failures, 0);
  // Every unit, decoded or not, stands for one unit of samples.
  EXPECT_EQ(pcm.size(), spoilt.size() * 1024 * 2);

  // A stereo stream through a decoder set up for mono never writes past
  // the mono output.
  AacStreamConfig mono = config;
  // Configuration and count change together; a mismatch would already be refused when opening.
  mono.channelConfiguration = 1;
  mono.channelCount = 1;
  AacDecoder* d = AacDecOpen(&mono);
  ASSERT_NE(d, nullptr);
  AacDecInput* in = AacDecInputCreate(8192);
  // The output holds exactly one mono unit, without the spare room that DecodeUnits allows, so a
  // second channel would have nowhere to go.
  AacDecOutput* out = AacDecOutputCreate(1, 1024);
  for (size_t i = 0; i < 10; ++i) {
    AacDecInputReset(in);
    ASSERT_TRUE(AacDecInputFill(in, units.payloads[i].data(), uint32_t(units.payloads[i].size())));
    const int status = AacDecDecode(d, in, out);
    // Whether a stereo unit decodes here is left open. If it does, it must come out as one
    // channel, and the count must stay within the capacity either way.
    if (status == AACDEC_OK) {
      EXPECT_EQ(out->channels, 1u);
    }
    EXPECT_LE(out->count, out->capacity);
  }
  // Input that does not fit is refused whole.
  std::vector<uint8_t> big(8193, 0);
  AacDecInputReset(in);
  EXPECT_FALSE(AacDecInputFill(in, big.data(), uint32_t(big.size())));
  EXPECT_EQ(in->size, 0u);
  EXPECT_EQ(AacDecDecode(d, in, out), AACDEC_DECODE_ERROR);
  AacDecOutputFree(out);
  AacDecInputFree(in);
  AacDecClose(d);
}

TEST(AacDec, AdtsHeadersAreRead) {
  struct Case {
    uint8_t bytes[7];
    bool valid;
    int type, index, channels, length, header;
  };
  const Case cases[] = {
      {{0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, true, 2, 4, 2, 371, 7},
      {{0xFF, 0xF0, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, true, 2, 4, 2, 371, 9},  // CRC present
      {{0xFF, 0xF3, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, false, 0, 0, 0, 0, 0},   // layer 1
      {{0xFF, 0xE1, 0x50, 0x80, 0x2E, 0x7F, 0xFC}, false, 0, 0, 0, 0, 0},   // no sync
      {{0xFF, 0xF1, 0x50, 0x80, 0x00, 0x9F, 0xFC}, false, 0, 0, 0, 0, 0},   // length 4 < header
  };
  for (const Case& c : cases) {
    AdtsHeader h{};
    // Seven bytes are enough to read a header, even for the CRC case, which reports a header
    // length of 9.
    ASSERT_EQ(ParseAdtsHeader(c.bytes, 7, &h), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(h.objectType, c.type);
    EXPECT_EQ(h.samplingFrequencyIndex, c.index);
    EXPECT_EQ(h.channelConfiguration, c.channels);
    EXPECT_EQ(h.frameLength, c.length);
    EXPECT_EQ(h.headerLength, c.header);
  }
  AdtsHeader h{};
  // The bytes are those of a valid case, so the refusal comes from the length alone.
  EXPECT_FALSE(ParseAdtsHeader(cases[0].bytes, 6, &h));
}

}  // namespace
