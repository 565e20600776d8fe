// The first file of a folder the library does not have: the lookup's block
// also asks whether the folder has a row of any directory type, so the
// directory object does not read the folder's row again. Where a row of
// another type exists it is read and used as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/Write.h"
#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

// Reads of the folder's own row by the directory object: its statement
// with the folder's text as the first value.
int FolderReads(const std::string& log, const std::string& folder) {
  int n = 0;
  size_t at = 0;
  const std::string statement = "CDBDirectory::Init : SELECT";
  while ((at = log.find(statement, at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.find("['" + folder + "',") != std::string::npos) ++n;
    at += statement.size();
  }
  return n;
}

HRESULT WriteFile(const std::string& relative, const wchar_t* title) {
  MakeFile('D', relative);
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  std::string path = "D:\\" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  write->SetPath(sonvera::win32::Utf8ToWide(path).c_str());
  write->SetTitle(title);
  const HRESULT result = write->Execute();
  if (result != 0) return result;
  return write->Commit();
}

int64_t FolderRows(const std::string& folder) {
  return Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory = '" + folder + "'");
}

}  // namespace

TEST(DbFolderLookup, ANewFolderIsLookedUpOnce) {
  ASSERT_EQ(WriteFile("Lookup/first.mp3", L"First"), 0) << LastError();
  // A folder below a known one, a hidden one, and two new levels at once.
  struct Case {
    std::string file, folder, parent;
  };
  const std::vector<Case> cases = {
      {"Lookup/New/a.mp3", "\\Lookup\\New\\", "\\Lookup\\"},
      {"Lookup/.Versteckt/b.mp3", "\\Lookup\\.Versteckt\\", "\\Lookup\\"},
      {"Lookup/Eins/Zwei/c.mp3", "\\Lookup\\Eins\\Zwei\\", "\\Lookup\\Eins\\"},
  };
  for (const Case& c : cases) {
    HRESULT result = -1;
    const std::string log = schematest::EngineLogOf([&] { result = WriteFile(c.file, L"T"); });
    ASSERT_EQ(result, 0) << c.file << ": " << LastError();
    EXPECT_EQ(FolderReads(log, c.folder), 0) << c.file;
    EXPECT_EQ(FolderRows(c.folder), 1) << c.file;
    // The folder row is the child of its parent's, the file in it.
    EXPECT_EQ(Scalar("SELECT d.C_RefParentDirID FROM T_Directory d WHERE d.C_Directory = '" + c.folder + "'"),
              Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory = '" + c.parent + "'"))
        << c.file;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID "
                    "WHERE d.C_Directory = '" + c.folder + "'"),
              1)
        << c.file;
  }
  // The hidden folder is marked as the file system marks it.
  EXPECT_EQ(Scalar("SELECT BIN_AND(C_DirectoryFlags, 2) FROM T_Directory WHERE C_Directory = '\\Lookup\\.Versteckt\\'"),
            std::optional<std::string>("2"));
  EXPECT_EQ(Scalar("SELECT BIN_AND(C_DirectoryFlags, 2) FROM T_Directory WHERE C_Directory = '\\Lookup\\New\\'"),
            std::optional<std::string>("0"));
  // A second file of a folder the library has: no folder read at all.
  const std::string log = schematest::EngineLogOf([&] { EXPECT_EQ(WriteFile("Lookup/New/d.mp3", L"D"), 0); });
  EXPECT_EQ(FolderReads(log, "\\Lookup\\New\\"), 0);
  EXPECT_EQ(FolderRows("\\Lookup\\New\\"), 1);
}

TEST(DbFolderLookup, AFolderRowOfAnotherTypeIsReadAndUsed) {
  ASSERT_EQ(WriteFile("Typed/a.mp3", L"A"), 0) << LastError();
  const auto id = Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory = '\\Typed\\'");
  ASSERT_TRUE(id.has_value());
  // The row now has another directory type (and a flag of its own) than a
  // file's write looks for.
  Exec("UPDATE T_Directory SET C_DirectoryType = 1, C_DirectoryFlags = 4 WHERE C_DirectoryID = " + *id);
  HRESULT result = -1;
  const std::string log = schematest::EngineLogOf([&] { result = WriteFile("Typed/tb.mp3", L"B"); });
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_EQ(FolderReads(log, "\\Typed\\"), 1) << "the row of the other type is read";
  EXPECT_EQ(FolderRows("\\Typed\\"), 1);
  EXPECT_EQ(Scalar("SELECT f.C_RefDirectoryID FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = "
                   "f.C_RefFilenameID WHERE n.C_Filename = 'tb.mp3'"),
            id);
  EXPECT_EQ(Scalar("SELECT C_DirectoryFlags FROM T_Directory WHERE C_DirectoryID = " + *id),
            std::optional<std::string>("4"));
  EXPECT_EQ(Scalar("SELECT C_FileFlags FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID "
                   "WHERE n.C_Filename = 'tb.mp3'"),
            std::optional<std::string>("4"));
}

// A new folder whose parent is there: its row is made in the block of its
// first file's statements, which takes effect whole or not at all.
TEST(DbFolderLookup, ANewFolderIsWrittenWithItsFirstFile) {
  ASSERT_EQ(WriteFile("Together/first.mp3", L"First"), 0) << LastError();
  const auto parent = Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory = '\\Together\\'");
  ASSERT_TRUE(parent.has_value());
  Exec("UPDATE T_Directory SET C_DirectoryFlags = 4 WHERE C_DirectoryID = " + *parent);

  HRESULT result = -1;
  std::string log = schematest::EngineLogOf([&] { result = WriteFile("Together/New/a.mp3", L"A"); });
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_EQ(log.find("CDBDirIterator::Execute_intern"), std::string::npos) << "no statement of its own";
  EXPECT_NE(log.find("EXECUTE PROCEDURE SP_GET_DIRID"), std::string::npos);
  ASSERT_EQ(FolderRows("\\Together\\New\\"), 1);
  const auto folder = Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory = '\\Together\\New\\'");
  EXPECT_EQ(Scalar("SELECT C_RefParentDirID FROM T_Directory WHERE C_DirectoryID = " + folder.value_or("-1")),
            parent);
  // The flags it inherits, and the file's from the folder.
  EXPECT_EQ(Scalar("SELECT C_DirectoryFlags FROM T_Directory WHERE C_DirectoryID = " + folder.value_or("-1")),
            std::optional<std::string>("4"));
  EXPECT_EQ(Scalar("SELECT f.C_RefDirectoryID || '|' || f.C_FileFlags || '|' || f.C_Title FROM T_Files f JOIN "
                   "T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE n.C_Filename = 'a.mp3' AND "
                   "f.C_RefDirectoryID = " + folder.value_or("-1")),
            std::optional<std::string>(folder.value_or("-1") + "|4|A"));

  // A file the server refuses leaves no folder behind. The server refuses
  // it through a trigger of the test (a name longer than the library's
  // columns is refused before anything is sent).
  Exec("CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'");
  Exec("CREATE TRIGGER TR_TEST_REFUSED FOR T_Files ACTIVE BEFORE INSERT OR UPDATE AS BEGIN "
       "IF (NEW.C_Title = 'R') THEN EXCEPTION E_TEST_REFUSED; END");
  log = schematest::EngineLogOf([&] { result = WriteFile("Together/Refused/refused.mp3", L"R"); });
  Exec("DROP TRIGGER TR_TEST_REFUSED");
  Exec("DROP EXCEPTION E_TEST_REFUSED");
  EXPECT_NE(result, 0);
  EXPECT_NE(log.find("refused by the test"), std::string::npos) << log;
  EXPECT_NE(log.find("EXECUTE PROCEDURE SP_GET_DIRID"), std::string::npos) << "the folder was in the refused block";
  EXPECT_EQ(FolderRows("\\Together\\Refused\\"), 0);
  ASSERT_EQ(WriteFile("Together/Refused/ok.mp3", L"OK"), 0) << LastError();
  EXPECT_EQ(FolderRows("\\Together\\Refused\\"), 1);

  // A hidden folder has its flag written after its row: not one statement.
  log = schematest::EngineLogOf([&] { result = WriteFile("Together/.Verborgen/h.mp3", L"H"); });
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_NE(log.find("CDBDirIterator::Execute_intern"), std::string::npos);
  EXPECT_EQ(Scalar("SELECT BIN_AND(C_DirectoryFlags, 2) FROM T_Directory WHERE C_Directory = '\\Together\\.Verborgen\\'"),
            std::optional<std::string>("2"));
}

namespace {

TOVDBPtr<CWrite> NewWrite() {
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<CWrite> write(static_cast<CWrite*>(raw));
  raw->Release();
  return write;
}

std::wstring WindowsPath(const std::string& relative) {
  std::string path = "D:\\" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return sonvera::win32::Utf8ToWide(path);
}

// isql-fb's answer for a query of one text column R, one line per row,
// sorted.
std::vector<std::string> IsqlRows(const std::string& query) {
  return schematest::IsqlColumnRows(Library::Get().db->DatabaseName(), query);
}

// The executions of statements that `work` makes.
template <class Work>
uint64_t ExecutionsOf(Work work) {
  const uint64_t before = IBPP::StatementExecutions();
  work();
  return IBPP::StatementExecutions() - before;
}

}  // namespace

// The scan's way of writing: a folder's first file on its own, the others
// queued. The folder rows are those the directory objects make (each once,
// with its parent, volume, type and the flags of the disk), and a new
// folder's first file costs one execution where its parent is there.
TEST(DbFolderLookup, ScannedFoldersGetTheirRowsOnceAndCostFewExecutions) {
  const std::vector<std::string> files = {
      "Rows/Da/k.mp3",        // the folder there before
      "Rows/Da/a.mp3",        "Rows/Da/b.mp3",
      "Rows/Neu/a.mp3",       "Rows/Neu/b.mp3",         // below a folder there before
      "Rows/Tief/Eins/c.mp3", "Rows/Tief/Eins/d.mp3",   // below a new folder
      "Rows/.Versteckt/e.mp3",                          // hidden
      "Rows/Da/Unter/f.mp3",
  };
  for (const std::string& file : files) MakeFile('D', file);
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetPath(WindowsPath("Rows/Da/k.mp3").c_str());
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0) << LastError();

  // A file in a folder the library has, then a new folder's first file:
  // the same single execution.
  uint64_t known = 0, fresh = 0, deeper = 0;
  HRESULT result = -1;
  known = ExecutionsOf([&] {
    write->SetPath(WindowsPath("Rows/Da/a.mp3").c_str());
    result = write->Execute();
  });
  ASSERT_EQ(result, 0) << LastError();
  fresh = ExecutionsOf([&] {
    write->SetPath(WindowsPath("Rows/Neu/a.mp3").c_str());
    result = write->Execute();
  });
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_EQ(known, 1u);
  EXPECT_EQ(fresh, 1u) << "the folder's row is made in the lookup's block";
  // A new folder below a new one: its lookup, the read of the row above
  // (\Rows\, not read yet on this transaction), the savepoint, the parent's
  // row, the file's block with the folder's row; no folder read twice.
  std::string log = schematest::EngineLogOf([&] {
    deeper = ExecutionsOf([&] {
      write->SetPath(WindowsPath("Rows/Tief/Eins/c.mp3").c_str());
      result = write->Execute();
    });
  });
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_EQ(deeper, 5u);
  EXPECT_LE(FolderReads(log, "\\Rows\\"), 1);
  EXPECT_EQ(FolderReads(log, "\\Rows\\Tief\\"), 0) << "the lookup's block found it missing";
  EXPECT_EQ(FolderReads(log, "\\Rows\\Tief\\Eins\\"), 0);

  // The rest as the scan queues them: the second file of each new folder
  // in the same block as a file of the folder there before.
  for (const char* file : {"Rows/Da/b.mp3", "Rows/Neu/b.mp3", "Rows/Tief/Eins/d.mp3", "Rows/.Versteckt/e.mp3",
                           "Rows/Da/Unter/f.mp3"}) {
    write->SetPath(WindowsPath(file).c_str());
    ASSERT_EQ(write->QueueExecution(), 0);
  }
  std::vector<CWrite::CQueuedResult> results;
  ASSERT_EQ(write->ExecuteQueued(&results), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0) << LastError();

  const std::string serial = std::to_string(static_cast<int32_t>(Library::Get().serialD));
  // Folder, parent, volume, type, flags: one row each.
  EXPECT_EQ(IsqlRows("SELECT d.C_Directory || '|' || COALESCE(p.C_Directory, '-') || '|' || v.C_VolumeSerial || "
                     "'|' || d.C_DirectoryType || '|' || d.C_DirectoryFlags AS R FROM T_Directory d JOIN T_Volume v "
                     "ON v.C_VolumeID = d.C_RefVolumeID LEFT JOIN T_Directory p ON p.C_DirectoryID = "
                     "d.C_RefParentDirID WHERE d.C_Directory STARTING WITH '\\Rows\\'"),
            (std::vector<std::string>{
                "\\Rows\\.Versteckt\\|\\Rows\\|" + serial + "|0|2",
                "\\Rows\\Da\\Unter\\|\\Rows\\Da\\|" + serial + "|0|0",
                "\\Rows\\Da\\|\\Rows\\|" + serial + "|0|0",
                "\\Rows\\Neu\\|\\Rows\\|" + serial + "|0|0",
                "\\Rows\\Tief\\Eins\\|\\Rows\\Tief\\|" + serial + "|0|0",
                "\\Rows\\Tief\\|\\Rows\\|" + serial + "|0|0",
                "\\Rows\\|\\|" + serial + "|0|0",
            }));
  // Every file once, in its folder.
  std::vector<std::string> expected;
  for (const std::string& file : files) {
    std::string row = "\\" + file;
    for (char& c : row)
      if (c == '/') c = '\\';
    expected.push_back(row);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(IsqlRows("SELECT d.C_Directory || n.C_Filename AS R FROM T_Files f JOIN T_Directory d ON "
                     "d.C_DirectoryID = f.C_RefDirectoryID JOIN T_Filename n ON n.C_FilenameID = "
                     "f.C_RefFilenameID WHERE d.C_Directory STARTING WITH '\\Rows\\'"),
            expected);
}

namespace {

// The values of the update object's single blocks in a log, one list per
// block (the text between the brackets that end its line).
std::vector<std::string> BlockValueLists(const std::string& log) {
  std::vector<std::string> lists;
  const std::string statement = "CWrite::CreateOrFind  EXECUTE BLOCK";
  for (size_t at = log.find(statement); at != std::string::npos; at = log.find(statement, at + 1)) {
    const size_t end = log.find("]\n", at);
    const size_t open = log.rfind(" [", end);
    if (end == std::string::npos || open == std::string::npos || open < at) continue;
    lists.push_back(log.substr(open + 2, end - open - 2));
  }
  return lists;
}


}  // namespace

// The block of one record names its folder, file name and volume several
// times: each such value goes to the server once. Records whose tag texts,
// file name, size and times coincide, between others that do not, are
// stored as given (isql-fb reads them back).
TEST(DbFolderLookup, ValuesThatCoincideAreSentOnceAndStoredAsGiven) {
  ASSERT_EQ(WriteFile("Same/first.mp3", L"First"), 0) << LastError();
  struct Record {
    std::string file;
    const wchar_t *title, *artist, *album;
    int64_t size, written, length;
  };
  const Record records[] = {
      {"gleicher name.mp3", L"gleicher name.mp3", L"gleicher name.mp3", L"gleicher name.mp3", 5000000000,
       5000000000, 5000000000},
      {"anders.mp3", L"Titel Anders", L"Ein Kuenstler", L"Ein Album", 1234, 128835000000000000, 99},
      {"zweiter name.mp3", L"Zweiter Titel", L"Gleicher Kuenstler", L"Gleicher Kuenstler", 70000, 128835000000000001,
       70000},
      {"noch anders.mp3", L"Titel Noch", L"Kuenstler Noch", L"Album Noch", 4321, 128835000000000002, 77},
  };
  TOVDBPtr<CWrite> write = NewWrite();
  std::string log = schematest::EngineLogOf([&] {
    for (const Record& r : records) {
      MakeFile('D', "Same/Gleich/" + r.file);
      write->SetPath(WindowsPath("Same/Gleich/" + r.file).c_str());
      write->SetTitle(r.title);
      write->SetArtist(r.artist);
      write->SetAlbum(r.album);
      write->SetFilesize(r.size);
      write->SetLastWriteTime(&r.written);
      write->SetStreamlen(r.length);
      ASSERT_EQ(write->Execute(), 0) << r.file << ": " << LastError();
    }
  });
  ASSERT_EQ(write->Commit(), 0) << LastError();

  const std::vector<std::string> lists = BlockValueLists(log);
  ASSERT_EQ(lists.size(), 4u) << log;
  for (size_t i = 0; i < lists.size(); ++i) {
    // The first block looks the folder up; the others know its row.
    EXPECT_EQ(schematest::Occurrences(lists[i], "'\\Same\\Gleich\\'"), i == 0 ? 1u : 0u) << lists[i];
    EXPECT_EQ(schematest::Occurrences(lists[i], "'" + records[i].file + "'"), 1u) << lists[i];
  }
  EXPECT_EQ(schematest::Occurrences(lists[0], "5000000000"), 1u) << lists[0];

  EXPECT_EQ(IsqlRows("SELECT n.C_Filename || '|' || f.C_Title || '|' || a.C_Artist || '|' || al.C_Album || '|' || "
                     "f.C_Filesize || '|' || f.C_LastWriteTime || '|' || s.C_Streamlen AS R FROM T_Files f JOIN "
                     "T_Filename n ON n.C_FilenameID = f.C_RefFilenameID JOIN T_Directory d ON d.C_DirectoryID = "
                     "f.C_RefDirectoryID JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID JOIN T_Album al ON "
                     "al.C_AlbumID = f.C_RefAlbumID JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID WHERE "
                     "d.C_Directory = '\\Same\\Gleich\\'"),
            (std::vector<std::string>{
                "anders.mp3|Titel Anders|Ein Kuenstler|Ein Album|1234|128835000000000000|99",
                "gleicher name.mp3|gleicher name.mp3|gleicher name.mp3|gleicher name.mp3|5000000000|5000000000|"
                "5000000000",
                "noch anders.mp3|Titel Noch|Kuenstler Noch|Album Noch|4321|128835000000000002|77",
                "zweiter name.mp3|Zweiter Titel|Gleicher Kuenstler|Gleicher Kuenstler|70000|128835000000000001|70000",
            }));
}

namespace {

// The update object's blocks in a log that carry a file name, one text per
// block (its statement line up to the values).
std::vector<std::string> BlocksWith(const std::string& log, const std::string& fileName) {
  std::vector<std::string> blocks;
  const std::string statement = "CWrite::CreateOrFind  EXECUTE BLOCK";
  for (size_t at = log.find(statement); at != std::string::npos; at = log.find(statement, at + 1)) {
    const size_t end = log.find("]\n", at);
    if (end == std::string::npos) break;
    const std::string block = log.substr(at, end - at);
    if (block.find("'" + fileName + "'") != std::string::npos) blocks.push_back(block);
  }
  return blocks;
}

}  // namespace

// A folder whose row a record's block read on the transaction: the next
// records into it look up only their file (no folder or volume in their
// blocks, none of the folder's columns in their rows), new and known files
// alike, one execution each. What the object
// itself changes of the folder is seen: once it excludes the folder, a
// file is refused as before. isql-fb reads the rows back.
TEST(DbFolderLookup, AFolderReadOnTheTransactionIsNotLookedUpAgain) {
  ASSERT_EQ(WriteFile("Again/first.mp3", L"First"), 0) << LastError();
  for (const char* file : {"Again/a.mp3", "Again/b.mp3", "Again/c.mp3"}) MakeFile('D', file);
  TOVDBPtr<CWrite> write = NewWrite();
  const LONGLONG older = 128835000000000000LL, newer = older + 10000000LL;
  HRESULT result = -1;
  uint64_t executions = 0;
  struct Step {
    const char* file;
    const wchar_t* title;
    LONGLONG time;
  };
  const Step steps[] = {
      {"Again/a.mp3", L"A", older},       // reads the folder's row
      {"Again/b.mp3", L"B", older},       // a new file in it
      {"Again/a.mp3", L"A2", newer},      // a file there, changed
      {"Again/first.mp3", L"F2", older},  // a file of an earlier transaction
  };
  std::vector<int> ids;
  const std::string log = schematest::EngineLogOf([&] {
    for (const Step& step : steps) {
      write->SetPath(WindowsPath(step.file).c_str());
      write->SetTitle(step.title);
      write->SetLastWriteTime(&step.time);
      executions = ExecutionsOf([&] { result = write->Execute(); });
      ASSERT_EQ(result, 0) << step.file << ": " << LastError();
      EXPECT_LE(executions, step.file == std::string("Again/b.mp3") ? 1u : 2u) << step.file;
      int id = 0;
      ASSERT_EQ(write->GetFileID(id), 0);
      ids.push_back(id);
    }
  });
  EXPECT_EQ(ids[0], ids[2]) << "the changed file is the same row";
  const std::vector<std::string> first = BlocksWith(log, "a.mp3");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].find("T_Volume"), std::string::npos) << "the first record looks its folder up";
  for (const std::string& block : {first[1], BlocksWith(log, "b.mp3").at(0), BlocksWith(log, "first.mp3").at(0)}) {
    EXPECT_EQ(block.find("T_Volume"), std::string::npos) << block;
    EXPECT_EQ(block.find("T_Directory"), std::string::npos) << block;
    EXPECT_EQ(block.find("FOLDER_ROW"), std::string::npos) << "no folder columns come back: " << block;
  }

  // Excluded by the object on its transaction: the next file is refused.
  write->SetFileID(ids[1]);
  write->AddDirectoryFlags(ovdbdfExcluded);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  write->SetPath(WindowsPath("Again/c.mp3").c_str());
  write->SetTitle(L"C");
  EXPECT_EQ(write->Execute(), OVDB_E_PARENT_EXCLUDED) << LastError();
  write->Commit();

  EXPECT_EQ(IsqlRows("SELECT d.C_Directory || n.C_Filename || '|' || f.C_Title || '|' || f.C_LastWriteTime AS R "
                     "FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID JOIN T_Filename n "
                     "ON n.C_FilenameID = f.C_RefFilenameID WHERE d.C_Directory = '\\Again\\'"),
            (std::vector<std::string>{
                "\\Again\\a.mp3|A2|" + std::to_string(newer),
                "\\Again\\b.mp3|B|" + std::to_string(older),
                "\\Again\\first.mp3|F2|" + std::to_string(older),
            }));
  EXPECT_EQ(FolderRows("\\Again\\"), 1);
}

// The condition on a folder's own row compares its volume once (a second
// sub-select of the same volume gave the server the same work twice) and
// finds the row of its own volume where another volume has the folder too.
TEST(DbFolderLookup, TheFolderRowConditionComparesItsVolumeOnce) {
  ASSERT_EQ(WriteFile("Twice/first.mp3", L"First"), 0) << LastError();
  MakeFile('E', "Twice/first.mp3");
  TOVDBPtr<CWrite> write = NewWrite();
  write->SetPath(L"E:\\Twice\\first.mp3");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0) << LastError();
  for (DWORD serial : {Library::Get().serialD, Library::Get().serialE}) {
    const DWORD location = serial == Library::Get().serialD ? 1u : 3u;
    CSqlStream condition;
    ASSERT_TRUE(CDBDirectory::WriteRowCondition(condition, L"\\Twice\\", serial, location,
                                                serial == Library::Get().serialD ? L"D:" : L"E:"));
    EXPECT_EQ(schematest::Occurrences(sonvera::win32::WideToUtf8(condition.Text()), "T_Volume"), 1u) << condition.Text().size();
    CSqlStream select;
    select << L"SELECT D.C_DirectoryID FROM T_Directory D WHERE " << condition.TextView();
    select.Params().Append(condition.Params());
    IBPP::Transaction tr = IBPP::TransactionFactory(Library::Get().db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(Library::Get().db, tr);
    ExecuteSql(st, select);
    std::vector<std::string> found;
    while (st->Fetch()) {
      int32_t id = 0;
      st->Get(1, id);
      found.push_back(std::to_string(id));
    }
    tr->Commit();
    EXPECT_EQ(found, Column("SELECT d.C_DirectoryID FROM T_Directory d JOIN T_Volume v ON v.C_VolumeID = "
                            "d.C_RefVolumeID WHERE d.C_Directory = '\\Twice\\' AND v.C_VolumeSerial = " +
                            std::to_string(static_cast<int32_t>(serial))));
    EXPECT_EQ(found.size(), 1u);
  }
}
