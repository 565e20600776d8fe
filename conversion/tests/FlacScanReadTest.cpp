// The FLAC reader as a scan uses it: the play length from STREAMINFO
// against ffprobe's, and the comments into a record, on files made by the
// flac tool (with a picture larger than the read cache's block in front
// of the comments, and with a sample count that is not known).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "conversion/FLACMetaDataEditor.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/FileInfo.h"

using namespace convtest;

namespace {

double FfprobeSeconds(const std::string& path) {
  ToolResult probed = RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  EXPECT_EQ(0, probed.exitCode) << probed.err;
  return std::atof(probed.out.c_str());
}

}  // namespace

TEST(FlacScanRead, LengthFromStreamInfoMatchesFfprobe) {
  if (!HaveTool("flac") || !HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "flac and ffmpeg are needed";
  const std::string dir = ScratchDir("flac-scan");
  struct SCase {
    const char* name;
    double seconds;
    int rate;
    size_t picture;  // bytes of a front-cover picture block, 0 for none
  };
  for (const SCase& c : {SCase{"a.flac", 4.3, 44100, 0}, SCase{"b.flac", 2.9, 48000, 300000},
                         SCase{"c.flac", 6.1, 22050, 1000}}) {
    SCOPED_TRACE(c.name);
    const std::string wav = dir + "/" + c.name + ".wav", flac = dir + "/" + c.name;
    ToolResult made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=660:duration=" + std::to_string(c.seconds), "-ar", std::to_string(c.rate),
                               "-ac", "2", wav});
    ASSERT_EQ(0, made.exitCode) << made.err;
    std::vector<std::string> args = {"flac", "-s", "-f", "-o", flac, "--tag=TITLE=Scanned", "--tag=DATE=2012-05-01"};
    if (c.picture != 0) {
      ASSERT_TRUE(WriteBytes(dir + "/cover.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(c.picture, 'p')));
      args.push_back("--picture=3|image/png|cover|1x1x24|" + dir + "/cover.png");
    }
    args.push_back(wav);
    made = RunTool(args);
    ASSERT_EQ(0, made.exitCode) << made.err;
    const double expected = FfprobeSeconds(flac);
    ASSERT_GT(expected, 1.0);

    CFileInfo record;
    record.SetPathText(WinPath(flac).c_str());
    ASSERT_TRUE(ReadFlacTags(&record));
    ASSERT_TRUE(record.HasStreamLength());
    // One frame: the encoder's block of 4096 samples.
    EXPECT_LE(std::fabs(double(record.GetStreamLength()) / 1e7 - expected), 4096.0 / c.rate)
        << double(record.GetStreamLength()) / 1e7 << " s against " << expected << " s";
    EXPECT_EQ(L"Scanned", std::wstring(static_cast<const wchar_t*>(record.GetTitle())));
    EXPECT_EQ(2012, record.GetYear());
  }

  // A streaming encoder leaves the sample count at 0 (unknown): no length
  // is claimed then.
  std::string bytes = ReadBytes(dir + "/a.flac");
  ASSERT_GT(bytes.size(), 26u);
  bytes[21] = char(bytes[21] & 0xF0);
  for (int i = 22; i < 26; ++i) bytes[i] = 0;
  const std::string unknown = dir + "/unknown.flac";
  ASSERT_TRUE(WriteBytes(unknown, bytes));
  CTagValues values;
  ASSERT_TRUE(ReadFlacTags(WinPath(unknown).c_str(), values));
  EXPECT_EQ(L"Scanned", values.title);
  EXPECT_FALSE(values.hasLength);
  EXPECT_FALSE(ReadFlacTags(WinPath(dir + "/a.flac.wav").c_str(), values)) << "not a FLAC file";
}
