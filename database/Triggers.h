#pragma once
// The triggers of the library database (the 33 of the library and
// TR_AFTER_INSERT_FILE, which sets the cover of a newly inserted file): time stamps of changes,
// extensions derived from file names, inherited flags and users, album
// covers, the deleted-file log, source references, unique volume texts,
// marker validation, use counting, and the events that tell clients about
// category changes. Verification creates a missing trigger, replaces one of
// a lower version (ALTER TRIGGER, which also activates it) and re-activates
// a current one that was found inactive. The same class creates and drops
// the temporary event triggers of watched queries and views.
//
// Change tests compare with IS DISTINCT FROM, so that changes to and from
// NULL count as changes.

#include <memory>
#include <vector>

#include "database/StoredProcedures.h"

namespace ovdba {

class CTrigger : public CStoredProcedure {
 public:
  // text: everything after "ACTIVE " (event, POSITION, AS and the body).
  CTrigger(int requiredVersion, const wchar_t* name, const wchar_t* text, const wchar_t* table)
      : CStoredProcedure(requiredVersion, name, text), m_table(table) {}
  ~CTrigger() override = default;

  // Found mark, found version and the inactive state (column 3).
  void OnFound(IBPP::Statement& statement) override;
  void ResetFound() override;
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  // DROP TRIGGER name
  void Drop(IBPP::Statement& statement) override;

  const wchar_t* GetTable() const { return m_table; }
  // -1 not seen, 1 inactive (or NULL), 0 active.
  int GetInactiveState() const { return m_inactive; }
  // The CREATE TRIGGER (alter = false) or ALTER TRIGGER text.
  std::wstring CreateStatement(bool alter) const;

 protected:
  const wchar_t* m_table;
  int m_inactive = -1;
};

class CTriggers : public CNamedObjects {
 public:
  CTriggers();
  ~CTriggers() override;
  CTrigger* FindTrigger(const std::wstring& name) const { return static_cast<CTrigger*>(Find(name)); }

 private:
  std::vector<std::unique_ptr<CTrigger>> m_triggers;
};

}  // namespace ovdba
