/*
 * Encodes sox-made tones to AAC and through ACM codecs, then judges the files by ffprobe, ffmpeg,
 * sox and the program's own AAC reader. PCM is made as a byte string, cut into blocks by EncodeAll
 * and passed through Open, Encode and Close, and only a closed file is probed or decoded. Lossy
 * output is compared by level per channel, PCM output byte for byte. Further tests cover refused
 * opens, the stored defaults and a process without FFmpeg's libraries. The encoder registry, the
 * settings store and the ACM bit rate are process-wide, so tests that register encoders or write a
 * stored block undo it at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/AACEncoder.h"
#include "conversion/AACFile.h"
#include "conversion/ACMEncoder.h"
#include "conversion/AacAcmEncoders.h"
#include "conversion/EncsSetProc.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "platform/ffmpeg/FFmpeg.h"

using namespace convtest;

namespace {

// Derived fields follow from channels and rate: the default gives a 4-byte block and 44100 * 4 =
// 176400 bytes a second. cbSize stays 0 through the value initialisation.
WAVEFORMATEX Pcm(int channels = 2, int rate = 44100) {
  WAVEFORMATEX f{};
  f.wFormatTag = 1;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = DWORD(rate);
  f.wBitsPerSample = 16;
  f.nBlockAlign = WORD(channels * 2);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

// The output options drop section wrappers and keys, so only the bare value is printed, and the
// line end is trimmed for exact comparison. The exit code is not looked at: a file ffprobe can't
// read shows up as text that differs from the expected value.
std::string Probe(const std::string& path, const std::string& entry) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
// Text that is not a number, such as "N/A" or an empty string, becomes 0.
double ProbeNumber(const std::string& path, const std::string& entry) {
  return std::atof(Probe(path, entry).c_str());
}

// Copies rather than casts, so the samples are properly aligned. An odd last byte is dropped by
// the division.
std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}
// Two seconds of stereo: a 440 Hz tone on the left, 1000 Hz on the right.
std::string TwoTones(double seconds = 2.0) {
  // Given two sines, synth puts one on each channel. At volume 0.5 each has an RMS of about 0.354
  // of full scale. Two seconds are 88200 frames, or 352800 bytes. A failed run gives an empty
  // string, which the fixtures assert against.
  ToolResult r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", "-", "synth",
                          std::to_string(seconds), "sine", "440", "sine", "1000", "vol", "0.5"});
  return r.exitCode == 0 ? r.out : std::string();
}
// ffmpeg remixes to the number of channels asked for, so the result says nothing about the file's
// own count; tests check that through ffprobe. A failed decode gives no samples, and Rms then
// returns 0, which misses the expected level.
std::vector<int16_t> Decode(const std::string& path, int channels) {
  ToolResult r = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", std::to_string(channels), "-"});
  return r.exitCode == 0 ? Samples(r.out) : std::vector<int16_t>();
}
// Steps through interleaved samples, starting at the wanted channel, and gives the level in 16-bit
// sample units. The sum is a double because squares of 16-bit samples would soon overflow an int.
double Rms(const std::vector<int16_t>& s, int channels, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(channel); i < s.size(); i += size_t(channels), ++n) sum += double(s[i]) * s[i];
  return n != 0 ? std::sqrt(sum / double(n)) : 0.0;
}

// The parameter block starts with four 32-bit integers in the order bit rate, channels, quality,
// transport; the rest stays zero. Transport 0 gives an MP4 file and 1 an ADTS stream in the tests
// below.
EncoderSettings Aac(int type, int bitRate, int channels, int transport, int quality = 2) {
  EncoderSettings s{};
  s.type = type;
  const int32_t block[4] = {bitRate, channels, quality, transport};
  std::memcpy(s.params, block, sizeof block);
  return s;
}

// Feeds the PCM in blocks of 4096 frames, as the conversion thread does.
bool EncodeAll(CAudioEncoder& encoder, const std::string& path, const EncoderSettings& settings,
               const std::string& pcm, const WAVEFORMATEX& format) {
  if (!encoder.Open(WinPath(path).c_str(), nullptr, settings.params, &format)) return false;
  // With stereo 16-bit input a block is 4096 * 4 = 16384 bytes. Two seconds make 21 full blocks
  // and a last one of 8736 bytes, so a short final block is exercised as well.
  const size_t block = 4096 * format.nBlockAlign;
  for (size_t at = 0; at < pcm.size(); at += block) {
    const size_t n = std::min(block, pcm.size() - at);
    if (!encoder.Encode(reinterpret_cast<const BYTE*>(pcm.data() + at), DWORD(n))) return false;
  }
  // Closing counts towards success, since an encoder may still have data to flush and a header to
  // complete.
  return encoder.Close() != FALSE;
}

class AacEncoderTest : public ::testing::Test {
 protected:
  // Both a skip and a failed assertion here keep the test body from running, so the tests can rely
  // on the tools, an AAC-LC encoder and non-empty PCM.
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
    if (!CAACEncoder::IsAvailable(eEncAacLc)) GTEST_SKIP() << "FFmpeg's AAC encoder is not installed";
    dir_ = ScratchDir("aacenc");
    pcm_ = TwoTones();
    ASSERT_FALSE(pcm_.empty());
  }
  std::string dir_;
  std::string pcm_;
};

TEST_F(AacEncoderTest, Mp4FileHasCodecLengthRateChannelsAndBitRate) {
  struct Case {
    int bitRate;
    int quality;
  };
  for (const Case c : {Case{128000, 2}, Case{64000, 0}, Case{256000, 1}}) {
    SCOPED_TRACE(c.bitRate);
    const std::string path = dir_ + "/tone" + std::to_string(c.bitRate) + ".m4a";
    CAACLcEncoder encoder;
    ASSERT_TRUE(EncodeAll(encoder, path, Aac(eEncAacLc, c.bitRate, 2, 0, c.quality), pcm_, Pcm()));
    EXPECT_EQ(Probe(path, "stream=codec_name"), "aac");
    EXPECT_EQ(Probe(path, "format=format_name"), "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(Probe(path, "stream=sample_rate"), "44100");
    EXPECT_EQ(Probe(path, "stream=channels"), "2");
    // The length may be off by one AAC frame of 1024 samples, about 0.023 seconds, because the
    // codec works in whole frames.
    EXPECT_NEAR(ProbeNumber(path, "format=duration"), 2.0, 1024.0 / 44100);
    // A 20 percent margin, 102400 to 153600 for 128000, leaves room for the container's overhead
    // and for rate control on so short a file.
    EXPECT_NEAR(ProbeNumber(path, "format=bit_rate"), c.bitRate, c.bitRate * 0.2);
    // Both tones come back on their sides.
    const std::vector<int16_t> decoded = Decode(path, 2);
    const std::vector<int16_t> source = Samples(pcm_);
    // Levels are compared instead of samples, as a lossy codec changes the waveform and may shift
    // it in time. A silent or badly scaled side fails.
    EXPECT_NEAR(Rms(decoded, 2, 0), Rms(source, 2, 0), Rms(source, 2, 0) * 0.1);
    EXPECT_NEAR(Rms(decoded, 2, 1), Rms(source, 2, 1), Rms(source, 2, 1) * 0.1);
  }
}

TEST_F(AacEncoderTest, OwnAacReaderReadsTheFileBack) {
  const std::string path = dir_ + "/back.m4a";
  CAACLcEncoder encoder;
  ASSERT_TRUE(EncodeAll(encoder, path, Aac(eEncAacLc, 128000, 2, 0), pcm_, Pcm()));
  CAACFile reader{OvOSAL::OvString(WinPath(path).c_str())};
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_TRUE(reader.IsMp4());
  EXPECT_EQ(reader.GetSamplesPerUnit(), 1024u);
  // Whole frames of the source and the encoder's frame in front.
  EXPECT_GE(reader.GetFrameCount(), 88200u / 1024 + 1);
  // 88200 / 1024 is 86 in integer division, so 87 or 88 frames pass. The source fills 86 frames
  // and part of another, hence 87 to hold it all, and one more comes in front.
  EXPECT_LE(reader.GetFrameCount(), 88200u / 1024 + 2);
  // The size is that of the decoded PCM, not of the file: each frame gives 1024 stereo samples of
  // 4 bytes, so 88 frames are 360448 bytes.
  EXPECT_EQ(reader.GetSize(), ULONGLONG(reader.GetFrameCount()) * 1024 * 4);
  std::vector<BYTE> bytes(size_t(reader.GetSize()));
  ASSERT_EQ(reader.Read(0, DWORD(bytes.size()), bytes.data()), bytes.size());
  std::vector<int16_t> decoded(bytes.size() / 2);
  std::memcpy(decoded.data(), bytes.data(), bytes.size());
  const std::vector<int16_t> source = Samples(pcm_);
  EXPECT_NEAR(Rms(decoded, 2, 0), Rms(source, 2, 0), Rms(source, 2, 0) * 0.1);
  EXPECT_NEAR(Rms(decoded, 2, 1), Rms(source, 2, 1), Rms(source, 2, 1) * 0.1);
}

TEST_F(AacEncoderTest, MonoSettingsGiveTheMeanOfBothSides) {
  const std::string path = dir_ + "/mono.m4a";
  CAACLcEncoder encoder;
  // Only the settings ask for one channel; the input format stays stereo, so the mixing down has
  // to happen inside the encoder.
  ASSERT_TRUE(EncodeAll(encoder, path, Aac(eEncAacLc, 64000, 1, 0), pcm_, Pcm()));
  EXPECT_EQ(Probe(path, "stream=channels"), "1");
  const std::vector<int16_t> decoded = Decode(path, 1);
  // The mean of two uncorrelated tones of equal level: each at half, the
  // sum's level is sqrt(2) / 2 of one tone.
  const std::vector<int16_t> source = Samples(pcm_);
  std::vector<int16_t> mean(source.size() / 2);
  // The sum is formed as int before halving, since two loud samples would not fit 16 bits: 30000
  // and 20000 add up to 50000 and give 25000.
  for (size_t i = 0; i < mean.size(); ++i) mean[i] = int16_t((int(source[2 * i]) + source[2 * i + 1]) / 2);
  EXPECT_NEAR(Rms(decoded, 1, 0), Rms(mean, 1, 0), Rms(mean, 1, 0) * 0.1);
  // The mean lies near 0.71 of one tone's level. The limit of 0.85 therefore tells real mixing
  // from merely keeping one side, which would give 1.0.
  EXPECT_LT(Rms(decoded, 1, 0), Rms(source, 2, 0) * 0.85);
}

TEST_F(AacEncoderTest, AdtsTransportWritesASyncWordStream) {
  const std::string path = dir_ + "/tone.aac";
  CAACLcEncoder encoder;
  ASSERT_TRUE(EncodeAll(encoder, path, Aac(eEncAacLc, 128000, 2, 1), pcm_, Pcm()));
  const std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  // The ADTS sync word is twelve set bits: the whole first byte and the upper half of the second.
  // The lower half holds other header fields and is masked out.
  EXPECT_EQ(uint8_t(bytes[1]) & 0xF0, 0xF0);
  EXPECT_EQ(Probe(path, "format=format_name"), "aac");
  EXPECT_EQ(Probe(path, "stream=channels"), "2");
  CAACFile reader{OvOSAL::OvString(WinPath(path).c_str())};
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_FALSE(reader.IsMp4());
}

TEST_F(AacEncoderTest, RefusedInputAndDestinations) {
  CAACLcEncoder encoder;
  const EncoderSettings s = Aac(eEncAacLc, 128000, 2, 0);
  // 8-bit or mono input is not what Encode takes.
  WAVEFORMATEX eight = Pcm();
  eight.wBitsPerSample = 8;
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/a.m4a").c_str(), nullptr, s.params, &eight));
  const WAVEFORMATEX mono = Pcm(1);
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/a.m4a").c_str(), nullptr, s.params, &mono));
  // A folder that does not exist, for both transports.
  const WAVEFORMATEX pcm = Pcm();
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/missing/a.m4a").c_str(), nullptr, s.params, &pcm));
  const EncoderSettings adts = Aac(eEncAacLc, 128000, 2, 1);
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/missing/a.aac").c_str(), nullptr, adts.params, &pcm));
  // Neither 1 nor 2 channels, or an unknown transport.
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/b.m4a").c_str(), nullptr, Aac(eEncAacLc, 128000, 6, 0).params, &pcm));
  // The temporary settings live until the end of the full expression, so the params pointer stays
  // valid during the call.
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/b.m4a").c_str(), nullptr, Aac(eEncAacLc, 128000, 2, 3).params, &pcm));
  // A failed encoder can be opened again.
  EXPECT_TRUE(EncodeAll(encoder, dir_ + "/again.m4a", s, pcm_, pcm));
  EXPECT_EQ(Probe(dir_ + "/again.m4a", "stream=codec_name"), "aac");
}

// Whether HE-AAC can be made depends on the FFmpeg build installed, so both outcomes are accepted
// as long as IsAvailable, Create and Open agree. Registration has to come first, because Create is
// expected to find the encoders through it.
TEST_F(AacEncoderTest, HeAacOnlyWithAnSbrEncoder) {
  conversion::RegisterAacAcmEncoders();
  std::unique_ptr<CAudioEncoder> plus(CAudioEncoder::Create(eEncAacPlus));
  std::unique_ptr<CAudioEncoder> lc(CAudioEncoder::Create(eEncAacLc));
  EXPECT_NE(lc, nullptr);
  if (!CAACEncoder::IsAvailable(eEncAacPlus)) {
    EXPECT_EQ(plus, nullptr);
    // Constructing the class directly goes round the factory and shows that Open refuses by itself
    // too.
    CAACPlusEncoder direct;
    const WAVEFORMATEX pcm = Pcm();
    EXPECT_FALSE(direct.Open(WinPath(dir_ + "/he.m4a").c_str(), nullptr, Aac(eEncAacPlus, 48000, 2, 0).params, &pcm));
  } else {
    ASSERT_NE(plus, nullptr);
    EXPECT_TRUE(EncodeAll(*plus, dir_ + "/he.m4a", Aac(eEncAacPlus, 48000, 2, 0), pcm_, Pcm()));
  }
  conversion::UnregisterAacAcmEncoders();
}

// Without FFmpeg's libraries (a process of its own: the table is loaded
// once) AAC creates no encoder and an encoder made anyway refuses to open.
TEST(AacEncoderMissing, WithoutFfmpegAacIsRefused) {
  // The threadsafe style runs the test binary anew for the child, so its library table has not
  // been loaded by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The replaced library names stay in the child process and can't disturb other tests. The child
  // folds its three conditions into the exit code, and its error output must also contain the
  // given message.
  EXPECT_EXIT(
      {
        sonvera::ffmpeg::Libraries none;
        for (std::string& name : none.names) name = "libsonvera-no-such-library.so.0";
        sonvera::ffmpeg::testing::SetLibraries(none);
        conversion::RegisterAacAcmEncoders();
        CAudioEncoder* made = CAudioEncoder::Create(eEncAacLc);
        CAACLcEncoder encoder;
        const WAVEFORMATEX pcm = Pcm();
        const EncoderSettings s = Aac(eEncAacLc, 128000, 2, 0);
        const bool opened = encoder.Open(WinPath(ScratchDir("aacmissing") + "/x.m4a").c_str(), nullptr, s.params, &pcm);
        std::exit(made == nullptr && !opened && !CAACEncoder::IsAvailable(eEncAacLc) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no AAC encoder is installed");
}

TEST(AacSettings, DefaultsComeFromTheStoreWhenItHoldsABlock) {
  conversion::RegisterAacAcmEncoders();
  // The store is static state, so the test picks a set and resets the type before it looks at
  // defaults; a block left by earlier code would otherwise decide the result.
  CEncsSetProc::SetCurrentSet(0);
  CEncsSetProc::Reset(eEncAacLc);
  EncoderSettings s{};
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &s);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&s), 96000);
  EXPECT_TRUE(CEncsSetProc::IsToSave(eEncAacLc));
  // A stored block stands.
  const int32_t stored[4] = {160000, 2, 1, 1};
  ASSERT_TRUE(CEncsSetProc::Write(eEncAacLc, stored, sizeof stored));
  EncoderSettings again{};
  CAudioEncoder::InitDefaultSettings(eEncAacLc, &again);
  EXPECT_EQ(std::memcmp(again.params, stored, sizeof stored), 0);
  EXPECT_EQ(again.type, eEncAacLc);
  // Reuses the structure that holds the AAC-LC block: the 160000 in it must give way to this
  // type's own default.
  CAudioEncoder::InitDefaultSettings(eEncAacPlus, &again);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&again), 56000);
  // Leaves no stored block behind that would change the defaults seen by later tests in the
  // process.
  CEncsSetProc::Reset(eEncAacLc);
  CEncsSetProc::Reset(eEncAacPlus);
  conversion::UnregisterAacAcmEncoders();
}

// ---- ACM ----------------------------------------------------------------------------------

class AcmEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "sox and ffprobe are needed";
    dir_ = ScratchDir("acmenc");
    pcm_ = TwoTones(1.0);
    ASSERT_FALSE(pcm_.empty());
    // The default block describes a PCM destination of 44100 * 2 * 16 = 1411200 bits a second. The
    // PCM test uses it unchanged, the others put a codec's format over it.
    CAudioEncoder::InitDefaultSettings(eEncAcm, &settings_);
  }
  // The offset counts from the start of the whole settings structure, not from params.
  BYTE* Destination() { return reinterpret_cast<BYTE*>(&settings_) + conversion::acm_block::kDestinationFormat; }
  void SetDestination(const WAVEFORMATEX* format) {
    // Clears the area first, so that a shorter format leaves no tail of a longer one behind.
    std::memset(Destination(), 0, 274);
    // A WAVEFORMATEX takes 18 bytes, followed by cbSize extra bytes. PCM has no extra bytes and
    // its cbSize is ignored; MS ADPCM with 32 of them copies 50 bytes.
    std::memcpy(Destination(), format, 18 + (format->wFormatTag == 1 ? 0 : format->cbSize));
  }
  std::string dir_;
  std::string pcm_;
  EncoderSettings settings_{};
};

TEST_F(AcmEncoderTest, PcmDestinationIsSilenceThenTheSourceInWholePieces) {
  const std::string path = dir_ + "/pcm.wav";
  CACMEncoder encoder;
  ASSERT_TRUE(EncodeAll(encoder, path, settings_, pcm_, Pcm()));
  EXPECT_EQ(Probe(path, "stream=codec_name"), "pcm_s16le");
  EXPECT_EQ(Probe(path, "stream=sample_rate"), "44100");
  const std::string raw = RunTool({"sox", path, "-t", "raw", "-"}).out;
  // The encoder writes whole pieces only: one of silence, then the source, then zeros up to the
  // next piece boundary. The checks below take the three parts in that order.
  ASSERT_EQ(raw.size() % CACMEncoder::kOutputPiece, 0u);
  ASSERT_GE(raw.size(), pcm_.size() + CACMEncoder::kOutputPiece);
  EXPECT_EQ(raw.substr(0, CACMEncoder::kOutputPiece), std::string(CACMEncoder::kOutputPiece, '\0'));
  EXPECT_TRUE(raw.compare(CACMEncoder::kOutputPiece, pcm_.size(), pcm_) == 0) << "the source follows byte for byte";
  EXPECT_EQ(raw.substr(CACMEncoder::kOutputPiece + pcm_.size()),
            std::string(raw.size() - CACMEncoder::kOutputPiece - pcm_.size(), '\0'));
}

TEST_F(AcmEncoderTest, MsAdpcmWaveFileIsReadBySoxAndFfprobe) {
  // The codec's own format for the source: MS ADPCM at 44100 Hz stereo.
  std::vector<BYTE> adpcm(64, 0);
  auto* wanted = reinterpret_cast<WAVEFORMATEX*>(adpcm.data());
  wanted->wFormatTag = WAVE_FORMAT_ADPCM;
  WAVEFORMATEX source = Pcm();
  // Only the format tag is fixed by the flag; ACM picks a codec that accepts the source and fills
  // in the rest, extra bytes included. The 64-byte buffer leaves room for those behind the
  // structure.
  ASSERT_EQ(acmFormatSuggest(nullptr, &source, wanted, DWORD(adpcm.size()), ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  SetDestination(wanted);
  const std::string path = dir_ + "/adpcm.wav";
  CACMEncoder encoder;
  ASSERT_TRUE(EncodeAll(encoder, path, settings_, pcm_, Pcm()));
  EXPECT_EQ(Probe(path, "stream=codec_name"), "adpcm_ms");
  EXPECT_EQ(Probe(path, "stream=sample_rate"), "44100");
  EXPECT_EQ(Probe(path, "stream=channels"), "2");
  // The source and the block of silence in front; the codec's last block.
  const double duration = ProbeNumber(path, "format=duration");
  EXPECT_GT(duration, 1.0);
  EXPECT_LT(duration, 1.5);
  // The null output discards the audio, and sox prints the statistics on the error stream, which
  // is why stat.err is parsed.
  ToolResult stat = RunTool({"sox", path, "-n", "stat"});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  EXPECT_NE(stat.err.find("RMS     amplitude"), std::string::npos);
  // The label with its colon is 18 characters long, so atof starts at the blanks before the
  // number.
  const double rms = std::atof(stat.err.substr(stat.err.find("RMS     amplitude:") + 18).c_str());
  // Each side at half scale (0.354 RMS) for most of the file.
  EXPECT_GT(rms, 0.25);
  // The silence in front lowers the average. One second of tone in a file of 1.5 seconds would
  // still give 0.354 * sqrt(1 / 1.5), about 0.289, which is above the lower limit.
  EXPECT_LT(rms, 0.40);
}

TEST_F(AcmEncoderTest, MpegLayer3IsABareStream) {
  std::vector<BYTE> mp3(64, 0);
  auto* wanted = reinterpret_cast<WAVEFORMATEX*>(mp3.data());
  wanted->wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  WAVEFORMATEX source = Pcm();
  ASSERT_EQ(acmFormatSuggest(nullptr, &source, wanted, DWORD(mp3.size()), ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  SetDestination(wanted);
  const std::string path = dir_ + "/stream.mp3";
  CACMEncoder encoder;
  ASSERT_TRUE(EncodeAll(encoder, path, settings_, pcm_, Pcm()));
  const std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 4u);
  // A RIFF tag here would mean that the stream had been wrapped in a wave file.
  EXPECT_NE(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(Probe(path, "stream=codec_name"), "mp3");
  EXPECT_EQ(Probe(path, "stream=sample_rate"), "44100");
  // The suggested format gives bytes a second, hence the factor 8: 16000 bytes would be 128000
  // bits, with 6400 either way allowed.
  EXPECT_NEAR(ProbeNumber(path, "stream=bit_rate"), wanted->nAvgBytesPerSec * 8.0, wanted->nAvgBytesPerSec * 8.0 * 0.05);
}

TEST_F(AcmEncoderTest, RefusalsAndTheProcessWideBitRate) {
  CACMEncoder encoder;
  const WAVEFORMATEX pcm = Pcm();
  // A file in a folder that is not there.
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/missing/x.wav").c_str(), nullptr, settings_.params, &pcm));
  // A destination no codec reaches from this source (MS ADPCM at another
  // rate: codecs do not resample).
  std::vector<BYTE> adpcm(64, 0);
  auto* wanted = reinterpret_cast<WAVEFORMATEX*>(adpcm.data());
  wanted->wFormatTag = WAVE_FORMAT_ADPCM;
  // The suggestion is made for a 22050 Hz source, so it is a valid ADPCM format in itself and
  // fails only against the 44100 Hz input.
  WAVEFORMATEX low = Pcm(2, 22050);
  ASSERT_EQ(acmFormatSuggest(nullptr, &low, wanted, DWORD(adpcm.size()), ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  SetDestination(wanted);
  EXPECT_FALSE(encoder.CanConvert(wanted, &pcm));
  EXPECT_FALSE(encoder.Open(WinPath(dir_ + "/x.wav").c_str(), nullptr, settings_.params, &pcm));
  // The refused Open must leave no file behind, not even an empty one.
  EXPECT_TRUE(ListDir(dir_).empty());
  // SetBitrate without a block changes only the process-wide value.
  EXPECT_EQ(CACMEncoder::SetBitrate(64000, nullptr), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncAcm, 5), 64000);
  // The destination was replaced by ADPCM above, yet the settings still report the PCM default, so
  // this figure follows neither the destination format nor the process-wide rate.
  EXPECT_EQ(CAudioEncoder::GetBitrate(&settings_), 1411200);
}

}  // namespace
