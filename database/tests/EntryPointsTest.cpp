// The engine's entry points and the bulk deletions against the private
// server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EntryPoints.h"
#include "database/tests/MiscTestSupport.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

using namespace ovdba;
using namespace ovdba::misctest;
namespace fs = std::filesystem;

namespace {

// The result ends in a backslash, so the tests append file names to it directly.
std::wstring DatabaseFolder() { return WindowsFolder(Library::Get().databaseFolder); }

// Keeps the reported percentages in call order, so a test can check the whole sequence once the
// deletion has returned.
class Progress : public TOVDBRefCounted<IOVDBProgress> {
 public:
  void SetProgress(float percent) override { values.push_back(percent); }
  std::vector<float> values;
};

// A library of its own (emptying it must not touch the other tests' rows),
// with a connection of the process's map, so the map's folders apply.
struct OwnLibrary {
  // Two connections to one database: db is for the test's own inserts and counts, while access
  // works through a second one. Files() therefore sees a deletion only after it has been
  // committed.
  OwnLibrary() {
    db = NewLibraryDatabase("bulk");
    access = new CDBAccess(Library::Get().map.Get());
    // This reference is held until the destructor releases it, so access stays valid for the whole
    // test.
    access->AddRef();
    IBPP::Database own = IBPP::DatabaseFactory(db->ServerName(), db->DatabaseName(), db->Username(),
                                               db->UserPassword(), "", "UTF8", "");
    own->Connect();
    access->SetDatabase(own);
  }
  ~OwnLibrary() { access->Release(); }
  int64_t Files() {
    // A new transaction for each count, so that it sees what the other connection has committed
    // since the last one.
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute("SELECT COUNT(*) FROM T_Files");
    // Stays -1 when no row is fetched, so a failed count can't pass for an empty library.
    int64_t n = -1;
    if (st->Fetch()) st->Get(1, n);
    // The statement is let go before the transaction it runs in ends.
    st.clear();
    tr->Commit();
    return n;
  }
  IBPP::Database db;
  CDBAccess* access = nullptr;
};

}  // namespace

TEST(DbEntryPoints, ReportTheDatabaseAndBackupPaths) {
  // The library gives the map its database folder: it is made before the
  // map is asked, also when this test runs first.
  const std::wstring expected = DatabaseFolder();
  CString folder;
  ASSERT_EQ(GetDatabaseFolder(folder), 0);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(folder)), expected);
  CString backup;
  // The number becomes part of the file name: 3 gives ORVEL_3.FBK in the DBBackup folder below the
  // database folder.
  ASSERT_EQ(GetBackupFilePath(3, backup), 0);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(backup)), expected + L"DBBackup\\ORVEL_3.FBK");
}

TEST(DbEntryPoints, ForwardToTheMap) {
  EXPECT_EQ(OVDBLogin(-1, nullptr, false), 0);  // the thread is attached already
  EXPECT_EQ(OVDBStartRAVU(7), OVDB_E_INVALIDARG);
  EXPECT_EQ(OVDBDispatchEvents(), 0);
  EXPECT_EQ(RestoreDatabaseFrom(nullptr, 0, nullptr, false), OVDB_E_INVALIDARG);
  // The text is set on the shared access object and then read through both overloads. The second
  // read also shows that the first one didn't clear it.
  Library::Get().access->SetLastErrorText(L"the last one");
  OvString text;
  GetLastEngineErrorText(text);
  EXPECT_EQ(text, OvString(L"the last one"));
  CString other;
  GetLastEngineErrorText(other);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(other)), L"the last one");
}

TEST(DbEntryPoints, RealPathsCompareByWholeComponents) {
  struct {
    const char* file;
    const char* folder;
    // "/a/bc" starts with the text "/a/b" but is a different component, so it is outside. A
    // trailing slash on the folder changes nothing, a folder isn't inside itself, case counts, and
    // an empty string on either side gives false.
    bool inside;
  } cases[] = {{"/a/b/c", "/a/b", true},   {"/a/b/c/d", "/a/b/", true}, {"/a/bc", "/a/b", false},
               {"/a/b", "/a/b", false},    {"/A/b/c", "/a/b", false},   {"", "/a", false},
               {"/a/b/c", "", false}};
  for (const auto& c : cases) EXPECT_EQ(IsInsideFolder(c.file, c.folder), c.inside) << c.file << " in " << c.folder;

  const std::string folder = NewHostFolder("real");
  fs::create_directories(folder + "/sub");
  WriteHostFile(folder + "/sub/f.txt");
  fs::create_symlink(folder + "/sub", folder + "/link");
  const std::wstring w = WindowsFolder(folder);
  // The link and the ".." spelling must both resolve to the one canonical path, because a
  // comparison by components is only meaningful on resolved paths.
  EXPECT_EQ(RealHostPath((w + L"link\\f.txt").c_str()), fs::canonical(folder + "/sub/f.txt").string());
  EXPECT_EQ(RealHostPath((w + L"sub\\..\\sub\\f.txt").c_str()), fs::canonical(folder + "/sub/f.txt").string());
  // A missing file gives an empty path, which IsInsideFolder answers with false, as in the table
  // above.
  EXPECT_EQ(RealHostPath((w + L"missing.txt").c_str()), "");
}

TEST(DbBulkDeleteDatabaseFiles, LeavesAFolderThatIsNotTheProgramsOwn) {
  // The test's database folder is not the program's own database folder.
  const std::string file = Library::Get().databaseFolder + "/keep.fdb";
  WriteHostFile(file);
  // Leaving the folder alone counts as success: the result is 0 although nothing is deleted.
  EXPECT_EQ(DeleteLibraryFiles(), 0);
  EXPECT_TRUE(fs::exists(file));
}

TEST(DbBulkDeleteDatabaseFiles, DeletesOnlyInTheProgramsOwnFolder) {
  wchar_t base[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)));
  const std::wstring own = std::wstring(base) + L"\\ORVEL\\Common\\Database\\";
  std::string ownHost;
  // CreateDirectoryW makes one level at a time, so the parents come first. A folder that already
  // exists is fine.
  ASSERT_TRUE(CreateDirectoryW((std::wstring(base) + L"\\ORVEL").c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  CreateDirectoryW((std::wstring(base) + L"\\ORVEL\\Common").c_str(), nullptr);
  CreateDirectoryW(own.c_str(), nullptr);
  ASSERT_TRUE(sonvera::win32::MapToHostPath(own, sonvera::win32::MapPurpose::Existing, ownHost));
  // A look-alike elsewhere whose path also contains "\ORVEL\Common\Database\".
  const std::string lookAlike = NewHostFolder("x") + "/ORVEL/Common/Database";
  fs::create_directories(lookAlike + "/sub");
  // Both folders get the same two files, so only their location can explain a different outcome.
  for (const std::string& folder : {ownHost, lookAlike}) {
    WriteHostFile(folder + "/orvel.fdb");
    WriteHostFile(folder + "/orvel.log");
  }
  fs::create_directories(ownHost + "/DBBackup");
  WriteHostFile(ownHost + "/DBBackup/ORVEL_1.FBK");

  OvOSAL::OvPath lookAlikeFile(OvString((WindowsFolder(lookAlike) + L"orvel.fdb").c_str()));
  EXPECT_EQ(DeleteDatabaseFilesOf(*Library::Get().map, lookAlikeFile), 0);
  EXPECT_TRUE(fs::exists(lookAlike + "/orvel.fdb"));
  EXPECT_TRUE(fs::exists(lookAlike + "/orvel.log"));

  // The path names orvel.fdb only, yet orvel.log beside it must go too: the path serves to find
  // the folder whose files are deleted.
  OvOSAL::OvPath ownFile(OvString((own + L"orvel.fdb").c_str()));
  EXPECT_EQ(DeleteDatabaseFilesOf(*Library::Get().map, ownFile), 0);
  EXPECT_FALSE(fs::exists(ownHost + "/orvel.fdb"));
  EXPECT_FALSE(fs::exists(ownHost + "/orvel.log"));
  EXPECT_TRUE(fs::exists(ownHost + "/DBBackup/ORVEL_1.FBK"));  // files of the folder only
}

TEST(DbBulkDelete, DeletesFlaggedFilesOnlyInsideTheDatabaseFolders) {
  OwnLibrary lib;
  const std::string dbFolder = Library::Get().databaseFolder;
  fs::create_directories(dbFolder + "/DBBackup");
  const std::string outside = NewHostFolder("outside");
  WriteHostFile(dbFolder + "/flagged.tmp");
  WriteHostFile(dbFolder + "/DBBackup/flagged.fbk");
  WriteHostFile(dbFolder + "/unflagged.tmp");
  WriteHostFile(outside + "/victim.txt");
  WriteHostFile(outside + "/target.txt");
  fs::create_symlink(outside + "/target.txt", dbFolder + "/link.txt");
  const std::wstring db = WindowsFolder(dbFolder), out = WindowsFolder(outside);
  constexpr int kFlag = 0x1000000;
  AddFile(lib.db, db + L"flagged.tmp", kFlag);
  // With a second bit set the value is 0x1000008, so the flag has to be tested as a bit and not by
  // equality.
  AddFile(lib.db, db + L"DBBackup\\flagged.fbk", kFlag | 8);
  AddFile(lib.db, db + L"unflagged.tmp", 8);
  AddFile(lib.db, db + L"missing.tmp", kFlag);   // gone already: skipped
  AddFile(lib.db, out + L"victim.txt", kFlag);   // a row naming a file elsewhere
  AddFile(lib.db, db + L"link.txt", kFlag);      // inside by name, elsewhere in fact
  ASSERT_EQ(lib.Files(), 6);

  // The missing file and the two that lead outside must not make the call fail: it still returns 0
  // and removes all six rows, whatever happened to the files on disk.
  EXPECT_EQ(DeleteAllEntriesOn(*lib.access, nullptr), 0) << sonvera::win32::WideToUtf8(
      static_cast<const wchar_t*>(lib.access->GetLastErrorText()));
  EXPECT_FALSE(fs::exists(dbFolder + "/flagged.tmp"));
  EXPECT_FALSE(fs::exists(dbFolder + "/DBBackup/flagged.fbk"));
  EXPECT_TRUE(fs::exists(dbFolder + "/unflagged.tmp"));
  EXPECT_TRUE(fs::exists(outside + "/victim.txt"));
  EXPECT_TRUE(fs::exists(outside + "/target.txt"));
  // is_symlink looks at the link itself and doesn't follow it, so this shows that the link was
  // kept, while the check before it covers the target.
  EXPECT_TRUE(fs::is_symlink(dbFolder + "/link.txt"));
  EXPECT_EQ(lib.Files(), 0);
}

TEST(DbBulkDelete, DeletesInBatchesWithProgress) {
  OwnLibrary lib;
  // The test creates no files for these rows; only the rows and the reported progress matter here.
  for (int i = 0; i < 250; ++i) AddFile(lib.db, L"Z:\\batch\\f" + std::to_wstring(i) + L".mp3");
  ASSERT_EQ(lib.Files(), 250);
  TOVDBPtr<Progress> progress(new Progress);
  EXPECT_EQ(DeleteAllEntriesOn(*lib.access, progress), 0);
  EXPECT_EQ(lib.Files(), 0);
  // Must stop the test when it fails, since values[0] and back() below need a filled vector.
  ASSERT_GE(progress->values.size(), 2u);
  EXPECT_EQ(progress->values[0], 0.0f);
  for (size_t i = 1; i < progress->values.size(); ++i) EXPECT_GE(progress->values[i], progress->values[i - 1]);
  // The deletion itself stays below 100 even in its last report, when all 250 rows are gone.
  EXPECT_LT(progress->values.back(), 100.0f);
}

TEST(DbBulkDelete, EmptyLibraryWithProgressEndsAfterOneBatch) {
  OwnLibrary lib;
  TOVDBPtr<Progress> progress(new Progress);
  EXPECT_EQ(DeleteAllEntriesOn(*lib.access, progress), 0);
  // One report at the start and one after the single batch. With a total of zero rows the
  // percentage must still be 0; a NaN from dividing by zero would not compare equal.
  EXPECT_EQ(progress->values, (std::vector<float>{0.0f, 0.0f}));
}
