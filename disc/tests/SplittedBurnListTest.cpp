// The totals of a burn project over real files of given sizes (sparse), the
// discs they need and the burn mode dialog's texts of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc/SplittedBurnList.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Builds projects from files that have the right length but no written content, so that hundreds
// of megabytes cost little, and runs the totals and the split over them. A Project makes the files
// and their records, CSplittedBurnList adds up sizes and times and cuts the list into discs, and
// MakeBurnModeTexts words the result. File sizes in the tests are decimal megabytes, while a CD's
// capacity is 650 MiB, or 681574400 bytes.
constexpr std::uint64_t kMB = 1000000;

struct Item {
  std::uint64_t bytes;
  // Milliseconds; the record is given units of 100 ns, hence the factor 10000 in Project.
  std::int64_t ms;
  bool region;
  UINT type;
};

// A project of files of the items' sizes; records owned by the array.
class Project {
 public:
  // The directory is named after the running test and emptied first, so nothing from an earlier
  // run is counted. A second Project in the same test therefore replaces the files of the first,
  // whose totals have to be checked before that.
  explicit Project(const std::vector<Item>& items) {
    const std::string dir = sonvera::testing::TestRoot() + "/burnlist-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string host = dir + "/f" + std::to_string(i) + ".mp3";
      std::ofstream(host).close();
      // resize_file needs an existing file, so an empty one is made first and then stretched to
      // its size.
      fs::resize_file(host, items[i].bytes);
      // The host path is rewritten as a path on drive Z: with backslashes: /tmp/f0.mp3 becomes
      // Z:\tmp\f0.mp3.
      std::wstring path = L"Z:";
      for (char c : host) {
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
      }
      auto* record = new CFileInfo();
      record->SetPathText(path.c_str());
      record->SetFileType(items[i].type);
      record->SetStreamLength(items[i].ms * 10000);
      if (items[i].region) {
        record->SetKindFlags(CFileInfo::eKindRegion);
      }
      m_records.Add(record);
    }
    m_array = std::make_unique<CBurnFilesArray>(m_records);
  }
  ~Project() {
    // The array was built on m_records, so it goes before the records do.
    m_array.reset();
  }
  IBurnFilesIface& Files() { return *m_array; }

 private:
  CFileInfoArray m_records;
  std::unique_ptr<CBurnFilesArray> m_array;
};

TEST(SplittedBurnListTest, DiscCountFillsDiscsExactly) {
  struct Case {
    std::uint64_t total, capacity, discs, room;
  };
  const std::vector<Case> cases = {
      {0, kCdCapacityBytes, 1, kCdCapacityBytes},
      {kCdCapacityBytes, kCdCapacityBytes, 1, 0},  // a full disc needs no second one
      {kCdCapacityBytes + 1, kCdCapacityBytes, 2, kCdCapacityBytes - 1},
      {2 * kDvdCapacityBytes, kDvdCapacityBytes, 2, 0},
      {100, kDvdCapacityBytes, 1, kDvdCapacityBytes - 100},
  };
  for (const auto& c : cases) {
    // Even an empty project needs one disc. One byte over the capacity makes two discs, and the
    // second keeps the capacity less 1.
    const DiscEstimate e = EstimateDiscs(c.total, c.capacity);
    EXPECT_EQ(e.discs, c.discs) << c.total;
    EXPECT_EQ(e.roomLeft, c.room) << c.total;
  }
}

TEST(SplittedBurnListTest, ProjectSplitsWhereADiscIsFullAndSkipsRegions) {
  Project project({{300 * kMB, 60000, false, CFileInfo::eTypeMp3},
                   {300 * kMB, 120000, false, CFileInfo::eTypeMp3},
                   {100 * kMB, 500000, true, CFileInfo::eTypeMp3},  // a region counts nothing
                   {200 * kMB, 3000, false, CFileInfo::eTypeMp3}});
  // 300 and 300 MB fit on the first disc, and another 200 would make 800 MB, so a second disc
  // begins at index 3. The region at index 2 is passed over but still has its place in the
  // numbering, and the times add up to 60 + 120 + 3 seconds.
  CSplittedBurnList list(project.Files(), kCdCapacityBytes);
  EXPECT_EQ(list.GetTotalBytes(), 800 * kMB);
  EXPECT_EQ(list.GetTotalMs(), 183000u);
  EXPECT_FALSE(list.HasTooLargeFile());
  ASSERT_EQ(list.GetParts().size(), 2u);
  EXPECT_EQ(list.GetParts()[0].GetNextIndex(), 3);
  EXPECT_EQ(list.GetParts()[1].GetNextIndex(), 4);

  // 670 MB is less than the 681.6 MB of the bare capacity, so this file shows that the file
  // system's share is taken off first. It still counts in the total.
  Project big({{10 * kMB, 0, false, CFileInfo::eTypeMp3}, {670 * kMB, 0, false, CFileInfo::eTypeMp3}});
  CSplittedBurnList large(big.Files(), kCdCapacityBytes);
  EXPECT_TRUE(large.HasTooLargeFile()) << "670 MB do not fit the 650 MiB less the file system's room";
  EXPECT_EQ(large.GetTotalBytes(), 680 * kMB);
}

TEST(SplittedBurnListTest, ModeTextsShowTimeDiscsAndSize) {
  // 3723000 ms are 3600 + 120 + 3 seconds, shown as 1h:02m:03s. The two halves fill a CD exactly,
  // so 0 is left there.
  Project project({{kCdCapacityBytes / 2, 3723000, false, CFileInfo::eTypeMp3},
                   {kCdCapacityBytes / 2, 0, false, CFileInfo::eTypeMp3}});
  CSplittedBurnList list(project.Files(), kCdCapacityBytes);
  ASSERT_EQ(list.GetTotalBytes(), kCdCapacityBytes);
  // Plain digits instead of units keep the expected texts exact to the byte.
  const BurnSizeFormatter size = [](std::uint64_t n) { return OvOSAL::OvString(std::to_wstring(n).c_str()); };
  struct Case {
    int mode;
    const wchar_t* fit;
    const wchar_t* descriptionStart;
  };
  const std::vector<Case> cases = {
      {eBurnAudioCD, L"1h:02m:03s", L"F\u00fcr die Wiedergabe der Titel"},
      {eBurnDataCD, L"1 CD(s) ... noch weitere 0 Platz", L"F\u00fcr die Weitergabe"},
      {eBurnDataDVD, L"1 DVD(s) ... noch weitere 4257637990 Platz", L"F\u00fcr die Weitergabe"},
      {eBurnNone, L" ", L""},
  };
  for (const auto& c : cases) {
    const BurnModeTexts texts = MakeBurnModeTexts(c.mode, list, size);
    EXPECT_STREQ(static_cast<const wchar_t*>(texts.fit), c.fit) << c.mode;
    // rfind with position 0 finds the text at the very beginning or not at all, so this is a test
    // for a prefix.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(texts.description)).rfind(c.descriptionStart, 0), 0u)
        << c.mode;
    EXPECT_STREQ(static_cast<const wchar_t*>(texts.size),
                 L"Bitte w\u00e4hlen Sie einen Disc-Typ f\u00fcr die 681574400 Daten");
  }
}

}  // namespace
