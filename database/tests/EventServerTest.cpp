// Watched queries, the file-change watcher and watch folders against the
// private server: changes made on another thread's attachment reach the
// watchers of this thread's connection when its events are dispatched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBEvent.h"
#include "database/Directory.h"
#include "database/FileChangeWatcher.h"
#include "database/Read.h"
#include "database/tests/EventsTestSupport.h"

using namespace ovdba;
using namespace ovdba::eventstest;

namespace {

class CRecorder : public TOVDBRefCounted<IOVDBEventCallback> {
 public:
  void OnEvent(int kind, IOVDBRead* query) override { calls.emplace_back(kind, query); }
  bool Has(int kind) const {
    return std::any_of(calls.begin(), calls.end(), [kind](const auto& c) { return c.first == kind; });
  }
  std::vector<std::pair<int, IOVDBRead*>> calls;
};

bool HasKind(const std::vector<MSG>& messages, UINT message, WPARAM kind) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const MSG& m) { return m.message == message && m.wParam == kind; });
}

TOVDBColumnsOfInterest Columns(std::initializer_list<int> ids) {
  TOVDBColumnsOfInterest set;
  for (int id : ids) set.set(static_cast<size_t>(id));
  return set;
}

// The dynamic-object name the last watch drew.
std::string LastDynamicName() {
  char name[32];
  std::snprintf(name, sizeof name, "DYN_SEL_%04d", static_cast<int>(Count("SELECT GEN_ID(G_DynamicObjects, 0) FROM RDB$DATABASE")));
  return name;
}

}  // namespace

TEST(DbEventWatch, WindowGetsTheChangesOfAnotherThreadsConnection) {
  Library& lib = Library::Get();
  HWND window = MessageWindow();
  ASSERT_NE(window, nullptr);
  // Titles containing "O'Neil": a condition value with an apostrophe in the
  // trigger body.
  TOVDBPtr<CColumnCnd> condition(new CColumnCnd);
  condition->Set(ovdbciTitle, L"O'Neil", ovdbcmpContaining, TRUE);
  const int matching = NextFileId(), other = NextFileId(), fresh = NextFileId();
  for (const std::string& sql : InsertFile(matching, kDirRock, "w1.mp3", "Songs of O''Neil", 0, 1)) Exec(sql);
  TOVDBPtr<CRead> read(new CRead(lib.access, condition.Get()));
  ASSERT_EQ(read->AddColumnOfInterest(Columns({ovdbciFileID, ovdbciTitle}), FALSE), 0);
  ASSERT_EQ(read->WatchEvent(ovdbevtAll, window, OVDB_WM_FILELIST_CHANGED), 0) << LastError();
  const std::string name = LastDynamicName();
  EXPECT_EQ(TriggersStartingWith(name + "_"), 3);

  // A file outside the condition is inserted, then a watched column of a
  // matching row changes: the update arrives, the insert never does (the
  // server reports the counts of all names of the request together).
  OnOtherThread(Join(InsertFile(other, kDirRock, "w2.mp3", "Oneil", 0, 1),
                     {"UPDATE T_Files SET C_Title='O''Neil, live' WHERE C_FileID=" + std::to_string(matching)}));
  std::vector<MSG> got = CollectMessages(window, [](const std::vector<MSG>& m) { return HasKind(m, 1361, 2); });
  ASSERT_TRUE(HasKind(got, 1361, 2));
  EXPECT_FALSE(HasKind(got, 1361, 1));
  for (const MSG& m : got) EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(static_cast<IOVDBRead*>(read.Get())));

  // A matching insert and a matching delete.
  OnOtherThread(InsertFile(fresh, kDirPop, "w3.mp3", "O''Neil again", 0, 1));
  got = CollectMessages(window, [](const std::vector<MSG>& m) { return HasKind(m, 1361, 1); });
  EXPECT_TRUE(HasKind(got, 1361, 1));
  OnOtherThread({"DELETE FROM T_Files WHERE C_FileID=" + std::to_string(fresh)});
  got = CollectMessages(window, [](const std::vector<MSG>& m) { return HasKind(m, 1361, 4); });
  EXPECT_TRUE(HasKind(got, 1361, 4));

  // The watch ends with the query: its triggers are gone.
  read.Clear();
  EXPECT_EQ(TriggersStartingWith(name + "_"), 0);
  DestroyWindow(window);
}

TEST(DbEventWatch, CallbackWatchOfUpdatesOnly) {
  Library& lib = Library::Get();
  const int file = NextFileId();
  for (const std::string& sql : InsertFile(file, kDirPop, "c1.mp3", "", 0, 1)) Exec(sql);
  TOVDBPtr<CRecorder> recorder(new CRecorder);
  // The change-listener's way: C_FileID and C_LastDBWriteTime, which the
  // library's own update trigger stamps on every update of a file row.
  TOVDBPtr<CRead> listener(new CRead(lib.access, nullptr));
  ASSERT_EQ(listener->AddColumnOfInterest(Columns({ovdbciFileID, ovdbciLastDBWriteTime}), FALSE), 0);
  ASSERT_EQ(listener->WatchEvent(ovdbevtUpdate, recorder.Get()), 0) << LastError();
  const std::string name = LastDynamicName();
  EXPECT_EQ(TriggersStartingWith(name + "_"), 1);
  EXPECT_EQ(TriggersStartingWith(name + "_UPD_TRIGGER"), 1);
  EXPECT_EQ(recorder->GetRefCount(), 2);

  // A title that changes from NULL is a change of a watched column for a
  // query that watches the title.
  TOVDBPtr<CRecorder> titles(new CRecorder);
  TOVDBPtr<CRead> byTitle(new CRead(lib.access, nullptr));
  // C_Year is computed: its trigger line reads the computed NEW value.
  ASSERT_EQ(byTitle->AddColumnOfInterest(Columns({ovdbciTitle, ovdbciYear}), FALSE), 0);
  ASSERT_EQ(byTitle->WatchEvent(ovdbevtUpdate, titles.Get()), 0) << LastError();

  OnOtherThread({"UPDATE T_Files SET C_UsageCounter=C_UsageCounter+1 WHERE C_FileID=" + std::to_string(file)});
  ASSERT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtUpdate); }));
  EXPECT_EQ(recorder->calls.front().second, static_cast<IOVDBRead*>(listener.Get()));
  EXPECT_FALSE(recorder->Has(ovdbevtInsert));

  OnOtherThread({"UPDATE T_Files SET C_Title='now titled' WHERE C_FileID=" + std::to_string(file)});
  EXPECT_TRUE(DispatchUntil([&] { return titles->Has(ovdbevtUpdate); }));

  listener.Clear();
  byTitle.Clear();
  EXPECT_EQ(recorder->GetRefCount(), 1);
  EXPECT_EQ(TriggersStartingWith(name + "_"), 0);
}

TEST(DbEventWatch, SecondWatchCreatesNothing) {
  Library& lib = Library::Get();
  HWND window = MessageWindow();
  TOVDBPtr<CRead> read(new CRead(lib.access, nullptr));
  ASSERT_EQ(read->AddColumnOfInterest(Columns({ovdbciFileID}), FALSE), 0);
  ASSERT_EQ(read->WatchEvent(ovdbevtInsert | ovdbevtDelete, window, 1400), 0) << LastError();
  const std::string name = LastDynamicName();
  const int64_t generator = Count("SELECT GEN_ID(G_DynamicObjects, 0) FROM RDB$DATABASE");
  const int64_t triggers = TriggersStartingWith("DYN_SEL_");
  TOVDBPtr<CRecorder> recorder(new CRecorder);
  EXPECT_EQ(read->WatchEvent(ovdbevtAll, recorder.Get()), 0);
  EXPECT_EQ(Count("SELECT GEN_ID(G_DynamicObjects, 0) FROM RDB$DATABASE"), generator);
  EXPECT_EQ(TriggersStartingWith("DYN_SEL_"), triggers);
  EXPECT_EQ(TriggersStartingWith(name + "_UPD_"), 0);
  // The refused sink let its callback go at once.
  EXPECT_EQ(recorder->GetRefCount(), 1);
  read.Clear();
  EXPECT_EQ(TriggersStartingWith(name + "_"), 0);
  DestroyWindow(window);
}

TEST(DbEventFileWatcher, NakedNewFilePostsToTheWindow) {
  Library& lib = Library::Get();
  HWND window = MessageWindow();
  IOVDBFileWatcher* raw = nullptr;
  ASSERT_EQ(CFileChangeWatcher::Construct(*lib.access, window, 1500, &raw), 0) << LastError();
  TOVDBPtr<IOVDBFileWatcher> watcher;
  watcher.Attach(raw);
  EXPECT_EQ(watcher->PostFileChangedEvent(), OVDB_E_FAIL);
  OnOtherThread({"EXECUTE PROCEDURE SP_POST_FILE_CHANGED"});
  std::vector<MSG> got = CollectMessages(window, [](const std::vector<MSG>& m) { return HasKind(m, 1500, 0); });
  ASSERT_TRUE(HasKind(got, 1500, 0));
  EXPECT_EQ(got.front().lParam, reinterpret_cast<LPARAM>(watcher.Get()));
  watcher.Clear();
  DestroyWindow(window);
}

TEST(DbWatchFolder, AddingAndRemovingChangesTheFlagAndPostsTheEvent) {
  Library& lib = Library::Get();
  std::filesystem::create_directories(lib.drives.HostRootOfDrive('D') + "/Watch/Me");
  // The folder is in the library already (a new row posts nothing).
  {
    IOVDBDirectory* raw = nullptr;
    ASSERT_EQ(CDBDirectory::Construct(*lib.access, &raw, L"D:\\Watch\\Me\\"), 0) << LastError();
    TOVDBPtr<IOVDBDirectory> dir;
    dir.Attach(raw);
    ASSERT_EQ(dir->AddDirectoryFlags(0x2), 0);
    ASSERT_EQ(dir->Commit(), 0) << LastError();
  }
  HWND window = MessageWindow();
  auto sink = std::make_shared<CWindowEvent>(window, 1600, 7);
  sink->Register(OVDB_EVT_WATCH_DIRS_CHANGED, lib.access);
  const std::string flags = "SELECT C_DirectoryFlags FROM T_Directory WHERE C_Directory='\\Watch\\Me\\'";

  ASSERT_EQ(AddWatchFolder(*lib.access, L"D:\\Watch\\Me\\"), 0) << LastError();
  EXPECT_EQ(Count(flags) & 0x10003, 0x10000);
  std::vector<MSG> got = CollectMessages(window, [](const std::vector<MSG>& m) { return HasKind(m, 1600, 0); });
  EXPECT_TRUE(HasKind(got, 1600, 0));
  // Adding again stores the row again and keeps the flag.
  EXPECT_EQ(AddWatchFolder(*lib.access, L"D:\\Watch\\Me\\"), 0);
  EXPECT_EQ(Count(flags) & 0x10000, 0x10000);

  ASSERT_EQ(RemoveWatchFolder(*lib.access, L"D:\\Watch\\Me\\"), 0) << LastError();
  EXPECT_EQ(Count(flags) & 0x10000, 0);
  got = CollectMessages(window, [](const std::vector<MSG>& m) { return HasKind(m, 1600, 0); });
  EXPECT_TRUE(HasKind(got, 1600, 0));
  // A path that maps to no drive fails as the directory object does.
  EXPECT_NE(AddWatchFolder(*lib.access, L"W:\\Nowhere\\"), 0);
  sink.reset();
  DestroyWindow(window);
}
