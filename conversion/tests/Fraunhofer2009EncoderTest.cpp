// The Fraunhofer MP3 encoder (type 19) over the kit: its type routines, the
// arguments it gives the kit, and sox tones encoded to files that ffprobe,
// ffmpeg and mpg123 read.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conversion/Encoders.h"
#include "conversion/Fraunhofer2009Encoder.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/PcmCompare.h"
#include "media/ContentInfo.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

using convtest::RunTool;
using convtest::ToolResult;

// Block align and byte rate are derived so that the header agrees with itself: 2 channels of 16
// bits give 4 bytes a frame and 4 * 44100 = 176400 bytes a second.
WAVEFORMATEX Pcm(int channels, int rate = 44100, int bits = 16) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = DWORD(rate);
  f.wBitsPerSample = WORD(bits);
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

// Walks the RIFF chunks until "data" and returns its payload, or an empty string when there is
// none. The walk starts at 12, behind "RIFF", the size and "WAVE"; headers are not assumed to be
// 44 bytes, since a tool may put other chunks in front.
std::string WavData(const std::string& path) {
  const std::string bytes = convtest::ReadBytes(path);
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    // The size is clamped to what the file holds, because a header may claim more than was
    // written.
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, std::min<size_t>(size, bytes.size() - at - 8));
    // RIFF chunks are padded to an even length: a chunk of 5 bytes moves the walk by 8 + 5 + 1 =
    // 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

// 3 s of 44.1 kHz 16-bit PCM made by sox: stereo with a tone on each side
// (0.5 each), or mono.
std::string SourcePcm(int channels) {
  // Mono and stereo get folders of their own, so neither source overwrites the other.
  const std::string dir = convtest::ScratchDir(channels == 2 ? "fhsource2" : "fhsource1");
  const std::string wav = dir + "/source.wav";
  std::vector<std::string> argv = {"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", wav,
                                   "synth", "3", "sine", "440"};
  // The second sine goes to the right side. Different tones per side let a test tell one side from
  // a mix of both.
  if (channels == 2) argv.insert(argv.end(), {"sine", "660"});
  // Half scale is what the expected RMS values in the tests are worked out from.
  argv.insert(argv.end(), {"vol", "0.5"});
  return RunTool(argv).exitCode == 0 ? WavData(wav) : std::string();
}
// Must match the length given to sox's synth in SourcePcm.
constexpr double kSeconds = 3.0;
// One MP3 frame of 1152 samples at 44.1 kHz, about 26 ms; the unit of the duration tolerances.
constexpr double kFrame = 1152.0 / 44100;

// The output format drops section wrappers and keys, leaving the bare value; with the line end
// trimmed it can be compared directly with "mp3" or "2". The exit code is not looked at, so a
// failed probe shows up as text that does not match.
std::string Probe(const std::string& path, const std::string& entry) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                          "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
// Text that is no number, such as "N/A" or nothing, makes stod throw; -1 then fails the range
// checks of the callers.
double ProbeNumber(const std::string& path, const std::string& entry) {
  try {
    return std::stod(Probe(path, entry));
  } catch (...) {
    return -1;
  }
}

// mpg123's decode of the file: the samples per channel, or -1 when it fails.
long Mpg123Frames(const std::string& mp3, int channels) {
  const std::string wav = mp3 + ".mpg123.wav";
  ToolResult r = RunTool({"mpg123", "-q", "-w", wav, mp3});
  if (r.exitCode != 0) return -1;
  // Two bytes per sample and channel: 3 s of stereo are 529200 bytes, hence 132300.
  return long(WavData(wav).size() / size_t(2 * channels));
}

// The RMS level (0..1) of ffmpeg's 16-bit decode of the first channel.
double DecodedRms(const std::string& path) {
  const std::string raw = path + ".s16";
  // The pan filter picks the left channel alone; a plain conversion to mono would mix the sides
  // and change the level.
  ToolResult r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-af", "pan=mono|c0=c0", "-f", "s16le", raw});
  if (r.exitCode != 0) return -1;
  const std::string pcm = convtest::ReadBytes(raw);
  const size_t n = pcm.size() / 2;
  if (n == 0) return -1;
  double sum = 0;
  // The first and last frames hold the encoder's delay and fade.
  size_t from = n / 10, to = n - n / 10, count = 0;
  // A tenth is left out at each end: of 132300 samples, 13230 up to 119069 are summed.
  for (size_t i = from; i < to; ++i) {
    int16_t v;
    std::memcpy(&v, pcm.data() + 2 * i, 2);
    sum += double(v) * v;
    ++count;
  }
  // Divided by full scale, so a sine with a peak of 0.5 gives about 0.354.
  return std::sqrt(sum / double(count)) / 32768.0;
}

// Settings parameters are a plain byte block, read through memcpy so that alignment does not
// matter. The offsets used below: 0 sample rate, 4 bit rate, 8 the kit flag, 12 rate mode, 16
// channels.
int32_t At(const BYTE* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
void Set(BYTE* p, int offset, int32_t v) { std::memcpy(p + offset, &v, 4); }

// Each test runs with the encoders registered and starts from settings made by Defaults. Encode
// drives one whole Open, Encode, Close round, which most tests build on.
class Fraunhofer2009EncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conversion::RegisterEncoders();
    dir = convtest::ScratchDir("fhencoder");
    tags.SetTitle(L"Titel");
  }
  void TearDown() override {
    // The dialog is set on the class, not on an encoder, so it would otherwise stay installed for
    // the next test.
    CFraunhofer2009Encoder::SetOptionsDialog(nullptr);
    conversion::UnregisterEncoders();
  }
  EncoderSettings Defaults() {
    EncoderSettings s;
    // Filled with a pattern first, so that a field the defaults leave unwritten shows up as
    // garbage instead of passing for a zero.
    std::memset(&s, 0xAB, sizeof s);
    CAudioEncoder::InitDefaultSettings(eEncFraunhofer, &s);
    return s;
  }
  // Opens, encodes `pcm` in pieces of `chunkBytes` and closes.
  bool Encode(CFraunhofer2009Encoder& e, const std::string& path, const BYTE* params, const std::string& pcm,
              int channels, size_t chunkBytes = 16384) {
    const WAVEFORMATEX format = Pcm(channels);
    if (!e.Open(convtest::WinPath(path).c_str(), &tags, params, &format)) return false;
    bool ok = true;
    // Stops at the first refused piece. The last piece may be short: 529200 bytes in pieces of
    // 16384 are 32 full ones and one of 4912.
    for (size_t at = 0; ok && at < pcm.size(); at += chunkBytes)
      ok = e.Encode(reinterpret_cast<const BYTE*>(pcm.data() + at), DWORD(std::min(chunkBytes, pcm.size() - at)));
    // Close stands first so that it runs even after a failed piece; the other way round the file
    // would stay open.
    return e.Close() && ok;
  }
  std::string dir;
  CContentInfo tags;
};

TEST_F(Fraunhofer2009EncoderTest, DefaultsAndTheBitRateList) {
  EncoderSettings s = Defaults();
  EXPECT_EQ(s.type, eEncFraunhofer);
  EXPECT_EQ(At(s.params, 0), 44100);
  EXPECT_EQ(At(s.params, 4), 160000);
  EXPECT_EQ(At(s.params, 8), 1);
  EXPECT_EQ(At(s.params, 12), 0);
  EXPECT_EQ(At(s.params, 16), 2);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&s), 160000);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(eEncFraunhofer), 18);
  // The list runs from index 0 to 17; an index outside it, on either side, answers 192000 rather
  // than an error. That differs from the 160000 the default settings carry.
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncFraunhofer, 0), 8000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncFraunhofer, 17), 320000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncFraunhofer, 18), 192000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncFraunhofer, -1), 192000);
  std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(eEncFraunhofer));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetType(), eEncFraunhofer);
  CFraunhofer2009Encoder::InitDefaults(nullptr);  // nothing to write into
  // Without a parameter block there is nothing to set, and the call says so instead of writing.
  EXPECT_FALSE(CFraunhofer2009Encoder::SetBitrate(64000, nullptr));
}

TEST_F(Fraunhofer2009EncoderTest, SetBitrateChoosesSampleRateAndChannels) {
  // Low rates give up channels or sample rate: 64000 goes mono at 44100 Hz, while 80000 stays
  // stereo at 24000 Hz. 100000 and 0 are not in the list, so they fall back to the default row of
  // 160000, and the call still answers 1.
  struct Case {
    int bitRate, bitRateAfter, sampleRate, channels;
  } cases[] = {{64000, 64000, 44100, 1},   {80000, 80000, 24000, 2},   {8000, 8000, 8000, 1},
               {56000, 56000, 32000, 1},   {320000, 320000, 44100, 2}, {100000, 160000, 44100, 2},
               {0, 160000, 44100, 2}};
  for (const Case& c : cases) {
    EncoderSettings s = Defaults();
    // Both fields are moved off their defaults first; otherwise the last two checks would pass
    // even if SetBitrate never touched them.
    Set(s.params, 8, 0);   // kit flag
    Set(s.params, 12, 4);  // a variable mode
    EXPECT_EQ(CAudioEncoder::SetBitrate(c.bitRate, &s), 1) << c.bitRate;
    EXPECT_EQ(At(s.params, 4), c.bitRateAfter) << c.bitRate;
    EXPECT_EQ(At(s.params, 0), c.sampleRate) << c.bitRate;
    EXPECT_EQ(At(s.params, 16), c.channels) << c.bitRate;
    EXPECT_EQ(At(s.params, 12), 0) << c.bitRate;
    EXPECT_EQ(At(s.params, 8), 1) << c.bitRate;
  }
}

TEST_F(Fraunhofer2009EncoderTest, RateModesReachTheKit) {
  const std::string pcm = SourcePcm(2);
  ASSERT_FALSE(pcm.empty());
  // In a variable mode the kit gets a bit rate of 0, whatever the settings say. Modes outside the
  // known range, here 9 and -1, are treated as constant rate and keep the 128000.
  struct Case {
    int mode, kitMode, kitBitRate;
  } cases[] = {{0, 0, 128000}, {1, 1, 0}, {3, 3, 0}, {5, 5, 0}, {9, 0, 128000}, {-1, 0, 128000}};
  std::map<int, uintmax_t> sizes;
  for (const Case& c : cases) {
    EncoderSettings s = Defaults();
    Set(s.params, 4, 128000);
    Set(s.params, 12, c.mode);
    CFraunhofer2009Encoder e;
    // Shifted by one so that mode -1 gives "mode0" and no file name holds a minus sign.
    const std::string out = dir + "/mode" + std::to_string(c.mode + 1) + ".mp3";
    ASSERT_TRUE(Encode(e, out, s.params, pcm, 2)) << c.mode;
    EXPECT_EQ(e.GetKitRateMode(), c.kitMode) << c.mode;
    EXPECT_EQ(e.GetKitBitRate(), c.kitBitRate) << c.mode;
    EXPECT_EQ(Probe(out, "stream=codec_name"), "mp3") << c.mode;
    // No Info frame in variable modes: ffprobe's duration is only an
    // estimate there, mpg123's decode counts the frames.
    // The kit may take a lower sample rate for the lowest bit rates.
    const double rate = ProbeNumber(out, "stream=sample_rate");
    const double seconds = double(Mpg123Frames(out, 2)) / rate;
    // Nothing of the source may be missing, except one sample for rounding; up to three frames of
    // encoder delay and padding may be added. At 44100 Hz that is about 2.99998 to 3.078 s.
    EXPECT_GE(seconds, kSeconds - 1.0 / rate) << c.mode;
    EXPECT_LE(seconds, kSeconds + 3 * 1152 / rate) << c.mode;
    sizes[c.mode] = std::filesystem::file_size(out);
  }
  // Mode 1 is the highest quality, mode 5 the lowest bit rate.
  EXPECT_GT(sizes[1], sizes[3]);
  // Only the order is checked, since the size of a variable stream depends on the kit's choices.
  EXPECT_GT(sizes[3], sizes[5]);
  // Constant rate: 128 kbit/s for 3 s, within a few frames.
  EXPECT_NEAR(double(sizes[0]), 128000.0 / 8 * kSeconds, 4 * 418.0);
}

TEST_F(Fraunhofer2009EncoderTest, ConstantRateStereoIsReadByFfprobeAndMpg123) {
  const std::string pcm = SourcePcm(2);
  ASSERT_FALSE(pcm.empty());
  EncoderSettings s = Defaults();
  ASSERT_EQ(CAudioEncoder::SetBitrate(192000, &s), 1);
  // Odd piece sizes (whole frames): the pending samples carry across calls.
  for (size_t chunk : {size_t(4096 * 4), size_t(37 * 4), size_t(100000 * 4)}) {
    // 37 frames are far less than the 1152 an MP3 frame takes, so over 31 calls go into one;
    // 100000 frames span many MP3 frames, and the source needs just two calls.
    SCOPED_TRACE(chunk);
    CFraunhofer2009Encoder e;
    const std::string out = dir + "/cbr" + std::to_string(chunk) + ".mp3";
    ASSERT_TRUE(Encode(e, out, s.params, pcm, 2, chunk));
    // Counts the PCM bytes taken in, not the MP3 bytes written, so it is the same for each piece
    // size.
    EXPECT_EQ(e.GetByteCount(), pcm.size());
    EXPECT_EQ(Probe(out, "stream=codec_name"), "mp3");
    EXPECT_EQ(Probe(out, "stream=channels"), "2");
    EXPECT_EQ(Probe(out, "stream=sample_rate"), "44100");
    EXPECT_NEAR(ProbeNumber(out, "stream=bit_rate"), 192000, 1);
    const long frames = Mpg123Frames(out, 2);
    // Between 132300 and 135756 samples: all of the source, and at most three frames more.
    EXPECT_GE(frames, long(kSeconds * 44100));
    EXPECT_LE(frames, long(kSeconds * 44100 + 3 * 1152));
    // Both tones at half scale: the left side's RMS is 0.5 / sqrt(2).
    EXPECT_NEAR(DecodedRms(out), 0.5 / std::sqrt(2.0), 0.03);
  }
}

TEST_F(Fraunhofer2009EncoderTest, MonoSettingsMixTheSidesDown) {
  const std::string pcm = SourcePcm(2);
  ASSERT_FALSE(pcm.empty());
  EncoderSettings s = Defaults();
  // This rate switches the settings to one channel while the input stays stereo, which is what
  // makes the encoder mix down.
  ASSERT_EQ(CAudioEncoder::SetBitrate(64000, &s), 1);  // 44100 Hz mono
  CFraunhofer2009Encoder e;
  const std::string out = dir + "/mono.mp3";
  ASSERT_TRUE(Encode(e, out, s.params, pcm, 2));
  EXPECT_TRUE(e.IsDownMixing());
  EXPECT_EQ(e.GetKitChannels(), 1);
  EXPECT_EQ(Probe(out, "stream=channels"), "1");
  EXPECT_EQ(Probe(out, "stream=sample_rate"), "44100");
  EXPECT_NEAR(ProbeNumber(out, "format=duration"), kSeconds, 2 * kFrame);
  // The mean of two different tones of 0.5: each at 0.25, RMS 0.25.
  EXPECT_NEAR(DecodedRms(out), 0.25, 0.03);
}

// The channel count asked for is an upper bound: a mono input is not doubled to reach the two
// channels in the settings, and without a second side there is nothing to mix.
TEST_F(Fraunhofer2009EncoderTest, MonoInputStaysMonoWithoutDownMix) {
  const std::string pcm = SourcePcm(1);
  ASSERT_FALSE(pcm.empty());
  EncoderSettings s = Defaults();  // two channels asked
  CFraunhofer2009Encoder e;
  const std::string out = dir + "/monoin.mp3";
  ASSERT_TRUE(Encode(e, out, s.params, pcm, 1));
  EXPECT_FALSE(e.IsDownMixing());
  EXPECT_EQ(e.GetKitChannels(), 1);
  EXPECT_EQ(Probe(out, "stream=channels"), "1");
  const long frames = Mpg123Frames(out, 1);
  EXPECT_GE(frames, long(kSeconds * 44100));
  EXPECT_LE(frames, long(kSeconds * 44100 + 3 * 1152));
  // The full level of the tone, not half of it: the single channel went through unmixed.
  EXPECT_NEAR(DecodedRms(out), 0.5 / std::sqrt(2.0), 0.03);
}

TEST_F(Fraunhofer2009EncoderTest, OpenOnACallersHandle) {
  const std::string pcm = SourcePcm(2);
  ASSERT_FALSE(pcm.empty());
  EncoderSettings s = Defaults();
  const WAVEFORMATEX format = Pcm(2);
  CFraunhofer2009Encoder e;
  // Both forms of "no handle" are refused, the null pointer and the value a failed CreateFileW
  // returns.
  EXPECT_FALSE(e.OpenOnHandle(nullptr, &tags, s.params, &format, TRUE));
  EXPECT_FALSE(e.OpenOnHandle(INVALID_HANDLE_VALUE, &tags, s.params, &format, TRUE));

  // Kept open: the caller writes behind the stream after Close.
  const std::string out = dir + "/handle.mp3";
  HANDLE file = CreateFileW(convtest::WinPath(out).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The last argument says who closes the handle: with FALSE it stays the caller's after Close,
  // with TRUE the encoder closes it.
  ASSERT_TRUE(e.OpenOnHandle(file, &tags, s.params, &format, FALSE));
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
  ASSERT_TRUE(e.Close());
  const char tail[] = "TAIL";
  DWORD written = 0;
  // Succeeds only if the handle is still open, and the tail ends up last in the file only if Close
  // left the position at the stream's end.
  EXPECT_TRUE(WriteFile(file, tail, 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  EXPECT_TRUE(CloseHandle(file));
  // Encoding onto a handle needs no path, and no file of this name may turn up beside the output.
  EXPECT_FALSE(std::filesystem::exists(dir + "/Dummy"));
  const std::string bytes = convtest::ReadBytes(out);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "TAIL");
  EXPECT_EQ(Probe(out, "stream=codec_name"), "mp3");

  // Closed at the end: the handle is the encoder's to close.
  const std::string out2 = dir + "/handle2.mp3";
  HANDLE file2 = CreateFileW(convtest::WinPath(out2).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file2, INVALID_HANDLE_VALUE);
  // The same encoder object takes a second file after Close, so no state of the first stream may
  // carry over.
  ASSERT_TRUE(e.OpenOnHandle(file2, &tags, s.params, &format, TRUE));
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
  ASSERT_TRUE(e.Close());
  // A failing CloseHandle is the proof here that the encoder has closed the handle itself.
  EXPECT_FALSE(CloseHandle(file2));  // already closed
  EXPECT_NEAR(ProbeNumber(out2, "format=duration"), kSeconds, 2 * kFrame);
  EXPECT_EQ(Mpg123Frames(out2, 2) > 0, true);
}

TEST_F(Fraunhofer2009EncoderTest, RefusalsAndFailures) {
  EncoderSettings s = Defaults();
  // The encoder takes 16-bit PCM with one or two channels; the tests below show 8 bits and six
  // channels turned away.
  const WAVEFORMATEX stereo = Pcm(2), eightBit = Pcm(2, 44100, 8), six = Pcm(6);
  CFraunhofer2009Encoder e;
  const std::wstring out = convtest::WinPath(dir + "/refused.mp3");
  EXPECT_FALSE(e.Open(out.c_str(), &tags, nullptr, &stereo));
  EXPECT_FALSE(e.Open(out.c_str(), &tags, s.params, &eightBit));
  EXPECT_FALSE(e.Open(out.c_str(), &tags, s.params, &six));
  EXPECT_FALSE(e.Open(out.c_str(), &tags, s.params, nullptr));
  // A constant rate the kit cannot encode.
  Set(s.params, 4, 1000);
  EXPECT_FALSE(e.Open(out.c_str(), &tags, s.params, &stereo));
  // None of the refusals above may leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/refused.mp3"));
  // Nothing open: nothing to encode.
  const int16_t samples[8] = {};
  EXPECT_FALSE(e.Encode(reinterpret_cast<const BYTE*>(samples), sizeof samples));
  // A folder that does not exist.
  s = Defaults();
  // The settings are in order again here, so only the missing folder can be the reason for the
  // refusal.
  EXPECT_FALSE(e.Open(convtest::WinPath(dir + "/missing/x.mp3").c_str(), &tags, s.params, &stereo));

  // A device that takes no byte: the failure is reported, not a file.
  if (std::filesystem::exists("/dev/full")) {
    const std::string pcm = SourcePcm(2);
    ASSERT_TRUE(e.Open(convtest::WinPath("/dev/full").c_str(), &tags, s.params, &stereo));
    // Opening succeeds and only writing fails. Whether that shows in Encode or not before Close
    // depends on when bytes are written out, so the test asks only that the two do not both
    // succeed.
    EXPECT_FALSE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())) && e.Close());
    // When Encode has failed, the && above skipped Close; this call ends the stream so that the
    // encoder can be opened again.
    e.Close();
  }
  // Reusable after all that.
  ASSERT_TRUE(e.Open(out.c_str(), &tags, s.params, &stereo));
  // 16 bytes are four stereo frames, far short of one MP3 frame; Close must still flush them into
  // a stream that ffprobe recognises.
  EXPECT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(samples), sizeof samples));
  EXPECT_TRUE(e.Close());
  EXPECT_EQ(Probe(dir + "/refused.mp3", "stream=codec_name"), "mp3");
}

// A 441000-sample sweep (one on each side for stereo), repeatable (-R).
std::string SweepPcm(int channels) {
  // A sweep serves the alignment checks better than a steady tone, which looks the same again
  // after each period and would hide a shift. 10 s at 44100 Hz give the 441000 samples per
  // channel.
  const std::string dir = convtest::ScratchDir(channels == 2 ? "fhsweep2" : "fhsweep1");
  const std::string wav = dir + "/sweep.wav";
  std::vector<std::string> argv = {"sox", "-R", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", wav,
                                   "synth", "10", "sine", "300-3000"};
  if (channels == 2) argv.insert(argv.end(), {"sine", "2500-200"});
  argv.insert(argv.end(), {"gain", "-3"});
  return RunTool(argv).exitCode == 0 ? WavData(wav) : std::string();
}

std::vector<int16_t> Samples(const std::string& pcm) {
  std::vector<int16_t> v(pcm.size() / 2);
  std::memcpy(v.data(), pcm.data(), v.size() * 2);
  return v;
}

// The program's own MP3 decoder: everything it serves.
std::vector<int16_t> OwnDecode(const std::string& path, ULONGLONG* length) {
  // Returns the samples of all channels interleaved and puts the decoder's length, in bytes, into
  // `length`. When Open fails, which is any answer but 0, both stay empty, and the size checks of
  // the caller report it.
  CMP3Fraunhofer2009Decoder d(OvOSAL::OvString(convtest::WinPath(path).c_str()));
  *length = 0;
  if (d.Open(0, FALSE, 0) != 0) return {};
  *length = d.GetLength();
  std::vector<int16_t> all;
  std::vector<BYTE> buffer(40000);
  // Rounded down to whole sample frames so that no read splits one. 40000 divides evenly by 2 and
  // by 4, so mono and stereo use the whole buffer.
  const DWORD piece = DWORD(buffer.size() - buffer.size() % d.GetFormat()->nBlockAlign);
  for (ULONGLONG at = 0;; at += piece) {
    const DWORD got = d.Read(at, piece, buffer.data());
    all.insert(all.end(), reinterpret_cast<int16_t*>(buffer.data()), reinterpret_cast<int16_t*>(buffer.data() + got));
    // A short read marks the end. If the stream ends exactly on a piece, one more read brings 0
    // bytes and ends the loop.
    if (got < piece) break;
  }
  return all;
}

// Whatever writes the stream, ffmpeg, mpg123 and the program's own decoder
// give back the source's samples, as many and in their place: the stream
// opens with LAME's Info frame, whose delay and padding they drop.
void ExpectSourceBack(const std::string& mp3, const std::vector<int16_t>& source, int channels) {
  // Counts the values of all channels together: the stereo sweep has 882000, which the decoder's
  // length must give as 1764000 bytes.
  const size_t values = source.size();
  const std::vector<int16_t> byFfmpeg = convtest::FfmpegPcm(mp3);
  EXPECT_EQ(byFfmpeg.size(), values) << "ffmpeg";
  const std::vector<int16_t> byMpg123 = convtest::Mpg123Pcm(mp3);
  EXPECT_EQ(byMpg123.size(), values) << "mpg123";
  ULONGLONG length = 0;
  const std::vector<int16_t> ours = OwnDecode(mp3, &length);
  EXPECT_EQ(length, values * 2) << "own decoder";
  EXPECT_EQ(ours.size(), values) << "own decoder";
  for (const auto* decoded : {&byFfmpeg, &byMpg123, &ours}) {
    const convtest::Alignment a = convtest::Align(*decoded, source, channels, 3000, 44100, 1152);
    // Equal counts alone would not show a stream that starts late and is cut at the end, so the
    // position is checked as well. MP3 is lossy, so the samples are compared by their
    // signal-to-noise ratio and not for equality.
    EXPECT_EQ(a.shift, 0);
    EXPECT_GT(a.snr, 20.0);
  }
}

// The bit rate decides sample rate and channels through SetBitrate, also for the variable modes:
// 64000 is what makes "vbr3mono" a mono stream.
struct GaplessCase {
  const char* name;
  int bitRate;  // SetBitrate's row
  int rateMode;
  int channels;
};

TEST_F(Fraunhofer2009EncoderTest, DecodersGiveTheSourcesSamplesBack) {
  const GaplessCase cases[] = {{"cbr192", 192000, 0, 2},
                               {"cbr128", 128000, 0, 2},
                               {"cbr64mono", 64000, 0, 1},
                               {"vbr1", 160000, 1, 2},
                               {"vbr3", 160000, 3, 2},
                               {"vbr3mono", 64000, 3, 1}};
  for (const GaplessCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pcm = SweepPcm(c.channels);
    // Also catches a failed sox run, which would give an empty string: 1764000 bytes for stereo,
    // 882000 for mono.
    ASSERT_EQ(pcm.size(), size_t(441000) * 2 * size_t(c.channels));
    EncoderSettings s = Defaults();
    ASSERT_EQ(CAudioEncoder::SetBitrate(c.bitRate, &s), 1);
    // Has to come after SetBitrate, which resets the rate mode to 0.
    Set(s.params, 12, c.rateMode);
    CFraunhofer2009Encoder e;
    const std::string out = dir + "/gapless_" + c.name + ".mp3";
    // 14800 bytes are whole frames for mono and stereo alike, but not a multiple of 1152 samples:
    // 3700 stereo frames are three MP3 frames and 244 samples over.
    ASSERT_TRUE(Encode(e, out, s.params, pcm, c.channels, 37 * 4 * 100));
    ExpectSourceBack(out, Samples(pcm), c.channels);
  }
}

TEST_F(Fraunhofer2009EncoderTest, InfoFrameOnACallersHandleBehindATag) {
  const std::string pcm = SweepPcm(2);
  ASSERT_FALSE(pcm.empty());
  EncoderSettings s = Defaults();
  const WAVEFORMATEX format = Pcm(2);
  const std::string out = dir + "/behindtag.mp3";
  HANDLE file = CreateFileW(convtest::WinPath(out).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // An ID3v2 tag of 32 bytes (padding only) written by the caller in front.
  std::string tag("ID3\x03\x00\x00\x00\x00\x00\x16", 10);
  // The header's last size byte, 0x16, promises 22 bytes behind the 10 of the header. The header
  // string is built with an explicit length because of its zero bytes.
  tag.append(22, '\0');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, tag.data(), DWORD(tag.size()), &written, nullptr));
  CFraunhofer2009Encoder e;
  // The stream begins at offset 32 of the file, not at 0. The encoder has to fill in its Info
  // frame there; going back to the start of the file would overwrite the tag.
  ASSERT_TRUE(e.OpenOnHandle(file, &tags, s.params, &format, FALSE));
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
  ASSERT_TRUE(e.Close());
  // The handle stands behind the stream again.
  ASSERT_TRUE(WriteFile(file, "TAIL", 4, &written, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  const std::string bytes = convtest::ReadBytes(out);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 32), tag);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "TAIL");
  // The Info frame is the stream's first, behind the tag.
  EXPECT_EQ(uint8_t(bytes[32]), 0xFF);
  EXPECT_NE(bytes.find("Info", 32), std::string::npos);
  // In an MPEG-1 stereo frame the marker follows 4 bytes of header and 32 of side information, so
  // it is expected at 36 bytes into the frame; a find further on would be in a later frame.
  EXPECT_LT(bytes.find("Info", 32), 32u + 64);
  // Cut off the caller's tail, the stream gives the source back.
  const std::string cut = dir + "/behindtag_cut.mp3";
  {
    std::FILE* f = std::fopen(cut.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() - 4, f);
    std::fclose(f);
  }
  ExpectSourceBack(cut, Samples(pcm), 2);
}

// A pipe cannot be returned to: the stream goes out as it comes, without
// an Info frame, and Close succeeds.
TEST_F(Fraunhofer2009EncoderTest, APipeGetsTheStreamWithoutAnInfoFrame) {
  const std::string pcm = SourcePcm(2);
  ASSERT_FALSE(pcm.empty());
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reading side needs its own thread: opening a FIFO for reading waits for a writer, and a
  // pipe holds only a little data, so the encoder would block if nobody drained it.
  std::thread reader([&] {
    std::FILE* f = std::fopen(fifo.c_str(), "rb");
    if (f == nullptr) return;
    char buffer[4096];
    // fread gives 0 once the last writer has closed the pipe, which ends the thread.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) received.append(buffer, n);
    std::fclose(f);
  });
  // The reader must be there before a writer can open the pipe.
  HANDLE file = INVALID_HANDLE_VALUE;
  // Tries for about 5 s at most, 500 times 10 ms, so a reader that never comes fails the test
  // instead of hanging it.
  for (int tries = 0; tries < 500 && file == INVALID_HANDLE_VALUE; ++tries) {
    file = CreateFileW(convtest::WinPath(fifo).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(GetFileType(file), FILE_TYPE_PIPE);
  EncoderSettings s = Defaults();
  const WAVEFORMATEX format = Pcm(2);
  CFraunhofer2009Encoder e;
  // The outcomes are kept and checked only after the join, since leaving the test with the thread
  // still joinable would end the whole program.
  const bool opened = e.OpenOnHandle(file, &tags, s.params, &format, TRUE);
  const bool encoded = opened && e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size()));
  const bool closed = opened && e.Close();
  // A refused open leaves the handle with the caller. It must be closed before the join, or the
  // reader would wait for the end of the data for ever.
  if (!opened) CloseHandle(file);
  reader.join();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(encoded);
  EXPECT_TRUE(closed);
  ASSERT_GT(received.size(), 1000u);
  EXPECT_EQ(uint8_t(received[0]), 0xFF);
  // Neither spelling of the marker may appear: "Info" is the usual one for constant rate, "Xing"
  // for variable.
  EXPECT_EQ(received.substr(0, 200).find("Info"), std::string::npos);
  EXPECT_EQ(received.substr(0, 200).find("Xing"), std::string::npos);
  const std::string out = dir + "/piped.mp3";
  ASSERT_TRUE(convtest::WriteBytes(out, received));
  // Every frame is audio: the encoder's delay and padding stay in.
  EXPECT_GT(Mpg123Frames(out, 2), long(kSeconds * 44100));
  // Above 132300 and up to 135756 samples; with an Info frame the count would have been exactly
  // the source's.
  EXPECT_LE(Mpg123Frames(out, 2), long(kSeconds * 44100 + 3 * 1152));
}

bool g_dialogAnswer = false;
// Starts at a value that is no mode, so a dialog that was never called cannot look as if it had
// been shown one.
int g_dialogShown = -2;
// Notes the mode it was opened with, then answers as g_dialogAnswer says. It changes the mode to 4
// only when it accepts, as a dialog left with OK would.
bool StandInDialog(CWnd*, int* mode) {
  g_dialogShown = *mode;
  if (g_dialogAnswer) *mode = 4;
  return g_dialogAnswer;
}

TEST_F(Fraunhofer2009EncoderTest, OptionsDialogStoresTheChosenMode) {
  EncoderSettings s = Defaults();
  Set(s.params, 12, 2);
  // No dialog installed.
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  CFraunhofer2009Encoder::SetOptionsDialog(&StandInDialog);
  g_dialogAnswer = false;
  // Cancelled: the dialog has seen the stored mode 2, and the settings must keep it.
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  EXPECT_EQ(g_dialogShown, 2);
  EXPECT_EQ(At(s.params, 12), 2);
  g_dialogAnswer = true;
  // Accepted: the mode written by the dialog must reach offset 12 of the settings.
  EXPECT_TRUE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  EXPECT_EQ(At(s.params, 12), 4);
}

}  // namespace
