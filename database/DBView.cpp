/*
 * Turns a query into a view in the database, then reads, counts and watches it for as long as the
 * object lives. A non-empty m_sViewName is the sign that the view exists, so Execute_intern
 * empties it again whenever a creation attempt fails. Execute and Count run under RunWithRetry,
 * whose cleanup gives up m_statement and m_transaction; WatchEvent_intern creates its triggers in
 * a write transaction of its own. The grouped class supplies other view, select and trigger texts,
 * while creation, retries and teardown stay in the base. The destructor drops the triggers before
 * the view.
 */
#include "database/DBView.h"

#include <cwchar>
#include <new>
#include <random>

#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DBEvent.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/detail/SqlLiteral.h"

namespace ovdba {

namespace {

// "unsuccessful metadata update": the view's name is taken.
constexpr int kNameTaken = 335544351;

// Posts when the new file's id can be found through the view, so a file outside the view's
// condition stays silent. It runs after the insert because the row has to be in the table before
// the view can show it. Position 8000 puts it behind triggers of the same table and phase that
// have lower positions.
const wchar_t kViewInsert[] =
    L"AFTER INSERT POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n\t\t\tFOR SELECT c_fileid FROM "
    L"<view> WHERE C_FileID=NEW.C_FileID INTO :TEMP\n\t\t\tDO POST_EVENT '<event>';\n\t\tEND;";
// Runs before the delete, while the view can still find the row by its old id; afterwards the
// SELECT would return nothing and no event would be posted.
const wchar_t kViewDelete[] =
    L"BEFORE DELETE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n\t\t\tFOR SELECT c_fileid FROM "
    L"<view> WHERE C_FileID=OLD.C_FileID INTO :TEMP\n\t\t\tDO POST_EVENT '<event>';\n\t\tEND;";
// Looks up the old id and then the new one, so either of them being in the view posts the event.
// If both match, the same event is posted twice.
const wchar_t kViewUpdate[] =
    L"BEFORE UPDATE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n\t\t\tFOR SELECT c_fileid FROM "
    L"<view> WHERE C_FileID=OLD.C_FileID INTO :TEMP\n\t\t\tDO POST_EVENT '<event>';\n\t\t\tFOR SELECT c_fileid FROM "
    L"<view> WHERE C_FileID=NEW.C_FileID INTO :TEMP\n\t\t\tDO POST_EVENT '<event>';\n\t\tEND;";

// A grouped view has no C_FileID column to look up, so each inserted row posts the event, whether
// or not it meets the view's condition.
const wchar_t kGroupedInsert[] =
    L"AFTER INSERT POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n\t\t\tPOST_EVENT '<event>';\n\t\tEND;";
const wchar_t kGroupedDelete[] =
    L"BEFORE DELETE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n\t\t\tPOST_EVENT '<event>';\n\t\tEND;";
// Nothing is posted for an update that changes the media time and the file
// flags while leaving album, artist and genre alone (the scanner's stamp of
// a file that did not move between groups); nulls count as equal.
const wchar_t kGroupedUpdate[] =
    L"BEFORE UPDATE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n"
    L"\t\t\tIF(\t\t(OLD.C_MEDIACREATIONTM IS DISTINCT FROM NEW.C_MEDIACREATIONTM)\n"
    L"\t\t\t\tAND (OLD.C_FileFlags IS DISTINCT FROM NEW.C_FileFlags)\n"
    L"\t\t\t\tAND (OLD.C_RefAlbumID IS NOT DISTINCT FROM NEW.C_RefAlbumID)\n"
    L"\t\t\t\tAND (OLD.C_RefArtistID IS NOT DISTINCT FROM NEW.C_RefArtistID)\n"
    L"\t\t\t\tAND (OLD.C_RefGenreID IS NOT DISTINCT FROM NEW.C_RefGenreID))\n"
    L"\t\t\tTHEN TEMP=1;\n\t\t\tELSE POST_EVENT '<event>';\n\t\tEND;";

// Ties a name column to its reference column. Asking for either one brings in both, see
// AddColumnOfInterest.
struct CGroupingPair {
  TInternColumnID name;
  TInternColumnID reference;
};
// In the order the columns of interest are added.
constexpr CGroupingPair kPairs[] = {
    {ovdbciAlbum, ovdbciRefAlbumID},           {ovdbciArtist, ovdbciRefArtistID},
    {ovdbciGenre, ovdbciRefGenreID},           {ovdbciDirectory, ovdbciRefDirectoryID},
    {ovdbciExtension, ovdbciRefExtensionID},   {ovdbciSPInstr, ovdbciRefSPInstrID},
    {ovdbciSPInstrGroup, ovdbciRefSPInstrGroupID}, {ovdbciSPStyle, ovdbciRefSPStyleID},
    {ovdbciSPStyleGroup, ovdbciRefSPStyleGroupID},
};
// In the order of the group columns.
constexpr struct {
  // The column tested against the columns of interest; a reference column alone does not switch
  // its group on.
  TInternColumnID name;
  // Goes unchanged into the view's column list, its SELECT and its GROUP BY. The year has no
  // reference column and groups by its own value.
  const wchar_t* group;
} kGroupColumns[] = {
    {ovdbciAlbum, L"C_RefAlbumID"},         {ovdbciArtist, L"C_RefArtistID"},
    {ovdbciGenre, L"C_RefGenreID"},         {ovdbciExtension, L"C_RefExtensionID"},
    {ovdbciDirectory, L"C_RefDirectoryID"}, {ovdbciSPInstr, L"C_RefSPInstrID"},
    {ovdbciSPInstrGroup, L"C_RefSPInstrGroupID"}, {ovdbciSPStyle, L"C_RefSPStyleID"},
    {ovdbciSPStyleGroup, L"C_RefSPStyleGroupID"}, {ovdbciYear, L"C_Year"},
};

// Scales a random 0..32767 to 0..9999: 16384 gives 16384 * 9999 / 32767 = 4999, and 32767 gives
// 9999. The product stays below 2^32, so the unsigned multiplication cannot wrap.
uint16_t FirstViewNumber() {
  std::random_device device;
  const unsigned r = device() % 32768u;
  return static_cast<uint16_t>(r * 9999u / 32767u);
}

// Index into m_pTriggers and createdNow. Anything but insert and update lands in slot 2, so pass a
// single kind and not a mask.
int SlotOfKind(int kind) { return kind == ovdbevtInsert ? 0 : kind == ovdbevtUpdate ? 1 : 2; }

}  // namespace

// ---- CViewEventTrigger ----------------------------------------------------------

CViewEventTrigger::CViewEventTrigger(CDBAccess* connection, const OvString& viewName, const wchar_t* kindText,
                                     const std::wstring& bodyTemplate, IBPP::Statement& statement) {
  const std::wstring view = static_cast<const wchar_t*>(viewName);
  std::wstring eventName = view + L"_" + kindText + L"_Event";
  std::wstring triggerName = view + L"_" + kindText + L"_Trigger";
  std::wstring body = FillTemplate(bodyTemplate, view, eventName);
  SetDefinition(std::move(triggerName), std::move(eventName), std::move(body));
  // The call receives no text, so the definition has to be set before it. The statement runs in
  // the caller's transaction, and the trigger becomes permanent with the caller's commit. An
  // exception here leaves the constructor, and no trigger object comes into being.
  CreateInDatabase(statement, connection);
  TakeConnection(connection);
}

std::wstring CViewEventTrigger::FillTemplate(const std::wstring& bodyTemplate, const std::wstring& viewName,
                                             const std::wstring& eventName) {
  std::wstring body = bodyTemplate;
  auto replaceAll = [&body](const std::wstring& placeholder, const std::wstring& value) {
    // The search goes on behind the inserted value, so a value that contains its own placeholder
    // is not expanded again and the loop ends.
    for (size_t at = body.find(placeholder); at != std::wstring::npos; at = body.find(placeholder, at + value.size()))
      body.replace(at, placeholder.size(), value);
  };
  replaceAll(L"<view>", viewName);
  replaceAll(L"<event>", eventName);
  return body;
}

// ---- CDBView --------------------------------------------------------------------

CDBView::CDBView(CDBAccess* connection, IOVDBCondition* condition)
    : CRead(connection, condition),
      m_nNextViewNumber(FirstViewNumber()),
      m_insertTemplate(kViewInsert),
      m_deleteTemplate(kViewDelete),
      m_updateTemplate(kViewUpdate) {}

// Each attempt uses a new write transaction. m_sViewName is emptied after the commit, which ends
// the loop; a failed attempt rolls back and leaves the name set for the next one.
CDBView::~CDBView() {
  // Done even if no view was ever created, so that the connection keeps no pointer to a destroyed
  // object.
  if (m_pConnection != nullptr) m_pConnection->RemoveWatch(this);
  if (m_sViewName.IsEmpty() || m_pConnection == nullptr) return;
  CErrorStatus status;
  for (int attempt = 0; attempt < OVDB_MAX_RETRIES && !m_sViewName.IsEmpty(); ++attempt) {
    // A cursor still open on the view would keep it in use and get in the way of the DROP.
    ReleaseQueryStatement();
    IBPP::Transaction tr;
    IBPP::Statement st;
    try {
      tr = m_pConnection->StartWriteTransaction();
      st = m_pConnection->CreateStatement(tr, L"CDBView::~CDBView");
      // Triggers go first: the base templates select from the view, and the server refuses to drop
      // a view that other objects depend on.
      for (auto& trigger : m_pTriggers)
        if (trigger) trigger->DropIfCreated(st);
      CSqlStream sql;
      sql << m_pszDropText << static_cast<const wchar_t*>(m_sViewName) << L";";
      ExecuteSql(st, sql);
      st.clear();
      tr->Commit();
      // Cleared after the commit and not before: if the transaction is rolled back the triggers
      // still exist, and the next attempt has to drop them again.
      for (auto& trigger : m_pTriggers)
        if (trigger) trigger->SetCreated(false);
      m_sViewName.Empty();
    } catch (const IBPP::Exception& e) {
      st.clear();
      RollbackQuietly(tr);
      m_pConnection->HandleException(e, status);
    }
  }
}

const std::wstring& CDBView::GetTemplate(int kind) const {
  return kind == ovdbevtInsert ? m_insertTemplate : kind == ovdbevtUpdate ? m_updateTemplate : m_deleteTemplate;
}

// The statement goes before the transaction it runs in. Both are empty afterwards, which makes
// Execute_intern create new ones.
void CDBView::ReleaseQueryStatement() {
  m_statement.clear();
  RollbackQuietly(m_transaction);
  m_transaction.clear();
}

std::wstring CDBView::ConditionText() {
  if (m_pCondition == nullptr) return std::wstring();
  CSqlStream sql;
  m_pCondition->WriteCondition(m_pConnection, sql, nullptr);
  return detail::InlineParameters(sql);
}

// Needs m_sViewName to be set. The columns in the view's head and those of the query are matched
// by position, so both lists must agree in number and order.
void CDBView::CreateViewStatement(CSqlStream& sql) {
  sql << L"CREATE VIEW " << static_cast<const wchar_t*>(m_sViewName) << L" (";
  m_columns.GetColumnString(sql);
  sql << L") AS ";
  CSqlStream select;
  CRead::GetStatement(select, ovdbstatNone, -1);
  sql << detail::InlineParameters(select);
}

void CDBView::GetSelectStatement(CSqlStream& sql) {
  sql << L"SELECT ";
  m_columns.GetColumnString(sql);
  sql << L" FROM " << static_cast<const wchar_t*>(m_sViewName);
}

void CDBView::Execute_intern(CErrorStatus& status) {
  if (m_pConnection == nullptr) ThrowEngineError(L"CDBView::Execute_intern", L"no connection", OVDB_E_FAIL);
  if (m_sViewName.IsEmpty()) {
    IBPP::Transaction tr = m_pConnection->StartWriteTransaction();
    IBPP::Statement st = m_pConnection->CreateStatement(tr, L"CDBView::Execute_intern");
    while (m_sViewName.IsEmpty()) {
      wchar_t name[32];
      // The number is used up even if the creation fails, so the next pass tries another name:
      // DYN_VIEW_0043 after DYN_VIEW_0042. Four digits are a minimum width; 10000 gives five.
      std::swprintf(name, sizeof name / sizeof name[0], L"DYN_VIEW_%04i", static_cast<int>(m_nNextViewNumber++));
      // Set before the attempt because CreateViewStatement writes the name into its text.
      m_sViewName = name;
      try {
        CSqlStream sql;
        CreateViewStatement(sql);
        if (IsLogged(4)) CLogEntry(4) << L"CDBView::Execute_intern: " << sql.Text();
        ExecuteSql(st, sql);
        // Inside the try block, so a name clash that shows up at the commit is handled too. The
        // restart gives the statement a running transaction again, which the commit after the loop
        // ends.
        tr->Commit();
        tr->Start();
      } catch (const IBPP::Exception& e) {
        m_sViewName.Empty();
        // A taken name is cured by the next number, as long as status allows another try. Other
        // errors leave for the caller's retry frame.
        if (e.EngineCode() != kNameTaken) throw;
        if (IsLogged(3)) CLogEntry(3) << L"m_pDBAccess->HandleException " << e;
        if (!status.MayRetry()) throw;
        RollbackQuietly(tr);
        tr->Start();
      }
    }
    st.clear();
    tr->Commit();
  }
  // The reading transaction starts after the view has been committed, so it can see the view. On a
  // repeated execution the old one is ended and started again.
  if (!m_transaction) {
    m_transaction = m_pConnection->StartReadNoWaitTransaction();
  } else {
    if (m_transaction->Started()) m_transaction->Commit();
    m_transaction->Start();
  }
  if (!m_statement) m_statement = m_pConnection->CreateStatement(m_transaction, L"CDBView::Execute_intern");
  CSqlStream sql;
  GetSelectStatement(sql);
  if (IsLogged(4)) CLogEntry(4) << L"CDBView::Execute_intern: " << sql.Text();
  // Takes back the end mark that an earlier reading or Count_intern has set.
  m_bAtEnd = false;
  ExecuteSql(m_statement, sql);
}

// Counts with the same statement that reads the rows, so a count in the middle of a reading loses
// the open cursor. A view that already exists must still have its transaction and statement.
DWORD CDBView::Count_intern(CErrorStatus& status) {
  if (m_sViewName.IsEmpty()) Execute_intern(status);
  if (!m_transaction || !m_statement) OVDB_THROW_OUT_OF_MEMORY(L"DBView.cpp");
  // A previous count has committed the transaction, so a second one finds it stopped.
  if (!m_transaction->Started()) m_transaction->Start();
  CSqlStream sql;
  sql << L"SELECT COUNT(*) FROM " << static_cast<const wchar_t*>(m_sViewName) << L";";
  ExecuteSql(m_statement, sql);
  if (!m_statement->Fetch()) ThrowEngineError(L"CDBView::Count_intern", L"no fetch!", OVDB_E_FAIL);
  int64_t value = 0;
  if (m_statement->Get(1, value)) ThrowEngineError(L"CDBView::Count_intern", L"get result failed!", OVDB_E_FAIL);
  // The cursor is spent: fetching needs a new execution.
  m_bAtEnd = true;
  m_transaction->Commit();
  return static_cast<DWORD>(value);
}

HRESULT CDBView::Execute(int /*unused*/) {
  CErrorStatus status;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        Execute_intern(status);
        return 0;
      },
      [&]() { ReleaseQueryStatement(); });
}

// count is assigned after Count_intern has returned, so a failure leaves the caller's value as it
// was.
HRESULT CDBView::Count(DWORD& count) {
  CErrorStatus status;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        count = Count_intern(status);
        return 0;
      },
      [&]() { ReleaseQueryStatement(); });
}

// kinds is a mask of event kinds. The view must exist first, since the triggers take their names
// from it. One sink may serve several kinds: insert and delete together use slots 0 and 2 and
// register the sink under two event names.
HRESULT CDBView::WatchEvent_intern(int kinds, std::shared_ptr<CDBEvent> sink) {
  if (m_sViewName.IsEmpty()) {
    const HRESULT result = Execute(-1);
    if (result != 0 || m_sViewName.IsEmpty()) {
      if (IsLogged(3)) CLogEntry(3) << L"CDBView::WatchEvent_intern - Create view first";
      return OVDB_E_FAIL;
    }
  }
  if (!sink) return OVDB_E_OUTOFMEMORY;
  IBPP::Transaction tr;
  IBPP::Statement st;
  // Marks the triggers made by this call, so that the cleanup leaves those of earlier watches
  // alone.
  bool createdNow[3] = {false, false, false};
  CErrorStatus status;
  // Under the engine's rule: a server that went away meanwhile is attached
  // again and the watch is made there.
  const HRESULT result = RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        tr = m_pConnection->StartWriteTransaction();
        st = m_pConnection->CreateStatement(tr, L"CDBView::WatchEvent_intern");
        m_events.push_back(sink);
        for (int kind : {ovdbevtInsert, ovdbevtUpdate, ovdbevtDelete}) {
          if ((kinds & kind) == 0) continue;
          auto& trigger = m_pTriggers[SlotOfKind(kind)];
          // A second watch of the same kind shares the trigger of the first.
          if (!trigger || !trigger->IsCreated()) {
            trigger = std::make_unique<CViewEventTrigger>(m_pConnection, m_sViewName,
                                                          CReadEventTrigger::KindText(kind), GetTemplate(kind), st);
            createdNow[SlotOfKind(kind)] = true;
          }
          sink->Register(trigger->GetEventName().c_str(), m_pConnection);
        }
        st.clear();
        tr->Commit();
        // After the commit, when the triggers are in the database for good.
        m_pConnection->AddWatch(this);
        if (m_pCondition != nullptr) m_pCondition->OnWatch(m_pConnection, sink.get());
        return 0;
      },
      [&]() {
        // The rollback takes the new triggers with it. With their flags cleared, the next attempt
        // creates them again instead of registering for events that nobody posts.
        for (int slot = 0; slot < 3; ++slot)
          if (createdNow[slot] && m_pTriggers[slot]) m_pTriggers[slot]->SetCreated(false);
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
        // The next attempt adds the sink and its registrations anew; without this they would pile
        // up.
        if (!m_events.empty() && m_events.back() == sink) m_events.pop_back();
        sink->DropRegistrations();
      });
  if (result == 0) return 0;
  if (IsLogged(2)) CLogEntry(2) << L"CDBView::WatchEvent_intern gave up";
  return OVDB_E_FAIL;
}

// ---- CEnhancedGroupedView ---------------------------------------------------------

CEnhancedGroupedView::CEnhancedGroupedView(CDBAccess* connection, IOVDBCondition* condition)
    : CDBView(connection, condition) {
  // Replaces the base templates, which search the view by C_FileID, a column the grouped view does
  // not have.
  m_insertTemplate = kGroupedInsert;
  m_deleteTemplate = kGroupedDelete;
  m_updateTemplate = kGroupedUpdate;
}

HRESULT CEnhancedGroupedView::Construct(CDBAccess* connection, IOVDBCondition* condition, IOVDBRead** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CEnhancedGroupedView* view = new (std::nothrow) CEnhancedGroupedView(connection, condition);
  if (view == nullptr) return OVDB_E_OUTOFMEMORY;
  view->AddRef();
  *out = view;
  return 0;
}

HRESULT IOVDBRead::ConstructEnhancedGroupedView(IOVDBCondition* condition, IOVDBRead** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  if (access == nullptr) return status.GetResult();
  return CEnhancedGroupedView::Construct(access, condition, out);
}

// GetGroupColumns tests the name columns, so a request for C_RefAlbumID alone would not group
// without the pairing. Pairs are added first, in the order of kPairs; the last call brings in the
// rest, such as the year.
HRESULT CEnhancedGroupedView::AddColumnOfInterest(const TOVDBColumnsOfInterest& columns, BOOL /*distinct*/) {
  for (const CGroupingPair& pair : kPairs) {
    if (!columns.test(static_cast<size_t>(pair.name)) && !columns.test(static_cast<size_t>(pair.reference))) continue;
    TOVDBColumnsOfInterest both;
    both.set(static_cast<size_t>(pair.name));
    both.set(static_cast<size_t>(pair.reference));
    if (pair.name == ovdbciDirectory) {
      both.set(ovdbciVolumeName);
      both.set(ovdbciLocation);
      both.set(ovdbciDrive);
    }
    CRead::AddColumnOfInterest(both, FALSE);
  }
  return CRead::AddColumnOfInterest(columns, FALSE);
}

void CEnhancedGroupedView::GetGroupColumns(std::wostream& out) {
  bool first = true;
  for (const auto& group : kGroupColumns) {
    if (!IsColumnOfInterest(group.name)) continue;
    WriteListSeparator(out, first);
    out << group.group;
  }
}

// Starting from the instrument or style table with a LEFT JOIN keeps entries that no file uses.
// Their C_RefDirectoryID is null, so COUNT adds nothing for them. If both groups are requested,
// the instruments win.
void CEnhancedGroupedView::GetFromClause(std::wostream& out) {
  if (IsColumnOfInterest(ovdbciSPInstrGroup))
    out << L" FROM T_SPInstr LEFT JOIN T_Files ON C_RefSPInstrID=C_SPInstrID ";
  else if (IsColumnOfInterest(ovdbciSPStyleGroup))
    out << L" FROM T_SPStyle LEFT JOIN T_Files ON C_RefSPStyleID=C_SPStyleID ";
  else
    out << L" FROM T_Files ";
}

// The choice of the source table must mirror GetFromClause. Its join text is entered as already
// written, so that the table is not joined a second time.
void CEnhancedGroupedView::GetJoins(std::wostream& out) {
  TJoinTextSet written;
  const CColumnsAndTables& registry = m_columns.GetRegistry();
  // The source itself starts from these tables: their columns are in the view.
  const CTable* source = nullptr;
  if (IsColumnOfInterest(ovdbciSPInstrGroup))
    source = registry.FindTable(L"T_SPInstr");
  else if (IsColumnOfInterest(ovdbciSPStyleGroup))
    source = registry.FindTable(L"T_SPStyle");
  if (source != nullptr && source->GetJoinText() != nullptr) written.insert(source->GetJoinText());
  m_columns.GetJoinString(out, written);
}

// The group columns appear in the view's head and in the SELECT in the same order, as they are
// matched by position. Without any, the separator is empty too and no stray comma remains.
void CEnhancedGroupedView::CreateViewStatement(CSqlStream& sql) {
  std::wostringstream groups;
  GetGroupColumns(groups);
  const std::wstring groupColumns = groups.str();
  const wchar_t* separator = groupColumns.empty() ? L"" : L",";
  sql << L"CREATE VIEW " << static_cast<const wchar_t*>(m_sViewName) << L" (C_Count,C_Creationtime,C_LastWriteTime,"
      << L"C_Filesize" << separator << groupColumns << L") AS SELECT "
      << L"COUNT(C_RefDirectoryID),MAX(C_CREATIONTIME),MAX(C_LASTWRITETIME),SUM(C_Filesize)" << separator
      << groupColumns;
  GetFromClause(sql);
  if (m_pCondition != nullptr) sql << L" WHERE " << ConditionText();
  // Without group columns the view is the one row of the totals.
  if (!groupColumns.empty()) sql << L" GROUP BY " << groupColumns;
}

void CEnhancedGroupedView::GetSelectStatement(CSqlStream& sql) {
  CDBView::GetSelectStatement(sql);
  GetJoins(sql);
  if (IsLogged(4)) CLogEntry(4) << L"CFolderView::GetSelectStatement " << sql.Text();
}

}  // namespace ovdba
