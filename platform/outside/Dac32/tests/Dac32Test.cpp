// The extraction library over cue-sheet drives: a disc made with sox, the
// table of contents and CD-TEXT judged by cd-info, the audio read through
// paranoia judged against the bytes written into the bin file.

#include "platform/outside/Dac32/Dac32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"

namespace fs = std::filesystem;
using sonvera::testing::CueImage;

namespace {

// Drive numbers count from 0 for A, so K is 10 and L is 11. SetUp puts a cue sheet behind K and a
// plain folder behind L.
constexpr int kK = 10, kL = 11;

// Replaces the whole drives.ini, so a letter missing from `lines` is gone afterwards. The text
// goes to a ".new" file first and is renamed over the old one, so a reader finds either the old
// list or the new one, not half of it.
void WriteDrives(const std::string& lines) {
  fs::create_directories(sonvera::win32::HostConfigDir());
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the rename.
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

struct CdInfoTrack {
  int number;
  long lsn;
  std::string type;
  int channels;
};

// cd-info's track list of a cue sheet (the lead-out as track 170).
std::vector<CdInfoTrack> CdInfoTracks(const std::string& cue, std::string* whole = nullptr) {
  const auto run = sonvera::testing::RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  if (whole != nullptr) *whole = run.out;
  std::vector<CdInfoTrack> tracks;
  // The groups are track number, start sector, type word and channels. A line like "1: 00:02:00
  // 000000 audio false no 2" gives 1, 0, "audio" and 2. The last group is optional, so a line
  // without those columns still counts as a track, with 0 channels.
  const std::regex line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s+(\w+)(?:\s+\S+\s+\S+\s+(\d+))?)");
  std::istringstream in(run.out);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (std::regex_search(text, m, line))
      tracks.push_back({std::stoi(m[1]), std::stol(m[2]), m[3], m[4].matched ? std::stoi(m[4]) : 0});
  }
  return tracks;
}

// cd-info's CD-TEXT: "Disc" or the track number to field to value.
std::map<std::string, std::map<std::string, std::string>> CdInfoText(const std::string& output) {
  std::map<std::string, std::map<std::string, std::string>> text;
  std::istringstream in(output);
  std::string line, current;
  const std::regex head(R"(^CD-TEXT for (Disc|Track\s+(\d+)):)"), field(R"(^\t(\w+): (.*)$)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, head)) {
      // Passing the number through stoi and to_string drops any padding, so the key is "2", which
      // is what the tests build from their loop counter. Field lines that follow belong to this
      // heading until the next one.
      current = m[2].matched ? std::to_string(std::stoi(m[2])) : "Disc";
    } else if (!current.empty() && std::regex_search(line, m, field)) {
      text[current][m[1]] = m[2];
    }
  }
  return text;
}

class Dac32Test : public ::testing::Test {
 protected:
  // The root is emptied first, so nothing from an earlier test is left in it. A failed ASSERT here
  // keeps the test body from running without a disc.
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/dac32";
    fs::remove_all(root_);
    fs::create_directories(root_ + "/folder");
    image_ = sonvera::testing::MakeCueImage(root_, "disc", sonvera::testing::ThreeTrackDisc(), "Die Platte", "Chor");
    ASSERT_TRUE(image_.ok) << image_.error;
    WriteDrives("K=" + image_.cue + "\nL=" + root_ + "/folder\n");
  }
  // Leaves an empty [Drives] section, so K and L do not reach tests that run later.
  void TearDown() override { WriteDrives(""); }
  // Returns a copy because the map that hands out the record is destroyed on return. When no drive
  // has the number, the failure is recorded and a zeroed record goes back, so the calling test
  // runs on.
  static TDriveInfo InfoOf(int drive) {
    CMapDrive map(1);
    for (int i = 0; i < map.GetMaxDrives(); ++i) {
      TDriveInfo* info = nullptr;
      map.GetInfoEx(i, info);
      if (info != nullptr && info->targetId == drive) return *info;
    }
    ADD_FAILURE() << "no library drive for " << drive;
    return TDriveInfo{};
  }
  std::string root_;
  CueImage image_;
};

}  // namespace

TEST_F(Dac32Test, ACueSheetLetterIsALibraryDriveAndAFolderIsNot) {
  ASSERT_TRUE(LoadASPI());
  EXPECT_TRUE(Dac32IsImageDrive(kK));
  EXPECT_FALSE(Dac32IsImageDrive(kL));
  CMapDrive map(1);
  ASSERT_EQ(1, map.GetMaxDrives());
  TDriveInfo* info = nullptr;
  map.GetInfoEx(0, info);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(kK, info->targetId);
  EXPECT_EQ(1, info->cdText);
  // `info` still points at drive 0 here, so the null expected below shows that GetInfoEx clears
  // the pointer for an index past the end.
  map.GetInfoEx(1, info);
  EXPECT_EQ(nullptr, info);
}

TEST_F(Dac32Test, TheTrackListIsCdInfos) {
  std::string output;
  const auto expected = CdInfoTracks(image_.cue, &output);
  // Three tracks and the lead-out. The loop below relies on the fourth entry when it looks one
  // past track 3.
  ASSERT_EQ(4u, expected.size()) << output;
  CSCSICD device(InfoOf(kK));
  ASSERT_EQ(3, device.ReadMaxTracks());
  for (int t = 1; t <= 3; ++t) {
    TTrackList track{};
    track.trackNumber = static_cast<BYTE>(t);
    ASSERT_TRUE(device.ReadTrackInfo(track)) << t;
    // The list counts from 0 and tracks from 1: entry t - 1 is the track itself and entry t is
    // whatever follows it.
    const CdInfoTrack& judge = expected[static_cast<size_t>(t - 1)];
    EXPECT_EQ(t, judge.number);
    EXPECT_EQ(judge.lsn, track.start.GetHSG()) << t;
    EXPECT_EQ(judge.type == "audio" ? 0u : 1u, track.dataTrack) << t;
    EXPECT_EQ(static_cast<DWORD>(judge.channels), track.channels) << t;
    // Each length reaches the next track's start, the last the lead-out.
    EXPECT_EQ(expected[static_cast<size_t>(t)].lsn, track.start.GetHSG() + static_cast<LONG>(track.length)) << t;
  }
  EXPECT_EQ(170, expected[3].number);
  TTrackList beyond{};
  beyond.trackNumber = 4;
  EXPECT_FALSE(device.ReadTrackInfo(beyond));
  EXPECT_EQ(eDac32BadTrack, device.Lasterror());
}

TEST_F(Dac32Test, CdTextIsTheSheetsAsCdInfoReadsIt) {
  std::string output;
  CdInfoTracks(image_.cue, &output);
  auto text = CdInfoText(output);
  // Asserted against a literal first, because operator[] makes empty entries: if the parser found
  // nothing, the comparisons below could match empty text with empty text.
  ASSERT_EQ("Die Platte", text["Disc"]["TITLE"]) << output;
  CSCSICD device(InfoOf(kK));
  EXPECT_EQ(text["Disc"]["TITLE"], device.GetCDName());
  EXPECT_EQ(text["Disc"]["PERFORMER"], device.GetCDArtist());
  for (int t = 1; t <= 3; ++t) {
    TTrackList track{};
    track.trackNumber = static_cast<BYTE>(t);
    ASSERT_TRUE(device.ReadTrackInfo(track));
    EXPECT_EQ(text[std::to_string(t)]["TITLE"], track.title) << t;
    EXPECT_EQ(text[std::to_string(t)]["PERFORMER"], track.artist) << t;
  }
}

TEST_F(Dac32Test, SectorsReadAreTheBinsBytesWithAndWithoutParanoia) {
  for (int paranoid : {0, 1}) {
    TDriveInfo info = InfoOf(kK);
    info.useParanoid = paranoid;
    CSCSICD device(info);
    device.PrepareCDDA();
    ASSERT_EQ(eDac32NoError, device.Lasterror());
    const int perRead = device.GetSectorsPerRead();
    ASSERT_GT(perRead, 0);
    // Sized to the whole bin, so each access can write straight to its own offset, sector number
    // times 2352.
    std::string read(image_.data.size(), '\0');
    // Whole read accesses from the start, then one out of order.
    for (long at = 0; at < image_.leadOut; at += perRead) {
      // The last access is cut at the lead-out: with 27 sectors per read and a lead-out of 400, it
      // starts at 378 and asks for 22.
      const long n = std::min<long>(perRead, image_.leadOut - at);
      device.ReadCDDA(CCDAdress(at), n, &read[static_cast<size_t>(at) * 2352]);
      ASSERT_EQ(eDac32NoError, device.Lasterror()) << at;
      EXPECT_TRUE(device.WaitCDDA(FALSE));
    }
    EXPECT_TRUE(read == image_.data) << "paranoid " << paranoid;
    std::string some(5 * 2352, '\0');
    // The loop ended at the lead-out, so this read has to jump back instead of continuing where
    // the last one stopped.
    device.ReadCDDA(CCDAdress(333), 5, some.data());
    EXPECT_TRUE(some == image_.data.substr(333 * 2352, 5 * 2352)) << "paranoid " << paranoid;
    // Two sectors remain before the lead-out, so asking for three runs one past the end of the
    // disc.
    device.ReadCDDA(CCDAdress(image_.leadOut - 2), 3, some.data());
    EXPECT_EQ(eDac32BadAddress, device.Lasterror());
    device.FinishCDDA();
  }
}

TEST_F(Dac32Test, InitReadsTheDiscNowBehindTheLetter) {
  CSCSICD device(InfoOf(kK));
  ASSERT_EQ(3, device.ReadMaxTracks());
  const CueImage other = sonvera::testing::MakeCueImage(
      root_, "other", {{100, 0, "sine 300", "", ""}, {90, 0, "sine 600", "", ""}}, "", "");
  ASSERT_TRUE(other.ok) << other.error;
  WriteDrives("K=" + other.cue + "\n");
  // The letter already names the other sheet, but a built device keeps its opened disc until Init.
  EXPECT_EQ(3, device.ReadMaxTracks());
  device.Init();
  EXPECT_EQ(2, device.ReadMaxTracks());
  EXPECT_STREQ("", device.GetCDName());
  // Without a sheet behind the letter the drive has no medium.
  WriteDrives("K=" + root_ + "/folder\n");
  device.Init();
  EXPECT_EQ(0, device.ReadMaxTracks());
  EXPECT_EQ(eDac32NoMedium, device.Lasterror());
  device.PrepareCDDA();
  EXPECT_EQ(eDac32NoMedium, device.Lasterror());
}

TEST_F(Dac32Test, ANewDeviceReadsASheetRewrittenInPlace) {
  {
    // This device has to be gone before the sheet is rewritten, since a device hands its opened
    // disc on when it is destroyed. The next device then has an old disc on offer and must turn it
    // down.
    CSCSICD device(InfoOf(kK));
    ASSERT_EQ(3, device.ReadMaxTracks());
  }
  // The same path now holds a two-track disc (an image written again).
  const CueImage again = sonvera::testing::MakeCueImage(
      root_, "disc", {{100, 0, "sine 300", "Neu", ""}, {90, 0, "sine 600", "", ""}}, "Neue Platte", "");
  ASSERT_TRUE(again.ok) << again.error;
  CSCSICD device(InfoOf(kK));
  EXPECT_EQ(2, device.ReadMaxTracks());
  EXPECT_STREQ("Neue Platte", device.GetCDName());
  device.PrepareCDDA();
  // 100 and 90 sectors make 190. Comparing the audio as well shows that the sectors, and not just
  // the table of contents, come from the new image.
  std::string read(190 * 2352, '\0');
  device.ReadCDDA(CCDAdress(0), 190, read.data());
  ASSERT_EQ(eDac32NoError, device.Lasterror());
  EXPECT_TRUE(read == again.data);
}
