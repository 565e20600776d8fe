// Crash safety of the update object: the engine's own server is killed
// (SIGKILL) while another thread writes records through the update object,
// one commit per record. The engine restarts the server and attaches again;
// afterwards every record whose commit succeeded is there, nothing else is
// (only the record whose commit was cut off may or may not have arrived),
// and no record is half written: each file row has its stream row with the
// values given in the same execution.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/DBEvent.h"
#include "database/EntryPoints.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace ovdba {
namespace {

constexpr const wchar_t* kServiceName = L"FirebirdServerORVELInstance";

// The engine's own server for this program; stopped and removed at the end.
class CrashEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InstallDBDesign(); }
  void TearDown() override {
    TOVDBPtr<CDBAccessMap> map;
    if (CDBAccessMap::GetInstance(map, true)) {
      CErrorStatus status;
      map->ShutdownServer(status);
    }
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
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new CrashEnvironment);

HRESULT EngineLogin() {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/engine.log");
  return map->Login(4, log.c_str(), false);
}

DWORD ServicePid() {
  SERVICE_STATUS_PROCESS sp{};
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS) : nullptr;
  DWORD needed = 0;
  if (service) QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return sp.dwCurrentState == SERVICE_RUNNING ? sp.dwProcessId : 0;
}

// The stream length the writer gives record i (its stream row must carry it).
LONGLONG StreamLengthOf(int i) { return 1000000LL + i * 7LL; }

std::wstring PathOf(int i) { return L"D:\\Crash\\Folder " + std::to_wstring(i % 7) + L"\\r" + std::to_wstring(i) + L".mp3"; }

// One execution and one commit per record, with everything the scanner knows
// about the volume so that no file is looked at.
struct Writer {
  std::atomic<int> committed{0};
  std::atomic<bool> stop{false};
  std::set<int> done;       // commit returned 0
  std::set<int> uncertain;  // executed, but the commit failed
  int failures = 0;
  std::string firstFailure;

  void Run() {
    IOVDBWrite* raw = nullptr;
    if (IOVDBWrite::Construct(&raw) != 0 || raw == nullptr) {
      firstFailure = "no update object";
      return;
    }
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    for (int i = 0; !stop && std::chrono::steady_clock::now() < deadline; ++i) {
      const std::wstring path = PathOf(i);
      const LONGLONG written = 128835000000000000LL + i;
      write->SetPath(path.c_str());
      write->SetLocation(ovdbvlLocalFixedHD);
      write->SetVolumeSerial(0x0C0FFEE0u);
      write->SetVolumeName(L"Crash");
      write->SetFilesystemName(L"NTFS");
      write->SetDirectoryType(0);
      write->SetLastWriteTime(&written);
      write->SetTitle((L"Title " + std::to_wstring(i)).c_str());
      write->SetArtist(L"Crash Artist");
      write->SetStreamlen(StreamLengthOf(i));
      write->SetBitrate(192000.0f);
      HRESULT r = write->Execute();
      if (r == 0) {
        r = write->Commit();
        if (r == 0) {
          done.insert(i);
          ++committed;
          continue;
        }
        uncertain.insert(i);
      }
      // The server is gone or coming back: the record counts as not
      // written (or uncertain) and the loop goes on with the next one.
      ++failures;
      if (firstFailure.empty()) firstFailure = "record " + std::to_string(i) + ": " + std::to_string(r);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

// Runs a query on the calling thread's connection: each row as its columns'
// texts (null: "<null>") joined by '|'.
std::vector<std::string> Rows(const std::string& sql, int columns) {
  std::vector<std::string> rows;
  CErrorStatus status;
  const HRESULT r = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    rows.clear();
    IBPP::Transaction tr = a.StartReadTransaction();
    IBPP::Statement st = a.CreateStatement(tr, L"test");
    st->Execute(sql);
    while (st->Fetch()) {
      std::string row;
      for (int c = 1; c <= columns; ++c) {
        std::string value;
        if (st->IsNull(c))
          value = "<null>";
        else
          st->Get(c, value);
        row += (c > 1 ? "|" : "") + value;
      }
      rows.push_back(row);
    }
    st.clear();
    tr->Commit();
    return 0;
  });
  EXPECT_EQ(r, 0) << std::wstring(status.GetMessages());
  return rows;
}

// Runs the work on a thread of its own, which logs its connection out at
// the end.
void OnOtherThread(const std::function<void()>& work) {
  std::thread thread([&] {
    work();
    TOVDBPtr<CDBAccessMap> map;
    if (CDBAccessMap::GetInstance(map, true)) map->Logout();
  });
  thread.join();
}

// One file of the watch test through the update object.
HRESULT WriteWatchedFile(int i) {
  IOVDBWrite* raw = nullptr;
  if (IOVDBWrite::Construct(&raw) != 0 || raw == nullptr) return OVDB_E_OUTOFMEMORY;
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  const std::wstring path = L"D:\\Watch\\w" + std::to_wstring(i) + L".mp3";
  const LONGLONG written = 128835000000000000LL + i;
  write->SetPath(path.c_str());
  write->SetLocation(ovdbvlLocalFixedHD);
  write->SetVolumeSerial(0x0C0FFEE0u);
  write->SetVolumeName(L"Crash");
  write->SetFilesystemName(L"NTFS");
  write->SetDirectoryType(0);
  write->SetLastWriteTime(&written);
  write->SetTitle(L"Watched");
  HRESULT r = write->Execute();
  if (r == 0) r = write->Commit();
  return r;
}

class CRecorder : public TOVDBRefCounted<IOVDBEventCallback> {
 public:
  void OnEvent(int kind, IOVDBRead*) override { kinds.push_back(kind); }
  bool Has(int kind) const { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }
  std::vector<int> kinds;
};

// Dispatches this thread's events as the program's timer does until done()
// or 40 seconds.
bool DispatchUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    OVDBDispatchEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

TEST(DbCrashSafety, CommittedRecordsSurviveAKilledServer) {
  ASSERT_EQ(EngineLogin(), 0);
  const DWORD pid = ServicePid();
  ASSERT_NE(pid, 0u);

  Writer writer;
  std::thread thread([&] {
    writer.Run();
    TOVDBPtr<CDBAccessMap> map;
    if (CDBAccessMap::GetInstance(map, true)) map->Logout();
  });
  // A failed assertion below still ends the writer before the test returns.
  struct Join {
    Writer& writer;
    std::thread& thread;
    ~Join() {
      writer.stop = true;
      if (thread.joinable()) thread.join();
    }
  } join{writer, thread};
  // Kill the server in the middle of the loop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (writer.committed < 25 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int before = writer.committed;
  ASSERT_GE(before, 25) << writer.firstFailure;
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(TerminateProcess(process, 9));
  EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
  CloseHandle(process);
  // The writer goes on through the restart and commits more records.
  const auto after = std::chrono::steady_clock::now() + std::chrono::seconds(35);
  while (writer.committed < before + 25 && std::chrono::steady_clock::now() < after)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  writer.stop = true;
  thread.join();
  EXPECT_GE(writer.committed, before + 25) << "the engine did not come back: " << writer.firstFailure;
  const DWORD restarted = ServicePid();
  EXPECT_NE(restarted, 0u);
  EXPECT_NE(restarted, pid);

  // Every committed record is there, nothing that was not executed is.
  std::map<int, std::string> present;  // record → "streamlen|bitrate|title"
  for (const std::string& row :
       Rows("SELECT C_Filename, T_StreamInfo.C_Streamlen, CAST(T_StreamInfo.C_Bitrate AS INTEGER), C_Title FROM T_Files "
            "JOIN T_Filename ON C_FilenameID=C_RefFilenameID "
            "LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID "
            "WHERE C_Filename STARTING WITH 'r' AND C_Filename CONTAINING '.mp3' AND C_RefDirectoryID IN "
            "(SELECT C_DirectoryID FROM T_Directory WHERE C_Directory STARTING WITH '\\Crash\\')",
            4)) {
    const size_t bar = row.find('|');
    const int record = std::stoi(row.substr(1, bar - 1));  // "r<i>.mp3"
    EXPECT_TRUE(present.emplace(record, row.substr(bar + 1)).second) << "record " << record << " twice";
  }
  for (int record : writer.done) EXPECT_EQ(present.count(record), 1u) << "committed record " << record << " lost";
  for (const auto& [record, values] : present) {
    EXPECT_TRUE(writer.done.count(record) || writer.uncertain.count(record))
        << "record " << record << " was never committed";
    // The file row and its stream row come from the same execution.
    EXPECT_EQ(values, std::to_string(StreamLengthOf(record)) + "|192000|Title " + std::to_string(record))
        << "record " << record;
  }
  EXPECT_LE(present.size(), writer.done.size() + writer.uncertain.size());
  EXPECT_GE(present.size(), writer.done.size());
  // Stream rows without their file row do not exist.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM T_StreamInfo WHERE NOT EXISTS (SELECT 1 FROM T_Files WHERE "
                 "C_FileID=T_StreamInfo.C_RefFileID)",
                 1),
            std::vector<std::string>{"0"});
}

}  // namespace ovdba

namespace ovdba {

// A query watched on this thread's connection gets the changes again after
// the server was killed and started again: the dispatch notices that the
// server went away, the connection attaches again, creates again the
// triggers that were dropped meanwhile (as another instance's start-up may
// drop what looks left behind), registers its sink on the new attachment
// and tells it once that changes may have passed unseen.
TEST(DbCrashSafety, AWatchGetsTheChangesAgainAfterTheServerWasKilled) {
  ASSERT_EQ(EngineLogin(), 0);
  TOVDBPtr<CDBAccessMap> map;
  ASSERT_TRUE(CDBAccessMap::GetInstance(map, true));
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  ASSERT_NE(access, nullptr);
  TOVDBPtr<CRecorder> recorder(new CRecorder);
  TOVDBPtr<CRead> read(new CRead(access, nullptr));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  ASSERT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  ASSERT_EQ(read->WatchEvent(ovdbevtAll, recorder.Get()), 0);
  int64_t number = -1;
  {
    IBPP::Transaction tr = access->StartReadTransaction();
    IBPP::Statement st = access->CreateStatement(tr, L"test");
    st->Execute("SELECT GEN_ID(G_DynamicObjects, 0) FROM RDB$DATABASE");
    ASSERT_TRUE(st->Fetch());
    st->Get(1, number);
    st.clear();
    tr->Commit();
  }
  char name[32];
  std::snprintf(name, sizeof name, "DYN_SEL_%04d", static_cast<int>(number));
  const std::string dynamicName = name;
  // Counted on an attachment of another thread: this thread's own would
  // renew the watch.
  auto triggers = [&] {
    int32_t count = -1;
    OnOtherThread([&] {
      CErrorStatus s;
      RunOnThreadConnection(s, [&](CDBAccess& a) -> HRESULT {
        IBPP::Transaction tr = a.StartReadTransaction();
        IBPP::Statement st = a.CreateStatement(tr, L"test");
        st->Execute("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH '" + dynamicName +
                    "_'");
        if (st->Fetch()) st->Get(1, count);
        st.clear();
        tr->Commit();
        return 0;
      });
    });
    return count;
  };
  ASSERT_EQ(triggers(), 3);

  HRESULT written = -1;
  OnOtherThread([&] { written = WriteWatchedFile(1); });
  ASSERT_EQ(written, 0);
  ASSERT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtInsert); })) << "no event before the kill";

  const DWORD pid = ServicePid();
  ASSERT_NE(pid, 0u);
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(TerminateProcess(process, 9));
  EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
  CloseHandle(process);

  // Another attachment starts the server again, writes, and drops the
  // watch's triggers.
  recorder->kinds.clear();
  OnOtherThread([&] {
    written = WriteWatchedFile(2);
    for (const char* kind : {"INS", "UPD", "DEL"}) {
      CErrorStatus s;
      if (written == 0)
        written = RunOnThreadConnection(s, [&](CDBAccess& a) -> HRESULT {
        a.ExecuteInWriteTransaction(sonvera::win32::Utf8ToWide("DROP TRIGGER " + dynamicName + "_" + kind +
                                                               "_Trigger"));
        return 0;
      });
    }
  });
  ASSERT_EQ(written, 0);
  EXPECT_NE(ServicePid(), 0u);
  EXPECT_NE(ServicePid(), pid);
  ASSERT_EQ(triggers(), 0);

  // The watch's own dispatch finds the server gone and renews the watch.
  EXPECT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtUnknown); }))
      << "the watch was not told that changes may have passed unseen";
  EXPECT_EQ(triggers(), 3) << "the dropped triggers were not created again";
  recorder->kinds.clear();
  OnOtherThread([&] { written = WriteWatchedFile(3); });
  ASSERT_EQ(written, 0);
  EXPECT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtInsert); }))
      << "a title written after the restart does not reach the watch";

  read.Clear();
  EXPECT_EQ(triggers(), 0);
  CDBAccessMap::LogoutGlobalMap();
}

// A watch asked for while the server is gone (killed under the program,
// before anything noticed) is made all the same: the request finds the
// attachment dead, attaches again on the restarted server and makes the
// watch there, and a title written afterwards reaches it.
TEST(DbCrashSafety, AWatchAskedForAfterTheServerWasKilledIsMadeOnTheNewServer) {
  ASSERT_EQ(EngineLogin(), 0);
  TOVDBPtr<CDBAccessMap> map;
  ASSERT_TRUE(CDBAccessMap::GetInstance(map, true));
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  ASSERT_NE(access, nullptr);
  ASSERT_TRUE(access->IsAttached());

  const DWORD pid = ServicePid();
  ASSERT_NE(pid, 0u);
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(TerminateProcess(process, 9));
  EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
  CloseHandle(process);

  TOVDBPtr<CRecorder> recorder(new CRecorder);
  TOVDBPtr<CRead> read(new CRead(access, nullptr));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  ASSERT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  ASSERT_EQ(read->WatchEvent(ovdbevtAll, recorder.Get()), 0) << "the watch was refused after the server went away";
  EXPECT_NE(ServicePid(), 0u);
  EXPECT_NE(ServicePid(), pid);

  HRESULT written = -1;
  OnOtherThread([&] { written = WriteWatchedFile(11); });
  ASSERT_EQ(written, 0);
  EXPECT_TRUE(DispatchUntil([&] { return recorder->Has(ovdbevtInsert); }))
      << "a title written after the restart does not reach the watch made meanwhile";

  read.Clear();
  CDBAccessMap::LogoutGlobalMap();
}

}  // namespace ovdba
