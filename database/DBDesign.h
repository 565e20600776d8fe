#pragma once
// The design object: one list of schema objects of each kind, verified in a
// fixed order in one transaction. Missing objects are created, outdated
// versioned objects upgraded; objects the lists do not name stay in the
// database. It lives as long as its access map; verification must not run
// on two threads at once, and nobody may search the lists while it runs.

#include <string>
#include <vector>

#include "database/Collations.h"
#include "database/ColumnsAndTables.h"
#include "database/Constraints.h"
#include "database/DBAccess.h"
#include "database/DBExceptions.h"
#include "database/Generators.h"
#include "database/StoredProcedures.h"
#include "database/Triggers.h"
#include "database/UserDefinedFunctions.h"

namespace ovdba {

class CDBDesign : public IDBDesignHook, public IColumnDependents {
 public:
  CDBDesign();
  ~CDBDesign() override;
  CDBDesign(const CDBDesign&) = delete;
  CDBDesign& operator=(const CDBDesign&) = delete;

  // Verifies the whole schema on the attachment (the connection is passed
  // on to the objects and may be null). Errors propagate as exceptions; an
  // "object INDEX is in use" error is answered once by running everything
  // again with a commit after every object.
  void VerifyDBObjects(IBPP::Database database, CDBAccess* connection = nullptr);

  // The connection's hook (DBAccess.h): verification on the connection's
  // attachment; the repairs of its exception rule.
  void VerifyDBObjects(CDBAccess& access) override;
  // With a freshly built constraint list, on which every key counts as new.
  bool UpdateNullEnabledUniques(CDBAccess& access, IBPP::Transaction& tr, bool force) override;
  bool RemoveDoubles(CDBAccess& access, const OvString& message) override;
  HRESULT GetErrorCode(const IBPP::Exception& e) override { return m_exceptions.GetErrorCode(e); }

  // The database character set ("Charset21"); false for anything but UTF8.
  bool SetCharset(const std::wstring& charset) { return m_columnsAndTables.SetCharset(charset); }

  // IColumnDependents: what the column-collation upgrade drops.
  void DropObjectsOnColumn(IBPP::Statement& statement, const wchar_t* table, const wchar_t* column) override;
  std::vector<std::wstring> UniqueConstraintsOnColumn(const wchar_t* table, const wchar_t* column) override;

  // In construction order (destruction runs in reverse).
  CCollations m_collations;
  CColumnsAndTables m_columnsAndTables;
  CGenerators m_generators;
  CDBExceptions m_exceptions;
  CUserDefinedFunctions m_functions;
  CStoredProcedures m_procedures;
  CConstraints m_constraints;
  CIndexes m_indexes;
  CTriggers m_triggers;

 private:
  void RunSteps(IBPP::Transaction& transaction, CDBAccess* connection, bool partialCommit);
};

// The design of a connection's access map, or null.
CDBDesign* GetDBDesign(CDBAccess* connection);

// The factory every access map creates its design with, and its
// installation (SetDesignFactory of DBAccess.h); call InstallDBDesign once
// before the first access map is made.
std::unique_ptr<IDBDesignHook> CreateDBDesign();
void InstallDBDesign();

}  // namespace ovdba
