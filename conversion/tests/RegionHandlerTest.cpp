/*
 * Drives CAudioFileRegionHandler against region lists held in memory, so no recording or list file
 * is needed. The fixture installs its store through a static setter before each test and removes
 * it afterwards. Tests take a handler for a recording, fill a CFileInfo from one region, release
 * the handler, and then pass the edited record to a static update that finds the list through the
 * record's path. The store's contents and its save count show whether an edit arrived.
 */
#include "conversion/RegionHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "conversion/WriteBackEditors.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"

using OvOSAL::OvString;

namespace {

std::wstring W(const OvString& s) { return static_cast<const wchar_t*>(s); }

// Stands in for the stored lists. Load reports false for a path without a list and leaves the
// caller's vector untouched; Save replaces the whole list, creating the key if it is new, and
// never fails.
class MemoryStore : public IRegionListStore {
 public:
  bool Load(const wchar_t* path, std::vector<SRegionEntry>& regions) override {
    ++loads;
    auto it = lists.find(path);
    if (it == lists.end()) return false;
    regions = it->second;
    return true;
  }
  bool Save(const wchar_t* path, const std::vector<SRegionEntry>& regions) override {
    ++saves;
    lists[path] = regions;
    return true;
  }
  // Keyed by the recording's path, compared exactly, including case and backslashes.
  std::map<std::wstring, std::vector<SRegionEntry>> lists;
  int loads = 0, saves = 0;
};

SRegionEntry Entry(const wchar_t* title, LONGLONG start) {
  SRegionEntry e;
  e.title = title;
  e.artist = L"Razo";
  e.startFrame = start;
  return e;
}

class RegionHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SRegionEntry> list;
    // Starts lie 441000 frames apart, from 0 up to 4851000 for region 11. Only region 0 has its
    // own title, so a mixed-up index shows there.
    for (int i = 0; i < 12; ++i) list.push_back(Entry(i == 0 ? L"First" : L"Song", i * 441000LL));
    store_.lists[kRecording] = list;
    CAudioFileRegionHandler::SetStore(&store_);
  }
  // The handler class holds a bare pointer to a member of this fixture, which dies after the test;
  // clearing it keeps the next test from reaching a destroyed store.
  void TearDown() override { CAudioFileRegionHandler::SetStore(nullptr); }
  static constexpr const wchar_t* kRecording = L"C:\\Rec\\show.mp3";
  MemoryStore store_;
};

TEST_F(RegionHandlerTest, RegionNamesAndNumbers) {
  EXPECT_EQ(W(CAudioFileRegionHandler::MakeRegionPath(kRecording, 10)), L"C:\\Rec\\show.mp3\\region010.mp3");
  // 0 is a valid region number, which is why a name without a number has to give -1.
  EXPECT_EQ(CAudioFileRegionHandler::GetRegionNumber(L"C:\\Rec\\show.mp3\\region000.mp3"), 0);
  EXPECT_EQ(CAudioFileRegionHandler::GetRegionNumber(L"C:\\Rec\\show.mp3\\region010.mp3"), 10);
  EXPECT_EQ(CAudioFileRegionHandler::GetRegionNumber(L"C:\\Rec\\show.mp3\\regionx1.mp3"), -1);
  EXPECT_EQ(W(CAudioFileRegionHandler::GetRecordingPath(L"C:\\Rec\\show.mp3\\region010.mp3")), kRecording);
}

TEST_F(RegionHandlerTest, FillsRegionRecords) {
  CAudioFileRegionHandler* handler = CAudioFileRegionHandler::GetRegionHandler(kRecording);
  ASSERT_EQ(handler->GetRegionCount(), 12);
  CFileInfo record;
  // The stream ends two steps after the last start (13 against 11), so an end taken from the
  // stream length differs from one guessed by adding the usual 441000 frames.
  record.SetStreamLength(CAudioFileRegionHandler::FramesToTime(441000LL * 13));
  ASSERT_TRUE(handler->FillRegionRecord(0, record));
  EXPECT_EQ(W(record.GetPath().ToString()), L"C:\\Rec\\show.mp3\\region000.mp3");
  EXPECT_EQ(W(record.GetTitle()), L"First");
  EXPECT_EQ(record.GetTrackNumber(), 0);
  EXPECT_TRUE(record.IsRegion());
  EXPECT_EQ(record.GetInMarker(), 0);
  // A region ends where the next one starts: region 1 begins at frame 441000.
  EXPECT_EQ(record.GetOutMarker(), CAudioFileRegionHandler::FramesToTime(441000));
  // The last region ends with the stream.
  ASSERT_TRUE(handler->FillRegionRecord(11, record));
  EXPECT_EQ(record.GetInMarker(), CAudioFileRegionHandler::FramesToTime(441000LL * 11));
  EXPECT_EQ(record.GetOutMarker(), record.GetStreamLength());
  EXPECT_FALSE(handler->FillRegionRecord(12, record));
  EXPECT_FALSE(handler->FillRegionRecord(-1, record));
  handler->Release();
  // Filling records only reads; a save here would mean that merely listing regions rewrites the
  // list.
  EXPECT_EQ(store_.saves, 0);
}

TEST_F(RegionHandlerTest, EditedTitleGoesIntoTheRecordingsList) {
  CAudioFileRegionHandler* handler = CAudioFileRegionHandler::GetRegionHandler(kRecording);
  CFileInfo record;
  ASSERT_TRUE(handler->FillRegionRecord(10, record));
  handler->Release();
  record.SetTitle(L"Renamed");
  record.SetHidden(true);
  // The handler is already released, so the update has to reach the list from the record alone.
  EXPECT_TRUE(CAudioFileRegionHandler::UpdateRegionFromRecord(record));
  EXPECT_EQ(store_.saves, 1);
  const std::vector<SRegionEntry>& list = store_.lists[kRecording];
  EXPECT_EQ(W(list[10].title), L"Renamed");
  EXPECT_TRUE(list[10].skip);
  EXPECT_EQ(W(list[9].title), L"Song");
  // A record that is no region changes nothing.
  CFileInfo plain;
  // A region-style path alone does not make a record a region; the record must have been marked as
  // one, as FillRegionRecord does.
  plain.SetPathText(L"C:\\Rec\\show.mp3\\region003.mp3");
  EXPECT_FALSE(CAudioFileRegionHandler::UpdateRegionFromRecord(plain));
  EXPECT_EQ(store_.saves, 1);
}

// A region record the recording's list does not hold (past its end, or
// a list that could not be read) changes nothing and writes nothing back:
// the list of the recording stays as it was.
TEST_F(RegionHandlerTest, AnEditOfARegionTheListDoesNotHoldLeavesTheListAlone) {
  CFileInfo record;
  {
    CAudioFileRegionHandler* handler = CAudioFileRegionHandler::GetRegionHandler(kRecording);
    ASSERT_TRUE(handler->FillRegionRecord(3, record));
    handler->Release();
  }
  record.SetTitle(L"Renamed");
  // A copy, not a reference, so a later change to the stored list cannot change the expected size
  // too.
  const std::vector<SRegionEntry> before = store_.lists[kRecording];
  const wchar_t* const cases[] = {
      L"C:\\Rec\\show.mp3\\region015.mp3",
      // No list is stored for this recording: loading it fails.
      L"C:\\Rec\\unread.mp3\\region003.mp3",
  };
  for (const wchar_t* path : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
    // Changing the path keeps the region mark, so each case gets past that check and fails on the
    // list itself: index 15 of 12 entries, then a failed load.
    record.SetPathText(path);
    ASSERT_TRUE(record.IsRegion());
    EXPECT_FALSE(CAudioFileRegionHandler::UpdateRegionFromRecord(record));
    EXPECT_EQ(store_.saves, 0);
  }
  // Uses count because operator[] would itself create the entry whose absence is checked.
  EXPECT_EQ(store_.lists.count(L"C:\\Rec\\unread.mp3"), 0u);
  ASSERT_EQ(store_.lists[kRecording].size(), before.size());
  EXPECT_EQ(W(store_.lists[kRecording][3].title), L"Song");
}

TEST_F(RegionHandlerTest, OnlyRecordingTypesHaveRegions) {
  // With a full list stored under the .flac name, a count of 0 can only come from the file type,
  // not from a failed load.
  store_.lists[L"C:\\Rec\\show.flac"] = store_.lists[kRecording];
  CAudioFileRegionHandler* handler = CAudioFileRegionHandler::GetRegionHandler(L"C:\\Rec\\show.flac");
  EXPECT_EQ(handler->GetRegionCount(), 0);
  handler->Release();
  // The type is accepted here but no list exists: the handler is still returned, with no regions,
  // and needs its Release.
  handler = CAudioFileRegionHandler::GetRegionHandler(L"C:\\Rec\\missing.mp3");
  EXPECT_EQ(handler->GetRegionCount(), 0);
  handler->Release();
}

TEST_F(RegionHandlerTest, WriteBackOfARegionRecordReachesTheList) {
  conversion::RegisterWriteBackTagEditors();
  CFileInfo record;
  {
    CAudioFileRegionHandler* handler = CAudioFileRegionHandler::GetRegionHandler(kRecording);
    // The count covers handlers not yet released, so it must be back at 0 after the block.
    EXPECT_EQ(CAudioFileRegionHandler::GetOpenCount(), 1);
    ASSERT_TRUE(handler->FillRegionRecord(3, record));
    handler->Release();
  }
  EXPECT_EQ(CAudioFileRegionHandler::GetOpenCount(), 0);
  record.SetFileType(CFileInfo::eTypeMp3);
  record.SetTitle(L"From the tag page");
  EXPECT_TRUE(CWriteContentInfo::WriteByType(record));
  EXPECT_EQ(W(store_.lists[kRecording][3].title), L"From the tag page");
  // Without a store the same write has nowhere to go and must report failure.
  CAudioFileRegionHandler::SetStore(nullptr);
  EXPECT_FALSE(CWriteContentInfo::WriteByType(record));
  // TearDown resets only the store, so the editors registered above are removed here, before other
  // tests run.
  CWriteContentInfo::SetTagEditors(nullptr);
}

}  // namespace
