// The scan engine on the engine's own server (started and restarted by the
// access map, as in the program), killed (SIGKILL) in the middle of a scan:
// the server comes back, the records of the transaction that was open are
// written again, and the scan ends with every file of the tree exactly once
// in the library, each with its stream row, without a second scan. isql-fb
// reads the database file once the server was stopped.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/VolumeManager.h"
#include "database/tests/DriveTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

constexpr const wchar_t* kServiceName = L"FirebirdServerORVELInstance";
constexpr int kFolders = 60;
constexpr int kFilesPerFolder = 50;
constexpr int kFiles = kFolders * kFilesPerFolder;

// The engine's own server for this program; stopped and removed at the end.
class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ovdba::InstallDBDesign(); }
  void TearDown() override {
    StopServer();
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager) {
      SC_HANDLE service = OpenServiceW(manager, kServiceName, DELETE);
      if (service) {
        DeleteService(service);
        CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
  }
  static void StopServer() {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (ovdba::CDBAccessMap::GetInstance(map, true)) {
      ovdba::CErrorStatus status;
      map->ShutdownServer(status);
    }
  }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

HRESULT EngineLogin() {
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  if (!ovdba::CDBAccessMap::GetInstance(map, true)) return ovdba::OVDB_E_OUTOFMEMORY;
  const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/engine.log");
  return map->Login(4, log.c_str(), false);
}

// The server processes of this test program: those whose FIREBIRD
// variable points into its folder (as the program tests find a home's
// server).
std::vector<std::string> ServerProcesses() {
  std::vector<std::string> found;
  const std::string home = sonvera::testing::TestRoot();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    bool server = false;
    while (std::getline(in, variable, '\0')) server |= variable.rfind("FIREBIRD=" + home + "/", 0) == 0;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    const bool zombie = close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
    if (server && !zombie) found.push_back(pid);
  }
  return found;
}

// A count from the library's database file, read by isql-fb directly (the
// server stopped): the query gives "N=<count>".
int CountByIsql(const std::string& query) {
  std::string database, serverFolder;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(sonvera::testing::TestRoot(), ec)) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  if (database.empty() || serverFolder.empty()) return -1;
  const std::string script = sonvera::testing::TestRoot() + "/rows.sql";
  std::ofstream(script) << query;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const auto isql =
        RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database}, "", {"FIREBIRD=" + serverFolder});
    const size_t at = isql.out.find("N=");
    if (isql.exitCode == 0 && at != std::string::npos) return std::atoi(isql.out.c_str() + at + 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return -1;
}

// A tree of small sox-made files in many folders below D:\<name>, so that
// the scan runs long enough to be cut; the files are named <prefix>FFFII.wav.
void MakeTree(const dbtest::DriveTable& drives, const std::string& name, const std::string& prefix) {
  const std::string tree = drives.HostRootOfDrive('D') + "/" + name;
  const std::string tone = drives.Root() + "/tone.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440"}).exitCode);
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = tree + "/Album " + std::to_string(f);
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      char file[40];
      std::snprintf(file, sizeof file, "/%s%03d%02d.wav", prefix.c_str(), f, i);
      fs::copy_file(tone, folder + file);
    }
  }
}

// The rows of the tree's files ("FROM ..." of a count).
std::string OurFiles(const std::string& prefix) {
  return "FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename LIKE '" + prefix +
         "%.wav'";
}

template <class Fn>
bool WaitFor(Fn done, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

// The program's library (a connection per thread): a batch writes its
// rounds on a writer thread with a connection of its own beside the
// caller's, which is gone with the batch; the caller's own connection then
// reads each record with the id its completion was given.
TEST(ScanServerKill, TheProgramsBatchWritesOnAConnectionOfItsOwn) {
  if (RunTool({"sh", "-c", "command -v sox"}).exitCode != 0) GTEST_SKIP() << "sox missing";
  ASSERT_EQ(EngineLogin(), 0);
  dbtest::DriveTable drives;
  drives.Create("scankill-writer");
  drives.MapDrives({{'D', "disk"}});
  ovdba::GetVolumeManager().InvalidateDrive(L"no drive");
  const std::string folder = drives.HostRootOfDrive('D') + "/Eigene Verbindung";
  fs::create_directories(folder);
  const std::string tone = folder + "/w0.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440"}).exitCode);
  for (int i = 1; i < 3; ++i) fs::copy_file(tone, folder + "/w" + std::to_string(i) + ".wav");

  std::unique_ptr<CLibraryFileInfo> library = CLibraryFileInfo::CreateForThreads();
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ASSERT_TRUE(ovdba::CDBAccessMap::GetInstance(map, false) && map);
  ASSERT_TRUE(library->EnsureOpen());  // this thread's connection
  const size_t connections = map->ConnectionCount();
  DWORD writerThread = 0;
  size_t duringRound = 0;
  CLibraryStoreBatch::SetRoundHook([&] {
    writerThread = GetCurrentThreadId();
    duringRound = map->ConnectionCount();
  });
  int ids[3] = {-3, -3, -3};
  {
    CLibraryStoreBatch batch;
    batch.SetQueued(true);
    for (int i = 0; i < 3; ++i) {
      CFileInfo record;
      const std::wstring path = L"D:\\Eigene Verbindung\\w" + std::to_wstring(i) + L".wav";
      ASSERT_EQ(static_cast<int>(COrvelFM::eInfoFilled),
                COrvelFM::GetInstance()->GetFileInfo(path.c_str(), record, 0, nullptr, 0, 0));
      ASSERT_TRUE(library->StoreScannedFileInfo(record, &batch, 0));
      batch.OnWritten([&ids, i](bool written, int fileId) { ids[i] = written ? fileId : -2; });
    }
    batch.FlushInBackground();
    EXPECT_TRUE(batch.Commit());
  }
  CLibraryStoreBatch::SetRoundHook(nullptr);
  EXPECT_NE(0u, writerThread);
  EXPECT_NE(GetCurrentThreadId(), writerThread) << "the round ran on the caller's thread";
  EXPECT_EQ(connections + 1, duringRound) << "the writer has no connection of its own";
  EXPECT_EQ(connections, map->ConnectionCount()) << "the writer's connection outlived its batch";
  for (int i = 0; i < 3; ++i) {
    CFileInfo row;
    const std::wstring path = L"D:\\Eigene Verbindung\\w" + std::to_wstring(i) + L".wav";
    ASSERT_TRUE(library->ReadFileInfo(path.c_str(), row)) << i;
    EXPECT_GT(ids[i], 0) << i;
    EXPECT_EQ(ids[i], row.GetFileID()) << i;
  }
}

TEST(ScanServerKill, AScanThroughAKilledServerEndsWithEveryFileOnceInTheLibrary) {
  if (RunTool({"sh", "-c", "command -v sox && command -v isql-fb"}).exitCode != 0)
    GTEST_SKIP() << "sox or isql-fb missing";
  ASSERT_EQ(EngineLogin(), 0);

  // Drive D: over a folder of the test, with a tree of small sox-made files
  // in many folders, so that the scan runs long enough to be cut.
  dbtest::DriveTable drives;
  drives.Create("scankill");
  drives.MapDrives({{'D', "disk"}});
  ovdba::GetVolumeManager().InvalidateDrive(L"no drive");
  ASSERT_NO_FATAL_FAILURE(MakeTree(drives, "Viele Titel", "kt"));

  std::unique_ptr<CLibraryFileInfo> library = CLibraryFileInfo::CreateForThreads();
  SetFileInfoLibrary(library.get());
  CMediaScanEngine2::SetWorkerCountForTesting(3);
  const std::wstring jobs = sonvera::win32::HostToMappedPath(drives.Root() + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(jobs.c_str());
  struct Scope {
    ~Scope() {
      CMediaScanEngine2::Shutdown();
      CMediaScanEngine2::ReleaseEngine();
      CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
      SetFileInfoLibrary(nullptr);
    }
  } scope;
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  engine->Release();  // the singleton keeps it

  ASSERT_TRUE(engine->AddFolderCheck(L"D:\\Viele Titel", 0x01, false));
  // Killed while the first transaction is open: some records are written
  // into it, none committed yet. (The server is looked for only now: after
  // another test stopped it, the scan's first connection starts it again.)
  ASSERT_TRUE(WaitFor([&] { return engine->GetStoredCount() >= 150; }, 120000)) << "the scan stored nothing";
  const std::vector<std::string> servers = ServerProcesses();
  ASSERT_FALSE(servers.empty()) << "no server runs for the test's home";
  for (const std::string& pid : servers) ASSERT_EQ(0, RunTool({"kill", "-KILL", pid}).exitCode);
  const LONG storedAtKill = engine->GetStoredCount();
  const LONG commitsAtKill = engine->GetCommitCount();
  std::printf("killed the server at %ld stored, %ld commits\n", static_cast<long>(storedAtKill),
              static_cast<long>(commitsAtKill));
  EXPECT_LT(storedAtKill, kFiles) << "the scan had ended before the kill: the tree is too small";

  ASSERT_TRUE(engine->WaitUntilIdle(300000)) << "the scan did not end after the server was killed";
  EXPECT_FALSE(ServerProcesses().empty()) << "the server was not started again";
  EXPECT_EQ(0, engine->GetNotTakenCount());
  EXPECT_EQ(0, engine->GetStoreFailedCount()) << static_cast<const wchar_t*>(engine->GetLastStoreFailure());
  // Each file's store is told once, those written again included.
  EXPECT_EQ(kFiles, engine->GetStoredCount());

  // The server stopped, so that isql-fb reads the database file itself.
  CMediaScanEngine2::Shutdown();
  ServerEnvironment::StopServer();
  ASSERT_TRUE(WaitFor([] { return ServerProcesses().empty(); }, 30000)) << "the server did not stop";
  EXPECT_EQ(kFiles, CountByIsql(std::string("SELECT 'N=' || COUNT(*) ") + OurFiles("kt") + ";\n"))
      << "not every file of the tree is in the library";
  EXPECT_EQ(0, CountByIsql(std::string("SELECT 'N=' || COUNT(*) FROM (SELECT F.C_RefDirectoryID, F.C_RefFilenameID ") +
                           OurFiles("kt") + " GROUP BY 1, 2 HAVING COUNT(*) > 1);\n"))
      << "a file is in the library twice";
  EXPECT_EQ(0, CountByIsql(std::string("SELECT 'N=' || COUNT(*) ") + OurFiles("kt") +
                           " AND NOT EXISTS (SELECT 1 FROM T_StreamInfo S WHERE S.C_RefFileID = F.C_FileID);\n"))
      << "a file row without its stream row";
}

// The server killed again each time it comes back, until the batch has
// given up writing its records again: the scan goes on once the server
// stays, and no file is lost unseen. Each file of the tree is in the
// library or counted by the scan as not taken (the lost transaction's) or
// not stored (a record of its own that failed), and the scan's end logs
// the files not taken with the lost connection as their reason.
TEST(ScanServerKill, FilesAServerThatStaysAwayCostsAreCountedAsNotTaken) {
  if (RunTool({"sh", "-c", "command -v sox && command -v isql-fb"}).exitCode != 0)
    GTEST_SKIP() << "sox or isql-fb missing";
  ASSERT_EQ(EngineLogin(), 0);
  dbtest::DriveTable drives;
  drives.Create("scankill-away");
  drives.MapDrives({{'D', "disk"}});
  ovdba::GetVolumeManager().InvalidateDrive(L"no drive");
  ASSERT_NO_FATAL_FAILURE(MakeTree(drives, "Andere Titel", "ka"));

  std::unique_ptr<CLibraryFileInfo> library = CLibraryFileInfo::CreateForThreads();
  SetFileInfoLibrary(library.get());
  CMediaScanEngine2::SetWorkerCountForTesting(3);
  const std::wstring jobs = sonvera::win32::HostToMappedPath(drives.Root() + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(jobs.c_str());
  struct Scope {
    ~Scope() {
      CMediaScanEngine2::Shutdown();
      CMediaScanEngine2::ReleaseEngine();
      CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
      SetFileInfoLibrary(nullptr);
    }
  } scope;
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  engine->Release();
  const LONG notTakenBefore = engine->GetNotTakenCount(CMediaScanEngine2::ntConnectionLost);
  const LONG failedBefore = engine->GetStoreFailedCount();

  ASSERT_TRUE(engine->AddFolderCheck(L"D:\\Andere Titel", 0x01, false));
  ASSERT_TRUE(WaitFor([&] { return engine->GetStoredCount() >= 150; }, 120000)) << "the scan stored nothing";
  ASSERT_FALSE(ServerProcesses().empty()) << "no server runs for the test's home";
  // Every server process that appears is killed until the batch has given
  // up its tries (two minutes at most).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (engine->GetNotTakenCount(CMediaScanEngine2::ntConnectionLost) == notTakenBefore &&
         std::chrono::steady_clock::now() < until) {
    for (const std::string& pid : ServerProcesses()) RunTool({"kill", "-KILL", pid});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(engine->WaitUntilIdle(300000)) << "the scan did not end after the server came back";
  const LONG notTaken = engine->GetNotTakenCount(CMediaScanEngine2::ntConnectionLost) - notTakenBefore;
  const LONG failed = engine->GetStoreFailedCount() - failedBefore;
  std::printf("not taken (connection lost): %ld, not stored: %ld\n", static_cast<long>(notTaken),
              static_cast<long>(failed));
  EXPECT_GT(notTaken, 0) << "the lost transaction's files were not counted";

  CMediaScanEngine2::Shutdown();
  ServerEnvironment::StopServer();
  ASSERT_TRUE(WaitFor([] { return ServerProcesses().empty(); }, 30000)) << "the server did not stop";
  const int rows = CountByIsql(std::string("SELECT 'N=' || COUNT(*) ") + OurFiles("ka") + ";\n");
  ASSERT_GE(rows, 0) << "isql-fb could not read the library";
  EXPECT_LT(rows, kFiles);
  EXPECT_EQ(kFiles, rows + notTaken + failed) << "files were lost unseen";

  std::ifstream log(sonvera::testing::TestRoot() + "/engine.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("not taken into the library (connection to the library lost, not written: "), std::string::npos)
      << "the scan's end does not tell the files the lost connection cost";
}
