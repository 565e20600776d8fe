/*
 * Builds the SELECT over T_UsageHistory, turns its rows into entries and writes flag changes back.
 * Construct goes through the process's access map and its slot to CreateOnMap, which finds a
 * connection and calls Create. Execute runs the query and Next hands out one row at a time. Flag
 * changes travel the other way: an entry passes its file ID to the iterator, which runs the UPDATE
 * in a write transaction of its own that stays open between calls. Each entry holds a counted
 * reference to its iterator, so that transaction outlives the caller's own iterator pointer while
 * entries remain.
 */
#include "database/UsageIterator.h"
#include "database/detail/EngineSlots.h"

#include <new>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Errors.h"

namespace ovdba {

namespace {

const wchar_t kSource[] = L"Source\\UsageIterator";

HRESULT CreateOnMap(CDBAccessMap& map, IOVDBUsageIterator** out, IOVDBCondition* condition,
                    const TOVDBColumnsOfInterest& columns) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  // When no connection can be had, the reason is left in status and becomes the result; *out is
  // already null by then.
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CUsageIterator::Create(*access, out, condition, columns);
}

}  // namespace

void RegisterUsageSlots() {
  // Only an empty slot is filled, so repeated calls change nothing and a function set earlier
  // stays in place.
  if (!OVDBAccessSlots().createUsageIterator) OVDBAccessSlots().createUsageIterator = &CreateOnMap;
}


HRESULT IOVDBUsageIterator::Construct(IOVDBUsageIterator** out, IOVDBCondition* condition,
                                      const TOVDBColumnsOfInterest& columns) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  // The slot has to be filled before the map is asked for an iterator, since the start-up
  // registration may not have run yet.
  RegisterUsageSlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->CreateUsageIterator(out, condition, columns);
}

CUsageIterator::CUsageIterator(CDBAccess* connection, IOVDBCondition* condition) : CRead(connection, condition) {}

CUsageIterator::~CUsageIterator() {
  ReleaseIBPPPtr(m_flagTransaction, m_flagStatement, L"CUsageIterator", m_pConnection, true);
}

HRESULT CUsageIterator::Create(CDBAccess& access, IOVDBUsageIterator** out, IOVDBCondition* condition,
                               const TOVDBColumnsOfInterest& columns) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CUsageIterator* iterator = new (std::nothrow) CUsageIterator(&access, condition);
  if (!iterator) return OVDB_E_OUTOFMEMORY;
  // This reference belongs to the caller, who gives it back with Release.
  iterator->AddRef();
  *out = iterator;
  iterator->CRead::AddColumnOfInterest(columns, FALSE);
  // An entry needs the file ID to address its UPDATE, so the column is read even when the caller
  // did not ask for it. The four usage columns below serve the entry's getters in the same way.
  if (!iterator->GetColumnsOfInterest().HasColumn(ovdbciFileID)) iterator->CRead::AddColumnOfInterest(ovdbciFileID, FALSE);
  for (int column : {ovdbciUsageType, ovdbciUsageFlags, ovdbciUsageTime, ovdbciAmountOfUse})
    iterator->CRead::AddColumnOfInterest(column, FALSE);
  return 0;
}

CSqlStream& CUsageIterator::GetStatement(CSqlStream& sql, int kind, int rowLimit) {
  sql << L"SELECT ";
  m_columns.GetColumnString(sql, kind);
  // The LEFT JOIN keeps usage rows whose file has no row in T_Files; their file columns are then
  // NULL.
  sql << L" FROM " << L" T_UsageHistory LEFT JOIN T_Files ON T_UsageHistory.C_RefFileID=T_Files.C_FileID ";
  m_columns.GetJoinString(sql);
  if (m_pCondition) {
    sql << L" WHERE ";
    m_pCondition->WriteCondition(m_pConnection, sql, nullptr);
  }
  // The second argument tells the login clause whether a WHERE has already been written.
  WriteLoginClause(sql, m_pCondition != nullptr);
  // A limit of 10 ends the statement with " ROWS 10;", while -1 means no limit and adds nothing.
  if (rowLimit != -1) sql << L" ROWS " << rowLimit;
  sql << L";";
  return sql;
}

CDataSet_Base* CUsageIterator::CreateDataSet() { return new (std::nothrow) CUsageHistoryEntry(this); }

HRESULT CUsageIterator::Execute(int unused) {
  // Pending flag updates are committed before the query runs, so that its rows can show them.
  // Without a started transaction there is nothing to commit.
  if (m_flagTransaction && m_flagTransaction->Started()) {
    CErrorStatus status;
    for (int repetitions = 0;; ++repetitions) {
      try {
        m_flagTransaction->Commit();
        break;
      } catch (const IBPP::Exception& e) {
        // Another attempt is made only if the connection handles the error and the limit is not
        // reached. Counting starts at 0, so a limit of 3 would allow four commits in all. On
        // giving up, the error is returned and the query is not run.
        if (!m_pConnection || !m_pConnection->HandleException(e, status) || repetitions >= OVDB_MAX_RETRIES) {
          status.EnsureFailure();
          // The updates are lost: start afresh with the next one.
          m_flagStatement.clear();
          RollbackQuietly(m_flagTransaction);
          m_flagTransaction.clear();
          return status.GetResult();
        }
      }
    }
  }
  return CRead::Execute(unused);
}

HRESULT CUsageIterator::Next(IOVDBUsageEntry** entry) {
  if (entry == nullptr) return OVDB_E_INVALIDARG;
  *entry = nullptr;
  // The smart pointer drops its reference on return, which is why the entry gets one of its own
  // below.
  TOVDBPtr<IOVDBDataSet> row;
  const HRESULT r = Fetch(&row);
  // End of rows and errors both leave here, with *entry still null.
  if (r != 0) return r;
  // CreateDataSet makes the rows of this iterator as usage entries; the cast crosses from the data
  // set interface to that class.
  CUsageHistoryEntry* own = dynamic_cast<CUsageHistoryEntry*>(row.Get());
  if (!own) return OVDB_E_FAIL;
  own->AddRef();
  *entry = own;
  return 0;
}

HRESULT CUsageIterator::SetUsageFlags(int fileId, DWORD flags) {
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        // Transaction and statement are made on first use and kept, so later calls add to the same
        // transaction. After a commit by Execute the transaction object remains and is merely
        // started again.
        if (!m_flagTransaction) {
          // Concurrency is snapshot isolation, and with no-wait a row locked by another
          // transaction fails at once instead of blocking.
          m_flagTransaction = IBPP::TransactionFactory(m_pConnection->GetDatabase(), IBPP::amWrite,
                                                       IBPP::ilConcurrency, IBPP::lrNoWait);
          if (!m_flagTransaction) OVDB_THROW_OUT_OF_MEMORY(kSource);
        }
        if (!m_flagTransaction->Started()) m_flagTransaction->Start();
        if (!m_flagStatement) m_flagStatement = m_pConnection->CreateStatement(m_flagTransaction, kSource);
        CSqlStream sql;
        sql << L"UPDATE T_UsageHistory SET C_UsageFlags=";
        // The column value is signed: flags of 0xFFFFFFFF are written as -1.
        WriteSqlParam(sql, static_cast<int32_t>(flags));
        sql << L" WHERE C_RefFileID=";
        WriteSqlParam(sql, static_cast<int32_t>(fileId));
        sql << L";";
        if (IsLogged(4)) CLogEntry(4) << L"CUsageIterator::SetUsageFlags " << sql.Text();
        ExecuteSql(m_flagStatement, sql);
        return 0;
      },
      [&]() {
        // A failed update takes the pending ones with it (rolled back).
        m_flagStatement.clear();
        // The statement is released before its transaction is rolled back. With both handles
        // empty, the next run of the lambda above builds them anew.
        RollbackQuietly(m_flagTransaction);
        m_flagTransaction.clear();
      });
}

// ---- CUsageHistoryEntry --------------------------------------------------------------------
CUsageHistoryEntry::CUsageHistoryEntry(CUsageIterator* iterator) : CDataSet(iterator), m_pIterator(iterator) {
  // The counted reference keeps m_pIterator valid for SetUsageFlags, even after the caller has
  // released the iterator.
  if (m_pIterator) m_pIterator->AddRefBase();
}

CUsageHistoryEntry::~CUsageHistoryEntry() {
  if (m_pIterator) m_pIterator->ReleaseBase();
}

HRESULT CUsageHistoryEntry::GetFileID(int& fileId) { return GetValue(ovdbciFileID, fileId); }
HRESULT CUsageHistoryEntry::GetUsageType(int& type) { return GetValue(ovdbciUsageType, type); }

HRESULT CUsageHistoryEntry::GetUsageFlags(DWORD& flags) { return GetValue(ovdbciUsageFlags, flags); }

HRESULT CUsageHistoryEntry::GetUsageTime(SYSTEMTIME& time) {
  IBPP::Timestamp stamp;
  const HRESULT r = GetValue(ovdbciUsageTime, stamp);
  // On failure the caller's time is left untouched.
  if (r == 0) TimestampToLocalTime(stamp, time);
  return r;
}

HRESULT CUsageHistoryEntry::GetAmountOfUse(BYTE& percent) {
  int32_t amount = 0;
  const HRESULT r = GetValue(ovdbciAmountOfUse, amount);
  // Only the low byte is kept: 100 stays 100, but 300 would come out as 44.
  if (r == 0) percent = static_cast<BYTE>(amount & 0xFF);
  return r;
}

HRESULT CUsageHistoryEntry::GetDataSet(IOVDBDataSet** dataSet) {
  if (dataSet == nullptr) return OVDB_E_INVALIDARG;
  // The data set is this same object seen through its other interface, sharing one reference
  // count, so the caller must release it separately.
  AddRefBase();
  *dataSet = static_cast<IOVDBDataSet*>(this);
  return 0;
}

HRESULT CUsageHistoryEntry::SetUsageFlags(DWORD flags) {
  if (!m_pIterator) return OVDB_E_FAIL;
  int fileId = 0;
  const HRESULT r = GetFileID(fileId);
  if (r != 0) return r;
  return m_pIterator->SetUsageFlags(fileId, flags);
}

}  // namespace ovdba
