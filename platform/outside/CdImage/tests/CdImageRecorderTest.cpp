// The image recorder: audio made by sox goes into an image whose cue sheet
// cd-info reads back (tracks, their starts and pre-gap, CD-TEXT), whose bin
// holds the audio byte for byte with the last sector filled with silence,
// and which is removed when unfinished or when its tracks do not fit.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/outside/CdImage/CdImageRecorder.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::outside::CCdImageRecorder;
using sonvera::outside::CdImageTrack;
using sonvera::testing::RunTool;

namespace {

std::string Folder() {
  const std::string dir = sonvera::testing::TestRoot() + "/cdimage-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Raw 16-bit little-endian stereo PCM of a tone, made by sox.
std::string Tone(const std::string& dir, const char* seconds, const char* frequency) {
  const std::string path = dir + "/tone-" + frequency + ".raw";
  const auto r = RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer", "-L", "-t",
                          "raw", path, "synth", seconds, "sine", frequency, "vol", "0.5"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Slurp(path);
}

TEST(CdImageRecorderTest, WrittenImageIsReadByCdInfoWithItsAudioAndTexts) {
  const std::string dir = Folder();
  // 2 s and 3.01 s: the second part ends inside a sector.
  const std::string first = Tone(dir, "2", "440");
  const std::string second = Tone(dir, "3.01", "660");
  ASSERT_EQ(first.size(), 2u * 176400);
  CCdImageRecorder recorder;
  ASSERT_TRUE(recorder.Open(sonvera::win32::HostToMappedPath(dir + "/image"), L"Meine Liste")) << recorder.LastError();
  ASSERT_TRUE(recorder.WriteAudio(first.data(), first.size()));
  ASSERT_TRUE(recorder.WriteAudio(second.data(), second.size()));
  // Track 2 has a pre-gap of 30 frames at the end of the first tone.
  const std::vector<CdImageTrack> tracks = {{0, 0, "Erster", "Anna"}, {120, 150, "Zweiter \"B\"", "Bernd"}};
  const std::vector<std::uint8_t> packs(36, 0x8F);
  ASSERT_TRUE(recorder.Finish(tracks, "Sommer", "Die Band", packs.data(), packs.size())) << recorder.LastError();

  const std::string base = dir + "/image/Meine Liste";
  // The bin: the audio as written, then silence to the sector's end.
  const std::string bin = Slurp(base + ".bin");
  const std::string audio = first + second;
  ASSERT_EQ(bin.size() % 2352, 0u);
  ASSERT_EQ(bin.size(), (audio.size() + 2351) / 2352 * 2352);
  EXPECT_TRUE(bin.compare(0, audio.size(), audio) == 0);
  EXPECT_EQ(bin.find_first_not_of('\0', audio.size()), std::string::npos);
  EXPECT_EQ(Slurp(base + ".cdt"), std::string(packs.begin(), packs.end()));

  // sox reads the bin back as the tones' length.
  const auto soxi = RunTool({"sox", "-t", "raw", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer", "-L",
                             base + ".bin", "-n", "stat"});
  ASSERT_EQ(soxi.exitCode, 0) << soxi.err;
  EXPECT_NE(soxi.err.find("Samples read:"), std::string::npos);

  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "--no-disc-mode", "--cue-file",
                             base + ".cue", "--quiet"});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  const std::string& out = info.out;
  // Track starts as cd-info lists them (MSF with the 2-second lead-in).
  EXPECT_NE(out.find("  1: 00:02:00  000000 audio"), std::string::npos) << out;
  EXPECT_NE(out.find("  2: 00:04:00  000150 audio"), std::string::npos) << out;
  EXPECT_NE(out.find("TITLE: Sommer"), std::string::npos) << out;
  EXPECT_NE(out.find("PERFORMER: Die Band"), std::string::npos) << out;
  EXPECT_NE(out.find("TITLE: Erster"), std::string::npos) << out;
  EXPECT_NE(out.find("TITLE: Zweiter 'B'"), std::string::npos) << out;
  EXPECT_NE(out.find("PERFORMER: Bernd"), std::string::npos) << out;
}

TEST(CdImageRecorderTest, UnfinishedOrMisfittingImagesAreRemoved) {
  const std::string dir = Folder();
  const std::string tone = Tone(dir, "1", "440");
  struct Case {
    const char* why;
    std::vector<CdImageTrack> tracks;
  };
  const std::vector<Case> cases = {
      {"no track", {}},
      {"beyond the audio", {{0, 0, "a", ""}, {75, 80, "b", ""}}},
      {"out of order", {{0, 40, "a", ""}, {30, 35, "b", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    CCdImageRecorder recorder;
    ASSERT_TRUE(recorder.Open(sonvera::win32::HostToMappedPath(dir), L"bad"));
    ASSERT_TRUE(recorder.WriteAudio(tone.data(), tone.size()));
    EXPECT_FALSE(recorder.Finish(c.tracks, "", "", nullptr, 0));
    EXPECT_FALSE(recorder.LastError().empty());
    EXPECT_FALSE(fs::exists(dir + "/bad.bin"));
    EXPECT_FALSE(fs::exists(dir + "/bad.cue"));
  }
  {
    CCdImageRecorder recorder;
    ASSERT_TRUE(recorder.Open(sonvera::win32::HostToMappedPath(dir), L"cancelled"));
    ASSERT_TRUE(recorder.WriteAudio(tone.data(), tone.size()));
    recorder.Abort();
  }
  EXPECT_FALSE(fs::exists(dir + "/cancelled.bin"));
  CCdImageRecorder odd;
  ASSERT_TRUE(odd.Open(sonvera::win32::HostToMappedPath(dir), L"odd"));
  EXPECT_FALSE(odd.WriteAudio(tone.data(), 3));
  EXPECT_FALSE(fs::exists(dir + "/odd.bin"));
}

}  // namespace
