#include "conversion/MP3Fraunhofer2009Decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/PcmCompare.h"
#include "media/FileInfo.h"

using namespace convtest;

namespace {

std::string g_dir;

class MP3DecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("ffmpeg") || !HaveTool("mpg123")) return;
    g_dir = ScratchDir("mp3dec");
    // A sweep on each side, so that no shift of a period fits as well as
    // the right one. Repeatable (-R): sox dithers the 16-bit samples with
    // random noise otherwise, and every run would encode another
    // variable-rate stream with another seek table.
    RunOk({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", g_dir + "/tone.wav", "synth", "6", "sine",
         "300-3000", "sine", "2500-200", "gain", "-3"});
    RunOk({"lame", "--quiet", "-b", "128", g_dir + "/tone.wav", g_dir + "/cbr.mp3"});
    RunOk({"lame", "--quiet", "-b", "128", "-t", g_dir + "/tone.wav", g_dir + "/cbr_notag.mp3"});
    RunOk({"lame", "--quiet", "-b", "32", "--resample", "44.1", g_dir + "/tone.wav", g_dir + "/cbr32.mp3"});
    RunOk({"lame", "--quiet", "-V", "4", g_dir + "/tone.wav", g_dir + "/vbr.mp3"});
    RunOk({"lame", "--quiet", "-V", "4", "-t", g_dir + "/tone.wav", g_dir + "/vbr_notag.mp3"});
    RunOk({"lame", "--quiet", "--resample", "22.05", "-m", "m", "-b", "48", g_dir + "/tone.wav", g_dir + "/mono22.mp3"});
  }
  void SetUp() override {
    if (g_dir.empty()) GTEST_SKIP() << "sox, lame, ffmpeg and mpg123 are needed";
  }
  static std::string Path(const std::string& name) { return g_dir + "/" + name; }
  static std::unique_ptr<CMP3Fraunhofer2009Decoder> Open(const std::string& path, int* status = nullptr,
                                                          BOOL memory = FALSE) {
    auto d = std::make_unique<CMP3Fraunhofer2009Decoder>(OvOSAL::OvString(WinPath(path).c_str()));
    const int s = d->Open(0, memory, 0);
    if (status != nullptr) *status = s;
    return d;
  }
  // Everything the decoder delivers, read in pieces of `piece` bytes.
  static std::vector<int16_t> ReadAll(CMP3Decoder& d, DWORD piece = 10000) {
    std::vector<int16_t> all;
    std::vector<BYTE> buffer(piece);
    const DWORD align = d.GetFormat()->nBlockAlign;
    piece -= piece % align;
    for (ULONGLONG at = 0;; at += piece) {
      const DWORD got = d.Read(at, piece, buffer.data());
      all.insert(all.end(), reinterpret_cast<int16_t*>(buffer.data()), reinterpret_cast<int16_t*>(buffer.data() + got));
      if (got < piece) break;
    }
    return all;
  }
};

TEST_F(MP3DecoderTest, ConstantRateFileDecodesLikeTheReferenceDecoders) {
  int status = -1;
  auto d = Open(Path("cbr.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(d->GetKind(), 5);
  EXPECT_FALSE(d->IsVariableBitRate());
  EXPECT_EQ(d->GetSampleRate(), 44100);
  EXPECT_EQ(d->GetLayer(), 3);
  EXPECT_EQ(d->GetMpegVersion(), 0);
  EXPECT_DOUBLE_EQ(d->GetBitRate(), 128000.0);
  EXPECT_EQ(d->GetBlockAlign(), 1152u * 4);
  ASSERT_TRUE(d->GetXing().present);  // LAME's "Info" frame
  ASSERT_TRUE(d->GetXing().hasEncoderDelay);
  EXPECT_EQ(d->GetXing().encoderDelay, 576u);
  const std::vector<int16_t> ours = ReadAll(*d);
  // The stream's own samples, without the encoder's delay and padding: the
  // source's six seconds, as mpg123 decodes it by LAME's tag.
  const std::vector<int16_t> gapless = Mpg123Pcm(Path("cbr.mp3"));
  ASSERT_FALSE(gapless.empty());
  EXPECT_EQ(d->GetLength(), 6ULL * 44100 * 4);
  EXPECT_EQ(d->GetLength(), gapless.size() * 2);
  EXPECT_EQ(ours.size() * 2, d->GetLength());
  EXPECT_EQ(d->GetSeekCount(), 0);

  // ffmpeg drops the same delays: its samples are ours, in their place.
  const std::vector<int16_t> reference = FfmpegPcm(Path("cbr.mp3"));
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(reference.size(), ours.size());
  Alignment a = Align(ours, reference, 2, 3000, 44100, 1152);
  EXPECT_EQ(a.shift, 0);
  EXPECT_GT(a.frames, 200000u);
  EXPECT_LE(a.maxDiff, 3);
  Alignment m = Align(ours, gapless, 2, 10, 44100, 0);
  EXPECT_EQ(m.shift, 0);
  EXPECT_LE(m.maxDiff, 2);
  // Without the tag's trimming, mpg123 gives every frame but the Info
  // frame: the encoder's delay and the decoder's 529 samples in front.
  const std::vector<int16_t> whole = Mpg123Pcm(Path("cbr.mp3"), {"--no-gapless"});
  EXPECT_EQ(whole.size() / 2, ULONGLONG(d->GetXing().frames) * 1152);
  Alignment w = Align(ours, whole, 2, 3000, 44100, 1152);
  EXPECT_EQ(w.shift, 576 + 529);
}

TEST_F(MP3DecoderTest, VariableRateFileTakesItsLengthFromTheXingHeader) {
  int status = -1;
  auto d = Open(Path("vbr.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(d->IsVariableBitRate());
  ASSERT_TRUE(d->GetXing().present);
  ASSERT_TRUE(d->GetXing().HasFrames());
  ASSERT_TRUE(d->GetXing().hasEncoderDelay);
  EXPECT_EQ(d->GetLength(), (ULONGLONG(d->GetXing().frames) * 1152 - d->GetXing().encoderDelay -
                             d->GetXing().encoderPadding) * 4);
  EXPECT_EQ(d->GetLength(), 6ULL * 44100 * 4);
  const double seconds = double(d->GetXing().frames) * 1152 / 44100;
  EXPECT_NEAR(d->GetBitRate(), double(d->GetAudioEnd() - d->GetAudioStart()) * 8 / seconds, 1.0);
  const std::vector<int16_t> ours = ReadAll(*d, 7777);
  EXPECT_EQ(ours.size() * 2, d->GetLength());
  const std::vector<int16_t> reference = FfmpegPcm(Path("vbr.mp3"));
  EXPECT_EQ(reference.size(), ours.size());
  Alignment a = Align(ours, reference, 2, 3000, 44100, 1152);
  EXPECT_EQ(a.shift, 0);
  EXPECT_GT(a.frames, 200000u);
  EXPECT_LE(a.maxDiff, 3);
  // ffprobe's duration counts the header's frames, the delays with them:
  // the stream's own samples are fewer by the delay and the padding.
  const double probed = ProbeDuration(Path("vbr.mp3"));
  EXPECT_NEAR(seconds, probed, 1.0 / 44100);
  EXPECT_NEAR(double(d->GetLength()) / 4 / 44100, probed, 2 * 1152 / 44100.0);
}

TEST_F(MP3DecoderTest, ConstantRateLengthWithoutHeaderFromTheFrameSize) {
  int status = -1;
  auto d = Open(Path("cbr_notag.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(d->GetXing().present);
  EXPECT_NEAR(d->GetFrameSize(), 417.96, 0.01);
  const double probed = ProbeDuration(Path("cbr_notag.mp3"));
  EXPECT_NEAR(double(d->GetLength()) / 4 / 44100, probed, 1152 / 44100.0);
  const std::vector<int16_t> whole = Mpg123Pcm(Path("cbr_notag.mp3"), {"--no-gapless"});
  EXPECT_EQ(d->GetLength(), whole.size() * 2);
}

TEST_F(MP3DecoderTest, MonoAt22050IsServedAsItIs) {
  int status = -1;
  auto d = Open(Path("mono22.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(d->GetFormat()->nChannels, 1);
  EXPECT_EQ(d->GetFormat()->nSamplesPerSec, 22050u);
  EXPECT_EQ(d->GetMpegVersion(), 1);
  EXPECT_EQ(d->GetSamplesPerFrame(), 576);
  EXPECT_EQ(d->GetBlockAlign(), 576u * 2);
  const std::vector<int16_t> ours = ReadAll(*d, 3000);
  EXPECT_EQ(ours.size() * 2, d->GetLength());
  const std::vector<int16_t> reference = FfmpegPcm(Path("mono22.mp3"));
  Alignment a = Align(ours, reference, 1, 3000, 22050, 576);
  EXPECT_GT(a.frames, 100000u);
  EXPECT_LE(a.maxDiff, 3);
}

TEST_F(MP3DecoderTest, ReadsFarIntoTheFileSeekAndGiveTheSequentialSamples) {
  // At 32 kbit/s the bit reservoir reaches back over several small frames.
  for (const char* name : {"cbr.mp3", "cbr32.mp3"}) {
  auto whole = Open(Path(name));
  const std::vector<int16_t> sequential = ReadAll(*whole, 4608);
  ASSERT_GT(sequential.size(), 200000u);
  for (ULONGLONG frame : {ULONGLONG(100000), ULONGLONG(1152 * 77), ULONGLONG(5), ULONGLONG(250001)}) {
    auto d = Open(Path(name));
    std::vector<int16_t> piece(2000 * 2);
    ASSERT_EQ(d->Read(frame * 4, 8000, reinterpret_cast<BYTE*>(piece.data())), 8000u) << frame;
    EXPECT_EQ(d->GetSeekCount(), frame > 10000 ? 1 : 0);
    EXPECT_EQ(MaxDiff(piece.data(), sequential.data() + frame * 2, piece.size()), 0) << frame;
    // And on from there without another seek.
    ASSERT_EQ(d->Read(frame * 4 + 8000, 8000, reinterpret_cast<BYTE*>(piece.data())), 8000u);
    EXPECT_EQ(MaxDiff(piece.data(), sequential.data() + frame * 2 + 4000, piece.size()), 0) << frame;
    EXPECT_LE(d->GetSeekCount(), 1);
  }
  }
  // Back to the start and forward again.
  auto d = Open(Path("cbr.mp3"));
  const std::vector<int16_t> sequential = ReadAll(*Open(Path("cbr.mp3")), 4608);
  std::vector<int16_t> piece(1000 * 2);
  ASSERT_EQ(d->Read(150000 * 4, 4000, reinterpret_cast<BYTE*>(piece.data())), 4000u);
  ASSERT_EQ(d->Read(0, 4000, reinterpret_cast<BYTE*>(piece.data())), 4000u);
  EXPECT_EQ(MaxDiff(piece.data(), sequential.data(), piece.size()), 0);
}

TEST_F(MP3DecoderTest, VariableRateSeeksLandWithinTheSeekTablesStep) {
  auto whole = Open(Path("vbr.mp3"));
  const std::vector<int16_t> sequential = ReadAll(*whole, 4608);
  ASSERT_TRUE(whole->GetXing().HasToc());
  const long frames = long(sequential.size() / 2);
  for (long frame : {60000L, 200000L}) {
    auto d = Open(Path("vbr.mp3"));
    std::vector<int16_t> piece(8192 * 2);
    ASSERT_EQ(d->Read(ULONGLONG(frame) * 4, DWORD(piece.size() * 2), reinterpret_cast<BYTE*>(piece.data())),
              piece.size() * 2);
    EXPECT_EQ(d->GetSeekCount(), 1);
    // The table gives positions in steps of a hundredth of the stream: the
    // samples are the stream's own, from a frame start near the one asked
    // for.
    long found = -1;
    for (long at = 0; at + 8192 <= frames && found < 0; ++at)
      if (MaxDiff(piece.data(), sequential.data() + at * 2, piece.size()) == 0) found = at;
    ASSERT_GE(found, 0) << frame;
    EXPECT_EQ((found - frame) % 1152, 0) << frame << " " << found;
    EXPECT_LE(std::abs(found - frame), frames * 2 / 100) << frame << " " << found;
  }
}

TEST_F(MP3DecoderTest, MemoryModeReadsTheSame) {
  int status = -1;
  auto d = Open(Path("vbr.mp3"), &status, TRUE);
  ASSERT_EQ(status, 0);
  auto f = Open(Path("vbr.mp3"));
  EXPECT_EQ(d->GetLength(), f->GetLength());
  EXPECT_EQ(ReadAll(*d), ReadAll(*f));
}

TEST_F(MP3DecoderTest, TagsInFrontAndBehindAreSkipped) {
  const std::string mp3 = ReadBytes(Path("cbr.mp3"));
  auto id3 = [](size_t body, char fill) {
    std::string tag = "ID3";
    tag += std::string("\x03\x00\x00", 3);
    tag += char((body >> 21) & 0x7F);
    tag += char((body >> 14) & 0x7F);
    tag += char((body >> 7) & 0x7F);
    tag += char(body & 0x7F);
    // A false frame header inside the tag.
    std::string content(body, fill);
    content.replace(5, 4, "\xFF\xFB\x90\x00");
    return tag + content;
  };
  std::string trailer(128, '\0');
  std::memcpy(&trailer[0], "ORVL", 4);
  const uint32_t samples = 44100 * 5, leading = 1000;
  std::memcpy(&trailer[28], &samples, 4);
  std::memcpy(&trailer[32], &leading, 4);
  std::string id3v1(128, ' ');
  id3v1.replace(0, 3, "TAG");
  const std::string front = id3(1000, 'a') + id3(300, '\xFF');
  ASSERT_TRUE(WriteBytes(Path("tagged.mp3"), front + mp3 + trailer + id3v1));
  int status = -1;
  auto d = Open(Path("tagged.mp3"), &status);
  ASSERT_EQ(status, 0);
  auto plain = Open(Path("cbr.mp3"));
  EXPECT_EQ(d->GetAudioStart(), front.size() + plain->GetAudioStart());
  EXPECT_EQ(d->GetAudioEnd(), front.size() + mp3.size());
  EXPECT_TRUE(d->HasId3v1());
  EXPECT_EQ(d->GetTrailerLength(), samples);
  EXPECT_EQ(d->GetLength(), ULONGLONG(samples - leading) * 4);
  // With the program's trailer, the trailer's lengths count and the
  // decoder's output is served from its start, delays and all.
  std::vector<int16_t> a(4096 * 2), b(4096 * 2);
  const ULONGLONG skip = plain->GetXing().encoderDelay + 529;
  ASSERT_EQ(d->Read(skip * 4, 16384, reinterpret_cast<BYTE*>(a.data())), 16384u);
  ASSERT_EQ(plain->Read(0, 16384, reinterpret_cast<BYTE*>(b.data())), 16384u);
  EXPECT_EQ(a, b);
}

TEST_F(MP3DecoderTest, AFalseSyncFollowedByGarbageIsSkipped) {
  const std::string mp3 = ReadBytes(Path("cbr_notag.mp3"));
  std::string junk(3000, '\x11');
  // One valid-looking header whose successor is garbage.
  junk.replace(100, 4, "\xFF\xFB\x90\x00");
  junk.replace(100 + 417, 4, "\xFF\xFB\x90\x00");
  ASSERT_TRUE(WriteBytes(Path("junk.mp3"), junk + mp3));
  int status = -1;
  auto d = Open(Path("junk.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(d->GetAudioStart(), junk.size());
}

TEST_F(MP3DecoderTest, FilesWithoutEnoughAudioFailToOpen) {
  const std::string mp3 = ReadBytes(Path("cbr_notag.mp3"));
  ASSERT_TRUE(WriteBytes(Path("short.mp3"), mp3.substr(0, 7000)));
  ASSERT_TRUE(WriteBytes(Path("noise.mp3"), std::string(100000, '\x5A')));
  ASSERT_TRUE(WriteBytes(Path("empty.mp3"), ""));
  for (const char* name : {"short.mp3", "noise.mp3", "empty.mp3", "tone.wav", "missing.mp3"}) {
    int status = -1;
    auto d = Open(Path(name), &status);
    EXPECT_EQ(status, 2) << name;
    EXPECT_EQ(d->GetLength(), 0u) << name;
    EXPECT_EQ(d->GetBlockAlign(), 0u) << name;
    BYTE buffer[64];
    EXPECT_EQ(d->Read(0, 64, buffer), 0u) << name;
  }
}

TEST_F(MP3DecoderTest, ACutFileHasItsRealLength) {
  const std::string mp3 = ReadBytes(Path("vbr.mp3"));
  ASSERT_TRUE(WriteBytes(Path("cut.mp3"), mp3.substr(0, mp3.size() * 6 / 10 + 77)));
  int status = -1;
  auto d = Open(Path("cut.mp3"), &status);
  ASSERT_EQ(status, 0);
  auto full = Open(Path("vbr.mp3"));
  EXPECT_LT(d->GetLength(), full->GetLength() * 7 / 10);
  const std::vector<int16_t> whole = Mpg123Pcm(Path("cut.mp3"), {"--no-gapless"});
  // mpg123 may decode the cut frame's remains; at most one frame apart.
  EXPECT_NEAR(double(d->GetLength()), double(whole.size() * 2), 1152.0 * 4);
  const std::vector<int16_t> ours = ReadAll(*d);
  EXPECT_NEAR(double(ours.size() * 2), double(d->GetLength()), 1152.0 * 4);
  // A read past the end delivers nothing.
  BYTE buffer[4096];
  EXPECT_EQ(d->Read(d->GetLength() + 4 * 44100, 4096, buffer), 0u);
}

TEST_F(MP3DecoderTest, LengthsBeyondFourGigabytesAreKept) {
  std::string mp3 = ReadBytes(Path("vbr.mp3"));
  // The header's frame count, hand-set to a stream of 1,000,000 frames.
  size_t at = mp3.find("Xing");
  ASSERT_NE(at, std::string::npos);
  const uint32_t frames = 1000000;
  const char be[4] = {char(frames >> 24), char(frames >> 16), char(frames >> 8), char(frames)};
  mp3.replace(at + 8, 4, be, 4);
  ASSERT_TRUE(WriteBytes(Path("long.mp3"), mp3));
  int status = -1;
  auto d = Open(Path("long.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(d->GetLength(),
            (ULONGLONG(frames) * 1152 - d->GetXing().encoderDelay - d->GetXing().encoderPadding) * 4);
  EXPECT_GT(d->GetLength(), ULONGLONG(1) << 32);
}

TEST_F(MP3DecoderTest, BytePositionsOfSamples) {
  auto d = Open(Path("cbr_notag.mp3"));
  EXPECT_EQ(d->GetBytePosition(0), 0u);
  EXPECT_EQ(d->GetBytePosition(100), ULONGLONG(100 * d->GetFrameSize()));
  EXPECT_EQ(d->GetBytePositionOfSample(1152 * 100 + 5), d->GetBytePosition(100));
  auto m = Open(Path("mono22.mp3"));
  // 44.1 kHz positions are halved for a 22050 Hz stream of 576-sample frames.
  EXPECT_EQ(m->GetBytePositionOfSample(1152 * 40), m->GetBytePosition(40));
}

}  // namespace

namespace {

TEST_F(MP3DecoderTest, TagsGoIntoARecordOfTheSameFile) {
  RunOk({"lame", "--quiet", "-b", "128", "--add-id3v2", "--tt", "Sweep Title", "--ta", "Sweep Artist", "--tl",
         "Sweep Album", Path("tone.wav"), Path("tags.mp3")});
  auto d = Open(Path("tags.mp3"));
  CFileInfo record;
  record.SetPathText(WinPath(Path("tags.mp3")).c_str());
  ASSERT_TRUE(d->ReadTags(&record));
  EXPECT_STREQ(static_cast<const wchar_t*>(record.GetTitle()), L"Sweep Title");
  EXPECT_STREQ(static_cast<const wchar_t*>(record.GetArtist()), L"Sweep Artist");
  CFileInfo other;
  other.SetPathText(WinPath(Path("cbr.mp3")).c_str());
  EXPECT_FALSE(d->ReadTags(&other));
  EXPECT_FALSE(other.HasTitle());
}

}  // namespace

namespace {

// 128 kbit/s at 44.1 kHz: 417.96 bytes a frame on average; with every
// frame padded the size is 418, with none 417, with a mix the fraction.
TEST_F(MP3DecoderTest, ConstantRateFrameSizeFollowsThePadding) {
  struct Case {
    const char* name;
    int padded;  // 0 none, 1 every, 2 every other frame
    double size;
  } cases[] = {{"padded.mp3", 1, 418.0}, {"unpadded.mp3", 0, 417.0}, {"mixed.mp3", 2, 1152.0 * 128000 / 44100 / 8}};
  for (const Case& c : cases) {
    std::string bytes;
    for (int f = 0; f < 300; ++f) {
      const bool pad = c.padded == 1 || (c.padded == 2 && f % 2 == 1);
      std::string frame(pad ? 418 : 417, '\0');
      frame.replace(0, 4, pad ? std::string("\xFF\xFB\x92\x00", 4) : std::string("\xFF\xFB\x90\x00", 4));
      bytes += frame;
    }
    ASSERT_TRUE(WriteBytes(Path(c.name), bytes));
    int status = -1;
    auto d = Open(Path(c.name), &status);
    ASSERT_EQ(status, 0) << c.name;
    EXPECT_DOUBLE_EQ(d->GetFrameSize(), c.size) << c.name;
    EXPECT_EQ(d->GetLength(), 300u * 1152 * 4) << c.name;
    EXPECT_EQ(d->GetBytePosition(100), ULONGLONG(100 * c.size)) << c.name;
  }
}

}  // namespace

namespace {

// Without a Xing header the average bit rate of a variable-rate stream is
// estimated from a scan of frames in its middle.
TEST_F(MP3DecoderTest, VariableRateWithoutHeaderEstimatesItsLength) {
  int status = -1;
  auto d = Open(Path("vbr_notag.mp3"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(d->IsVariableBitRate());
  EXPECT_FALSE(d->GetXing().present);
  EXPECT_GT(d->GetBitRate(), 32000.0);
  EXPECT_LT(d->GetBitRate(), 320000.0);
  const std::vector<int16_t> whole = Mpg123Pcm(Path("vbr_notag.mp3"), {"--no-gapless"});
  ASSERT_FALSE(whole.empty());
  EXPECT_NEAR(double(d->GetLength()), double(whole.size() * 2), double(whole.size() * 2) * 0.1);
  const std::vector<int16_t> ours = ReadAll(*d);
  // Everything decodes, whatever the estimate said.
  EXPECT_NEAR(double(ours.size()), double(std::min<size_t>(whole.size(), d->GetLength() / 2)), 1152.0 * 2);
  const size_t n = std::min(ours.size(), whole.size());
  Alignment a = Align(ours, whole, 2, 10, 44100, 0);
  EXPECT_EQ(a.shift, 0);
  EXPECT_LE(MaxDiff(ours.data(), whole.data(), n), 2);
}

}  // namespace

namespace {

// The seek table's last step is refined by walking frames: a frame index
// in the last hundredth lands on a frame header, further on for a later
// index.
TEST_F(MP3DecoderTest, TheLastPercentIsWalkedFrameByFrame) {
  auto d = Open(Path("vbr.mp3"));
  ASSERT_TRUE(d->GetXing().HasToc());
  const LONGLONG total = d->GetXing().frames;
  const std::string bytes = ReadBytes(Path("vbr.mp3"));
  ULONGLONG previous = 0;
  ASSERT_GT(total - 1, total * 99 / 100 + 1);
  for (LONGLONG index : {total * 99 / 100 + 1, total - 1}) {
    const ULONGLONG position = d->GetBytePosition(index);
    const size_t at = size_t(d->GetAudioStart() + position);
    ASSERT_LT(at + 4, bytes.size());
    conversion_detail::Mp3Header header;
    EXPECT_TRUE(conversion_detail::ParseMp3Header(reinterpret_cast<const uint8_t*>(bytes.data() + at), header)) << index;
    EXPECT_GT(position, previous) << index;
    previous = position;
  }
  // And a read there gives the stream's last samples.
  const std::vector<int16_t> sequential = ReadAll(*Open(Path("vbr.mp3")), 4608);
  std::vector<int16_t> piece(1152 * 2);
  // (The stream's own samples end before the encoder's padding.)
  const ULONGLONG frame = ULONGLONG(total - 3) * 1152;
  ASSERT_EQ(d->Read(frame * 4, 1152 * 4, reinterpret_cast<BYTE*>(piece.data())), 1152u * 4);
  long found = -1;
  for (long at = long(sequential.size() / 2) - 1152 * 30; at + 1152 <= long(sequential.size() / 2) && found < 0; ++at)
    if (MaxDiff(piece.data(), sequential.data() + at * 2, piece.size()) == 0) found = at;
  EXPECT_GE(found, 0);
}

}  // namespace
