// The update object's queued records against the private server: the rows
// they leave are those of the same records executed one by one, whatever
// the records per block; a failing record costs only itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database/Write.h"
#include "database/detail/BackgroundExecution.h"
#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

TOVDBPtr<CWrite> NewWrite() {
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<CWrite> write(static_cast<CWrite*>(raw));
  raw->Release();
  return write;
}

struct Record {
  std::string path;  // below the base folder
  const wchar_t* title;
  const wchar_t* artist;
  const wchar_t* album;
  const wchar_t* genre;
  bool makeFile;  // a file on disk (the update object probes it)
  bool complete;  // every location value given: no probe
};

const std::string kLongName = std::string(300, 'n') + ".mp3";  // longer than the library's file names

// New files in a folder the library has, new folders (two files each, a
// nested one), a file the library has, the same file twice, a record the
// server refuses, one that fails before any statement, and the files after
// them.
const std::vector<Record> kRecords = {
    {"Known/a.mp3", L"A", L"Batch Artist", L"Batch Album", L"Rock", true, false},
    {"Known/b.ogg", L"B", L"Batch Artist", L"Other Album", L"Jazz", true, false},
    {"New1/a.mp3", L"N1a", L"Neu Artist", L"Neu Album", L"Rock", true, false},
    {"New1/b.mp3", L"N1b", L"Neu Artist", L"Neu Album", L"Rock", true, false},
    {"New1/Sub/c.flac", L"N1c", L"Batch Artist", L"Batch Album", L"Folk", true, false},
    {"Known/" + kLongName, L"Long", L"Batch Artist", L"Batch Album", L"Rock", false, true},
    {"Known/old.mp3", L"Neu", L"Batch Artist", L"Batch Album", L"Blues", true, false},
    {"Known/a.mp3", L"A again", L"Zweiter Artist", L"Batch Album", L"Rock", true, false},
    {"New2/x.m4a", L"X", L"Batch Artist", L"Batch Album", L"Pop", true, false},
    {"New2/y.m4a", L"Y", L"Batch Artist", L"Batch Album", L"Pop", true, false},
    {"Known/ghost.mp3", L"Ghost", L"Batch Artist", L"Batch Album", L"Rock", false, false},
    {"Known/c.mp3", L"C", L"Ännie", L"Batch Album", L"Soul", true, false},
};

std::wstring Wide(const std::string& text) { return sonvera::win32::Utf8ToWide(text); }

std::wstring WindowsPath(const std::string& base, const std::string& relative) {
  std::string path = "D:\\" + base + "\\" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return Wide(path);
}

void SetRecord(CWrite& write, const std::string& base, const Record& r, int index) {
  write.SetPath(WindowsPath(base, r.path).c_str());
  const LONGLONG written = 130000000000000000LL + index * 10000000LL;
  write.SetLastWriteTime(&written);
  write.SetFilesize(1000 + index);
  write.SetTitle(r.title);
  write.SetArtist(r.artist);
  write.SetAlbum(r.album);
  write.SetGenre(r.genre);
  write.SetTrackNr(index + 1);
  write.SetStreamlen(1200000000LL + index);
  write.SetBitrate(128000.0f + static_cast<float>(index));
  if (r.complete) {
    write.SetLocation(ovdbvlLocalFixedHD);
    write.SetVolumeSerial(Library::Get().serialD);
    write.SetVolumeName(L"Test");
    write.SetFilesystemName(L"ext4");
    write.SetDirectoryType(0);
  }
}

// A record of a file made on disk for it, its values set on the object.
void SetFileRecord(CWrite& write, const std::string& base, const Record& r, int index) {
  MakeFile('D', base + "/" + r.path);
  SetRecord(write, base, r, index);
}

// The base folder with its files and a library that knows its folder
// "Known" and its file "old.mp3".
void Prepare(const std::string& base) {
  for (const Record& r : kRecords)
    if (r.makeFile) MakeFile('D', base + "/" + r.path);
  MakeFile('D', base + "/Known/old.mp3");
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetPath(WindowsPath(base, "Known/old.mp3").c_str());
  write->SetTitle(L"Alt");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0) << LastError();
}

// Every file row below the base folder as one text: its path below the
// base and its values.
std::vector<std::string> FileRows(const std::string& base) {
  const std::string prefix = "\\" + base + "\\";
  return Column(
      "SELECT SUBSTRING(d.C_Directory FROM " + std::to_string(prefix.size() + 1) +
      ") || n.C_Filename || '|' || COALESCE(f.C_Title, '-') || '|' || COALESCE(g.C_Genre, '-') || '|' || "
      "COALESCE(a.C_Artist, '-') || '|' || COALESCE(al.C_Album, '-') || '|' || COALESCE(f.C_Filesize, -1) || '|' || "
      "COALESCE(f.C_LastWriteTime, -1) || '|' || COALESCE(f.C_TrackNr, -1) || '|' || COALESCE(f.C_FACFlags, -1) || "
      "'|' || COALESCE(f.C_FileFlags, -1) || '|' || COALESCE(f.C_MetaDataSource, -1) || '|' || "
      "COALESCE(f.C_RefUserID, -1) || '|' || COALESCE(e.C_Extension, '-') || '|' || COALESCE(f.C_UsageCounter, -1) || "
      "'|' || COALESCE(s.C_Streamlen, -1) || '|' || COALESCE(s.C_Bitrate, -1) || '|' || COALESCE(f.C_Comment, '-') || "
      "'|' || IIF(al.C_CoverArtID IS NULL, 'no cover', 'cover') "
      "FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
      "JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID "
      "LEFT JOIN T_Genre g ON g.C_GenreID = f.C_RefGenreID LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID "
      "LEFT JOIN T_Album al ON al.C_AlbumID = f.C_RefAlbumID "
      "LEFT JOIN T_Extension e ON e.C_ExtensionID = f.C_RefExtensionID "
      "LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID "
      "WHERE d.C_Directory STARTING WITH '" + prefix + "' ORDER BY 1");
}

std::vector<std::string> FolderRows(const std::string& base) {
  const std::string prefix = "\\" + base + "\\";
  return Column("SELECT SUBSTRING(d.C_Directory FROM " + std::to_string(prefix.size()) +
                ") || '|' || COALESCE(d.C_DirectoryFlags, -1) || '|' || d.C_DirectoryType || '|' || "
                "COALESCE(SUBSTRING(p.C_Directory FROM " + std::to_string(prefix.size()) +
                "), '-') FROM T_Directory d LEFT JOIN T_Directory p ON p.C_DirectoryID = d.C_RefParentDirID "
                "WHERE d.C_Directory STARTING WITH '" + prefix + "' ORDER BY 1");
}

std::string NameOfFile(int id) {
  return Scalar("SELECT d.C_Directory || n.C_Filename FROM T_Files f JOIN T_Directory d ON "
                "d.C_DirectoryID = f.C_RefDirectoryID JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID "
                "WHERE f.C_FileID = " + std::to_string(id))
      .value_or("(none)");
}

// How a record's values go onto the update object.
using SetRecordFn = std::function<void(CWrite&, const std::string& base, const Record&, int index)>;

// The base folder as Prepare leaves it, with the files of `records` made.
void PrepareWith(const std::string& base, const std::vector<Record>& records) {
  Prepare(base);
  for (const Record& r : records)
    if (r.makeFile) MakeFile('D', base + "/" + r.path);
}

// The records executed one by one on `base` by an update object of their
// own, then committed; each record's result. The records at `refused` must
// fail, every other one must be written.
std::vector<HRESULT> WriteOneByOne(const std::string& base, const std::vector<Record>& records,
                                   const std::set<size_t>& refused = {}, const SetRecordFn& set = SetRecord) {
  std::vector<HRESULT> results;
  TOVDBPtr<CWrite> write = NewWrite();
  for (size_t i = 0; i < records.size(); ++i) {
    set(*write, base, records[i], static_cast<int>(i));
    results.push_back(write->Execute());
    EXPECT_EQ(results.back() != 0, refused.count(i) != 0) << records[i].path << ": " << LastError();
  }
  EXPECT_EQ(write->Commit(), 0) << LastError();
  return results;
}

// The records queued on `write` in their order, each with its values set.
void QueueAll(CWrite& write, const std::string& base, const std::vector<Record>& records,
              const SetRecordFn& set = SetRecord) {
  for (size_t i = 0; i < records.size(); ++i) {
    set(write, base, records[i], static_cast<int>(i));
    ASSERT_EQ(write.QueueExecution(), 0) << records[i].path;
  }
}

// Each queued record's result names the file of its path below `base` in
// the library; a record that failed names none.
void ExpectNamesOf(const std::string& base, const std::vector<Record>& records,
                   const std::vector<CWrite::CQueuedResult>& results) {
  ASSERT_EQ(results.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].path);
    if (results[i].result != 0) {
      EXPECT_EQ(results[i].fileID, -1);
      continue;
    }
    ASSERT_GT(results[i].fileID, 0);
    std::string expected = "\\" + base + "\\" + records[i].path;
    for (char& ch : expected)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(NameOfFile(results[i].fileID), expected);
  }
}

}  // namespace

// A block holds as many records as one statement may name tables for; a
// larger setting still writes by blocks of that size, never by one block
// the server refuses to prepare (which would send every record alone).
TEST(DbWriteBatch, ABlockSettingAboveWhatAStatementHoldsStillWritesByBlocks) {
  const std::string base = "Wide";
  Prepare(base);
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetRecordsPerBlock(64);
  constexpr int kCount = 40;
  for (int i = 0; i < kCount; ++i) {
    const Record r{"Known/w" + std::to_string(i) + ".mp3", L"W", L"Batch Artist", L"Batch Album", L"Rock", true, false};
    SetFileRecord(*write, base, r, i);
    ASSERT_EQ(write->QueueExecution(), 0);
  }
  std::vector<CWrite::CQueuedResult> results;
  EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError();
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), static_cast<size_t>(kCount));
  ASSERT_EQ(write->Commit(), 0) << LastError();
  EXPECT_EQ(FileRows(base).size(), static_cast<size_t>(kCount) + 1);  // and old.mp3
}

TEST(DbWriteBatch, QueuedRecordsLeaveTheRowsOfSingleExecutions) {
  Prepare("Single");
  // The record the server refuses and the one without a file fail; the
  // rest is written.
  const std::vector<HRESULT> single = WriteOneByOne("Single", kRecords, {5, 10});
  const std::vector<std::string> singleFiles = FileRows("Single");
  const std::vector<std::string> singleFolders = FolderRows("Single");
  ASSERT_EQ(singleFiles.size(), 9u);  // old.mp3 and eight new files
  ASSERT_EQ(singleFolders.size(), 5u);  // the base, Known, New1, New1\Sub and New2

  const struct {
    int perBlock;
    size_t byBlocks;  // records the blocks wrote
  } cases[] = {{16, 8}, {3, 8}, {1, 8}};  // all but the refused, known, repeated and missing ones
  for (const auto& c : cases) {
    SCOPED_TRACE("records per block " + std::to_string(c.perBlock));
    const std::string base = "Queued" + std::to_string(c.perBlock);
    Prepare(base);
    TOVDBPtr<CWrite> write = NewWrite();
    write->SetRecordsPerBlock(c.perBlock);
    ASSERT_NO_FATAL_FAILURE(QueueAll(*write, base, kRecords));
    EXPECT_EQ(write->GetQueuedCount(), kRecords.size());
    EXPECT_TRUE(write->GetValues().title.IsAbsent()) << "queuing resets the values";
    std::vector<CWrite::CQueuedResult> results;
    const HRESULT r = write->ExecuteQueued(&results);
    EXPECT_EQ(r, single[5]) << "the first failure's result";
    EXPECT_EQ(write->GetQueuedCount(), 0u);
    ASSERT_EQ(results.size(), kRecords.size());
    EXPECT_EQ(write->GetRecordsWrittenByBlocks(), c.byBlocks);
    int last = 0;
    ASSERT_EQ(write->GetFileID(last), 0);
    EXPECT_EQ(last, results.back().fileID);
    ASSERT_EQ(write->Commit(), 0) << LastError();
    for (size_t i = 0; i < kRecords.size(); ++i) EXPECT_EQ(results[i].result, single[i]) << kRecords[i].path;
    ExpectNamesOf(base, kRecords, results);
    // The same file twice is one row with the later record's values.
    EXPECT_EQ(results[0].fileID, results[7].fileID);

    EXPECT_EQ(FileRows(base), singleFiles);
    EXPECT_EQ(FolderRows(base), singleFolders);
  }
}

namespace {

// isql-fb's answer for a query of one text column R, one line per row,
// sorted.
std::vector<std::string> IsqlRows(const std::string& query) {
  return schematest::IsqlColumnRows(Library::Get().db->DatabaseName(), query);
}

// The folders and files below the base folder as isql-fb reads them.
std::vector<std::string> IsqlFoldersAndFiles(const std::string& base) {
  const std::string prefix = "\\" + base + "\\";
  std::vector<std::string> rows = IsqlRows(
      "SELECT 'folder ' || d.C_Directory || '|' || COALESCE(d.C_DirectoryFlags, -1) || '|' || d.C_DirectoryType || "
      "'|' || COALESCE(p.C_Directory, '-') || '|' || v.C_VolumeSerial AS R FROM T_Directory d "
      "JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID "
      "LEFT JOIN T_Directory p ON p.C_DirectoryID = d.C_RefParentDirID WHERE d.C_Directory STARTING WITH '" +
      prefix + "'");
  const std::vector<std::string> files = IsqlRows(
      "SELECT 'file ' || d.C_Directory || n.C_Filename || '|' || COALESCE(f.C_Title, '-') || '|' || "
      "COALESCE(a.C_Artist, '-') || '|' || COALESCE(s.C_Streamlen, -1) || '|' || COALESCE(f.C_FileFlags, -1) AS R "
      "FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
      "JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID "
      "LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID WHERE d.C_Directory STARTING WITH '" + prefix + "'");
  rows.insert(rows.end(), files.begin(), files.end());
  // The base folder's name as a mark, so that two bases compare.
  for (std::string& row : rows)
    for (size_t at = row.find(prefix); at != std::string::npos; at = row.find(prefix, at))
      row.replace(at, prefix.size(), "\\BASE\\"), at += 6;
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Records each in a folder the library does not have yet: beside the base's
// known folder, one nested in a folder a record before it makes, two files
// in one folder, a record the server refuses alone in its new folder and
// one refused in a folder whose other record is written.
const std::vector<Record> kNewFolderRecords = {
    {"F0/a.mp3", L"F0a", L"Neu Artist", L"Neu Album", L"Rock", true, false},
    {"F1/a.mp3", L"F1a", L"Neu Artist", L"Neu Album", L"Rock", true, false},
    {"F1/b.mp3", L"F1b", L"Batch Artist", L"Neu Album", L"Pop", true, false},
    {"F1/Sub/c.flac", L"F1c", L"Batch Artist", L"Batch Album", L"Folk", true, false},
    {"F2/" + kLongName, L"Long", L"Batch Artist", L"Batch Album", L"Rock", false, true},
    {"F3/" + kLongName, L"Long", L"Batch Artist", L"Batch Album", L"Rock", false, true},
    {"F3/d.ogg", L"F3d", L"Ännie", L"Batch Album", L"Soul", true, false},
    {"F4/e.m4a", L"F4e", L"Batch Artist", L"Batch Album", L"Pop", true, false},
};

}  // namespace

// Records in folders new to the library go several to a block (each
// record's part makes its folder when it is missing), and leave the rows
// and results of single executions: the refused record leaves no folder.
TEST(DbWriteBatch, RecordsInNewFoldersGoByBlocksAndLeaveTheRowsOfSingleExecutions) {
  const size_t refused[] = {4, 5};
  PrepareWith("NewSingle", kNewFolderRecords);
  const std::vector<HRESULT> single = WriteOneByOne("NewSingle", kNewFolderRecords, {refused[0], refused[1]});
  const std::vector<std::string> singleRows = IsqlFoldersAndFiles("NewSingle");
  // The base, Known, F0, F1, F1\Sub, F3 and F4; old.mp3 and six new files.
  ASSERT_EQ(singleRows.size(), 7u + 7u);
  for (const std::string& row : singleRows) EXPECT_EQ(row.find("\\F2\\"), std::string::npos) << row;

  for (const int perBlock : {16, 3}) {
    SCOPED_TRACE("records per block " + std::to_string(perBlock));
    const std::string base = "NewQueued" + std::to_string(perBlock);
    PrepareWith(base, kNewFolderRecords);
    TOVDBPtr<CWrite> write = NewWrite();
    write->SetRecordsPerBlock(perBlock);
    ASSERT_NO_FATAL_FAILURE(QueueAll(*write, base, kNewFolderRecords));
    std::vector<CWrite::CQueuedResult> results;
    EXPECT_EQ(write->ExecuteQueued(&results), single[refused[0]]) << "the first failure's result";
    ASSERT_EQ(results.size(), kNewFolderRecords.size());
    // Every record but the refused ones by blocks, none alone.
    EXPECT_EQ(write->GetRecordsWrittenByBlocks(), kNewFolderRecords.size() - 2);
    ASSERT_EQ(write->Commit(), 0) << LastError();
    for (size_t i = 0; i < kNewFolderRecords.size(); ++i)
      EXPECT_EQ(results[i].result, single[i]) << kNewFolderRecords[i].path;
    ExpectNamesOf(base, kNewFolderRecords, results);
    EXPECT_EQ(IsqlFoldersAndFiles(base), singleRows);
  }
}

// Records in new folders below a parent the library does not have either:
// the block makes the missing parents before the folders below them, so
// that every record goes by blocks, none alone; the rows and results are
// those of the same records one by one.
TEST(DbWriteBatch, FoldersBelowAMissingParentGoByBlocksThatMakeTheParentFirst) {
  const struct {
    const char* name;
    std::vector<std::string> paths;
    size_t byBlocks;
  } cases[] = {
      {"Siblings", {"P/F1/a.mp3", "P/F2/a.mp3", "P/F3/a.mp3", "P/F4/a.mp3", "P/F4/b.mp3"}, 5},
      // Two missing levels, a second parent below the first and a sibling
      // of the first parent's folder, in one queue.
      {"Levels", {"P/Q/F1/a.mp3", "P/Q/F2/a.mp3", "P/G1/a.mp3", "P/G2/a.mp3", "P/Q/F3/a.mp3"}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> records;
    for (const std::string& path : c.paths)
      records.push_back({path, L"T", L"Neu Artist", L"Neu Album", L"Rock", true, false});
    const std::string single = std::string("ParentSingle") + c.name, queued = std::string("ParentQueued") + c.name;
    for (const std::string& base : {single, queued}) PrepareWith(base, records);
    WriteOneByOne(single, records);
    TOVDBPtr<CWrite> write = NewWrite();
    ASSERT_NO_FATAL_FAILURE(QueueAll(*write, queued, records));
    std::vector<CWrite::CQueuedResult> results;
    EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError();
    ASSERT_EQ(results.size(), records.size());
    for (const CWrite::CQueuedResult& r : results) EXPECT_EQ(r.result, 0);
    EXPECT_EQ(write->GetRecordsWrittenByBlocks(), c.byBlocks);
    ASSERT_EQ(write->Commit(), 0) << LastError();
    ExpectNamesOf(queued, records, results);
    EXPECT_EQ(IsqlFoldersAndFiles(queued), IsqlFoldersAndFiles(single));
  }
}

// Records below missing parents of several levels, spread over blocks of
// three records: each missing folder and parent is made once (one row per
// folder, the folders' generator drawn once per new row) and under its
// parent's row, whichever block first needs it, and every record goes by
// blocks; isql-fb reads the rows, which are those of the records one by one.
TEST(DbWriteBatch, EachMissingFolderIsMadeOnceUnderItsParentAcrossBlocks) {
  const std::vector<std::string> paths = {
      "A/B/C/F1/a.mp3", "A/B/F2/a.mp3", "A/G/F3/a.mp3", "A/B/C/F4/a.mp3", "A/B/C/F1/b.mp3",
      "A/G/H/F5/a.mp3", "A/B/F2/b.mp3", "A/F6/a.mp3",   "A/G/H/F7/a.mp3", "A/B/C/D/E/F8/a.mp3"};
  std::vector<Record> records;
  for (const std::string& path : paths) records.push_back({path, L"T", L"Neu Artist", L"Neu Album", L"Rock", true, false});
  const std::string single = "OnceSingle", queued = "OnceQueued";
  for (const std::string& base : {single, queued}) PrepareWith(base, records);
  WriteOneByOne(single, records);
  auto generator = []() {
    const std::vector<std::string> value = IsqlRows("SELECT '' || GEN_ID(G_DirectoryID, 0) AS R FROM RDB$DATABASE");
    return value.size() == 1 ? std::stoll(value[0]) : -1;
  };
  auto folderRows = [](const std::string& base) {
    return IsqlRows("SELECT d.C_Directory || '|' || COALESCE(p.C_Directory, '-') AS R FROM T_Directory d "
                    "LEFT JOIN T_Directory p ON p.C_DirectoryID = d.C_RefParentDirID WHERE d.C_Directory STARTING WITH '\\" +
                    base + "\\'");
  };
  const size_t foldersBefore = folderRows(queued).size();  // the base and Known
  const long long drawnBefore = generator();
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetRecordsPerBlock(3);
  ASSERT_NO_FATAL_FAILURE(QueueAll(*write, queued, records));
  std::vector<CWrite::CQueuedResult> results;
  EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError();
  ASSERT_EQ(results.size(), records.size());
  for (const CWrite::CQueuedResult& r : results) EXPECT_EQ(r.result, 0);
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), records.size()) << "a record went alone";
  ASSERT_EQ(write->Commit(), 0) << LastError();

  // Each folder once, each under the row of its parent's text.
  const std::vector<std::string> rows = folderRows(queued);
  std::set<std::string> folders;
  for (const std::string& row : rows) {
    const size_t bar = row.find('|');
    ASSERT_NE(bar, std::string::npos) << row;
    const std::string folder = row.substr(0, bar), parent = row.substr(bar + 1);
    EXPECT_TRUE(folders.insert(folder).second) << "made twice: " << folder;
    std::string expected = folder.substr(0, folder.size() - 1);
    expected.erase(expected.rfind('\\') + 1);
    EXPECT_EQ(parent, expected) << folder;
  }
  // A, A\B, A\B\C, A\B\C\D, A\B\C\D\E, A\G, A\G\H and the eight folders F1 to F8.
  EXPECT_EQ(rows.size(), foldersBefore + 15);
  EXPECT_EQ(generator() - drawnBefore, static_cast<long long>(rows.size() - foldersBefore))
      << "the folders' generator was drawn for a row not kept";
  ExpectNamesOf(queued, records, results);
  EXPECT_EQ(IsqlFoldersAndFiles(queued), IsqlFoldersAndFiles(single));
}

// Records in new folders on a volume the library does not have, whose root
// is missing too: the blocks make the root (without a parent) and the
// folders below it before their records, so that no record goes alone;
// the rows are those of the same records one by one on another new volume.
TEST(DbWriteBatch, OnANewVolumeTheBlocksMakeTheRootAndEveryRecordGoesByThem) {
  const std::vector<std::string> paths = {"V/A/F1/a.mp3", "V/A/F2/a.mp3", "V/B/F3/a.mp3", "V/A/F1/b.mp3",
                                          "V/B/F4/a.mp3", "V/C/F5/a.mp3", "V/F6/a.mp3"};
  const struct {
    const char* base;
    DWORD serial;
  } volumes[] = {{"NewVolumeSingle", 0x0BAD5EED}, {"NewVolumeQueued", 0x0BAD5EEE}};
  std::vector<Record> records;
  for (const std::string& path : paths) records.push_back({path, L"T", L"Neu Artist", L"Neu Album", L"Rock", true, true});
  // Each record with its volume's serial.
  auto onVolume = [](DWORD serial) -> SetRecordFn {
    return [serial](CWrite& write, const std::string& base, const Record& r, int index) {
      SetRecord(write, base, r, index);
      write.SetVolumeSerial(serial);
    };
  };
  for (const auto& v : volumes)
    for (const Record& r : records) MakeFile('D', std::string(v.base) + "/" + r.path);
  WriteOneByOne(volumes[0].base, records, {}, onVolume(volumes[0].serial));
  const SetRecordFn set = onVolume(volumes[1].serial);
  TOVDBPtr<CWrite> write = NewWrite();
  ASSERT_NO_FATAL_FAILURE(QueueAll(*write, volumes[1].base, records, set));
  std::vector<CWrite::CQueuedResult> results;
  EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError();
  ASSERT_EQ(results.size(), paths.size());
  for (const CWrite::CQueuedResult& r : results) EXPECT_EQ(r.result, 0);
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), paths.size()) << "a record went alone";
  ASSERT_EQ(write->Commit(), 0) << LastError();
  ExpectNamesOf(volumes[1].base, records, results);
  // Every folder of each volume, root included, with its parent, and its files.
  auto rows = [](const std::string& base, DWORD serial) {
    std::vector<std::string> out = IsqlRows(
        "SELECT 'folder ' || d.C_Directory || '|' || COALESCE(d.C_DirectoryFlags, -1) || '|' || "
        "COALESCE(p.C_Directory, '-') AS R FROM T_Directory d JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID "
        "LEFT JOIN T_Directory p ON p.C_DirectoryID = d.C_RefParentDirID WHERE v.C_VolumeSerial = " +
        std::to_string(static_cast<int32_t>(serial)));
    const std::vector<std::string> files = IsqlRows(
        "SELECT 'file ' || d.C_Directory || n.C_Filename || '|' || COALESCE(f.C_Title, '-') AS R FROM T_Files f "
        "JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID "
        "JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE v.C_VolumeSerial = " +
        std::to_string(static_cast<int32_t>(serial)));
    out.insert(out.end(), files.begin(), files.end());
    for (std::string& row : out)
      for (size_t at = row.find(base); at != std::string::npos; at = row.find(base, at)) row.replace(at, base.size(), "BASE");
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> single = rows(volumes[0].base, volumes[0].serial);
  // The root, the base, V, A, B, C and the six folders; seven files.
  EXPECT_EQ(single.size(), 12u + 7u);
  EXPECT_NE(std::find(single.begin(), single.end(), "folder \\|0|-"), single.end()) << "the root without a parent";
  EXPECT_EQ(rows(volumes[1].base, volumes[1].serial), single);
}

// Rounds of queued records on one transaction: new folders (which a new
// object sends straight to the blocks that make them), then more new
// folders (which go there too, now that the folders met were new), then files in the folders of both, a file written
// before and a folder new again. The rows are those of the same records one
// by one.
TEST(DbWriteBatch, RoundsOfNewAndKnownFoldersLeaveTheRowsOfSingleExecutions) {
  const std::vector<std::vector<Record>> rounds = {
      {{"R1/a.mp3", L"R1a", L"Neu Artist", L"Neu Album", L"Rock", true, false},
       {"R2/a.mp3", L"R2a", L"Neu Artist", L"Neu Album", L"Rock", true, false},
       {"R3/a.mp3", L"R3a", L"Batch Artist", L"Neu Album", L"Pop", true, false},
       {"R4/a.mp3", L"R4a", L"Batch Artist", L"Batch Album", L"Folk", true, false}},
      {{"R5/a.mp3", L"R5a", L"Neu Artist", L"Neu Album", L"Rock", true, false},
       {"R6/a.mp3", L"R6a", L"Ännie", L"Neu Album", L"Rock", true, false},
       {"R7/a.mp3", L"R7a", L"Batch Artist", L"Neu Album", L"Pop", true, false},
       {"R8/a.mp3", L"R8a", L"Batch Artist", L"Batch Album", L"Folk", true, false}},
      {{"R1/b.mp3", L"R1b", L"Neu Artist", L"Neu Album", L"Rock", true, false},
       {"R5/b.mp3", L"R5b", L"Neu Artist", L"Neu Album", L"Rock", true, false},
       {"Known/z.mp3", L"Z", L"Batch Artist", L"Batch Album", L"Rock", true, false},
       {"R2/a.mp3", L"R2a again", L"Zweiter Artist", L"Neu Album", L"Rock", true, false},
       {"R1/c.mp3", L"R1c", L"Ännie", L"Batch Album", L"Soul", true, false},
       {"R9/a.mp3", L"R9a", L"Batch Artist", L"Batch Album", L"Pop", true, false}},
  };
  std::vector<Record> all;  // the rounds one after the other
  for (const auto& round : rounds) all.insert(all.end(), round.begin(), round.end());
  PrepareWith("RoundsSingle", all);
  WriteOneByOne("RoundsSingle", all);
  PrepareWith("RoundsQueued", all);
  TOVDBPtr<CWrite> write = NewWrite();
  int index = 0;
  std::vector<uint64_t> statements;
  std::vector<CWrite::CQueuedResult> allResults;
  for (const auto& round : rounds) {
    for (const Record& r : round) {
      SetRecord(*write, "RoundsQueued", r, index++);
      ASSERT_EQ(write->QueueExecution(), 0);
    }
    const uint64_t before = IBPP::StatementExecutions();
    std::vector<CWrite::CQueuedResult> results;
    EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError();
    statements.push_back(IBPP::StatementExecutions() - before);
    for (const CWrite::CQueuedResult& r : results) EXPECT_EQ(r.result, 0);
    allResults.insert(allResults.end(), results.begin(), results.end());
  }
  ASSERT_EQ(write->Commit(), 0) << LastError();
  ExpectNamesOf("RoundsQueued", all, allResults);
  // One block per round of new folders: no lookup block that finds them missing first.
  EXPECT_EQ(statements[0], 1u) << "a new object's first folders need no lookup of their own";
  EXPECT_EQ(statements[1], 1u) << "the second round's folders need no lookup of their own";
  // Every record but the file written before (the single path updates it).
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), 13u);
  // Without old.mp3, which each base's file gave its own time.
  auto written = [](const std::string& base) {
    std::vector<std::string> rows = FileRows(base);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const std::string& row) {
                 return row.rfind("Known\\old.mp3|", 0) == 0;
               }),
               rows.end());
    return rows;
  };
  EXPECT_EQ(written("RoundsQueued"), written("RoundsSingle"));
  EXPECT_EQ(written("RoundsQueued").size(), 13u);  // R2\a.mp3 is one row
  EXPECT_EQ(FolderRows("RoundsQueued"), FolderRows("RoundsSingle"));
}

// Texts of every length a comment may have, at the edges of the block
// parameters' declarations (255, 256, 1024 characters; umlauts count once),
// go by blocks, in one block and one block each, and leave the rows single
// executions leave.
TEST(DbWriteBatch, TextsAtTheEdgesOfTheParameterDeclarationsGoByBlocks) {
  const std::vector<std::wstring> comments = {
      L"",
      std::wstring(255, L'x'),
      std::wstring(254, L'x') + L"\u00e4",
      std::wstring(256, L'y'),
      std::wstring(256, L'\u00fc'),
      std::wstring(1024, L'z'),
      std::wstring(1023, L'z') + L"\u00f6",
  };
  // The new files' rows (old.mp3 has its file's own time in each folder).
  auto newRows = [](const std::string& base) {
    std::vector<std::string> rows;
    for (const std::string& row : FileRows(base))
      if (row.rfind("Known\\e", 0) == 0) rows.push_back(row);
    return rows;
  };
  std::vector<Record> records;
  for (size_t i = 0; i < comments.size(); ++i)
    records.push_back({"Known/e" + std::to_string(i) + ".mp3", L"E", L"Batch Artist", L"Batch Album", L"Rock", true,
                       false});
  // Each record with its comment.
  const SetRecordFn set = [&](CWrite& write, const std::string& base, const Record& r, int index) {
    SetRecord(write, base, r, index);
    write.SetComment(comments[static_cast<size_t>(index)].c_str());
  };
  PrepareWith("Edges0", records);
  WriteOneByOne("Edges0", records, {}, set);
  const std::vector<std::string> single = newRows("Edges0");
  ASSERT_EQ(single.size(), comments.size());
  for (const int perBlock : {16, 1}) {
    SCOPED_TRACE("records per block " + std::to_string(perBlock));
    const std::string base = "Edges" + std::to_string(perBlock);
    PrepareWith(base, records);
    TOVDBPtr<CWrite> write = NewWrite();
    write->SetRecordsPerBlock(perBlock);
    ASSERT_NO_FATAL_FAILURE(QueueAll(*write, base, records, set));
    std::vector<CWrite::CQueuedResult> results;
    EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError();
    EXPECT_EQ(write->GetRecordsWrittenByBlocks(), comments.size());
    ASSERT_EQ(write->Commit(), 0) << LastError();
    ExpectNamesOf(base, records, results);
    EXPECT_EQ(newRows(base), single);
  }
}

// A failure ends the transaction after keeping what was written before it.
// The blocks run ahead of the records that go alone, so a record after the
// failing one may be written before it: it is on a transaction for Commit,
// as it is one by one.
TEST(DbWriteBatch, ARecordWrittenAfterAFailureInTheQueuesOrderIsCommitted) {
  const std::string base = "AfterFailure";
  Prepare(base);
  MakeFile('D', base + "/Known/after.mp3");
  TOVDBPtr<CWrite> write = NewWrite();
  const Record ghost{"Known/ghost.mp3", L"Ghost", L"Batch Artist", L"Batch Album", L"Rock", false, false};
  const Record after{"Known/after.mp3", L"After", L"Batch Artist", L"Batch Album", L"Rock", true, false};
  SetRecord(*write, base, ghost, 0);
  ASSERT_EQ(write->QueueExecution(), 0);
  SetRecord(*write, base, after, 1);
  ASSERT_EQ(write->QueueExecution(), 0);
  std::vector<CWrite::CQueuedResult> results;
  EXPECT_NE(write->ExecuteQueued(&results), 0);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_NE(results[0].result, 0);
  EXPECT_EQ(results[1].result, 0);
  EXPECT_EQ(write->Commit(), 0) << "the record after the failure waits for the commit";
  EXPECT_EQ(NameOfFile(results[1].fileID), "\\" + base + "\\Known\\after.mp3");
}

TEST(DbWriteBatch, NothingQueuedWritesNothing) {
  TOVDBPtr<CWrite> write = NewWrite();
  std::vector<CWrite::CQueuedResult> results(3);
  EXPECT_EQ(write->ExecuteQueued(&results), 0);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(write->HasTransaction());
  EXPECT_EQ(write->Commit(), 3);
}

TEST(DbWriteBatch, ARecordTheSinglePathMustWriteStillComesInItsOrder) {
  // A file by identifier and folder flags are the single path's: the block
  // writes the records around them, the results keep their order.
  MakeFile('D', "Order/one.mp3");
  MakeFile('D', "Order/two.mp3");
  MakeFile('D', "Order/three.mp3");
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetPath(L"D:\\Order\\one.mp3");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int one = 0;
  ASSERT_EQ(write->GetFileID(one), 0);
  write->SetPath(L"D:\\Order\\two.mp3");
  write->SetTitle(L"Zwei");
  write->QueueExecution();
  write->SetFileID(one);
  write->SetTitle(L"Eins");
  write->QueueExecution();
  write->SetPath(L"D:\\Order\\three.mp3");
  write->SetTitle(L"Drei");
  write->AddDirectoryFlags(0x100);
  write->QueueExecution();
  std::vector<CWrite::CQueuedResult> results;
  ASSERT_EQ(write->ExecuteQueued(&results), 0) << LastError();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].fileID, one);
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(NameOfFile(results[0].fileID), "\\Order\\two.mp3");
  EXPECT_EQ(NameOfFile(results[2].fileID), "\\Order\\three.mp3");
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), 1u);
  EXPECT_EQ(Column("SELECT C_Title FROM T_Files WHERE C_FileID IN (" + std::to_string(results[0].fileID) + "," +
                   std::to_string(one) + "," + std::to_string(results[2].fileID) + ") ORDER BY C_FileID"),
            (std::vector<std::string>{"Eins", "Zwei", "Drei"}));
  EXPECT_EQ(Scalar("SELECT BIN_AND(C_DirectoryFlags, 256) FROM T_Directory WHERE C_Directory = '\\Order\\'"), "256");
}

namespace {

// The texts of the queued blocks in a log, without their values.
std::vector<std::string> QueuedBlocks(const std::string& log) {
  std::vector<std::string> blocks;
  const std::string start = "CWrite::ExecuteQueued  EXECUTE BLOCK";
  for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
    const size_t end = log.find("\nEND [", at);
    blocks.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return blocks;
}

}  // namespace

// A queued block names each record's genre, artist and album in one form,
// whether the transaction knows their identifiers or not: every mix of
// known and new would be a block text of its own, prepared by the server
// for a few executions. The rows stay right.
TEST(DbWriteBatch, ABlockHasOneTextWhicheverTagsTheTransactionKnows) {
  const std::string base = "Forms";
  Prepare(base);
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetRecordsPerBlock(4);
  int index = 0;
  std::map<std::string, std::string> genres;  // per file name
  auto queue = [&](std::vector<const wchar_t*> names) {
    for (const wchar_t* genre : names) {
      const std::string file = "f" + std::to_string(index) + ".mp3";
      const Record r{"Known/" + file, L"F", L"Forms Artist", L"Forms Album", genre, true, false};
      SetFileRecord(*write, base, r, index++);
      EXPECT_EQ(write->QueueExecution(), 0);
      genres[file] = sonvera::win32::WideToUtf8(genre);
    }
    std::vector<CWrite::CQueuedResult> results;
    const std::vector<std::string> blocks =
        QueuedBlocks(schematest::EngineLogOf([&]() { EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError(); }));
    EXPECT_EQ(blocks.size(), 1u);
    return blocks.empty() ? std::string() : blocks.front();
  };
  // The object has seen the folder (a new object takes a folder it has not
  // seen as new, and its blocks as ready to make it).
  {
    const Record primer{"Known/primer.mp3", L"P", L"Forms Primer", L"Forms Primer", L"Forms Primer", true, false};
    SetFileRecord(*write, base, primer, 100);
    ASSERT_EQ(write->Execute(), 0) << LastError();
  }
  // New to the transaction: the four records, of one form, run as a loop
  // over one copy of their statements, their number a value of the block.
  const std::string first = queue({L"Forms Known", L"Forms Known", L"Forms Known", L"Forms Known"});
  EXPECT_EQ(schematest::Occurrences(first, "WHILE (LOOP_K < :P"), 1u) << first;
  EXPECT_EQ(schematest::Occurrences(first, "R3_D INTEGER"), 1u) << first;
  EXPECT_EQ(schematest::Occurrences(first, "R4_D INTEGER"), 0u) << first;
  EXPECT_EQ(schematest::Occurrences(first, "COALESCE(NULLIF(:"), 3u) << first;
  // One genre new, the others known; then both known.
  const std::string mixed = queue({L"Forms Known", L"Forms New", L"Forms Known", L"Forms Known"});
  const std::string known = queue({L"Forms New", L"Forms Known", L"Forms Known", L"Forms New"});
  EXPECT_EQ(mixed, known);
  ASSERT_EQ(write->Commit(), 0) << LastError();
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), 12u);
  std::vector<std::string> expected;
  for (const auto& [file, genre] : genres) expected.push_back(file + "|" + genre);
  std::vector<std::string> rows = Column(
      "SELECT n.C_Filename || '|' || g.C_Genre FROM T_Files f "
      "JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
      "JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID JOIN T_Genre g ON g.C_GenreID = f.C_RefGenreID "
      "WHERE d.C_Directory = '\\Forms\\Known\\' AND n.C_Filename STARTING WITH 'f'");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
  // The form asks no procedure for a known identifier (COALESCE stops at
  // the identifier): a name given beside one makes no row.
  const std::string id = Scalar("SELECT C_GenreID FROM T_Genre WHERE C_Genre = 'Forms Known'").value_or("0");
  Exec("EXECUTE BLOCK AS DECLARE G INTEGER; BEGIN G = COALESCE(NULLIF(" + id +
       ", 0),(SELECT RESULT FROM SP_GET_GENREID('Forms Never Asked'))); END");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Genre WHERE C_Genre = 'Forms Never Asked'"), 0);
  Exec("EXECUTE BLOCK AS DECLARE G INTEGER; BEGIN G = COALESCE(NULLIF(0, 0),(SELECT RESULT FROM "
       "SP_GET_GENREID('Forms Asked'))); END");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Genre WHERE C_Genre = 'Forms Asked'"), 1);
}

// Blocks of one form share one text whatever their number of records and
// whether the transaction has asked for the rows that stand for no name
// yet: the server prepares it once. A block of fewer records than it holds
// writes those records and nothing for its empty room.
TEST(DbWriteBatch, BlocksOfOneFormShareOneTextWhateverTheirNumberOfRecords) {
  const std::string base = "Slots";
  Prepare(base);
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetRecordsPerBlock(4);
  {
    const Record primer{"Known/primer.mp3", L"P", L"Slots Artist", L"Slots Album", L"Rock", true, false};
    SetFileRecord(*write, base, primer, 100);
    ASSERT_EQ(write->Execute(), 0) << LastError();
    ASSERT_EQ(write->Commit(), 0) << LastError();
  }
  int index = 0;
  std::vector<std::string> expected;
  auto queue = [&](int records) {
    for (int i = 0; i < records; ++i) {
      const std::string file = "s" + std::to_string(index) + ".mp3";
      const std::wstring title = L"Slot " + std::to_wstring(index);
      const Record r{"Known/" + file, title.c_str(), L"Slots Artist", L"Slots Album", L"Rock", true, false};
      SetFileRecord(*write, base, r, index++);
      EXPECT_EQ(write->QueueExecution(), 0);
      expected.push_back(file + "|" + sonvera::win32::WideToUtf8(title.c_str()));
    }
    std::vector<CWrite::CQueuedResult> results;
    const std::vector<std::string> blocks =
        QueuedBlocks(schematest::EngineLogOf([&]() { EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError(); }));
    EXPECT_EQ(results.size(), static_cast<size_t>(records));
    for (const CWrite::CQueuedResult& r : results) EXPECT_GT(r.fileID, 0);
    EXPECT_EQ(blocks.size(), 1u);
    return blocks.empty() ? std::string() : blocks.front();
  };
  // The transaction's first block (it asks for the no-name rows), then one
  // of fewer records, then one record alone on the next transaction.
  const std::string four = queue(4);
  const std::string three = queue(3);
  ASSERT_EQ(write->Commit(), 0) << LastError();
  const std::string one = queue(1);
  ASSERT_EQ(write->Commit(), 0) << LastError();
  EXPECT_FALSE(four.empty());
  EXPECT_EQ(three, four);
  EXPECT_EQ(one, four);
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), 8u);
  std::vector<std::string> rows = Column(
      "SELECT n.C_Filename || '|' || f.C_Title FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
      "JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID "
      "WHERE d.C_Directory = '\\Slots\\Known\\' AND n.C_Filename STARTING WITH 's'");
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  // Nothing else went into the folder: its primer, old.mp3 and the eight.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
                  "WHERE d.C_Directory = '\\Slots\\Known\\'"),
            10);
}

// A record in the folder of the record before it takes that folder's row
// from the block and looks only its file up there: a file the library has
// is found (and goes to the single path, which updates it), the others are
// written by the block, and a record of another folder between them looks
// its own folder up. The rows are those of the same records one by one.
TEST(DbWriteBatch, ARecordInTheFolderOfTheRecordBeforeItTakesThatFoldersRow) {
  const std::vector<Record> records = {
      {"Known/k1.mp3", L"K1", L"Kept Artist", L"Kept Album", L"Rock", true, false},
      {"Known/old.mp3", L"Old again", L"Kept Artist", L"Kept Album", L"Rock", true, false},
      {"Known/k2.mp3", L"K2", L"Kept Artist", L"Kept Album", L"Rock", true, false},
      {"Other/o1.mp3", L"O1", L"Kept Artist", L"Kept Album", L"Rock", true, false},
      {"Known/k3.mp3", L"K3", L"Kept Artist", L"Kept Album", L"Rock", true, false},
      {"Other/o2.mp3", L"O2", L"Kept Artist", L"Kept Album", L"Rock", true, false},
      {"Other/o3.mp3", L"O3", L"Kept Artist", L"Kept Album", L"Rock", true, false}};
  const std::string single = "KeptSingle", queued = "KeptQueued";
  for (const std::string& base : {single, queued}) PrepareWith(base, records);
  WriteOneByOne(single, records);
  TOVDBPtr<CWrite> write = NewWrite();
  ASSERT_NO_FATAL_FAILURE(QueueAll(*write, queued, records));
  std::vector<CWrite::CQueuedResult> results;
  const std::vector<std::string> blocks =
      QueuedBlocks(schematest::EngineLogOf([&]() { EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError(); }));
  ASSERT_FALSE(blocks.empty());
  EXPECT_NE(blocks[0].find("LAST_DIR_ID"), std::string::npos) << blocks[0];
  // Every record but the file the library has.
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), records.size() - 1);
  ASSERT_EQ(write->Commit(), 0) << LastError();
  ExpectNamesOf(queued, records, results);
  const std::vector<std::string> rows = FileRows(queued);
  EXPECT_EQ(rows.size(), records.size()) << "the file the library has was written twice";
  EXPECT_EQ(rows, FileRows(single));
  EXPECT_EQ(FolderRows(queued), FolderRows(single));
}

// A block's records take the tag identifiers the record before them wrote
// for the same name, without asking the procedure again. A record that
// fails after its file's row named a new album (a trigger refuses its
// stream row, and its block's part undoes the file and the album with it)
// leaves nothing for the records after it: the next record of that album
// makes it again. Names that differ only in letter case go to the
// procedure. The rows (with the names of their tags) are those of the same
// records one by one, and no tag row is made twice or left without its
// file.
TEST(DbWriteBatch, ARecordTakesTheTagIdentifiersTheRecordBeforeItWroteForTheSameName) {
  struct Tags {
    const char* file;
    const wchar_t* title;
    const wchar_t* album;
    const wchar_t* artist;
  };
  const Tags tags[] = {{"Memory/01.mp3", L"Eins", L"Memo Album A", L"Memo Artist"},
                       {"Memory/02.mp3", L"Zwei", L"Memo Album A", L"Memo Artist"},
                       {"Memory/03.mp3", L"Verweigert", L"Memo Album B", L"Memo Artist B"},
                       {"Memory/04.mp3", L"Vier", L"Memo Album B", L"Memo Artist B"},
                       {"Memory/05.mp3", L"F\u00fcnf", L"Memo Album B", L"Memo Artist B"},
                       {"Memory/06.mp3", L"Sechs", L"memo album b", L"Memo Artist B"},
                       {"Memory/07.mp3", L"Sieben", L"Memo Album A", L"Memo Artist"}};
  std::vector<Record> records;
  for (const Tags& t : tags) records.push_back({t.file, t.title, t.artist, t.album, L"Memo Genre", true, false});
  // The third record's stream row is refused: its file's row (with the
  // album its procedure made, whose identifier the block has by then) is
  // undone with it.
  Exec("CREATE OR ALTER TRIGGER TR_TEST_MEMO_REFUSE FOR T_StreamInfo ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
       "IF (NEW.C_Streamlen = 1200000002) THEN NEW.C_Bitrate = 1 / 0; END");
  const std::string single = "MemoSingle", queued = "MemoQueued";
  for (const std::string& base : {single, queued}) PrepareWith(base, records);
  // The queued records first: their procedures make the tags (which are the
  // library's, not a folder's).
  TOVDBPtr<CWrite> write = NewWrite();
  ASSERT_NO_FATAL_FAILURE(QueueAll(*write, queued, records));
  std::vector<CWrite::CQueuedResult> results;
  const std::vector<std::string> blocks =
      QueuedBlocks(schematest::EngineLogOf([&]() { write->ExecuteQueued(&results); }));
  ASSERT_EQ(results.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(results[i].result != 0, i == 2) << records[i].path;
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), records.size() - 1) << "a record went alone";
  ASSERT_FALSE(blocks.empty());
  EXPECT_NE(blocks[0].find("=:LAST_ALBUM,:LAST_ALBUM_ID"), std::string::npos) << blocks[0];
  ASSERT_EQ(write->Commit(), 0) << LastError();
  WriteOneByOne(single, records, {2});
  Exec("DROP TRIGGER TR_TEST_MEMO_REFUSE");
  ExpectNamesOf(queued, records, results);
  // The records' rows (the base's old file has the time it was made with).
  auto memoryRows = [](const std::string& base) {
    std::vector<std::string> rows = FileRows(base);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const std::string& row) { return row.rfind("Memory", 0) != 0; }),
               rows.end());
    return rows;
  };
  EXPECT_EQ(memoryRows(queued).size(), records.size() - 1);
  EXPECT_EQ(memoryRows(queued), memoryRows(single));
  // Every album of the records once, each with its files of both bases: the
  // refused record's new album went with it, the next record made it again.
  const std::vector<std::string> albums = IsqlRows(
      "SELECT al.C_Album || '|' || (SELECT COUNT(*) FROM T_Files f WHERE f.C_RefAlbumID = al.C_AlbumID) AS R "
      "FROM T_Album al WHERE UPPER(al.C_Album) STARTING WITH 'MEMO ALBUM'");
  EXPECT_EQ(albums, (std::vector<std::string>{"Memo Album A|6", "Memo Album B|4", "memo album b|2"}));
}

// A scan gives some files a bit rate with its type, a comment, a track and
// a media time and others none of them (a file of another kind, a file
// without tags): the records of both in new folders are still one block
// (its folders and its records each a loop over one copy of their
// statements), and isql-fb reads the rows of the same records one by one,
// nulls where no value was given.
TEST(DbWriteBatch, FilesWithAndWithoutOptionalValuesShareOneBlock) {
  const std::vector<std::string> paths = {"Kinds/A/1.mp3", "Kinds/A/2.flac", "Kinds/A/3.mp3", "Kinds/B/4.wav",
                                          "Kinds/B/5.ogg", "Kinds/B/6.mp3"};
  std::vector<Record> records;
  for (const std::string& path : paths) records.push_back({path, L"T", L"Neu Artist", L"Neu Album", L"Rock", true, false});
  // The odd records carry none of the optional values.
  const SetRecordFn set = [](CWrite& write, const std::string& base, const Record& r, int index) {
    write.SetPath(WindowsPath(base, r.path).c_str());
    const LONGLONG written = 130000000000000000LL + index * 10000000LL;
    write.SetLastWriteTime(&written);
    write.SetFilesize(1000 + index);
    write.SetArtist(r.artist);
    write.SetAlbum(r.album);
    write.SetGenre(r.genre);
    write.SetStreamlen(1200000000LL + index);
    if (index % 2 == 1) return;
    write.SetTitle(r.title);
    write.SetTrackNr(index + 1);
    write.SetBitrate(128000.0f + static_cast<float>(index));
    write.SetBitrateType(1);
    const std::wstring comment = L"Kommentar " + std::to_wstring(index);
    write.SetComment(comment.c_str());
    SYSTEMTIME made{};
    made.wYear = static_cast<WORD>(1990 + index);
    made.wMonth = 5;
    made.wDay = 4;
    write.SetMediaCreationTime(&made);
  };
  const std::string single = "KindsSingle", queued = "KindsQueued";
  for (const std::string& base : {single, queued}) PrepareWith(base, records);
  WriteOneByOne(single, records, {}, set);
  TOVDBPtr<CWrite> write = NewWrite();
  ASSERT_NO_FATAL_FAILURE(QueueAll(*write, queued, records, set));
  std::vector<CWrite::CQueuedResult> results;
  const uint64_t before = IBPP::StatementExecutions();
  const std::vector<std::string> blocks =
      QueuedBlocks(schematest::EngineLogOf([&]() { EXPECT_EQ(write->ExecuteQueued(&results), 0) << LastError(); }));
  EXPECT_EQ(IBPP::StatementExecutions() - before, 1u) << "the records of both sorts went as more than one statement";
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(schematest::Occurrences(blocks[0], "WHILE (LOOP_K < :P"), 2u) << blocks[0];
  EXPECT_EQ(write->GetRecordsWrittenByBlocks(), records.size()) << "a record went alone";
  ASSERT_EQ(write->Commit(), 0) << LastError();
  ExpectNamesOf(queued, records, results);
  auto rows = [](const std::string& base) {
    return IsqlRows(
        "SELECT SUBSTRING(d.C_Directory FROM " + std::to_string(base.size() + 3) +
        ") || n.C_Filename || '|' || COALESCE(f.C_Title, '-') || '|' || COALESCE(f.C_TrackNr, -1) || '|' || "
        "COALESCE(f.C_Comment, '-') || '|' || COALESCE(f.C_MediaCreationTm, -1) || '|' || "
        "COALESCE(s.C_Streamlen, -1) || '|' || COALESCE(CAST(s.C_Bitrate AS INTEGER), -1) || '|' || "
        "COALESCE(s.C_BitrateType, -1) AS R FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
        "JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID "
        "LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID WHERE d.C_Directory STARTING WITH '\\" +
        base + "\\Kinds\\'");
  };
  const std::vector<std::string> written = rows(queued);
  ASSERT_EQ(written.size(), records.size());
  EXPECT_EQ(written, rows(single));
  EXPECT_EQ(written[1], "Kinds\\A\\2.flac|-|-1|-|-1|1200000001|-1|-1");
  EXPECT_EQ(written[0].rfind("Kinds\\A\\1.mp3|T|1|Kommentar 0|1990", 0), 0u) << written[0];
  EXPECT_NE(written[0].find("|1200000000|128000|1"), std::string::npos) << written[0];
}

// The queued blocks run on a thread of their own while the next is
// written, one after the other in the order they were posted: each gives
// its row, or what the server refused when it is waited for, and the next
// runs after a refusal; jobs posted and not waited for have run to their
// end when their object goes.
TEST(DbWriteBatch, ABackgroundExecutionRunsItsJobsInTheirOrderAndGivesTheirRefusals) {
  IBPP::Transaction tr = IBPP::TransactionFactory(Library::Get().db);
  tr->Start();
  IBPP::Statement twice = IBPP::StatementFactory(Library::Get().db, tr);
  twice->Prepare("EXECUTE BLOCK (A INTEGER = ?) RETURNS (X INTEGER) AS BEGIN X = A * 2; SUSPEND; END");
  IBPP::Statement divides = IBPP::StatementFactory(Library::Get().db, tr);
  divides->Prepare("EXECUTE BLOCK (A INTEGER = ?) RETURNS (X INTEGER) AS BEGIN X = 12 / A; SUSPEND; END");
  IBPP::Statement none = IBPP::StatementFactory(Library::Get().db, tr);
  none->Prepare("SELECT 1 FROM RDB$DATABASE WHERE 1 = 0");
  // A job as the batch posts one: binds, executes and reads the row (-1
  // without one); the jobs' order goes into `ran`.
  std::vector<int32_t> ran;
  auto job = [&ran](IBPP::Statement st, std::optional<int32_t> a) {
    return [&ran, st, a]() mutable {
      if (a) st->Set(1, *a);
      ran.push_back(a.value_or(0));
      int32_t x = -1;
      if (st->ExecuteOneRow()) {
        EXPECT_FALSE(st->Get(1, x));
      }
      ran.push_back(x);
    };
  };
  {
    detail::CBackgroundExecution execution;
    execution.Post(job(twice, 21));
    execution.Wait();
    EXPECT_EQ(ran, (std::vector<int32_t>{21, 42}));
    // Posted one after the other, each before the one before has run; the
    // refusal is the first job's, and the others run after it.
    ran.clear();
    execution.Post(job(divides, 0));
    execution.Post(job(divides, 4));
    execution.Post(job(none, std::nullopt));
    execution.Post(job(twice, 5));
    EXPECT_THROW(execution.Wait(), IBPP::SQLException);
    execution.Idle();
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 4, 3, 0, -1, 5, 10}));
    // Idle leaves them to be waited for, in their order, without a refusal.
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(execution.Wait());
  }
  ran.clear();
  {
    detail::CBackgroundExecution unwaited;
    unwaited.Post(job(twice, 8));
    unwaited.Post(job(divides, 0));
  }
  EXPECT_EQ(ran, (std::vector<int32_t>{8, 16, 0}));
  tr->Commit();
}

namespace {

// A row's columns as texts ("<null>" for null), without those named in `skip`.
std::map<std::string, std::string> RowOf(const std::string& table, const std::string& key, int id,
                                         const std::set<std::string>& skip) {
  std::map<std::string, std::string> row;
  IBPP::Transaction tr = IBPP::TransactionFactory(Library::Get().db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(Library::Get().db, tr);
  st->Execute("SELECT * FROM " + table + " WHERE " + key + " = " + std::to_string(id));
  if (st->Fetch()) {
    for (int c = 1; c <= st->Columns(); ++c) {
      const std::string name = st->ColumnName(c);
      if (skip.count(name) != 0) continue;
      std::string value;
      if (st->Get(c, value)) value = "<null>";
      row[name] = value;
    }
  }
  st.clear();
  tr->Commit();
  return row;
}

}  // namespace

TEST(DbWriteWholeInsert, ANewRowEndsAsWithItsInsertAndUpdate) {
  // Each case once through the one insert, once with a file flag change of
  // nothing, which takes the insert and the update.
  SYSTEMTIME recorded{};
  recorded.wYear = 1999;
  recorded.wMonth = 12;
  recorded.wDay = 31;
  recorded.wHour = 23;
  const LONGLONG created = 129000000000000000LL;
  const LONGLONG zerez = 123456789LL;
  const BYTE rating = 4;
  const struct {
    const char* name;
    std::function<void(CWrite&)> set;
  } cases[] = {
      {"tags", [&](CWrite& w) {
         w.SetTitle(L"Titel");
         w.SetArtist(L"Whole Artist");
         w.SetAlbum(L"Whole Album");
         w.SetGenre(L"Whole Genre");
         w.SetComment(L"Kommentar");
         w.SetTrackNr(7);
         w.SetFilesize(4711);
         w.SetCreationTime(&created);
         w.SetStreamlen(1234567);
         w.SetBitrate(192000.0f);
         w.SetBitrateType(1);
       }},
      {"nothing", [](CWrite&) {}},
      {"times, rating, sort, identifier", [&](CWrite& w) {
         w.SetMediaCreationTime(&recorded);
         w.SetUserRating(&rating);
         w.SetMetaDataSource(3);
         w.SetUserSort(17);
         w.SetLocZerezAV(&zerez);
         w.SetArtist(L"Whole Artist");
       }},
      {"nulls", [](CWrite& w) {
         w.SetMediaCreationTime(nullptr);
         w.SetUserRating(nullptr);
         w.SetLocZerezAV(nullptr);
         w.SetTempo(nullptr);
       }},
      {"instrument, style, picture, field-change bits", [](CWrite& w) {
         w.SetSPInstrument(L"Gitarre", L"Saiten");
         w.SetSPStyle(L"Swing", nullptr);
         w.SetResolution(640, 480);
         w.SetAspectRatio(1.5f);
         w.AddFACFlags(0x100000);
         w.RemoveFACFlags(0x1);
         w.SetTitle(L"Bild");
         w.SetAlbum(L"Cover Album");
       }},
  };
  const std::set<std::string> skipFile = {"C_FILEID", "C_REFFILENAMEID", "C_REFDIRECTORYID", "C_LASTDBWRITETIME",
                                          "C_DBINSERTTM"};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    int ids[2] = {0, 0};
    for (int parts = 0; parts < 2; ++parts) {
      const std::string relative = std::string(parts ? "Parts" : "Whole") + "/" + std::to_string(n) + ".mp3";
      MakeFile('D', relative);
      TOVDBPtr<CWrite> write = NewWrite();
      write->SetPath(Wide("D:\\" + relative).c_str());
      const LONGLONG written = 131000000000000000LL + n;
      write->SetLastWriteTime(&written);
      c.set(*write);
      if (parts) write->AddFileFlags(0);
      ASSERT_EQ(write->Execute(), 0) << LastError();
      ASSERT_EQ(write->GetFileID(ids[parts]), 0);
      ASSERT_EQ(write->Commit(), 0) << LastError();
    }
    const auto whole = RowOf("T_Files", "C_FileID", ids[0], skipFile);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole, RowOf("T_Files", "C_FileID", ids[1], skipFile));
    for (const char* table : {"T_StreamInfo", "T_VisualInfo"})
      EXPECT_EQ(RowOf(table, "C_RefFileID", ids[0], {"C_REFFILEID"}), RowOf(table, "C_RefFileID", ids[1], {"C_REFFILEID"}))
          << table;
  }
  // The rows that stand for no name are there once each.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Album WHERE C_Album IS NULL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Artist WHERE C_Artist IS NULL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Genre WHERE C_Genre IS NULL"), 1);
}
