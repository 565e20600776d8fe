// The library's backup archive and its restore on the engine's own private
// server, judged by the outside tools: unzip lists the archive, gbak makes a
// database of its engine backup, isql-fb dumps the rows. A damaged archive,
// one with a name that leaves its folder and one with a backup of another
// database each leave the library as it was.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/EntryPoints.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "foundation/BkgActivityController.h"
#include "maintenance/LibraryBackup.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

std::wstring LogPath() { return sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/backup-engine.log"); }

HRESULT Login() {
  static const HRESULT result = Map()->Login(4, LogPath().c_str(), false);
  return result;
}

std::string Host(const std::wstring& windowsPath) {
  std::string host;
  sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Create, host);
  return host;
}

std::wstring DatabaseFolder() {
  CString folder;
  EXPECT_EQ(ovdba::GetDatabaseFolder(folder), 0);
  std::wstring text = static_cast<const wchar_t*>(folder);
  if (!text.empty() && text.back() != L'\\') text += L'\\';
  return text;
}

std::string DatabaseFileHost() { return Host(static_cast<const wchar_t*>(Map()->GetDatabaseFile().ToString())); }

std::vector<std::string> Credentials() {
  auto map = Map();
  return {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())};
}

std::string ServerName() { return Map()->GetIbppServerName(); }

// isql-fb on a database file of the server.
sonvera::testing::ToolResult Isql(const std::string& databaseHost, const std::string& statements) {
  return RunTool({"isql-fb", "-q", "-ch", "UTF8", ServerName() + ":" + databaseHost}, statements + "\nQUIT;\n",
                 Credentials());
}

// Every row of every table of the database, each table in the order of its
// first column, blobs as their content: two dumps are equal when the rows
// are.
std::string Dump(const std::string& databaseHost) {
  const auto tables = Isql(databaseHost,
                           "SET HEADING OFF;\nSELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                           "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1;");
  EXPECT_EQ(tables.exitCode, 0) << tables.err;
  std::string script = "SET BLOB ALL;\n";
  std::istringstream lines(tables.out);
  int count = 0;
  for (std::string name; lines >> name;) {
    script += "SELECT '" + name + "', t.* FROM " + name + " t ORDER BY 2;\n";
    ++count;
  }
  EXPECT_GT(count, 5) << tables.out;
  const auto dump = Isql(databaseHost, script);
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  return dump.out;
}

std::string LibraryDump() { return Dump(DatabaseFileHost()); }

void Sql(const std::string& statements) {
  const auto run = Isql(DatabaseFileHost(), statements + "\nCOMMIT;");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.err, "");
}

HRESULT WriteRecord(const std::wstring& path, const std::wstring& title, DWORD fileFlags, bool realFile = false) {
  ovdba::IOVDBWrite* raw = nullptr;
  if (ovdba::IOVDBWrite::Construct(&raw) != 0 || raw == nullptr) return ovdba::OVDB_E_OUTOFMEMORY;
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  write.Attach(raw);
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  // Records of made-up files carry their volume; a real file's volume is
  // the engine's to find.
  if (fileFlags == 0 && !realFile) {
    write->SetLocation(ovdba::ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x0B0C0DE0u);
    write->SetVolumeName(L"Backup");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    write->SetLastWriteTime(&written);
  }
  write->SetTitle(title.c_str());
  write->SetArtist(L"Backup Artist");
  if (fileFlags != 0) write->AddFileFlags(fileFlags);
  HRESULT r = write->Execute();
  if (r == 0) r = write->Commit();
  return r;
}

std::string ReadFile(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& host, const std::string& bytes) {
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
}

// What the database folder holds apart from the database file itself.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.path() == fs::path(DatabaseFileHost())) continue;
    files[name] = ReadFile(entry.path().string());
  }
  return files;
}

// A library of generated records: files with categories and favourites,
// a file of the database folder that the library keeps with its backups and
// one outside that folder marked the same way.
struct Library {
  std::string coverHost;
  std::string outsideHost;
};

Library MakeLibrary() {
  Library library;
  const std::wstring folder = DatabaseFolder();
  library.coverHost = Host(folder) + "/Covers/front.jpg";
  WriteFile(library.coverHost, "cover bytes \x01\x02\x03");
  library.outsideHost = sonvera::testing::TestRoot() + "/outside/marked.jpg";
  WriteFile(library.outsideHost, "outside");
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(WriteRecord(L"D:\\Backup\\Album " + std::to_wstring(i % 3) + L"\\Song " + std::to_wstring(i) + L".mp3",
                          L"Title " + std::to_wstring(i), 0),
              0);
  EXPECT_EQ(WriteRecord(folder + L"Covers\\front.jpg", L"Cover", 0x1000000), 0);
  EXPECT_EQ(WriteRecord(sonvera::win32::HostToMappedPath(library.outsideHost), L"Outside", 0x1000000), 0);
  std::string sql;
  for (const char* category : {"Rock", "Jazz"})
    sql += std::string("UPDATE OR INSERT INTO T_Category (C_Category) VALUES ('") + category +
           "') MATCHING (C_Category);\n"
           "INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) SELECT c.C_CategoryID, f.C_FileID FROM "
           "T_Category c, T_Files f WHERE c.C_Category = '" +
           category + "' AND MOD(f.C_FileID, 2) = " + (category[0] == 'R' ? "0" : "1") + ";\n";
  sql += "INSERT INTO T_FavouriteSongs (C_FavouriteID, C_FaveRefFileID, C_FaveFlags, C_FaveSetTime) SELECT FIRST 5 C_FileID + 1000, C_FileID, 1, TIMESTAMP '2026-05-01 10:00:00' FROM T_Files ORDER BY C_FileID;\n";
  Sql(sql);
  return library;
}

std::wstring Target(const char* name) {
  fs::create_directories(sonvera::testing::TestRoot() + "/backups");
  return sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/backups/" + name);
}

bool HaveTools() {
  return RunTool({"sh", "-c", "command -v isql-fb && command -v gbak && command -v unzip && command -v python3"})
             .exitCode == 0;
}

}  // namespace

// The archive holds the engine backup and the library's own file of the
// database folder (not the one outside); gbak makes from its backup a
// database with the library's rows; after a reset the restore brings every
// row and the library's file back.
TEST(LibraryBackup, TheArchiveHoldsTheLibraryAndItsRestoreBringsItBackAfterAReset) {
  if (!HaveTools()) GTEST_SKIP() << "isql-fb, gbak, unzip and python3 are needed";
  ASSERT_EQ(Login(), 0);
  const Library library = MakeLibrary();
  const std::string before = LibraryDump();
  ASSERT_NE(before.find("Title 19"), std::string::npos);
  ASSERT_NE(before.find("Jazz"), std::string::npos);
  ASSERT_NE(before.find("2026-05-01"), std::string::npos);  // the favourites

  const std::wstring target = Target("Backup.ovcdb");
  std::wstring error;
  ASSERT_EQ(BackupLibrary(target.c_str(), nullptr, error), 0) << sonvera::win32::WideToUtf8(error);
  EXPECT_EQ(error, L"");
  const std::string archive = Host(target);
  const auto listing = RunTool({"unzip", "-Z1", archive});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_EQ(listing.out, "ORVEL.FBK\nCovers/front.jpg\n");
  // Neither the engine backup nor the working archive stays behind.
  const std::string folder = Host(DatabaseFolder());
  EXPECT_FALSE(fs::exists(folder + "/ORVEL.FBK"));
  EXPECT_FALSE(fs::exists(folder + "/Temp.ovcbk"));

  // The engine backup, restored by gbak into a scratch database.
  const std::string scratchFolder = fs::path(DatabaseFileHost()).parent_path().parent_path().string() + "/scratch";
  fs::remove_all(scratchFolder);
  fs::create_directories(scratchFolder);
  const std::string fbk = scratchFolder + "/extracted.fbk", scratch = scratchFolder + "/scratch.fdb";
  ASSERT_EQ(RunTool({"sh", "-c", "unzip -p '" + archive + "' ORVEL.FBK > '" + fbk + "'"}).exitCode, 0);
  const auto gbak = RunTool({"gbak", "-c", fbk, ServerName() + ":" + scratch}, {}, Credentials());
  ASSERT_EQ(gbak.exitCode, 0) << gbak.err << gbak.out;
  EXPECT_EQ(Dump(scratch), before);

  // Reset: the rows and the library's own file are gone.
  ASSERT_EQ(ovdba::ResetLibrary(), 0);
  ASSERT_NE(LibraryDump(), before);
  EXPECT_FALSE(fs::exists(library.coverHost));
  EXPECT_TRUE(fs::exists(library.outsideHost));

  const std::string logHost = sonvera::testing::TestRoot() + "/backup-engine.log";
  const size_t logBefore = ReadFile(logHost).size();
  ASSERT_EQ(RestoreLibraryFrom(target.c_str(), 4, LogPath().c_str(), error), 0) << sonvera::win32::WideToUtf8(error);
  EXPECT_EQ(LibraryDump(), before);
  EXPECT_EQ(ReadFile(library.coverHost), "cover bytes \x01\x02\x03");
  // The restored library keeps its schema as it was saved: the open after
  // the restore rebuilds no object (a rebuild of a filled library fails).
  const std::string log = ReadFile(logHost).substr(logBefore);
  EXPECT_NE(log.find("Restore completely succeeded"), std::string::npos);
  EXPECT_EQ(log.find("Update version of object"), std::string::npos) << log.substr(0, 2000);
}

// Archives that are no library backup: each restore fails with the restore's
// text, and the library's rows and the database folder's files stay as they
// were; nothing is written outside.
TEST(LibraryBackup, AnArchiveThatIsNoLibraryBackupLeavesTheLibraryAsItWas) {
  if (!HaveTools()) GTEST_SKIP() << "isql-fb, gbak, unzip and python3 are needed";
  ASSERT_EQ(Login(), 0);
  ASSERT_EQ(WriteRecord(L"D:\\Kept\\kept.mp3", L"Kept", 0), 0);
  const std::wstring good = Target("Good.ovcdb");
  std::wstring error;
  ASSERT_EQ(BackupLibrary(good.c_str(), nullptr, error), 0) << sonvera::win32::WideToUtf8(error);
  const std::string goodHost = Host(good);
  const std::string goodBytes = ReadFile(goodHost);

  // A backup of another database.
  const std::string otherFolder = fs::path(DatabaseFileHost()).parent_path().parent_path().string() + "/other";
  fs::remove_all(otherFolder);
  fs::create_directories(otherFolder);
  const std::string otherDb = otherFolder + "/other.fdb", otherFbk = otherFolder + "/ORVEL.FBK";
  {
    const auto create = RunTool({"isql-fb", "-q"},
                                "CREATE DATABASE '" + ServerName() + ":" + otherDb +
                                    "';\nCREATE TABLE T_Other (C_Text VARCHAR(20));\nINSERT INTO T_Other VALUES "
                                    "('foreign');\nCOMMIT;\nQUIT;\n",
                                Credentials());
    ASSERT_EQ(create.exitCode, 0) << create.err;
    const auto backup = RunTool({"gbak", "-b", ServerName() + ":" + otherDb, otherFbk}, {}, Credentials());
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
  }
  const std::string outside = sonvera::testing::TestRoot() + "/backups/evil.txt";
  fs::remove(outside);
  auto makeZip = [&](const char* name, const std::string& entries) {
    const std::wstring path = Target(name);
    const auto run = RunTool({"python3", "-c",
                              "import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              "for pair in sys.argv[2].split(';'):\n"
                              "    entry, source = pair.split('=')\n"
                              "    if source.startswith('@'): z.write(source[1:], entry)\n"
                              "    else: z.writestr(entry, source)\n"
                              "z.close()\n",
                              Host(path), entries});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return path;
  };
  // The good archive's engine backup, for archives that only add to it.
  const std::string goodFbk = otherFolder + "/good.fbk";
  ASSERT_EQ(RunTool({"sh", "-c", "unzip -p '" + goodHost + "' ORVEL.FBK > '" + goodFbk + "'"}).exitCode, 0);

  struct Case {
    const char* what;
    std::wstring archive;
  } cases[] = {
      {"truncated", [&] {
         const std::wstring path = Target("Truncated.ovcdb");
         WriteFile(Host(path), goodBytes.substr(0, goodBytes.size() / 2));
         return path;
       }()},
      {"climbing entry", makeZip("Climbing.ovcdb", "ORVEL.FBK=@" + goodFbk + ";../evil.txt=evil")},
      {"absolute entry", makeZip("Absolute.ovcdb", "ORVEL.FBK=@" + goodFbk + ";/tmp/evil-absolute.txt=evil")},
      {"foreign engine backup", makeZip("Foreign.ovcdb", "ORVEL.FBK=@" + otherFbk + ";Covers/foreign.jpg=foreign")},
      {"no engine backup", makeZip("Empty.ovcdb", "Covers/x.jpg=x")},
      {"database file", makeZip("Database.ovcdb", "ORVEL.FBK=@" + goodFbk + ";orvel.fdb=not a database")},
      {"raw foreign backup", sonvera::win32::HostToMappedPath(otherFbk)},
  };
  const std::string folder = Host(DatabaseFolder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rows = LibraryDump();
    ASSERT_NE(rows.find("Kept"), std::string::npos);
    const auto files = FolderFiles(folder);
    const HRESULT r = RestoreLibraryFrom(c.archive.c_str(), 4, LogPath().c_str(), error);
    EXPECT_LT(r, 0);
    EXPECT_EQ(error.rfind(L"Restore failed! Backup:\n" + c.archive + L"\n", 0), 0u) << sonvera::win32::WideToUtf8(error);
    EXPECT_EQ(LibraryDump(), rows);
    EXPECT_EQ(FolderFiles(folder), files);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/tmp/evil-absolute.txt"));
  }
  // The library still works after all of them.
  EXPECT_EQ(WriteRecord(L"D:\\Kept\\after.mp3", L"After", 0), 0);
}

// Only existing archives and engine backups are taken at start-up.
TEST(LibraryBackup, OnlyAnExistingArchiveOrEngineBackupIsRestorable) {
  const std::string folder = sonvera::testing::TestRoot() + "/restorable";
  fs::create_directories(folder + "/dir.ovcdb");
  for (const char* name : {"a.ovcdb", "b.FBK", "c.zip"}) WriteFile(folder + "/" + name, "x");
  struct Case {
    std::string path;
    bool restorable;
  } cases[] = {{"a.ovcdb", true}, {"b.FBK", true}, {"c.zip", false}, {"missing.ovcdb", false}, {"dir.ovcdb", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsRestorableBackup(sonvera::win32::HostToMappedPath(folder + "/" + c.path).c_str()), c.restorable)
        << c.path;
  EXPECT_FALSE(IsRestorableBackup(L""));
  EXPECT_FALSE(IsRestorableBackup(nullptr));
}

// What the reset tells its progress dialog.
class RecordedProgress : public CUserInterfaceCallback {
 public:
  void ShowText(const wchar_t* text) override { texts.emplace_back(text != nullptr ? text : L""); }
  void SetPosition(int position) override { positions.push_back(position); }
  bool GoOn() override { return true; }
  std::vector<std::wstring> texts;
  std::vector<int> positions;
};

// The reset empties the library; the program's own playlist files that the
// library knows are deleted from the disk only when asked for.
TEST(LibraryBackup, TheResetEmptiesTheLibraryAndDeletesPlaylistsOnlyWhenAsked) {
  if (!HaveTools()) GTEST_SKIP() << "isql-fb, gbak, unzip and python3 are needed";
  ASSERT_EQ(Login(), 0);
  const std::string folder = sonvera::testing::TestRoot() + "/playlists";
  for (const bool deletePlaylists : {false, true}) {
    SCOPED_TRACE(deletePlaylists);
    const std::string playlist = folder + "/Meine Liste.ovpl", other = folder + "/other.m3u";
    // A hidden one is no stored playlist of the user's and stays.
    const std::string hidden = folder + "/Versteckt.ovpl";
    WriteFile(playlist, "<playlist/>");
    WriteFile(other, "#EXTM3U");
    WriteFile(hidden, "<playlist/>");
    ASSERT_EQ(WriteRecord(sonvera::win32::HostToMappedPath(playlist), L"Liste", 0, true), 0);
    ASSERT_EQ(WriteRecord(sonvera::win32::HostToMappedPath(other), L"Andere", 0, true), 0);
    ASSERT_EQ(WriteRecord(sonvera::win32::HostToMappedPath(hidden), L"Versteckt", 0x2, true), 0);
    // Another user's private playlist is that user's to delete.
    const std::string foreign = folder + "/Fremde Liste.ovpl";
    WriteFile(foreign, "<playlist/>");
    {
      ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
      ASSERT_EQ(ovdba::IOVDBWrite::Construct(&write), 0);
      write->SetPath(sonvera::win32::HostToMappedPath(foreign).c_str());
      write->SetTitle(L"Fremd");
      write->SetUser(L"andere-nutzerin");
      ASSERT_EQ(write->Execute(), 0);
      ASSERT_EQ(write->Commit(), 0);
    }
    const auto owner = Isql(DatabaseFileHost(),
                            "SET HEADING OFF;\nSELECT 'U=' || u.C_User FROM T_Files f JOIN T_User u ON u.C_UserID = "
                            "f.C_RefUserID WHERE f.C_Title = 'Fremd';");
    ASSERT_NE(owner.out.find("U=andere-nutzerin"), std::string::npos) << owner.out << owner.err;
    ASSERT_EQ(WriteRecord(L"D:\\Reset\\song.mp3", L"Song", 0), 0);
    ASSERT_NE(LibraryDump().find("Liste"), std::string::npos);
    std::wstring error;
    RecordedProgress progress;
    ASSERT_EQ(DeleteLibrary(deletePlaylists, error, &progress), 0) << sonvera::win32::WideToUtf8(error);
    // The one stored playlist fills the bar to 20, the engine's reset takes
    // it on from there (without the playlists the bar starts at 20).
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.front(), 20);
    for (size_t i = 0; i < progress.positions.size(); ++i) {
      EXPECT_GE(progress.positions[i], 20) << i;
      EXPECT_LE(progress.positions[i], 100) << i;
      if (i > 0) {
        EXPECT_GE(progress.positions[i], progress.positions[i - 1]) << i;
      }
    }
    EXPECT_EQ(progress.texts.front(), L"Hintergrundaktivit\u00e4ten werden angehalten ... (mediascan)");
    EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(), L"Alle gespeicherten Playlisten l\u00f6schen"),
              progress.texts.end());
    const auto files = Isql(DatabaseFileHost(), "SET HEADING OFF;\nSELECT 'N=' || COUNT(*) FROM T_Files;");
    EXPECT_NE(files.out.find("N=0"), std::string::npos) << files.out << files.err;
    EXPECT_EQ(fs::exists(playlist), !deletePlaylists);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(hidden));
    EXPECT_TRUE(fs::exists(foreign)) << "another user's private playlist was deleted";
    // The library takes records again.
    EXPECT_EQ(WriteRecord(L"D:\\Reset\\after.mp3", L"After", 0), 0);
  }
}

// A backup that cannot be written reports why and leaves nothing behind:
// neither the engine backup nor the working archive stays in the database
// folder, and an existing file of the target's name is kept.
TEST(LibraryBackup, AFailedBackupReportsItsErrorAndLeavesNothingBehind) {
  if (!HaveTools()) GTEST_SKIP() << "isql-fb, gbak, unzip and python3 are needed";
  ASSERT_EQ(Login(), 0);
  const std::string folder = Host(DatabaseFolder());
  const std::string blocked = sonvera::testing::TestRoot() + "/backups/blocked";
  fs::create_directories(blocked + "/Backup.ovcdb");  // a folder where the file should go
  WriteFile(blocked + "/keep.txt", "kept");
  const struct {
    const char* what;
    std::wstring target;
  } cases[] = {
      {"missing folder", sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/no/such/Backup.ovcdb")},
      {"folder in the way", sonvera::win32::HostToMappedPath(blocked + "/Backup.ovcdb")},
      {"no name", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring error;
    EXPECT_LT(BackupLibrary(c.target.c_str(), nullptr, error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder + "/ORVEL.FBK"));
    EXPECT_FALSE(fs::exists(folder + "/Temp.ovcbk"));
  }
  EXPECT_TRUE(fs::is_directory(blocked + "/Backup.ovcdb"));
  EXPECT_EQ(ReadFile(blocked + "/keep.txt"), "kept");
}

// A background activity that does not stop fails the backup with its
// report: no archive appears, nothing stays in the database folder, and an
// archive of the target's name is kept as it was.
TEST(LibraryBackup, AnActivityThatDoesNotStopFailsTheBackupWithItsReport) {
  if (!HaveTools()) GTEST_SKIP() << "isql-fb, gbak, unzip and python3 are needed";
  ASSERT_EQ(Login(), 0);
  struct Stubborn : IBkgActivityControlListener {
    BOOL ApplyActivityLevel(int level, DWORD) override { return level != 0; }
  } stubborn;
  const std::wstring target = Target("Stubborn.ovcdb");
  WriteFile(Host(target), "an older archive");
  CBkgActivityController::SetTimeoutsForTesting(40, 80, 80);
  CBkgActivityController::GetInstance()->AddListener(&stubborn);
  std::wstring error;
  const HRESULT result = BackupLibrary(target.c_str(), nullptr, error);
  CBkgActivityController::GetInstance()->RemoveListener(&stubborn);
  CBkgActivityController::SetTimeoutsForTesting(0, 0, 0);
  EXPECT_LT(result, 0);
  EXPECT_EQ(error, L"The background activities did not stop; no backup was made.");
  EXPECT_EQ(ReadFile(Host(target)), "an older archive");
  const std::string folder = Host(DatabaseFolder());
  EXPECT_FALSE(fs::exists(folder + "/ORVEL.FBK"));
  EXPECT_FALSE(fs::exists(folder + "/Temp.ovcbk"));
  // Once the activity is gone the backup is made.
  ASSERT_EQ(BackupLibrary(target.c_str(), nullptr, error), 0) << sonvera::win32::WideToUtf8(error);
  EXPECT_EQ(RunTool({"unzip", "-l", Host(target)}).exitCode, 0);
}

// The engine's automatic backups that exist become items "Stand vom" with
// their file's time in local time (as python's strftime gives it) and the
// command id of their number; the numbers end with command 5075.
TEST(LibraryBackup, TheAutomaticBackupsThatExistAreListedWithTheirTimes) {
  if (!HaveTools()) GTEST_SKIP() << "isql-fb, gbak, unzip and python3 are needed";
  ASSERT_EQ(Login(), 0);
  const std::string folder = fs::path(DatabaseFileHost()).parent_path().string() + "/DBBackup";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  const struct {
    int number;
    long long time;  // seconds since 1970
  } backups[] = {{1, 1767272400}, {3, 1751371200}, {12, 1767272400}};
  for (const auto& b : backups) {
    const std::string file = folder + "/ORVEL_" + std::to_string(b.number) + ".FBK";
    WriteFile(file, "backup");
    ASSERT_EQ(RunTool({"python3", "-c", "import os, sys; os.utime(sys.argv[1], (int(sys.argv[2]), int(sys.argv[2])))",
                       file, std::to_string(b.time)})
                  .exitCode,
              0);
  }
  auto expectedText = [](long long time) {
    const auto run = RunTool({"python3", "-c",
                              "import sys, time; print(time.strftime('Stand vom  %d.%m.%Y %H:%M:%S', "
                              "time.localtime(int(sys.argv[1]))), end='')",
                              std::to_string(time)});
    return sonvera::win32::Utf8ToWide(run.out);
  };

  std::vector<AutoBackupItem> items;
  EXPECT_EQ(ListAutoBackups(items, 5066), 10);
  ASSERT_EQ(items.size(), 2u);  // number 12 lies beyond command 5075
  EXPECT_EQ(items[0].commandId, 5067u);
  EXPECT_EQ(items[0].text, expectedText(1767272400));
  const std::wstring tail = L"\\DBBackup\\ORVEL_1.FBK";
  ASSERT_GT(items[0].path.size(), tail.size());
  EXPECT_EQ(items[0].path.substr(items[0].path.size() - tail.size()), tail);
  EXPECT_EQ(items[1].commandId, 5069u);
  EXPECT_EQ(items[1].text, expectedText(1751371200));

  // From command 5075 only backup 0 is tried (there is none).
  EXPECT_EQ(ListAutoBackups(items, 5075), 1);
  EXPECT_TRUE(items.empty());
  // From 5060 backup 12 is within reach.
  EXPECT_EQ(ListAutoBackups(items, 5060), 16);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].commandId, 5072u);

  // Into a menu: the same items.
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ListAutoBackups(menu, 5066), 10);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  wchar_t text[128] = {};
  ASSERT_GT(GetMenuStringW(menu, 5069, text, 128, MF_BYCOMMAND), 0);
  EXPECT_EQ(std::wstring(text), expectedText(1751371200));
  DestroyMenu(menu);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}
