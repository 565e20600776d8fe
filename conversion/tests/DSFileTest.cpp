// The DirectShow reader: a file without a reader of its own (Matroska,
// AC-3) decodes as ffmpeg decodes it, reads that start elsewhere seek to
// the sample, the common source reader picks it for such files and brings
// them to 44.1 kHz stereo, and a file that is no media file is refused.
#include "conversion/DSFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/ACMFile.h"
#include "conversion/AudioEncoder.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/FlacConversion.h"
#include "conversion/tests/ReaderTestUtil.h"
#include "foundation/OvString.h"

namespace {

using convtest::RunTool;

class DSFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = convtest::ScratchDir("dsfile");
    // 22.05 kHz mono PCM in Matroska; 48 kHz stereo AC-3.
    ok_ = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=500:sample_rate=22050:duration=1.5",
                   "-c:a", "pcm_s16le", dir_ + "/tone.mka"})
                  .exitCode == 0 &&
          RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=700:sample_rate=48000:duration=2",
                   "-ac", "2", "-c:a", "ac3", "-b:a", "192k", dir_ + "/tone.ac3"})
                  .exitCode == 0;
    std::ofstream(dir_ + "/noise.xyz") << std::string(20000, 'x');
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "ffmpeg is needed";
  }
  static inline std::string dir_;
  static inline bool ok_ = false;
};

TEST_F(DSFileTest, DecodesAsFfmpegDoesAndSeeksToTheSample) {
  struct Case {
    const char* name;
    unsigned rate, channels;
  } cases[] = {{"tone.mka", 22050, 1}, {"tone.ac3", 48000, 2}};
  // With and without the asynchronous file source (the second argument).
  for (const BOOL async : {FALSE, TRUE})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (async ? " async" : ""));
    const std::string path = dir_ + "/" + c.name;
    CDSFile reader{OvOSAL::OvString(convtest::WinPath(path).c_str())};
    ASSERT_EQ(0, reader.Open(0, async, 0));
    ASSERT_NE(nullptr, reader.GetFormat());
    EXPECT_EQ(c.rate, reader.GetFormat()->nSamplesPerSec);
    EXPECT_EQ(c.channels, reader.GetFormat()->nChannels);
    EXPECT_EQ(16, reader.GetFormat()->wBitsPerSample);
    EXPECT_EQ(CFMFile::eKindDirectShow, reader.GetKind());
    ASSERT_GT(reader.GetBlockAlign(), 0u);
    const std::string reference = readertest::FfmpegPcm(path);
    ASSERT_FALSE(reference.empty());
    const std::string all = readertest::ReadAll(reader, 7 * reader.GetFormat()->nBlockAlign * 331);
    // The stated length holds the decoded sound (within one AC-3 frame).
    EXPECT_NEAR(double(reader.GetSize()), double(reference.size()), 1536.0 * reader.GetFormat()->nBlockAlign);
    const size_t common = std::min(all.size(), reference.size());
    ASSERT_GT(common, reference.size() * 9 / 10);
    EXPECT_LE(readertest::MaxSampleDifference(all.substr(0, common), reference.substr(0, common)), 1);
    // A read elsewhere gives the same samples as the sequential reads.
    const DWORD align = reader.GetFormat()->nBlockAlign;
    const ULONGLONG at = ULONGLONG(c.rate * 3 / 4) * align;
    std::string part(4000 * align, '\0');
    ASSERT_EQ(DWORD(part.size()), reader.GetBuffer(at, DWORD(part.size()), reinterpret_cast<BYTE*>(part.data())));
    EXPECT_LE(readertest::MaxSampleDifference(part, reference.substr(size_t(at), part.size())), 1);
    // Nothing past the end.
    BYTE byte[16];
    EXPECT_EQ(0u, reader.GetBuffer(reader.GetSize(), sizeof byte, byte));
    reader.Close();
  }
}

TEST_F(DSFileTest, TheCommonSourceReaderTakesItForOtherFilesAndRefusesNonMedia) {
  CACMFile source;
  ASSERT_EQ(0, source.Open(0, convtest::WinPath(dir_ + "/tone.mka").c_str()));
  // 1.5 s at 44.1 kHz stereo, 16 bits.
  EXPECT_NEAR(double(source.GetLengthInFrames()), 1.5 * 44100, 64.0);
  source.Close();
  EXPECT_NE(0, source.Open(0, convtest::WinPath(dir_ + "/noise.xyz").c_str()));
  EXPECT_NE(0, source.Open(0, convtest::WinPath(dir_ + "/missing.mka").c_str()));
}

// The conversion road converts such a file: an AC-3 file becomes a FLAC
// file that `flac -t` passes, at 44.1 kHz stereo (ffprobe), as long as the
// source (soxi against ffprobe, within one AC-3 frame).
TEST_F(DSFileTest, AnAc3FileConvertsIntoFlac) {
  if (!convtest::HaveTool("flac") || !convtest::HaveTool("soxi")) GTEST_SKIP() << "flac and sox are needed";
  const std::string out = convtest::ScratchDir("dsfile_out");
  CFileInfo record;
  record.SetPathText(convtest::WinPath(dir_ + "/tone.ac3").c_str());
  ASSERT_EQ(1, convtest::ConvertIntoFlac(record, out));
  const std::string flac = out + "/tone.flac";
  ASSERT_TRUE(std::filesystem::exists(flac));
  convtest::ExpectCdFlac(flac);
  const auto samples = RunTool({"soxi", "-D", flac});
  ASSERT_EQ(0, samples.exitCode) << samples.err;
  EXPECT_NEAR(std::atof(samples.out.c_str()), readertest::FfprobeSeconds(dir_ + "/tone.ac3"), 1536.0 / 48000);
}

}  // namespace
