// Favourite-song entries and the deleted-files list against the private
// server.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "database/Condition.h"
#include "database/DeletedFiles.h"
#include "database/FavouriteSongEntry.h"
#include "database/Read.h"
#include "database/tests/EventsTestSupport.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::eventstest;

namespace {

std::string Narrow(const CString& text) { return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(text)); }

// The first row of a query over one file with the favourite columns.
struct CFavouriteRow {
  // Declared before row, so that the row is released first when the struct goes away.
  TOVDBPtr<CRead> read;
  TOVDBPtr<IOVDBDataSet> row;
};

CFavouriteRow FavouriteRowOf(int file) {
  CFavouriteRow result;
  TOVDBPtr<CColumnCnd> byId(new CColumnCnd);
  const LONG id = file;
  byId->Set(ovdbciFileID, &id, ovdbcmpEqual);
  result.read = new CRead(Library::Get().access, byId.Get());
  TOVDBColumnsOfInterest columns;
  for (int c : {ovdbciFileID, ovdbciFaveFlags, ovdbciFaveRefTitle, ovdbciFaveArtist, ovdbciFaveSetTime})
    columns.set(static_cast<size_t>(c));
  // Fatal assertions need a function returning void, so failures here are recorded and the
  // possibly empty row is returned. Callers therefore assert row.row before using it.
  EXPECT_EQ(result.read->AddColumnOfInterest(columns, FALSE), 0);
  EXPECT_EQ(result.read->Execute(0), 0) << LastError();
  EXPECT_EQ(result.read->Fetch(&result.row), 0) << LastError();
  return result;
}

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  // Zero initialization leaves the day of the week and the milliseconds at 0, as no parameter sets
  // them.
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

}  // namespace

TEST(DbFavourite, UrlOnlyEntryKeepsItsTextsIntact) {
  Library& lib = Library::Get();
  ASSERT_EQ(AddFavouriteSongEntry(*lib.access, nullptr, nullptr, L"http://radio/x?id='1'&b=\"2\"", nullptr,
                                  L"It's mine", 8),
            0)
      << LastError();
  // The call above takes the URL with plain apostrophes, while this literal has to double them.
  // The row is found only if the stored text has single ones, so id='1' must have gone through
  // unchanged.
  const std::string where = " FROM T_FavouriteSongs WHERE C_FaveURL='http://radio/x?id=''1''&b=\"2\"'";
  EXPECT_EQ(Scalar("SELECT C_FaveRefTitle" + where), "It's mine");
  EXPECT_EQ(Scalar("SELECT C_FaveFlags" + where), "8");
  // The title check has already found the row, so nullopt means a NULL column here: neither a file
  // nor an artist was passed.
  EXPECT_EQ(Scalar("SELECT C_FaveRefFileID" + where), std::nullopt);
  EXPECT_EQ(Scalar("SELECT C_FaveRefArtistID" + where), std::nullopt);
  EXPECT_NE(Scalar("SELECT C_FaveSetTime" + where), std::nullopt);
  // The database is shared by the tests of this program, so the row is taken out again.
  Exec("DELETE" + where);
}

TEST(DbFavourite, EntryOfARowReadsChangesAndRemovesItself) {
  Library& lib = Library::Get();
  const int file = NextFileId();
  for (const std::string& sql : InsertFile(file, kDirRock, "fave.mp3", "T", 0, 1)) Exec(sql);
  ASSERT_EQ(AddFavouriteSongEntry(*lib.access, &file, nullptr, nullptr, L"Fave Artist", L"Fave Title", 8), 0)
      << LastError();
  const std::string where = " FROM T_FavouriteSongs WHERE C_FaveRefFileID=" + std::to_string(file);
  {
    // The block lets go of the entry, the row and the query before the stored time is changed by
    // SQL below; the second block then reads the row anew.
    CFavouriteRow row = FavouriteRowOf(file);
    ASSERT_TRUE(row.row);
    IOVDBFavouriteSongEntry* raw = nullptr;
    ASSERT_EQ(row.row->GetFavouriteSongEntry(&raw), 0);
    TOVDBPtr<IOVDBFavouriteSongEntry> entry;
    // The entry arrives with a reference of its own, which Attach takes over; the smart pointer
    // gives it back at the end of the block.
    entry.Attach(raw);
    int id = 0;
    EXPECT_EQ(entry->GetFileID(id), 0);
    EXPECT_EQ(id, file);
    DWORD flags = 0;
    EXPECT_EQ(entry->GetFlags(flags), 0);
    EXPECT_EQ(flags, 8u);
    CString text;
    EXPECT_EQ(entry->GetTitle(text), 0);
    EXPECT_EQ(Narrow(text), "Fave Title");
    EXPECT_EQ(entry->GetArtist(text), 0);
    EXPECT_EQ(Narrow(text), "Fave Artist");
    SYSTEMTIME set{};
    EXPECT_EQ(entry->GetSetTime(set), 0);
    EXPECT_GE(set.wYear, 2020);
    for (int argument : {0, 1, -5}) EXPECT_EQ(entry->Reserved(argument), OVDB_E_NOTIMPL);

    ASSERT_EQ(entry->SetFlags(9), 0) << LastError();
    // Read back by a separate query, which shows that SetFlags wrote to the table and not just to
    // the entry object.
    EXPECT_EQ(Scalar("SELECT C_FaveFlags" + where), "9");
  }
  // A time before 6 June 2009 is given back as stored.
  Exec("UPDATE T_FavouriteSongs SET C_FaveSetTime='2009-06-05 12:34:56' WHERE C_FaveRefFileID=" +
       std::to_string(file));
  {
    CFavouriteRow row = FavouriteRowOf(file);
    ASSERT_TRUE(row.row);
    TOVDBPtr<IOVDBFavouriteSongEntry> entry;
    ASSERT_EQ(row.row->GetFavouriteSongEntry(&entry), 0);
    SYSTEMTIME set{};
    ASSERT_EQ(entry->GetSetTime(set), 0);
    // The stored text is one day before the date named above. Comparing each part catches a shift
    // by whole hours, which would show in wHour as something other than 12.
    EXPECT_EQ(set.wYear, 2009);
    EXPECT_EQ(set.wMonth, 6);
    EXPECT_EQ(set.wDay, 5);
    EXPECT_EQ(set.wHour, 12);
    EXPECT_EQ(set.wMinute, 34);
    EXPECT_EQ(set.wSecond, 56);
    ASSERT_EQ(entry->RemoveEntry(), 0) << LastError();
  }
  EXPECT_EQ(Count("SELECT COUNT(*)" + where), 0);
  // A row without favourite has no entry.
  CFavouriteRow none = FavouriteRowOf(file);
  ASSERT_TRUE(none.row);
  // A non-null start value shows that the failing call itself clears the pointer, so a caller
  // cannot mistake leftovers for an entry.
  IOVDBFavouriteSongEntry* nothing = reinterpret_cast<IOVDBFavouriteSongEntry*>(1);
  EXPECT_NE(none.row->GetFavouriteSongEntry(&nothing), 0);
  EXPECT_EQ(nothing, nullptr);
}

TEST(DbDeletedFiles, SinceQueryStillInLibraryAndSnapshot) {
  Library& lib = Library::Get();
  // These two rows lie one second either side of the bound used below: 11:59:59 must be left out
  // and 12:00:00 kept, so the bound is inclusive. No file has these identifiers.
  Exec("INSERT INTO T_DeletedFiles (C_RefFileID, C_DBDeleteTime) VALUES (900001, '2010-03-01 11:59:59')");
  Exec("INSERT INTO T_DeletedFiles (C_RefFileID, C_DBDeleteTime) VALUES (900002, '2010-03-01 12:00:00')");
  const int gone = NextFileId(), back = NextFileId(), later = NextFileId();
  for (int id : {gone, back, later})
    for (const std::string& sql : InsertFile(id, kDirPop, "del" + std::to_string(id) + ".mp3", "", 0, 1)) Exec(sql);
  // No row is written to T_DeletedFiles for these files by hand; the deletion itself has to leave
  // the record that the list finds later.
  Exec("DELETE FROM T_Files WHERE C_FileID IN (" + std::to_string(gone) + "," + std::to_string(back) + ")");
  // The same file is scanned again.
  Exec(InsertFile(back, kDirPop, "", "", 0, 1)[1]);

  IOVDBDeletedFiles* raw = nullptr;
  ASSERT_EQ(CDeletedFiles::Construct(*lib.access, &raw), 0) << LastError();
  TOVDBPtr<IOVDBDeletedFiles> list;
  list.Attach(raw);
  int fileId = 0;
  // Fetching before Execute has its own error code. The time and the library flag are optional
  // outputs and may be null.
  EXPECT_EQ(list->Fetch(fileId, nullptr, nullptr), OVDB_E_NOT_EXECUTED);
  // Deleted after the list was made: not in its snapshot.
  Exec("DELETE FROM T_Files WHERE C_FileID=" + std::to_string(later));

  // Runs the same list again with another bound and gathers its rows by file identifier, each with
  // its deletion time and the flag for being in the library again. The loop stops at any nonzero
  // result, so the check after it tells a regular end from an error.
  auto rows = [&](const SYSTEMTIME* since) {
    std::map<int, std::pair<SYSTEMTIME, int>> seen;
    EXPECT_EQ(list->Execute(since), 0) << LastError();
    HRESULT r;
    SYSTEMTIME when{};
    int again = -1;
    while ((r = list->Fetch(fileId, &when, &again)) == 0) seen[fileId] = {when, again};
    EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
    return seen;
  };
  const SYSTEMTIME noon = Time(2010, 3, 1, 12, 0, 0);
  auto since = rows(&noon);
  EXPECT_EQ(since.count(900001), 0u);
  ASSERT_EQ(since.count(900002), 1u);
  EXPECT_EQ(since[900002].first.wDay, 1);
  EXPECT_EQ(since[900002].first.wHour, 12);
  EXPECT_EQ(since[900002].first.wSecond, 0);
  EXPECT_EQ(since[900002].second, 0);
  ASSERT_EQ(since.count(gone), 1u);
  EXPECT_EQ(since[gone].second, 0);
  ASSERT_EQ(since.count(back), 1u);
  // The flag is 1 because this identifier was inserted into T_Files again after its deletion; for
  // the file that stayed away it is 0.
  EXPECT_EQ(since[back].second, 1);
  EXPECT_EQ(since.count(later), 0u);
  // Without a bound the row from 11:59:59 is listed as well.
  EXPECT_EQ(rows(nullptr).count(900001), 1u);

  // A list constructed now does contain the file deleted last, although it runs with the same
  // bound. The snapshot thus belongs to the construction of the list and not to Execute.
  TOVDBPtr<IOVDBDeletedFiles> fresh;
  ASSERT_EQ(CDeletedFiles::Construct(*lib.access, &fresh), 0);
  ASSERT_EQ(fresh->Execute(&noon), 0);
  std::set<int> ids;
  while (fresh->Fetch(fileId, nullptr, nullptr) == 0) ids.insert(fileId);
  EXPECT_EQ(ids.count(later), 1u);
}
