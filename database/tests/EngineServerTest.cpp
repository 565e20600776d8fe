// The engine against its own private server, started the way the program
// starts it: the first attachment finds no server folder, lays one out in
// the test's all-users folder, installs the service, starts it, creates the
// database file and sets up the logins.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/detail/Credentials.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/mfc/String.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/base/Text.h"
#include <set>

namespace ovdba {
namespace {

// Takes the engine through its life against its own private server: installation by the first
// login, credentials, one connection per thread, the retry rules, backup and restore, the start-up
// check across processes and repairs of the service. EngineEnvironment plugs in the test schema
// before the tests run, EngineLogin makes the shared login, and Map, Exec and CountRows work on
// the process-wide map after that. Tests that write to T_Rows first delete their own range of
// C_ID, because database and server are shared. Tests that kill, stop or reinstall the server
// bring it back with a later engine call. This counter is atomic because any connecting thread may
// verify the schema.
std::atomic<int> g_verifyCount{0};

// Looks a name up in one of the system tables. Firebird stores unquoted names in upper case, so
// the name has to be passed that way, whatever the CREATE statement looks like.
bool Exists(IBPP::Statement& st, const char* query, const std::string& name) {
  st->Prepare(query);
  st->Set(1, name);
  st->Execute();
  const bool found = st->Fetch();
  // The same statement is prepared again for the next object, so its cursor is closed here.
  st->Close();
  return found;
}

// The schema objects these tests need; the library's own schema plugs in the
// same way.
class CTestDesign : public IDBDesignHook {
 public:
  void VerifyDBObjects(CDBAccess& access) override {
    ++g_verifyCount;
    IBPP::Transaction tr = access.StartWriteTransaction();
    IBPP::Statement st = access.CreateStatement(tr, L"test");
    const char* rel = "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?";
    const char* proc = "SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME=?";
    const char* fn = "SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME=?";
    struct Obj {
      const char* query;
      const char* name;
      const char* ddl;
    } objects[] = {
        {rel, "T_DELETEDFILES", "CREATE TABLE T_DeletedFiles (C_Path VARCHAR(200))"},
        {rel, "T_DATABASEINFO", "CREATE TABLE T_DatabaseInfo (C_DBInfoGUID VARCHAR(38), C_DBInfoSetupTime TIMESTAMP)"},
        {rel, "T_CATASSIGN",
         "CREATE TABLE T_CatAssign (C_RefCategoryID INT NOT NULL, C_RefFileID INT NOT NULL, C_RefCatAssignDescID INT)"},
        {rel, "T_ROWS", "CREATE TABLE T_Rows (C_ID INT NOT NULL, C_Text VARCHAR(100))"},
        {rel, "T_FILES", "CREATE TABLE T_Files (C_FileID INT NOT NULL, C_UsageCounter SMALLINT)"},
        {proc, "SP_GET_USERID",
         "CREATE PROCEDURE SP_GET_USERID (NAME VARCHAR(257)) RETURNS (RESULT SMALLINT) AS BEGIN "
         "RESULT = CHAR_LENGTH(NAME); SUSPEND; END"},
        {proc, "SP_ON_CLIENT_START", "CREATE PROCEDURE SP_ON_CLIENT_START (FIRSTCLIENT INT) AS BEGIN END"},
        {proc, "SP_POST_FILE_CHANGED", "CREATE PROCEDURE SP_POST_FILE_CHANGED AS BEGIN POST_EVENT 'FILE_CHANGED'; END"},
        {fn, "GETEXACTTIMESTAMPUTC",
         "DECLARE EXTERNAL FUNCTION getExactTimestampUTC TIMESTAMP RETURNS PARAMETER 1 "
         "ENTRY_POINT 'getExactTimestampUTC' MODULE_NAME 'fbudf'"},
    };
    for (const Obj& o : objects) {
      // Makes the verification repeatable. It runs more than once in this program, for instance
      // after an unknown table was reported, and creating an existing object would raise an error.
      if (Exists(st, o.query, o.name)) continue;
      st->ExecuteImmediate(o.ddl);
      // Firebird carries out DDL at the commit. Retaining the context commits each object on its
      // own and keeps the transaction usable for the next lookup.
      tr->CommitRetain();
    }
    // The statement is let go before the transaction it belongs to ends.
    st.clear();
    tr->Commit();
  }
};

std::unique_ptr<IDBDesignHook> MakeTestDesign() { return std::make_unique<CTestDesign>(); }

// Gives the engine a Windows path to the file that ReadLog opens by its host path. Both have to
// name the same file.
std::wstring LogPath() {
  return sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/engine.log");
}

// Returns the whole log so far, and an empty text if there is no file yet. The log is shared by
// the tests, so finding a line does not prove that the current test wrote it.
std::string ReadLog() {
  std::ifstream in(sonvera::testing::TestRoot() + "/engine.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The engine's own server for the whole program; stopped and removed at the end.
class EngineEnvironment : public ::testing::Environment {
 public:
  // The factory has to be in place before the first connection is made, because that connection
  // already verifies the schema.
  void SetUp() override { SetDesignFactory(&MakeTestDesign); }
  // Asks for the map with true, so there is one to shut the server down with even if the last test
  // released it. The server is stopped first and the service deleted afterwards, since Windows
  // keeps a service marked for deletion as long as it runs.
  void TearDown() override {
    TOVDBPtr<CDBAccessMap> map;
    if (CDBAccessMap::GetInstance(map, true)) {
      CErrorStatus status;
      map->ShutdownServer(status);
    }
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager) {
      SC_HANDLE service = OpenServiceW(manager, L"FirebirdServerORVELInstance", DELETE);
      if (service) {
        DeleteService(service);
        CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
  }
};
// The initialisation registers the environment before main runs the tests. The variable is
// otherwise unused, and googletest owns and deletes the object.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// The first test that needs the engine logs in; the others find it running.
HRESULT EngineLogin() {
  // A static local is initialised once, so the login runs on the first call and its result is
  // kept. If it fails, the later tests get the same error at once and do not try the installation
  // again.
  static HRESULT result = [] {
    TOVDBPtr<CDBAccessMap> map;
    if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
    return map->Login(4, LogPath().c_str(), false);
  }();
  return result;
}

// Passing true makes a new map if there is none, so this also works after LogoutGlobalMap. The
// returned pointer holds on to the map, which matters in tests that want it released.
TOVDBPtr<CDBAccessMap> Map() {
  TOVDBPtr<CDBAccessMap> map;
  CDBAccessMap::GetInstance(map, true);
  return map;
}

// A failing ASSERT leaves this function but not the test that called it. The work may be run more
// than once by the engine's retry rules, so the statement runs in a write transaction of its own
// that either commits or leaves nothing behind.
void Exec(const std::wstring& sql) {
  CErrorStatus status;
  ASSERT_EQ(RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
              a.ExecuteInWriteTransaction(sql);
              return 0;
            }),
            0)
      << std::wstring(status.GetMessages());
}

// Gives the first column of the first row, so it can read any integer and not just a count. The
// value stays at -1 if the call fails before the read, which no expected count matches.
int CountRows(const char* sql) {
  int count = -1;
  CErrorStatus status;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    IBPP::Transaction tr = a.StartReadTransaction();
    IBPP::Statement st = a.CreateStatement(tr, L"test");
    st->Execute(sql);
    st->Fetch();
    st->Get(1, count);
    return 0;
  });
  EXPECT_EQ(hr, 0) << std::wstring(status.GetMessages());
  return count;
}

// Answers 0 if the service is missing, cannot be queried or is in any state other than running.
// The structure starts zeroed, so a query that did not happen counts as not running.
DWORD ServicePid() {
  SERVICE_STATUS_PROCESS sp{};
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, L"FirebirdServerORVELInstance", SERVICE_QUERY_STATUS) : nullptr;
  DWORD needed = 0;
  if (service) QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return sp.dwCurrentState == SERVICE_RUNNING ? sp.dwProcessId : 0;
}

std::string ServerFolderHost() {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(Map()->GetServerFolder()),
                                sonvera::win32::MapPurpose::Existing, host);
  return host;
}

// ---------------------------------------------------------------------------------------------
TEST(DbServerStartup, FirstLoginInstallsStartsAndCreatesTheDatabase) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  // The server runs as the service, from a folder in the all-users folder.
  EXPECT_NE(ServicePid(), 0u);
  const std::string root = ServerFolderHost();
  // rfind with position 0 looks for a match at the very start, so this says that the path begins
  // with the all-users folder.
  EXPECT_EQ(root.rfind(sonvera::win32::HostAllUsersDir(), 0), 0u) << root;
  EXPECT_TRUE(std::filesystem::exists(root + "/security3.fdb"));
  // The database file in the all-users application data, recorded in DBLocation.
  OvOSAL::OvPath file;
  ASSERT_EQ(map->OVDBGetDatabaseFilePath(file), 0);
  std::string dbHost;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file.ToString()),
                                            sonvera::win32::MapPurpose::Existing, dbHost));
  EXPECT_TRUE(std::filesystem::is_regular_file(dbHost));
  EXPECT_TRUE(file.ToString().EndsWith(L"ORVEL\\Common\\Database\\orvel.fdb")) << std::wstring(file.ToString());
  OvString location;
  // The registry holds the folder with its closing backslash. Appending the bare file name must
  // therefore give exactly the path the map reports.
  EXPECT_EQ(map->RegQueryValueDB(L"DBLocation", location, nullptr, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(std::wstring(location) + L"orvel.fdb", std::wstring(file.ToString()));
  // The database folder is its owner's alone.
  const auto folderPerms = std::filesystem::status(std::filesystem::path(dbHost).parent_path()).permissions();
  EXPECT_EQ(folderPerms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // Logged in as the engine's own account; the schema was verified.
  EXPECT_EQ(std::wstring(map->GetUser()), L"orvel");
  EXPECT_GE(g_verifyCount.load(), 1);
  // The start-up wrote to the engine log.
  EXPECT_NE(ReadLog().find("CDBAccessMap::Login"), std::string::npos);
}

TEST(DbCredentials, LoginsAreGeneratedAndKeptOwnerOnly) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  detail::CCredentialStore store(map->GetServerFolder());
  std::string initial, admin, engine;
  ASSERT_TRUE(store.Read(L"Initial", initial));
  ASSERT_TRUE(store.Read(L"Returnvalue", admin));
  ASSERT_TRUE(store.Read(L"Password", engine));
  // A password buffer has 32 bytes: 31 characters and a closing zero.
  EXPECT_EQ(engine.size(), 31u);
  EXPECT_EQ(admin.size(), 31u);
  EXPECT_NE(admin, initial);
  EXPECT_EQ(std::wstring(map->GetPasssword()), std::wstring(FromUtf8(engine)));
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(store.Path(), sonvera::win32::MapPurpose::Existing, host));
  const auto perms = std::filesystem::status(host).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // Nothing is left in the registry.
  BYTE block[32];
  DWORD size = sizeof block;
  EXPECT_NE(map->RegQueryValueDB(L"Password", block, &size, nullptr, HKEY_LOCAL_MACHINE), 0);
  // The installation's password no longer opens the server; the replaced one does.
  const std::string server = map->GetIbppServerName();
  // The factory only makes the object. The password is tried by Connect, so that is the call
  // expected to throw.
  IBPP::Service old = IBPP::ServiceFactory(server, "SYSDBA", initial);
  EXPECT_THROW(old->Connect(), IBPP::SQLException);
  IBPP::Service current = IBPP::ServiceFactory(server, "SYSDBA", admin);
  EXPECT_NO_THROW(current->Connect());
  std::vector<IBPP::User> users;
  current->GetUsers(users);
  int orvel = 0;
  // Adds one for each account whose name matches in either case. The sum 1 means that the account
  // exists and was not set up twice.
  for (const auto& u : users) orvel += (u.username == "ORVEL" || u.username == "orvel");
  EXPECT_EQ(orvel, 1);
  current->Disconnect();
}

// The permitted range 33 to 126 has 94 characters, and four of them are excluded. 31 different
// ones are then drawn from the remaining 90.
TEST(DbCredentials, GeneratedPasswordsHaveDistinctAllowedCharacters) {
  std::set<std::string> seen;
  for (int round = 0; round < 200; ++round) {
    BYTE buffer[32];
    ASSERT_TRUE(CDBAccessMap::GeneratePassword(buffer));
    EXPECT_EQ(buffer[31], 0);
    std::set<BYTE> chars;
    for (int i = 0; i < 31; ++i) {
      const BYTE c = buffer[i];
      EXPECT_GE(c, 33);
      EXPECT_LE(c, 126);
      EXPECT_TRUE(c != '"' && c != '\'' && c != '-' && c != '?') << c;
      chars.insert(c);
    }
    // A set keeps one copy of a value, so 31 entries prove that no character occurs twice in the
    // password.
    EXPECT_EQ(chars.size(), 31u);
    // The buffer is read as a text up to its closing zero, which the check on byte 31 above
    // covers. 200 different texts at the end show that the rounds do not repeat each other.
    seen.insert(std::string(reinterpret_cast<char*>(buffer)));
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(DbServerRestart, KilledServerIsRestartedAndCommittedRowsSurvive) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID BETWEEN 1000 AND 1999");
  for (int i = 0; i < 5; ++i) Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (" + std::to_wstring(1000 + i) + L", 'kept')");
  // Read after the inserts, so the server is known to be up and the number is that of the process
  // that committed the rows.
  const DWORD pid = ServicePid();
  ASSERT_NE(pid, 0u);
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(TerminateProcess(process, 9));
  // Waits until the process has really ended. Otherwise the next call might still reach the dying
  // server, and no restart would be tested.
  EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
  CloseHandle(process);
  // The next engine call finds the attachment dead, restarts the server and attaches again.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID BETWEEN 1000 AND 1999 AND C_Text='kept'"), 5);
  const DWORD restarted = ServicePid();
  EXPECT_NE(restarted, 0u);
  // A new process number shows that the count above was answered by a restarted server and not by
  // the old one.
  EXPECT_NE(restarted, pid);
  EXPECT_NE(ReadLog().find("Going to restart server"), std::string::npos);
}

TEST(DbAccessConnections, EachThreadHasItsOwnConnection) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  // With true the call makes a connection for the calling thread if it has none; with false, as
  // used in a later test, it only looks for one.
  CDBAccess* mine = map->FindDBAccess(true);
  EXPECT_EQ(map->FindDBAccess(true), mine);
  CDBAccess* other = nullptr;
  // Both start at -1, which is neither of the expected results, so a thread that did not get as
  // far as Logout is noticed.
  HRESULT otherLogout = -1, neverUsedLogout = -1;
  std::thread([&] {
    CErrorStatus status;
    other = map->GetDBAccessPtr(status);
    EXPECT_NE(other, nullptr);
    EXPECT_TRUE(other && other->IsAttached());
    otherLogout = map->Logout();
  }).join();
  std::thread([&] { neverUsedLogout = map->Logout(); }).join();
  // The other thread has logged out by now, so its pointer is compared as a value and must not be
  // followed.
  EXPECT_NE(other, mine);
  EXPECT_EQ(otherLogout, 0);
  // Logout answers 6 on a thread that had no connection, which sets "nothing to do" apart from the
  // 0 of a real logout.
  EXPECT_EQ(neverUsedLogout, 6);
}

TEST(DbAccessConnections, LogoutWhileAnotherHolderKeepsTheConnectionIsLogged) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  std::thread([&] {
    CErrorStatus status;
    CDBAccess* access = map->GetDBAccessPtr(status);
    ASSERT_NE(access, nullptr);
    // Adds a holder besides the map, so the connection object outlives the logout that follows.
    TOVDBPtr<CDBAccess> holder(access);
    EXPECT_EQ(map->Logout(), 0);
    EXPECT_EQ(map->FindDBAccess(false), nullptr);
    EXPECT_TRUE(access->IsAttached());  // still alive through the holder
  }).join();
  // The text is compared letter for letter with what the engine writes, spelling included.
  EXPECT_NE(ReadLog().find("is still holding referencs to DB during logout!"), std::string::npos);
}

TEST(DbAccessConnections, ThreadEndLogsItsConnectionOut) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  const size_t before = map->ConnectionCount();
  std::thread([&] {
    CErrorStatus status;
    // The thread does not call Logout, so its connection has to go when the thread ends. join
    // returns only after the thread's own objects are destroyed, which makes the count below
    // reliable.
    EXPECT_NE(map->GetDBAccessPtr(status), nullptr);
    EXPECT_EQ(map->ConnectionCount(), before + 1);
  }).join();
  EXPECT_EQ(map->ConnectionCount(), before);
}

TEST(DbAccessStartup, NewMapAfterLastLogoutCleansUpAgain) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"INSERT INTO T_DeletedFiles (C_Path) VALUES ('X:\\gone.mp3')");
  EXPECT_GE(CountRows("SELECT COUNT(*) FROM T_DeletedFiles"), 1);
  // The last connection of this process logs out: the map is released.
  EXPECT_EQ(Map()->ConnectionCount(), 1u);
  // This test keeps no map pointer in a variable, because one would hold the map beyond the
  // logout. With the single connection counted above, nothing else keeps it, and the lookup with
  // false must find none.
  EXPECT_EQ(CDBAccessMap::LogoutGlobalMap(), 0);
  TOVDBPtr<CDBAccessMap> none;
  EXPECT_FALSE(CDBAccessMap::GetInstance(none, false));
  // The next map holds the start-up lock alone: it cleans up.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_DeletedFiles"), 0);
}

// The collation starts with a blank so that it can be appended directly to an SQL expression.
// Number 0 stands for no collation and gives an empty text.
TEST(DbAccessMapText, CollationAndLastErrors) {
  EXPECT_EQ(std::wstring(CDBAccessMap::GetCollation(1)), L" COLLATE UTF8_FILESYS_OV");
  EXPECT_EQ(std::wstring(CDBAccessMap::GetCollation(0)), L"");
  auto map = Map();
  OvString text = L"x";
  // The last error is kept per thread. A new thread has none, so the call must overwrite the "x"
  // with an empty text and not show an error of the main thread.
  std::thread([&] { map->GetLastError(text); }).join();
  EXPECT_TRUE(text.IsEmpty());
}

TEST(DbAccessMapText, CharsetComesOnlyFromTheAllowList) {
  auto map = Map();
  // A fresh map reads the value; this one may have cached it, so read through a status-free path.
  EXPECT_EQ(map->RegSetValueDB(L"Charset21", OvString(L"WIN1252' ; DROP TABLE T_Rows"), HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(std::wstring(map->GetCharset()), L"UTF8");
  // The registry is shared with the tests that follow, so the value is taken out again.
  map->RegDeleteValueDB(L"Charset21", HKEY_LOCAL_MACHINE);
}

TEST(DbAccessMapText, DatabaseGuidIsMadeOnceAndKept) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  CString first, second;
  ASSERT_EQ(map->GetDatabaseGUID(first), 0);
  ASSERT_EQ(map->GetDatabaseGUID(second), 0);
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, the full width of the column
  // C_DBInfoGUID.
  EXPECT_EQ(first.GetLength(), 38);
  EXPECT_EQ(std::wstring(first), std::wstring(second));
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_DatabaseInfo"), 1);
}

// ---- the exception rule -------------------------------------------------------------------
TEST(DbEngineRule, PersistentLockConflictGivesUpAfterEightSeconds) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID=1");
  Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (1, 'a')");
  // Another attachment holds the row.
  auto map = Map();
  // The lock has to come from an attachment outside the map, because the calls under test use the
  // thread's own connection.
  IBPP::Database other = map->CreateDatabaseObject();
  other->Connect();
  // With no-wait this side would fail at once on a conflict and not block. It is started first and
  // meets none.
  IBPP::Transaction holding = IBPP::TransactionFactory(other, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
  holding->Start();
  IBPP::Statement hold = IBPP::StatementFactory(other, holding);
  // The update is left uncommitted, and that is what holds the row against other writers.
  hold->Execute("UPDATE T_Rows SET C_Text='held' WHERE C_ID=1");

  CErrorStatus status;
  int runs = 0;
  const DWORD start = GetTickCount();
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    ++runs;
    a.ExecuteInWriteTransaction(L"UPDATE T_Rows SET C_Text='mine' WHERE C_ID=1");
    return 0;
  });
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(hr, OVDB_E_LOCK_TIMEOUT);
  // The bounds are loose on purpose of timing: a little under eight seconds for coarse clock
  // ticks, and far above it for a slow machine.
  EXPECT_GE(elapsed, 7000u);
  EXPECT_LT(elapsed, 40000u);
  // If eight seconds are spent on 10 to 21 runs, about 0.4 to 0.8 seconds pass from one run to the
  // next. Far more runs would mean that the rule retries without pausing.
  EXPECT_GE(runs, 10);
  EXPECT_LE(runs, 21);
  // Lets go of the row, so that later statements on it do not run into the same conflict.
  holding->Rollback();
  other->Disconnect();
  // Nothing half-done was committed.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID=1 AND C_Text='a'"), 1);
}

TEST(DbEngineRule, LockConflictThatEndsIsRetriedToSuccess) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID=2");
  Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (2, 'a')");
  auto map = Map();
  IBPP::Database other = map->CreateDatabaseObject();
  other->Connect();
  IBPP::Transaction holding = IBPP::TransactionFactory(other, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
  holding->Start();
  IBPP::Statement hold = IBPP::StatementFactory(other, holding);
  hold->Execute("UPDATE T_Rows SET C_Text='held' WHERE C_ID=2");
  int runs = 0;
  CErrorStatus status;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    // Runs 1 and 2 meet the held row. Run 3 first ends the other transaction and then does its own
    // update, which must succeed. The statement is cleared before its transaction is rolled back.
    if (++runs == 3) {
      hold.clear();
      holding->Rollback();  // the other side lets go
    }
    a.ExecuteInWriteTransaction(L"UPDATE T_Rows SET C_Text='mine' WHERE C_ID=2");
    return 0;
  });
  EXPECT_EQ(hr, 0) << std::wstring(status.GetMessages());
  EXPECT_EQ(runs, 3);
  other->Disconnect();
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID=2 AND C_Text='mine'"), 1);
}

TEST(DbEngineRule, UnknownTableVerifiesTheSchemaOncePerCall) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID=3");
  int runs = 0;
  // Earlier tests have raised the counter already, so the check below compares against this value.
  const int verifiedBefore = g_verifyCount.load();
  CErrorStatus status;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    ++runs;
    a.ExecuteInWriteTransaction(L"INSERT INTO T_NoSuchTable (C_ID) VALUES (1)");
    return 0;
  });
  EXPECT_EQ(hr, OVDB_E_FAIL);
  EXPECT_EQ(runs, 2);  // the first run, one repetition after the verification
  EXPECT_EQ(g_verifyCount.load(), verifiedBefore + 1);
  EXPECT_NE(std::wstring(status.GetMessages()).find(L"Table unknown"), std::wstring::npos);
  OvString last;
  // Has to be asked on the thread that made the failing call, since the last error belongs to a
  // thread.
  Map()->GetLastError(last);
  // The server reports the table in upper case, as it stores unquoted names, although the
  // statement wrote it in mixed case.
  EXPECT_NE(std::wstring(last).find(L"T_NOSUCHTABLE"), std::wstring::npos);
}

TEST(DbEngineRule, DuplicateCategoryAssignmentsKeepOneCopy) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_CatAssign");
  // Builds six rows for three pairs: three copies of category 7 with file 70, one of 7 with 71 and
  // two of 8 with 70.
  for (int i = 0; i < 3; ++i) Exec(L"INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (7, 70)");
  Exec(L"INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (7, 71)");
  for (int i = 0; i < 2; ++i) Exec(L"INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (8, 70)");
  int runs = 0;
  CErrorStatus status;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    ++runs;
    // The constraint cannot be added while pairs occur twice. The first run fails on that, the
    // engine removes the surplus copies, and the second run goes through.
    a.ExecuteInWriteTransaction(
        L"ALTER TABLE T_CatAssign ADD CONSTRAINT UK_TCATASSIGN UNIQUE (C_RefFileID, C_RefCategoryID)");
    return 0;
  });
  EXPECT_EQ(hr, 0) << std::wstring(status.GetMessages());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_CatAssign"), 3);
  // Turns a pair into one number: 7070, 7071 and 8070. That is unambiguous as long as the file
  // numbers stay below 1000. Three distinct values among three rows show that one copy of each
  // pair was kept.
  EXPECT_EQ(CountRows("SELECT COUNT(DISTINCT C_RefCategoryID * 1000 + C_RefFileID) FROM T_CatAssign"), 3);
  // A second violation in the same call is not repaired by the delete again.
  CErrorStatus second;
  runs = 0;
  hr = RunOnThreadConnection(second, [&](CDBAccess& a) -> HRESULT {
    ++runs;
    // The pair is in the table once already. Removing duplicates cannot make room for it, so the
    // call has to fail and leave the three rows as they are.
    a.ExecuteInWriteTransaction(L"INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (7, 70)");
    return 0;
  });
  EXPECT_LT(hr, 0);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_CatAssign"), 3);
  // Takes the constraint away again, because the inserts at the start of this test need a table
  // that accepts duplicates.
  Exec(L"ALTER TABLE T_CatAssign DROP CONSTRAINT UK_TCATASSIGN");
}

TEST(DbEngineRule, EngineExceptionBecomesTheResult) {
  ASSERT_EQ(EngineLogin(), 0);
  CErrorStatus status;
  int runs = 0;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess&) -> HRESULT {
    ++runs;
    // The exception carries its own result code, which becomes the result of the call. It is not a
    // condition that a retry could cure, so the work runs once.
    throw CIBPPExtensionException(L"CWrite::ExecuteToAllMatchingFiles", L"nothing to set!", OVDB_E_INVALIDARG);
  });
  EXPECT_EQ(hr, OVDB_E_INVALIDARG);
  EXPECT_EQ(runs, 1);
  // The message is made of the place, a colon, the text on a new line and a row of dashes that
  // closes the entry.
  EXPECT_EQ(std::wstring(status.GetMessages()),
            L"CWrite::ExecuteToAllMatchingFiles :\nnothing to set!--------------------------------\n");
}

TEST(DbEngineRule, WorkResultIsReturnedAndUserIdIsCached) {
  ASSERT_EQ(EngineLogin(), 0);
  CErrorStatus status;
  int16_t id = 0, again = 0, named = 0;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& a) -> HRESULT {
    id = a.GetUserID_local(nullptr, nullptr);
    again = a.GetUserID_local(nullptr, nullptr);
    // The name has 6 characters with its apostrophe. If the apostrophe arrived doubled, the
    // procedure would answer 7.
    named = a.GetUserID_local(nullptr, L"O'Neil");
    // A positive result is neither an error nor 0 and has to come through unchanged.
    return 3;
  });
  EXPECT_EQ(hr, 3);
  EXPECT_GT(id, 0);
  EXPECT_EQ(again, id);
  EXPECT_EQ(named, 6);  // the test procedure answers the name's length
}

TEST(DbEngineRule, PostFileChangedEventRuns) {
  ASSERT_EQ(EngineLogin(), 0);
  EXPECT_EQ(Map()->PostFileChangedEvent(), 0);
}

TEST(DbEngineRule, WrongOdsIsRefused) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  // The requirement is tested when a connection is made. This thread already has one, so the test
  // uses a new thread to force a fresh attachment.
  map->SetRequiredODS(99);
  HRESULT hr = 0;
  OvString last;
  std::thread([&] {
    CErrorStatus status;
    // GetDBAccessPtr answers null on failure, and the reason is then in the status. The last error
    // is read on the same thread for the reason that it is kept per thread.
    hr = map->GetDBAccessPtr(status) ? 0 : status.GetResult();
    map->GetLastError(last);
    map->Logout();
  }).join();
  // Put back before anything else connects, because a later attachment would be refused as well.
  map->SetRequiredODS(11);
  EXPECT_EQ(hr, OVDB_E_WRONG_ODS);
  EXPECT_NE(std::wstring(last).find(L"Requiered: 99"), std::wstring::npos) << std::wstring(last);
}


// ---- backup and restore -------------------------------------------------------------------
std::string HostOf(const OvString& windowsPath) {
  std::string host;
  // Maps for creation, since the callers also ask for files that do not exist yet.
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(windowsPath), sonvera::win32::MapPurpose::Create, host);
  return host;
}

// Attaches to the given file directly with the engine's login, because the map works on its own
// database only. The count stays at -1 if no value is read.
int CountInFile(const std::string& hostFile, const char* sql) {
  auto map = Map();
  IBPP::Database db = IBPP::DatabaseFactory(map->GetIbppServerName(), hostFile, ToUtf8(map->GetUser()),
                                            ToUtf8(map->GetPasssword()));
  db->Connect();
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  st->Execute(sql);
  int count = -1;
  st->Fetch();
  st->Get(1, count);
  st.clear();
  tr->Commit();
  db->Disconnect();
  return count;
}

TEST(DbBackup, BackupToWritesARestorableBackupAfterTheServiceFinished) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID BETWEEN 2000 AND 2999");
  for (int i = 0; i < 3; ++i) Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (" + std::to_wstring(2000 + i) + L", 'b')");
  auto map = Map();
  const OvString backup = map->GetBackupFolder() + L"manual.fbk";
  // The file is examined right after this call, so BackupTo must not return while the service is
  // still writing.
  ASSERT_EQ(map->BackupTo(OvOSAL::OvPath(backup)), 0);
  const std::string host = HostOf(backup);
  ASSERT_TRUE(std::filesystem::is_regular_file(host));
  EXPECT_GT(std::filesystem::file_size(host), 1000u);
  // Restored by the client library's own service call into a new file, the
  // backup holds the committed rows.
  const std::string check = std::filesystem::path(host).parent_path().string() + "/check.fdb";
  // A file left by an earlier run would otherwise stand where the restore is to create a new one.
  std::filesystem::remove(check);
  IBPP::Service svc =
      IBPP::ServiceFactory(map->GetIbppServerName(), ToUtf8(map->GetUser()), ToUtf8(map->GetPasssword()));
  svc->Connect();
  svc->StartRestore(host, check);
  // StartRestore only sets the task going on the server. Opening the file before Wait returns
  // would find it unfinished.
  svc->Wait();
  svc->Disconnect();
  EXPECT_EQ(CountInFile(check, "SELECT COUNT(*) FROM T_Rows WHERE C_ID BETWEEN 2000 AND 2999"), 3);
}

TEST(DbBackup, BackupOfAMissingDatabaseFails) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  const OvString target = map->GetBackupFolder() + L"never.fbk";
  // Backup lets the server's exception out to its caller, while BackupTo answers with a result
  // code.
  EXPECT_THROW(map->Backup(OvOSAL::OvPath(map->GetBackupFolder() + L"missing.fdb"), OvOSAL::OvPath(target)),
               IBPP::SQLException);
}

// Writes a one-line file that a test can recognise after it was moved or copied. With old set, its
// last write time is moved back, which is how the rotation tells an old backup from a recent one.
void WriteMarker(const OvString& file, const std::string& text, bool old) {
  const std::string host = HostOf(file);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  // The temporary stream closes the file at the end of the statement. That has to happen before
  // the file is opened below without sharing.
  std::ofstream(host) << text;
  if (old) {
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    // One unit of the high word is 2^32 steps of 100 nanoseconds, about 429.5 seconds. 7000 units
    // come to roughly 3,006,000 seconds, or 34.8 days.
    ft.dwHighDateTime -= 7000;  // about 35 days ago
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
  }
}

// Gives the first line, or an empty text if the file does not exist, so a missing backup shows up
// as a mismatch.
std::string ReadMarker(const OvString& file) {
  std::ifstream in(HostOf(file));
  std::string s;
  std::getline(in, s);
  return s;
}

TEST(DbBackup, RotationShiftsTheNumberedBackups) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  OvOSAL::OvPath db;
  ASSERT_EQ(map->OVDBGetDatabaseFilePath(db), 0);
  const OvString folder = map->GetBackupFolder();
  ASSERT_EQ(map->CheckDirectory(folder, true, false), 0);
  auto name = [&](int n) { return folder + (L"ORVEL_" + std::to_wstring(n) + L".FBK").c_str(); };
  // Both cases start from the markers m1 to m7, and the text expected in a slot names the slot it
  // came from. With recent files m5 is lost, with old ones m7. Entries 0 and 1 are placeholders,
  // because slot 1 receives the new backup.
  struct Case {
    bool oldSixAndSeven;
    const char* expect[8];  // index 2..7: expected markers
  } cases[] = {
      // 6 and 7 recent: 1..4 shift up, 5 is overwritten by 4, 6 and 7 stay.
      {false, {"", "", "m1", "m2", "m3", "m4", "m6", "m7"}},
      // 6 and 7 old: 7 takes 6, 6 takes 5.
      {true, {"", "", "m1", "m2", "m3", "m4", "m5", "m6"}},
  };
  for (const Case& c : cases) {
    for (int n = 1; n <= 7; ++n) WriteMarker(name(n), "m" + std::to_string(n), c.oldSixAndSeven && n >= 6);
    ASSERT_EQ(map->OVDBAutoBackupFile(false, db), 0);
    for (int n = 2; n <= 7; ++n) EXPECT_EQ(ReadMarker(name(n)), c.expect[n]) << n << " old=" << c.oldSixAndSeven;
    // The marker written to slot 1 was two bytes long, so a size above 1000 shows that it was
    // replaced.
    EXPECT_GT(std::filesystem::file_size(HostOf(name(1))), 1000u);  // a real backup
  }
}

TEST(DbBackup, DatedBackupsFailWhenTheDayIsFull) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  OvOSAL::OvPath db;
  ASSERT_EQ(map->OVDBGetDatabaseFilePath(db), 0);
  SYSTEMTIME t{};
  // The names carry the UTC date. It is taken once, so the expected first name and the 99 fillers
  // belong to the same day.
  GetSystemTime(&t);
  const OvString folder = map->GetBackupFolder() + L"DBBackup\\";
  ASSERT_EQ(map->CheckDirectory(folder, true, false), 0);
  wchar_t first[64];
  std::swprintf(first, 64, L"ORVEL_%04i_%02i_%02i_0.FBK", t.wYear, t.wMonth, t.wDay);
  // Frees number 0 in case an earlier run on the same day used it, so that the next dated backup
  // has to take it.
  std::filesystem::remove(HostOf(folder + first));
  ASSERT_EQ(map->OVDBAutoBackupFile(true, db), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(HostOf(folder + first)));
  // Numbers 1 to 99 are filled with markers. With the real backup at number 0 the hundred names of
  // the day are taken, and the next backup must fail without overwriting one.
  for (int n = 1; n < 100; ++n) {
    wchar_t name[64];
    std::swprintf(name, 64, L"ORVEL_%04i_%02i_%02i_%i.FBK", t.wYear, t.wMonth, t.wDay, n);
    WriteMarker(folder + name, "x", false);
  }
  EXPECT_EQ(map->OVDBAutoBackupFile(true, db), OVDB_E_FAIL);
}

TEST(DbBackup, RestoreReplacesTheDatabaseAndAFailedOneRollsBack) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID BETWEEN 3000 AND 3999");
  Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (3000, 'before')");
  auto map = Map();
  const OvString backup = map->GetBackupFolder() + L"restore.fbk";
  // Taken between the two inserts, so the restored database must have row 3000 and lack row 3001.
  ASSERT_EQ(map->BackupTo(OvOSAL::OvPath(backup)), 0);
  Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (3001, 'after')");
  OvOSAL::OvPath db;
  ASSERT_EQ(map->OVDBGetDatabaseFilePath(db), 0);
  // The name of the temporary file beside the database. It must be gone after a successful restore
  // as well as after a failed one.
  const std::string temp = std::filesystem::path(HostOf(db.ToString())).parent_path().string() + "/TmpRest.fdb";

  ASSERT_EQ(map->RestoreBackup(OvOSAL::OvPath(backup), 4, LogPath().c_str(), true), 0);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID=3000"), 1);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID=3001"), 0);
  EXPECT_FALSE(std::filesystem::exists(temp));

  // A backup file that is no backup: the service fails, the database comes back.
  Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (3002, 'kept')");
  const OvString bogus = map->GetBackupFolder() + L"bogus.fbk";
  ASSERT_EQ(map->CheckDirectory(map->GetBackupFolder(), true, false), 0);
  WriteMarker(bogus, std::string(4096, 'z'), false);
  EXPECT_LT(map->RestoreBackup(OvOSAL::OvPath(bogus), 4, LogPath().c_str(), true), 0);
  EXPECT_FALSE(std::filesystem::exists(temp));
  // Row 3002 was added after the only good backup was made. Finding it proves that the previous
  // database came back, and not a restored copy.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID=3002"), 1);
}

TEST(DbBackup, BackgroundServiceOptions) {
  auto map = Map();
  // The option 3 is rejected as an argument. Options 1 and 2 are known ones and fail later, when
  // the thing to be started is not found.
  EXPECT_EQ(map->StartRAVU(3), OVDB_E_INVALIDARG);
  EXPECT_EQ(map->StartRAVU(1), OVDB_E_FAIL);  // its COM server does not exist here
  EXPECT_EQ(map->StartRAVU(2), OVDB_E_FAIL);  // nor its service
}


// ---- the start-up check across processes ------------------------------------------------------
// The child (this program again) attaches with the parent's folders, tells
// the parent how many rows T_DeletedFiles held after its start-up check,
// and holds its map until the parent releases it.
TEST(DbAccessStartup, ChildHoldsTheStartupLock) {
  // Without the variable this is an ordinary run of the whole program, and the test has nothing to
  // do.
  const char* mode = std::getenv("DBCORE_CHILD_MODE");
  if (!mode) GTEST_SKIP() << "runs as the child of CrossProcessCleanupRunsOnlyInTheFirstProcess";
  // The child has to work in the parent's folders to meet the same server, database and start-up
  // lock. The variables are therefore set before the first use of the map.
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv((std::string("DBCORE_PARENT_") + name).c_str());
    ASSERT_NE(value, nullptr);
    setenv(name, value, 1);
  }
  const std::string folder = std::getenv("DBCORE_SIGNAL_DIR");
  TOVDBPtr<CDBAccessMap> map;
  ASSERT_TRUE(CDBAccessMap::GetInstance(map, true));
  ASSERT_EQ(map->Login(-1, nullptr, false), 0);
  const int rows = CountRows("SELECT COUNT(*) FROM T_DeletedFiles");
  // Written under another name and then renamed, so the parent, which waits for "ready" to appear,
  // cannot read a half-written number.
  std::ofstream(folder + "/ready.tmp") << rows << "\n";
  std::filesystem::rename(folder + "/ready.tmp", folder + "/ready");
  // Waits at most 600 times 100 milliseconds, about a minute, so the child ends even if the parent
  // gives up without releasing it.
  for (int i = 0; i < 600 && !std::filesystem::exists(folder + "/release"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The own pointer has to go first, otherwise it would keep the map and its start-up lock beyond
  // the logout.
  map.Clear();
  CDBAccessMap::LogoutGlobalMap();
}

// Works only if the caller holds no map pointer and no other thread has a connection. The lookup
// with false confirms that the map is really gone.
void LogoutEverything() {
  CDBAccessMap::LogoutGlobalMap();
  TOVDBPtr<CDBAccessMap> none;
  ASSERT_FALSE(CDBAccessMap::GetInstance(none, false));
}

TEST(DbAccessStartup, CrossProcessCleanupRunsOnlyInTheFirstProcess) {
  ASSERT_EQ(EngineLogin(), 0);
  const std::string folder = sonvera::testing::TestRoot() + "/child-signals";
  // A "ready" or "release" file from an earlier run would let one of the two processes go on too
  // soon.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Exec(L"DELETE FROM T_DeletedFiles");
  Exec(L"INSERT INTO T_DeletedFiles (C_Path) VALUES ('X:\\one.mp3')");

  // The child's environment: this process's plus where to find our folders.
  std::wstring block;
  LPWCH env = GetEnvironmentStringsW();
  // The environment block is a row of zero-terminated texts that ends with an empty one. Each text
  // is copied with its zero, because the string addition alone would lose it.
  for (LPWCH p = env; *p; p += std::wcslen(p) + 1) block += std::wstring(p) + L'\0';
  FreeEnvironmentStringsW(env);
  auto add = [&](const std::string& name, const std::string& value) {
    block += sonvera::win32::Utf8ToWide(name + "=" + value) + L'\0';
  };
  add("DBCORE_CHILD_MODE", "hold");
  add("DBCORE_SIGNAL_DIR", folder);
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    add(std::string("DBCORE_PARENT_") + name, std::getenv(name));
  // The additional zero makes the empty text that ends the block.
  block += L'\0';

  wchar_t exe[1024];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, 1024), 0u);
  // The program's path is quoted in case it contains blanks. The filter limits the child to its
  // one test, so it does not start the whole suite again.
  std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=DbAccessStartup.ChildHoldsTheStartupLock";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant. The flag says that the environment block is made of wide characters.
  ASSERT_TRUE(CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                             nullptr, &si, &pi));
  // Polls for up to about a minute and stops early if the child has ended, since no signal can
  // come from it then.
  for (int i = 0; i < 600 && !std::filesystem::exists(folder + "/ready"); ++i) {
    if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  // Stays at -1 if the file is not there, because reading from a stream that failed to open leaves
  // the variable alone.
  int childRows = -1;
  std::ifstream(folder + "/ready") >> childRows;
  // This process held the start-up lock: the child only verified.
  EXPECT_EQ(childRows, 1);

  // While the child holds it, a new map here is not the first either.
  LogoutEverything();
  // This call makes the new map. The row survives because the child still holds the lock, so the
  // clean-up is left out here.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_DeletedFiles"), 1);

  std::ofstream(folder + "/release") << "go\n";
  // The child must have ended before the final check, as its lock would still stop the clean-up.
  // Its exit code then tells whether its own assertions passed.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  // Nobody holds it any more: the next map cleans up.
  LogoutEverything();
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_DeletedFiles"), 0);
}


// ---- the service's repairs -------------------------------------------------------------------
struct ServiceConfig {
  std::wstring binary;
  DWORD startType = 0;
};

// The texts in the answer point into the buffer, so the path is copied out before the buffer goes.
// If the service cannot be queried, the path is empty and the start type 0.
ServiceConfig QueryConfig() {
  ServiceConfig c;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceW(manager, L"FirebirdServerORVELInstance", SERVICE_QUERY_CONFIG);
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
  if (service && QueryServiceConfigW(service, config, 4096, &needed)) {
    c.binary = config->lpBinaryPathName ? config->lpBinaryPathName : L"";
    c.startType = config->dwStartType;
  }
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return c;
}

// A null binary and SERVICE_NO_CHANGE leave those settings as they are, so a caller can change the
// start type or the path alone. Returns false if the service cannot be opened.
bool ChangeConfig(DWORD startType, const wchar_t* binary) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceW(manager, L"FirebirdServerORVELInstance", SERVICE_CHANGE_CONFIG);
  const bool ok = service && ChangeServiceConfigW(service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, binary,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return ok;
}

TEST(DbServerService, DisabledServiceIsEnabledAgainAndStartsOnTheRetry) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  CErrorStatus stop;
  ASSERT_EQ(map->ShutdownServer(stop), 0);
  EXPECT_EQ(ServicePid(), 0u);
  ASSERT_TRUE(ChangeConfig(SERVICE_DISABLED, nullptr));
  CErrorStatus status;
  // The repair takes two calls. This one fails to start the disabled service and sets it back to
  // start on demand; the next one, with a fresh status, starts it.
  EXPECT_FALSE(map->RestartServer(status));
  EXPECT_EQ(status.GetResult(), OVDB_E_SERVER_START);
  EXPECT_EQ(QueryConfig().startType, static_cast<DWORD>(SERVICE_DEMAND_START));
  CErrorStatus again;
  EXPECT_TRUE(map->RestartServer(again));
  EXPECT_NE(ServicePid(), 0u);
  // RDB$DATABASE has a single row in any Firebird database, so this is a test of the connection
  // that needs no table of ours.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM RDB$DATABASE"), 1);
}

TEST(DbServerService, BinaryPathPointingElsewhereIsCorrected) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  CErrorStatus stop;
  ASSERT_EQ(map->ShutdownServer(stop), 0);
  // Kept to show that the repair brings back the very text that the installation had registered,
  // quotes included.
  const ServiceConfig before = QueryConfig();
  // Changes the path alone. The following restart fails on it and corrects it, and the one after
  // that starts the server.
  ASSERT_TRUE(ChangeConfig(SERVICE_NO_CHANGE, L"\"Z:\\nonexistent\\firebird\""));
  CErrorStatus status;
  EXPECT_FALSE(map->RestartServer(status));
  OvString exe;
  CErrorStatus pathStatus;
  ASSERT_EQ(map->GetServerExecutable(exe, pathStatus), 0);
  EXPECT_EQ(QueryConfig().binary, L"\"" + std::wstring(exe) + L"\"");
  EXPECT_EQ(QueryConfig().binary, before.binary);
  CErrorStatus again;
  EXPECT_TRUE(map->RestartServer(again));
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM RDB$DATABASE"), 1);
}

TEST(DbServerService, AlreadyRunningSwitchesTheConnectionTypeOncePerCall) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM RDB$DATABASE"), 1);  // running
  const std::wstring before = map->GetServerName();
  CErrorStatus status;
  // The server is running, so there is nothing to start. The engine takes the other way of
  // connecting instead, which shows as a different server name.
  EXPECT_TRUE(map->RestartServer(status));
  const std::wstring after = map->GetServerName();
  EXPECT_NE(after, before);
  // The status remembers that this call has switched already. Without that memory, a server that
  // cannot be reached either way would make the engine switch back and forth.
  EXPECT_FALSE(map->SwitchConnectionType(status));  // a second switch in the same call
  EXPECT_EQ(std::wstring(map->GetServerName()), after);
  CErrorStatus later;
  EXPECT_TRUE(map->SwitchConnectionType(later));  // a later call switches back
  EXPECT_EQ(std::wstring(map->GetServerName()), before);
}

TEST(DbServerService, SeventhRestartInOneCallIsRefusedAtOnce) {
  auto map = Map();
  CErrorStatus status;
  // Uses up the six restarts that one status allows, so the next request is the seventh.
  for (int i = 0; i < 6; ++i) status.CountServerRestart();
  const DWORD start = GetTickCount();
  EXPECT_FALSE(map->RestartServer(status));
  // The short time shows that the refusal comes before any attempt to stop or start the service.
  EXPECT_LT(GetTickCount() - start, 1000u);
}


TEST(DbCredentials, ReinstalledServerMakesTheEngineSetUpItsLoginsAgain) {
  ASSERT_EQ(EngineLogin(), 0);
  Exec(L"DELETE FROM T_Rows WHERE C_ID=4000");
  Exec(L"INSERT INTO T_Rows (C_ID, C_Text) VALUES (4000, 'survives')");
  auto map = Map();
  detail::CCredentialStore store(map->GetServerFolder());
  std::string oldPassword, oldAdmin;
  ASSERT_TRUE(store.Read(L"Password", oldPassword));
  ASSERT_TRUE(store.Read(L"Returnvalue", oldAdmin));
  // The server is installed anew: a new security database with a new
  // SYSDBA password, while the old stored logins are still there.
  CErrorStatus stop;
  // The server must be down before its security database is deleted. The logout then drops this
  // thread's connection, which went dead with it.
  ASSERT_EQ(map->ShutdownServer(stop), 0);
  map->Logout();
  ASSERT_TRUE(std::filesystem::remove(ServerFolderHost() + "/security3.fdb"));
  CErrorStatus install;
  // The caller owns the returned service handle and has to close it.
  SC_HANDLE service = map->CreateService(install);
  ASSERT_NE(service, nullptr) << std::wstring(install.GetMessages());
  CloseServiceHandle(service);
  // Puts the old logins back into the store after the installation, so the engine starts with a
  // password that the new security database does not know.
  ASSERT_TRUE(store.Write(L"Password", oldPassword));
  ASSERT_TRUE(store.Write(L"Returnvalue", oldAdmin));
  // The next call starts the server, is refused with the old login, finds
  // the installation's password working, drops the old logins and sets up new ones.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Rows WHERE C_ID=4000 AND C_Text='survives'"), 1);
  std::string newPassword;
  ASSERT_TRUE(store.Read(L"Password", newPassword));
  EXPECT_NE(newPassword, oldPassword);
  // The row count above shows that the library outlived this: it is a file of its own, apart from
  // the security database that holds the logins.
  EXPECT_NE(ReadLog().find("Standard password to sysdba succeeded!"), std::string::npos);
}


TEST(DbBackup, MaintenancePassFixesSettingsAndTheUsageCounterDefault) {
  ASSERT_EQ(EngineLogin(), 0);
  auto map = Map();
  Exec(L"DELETE FROM T_Files");
  Exec(L"INSERT INTO T_Files (C_FileID, C_UsageCounter) VALUES (1, NULL)");
  // Starts from the opposite of the expected setting, so the 0 read later must have been written
  // by the pass.
  DWORD one = 1;
  ASSERT_EQ(map->RegSetValueDB(L"UseLocalhost", REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one,
                               HKEY_LOCAL_MACHINE),
            0);
  map->RegDeleteValueDB(L"Charset", HKEY_LOCAL_MACHINE);
  map->RegDeleteValueDB(L"Collation 1", HKEY_LOCAL_MACHINE);
  // The test schema has no unique-volume procedure and no extension table:
  // those steps fail, the pass goes on and reports the failure.
  EXPECT_LT(map->OVDBCheckDBDesign(), 0);
  // The 99 is neither the old nor the expected value, so a query that fills in nothing is noticed.
  DWORD value = 99, size = sizeof value;
  EXPECT_EQ(map->RegQueryValueDB(L"UseLocalhost", reinterpret_cast<BYTE*>(&value), &size, nullptr, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(value, 0u);
  OvString charset, collation;
  EXPECT_EQ(map->RegQueryValueDB(L"Charset", charset, nullptr, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(map->RegQueryValueDB(L"Collation 1", collation, nullptr, HKEY_LOCAL_MACHINE), 0);
  // Both names are built from the system's code page. With 1252, for example, they are WIN1252 and
  // OV_WIN1252_NC.
  const std::wstring acp = std::to_wstring(GetACP());
  EXPECT_EQ(std::wstring(charset), L"WIN" + acp);
  EXPECT_EQ(std::wstring(collation), L"OV_WIN" + acp + L"_NC");
  // Whatever the registry says, paths keep the program's collation.
  EXPECT_EQ(std::wstring(CDBAccessMap::GetCollation(1)), L" COLLATE UTF8_FILESYS_OV");
  // The row inserted with a NULL counter must have been changed to 0, in addition to the new
  // default for later rows.
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM T_Files WHERE C_UsageCounter = 0"), 1);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='T_FILES' AND "
                      "RDB$FIELD_NAME='C_USAGECOUNTER' AND RDB$DEFAULT_SOURCE IS NOT NULL"),
            1);
  // Leaves the counter out, so its value has to come from the column's default.
  Exec(L"INSERT INTO T_Files (C_FileID) VALUES (2)");
  // Here the helper reads the counter itself and not a number of rows.
  EXPECT_EQ(CountRows("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=2"), 0);
}

}  // namespace
}  // namespace ovdba
