#include "database/DBDesign.h"

#include <cstring>

#include "database/detail/SchemaSupport.h"

namespace ovdba {

namespace {

constexpr int kMetadataUpdateFailed = 335544351;

// Another attachment uses an index that verification must change. Firebird 3
// reports it either at the statement (SQL code -607, unsuccessful metadata
// update) or, for DDL deferred to the commit, as a lock conflict whose
// text names the index ("object INDEX "UK_TVOLUME" is in use").
bool IsIndexInUse(const IBPP::Exception& e) {
  const bool metadata = e.SqlCode() == -607 && e.EngineCode() == kMetadataUpdateFailed;
  const bool deferred = e.SqlCode() == -901;
  if (!metadata && !deferred) return false;
  const char* message = e.ErrorMessage();
  const char* object = std::strstr(message, "object INDEX");
  return object && std::strstr(object, "is in use");
}

void CommitAndStart(IBPP::Transaction& transaction) {
  transaction->Commit();
  transaction->Start();
}

}  // namespace

CDBDesign::CDBDesign() { m_columnsAndTables.SetDependents(this); }

void CDBDesign::VerifyDBObjects(CDBAccess& access) { VerifyDBObjects(access.GetDatabase(), &access); }

bool CDBDesign::UpdateNullEnabledUniques(CDBAccess& access, IBPP::Transaction& tr, bool force) {
  CConstraints fresh;
  fresh.UpdateNullEnabledUniques(tr, access.GetDatabase(), force);
  return true;
}

bool CDBDesign::RemoveDoubles(CDBAccess& access, const OvString& message) {
  if (!access.IsAttached()) return false;
  return m_columnsAndTables.RemoveDoubles(access.GetDatabase(),
                                          detail::ToUtf8(static_cast<const wchar_t*>(message)));
}

CDBDesign* GetDBDesign(CDBAccess* connection) {
  return connection ? dynamic_cast<CDBDesign*>(connection->GetDesign()) : nullptr;
}

std::unique_ptr<IDBDesignHook> CreateDBDesign() { return std::make_unique<CDBDesign>(); }

void InstallDBDesign() { SetDesignFactory(&CreateDBDesign); }

CDBDesign::~CDBDesign() = default;

void CDBDesign::DropObjectsOnColumn(IBPP::Statement& statement, const wchar_t* table, const wchar_t* column) {
  std::vector<CIndex*> indexes;
  m_indexes.FindIndexesOnColumn(table, column, indexes);
  for (CIndex* index : indexes) index->Drop(statement);
  std::vector<CConstraint*> constraints;
  m_constraints.FindConstraintsOnColumn(table, column, constraints);
  // Foreign keys that reference a key go before the key itself.
  for (CConstraint* constraint : constraints)
    if (dynamic_cast<CForeignKeyConstraint*>(constraint)) constraint->Drop(statement);
  for (CConstraint* constraint : constraints)
    if (!dynamic_cast<CForeignKeyConstraint*>(constraint)) constraint->Drop(statement);
}

std::vector<std::wstring> CDBDesign::UniqueConstraintsOnColumn(const wchar_t* table, const wchar_t* column) {
  std::vector<CConstraint*> constraints;
  m_constraints.FindConstraintsOnColumn(table, column, constraints);
  std::vector<std::wstring> names;
  for (CConstraint* constraint : constraints)
    if (dynamic_cast<CUnqConstraint*>(constraint)) names.emplace_back(constraint->GetName());
  return names;
}

void CDBDesign::RunSteps(IBPP::Transaction& transaction, CDBAccess* connection, bool partialCommit) {
  // The collation never with partial commits: the tables need it whole.
  m_collations.Verify(transaction, connection, false);
  CommitAndStart(transaction);
  m_columnsAndTables.VerifyObjects(transaction, connection);
  if (partialCommit) CommitAndStart(transaction);
  CNamedObjects* const lists[] = {&m_generators, &m_exceptions, &m_functions, &m_procedures,
                                  &m_constraints, &m_indexes};
  for (CNamedObjects* list : lists) {
    list->Verify(transaction, connection, partialCommit);
    if (partialCommit) CommitAndStart(transaction);
  }
  m_triggers.Verify(transaction, connection, partialCommit);
  CommitAndStart(transaction);
  m_constraints.UpdateNullEnabledUniques(transaction, transaction->DatabasePtr(), false);
  transaction->Commit();
}

void CDBDesign::VerifyDBObjects(IBPP::Database database, CDBAccess* connection) {
  IBPP::Transaction transaction;
  try {
    transaction = IBPP::TransactionFactory(database, IBPP::amWrite, IBPP::ilConsistency, IBPP::lrNoWait);
  } catch (const IBPP::Exception&) {
    transaction.clear();
  }
  if (!transaction)
    detail::ThrowEngineError("Source\\DBDesign line 35", "Unable to allocate memory from operating system",
                             static_cast<int32_t>(0x80000006u));
  transaction->Start();
  bool partialCommit = false;
  for (;;) {
    try {
      RunSteps(transaction, connection, partialCommit);
      return;
    } catch (const IBPP::Exception& e) {
      if (!IsIndexInUse(e)) throw;
      if (partialCommit) {
        if (detail::SchemaLogEnabled(2))
          detail::SchemaLog(2, L"CDBDesign::VerifyDBObjects - 2nd tyr FAILED! - object INDEX is in use" +
                                   detail::ToWide(e.what()));
        throw;
      }
      if (detail::SchemaLogEnabled(3))
        detail::SchemaLog(3,
                          L"CDBDesign::VerifyDBObjects - object INDEX is in use - try again with partial commits.\n" +
                              detail::ToWide(e.what()));
      partialCommit = true;
      transaction->Rollback();
      transaction->Start();
    }
  }
}

}  // namespace ovdba
