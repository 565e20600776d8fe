// The encoders of types 5, 9 and 18 on a generated 44.1 kHz stereo WAV,
// judged by ffprobe, flac, ogginfo, metaflac and mutagen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/CRMSurvey.h"
#include "conversion/EncsSetProc.h"
#include "conversion/Encoders.h"
#include "conversion/FlacEncoder.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/OggVorbisEncoder.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/ContentInfo.h"

namespace {

using convtest::RunTool;
using convtest::ToolResult;

// The derived fields have to agree with each other: 2 channels of 16 bits give a block of 4 bytes
// and 176400 bytes per second at 44100 Hz.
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

// The samples of a WAV file's data chunk.
std::string WavData(const std::string& path) {
  const std::string bytes = convtest::ReadBytes(path);
  // Skips the 12 bytes of "RIFF", size and "WAVE"; the first chunk begins behind them.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    // Moves past the 8-byte chunk header, the contents and the pad byte that follows an odd size:
    // a chunk of 5 bytes takes 14 in the file.
    at += 8 + size + (size & 1);
  }
  // Without a data chunk the result is empty, which SetUp reports as a missing source.
  return {};
}

// The source of every encoding: 3.5 s, a different tone on each side.
const std::string& SourcePcm() {
  // Made by sox at the first call and kept for the rest of the run, so the tests share identical
  // samples. If sox fails, the empty string is kept as well.
  static const std::string pcm = [] {
    const std::string dir = convtest::ScratchDir("encsource");
    const std::string wav = dir + "/source.wav";
    ToolResult made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3.5", "sine", "440",
                               "sine", "660", "vol", "0.5"});
    return made.exitCode == 0 ? WavData(wav) : std::string();
  }();
  return pcm;
}
// Has to match the length given to sox above. It stands for 154350 frames or 617400 bytes.
constexpr double kSourceSeconds = 3.5;

// Asks for one value of the first audio stream, printed without key or wrapper. A failed run or an
// answer that isn't a number gives -1, which lies outside the ranges the tests accept.
double ProbeDouble(const std::string& path, const std::string& entry) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                          "default=nw=1:nk=1", path});
  if (r.exitCode != 0) return -1;
  try {
    return std::stod(r.out);
  } catch (...) {
    return -1;
  }
}
std::string ProbeText(const std::string& path, const std::string& entry) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                          "default=nw=1:nk=1", path});
  // Strips the line end so that the text can be compared directly. The exit code isn't looked at;
  // a failed probe shows up as a text that doesn't match.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Every tag mutagen finds, "key=value" lines in sorted order.
std::string MutagenTags(const std::string& path) {
  // Keys are put in lower case and the lines are sorted, so the result says nothing about the
  // order in the file. A file without tags still prints one empty line, hence the "\n" expected
  // for it.
  const char* script =
      "import sys, mutagen\n"
      "f = mutagen.File(sys.argv[1])\n"
      "print('\\n'.join(sorted('%s=%s' % (k.lower(), v) for k, vs in (f.tags or {}).items() for v in vs)))\n";
  ToolResult r = RunTool({"/usr/bin/python3", "-c", script, path});
  // On failure the returned text can't equal an expected tag list, and it carries mutagen's
  // message into the test output.
  return r.exitCode == 0 ? r.out : "<mutagen failed: " + r.err + ">";
}

// The umlauts, the sharp s and the omega lie outside ASCII, so a wrong conversion from wide text
// to UTF-8 shows in the tags read back.
CContentInfo FullTags() {
  CContentInfo tags;
  tags.SetTitle(L"Straße nach Süden");
  tags.SetArtist(L"Die Ärzte");
  tags.SetAlbum(L"Album Ω");
  tags.SetGenre(L"Pop");
  tags.SetComment(L"A comment");
  tags.SetYear(2004);
  tags.SetTrackNumber(7);
  return tags;
}

// Encodes the source in blocks of `chunkFrames` (the conversion thread's
// 4096 by default); false at the first failing call.
bool EncodeSource(CAudioEncoder& encoder, const std::string& path, const BYTE* params, CContentInfo* tags,
                  DWORD chunkFrames = 4096) {
  const WAVEFORMATEX format = Pcm(2);
  if (!encoder.Open(convtest::WinPath(path).c_str(), tags, params, &format)) return false;
  const std::string& pcm = SourcePcm();
  bool ok = true;
  for (size_t at = 0; ok && at < pcm.size(); at += chunkFrames * 4) {
    // The last block is usually shorter: with 4096 frames of 4 bytes, 37 full blocks leave 11192
    // bytes of the 617400.
    const size_t n = std::min<size_t>(chunkFrames * 4, pcm.size() - at);
    ok = encoder.Encode(reinterpret_cast<const BYTE*>(pcm.data() + at), DWORD(n));
  }
  // Close stands first so that it also runs after a failed Encode; the other way round, && would
  // skip it and leave the file open.
  return encoder.Close() && ok;
}

class EncodersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works on an
    // empty source.
    ASSERT_FALSE(SourcePcm().empty()) << "sox made no source";
    // The settings sets are static. Choosing set 0 and resetting the types keeps one test's values
    // out of the defaults of the next.
    CEncsSetProc::SetCurrentSet(0);
    for (int type : {5, 9, 18}) CEncsSetProc::Reset(type);
    CEncsSetProc::ClearMarks();
    conversion::RegisterEncoders();
    dir = convtest::ScratchDir("encoders");
  }
  void TearDown() override { conversion::UnregisterEncoders(); }

  EncoderSettings Defaults(int type) {
    EncoderSettings s;
    // Cleared first, so that bytes the defaults don't write are 0 and not left to chance.
    std::memset(&s, 0, sizeof s);
    CAudioEncoder::InitDefaultSettings(type, &s);
    return s;
  }
  std::string dir;
};

// Parameter words are addressed by byte offset. Copying them avoids reading an int through a byte
// pointer that may not be aligned for it.
int32_t At(const BYTE* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
void Set(BYTE* p, int offset, int32_t v) { std::memcpy(p + offset, &v, 4); }

TEST_F(EncodersTest, DispatchOffersTheRegisteredTypes) {
  for (int type : {5, 9, 18}) {
    std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(type));
    ASSERT_NE(e, nullptr) << type;
    EXPECT_EQ(e->GetType(), type);
  }
  // The count is one more than the last valid index: index 17 is the highest of 18 rates, and
  // index 18 answers 0.
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(5), 18);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(5, 0), 8000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(5, 17), 320000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(5, 18), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(9), 8);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(9, 7), 360000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(9, 8), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(18), 1);
  // Type 18 answers with its one rate even for index 3, unlike types 5 and 9, which give 0 past
  // the end.
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(18, 3), 1441000);
  EXPECT_EQ(CLameMP3Encoder::GetSampleRateCount(), 9);
  EXPECT_EQ(CLameMP3Encoder::GetSampleRateAt(8), 48000);
  EXPECT_EQ(CLameMP3Encoder::GetSampleRateAt(9), 0);

  EncoderSettings flac = Defaults(18);
  EXPECT_EQ(At(flac.params, 0), 16);
  EXPECT_EQ(At(flac.params, 4), 2);
  EXPECT_EQ(At(flac.params, 8), 44100);
  EXPECT_EQ(At(flac.params, 12), 5);
  EXPECT_FALSE(CEncsSetProc::IsToSave(18));  // FLAC is not kept in the sets

  // The survey's answer follows the library beside the program.
  EXPECT_TRUE(GetCRMSurveySource().IsMp3EncoderAvailable());
  // TearDown unregisters a second time after this test, so the call has to tolerate having nothing
  // left to remove.
  conversion::UnregisterEncoders();
  EXPECT_FALSE(GetCRMSurveySource().IsMp3EncoderAvailable());
  EXPECT_EQ(CAudioEncoder::Create(9), nullptr);
}

TEST_F(EncodersTest, LameBitRateAdaptsTheSampleRateByClass) {
  // The word at 0 is the sample rate and the word at 4 the bit rate. A new sample rate stays in
  // its family: 32000 takes 44100 down to 22050, and 40000 takes 12000 up to 24000. A rate that
  // already fits is kept, as 48000 at 22050 shows. The unlisted 33000 leaves the block at 192000,
  // yet the call still returns 1.
  struct Case {
    int bitRate, rateBefore, rateAfter, bitRateAfter;
  } cases[] = {{32000, 44100, 22050, 32000}, {8000, 44100, 11025, 8000},   {64000, 22050, 44100, 64000},
               {64000, 11025, 44100, 64000}, {40000, 12000, 24000, 40000}, {48000, 22050, 22050, 48000},
               {33000, 44100, 44100, 192000}, {320000, 48000, 48000, 320000}};
  for (const Case& c : cases) {
    EncoderSettings s = Defaults(5);
    Set(s.params, 0, c.rateBefore);
    EXPECT_EQ(CAudioEncoder::SetBitrate(c.bitRate, &s), 1);
    EXPECT_EQ(At(s.params, 0), c.rateAfter) << c.bitRate << " at " << c.rateBefore;
    EXPECT_EQ(At(s.params, 4), c.bitRateAfter) << c.bitRate;
  }
  EXPECT_FALSE(CLameMP3Encoder::SetBitrate(64000, nullptr));
}

TEST_F(EncodersTest, OggBitRateDropsLimitsThatContradictIt) {
  EncoderSettings s = Defaults(9);
  Set(s.params, 0, 128000);
  Set(s.params, 4, 192000);
  // The word at 0 is the lower limit, the word at 4 the upper one, and the word at 8 the rate
  // itself; -1 means no limit. 96000 lies below the lower limit of 128000, so that limit goes,
  // while 192000 still fits.
  EXPECT_EQ(CAudioEncoder::SetBitrate(96000, &s), 1);
  EXPECT_EQ(At(s.params, 0), -1);
  EXPECT_EQ(At(s.params, 4), 192000);
  EXPECT_EQ(At(s.params, 8), 96000);
  // 256000 now exceeds the upper limit of 192000, so this limit goes too.
  EXPECT_EQ(CAudioEncoder::SetBitrate(256000, &s), 1);
  EXPECT_EQ(At(s.params, 4), -1);
}

TEST_F(EncodersTest, LameCbrMp3IsJudgedByFfprobe) {
  EncoderSettings s = Defaults(5);
  Set(s.params, 4, 128000);
  CContentInfo tags = FullTags();
  const std::string out = dir + "/cbr.mp3";
  std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(5));
  ASSERT_TRUE(EncodeSource(*e, out, s.params, &tags));
  EXPECT_EQ(ProbeText(out, "stream=codec_name"), "mp3");
  EXPECT_EQ(ProbeText(out, "stream=channels"), "2");
  EXPECT_EQ(ProbeText(out, "stream=sample_rate"), "44100");
  EXPECT_NEAR(ProbeDouble(out, "stream=bit_rate"), 128000, 1);
  // No Info frame in constant-rate mode: the decoder's length holds LAME's
  // delay and padding, so up to two frames more than the source.
  const double frame = 1152.0 / 44100;
  const double seconds = ProbeDouble(out, "format=duration");
  // One frame is about 0.026 s, so the accepted length runs from about 3.474 s to 3.552 s.
  EXPECT_GE(seconds, kSourceSeconds - frame);
  EXPECT_LE(seconds, kSourceSeconds + 2 * frame);
  // The bytes the encoder counted are the source's.
  EXPECT_EQ(static_cast<CLameMP3Encoder*>(e.get())->GetByteCount(), SourcePcm().size());
}

TEST_F(EncodersTest, LameVbrWithHeaderHasTheSourceLength) {
  EncoderSettings s = Defaults(5);
  Set(s.params, 32, 1);  // variable rate
  Set(s.params, 36, 1);  // Xing header
  Set(s.params, 40, 4);
  Set(s.params, 4, 32000);
  Set(s.params, 12, 320000);
  CContentInfo tags;
  const std::string out = dir + "/vbr.mp3";
  std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(5));
  // Odd block sizes: the encoder's own blocks span several calls.
  ASSERT_TRUE(EncodeSource(*e, out, s.params, &tags, 1000));
  EXPECT_EQ(ProbeText(out, "stream=codec_name"), "mp3");
  // The header's frame count includes LAME's priming frame, as the bare
  // lame program's files do; with the header's delay and padding a decoder
  // gives the source's samples.
  const double seconds = ProbeDouble(out, "format=duration");
  // Two frames of tolerance, about 0.052 s, leave room for the priming frame in the header's
  // count.
  EXPECT_NEAR(seconds, kSourceSeconds, 2 * 1152.0 / 44100);
  ToolResult pcm = RunTool({"ffmpeg", "-v", "error", "-i", out, "-f", "s16le", "-"});
  ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
  // Compared in bytes: one MP3 frame of 1152 stereo samples at 2 bytes each is 4608 bytes.
  EXPECT_NEAR(double(pcm.out.size()), double(SourcePcm().size()), 1152.0 * 4);
  const std::string bytes = convtest::ReadBytes(out);
  EXPECT_NE(bytes.find("Xing"), std::string::npos);
}

TEST_F(EncodersTest, LameConstantRateWritesNoHeaderEvenWhenAsked) {
  EncoderSettings s = Defaults(5);
  // Only the header flag is set. The variable-rate flag at 32 keeps its default, so the file stays
  // at a constant rate.
  Set(s.params, 36, 1);
  CContentInfo tags;
  const std::string out = dir + "/cbr-header.mp3";
  std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(5));
  ASSERT_TRUE(EncodeSource(*e, out, s.params, &tags));
  const std::string bytes = convtest::ReadBytes(out);
  EXPECT_EQ(bytes.find("Xing"), std::string::npos);
  // LAME marks the same header "Info" in constant-rate files and "Xing" in variable-rate ones, so
  // both marks have to be absent.
  EXPECT_EQ(bytes.find("Info"), std::string::npos);
}

TEST_F(EncodersTest, LameModesGiveTheirChannels) {
  // The mode goes into the word at 8. Mode 0 mixes down to one channel; the other three keep two.
  struct Case {
    int mode;
    const char* channels;
    const char* layout;
  } cases[] = {{0, "1", "mono"}, {1, "2", "stereo"}, {2, "2", "joint_stereo"}, {7, "2", "joint_stereo"}};
  for (const Case& c : cases) {
    EncoderSettings s = Defaults(5);
    Set(s.params, 8, c.mode);
    CContentInfo tags;
    const std::string out = dir + "/mode" + std::to_string(c.mode) + ".mp3";
    std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(5));
    ASSERT_TRUE(EncodeSource(*e, out, s.params, &tags)) << c.mode;
    EXPECT_EQ(ProbeText(out, "stream=channels"), c.channels) << c.mode;
    // The MPEG header's channel mode: ffprobe names it in the frame's
    // channel layout; mono and the stereo kinds are told apart here.
    ToolResult r = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=channel_layout", "-of",
                            "default=nw=1:nk=1", out});
    // Both sides are reduced to "is it mono", so the rows with stereo and joint_stereo make the
    // same demand here. Only the first line of the output counts.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')) == "mono", std::string(c.layout) == "mono") << c.mode;
  }
}

TEST_F(EncodersTest, LameMonoModeAveragesTheSides) {
  // Left full scale tone, right its negative: the average is silence.
  std::string pcm(44100 * 4, '\0');
  auto* v = reinterpret_cast<int16_t*>(pcm.data());
  // One second of sound: 0.0627 radians per frame at 44100 Hz is a tone of about 440 Hz.
  for (int i = 0; i < 44100; ++i) {
    v[2 * i] = int16_t(12000 * std::sin(i * 0.0627));
    v[2 * i + 1] = int16_t(-v[2 * i]);
  }
  EncoderSettings s = Defaults(5);
  Set(s.params, 8, 0);
  CContentInfo tags;
  const std::string out = dir + "/cancel.mp3";
  CLameMP3Encoder e;
  const WAVEFORMATEX format = Pcm(2);
  ASSERT_TRUE(e.Open(convtest::WinPath(out).c_str(), &tags, s.params, &format));
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
  ASSERT_TRUE(e.Close());
  ToolResult r = RunTool({"ffmpeg", "-v", "error", "-i", out, "-f", "s16le", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Guards the peak check below, which an empty output would pass. One second of 16-bit mono is
  // 88200 bytes.
  ASSERT_GT(r.out.size(), 40000u);
  const auto* d = reinterpret_cast<const int16_t*>(r.out.data());
  int peak = 0;
  for (size_t i = 0; i < r.out.size() / 2; ++i) peak = std::max(peak, std::abs(int(d[i])));
  // Taking just one side would give a peak near 12000. A limit of 50 leaves room for coding noise
  // only.
  EXPECT_LT(peak, 50);
}

TEST_F(EncodersTest, LameKeepsTheRemainderOfItsBlocks) {
  EncoderSettings s = Defaults(5);
  CContentInfo tags;
  const std::string out = dir + "/blocks.mp3";
  CLameMP3Encoder e;
  const WAVEFORMATEX format = Pcm(2);
  ASSERT_TRUE(e.Open(convtest::WinPath(out).c_str(), &tags, s.params, &format));
  // Taken from the encoder after Open instead of being written down here, so the counts below
  // follow whatever block size it uses.
  const DWORD block = e.GetBlockFrames();
  ASSERT_GT(block, 0u);
  const std::string& pcm = SourcePcm();
  // Less than one block: only buffered, nothing written.
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), (block - 10) * 4));
  EXPECT_EQ(e.GetBufferedFrames(), block - 10);
  // Open has created the file, but nothing may reach it before a full block is there.
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
  // Spanning three blocks more: each full block encoded, the rest kept.
  const DWORD frames = 3 * block + 25;
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), frames * 4));
  // The ten missing frames are taken from the new data first. With a block of 1152, 1142 + 3481 =
  // 4623 frames make four blocks and leave 15 in the buffer.
  EXPECT_EQ(e.GetBufferedFrames(), (block - 10 + frames) % block);
  // Measured while the file is still open, so the encoded blocks have to arrive without waiting
  // for Close.
  EXPECT_GT(std::filesystem::file_size(out), 0u);
  EXPECT_TRUE(e.Close());
}

TEST_F(EncodersTest, LameCloseRightAfterOpenGivesAValidFile) {
  EncoderSettings s = Defaults(5);
  CContentInfo tags;
  const std::string out = dir + "/empty.mp3";
  CLameMP3Encoder e;
  const WAVEFORMATEX format = Pcm(2);
  ASSERT_TRUE(e.Open(convtest::WinPath(out).c_str(), &tags, s.params, &format));
  // No Encode came before, so Close has to finish a stream without samples and still report
  // success.
  EXPECT_TRUE(e.Close());
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_LT(std::filesystem::file_size(out), 2000u);
  EXPECT_TRUE(e.Close());  // closing again is harmless
  // The object serves the next file.
  const std::string next = dir + "/next.mp3";
  ASSERT_TRUE(EncodeSource(e, next, s.params, &tags));
  EXPECT_EQ(ProbeText(next, "stream=codec_name"), "mp3");
}

TEST_F(EncodersTest, FlacIsLosslessWithItsComments) {
  EncoderSettings s = Defaults(18);
  CContentInfo tags = FullTags();
  const std::string out = dir + "/full.flac";
  std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(18));
  ASSERT_TRUE(EncodeSource(*e, out, s.params, &tags, 3000));
  ToolResult test = RunTool({"flac", "-t", "-s", out});
  EXPECT_EQ(test.exitCode, 0) << test.err;
  EXPECT_EQ(ProbeText(out, "stream=codec_name"), "flac");
  // For FLAC this duration counts samples per channel, so it must equal the source's frames:
  // 617400 / 4 = 154350.
  EXPECT_EQ(ProbeText(out, "stream=duration_ts"), std::to_string(SourcePcm().size() / 4));
  ToolResult pcm = RunTool({"ffmpeg", "-v", "error", "-i", out, "-f", "s16le", "-"});
  ASSERT_EQ(pcm.exitCode, 0);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print both binary buffers.
  EXPECT_TRUE(pcm.out == SourcePcm());
  EXPECT_EQ(MutagenTags(out),
            "album=Album Ω\nartist=Die Ärzte\ndate=2004\ndescription=A comment\ngenre=Pop\n"
            "title=Straße nach Süden\ntracknumber=7\n");
  // In this order and with these names.
  ToolResult list = RunTool({"metaflac", "--export-tags-to=-", out});
  // metaflac lists the comments in file order, which the sorted mutagen list above can't show.
  EXPECT_EQ(list.out,
            "album=Album Ω\ntitle=Straße nach Süden\nartist=Die Ärzte\ngenre=Pop\ndate=2004\ntracknumber=7\n"
            "description=A comment\n");
}

TEST_F(EncodersTest, FlacWithoutTagsOrOnlyAYear) {
  EncoderSettings s = Defaults(18);
  Set(s.params, 12, 8);
  CContentInfo none;
  const std::string bare = dir + "/bare.flac";
  CFlacEncoder e;
  ASSERT_TRUE(EncodeSource(e, bare, s.params, &none));
  // An empty tag object must leave no comments at all, not fields with empty values.
  EXPECT_EQ(RunTool({"metaflac", "--export-tags-to=-", bare}).out, "");
  EXPECT_EQ(RunTool({"flac", "-t", "-s", bare}).exitCode, 0);

  CContentInfo year;
  year.SetYear(1999);
  const std::string dated = dir + "/year.flac";
  // Nothing of the first file may remain in the encoder; the year has to be the only comment.
  ASSERT_TRUE(EncodeSource(e, dated, s.params, &year));  // the same object again
  EXPECT_EQ(RunTool({"metaflac", "--export-tags-to=-", dated}).out, "date=1999\n");
}

TEST_F(EncodersTest, FlacRefusesWhatItCannotEncode) {
  EncoderSettings s = Defaults(18);
  CContentInfo tags;
  CFlacEncoder e;
  const WAVEFORMATEX wide = Pcm(2, 44100, 24);
  const std::string out = dir + "/wide.flac";
  EXPECT_FALSE(e.Open(convtest::WinPath(out).c_str(), &tags, s.params, &wide));
  // The format is refused before the file is created, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(out));
  const WAVEFORMATEX format = Pcm(2);
  // The FLAC encoder insists on a tag object, even an empty one, while the Ogg encoder is opened
  // with null below.
  EXPECT_FALSE(e.Open(convtest::WinPath(out).c_str(), nullptr, s.params, &format));
  EXPECT_FALSE(e.Open(convtest::WinPath(out).c_str(), &tags, nullptr, &format));
  ASSERT_TRUE(e.Open(convtest::WinPath(out).c_str(), &tags, s.params, &format));
  const BYTE sample[4] = {};
  // Null data and a length of 0 are refused, but they don't spoil the open file: Close still
  // succeeds.
  EXPECT_FALSE(e.Encode(nullptr, 4));
  EXPECT_FALSE(e.Encode(sample, 0));
  EXPECT_TRUE(e.Close());
}

TEST_F(EncodersTest, OggVorbisIsJudgedByOgginfoWithItsComments) {
  EncoderSettings s = Defaults(9);
  CContentInfo tags = FullTags();
  const std::string out = dir + "/full.ogg";
  std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(9));
  // 4100 / 4 + 1 is 1026 frames per call, a size that is no power of two.
  ASSERT_TRUE(EncodeSource(*e, out, s.params, &tags, 4100 / 4 + 1));
  ToolResult info = RunTool({"ogginfo", out});
  EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
  // ogginfo can warn about a stream, so its text is checked in addition to the exit code.
  EXPECT_EQ(info.out.find("WARNING"), std::string::npos) << info.out;
  EXPECT_EQ(ProbeText(out, "stream=codec_name"), "vorbis");
  EXPECT_EQ(ProbeText(out, "stream=channels"), "2");
  EXPECT_NEAR(ProbeDouble(out, "format=duration"), kSourceSeconds, 1024.0 / 44100);
  EXPECT_EQ(MutagenTags(out),
            "album=Album Ω\nartist=Die Ärzte\ndate=2004\ndescription=A comment\ngenre=Pop\n"
            "title=Straße nach Süden\ntracknumber=7\n");
}

TEST_F(EncodersTest, OggWithoutTagsHasOnlyTheVendor) {
  EncoderSettings s = Defaults(9);
  const std::string out = dir + "/bare.ogg";
  COggVorbisEncoder e;
  ASSERT_TRUE(EncodeSource(e, out, s.params, nullptr));
  // The single line end is what the script prints for an empty tag list; a failure would give the
  // marked error text instead.
  EXPECT_EQ(MutagenTags(out), "\n");
  EXPECT_EQ(RunTool({"ogginfo", out}).exitCode, 0);
}

TEST_F(EncodersTest, OggQualityModeIgnoresTheBitRates) {
  EncoderSettings s = Defaults(9);
  Set(s.params, 0, 5);
  Set(s.params, 4, 6);
  Set(s.params, 8, 7);  // rates no encoder can meet
  CContentInfo tags;
  COggVorbisEncoder e;
  const WAVEFORMATEX format = Pcm(2);
  const std::string refused = dir + "/refused.ogg";
  // Quality mode is still off at this point, so the three rates count and Open has to refuse them.
  EXPECT_FALSE(e.Open(convtest::WinPath(refused).c_str(), &tags, s.params, &format));
  e.Close();
  // Byte 12 switches to quality mode. The impossible rates stay in the block on purpose: if they
  // were still read, this Open would fail like the one before.
  s.params[12] = 1;
  const float quality = 0.1f;
  // The quality is a float, copied bit for bit into the parameter bytes at 16.
  std::memcpy(s.params + 16, &quality, 4);
  const std::string out = dir + "/quality.ogg";
  ASSERT_TRUE(EncodeSource(e, out, s.params, &tags));
  EXPECT_EQ(RunTool({"ogginfo", out}).exitCode, 0);
  // Constant rate when the three rates agree.
  EncoderSettings c = Defaults(9);
  // Lower limit, upper limit and nominal rate are all 96000, and ogginfo has to show each of the
  // three.
  Set(c.params, 0, 96000);
  Set(c.params, 4, 96000);
  Set(c.params, 8, 96000);
  const std::string cbr = dir + "/cbr.ogg";
  ASSERT_TRUE(EncodeSource(e, cbr, c.params, &tags));
  const std::string info = RunTool({"ogginfo", cbr}).out;
  EXPECT_NE(info.find("Nominal bitrate: 96.000000 kb/s"), std::string::npos) << info;
  EXPECT_NE(info.find("Upper bitrate: 96.000000 kb/s"), std::string::npos) << info;
  EXPECT_NE(info.find("Lower bitrate: 96.000000 kb/s"), std::string::npos) << info;
}

TEST_F(EncodersTest, UnwritableDestinationFailsCleanly) {
  // A file where the folder should be: no one can create a file in it.
  const std::string locked = dir + "/plain-file";
  ASSERT_TRUE(convtest::WriteBytes(locked, "not a folder"));
  struct Case {
    int type;
    const char* name;
  } cases[] = {{5, "x.mp3"}, {9, "x.ogg"}, {18, "x.flac"}};
  const WAVEFORMATEX format = Pcm(2);
  for (const Case& c : cases) {
    EncoderSettings s = Defaults(c.type);
    CContentInfo tags = FullTags();
    std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(c.type));
    // The second path lies in folders that don't exist. The encoders must fail there and not
    // create them.
    for (const std::string& path : {locked + "/" + c.name, dir + "/missing/folder/" + c.name}) {
      EXPECT_FALSE(e->Open(convtest::WinPath(path).c_str(), &tags, s.params, &format)) << path;
      const BYTE sample[4] = {};
      // An encoder whose Open failed has no file to write to, so Encode must return false, and the
      // Close that follows must cope with the same state.
      EXPECT_FALSE(e->Encode(sample, 4)) << path;
      e->Close();
      EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
  }
  // The plain file that blocked the path must come through unchanged.
  EXPECT_EQ(convtest::ReadBytes(locked), "not a folder");
}

TEST_F(EncodersTest, InputFormatsTheEncodersCannotServeAreRefused) {
  CContentInfo tags;
  const std::string out = dir + "/format";
  // Each row breaks one condition. Type 5 refuses 8-bit samples and six channels; type 9 refuses
  // one channel, and also 48000 Hz and 24 bits, since its default settings expect 44100 Hz, stereo
  // and 16 bits.
  struct Case {
    int type;
    WAVEFORMATEX format;
  } cases[] = {{5, Pcm(2, 44100, 8)}, {5, Pcm(6)}, {9, Pcm(1)}, {9, Pcm(2, 48000)}, {9, Pcm(2, 44100, 24)}};
  for (const Case& c : cases) {
    EncoderSettings s = Defaults(c.type);
    std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(c.type));
    EXPECT_FALSE(e->Open(convtest::WinPath(out).c_str(), &tags, s.params, &c.format))
        << c.type << " " << c.format.nChannels << "/" << c.format.nSamplesPerSec;
    e->Close();
  }
  // A one-channel source goes to both sides of a stereo MP3.
  EncoderSettings s = Defaults(5);
  CLameMP3Encoder e;
  const WAVEFORMATEX mono = Pcm(1);
  const std::string path = dir + "/mono-in.mp3";
  ASSERT_TRUE(e.Open(convtest::WinPath(path).c_str(), &tags, s.params, &mono));
  // One second of mono: each frame has 2 bytes here, not the 4 of the stereo source.
  std::string pcm(44100 * 2, '\0');
  auto* v = reinterpret_cast<int16_t*>(pcm.data());
  for (int i = 0; i < 44100; ++i) v[i] = int16_t(8000 * std::sin(i * 0.0627));
  ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
  ASSERT_TRUE(e.Close());
  EXPECT_EQ(ProbeText(path, "stream=channels"), "2");
  EXPECT_NEAR(ProbeDouble(path, "format=duration"), 1.0, 3 * 1152.0 / 44100);
}

}  // namespace

namespace {

// A device that takes no byte: every write fails, and the encoders must
// say so instead of reporting a finished file.
TEST_F(EncodersTest, WriteFailuresAreReported) {
  // Opening this Linux device works, but writing to it reports a full disk, which makes the
  // failure repeatable without filling a real one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const WAVEFORMATEX format = Pcm(2);
  // Encoders that write their headers at Open fail there; LAME writes its
  // first frames with the first full block.
  struct Case {
    int type;
    bool opens;
  } cases[] = {{5, true}, {9, false}, {11, false}, {18, false}};
  for (const Case& c : cases) {
    EncoderSettings s = Defaults(c.type);
    CContentInfo tags = FullTags();
    std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(c.type));
    ASSERT_NE(e, nullptr) << c.type;
    const bool opened = e->Open(convtest::WinPath("/dev/full").c_str(), &tags, s.params, &format);
    EXPECT_EQ(opened, c.opens) << "type " << c.type;
    const std::string& pcm = SourcePcm();
    // If Open has already failed, the loop is skipped and only Close is called.
    bool ok = opened;
    for (size_t at = 0; ok && at < pcm.size(); at += 16384)
      ok = e->Encode(reinterpret_cast<const BYTE*>(pcm.data() + at), DWORD(std::min<size_t>(16384, pcm.size() - at)));
    const bool closed = e->Close();
    // The failure may surface in any of the three calls, since buffered bytes may not reach the
    // device before Close. At least one of them has to return false.
    EXPECT_FALSE(ok && closed) << "type " << c.type;
  }
}

TEST_F(EncodersTest, AYearOnlyDateIsKept) {
  CContentInfo tags;
  tags.SetYear(1987);
  tags.SetDateComplete(0);
  // Checks the precondition first: the tags have to count as a date without month and day, or the
  // comparison below would prove nothing about that case.
  ASSERT_TRUE(tags.IsYearOnly());
  EncoderSettings ogg = Defaults(9), flac = Defaults(18);
  COggVorbisEncoder o;
  CFlacEncoder f;
  ASSERT_TRUE(EncodeSource(o, dir + "/year.ogg", ogg.params, &tags));
  ASSERT_TRUE(EncodeSource(f, dir + "/year.flac", flac.params, &tags));
  // The date has to be the bare year, with no month or day made up to fill it.
  EXPECT_EQ(MutagenTags(dir + "/year.ogg"), "date=1987\n");
  EXPECT_EQ(MutagenTags(dir + "/year.flac"), "date=1987\n");
}

}  // namespace
