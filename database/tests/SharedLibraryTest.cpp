// One library and one server shared by instances of different users (other
// homes, one all-users folder): the start-up check of one keeps the watch
// triggers of the others, the server tells who else is attached, and a
// server that already serves the server folder is attached to instead of a
// second one being started. The other user's instance is a child process
// (this program again) with a home of its own; the triggers are read with
// isql-fb as the server's SYSDBA.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/Errors.h"
#include "database/ReadEventTrigger.h"
#include "database/detail/Credentials.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace ovdba {
namespace {

namespace fs = std::filesystem;

// What the start-up check needs of a schema.
class CSharedDesign : public IDBDesignHook {
 public:
  void VerifyDBObjects(CDBAccess& access) override {
    IBPP::Transaction tr = access.StartWriteTransaction();
    IBPP::Statement st = access.CreateStatement(tr, L"test");
    struct Obj {
      const char* query;
      const char* name;
      const char* ddl;
    } objects[] = {
        {"SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?", "T_DELETEDFILES",
         "CREATE TABLE T_DeletedFiles (C_Path VARCHAR(200))"},
        {"SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?", "T_ROWS",
         "CREATE TABLE T_Rows (C_ID INT NOT NULL, C_Text VARCHAR(100))"},
        {"SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME=?", "SP_ON_CLIENT_START",
         "CREATE PROCEDURE SP_ON_CLIENT_START (FIRSTCLIENT INT) AS BEGIN END"},
    };
    for (const Obj& o : objects) {
      st->Prepare(o.query);
      st->Set(1, std::string(o.name));
      st->Execute();
      const bool found = st->Fetch();
      st->Close();
      if (found) continue;
      st->ExecuteImmediate(o.ddl);
      tr->CommitRetain();
    }
    st.clear();
    tr->Commit();
  }
};

std::unique_ptr<IDBDesignHook> MakeSharedDesign() { return std::make_unique<CSharedDesign>(); }

TOVDBPtr<CDBAccessMap> Map() {
  TOVDBPtr<CDBAccessMap> map;
  CDBAccessMap::GetInstance(map, true);
  return map;
}

class SharedEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { SetDesignFactory(&MakeSharedDesign); }
  void TearDown() override {
    if (std::getenv("DBSHARED_CHILD_HOME")) return;  // the parent's server
    TOVDBPtr<CDBAccessMap> map;
    if (CDBAccessMap::GetInstance(map, true)) {
      CErrorStatus status;
      map->ShutdownServer(status);
    }
  }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new SharedEnvironment);

void Exec(const std::wstring& sql) {
  CErrorStatus status;
  ASSERT_EQ(RunOnThreadConnection(status,
                                  [&](CDBAccess& a) -> HRESULT {
                                    a.ExecuteInWriteTransaction(sql);
                                    return 0;
                                  }),
            0)
      << std::wstring(status.GetMessages());
}

// A watch trigger of the kind a watched query makes.
void MakeWatchTrigger(const std::wstring& name) {
  Exec(L"CREATE TRIGGER " + name + L" FOR T_Rows AFTER INSERT AS BEGIN POST_EVENT 'ROWS'; END");
}

// A watch trigger whose description names the process that made it, as
// the watches of the program write it.
void MakeOwnedWatchTrigger(const std::wstring& name, DWORD owner) {
  MakeWatchTrigger(name);
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring literal = L"x'";
  for (unsigned char c : CReadEventTrigger::OwnerDescription(1, owner)) {
    literal += kHex[c >> 4];
    literal += kHex[c & 15];
  }
  Exec(L"COMMENT ON TRIGGER " + name + L" IS " + literal + L"'");
}

// Every connection of this process logs out: the next attachment makes a
// new map, which runs the start-up check again.
void NewMap() {
  CDBAccessMap::LogoutGlobalMap();
  TOVDBPtr<CDBAccessMap> none;
  ASSERT_FALSE(CDBAccessMap::GetInstance(none, false));
  Exec(L"DELETE FROM T_Rows WHERE 1=0");
}

std::string HostOf(const std::wstring& path) {
  std::string host;
  sonvera::win32::MapToHostPath(path.c_str(), sonvera::win32::MapPurpose::Existing, host);
  return host;
}

// The names of the triggers starting with DYN_, as isql-fb lists them
// through the running server, separated by blanks; "?" when isql-fb failed.
std::string DynamicTriggers() {
  auto map = Map();
  detail::CCredentialStore store(map->GetServerFolder());
  std::string admin;
  if (!store.Read(L"Returnvalue", admin)) return "?";
  OvOSAL::OvPath file;
  if (map->OVDBGetDatabaseFilePath(file) != 0) return "?";
  const std::string database =
      "127.0.0.1/" + std::to_string(map->GetServerPort()) + ":" + HostOf(static_cast<const wchar_t*>(file.ToString()));
  const auto isql = sonvera::testing::RunTool(
      {"isql-fb", "-q", "-user", "SYSDBA", "-password", admin, database},
      "SET HEADING OFF;\nSELECT 'T=' || TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME "
      "STARTING WITH 'DYN_' ORDER BY 1;\n");
  if (isql.exitCode != 0) return "?";
  std::string names;
  for (size_t at = isql.out.find("T="); at != std::string::npos; at = isql.out.find("T=", at + 2)) {
    size_t end = isql.out.find_first_of(" \r\n", at);
    if (!names.empty()) names += " ";
    names += isql.out.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
  }
  return names;
}

// ---- the other user's instance ----------------------------------------------------------------
// Runs as the child: a home of its own, the parent's all-users folder. It
// starts (attaches, runs the start-up check), watches with a trigger of its
// own, tells the parent how many other instances the server showed it, and
// stays attached until the parent releases it.
TEST(DbSharedLibrary, OtherUsersInstance) {
  const char* home = std::getenv("DBSHARED_CHILD_HOME");
  if (!home) GTEST_SKIP() << "runs as the child of the shared-library tests";
  const std::string signals = std::getenv("DBSHARED_SIGNAL_DIR");
  // The test main gave this process folders of its own; the other user's are these.
  const std::string h = home;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
  setenv("SONVERA_ALL_USERS_DIR", std::getenv("DBSHARED_ALL_USERS"), 1);
  ASSERT_EQ(Map()->Login(-1, nullptr, false), 0);
  MakeWatchTrigger(L"DYN_SEL_8002_CHILD");
  std::ofstream(signals + "/ready.tmp") << Map()->OtherProgramAttachments() << "\n";
  fs::rename(signals + "/ready.tmp", signals + "/ready");
  for (int i = 0; i < 900 && !fs::exists(signals + "/release"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CDBAccessMap::LogoutGlobalMap();
}

class OtherUser {
 public:
  // Starts the child; true once it reported, with what it saw in `seen`.
  bool Start(int* seen) {
    const std::string root = sonvera::testing::TestRoot() + "/other-user";
    fs::remove_all(root);
    signals_ = root + "/signals";
    const std::string home = root + "/home";
    fs::create_directories(signals_);
    fs::create_directories(home);
    std::wstring block;
    auto add = [&](const std::string& entry) { block += sonvera::win32::Utf8ToWide(entry) + L'\0'; };
    add("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
    add("DBSHARED_ALL_USERS=" + sonvera::win32::HostAllUsersDir());
    add("DBSHARED_CHILD_HOME=" + home);
    add("DBSHARED_SIGNAL_DIR=" + signals_);
    block += L'\0';
    wchar_t exe[1024];
    if (GetModuleFileNameW(nullptr, exe, 1024) == 0) return false;
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=DbSharedLibrary.OtherUsersInstance";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                        nullptr, &si, &pi))
      return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    for (int i = 0; i < 900 && !fs::exists(signals_ + "/ready"); ++i)
      if (WaitForSingleObject(process_, 100) == WAIT_OBJECT_0) break;
    *seen = -2;
    std::ifstream(signals_ + "/ready") >> *seen;
    return fs::exists(signals_ + "/ready");
  }
  // Lets the child end; its exit code.
  DWORD End() {
    if (!process_) return 98;
    std::ofstream(signals_ + "/release") << "go\n";
    if (WaitForSingleObject(process_, 60000) != WAIT_OBJECT_0) TerminateProcess(process_, 97);
    DWORD code = 99;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return code;
  }
  ~OtherUser() { End(); }

 private:
  std::string signals_;
  HANDLE process_ = nullptr;
};

// The start-up check of each instance keeps the other's watch triggers
// while the other is attached; the first start after the other ended
// clears them all.
TEST(DbSharedLibrary, StartupKeepsTheWatchTriggersOfAnotherUsersInstance) {
  ASSERT_EQ(Map()->Login(-1, nullptr, false), 0);
  MakeWatchTrigger(L"DYN_SEL_8001_PARENT");
  ASSERT_EQ(DynamicTriggers(), "DYN_SEL_8001_PARENT");
  EXPECT_EQ(Map()->OtherProgramAttachments(), 0) << "nobody else is attached yet";

  OtherUser other;
  int seenByOther = -1;
  ASSERT_TRUE(other.Start(&seenByOther)) << "the other user's instance did not start";
  EXPECT_EQ(seenByOther, 1) << "the other instance did not see this one attached";
  EXPECT_EQ(Map()->OtherProgramAttachments(), 1);
  // isql-fb's SYSDBA attachment is nobody's instance.
  EXPECT_EQ(DynamicTriggers(), "DYN_SEL_8001_PARENT DYN_SEL_8002_CHILD")
      << "the other instance's start dropped this one's trigger";

  // This process starts again while the other instance is attached.
  ASSERT_NO_FATAL_FAILURE(NewMap());
  EXPECT_NE(DynamicTriggers().find("DYN_SEL_8002_CHILD"), std::string::npos)
      << "a start dropped the trigger of the attached instance";

  EXPECT_EQ(other.End(), 0u);
  EXPECT_EQ(Map()->OtherProgramAttachments(), 0) << "the ended instance still counts";
  ASSERT_NO_FATAL_FAILURE(NewMap());
  EXPECT_EQ(DynamicTriggers(), "") << "alone, a start clears what ended instances left";
}

// With another instance attached, a start drops the watch triggers of
// processes that are no longer attached, and only those: the triggers of
// attached processes and those that name no process stay.
TEST(DbSharedLibrary, StartupDropsTheWatchTriggersOfEndedInstancesOnly) {
  ASSERT_EQ(Map()->Login(-1, nullptr, false), 0);
  // A process of this id is nowhere attached (ids stay far below it).
  const DWORD ended = 0x7FFFFFF0u;
  MakeOwnedWatchTrigger(L"DYN_SEL_8101_ENDED", ended);
  MakeOwnedWatchTrigger(L"DYN_SEL_8102_PARENT", GetCurrentProcessId());
  MakeWatchTrigger(L"DYN_SEL_8103_NOBODYS");
  ASSERT_EQ(DynamicTriggers(), "DYN_SEL_8101_ENDED DYN_SEL_8102_PARENT DYN_SEL_8103_NOBODYS");

  OtherUser other;
  int seenByOther = -1;
  ASSERT_TRUE(other.Start(&seenByOther)) << "the other user's instance did not start";
  EXPECT_EQ(seenByOther, 1);
  EXPECT_EQ(DynamicTriggers(), "DYN_SEL_8002_CHILD DYN_SEL_8102_PARENT DYN_SEL_8103_NOBODYS")
      << "the other instance's start kept the ended instance's trigger or dropped a live one";

  EXPECT_EQ(other.End(), 0u);
  ASSERT_NO_FATAL_FAILURE(NewMap());
  EXPECT_EQ(DynamicTriggers(), "") << "alone, a start clears what ended instances left";
}

DWORD ServiceState() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, L"FirebirdServerORVELInstance", SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS s{};
  if (!service || !QueryServiceStatus(service, &s)) s.dwCurrentState = 0;
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return s.dwCurrentState;
}

// The stop of a process that the crash guard ends leaves the server running
// while another user's instance is connected to it, and stops it once the
// other one has gone.
TEST(DbSharedLibrary, ACrashedInstanceLeavesTheServerToAnotherUsersInstance) {
  ASSERT_EQ(Map()->Login(-1, nullptr, false), 0);
  OtherUser other;
  int seenByOther = -1;
  ASSERT_TRUE(other.Start(&seenByOther)) << "the other user's instance did not start";
  EXPECT_EQ(CDBAccessMap::StopServerAfterCrash(), 0);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING)) << "the crash's stop ended the other's server";
  EXPECT_EQ(other.End(), 0u);
  EXPECT_EQ(CDBAccessMap::StopServerAfterCrash(), 0);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED)) << "alone, the crash's stop leaves the server";
  // The next call starts it again.
  CDBAccessMap::LogoutGlobalMap();
  ASSERT_NO_FATAL_FAILURE(NewMap());
}

// A process the crash guard ends refuses to start the server again: a
// thread still running in it finds the stopped server and gives up instead
// of leaving a new server behind the ended process.
TEST(DbSharedLibrary, NoServerIsStartedWhileStartsAreRefused) {
  ASSERT_EQ(Map()->Login(-1, nullptr, false), 0);
  CDBAccessMap::RefuseServerStarts(true);
  EXPECT_EQ(CDBAccessMap::StopServerAfterCrash(), 0);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
  CDBAccessMap::LogoutGlobalMap();
  TOVDBPtr<CDBAccessMap> map;
  CDBAccessMap::GetInstance(map, true);
  const int refused = map ? map->Login(-1, nullptr, false) : -1;
  EXPECT_NE(refused, 0) << "a connection was made while server starts were refused";
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED)) << "the server was started again";
  map = TOVDBPtr<CDBAccessMap>();
  CDBAccessMap::RefuseServerStarts(false);
  ASSERT_NO_FATAL_FAILURE(NewMap());
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
}

// A server started over the server folder by someone else (another user's
// service manager) while our service is stopped: the restart attaches to it
// and starts no second server on the same folder and port.
TEST(DbSharedLibrary, RestartAttachesToAServerThatServesTheFolderAlready) {
  ASSERT_EQ(Map()->Login(-1, nullptr, false), 0);
  auto map = Map();
  CErrorStatus stop;
  ASSERT_EQ(map->ShutdownServer(stop), 0);
  std::string folder = HostOf(static_cast<const wchar_t*>(map->GetServerFolder()));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  detail::CCredentialStore store(map->GetServerFolder());
  std::string admin;
  ASSERT_TRUE(store.Read(L"Returnvalue", admin));
  const int port = map->GetServerPort();

  sonvera::ibpp::PrivateServer elsewhere(folder);
  std::string error;
  ASSERT_TRUE(elsewhere.Prepare(port, "", &error, admin)) << error;
  ASSERT_TRUE(elsewhere.Start(30000, &error)) << error;
  ASSERT_EQ(elsewhere.Port(), port);
  EXPECT_TRUE(elsewhere.ServesRoot());

  CErrorStatus status;
  EXPECT_TRUE(map->RestartServer(status)) << std::wstring(status.GetMessages());
  EXPECT_EQ(map->GetServerPort(), port) << "the server was moved to another port";
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceW(manager, L"FirebirdServerORVELInstance", SERVICE_QUERY_STATUS);
  SERVICE_STATUS s{};
  ASSERT_TRUE(service && QueryServiceStatus(service, &s));
  EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED)) << "a second server was started";
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  // The engine works on the server that was there.
  ASSERT_NO_FATAL_FAILURE(NewMap());
  EXPECT_TRUE(elsewhere.Running());

  // Back to the service for the rest of the program.
  CDBAccessMap::LogoutGlobalMap();
  // (Its exit status may be taken by the process layer's reaper of the
  // child started above: the stop is judged by the folder.)
  elsewhere.Stop(20000);
  for (int i = 0; i < 100 && elsewhere.ServesRoot(); ++i) Sleep(100);
  EXPECT_FALSE(elsewhere.ServesRoot());
}

}  // namespace
}  // namespace ovdba
