// The MP3 kits: the encoder's files judged by ffprobe and ffmpeg, the
// decoder's samples against mpg123's own decode of a lame-made file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/fhmp3/FhMp3.h"
#include "platform/lame/tests/AudioJudge.h"
#include "platform/testing/Tool.h"

using namespace sonvera::codectest;
using sonvera::testing::RunTool;

namespace {

// The encoder driven as the MP3 class drives it: an 18432-float sample
// buffer with an offset and a pending count, a 4096-byte output buffer.
// With `infoFrame` the first frame is kept for the Info frame, which is
// written over it at the end (and handed back).
std::vector<uint8_t> EncodeAsTheClassDoes(const std::vector<int16_t>& pcm, int rate, int channels, int bitRate,
                                          int rateMode, std::vector<uint8_t>* infoFrame = nullptr) {
  FhMp3Encoder* e = nullptr;
  if (FhMp3EncCreate(&e, rate, rateMode ? 0 : bitRate, channels, 1, rateMode) != FHMP3_OK) return {};
  if (infoFrame) {
    EXPECT_EQ(FhMp3EncKeepInfoFrame(e), FHMP3_OK);
  }
  int64_t running = -1;
  EXPECT_EQ(FhMp3EncStart(e, &running), FHMP3_OK);
  EXPECT_EQ(running, 0);
  int info[6];
  EXPECT_EQ(FhMp3EncGetStreamInfo(e, info), FHMP3_OK);
  std::vector<float> buffer(18432);
  std::vector<uint8_t> out(4096), file;
  int offset = 0, pending = 0;
  size_t at = 0;
  bool ok = true;
  while (ok && (at < pcm.size() || pending > 0)) {
    const int room = 18432 - (offset + pending);
    const int n = int(std::min<size_t>(pcm.size() - at, size_t(room)));
    for (int i = 0; i < n; ++i) buffer[size_t(offset + pending + i)] = float(pcm[at + size_t(i)]) / 32768.0f;
    at += size_t(n);
    pending += n;
    int left = pending, bytes = 0;
    ok = FhMp3EncEncode(e, buffer.data() + offset, &left, &running, 4096, out.data(), &bytes) == FHMP3_OK;
    EXPECT_LE(bytes, 4096);
    offset += pending - left;
    pending = left;
    if (pending == 0) {
      offset = 0;
    } else if (offset > 0 && offset + pending == 18432) {
      std::memmove(buffer.data(), buffer.data() + offset, size_t(pending) * sizeof(float));
      offset = 0;
    }
    file.insert(file.end(), out.begin(), out.begin() + bytes);
  }
  for (int rounds = 0; ok && rounds < 1000; ++rounds) {
    int none = 0, bytes = 0;
    ok = FhMp3EncEncode(e, nullptr, &none, &running, 4096, out.data(), &bytes) == FHMP3_OK;
    if (!ok || bytes == 0) break;
    file.insert(file.end(), out.begin(), out.begin() + bytes);
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(running, int64_t(pcm.size()));
  if (infoFrame) {
    infoFrame->assign(2880, 0);
    int bytes = -1;
    EXPECT_EQ(FhMp3EncGetInfoFrame(e, infoFrame->data(), int(infoFrame->size()), &bytes), FHMP3_OK);
    infoFrame->resize(size_t(std::max(bytes, 0)));
    if (infoFrame->size() <= file.size()) std::copy(infoFrame->begin(), infoFrame->end(), file.begin());
  }
  FhMp3EncFree(e);
  return file;
}

int16_t ToShort(float v) {
  float s = v * 32767.0f;
  if (s > 32767.0f) return 32767;
  if (s < -32768.0f) return -32768;
  return int16_t(s);
}

// The decoder driven as the file decoder drives it: chunks of up to 16 KiB
// read when fewer than `nominal` bytes are unread, the end told once a
// chunk comes up short. `piece` > 0 limits every call's input instead, as
// a stream pushes it in.
std::vector<int16_t> DecodeAsTheClassDoes(const std::vector<uint8_t>& file, int piece, int* channelsOut,
                                          int* rateOut, int* bitRateOut = nullptr) {
  FhMp3Decoder* d = nullptr;
  if (FhMp3DecCreate(&d) != FHMP3_OK) return {};
  const int first = int(std::min<size_t>(8192, file.size()));
  EXPECT_EQ(FhMp3DecPrime(d, file.data(), first, int64_t(file.size()), 0, 1), FHMP3_OK);
  int bitRate = 0, channels = 0, rate = 0;
  EXPECT_EQ(FhMp3DecGetStreamInfo(d, &bitRate, &channels, &rate), FHMP3_OK);
  if (channelsOut) *channelsOut = channels;
  if (rateOut) *rateOut = rate;
  if (bitRateOut) *bitRateOut = bitRate;
  std::vector<float> window(2304);
  std::vector<uint8_t> aux(4096);
  std::vector<int16_t> out;
  std::vector<uint8_t> buffer;
  size_t fileAt = 0, read = 0;
  bool told = false;
  for (int calls = 0; calls < 100000; ++calls) {
    if (buffer.size() - read < 2000 && !told) {
      buffer.erase(buffer.begin(), buffer.begin() + long(read));
      read = 0;
      const size_t n = std::min<size_t>(16384, file.size() - fileAt);
      buffer.insert(buffer.end(), file.begin() + long(fileAt), file.begin() + long(fileAt + n));
      fileAt += n;
      if (n < 16384) {
        FhMp3DecSetEndOfStream(d);
        told = true;
      }
    }
    int length = int(buffer.size() - read);
    if (piece > 0) length = std::min(length, piece);
    int consumed = 0, samples = 0, unused = 0, auxSize = 4096;
    const int status = FhMp3DecDecode(d, buffer.data() + read, length, &consumed, window.data(), int(window.size()),
                                      &samples, &unused, 0, 0, aux.data(), &auxSize);
    if (status == FHMP3DEC_END) break;
    EXPECT_TRUE(status == FHMP3_OK || status == FHMP3DEC_NEED_MORE) << status;
    if (status != FHMP3_OK && status != FHMP3DEC_NEED_MORE) break;
    EXPECT_LE(consumed, length);
    read += size_t(consumed);
    for (int i = 0; i < samples; ++i) out.push_back(ToShort(window[size_t(i)]));
  }
  FhMp3DecDestroy(d);
  return out;
}

std::string MakeLameMp3(const std::string& name, int channels, int seconds, const char* bitrate) {
  const std::string wav = Root(name + ".wav"), mp3 = Root(name + ".mp3");
  EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", wav, "synth",
                     std::to_string(seconds), "sine", "440", "vol", "0.5"})
                .exitCode,
            0);
  EXPECT_EQ(RunTool({"lame", "--silent", "-b", bitrate, wav, mp3}).exitCode, 0);
  return mp3;
}

TEST(FhMp3Decoder, LameFileDecodesLikeMpg123) {
  for (int channels : {2, 1}) {
    const std::string mp3 = MakeLameMp3("lame" + std::to_string(channels), channels, 3, "128");
    const auto file = ReadAll(mp3);
    int ch = 0, rate = 0, bitRate = 0;
    const auto ours = DecodeAsTheClassDoes(file, 0, &ch, &rate, &bitRate);
    EXPECT_EQ(ch, channels);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bitRate, 128000);
    const auto theirs = DecodeWithMpg123(mp3);
    ASSERT_FALSE(theirs.empty());
    // mpg123 rounds where the decoder truncates: a sample or two apart.
    EXPECT_NEAR(double(ours.size()), double(theirs.size()), 1152.0 * channels) << channels;
    const size_t n = std::min(ours.size(), theirs.size());
    double worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(double(ours[i]) - theirs[i]));
    EXPECT_LE(worst, 4.0) << channels;
    EXPECT_NEAR(Frequency(ours, channels, 0, 44100), 440.0, 3.0);
  }
}

TEST(FhMp3Decoder, PiecesOfAnySizeGiveTheSameSamples) {
  const auto file = ReadAll(MakeLameMp3("pieces", 2, 2, "192"));
  const auto whole = DecodeAsTheClassDoes(file, 0, nullptr, nullptr);
  ASSERT_GT(whole.size(), size_t(2 * 44100));
  // Fewer than four bytes can hold no header: a stream waits for more.
  for (int piece : {4, 5, 417, 1000})
    EXPECT_EQ(DecodeAsTheClassDoes(file, piece, nullptr, nullptr), whole) << piece;
}

// After a seek the file decoder resets the kit and feeds it from a frame
// inside the file: the frames from there on are the file's own (the first
// two, which miss their bit reservoir, come out silent, and the third
// fades in).
TEST(FhMp3Decoder, ResetAndFeedingFromAFrameInsideDecodesFromThere) {
  const auto file = ReadAll(MakeLameMp3("seek", 2, 3, "128"));
  const auto whole = DecodeAsTheClassDoes(file, 0, nullptr, nullptr);
  FhMp3Decoder* d = nullptr;
  ASSERT_EQ(FhMp3DecCreate(&d), FHMP3_OK);
  ASSERT_EQ(FhMp3DecPrime(d, file.data(), 8192, int64_t(file.size()), 0, 1), FHMP3_OK);
  std::vector<float> window(2304);
  int consumed = 0, samples = 0;
  // Decode a little from the start, then seek.
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    FhMp3DecDecode(d, file.data() + at, int(file.size() - at), &consumed, window.data(), 2304, &samples, nullptr, 0, 0,
                   nullptr, nullptr);
    at += size_t(consumed);
  }
  ASSERT_EQ(FhMp3DecReset(d), FHMP3_OK);
  // The 60th frame of the file (the first is the Info frame).
  size_t frameAt = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const int n = sonvera::fhmp3::FrameLength(file.data() + frameAt);
    ASSERT_GT(n, 0);
    frameAt += size_t(n);
  }
  std::vector<int16_t> after;
  at = frameAt;
  for (int calls = 0; calls < 40 && after.size() < 12 * 2304; ++calls) {
    ASSERT_NE(FhMp3DecDecode(d, file.data() + at, int(std::min<size_t>(16384, file.size() - at)), &consumed,
                             window.data(), 2304, &samples, nullptr, 0, 0, nullptr, nullptr),
              FHMP3_CODEC_ERROR);
    at += size_t(consumed);
    for (int i = 0; i < samples; ++i) after.push_back(ToShort(window[size_t(i)]));
  }
  FhMp3DecDestroy(d);
  ASSERT_GE(after.size(), size_t(12 * 2304));
  // Frame 59 of the audio starts 59 × 1152 frames in, less the trimmed
  // encoder delay; from the fourth frame after the seek on they must match.
  double best = 1e9;
  long bestStart = 0;
  for (long start = 55 * 1152; start < 62 * 1152; ++start) {
    double worst = 0;
    for (size_t i = 3 * 2304; i < 12 * 2304 && worst < best; ++i)
      worst = std::max(worst, std::fabs(double(after[i]) - whole[size_t(2 * start) + i]));
    if (worst < best) {
      best = worst;
      bestStart = start;
    }
  }
  EXPECT_LE(best, 2.0);
  EXPECT_EQ((bestStart + 1105) % 1152, 0) << bestStart;  // on a frame boundary of the stream
}

TEST(FhMp3Decoder, TruncatedAndDamagedInputEndsCleanly) {
  const auto file = ReadAll(MakeLameMp3("damaged", 2, 2, "128"));
  const auto whole = DecodeAsTheClassDoes(file, 0, nullptr, nullptr);
  // Cut inside a frame: fewer samples, no failure.
  std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2 + 77));
  const auto half = DecodeAsTheClassDoes(cut, 0, nullptr, nullptr);
  EXPECT_LT(half.size(), whole.size());
  EXPECT_GT(half.size(), whole.size() / 3);
  // Random bytes written over the middle: the decoder resynchronises.
  std::vector<uint8_t> spoilt = file;
  std::mt19937 random(7);
  for (size_t i = spoilt.size() / 3; i < spoilt.size() / 3 + 3000; ++i) spoilt[i] = uint8_t(random());
  const auto repaired = DecodeAsTheClassDoes(spoilt, 0, nullptr, nullptr);
  EXPECT_GT(repaired.size(), whole.size() / 2);
}

TEST(FhMp3Decoder, RefusesWhatItCannotUse) {
  FhMp3Decoder* d = nullptr;
  ASSERT_EQ(FhMp3DecCreate(&d), FHMP3_OK);
  const std::vector<uint8_t> noise(8192, 0x55);
  EXPECT_EQ(FhMp3DecPrime(d, noise.data(), int(noise.size()), 8192, 0, 1), FHMP3_CODEC_ERROR);
  int a, b, c;
  EXPECT_EQ(FhMp3DecGetStreamInfo(d, &a, &b, &c), FHMP3_CODEC_ERROR);
  EXPECT_EQ(FhMp3DecPrime(d, nullptr, 10, 0, 0, 1), FHMP3_INVALID_ARGUMENT);
  EXPECT_EQ(FhMp3DecPrime(d, nullptr, 0, 0, 0, 0), FHMP3_OK);
  std::vector<float> out(2304);
  int consumed = -1, samples = -1;
  EXPECT_EQ(FhMp3DecDecode(d, noise.data(), -1, &consumed, out.data(), 2304, &samples, nullptr, 0, 0, nullptr, nullptr),
            FHMP3_INVALID_ARGUMENT);
  EXPECT_EQ(FhMp3DecDecode(d, noise.data(), int(noise.size()), &consumed, out.data(), 2304, &samples, nullptr, 0, 0,
                           nullptr, nullptr),
            FHMP3DEC_NEED_MORE);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(consumed, int(noise.size()) - 3);
  FhMp3DecDestroy(d);

  // A window too small for one frame is refused, never overrun.
  const auto file = ReadAll(MakeLameMp3("small", 2, 1, "128"));
  ASSERT_EQ(FhMp3DecCreate(&d), FHMP3_OK);
  size_t at = 0;
  int status = FHMP3DEC_NEED_MORE;
  for (int i = 0; i < 100 && status == FHMP3DEC_NEED_MORE; ++i) {
    status = FhMp3DecDecode(d, file.data() + at, int(file.size() - at), &consumed, out.data(), 40, &samples,
                            nullptr, 0, 0, nullptr, nullptr);
    at += size_t(consumed);
  }
  EXPECT_EQ(status, FHMP3_OUTPUT_TOO_SMALL);
  FhMp3DecDestroy(d);
}

TEST(FhMp3Decoder, FrameLengthsFollowTheHeaders) {
  struct Case {
    uint8_t header[4];
    int length;
    int spf;
    int bitRate = 0;
    int rate = 0;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, 417, 1152, 128000, 44100},  // MPEG-1 III 128k 44.1k
      {{0xFF, 0xFB, 0x92, 0x64}, 418, 1152, 128000, 44100},  // padded
      {{0xFF, 0xF3, 0x84, 0xC4}, 192, 576, 64000, 24000},   // MPEG-2 III 64k 24k
      {{0xFF, 0xFD, 0x90, 0x64}, 522, 1152, 160000, 44100},  // MPEG-1 II 160k
      {{0xFF, 0xFB, 0xF0, 0x64}, 0, 0},       // bit-rate index 15
      {{0xFF, 0xFB, 0x00, 0x64}, 0, 0},       // free format
      {{0xFF, 0xFB, 0x9C, 0x64}, 0, 0},       // rate index 3
      {{0xFF, 0xEB, 0x90, 0x64}, 0, 0},       // reserved version
      {{0xFF, 0xF9, 0x90, 0x64}, 0, 0},       // reserved layer
      {{0xFE, 0xFB, 0x90, 0x64}, 0, 0},       // no sync
  };
  for (const Case& c : cases) {
    int spf = 0, bitRate = 0, rate = 0;
    EXPECT_EQ(sonvera::fhmp3::FrameLength(c.header, &spf, &bitRate, &rate), c.length)
        << int(c.header[1]) << " " << int(c.header[2]);
    if (c.length) {
      EXPECT_EQ(spf, c.spf);
      EXPECT_EQ(bitRate, c.bitRate);
      EXPECT_EQ(rate, c.rate);
    }
  }
}

struct EncoderCase {
  const char* name;
  int channels;
  int bitRate;
  int rateMode;
  const char* probe;
};

class FhMp3EncoderFiles : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(FhMp3EncoderFiles, ToneReadsBack) {
  const EncoderCase& c = GetParam();
  const auto pcm = SoxTone(44100, c.channels, 3, 440);
  const auto bytes = EncodeAsTheClassDoes(pcm, 44100, c.channels, c.bitRate, c.rateMode);
  const std::string path = Root(std::string("fh-") + c.name + ".mp3");
  ASSERT_TRUE(WriteAll(path, bytes));
  EXPECT_EQ(Probe(path, "stream=codec_name,sample_rate,channels"), c.probe);
  if (c.rateMode == 0) {
    EXPECT_EQ(ProbeValue(path, "stream", "bit_rate"), std::to_string(c.bitRate));
  }
  const auto decoded = DecodeWithFfmpeg(path);
  EXPECT_NEAR(double(decoded.size() / size_t(c.channels)), 3.0 * 44100, 2 * 1152.0);
  EXPECT_NEAR(Rms(decoded, c.channels, 0), 0.5 * 32767 / std::sqrt(2.0), 1200.0);
  EXPECT_NEAR(Frequency(decoded, c.channels, 0, 44100), 440.0, 3.0);
  const auto viaMpg123 = DecodeWithMpg123(path);
  EXPECT_NEAR(double(viaMpg123.size() / size_t(c.channels)), 3.0 * 44100, 2 * 1152.0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FhMp3EncoderFiles,
    ::testing::Values(EncoderCase{"stereo160", 2, 160000, 0, "codec_name=mp3\nsample_rate=44100\nchannels=2\n"},
                      EncoderCase{"mono64", 1, 64000, 0, "codec_name=mp3\nsample_rate=44100\nchannels=1\n"},
                      EncoderCase{"vbr3", 2, 0, 3, "codec_name=mp3\nsample_rate=44100\nchannels=2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Info frame a kept first frame gets: as long as that frame, "Info" for
// a constant rate and "Xing" for a variable one, with LAME's tag, so that
// ffmpeg and mpg123 give the tone's samples and no more. Without it, or at
// a rate whose frames are too small for it, the stream opens with audio.
TEST(FhMp3Encoder, KeptFirstFrameGetsTheInfoFrame) {
  struct Case {
    const char* name;
    int rate, channels, bitRate, rateMode;
    const char* header;  // nullptr: no Info frame fits
  };
  const Case cases[] = {{"cbr192", 44100, 2, 192000, 0, "Info"},
                        {"vbr3", 44100, 2, 0, 3, "Xing"},
                        {"mono64", 44100, 1, 64000, 0, "Info"},
                        {"lowest", 8000, 1, 8000, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pcm = SoxTone(c.rate, c.channels, 3, 440);
    ASSERT_EQ(pcm.size(), size_t(3 * c.rate * c.channels));
    for (bool keep : {true, false}) {
      SCOPED_TRACE(keep);
      std::vector<uint8_t> info;
      const auto bytes = EncodeAsTheClassDoes(pcm, c.rate, c.channels, c.bitRate, c.rateMode, keep ? &info : nullptr);
      ASSERT_GT(bytes.size(), 1000u);
      const std::string path = Root(std::string("fhinfo-") + c.name + (keep ? "-kept" : "-plain") + ".mp3");
      ASSERT_TRUE(WriteAll(path, bytes));
      const int first = sonvera::fhmp3::FrameLength(bytes.data());
      ASSERT_GT(first, 0);
      const std::string front(bytes.begin(), bytes.begin() + first);
      const bool tagged = keep && c.header != nullptr;
      EXPECT_EQ(info.size(), tagged ? size_t(first) : 0u);
      EXPECT_EQ(front.find(tagged ? c.header : "Info") != std::string::npos, tagged);
      EXPECT_EQ(front.find("Xing") != std::string::npos, tagged && std::string(c.header) == "Xing");
      EXPECT_EQ(front.find("LAME") != std::string::npos, tagged);
      // Untagged, the first frame is audio, not LAME's empty frame (a
      // header and zeros).
      if (!tagged) {
        EXPECT_NE(front.find_first_not_of('\0', 4), std::string::npos);
      }
      const size_t frames = DecodeWithFfmpeg(path).size() / size_t(c.channels);
      const size_t viaMpg123 = DecodeWithMpg123(path).size() / size_t(c.channels);
      if (tagged) {
        EXPECT_EQ(frames, size_t(3 * c.rate));
        EXPECT_EQ(viaMpg123, size_t(3 * c.rate));
      } else {
        // The encoder's delay and padding stay in.
        EXPECT_GT(frames, size_t(3 * c.rate));
        EXPECT_GT(viaMpg123, size_t(3 * c.rate));
      }
    }
  }
}

TEST(FhMp3Encoder, InfoFrameCallsInTheirPlace) {
  FhMp3Encoder* e = nullptr;
  ASSERT_EQ(FhMp3EncCreate(&e, 44100, 128000, 2, 1, 0), FHMP3_OK);
  EXPECT_EQ(FhMp3EncKeepInfoFrame(nullptr), FHMP3_INVALID_ARGUMENT);
  ASSERT_EQ(FhMp3EncKeepInfoFrame(e), FHMP3_OK);
  int64_t running = 0;
  ASSERT_EQ(FhMp3EncStart(e, &running), FHMP3_OK);
  EXPECT_EQ(FhMp3EncKeepInfoFrame(e), FHMP3_CODEC_ERROR);  // once started, too late
  std::vector<float> samples(2 * 44100, 0.25f);
  std::vector<uint8_t> out(4096), frame(2880);
  int bytes = -1;
  // Not before the stream's end.
  EXPECT_EQ(FhMp3EncGetInfoFrame(e, frame.data(), int(frame.size()), &bytes), FHMP3_CODEC_ERROR);
  EXPECT_EQ(bytes, 0);
  int pending = int(samples.size()), produced = 0;
  while (pending > 0) {
    ASSERT_EQ(FhMp3EncEncode(e, samples.data() + samples.size() - size_t(pending), &pending, &running, 4096,
                             out.data(), &produced),
              FHMP3_OK);
  }
  do {
    int none = 0;
    ASSERT_EQ(FhMp3EncEncode(e, nullptr, &none, &running, 4096, out.data(), &produced), FHMP3_OK);
  } while (produced > 0);
  EXPECT_EQ(FhMp3EncGetInfoFrame(e, nullptr, 2880, &bytes), FHMP3_INVALID_ARGUMENT);
  EXPECT_EQ(FhMp3EncGetInfoFrame(e, frame.data(), 10, &bytes), FHMP3_OUTPUT_TOO_SMALL);
  EXPECT_EQ(bytes, 417);  // one 128 kbit/s frame at 44.1 kHz
  ASSERT_EQ(FhMp3EncGetInfoFrame(e, frame.data(), int(frame.size()), &bytes), FHMP3_OK);
  EXPECT_EQ(bytes, 417);
  EXPECT_EQ(sonvera::fhmp3::FrameLength(frame.data()), 417);
  FhMp3EncFree(e);
}

TEST(FhMp3Encoder, RefusesBadSettingsAndCalls) {
  FhMp3Encoder* e = reinterpret_cast<FhMp3Encoder*>(1);
  EXPECT_EQ(FhMp3EncCreate(&e, 44100, 128000, 3, 1, 0), FHMP3_BAD_CONFIGURATION);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(FhMp3EncCreate(&e, 44100, 0, 2, 1, 0), FHMP3_BAD_CONFIGURATION);
  EXPECT_EQ(FhMp3EncCreate(&e, 0, 128000, 2, 1, 0), FHMP3_BAD_CONFIGURATION);
  EXPECT_EQ(FhMp3EncCreate(&e, 44100, 128000, 2, 1, 9), FHMP3_BAD_CONFIGURATION);
  EXPECT_EQ(FhMp3EncCreate(nullptr, 44100, 128000, 2, 1, 0), FHMP3_INVALID_ARGUMENT);
  ASSERT_EQ(FhMp3EncCreate(&e, 44100, 128000, 2, 1, 0), FHMP3_OK);
  std::vector<float> samples(10, 0.0f);
  std::vector<uint8_t> out(4096);
  int pending = 10, bytes = 0;
  int64_t running = 0;
  // Not started yet.
  EXPECT_EQ(FhMp3EncEncode(e, samples.data(), &pending, &running, 4096, out.data(), &bytes), FHMP3_CODEC_ERROR);
  ASSERT_EQ(FhMp3EncStart(e, &running), FHMP3_OK);
  pending = 9;  // not whole frames
  EXPECT_EQ(FhMp3EncEncode(e, samples.data(), &pending, &running, 4096, out.data(), &bytes), FHMP3_INVALID_ARGUMENT);
  pending = 10;
  EXPECT_EQ(FhMp3EncEncode(e, nullptr, &pending, &running, 4096, out.data(), &bytes), FHMP3_INVALID_ARGUMENT);
  EXPECT_EQ(FhMp3EncEncode(e, samples.data(), &pending, &running, 0, out.data(), &bytes), FHMP3_INVALID_ARGUMENT);
  EXPECT_EQ(FhMp3EncEncode(e, samples.data(), &pending, &running, 4096, out.data(), &bytes), FHMP3_OK);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(running, 10);
  FhMp3EncFree(e);
}

}  // namespace
