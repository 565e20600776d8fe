// Conditions, update statements, queries and rows against the private
// server, on a database with the whole library schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "database/WriteStatement.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/DriveTable.h"
#include "database/VolumeManager.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/services/Services.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Time.h"

using namespace ovdba;

namespace {

// Handed to the CColumnCnd constructor and to CPathCnd::Set. It matters where case is ignored: the
// statement text checked in StatementFetchCodesAndCounts comes from a comparison with case, and it
// carries no COLLATE.
const OvString kCollation(L" COLLATE UTF8_FILESYS_OV");

// One database with the schema and a few files, shared by the tests of this
// program (each test leaves the rows as it found them, or works on rows of
// its own).
class Library {
 public:
  // The database is built on the first call and kept until the program ends, so the tests can run
  // in any order or alone. Whichever test comes first pays for the set-up.
  static Library& Get() {
    static Library library;
    return library;
  }
  IBPP::Database db;
  // Shared by the queries of the tests that use Library. The constructor takes one reference and
  // nothing here gives it back, so the pointer stays usable between tests.
  CDBAccess* access = nullptr;

 private:
  // The order counts: VerifyDBObjects has to create the tables before the INSERTs can run, and
  // access is bound to the same database handle, so its queries see the rows that Execute puts in.
  Library() {
    db = sonvera::dbtest::NewDatabase("query");
    CDBDesign design;
    design.VerifyDBObjects(db);
    access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(db);
    // Parents come before the rows that refer to them: volumes, directories, file names, files.
    // The result is file 1 at D:\Musik\Rock\a.mp3, file 2 at D:\Musik\Rockabilly\b.wav and file 3
    // at \\srv\share\media\pop\c.mp3. Nearly every expected set below follows from these values,
    // so a changed or added row shifts results in many tests.
    const char* rows[] = {
        "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
        "VALUES (1, 'Disk', 1234, 'NTFS', 1, 'D:\\')",
        "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
        "VALUES (2, 'share', 0, 'cifs', 4, '\\\\srv\\share\\')",
        "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (1, "
        "'\\Musik\\Rock\\', 1, 1)",
        "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (2, "
        "'\\Musik\\Rockabilly\\', 1, 2)",
        "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (3, "
        "'\\media\\pop\\', 2, 1)",
        "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (1, 'a.mp3')",
        "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (2, 'b.wav')",
        "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (3, 'c.mp3')",
        "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
        "C_FileFlags, C_Title, C_MediaCreationTm, C_Filesize) VALUES (1, 1, 1, 128835000000000000, 5, 8, 'Grüße ☃', "
        "200903151020304000, 5000000000)",
        "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
        "C_FileFlags, C_Title) VALUES (2, 2, 2, 1, 1, 0, 'Rock Song')",
        "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
        "C_FileFlags, C_Title) VALUES (3, 3, 3, 2, 0, 8, 'It''s')",
    };
    for (const char* sql : rows) sonvera::dbtest::Execute(db, sql);
  }
};

// Converts to UTF-8 because the text is streamed into gtest messages, which are narrow strings.
std::string ExceptionText(Library& lib) {
  return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(lib.access->GetLastErrorText()));
}

// The files a condition selects, by a query over C_FileID.
std::set<int> FilesOf(IOVDBCondition* condition, bool sorted = false) {
  Library& lib = Library::Get();
  // The condition is borrowed from the caller, who keeps a pointer to it while the query runs. The
  // same condition can therefore go through several calls, as mp3 and either do further down.
  TOVDBPtr<CRead> read(new CRead(lib.access, condition));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  EXPECT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  // Sorting only has to run without error here. The identifiers end up in a std::set, which loses
  // the row order and also hides a file that a join returned twice.
  if (sorted) read->AddSortOrder(ovdbciFileID, FALSE);
  std::set<int> ids;
  HRESULT r = read->Execute(0);
  EXPECT_EQ(r, 0) << std::hex << r << " " << ExceptionText(lib);
  // No file has the identifier -1, so a failed query cannot pass for an empty result: a caller
  // that expects {} fails as well.
  if (r != 0) return {-1};
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    r = read->Fetch(&row);
    if (r != 0) break;
    int id = 0;
    EXPECT_EQ(row->GetFileID(id), 0);
    ids.insert(id);
  }
  // The loop ends on any code other than 0. This check tells the regular end of the rows from a
  // fetch that broke off with an error.
  EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
  return ids;
}

// Builds a column condition and returns it with its reference held. Some callers pass Set the
// address of a variable local to their lambda (serial, four, id), which is gone before the query
// runs, so the tests rely on Set being done with the pointer when it returns.
TOVDBPtr<IOVDBCondition> Column(const std::function<void(CColumnCnd&)>& fill) {
  auto* c = new CColumnCnd(kCollation);
  fill(*c);
  return TOVDBPtr<IOVDBCondition>(c);
}


}  // namespace

TEST(DbReadConditions, EveryConditionKindRunsAndSelectsItsFiles) {
  const LONG five = 5, eight = 8, three = 3;
  // Too large for a LONG, so the comparison has to be made in 64 bits. File 1 has 5000000000
  // bytes; cut to 32 bits that would be 705032704, which is below this limit, and the file would
  // not be found.
  const LONGLONG big = 4000000000LL;
  // Midnight at the start of 15 March 2009. With day resolution it equals file 1's creation time
  // of 10:20:30 that day. As an exact lower bound it lets through file 1's write time in April
  // 2009, but not the times 1 and 2 of the other files, which lie in the year 1601.
  SYSTEMTIME march{};
  march.wYear = 2009;
  march.wMonth = 3;
  march.wDay = 15;
  // The conditions are built while the table is set up; the loop at the end runs them. Some
  // expected sets need a look at the rows. The file flags 8, 0, 8 give {1, 3} for containing 8 and
  // {2} for not containing it. The year 2009 has to come out of the packed creation time, as no
  // INSERT names a year. GRÜSSE finds nothing, because ignoring case does not make ß equal to SS.
  struct {
    const char* name;
    TOVDBPtr<IOVDBCondition> condition;
    std::set<int> files;
  } cases[] = {
      {"usage > 3", Column([&](CColumnCnd& c) { c.Set(31, &three, ovdbcmpGreater); }), {1}},
      {"usage = 5", Column([&](CColumnCnd& c) { c.Set(31, &five, ovdbcmpEqual); }), {1}},
      {"all flag bits", Column([&](CColumnCnd& c) { c.Set(36, &eight, ovdbcmpContaining); }), {1, 3}},
      {"no flag bits", Column([&](CColumnCnd& c) { c.Set(36, &eight, ovdbcmpNotContaining); }), {2}},
      {"size", Column([&](CColumnCnd& c) { c.Set(11, &big, ovdbcmpGreater); }), {1}},
      {"serial", Column([&](CColumnCnd& c) {
         // The serial belongs to the volume, which a file reaches through its directory. Files 1
         // and 2 lie in different directories of volume 1, so both match; file 3 is on the share,
         // whose serial is 0.
         const LONG serial = 1234;
         c.Set(8, &serial, ovdbcmpEqual);
       }),
       {1, 2}},
      {"location 4", Column([&](CColumnCnd& c) {
         const LONG four = 4;
         c.Set(47, &four, ovdbcmpEqual);
       }),
       {3}},
      {"title exact", Column([](CColumnCnd& c) { c.Set(12, L"Rock Song", ovdbcmpEqual, TRUE); }), {2}},
      {"title any case", Column([](CColumnCnd& c) { c.Set(12, L"rOCK sONG", ovdbcmpEqual, FALSE); }), {2}},
      {"title umlauts any case", Column([](CColumnCnd& c) { c.Set(12, L"GRÜSSE", ovdbcmpStarting, FALSE); }), {}},
      {"title containing", Column([](CColumnCnd& c) { c.Set(12, L"üß", ovdbcmpContaining, TRUE); }), {1}},
      {"apostrophe", Column([](CColumnCnd& c) { c.Set(12, L"It's", ovdbcmpEqual, TRUE); }), {3}},
      {"file name", Column([](CColumnCnd& c) { c.Set(4, L"B.WAV", ovdbcmpEqual, FALSE); }), {2}},
      {"directory", Column([](CColumnCnd& c) { c.Set(5, L"\\musik\\rock\\", ovdbcmpEqual, FALSE); }), {1}},
      {"volume name", Column([](CColumnCnd& c) { c.Set(7, L"disk", ovdbcmpEqual, FALSE); }), {1, 2}},
      {"extension", Column([](CColumnCnd& c) { c.Set(10, L"mp3", ovdbcmpEqual, TRUE); }), {1, 3}},
      {"year", Column([](CColumnCnd& c) { c.Set(17, L"2009", ovdbcmpEqual, TRUE); }), {1}},
      {"creation day", Column([&](CColumnCnd& c) { c.Set(16, &march, ovdbcmpEqual, ovdbtresDay); }), {1}},
      {"no creation time", Column([](CColumnCnd& c) { c.Set(16, static_cast<const SYSTEMTIME*>(nullptr), ovdbcmpEqual, 0); }),
       {2, 3}},
      {"inserted this millennium", Column([&](CColumnCnd& c) {
         // No INSERT in Library gives an insertion time, so the expected {1, 2, 3} depends on the
         // schema filling it in. Any run of the test lies after 1 January 2001.
         SYSTEMTIME t{};
         t.wYear = 2001;
         t.wMonth = 1;
         t.wDay = 1;
         c.Set(71, &t, ovdbcmpGreater, ovdbtresExact);
       }),
       {1, 2, 3}},
      // 128835000000000000 is in April 2009.
      {"file times", Column([&](CColumnCnd& c) { c.Set(25, &march, ovdbcmpGreater, ovdbtresExact); }), {1}},
      {"no stream flags", Column([&](CColumnCnd& c) { c.Set(81, &eight, ovdbcmpNotContaining); }), {}},
      // With the query's columns the condition reads from T_StreamInfo: files
      // without a stream row are not among its rows.
      {"no second id", Column([](CColumnCnd& c) { c.Set(67, static_cast<const LONGLONG*>(nullptr), ovdbcmpEqual); }),
       {}},
      {"instrument group", Column([](CColumnCnd& c) { c.Set(56, L"Strings", ovdbcmpEqual, FALSE); }), {}},
      {"category", Column([](CColumnCnd& c) { c.Set(45, L"Jazz", ovdbcmpEqual, FALSE); }), {}},
      {"no comment", Column([](CColumnCnd& c) { c.Set(18, static_cast<const wchar_t*>(nullptr), ovdbcmpEqual, FALSE); }),
       {1, 2, 3}},
  };
  // The name goes into the message, as the sets alone would not show which entry failed.
  for (auto& c : cases) EXPECT_EQ(FilesOf(c.condition), c.files) << c.name;
}

TEST(DbReadConditions, PlacesExtensionsAndCombinations) {
  // Shared output slot for the factories. The factory call is an argument of make, so it has
  // stored its result in raw before the body of make reads it.
  IOVDBCondition* raw = nullptr;
  // Takes over what the factory just stored in raw.
  auto make = [&raw](HRESULT r) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // lambda has to return a pointer.
    EXPECT_EQ(r, 0);
    TOVDBPtr<IOVDBCondition> p;
    // Attach takes over the reference that the factory handed out without adding another. Setting
    // raw to null afterwards keeps a later factory that fails from having the previous condition
    // picked up a second time.
    p.Attach(raw);
    raw = nullptr;
    return p;
  };
  TOVDBPtr<IOVDBCondition> mp3 = make(IOVDBCondition::ConstructExtension(&raw, L"mp3"));
  TOVDBPtr<IOVDBCondition> wav = make(IOVDBCondition::ConstructExtension(&raw, L"wav"));
  EXPECT_EQ(FilesOf(mp3), (std::set<int>{1, 3}));
  TOVDBPtr<IOVDBCondition> both = make(IOVDBCondition::Combine(&raw, mp3, wav, ovdbopAnd));
  EXPECT_EQ(FilesOf(both), (std::set<int>{}));  // AND stays AND
  // mp3 and wav are used again after the AND above, so Combine must leave its operands intact. The
  // two results also tell the operators apart: no file has both extensions, while all three have
  // one of them.
  TOVDBPtr<IOVDBCondition> either = make(IOVDBCondition::Combine(&raw, mp3, wav, ovdbopOr));
  EXPECT_EQ(FilesOf(either), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(FilesOf(either, true), (std::set<int>{1, 2, 3}));

  // The subtree of a folder does not take in its namesakes.
  CPathCnd* path = new CPathCnd;
  // There is no x.mp3, yet file 1 is found: for a starting comparison only the folder part of the
  // path counts. The folder ends at its backslash, which keeps out file 2 in \Musik\Rockabilly\.
  ASSERT_TRUE(path->Set(L"D:\\MUSIK\\rock\\x.mp3", ovdbcmpStarting, kCollation));
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(path)), (std::set<int>{1}));
  path = new CPathCnd;
  ASSERT_TRUE(path->Set(L"D:\\Musik\\Rock\\a.mp3", ovdbcmpEqual, kCollation));
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(path)), (std::set<int>{1}));
  path = new CPathCnd;
  ASSERT_TRUE(path->Set(L"D:\\Musik\\Rock\\a.mp3", ovdbcmpGreater, kCollation));
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(path)), (std::set<int>{2}));
  path = new CPathCnd;
  // A fragment without drive or backslash is searched for inside the path; it occurs only in the
  // folder name Rockabilly.
  ASSERT_TRUE(path->Set(L"abilly", ovdbcmpContaining, kCollation));
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(path)), (std::set<int>{2}));
  path = new CPathCnd;
  // The counterpart of the first path case: everything outside the folder \Musik\Rock\, including
  // file 3, which is on another volume.
  ASSERT_TRUE(path->Set(L"D:\\musik\\Rock\\a.mp3", ovdbcmpNotStarting, kCollation));
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(path)), (std::set<int>{2, 3}));

  // The directory is given without its closing backslash, while the table stores it with one. File
  // 2 must still stay out, although its folder begins with the same letters.
  TOVDBPtr<IOVDBCondition> dir = make(IOVDBCondition::ConstructDirectoryOnVolume(&raw, L"\\Musik\\Rock", 1));
  EXPECT_EQ(FilesOf(dir), (std::set<int>{1}));
  TOVDBPtr<IOVDBCondition> file =
      make(IOVDBCondition::ConstructFileOnVolume(&raw, L"D:\\Musik\\Rockabilly\\B.wav", 1234, nullptr, 1));
  EXPECT_EQ(FilesOf(file), (std::set<int>{2}));
  // The letter Z: appears in no row, and the serial is 0, so the volume has to be recognised by
  // the share name, which also lacks the closing backslash stored in C_Drive. The file before this
  // one is found on a local disk with serial 1234 and no share name.
  TOVDBPtr<IOVDBCondition> file2 =
      make(IOVDBCondition::ConstructFileOnVolume(&raw, L"Z:\\media\\pop\\c.mp3", 0, L"\\\\srv\\share", 4));
  EXPECT_EQ(FilesOf(file2), (std::set<int>{3}));

  TOVDBPtr<IOVDBCondition> local = make(IOVDBCondition::ConstructLocation(&raw, 1, 1));
  EXPECT_EQ(FilesOf(local), (std::set<int>{1}));  // directory type 2 has a bit outside the mask
  TOVDBPtr<IOVDBCondition> local2 = make(IOVDBCondition::ConstructLocation(&raw, 3, 3));
  EXPECT_EQ(FilesOf(local2), (std::set<int>{1, 2, 3}));
  // Compared with the call before, just the last argument changes, from 3 to 2, and that drops
  // file 3, the one on the share.
  TOVDBPtr<IOVDBCondition> local3 = make(IOVDBCondition::ConstructLocation(&raw, 3, 2));
  EXPECT_EQ(FilesOf(local3), (std::set<int>{1, 2}));

  TOVDBPtr<IOVDBCondition> media = make(IOVDBCondition::ConstructMediatype(&raw, -1));
  FilesOf(media);  // runs; the media types of the extensions are the schema's business
  TOVDBPtr<IOVDBCondition> faves = make(IOVDBCondition::ConstructFavouriteSongs(&raw, FALSE));
  EXPECT_EQ(FilesOf(faves), (std::set<int>{}));
  // Hiding flag bit 8 removes files 1 and 3 and leaves file 2. In the next line no bits are
  // hidden, and the files, which have no user, all stay visible although the last argument is 3.
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(new CVisibilityCnd(8, TRUE, 0))), (std::set<int>{2}));
  EXPECT_EQ(FilesOf(TOVDBPtr<IOVDBCondition>(new CVisibilityCnd(0, FALSE, 3))), (std::set<int>{1, 2, 3}));

  TOVDBPtr<IOVDBCondition> title = Column([](CColumnCnd& c) { c.Set(12, L"It's", ovdbcmpEqual, TRUE); });
  TOVDBPtr<IOVDBCondition> mixed = make(IOVDBCondition::Combine(&raw, title, mp3, ovdbopAnd));
  EXPECT_EQ(FilesOf(mixed), (std::set<int>{3}));
  // A combination can be an operand again. The inner AND gives {3}, the location condition gives
  // {1}, and the OR joins them to {1, 3}, with criteria on title, file name, directory and volume
  // in one statement.
  TOVDBPtr<IOVDBCondition> mixed2 = make(IOVDBCondition::Combine(&raw, local, mixed, ovdbopOr));
  EXPECT_EQ(FilesOf(mixed2), (std::set<int>{1, 3}));
}

TEST(DbReadQuery, StatementFetchCodesAndCounts) {
  Library& lib = Library::Get();
  // Selects files 1 and 2; file 3 lies under \media\. TRUE asks for a comparison with case, which
  // is why the expected statement has a plain STARTING.
  TOVDBPtr<IOVDBCondition> rock = Column([](CColumnCnd& c) { c.Set(5, L"\\Musik\\", ovdbcmpStarting, TRUE); });
  TOVDBPtr<CRead> read(new CRead(lib.access, rock));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciTitle);
  columns.set(ovdbciVolumeName);  // brings C_Directory along
  ASSERT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  EXPECT_TRUE(read->IsColumnOfInterest(ovdbciDirectory));
  read->AddSortOrder(ovdbciTitle, TRUE);
  CSqlStream sql;
  read->GetStatement(sql, 0, 10);
  // The text is compared exactly, double spaces included. Title was set first but stands last, so
  // the select list does not follow the order of the calls. T_Directory is joined before T_Volume
  // because C_RefVolumeID is one of its columns. The search text is not in the statement but bound
  // to the question mark, as the next check shows.
  EXPECT_EQ(sql.Text(),
            L"SELECT C_Directory,C_VolumeName,C_Title FROM  T_Files  LEFT JOIN T_Directory ON "
            L"T_Directory.C_DirectoryID=C_RefDirectoryID  LEFT JOIN T_Volume ON T_Volume.C_VolumeID=C_RefVolumeID  "
            L"WHERE (C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE (C_Directory) STARTING ?)) ORDER BY "
            L"C_Title DESCENDING  ROWS 10;");
  EXPECT_EQ(sql.Params().Describe(), L"'\\Musik\\'");

  TOVDBPtr<IOVDBDataSet> row;
  // Building the statement text does not count as running it: until Execute has been called, Fetch
  // answers with a code of its own instead of reporting the end of the rows.
  EXPECT_EQ(read->Fetch(&row), OVDB_E_NOT_EXECUTED);
  ASSERT_EQ(read->Execute(0), 0) << ExceptionText(lib);
  std::vector<std::wstring> titles;
  while (read->Fetch(&row) == 0) {
    CString title;
    ASSERT_EQ(row->GetTitle(title), 0);
    titles.push_back(static_cast<const wchar_t*>(title));
  }
  // Descending by title, so R comes before G. The two fetches that follow make sure the end of the
  // rows is reported again when a caller goes on asking.
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Rock Song", L"Grüße ☃"}));
  EXPECT_EQ(read->Fetch(&row), OVDB_E_NO_MORE_ROWS);
  EXPECT_EQ(read->Fetch(&row), OVDB_E_NO_MORE_ROWS);

  DWORD count = 0;
  // Counting works on a query whose rows have been read to the end, and it does not use up the
  // query, which is executed again right after.
  ASSERT_EQ(read->Count(count), 0);
  EXPECT_EQ(count, 2u);
  // Executing again gives the rows again.
  ASSERT_EQ(read->Execute(0), 0);
  EXPECT_EQ(read->Fetch(&row), 0);

  // DISTINCT counts the groups.
  TOVDBPtr<CRead> volumes(new CRead(lib.access, nullptr));
  TOVDBColumnsOfInterest vol;
  // The three files have the flags 8, 0 and 8. With DISTINCT that makes two groups, so Count has
  // to return 2 and not the 3 rows of the table.
  vol.set(ovdbciFileFlags);
  ASSERT_EQ(volumes->AddColumnOfInterest(vol, TRUE), 0);
  ASSERT_EQ(volumes->Count(count), 0);
  EXPECT_EQ(count, 2u);
  TOVDBPtr<CRead> all(new CRead(lib.access, nullptr));
  ASSERT_EQ(all->AddColumnOfInterest(TOVDBColumnsOfInterest().set(ovdbciFileID), FALSE), 0);
  ASSERT_EQ(all->Count(count), 0);
  EXPECT_EQ(count, 3u);

  // Statistics.
  TOVDBPtr<CRead> sum(new CRead(lib.access, nullptr));
  ASSERT_EQ(sum->AddColumnOfInterest(TOVDBColumnsOfInterest().set(ovdbciUsageCounter), FALSE), 0);
  // The usage counters are 5, 1 and 0, so the sum is 6 and the maximum further down is 5. The
  // result arrives as a data set with the total in the column it was formed from.
  ASSERT_EQ(sum->ExecuteStatistic(&row, ovdbstatSum), 0);
  int usage = 0;
  // No C_FileID in the row: columns outside the select list are refused.
  CString title(L"unchanged");
  EXPECT_EQ(row->GetTitle(title), OVDB_E_INVALIDARG);
  EXPECT_STREQ(title, L"unchanged");
  EXPECT_EQ(row->GetUsageCounter(usage), 0);
  EXPECT_EQ(usage, 6);
  row.Clear();
  ASSERT_EQ(sum->ExecuteStatistic(&row, ovdbstatMax), 0);
  EXPECT_EQ(row->GetUsageCounter(usage), 0);
  EXPECT_EQ(usage, 5);
}

TEST(DbReadQuery, ColumnsAndSortsThatDoNotExist) {
  Library& lib = Library::Get();
  TOVDBPtr<CRead> read(new CRead(lib.access, nullptr));
  TOVDBColumnsOfInterest columns;
  // The number 45 works in a condition, as the category case above shows, but cannot be selected.
  // The call fails and the column stays out, yet the DISTINCT switch passed along with it has
  // taken effect.
  columns.set(45);  // no column
  EXPECT_EQ(read->AddColumnOfInterest(columns, TRUE), OVDB_E_FAIL);
  EXPECT_TRUE(read->IsDistinct());
  EXPECT_FALSE(read->IsColumnOfInterest(45));
  EXPECT_EQ(read->AddColumnOfInterest(-1, FALSE), OVDB_E_FAIL);
  // A cover needs the file identifier and the file flags as companions, and these come along even
  // when the column is added singly. The companion of ovdbciFaveArtist is different: it comes only
  // with the overload that takes a set of columns.
  ASSERT_EQ(read->AddColumnOfInterest(ovdbciCoverArtID, FALSE), 0);
  EXPECT_TRUE(read->IsColumnOfInterest(ovdbciFileID));
  EXPECT_TRUE(read->IsColumnOfInterest(ovdbciFileFlags));
  ASSERT_EQ(read->AddColumnOfInterest(ovdbciFaveArtist, FALSE), 0);
  EXPECT_FALSE(read->IsColumnOfInterest(ovdbciFavouriteID));  // one by one: no companion
  TOVDBPtr<CRead> sets(new CRead(lib.access, nullptr));
  ASSERT_EQ(sets->AddColumnOfInterest(TOVDBColumnsOfInterest().set(ovdbciFaveArtist), FALSE), 0);
  EXPECT_TRUE(sets->IsColumnOfInterest(ovdbciFavouriteID));

  TOVDBPtr<CRead> sorted(new CRead(lib.access, nullptr));
  sorted->AddColumnOfInterest(ovdbciFileID, FALSE);
  // A sort column that does not exist is not reported here but by Execute, so a caller who ignores
  // this result still learns of it before any row is read.
  sorted->AddSortOrder(45, FALSE);
  EXPECT_EQ(sorted->Execute(0), OVDB_E_INVALIDARG);
}

TEST(DbDataSet, TypedReadsConversionsAndFallback) {
  Library& lib = Library::Get();
  TOVDBPtr<IOVDBCondition> first = Column([](CColumnCnd& c) {
    const LONG one = 1;
    c.Set(0, &one, ovdbcmpEqual);
  });
  TOVDBPtr<CRead> read(new CRead(lib.access, first));
  TOVDBColumnsOfInterest columns;
  // The file identifier has to be in the selection: file name, volume name and usage counter are
  // left out on purpose, and the row looks them up by that identifier.
  for (int id : {ovdbciFileID, ovdbciTitle, ovdbciFilesize, ovdbciMediaCreationTm, ovdbciLastDBWriteTime,
                 ovdbciFileFlags, ovdbciDirectory, ovdbciLocation, ovdbciComment})
    columns.set(static_cast<size_t>(id));
  ASSERT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  ASSERT_EQ(read->Execute(0), 0) << ExceptionText(lib);
  TOVDBPtr<IOVDBDataSet> row;
  ASSERT_EQ(read->Fetch(&row), 0);

  int id = 0;
  EXPECT_EQ(row->GetFileID(id), 0);
  EXPECT_EQ(id, 1);
  CString title;
  EXPECT_EQ(row->GetTitle(title), 0);
  EXPECT_STREQ(title, L"Grüße ☃");  // UTF-8 on the wire
  LONGLONG size = 0;
  EXPECT_EQ(row->GetFilesize(size), 0);
  EXPECT_EQ(size, 5000000000LL);
  SYSTEMTIME created{};
  // The stored number 200903151020304000 reads as year, month, day, hour, minute, second and four
  // digits of fraction in tenths of a millisecond, so 4000 becomes 400 ms.
  EXPECT_EQ(row->GetMediaCreationTime(created), 0);
  EXPECT_EQ(created.wYear, 2009);
  EXPECT_EQ(created.wMonth, 3);
  EXPECT_EQ(created.wDay, 15);
  EXPECT_EQ(created.wHour, 10);
  EXPECT_EQ(created.wMinute, 20);
  EXPECT_EQ(created.wSecond, 30);
  EXPECT_EQ(created.wMilliseconds, 400);
  SYSTEMTIME written{};
  EXPECT_EQ(row->GetLastDBWriteTime(written), 0);
  // The INSERT gives no such time; the database sets it when the row is written. A lower bound on
  // the year is therefore all the test can ask for.
  EXPECT_GE(written.wYear, 2024);
  EXPECT_EQ(written.wMilliseconds, 0);
  DWORD flags = 0;
  EXPECT_EQ(row->GetFileFlags(flags), 0);
  EXPECT_EQ(flags, 8u);
  CString comment(L"unchanged");
  // A null value gives OVDB_E_FAIL and leaves the caller's variable alone, whereas a column that
  // the row cannot supply gives OVDB_E_INVALIDARG, as with the tempo below.
  EXPECT_EQ(row->GetComment(comment), OVDB_E_FAIL);  // null
  EXPECT_STREQ(comment, L"unchanged");
  CString unc(L"unchanged");
  EXPECT_EQ(row->GetUNCPath(unc), OVDB_E_NOT_ON_NETWORK);

  // Not selected: read by file identifier.
  CString name, directory;
  EXPECT_EQ(row->GetFilename(name), 0);
  EXPECT_STREQ(name, L"a.mp3");
  EXPECT_EQ(row->GetDirectory(directory), 0);
  EXPECT_STREQ(directory, L"\\Musik\\Rock\\");
  CString volume;
  EXPECT_EQ(row->GetVolumeName(volume), 0);  // two tables away
  EXPECT_STREQ(volume, L"Disk");
  int usage = 0;
  EXPECT_EQ(row->GetUsageCounter(usage), 0);
  EXPECT_EQ(usage, 5);
  float tempo = 1.0f;
  EXPECT_EQ(row->GetTempo(tempo), OVDB_E_INVALIDARG);  // never by the fallback
  int none = 0;
  EXPECT_EQ(row->GetColumn64(none), OVDB_E_INVALIDARG);
  DWORD source = 77;
  // Unlike the other getters, this one reports success and writes 0 when there is no source. The
  // 77 before the call proves that the value really was written.
  EXPECT_EQ(row->GetMetaDataSource(source), 0);
  EXPECT_EQ(source, 0u);
  IOVDBLirumOSEntry* entry = nullptr;
  EXPECT_EQ(row->GetLirumOSEntry(&entry), OVDB_E_FAIL);
  EXPECT_EQ(entry, nullptr);
  int cover = 0;
  BOOL albumCover = FALSE;
  EXPECT_EQ(row->GetCoverArtID(cover, &albumCover), OVDB_E_FAIL);  // no album cover row: null

  // A row kept across the next fetch goes on by its file identifier.
  EXPECT_EQ(read->Fetch(&TOVDBPtr<IOVDBDataSet>()), OVDB_E_NO_MORE_ROWS);
  // Emptied first, so that the comparison shows a new read and not the value from above. The title
  // was in the selection, but the query has moved past this row, so it now has to come by the
  // identifier.
  title = L"";
  EXPECT_EQ(row->GetTitle(title), 0);
  EXPECT_STREQ(title, L"Grüße ☃");
  EXPECT_EQ(row->GetFileFlags(flags), 0);
}

TEST(DbDataSet, PackedTimesAndTimeStamps) {
  SYSTEMTIME t{};
  // The last four digits are 1234 tenths of a millisecond, cut to 123 ms and not rounded. The
  // number holds no weekday; it is worked out from the date, 24 December 2009 being a Thursday,
  // day 4.
  CDataSet_Base::UnpackMediaTime(200912241830151234LL, t);
  EXPECT_EQ(t.wYear, 2009);
  EXPECT_EQ(t.wMonth, 12);
  EXPECT_EQ(t.wDay, 24);
  EXPECT_EQ(t.wHour, 18);
  EXPECT_EQ(t.wMinute, 30);
  EXPECT_EQ(t.wSecond, 15);
  EXPECT_EQ(t.wMilliseconds, 123);
  EXPECT_EQ(t.wDayOfWeek, 4);

  // Up to 5 June 2009 the stamps are local already; later ones are UTC.
  SYSTEMTIME before{}, after{}, expected{};
  CDataSet_Base::TimestampToLocalTime(IBPP::Timestamp(2009, 6, 5, 12, 0, 0), before);
  EXPECT_EQ(before.wDay, 5);
  EXPECT_EQ(before.wHour, 12);
  // One day past the limit, so the stamp is converted. The expected value comes from Windows
  // itself, which keeps the test independent of the time zone of the machine.
  CDataSet_Base::TimestampToLocalTime(IBPP::Timestamp(2009, 6, 6, 12, 0, 0), after);
  SYSTEMTIME utc{};
  CDataSet_Base::TimestampToSystemTime(IBPP::Timestamp(2009, 6, 6, 12, 0, 0), utc);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &expected));
  EXPECT_EQ(after.wHour, expected.wHour);
  EXPECT_EQ(after.wDay, expected.wDay);
}

TEST(DbUpdateStatementServer, StatementsRunOnTheSchema) {
  Library& lib = Library::Get();
  // File 40 belongs to this test alone, so the updates do not touch files 1 to 3. Its usage
  // counter starts at 0, which turns the increment of 2 into a final value of 2.
  sonvera::dbtest::Execute(lib.db,
                           "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (40, 'w.mp3')");
  sonvera::dbtest::Execute(lib.db,
                           "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                           "C_UsageCounter, C_FileFlags) VALUES (40, 40, 3, 9, 0, 0)");
  CWriteValues v;
  v.fileID = 40;
  v.title = OvString(L"Neu's");
  // Genre, artist and user are given as plain text, while T_Files refers to them by identifier.
  // The query at the end joins the three tables to show that the texts arrived there.
  v.genre = OvString(L"Jazz");
  v.artist = OvString(L"Ännie");
  v.usageIncrement = 2;
  v.fileFlagsSet = 0x10;
  v.facFlagsSet = 0x5;
  v.rowNewOrChanged = true;
  v.userName = OvString(L"anna");
  v.sourceType = 3;
  v.sourceDesc = OvString(L"CD");
  v.mediaCreationTime = int64_t{199905010000000000};
  CSqlStream update;
  ASSERT_TRUE(WriteFilesUpdate(v, update, nullptr));
  // The writes of this test share one transaction and one statement object, so each statement
  // already sees what the one before it wrote. The check at the end opens a read transaction only
  // after the commit.
  IBPP::Transaction tr = lib.access->StartWriteTransaction();
  IBPP::Statement st = lib.access->CreateStatement(tr, L"test");
  ASSERT_NO_THROW(ExecuteSql(st, update)) << sonvera::win32::WideToUtf8(update.Text());

  CWriteValues stream;
  stream.fileID = 40;
  stream.streamTouched = true;
  stream.streamlen = int64_t{1000};
  stream.tempo = 120.5f;
  stream.bitrate = 128000.0f;
  CSqlStream insert;
  ASSERT_TRUE(WriteStreamInfoStatement(stream, insert));
  ASSERT_NO_THROW(ExecuteSql(st, insert));
  // The same values are used again, now as an update of the row just inserted. The tempo of 120.5
  // is still set in them, but tempoNull takes precedence, so the column ends up null while the
  // stream length stays 1000.
  stream.streamRowExists = true;
  stream.streamFlagsSet = 4;
  stream.tempoNull = true;
  stream.globalZerezAVNull = true;
  CSqlStream again;
  ASSERT_TRUE(WriteStreamInfoStatement(stream, again));
  ASSERT_NO_THROW(ExecuteSql(st, again));
  CWriteValues visual;
  visual.fileID = 40;
  visual.visualTouched = true;
  visual.hRes = 640;
  visual.vRes = 480;
  CSqlStream pic;
  ASSERT_TRUE(WriteVisualInfoStatement(visual, pic));
  ASSERT_NO_THROW(ExecuteSql(st, pic));

  // The bulk update over a condition.
  CWriteValues bulk;
  bulk.userRating = int16_t{3};
  bulk.facFlagsClear = 0x1;
  // The bulk update has no file identifier of its own; this condition alone limits it. A wider one
  // would also rate the shared files and break other tests.
  TOVDBPtr<IOVDBCondition> one = Column([](CColumnCnd& c) {
    const LONG id = 40;
    c.Set(0, &id, ovdbcmpEqual);
  });
  CSqlStream all;
  WriteBulkUpdate(bulk, *one, all);
  ASSERT_NO_THROW(ExecuteSql(st, all));
  tr->Commit();

  IBPP::Transaction check = lib.access->StartReadTransaction();
  IBPP::Statement q = lib.access->CreateStatement(check, L"test");
  // With LEFT JOIN a missing stream, picture or name row shows up as null in its own column
  // instead of making the whole file vanish. The Get and IsNull calls below count the columns of
  // this list from 1.
  q->Execute(
      "SELECT C_Title, C_Genre, C_Artist, C_UsageCounter, C_FileFlags, C_FACFlags, C_UserRating, C_User, "
      "C_Streamlen, C_Tempo, C_StreamFlags, C_HRes, C_Year FROM T_Files LEFT JOIN T_Genre ON C_GenreID=C_RefGenreID "
      "LEFT JOIN T_Artist ON C_ArtistID=C_RefArtistID LEFT JOIN T_User ON C_UserID=C_RefUserID LEFT JOIN T_StreamInfo "
      "ON T_StreamInfo.C_RefFileID=C_FileID LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID WHERE "
      "C_FileID=40");
  ASSERT_TRUE(q->Fetch());
  std::string text;
  q->Get(1, text);
  EXPECT_EQ(text, "Neu's");
  q->Get(2, text);
  EXPECT_EQ(text, "Jazz");
  q->Get(3, text);
  EXPECT_EQ(text, "Ännie");
  int32_t n = 0;
  q->Get(4, n);
  EXPECT_EQ(n, 2);
  q->Get(5, n);
  EXPECT_EQ(n, 0x10);
  q->Get(6, n);
  EXPECT_EQ(n, 0x4);  // 5 written whole, then bit 1 cleared by the bulk update
  int16_t rating = 0;
  q->Get(7, rating);
  EXPECT_EQ(rating, 3);
  q->Get(8, text);
  EXPECT_EQ(text, "anna");
  int64_t length = 0;
  q->Get(9, length);
  EXPECT_EQ(length, 1000);
  EXPECT_TRUE(q->IsNull(10));  // tempo set to null by the update
  q->Get(11, n);
  EXPECT_EQ(n, 4);
  q->Get(12, n);
  EXPECT_EQ(n, 640);
  q->Get(13, n);
  // Nobody set a year: it follows from the media creation time 199905010000000000 written above.
  EXPECT_EQ(n, 1999);
  check->Commit();
  // The stream and picture rows go before the file they refer to.
  sonvera::dbtest::Execute(lib.db, "DELETE FROM T_StreamInfo WHERE C_RefFileID=40");
  sonvera::dbtest::Execute(lib.db, "DELETE FROM T_VisualInfo WHERE C_RefFileID=40");
  sonvera::dbtest::Execute(lib.db, "DELETE FROM T_Files WHERE C_FileID=40");
}

TEST(DbUpdateStatementServer, StreamTriggerAndStatementChecksAgree) {
  // The statement refuses what the stream-info trigger would refuse.
  Library& lib = Library::Get();
  CWriteValues v;
  v.fileID = 2;
  v.streamTouched = true;
  // The in-marker at 50 lies before the start of the stream at 100, which is not allowed.
  // WriteStreamInfoStatement must throw while it builds the text, before anything reaches the
  // server.
  v.streamStart = int64_t{100};
  v.inMarker = int64_t{50};
  CSqlStream sql;
  EXPECT_THROW(WriteStreamInfoStatement(v, sql), CIBPPExtensionException);
  IBPP::Transaction tr = lib.access->StartWriteTransaction();
  IBPP::Statement st = lib.access->CreateStatement(tr, L"test");
  // The same values as a hand-written INSERT, which bypasses the check in the program, so that
  // here the refusal comes from the database. Rolling back leaves file 2 without a stream row,
  // which the condition tests rely on.
  EXPECT_THROW(st->Execute("INSERT INTO T_StreamInfo (C_RefFileID, C_StreamStart, C_InMarker) VALUES (2, 100, 50)"),
               IBPP::Exception);
  tr->Rollback();
}

// Rows on volumes of the fake mount table: E: a CD, S: the share \\srv\share.
TEST(DbDataSet, DrivesOfRowsComeFromTheVolumeManager) {
  dbtest::DriveTable table;
  table.Create("query-drives");
  // The drives are mapped before the volume manager is told to forget its state, so that its next
  // look finds the fake drives.
  table.MapDrives({{'E', "cd"}, {'S', "net"}});
  ASSERT_EQ(GetVolumeManager().InvalidateDrive(L"no drive"), 0);  // forget what other tests saw
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"E:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  Library& lib = Library::Get();
  // The CD row must carry the serial that the fake drive reports, so it is read and not fixed. The
  // cast writes it as a signed number: 4294967295, for example, becomes -1.
  const std::string s = std::to_string(static_cast<int32_t>(serial));
  // The rows use identifiers from 10 up, which the clean-up at the end goes by. File 10 is on the
  // CD, 11 in directory 3 on the known share, 12 on a share that is not mapped, and 13 is a
  // picture on the CD. The entries are wrapped in std::string because a braced list needs one
  // common type, and the first is put together with the serial.
  for (const std::string& sql : {
           "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
           "VALUES (10, 'CD', " + s + ", 'CDFS', 3, 'E:\\')",
           std::string("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, "
                       "C_Drive) VALUES (11, 'other', 0, 'cifs', 4, '\\\\nobody\\x')"),
           std::string("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (10, '\\Album\\', 10)"),
           std::string("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (13, 'cover.jpg')"),
           std::string("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                       "C_UsageCounter, C_FileFlags) VALUES (13, 13, 10, 1, 0, 33554432)"),
           std::string("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (11, '\\x\\', 11)"),
           std::string("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (10, 'track01.cda')"),
           std::string("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                       "C_UsageCounter, C_FileFlags) VALUES (10, 10, 10, 1, 0, 0)"),
           std::string("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                       "C_UsageCounter, C_FileFlags) VALUES (11, 10, 3, 1, 0, 0)"),
           std::string("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                       "C_UsageCounter, C_FileFlags) VALUES (12, 10, 11, 1, 0, 0)"),
       })
    sonvera::dbtest::Execute(lib.db, sql);

  // Makes a data set from a file identifier alone, with no query behind it, so whatever is asked
  // of it has to be looked up. Attach adds no reference, so AddRef supplies the one that the
  // pointer releases later.
  auto row = [&](int id) {
    TOVDBPtr<IOVDBDataSet> set;
    set.Attach(new CDataSet(lib.access, id));
    set->AddRef();
    return set;
  };
  TOVDBPtr<IOVDBDataSet> cd = row(10);
  CString root;
  EXPECT_EQ(cd->GetDrive(root), 0);
  EXPECT_STREQ(root, L"E:\\");
  CString full;
  EXPECT_EQ(cd->GetFullPath(full), 0);
  EXPECT_STREQ(full, L"E:\\Album\\track01.cda");
  OvPath path;
  EXPECT_EQ(cd->GetFullPath(path), 0);
  EXPECT_STREQ(path.ToString(), L"E:\\Album\\track01.cda");
  EXPECT_EQ(cd->GetUNCPath(root), OVDB_E_NOT_ON_NETWORK);

  // On the share: the letter that maps it.
  TOVDBPtr<IOVDBDataSet> net = row(11);
  EXPECT_EQ(net->GetDrive(root), 0);
  EXPECT_STREQ(root, L"S:\\");
  EXPECT_EQ(net->GetFullPath(full), 0);
  EXPECT_STREQ(full, L"S:\\media\\pop\\track01.cda");
  CString unc;
  // The result is the root of the share with its closing backslash, not the path of the file.
  EXPECT_EQ(net->GetUNCPath(unc), 0);
  EXPECT_STREQ(unc, L"\\\\srv\\share\\");

  // A share nobody maps and nobody serves.
  TOVDBPtr<IOVDBDataSet> gone = row(12);
  root = L"unchanged";
  EXPECT_EQ(gone->GetDrive(root), OVDB_E_VOLUME_ABSENT);
  EXPECT_STREQ(root, L"unchanged");
  OvPath unreachable;
  // With an OvPath the stored root is handed out along with the error, so a caller can still name
  // the missing volume. The CString overload above leaves its argument unchanged.
  EXPECT_EQ(gone->GetDrive(unreachable), OVDB_E_VOLUME_ABSENT);
  EXPECT_STREQ(unreachable.GetRoot(), L"\\\\nobody\\x");

  TOVDBPtr<IOVDBDataSet> odd = row(13);
  // The file's own picture: its identifier, and no album cover.
  int cover = 0;
  // Starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOL albumCover = TRUE;
  EXPECT_EQ(odd->GetCoverArtID(cover, &albumCover), 0);
  EXPECT_EQ(cover, 13);
  EXPECT_FALSE(albumCover);

  // The CD leaves the drive: its rows cannot be reached.
  table.MapDrives({{'S', "net"}});
  // The volume manager has to be told that E: changed. After that the same data set, which found
  // the drive earlier, must report it absent and not repeat its old answer.
  ASSERT_EQ(GetVolumeManager().InvalidateDrive(L"E:\\"), 0);
  EXPECT_EQ(cd->GetDrive(root), OVDB_E_VOLUME_ABSENT);

  // Rows with no file identifier read nothing beyond their selection.
  TOVDBPtr<IOVDBDataSet> nothing;
  // The cast picks the constructor that takes another data set; a bare nullptr would not say which
  // one is meant. With no source there is neither a selected column nor an identifier to look one
  // up by.
  nothing.Attach(new CDataSet(static_cast<CDataSet_Base*>(nullptr)));
  nothing->AddRef();
  int id = 0;
  EXPECT_EQ(nothing->GetFileID(id), OVDB_E_INVALIDARG);
  DWORD source = 9;
  EXPECT_EQ(nothing->GetMetaDataSource(source), 0);
  EXPECT_EQ(source, 0u);
  // Files go first, then the directories, volumes and names they refer to. Other tests count all
  // files and expect 3, so none of these rows may remain.
  for (const char* sql : {"DELETE FROM T_Files WHERE C_FileID>=10", "DELETE FROM T_Directory WHERE C_DirectoryID>=10",
                          "DELETE FROM T_Volume WHERE C_VolumeID>=10",
                          "DELETE FROM T_Filename WHERE C_FilenameID>=10"})
    sonvera::dbtest::Execute(lib.db, sql);
}

TEST(DbDataSet, OwnUserEntries) {
  Library& lib = Library::Get();
  const int16_t me = lib.access->GetUserID_local(nullptr, nullptr);
  // File 2 is one of the shared rows. It gets the user of this connection for the length of the
  // test and is set back to null at the end, since other tests expect files without a user.
  sonvera::dbtest::Execute(lib.db, "UPDATE T_Files SET C_RefUserID=" + std::to_string(me) + " WHERE C_FileID=2");
  BOOL own = FALSE;
  TOVDBPtr<IOVDBDataSet> mine;
  mine.Attach(new CDataSet(lib.access, 2));
  mine->AddRef();
  EXPECT_EQ(mine->IsOwnUserEntry(own), 0);
  EXPECT_TRUE(own);
  CString user;
  EXPECT_EQ(mine->GetUser(user), 0);
  // The name depends on the account that runs the test, so it is only required not to be empty.
  EXPECT_FALSE(user.IsEmpty());
  TOVDBPtr<IOVDBDataSet> nobodys;
  nobodys.Attach(new CDataSet(lib.access, 1));
  nobodys->AddRef();
  // Set to TRUE so that the check after the call can show that a file without a user leaves the
  // variable untouched.
  own = TRUE;
  EXPECT_EQ(nobodys->IsOwnUserEntry(own), OVDB_E_FAIL);  // no user: null
  EXPECT_TRUE(own);
  sonvera::dbtest::Execute(lib.db, "UPDATE T_Files SET C_RefUserID=NULL WHERE C_FileID=2");
}

// ---- through the engine's own access map -------------------------------------------

namespace {

// The engine's own server (laid out, installed and started by the first
// log-in, as the program does it), stopped and removed at the end.
class EngineEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    TOVDBPtr<CDBAccessMap> map;
    // The argument false asks for an existing map only: if no test logged in, no server is started
    // just to be stopped again.
    if (CDBAccessMap::GetInstance(map, false)) {
      CErrorStatus status;
      map->ShutdownServer(status);
    }
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager) {
      SC_HANDLE service = OpenServiceW(manager, L"FirebirdServerORVELInstance", DELETE);
      if (service) {
        // Windows removes a service only once it has stopped and the last handle to it is closed,
        // hence the shutdown before this and the CloseServiceHandle after it. If the manager or
        // the service cannot be opened, the step is skipped without failing the run.
        DeleteService(service);
        CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
  }
};
// The variable exists only so that the registration runs during static initialisation, before main
// starts the tests. gtest owns the environment object and deletes it.
[[maybe_unused]] auto* const g_engine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

HRESULT EngineLogin() {
  // The log-in happens once per process and its result is kept, so a later caller gets the same
  // code, a failure included, without a second try. The design is installed first because the
  // log-in sets up the database.
  static HRESULT result = [] {
    InstallDBDesign();
    TOVDBPtr<CDBAccessMap> map;
    if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
    return map->Login(2, nullptr, false);
  }();
  return result;
}

}  // namespace

TEST(DbConditionFactories, BuildOnTheThreadsConnectionAndQuery) {
  ASSERT_EQ(EngineLogin(), 0);
  CErrorStatus status;
  // This is the engine's own database, not the one in Library, so the identifiers can start at 1
  // again. Both files lie in D:\Rock\: Eins with usage 7 and no flags, Zwei with usage 1 and flag
  // 4.
  ASSERT_EQ(RunOnThreadConnection(status, [](CDBAccess& a) -> HRESULT {
              for (const char* sql : {
                       "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, "
                       "C_Drive) VALUES (1, 'Disk', 1234, 'NTFS', 1, 'D:\\')",
                       "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (1, '\\Rock\\', 1)",
                       "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (1, 'a.mp3')",
                       "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (2, 'b.mp3')",
                       "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                       "C_UsageCounter, C_FileFlags, C_Title) VALUES (1, 1, 1, 1, 7, 0, 'Eins')",
                       "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                       "C_UsageCounter, C_FileFlags, C_Title) VALUES (2, 2, 1, 1, 1, 4, 'Zwei')",
                   })
                a.ExecuteInWriteTransaction(sonvera::win32::Utf8ToWide(sql));
              return 0;
            }),
            0)
      << std::wstring(status.GetMessages());

  TOVDBPtr<IOVDBCondition> used;
  ASSERT_EQ(IOVDBCondition::ConstructNumberColumn(&used, ovdbciUsageCounter, 5, ovdbcmpGreater), 0);
  TOVDBPtr<IOVDBCondition> titled;
  ASSERT_EQ(IOVDBCondition::ConstructTextColumn(&titled, ovdbciTitle, L"zwei", ovdbcmpEqual, FALSE), 0);
  TOVDBPtr<IOVDBCondition> either;
  // Each half finds one file: usage above 5 finds Eins, and the title without regard to case finds
  // Zwei. Both titles in the result show that neither half was lost.
  ASSERT_EQ(IOVDBCondition::Combine(&either, used, titled, ovdbopOr), 0);

  TOVDBPtr<IOVDBRead> read;
  // No connection is passed in, here or to the factories above; they use the one that belongs to
  // the calling thread after the log-in.
  ASSERT_EQ(IOVDBRead::Construct(either, &read), 0);
  ASSERT_EQ(read->AddColumnOfInterest(TOVDBColumnsOfInterest().set(ovdbciTitle), FALSE), 0);
  ASSERT_EQ(read->AddSortOrder(ovdbciTitle, FALSE), 0);
  ASSERT_EQ(read->Execute(0), 0);
  std::vector<std::wstring> titles;
  TOVDBPtr<IOVDBDataSet> row;
  while (read->Fetch(&row) == 0) {
    CString title;
    ASSERT_EQ(row->GetTitle(title), 0);
    titles.push_back(static_cast<const wchar_t*>(title));
  }
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Eins", L"Zwei"}));
  DWORD count = 0;
  ASSERT_EQ(read->Count(count), 0);
  EXPECT_EQ(count, 2u);

  // Visibility: the hidden flag 4 and the connection's user.
  TOVDBPtr<IOVDBCondition> visible;
  ASSERT_EQ(IOVDBCondition::ConstructVisibility(&visible, 4, FALSE), 0);
  TOVDBPtr<IOVDBRead> shown;
  ASSERT_EQ(IOVDBRead::Construct(visible, &shown), 0);
  ASSERT_EQ(shown->Count(count), 0);
  EXPECT_EQ(count, 1u);

  // Refusals come back as codes, with no condition handed out.
  TOVDBPtr<IOVDBCondition> bad;
  // Null has no order, so "less than null" is refused. The lines below separate two kinds of
  // refusal: OVDB_E_INVALIDARG for arguments that do not fit, such as text for a bit rate, and
  // OVDB_E_NOTIMPL for combinations that are not supported, such as a float compared with a title.
  EXPECT_EQ(IOVDBCondition::ConstructNumberColumnOrNull(&bad, ovdbciFileID, nullptr, ovdbcmpLess), OVDB_E_INVALIDARG);
  EXPECT_FALSE(bad);
  EXPECT_EQ(IOVDBCondition::ConstructTextColumn(&bad, ovdbciBitrate, L"128k", ovdbcmpEqual, TRUE), OVDB_E_INVALIDARG);
  EXPECT_EQ(IOVDBCondition::ConstructFloatColumn(&bad, ovdbciTitle, 1.0f, ovdbcmpEqual), OVDB_E_NOTIMPL);
  EXPECT_EQ(IOVDBCondition::ConstructPathCompare(&bad, L"D:\\Rock\\a.mp3", ovdbcmpContainsNot), OVDB_E_NOTIMPL);
  EXPECT_EQ(IOVDBCondition::ConstructPathCompare(&bad, nullptr, ovdbcmpEqual), OVDB_E_INVALIDARG);
  EXPECT_EQ(IOVDBCondition::ConstructPathCompare(&bad, L"x", static_cast<TComparator>(11)), OVDB_E_INVALIDARG);
  EXPECT_FALSE(bad);
  SYSTEMTIME day{};
  day.wYear = 2009;
  day.wMonth = 3;
  day.wDay = 15;
  // The day and the comparator are usable, as the creation day case above shows, so the resolution
  // 9 is what gets refused.
  EXPECT_EQ(IOVDBCondition::ConstructTimeColumn(&bad, ovdbciMediaCreationTm, &day, ovdbcmpEqual, 9), OVDB_E_INVALIDARG);
  LONGLONG id = 42;
  TOVDBPtr<IOVDBCondition> fine;
  EXPECT_EQ(IOVDBCondition::ConstructInt64Column(&fine, ovdbciLocZerezAV2, &id, ovdbcmpEqual), 0);
  TOVDBPtr<IOVDBCondition> path;
  // The factory takes no collation from the caller, unlike CPathCnd::Set above, and still has to
  // ignore case: rock must find both files stored under \Rock\.
  ASSERT_EQ(IOVDBCondition::ConstructPathCompare(&path, L"D:\\rock\\", ovdbcmpStarting), 0);
  TOVDBPtr<IOVDBRead> under;
  ASSERT_EQ(IOVDBRead::Construct(path, &under), 0);
  ASSERT_EQ(under->Count(count), 0);
  EXPECT_EQ(count, 2u);
}
