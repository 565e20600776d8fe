#pragma once
// The 36 stored procedures of the library database. Each keeps its text
// (everything after its name in CREATE PROCEDURE) and a version; verification
// creates a missing procedure and replaces one whose stored version is lower
// (ALTER PROCEDURE), then stores the version as VERSION(n).
//
// Three procedures call procedures that come later in the list
// (SP_COPY_ENTRY calls SP_COPY_SUBDIR, SP_ON_CLIENT_START calls
// SP_LIMIT_USAGE_HISTORY and SP_VERIFY_TIMEZONE_LOG); Firebird compiles
// calls at creation time, so a procedure first brings the procedures it
// calls up to date.

#include <memory>
#include <vector>

#include "database/NamedObject.h"

namespace ovdba {

class CStoredProcedure : public CNamedObjectVersioned {
 public:
  CStoredProcedure(int requiredVersion, const wchar_t* name, const wchar_t* text)
      : CNamedObjectVersioned(requiredVersion, name), m_text(text) {}

  void ResetFound() override;
  // Creates, or replaces when the stored version is lower; nothing when
  // current. Procedures it calls are brought up to date first.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;

  const wchar_t* GetText() const { return m_text; }
  // "CREATE PROCEDURE name text" or "ALTER PROCEDURE name text"
  std::wstring CreateStatement(bool alter) const;
  void AddCallee(CStoredProcedure* callee) { m_callees.push_back(callee); }

 protected:
  const wchar_t* m_text;
  std::vector<CStoredProcedure*> m_callees;
  bool m_doneInThisPass = false;
};

class CStoredProcedures : public CNamedObjects {
 public:
  CStoredProcedures();
  CStoredProcedure* FindProcedure(const std::wstring& name) const {
    return static_cast<CStoredProcedure*>(Find(name));
  }

 private:
  std::vector<std::unique_ptr<CStoredProcedure>> m_procedures;
};

}  // namespace ovdba
