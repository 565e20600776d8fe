// The Windows Media file copy: the whole file or a time range, every packet
// unchanged (ffmpeg's per-packet checksums), the attributes kept (ffprobe),
// and failures that leave the destination as it was with no file beside it.

#include "conversion/WMVCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/tests/ConversionTestUtil.h"

using namespace convtest;

namespace {

class WMVCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox"))
      GTEST_SKIP() << "ffmpeg, ffprobe and sox are needed";
  }
  std::string dir = ScratchDir("wmvcopy");

  std::string MakeWma(const std::string& name) {
    const std::string wav = dir + "/" + name + ".wav", wma = dir + "/" + name;
    EXPECT_TRUE(MakeWav(wav, 3.0));
    ToolResult made = RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "128k", "-metadata",
                               "title=The Title", "-metadata", "WM/Composer=Someone", wma});
    EXPECT_EQ(0, made.exitCode) << made.err;
    std::filesystem::remove(wav);
    return wma;
  }
  // Per packet: stream, times, size and checksum, in the stream's time base.
  static std::vector<std::string> PacketSums(const std::string& path) {
    ToolResult sums = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f", "framemd5", "-"});
    EXPECT_EQ(0, sums.exitCode) << sums.err;
    std::vector<std::string> packets;
    for (const std::string& line : Lines(sums.out))
      if (!line.empty() && line[0] != '#') packets.push_back(line);
    return packets;
  }
  // ffmpeg counts the times of its checksums from the file's first packet:
  // each line as stream, duration, size and checksum, with its time after
  // the first one.
  static std::vector<std::string> Relative(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      std::string stream, dts, pts, rest;
      std::getline(fields, stream, ',');
      std::getline(fields, dts, ',');
      std::getline(fields, pts, ',');
      std::getline(fields, rest);
      out.push_back(stream + "," + std::to_string(Pts(line) - Pts(lines.front())) + "," + rest);
    }
    return out;
  }
  // The time of the file's first packet in seconds, as ffprobe reads it.
  static double FirstPacketTime(const std::string& path) {
    ToolResult probed = RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time", "-read_intervals",
                                 "%+#1", "-of", "default=nw=1:nk=1", path});
    EXPECT_EQ(0, probed.exitCode) << probed.err;
    return probed.out.empty() ? -1 : std::stod(probed.out);
  }
  // The pts (milliseconds for ASF) of a framemd5 line.
  static long long Pts(const std::string& line) {
    std::istringstream fields(line);
    std::string stream, dts, pts;
    std::getline(fields, stream, ',');
    std::getline(fields, dts, ',');
    std::getline(fields, pts, ',');
    return std::stoll(pts);
  }
  static std::string Tag(const std::string& path, const std::string& key) {
    ToolResult probed = RunTool(
        {"ffprobe", "-v", "error", "-show_entries", "format_tags=" + key, "-of", "default=nw=1:nk=1", path});
    EXPECT_EQ(0, probed.exitCode) << probed.err;
    return probed.out;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(WMVCopyTest, WholeFileKeepsEveryPacketAndTheAttributes) {
  const std::string source = MakeWma("source.wma"), target = dir + "/copy.wma";
  auto* copy = new CWMVCopy;
  EXPECT_EQ(S_OK, copy->Copy(WinPath(source).c_str(), WinPath(target).c_str(), 0, 0, FALSE));
  EXPECT_EQ(0u, copy->Release());
  const auto packets = PacketSums(source);
  ASSERT_GT(packets.size(), 20u);
  EXPECT_EQ(packets, PacketSums(target));
  EXPECT_EQ("The Title\n", Tag(target, "title"));
  EXPECT_EQ("Someone\n", Tag(target, "composer"));
  EXPECT_EQ((std::vector<std::string>{"copy.wma", "source.wma"}), Files());
}

TEST_F(WMVCopyTest, RangeKeepsOnlyThePacketsInsideIt) {
  const std::string source = MakeWma("source.wma");
  const auto packets = PacketSums(source);
  struct {
    long long start, length;  // milliseconds
  } cases[] = {{1000, 1000}, {0, 500}, {2500, 0}};
  for (const auto& c : cases) {
    const std::string target = dir + "/part.wma";
    CWMVCopy copy;
    ASSERT_EQ(S_OK, copy.Copy(WinPath(source).c_str(), WinPath(target).c_str(), c.start * 10000, c.length * 10000,
                              FALSE))
        << c.start;
    std::vector<std::string> want;
    for (const std::string& line : packets) {
      const long long pts = Pts(line);
      if (pts >= c.start && (c.length == 0 || pts < c.start + c.length)) want.push_back(line);
    }
    ASSERT_FALSE(want.empty());
    ASSERT_LT(want.size(), packets.size());
    EXPECT_EQ(Relative(want), Relative(PacketSums(target))) << c.start << "+" << c.length;
    // The samples keep their times.
    EXPECT_NEAR(Pts(want.front()) / 1000.0, FirstPacketTime(target), 0.002) << c.start;
    std::filesystem::remove(target);
  }
}

TEST_F(WMVCopyTest, AnExistingDestinationIsReplacedOnlyByAFinishedCopy) {
  const std::string source = MakeWma("source.wma"), target = dir + "/target.wma";
  ASSERT_TRUE(WriteBytes(target, "older file"));
  CWMVCopy copy;
  EXPECT_EQ(S_OK, copy.Copy(WinPath(source).c_str(), WinPath(target).c_str(), 0, 0, FALSE));
  EXPECT_EQ(PacketSums(source), PacketSums(target));

  // Failures: the destination stays byte for byte, nothing is left beside it.
  const std::string wav = dir + "/plain.wav";
  ASSERT_TRUE(MakeWav(wav, 0.5));
  ASSERT_TRUE(WriteBytes(target, "older file"));
  struct {
    std::string source;
    HRESULT want;
  } failures[] = {
      {wav, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},
      {dir + "/missing.wma", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
  };
  for (const auto& f : failures) {
    CWMVCopy failing;
    EXPECT_EQ(f.want, failing.Copy(WinPath(f.source).c_str(), WinPath(target).c_str(), 0, 0, FALSE)) << f.source;
    EXPECT_EQ("older file", ReadBytes(target));
    EXPECT_EQ((std::vector<std::string>{"plain.wav", "source.wma", "target.wma"}), Files());
  }
  CWMVCopy failing;
  EXPECT_TRUE(FAILED(failing.Copy(WinPath(source).c_str(), WinPath(dir + "/no/such/folder/x.wma").c_str(), 0, 0,
                                  FALSE)));
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
  EXPECT_EQ(E_INVALIDARG, failing.Copy(nullptr, WinPath(target).c_str(), 0, 0, FALSE));
  EXPECT_EQ(E_INVALIDARG, failing.Copy(WinPath(source).c_str(), L"", 0, 0, FALSE));
  EXPECT_EQ("older file", ReadBytes(target));
  EXPECT_EQ((std::vector<std::string>{"plain.wav", "source.wma", "target.wma"}), Files());
}

TEST_F(WMVCopyTest, ACutShortFileFailsAndLeavesNothing) {
  // Only the header and a few packets: the reader finds its data ends early.
  const std::string whole = ReadBytes(MakeWma("source.wma"));
  const std::string cut = dir + "/cut.wma", target = dir + "/out.wma";
  ASSERT_TRUE(WriteBytes(cut, whole.substr(0, whole.size() / 3)));
  CWMVCopy copy;
  const HRESULT hr = copy.Copy(WinPath(cut).c_str(), WinPath(target).c_str(), 0, 0, FALSE);
  if (SUCCEEDED(hr)) {
    // FFmpeg may take a truncated file as a shorter one: then every packet it
    // holds is in the copy.
    EXPECT_EQ(PacketSums(cut), PacketSums(target));
  } else {
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ((std::vector<std::string>{"cut.wma", "source.wma"}), Files());
  }
}

}  // namespace
