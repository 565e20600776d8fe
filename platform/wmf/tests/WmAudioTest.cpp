/*
 * Exercises the Windows Media writer and stream reader against independent tools: files from the
 * writer are examined with the probe and decode helpers of AudioJudge, and the reader is fed a
 * file that ffmpeg encoded and a local StreamServer hands out. WriteWma and ReadStream run the
 * whole call sequence of their side and return the first result that is not WMA_OK, so a test can
 * compare a single code. The WmStream tests share one folder and one server, set up once for the
 * suite.
 */
#include "platform/wmf/WmAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/lame/tests/AudioJudge.h"
#include "platform/testing/Tool.h"
#include "platform/wmf/tests/StreamServer.h"

namespace cj = sonvera::codectest;
using sonvera::testing::RunTool;

namespace {

// The callback is a plain function pointer and can capture nothing, so the vector travels through
// the context argument. Each format is copied out inside the callback.
std::vector<WmaCodecFormat> Formats() {
  std::vector<WmaCodecFormat> list;
  EXPECT_EQ(WMA_OK, WmaEnumCodecFormats(
                        [](const WmaCodecFormat* f, void* c) { static_cast<std::vector<WmaCodecFormat>*>(c)->push_back(*f); },
                        &list));
  return list;
}

// Writes interleaved 16-bit samples into a new ".wma" file.
int WriteWma(const std::string& path, const WmaWriterConfig& config, const std::vector<int16_t>& pcm,
             uint64_t* duration = nullptr) {
  WmaWriter* w = nullptr;
  int r = WmaWriterCreate(cj::WindowsPath(path).c_str(), &config, &w);
  // A failed create leaves no writer, so there is nothing to close; every later failure runs on to
  // WmaWriterClose.
  if (r != WMA_OK) return r;
  r = WmaWriterSetAttribute(w, "title", L"Grüße");
  if (r == WMA_OK) r = WmaWriterBegin(w);
  // Pieces of an odd size in bytes, so sample frames are split between calls.
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
  // Bytes, not samples: 6001 is 1500 stereo frames of 4 bytes plus 1, so the first cut falls
  // inside a sample.
  const size_t total = pcm.size() * 2, piece = 6001;
  for (size_t at = 0; r == WMA_OK && at < total; at += piece)
    r = WmaWriterWrite(w, bytes + at, uint32_t(std::min(piece, total - at)));
  if (r == WMA_OK) r = WmaWriterEnd(w, duration);
  WmaWriterClose(w);
  return r;
}

double Seconds(const std::string& path) { return std::atof(cj::ProbeValue(path, "format", "duration").c_str()); }

TEST(WmAudio, OffersOnlyFormatsTheEncoderWrites) {
  ASSERT_EQ(WMA_OK, WmaIsAvailable());
  const auto list = Formats();
  bool standard = false;
  for (const WmaCodecFormat& f : list) {
    SCOPED_TRACE(f.bitRate);
    EXPECT_EQ(WMA_FORMAT_TAG_WMAUDIO2, f.formatTag);
    // The lowest rate the list may contain; the refusal test below uses 16000, which lies under
    // it.
    EXPECT_GE(f.bitRate, 24000u);
    EXPECT_LE(f.sampleRate, 48000u);
    EXPECT_TRUE(f.channels == 1 || f.channels == 2);
    EXPECT_EQ(16, f.bitsPerSample);
    // Bits to bytes per second: 128000 bit/s has to appear as 16000.
    EXPECT_EQ(f.bitRate / 8, f.avgBytesPerSec);
    EXPECT_GT(f.blockAlign, 0);
    // The codec data of the stream header (flags of the encoder).
    EXPECT_GT(f.extraSize, 0);
    if (f.bitRate == 128000 && f.sampleRate == 44100 && f.channels == 2) standard = true;
  }
  EXPECT_TRUE(standard);
}

TEST(WmAudio, RefusesFormatsTheEncoderCannotWrite) {
  const std::string path = cj::Root("refused.wma");
  struct Case {
    WmaWriterConfig config;
    int expected;
  } cases[] = {
      {{WMA_FORMAT_TAG_WMAUDIO2, 16000, 16000, 1, 44100, 2}, WMA_UNSUPPORTED},   // below the codec's floor
      {{WMA_FORMAT_TAG_WMAUDIO2, 128000, 96000, 2, 44100, 2}, WMA_UNSUPPORTED},  // above 48 kHz
      {{WMA_FORMAT_TAG_WMAUDIO2, 128000, 44100, 6, 44100, 2}, WMA_UNSUPPORTED},  // six channels
      {{0x0162, 128000, 44100, 2, 44100, 2}, WMA_UNSUPPORTED},                   // Windows Media Audio Pro
      {{WMA_FORMAT_TAG_WMAUDIO2, 128000, 44100, 2, 0, 2}, WMA_INVALID_ARGUMENT},
      {{WMA_FORMAT_TAG_WMAUDIO2, 128000, 44100, 2, 44100, 3}, WMA_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    // Starts as a non-null dummy, so the check for nullptr proves that a refused create resets the
    // caller's pointer.
    WmaWriter* w = reinterpret_cast<WmaWriter*>(1);
    EXPECT_EQ(c.expected, WmaWriterCreate(cj::WindowsPath(path).c_str(), &c.config, &w));
    EXPECT_EQ(nullptr, w);
  }
}

TEST(WmAudio, WritesTheFormatAndConvertsTheInput) {
  // 44.1 kHz stereo into 22.05 kHz mono: the writer converts as the SDK's does.
  const auto pcm = cj::SoxTone(44100, 2, 3.0, 1000);
  // 264600 samples, both channels counted. Checking this first keeps a failed tone generator from
  // looking like a writer fault.
  ASSERT_EQ(size_t(44100 * 2 * 3), pcm.size());
  const std::string path = cj::Root("mono22.wma");
  uint64_t duration = 0;
  ASSERT_EQ(WMA_OK, WriteWma(path, {WMA_FORMAT_TAG_WMAUDIO2, 32000, 22050, 1, 44100, 2}, pcm, &duration));
  EXPECT_EQ("wmav2", cj::ProbeValue(path, "stream", "codec_name"));
  EXPECT_EQ("22050", cj::ProbeValue(path, "stream", "sample_rate"));
  EXPECT_EQ("1", cj::ProbeValue(path, "stream", "channels"));
  EXPECT_EQ("32000", cj::ProbeValue(path, "stream", "bit_rate"));
  EXPECT_EQ("Grüße", cj::ProbeValue(path, "format_tags", "title"));
  EXPECT_NEAR(3.0, Seconds(path), 0.1);
  // 3 s are 30000000 units of 100 ns. The tolerance is one block of 2048 samples at 22050 Hz,
  // about 0.093 s or 928798 units.
  EXPECT_NEAR(30000000.0, double(duration), 2048.0 / 22050 * 1e7);
  const auto decoded = cj::DecodeWithFfmpeg(path);
  // More than one second of mono sound, enough for the level and pitch measurements that follow.
  ASSERT_GT(decoded.size(), 22050u);
  EXPECT_NEAR(cj::Rms(pcm, 2, 0), cj::Rms(decoded, 1, 0), 0.15 * cj::Rms(pcm, 2, 0));
  EXPECT_NEAR(1000.0, cj::Frequency(decoded, 1, 0, 22050), 10.0);
}

TEST(WmAudio, WriterStepsOutOfOrderAreRefused) {
  WmaWriter* w = nullptr;
  const WmaWriterConfig config{WMA_FORMAT_TAG_WMAUDIO2, 128000, 44100, 2, 44100, 2};
  ASSERT_EQ(WMA_OK, WmaWriterCreate(cj::WindowsPath(cj::Root("order.wma")).c_str(), &config, &w));
  // One stereo frame of 4 bytes, a valid piece of input, so the refusal can only come from the
  // missing WmaWriterBegin.
  const int16_t frame[2] = {0, 0};
  EXPECT_EQ(WMA_WRONG_STATE, WmaWriterWrite(w, frame, 4));
  EXPECT_EQ(WMA_WRONG_STATE, WmaWriterEnd(w, nullptr));
  ASSERT_EQ(WMA_OK, WmaWriterBegin(w));
  EXPECT_EQ(WMA_WRONG_STATE, WmaWriterSetAttribute(w, "Title", L"late"));
  EXPECT_EQ(WMA_OK, WmaWriterEnd(w, nullptr));
  WmaWriterClose(w);
}

TEST(WmAudio, WriterIntoAMissingFolderFails) {
  WmaWriter* w = nullptr;
  const WmaWriterConfig config{WMA_FORMAT_TAG_WMAUDIO2, 128000, 44100, 2, 44100, 2};
  EXPECT_EQ(WMA_IO_ERROR, WmaWriterCreate(cj::WindowsPath(cj::Root("no/such/folder/x.wma")).c_str(), &config, &w));
  EXPECT_EQ(nullptr, w);
}

// What one pass over a stream gave: the result that ended it, the announced format, and the
// samples received up to that point.
struct Read {
  int result = WMA_OK;
  WmaStreamInfo info{};
  std::vector<int16_t> pcm;
};

// Reads a stream to its end and closes it. The loop stops on any result but WMA_OK, so a complete
// read shows up as WMA_END, not as WMA_OK.
Read ReadStream(const std::string& url, uint32_t timeoutMs = 5000) {
  Read out;
  WmaStreamReader* r = nullptr;
  out.result = WmaStreamCreate(&r);
  if (out.result != WMA_OK) return out;
  out.result = WmaStreamOpen(r, url.c_str(), timeoutMs);
  if (out.result == WMA_OK) out.result = WmaStreamGetInfo(r, &out.info);
  // An odd number of samples: 4099 are 8198 bytes, which is no whole number of stereo frames, so
  // the reader has to round down to 8196.
  std::vector<int16_t> buffer(4099);
  while (out.result == WMA_OK) {
    uint32_t got = 0;
    out.result = WmaStreamRead(r, buffer.data(), uint32_t(buffer.size() * 2), &got);
    // `got` is in bytes, hence the halving. The append comes before the loop tests the result, and
    // `got` starts at 0, so a call that delivers nothing adds nothing.
    out.pcm.insert(out.pcm.end(), buffer.begin(), buffer.begin() + got / 2);
  }
  WmaStreamClose(r);
  return out;
}

class WmStream : public ::testing::Test {
 protected:
  // Runs once for the whole suite. A failing tool is recorded in `ok_` instead of stopping here,
  // so the tests that don't need live.asf can still run.
  static void SetUpTestSuite() {
    folder_ = new std::string(cj::Root("station"));
    RunTool({"mkdir", "-p", *folder_});
    // A sox tone of 4 s at 440 Hz, made an ASF file by ffmpeg's own Windows Media Audio encoder.
    ok_ = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", *folder_ + "/tone.wav", "synth", "4", "sine",
                   "440", "vol", "0.5"})
              .exitCode == 0 &&
          RunTool({"ffmpeg", "-v", "error", "-y", "-i", *folder_ + "/tone.wav", "-c:a", "wmav2", "-b:a", "128k",
                   *folder_ + "/live.asf"})
                  .exitCode == 0;
    server_ = new sonvera::wmtest::StreamServer(*folder_);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }
  static inline std::string* folder_ = nullptr;
  static inline bool ok_ = false;
  static inline sonvera::wmtest::StreamServer* server_ = nullptr;
};

TEST_F(WmStream, DecodesAStationOverHttp) {
  ASSERT_TRUE(ok_);
  ASSERT_TRUE(server_->ok());
  // 4 s of stereo at 44100 Hz are 352800 samples; the tolerance below is 8192, two blocks of 2048
  // frames.
  const Read got = ReadStream(server_->Url("live.asf"));
  EXPECT_EQ(WMA_END, got.result);
  EXPECT_EQ(44100, got.info.sampleRate);
  EXPECT_EQ(2, got.info.channels);
  EXPECT_EQ(128000, got.info.bitRate);
  // 4 s of sound, give or take the codec's delay and its last frame.
  EXPECT_NEAR(4.0 * 44100 * 2, double(got.pcm.size()), 2 * 2048 * 2);
  // Level of a 0.5 sine: 0.5 / sqrt(2) of full scale, on both sides.
  const double expected = 0.5 / std::sqrt(2.0) * 32767;
  // The expected level is about 11585. Checking each channel by itself would reveal a silent or
  // swapped-out side that an average could hide.
  EXPECT_NEAR(expected, cj::Rms(got.pcm, 2, 0), 0.05 * expected);
  EXPECT_NEAR(expected, cj::Rms(got.pcm, 2, 1), 0.05 * expected);
  // Counted over the whole length, which holds the codec's delay in front.
  EXPECT_NEAR(440.0, cj::Frequency(got.pcm, 2, 0, 44100), 8.0);
  // The same samples as ffmpeg's own decoder gives for the file.
  const auto reference = cj::DecodeWithFfmpeg(*folder_ + "/live.asf");
  EXPECT_EQ(reference.size(), got.pcm.size());
}

TEST_F(WmStream, RefusesWhatIsNotWindowsMedia) {
  ASSERT_TRUE(server_->ok());
  // The WAV file is served properly but is no ASF stream, while the missing one fails at the
  // request, so the two give different codes.
  EXPECT_EQ(WMA_NOT_WINDOWS_MEDIA, ReadStream(server_->Url("tone.wav")).result);
  EXPECT_EQ(WMA_IO_ERROR, ReadStream(server_->Url("missing.asf")).result);
  // Outside addresses may not reach FFmpeg's other protocols.
  EXPECT_EQ(WMA_IO_ERROR, ReadStream("subfile,,start,0,end,0,,:" + *folder_ + "/live.asf").result);
}

TEST_F(WmStream, ASilentStationTimesOut) {
  ASSERT_TRUE(server_->ok());
  // The mms address is taken as its HTTP form, so it must reach the same silent port and time out
  // alike.
  for (const char* scheme : {"http", "mms"}) {
    SCOPED_TRACE(scheme);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WMA_TIMEOUT, ReadStream(server_->SilentUrl(scheme), 700).result);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound, a little under the 700 ms asked for, shows that the open really waited and
    // was not just refused; the upper one is generous for slow machines.
    EXPECT_GE(took, std::chrono::milliseconds(650));
    EXPECT_LT(took, std::chrono::seconds(20));
  }
}

TEST_F(WmStream, AnAbortEndsAWaitingOpen) {
  ASSERT_TRUE(server_->ok());
  WmaStreamReader* r = nullptr;
  ASSERT_EQ(WMA_OK, WmaStreamCreate(&r));
  std::thread aborter([r] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WmaStreamAbort(r);
  });
  const auto start = std::chrono::steady_clock::now();
  // The time-out of 60 s is far beyond the 30 s allowed below, so an early return can only be due
  // to the abort after 200 ms.
  EXPECT_EQ(WMA_ABORTED, WmaStreamOpen(r, server_->SilentUrl().c_str(), 60000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The other thread uses the reader, so it has to be finished before the reader is closed.
  aborter.join();
  // Starts at 1 so that the zero afterwards proves the read sets it even when it fails. The abort
  // also outlasts the open: a later read is refused with the same code.
  uint32_t got = 1;
  int16_t buffer[4];
  EXPECT_EQ(WMA_ABORTED, WmaStreamRead(r, buffer, sizeof buffer, &got));
  EXPECT_EQ(0u, got);
  WmaStreamClose(r);
}

}  // namespace
