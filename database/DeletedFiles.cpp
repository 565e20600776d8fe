/*
 * Reads the list of deleted file identifiers through one connection, as a forward-only cursor.
 * Construct makes the object and opens its read transaction, Execute runs the query, and Fetch
 * then delivers one row per call from the statement Execute left behind. Construct and Execute run
 * inside RunWithRetry, so their bodies may run more than once; Fetch does not and handles its own
 * exceptions.
 */
#include "database/DeletedFiles.h"

#include <new>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"

namespace ovdba {

CDeletedFiles::CDeletedFiles(CDBAccess* connection) : m_pConnection(connection) {
  if (m_pConnection != nullptr) m_pConnection->AddRef();
}

void CDeletedFiles::Open() {
  if (m_pConnection == nullptr) OVDB_THROW_OUT_OF_MEMORY(L"DeletedFiles.cpp");
  m_transaction = m_pConnection->StartReadTransaction();
}

CDeletedFiles::~CDeletedFiles() {
  // The statement and transaction go first, while the counted reference still keeps their
  // connection alive.
  ReleaseIBPPPtr(m_transaction, m_statement, L"CDeletedFiles", m_pConnection, false);
  if (m_pConnection != nullptr) m_pConnection->Release();
}

HRESULT CDeletedFiles::Construct(CDBAccess& connection, IOVDBDeletedFiles** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  return RunWithRetry(&connection, status, [&]() -> HRESULT {
    TOVDBPtr<CDeletedFiles> list(new (std::nothrow) CDeletedFiles(&connection));
    if (!list) return OVDB_E_OUTOFMEMORY;
    list->Open();
    *out = list.Detach();
    return 0;
  });
}

HRESULT IOVDBDeletedFiles::Construct(IOVDBDeletedFiles** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  CDBAccess* connection = map->GetDBAccessPtr(status);
  if (connection == nullptr) return status.GetResult();
  return CDeletedFiles::Construct(*connection, out);
}

void CDeletedFiles::WriteStatement(CSqlStream& sql, const SYSTEMTIME* since) {
  // Fetch reads these columns by position, so their order must not change. The left join keeps
  // identifiers without a T_Files row and gives them a null C_FileID.
  sql << L"SELECT C_RefFileID,C_DBDeleteTime,C_FileID FROM T_DeletedFiles LEFT JOIN T_Files ON C_RefFileID=C_FileID ";
  if (since == nullptr) return;
  // To the second, as the list has always been asked.
  sql << L" WHERE C_DBDELETETIME >= ?";
  // Milliseconds are dropped: a limit of 12:00:05.700 becomes 12:00:05, so a deletion at
  // 12:00:05.300 is still listed.
  sql.Params().Add(IBPP::Timestamp(since->wYear, since->wMonth, since->wDay, since->wHour, since->wMinute,
                                   since->wSecond));
}

HRESULT CDeletedFiles::Execute(const SYSTEMTIME* since) {
  if (m_pConnection == nullptr) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        CSqlStream sql;
        WriteStatement(sql, since);
        // A repeated Execute reuses the transaction and so its snapshot; only after the cleanup
        // below is a new one started, which may see later deletions.
        if (!m_transaction) m_transaction = m_pConnection->StartReadTransaction();
        if (!m_statement) m_statement = m_pConnection->CreateStatement(m_transaction, L"CDeletedFiles");
        if (IsLogged(4))
          CLogEntry(4) << L"CDeletedFiles::Execute_intern: " << sql.Text() << L" [" << sql.Params().Describe() << L"]";
        ExecuteSql(m_statement, sql);
        return 0;
      },
      [&]() {
        // The exception rule may have dropped the attachment or rolled back.
        m_statement.clear();
        m_transaction.clear();
      });
}

HRESULT CDeletedFiles::Fetch(int& fileId, SYSTEMTIME* deleteTime, int* stillInLibrary) {
  if (!m_statement) return OVDB_E_NOT_EXECUTED;
  try {
    if (!m_statement->Fetch()) return OVDB_E_NO_MORE_ROWS;
    int32_t id = 0;
    if (m_statement->Get(1, id)) return OVDB_E_FAIL;
    fileId = id;
    if (deleteTime != nullptr) {
      IBPP::Timestamp stamp;
      // Get returns true for null. By now fileId is already set and the row consumed, so the next
      // call moves on to the following row.
      if (m_statement->Get(2, stamp)) return OVDB_E_FAIL;
      CDataSet_Base::TimestampToSystemTime(stamp, *deleteTime);
    }
    if (stillInLibrary != nullptr) *stillInLibrary = m_statement->IsNull(3) ? 0 : 1;
    return 0;
  } catch (const IBPP::Exception& e) {
    CErrorStatus status;
    m_pConnection->HandleException(e, status);
    if (IsLogged(3)) CLogEntry(3) << L"CDeletedFiles::Fetch" << e;
    return OVDB_E_FAIL;
  }
}

}  // namespace ovdba
