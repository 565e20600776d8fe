// The CD drives of the extraction library and the audio-CD track reader,
// over a disc image made with sox: a drives.ini letter naming its cue sheet
// is the CD drive. Each track's PCM is judged against the bytes written
// into the bin file, the disc id against a python3 computation from the
// sheet's offsets.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "disc/AudioCDFile.h"
#include "disc/CDDriveManager.h"
#include "foundation/GlobalMemory.h"
#include "media/ContentInfo.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/Volumes.h"

namespace fs = std::filesystem;
using sonvera::testing::CueImage;

namespace {

// Drive numbers count letters from A = 0, so K is 10, L is 11 and M is 12. They must match the
// letters the tests write into drives.ini.
constexpr int kK = 10, kL = 11, kM = 12;

// Replaces the whole drive list rather than adding to it, so a letter left out of `lines` is gone
// afterwards. The new text goes to a side file that is renamed over the old one, so a reader finds
// either the old list or the new one, not a half-written file.
void WriteDrives(const std::string& lines) {
  fs::create_directories(sonvera::win32::HostConfigDir());
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the rename. A named stream still open at that point could leave the renamed file incomplete.
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

// All of a track through the reader, in read accesses of its block align.
std::string ReadAll(CAudioCDFile& file, int chunk) {
  std::string out;
  std::vector<char> buffer(static_cast<size_t>(chunk));
  // The position moves on by what each read returned, not by `chunk`, so a short last read is kept
  // at its true length. Zero and negative results both end the loop; a failed read therefore shows
  // up as a string too short for the caller's comparison.
  for (LONGLONG at = 0;;) {
    const int n = file.Read(at, chunk, buffer.data());
    if (n <= 0) break;
    out.append(buffer.data(), static_cast<size_t>(n));
    at += n;
  }
  return out;
}

// Gives each test a fresh folder, a three-track image behind K, a plain folder behind L and reset
// settings slots. Tests that need other drives call WriteDrives again themselves.
class CDDriveManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/cd";
    fs::remove_all(root_);
    fs::create_directories(root_ + "/folder");
    image_ = sonvera::testing::MakeCueImage(root_, "disc", sonvera::testing::ThreeTrackDisc(), "Die Platte", "Chor");
    // A fatal failure in SetUp keeps the test body from running, so no test works on an image that
    // was not made.
    ASSERT_TRUE(image_.ok) << image_.error;
    WriteDrives("K=" + image_.cue + "\nL=" + root_ + "/folder\n");
    // The slots are reached without a manager and outlive each one. Without this reset, the
    // settings one test stores, such as cdText 0 or 13 sectors per access, would carry over into
    // the next test in the same process.
    for (int slot = 0; slot < 4; ++slot) *CDriveManager_Jorvo::SettingsSlot(slot) = CDacSettingsSlot();
  }
  // Leaves a list with no drives. The image folder stays on disk until the next SetUp removes it.
  void TearDown() override { WriteDrives(""); }
  std::string root_;
  CueImage image_;
};

}  // namespace

TEST_F(CDDriveManagerTest, TheCueSheetLetterIsTheOnePairedCDDrive) {
  CDriveManager_Jorvo manager;
  EXPECT_EQ(1, manager.GetCDDriveCount());
  int drive = -1;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDDrive(0, drive, info));
  EXPECT_EQ(kK, drive);
  ASSERT_NE(nullptr, info.m_pDriveInfo);
  EXPECT_EQ(kK, info.m_nDrive);
  // Index 1 is the first one past the single CD drive; L does not count as one.
  EXPECT_FALSE(manager.GetCDDrive(1, drive, info));
  CLockedDrivePtr<CManagedDrive> locked;
  ASSERT_TRUE(manager.LockDrive(kK, locked));
  EXPECT_EQ(static_cast<UINT>(DRIVE_CDROM), locked->GetDriveType());
  locked = nullptr;
  int count = 0;
  EXPECT_TRUE(manager.GetTrackCount(kK, count));
  EXPECT_EQ(3, count);
  EXPECT_TRUE(manager.IsAudioCD(kK));
  EXPECT_TRUE(manager.IsAudioTrack(kK, 0));
  // Tracks count from 0 here, so 0 to 2 exist and 3 is the first one outside. CAudioCDFile counts
  // its tracks from 1.
  EXPECT_FALSE(manager.IsAudioTrack(kK, 3));
  // A folder letter is no CD drive.
  EXPECT_FALSE(manager.GetCDInfo(kL, info));
  EXPECT_FALSE(manager.GetTrackCount(kL, count));
  // `count` still held 3 from drive K, so the 0 shows that the refused call resets it.
  EXPECT_EQ(0, count);
  EXPECT_TRUE(manager.GetDiscId(kL).IsEmpty());
  // The pairing wrote the drive's settings into slot 0.
  EXPECT_EQ(kK, CDriveManager_Jorvo::SettingsSlot(0)->driveNumber);
  EXPECT_EQ(20, CDriveManager_Jorvo::SettingsSlot(0)->maxParanoid);
}

TEST_F(CDDriveManagerTest, EachTracksPcmIsTheBinsBytesFromItsIndexOneToTheNext) {
  CDriveManager_Jorvo manager;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  for (int t = 1; t <= 3; ++t) {
    CAudioCDFile file(kK, t, info);
    ASSERT_EQ(0, file.Open(0, FALSE, 0)) << t;
    const WAVEFORMATEX* format = file.GetFormat();
    ASSERT_NE(nullptr, format);
    EXPECT_EQ(1, format->wFormatTag);
    EXPECT_EQ(2, format->nChannels);
    EXPECT_EQ(44100u, format->nSamplesPerSec);
    EXPECT_EQ(4, format->nBlockAlign);
    // 44100 samples of 4 bytes make 176400 bytes a second, and times 8 the 1411200 bits a second
    // expected below.
    EXPECT_EQ(176400u, format->nAvgBytesPerSec);
    EXPECT_EQ(1411200.0, file.GetBitRate());
    // One access covers 27 sectors of 2352 bytes, 63504 bytes in all.
    EXPECT_EQ(27u * 2352u, file.GetBlockAlign());
    // The reader's track numbers start at 1 and the image's at 0, hence the shift by one.
    const std::string expected = image_.TrackBytes(static_cast<size_t>(t - 1));
    EXPECT_EQ(expected.size(), file.GetLength()) << t;
    const std::string pcm = ReadAll(file, static_cast<int>(file.GetBlockAlign()));
    EXPECT_EQ(expected.size(), pcm.size()) << t;
    EXPECT_TRUE(pcm == expected) << "track " << t;
    // A read reaching past the track's end stops at it: the next track's
    // pre-gap and audio are not this track's.
    std::vector<char> tail(file.GetBlockAlign());
    // Starts one sector before the end but asks for a full block of 27, so 26 of the sectors asked
    // for lie beyond the track.
    const LONGLONG last = static_cast<LONGLONG>(file.GetLength()) - 2352;
    ASSERT_EQ(2352, file.Read(last, static_cast<int>(tail.size()), tail.data())) << t;
    EXPECT_TRUE(std::string(tail.data(), 2352) == expected.substr(expected.size() - 2352)) << t;
    // A read exactly at the end gives 0 rather than an error, which is also what ends the loop in
    // ReadAll.
    EXPECT_EQ(0, file.Read(static_cast<LONGLONG>(file.GetLength()), 2352, tail.data()));
    // Position 10 sectors in starts at the track's start + 10.
    ASSERT_EQ(2352, file.Read(2352 * 10, 2352, tail.data()));
    EXPECT_TRUE(std::string(tail.data(), 2352) == expected.substr(2352 * 10, 2352)) << t;
    file.Close();
    // A closed reader gives 255 as its track number and no longer hands out a format.
    EXPECT_EQ(255, file.GetTrackNumber());
    EXPECT_EQ(nullptr, file.GetFormat());
  }
}

// Track 4 lies past the last track and track 0 before the first. The last case asks for a valid
// track with the flag set, which is refused with the same result, 2. A format exists only after an
// open that succeeded.
TEST_F(CDDriveManagerTest, OpenRefusesWhatIsNoAudioTrackOfTheDisc) {
  CDriveManager_Jorvo manager;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  struct Case {
    int track;
    BOOL flag;
    int result;
  } cases[] = {{1, FALSE, 0}, {3, FALSE, 0}, {4, FALSE, 2}, {0, FALSE, 2}, {1, TRUE, 2}};
  for (const Case& c : cases) {
    CAudioCDFile file(kK, c.track, info);
    EXPECT_EQ(c.result, file.Open(0, c.flag, 0)) << c.track << " " << c.flag;
    EXPECT_EQ(c.result == 0, file.GetFormat() != nullptr);
  }
}

TEST_F(CDDriveManagerTest, TagsComeFromCdTextAndTheDiscsArtistStandsInForATracksMissingOne) {
  {
    CDriveManager_Jorvo manager;
    CCDInfo info;
    ASSERT_TRUE(manager.GetCDInfo(kK, info));
    struct Case {
      int track;
      // "Chor" is the disc's artist given to the image in SetUp. Track 2 is the one expected to
      // show it, while tracks 1 and 3 show artists of their own.
      const wchar_t *title, *artist;
    } cases[] = {{1, L"Erster Titel", L"Anna"}, {2, L"Zweiter Titel", L"Chor"}, {3, L"Dritter Titel", L"Bert"}};
    for (const Case& c : cases) {
      CAudioCDFile file(kK, c.track, info);
      ASSERT_EQ(0, file.Open(0, FALSE, 0));
      CContentInfo content;
      content.Clear();
      EXPECT_TRUE(file.ReadTags(&content));
      EXPECT_STREQ(c.title, content.GetTitle()) << c.track;
      EXPECT_STREQ(c.artist, content.GetArtist()) << c.track;
      EXPECT_STREQ(L"Die Platte", content.GetAlbum()) << c.track;
      EXPECT_EQ(c.track, content.GetTrackNumber());
      EXPECT_EQ(3, content.GetMetaDataSource());
    }
  }
  // Stored settings of slot 0 for drive K without CD-TEXT: only the track
  // number is set.
  CDacSettingsSlot* slot = CDriveManager_Jorvo::SettingsSlot(0);
  // The number ties the slot to drive K. The first manager is already gone here, and the one made
  // below takes up the stored cdText of 0.
  slot->driveNumber = kK;
  slot->cdText = 0;
  CDriveManager_Jorvo manager;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  EXPECT_EQ(0, info.m_pDriveInfo->cdText);
  CAudioCDFile file(kK, 1, info);
  ASSERT_EQ(0, file.Open(0, FALSE, 0));
  CContentInfo content;
  content.Clear();
  // Reading tags still succeeds without CD-TEXT, because the track number is known either way.
  EXPECT_TRUE(file.ReadTags(&content));
  EXPECT_FALSE(content.HasTitle());
  EXPECT_FALSE(content.HasArtist());
  EXPECT_FALSE(content.HasAlbum());
  EXPECT_EQ(1, content.GetTrackNumber());
}

TEST_F(CDDriveManagerTest, TheDiscIdIsFreedbsFromTheSheetsOffsets) {
  // Each INDEX 01 time becomes a sector at 75 per second, plus the 150 sectors before the program
  // area; the lead-out comes from the bin's size. For the long disc the tracks start at seconds 2,
  // 202 and 402, whose digits add up to 2 + 4 + 6 = 12 (0c). The lead-out at 602 less 2 gives 600
  // seconds (0258), and with 3 tracks the id is 0c025803.
  const std::string script = R"(
import os, re, sys
cue, binfile = sys.argv[1], sys.argv[2]
offsets = []
for line in open(cue):
    m = re.match(r'\s*INDEX 01 (\d+):(\d+):(\d+)', line)
    if m:
        mm, ss, ff = map(int, m.groups())
        offsets.append((mm * 60 + ss) * 75 + ff + 150)
leadout = os.path.getsize(binfile) // 2352 + 150
def digits(n):
    return sum(int(c) for c in str(n))
checksum = sum(digits(o // 75) for o in offsets)
seconds = leadout // 75 - offsets[0] // 75
discid = ((checksum % 255) << 24) | (seconds << 8) | len(offsets)
print('%08x %d %s %d' % (discid, len(offsets), ' '.join(map(str, offsets)), leadout // 75))
)";
  // A long disc as well: tracks at sectors 0, 15000 and 30000, the last of
  // 15000 sectors (a sparse bin of silence).
  const std::string longCue = root_ + "/long.cue", longBin = root_ + "/long.bin";
  // At 75 sectors a second, 03:20:00 is 200 * 75 = sector 15000 and 06:40:00 is sector 30000.
  std::ofstream(longCue) << "FILE \"long.bin\" BINARY\n"
                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    INDEX 01 03:20:00\n"
                            "  TRACK 03 AUDIO\n    INDEX 01 06:40:00\n";
  // The file must exist before it can be resized. Growing it fills it with zero bytes, which are
  // silent samples.
  std::ofstream(longBin, std::ios::binary).close();
  fs::resize_file(longBin, 45000u * 2352u);
  struct Case {
    std::string cue, bin;
    const char* known;  // the id worked out by hand, when there is one
  } cases[] = {{image_.cue, image_.bin, nullptr}, {longCue, longBin, "0c025803 3 150 15150 30150 602"}};
  for (const Case& c : cases) {
    WriteDrives("K=" + c.cue + "\n");
    const auto judge = sonvera::testing::RunTool({"python3", "-c", script, c.cue, c.bin});
    ASSERT_EQ(0, judge.exitCode) << judge.err;
    std::string expected = judge.out;
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    // The hand-worked text checks the script itself, so that a mistake shared by script and
    // library does not pass unnoticed.
    if (c.known != nullptr) {
      EXPECT_EQ(c.known, expected);
    }
    CDriveManager_Jorvo manager;
    const OvOSAL::OvString id = manager.GetDiscId(kK);
    // Widening character by character is enough, since the script prints only digits, hex letters
    // and spaces.
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), std::wstring(static_cast<const wchar_t*>(id))) << c.cue;
  }
}

TEST_F(CDDriveManagerTest, TwoReadersOfOneDriveShareItsDeviceWithoutMixingTheirReads) {
  CDriveManager_Jorvo manager;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  std::atomic<int> wrong{0};
  const auto rip = [&](int track) {
    // Each thread works on its own copy of the drive info, so the device is what the two readers
    // share.
    CCDInfo mine = info;
    CAudioCDFile file(kK, track, mine);
    if (file.Open(0, FALSE, 0) != 0) {
      // Failures are counted in an atomic and judged after the joins, which keeps the assertions
      // on the main thread.
      ++wrong;
      return;
    }
    const std::string expected = image_.TrackBytes(static_cast<size_t>(track - 1));
    // ReadAll starts again at position 0, so every round reads the whole track through the same
    // open reader.
    for (int round = 0; round < 15; ++round) {
      // Single sectors, so that the two readers' reads alternate often.
      if (ReadAll(file, 2352) != expected) ++wrong;
    }
  };
  std::thread one(rip, 1), two(rip, 3);
  one.join();
  two.join();
  EXPECT_EQ(0, wrong.load());
}

TEST_F(CDDriveManagerTest, TheDeviceLivesFromTheFirstUseToTheLastOneAcrossThreads) {
  CDriveManager_Jorvo manager;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  // The query above has already given its use of the device back, so the threads start from a
  // count of zero.
  EXPECT_EQ(0, CCDDeviceAccess::GetUseCount(kK));
  EXPECT_FALSE(CCDDeviceAccess::HasDevice(kK));
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int n = 0; n < 8; ++n) {
    // Eight threads make and drop 300 readers each, 2400 in all, so the count keeps rising and
    // falling while several threads touch it.
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        CCDInfo mine = info;
        CAudioCDFile file(kK, 2, mine);
        if (file.GetBlockAlign() == 0) ++failed;
      }
    });
  }
  {
    CCDInfo mine = info;
    // This reader is never opened; constructing it is enough to count as a use. Once the threads
    // are joined it is the only one left, hence the count of 1, and the end of the block brings it
    // back to 0.
    CAudioCDFile held(kK, 1, mine);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(1, CCDDeviceAccess::GetUseCount(kK));
    EXPECT_TRUE(CCDDeviceAccess::HasDevice(kK));
  }
  EXPECT_EQ(0, failed.load());
  EXPECT_EQ(0, CCDDeviceAccess::GetUseCount(kK));
  EXPECT_FALSE(CCDDeviceAccess::HasDevice(kK));
}

TEST_F(CDDriveManagerTest, ASingleTrackDiscIsNoAudioCDAndALaterDiscIsReadByTheNextDevice) {
  const CueImage single =
      sonvera::testing::MakeCueImage(root_, "single", {{120, 0, "sine 700", "Nur einer", ""}}, "", "");
  ASSERT_TRUE(single.ok) << single.error;
  WriteDrives("K=" + image_.cue + "\nM=" + single.cue + "\n");
  CDriveManager_Jorvo manager;
  EXPECT_EQ(2, manager.GetCDDriveCount());
  int count = 0;
  EXPECT_TRUE(manager.GetTrackCount(kM, count));
  EXPECT_EQ(1, count);
  // The track count is still answered for this disc, but a single track is not enough to pass as
  // an audio CD.
  EXPECT_FALSE(manager.IsAudioCD(kM));
  EXPECT_TRUE(manager.IsAudioCD(kK));
  // Another sheet behind K: the next query's device reads that disc.
  WriteDrives("K=" + single.cue + "\nM=" + single.cue + "\n");
  // The same manager answers for the new sheet, so the earlier disc's contents must not be kept
  // between queries.
  EXPECT_TRUE(manager.GetTrackCount(kK, count));
  EXPECT_EQ(1, count);
}

TEST_F(CDDriveManagerTest, SetDriveSettingsStoresTheSlotAndTheSpeed) {
  CDriveManager_Jorvo manager;
  CCDInfo info;
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  // Works on a copy, so the info's own settings stay as they were until they are stored and
  // queried again.
  TDriveInfo settings = *info.m_pDriveInfo;
  settings.useParanoid = 1;
  settings.maxParanoid = 7;
  settings.maxSektors = 13;
  ASSERT_TRUE(manager.SetDriveSettings(0, kK, settings, 8, TRUE));
  const CDacSettingsSlot* slot = CDriveManager_Jorvo::SettingsSlot(0);
  EXPECT_EQ(kK, slot->driveNumber);
  EXPECT_EQ(1, slot->lazyCheck);
  EXPECT_EQ(1, slot->useParanoid);
  EXPECT_EQ(7, slot->maxParanoid);
  EXPECT_EQ(13, slot->maxSectors);
  EXPECT_EQ(8, slot->speed);
  EXPECT_EQ(0, CCDDeviceAccess::GetUseCount(kK));
  // A reader after the change reads 13 sectors per access, paranoid.
  ASSERT_TRUE(manager.GetCDInfo(kK, info));
  CAudioCDFile file(kK, 2, info);
  // 13 sectors of 2352 bytes are 30576 bytes, in place of the 27 sectors a reader takes with the
  // default settings.
  EXPECT_EQ(13u * 2352u, file.GetBlockAlign());
  ASSERT_EQ(0, file.Open(0, FALSE, 0));
  EXPECT_TRUE(ReadAll(file, static_cast<int>(file.GetBlockAlign())) == image_.TrackBytes(1));
  // L is a folder and not a CD drive, so its settings are refused.
  EXPECT_FALSE(manager.SetDriveSettings(0, kL, settings, 0, FALSE));
}

TEST_F(CDDriveManagerTest, TheDiscIsFoundAmongTheCdDrivesByItsIdAndNotAmongTheFixedOnes) {
  CDriveManager_Jorvo manager;
  EXPECT_EQ(static_cast<UINT>(DRIVE_CDROM), CDriveManager::GetDriveType(kK));
  // The volume's serial is the disc's freedb id, the query text's first word.
  const std::wstring query = static_cast<const wchar_t*>(manager.GetDiscId(kK));
  // Guards the parsing below: std::stoul throws on an empty text, and the id needs all 8 of its
  // hex digits.
  ASSERT_GE(query.size(), 8u);
  const DWORD id = static_cast<DWORD>(std::stoul(query.substr(0, 8), nullptr, 16));
  CLockedDrivePtr<CManagedDrive> found;
  ASSERT_TRUE(manager.FindDriveByVolume(id, DRIVE_CDROM, found));
  EXPECT_EQ(kK, found->GetDriveNumber());
  EXPECT_EQ(id, found->GetVolumeSerial());
  EXPECT_EQ(L"Audio CD", std::wstring(static_cast<const wchar_t*>(found->GetVolumeName())));
  found = nullptr;
  CLockedDrivePtr<CManagedDrive> fixed;
  // The same id is searched again under another drive type, so the type must take part in the
  // match and not the serial alone.
  EXPECT_FALSE(manager.FindDriveByVolume(id, DRIVE_FIXED, fixed));
}
