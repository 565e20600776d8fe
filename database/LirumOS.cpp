/*
 * Stores which media files a login has entries for, with their upload id, times and flags, in
 * T_LirumOS, and the login's own row in T_LirumOSLogin. Three functions hung into the engine's
 * slots take the calling thread's connection from the access map and hand out counted login, entry
 * or iterator objects. The iterator builds the SELECT and turns its rows into entries, which keep
 * copies of the key columns. Setters write to the database first and change those copies after
 * success. Single statements run in short transactions of their own, with the statement released
 * before its transaction ends.
 */
#include "database/LirumOS.h"
#include "database/detail/EngineSlots.h"

#include <new>

#include "database/ColumnIds.h"
#include "database/ColumnsAndTables.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "platform/win32/system/Time.h"

namespace ovdba {

namespace {

const wchar_t kSource[] = L"Source\\LirumOS";

// The single statements of this file run in read-write (or read-only),
// snapshot transactions that wait on locks.
IBPP::Transaction StartWaitTransaction(CDBAccess& access, IBPP::TAM mode) {
  IBPP::Transaction tr = IBPP::TransactionFactory(access.GetDatabase(), mode, IBPP::ilConcurrency, IBPP::lrWait);
  if (!tr) OVDB_THROW_OUT_OF_MEMORY(kSource);
  tr->Start();
  return tr;
}

// The level is tested first so that the parameter description is not built when tracing is off.
void Trace(const wchar_t* prefix, const CSqlStream& sql) {
  if (IsLogged(4)) CLogEntry(4) << prefix << sql.Text() << L" [" << sql.Params().Describe() << L"]";
}

// Runs the work on the calling thread's connection of the map: a database
// error goes to the connection's rule, which may ask for a repetition.
HRESULT OnThreadConnection(CDBAccessMap* map, const std::function<HRESULT(CDBAccess&)>& work,
                           const std::function<void()>& release) {
  if (!map) return OVDB_E_FAIL;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  // Without a connection neither the work nor the release function runs; the status filled by the
  // map supplies the result.
  if (!access) return status.GetResult();
  return RunWithRetry(access, status, [&]() { return work(*access); }, release);
}

HRESULT GetLoginOnMap(CDBAccessMap& map, IOVDBLirumOSLogin** out, const wchar_t* userName, LONGLONG number) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CLirumOSLogin::GetLirumOSLogin(map, *access, out, userName, number);
}

// Looks the entry up, inserts it when the lookup fails and create is nonzero, then looks it up
// again so that the caller gets an object filled from the stored row.
HRESULT CreateEntryOnMap(CDBAccessMap& map, IOVDBLirumOSEntry** out, IOVDBLirumOSLogin* login, int fileId, int create,
                         const TOVDBColumnsOfInterest& columns) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CLirumOSLogin* own = AsLirumOSLogin(login);
  if (!own) return OVDB_E_INVALIDARG;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  // The int argument selects the constructor for one file. The holder gives the iterator back on
  // every return path below.
  TOVDBPtr<CLirumOSIterator> iterator(new (std::nothrow) CLirumOSIterator(access, own, fileId));
  if (!iterator) return OVDB_E_OUTOFMEMORY;
  HRESULT r = iterator->CRead::AddColumnOfInterest(columns, FALSE);
  if (r != 0) return r;
  // Used twice: before the insertion and, with the same iterator and columns, after it.
  auto first = [&]() -> HRESULT {
    HRESULT e = iterator->Execute(-1);
    if (e != 0) return e;
    return iterator->Next(out);
  };
  const HRESULT found = first();
  if (found == 0) return 0;
  // Without create, an absent row is reported as OVDB_E_LIRUMOS, while other errors pass through
  // unchanged.
  if (!create) return found == OVDB_E_NO_MORE_ROWS ? OVDB_E_LIRUMOS : found;
  // Declared outside the work so that the release function can reach a transaction left open by a
  // failed attempt.
  IBPP::Transaction tr;
  IBPP::Statement st;
  CErrorStatus insertStatus;
  r = RunWithRetry(
      access, insertStatus,
      [&]() -> HRESULT {
        tr = StartWaitTransaction(*access, IBPP::amWrite);
        st = access->CreateStatement(tr, kSource);
        // The stream is built inside the work, so a repetition starts with an empty text and no
        // parameters left over from the attempt before.
        CSqlStream sql;
        sql << L"INSERT INTO T_LirumOS (C_RefLirumOSFileID,C_RefLoginID) VALUES (";
        WriteSqlParam(sql, static_cast<int32_t>(fileId));
        sql << L",";
        WriteSqlParam(sql, static_cast<int32_t>(own->GetLoginID()));
        sql << L");";
        Trace(L"CreateLirumOSEntry: ", sql);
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
  if (r != 0) return r;
  r = first();
  // A result of 8 instead of 0 tells the caller that this call inserted the entry; a plain test
  // for 0 would take it for a failure.
  return r == 0 ? 8 : r;
}

HRESULT CreateIteratorOnMap(CDBAccessMap& map, IOVDBLirumOSIterator** out, IOVDBLirumOSLogin* login,
                            int pendingOnly, const TOVDBColumnsOfInterest& columns) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CLirumOSLogin* own = AsLirumOSLogin(login);
  if (!own) return OVDB_E_INVALIDARG;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  // The comparison yields a bool and so selects the list constructor. Passing pendingOnly itself,
  // an int, would select the constructor for one file and read the value as a file id.
  CLirumOSIterator* iterator = new (std::nothrow) CLirumOSIterator(access, own, pendingOnly != 0);
  if (!iterator) return OVDB_E_OUTOFMEMORY;
  // This reference becomes the caller's. If adding the columns fails, it is given back and the out
  // pointer stays null.
  iterator->AddRef();
  const HRESULT r = iterator->CRead::AddColumnOfInterest(columns, FALSE);
  if (r != 0) {
    iterator->Release();
    return r;
  }
  *out = iterator;
  return 0;
}

}  // namespace

// A slot that is already filled keeps its function, so calling this again changes nothing.
void RegisterLirumOSSlots() {
  COVDBAccessSlots& slots = OVDBAccessSlots();
  if (!slots.getLirumOSLogin) slots.getLirumOSLogin = &GetLoginOnMap;
  if (!slots.createLirumOSEntry) slots.createLirumOSEntry = &CreateEntryOnMap;
  if (!slots.createLirumOSIterator) slots.createLirumOSIterator = &CreateIteratorOnMap;
}


// A null pointer and a login object of another class both give null and a log line; callers turn
// that into an invalid argument or "not the same". No reference is added to the result.
CLirumOSLogin* AsLirumOSLogin(IOVDBLirumOSLogin* login) {
  CLirumOSLogin* own = dynamic_cast<CLirumOSLogin*>(login);
  if (!own && IsLogged(3)) CLogEntry(3) << L"CLirumOSLogin : dyn_cast failed!";
  return own;
}

// ---- CLirumOSLogin -------------------------------------------------------------------------
CLirumOSLogin::CLirumOSLogin(CDBAccessMap* map, int loginId) : m_pMap(map), m_nLoginID(loginId) {
  // The login opens its connections through the map on each read or write, so it must keep the map
  // alive for its own lifetime.
  if (m_pMap) m_pMap->AddRef();
}

CLirumOSLogin::~CLirumOSLogin() {
  if (m_pMap) m_pMap->Release();
}

// Finds the login by its number alone and inserts a row when there is none. The user name is
// stored just at insertion; a name differing from the stored one does not change an existing row.
HRESULT CLirumOSLogin::GetLirumOSLogin(CDBAccessMap& map, CDBAccess& access, IOVDBLirumOSLogin** out,
                                       const wchar_t* userName, LONGLONG number) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  // Creates the object with one reference, which belongs to the caller. The transaction is already
  // committed by then, so an allocation failure here does not undo an inserted row.
  auto handOut = [&](int32_t id) -> HRESULT {
    CLirumOSLogin* login = new (std::nothrow) CLirumOSLogin(&map, id);
    if (!login) return OVDB_E_OUTOFMEMORY;
    login->AddRef();
    *out = login;
    return 0;
  };
  CErrorStatus status;
  // The bound is inclusive: with OVDB_MAX_RETRIES at 3, for example, up to four attempts would be
  // made.
  for (int attempt = 0; attempt <= OVDB_MAX_RETRIES; ++attempt) {
    IBPP::Transaction tr;
    IBPP::Statement st;
    try {
      tr = StartWaitTransaction(access, IBPP::amRead);
      st = access.CreateStatement(tr, kSource);
      CSqlStream select;
      select << L"SELECT C_LoginID FROM T_LirumOSLogin WHERE C_UserID=";
      WriteSqlParam(select, static_cast<int64_t>(number));
      select << L";";
      Trace(L"GetLirumOSLogin: ", select);
      ExecuteSql(st, select);
      int32_t id = 0;
      // Get answers true for a null column, so the id counts only when a row was fetched and Get
      // returned false.
      if (st->Fetch() && !st->Get(1, id)) {
        st.clear();
        tr->Commit();
        return handOut(id);
      }
      // The lookup ran in a read-only transaction, so the insertion needs a new one that may
      // write.
      st.clear();
      tr->Commit();
      tr = StartWaitTransaction(access, IBPP::amWrite);
      st = access.CreateStatement(tr, kSource);
      CSqlStream insert;
      insert << L"INSERT INTO T_LirumOSLogin (C_LoginID,C_UserName,C_UserID) VALUES (NEXT VALUE FOR "
                L"G_LirumOSLoginID,";
      WriteSqlParam(insert, userName ? userName : L"");
      insert << L",";
      WriteSqlParam(insert, static_cast<int64_t>(number));
      insert << L") RETURNING C_LoginID;";
      Trace(L"GetLirumOSLogin: ", insert);
      ExecuteSql(st, insert);
      // RETURNING delivers the new id with the execution itself, so no Fetch comes before Get.
      if (!st->Get(1, id)) {
        st.clear();
        tr->Commit();
        return handOut(id);
      }
      // No id came back: the insertion is undone and the loop starts over with the lookup.
      st.clear();
      RollbackQuietly(tr);
    } catch (const IBPP::Exception& e) {
      st.clear();
      RollbackQuietly(tr);
      // The connection decides whether the error is worth another attempt; if not, its status is
      // the answer.
      if (!access.HandleException(e, status)) return status.GetResult();
    }
  }
  status.EnsureFailure();
  return status.GetResult();
}

// Compares login ids, not objects, so two objects handed out separately for the same row are
// equal.
bool CLirumOSLogin::IsSameLogin(IOVDBLirumOSLogin* other) {
  if (!other) return false;
  CLirumOSLogin* own = AsLirumOSLogin(other);
  return own && own->m_nLoginID == m_nLoginID;
}

// Reads one column of this login's row in a read-only transaction. The column name goes into the
// text as it stands, so it must be a fixed name from the code. The caller's value changes only on
// success: a missing row gives OVDB_E_LIRUMOS, a null column OVDB_E_FAIL.
template <class T>
HRESULT CLirumOSLogin::ReadColumn(const wchar_t* column, T& value) {
  IBPP::Transaction tr;
  IBPP::Statement st;
  return OnThreadConnection(
      m_pMap,
      [&](CDBAccess& access) -> HRESULT {
        tr = StartWaitTransaction(access, IBPP::amRead);
        st = access.CreateStatement(tr, kSource);
        CSqlStream sql;
        sql << L"SELECT " << column << L" FROM T_LirumOSLogin WHERE C_LoginID=";
        WriteSqlParam(sql, static_cast<int32_t>(m_nLoginID));
        Trace(L"GetLastLirumOSChangeTimeUTC: ", sql);
        ExecuteSql(st, sql);
        HRESULT r = OVDB_E_LIRUMOS;
        if (st->Fetch()) {
          T read{};
          r = st->Get(1, read) ? OVDB_E_FAIL : 0;
          if (r == 0) value = read;
        }
        st.clear();
        tr->Commit();
        tr.clear();
        return r;
      },
      [&]() {
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
}

HRESULT CLirumOSLogin::GetLastChangeTime(LONGLONG& time) {
  int64_t v = 0;
  const HRESULT r = ReadColumn(L"C_LastChangeTime", v);
  if (r == 0) time = v;
  return r;
}

// The stored timestamp passes through SYSTEMTIME to FILETIME without any time zone shift; a date
// that Windows can't convert gives OVDB_E_FAIL.
HRESULT CLirumOSLogin::GetLastFileChange(FILETIME& time) {
  IBPP::Timestamp stamp;
  HRESULT r = ReadColumn(L"C_LastFileChange", stamp);
  if (r != 0) return r;
  SYSTEMTIME st;
  CDataSet_Base::TimestampToSystemTime(stamp, st);
  return SystemTimeToFileTime(&st, &time) ? 0 : OVDB_E_FAIL;
}

HRESULT CLirumOSLogin::GetLoginFlags(DWORD& flags) {
  int32_t v = 0;
  const HRESULT r = ReadColumn(L"C_LoginFlags", v);
  if (r == 0) flags = static_cast<DWORD>(v);
  return r;
}

// Expects a stream that ends after the SET list and completes it with the login's key. The
// condition is appended before the repetition frame, because inside it a second attempt would add
// a second WHERE. The number of rows changed is not looked at.
HRESULT CLirumOSLogin::Write(CSqlStream& sql) {
  sql << L" WHERE C_LoginID=";
  WriteSqlParam(sql, static_cast<int32_t>(m_nLoginID));
  IBPP::Transaction tr;
  IBPP::Statement st;
  return OnThreadConnection(
      m_pMap,
      [&](CDBAccess& access) -> HRESULT {
        tr = StartWaitTransaction(access, IBPP::amWrite);
        st = access.CreateStatement(tr, kSource);
        Trace(L"CLirumOSLogin::Write ", sql);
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

HRESULT CLirumOSLogin::SetLastChangeTime(LONGLONG time) {
  CSqlStream sql;
  sql << L"UPDATE T_LirumOSLogin SET C_LastChangeTime=";
  WriteSqlParam(sql, static_cast<int64_t>(time));
  return Write(sql);
}

// The database combines the bits, so no earlier read is needed and other bits stay: stored 1 with
// bits 4 gives 5.
HRESULT CLirumOSLogin::SetLoginFlags(DWORD bits) {
  CSqlStream sql;
  sql << L"UPDATE T_LirumOSLogin SET C_LoginFlags=bin_or(C_LoginFlags,";
  WriteSqlNumber(sql, static_cast<int32_t>(bits));
  sql << L")";
  return Write(sql);
}

// The inner bin_and picks the bits that are really set, so bin_xor can only clear. Stored 7 with
// bits 4: 7 and 4 is 4, 7 xor 4 is 3. Stored 3 with bits 4: the inner result is 0 and 3 stays.
HRESULT CLirumOSLogin::ClearLoginFlags(DWORD bits) {
  CSqlStream sql;
  sql << L"UPDATE T_LirumOSLogin SET C_LoginFlags=bin_xor(C_LoginFlags,bin_and(C_LoginFlags,";
  WriteSqlNumber(sql, static_cast<int32_t>(bits));
  sql << L")) ";
  return Write(sql);
}

// ---- CLirumOSEntry -------------------------------------------------------------------------
CLirumOSEntry::CLirumOSEntry(CDataSet_Base* owner, CLirumOSLogin* login, DWORD entryFlags)
    : CDataSet(owner), m_pLogin(login), m_dwEntryFlags(entryFlags) {
  if (m_pLogin) m_pLogin->AddRef();
  // The values are copied now, so the getters don't depend on the iterator's current row. A column
  // that GetValue can't deliver leaves its flag unset, and its getter then answers OVDB_E_FAIL.
  int32_t file = 0;
  if (GetValue(ovdbciRefLirumOSFileID, file) == 0) {
    m_nFile = file;
    m_bHasFile = true;
    // The qualification matters: this class's own SetFileID would see m_bHasFile set and return
    // without passing the id to the base.
    CDataSet_Base::SetFileID(file);
  }
  int64_t v = 0;
  if (GetValue(ovdbciUploadID, v) == 0) {
    m_llUploadID = v;
    m_bHasUploadID = true;
  }
  if (GetValue(ovdbciUploadBegin, v) == 0) {
    m_llUploadBegin = v;
    m_bHasUploadBegin = true;
  }
  if (GetValue(ovdbciUploadEnd, v) == 0) {
    m_llUploadEnd = v;
    m_bHasUploadEnd = true;
  }
}

CLirumOSEntry::~CLirumOSEntry() {
  if (m_pLogin) m_pLogin->Release();
}

HRESULT CLirumOSEntry::GetFileID(int& fileId) {
  if (!m_bHasFile) return OVDB_E_FAIL;
  fileId = m_nFile;
  return 0;
}

HRESULT CLirumOSEntry::GetUploadID(LONGLONG& id) {
  if (!m_bHasUploadID) return OVDB_E_FAIL;
  id = m_llUploadID;
  return 0;
}

HRESULT CLirumOSEntry::GetUploadBegin(LONGLONG& time) {
  if (!m_bHasUploadBegin) return OVDB_E_FAIL;
  time = m_llUploadBegin;
  return 0;
}

HRESULT CLirumOSEntry::GetUploadEnd(LONGLONG& time) {
  if (!m_bHasUploadEnd) return OVDB_E_FAIL;
  time = m_llUploadEnd;
  return 0;
}

// Gives the flags as they were when the row was read or when this object last wrote the entry,
// without asking the database.
HRESULT CLirumOSEntry::GetEntryFlags(DWORD& flags) {
  flags = m_dwEntryFlags;
  return 0;
}

// Appends the condition that identifies this entry: the upload id when there is one, otherwise the
// file id, always together with the login. The caller's text must already end in WHERE. With
// neither id it refuses, so no statement runs without a key.
HRESULT CLirumOSEntry::Write(CSqlStream& sql) {
  if (m_bHasUploadID) {
    sql << L" ( T_LirumOS.C_UploadID = ";
    WriteSqlParam(sql, static_cast<int64_t>(m_llUploadID));
  } else if (m_bHasFile) {
    sql << L" ( T_LirumOS.C_RefLirumOSFileID = ";
    WriteSqlParam(sql, static_cast<int32_t>(m_nFile));
  } else {
    const wchar_t* text = L"CLirumOSEntry::Write file id or upload id";
    CErrorStatus status;
    status.SetResult(OVDB_E_INVALIDARG);
    status.GetMessageStream() << text;
    // The text is also left on the connection as its last error, where the caller can fetch it.
    if (CDBAccess* connection = GetConnection()) connection->SetLastErrorText(status.GetMessages());
    CLogEntry(3) << text;
    return OVDB_E_INVALIDARG;
  }
  sql << L" AND C_RefLoginID=";
  WriteSqlParam(sql, static_cast<int32_t>(m_pLogin ? m_pLogin->GetLoginID() : 0));
  sql << L")";
  return 0;
}

// Completes an UPDATE with key and RETURNING clause, both appended before the repetition frame so
// that a repeated attempt sends the same text. The returned flags serve two ends: they show that a
// row matched, and they refresh the object's copy.
HRESULT CLirumOSEntry::Write_intern(CSqlStream& sql) {
  CDBAccess* connection = GetConnection();
  if (!connection) return OVDB_E_FAIL;
  const HRESULT key = Write(sql);
  if (key != 0) return key;
  sql << L" RETURNING C_LirumOSEntryFlags";
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      connection, status,
      [&]() -> HRESULT {
        tr = StartWaitTransaction(*connection, IBPP::amWrite);
        st = connection->CreateStatement(tr, kSource);
        Trace(L"CLirumOSEntry::Write_intern ", sql);
        ExecuteSql(st, sql);
        int32_t flags = 0;
        if (st->Get(1, flags)) {
          // No row matched: the entry is gone.
          st.clear();
          RollbackQuietly(tr);
          tr.clear();
          return OVDB_E_LIRUMOS;
        }
        m_dwEntryFlags = static_cast<DWORD>(flags);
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

// Leaves the text open after WHERE, since Write_intern adds the key.
template <class T>
HRESULT CLirumOSEntry::UpdateColumn(const wchar_t* column, T value) {
  CSqlStream sql;
  sql << L"UPDATE T_LirumOS SET " << column << L" = ";
  WriteSqlParam(sql, value);
  sql << L" WHERE ";
  return Write_intern(sql);
}

// The file id can be set once. Repeating the same id succeeds without a database access; a
// different one is refused. While it is unset, the row is found by its upload id.
HRESULT CLirumOSEntry::SetFileID(int fileId) {
  if (m_bHasFile) return m_nFile == fileId ? 0 : OVDB_E_INVALIDARG;
  const HRESULT r = UpdateColumn(L"C_RefLirumOSFileID", static_cast<int32_t>(fileId));
  if (r == 0) {
    m_nFile = fileId;
    m_bHasFile = true;
    CDataSet_Base::SetFileID(fileId);
  }
  return r;
}

// During this update the row is still found by its file id, and afterwards by the new upload id.
// An entry for file 12 given upload id 900 is later addressed by 900; setting 900 again returns 0,
// setting 901 is refused.
HRESULT CLirumOSEntry::SetUploadID(LONGLONG id) {
  if (m_bHasUploadID) return m_llUploadID == id ? 0 : OVDB_E_INVALIDARG;
  const HRESULT r = UpdateColumn(L"C_UploadID", static_cast<int64_t>(id));
  if (r == 0) {
    m_llUploadID = id;
    m_bHasUploadID = true;
  }
  return r;
}

// Unlike the two ids, the end time may be overwritten; it is not part of the key.
HRESULT CLirumOSEntry::SetUploadEnd(LONGLONG time) {
  const HRESULT r = UpdateColumn(L"C_UploadEnd", static_cast<int64_t>(time));
  if (r == 0) {
    m_llUploadEnd = time;
    m_bHasUploadEnd = true;
  }
  return r;
}

// Stored 1 with bits 2 gives 3, and this result comes back through RETURNING into the object's
// copy.
HRESULT CLirumOSEntry::SetEntryFlags(DWORD bits) {
  CSqlStream sql;
  sql << L"UPDATE T_LirumOS SET C_LirumOSEntryFlags=bin_or(C_LirumOSEntryFlags,";
  WriteSqlNumber(sql, static_cast<int32_t>(bits));
  sql << L") WHERE ";
  return Write_intern(sql);
}

// Bits that are not set stay unset: stored 5 with bits 6 gives 5 and 6, which is 4, then 5 xor 4,
// which is 1.
HRESULT CLirumOSEntry::ClearEntryFlags(DWORD bits) {
  CSqlStream sql;
  sql << L"UPDATE T_LirumOS SET C_LirumOSEntryFlags=bin_xor(C_LirumOSEntryFlags,bin_and(C_LirumOSEntryFlags,";
  WriteSqlNumber(sql, static_cast<int32_t>(bits));
  sql << L")) WHERE ";
  return Write_intern(sql);
}

// The key text begins with a blank, so none is needed after WHERE. The object keeps its values
// after the row is deleted, and deleting an entry that is already gone also returns 0.
HRESULT CLirumOSEntry::Remove() {
  CDBAccess* connection = GetConnection();
  if (!connection) return OVDB_E_FAIL;
  CSqlStream sql;
  sql << L"DELETE FROM T_LirumOS WHERE";
  const HRESULT key = Write(sql);
  if (key != 0) return key;
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      connection, status,
      [&]() -> HRESULT {
        tr = StartWaitTransaction(*connection, IBPP::amWrite);
        st = connection->CreateStatement(tr, kSource);
        Trace(L"CLirumOSEntry::Remove ", sql);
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

// Hands out this same object through its other interface with an added reference, which the caller
// must release.
HRESULT CLirumOSEntry::GetDataSet(IOVDBDataSet** dataSet) {
  if (dataSet == nullptr) return OVDB_E_INVALIDARG;
  *dataSet = nullptr;
  if (!m_bHasFile) return OVDB_E_FAIL;
  AddRefBase();
  *dataSet = static_cast<IOVDBDataSet*>(this);
  return 0;
}

// ---- CLirumOSIterator ----------------------------------------------------------------------
CLirumOSIterator::CLirumOSIterator(CDBAccess* connection, CLirumOSLogin* login, bool pendingOnly)
    : CRead(connection, nullptr), m_bPendingOnly(pendingOnly ? 1 : 0), m_bListMode(true) {
  SetLogin(login);
}

CLirumOSIterator::CLirumOSIterator(CDBAccess* connection, CLirumOSLogin* login, int fileId)
    : CRead(connection, nullptr), m_bListMode(false), m_nFile(fileId) {
  SetLogin(login);
}

// Shared by the row query and the count query, so both select the same entries. The pending filter
// has no effect when one file is asked for.
void CLirumOSIterator::WriteFilter(CSqlStream& sql) {
  sql << L" WHERE T_LirumOS.C_RefLoginID=";
  WriteSqlNumber(sql, static_cast<int32_t>(GetLogin() ? GetLogin()->GetLoginID() : 0));
  if (!m_bListMode) {
    sql << L" AND T_LirumOS.C_RefLirumOSFileID=";
    WriteSqlParam(sql, static_cast<int32_t>(m_nFile));
  } else if (m_bPendingOnly) {
    // With an upload id present, flags 3 leaves the entry out, while 1 (not both low bits) and 7
    // (bit 4 set) list it. Without an upload id the entry is listed whatever its flags.
    sql << L" AND ( bin_and( T_LirumOS.C_LirumOSEntryFlags,3)!=3 OR bin_and( T_LirumOS.C_LirumOSEntryFlags,4)=4 "
           L"OR T_LirumOS.C_UploadID IS NULL)";
  }
}

CSqlStream& CLirumOSIterator::GetStatement(CSqlStream& sql, int kind, int rowLimit) {
  sql << L"SELECT ";
  m_columns.GetColumnString(sql, kind);
  // The left join keeps entries whose file has no row in T_Files.
  sql << L" FROM T_LirumOS " << L" LEFT JOIN T_Files ON T_LirumOS.C_RefLirumOSFileID=T_Files.C_FileID ";
  // T_LirumOS is already in the FROM clause, so its columns are taken out of this copy before the
  // joins for the remaining columns are written.
  CColumnIDs others(m_pConnection);
  others.AddTableColumns(m_columns.GetColumnSet());
  others.RemoveColumns(m_columns.GetRegistry().m_T_LirumOS.GetColumnSet());
  others.GetJoinString(sql);
  WriteFilter(sql);
  // -1 stands for no limit; any other value, even 0, is written as a ROWS clause.
  if (rowLimit != -1) sql << L" ROWS " << rowLimit;
  sql << L";";
  return sql;
}

CSqlStream& CLirumOSIterator::GetCountStatement(CSqlStream& sql) {
  sql << L"SELECT COUNT(*) FROM T_LirumOS";
  WriteFilter(sql);
  return sql;
}

// The flags are read here because the entry takes them as a constructor argument; a row whose
// flags can't be read gives no entry.
CDataSet_Base* CLirumOSIterator::CreateDataSet() {
  int32_t flags = 0;
  if (ReadValue(GetColumnPosition(ovdbciLirumOSEntryFlags), flags) != 0) return nullptr;
  return new (std::nothrow) CLirumOSEntry(this, GetLogin(), static_cast<DWORD>(flags));
}

HRESULT CLirumOSIterator::Next(IOVDBLirumOSEntry** entry) {
  if (entry == nullptr) return OVDB_E_INVALIDARG;
  *entry = nullptr;
  TOVDBPtr<IOVDBDataSet> row;
  const HRESULT r = Fetch(&row);
  if (r != 0) return r;
  CLirumOSEntry* own = dynamic_cast<CLirumOSEntry*>(row.Get());
  if (!own) return OVDB_E_FAIL;
  // The holder drops its own reference on return, so the caller needs one of its own.
  own->AddRef();
  *entry = own;
  return 0;
}

}  // namespace ovdba
