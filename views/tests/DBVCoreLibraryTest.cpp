// The library view core over a library in a private Firebird server: it
// fills from records written by the engine's update object and follows
// inserts, changes and deletions made through other connections, as
// isql-fb, an independent client, reads the same library.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "views/core/DBVCore.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

class DBVCoreLibraryTest : public LibraryFixture {
 protected:
  void TearDown() override {
    core.reset();
    LibraryFixture::TearDown();
  }
  void MakeCore(bool ownFilesOnly = false) {
    core = std::make_unique<CDBVCore>(reader, relay.Get());
    core->SetProgressManager(&progress);
    core->SetOwnFilesOnly(ownFilesOnly);
    core->AttachContentView(&view);
    core->SetSortColumn(1, false);
    ASSERT_TRUE(Idle());
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }, 60000); }
  // Waits for the relay's news and the update it brings.
  bool Followed(const std::function<bool()>& done) {
    return DispatchUntil([&] { return core->GetThrottleTimer() == 0 && core->IsIdle() && done(); }, 60000);
  }

  // The list by file id: "id|title|artist".
  std::vector<std::string> ShownByTheList() {
    std::map<int, std::string> byId;
    for (CFTFVItem* row : view.rows) {
      if (view.hidden.count(row) != 0) continue;
      auto* item = static_cast<CFVFileItem*>(row);
      int id = 0;
      item->GetId(id);
      const TFTFVString* artist = item->GetArtist();
      byId[id] = std::to_string(id) + "|" + Narrow(item->GetName()) + "|" +
                 (artist != nullptr ? Narrow(artist->GetText()) : std::string());
    }
    std::vector<std::string> rows;
    for (auto& entry : byId) rows.push_back(entry.second);
    return rows;
  }
  int FileIdOf(const std::wstring& title) {
    for (CFTFVItem* row : view.rows)
      if (static_cast<CFVFileItem*>(row)->GetName() == title) {
        int id = 0;
        static_cast<CFVFileItem*>(row)->GetId(id);
        return id;
      }
    return 0;
  }

  ListView view;
  RecordingProgress progress;
  std::unique_ptr<CDBVCore> core;
};

TEST_F(DBVCoreLibraryTest, TheBaseConditionBindsItsValues) {
  TOVDBPtr<IOVDBCondition> condition;
  ASSERT_TRUE(CDBVCore::BuildCondition(&condition));
  CSqlStream sql;
  condition->WriteCondition(reader, sql, nullptr);
  const std::wstring text = sql.str();
  EXPECT_NE(text.find(L"(C_Location>0 AND C_Location<5)"), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(L"bin_and(C_MediatypeFlags,?)!=0"), std::wstring::npos) << Narrow(text);
}

TEST_F(DBVCoreLibraryTest, AnEmptyLibraryGivesAnEmptyViewAndTheFillsProgress) {
  MakeCore();
  EXPECT_TRUE(view.rows.empty());
  EXPECT_EQ(core->GetShownVisibleCount(), 0);
  EXPECT_EQ(progress.percentages, (std::vector<float>{5.0f, 92.0f}));
  EXPECT_EQ(progress.added, 1);
  EXPECT_EQ(progress.removed, 1);
  EXPECT_TRUE(core->IsFilled());
}

TEST_F(DBVCoreLibraryTest, FillsFromTheLibraryAsIsqlReadsIt) {
  std::vector<Record> records = MakeRecords(0, 400);
  records[7].fileFlags = 0x02;  // hidden from every view
  WriteRecords(writer, records);
  MarkAudioTypes();
  MakeCore();

  const std::vector<std::string> expected = ShownByIsql();
  ASSERT_GT(expected.size(), 250u);
  ASSERT_LT(expected.size(), 400u);
  EXPECT_EQ(ShownByTheList(), expected);
  EXPECT_EQ(core->GetShownVisibleCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(std::to_string(core->GetShownSizeTotal()), SizeTotalByIsql());
  // Progress every 200 rows between the first and the last step.
  ASSERT_GE(progress.percentages.size(), 3u);
  EXPECT_EQ(progress.percentages.front(), 5.0f);
  EXPECT_EQ(progress.percentages.back(), 92.0f);

  // Every item is found by its id; the volume is the library's, not
  // mounted here.
  for (CFTFVItem* row : view.rows) {
    int id = 0;
    ASSERT_TRUE(static_cast<CFVFileItem*>(row)->GetId(id));
    EXPECT_EQ(core->FindItem(id), row);
  }
  auto* first = static_cast<CFVFileItem*>(view.rows.front());
  ASSERT_NE(first->GetVolume(), nullptr);
  EXPECT_TRUE(first->GetVolume()->IsLocked());
  const int hiddenId = static_cast<int>(sonvera::dbtest::QueryCount(
      db, "SELECT C_FileID FROM T_Files WHERE C_Title = '" + Narrow(records[7].title) + "'"));
  ASSERT_GT(hiddenId, 0);
  EXPECT_EQ(core->FindItem(hiddenId), nullptr);
}

TEST_F(DBVCoreLibraryTest, FollowsInsertsChangesAndDeletesFromOtherConnections) {
  WriteRecords(writer, MakeRecords(0, 300));
  MarkAudioTypes();
  MakeCore();
  ASSERT_EQ(ShownByTheList(), ShownByIsql());

  // Changes of titles (one moves in the title order), a file made hidden,
  // deletions and new files, all on the writer's connection.
  const int renamed = FileIdOf(MakeRecord(10).title);
  const int hidden = FileIdOf(MakeRecord(12).title);
  const int removed = FileIdOf(MakeRecord(13).title);
  ASSERT_NE(renamed, 0);
  ASSERT_NE(hidden, 0);
  ASSERT_NE(removed, 0);
  CFVFileItem* renamedItem = core->FindItem(renamed);
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_Title = 'AAA first now' WHERE C_FileID = " +
                                      std::to_string(renamed));
  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_FileFlags = bin_or(C_FileFlags, 1) WHERE C_FileID = " +
                                      std::to_string(hidden));
  sonvera::dbtest::Execute(other, "DELETE FROM T_Files WHERE C_FileID = " + std::to_string(removed));
  WriteRecords(writer, MakeRecords(300, 40));
  const std::vector<std::string> expected = ShownByIsql();
  ASSERT_TRUE(Followed([&] { return ShownByTheList() == expected; })) << "the list: " << ShownByTheList().size()
                                                                       << " rows, isql-fb: " << expected.size();
  EXPECT_EQ(core->GetShownVisibleCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(std::to_string(core->GetShownSizeTotal()), SizeTotalByIsql());
  EXPECT_EQ(core->FindItem(hidden), nullptr);
  EXPECT_EQ(core->FindItem(removed), nullptr);
  // The changed file keeps its item, which the map names, at its new place.
  ASSERT_EQ(core->FindItem(renamed), renamedItem);
  EXPECT_EQ(std::wstring(renamedItem->GetName()), L"AAA first now");
  EXPECT_EQ(view.rows.front(), renamedItem);
  for (CFTFVItem* row : view.rows) {
    int id = 0;
    static_cast<CFVFileItem*>(row)->GetId(id);
    EXPECT_EQ(core->FindItem(id), row);
  }

  // A second change of the moved file reaches the same item again.
  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_Title = 'ZZZ last now' WHERE C_FileID = " +
                                      std::to_string(renamed));
  ASSERT_TRUE(Followed([&] { return std::wstring(renamedItem->GetName()) == L"ZZZ last now"; }));
  EXPECT_EQ(core->FindItem(renamed), renamedItem);
  EXPECT_EQ(view.rows.back(), renamedItem);
  EXPECT_EQ(ShownByTheList(), ShownByIsql());
  other->Disconnect();
}

// The relay dispatched by the view cores' worker: new files reach the list
// without anyone dispatching on this thread, and after the end of the watch
// the worker dispatches nothing more.
TEST_F(DBVCoreLibraryTest, TheWorkerDispatchesTheRelaysEvents) {
  WriteRecords(writer, MakeRecords(0, 30));
  MarkAudioTypes();
  MakeCore();
  ASSERT_EQ(ShownByTheList(), ShownByIsql());
  ASSERT_TRUE(relay->StartDispatching(CFTFVCore::GetWorkerThread(), 50));
  EXPECT_TRUE(relay->IsDispatching());
  EXPECT_TRUE(relay->StartDispatching(CFTFVCore::GetWorkerThread(), 50));  // once
  WriteRecords(writer, MakeRecords(30, 12));
  const std::vector<std::string> expected = ShownByIsql();
  ASSERT_GT(expected.size(), ShownByTheList().size());
  EXPECT_TRUE(PumpUntil([&] { return core->GetThrottleTimer() == 0 && core->IsIdle() && ShownByTheList() == expected; },
                        60000))
      << "the list: " << ShownByTheList().size() << " rows, isql-fb: " << expected.size();
  relay->StopWatching();
  EXPECT_FALSE(relay->IsDispatching());
  EXPECT_FALSE(relay->StartDispatching(CFTFVCore::GetWorkerThread(), 50));
}

TEST_F(DBVCoreLibraryTest, AFileDeletedAndWrittenAgainComesBackAsANewItem) {
  WriteRecords(writer, MakeRecords(0, 50));
  MarkAudioTypes();
  MakeCore();
  const int id = FileIdOf(MakeRecord(2).title);
  ASSERT_NE(id, 0);
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  sonvera::dbtest::Execute(other, "DELETE FROM T_Files WHERE C_FileID = " + std::to_string(id));
  WriteRecords(writer, {MakeRecord(2)});
  const std::vector<std::string> expected = ShownByIsql();
  ASSERT_TRUE(Followed([&] { return ShownByTheList() == expected; }));
  const int again = FileIdOf(MakeRecord(2).title);
  EXPECT_NE(again, 0);
  EXPECT_NE(core->FindItem(again), nullptr);
  other->Disconnect();
}

TEST_F(DBVCoreLibraryTest, ARememberedSelectionIsTakenWhenTheFileArrives) {
  WriteRecords(writer, MakeRecords(0, 20));
  MarkAudioTypes();
  MakeCore();
  const int present = FileIdOf(MakeRecord(3).title);
  ASSERT_NE(present, 0);
  EXPECT_EQ(core->SelectFileID(present, false), core->FindItem(present));
  EXPECT_EQ(view.current, core->FindItem(present));

  // The next file id the library hands out is not in the view yet.
  const int next = static_cast<int>(sonvera::dbtest::QueryCount(db, "SELECT MAX(C_FileID) FROM T_Files")) + 1;
  EXPECT_EQ(core->SelectFileID(next, true), nullptr);
  EXPECT_TRUE(core->HasPendingSelection());
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(core->HasPendingSelection());
  WriteRecords(writer, MakeRecords(100, 1));
  ASSERT_TRUE(Followed([&] { return !core->HasPendingSelection(); }));
  ASSERT_NE(core->FindItem(next), nullptr);
  EXPECT_EQ(view.current, core->FindItem(next));
}

TEST_F(DBVCoreLibraryTest, OwnFilesOnlyHidesTheFilesOfOtherUsersButKeepsThem) {
  std::vector<Record> records = MakeRecords(0, 30);
  WriteRecords(writer, records);
  MarkAudioTypes();
  // Two files of another user of the machine.
  sonvera::dbtest::Execute(db, "INSERT INTO T_User (C_UserID, C_User) VALUES (9001, 'someone else')");
  const int first = 0, second = 2;
  for (int i : {first, second}) {
    std::string name = Narrow(records[static_cast<size_t>(i)].title);
    sonvera::dbtest::Execute(db, "UPDATE T_Files SET C_RefUserID = 9001 WHERE C_Title = '" + name + "'");
  }
  MakeCore(true);
  const std::vector<std::string> all = ShownByIsql();
  EXPECT_EQ(core->GetItemCount(), static_cast<int>(all.size()));
  EXPECT_EQ(core->GetShownVisibleCount(), static_cast<int>(all.size()) - 2);
  for (int i : {first, second}) {
    const int id = FileIdOf(records[static_cast<size_t>(i)].title);
    ASSERT_NE(id, 0);
    CFVFileItem* item = core->FindItem(id);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->GetFlags3() & CFVFileItem::eOtherUser, 0);
    EXPECT_FALSE(view.IsItemShown(item));
  }
  // Switched off, the other user's files are shown again.
  core->SetOwnFilesOnly(false);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->GetShownVisibleCount(), static_cast<int>(all.size()));
  EXPECT_EQ(ShownByTheList(), all);
}

// A core whose first read of the library fails (the library answers no
// condition), as a library that is not reachable when the list is attached.
class FirstReadFailsCore : public CDBVCore {
 public:
  using CDBVCore::CDBVCore;

 protected:
  bool BuildViewCondition(ovdba::IOVDBCondition** out) override {
    if (m_nFailures.fetch_sub(1) > 0) {
      *out = nullptr;
      return false;
    }
    return CDBVCore::BuildViewCondition(out);
  }

 private:
  std::atomic<int> m_nFailures{1};
};

// The failed fill is made again with the next update: the files from
// before it reach the list too, not only the ones written since.
TEST_F(DBVCoreLibraryTest, AFillThatFailedIsMadeWithTheNextUpdate) {
  WriteRecords(writer, MakeRecords(0, 60));
  MarkAudioTypes();
  // The library stamps its rows in whole seconds: the files above are
  // older than the core.
  Sleep(1100);
  core = std::make_unique<FirstReadFailsCore>(reader, relay.Get());
  core->AttachContentView(&view);
  core->SetSortColumn(1, false);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(view.rows.empty());
  EXPECT_FALSE(core->IsFilled());

  WriteRecords(writer, MakeRecords(60, 5));
  const std::vector<std::string> expected = ShownByIsql();
  ASSERT_GT(expected.size(), 40u);
  EXPECT_TRUE(Followed([&] { return ShownByTheList() == expected; }))
      << "the list: " << ShownByTheList().size() << " rows, isql-fb: " << expected.size();
  EXPECT_TRUE(core->IsFilled());
  EXPECT_EQ(core->GetShownVisibleCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(std::to_string(core->GetShownSizeTotal()), SizeTotalByIsql());
  for (CFTFVItem* row : view.rows) {
    int id = 0;
    ASSERT_TRUE(static_cast<CFVFileItem*>(row)->GetId(id));
    EXPECT_EQ(core->FindItem(id), row);
  }

  // Later changes are followed as usual.
  WriteRecords(writer, MakeRecords(70, 3));
  const std::vector<std::string> later = ShownByIsql();
  ASSERT_GT(later.size(), expected.size());
  EXPECT_TRUE(Followed([&] { return ShownByTheList() == later; }));
}

}  // namespace
