#pragma once
// The dynamic triggers of a watched query. Watching a query (CRead, Read.h)
// draws a number N from G_DynamicObjects, names its objects
// D = "DYN_SEL_%04i" and creates, for each requested kind, a trigger on
// T_Files that posts a database event:
//
//   kind    event name          trigger name
//   insert  D_INS_Event         D_INS_Trigger   AFTER INSERT, rows of the condition
//   update  D_UPD_Event         D_UPD_Trigger   BEFORE UPDATE, changes of watched columns
//   delete  D_DEL_Event         D_DEL_Trigger   BEFORE DELETE, rows of the condition
//
// The query's sink (DBEvent.h) is registered under those names. Ending the
// watch (the query's destructor) drops the triggers that were created; what
// a failure leaves behind goes at the next start (CDBAccess::
// CleanupDynamicObjects drops every trigger named "DYN_...").
//
// A trigger body is DDL, which takes no parameters: the condition's values
// are written into it as literals by detail::InlineParameters, which checks
// and quotes them (detail/SqlLiteral.h). Column changes are compared with
// IS DISTINCT FROM, so that changes to and from NULL are seen.

#include <string>

#include "database/ColumnIds.h"
#include "database/Triggers.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

using OvOSAL::OvString;

class CDBAccess;
class CColumnsAndTables;
class IOVDBCondition;

class CReadEventTrigger : public CTrigger {
 public:
  // No names, no body, nothing in the database (the view triggers fill it).
  CReadEventTrigger();
  // Builds the names and body for the kind (1, 2 or 4) and creates the
  // trigger on the statement (its transaction is left to the caller);
  // raises the client library's or the engine's exception on failure.
  CReadEventTrigger(CDBAccess* connection, const OvString& dynamicName, int kind, IBPP::Statement& statement,
                    IOVDBCondition* condition, const TColumnIDSet& columns);
  ~CReadEventTrigger() override;

  // "DROP TRIGGER name" when it was created; the flag is left to the caller
  // (it is cleared once the dropping transaction committed).
  void DropIfCreated(IBPP::Statement& statement);
  // Whether a trigger of this name is in the database (the statement's
  // transaction sees it).
  bool ExistsInDatabase(IBPP::Statement& statement) const;
  // Creates it once more from the kept body (it was dropped by others).
  void CreateAgain(IBPP::Statement& statement, CDBAccess* connection) { CreateInDatabase(statement, connection); }
  bool IsCreated() const { return m_bCreated; }
  void SetCreated(bool created) { m_bCreated = created; }

  const std::wstring& GetTriggerName() const { return m_triggerName; }
  const std::wstring& GetEventName() const { return m_eventName; }
  const std::wstring& GetBody() const { return m_body; }

  // The description of a dynamic trigger: its version text followed by the
  // process that made it, "VERSION(1) OWNER(pid)", zero filled to 80
  // bytes. The start-up of an instance while others are attached drops the
  // triggers whose process has no attachment left.
  static std::string OwnerDescription(int version, DWORD processId);
  // The process of such a description; false without one.
  static bool OwnerOfDescription(const std::string& description, DWORD* processId);

  // The names of a kind: "%s_INS_Event"/"%s_INS_Trigger" and so on.
  static const wchar_t* KindText(int kind);  // "INS", "UPD", "DEL" or null
  // The trigger body (everything after "ACTIVE ") of a kind for the
  // condition (may be null) and the query's columns.
  static std::wstring BuildBody(int kind, const std::wstring& eventName, CDBAccess* connection,
                                IOVDBCondition* condition, const TColumnIDSet& columns,
                                const CColumnsAndTables& registry);
  // The update trigger's columns: the query's columns, the reference
  // columns of the tables they come from, the condition's columns.
  static TColumnIDSet WatchedColumns(const TColumnIDSet& columns, IOVDBCondition* condition,
                                     const CColumnsAndTables& registry);

 protected:
  // Takes the names and body; the base's name and text point at them.
  void SetDefinition(std::wstring triggerName, std::wstring eventName, std::wstring body);
  // CREATE TRIGGER name FOR T_Files ACTIVE body, its version, the flag.
  void CreateInDatabase(IBPP::Statement& statement, CDBAccess* connection);
  // Holds a reference to the connection (once the trigger exists).
  void TakeConnection(CDBAccess* connection);

  std::wstring m_triggerName;
  std::wstring m_eventName;
  std::wstring m_body;
  CDBAccess* m_pConnection = nullptr;  // counted
  bool m_bCreated = false;
};

}  // namespace ovdba
