/*
 * Reads, re-flags, deletes and inserts rows of T_FavouriteSongs. The getters go through the
 * inherited GetValue, so they follow the data set's current row, while SetFlags and RemoveEntry
 * address the row by the identifier that CreateForRow read when the entry was made. Both the
 * changes and the inserts build their statement once and hand it to RunWithRetry, which gets one
 * callback that runs a whole write transaction and one that clears up after it. Inserting needs no
 * entry object, only a connection.
 */
#include "database/FavouriteSongEntry.h"

#include <cwchar>
#include <new>

#include "database/ColumnIds.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"

namespace ovdba {

// ---- CFavouriteSongEntry --------------------------------------------------------

CFavouriteSongEntry::CFavouriteSongEntry(CDataSet_Base* owner, int favouriteId)
    : CDataSet_Base(owner), m_nFavouriteID(favouriteId) {}

HRESULT CFavouriteSongEntry::CreateForRow(CDataSet_Base* owner, IOVDBFavouriteSongEntry** entry) {
  if (entry == nullptr) return OVDB_E_INVALIDARG;
  *entry = nullptr;
  // The result pointer is already null here, so every failure from this point on leaves the caller
  // with null rather than a stale pointer.
  if (owner == nullptr) return OVDB_E_INVALIDARG;
  int32_t favourite = 0;
  // The identifier is fixed now because SetFlags and RemoveEntry use it later, whichever row the
  // owner has moved to by then.
  const HRESULT r = owner->GetValue(ovdbciFavouriteID, favourite);
  if (r != 0) return r;
  CFavouriteSongEntry* created = new (std::nothrow) CFavouriteSongEntry(owner, favourite);
  if (created == nullptr) return OVDB_E_OUTOFMEMORY;
  owner->SetCurrentChild(created);
  // A detached owner reads by file identifier; so does its entry.
  if (owner->HasFileID()) created->SetFileID(owner->GetFileIDValue());
  created->AddRefBase();
  *entry = created;
  return 0;
}

// Reads into a local first, so the caller's variable keeps its old value when the column cannot be
// read.
HRESULT CFavouriteSongEntry::GetFileID(int& fileId) {
  int32_t value = 0;
  const HRESULT r = GetValue(ovdbciFileID, value);
  if (r == 0) fileId = value;
  return r;
}

HRESULT CFavouriteSongEntry::GetGlobalZerezAV(LONGLONG& id) {
  int64_t value = 0;
  const HRESULT r = GetValue(ovdbciGlobalZerezAV, value);
  if (r == 0) id = value;
  return r;
}

HRESULT CFavouriteSongEntry::GetGlobalZerezAVText(CString& id) {
  int64_t value = 0;
  const HRESULT r = GetValue(ovdbciGlobalZerezAV, value);
  if (r != 0) return r;
  wchar_t buffer[32];
  // The longest 64-bit value, -9223372036854775808, takes 20 characters and a terminator, so 32
  // are enough.
  std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%lld", static_cast<long long>(value));
  id = buffer;
  return 0;
}

HRESULT CFavouriteSongEntry::GetArtist(CString& artist) { return GetValue(ovdbciFaveArtist, artist); }

HRESULT CFavouriteSongEntry::GetTitle(CString& title) { return GetValue(ovdbciFaveRefTitle, title); }

HRESULT CFavouriteSongEntry::GetSetTime(SYSTEMTIME& time) {
  IBPP::Timestamp stamp;
  const HRESULT r = GetValue(ovdbciFaveSetTime, stamp);
  if (r == 0) TimestampToLocalTime(stamp, time);
  return r;
}

HRESULT CFavouriteSongEntry::GetFlags(DWORD& flags) { return GetValue(ovdbciFaveFlags, flags); }

HRESULT CFavouriteSongEntry::Reserved(int /*argument*/) { return OVDB_E_NOTIMPL; }

// Shared by SetFlags and RemoveEntry. The transaction and statement live outside the callbacks
// because the second one must reach whatever the first left open.
HRESULT CFavouriteSongEntry::RunStatement(const wchar_t* logName, const CSqlStream& sql) {
  CDBAccess* connection = GetConnection();
  if (connection == nullptr) return OVDB_E_FAIL;
  if (IsLogged(4)) CLogEntry(4) << logName << sql.Text() << L" [" << sql.Params().Describe() << L"]";
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      connection, status,
      [&]() -> HRESULT {
        tr = connection->StartWriteTransaction();
        st = connection->CreateStatement(tr, L"CFavouriteSongEntry");
        ExecuteSql(st, sql);
        // The statement is let go before its transaction ends; the clean-up callback keeps the
        // same order.
        st.clear();
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
}

// Replaces the whole flags word, so a caller changing one bit must read the others first. The cast
// keeps the bit pattern: 0x80000000 is bound as -2147483648.
HRESULT CFavouriteSongEntry::SetFlags(DWORD flags) {
  CSqlStream sql;
  sql << L"UPDATE T_FavouriteSongs SET C_FaveFlags=";
  WriteSqlParam(sql, static_cast<int32_t>(flags));
  sql << L" WHERE C_FavouriteID=";
  WriteSqlParam(sql, m_nFavouriteID);
  sql << L";";
  return RunStatement(L"CFavouriteSongEntry::SetFlags:", sql);
}

// Only the table row goes. This object lives on until its references are released.
HRESULT CFavouriteSongEntry::RemoveEntry() {
  CSqlStream sql;
  sql << L"DELETE FROM T_FavouriteSongs WHERE C_FavouriteID=";
  WriteSqlParam(sql, m_nFavouriteID);
  sql << L";";
  return RunStatement(L"CFavouriteSongEntry::RemoveEntry:", sql);
}

// ---- adding -----------------------------------------------------------------------

void WriteAddFavouriteStatement(CSqlStream& sql, const int* fileId, const LONGLONG* globalZerezAV, const wchar_t* url,
                                const wchar_t* artist, const wchar_t* title, DWORD flags) {
  // The column list and the value list test the same pointers in the same order, and a new column
  // must be added to both at the same place. With only url and title given, the columns are
  // identifier, flags, time, URL and title, and the bound values are flags, url, title. Presence
  // is decided by the pointer alone, so a pointer to 0 still writes its column.
  sql << L"INSERT INTO T_FavouriteSongs(C_FavouriteID,C_FaveFlags,C_FaveSetTime";
  if (fileId) sql << L",C_FaveRefFileID";
  if (globalZerezAV) sql << L",C_FaveGlobalZerezAV";
  if (url) sql << L",C_FaveURL";
  if (artist) sql << L",C_FaveRefArtistID";
  if (title) sql << L",C_FaveRefTitle";
  // The generator works outside transactions, so an insert that is rolled back and repeated leaves
  // a gap in the identifiers.
  sql << L") VALUES( (SELECT GEN_ID( G_FavouriteID, 1) FROM RDB$DATABASE),";
  WriteSqlParam(sql, static_cast<int32_t>(flags));
  sql << L",getExactTimestampUTC()";
  if (fileId) {
    sql << L",";
    WriteSqlParam(sql, static_cast<int32_t>(*fileId));
  }
  if (globalZerezAV) {
    sql << L",";
    WriteSqlParam(sql, static_cast<int64_t>(*globalZerezAV));
  }
  if (url) {
    sql << L",";
    WriteSqlParam(sql, url);
  }
  if (artist) {
    // The artist's row, created when it is new.
    sql << L",(SELECT RESULT FROM SP_GET_ARTISTID(";
    WriteSqlParam(sql, artist);
    sql << L"))";
  }
  if (title) {
    sql << L",";
    WriteSqlParam(sql, title);
  }
  sql << L")";
}

HRESULT AddFavouriteSongEntry(CDBAccess& connection, const int* fileId, const LONGLONG* globalZerezAV,
                              const wchar_t* url, const wchar_t* artist, const wchar_t* title, DWORD flags) {
  CSqlStream sql;
  WriteAddFavouriteStatement(sql, fileId, globalZerezAV, url, artist, title, flags);
  if (IsLogged(4)) CLogEntry(4) << L"AddFavouriteSongEntry : " << sql.Text() << L" [" << sql.Params().Describe() << L"]";
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      &connection, status,
      [&]() -> HRESULT {
        tr = connection.StartWriteTransaction();
        st = connection.CreateStatement(tr, L"AddFavouriteSongEntry");
        ExecuteSql(st, sql);
        st.clear();
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
}

HRESULT AddFavouriteSongEntry(const int* fileId, const LONGLONG* globalZerezAV, const wchar_t* url,
                              const wchar_t* artist, const wchar_t* title, DWORD flags) {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  CDBAccess* connection = map->GetDBAccessPtr(status);
  if (connection == nullptr) return status.GetResult();
  return AddFavouriteSongEntry(*connection, fileId, globalZerezAV, url, artist, title, flags);
}

}  // namespace ovdba
