// Grouped views against the private server: group rows and their sums
// follow inserts and updates made on another thread's attachment, the view
// and its triggers go with the last reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBEvent.h"
#include "database/DBView.h"
#include "database/tests/EventsTestSupport.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::eventstest;

namespace {

// Records each event in the order it is delivered, so a test can ask whether a kind arrived and
// which query it came with.
class CRecorder : public TOVDBRefCounted<IOVDBEventCallback> {
 public:
  void OnEvent(int kind, IOVDBRead* query) override { calls.emplace_back(kind, query); }
  bool Has(int kind) const {
    return std::any_of(calls.begin(), calls.end(), [kind](const auto& c) { return c.first == kind; });
  }
  // The query is kept as a bare pointer without a reference of its own. The recorder therefore
  // doesn't keep a view alive, and the pointer is good only for comparing identity once the view
  // may be gone.
  std::vector<std::pair<int, IOVDBRead*>> calls;
};

// Each column id is itself the position that gets set, so the order of the ids in the list doesn't
// matter.
TOVDBColumnsOfInterest Columns(std::initializer_list<int> ids) {
  TOVDBColumnsOfInterest set;
  for (int id : ids) set.set(static_cast<size_t>(id));
  return set;
}

// Extension -> total size, by reading the view.
std::map<std::string, int64_t> Groups(IOVDBRead* view) {
  std::map<std::string, int64_t> groups;
  // Executes anew on each call, so it also works after a Count, which leaves nothing to fetch.
  HRESULT r = view->Execute(0);
  EXPECT_EQ(r, 0) << std::hex << r << " " << LastError();
  for (;;) {
    // Declared inside the loop so that each Fetch gets an empty pointer and the previous row is
    // released first.
    TOVDBPtr<IOVDBDataSet> row;
    r = view->Fetch(&row);
    if (r != 0) break;
    CString extension;
    // If GetFilesize fails without writing, -1 shows up in the map instead of a plausible sum.
    LONGLONG size = -1;
    EXPECT_EQ(row->GetExtension(extension), 0);
    EXPECT_EQ(row->GetFilesize(size), 0);
    // Two rows with the same extension would fall together here and the last would win, so the map
    // alone doesn't prove that groups are unique; the tests compare Count as well.
    groups[sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(extension))] = size;
  }
  // Tells the regular end of the rows from a fetch that failed midway, which would otherwise look
  // like a shorter result.
  EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
  return groups;
}

TOVDBPtr<IOVDBRead> GroupedView(IOVDBCondition* condition) {
  IOVDBRead* raw = nullptr;
  EXPECT_EQ(CEnhancedGroupedView::Construct(Library::Get().access, condition, &raw), 0);
  // Attach takes over the reference that Construct handed out. An extra one would keep the view
  // object, and with it the database view, alive after the test's Clear.
  TOVDBPtr<IOVDBRead> view;
  view.Attach(raw);
  return view;
}

}  // namespace

TEST(DbGroupedView, GroupsFollowInsertsAndUpdates) {
  // Must match the literal 30 in the insert below. The condition on this folder keeps files of
  // other tests out of the sums.
  const int dir = 30;
  Exec("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (30, "
       "'\\Musik\\Grouped\\', 1, 1)");
  const int a = NextFileId(), b = NextFileId(), c = NextFileId(), d = NextFileId(), e = NextFileId();
  // Two mp3 files of 100 and 200 and one wav of 50 give two groups: mp3 with 300, wav with 50.
  for (const auto& file : {InsertFile(a, dir, "ga.mp3", "A", 0, 100), InsertFile(b, dir, "gb.mp3", "B", 0, 200),
                           InsertFile(c, dir, "gc.wav", "C", 0, 50)})
    for (const std::string& sql : file) Exec(sql);
  TOVDBPtr<CColumnCnd> inFolder(new CColumnCnd);
  const LONG folder = dir;
  inFolder->Set(ovdbciRefDirectoryID, &folder, ovdbcmpEqual);

  TOVDBPtr<IOVDBRead> view = GroupedView(inFolder.Get());
  ASSERT_EQ(view->AddColumnOfInterest(Columns({ovdbciExtension, ovdbciFilesize}), TRUE), 0);
  // Counting creates the view.
  DWORD count = 0;
  ASSERT_EQ(view->Count(count), 0) << LastError();
  EXPECT_EQ(count, 2u);
  // Copied into a string of its own because it is still needed for the catalog checks after the
  // view object is released.
  const std::string name =
      sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(dynamic_cast<CDBView*>(view.Get())->GetViewName()));
  ASSERT_EQ(name.rfind("DYN_VIEW_", 0), 0u) << name;
  EXPECT_EQ(RelationsStartingWith(name), 1);
  EXPECT_EQ(Groups(view), (std::map<std::string, int64_t>{{"mp3", 300}, {"wav", 50}}));
  // The file count of a group, read independently.
  EXPECT_EQ(Count("SELECT C_Count FROM " + name +
                  " WHERE C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension='mp3')"),
            2);

  TOVDBPtr<CRecorder> recorder(new CRecorder);
  ASSERT_EQ(view->WatchEvent(ovdbevtAll, recorder.Get()), 0) << LastError();
  EXPECT_EQ(TriggersStartingWith(name + "_"), 3);
  // The flac file opens a third group with sum 7. The wav group holds only file c, so changing its
  // size from 50 to 60 moves the group's sum to 60, while mp3 stays at 300.
  std::vector<std::string> changes = InsertFile(d, dir, "gd.flac", "D", 0, 7);
  changes.push_back("UPDATE T_Files SET C_Filesize=60 WHERE C_FileID=" + std::to_string(c));
  OnOtherThread(changes);
  // Waits for both kinds, without assuming which is delivered first.
  EXPECT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtInsert) && recorder->Has(ovdbevtUpdate); }));
  EXPECT_EQ(recorder->calls.front().second, view.Get());
  EXPECT_EQ(Groups(view), (std::map<std::string, int64_t>{{"flac", 7}, {"mp3", 300}, {"wav", 60}}));
  ASSERT_EQ(view->Count(count), 0);
  EXPECT_EQ(count, 3u);
  // After a count a fetch needs a new execution.
  TOVDBPtr<IOVDBDataSet> row;
  EXPECT_EQ(view->Fetch(&row), OVDB_E_NO_MORE_ROWS);

  // A scanner's stamp (media time and flags, no group change) posts no
  // update; a later insert shows that nothing was pending.
  recorder->calls.clear();
  // The stamp has to run before the insert, or the insert's event would prove nothing about it.
  // The new file joins the existing mp3 group, so an insert event is expected without a new group,
  // and no update event may come with it.
  OnOtherThread(Join({"UPDATE T_Files SET C_MediaCreationTm=201001010000000000, C_FileFlags=4 WHERE C_FileID=" +
                      std::to_string(a)},
                     InsertFile(e, dir, "ge.mp3", "E", 0, 1)));
  EXPECT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtInsert); }));
  EXPECT_FALSE(recorder->Has(ovdbevtUpdate));

  view.Clear();
  EXPECT_EQ(RelationsStartingWith(name), 0);
  EXPECT_EQ(TriggersStartingWith(name + "_"), 0);
  // Only the test's own reference is left, so the released view has let go of its callback.
  EXPECT_EQ(recorder->GetRefCount(), 1);
}

TEST(DbGroupedView, TakenNamesAreSkippedAndNamesHaveFourDigits) {
  // A file of its own, whichever tests ran before.
  Exec("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (31, "
       "'\\Musik\\Named\\', 1, 1)");
  for (const std::string& sql : InsertFile(NextFileId(), 31, "named.mp3", "N", 0, 10)) Exec(sql);
  Exec("CREATE VIEW DYN_VIEW_0077 (X) AS SELECT 1 FROM RDB$DATABASE");
  TOVDBPtr<IOVDBRead> view = GroupedView(nullptr);
  ASSERT_EQ(view->AddColumnOfInterest(Columns({ovdbciGenre}), FALSE), 0);
  auto* dbView = dynamic_cast<CDBView*>(view.Get());
  // Has to precede the Count that creates the view. Numbering starts at 77, DYN_VIEW_0077 is taken
  // by the view made above, so the next name is DYN_VIEW_0078, padded to four digits.
  dbView->SetNextViewNumber(77);
  DWORD count = 0;
  ASSERT_EQ(view->Count(count), 0) << LastError();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dbView->GetViewName())), L"DYN_VIEW_0078");
  // Every file has a genre (the default one at least): one group or more.
  EXPECT_GE(count, 1u);
  view.Clear();
  EXPECT_EQ(RelationsStartingWith("DYN_VIEW_0078"), 0);
  Exec("DROP VIEW DYN_VIEW_0077");
}

TEST(DbGroupedView, EveryGroupingExecutesAndReadsItsRows) {
  const struct {
    const char* name;
    // The lists' backing arrays live as long as the cases array, because they are initialized
    // within its own braces.
    std::initializer_list<int> columns;
  } cases[] = {
      {"album", {ovdbciAlbum, ovdbciFilesize}},
      {"artist", {ovdbciArtist, ovdbciCreationTime}},
      {"genre", {ovdbciGenre, ovdbciLastWriteTime}},
      {"folder", {ovdbciDirectory}},
      {"extension", {ovdbciExtension}},
      {"instrument", {ovdbciSPInstr}},
      {"instrument group", {ovdbciSPInstrGroup}},
      {"style", {ovdbciSPStyle}},
      {"style group", {ovdbciSPStyleGroup}},
      {"year", {ovdbciYear}},
      {"artist and year", {ovdbciArtist, ovdbciYear}},
  };
  // At least one file, so that every grouping over T_Files has a row.
  for (const std::string& sql : InsertFile(NextFileId(), kDirRock, "every.mp3", "Every", 0, 5)) Exec(sql);
  for (const auto& c : cases) {
    TOVDBPtr<IOVDBRead> view = GroupedView(nullptr);
    ASSERT_EQ(view->AddColumnOfInterest(Columns(c.columns), FALSE), 0) << c.name;
    HRESULT r = view->Execute(0);
    ASSERT_EQ(r, 0) << c.name << " " << std::hex << r << " " << LastError();
    int rows = 0;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      r = view->Fetch(&row);
      if (r != 0) break;
      ++rows;
    }
    EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS) << c.name;
    DWORD count = 0;
    // Comes after the fetch loop, since counting ends the current result. It must agree with the
    // number of rows actually fetched.
    ASSERT_EQ(view->Count(count), 0) << c.name << " " << LastError();
    EXPECT_EQ(count, static_cast<DWORD>(rows)) << c.name;
    // Instruments and styles are read from their own tables, which are empty here.
    const bool ownTable = std::string(c.name).find("instrument") != std::string::npos ||
                          std::string(c.name).find("style") != std::string::npos;
    // The test goes by the case's label: "instrument group" and "style group" match too, so
    // renaming a label can change what is expected here.
    if (!ownTable) {
      EXPECT_GE(rows, 1) << c.name;
    }
    // Read before Clear, which releases the object that holds the name.
    const std::string name =
        sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(dynamic_cast<CDBView*>(view.Get())->GetViewName()));
    view.Clear();
    EXPECT_EQ(RelationsStartingWith(name), 0) << c.name;
  }
}
