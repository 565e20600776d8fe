/*
 * Makes a query watchable: for each wanted kind of change a trigger on T_Files posts a database
 * event, and the caller's sink is registered under that event's name. WatchEvent_intern draws a
 * unique name, creates the triggers and registers the sink in one transaction, then enters the
 * query with its connection. After a new attachment RenewWatch restores missing triggers and the
 * registrations; EndWatch drops the triggers and lets the sinks go. A non-empty m_sDynamicName
 * marks a query that needs no further attempt, and each trigger's created flag tells whether there
 * is something to drop.
 */
#include "database/ReadEventTrigger.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBEvent.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/detail/SchemaSupport.h"
#include "database/detail/SqlLiteral.h"
#include "platform/win32/process/Processes.h"

namespace ovdba {

namespace {

constexpr int kKinds[] = {ovdbevtInsert, ovdbevtUpdate, ovdbevtDelete};

// Anything but insert and update lands in slot 2, so pass a single kind, as the loop over kKinds
// does, and not a mask.
int SlotOfKind(int kind) { return kind == ovdbevtInsert ? 0 : kind == ovdbevtUpdate ? 1 : 2; }

// The names made here are far shorter than the buffer: "DYN_SEL_0012_INS_Trigger" has 24
// characters.
std::wstring Format(const wchar_t* format, const wchar_t* a, const wchar_t* b) {
  wchar_t buffer[160];
  std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format, a, b);
  return buffer;
}

}  // namespace

// ---- CReadEventTrigger ----------------------------------------------------------

CReadEventTrigger::CReadEventTrigger() : CTrigger(1, L"", L"", L"T_Files") {}

// For DYN_SEL_0012 and an insert, the event becomes DYN_SEL_0012_INS_Event and the trigger
// DYN_SEL_0012_INS_Trigger. The definition must be complete before CreateInDatabase, which uses
// its name and text. The work runs on the caller's statement, so the trigger lasts only if the
// caller commits.
CReadEventTrigger::CReadEventTrigger(CDBAccess* connection, const OvString& dynamicName, int kind,
                                     IBPP::Statement& statement, IOVDBCondition* condition,
                                     const TColumnIDSet& columns)
    : CTrigger(1, L"", L"", L"T_Files") {
  const wchar_t* kindText = KindText(kind);
  if (kindText == nullptr) ThrowEngineError(L"CReadEventTrigger", L"unknown event kind", OVDB_E_INVALIDARG);
  const wchar_t* name = dynamicName;
  std::wstring eventName = Format(L"%ls_%ls_Event", name, kindText);
  std::wstring triggerName = Format(L"%ls_%ls_Trigger", name, kindText);
  // Serves just to reach the connection's column registry while the body is built.
  CColumnIDs registryOwner(connection);
  std::wstring body = BuildBody(kind, eventName, connection, condition, columns, registryOwner.GetRegistry());
  SetDefinition(std::move(triggerName), std::move(eventName), std::move(body));
  CreateInDatabase(statement, connection);
  // Taken last: a constructor that raises runs no destructor.
  TakeConnection(connection);
}

// Counting the new connection before releasing the old one keeps it alive when both are the same.
void CReadEventTrigger::TakeConnection(CDBAccess* connection) {
  if (connection != nullptr) connection->AddRef();
  if (m_pConnection != nullptr) m_pConnection->Release();
  m_pConnection = connection;
}

CReadEventTrigger::~CReadEventTrigger() {
  if (m_pConnection != nullptr) m_pConnection->Release();
}

// Takes one kind at a time. A mask such as 3 (insert and update) gives null, on which the
// constructor raises.
const wchar_t* CReadEventTrigger::KindText(int kind) {
  switch (kind) {
    case ovdbevtInsert:
      return L"INS";
    case ovdbevtUpdate:
      return L"UPD";
    case ovdbevtDelete:
      return L"DEL";
    default:
      return nullptr;
  }
}

// The base's name and text are set from the members, since the parameters have been moved from by
// then.
void CReadEventTrigger::SetDefinition(std::wstring triggerName, std::wstring eventName, std::wstring body) {
  m_triggerName = std::move(triggerName);
  m_eventName = std::move(eventName);
  m_body = std::move(body);
  m_name = m_triggerName.c_str();
  m_text = m_body.c_str();
}

void CReadEventTrigger::CreateInDatabase(IBPP::Statement& statement, CDBAccess* connection) {
  // A trigger not found in the database: CTrigger creates it and writes
  // its version (VERSION(1)); the description then names this process too.
  ResetFound();
  CTrigger::Create(statement, connection);
  static const char kHex[] = "0123456789ABCDEF";
  // COMMENT ON takes no parameters, so the description goes into the statement as a hexadecimal
  // literal, two digits a byte: 'V' (0x56) becomes "56". Reading the bytes as unsigned char keeps
  // the table index from going negative.
  std::string literal = "x'";
  for (unsigned char c : OwnerDescription(m_requiredVersion, GetCurrentProcessId())) {
    literal += kHex[c >> 4];
    literal += kHex[c & 15];
  }
  literal += "'";
  // The name is the program's own (DYN_SEL_nnnn_..., DYN_VIEW_nnnn_...).
  statement->Execute("COMMENT ON TRIGGER " + ToUtf8(m_triggerName.c_str()) + " IS " + literal);
  // Set after both statements have succeeded; DropIfCreated relies on it.
  m_bCreated = true;
}

// Gives for example "VERSION(1) OWNER(4711)", filled up with zero bytes to kVersionBlobSize. The
// text can reach 38 characters (an 11-character version and a 10-digit process), and the blob size
// must not be smaller than the text.
std::string CReadEventTrigger::OwnerDescription(int version, DWORD processId) {
  char text[64];
  std::snprintf(text, sizeof text, "VERSION(%i) OWNER(%lu)", version, static_cast<unsigned long>(processId));
  std::string bytes(kVersionBlobSize, '\0');
  std::memcpy(bytes.data(), text, std::strlen(text));
  return bytes;
}

// Reads back what OwnerDescription writes. In "VERSION(1) OWNER(4711)" the owner part is found at
// 10, the digits run from 17 up to 21 and the result is 4711. A description without an owner, with
// process 0 or with a malformed number gives false and leaves *processId untouched. The limit of
// 10 digits keeps std::stoull from overflowing before the 32-bit check.
bool CReadEventTrigger::OwnerOfDescription(const std::string& description, DWORD* processId) {
  const size_t at = description.find(" OWNER(");
  if (at == std::string::npos || description.compare(0, 8, "VERSION(") != 0) return false;
  const size_t first = at + 7;
  size_t end = first;
  while (end < description.size() && description[end] >= '0' && description[end] <= '9') ++end;
  if (end == first || end >= description.size() || description[end] != ')' || end - first > 10) return false;
  const unsigned long long value = std::stoull(description.substr(first, end - first));
  if (value == 0 || value > 0xFFFFFFFFull) return false;
  *processId = static_cast<DWORD>(value);
  return true;
}

// The flag is off after a rollback or a committed drop, so no attempt is made to drop a trigger
// that is already gone.
void CReadEventTrigger::DropIfCreated(IBPP::Statement& statement) {
  if (!m_bCreated) return;
  Drop(statement);
}

bool CReadEventTrigger::ExistsInDatabase(IBPP::Statement& statement) const {
  // Unquoted names are kept in upper case.
  statement->Prepare("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = UPPER(?)");
  statement->Set(1, ToUtf8(m_triggerName.c_str()));
  statement->Execute();
  int32_t count = 0;
  if (!statement->Fetch() || statement->Get(1, count)) count = 0;
  // Closed so that the caller can go on with the same statement, as RenewWatch does when it
  // creates the trigger again.
  statement->Close();
  return count > 0;
}

// Widens the query's columns to those whose change can alter its result. A query showing a column
// of T_Album also watches ovdbciRefAlbumID, because giving a file another album changes just that
// reference in T_Files.
TColumnIDSet CReadEventTrigger::WatchedColumns(const TColumnIDSet& columns, IOVDBCondition* condition,
                                               const CColumnsAndTables& registry) {
  TColumnIDSet watched = columns;
  // A name column of another table changes through the reference column
  // of T_Files that points at its row.
  static const struct {
    const wchar_t* table;
    TInternColumnID reference;
  } kReferences[] = {
      {L"T_Album", ovdbciRefAlbumID},         {L"T_Artist", ovdbciRefArtistID},
      {L"T_Genre", ovdbciRefGenreID},         {L"T_Extension", ovdbciRefExtensionID},
      {L"T_SourceDesc", ovdbciRefSourceID},
  };
  for (const auto& reference : kReferences) {
    const CTable* table = registry.FindTable(reference.table);
    if (table != nullptr && (columns & table->GetColumnSet()).any()) watched.set(reference.reference);
  }
  // A change in a column the condition tests can move a row into or out of the result, even if the
  // query does not select it.
  if (condition != nullptr) {
    TOVDBColumnsOfInterest conditionColumns;
    condition->GetConditionColumns(conditionColumns);
    for (size_t id = 0; id < conditionColumns.size(); ++id)
      if (conditionColumns.test(id)) watched.set(id);
  }
  return watched;
}

// An update posts when a watched column changes and does not test the condition, so a sink may
// also hear of rows outside the query. Insert and delete look the row up in T_Files under the
// condition and post if it matches. That lookup is why insert runs AFTER, when the new row is in
// the table, and delete BEFORE, while the old one still is.
std::wstring CReadEventTrigger::BuildBody(int kind, const std::wstring& eventName, CDBAccess* connection,
                                          IOVDBCondition* condition, const TColumnIDSet& columns,
                                          const CColumnsAndTables& registry) {
  std::wstring body;
  if (kind == ovdbevtUpdate) {
    body = L"BEFORE UPDATE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n";
    const TColumnIDSet watched = WatchedColumns(columns, condition, registry);
    for (int id = 0; id < kInternColumnIdCount; ++id) {
      if (!watched.test(static_cast<size_t>(id))) continue;
      const CColumn* column = registry.GetColumn(id);
      // NEW and OLD hold just the columns of the trigger's own table, so columns of other tables
      // must be left out here.
      if (column == nullptr || column->GetTable() == nullptr ||
          std::wcscmp(column->GetTable()->GetName(), L"T_Files") != 0)
        continue;
      const wchar_t* name = column->GetName();
      // IS DISTINCT FROM also notices a change from or to NULL, for which a plain <> would yield
      // no true result.
      body += std::wstring(L"if( NEW.") + name + L" IS DISTINCT FROM OLD." + name + L") THEN POST_EVENT '" +
              eventName + L"';\n";
    }
    body += L" END;";
    return body;
  }
  const bool insert = kind == ovdbevtInsert;
  body = insert ? L"AFTER INSERT POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n"
                : L"BEFORE DELETE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n";
  if (condition != nullptr) {
    CSqlStream sql;
    condition->WriteCondition(connection, sql, nullptr);
    body += insert ? L"FOR SELECT C_FileID FROM T_Files WHERE C_FileID=NEW.C_FileID AND ("
                   : L"FOR SELECT C_FileID FROM T_Files WHERE C_FileID=OLD.C_FileID AND (";
    // A trigger body cannot carry parameters, so the values are written into its text and stay as
    // they were when the watch was made.
    body += detail::InlineParameters(sql);
    body += L") INTO :TEMP\n\t\t\t\t\t\t\t  DO ";
  }
  body += L"POST_EVENT '" + eventName + L"';\n END;";
  return body;
}

// ---- watching a query (CRead) ---------------------------------------------------

HRESULT CRead::WatchEvent(int kinds, IOVDBEventCallback* callback) {
  TDBEventPtr sink;
  try {
    sink = std::make_shared<CCallbackEvent>(callback, this);
  } catch (const std::bad_alloc&) {
  }
  return WatchEvent_intern(kinds, std::move(sink));
}

HRESULT CRead::WatchEvent(int kinds, HWND window, UINT message) {
  TDBEventPtr sink;
  try {
    // The cast to IOVDBRead comes first because CRead has two bases and their addresses can
    // differ. The window procedure must turn the LPARAM back into an IOVDBRead pointer, not a
    // CRead pointer.
    sink = std::make_shared<CWindowEvent>(window, message,
                                          reinterpret_cast<LPARAM>(static_cast<IOVDBRead*>(this)));
  } catch (const std::bad_alloc&) {
  }
  return WatchEvent_intern(kinds, std::move(sink));
}

HRESULT CRead::WatchEvent_intern(int kinds, TDBEventPtr sink) {
  if (!sink) return OVDB_E_OUTOFMEMORY;
  // Watched already: later requests succeed without effect.
  if (!m_sDynamicName.IsEmpty()) return 0;
  if (m_pConnection == nullptr) return OVDB_E_FAIL;
  IBPP::Transaction tr;
  IBPP::Statement st;
  OvString drawn;
  CErrorStatus status;
  // Under the engine's rule like every other operation: a server that went
  // away meanwhile (killed, restarted by another instance) is attached again
  // and the watch is made there, instead of leaving the query unwatched.
  const HRESULT result = RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        tr = m_pConnection->StartWriteTransaction();
        st = m_pConnection->CreateStatement(tr, L"CRead::WatchEvent");
        // A generator does not go back on a rollback, so each attempt gets another number. Number
        // 12 gives DYN_SEL_0012; numbers above 9999 simply become longer.
        st->Execute("SELECT GEN_ID( G_DynamicObjects, 1) FROM RDB$DATABASE");
        int64_t number = 0;
        if (st->Fetch() && !st->Get(1, number)) {
          wchar_t name[32];
          std::swprintf(name, sizeof name / sizeof name[0], L"DYN_SEL_%04i", static_cast<int>(number));
          m_sDynamicName = name;
          // This copy survives the cleanup below, which empties m_sDynamicName after a failed
          // attempt.
          drawn = name;
          st->Close();
          for (int kind : kKinds) {
            if ((kinds & kind) == 0) continue;
            auto trigger = std::make_unique<CReadEventTrigger>(m_pConnection, m_sDynamicName, kind, st,
                                                               m_pCondition, m_columns.GetColumnSet());
            // Taken before the move, since the unique pointer no longer owns the trigger
            // afterwards.
            CReadEventTrigger* made = trigger.get();
            m_pTriggers[SlotOfKind(kind)] = std::move(trigger);
            sink->Register(made->GetEventName().c_str(), m_pConnection);
          }
          if (m_pCondition != nullptr) m_pCondition->OnWatch(m_pConnection, sink.get());
          st.clear();
          tr->Commit();
        }
        // The query joins the connection's watch list after the commit, so a renewal does not meet
        // a half-made watch.
        m_events.push_back(sink);
        m_pConnection->AddWatch(this);
        return 0;
      },
      [&]() {
        // What this transaction created vanishes with it; a repetition
        // draws a new name and registers the sink on its own attachment.
        for (auto& trigger : m_pTriggers)
          if (trigger) trigger->SetCreated(false);
        m_sDynamicName.Empty();
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
        sink->DropRegistrations();
      });
  if (result == 0) return 0;
  CLogEntry(2) << L"CRead::WatchEvent gave up";
  // The name stays, so the query does not try again.
  m_sDynamicName = drawn;
  return OVDB_E_FAIL;
}

// Committed triggers live in the database and can outlast the lost attachment, so each is looked
// up and only a missing one is created. The event registrations belong to the attachment and are
// renewed for all sinks, after the commit.
void CRead::RenewWatch() {
  if (m_events.empty() || m_pConnection == nullptr) return;
  IBPP::Transaction tr = m_pConnection->StartWriteTransaction();
  try {
    IBPP::Statement st = m_pConnection->CreateStatement(tr, L"CRead::RenewWatch");
    for (auto& trigger : m_pTriggers) {
      if (!trigger || !trigger->IsCreated()) continue;
      if (trigger->ExistsInDatabase(st)) continue;
      CLogEntry(3) << L"CRead::RenewWatch creates again " << trigger->GetTriggerName();
      trigger->CreateAgain(st, m_pConnection);
    }
    st.clear();
    tr->Commit();
  } catch (const IBPP::Exception&) {
    RollbackQuietly(tr);
    throw;
  }
  for (auto& sink : m_events) sink->RegisterAgain();
}

void CRead::NotifyRenewed() {
  // Works on a copy, so a handler that changes the query's sink list does not disturb the loop,
  // and the shared pointers keep the sinks alive meanwhile.
  const std::vector<std::shared_ptr<CDBEvent>> sinks = m_events;
  for (const auto& sink : sinks) sink->ibppEventHandler(nullptr, std::string(), 0);
}

// Leaves the connection's watch list first, so that an attachment renewed by the retry below does
// not restore the watch being ended.
void CRead::EndWatch() {
  if (m_pConnection != nullptr) m_pConnection->RemoveWatch(this);
  if (!m_sDynamicName.IsEmpty() && m_pConnection != nullptr) {
    CErrorStatus status;
    IBPP::Transaction tr;
    IBPP::Statement st;
    RunWithRetry(
        m_pConnection, status,
        [&]() -> HRESULT {
          if (m_sDynamicName.IsEmpty()) return 0;
          tr = m_pConnection->StartWriteTransaction();
          st = m_pConnection->CreateStatement(tr, L"CRead::~CRead");
          // The created flags and the name are reset after the commit further down. If the drop is
          // rolled back, they still stand and the repetition drops the same triggers again.
          for (auto& trigger : m_pTriggers)
            if (trigger) trigger->DropIfCreated(st);
          st.clear();
          tr->Commit();
          tr.clear();
          // Only a committed drop counts.
          for (auto& trigger : m_pTriggers)
            if (trigger) trigger->SetCreated(false);
          m_sDynamicName.Empty();
          return 0;
        },
        [&]() {
          st.clear();
          RollbackQuietly(tr);
          tr.clear();
        });
  }
  // The sinks take their registrations away.
  m_events.clear();
  // Each trigger object may hold a counted reference to the connection and releases it here,
  // before the destructor gives up the query's own.
  for (auto& trigger : m_pTriggers) trigger.reset();
}

}  // namespace ovdba
