/*
 * Runs the database work of the engine over a reference-counted Firebird attachment and decides
 * after an error whether the work can be repeated. RunOnThreadConnection gets the calling thread's
 * connection and hands the work to RunWithRetry, which attaches when needed and calls it. An IBPP
 * exception goes to HandleException, which chooses a repair by engine code; true means run the
 * work again, false means the status holds the failure. Repairs use the same transaction helpers
 * and may call HandleException themselves, so flags in the status and process-wide latches limit
 * them. Kept read statements belong to one attachment and are cleared before it is replaced or
 * taken away.
 */
#include "database/DBAccess.h"
#include "database/detail/ReadStatements.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Read.h"
#include "database/ReadEventTrigger.h"
#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/SystemInfo.h"

namespace ovdba {

namespace {

constexpr const wchar_t* kSource = L"Source\\DBAccess";

// Firebird status codes the rule knows.
enum : int {
  isc_arith_except = 335544321,
  isc_bug_check = 335544333,
  isc_convert_error = 335544334,
  isc_db_corrupt = 335544335,
  isc_deadlock = 335544336,
  isc_io_error = 335544344,
  isc_lock_conflict = 335544345,
  isc_not_valid = 335544347,
  isc_no_dup = 335544349,
  isc_lock_timeout = 335544351,
  isc_sys_request = 335544373,
  isc_unavailable = 335544375,
  isc_login = 335544472,
  isc_relation_lock = 335544475,
  isc_record_lock = 335544476,
  isc_except = 335544517,
  isc_dsql_error = 335544569,
  isc_dsql_command_err = 335544580,
  isc_sing_select_err = 335544652,
  isc_psw_attach = 335544653,
  isc_unique_key_violation = 335544665,
  isc_network_error = 335544721,
  isc_net_read_err = 335544726,
  isc_net_write_err = 335544727,
  isc_lost_db_connection = 335544741,
  isc_shutdown = 335544792,
  isc_gbak_336330797 = 336330797,
  isc_gbak_336330817 = 336330817,
};

// Errors after which the attachment is dead: it is dropped before the
// repairs run, so the repetition attaches anew instead of using it again.
bool IsConnectionLoss(int code) {
  // HandleException takes the database handle away for each of these codes before it looks for a
  // repair. A code added here therefore also makes RunWithRetry attach again before the next run.
  return code == isc_network_error || code == isc_net_read_err || code == isc_net_write_err ||
         code == isc_lost_db_connection || code == isc_unavailable || code == isc_shutdown;
}

// Shared by the whole process; atomic, so that one thread can exchange the factory while another
// reads it without a lock.
std::atomic<DBDesignFactory> g_designFactory{nullptr};

// Process-wide latches: each repair runs once per process.
std::atomic<bool> g_insertTimeFixTried{false};
// Tested before the insert-time latch: the first conversion error of the process takes this one,
// and only a later one gets to the other.
std::atomic<bool> g_nullKeyRefreshTried{false};
std::atomic<bool> g_internalErrorLogged{false};

// exchange returns the previous value, so exactly one caller gets true, even when several threads
// arrive together. The latch is taken before the repair runs and stays taken if the repair fails.
bool FirstTime(std::atomic<bool>& latch) { return !latch.exchange(true); }

bool Contains(const IBPP::Exception& e, const char* text) {
  // An exception without a message text counts as not containing the text.
  const char* msg = e.ErrorMessage();
  return msg && std::string(msg).find(text) != std::string::npos;
}

using sonvera::text::StartsWithNoCase;

// Names of schema objects as the server lists them: letters, digits, '_'
// and '$' only, so they can stand unquoted in a DROP statement.
bool IsPlainObjectName(const std::wstring& name) {
  // An empty name would leave a DROP without an object, and 63 characters is the longest name
  // accepted. The test against 127 also rejects letters outside ASCII that iswalnum may accept in
  // some locales: DYN_SP_12 passes, "DYN A" does not.
  if (name.empty() || name.size() > 63) return false;
  for (wchar_t c : name) {
    if (!(std::iswalnum(c) || c == L'_' || c == L'$') || c > 127) return false;
  }
  return true;
}

}  // namespace

// Returns the factory that was installed before, so a caller can put it back.
DBDesignFactory SetDesignFactory(DBDesignFactory factory) { return g_designFactory.exchange(factory); }
DBDesignFactory GetDesignFactory() { return g_designFactory.load(); }

// ---- the connection ------------------------------------------------------------
// The kept statements are made with the connection: made on first use,
// two threads sharing one connection could each make them and one would
// free what the other uses.
CDBAccess::CDBAccess(CDBAccessMap* map)
    : m_pReadStatements(std::make_unique<detail::CReadStatements>()), m_pMap(map) {
  // Matched by the Release at the end of the destructor; the map is used through this pointer for
  // the whole life of the connection.
  if (m_pMap) m_pMap->AddRef();
}

// The order matters: statements first, then the attachment, the map last. An exception from
// Disconnect is logged and goes no further, because one that leaves a destructor ends the process.
CDBAccess::~CDBAccess() {
  // The kept statements are freed while their attachment is there.
  m_pReadStatements.reset();
  if (m_database) {
    try {
      m_database->Disconnect();
    } catch (const IBPP::Exception& e) {
      m_strLastError = ExceptionOrigin(e) + L" :\n" + ExceptionMessage(e);
      CLogEntry(2) << L"CDBAccess::~CDBAccess() execption! " << e;
    }
    m_database.clear();
  }
  if (m_pMap) m_pMap->Release();
}

LONG CDBAccess::Release() {
  // The count is copied to a local because the member no longer exists after delete this.
  const LONG count = --m_lRefCount;
  if (count == 0) delete this;
  return count;
}

void CDBAccess::Login(int level, const wchar_t* logFile, bool append) { OpenEngineLog(level, logFile, append); }

IBPP::Database CDBAccess::GetDatabase() {
  // A missing attachment raises an exception here, so the transaction and statement helpers built
  // on this method never receive an empty handle.
  if (!m_database) OVDB_THROW_OUT_OF_MEMORY(kSource);
  return m_database;
}

void CDBAccess::SetDatabase(IBPP::Database database) {
  // The kept statements were prepared on the previous attachment and cannot run on another one, so
  // they go before the handle changes.
  if (m_pReadStatements) m_pReadStatements->Clear();
  m_database = database;
  // An empty handle only detaches: the attachment count goes up for real attachments alone.
  if (m_database) {
    m_bHadAttachment = true;
    ++m_nAttachments;
  }
}

// ---- watched queries ------------------------------------------------------------------
void CDBAccess::AddWatch(CRead* read) {
  std::lock_guard<std::mutex> hold(m_watchLock);
  // The list holds plain pointers without owning them, and each query once however often it is
  // added. A query has to be removed before it is destroyed.
  if (std::find(m_watches.begin(), m_watches.end(), read) == m_watches.end()) m_watches.push_back(read);
}

void CDBAccess::RemoveWatch(CRead* read) {
  std::lock_guard<std::mutex> hold(m_watchLock);
  m_watches.erase(std::remove(m_watches.begin(), m_watches.end(), read), m_watches.end());
  // Also taken from the pending notices, so that a later DispatchEvents does not call a query
  // whose watch has ended.
  m_renewed.erase(std::remove(m_renewed.begin(), m_renewed.end(), read), m_renewed.end());
}

void CDBAccess::RenewWatches() {
  std::vector<CRead*> watches;
  {
    std::lock_guard<std::mutex> hold(m_watchLock);
    // The loop works on a copy because the lock must not be held during RenewWatch: std::mutex is
    // not recursive, and a call from there into AddWatch or RemoveWatch on the same thread would
    // block for good.
    watches = m_watches;
  }
  if (watches.empty()) return;
  CLogEntry(3) << L"CDBAccess::RenewWatches : " << static_cast<int>(watches.size())
               << L" watched queries on the new attachment";
  for (CRead* read : watches) {
    // A failure leaves that watch without events; the others go on.
    try {
      read->RenewWatch();
    } catch (const IBPP::Exception& e) {
      CLogEntry(2) << L"CDBAccess::RenewWatches could not renew a watch " << e;
      continue;
    }
    // Only a renewed watch gets this far. It is noted once, so two new attachments before the next
    // DispatchEvents still give a single notice.
    std::lock_guard<std::mutex> hold(m_watchLock);
    // Removed meanwhile by its own thread: nothing to tell.
    if (std::find(m_watches.begin(), m_watches.end(), read) != m_watches.end() &&
        std::find(m_renewed.begin(), m_renewed.end(), read) == m_renewed.end())
      m_renewed.push_back(read);
  }
}

void CDBAccess::DispatchEvents() {
  GetDatabase()->DispatchEvents();
  std::vector<CRead*> renewed;
  {
    std::lock_guard<std::mutex> hold(m_watchLock);
    // The swap empties the shared list under the lock, so each notice is given once, and the
    // receivers are called without the lock and may use the watch methods.
    renewed.swap(m_renewed);
  }
  // Receivers do not end the watch from the notice (as from any event).
  for (CRead* read : renewed) read->NotifyRenewed();
}

detail::CReadStatements& CDBAccess::ReadStatements() {
  return *m_pReadStatements;
}

IBPP::Database CDBAccess::TakeDatabase() {
  // Hands the attachment to the caller without disconnecting it and leaves this object detached.
  // The statements are cleared while the attachment still exists.
  if (m_pReadStatements) m_pReadStatements->Clear();
  IBPP::Database db = m_database;
  m_database.clear();
  return db;
}

namespace {
IBPP::Transaction StartTransaction(IBPP::Database db, IBPP::TAM am, IBPP::TIL il, IBPP::TLR lr) {
  IBPP::Transaction tr;
  try {
    // A failed allocation leaves the pointer empty, and the test below turns it into the engine's
    // own exception. HandleException then sees one kind of error, not a bad_alloc.
    tr = IBPP::TransactionFactory(db, am, il, lr);
  } catch (const std::bad_alloc&) {
  }
  if (!tr) OVDB_THROW_OUT_OF_MEMORY(kSource);
  tr->Start();
  return tr;
}
}  // namespace

IBPP::Transaction CDBAccess::StartWriteTransaction() {
  // No wait: a row locked by another transaction fails at once with a lock error instead of
  // blocking. HandleException answers such errors with a pause and a repetition of the whole work.
  return StartTransaction(GetDatabase(), IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
}
IBPP::Transaction CDBAccess::StartReadTransaction() {
  return StartTransaction(GetDatabase(), IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
}
IBPP::Transaction CDBAccess::StartReadCommittedTransaction() {
  // Firebird has no dirty read; IBPP maps this level to read committed. The transaction therefore
  // sees what others commit while it runs, unlike the snapshot of the other read transactions.
  return StartTransaction(GetDatabase(), IBPP::amRead, IBPP::ilReadDirty, IBPP::lrWait);
}
IBPP::Transaction CDBAccess::StartReadNoWaitTransaction() {
  return StartTransaction(GetDatabase(), IBPP::amRead, IBPP::ilConcurrency, IBPP::lrNoWait);
}
IBPP::Transaction CDBAccess::StartConsistencyTransaction() {
  // Consistency locks whole tables against writers, not single rows, and with no wait it fails at
  // once when another transaction is in the way.
  return StartTransaction(GetDatabase(), IBPP::amWrite, IBPP::ilConsistency, IBPP::lrNoWait);
}

IBPP::Statement CDBAccess::CreateStatement(IBPP::Transaction tr, const wchar_t* sourceName) {
  IBPP::Statement st = ovdba::CreateStatement(GetDatabase(), tr);
  if (!st) OVDB_THROW_OUT_OF_MEMORY(sourceName ? sourceName : kSource);
  return st;
}

void CDBAccess::ExecuteInWriteTransaction(const std::wstring& sql, const CSqlParameters& params) {
  IBPP::Transaction tr = StartWriteTransaction();
  IBPP::Statement st = CreateStatement(tr, kSource);
  ExecuteSql(st, sql, params);
  // The statement is released before the transaction it runs in ends. An exception from ExecuteSql
  // skips the Commit, so nothing of the change is kept.
  st.clear();
  tr->Commit();
}

IDBDesignHook* CDBAccess::GetDesign() { return m_pMap ? m_pMap->GetDesign() : nullptr; }

// ---- user identifier -------------------------------------------------------------
int16_t CDBAccess::GetUserID_local(IBPP::Transaction* transaction, const wchar_t* userName) {
  if (!m_database) ThrowEngineError(L"CDBAccess::GetUserID_local", L"not initialized", OVDB_E_FAIL);
  // Without a name the Windows user of this process is meant, and that identifier is kept after
  // the first success. A named user is looked up on each call and never changes the kept value.
  const bool cached = !userName;
  if (cached && !m_bUserIdUnknown) return m_nUserId;

  IBPP::Transaction tr;
  if (transaction && *transaction) {
    tr = *transaction;
  } else {
    try {
      tr = IBPP::TransactionFactory(m_database, IBPP::amWrite, IBPP::ilConsistency, IBPP::lrNoWait);
    } catch (const std::bad_alloc&) {
    }
    if (!tr) OVDB_THROW_OUT_OF_MEMORY(kSource);
  }
  // A transaction passed in is committed below together with whatever the caller had already done
  // in it, then started again if it was running. The caller finds it in the same state, but can no
  // longer roll back the earlier work.
  const bool wasStarted = tr->Started();
  if (!wasStarted) tr->Start();

  OvString name;
  if (userName) {
    name = userName;
  } else {
    wchar_t buffer[258] = {};
    // 256 characters is the longest Windows user name, plus the terminating zero. The buffer has
    // one element more, so the text always ends in a zero.
    DWORD size = 257;
    if (!GetUserNameW(buffer, &size) || !buffer[0])
      ThrowEngineError(L"CDBAccess::GetUserID_local", L"GetUserName failed", OVDB_E_FAIL);
    name = buffer;
  }

  // The name is a bound parameter; the statement text is fixed.
  IBPP::Statement st = CreateStatement(tr, kSource);
  const std::wstring sql = L"SELECT result FROM SP_GET_USERID(?);";
  CLogEntry(4) << L"CDBAccess::GetUserID_local : " << sql << L" [" << name << L"]";
  CSqlParameters params;
  params.Add(name);
  ExecuteSql(st, sql, params);
  int16_t id = 0;
  // Get returns true for NULL. No row and a NULL result both end here, before the commit and
  // before anything is kept.
  if (!st->Fetch() || st->Get(1, id))
    ThrowEngineError(L"CDBAccess::GetUserID_local", L"Could not insert user!", OVDB_E_FAIL);
  st.clear();
  tr->Commit();
  if (wasStarted) tr->Start();
  if (cached) {
    m_nUserId = id;
    m_bUserIdUnknown = false;
  }
  return id;
}

// ---- start-up clean-up ------------------------------------------------------------
void CDBAccess::CleanupDynamicObjects() {
  // Goes by name prefix alone and does not ask who made an object: the DYN_ triggers of other
  // running instances are dropped too. CleanupDynamicObjectsOfEndedInstances is the variant that
  // spares them.
  CLogEntry(4) << L"CDBAccess::CleanupDynamicObjects";
  if (!m_database) ThrowEngineError(L"CDBAccess::CleanupDynamicObjects", L"not initialized", OVDB_E_FAIL);
  // Triggers come first: once dropped, they no longer hold a view or procedure through a
  // dependency, which would make Firebird refuse the DROP.
  struct Kind {
    const wchar_t* query;
    const wchar_t* prefix;
    const wchar_t* drop;
  } kinds[] = {
      {L"SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS;", L"DYN_", L"DROP TRIGGER "},
      {L"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS;", L"DYN_VIEW_", L"DROP VIEW "},
      {L"SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES;", L"DYN_SP_", L"DROP PROCEDURE "},
  };
  IBPP::Transaction tr = StartWriteTransaction();
  for (const Kind& kind : kinds) {
    CLogEntry(4) << kind.query;
    // The names are collected completely before the first DROP, because the commit after each one
    // would close a cursor still reading the system table.
    std::vector<std::wstring> names;
    {
      IBPP::Statement st = CreateStatement(tr, kSource);
      st->Execute(ToUtf8(kind.query));
      while (st->Fetch()) {
        std::string raw;
        if (st->Get(1, raw)) continue;
        std::wstring name = sonvera::win32::Utf8ToWide(raw);
        while (!name.empty() && name.back() == L' ') name.pop_back();
        // The prefix is compared without regard to case. Names that would need quotes are left
        // alone, since they go into the DROP text as they are.
        if (StartsWithNoCase(name, kind.prefix) && IsPlainObjectName(name)) names.push_back(name);
      }
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      std::wstring text = std::wstring(kind.drop) + *it + L";";
      if (text.size() > 256) text.resize(256);
      CLogEntry(4) << L"Execute : " << text;
      IBPP::Statement st = CreateStatement(tr, kSource);
      st->Prepare(ToUtf8(text.c_str()));
      st->Execute();
      st.clear();
      // Every DROP is committed by itself, as Firebird carries out schema changes at commit. When
      // a later one fails, the exception ends the clean-up but the objects dropped before stay
      // dropped.
      tr->Commit();
      tr->Start();
    }
  }
  tr->Commit();
}

// The server knows who is attached: every instance logs in with the
// engine's account (whose attachments alone it shows to that account), and
// the client library tells the server each attachment's process. The
// threads of this process are not counted.
int CDBAccess::CountOtherProgramAttachments() {
  if (!m_database) ThrowEngineError(L"CDBAccess::CountOtherProgramAttachments", L"not initialized", OVDB_E_FAIL);
  // The monitoring tables show one fixed picture per transaction, so each count needs a new one to
  // see the current attachments.
  IBPP::Transaction tr = StartReadTransaction();
  IBPP::Statement st = CreateStatement(tr, kSource);
  // NULL compared with <> is never true in SQL, so the separate IS NULL test is what counts
  // attachments without a known process as other programs.
  st->Prepare(
      "SELECT COUNT(*) FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
      "AND A.MON$SYSTEM_FLAG = 0 AND A.MON$USER = CURRENT_USER "
      "AND (A.MON$REMOTE_PID IS NULL OR A.MON$REMOTE_PID <> ?)");
  st->Set(1, static_cast<int32_t>(GetCurrentProcessId()));
  st->Execute();
  int32_t count = 0;
  if (!st->Fetch() || st->Get(1, count)) count = 0;
  st.clear();
  tr->Commit();
  return count;
}

int CDBAccess::CleanupDynamicObjectsOfEndedInstances() {
  CLogEntry(4) << L"CDBAccess::CleanupDynamicObjectsOfEndedInstances";
  if (!m_database)
    ThrowEngineError(L"CDBAccess::CleanupDynamicObjectsOfEndedInstances", L"not initialized", OVDB_E_FAIL);
  IBPP::Transaction tr = StartWriteTransaction();
  // This process is entered beforehand, so its own triggers are kept even if the server reports no
  // process number for it. With 100 and 200 attached, a trigger of 200 stays and one of 300 is
  // dropped.
  std::set<DWORD> attached{GetCurrentProcessId()};
  std::vector<std::string> ended;
  {
    IBPP::Statement st = CreateStatement(tr, kSource);
    st->Execute(
        "SELECT DISTINCT MON$REMOTE_PID FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
        "AND MON$USER = CURRENT_USER AND MON$REMOTE_PID IS NOT NULL");
    while (st->Fetch()) {
      int32_t pid = 0;
      if (!st->Get(1, pid)) attached.insert(static_cast<DWORD>(pid));
    }
    st->Execute(
        "SELECT RDB$TRIGGER_NAME, CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 80) AS VARCHAR(80)) FROM RDB$TRIGGERS "
        "WHERE RDB$TRIGGER_NAME STARTING WITH 'DYN_'");
    while (st->Fetch()) {
      std::string name, description;
      // A trigger without a description, or with one that names no owner, is kept, because nothing
      // shows that its instance has ended.
      if (st->Get(1, name) || st->Get(2, description)) continue;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      DWORD owner = 0;
      if (!CReadEventTrigger::OwnerOfDescription(description, &owner) || attached.count(owner)) continue;
      if (IsPlainObjectName(sonvera::win32::Utf8ToWide(name))) ended.push_back(name);
    }
  }
  int dropped = 0;
  for (const std::string& name : ended) {
    const std::string text = "DROP TRIGGER " + name;
    CLogEntry(4) << L"Execute : " << sonvera::win32::Utf8ToWide(text);
    // Each trigger stands alone: one that cannot be dropped is logged, rolled back and not
    // counted, and the loop goes on with the next.
    try {
      IBPP::Statement st = CreateStatement(tr, kSource);
      st->Execute(text);
      st.clear();
      tr->Commit();
      ++dropped;
    } catch (const IBPP::Exception& e) {
      CLogEntry(3) << L"CDBAccess::CleanupDynamicObjectsOfEndedInstances left " << sonvera::win32::Utf8ToWide(name)
                   << L" " << e;
      RollbackQuietly(tr);
    }
    // Commit and rollback both end the transaction. The next DROP needs a running one, and so does
    // the Commit after the loop.
    tr->Start();
  }
  tr->Commit();
  return dropped;
}

void CDBAccess::CallOnClientStartProc(bool firstClient) {
  if (!m_database) ThrowEngineError(L"CDBAccess::CallOnClientStartProc", L"not initialized", OVDB_E_FAIL);
  const std::wstring sql = firstClient ? L"EXECUTE PROCEDURE SP_ON_CLIENT_START(1);"
                                       : L"EXECUTE PROCEDURE SP_ON_CLIENT_START(0);";
  CLogEntry(4) << L"CallOnClientStartProc : " << sql;
  ExecuteInWriteTransaction(sql);
}

void CDBAccess::CleanupDeletedFilesTable() {
  CLogEntry(4) << L"CDBAccess::CleanupDeletedFilesTable";
  if (!m_database) ThrowEngineError(L"CDBAccess::CleanupDeletedFilesTable", L"not initialized", OVDB_E_FAIL);
  ExecuteInWriteTransaction(L"DELETE FROM T_DeletedFiles");
}

void CDBAccess::VerifyDBObjects() {
  CLogEntry(4) << L"CDBAccess::VerifyDBObjects";
  if (!m_database) ThrowEngineError(L"CDBAccess::VerifyDBObjects", L"not initialized", OVDB_E_FAIL);
  IDBDesignHook* design = GetDesign();
  // The schema itself is known only to the design hook; without one the verification fails with an
  // exception and does not pass as done.
  if (!design) ThrowEngineError(L"CDBAccess::VerifyDBObjects", L"no schema description installed", OVDB_E_NOTIMPL);
  design->VerifyDBObjects(*this);
}

// ---- repairs -----------------------------------------------------------------------
bool CDBAccess::VerifyDBObjectsRepair(CErrorStatus& status) {
  // The flag stops a circle: VerifyDBObjects can fail with an unknown table, for which
  // HandleException would choose this repair again with the same status.
  if (!status.TryFlag(CErrorStatus::rfDesignVerified)) return false;
  for (;;) {
    try {
      VerifyDBObjects();
      return true;
    } catch (const IBPP::Exception& e) {
      if (HandleException(e, status) && status.MayRetry()) continue;
      return false;
    }
  }
}

bool CDBAccess::LostConnectionRepair(CErrorStatus& status) {
  if (!status.TryFlag(CErrorStatus::rfReconnectTried)) return false;
  for (;;) {
    IBPP::Database db = TakeDatabase();
    // HandleException has usually taken the handle already for the codes that lead here, so there
    // is nothing left to close and the work can be repeated on a new attachment.
    if (!db) return true;
    try {
      db->Disconnect();
      return true;
    } catch (const IBPP::Exception& e) {
      // A disconnect from a server that went away still ends the attachment.
      if (!db->Connected()) return true;
      // Put back so that HandleException and the next round work on the same handle. It is
      // assigned directly because SetDatabase would count it as a new attachment.
      m_database = db;
      if (HandleException(e, status) && status.MayRetry()) continue;
      m_database.clear();
      CLogEntry(2) << L"Lost connection. Cold not close old connection ! " << e;
      return false;
    }
  }
}

bool CDBAccess::RemoveDoublesFromTCatAssign(CErrorStatus& status) {
  if (!status.TryFlag(CErrorStatus::rfCatAssignDoublesRemoved)) return false;
  // Every duplicated file-category pair keeps its first row (lowest record key).
  const std::wstring sql =
      L"DELETE FROM T_CatAssign A WHERE EXISTS (SELECT 1 FROM T_CatAssign B WHERE "
      L"B.C_RefFileID=A.C_RefFileID AND B.C_RefCategoryID=A.C_RefCategoryID AND B.RDB$DB_KEY<A.RDB$DB_KEY);";
  for (;;) {
    try {
      // With three equal pairs the second and third row are deleted. A pair with NULL in either
      // column equals no other, so such rows stay.
      ExecuteInWriteTransaction(sql);
      return true;
    } catch (const IBPP::Exception& e) {
      if (HandleException(e, status) && status.MayRetry()) continue;
      CLogEntry(2) << L"CDBAccess::RemoveDoublesFromTCatAssign :\n" << e;
      return false;
    }
  }
}

namespace {

// Refreshes null unique keys; with `andFillVolumes` also runs the procedure
// that fills the unique volume column (the unique-volume repair).
bool RunUniqueRepair(CDBAccess& access, CErrorStatus& status, bool force, bool andFillVolumes) {
  for (;;) {
    // HandleException may have dropped the attachment in the previous round. Only RunWithRetry
    // attaches again, so the repair ends here.
    if (!access.IsAttached()) return false;
    try {
      IDBDesignHook* design = access.GetDesign();
      {
        IBPP::Transaction tr = access.StartWriteTransaction();
        // Without a design hook nothing is refreshed and the result is false, which makes a
        // refresh-only repair count as not done.
        const bool refreshed = design && design->UpdateNullEnabledUniques(access, tr, force);
        // The refreshed rows are committed before the volume procedure runs in its own
        // transaction, so they stay even if the procedure fails.
        tr->Commit();
        if (!andFillVolumes) return refreshed;
      }
      CLogEntry(4) << L"CDBAccess::CallUniqueVolumeProc";
      access.ExecuteInWriteTransaction(L"EXECUTE PROCEDURE SP_FILL_UNIQUE_VOLUME_COLUMN");
      return true;
    } catch (const IBPP::Exception& e) {
      if (access.HandleException(e, status) && status.MayRetry()) continue;
      return false;
    }
  }
}

bool FixDefaultValueOnDBInsertTm(CDBAccess& access, CErrorStatus& status) {
  bool dropTriggersFirst = false;
  bool triggerErrorSeen = false;
  // True means that rows were changed and repeating the failed work makes sense; false also covers
  // the case of nothing to correct. The bound of 21 rounds holds whatever the status allows.
  for (int attempt = 0; attempt < 21; ++attempt) {
    try {
      if (dropTriggersFirst) {
        access.CleanupDynamicObjects();
        // Reset only after the clean-up succeeded. If it throws, the next round drops the triggers
        // again before it touches the table.
        dropTriggersFirst = false;
      }
      IBPP::Transaction tr = access.StartWriteTransaction();
      IBPP::Statement st = access.CreateStatement(tr, kSource);
      st->Execute("SELECT C_FileID FROM T_Files WHERE C_DBInsertTm < '1000-01-01 00:00:00' ROWS 1;");
      int32_t id = 0;
      if (st->Fetch() && !st->Get(1, id)) {
        CLogEntry(4) << L"CDBAccess::FixDefaultValueOnDBInsertTm found something to do";
        st->Execute(
            "UPDATE T_Files SET C_DBInsertTm=getexacttimestamp() WHERE C_DBInsertTm < '1000-01-01 00:00:00';");
        st.clear();
        tr->Commit();
        return true;
      }
      st.clear();
      tr->Rollback();
      return false;
    } catch (const IBPP::Exception& e) {
      // A dynamic trigger can itself raise the conversion error during the update. It is handled
      // here because both latches are taken by now and HandleException would give up. The triggers
      // are dropped once; a second such error ends the repair.
      if (e.EngineCode() == isc_convert_error && Contains(e, "At trigger 'DYN_SEL_")) {
        if (triggerErrorSeen) return false;
        triggerErrorSeen = true;
        dropTriggersFirst = true;
        continue;
      }
      if (access.HandleException(e, status) && status.MayRetry()) continue;
      return false;
    }
  }
  return false;
}

void WriteCollationReport(CDBAccess& access, CErrorStatus& status) {
  std::wostringstream& s = status.GetMessageStream();
  s << L"-----------------\nCollation used for paths: ";
  try {
    // Thrown only to reach the handler below, which writes the reason into the report. No IBPP
    // exception leaves this function, so the original error is still the one reported.
    if (!access.GetAccessMap()) ThrowEngineError(L"CDBAccess::HandleException", L"no access map", OVDB_E_FAIL);
    s << static_cast<const wchar_t*>(access.GetAccessMap()->GetCollation_intern(1));
  } catch (const IBPP::Exception& e) {
    s << L"!!! Could not get collation !!!\n";
    WriteExceptionText(s, e);
  }
  s << L"-----------------\n";
}

}  // namespace

// ---- the exception rule ------------------------------------------------------------
bool CDBAccess::GiveUp(const IBPP::Exception& e, CErrorStatus& status) {
  status.AppendException(e);
  status.EnsureFailure();
  CLogEntry(2) << L"CDBAccess::Could not handle exception :\n" << e;
  // Keeps all texts gathered in the status, those of failed repairs included, not just this
  // exception. The result is always false, so callers can return it directly.
  m_strLastError = status.GetMessages();
  return false;
}

bool CDBAccess::HandleException(const IBPP::Exception& e, CErrorStatus& status) {
  CLogEntry(4) << L"CDBAccess::HandleException - Going to Handle\n" << e;
  // Errors raised by the engine itself are not repaired or repeated; their own result code is
  // carried into the status.
  if (e.SqlCode() == DB_SELF_GENERATED_SQL_ERR) {
    if (const CIBPPExtensionException* own = AsEngineException(e)) {
      status.SetResult(own->GetResult());
    } else {
      CLogEntry(2) << L"CDBAccess::HandleException exception with SQL code DB_SELF_GENERATED_SQL_ERR couldn't be "
                      L"casted to CIBPPExtensionException"
                   << e;
    }
    return GiveUp(e, status);
  }

  const int code = e.EngineCode();
  if (IsConnectionLoss(code) && m_database) {
    // The attachment cannot be used again; the next run attaches anew.
    IBPP::Database dead = TakeDatabase();
    try {
      // A failure here does not matter, as the handle has already been taken out of this object.
      // Loss codes without a case of their own below go on to the map's handler.
      dead->Disconnect();
    } catch (const IBPP::Exception&) {
    }
  }

  switch (code) {
    case isc_arith_except:
      return GiveUp(e, status);
    case isc_bug_check:
      if (FirstTime(g_internalErrorLogged)) CLogEntry(2) << e.ErrorMessage();
      return GiveUp(e, status);
    case isc_convert_error: {
      bool ran = false;
      // The first conversion error in the process refreshes the null keys, the second corrects the
      // insert times, and from the third on only the collation report is written. A repair that
      // changed nothing also ends in the report.
      if (FirstTime(g_nullKeyRefreshTried)) {
        ran = RunUniqueRepair(*this, status, true, false);
      } else if (FirstTime(g_insertTimeFixTried)) {
        ran = FixDefaultValueOnDBInsertTm(*this, status);
      }
      if (ran) return true;
      WriteCollationReport(*this, status);
      return GiveUp(e, status);
    }
    case isc_deadlock:
    case isc_lock_conflict:
    case isc_relation_lock:
    case isc_record_lock: {
      const wchar_t* name = code == isc_deadlock        ? L"isc_deadlock"
                            : code == isc_lock_conflict ? L"isc_lock_conflict"
                            : code == isc_relation_lock ? L"isc_relation_lock"
                                                        : L"isc_record_lock";
      CLogEntry(3) << name;
      // Nothing is repaired here: the other transaction needs time to finish. Once the status
      // allows no further wait, the lock error is final.
      if (status.WaitBeforeRetry()) return true;
      return GiveUp(e, status);
    }
    case isc_not_valid:
      // The message text names the column, and only a missing unique volume value has a repair.
      // Any other validation error is final.
      if (Contains(e, "C_UNIQUEVOLUME") && RunUniqueRepair(*this, status, false, true)) return true;
      return GiveUp(e, status);
    case isc_no_dup:
    case isc_unique_key_violation: {
      // Firebird 3 reports a violated unique constraint with 335544665, a
      // unique index that is being built over doubles with 335544349.
      bool removed = false;
      if (Contains(e, "UK_TCATASSIGN")) {
        if (RemoveDoublesFromTCatAssign(status)) {
          removed = true;
        } else {
          status.GetMessageStream() << L"- Remove doubles not succeeded: Going to shutdown server !!!\n\n";
          WriteExceptionText(status.GetMessageStream(), e) << L"\n\n";
        }
      }
      IDBDesignHook* design = GetDesign();
      // The hook is asked even when the category doubles were already removed. One success of
      // either is enough to repeat the work.
      if (design && design->RemoveDoubles(*this, ExceptionMessage(e))) removed = true;
      if (removed) return true;
      return GiveUp(e, status);
    }
    case isc_except: {
      CLogEntry(4) << L"self defined exception :\n" << e;
      IDBDesignHook* design = GetDesign();
      // Exceptions raised by the database's own procedures and triggers are answers, not faults to
      // repair: the hook translates them into a result, and the work is not repeated.
      status.SetResult(design ? design->GetErrorCode(e) : OVDB_E_FAIL);
      return GiveUp(e, status);
    }
    case 335544430:  // isc_virmemexh
      status.SetResult(OVDB_E_OUTOFMEMORY);
      return GiveUp(e, status);
    case isc_dsql_error:
    case isc_dsql_command_err:
      // An unknown table or column can mean an outdated schema, so the verification runs once per
      // status. Other SQL errors, such as wrong syntax, would fail the same way again.
      if ((Contains(e, "Table unknown") || Contains(e, "Column unknown")) && VerifyDBObjectsRepair(status))
        return true;
      return GiveUp(e, status);
    case isc_sing_select_err:
      // A subquery meant to give one volume returned several rows; the repair is the same as for a
      // missing unique volume value.
      if (Contains(e, "C_RefVolumeID=(SELECT") && RunUniqueRepair(*this, status, false, true)) return true;
      return GiveUp(e, status);
    case isc_lost_db_connection:
    case isc_net_read_err:
    case isc_net_write_err:
      // The first loss under a status is repeated on a new attachment. A second one finds the flag
      // taken and is final.
      if (LostConnectionRepair(status)) return true;
      return GiveUp(e, status);
    case isc_gbak_336330797:
      status.SetResult(OVDB_E_ENGINE_336330797);
      return GiveUp(e, status);
    default:
      break;
  }
  // Codes without a case above get a last chance in the map.
  if (m_pMap && m_pMap->HandleException(e, status)) return true;
  CLogEntry(2) << L"CDBAccess::Could not handle exception :\n\n" << e;
  return GiveUp(e, status);
}

// ---- the repetition frame ----------------------------------------------------------
HRESULT RunWithRetry(CDBAccess* access, CErrorStatus& status, const std::function<HRESULT()>& work,
                     const std::function<void()>& release) {
  if (!access) {
    status.EnsureFailure();
    return status.GetResult();
  }
  // Keeps the connection referenced until the function returns, whatever the work or a repair
  // releases.
  TOVDBPtr<CDBAccess> hold(access);
  for (;;) {
    if (!access->IsAttached()) {
      // A repair dropped the attachment (or it was never made): attach again.
      CDBAccessMap* map = access->GetAccessMap();
      if (!map || !map->AttachConnection(*access, status)) {
        status.EnsureFailure();
        return status.GetResult();
      }
    }
    try {
      // Only exceptions lead to a repetition; a failing HRESULT is returned as it is. The work
      // starts from its beginning each time, so it must not build on what an interrupted run left
      // behind.
      return work();
    } catch (const IBPP::Exception& e) {
      // Statements and transactions of the failed run are let go first, because HandleException
      // may disconnect the database or need the rows they still lock.
      if (release) release();
      if (!access->HandleException(e, status)) return status.GetResult();
      if (!status.MayRetry()) {
        status.EnsureFailure();
        return status.GetResult();
      }
    } catch (const std::bad_alloc&) {
      if (release) release();
      status.SetResult(OVDB_E_OUTOFMEMORY);
      return status.GetResult();
    }
  }
}

HRESULT RunOnThreadConnection(CErrorStatus& status, const std::function<HRESULT(CDBAccess&)>& work,
                              const std::function<void()>& release) {
  // Holds a reference to the map for the whole call, since the connection comes from it.
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  CDBAccess* access = map->GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return RunWithRetry(
      access, status, [&]() { return work(*access); }, release);
}

// ---- releasing IBPP objects --------------------------------------------------------
void RollbackQuietly(IBPP::Transaction& transaction) {
  // For places that already deal with an error: a second exception from the rollback would hide
  // the first.
  if (!transaction) return;
  try {
    if (transaction->Started()) transaction->Rollback();
  } catch (const IBPP::Exception&) {
  }
}

void ReleaseIBPPPtr(IBPP::Transaction& transaction, IBPP::Statement& statement, const wchar_t* ownerName,
                    CDBAccess* access, bool commit) {
  const wchar_t* owner = ownerName ? ownerName : L"";
  for (int round = 0; round < 50 && (transaction || statement); ++round) {
    try {
      // If the commit throws, both pointers are still set and the next round tries it again. After
      // a successful commit Started is false, so a later round does not repeat it.
      if (commit && transaction && transaction->Started()) transaction->Commit();
      // The caller's pointer is emptied before the object is really released through the copy. If
      // that release throws, the statement is already gone from the caller, and the next round
      // goes on to the transaction.
      IBPP::Statement st = statement;
      statement.clear();
      st.clear();
      IBPP::Transaction tr = transaction;
      transaction.clear();
      tr.clear();
    } catch (const IBPP::Exception& e) {
      CLogEntry(3) << L"IBPPPtr : " << owner << L" threw exception " << e;
      if (access) {
        // A new status each round, so the flags of one failure do not block the repair of the
        // next. The answer is ignored; the call is made for its waits and repairs.
        CErrorStatus status;
        access->HandleException(e, status);
      }
    }
  }
  if (transaction || statement) {
    // Held objects that keep failing are leaked on purpose: releasing them
    // again would only raise the same error once more.
    if (transaction) transaction.intf()->AddRef();
    if (statement) statement.intf()->AddRef();
    CLogEntry(2) << L"IBPPPtr : " << owner << L" remains in memory because of permanent exceptions!";
  }
}

}  // namespace ovdba
