// The first file of a folder the library does not have: the lookup's block
// also asks whether the folder has a row of any directory type, so the
// directory object does not read the folder's row again. Where a row of
// another type exists it is read and used as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "database/EngineLog.h"
#include "database/Write.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

// What the engine log receives at level 4 while `work` runs.
template <class Work>
std::string LogOf(Work work) {
  static int n = 0;
  const std::string logFile = sonvera::testing::TestRoot() + "/folderlookup-" + std::to_string(++n) + ".log";
  std::wstring logPath = L"Z:" + sonvera::win32::Utf8ToWide(logFile);
  std::replace(logPath.begin(), logPath.end(), L'/', L'\\');
  EXPECT_TRUE(OpenEngineLog(4, logPath.c_str(), false));
  work();
  ResetEngineLogForTesting();
  std::ifstream in(logFile);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
    const std::string log = LogOf([&] { result = WriteFile(c.file, L"T"); });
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
  const std::string log = LogOf([&] { EXPECT_EQ(WriteFile("Lookup/New/d.mp3", L"D"), 0); });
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
  const std::string log = LogOf([&] { result = WriteFile("Typed/tb.mp3", L"B"); });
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
  std::string log = LogOf([&] { result = WriteFile("Together/New/a.mp3", L"A"); });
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

  // A file the server refuses leaves no folder behind.
  // Longer than the file names the procedure takes (252), not than the disk's.
  const std::string refused = std::string(249, 'n') + ".mp3";
  log = LogOf([&] { result = WriteFile("Together/Refused/" + refused, L"R"); });
  EXPECT_NE(result, 0);
  EXPECT_NE(log.find("EXECUTE PROCEDURE SP_GET_DIRID"), std::string::npos) << "the folder was in the refused block";
  EXPECT_EQ(FolderRows("\\Together\\Refused\\"), 0);
  ASSERT_EQ(WriteFile("Together/Refused/ok.mp3", L"OK"), 0) << LastError();
  EXPECT_EQ(FolderRows("\\Together\\Refused\\"), 1);

  // A hidden folder has its flag written after its row: not one statement.
  log = LogOf([&] { result = WriteFile("Together/.Verborgen/h.mp3", L"H"); });
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_NE(log.find("CDBDirIterator::Execute_intern"), std::string::npos);
  EXPECT_EQ(Scalar("SELECT BIN_AND(C_DirectoryFlags, 2) FROM T_Directory WHERE C_Directory = '\\Together\\.Verborgen\\'"),
            std::optional<std::string>("2"));
}
