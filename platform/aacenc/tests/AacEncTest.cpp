/*
 * Encodes generated tones and checks the results from outside: stream headers and MP4 boxes are
 * parsed here byte by byte, and ffprobe and FFmpeg read the written files. Encode() gathers the
 * encoder's units and stream info in an Encoded; from there the units go through Join() into an
 * ADTS file or through WriteMp4() into an MP4 file, which FindBox() can search. Units and info
 * belong together, since the writer takes its configuration and unit duration from the info. The
 * fixture skips the tests when sox or the encoder is missing.
 */
#include "platform/aacenc/AacEnc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/aacenc/Mp4Writer.h"
#include "platform/lame/tests/AudioJudge.h"
#include "platform/testing/Tool.h"

namespace cj = sonvera::codectest;

namespace {

struct Encoded {
  // One entry per encoder unit, in stream order: a bare access unit with the raw transport, a
  // frame with its own header with ADTS.
  std::vector<std::vector<uint8_t>> units;
  AacEncInfo info{};
  int frameLength = 0;
};

// Encodes interleaved 16-bit samples the way the AAC encoder does (whole
// frames only) and flushes the encoder.
bool Encode(const std::vector<int16_t>& pcm, int channels, int bitRate, int transport, Encoded& out,
            int quality = 2) {
  AacEncConfig config{2, bitRate, quality, channels, 44100, transport};
  AacEncoder* encoder = nullptr;
  if (AacEncOpen(&config, &encoder) != AACENC_OK) return false;
  int32_t frame = 0;
  AacEncGetFrameLength(encoder, &frame);
  out.frameLength = frame;
  AacEncGetInfo(encoder, &out.info);
  std::vector<uint8_t> buffer(4096);
  AacEncOutput o{buffer.data(), uint32_t(buffer.size()), 0, 0, {}};
  // The units of one call lie back to back in `buffer`, so each start is the sum of the sizes
  // before it: with sizes 300 and 310 the second begins at 300. They are copied out because the
  // next call writes into the same buffer.
  auto take = [&] {
    uint32_t at = 0;
    for (uint32_t i = 0; i < o.unitCount; ++i) {
      out.units.emplace_back(buffer.begin() + at, buffer.begin() + at + o.unitSizes[i]);
      at += o.unitSizes[i];
    }
  };
  std::vector<float> in(size_t(frame) * size_t(channels));
  // Rounds down, so an incomplete last frame is dropped: 2 s at 44100 Hz are 88200 samples per
  // channel, giving 86 frames of 1024 and 136 samples left out.
  const size_t frames = pcm.size() / size_t(channels) / size_t(frame);
  bool ok = true;
  for (size_t f = 0; f < frames && ok; ++f) {
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(pcm[f * in.size() + i]) / 32768.0f;
    ok = AacEncEncode(encoder, in.data(), uint32_t(in.size()), &o) == AACENC_OK;
    take();
  }
  // A call without input drains the encoder, repeated until it answers AACENC_END. Units reported
  // with that last answer are taken too. Any other code ends the loop with `ok` false, and after a
  // failed encode the loop is not entered.
  for (int r = AACENC_OK; ok && r == AACENC_OK;) {
    r = AacEncEncode(encoder, nullptr, 0, &o);
    ok = r == AACENC_OK || r == AACENC_END;
    take();
  }
  AacEncClose(encoder);
  return ok;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& units) {
  std::vector<uint8_t> all;
  for (const auto& u : units) all.insert(all.end(), u.begin(), u.end());
  return all;
}

// Returns 0 on success like the writer. The time scale equals the sample rate, so the samples per
// unit serve directly as the duration of a unit in ticks.
int WriteMp4(const std::string& host, const Encoded& e) {
  Mp4WriterContext* mp4 = nullptr;
  if (CreateMp4File(&mp4, cj::WindowsPath(host).c_str(), 44100, uint32_t(e.info.bitRate), uint32_t(e.info.maxBitRate),
                    uint32_t(e.info.samplesPerUnit), uint32_t(e.info.bufferBits), 0x29, e.info.asc,
                    uint32_t(e.info.ascBits)) != 0)
    return 1;
  for (const auto& u : e.units)
    if (WriteMp4Sample(mp4, u.data(), uint32_t(u.size())) != 0) {
      // The context is still in the slot after a failed sample and must be released; the result of
      // closing no longer matters.
      CloseMp4File(&mp4);
      return 1;
    }
  // The movie box is written only here, so this result decides whether the file is complete.
  return CloseMp4File(&mp4);
}

// The body of the first box of that type found anywhere below `from`.
bool FindBox(const std::vector<uint8_t>& f, size_t from, size_t to, const char* type, size_t& body, size_t& end) {
  static const char* const kParents[] = {"moov", "trak", "mdia", "minf", "stbl"};
  for (size_t at = from; at + 8 <= to;) {
    uint64_t size = (uint64_t(f[at]) << 24) | (uint64_t(f[at + 1]) << 16) | (uint64_t(f[at + 2]) << 8) | f[at + 3];
    size_t header = 8;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long.
    if (size == 1) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = (size << 8) | f[at + 8 + size_t(i)];
      header = 16;
    }
    // A box smaller than its header or reaching past its parent ends the search. Without this a
    // size of 0 would keep `at` in place forever.
    if (size < header || at + size > to) return false;
    if (std::memcmp(&f[at + 4], type, 4) == 0) {
      body = at + header;
      end = at + size_t(size);
      return true;
    }
    // Only these boxes are entered, as they hold nothing but child boxes. A parent without a match
    // does not end the search; it goes on with the next sibling.
    for (const char* p : kParents)
      if (std::memcmp(&f[at + 4], p, 4) == 0 && FindBox(f, at + header, at + size_t(size), type, body, end)) return true;
    // Child boxes start deeper here: 8 bytes of version, flags and entry count, then 36 of the
    // audio sample entry (8 of box header, 28 of fields). Only the first entry's children are
    // reached, and the entry itself cannot be found by its type.
    if (std::memcmp(&f[at + 4], "stsd", 4) == 0 && FindBox(f, at + header + 8 + 36, at + size_t(size), type, body, end))
      return true;
    at += size_t(size);
  }
  return false;
}

class AacEncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short trial tone shows whether sox works; a skip in SetUp keeps the test body from
    // running.
    if (cj::SoxTone(44100, 2, 0.1, 1000).empty()) GTEST_SKIP() << "sox is needed";
    if (!AacEncIsAvailable(2)) GTEST_SKIP() << "FFmpeg's AAC encoder is not installed";
  }
};

TEST_F(AacEncTest, ConfigurationAndStreamInfoOfAnLcStream) {
  AacEncConfig config{2, 128000, 2, 2, 44100, AACENC_TRANSPORT_RAW};
  AacEncoder* encoder = nullptr;
  ASSERT_EQ(AacEncOpen(&config, &encoder), AACENC_OK);
  int32_t frame = 0;
  EXPECT_EQ(AacEncGetFrameLength(encoder, &frame), AACENC_OK);
  EXPECT_EQ(frame, 1024);
  AacEncInfo info{};
  ASSERT_EQ(AacEncGetInfo(encoder, &info), AACENC_OK);
  ASSERT_GE(info.ascBits, 16);
  // AudioSpecificConfig: object type 2, rate index 4 (44100), two channels.
  EXPECT_EQ(info.asc[0] >> 3, 2);
  // The four bits of the rate index straddle two bytes. With 0x12 0x10 the low three bits of the
  // first give 2, the top bit of the second 0, so (2 << 1) | 0 = 4.
  EXPECT_EQ(((info.asc[0] & 7) << 1) | (info.asc[1] >> 7), 4);
  EXPECT_EQ((info.asc[1] >> 3) & 15, 2);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.bitRate, 128000);
  EXPECT_EQ(info.samplesPerUnit, 1024);
  // 6144 bits for each channel.
  EXPECT_EQ(info.bufferBits, 2 * 6144);
  AacEncClose(encoder);
}

TEST_F(AacEncTest, RefusedConfigurations) {
  struct Case {
    AacEncConfig config;
    int expected;
  };
  const Case cases[] = {
      {{2, 128000, 2, 0, 44100, 0}, AACENC_INVALID_ARGUMENT},  // channel mode 0
      {{2, 128000, 2, 3, 44100, 0}, AACENC_INVALID_ARGUMENT},
      {{2, 0, 2, 2, 44100, 0}, AACENC_INVALID_ARGUMENT},
      {{2, 128000, 2, 2, 44100, 1}, AACENC_INVALID_ARGUMENT},  // no such transport
      {{29, 128000, 2, 2, 44100, 0}, AACENC_INVALID_ARGUMENT},
      {{2, 128000, 2, 2, 44000, 0}, AACENC_UNSUPPORTED},  // no standard rate
  };
  for (const Case& c : cases) {
    // Starts as a non-null dummy, so the check below proves that a refused open clears the pointer
    // itself.
    AacEncoder* encoder = reinterpret_cast<AacEncoder*>(1);
    EXPECT_EQ(AacEncOpen(&c.config, &encoder), c.expected) << c.config.channelMode << " " << c.config.sampleRate;
    EXPECT_EQ(encoder, nullptr);
  }
  // HE-AAC needs an encoder with SBR; FFmpeg's own has none.
  const AacEncConfig sbr{5, 48000, 2, 2, 44100, 0};
  AacEncoder* encoder = nullptr;
  if (!AacEncIsAvailable(5)) {
    EXPECT_EQ(AacEncOpen(&sbr, &encoder), AACENC_NOT_AVAILABLE);
    EXPECT_EQ(encoder, nullptr);
  } else {
    EXPECT_EQ(AacEncOpen(&sbr, &encoder), AACENC_OK);
    AacEncClose(encoder);
  }
}

TEST_F(AacEncTest, AdtsStreamIsReadByFfmpegWithTheTone) {
  const std::vector<int16_t> pcm = cj::SoxTone(44100, 2, 2.0, 1000);
  Encoded e;
  ASSERT_TRUE(Encode(pcm, 2, 128000, AACENC_TRANSPORT_ADTS, e));
  ASSERT_FALSE(e.units.empty());
  for (const auto& u : e.units) {
    ASSERT_GE(u.size(), 7u);
    EXPECT_EQ(u[0], 0xFF);
    // The mask leaves out the MPEG version bit and the bit for a missing checksum, so 0xF1 and
    // 0xF9 both pass.
    EXPECT_EQ(u[1] & 0xF6, 0xF0);  // sync, layer 0
    // The 13-bit frame length is spread over three bytes and counts the header too: for 371 bytes
    // they hold 0, 46 and 3, and 46 * 8 + 3 = 371.
    EXPECT_EQ(((u[3] & 3u) << 11) | (unsigned(u[4]) << 3) | (u[5] >> 5), u.size());
  }
  const std::string path = cj::Root("tone.aac");
  ASSERT_TRUE(cj::WriteAll(path, Join(e.units)));
  EXPECT_EQ(cj::ProbeValue(path, "stream", "codec_name"), "aac");
  EXPECT_EQ(cj::ProbeValue(path, "stream", "sample_rate"), "44100");
  EXPECT_EQ(cj::ProbeValue(path, "stream", "channels"), "2");
  const std::vector<int16_t> decoded = cj::DecodeWithFfmpeg(path);
  ASSERT_GT(decoded.size(), pcm.size() / 2);
  EXPECT_NEAR(cj::Frequency(decoded, 2, 0, 44100), 1000.0, 10.0);
  EXPECT_NEAR(cj::Rms(decoded, 2, 1), cj::Rms(pcm, 2, 1), cj::Rms(pcm, 2, 1) * 0.1);
}

TEST_F(AacEncTest, Mp4FileIsReadByFfprobeWithRateChannelsAndLength) {
  struct Case {
    int channels, bitRate;
  };
  for (const Case c : {Case{2, 128000}, Case{1, 64000}}) {
    SCOPED_TRACE(c.channels);
    const std::vector<int16_t> pcm = cj::SoxTone(44100, c.channels, 3.0, 440);
    Encoded e;
    ASSERT_TRUE(Encode(pcm, c.channels, c.bitRate, AACENC_TRANSPORT_RAW, e));
    const std::string path = cj::Root("tone" + std::to_string(c.channels) + ".m4a");
    ASSERT_EQ(WriteMp4(path, e), 0);
    EXPECT_EQ(cj::ProbeValue(path, "stream", "codec_name"), "aac");
    EXPECT_EQ(cj::ProbeValue(path, "stream", "sample_rate"), "44100");
    EXPECT_EQ(cj::ProbeValue(path, "stream", "channels"), std::to_string(c.channels));
    // Exact, because each unit lasts 1024 ticks of a time scale of 44100.
    EXPECT_EQ(cj::ProbeValue(path, "stream", "duration_ts"), std::to_string(e.units.size() * 1024));
    const double duration = std::atof(cj::ProbeValue(path, "format", "duration").c_str());
    // Whole frames of the source and the encoder's one frame in front.
    EXPECT_NEAR(duration, 3.0, 2 * 1024.0 / 44100);
    const double rate = std::atof(cj::ProbeValue(path, "format", "bit_rate").c_str());
    EXPECT_NEAR(rate, c.bitRate, c.bitRate * 0.2);
    const std::vector<int16_t> decoded = cj::DecodeWithFfmpeg(path);
    EXPECT_NEAR(cj::Frequency(decoded, c.channels, 0, 44100), 440.0, 5.0);
  }
}

TEST_F(AacEncTest, Mp4DescriptorsCarryTheConfigurationAndBufferSize) {
  const std::vector<int16_t> pcm = cj::SoxTone(44100, 2, 0.5, 1000);
  Encoded e;
  ASSERT_TRUE(Encode(pcm, 2, 96000, AACENC_TRANSPORT_RAW, e));
  // A 13-bit configuration takes two bytes; 6144 bits are 768 bytes.
  e.info.ascBits = 13;
  // Changed after encoding, so only the descriptors written by WriteMp4() are affected. Nothing
  // decodes this file.
  e.info.bufferBits = 6144;
  const std::string path = cj::Root("desc.m4a");
  ASSERT_EQ(WriteMp4(path, e), 0);
  const std::vector<uint8_t> f = cj::ReadAll(path);
  size_t body = 0, end = 0;
  ASSERT_TRUE(FindBox(f, 0, f.size(), "stsd", body, end));
  EXPECT_EQ(f[body + 7], 1) << "one sample description for every sample";
  ASSERT_TRUE(FindBox(f, 0, f.size(), "esds", body, end));
  // Full box, ES descriptor (3, len, id, flags), decoder config (4, len, ...).
  size_t at = body + 4;
  ASSERT_EQ(f[at], 0x03);
  // Steps over tag and length, one byte each, then the two-byte id and the flags.
  at += 2 + 3;
  ASSERT_EQ(f[at], 0x04);
  EXPECT_EQ(f[at + 2], 0x40);
  EXPECT_EQ(f[at + 3], 0x15);
  EXPECT_EQ((f[at + 4] << 16) | (f[at + 5] << 8) | f[at + 6], 768);
  // Tag and length again, then 13 bytes of fixed fields: two of types, three of buffer size and
  // four for each of the two bit rates.
  at += 2 + 13;
  EXPECT_EQ(f[at], 0x05);
  EXPECT_EQ(f[at + 1], 0x02);
  EXPECT_EQ(f[at + 2], e.info.asc[0]);
  EXPECT_EQ(f[at + 3], e.info.asc[1]);
  ASSERT_TRUE(FindBox(f, 0, f.size(), "mdhd", body, end));
  // Three letters of five bits, counted from a = 1: u = 21, n = 14, d = 4, so (21 << 10) | (14 <<
  // 5) | 4 = 0x55C4. They follow 20 bytes of version, flags, times, scale and duration.
  EXPECT_EQ((f[body + 20] << 8) | f[body + 21], 0x55C4) << "language \"und\"";
  ASSERT_TRUE(FindBox(f, 0, f.size(), "hdlr", body, end));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[body + 8]), 4), "soun");
}

TEST_F(AacEncTest, Mp4WriterEdgeCases) {
  Mp4WriterContext* slot = nullptr;
  const uint8_t asc[] = {0x12, 0x10};
  // A file that cannot be created leaves the slot empty; closing it is 0.
  EXPECT_EQ(CreateMp4File(&slot, cj::WindowsPath(cj::Root("no/such/folder/x.m4a")).c_str(), 44100, 1, 1, 1024, 6144,
                          0x29, asc, 16),
            1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(CloseMp4File(&slot), 0);
  // Without a sample no movie is written and the file stays empty.
  const std::string empty = cj::Root("empty.m4a");
  ASSERT_EQ(CreateMp4File(&slot, cj::WindowsPath(empty).c_str(), 44100, 1, 1, 1024, 6144, 0x29, asc, 16), 0);
  ASSERT_NE(slot, nullptr);
  // Closing reports the failure but still frees the context and empties the slot.
  EXPECT_EQ(CloseMp4File(&slot), 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(cj::ReadAll(empty).empty());
  // A configuration longer than one length byte can say is refused.
  std::vector<uint8_t> longConfig(200, 0x12);
  EXPECT_EQ(CreateMp4File(&slot, cj::WindowsPath(cj::Root("long.m4a")).c_str(), 44100, 1, 1, 1024, 6144, 0x29,
                          longConfig.data(), 200 * 8),
            1);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
