#pragma once
// The connection of one thread (CDBAccess): its IBPP attachment, its last
// error text, its user identifier, the start-up clean-up statements and the
// exception rule that every engine operation applies to a failure.
//
// Engine objects reach the database like this (see also RunWithRetry in
// Errors.h):
//
//   CErrorStatus status;
//   return RunWithRetry(m_pAccess, status, [&]() -> HRESULT {
//     IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
//     IBPP::Statement st = m_pAccess->CreateStatement(tr, L"Source\\Mine");
//     CSqlStream sql;
//     sql << L"UPDATE T_Files SET C_Title="; WriteSqlParam(sql, title); ...
//     ExecuteSql(st, sql);
//     tr->Commit();
//     return 0;
//   });
//
// A transaction that is still running when an exception leaves the work is
// rolled back when its last reference goes (IBPP rolls back a dropped
// transaction); the exception rule never commits it.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"

namespace ovdba {

class CDBAccess;
class CDBAccessMap;
class CRead;
namespace detail {
class CReadStatements;
}

// The schema description and verifier. The schema's CDBDesign is plugged in
// through SetDesignFactory; every access map creates its design object with
// it. Without a factory the verification raises OVDB_E_NOTIMPL.
class IDBDesignHook {
 public:
  virtual ~IDBDesignHook() = default;
  // Creates or upgrades every schema object on the connection; raises IBPP
  // or engine exceptions on failure.
  virtual void VerifyDBObjects(CDBAccess& access) = 0;
  // The repairs of the exception rule that need the schema's lists. Each
  // answers false when it has nothing to offer (the default).
  // Refreshes rows with null unique keys (CConstraints::UpdateNullEnabledUniques)
  // in the given running write transaction; the caller commits.
  virtual bool UpdateNullEnabledUniques(CDBAccess& /*access*/, IBPP::Transaction& /*tr*/, bool /*force*/) {
    return false;
  }
  // Removes the doubles a unique-key message names (CColumnsAndTables::RemoveDoubles),
  // keeping one copy of each duplicated row; true when something was removed.
  virtual bool RemoveDoubles(CDBAccess& /*access*/, const OvString& /*message*/) { return false; }
  // The result code of a database exception raised by the schema's own
  // exceptions (engine code 335544517; CDBExceptions::GetErrorCode).
  virtual HRESULT GetErrorCode(const IBPP::Exception& /*e*/) { return OVDB_E_FAIL; }
};
using DBDesignFactory = std::unique_ptr<IDBDesignHook> (*)();
// Returns the previous factory.
DBDesignFactory SetDesignFactory(DBDesignFactory factory);
DBDesignFactory GetDesignFactory();

class CDBAccess {
 public:
  explicit CDBAccess(CDBAccessMap* map);
  virtual ~CDBAccess();
  CDBAccess(const CDBAccess&) = delete;
  CDBAccess& operator=(const CDBAccess&) = delete;

  // A connection belongs to its thread, but its references do not: a read
  // made on one thread may go on another, and a caller may hand one
  // connection to several workers. The count is changed atomically.
  LONG AddRef() { return ++m_lRefCount; }
  LONG Release();

  // Engine log set-up (EngineLog.h).
  static void Login(int level, const wchar_t* logFile, bool append);

  // The exception rule: true = repaired, run again; false = give up (status
  // result negative, messages collected, last error text set).
  bool HandleException(const IBPP::Exception& e, CErrorStatus& status);

  // The attachment; raises the allocation-failure exception when there is none.
  IBPP::Database GetDatabase();
  bool IsAttached() const { return static_cast<bool>(m_database); }
  void SetDatabase(IBPP::Database database);
  // Whether the connection had an attachment before (the next one is a
  // return, after the old one was lost or dropped).
  bool HadAttachment() const { return m_bHadAttachment; }
  // Counts the attachments set on the connection: a transaction begun
  // under another number went with its attachment (a lost connection is
  // dropped, the next use attaches anew), so what it wrote was not
  // committed.
  unsigned GetAttachmentNumber() const { return m_nAttachments.load(); }
  // Takes the attachment out (the connection has none afterwards).
  IBPP::Database TakeDatabase();

  // Transactions of the engine, started (the allocation-failure exception
  // when one cannot be made):
  //   write: read-write, snapshot, no wait (conflicts go to the retry rule);
  //   read: read-only, snapshot, wait;
  //   read without wait: read-only, snapshot, no wait;
  //   consistency: read-write, table stability, no wait;
  //   read committed: read-only, read committed (the last committed
  //   version of a row), wait.
  IBPP::Transaction StartWriteTransaction();
  IBPP::Transaction StartReadTransaction();
  IBPP::Transaction StartReadCommittedTransaction();
  IBPP::Transaction StartReadNoWaitTransaction();
  IBPP::Transaction StartConsistencyTransaction();
  // A statement on this attachment and the transaction (allocation-failure
  // exception with the given source name when it cannot be made).
  IBPP::Statement CreateStatement(IBPP::Transaction tr, const wchar_t* sourceName);
  // Query statements kept prepared for the next query object of the same
  // text on this attachment (dropped with the attachment).
  detail::CReadStatements& ReadStatements();
  // Executes one statement in its own write transaction and commits.
  void ExecuteInWriteTransaction(const std::wstring& sql, const CSqlParameters& params = CSqlParameters());

  // SP_GET_USERID for the given user (or the Windows user, cached).
  int16_t GetUserID_local(IBPP::Transaction* transaction, const wchar_t* userName);

  // The watched queries of this connection. Their triggers live in the
  // database, their event registrations with the attachment: when the
  // connection attaches again (the server was restarted), RenewWatches
  // creates again the triggers that are gone and registers the sinks on the
  // new attachment; the next DispatchEvents tells each renewed sink once,
  // with kind 0, that changes may have passed unseen meanwhile.
  void AddWatch(CRead* read);
  void RemoveWatch(CRead* read);
  void RenewWatches();
  // Dispatches the attachment's events (raises the client library's
  // exception; a lost server's requests raise the lost-connection error),
  // then the notices of the renewed watches.
  void DispatchEvents();

  // Start-up clean-up steps (raise exceptions).
  void CleanupDynamicObjects();
  // Attachments of the program's login from other processes (other running
  // instances, of any user of the machine) on this database; raises
  // exceptions.
  int CountOtherProgramAttachments();
  // The start-up's clean-up while other instances are attached: drops the
  // dynamic triggers whose process (their description, ReadEventTrigger.h)
  // has no attachment of the program's account left. Triggers of attached
  // processes and triggers without an owner stay. Answers how many went; a
  // drop that fails is logged and left to a later start.
  int CleanupDynamicObjectsOfEndedInstances();
  void CallOnClientStartProc(bool firstClient);
  void CleanupDeletedFilesTable();
  void VerifyDBObjects();

  // Repairs used by the exception rule, each answering whether it worked.
  bool VerifyDBObjectsRepair(CErrorStatus& status);
  bool LostConnectionRepair(CErrorStatus& status);
  bool RemoveDoublesFromTCatAssign(CErrorStatus& status);

  IDBDesignHook* GetDesign();
  CDBAccessMap* GetAccessMap() const { return m_pMap; }

  const OvString& GetLastErrorText() const { return m_strLastError; }
  void SetLastErrorText(const OvString& text) { m_strLastError = text; }

 private:
  bool GiveUp(const IBPP::Exception& e, CErrorStatus& status);

  IBPP::Database m_database;
  bool m_bHadAttachment = false;
  std::atomic<unsigned> m_nAttachments{0};
  std::mutex m_watchLock;            // guards the two lists
  std::vector<CRead*> m_watches;     // not counted: each removes itself
  std::vector<CRead*> m_renewed;     // to be told at the next dispatch
  std::unique_ptr<detail::CReadStatements> m_pReadStatements;
  OvString m_strLastError;
  bool m_bUserIdUnknown = true;
  int16_t m_nUserId = 0;
  CDBAccessMap* m_pMap;  // counted reference
  std::atomic<LONG> m_lRefCount{0};
};

// Rolls back a running transaction, ignoring errors (the connection may be
// gone); for the release step of the repetition frame.
void RollbackQuietly(IBPP::Transaction& transaction);

// Releases a query's IBPP objects: commit first when asked and started;
// errors are logged and passed to the connection's rule; at most 50 rounds,
// after which what is still held is deliberately leaked (and logged).
void ReleaseIBPPPtr(IBPP::Transaction& transaction, IBPP::Statement& statement, const wchar_t* ownerName,
                    CDBAccess* access, bool commit);

}  // namespace ovdba
