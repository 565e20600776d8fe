// The file-view core over a library in a private Firebird server: the items
// are read from the rows and follow inserts, changes and deletions made
// through another attachment; isql-fb, an independent client, gives the rows
// the items are checked against.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/ColumnIds.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "database/testing/ServerFixture.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/Windows.h"
#include "views/core/FVCore.h"
#include "views/core/OVDBChangeListenerAccu.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"

namespace {

using namespace ovdba;
using views_test::FakeView;
using views_test::PumpUntil;

// UTF-8, the character set isql-fb is started with, so the two sides can be compared byte for
// byte.
std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// The core of the test: reads every row of the library through its own
// attachment (on the core's worker).
class LibraryCore : public CFVCore {
 public:
  // Keeps the pointer without taking a reference; the owner of the access must keep it until this
  // core is gone.
  explicit LibraryCore(CDBAccess* access) : m_access(access) {}
  // The worker runs the overrides below, which use m_access, m_lookup and lastError. It has to
  // stop here, because by the time the base destructor runs those members no longer exist.
  ~LibraryCore() override { StopWorker(); }

  // Written on the worker and read by the test, which must therefore wait until the core is idle
  // before it looks.
  std::string lastError;

 protected:
  // The first fill: each row becomes an item that is entered in m_lookup, where later updates find
  // it by file id.
  void LoadItems(CFTFVSortingState*) override {
    ReadRows([this](IOVDBDataSet* row, int id, std::uint64_t) {
      auto* item = new CFVFileItem();
      // FillItem refuses rows that do not belong in the list, such as the fixture's setup.exe. The
      // item was never handed on, so it is released here.
      if (!FillItem(item, row)) {
        item->Release();
        return;
      }
      m_lookup[id] = item;
      IndexItem(item);
    });
  }
  // Reads the whole library again and sorts the rows into three cases: a known id with a recent
  // stamp is updated, an unknown id is added, and an item whose id no longer turns up is removed.
  // Deleted rows leave no stamp behind, so only the full read can find them. Returns 1 if an
  // update moved an item.
  int CollectChanges(CFVChangeMap& map, CUpdateJob* job) override {
    const CFTFVFilterMask mask = BuildFilterMask(-1);
    // Counted in units of 100 nanoseconds, 10,000,000 to a second, and cut to the whole second for
    // the comparison. With since at 257,000,000 the limit is 250,000,000: a row stamped
    // 250,000,000 is read again, one stamped 240,000,000 is passed over.
    const std::uint64_t since = Number(job->m_since);
    std::set<int> present;
    bool moved = false;
    bool removed = false;
    int added = 0;
    ReadRows([&](IOVDBDataSet* row, int id, std::uint64_t written) {
      // Must come before the stamp check. Otherwise each unchanged row would be missing from the
      // set and its item removed below.
      present.insert(id);
      // The rows' stamps arrive in whole seconds: a change in the second of
      // the last update is read again (and applied as an unchanged update).
      if (written < since - since % 10000000u) return;
      SYSTEMTIME time{};
      row->GetLastDBWriteTime(time);
      // Only rows that pass the stamp check report their time to the job.
      job->NoteChangeTime(time);
      auto* fresh = new CFVFileItem();
      if (!FillItem(fresh, row)) {
        fresh->Release();
        return;
      }
      auto found = m_lookup.find(id);
      if (found != m_lookup.end()) {
        // UpdateItem stands before the ||, so it runs for each row. The other way round, the first
        // moved item would keep all later ones from being updated.
        moved = UpdateItem(fresh, found->second, mask, map) || moved;
        m_lookup[id] = found->second;
      } else {
        AddItem(fresh, mask, map);
        m_lookup[id] = fresh;
        ++added;
      }
    });
    // erase returns the next entry, so the iterator is advanced by hand only for entries that
    // stay. RemoveItem comes first because it needs the pointer the entry holds.
    for (auto i = m_lookup.begin(); i != m_lookup.end();) {
      if (present.count(i->first) != 0) {
        ++i;
        continue;
      }
      RemoveItem(i->second, mask, map);
      removed = true;
      i = m_lookup.erase(i);
    }
    // Called once after all three cases are through, since it needs the totals of the whole pass.
    FinishChanges(map, job, moved, removed, added);
    return moved ? 1 : 0;
  }

 private:
  // Joins the two halves of the file time into one number, so that times can be compared and cut
  // to seconds with plain arithmetic.
  static std::uint64_t Number(const SYSTEMTIME& time) {
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
  }
  // Shared by the first fill and the updates. It calls take on the calling thread, once per row,
  // with the file id and the write stamp; the row is only lent for the length of that call.
  template <class F>
  void ReadRows(F&& take) {
    TOVDBPtr<CRead> read(new CRead(m_access, nullptr));
    std::bitset<83> fields;
    GetQueryFields(fields);
    TOVDBColumnsOfInterest columns;
    // The two bit sets have their own sizes, so the loop stops at the smaller one.
    for (size_t i = 0; i < fields.size() && i < columns.size(); ++i)
      if (fields.test(i)) columns.set(i);
    // Asked for whatever GetQueryFields chose, because the id is the key of m_lookup.
    columns.set(ovdbciFileID);
    // If a column is refused, the query is not run. Either failure leaves its text in lastError,
    // which the tests check after waiting.
    if (read->AddColumnOfInterest(columns, FALSE) != 0 || read->Execute(0) != 0) {
      lastError = Narrow(static_cast<const wchar_t*>(m_access->GetLastErrorText()));
      return;
    }
    for (;;) {
      // Declared inside the loop, so each row is let go before the next one is fetched.
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0) break;
      int id = 0;
      row->GetFileID(id);
      SYSTEMTIME written{};
      // A row without a readable write time gets stamp 0 and so counts as older than any real
      // update time.
      const std::uint64_t stamp = row->GetLastDBWriteTime(written) >= 0 ? Number(written) : 0;
      take(row.Get(), id, stamp);
    }
  }
  CDBAccess* m_access;
  // Plain pointers to the core's items by file id, kept from the first fill on and brought up to
  // date by each update.
  std::map<int, CFVFileItem*> m_lookup;
};

// Each test gets a new database with two media files and one program file, and a core that has
// already read it and sorted it by title.
class FVCoreLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    InstallDBDesign();
    db = sonvera::dbtest::NewDatabase("views");
    CDBDesign design;
    // Has to run before the inserts, which need the tables it sets up.
    design.VerifyDBObjects(db);
    // Rows come before the rows that refer to them: volume, then directory, then files. File name
    // 4, help.mp3, belongs to no file yet; tests insert file 4 for it later.
    for (const char* sql : {
             "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
             "VALUES (1, 'Disk', 1234, 'NTFS', 1, 'D:\\')",
             "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (1, "
             "'\\Musik\\', 1, 1)",
             "INSERT INTO T_Artist (C_ArtistID, C_Artist) VALUES (1, 'Beatles')",
             "INSERT INTO T_Artist (C_ArtistID, C_Artist) VALUES (2, 'Abba')",
             "INSERT INTO T_Genre (C_GenreID, C_Genre) VALUES (1, 'Rock')",
             "INSERT INTO T_Genre (C_GenreID, C_Genre) VALUES (2, 'Pop')",
             "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (1, 'yesterday.mp3')",
             "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (2, 'queen.mp3')",
             "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (3, 'setup.exe')",
             "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (4, 'help.mp3')",
             "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
             "C_FileFlags, C_Title, C_RefArtistID, C_RefGenreID, C_Filesize, C_UserRating) "
             "VALUES (1, 1, 1, 1, 3, 0, 'Yesterday', 1, 1, 1000, 4)",
             "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
             "C_FileFlags, C_Title, C_RefArtistID, C_RefGenreID, C_Filesize) "
             "VALUES (2, 2, 1, 1, 0, 0, 'Dancing Queen', 2, 2, 2000)",
             "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
             "C_FileFlags, C_Title) VALUES (3, 3, 1, 1, 0, 0, 'Not media')",
         })
      sonvera::dbtest::Execute(db, sql);
    access = new CDBAccess(nullptr);
    // This reference is the fixture's own and is given back in TearDown.
    access->AddRef();
    // The core reads through a second attachment, apart from db, so it sees other clients' changes
    // only once they are committed.
    access->SetDatabase(sonvera::dbtest::OtherAttachment(db));
    core.reset(new LibraryCore(access));
    core->AttachContentView(&view);
    // Column 1 is the title, forward, the same order the isql-fb query asks for.
    core->SetSortColumn(1, false);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(core->lastError.empty()) << core->lastError;
  }
  void TearDown() override {
    // The core goes first because its worker reads through access. The null check matters when
    // SetUp stopped before access was made, since TearDown runs even then.
    core.reset();
    views_test::PumpPending();
    if (access != nullptr) access->Release();
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }, 30000); }

  // What isql-fb reads: "id|title|artist|genre|playcount" of every media file.
  std::vector<std::string> RowsByIsql() {
    auto& server = sonvera::dbtest::Server();
    // Joining text with NULL gives NULL in SQL, so without COALESCE a file with no artist or genre
    // would lose its whole line. The .exe condition leaves out the row that FillItem refuses.
    const std::string query =
        "SET HEADING OFF;\n"
        "SELECT F.C_FileID || '|' || F.C_Title || '|' || COALESCE(A.C_Artist, '') || '|' || "
        "COALESCE(G.C_Genre, '') || '|' || F.C_UsageCounter FROM T_Files F "
        "JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
        "LEFT JOIN T_Artist A ON A.C_ArtistID = F.C_RefArtistID "
        "LEFT JOIN T_Genre G ON G.C_GenreID = F.C_RefGenreID "
        "WHERE N.C_Filename NOT LIKE '%.exe' ORDER BY F.C_Title;\nQUIT;\n";
    const sonvera::testing::ToolResult run =
        sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + db->DatabaseName()},
                                  query, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
    // Not fatal: a failed run reports the tool's error text here, and the comparison in the test
    // then fails as well.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    std::string line;
    // The tool pads its output, so "  2|Dancing Queen|Abba|Pop|0  " is cut to the part from 2 to
    // 0. Lines with nothing but spaces are dropped.
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      size_t start = line.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      rows.push_back(line.substr(start));
    }
    return rows;
  }
  // The same from the list, in list order (sorted by title).
  std::vector<std::string> RowsOfTheList() {
    std::vector<std::string> rows;
    for (CFTFVItem* row : view.rows) {
      // The cast holds because LibraryCore makes no other kind of item.
      auto* item = static_cast<CFVFileItem*>(row);
      int id = 0;
      item->GetId(id);
      // A missing artist or genre becomes an empty field, just as COALESCE makes it in the query.
      auto text = [](const TFTFVString* t) { return t != nullptr ? Narrow(t->GetText()) : std::string(); };
      rows.push_back(std::to_string(id) + "|" + Narrow(item->GetName()) + "|" + text(item->GetArtist()) + "|" +
                     text(item->GetGenre()) + "|" + std::to_string(item->GetPlayCount()));
    }
    return rows;
  }
  void Update() {
    core->RequestUpdate();
    // Both conditions are needed: while the throttle timer still holds the request back, the core
    // can be idle without having read anything.
    ASSERT_TRUE(PumpUntil([&] { return core->GetThrottleTimer() == 0 && core->IsIdle(); }, 30000));
    // A failed assertion leaves only this helper, not the test that called it; the test goes on
    // and its own checks follow.
    ASSERT_TRUE(core->lastError.empty()) << core->lastError;
  }

  IBPP::Database db;
  CDBAccess* access = nullptr;
  std::unique_ptr<LibraryCore> core;
  // Declared last and so destroyed first, which is why TearDown must have ended the core attached
  // to it by then.
  FakeView view;
};

TEST_F(FVCoreLibraryTest, ItemsFollowTheLibraryRowsAsIsqlReadsThem) {
  // The literal rows come first, so the comparison after it cannot pass just because both sides
  // are empty.
  ASSERT_EQ(RowsByIsql(), (std::vector<std::string>{"2|Dancing Queen|Abba|Pop|0", "1|Yesterday|Beatles|Rock|3"}));
  EXPECT_EQ(RowsOfTheList(), RowsByIsql());
  // Second in title order, after "Dancing Queen", so this is file 1, "Yesterday".
  auto* first = static_cast<CFVFileItem*>(view.rows[1]);
  BYTE rating = 0;
  EXPECT_TRUE(first->GetRating(rating));
  EXPECT_EQ(rating, 4);
  std::uint64_t size = 0;
  EXPECT_TRUE(first->GetFileSize(size));
  EXPECT_EQ(size, 1000u);
  ASSERT_NE(first->GetVolume(), nullptr);
  EXPECT_EQ(first->GetVolume()->GetId(), 1);

  // Another attachment inserts, changes and deletes.
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  // Uses file name 4 from the fixture. By title the new row lands between the two others, so the
  // update has to place it and not just append it.
  sonvera::dbtest::Execute(other,
                           "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                           "C_UsageCounter, C_FileFlags, C_Title, C_RefArtistID, C_RefGenreID) "
                           "VALUES (4, 4, 1, 1, 1, 0, 'Help', 1, 1)");
  Update();
  EXPECT_EQ(RowsOfTheList(), RowsByIsql());
  // Four files are in the table now, but setup.exe still stays out.
  EXPECT_EQ(view.rows.size(), 3u);

  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_UsageCounter = 9 WHERE C_FileID = 2");
  // The new title also changes the place: "Yesterday" was last, "Abbey" becomes first. The play
  // count change before it leaves its row where its title puts it.
  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_Title = 'Abbey' WHERE C_FileID = 1");
  const int replacements = view.replacements;
  Update();
  // At least two, not exactly two: rows stamped in the second of the last update are read again
  // and may be replaced without having changed.
  EXPECT_GE(view.replacements, replacements + 2);
  EXPECT_EQ(RowsOfTheList(), RowsByIsql());

  sonvera::dbtest::Execute(other, "DELETE FROM T_Files WHERE C_FileID = 2");
  Update();
  EXPECT_EQ(RowsOfTheList(), RowsByIsql());
  // Spelled out once more, because comparing the two readers alone would not show that the right
  // row went.
  EXPECT_EQ(RowsOfTheList(), (std::vector<std::string>{"1|Abbey|Beatles|Rock|3", "4|Help|Beatles|Rock|1"}));
  other->Disconnect();
}

TEST_F(FVCoreLibraryTest, FileFlagsAndTheFolderTypeReachTheItemsFlagBytes) {
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  // Directory type 3 has bits 0 and 1 set, while the fixture's directory has type 1, bit 0 only.
  // For file 5 the flags add up as 1048576 + 131072 = 1179648.
  for (const char* sql : {
           "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (2, "
           "'\\Videos\\', 1, 3)",
           "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (5, 'cut.mp3')",
           "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (6, 'holiday')",
           "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
           "C_FileFlags, C_Title) VALUES (5, 5, 1, 1, 0, 1179648, 'Cut')",  // 0x100000 | 0x20000
           "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
           "C_FileFlags, C_Title) VALUES (6, 6, 2, 1, 0, 0, 'Holiday')",
       })
    sonvera::dbtest::Execute(other, sql);
  Update();
  std::map<std::wstring, CFVFileItem*> byName;
  for (CFTFVItem* row : view.rows) byName[static_cast<CFVFileItem*>(row)->GetName()] = static_cast<CFVFileItem*>(row);
  // Checked before the lookups below, because operator[] would add a null pointer for a missing
  // name and the next line would use it.
  ASSERT_EQ(byName.count(L"Cut"), 1u);
  ASSERT_EQ(byName.count(L"Holiday"), 1u);
  CFVFileItem* cut = byName[L"Cut"];
  // One number in the table is spread over two bytes of the item: 0x100000 turns up in the second
  // flag byte, 0x20000 in the third.
  EXPECT_NE(cut->GetFlags2() & CFVFileItem::eHasRegions, 0);
  EXPECT_NE(cut->GetFlags3() & CFVFileItem::eFileFlag20000, 0);
  EXPECT_EQ(cut->GetFlags2() & CFVFileItem::eIsFolder, 0);
  // The file name "holiday" has no extension, yet the row is listed, and its folder flag comes
  // from the directory it refers to.
  CFVFileItem* folder = byName[L"Holiday"];
  EXPECT_EQ(folder->GetFlags2() & CFVFileItem::eHasRegions, 0);
  EXPECT_NE(folder->GetFlags2() & CFVFileItem::eIsFolder, 0);  // directory type bit 1
  EXPECT_NE(byName[L"Yesterday"]->GetFlags2() & CFVFileItem::eHasAdded, 0);
  EXPECT_EQ(byName[L"Yesterday"]->GetFlags2() & CFVFileItem::eIsFolder, 0);
  // A folder's path has no trailing separator.
  const std::wstring path(static_cast<const wchar_t*>(folder->GetPathText()));
  // The table holds '\Videos\'. The last six characters are "Videos" only if the closing separator
  // was taken off; otherwise they would be "ideos\".
  EXPECT_EQ(path.substr(path.size() - 6), L"Videos");
  other->Disconnect();
}

// Only counts; it does not ask the core for an update, so the test does that itself after each
// notice.
struct ChangeCounter : IOVDBChangeListener {
  void OnDatabaseChanged() override { ++changes; }
  int changes = 0;
};

TEST_F(FVCoreLibraryTest, TheChangeRelayTellsItsListenersOfWritesFromAnotherAttachment) {
  // The relay gets an attachment of its own, apart from the one the core reads through and the one
  // that writes.
  auto* watcher = new CDBAccess(nullptr);
  watcher->AddRef();
  watcher->SetDatabase(sonvera::dbtest::OtherAttachment(db));
  TOVDBPtr<COVDBChangeListenerAccu> relay(new COVDBChangeListenerAccu(watcher));
  ASSERT_TRUE(relay->IsWatching()) << Narrow(static_cast<const wchar_t*>(relay->GetLastError()));
  ChangeCounter counter;
  relay->AddListener(&counter);
  auto dispatchUntilChanged = [&](int before) {
    // Each turn of the wait also hands out the watcher's pending database events. The test is for
    // more than before, not for one more, because a single write may bring several notices.
    return PumpUntil(
        [&] {
          watcher->GetDatabase()->DispatchEvents();
          return counter.changes > before;
        },
        30000);
  };

  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  sonvera::dbtest::Execute(other,
                           "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                           "C_UsageCounter, C_FileFlags, C_Title, C_RefArtistID, C_RefGenreID) "
                           "VALUES (4, 4, 1, 1, 1, 0, 'Help', 1, 1)");
  ASSERT_TRUE(dispatchUntilChanged(0));
  Update();
  EXPECT_EQ(RowsOfTheList(), RowsByIsql());
  EXPECT_EQ(view.rows.size(), 3u);

  // Taken before the delete, so a notice of the delete is counted however early it arrives.
  const int before = counter.changes;
  sonvera::dbtest::Execute(other, "DELETE FROM T_Files WHERE C_FileID = 1");
  ASSERT_TRUE(dispatchUntilChanged(before));
  Update();
  EXPECT_EQ(RowsOfTheList(), RowsByIsql());
  EXPECT_EQ(view.rows.size(), 2u);

  // The counter is a local and must be off the relay's list before it ends. The relay works on
  // watcher, so it is stopped and let go before watcher is released.
  relay->RemoveListener(&counter);
  relay->StopWatching();
  EXPECT_FALSE(relay->IsWatching());
  relay.Clear();
  other->Disconnect();
  watcher->Release();
}

}  // namespace
