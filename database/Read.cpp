/*
 * Builds the SELECT text of a query from its columns, condition, login and sort list, runs it
 * under RunWithRetry and hands out the result row by row as data sets. The setters merely collect
 * state, and the text is written afresh at each execution, so they have to be called before
 * Execute. Execute_intern leaves the transaction and statement in members, from which Fetch and
 * the data sets read. The destructor gives a statement that was read to its end back to the
 * connection, where a later query object with the same text can take it without preparing it
 * again.
 */
#include "database/Read.h"
#include "database/detail/EngineSlots.h"

#include <new>

#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DBEvent.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/LirumOS.h"
#include "database/ReadEventTrigger.h"
#include "database/detail/ReadStatements.h"

namespace ovdba {

namespace {

constexpr int kNotSelected = 255;

// On success the caller owns the reference taken here and gives it back with Release. On failure
// *out stays null, and a missing connection is reported with the status record's own result.
HRESULT CreateReadOnMap(CDBAccessMap& map, IOVDBRead** out, IOVDBCondition* condition) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (access == nullptr) return status.GetResult();
  CRead* read = new (std::nothrow) CRead(access, condition);
  if (read == nullptr) return OVDB_E_OUTOFMEMORY;
  read->AddRef();
  *out = read;
  return 0;
}

}  // namespace

// A slot that is already filled is left alone, so calling this twice changes nothing.
void RegisterReadSlots() {
  if (!OVDBAccessSlots().createRead) OVDBAccessSlots().createRead = &CreateReadOnMap;
}

// The slot is filled here as well, so it is set before the map is asked even when
// RegisterReadSlots has not run yet.
HRESULT IOVDBRead::Construct(IOVDBCondition* condition, IOVDBRead** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  if (OVDBAccessSlots().createRead == nullptr) OVDBAccessSlots().createRead = &CreateReadOnMap;
  return map->CreateRead(out, condition);
}

// A condition that is not one of the engine's is dropped without an error; the query then reads
// T_Files unfiltered.
CRead::CRead(CDBAccess* connection, IOVDBCondition* condition)
    : CDataSet_Base(nullptr), m_pConnection(connection), m_columns(connection) {
  if (m_pConnection) m_pConnection->AddRef();
  // Only the engine's own conditions know how to write themselves.
  if (CBaseCondition* own = AsEngineCondition(condition)) {
    m_pCondition = own;
    m_pCondition->AddRef();
    m_pCondition->Prepare(m_pConnection);
  }
}

// The order matters: EndWatch and the handing back of the statement both need the connection, so
// its reference is released last.
CRead::~CRead() {
  EndWatch();
  // A statement read to its end goes back to the connection for the next
  // query of the same text.
  if (m_statement && m_transaction && m_bAtEnd && !m_preparedText.empty() && m_pConnection &&
      m_pConnection->IsAttached()) {
    try {
      // A read-committed transaction reads the last committed rows at each
      // execution: it stays started with its statement.
      if (m_transaction->Started() && !m_bReadCommitted) m_transaction->Commit();
      m_pConnection->ReadStatements().Give(m_pConnection->GetDatabase(), m_preparedText,
                                           detail::CReadStatements::CEntry{m_transaction, m_statement,
                                                                           m_bReadCommitted});
      // Cleared once Give has returned, so the release below finds nothing and leaves the kept
      // statement alone. If Give raises, both are still set and are released normally.
      m_statement.clear();
      m_transaction.clear();
    } catch (const IBPP::Exception&) {
      // Released below as any other.
    }
  }
  ReleaseIBPPPtr(m_transaction, m_statement, L"CRead::~m_pStatement", m_pConnection, false);
  if (m_pCondition) m_pCondition->Release();
  if (m_pLogin) m_pLogin->Release();
  if (m_pConnection) m_pConnection->Release();
}

// The range is tested first, so an identifier such as -1 answers false without reaching the column
// set.
bool CRead::IsColumnOfInterest(int column) {
  return column >= 0 && column < kInternColumnIdCount && m_columns.HasColumn(column);
}

int CRead::GetColumnPosition(int column) { return m_columns.GetColumnPosition(column); }

HRESULT CRead::AddColumnOfInterest(const TOVDBColumnsOfInterest& columns, BOOL distinct) {
  if (distinct) m_bDistinct = true;
  if (!m_columns.GetRegistry().AreColumnsKnown(columns)) return OVDB_E_FAIL;
  m_columns.AddColumns(columns);
  if (columns.test(ovdbciVolumeName) || columns.test(ovdbciVolumeSerial) || columns.test(ovdbciFilesystemName))
    m_columns.AddColumn(ovdbciDirectory);
  // One column of the favourites range is enough to bring in the favourite's identifier, so the
  // search stops at the first hit.
  for (int id = ovdbciFaveFlags; id <= ovdbciFaveSetTime; ++id) {
    if (columns.test(static_cast<size_t>(id))) {
      m_columns.AddColumn(ovdbciFavouriteID);
      break;
    }
  }
  if (columns.test(ovdbciCoverArtID)) {
    m_columns.AddColumn(ovdbciFileID);
    m_columns.AddColumn(ovdbciFileFlags);
  }
  return 0;
}

// DISTINCT is taken over before the identifier is checked and therefore stays set even when the
// call fails.
HRESULT CRead::AddColumnOfInterest(int column, BOOL distinct) {
  if (distinct) m_bDistinct = true;
  if (column < 0 || column >= kInternColumnIdCount || m_columns.GetRegistry().GetColumn(column) == nullptr)
    return OVDB_E_FAIL;
  if (column == ovdbciVolumeName || column == ovdbciVolumeSerial || column == ovdbciFilesystemName)
    m_columns.AddColumn(ovdbciDirectory);
  m_columns.AddColumn(column);
  if (column == ovdbciCoverArtID) {
    m_columns.AddColumn(ovdbciFileID);
    m_columns.AddColumn(ovdbciFileFlags);
  }
  return 0;
}

HRESULT CRead::SetLogin(IOVDBLirumOSLogin* login) {
  // Only the engine's own login class is taken; anything else leaves the
  // query without login.
  CLirumOSLogin* own = login ? AsLirumOSLogin(login) : nullptr;
  // The new login is counted before the old one is released; setting the same login again could
  // otherwise destroy it in between.
  if (own) own->AddRef();
  if (m_pLogin) m_pLogin->Release();
  m_pLogin = own;
  // WriteLoginClause names T_LirumOS, so that table's columns join the query's own. Replacing or
  // clearing the login later does not take them out again.
  if (own) m_columns.AddTableColumns(m_columns.GetRegistry().m_T_LirumOS.GetColumnSet());
  return 0;
}

// Keeps rows without an entry and rows whose entry belongs to this login. For login 7 after a
// condition it writes " AND ( T_LirumOS.C_RefLoginID IS NULL OR T_LirumOS.C_RefLoginID=7)". The
// parentheses are needed: AND binds tighter than OR, so without them rows could get past the
// condition.
void CRead::WriteLoginClause(CSqlStream& sql, bool afterCondition) {
  if (!m_pLogin) return;
  sql << (afterCondition ? L" AND ( T_LirumOS.C_RefLoginID IS NULL OR T_LirumOS.C_RefLoginID="
                         : L" WHERE ( T_LirumOS.C_RefLoginID IS NULL OR T_LirumOS.C_RefLoginID=");
  WriteSqlNumber(sql, static_cast<int32_t>(m_pLogin->GetLoginID()));
  sql << L")";
}

// The identifier is not checked here; one without a column raises in GetStatement, when the query
// is executed. Repeated calls append, so the first column sorts first and later ones break ties.
HRESULT CRead::AddSortOrder(int column, BOOL descending) {
  m_sortList.push_back({column, descending != 0});
  return 0;
}

// A condition can write its text in two ways: given null columns it adds its test to the WHERE of
// the plain T_Files join, given m_columns it writes the whole source itself. The plain form is
// used without a condition, and for a sorted query whose condition does not vouch for the same
// rows.
void CRead::WriteSource(CSqlStream& sql, bool withSortList) {
  // A sorted query reads from the condition's own source only when that
  // holds the plain form's rows; the sort is the same over either.
  const CBaseCondition* engine = m_pCondition != nullptr ? AsEngineCondition(m_pCondition) : nullptr;
  if (m_pCondition == nullptr || (withSortList && (engine == nullptr || !engine->OwnSourceKeepsRows()))) {
    sql << L" T_Files ";
    m_columns.GetJoinString(sql);
    if (m_pCondition != nullptr) {
      sql << L" WHERE ";
      m_pCondition->WriteCondition(m_pConnection, sql, nullptr);
    }
    return;
  }
  m_pCondition->WriteCondition(m_pConnection, sql, &m_columns);
}

// A rowLimit of -1 means no limit. With one descending sort column and a limit of 10 the text ends
// in " ORDER BY name DESCENDING  ROWS 10;".
CSqlStream& CRead::GetStatement(CSqlStream& sql, int kind, int rowLimit) {
  sql << L"SELECT ";
  if (m_bDistinct) sql << L" DISTINCT ";
  m_columns.GetColumnString(sql, kind);
  sql << L" FROM ";
  WriteSource(sql, !m_sortList.empty());
  WriteLoginClause(sql, m_pCondition != nullptr);
  bool first = true;
  for (const CSortNode& node : m_sortList) {
    const CColumn* column = m_columns.GetRegistry().GetColumn(node.column);
    if (column == nullptr) ThrowEngineError(L"CRead::GetStatement", L"could not find column for sort!", OVDB_E_INVALIDARG);
    sql << (first ? L" ORDER BY " : L", ") << column->GetName() << (node.descending ? L" DESCENDING " : L" ASCENDING ");
    first = false;
  }
  if (rowLimit != -1) sql << L" ROWS " << rowLimit;
  sql << L";";
  return sql;
}

// The plain form returns one row holding the number. With DISTINCT the selected columns are also
// the GROUP BY list, giving one row per different combination, and Count counts those rows: (A,1),
// (A,1), (B,2) gives 2.
CSqlStream& CRead::GetCountStatement(CSqlStream& sql) {
  if (!m_bDistinct) {
    sql << L"SELECT COUNT(*)" << L" FROM ";
    WriteSource(sql, false);
    WriteLoginClause(sql, m_pCondition != nullptr);
    sql << L";";
    return sql;
  }
  sql << L"SELECT ";
  m_columns.GetColumnString(sql);
  sql << L" " << L" FROM ";
  WriteSource(sql, false);
  WriteLoginClause(sql, m_pCondition != nullptr);
  sql << L" GROUP BY ";
  m_columns.GetColumnString(sql);
  sql << L";";
  return sql;
}

CDataSet_Base* CRead::CreateDataSet() {
  // With a login, rows whose entry flags can be read are upload entries.
  int32_t flags = 0;
  if (m_pLogin && ReadValue(GetColumnPosition(ovdbciLirumOSEntryFlags), flags) == 0)
    return new (std::nothrow) CLirumOSEntry(this, m_pLogin, static_cast<DWORD>(flags));
  return new (std::nothrow) CDataSet(this);
}

// Tries a statement kept by the connection first, then prepares its own. Parameters travel apart
// from the text, so queries differing just in their values can share a kept statement.
HRESULT CRead::Execute_intern(int kind) {
  if (m_pConnection == nullptr) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        CSqlStream sql;
        GetStatement(sql, kind, -1);
        const std::wstring text = sql.Text();
        if (IsLogged(4)) CLogEntry(4) << L"Execute_intern: " << text << L" [" << sql.Params().Describe() << L"]";
        if (!m_transaction && !m_statement) {
          // The same query of an earlier query object, still prepared.
          detail::CReadStatements::CEntry kept;
          if (m_pConnection->ReadStatements().Take(m_pConnection->GetDatabase(), text, kept, m_bReadCommitted)) {
            try {
              if (!kept.transaction->Started()) kept.transaction->Start();
              sql.Params().Bind(*kept.statement.intf());
              m_bAtEnd = false;
              kept.statement->Execute();
              // The members are set after the execution has succeeded; a failed attempt leaves
              // them empty, and the code below starts from scratch.
              m_transaction = kept.transaction;
              m_statement = kept.statement;
              m_preparedText = text;
              return 0;
            } catch (const IBPP::Exception&) {
              // Prepared anew below.
              RollbackQuietly(kept.transaction);
            }
          }
        }
        // Emptied before the new attempt, so that the destructor cannot hand the statement back
        // under the text of an earlier execution.
        m_preparedText.clear();
        if (!m_transaction) {
          m_transaction = m_bReadCommitted ? m_pConnection->StartReadCommittedTransaction()
                                           : m_pConnection->StartReadTransaction();
        } else {
          // A repeated execution ends the previous read and starts the transaction again, so it
          // does not go on reading in the old one.
          if (m_transaction->Started()) m_transaction->Commit();
          m_transaction->Start();
        }
        if (!m_statement) m_statement = m_pConnection->CreateStatement(m_transaction, L"Source\\Read");
        m_bAtEnd = false;
        ExecuteSql(m_statement, sql);
        m_preparedText = text;
        return 0;
      },
      [&]() {
        // A failed execution leaves nothing to fetch from.
        m_preparedText.clear();
        m_statement.clear();
        m_transaction.clear();
      });
}

HRESULT CRead::Execute(int /*unused*/) { return Execute_intern(ovdbstatNone); }

// All data sets of a query read from the same statement, so the previous one is detached before
// the cursor moves. Once the end is reached, further calls return OVDB_E_NO_MORE_ROWS without
// touching the statement.
HRESULT CRead::Fetch(IOVDBDataSet** row) {
  if (row == nullptr) return OVDB_E_INVALIDARG;
  *row = nullptr;
  if (!m_statement) return OVDB_E_NOT_EXECUTED;
  // The data set of the previous row goes on by its file identifier.
  if (m_pCurrentChild) m_pCurrentChild->Detach();
  if (m_bAtEnd) return OVDB_E_NO_MORE_ROWS;
  try {
    if (!m_statement->Fetch()) {
      m_bAtEnd = true;
      return OVDB_E_NO_MORE_ROWS;
    }
  } catch (const IBPP::Exception& e) {
    // An error is reported instead of repeated under the retry rule, because executing again would
    // begin at the first row.
    CErrorStatus status;
    m_pConnection->HandleException(e, status);
    status.EnsureFailure();
    return status.GetResult();
  }
  CDataSet_Base* created = CreateDataSet();
  if (created == nullptr) return OVDB_E_OUTOFMEMORY;
  m_pCurrentChild = created;
  IOVDBDataSet* set = dynamic_cast<IOVDBDataSet*>(created);
  created->AddRefBase();
  if (set == nullptr) {
    created->ReleaseBase();
    return OVDB_E_FAIL;
  }
  *row = set;
  return 0;
}

HRESULT CRead::ExecuteStatistic(IOVDBDataSet** row, int kind) {
  const HRESULT result = Execute_intern(kind);
  if (result != 0) return result;
  return Fetch(row);
}

// Count is written after the commit, so a failed call leaves the caller's variable as it was.
HRESULT CRead::Count(DWORD& count) {
  if (m_pConnection == nullptr) return OVDB_E_FAIL;
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        tr = m_pConnection->StartReadTransaction();
        st = m_pConnection->CreateStatement(tr, L"Source\\Read");
        // A query that has not been executed yet keeps this pair. Execute then finds the
        // transaction committed, starts it again and uses the same statement for its own text.
        if (!m_transaction && !m_statement) {
          m_transaction = tr;
          m_statement = st;
        }
        CSqlStream sql;
        GetCountStatement(sql);
        if (IsLogged(4)) CLogEntry(4) << L"Execute_intern: " << sql.Text() << L" [" << sql.Params().Describe() << L"]";
        ExecuteSql(st, sql);
        DWORD rows = 0;
        if (m_bDistinct) {
          while (st->Fetch()) ++rows;
        } else {
          if (!st->Fetch()) ThrowEngineError(L"CRead::Count_intern", L"no fetch!", OVDB_E_FAIL);
          int64_t value = 0;
          // IBPP's Get returns true when the value is NULL, so a true result is the error case
          // here.
          if (st->Get(1, value)) ThrowEngineError(L"CRead::Count_intern", L"get result failed!", OVDB_E_FAIL);
          rows = static_cast<DWORD>(value);
        }
        st.clear();
        tr->Commit();
        tr.clear();
        count = rows;
        return 0;
      },
      [&]() {
        st.clear();
        tr.clear();
      });
}

}  // namespace ovdba
