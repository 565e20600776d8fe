// Drives holding disc images: a drives.ini letter naming a cue sheet made
// from sox's PCM is a CD-ROM drive whose root lists the disc's audio tracks
// as "TrackNN.cda"; its track list is judged by cd-info, its serial (the
// freedb disc id) by python3 from cd-info's offsets.

#include "platform/win32/files/CdImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/CueImage.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// Replaces the whole drives.ini, so a letter not passed in is gone afterwards, and an empty string
// leaves just the section header. Each entry must bring its own newline. The text is written
// beside the ini and renamed over it, so a reader meets either the old table or the new one, not
// half of one.
void WriteDrives(const std::string& lines) {
  EnsureHostDir(HostConfigDir());
  const std::string ini = HostConfigDir() + "/drives.ini";
  WriteHostFile(ini + ".new", "[Drives]\n" + lines);
  std::rename((ini + ".new").c_str(), ini.c_str());
}

// `lsn` and `audio` run in parallel: index i of both is track i + 1. `leadOut` stays -1 when no
// lead-out line was read.
struct Toc {
  std::vector<long> lsn;  // every track's start
  std::vector<bool> audio;
  long leadOut = -1;
};

// cd-info's table of contents of a sheet.
Toc CdInfoToc(const std::string& cue) {
  const auto run = sonvera::testing::RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  Toc toc;
  // The groups are track number, start sector and kind; the time between them is matched but not
  // kept. "  2: 00:06:20  000320 audio" gives 2, 000320 and audio.
  const std::regex line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s+(\w+))");
  std::istringstream in(run.out);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    // cd-info prints the lead-out as track 170. It is kept out of `lsn`, as it would otherwise
    // count as a track in the disc id.
    if (m[1] == "170") {
      toc.leadOut = std::stol(m[2]);
    } else {
      toc.lsn.push_back(std::stol(m[2]));
      toc.audio.push_back(m[3] == "audio");
    }
  }
  return toc;
}

// The freedb disc id worked out by python3 from a table of contents.
DWORD PythonDiscId(const Toc& toc) {
  // The list ends in a comma, which gives Python an empty last item; the script's `if x` drops it.
  std::string offsets;
  for (long lsn : toc.lsn) offsets += std::to_string(lsn) + ",";
  // Starts are moved by the 150 sectors before sector 0 and cut to whole seconds, 75 sectors each.
  // The mixed sheet's starts 0, 320 and 940 become seconds 2, 6 and 14, whose digits add up to 2 +
  // 6 + 5 = 13. That sum modulo 255 is the top byte, the playing time fills the middle 16 bits,
  // and the track count 3 is the low byte.
  const char* script =
      "import sys\n"
      "lsn=[int(x) for x in sys.argv[1].split(',') if x]; lead=int(sys.argv[2])\n"
      "n=sum(sum(int(d) for d in str((s+150)//75)) for s in lsn)\n"
      "t=(lead+150)//75-(lsn[0]+150)//75\n"
      "print(((n%255)<<24)|(t<<8)|len(lsn))\n";
  const auto run = sonvera::testing::RunTool({"python3", "-c", script, offsets, std::to_string(toc.leadOut)});
  EXPECT_EQ(0, run.exitCode) << run.err;
  return static_cast<DWORD>(std::stoul(run.out));
}

// The high half is widened before the shift, because a 32-bit value cannot be shifted by 32.
ULONGLONG FileTimeToQuadForTest(const FILETIME& t) { return ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// Returns the entries in the order the search gives them, which the listing test compares too.
// `*error` becomes 0 when the search opened; otherwise it is the last error, taken before another
// call can change it.
std::vector<WIN32_FIND_DATAW> FindAll(const std::wstring& pattern, DWORD* error = nullptr) {
  std::vector<WIN32_FIND_DATAW> found;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (error != nullptr) *error = find == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (find == INVALID_HANDLE_VALUE) return found;
  // A search that opened has already filled `data` with its first entry, hence the test at the end
  // of the loop.
  do found.push_back(data);
  while (FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

// Each test starts with four letters: K a three-track audio disc, L a plain folder, M a disc with
// a data track first, and N a sheet that does not exist.
class FilesCdImages : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshHostDir("cdimages");
    EnsureHostDir(root_ + "/folder");
    three_ = sonvera::testing::MakeCueImage(root_, "three", sonvera::testing::ThreeTrackDisc(), "Platte", "Chor");
    // A fatal failure here skips the test body, but TearDown still runs and clears the letters.
    ASSERT_TRUE(three_.ok) << three_.error;
    // A data track first (mixed mode, CR LF lines): only the audio tracks
    // are listed.
    const auto audio = sonvera::testing::MakeCueImage(root_, "audio",
                                                      {{320, 0, "sine 300 vol 0.5", "", ""},
                                                       {741, 20, "sine 600 vol 0.5", "", ""}},
                                                      "", "");
    ASSERT_TRUE(audio.ok) << audio.error;
    // 300 raw sectors of 2352 bytes are four seconds at 75 sectors a second, so the audio begins
    // at 00:04:00, where the sheet puts INDEX 00 of track 2.
    WriteHostFile(root_ + "/mixed.bin", std::string(300 * 2352, '\x5a') + audio.data);
    mixed_ = root_ + "/mixed.cue";
    WriteHostFile(mixed_,
                  "FILE \"mixed.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                  "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:04:20\r\n"
                  "  TRACK 03 AUDIO\r\n    INDEX 01 00:12:40\r\n");
    WriteDrives("K=" + three_.cue + "\nL=" + root_ + "/folder\nM=" + mixed_ + "\nN=" + root_ + "/gone.cue\n");
  }
  void TearDown() override { WriteDrives(""); }

  std::string root_, mixed_;
  sonvera::testing::CueImage three_;
};

TEST_F(FilesCdImages, ASheetsLetterIsACdDriveListingItsAudioTracksAsCdInfoReadsThem) {
  struct Case {
    const wchar_t* root;
    std::string cue;
  } cases[] = {{L"K:\\", three_.cue}, {L"M:\\", mixed_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cue);
    EXPECT_EQ(DRIVE_CDROM, GetDriveTypeW(c.root));
    const Toc toc = CdInfoToc(c.cue);
    ASSERT_FALSE(toc.lsn.empty());
    std::vector<std::wstring> expected;
    // Names carry the track's number on the disc, not its place among the audio tracks: on M,
    // index 0 is data, so the expected names start with track 2.
    for (size_t i = 0; i < toc.lsn.size(); ++i)
      if (toc.audio[i]) expected.push_back(CdTrackFileName(static_cast<int>(i + 1)));
    // All three patterns must give the same full list. "*" thereby shows that the root has no "."
    // or ".." entries, and the last pattern that case is ignored.
    for (const wchar_t* pattern : {L"*", L"*.cda", L"TRACK??.CDA"}) {
      std::vector<std::wstring> listed;
      for (const WIN32_FIND_DATAW& d : FindAll(std::wstring(c.root) + pattern)) {
        listed.push_back(d.cFileName);
        EXPECT_EQ(kCdTrackFileSize, d.nFileSizeLow) << d.cFileName;
        EXPECT_EQ(0u, d.nFileSizeHigh);
        EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), d.dwFileAttributes);
      }
      EXPECT_EQ(expected, listed) << pattern;
    }
    // The same tracks one by one, and nothing else on the disc.
    for (const std::wstring& name : expected) {
      WIN32_FILE_ATTRIBUTE_DATA info{};
      ASSERT_TRUE(GetFileAttributesExW((std::wstring(c.root) + name).c_str(), GetFileExInfoStandard, &info)) << name;
      EXPECT_EQ(kCdTrackFileSize, info.nFileSizeLow);
      EXPECT_EQ(FileTimeToQuadForTest(CdTrackFileTime()), FileTimeToQuadForTest(info.ftLastWriteTime));
      EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesW((std::wstring(c.root) + name).c_str()));
      EXPECT_EQ(1u, FindAll(std::wstring(c.root) + name).size());
    }
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), GetFileAttributesW(c.root));
    DWORD error = 0;
    // A disc without a match reports that no file was found, unlike the empty drive N, which
    // reports that it is not ready.
    EXPECT_TRUE(FindAll(std::wstring(c.root) + L"*.mp3", &error).empty());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((std::wstring(c.root) + L"Track09.cda").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  }
  // The data track is not listed; a folder's letter is no CD drive.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"M:\\Track01.cda"));
  EXPECT_NE(DRIVE_CDROM, GetDriveTypeW(L"L:\\"));
}

TEST_F(FilesCdImages, TheVolumeIsAnAudioCdWithTheFreedbIdAsItsSerial) {
  for (const auto& [root, cue] : {std::pair{L"K:\\", three_.cue}, std::pair{L"M:\\", mixed_}}) {
    SCOPED_TRACE(cue);
    // The id covers the data track too, so on M it is worked out from three tracks although two
    // are listed.
    const DWORD expected = PythonDiscId(CdInfoToc(cue));
    wchar_t label[64] = {0}, fs[64] = {0};
    DWORD serial = 0, longest = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationW(root, label, 64, &serial, &longest, &flags, fs, 64));
    EXPECT_STREQ(L"Audio CD", label);
    EXPECT_STREQ(L"CDFS", fs);
    EXPECT_EQ(expected, serial);
    EXPECT_TRUE(flags & FILE_READ_ONLY_VOLUME);
    CdImageDisc disc;
    ASSERT_TRUE(ReadCdImageDisc(cue, disc));
    EXPECT_EQ(expected, disc.discId);
  }
}

TEST_F(FilesCdImages, AMissingSheetIsAnEmptyDriveAndAnotherSheetAnotherDisc) {
  EXPECT_EQ(DRIVE_CDROM, GetDriveTypeW(L"N:\\"));
  wchar_t label[64] = {0};
  DWORD serial = 0;
  EXPECT_FALSE(GetVolumeInformationW(L"N:\\", label, 64, &serial, nullptr, nullptr, nullptr, 0));
  // The letter alone makes N a CD drive; the missing sheet shows up only when the disc is asked
  // for.
  EXPECT_EQ(ERROR_NOT_READY, GetLastError());
  DWORD error = 0;
  EXPECT_TRUE(FindAll(L"N:\\*", &error).empty());
  EXPECT_EQ(ERROR_NOT_READY, error);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"N:\\"));
  EXPECT_EQ(ERROR_NOT_READY, GetLastError());

  // The entry changed to another sheet: the drive holds that disc now.
  DWORD before = 0, after = 0;
  // The first disc's serial is read before the ini changes, so a result still held for K would
  // show up as an equal serial afterwards.
  ASSERT_TRUE(GetVolumeInformationW(L"K:\\", nullptr, 0, &before, nullptr, nullptr, nullptr, 0));
  WriteDrives("K=" + mixed_ + "\n");
  ASSERT_TRUE(GetVolumeInformationW(L"K:\\", nullptr, 0, &after, nullptr, nullptr, nullptr, 0));
  EXPECT_NE(before, after);
  EXPECT_EQ(2u, FindAll(L"K:\\*").size());
  // The entry gone: so is the letter.
  WriteDrives("");
  EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeW(L"K:\\"));
}

}  // namespace
