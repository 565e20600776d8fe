/*
 * Describes the dynamic playlists as library queries and runs them. Each list supplies its own
 * condition, sort keys and row limit; GetCondition joins the condition with the common ones, and
 * OpenQuery binds the result to a connection. The rows object it returns sends the statement only
 * on Execute and then steps row by row. Queries and the favourites drop get their connection from
 * TakeConnection, which prefers the installed one over the calling thread's. Database exceptions
 * are caught where conditions, rows and favourites are handled and become false or a skipped file.
 */
#include "navigation/navigator/DynamicPlaylists.h"

#include <iterator>
#include <memory>
#include <mutex>
#include <new>

#include "database/ColumnIds.h"
#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "media/FileInfo.h"
#include "media/LibraryRowRecord.h"
#include "media/detail/OrvelFM.h"
#include "navigation/navigator/NavigationPanes.h"
#include "platform/mfc/String.h"
#include "platform/win32/resources/StringTable.h"
#include "views/lists/LibraryFavourites.h"

using namespace ovdba;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {kTextFavouriteSongs, L"Lieblingstitel"},
    {kTextLastPlayedSongs, L"Zuletzt gespielte Titel"},
    {kTextLastAddedSongs, L"Zuletzt hinzugef\u00fcgte Titel"},
    {kTextMostPlayedSongs, L"Am meisten gespielte Titel"},
    {kTextLastDownloadedSongs, L"Zuletzt heruntergeladene Titel"},
    {kTextBestRatedSongs, L"Am besten bewertet"},
};

void RegisterStrings() {
  static std::once_flag once;
  // Each filter's constructor comes through here; call_once keeps it to one registration, even
  // with several threads.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// The file flags of rows the library views leave out (hidden, removed).
constexpr int kHiddenFileFlags = 3;
// Location kind 3: fixed, removable, CD and network volumes; folder type
// mask 2: folders whose type has no bit but 2.
constexpr int kLocationKind = 3;
constexpr int kDirectoryTypeMask = 2;
constexpr int kAudioMediatype = 1;

std::mutex g_connectionLock;
CDBAccess* g_connection = nullptr;  // counted

// The result carries one reference that the caller has to release, or is null when there is no
// connection now.
CDBAccess* TakeConnection() {
  {
    std::lock_guard<std::mutex> hold(g_connectionLock);
    if (g_connection != nullptr) {
      // Counted while the lock is held; otherwise SetConnection could release the last reference
      // between the read and the AddRef.
      g_connection->AddRef();
      return g_connection;
    }
  }
  // Asked from the GUI thread (a window's timer among others): before the
  // application has opened the library, a log-in here races its start-up
  // thread's and, failing, runs the connection's recovery (server restarts
  // and their waits) on the GUI thread.
  if (!LibraryIsOpen()) return nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, false) || !map) return nullptr;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  // Gives this path the same result as the installed connection: one reference for the caller.
  if (access != nullptr) access->AddRef();
  return access;
}

// Hands the new condition out with one reference.
template <class T>
bool Hand(T* condition, IOVDBCondition** out) {
  *out = nullptr;
  // Null is accepted so that a failed nothrow new can be passed straight in and comes out as
  // false.
  if (condition == nullptr) return false;
  condition->AddRef();
  *out = condition;
  return true;
}

// Number conditions are made here rather than through the factories, which
// take the calling thread's connection from the access map; number columns
// need no collation. The setter raises the engine's exception for a
// refused column.
bool NumberColumn(int column, LONG value, TComparator comparator, IOVDBCondition** out) {
  *out = nullptr;
  auto* condition = new (std::nothrow) CColumnCnd();
  if (condition == nullptr) return false;
  // Holds the condition while it is set up, so that a throwing Set does not leak it. Hand adds the
  // caller's own reference, which outlasts this one.
  TOVDBPtr<CColumnCnd> hold(condition);
  try {
    condition->Set(column, &value, comparator);
  } catch (...) {
    return false;
  }
  return Hand(condition, out);
}

// A query whose statement carries the row limit (the read object's own
// execution asks for none).
class CLimitedRead : public CRead {
 public:
  CLimitedRead(CDBAccess* connection, IOVDBCondition* condition, int limit)
      : CRead(connection, condition), m_limit(limit) {}
  CSqlStream& GetStatement(CSqlStream& sql, int kind, int rowLimit) override {
    // Replaces only the -1 of a call that asks for no limit. With m_limit 150, -1 becomes 150
    // while an explicit 20 stays 20; with m_limit 0, -1 stays -1.
    return CRead::GetStatement(sql, kind, rowLimit == -1 && m_limit > 0 ? m_limit : rowLimit);
  }

 private:
  int m_limit;
};

const wchar_t* Text(const CString& text) { return static_cast<const wchar_t*>(text); }

// The record's columns and the change time the refresh compares.
TOVDBColumnsOfInterest RecordColumns() {
  TOVDBColumnsOfInterest columns = LibraryRowRecordColumns();
  columns.set(static_cast<size_t>(ovdbciLastDBWriteTime));
  return columns;
}

// One query with at most one current row. The getters answer for the row of the last successful
// NextRow and return false before the first row and after the end. Execute can be called again and
// starts over.
class CDynamicRows : public IDynamicPlaylistRows {
 public:
  CDynamicRows(CDBAccess* connection, IOVDBCondition* condition, std::vector<CDynamicListboxFilter::SortKey> keys)
      : m_connection(connection), m_condition(condition), m_keys(std::move(keys)) {}

  bool Execute(int maxRows) override {
    // The old row is let go before the read that produced it.
    m_row.Clear();
    m_read.Clear();
    if (!m_connection || !m_condition) return false;
    try {
      auto* read = new (std::nothrow) CLimitedRead(m_connection.Get(), m_condition.Get(), maxRows);
      if (read == nullptr) return false;
      m_read = TOVDBPtr<CRead>(read);
      if (m_read->AddColumnOfInterest(RecordColumns(), FALSE) < 0) return false;
      // Keys are added in the vector's order, so the first one sorts and the later ones only break
      // ties.
      for (const auto& key : m_keys)
        if (m_read->AddSortOrder(key.column, key.descending ? TRUE : FALSE) < 0) return false;
      return m_read->Execute(0) >= 0;
    } catch (...) {
      m_read.Clear();
      return false;
    }
  }
  bool NextRow() override {
    m_row.Clear();
    if (!m_read) return false;
    try {
      IOVDBDataSet* row = nullptr;
      // Any result but 0 ends the rows, so the caller cannot tell the end of the data from a
      // failed fetch.
      if (m_read->Fetch(&row) != 0 || row == nullptr) return false;
      // Attach takes over the reference that came from Fetch without adding another.
      m_row.Attach(row);
      return true;
    } catch (...) {
      return false;
    }
  }
  bool GetFileID(int& id) override { return m_row && m_row->GetFileID(id) == 0; }
  bool GetChangeTime(SYSTEMTIME& time) override { return m_row && m_row->GetLastDBWriteTime(time) == 0; }
  bool FillFileInfo(CFileInfo& record) override {
    return m_row && FillFileInfoFromLibraryRow(*m_row, record, kHiddenFileFlags);
  }

 private:
  // Members are destroyed in reverse order: row, read, keys, condition, connection. Keep the
  // connection declared first so that it outlives what was read through it.
  TOVDBPtr<CDBAccess> m_connection;
  TOVDBPtr<IOVDBCondition> m_condition;
  std::vector<CDynamicListboxFilter::SortKey> m_keys;
  TOVDBPtr<CRead> m_read;
  TOVDBPtr<IOVDBDataSet> m_row;
};

}  // namespace

void CDynamicListboxFilter::SetConnection(CDBAccess* connection) {
  // The new connection is counted before the old one is released, so installing the same one again
  // cannot drop its count to zero in between.
  if (connection != nullptr) connection->AddRef();
  CDBAccess* old = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_connectionLock);
    old = g_connection;
    g_connection = connection;
  }
  // Released outside the lock, since a last release may run clean-up that should not hold up
  // TakeConnection on other threads.
  if (old != nullptr) old->Release();
}

bool CDynamicListboxFilter::IsLibraryConnected() {
  // Only a probe: the reference is given back at once, and a later query takes a connection afresh
  // and may find none.
  CDBAccess* connection = TakeConnection();
  if (connection == nullptr) return false;
  connection->Release();
  return true;
}

CDynamicListboxFilter::CDynamicListboxFilter(UINT textId, int maxCount, const wchar_t* iconKey)
    : m_textId(textId), m_maxCount(maxCount), m_iconKey(iconKey) {
  // Has to come before LoadString, which looks the list's name up by its text id.
  RegisterStrings();
  CString name;
  name.LoadString(textId);
  m_name = OvOSAL::OvString(Text(name));
}

bool CDynamicListboxFilter::GetCondition(IOVDBCondition** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  TOVDBPtr<IOVDBCondition> own;
  {
    IOVDBCondition* raw = nullptr;
    // A list without a condition of its own returns true with null; only false stops here.
    if (!GetListCondition(&raw)) return false;
    own.Attach(raw);
  }
  // Each part goes into a counted pointer and is checked before it is used. An early return
  // therefore frees what was built so far and leaves *out null.
  auto* location = new (std::nothrow) CLocationCnd(kDirectoryTypeMask, kLocationKind);
  TOVDBPtr<IOVDBCondition> where(location);
  auto* visible = new (std::nothrow) CVisibilityCnd(kHiddenFileFlags, TRUE, 0);
  TOVDBPtr<IOVDBCondition> shown(visible);
  if (!where || !shown) return false;
  TOVDBPtr<IOVDBCondition> placed(new (std::nothrow) CCombinedCondition(where.Get(), shown.Get(), ovdbopAnd));
  TOVDBPtr<IOVDBCondition> audio(new (std::nothrow) CMediatypeCondition(kAudioMediatype));
  if (!placed || !audio) return false;
  TOVDBPtr<IOVDBCondition> common(new (std::nothrow) CCombinedCondition(placed.Get(), audio.Get(), ovdbopAnd));
  if (!common) return false;
  // Without an own condition the common part goes out alone, as for the last added titles.
  // Otherwise the result is ((location and visibility) and media type) and own.
  if (!own) return Hand(common.Get(), out);
  TOVDBPtr<IOVDBCondition> all(new (std::nothrow) CCombinedCondition(common.Get(), own.Get(), ovdbopAnd));
  return all && Hand(all.Get(), out);
}

IDynamicPlaylistRows* CDynamicListboxFilter::OpenQuery() {
  IOVDBCondition* raw = nullptr;
  if (!GetCondition(&raw)) return nullptr;
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  TOVDBPtr<CDBAccess> connection;
  // Attach adopts the reference TakeConnection handed out, so no Release is needed on the ways
  // out.
  connection.Attach(TakeConnection());
  if (!connection) return nullptr;
  // The caller owns the rows object. It gets its own copy of the sort keys, so keys added to the
  // filter later do not change a query already opened.
  return new (std::nothrow) CDynamicRows(connection.Get(), condition.Get(), m_sortKeys);
}

// ---- the five lists ----------------------------------------------------------------------------

CFavouriteSongs::CFavouriteSongs() : CDynamicListboxFilter(kTextFavouriteSongs, 10000000, L"FavouriteSongs") {
  // Rating comes first; the usage counter only orders titles with the same rating.
  AddSortKey(ovdbciUserRating, true);
  AddSortKey(ovdbciUsageCounter, true);
}
bool CFavouriteSongs::GetListCondition(IOVDBCondition** out) {
  // Favourites whose entry lacks flag 8.
  return Hand(new (std::nothrow) CFavouriteSongsCondition(TRUE), out);
}

CLastPlayedSongs::CLastPlayedSongs() : CDynamicListboxFilter(kTextLastPlayedSongs, 150, nullptr) {
  AddSortKey(ovdbciLastUseTm, true);
}
bool CLastPlayedSongs::GetListCondition(IOVDBCondition** out) {
  // Leaves out titles with a usage counter of 0. With 40 played titles the list has at most 40
  // rows and is not filled up to 150 with unplayed ones.
  return NumberColumn(ovdbciUsageCounter, 1, ovdbcmpGreaterEqual, out);
}

CLastAddedSongs::CLastAddedSongs() : CDynamicListboxFilter(kTextLastAddedSongs, 150, nullptr) {
  AddSortKey(ovdbciDBInsertTm, true);
}
bool CLastAddedSongs::GetListCondition(IOVDBCondition** out) {
  *out = nullptr;
  // True with a null condition means no restriction; false would make GetCondition fail and the
  // list could not be opened.
  return true;
}

CMostPlayedSongs::CMostPlayedSongs() : CDynamicListboxFilter(kTextMostPlayedSongs, 150, nullptr) {
  // The reverse of the favourites' order: two titles with a counter of 12 are put in order by
  // their rating.
  AddSortKey(ovdbciUsageCounter, true);
  AddSortKey(ovdbciUserRating, true);
}
bool CMostPlayedSongs::GetListCondition(IOVDBCondition** out) {
  return NumberColumn(ovdbciUsageCounter, 1, ovdbcmpGreaterEqual, out);
}

CLastDownloadedSongs::CLastDownloadedSongs() : CDynamicListboxFilter(kTextLastDownloadedSongs, 150, nullptr) {
  // Sorts by the time of entry into the library, as the last added titles do; only the condition
  // on the source type sets this list apart.
  AddSortKey(ovdbciDBInsertTm, true);
}
bool CLastDownloadedSongs::GetListCondition(IOVDBCondition** out) {
  // Rows whose source description has source type 1.
  return NumberColumn(ovdbciSourceType, 1, ovdbcmpEqual, out);
}

namespace {

// The library file id of a path (compared as the file system compares);
// 0 for none. With `favourite` the file must have an entry in the
// favourites.
int LibraryFileId(CDBAccess* connection, const std::wstring& path, bool favourite) {
  auto* byPath = new (std::nothrow) CPathCnd();
  TOVDBPtr<IOVDBCondition> condition(byPath);
  if (byPath == nullptr) return 0;
  OvOSAL::OvString collation(L" ");
  collation += CColumnsAndTables::CollationClause(1);
  if (!byPath->Set(path.c_str(), ovdbcmpEqual, collation)) return 0;
  if (favourite) {
    TOVDBPtr<IOVDBCondition> marked(new (std::nothrow) CFavouriteSongsCondition(FALSE));
    if (!marked) return 0;
    // The right side is built while condition still holds the path part; only then does the
    // assignment replace it.
    condition = TOVDBPtr<IOVDBCondition>(new (std::nothrow) CCombinedCondition(condition.Get(), marked.Get(), ovdbopAnd));
    if (!condition) return 0;
  }
  TOVDBPtr<CRead> read(new (std::nothrow) CRead(connection, condition.Get()));
  if (!read) return 0;
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return 0;
  IOVDBDataSet* raw = nullptr;
  if (read->Fetch(&raw) != 0 || raw == nullptr) return 0;
  TOVDBPtr<IOVDBDataSet> row;
  row.Attach(raw);
  int id = 0;
  // Only the first row is read. A failed query, no row and a row without an id all give 0, so
  // callers test for 0 alone.
  return row->GetFileID(id) == 0 ? id : 0;
}

}  // namespace

int MakeLibraryFavourites(const std::vector<std::wstring>& paths) {
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(TakeConnection());
  if (!connection) return 0;
  int made = 0;
  for (const std::wstring& path : paths) {
    // The try stands inside the loop so that a file that throws does not keep the ones after it
    // from being handled.
    try {
      const int id = LibraryFileId(connection.Get(), path, false);
      // The first query finds the file, the second asks for the same path among the favourites. Of
      // three paths, one unknown (0), one already a favourite and one new, only the last goes on,
      // and the result is 1 if it is stored.
      if (id <= 0 || LibraryFileId(connection.Get(), path, true) != 0) continue;
      CFileInfo record;
      record.SetPathText(path.c_str());
      record.SetFileID(id);
      if (views_lists::StoreFavouriteInLibrary(connection.Get(), record, true)) ++made;
    } catch (...) {
      // A file the library cannot answer for stays as it is.
    }
  }
  return made;
}

std::vector<CDynamicListboxFilter*> CreateDynamicFilters() {
  std::vector<CDynamicListboxFilter*> filters = {new CFavouriteSongs, new CLastPlayedSongs, new CLastAddedSongs,
                                                 new CMostPlayedSongs, new CLastDownloadedSongs};
  // A filter starts with a count of 0. Without this reference the first node to take and release
  // it would bring the count from 1 back to 0 and delete it while the list still points to it.
  for (CDynamicListboxFilter* filter : filters) filter->AddRef();
  return filters;
}

int GetDynamicOrderIndex(UINT textId) {
  switch (textId) {
    case kTextFavouriteSongs:
    case kTextBestRatedSongs:
      return 0;
    case kTextLastPlayedSongs:
      return 1;
    case kTextLastAddedSongs:
      return 2;
    case kTextMostPlayedSongs:
      return 3;
    case kTextLastDownloadedSongs:
      return 4;
    case 64698:
      return 5;
    case 64701:
      return 6;
    // An id without a place gives -1, which the node's constructor passes on as its order index
    // unchanged.
    default:
      return -1;
  }
}
