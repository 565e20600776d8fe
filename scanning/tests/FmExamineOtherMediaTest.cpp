// The file-system manager's examination of Windows Media video and the
// other media (".asf", ".au", ".aif", ".snd"): records of files made by
// ffmpeg and sox against what ffprobe reads from the same files (type,
// length, bit rate, picture size), and damaged or cut files refused
// without a length.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/fm-other-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

void RunOk(const std::vector<std::string>& argv) {
  const auto result = RunTool(argv);
  ASSERT_EQ(0, result.exitCode) << argv[0] << ": " << result.err;
}

std::map<std::string, std::string> Ffprobe(const std::string& path, const std::string& select,
                                           const std::string& entries) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  if (!select.empty()) argv.insert(argv.end(), {"-select_streams", select});
  argv.insert(argv.end(), {"-show_entries", entries, "-of", "default=nw=1", path});
  const auto r = RunTool(argv);
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

double Number(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() || it->second == "N/A" ? -1.0 : std::atof(it->second.c_str());
}

CFileInfo Examine(const std::string& path) {
  CFileInfo record;
  EXPECT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(path).c_str(), record, 0, nullptr, 0, 0));
  return record;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct SOtherCase {
  const char* name;
  std::vector<std::string> make;  // the whole command line; "OUT" is the file
  UINT type;                      // after the examination
  bool video;
};

}  // namespace

TEST(FmExamineOtherMedia, LengthsBitRatesAndSizesMatchFfprobe) {
  if (!HaveTools({"ffmpeg", "ffprobe", "sox"})) GTEST_SKIP() << "ffmpeg, ffprobe or sox missing";
  const std::vector<SOtherCase> cases = {
      // Windows Media video with its sound, and without: the pictures' length.
      {"clip.wmv", {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3.2",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3.2", "-c:v", "wmv2",
                    "-b:v", "400k", "-c:a", "wmav2", "-b:a", "128k", "-shortest", "OUT"}, 17, true},
      {"mute.wmv", {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=15:duration=2.6",
                    "-an", "-c:v", "wmv1", "OUT"}, 17, true},
      // Windows Media sound in an ".asf" file.
      {"tone.asf", {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=330:sample_rate=22050:duration=4.1", "-c:a", "wmav2", "-b:a", "64k", "-f", "asf",
                    "OUT"}, 31, false},
      // Sun and Apple sound files from sox (".snd" is the Sun format too).
      {"tone.au", {"sox", "-n", "-r", "8000", "-c", "1", "-e", "u-law", "OUT", "synth", "3.3", "sine", "500"}, 31,
       false},
      {"tone.aif", {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "OUT", "synth", "2.7", "sine", "440"}, 31,
       false},
      {"tone.snd", {"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "-t", "au", "OUT", "synth", "3.05", "sine",
                    "600"}, 31, false},
  };
  const std::string dir = Scratch("formats");
  for (const SOtherCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::vector<std::string> argv = c.make;
    for (std::string& arg : argv)
      if (arg == "OUT") arg = path;
    RunOk(argv);

    const CFileInfo record = Examine(path);
    EXPECT_EQ(c.type, record.GetFileType());
    const auto format = Ffprobe(path, "", "format=duration,bit_rate");
    const auto video = Ffprobe(path, "v:0", "stream=width,height");
    const double expected = Number(format, "duration");
    ASSERT_GT(expected, 2.0);
    ASSERT_TRUE(record.HasStreamLength());
    EXPECT_NEAR(expected, record.GetStreamLength() / 1e7, 0.045);
    if (c.video) {
      ASSERT_TRUE(record.HasDimensions());
      EXPECT_EQ(Number(video, "width"), double(record.GetWidth()));
      EXPECT_EQ(Number(video, "height"), double(record.GetHeight()));
    } else {
      EXPECT_FALSE(record.HasDimensions());
    }
    // The file's bits over its length, as ffprobe gives the container's
    // rate; a file whose sound does not open (the mute video) has none.
    if (c.name == std::string("mute.wmv")) {
      EXPECT_EQ(0.0f, record.GetBitrate());
      continue;
    }
    const double rate = double(fs::file_size(path)) * 8.0 / expected;
    EXPECT_NEAR(rate, record.GetBitrate(), rate * 0.015);
    EXPECT_NEAR(Number(format, "bit_rate"), record.GetBitrate(), rate * 0.03);
    EXPECT_EQ(0, record.GetBitrateType());
  }
}

TEST(FmExamineOtherMedia, DamagedAndCutFilesGetNoLength) {
  if (!HaveTools({"ffmpeg", "sox"})) GTEST_SKIP() << "ffmpeg or sox missing";
  const std::string dir = Scratch("damaged");
  RunOk({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
         "-i", "sine=duration=2", "-c:v", "wmv2", "-c:a", "wmav2", "-shortest", dir + "/whole.wmv"});
  RunOk({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", dir + "/whole.au", "synth", "2", "sine", "500"});
  RunOk({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", dir + "/whole.aif", "synth", "2", "sine", "500"});
  const std::string wmv = ReadAll(dir + "/whole.wmv");
  const std::string au = ReadAll(dir + "/whole.au");
  const std::string aif = ReadAll(dir + "/whole.aif");
  ASSERT_GT(wmv.size(), 4000u);
  ASSERT_GT(au.size(), 64u);
  ASSERT_GT(aif.size(), 64u);
  std::string noise(6000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  struct Case {
    const char* name;
    std::string bytes;
    UINT type;
  } cases[] = {
      // The header of the Windows Media file cut short: no stream to read.
      {"cut.wmv", wmv.substr(0, 200), 17},
      {"noise.wmv", noise, 17},
      {"noise.asf", noise, 5},
      // A Sun header alone, and one followed by noise of a foreign encoding.
      {"header.au", au.substr(0, 24), 5},
      {"noise.aif", std::string("FORM\x7f\xff\xff\xff" "AIFF", 12) + noise, 5},
      {"cut.aif", aif.substr(0, 30), 5},
      // A ".snd" without the Sun signature fails the readability check.
      {"foreign.snd", noise, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(dir + "/" + c.name, c.bytes);
    const CFileInfo record = Examine(dir + "/" + c.name);
    EXPECT_EQ(c.type, record.GetFileType());
    EXPECT_FALSE(record.HasStreamLength());
    EXPECT_FALSE(record.HasDimensions());
    EXPECT_EQ(0.0f, record.GetBitrate());
  }
}
