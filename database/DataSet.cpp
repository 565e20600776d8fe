/*
 * Gives typed access to the values of one file, taken from the row a query stands on or else from
 * a one-row SELECT by file id. GetValue chooses between the two for each column, and ReadByFileID
 * does the second. A data set with an owner borrows the owner's statement, connection and column
 * positions and keeps the owner alive by a reference. Detach cuts that tie; from then on reads
 * depend on the remembered file id and a connection reference of its own. A null column counts as
 * a failed read and leaves the output value unchanged.
 */
#include "database/DataSet.h"

#include <new>

#include "database/Category.h"
#include "database/ColumnIds.h"
#include "database/ColumnsAndTables.h"
#include "database/DBAccess.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/FavouriteSongEntry.h"
#include "database/VolumeManager.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/system/Time.h"

namespace ovdba {

namespace {

// A column position that GetValue treats like zero or a negative one: the column is not in the
// row.
constexpr int kNotSelected = 255;
// Bit in the file flags that makes GetCoverArtID answer with the file's own id.
constexpr DWORD kOwnCoverArtFlag = 0x2000000;

// Reads one client-library value; true when it is null.
template <class T>
bool ReadRaw(IBPP::IStatement& st, int position, T& value) {
  return st.Get(position, value);
}

// Reads the value as signed and keeps its bits, so a stored -1 comes out as 0xFFFFFFFF.
bool ReadRaw(IBPP::IStatement& st, int position, DWORD& value) {
  int32_t v = 0;
  if (st.Get(position, v)) return true;
  value = static_cast<DWORD>(v);
  return false;
}

// Text arrives as UTF-8 and is converted to wide characters. On null the function returns before
// touching value.
bool ReadRaw(IBPP::IStatement& st, int position, OvString& value) {
  std::string utf8;
  if (st.Get(position, utf8)) return true;
  value = FromUtf8(utf8);
  return false;
}

bool ReadRaw(IBPP::IStatement& st, int position, CString& value) {
  std::string utf8;
  if (st.Get(position, utf8)) return true;
  value = static_cast<const wchar_t*>(FromUtf8(utf8));
  return false;
}

// Reads into a copy and assigns it on success, so value survives a missing row or a null. Both
// cases return the same OVDB_E_FAIL, and a caller cannot tell them apart.
template <class T>
HRESULT ReadPosition(IBPP::IStatement* st, int position, T& value) {
  if (st == nullptr) return OVDB_E_FAIL;
  T read = value;
  if (ReadRaw(*st, position, read)) return OVDB_E_FAIL;
  value = read;
  return 0;
}

}  // namespace

// ---- CDataSet_Base ---------------------------------------------------------------

CDataSet_Base::CDataSet_Base(CDataSet_Base* owner) : m_pOwner(owner) {
  if (m_pOwner == nullptr) return;
  m_pOwner->AddRefBase();
  // The id is read from position 1, so a query that selects the file id must have it as its first
  // column. Without a current row, or with a null id, no file id is remembered.
  if (m_pOwner->IsColumnOfInterest(ovdbciFileID) && m_pOwner->GetCurrentRowStatement() != nullptr) {
    int32_t id = 0;
    if (ReadValue(1, id) == 0) SetFileID(id);
  }
}

CDataSet_Base::~CDataSet_Base() {
  if (m_pOwner) {
    // Before the owner is released, because that release may delete it.
    if (m_pOwner->m_pCurrentChild == this) m_pOwner->m_pCurrentChild = nullptr;
    m_pOwner->ReleaseBase();
  }
  if (m_pOwnConnection) m_pOwnConnection->Release();
}

// Passes the question up the chain of owners. With no owner left there is no row, and reads by
// position fail.
IBPP::IStatement* CDataSet_Base::GetCurrentRowStatement() {
  return m_pOwner ? m_pOwner->GetCurrentRowStatement() : nullptr;
}

// The owner's connection goes first; m_pOwnConnection counts once there is no owner.
CDBAccess* CDataSet_Base::GetConnection() { return m_pOwner ? m_pOwner->GetConnection() : m_pOwnConnection; }

bool CDataSet_Base::IsColumnOfInterest(int column) { return m_pOwner ? m_pOwner->IsColumnOfInterest(column) : false; }

int CDataSet_Base::GetColumnPosition(int column) { return m_pOwner ? m_pOwner->GetColumnPosition(column) : -1; }

LONG CDataSet_Base::AddRefBase() { return InterlockedIncrement(&m_lRefCount); }

// The new count is kept in a local because the object may be gone when it is returned.
LONG CDataSet_Base::ReleaseBase() {
  const LONG count = InterlockedDecrement(&m_lRefCount);
  if (count == 0) delete this;
  return count;
}

// Makes the data set independent of the query it came from. Afterwards it has no row and no column
// positions, so GetValue goes by file id. A second call finds no owner and changes nothing more.
void CDataSet_Base::Detach() {
  // Children go first, while this object can still reach the connection through its owner; each
  // child takes its own reference to it.
  if (m_pCurrentChild) m_pCurrentChild->Detach();
  if (m_pOwner == nullptr) return;
  CDataSet_Base* owner = m_pOwner;
  CDBAccess* connection = owner->GetConnection();
  // The new reference is taken before the old one is given up, since both may be the same
  // connection.
  if (connection) connection->AddRef();
  if (m_pOwnConnection) m_pOwnConnection->Release();
  m_pOwnConnection = connection;
  if (owner->m_pCurrentChild == this) owner->m_pCurrentChild = nullptr;
  m_pOwner = nullptr;
  // Comes last, as it may delete the owner. The connection outlives that through the reference
  // taken above.
  owner->ReleaseBase();
}

HRESULT CDataSet_Base::ReadValue(int position, int16_t& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, int32_t& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, DWORD& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, float& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, int64_t& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, OvString& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, CString& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}
HRESULT CDataSet_Base::ReadValue(int position, IBPP::Timestamp& value) {
  return ReadPosition(GetCurrentRowStatement(), position, value);
}

// The slow way to one value: a query of its own for each call, in its own read transaction. A file
// that is not found and a null column both give OVDB_E_FAIL with value unchanged. Under
// RunWithRetry the body may run more than once, so it builds everything anew each time.
template <class T>
HRESULT CDataSet_Base::ReadByFileID(int column, T& value) {
  CDBAccess* connection = GetConnection();
  if (connection == nullptr) return OVDB_E_FAIL;
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      connection, status,
      [&]() -> HRESULT {
        const CColumn* known = CColumnsAndTables::Shared().GetColumn(column);
        // Checked before any database work. The name goes into the SQL text and therefore has to
        // come from the column registry.
        if (known == nullptr) ThrowEngineError(L"CDataSet::GetValue", L"unknown column", OVDB_E_INVALIDARG);
        if (IsLogged(4))
          CLogEntry(4) << L"WARNING reduced performance - better use  IOVDBRead::AddColumnOfInterest to add column: "
                       << known->GetName();
        tr = connection->StartReadTransaction();
        st = connection->CreateStatement(tr, L"Source\\DataSet");
        CSqlStream sql;
        sql << L"SELECT " << known->GetName() << L" FROM T_Files ";
        // The column's table, with the tables it is reached through.
        CColumnIDs one(connection, &CColumnsAndTables::Shared());
        one.AddColumn(column);
        // T_Volume is joined through T_Directory, whose join must come first.
        if (known->GetTable() == &CColumnsAndTables::Shared().m_T_Volume) one.AddColumn(ovdbciDirectory);
        one.GetJoinString(sql);
        sql << L" WHERE C_FileID=";
        // The id is passed as a parameter and not written into the text.
        WriteSqlParam(sql, static_cast<int32_t>(m_nFileID));
        if (IsLogged(4)) CLogEntry(4) << L"Going to execute: " << sql.Text() << L" [" << sql.Params().Describe() << L"]";
        ExecuteSql(st, sql);
        if (!st->Fetch()) {
          st.clear();
          tr->Rollback();
          tr.clear();
          return OVDB_E_FAIL;
        }
        // A copy, so that a null or an exception leaves the caller's value alone.
        T read = value;
        const bool isNull = ReadRaw(*st.intf(), 1, read);
        st->Fetch();  // closes the cursor
        st.clear();
        tr->Commit();
        tr.clear();
        // The null is reported after the commit, so this path leaves no transaction open either.
        if (isNull) return OVDB_E_FAIL;
        value = read;
        return 0;
      },
      [&]() {
        // The statement goes before its transaction, and the next attempt finds both empty.
        st.clear();
        tr.clear();
      });
}

// Positions from 1 up, except 255, are read from the current row; if that read fails there is no
// second try by file id. For other columns the file id is needed, and without one the result is
// OVDB_E_INVALIDARG. After Detach the position is -1, so the query by file id is used.
template <class T>
HRESULT CDataSet_Base::GetValue(int column, T& value) {
  const int position = GetColumnPosition(column);
  if (position > 0 && position != kNotSelected) return ReadPosition(GetCurrentRowStatement(), position, value);
  if (!m_bHasFileID) return OVDB_E_INVALIDARG;
  return ReadByFileID(column, value);
}

// The template's body is in this source file, so other sources can link just the types listed
// here. A new value type needs a line here and a ReadRaw that can take it.
template HRESULT CDataSet_Base::GetValue(int, int16_t&);
template HRESULT CDataSet_Base::GetValue(int, int32_t&);
template HRESULT CDataSet_Base::GetValue(int, DWORD&);
template HRESULT CDataSet_Base::GetValue(int, float&);
template HRESULT CDataSet_Base::GetValue(int, int64_t&);
template HRESULT CDataSet_Base::GetValue(int, OvString&);
template HRESULT CDataSet_Base::GetValue(int, CString&);
template HRESULT CDataSet_Base::GetValue(int, IBPP::Timestamp&);

// The fraction of a second is dropped, and milliseconds and day of the week stay 0. No time zone
// is applied.
void CDataSet_Base::TimestampToSystemTime(const IBPP::Timestamp& stamp, SYSTEMTIME& time) {
  int y, mo, d, h, mi, s, t;
  stamp.GetDate(y, mo, d);
  stamp.GetTime(h, mi, s, t);
  time = SYSTEMTIME{};
  time.wYear = static_cast<WORD>(y);
  time.wMonth = static_cast<WORD>(mo);
  time.wDay = static_cast<WORD>(d);
  time.wHour = static_cast<WORD>(h);
  time.wMinute = static_cast<WORD>(mi);
  time.wSecond = static_cast<WORD>(s);
}

void CDataSet_Base::TimestampToLocalTime(const IBPP::Timestamp& stamp, SYSTEMTIME& time) {
  TimestampToSystemTime(stamp, time);
  // Since 6 June 2009 the server writes these stamps in UTC.
  const bool utc = time.wYear >= 2010 ||
                   (time.wYear == 2009 && (time.wMonth >= 7 || (time.wMonth == 6 && time.wDay >= 6)));
  // Older stamps are returned as stored: one of 5 June 2009 stays, while 6 June 2009 12:00 becomes
  // 14:00 in a zone two hours ahead of UTC. If the conversion fails, the UTC time stays in place.
  if (!utc) return;
  SYSTEMTIME local;
  if (SystemTimeToTzSpecificLocalTime(nullptr, &time, &local)) time = local;
}

// The number is a row of decimal digits: year, month, day, hour, minute, second, three digits of
// milliseconds and one for the day of the week. Each step cuts off the higher digits with % and
// the lower ones with /. So 200906061230154506 is 6 June 2009, 12:30:15.450, day 6. Zero gives
// zero in each field.
void CDataSet_Base::UnpackMediaTime(LONGLONG v, SYSTEMTIME& time) {
  time.wYear = static_cast<WORD>(v / 100000000000000LL);
  time.wMonth = static_cast<WORD>(v % 100000000000000LL / 1000000000000LL);
  time.wDay = static_cast<WORD>(v % 1000000000000LL / 10000000000LL);
  time.wHour = static_cast<WORD>(v % 10000000000LL / 100000000LL);
  time.wMinute = static_cast<WORD>(v % 100000000LL / 1000000LL);
  time.wSecond = static_cast<WORD>(v % 1000000LL / 10000LL);
  time.wMilliseconds = static_cast<WORD>(v % 10000LL / 10);
  time.wDayOfWeek = static_cast<WORD>(v % 10);
}

// ---- CDataSet --------------------------------------------------------------------

CDataSet::CDataSet(CDataSet_Base* owner) : CDataSet_Base(owner) {}

// Stands for a file without any query behind it, so each value costs a query of its own. A null
// connection is accepted here, but reads by file id then fail.
CDataSet::CDataSet(CDBAccess* connection, int fileId) : CDataSet_Base(nullptr) {
  m_pOwnConnection = connection;
  if (m_pOwnConnection) m_pOwnConnection->AddRef();
  SetFileID(fileId);
}

CDataSet::~CDataSet() = default;

// For flag columns stored with 64 bits. The upper half is cut off: 0x102000000 becomes 0x02000000.
HRESULT CDataSet::ReadFlags64(int column, DWORD& flags) {
  int64_t v = 0;
  const HRESULT r = Get(column, v);
  if (r == 0) flags = static_cast<DWORD>(v & 0xFFFFFFFF);
  return r;
}

HRESULT CDataSet::GetFileID(int& fileId) { return Get(ovdbciFileID, fileId); }
HRESULT CDataSet::GetFilename(OvString& name) { return Get(ovdbciFilename, name); }
HRESULT CDataSet::GetFilename(CString& name) { return Get(ovdbciFilename, name); }
HRESULT CDataSet::GetDirectory(OvString& directory) { return Get(ovdbciDirectory, directory); }
HRESULT CDataSet::GetDirectory(CString& directory) { return Get(ovdbciDirectory, directory); }

// The location decides how the root is found: by volume serial from fixed up to CD, by the share
// name in the drive column for network. Other locations fail. A network share for which the volume
// manager finds no root fails as well, unlike in the OvPath form.
HRESULT CDataSet::GetDrive(CString& root) {
  DWORD location = 0;
  HRESULT r = GetLocation(location);
  if (r != 0) return r;
  if (location >= ovdbLocationFixed && location <= ovdbLocationCD) {
    DWORD serial = 0;
    CString drive;
    if ((r = GetVolumeSerial(serial)) != 0) return r;
    if ((r = Get(ovdbciDrive, drive)) != 0) return r;
    return GetVolumeManager().GetDriveRootBySerial(serial, location, root);
  }
  if (location == ovdbLocationNetwork) {
    CString unc;
    if ((r = Get(ovdbciDrive, unc)) != 0) return r;
    return GetVolumeManager().GetDriveRootByUNC(unc, root);
  }
  if (IsLogged(3)) CLogEntry(3) << L"CDataSet::GetDrive unknown drive";
  return OVDB_E_FAIL;
}

// As the CString form, but a share without a drive letter is answered with the share itself.
HRESULT CDataSet::GetDrive(OvPath& path) {
  DWORD location = 0;
  HRESULT r = GetLocation(location);
  if (r != 0) return r;
  if (location >= ovdbLocationFixed && location <= ovdbLocationCD) {
    DWORD serial = 0;
    OvString drive, root;
    if ((r = GetVolumeSerial(serial)) != 0) return r;
    if ((r = Get(ovdbciDrive, drive)) != 0) return r;
    if ((r = GetVolumeManager().GetDriveRootBySerial(serial, location, root)) != 0) return r;
    path = root;
    return 0;
  }
  if (location == ovdbLocationNetwork) {
    OvString unc, root;
    if ((r = Get(ovdbciDrive, unc)) != 0) return r;
    if (GetVolumeManager().GetDriveRootByUNC(unc, root) == 0) {
      path.SetRoot(root);
      return 0;
    }
    // No letter maps the share: the share itself, when it answers.
    OvString uncRoot(unc);
    uncRoot += L'\\';
    path.SetRoot(uncRoot);
    // The root is already set when the share does not answer, so the caller gets it together with
    // OVDB_E_VOLUME_ABSENT.
    return GetVolumeManager().IsUNCAvailable(uncRoot) ? 0 : OVDB_E_VOLUME_ABSENT;
  }
  if (IsLogged(3)) CLogEntry(3) << L"CDataSet::GetDrive unknown drive";
  return OVDB_E_FAIL;
}

HRESULT CDataSet::GetExtension(CString& extension) { return Get(ovdbciExtension, extension); }

// Name, folder and drive must all be readable; the first failure is returned. path is assigned at
// the very end, so it never holds half a result.
HRESULT CDataSet::GetFullPath(OvPath& path) {
  CString name, directory;
  OvPath drive;
  HRESULT r;
  if ((r = GetFilename(name)) != 0) return r;
  if ((r = GetDirectory(directory)) != 0) return r;
  if ((r = GetDrive(drive)) != 0) return r;
  OvPath composed;
  if (!composed.MakePath(drive.GetRoot(), OvString(static_cast<const wchar_t*>(directory)),
                         OvString(static_cast<const wchar_t*>(name)), OvString()))
    return OVDB_E_FAIL;
  path = composed;
  return 0;
}

// Uses the CString form of GetDrive, so a network file needs a root that the volume manager can
// find for its share.
HRESULT CDataSet::GetFullPath(CString& path) {
  CString name, directory, drive;
  HRESULT r;
  if ((r = GetFilename(name)) != 0) return r;
  if ((r = GetDirectory(directory)) != 0) return r;
  if ((r = GetDrive(drive)) != 0) return r;
  OvPath composed;
  if (!composed.MakePath(OvString(static_cast<const wchar_t*>(drive)), OvString(static_cast<const wchar_t*>(directory)),
                         OvString(static_cast<const wchar_t*>(name)), OvString()))
    return OVDB_E_FAIL;
  path = static_cast<const wchar_t*>(composed.ToString());
  return 0;
}

HRESULT CDataSet::GetVolumeName(CString& name) { return Get(ovdbciVolumeName, name); }
HRESULT CDataSet::GetFileSystemName(CString& name) { return Get(ovdbciFilesystemName, name); }
HRESULT CDataSet::GetVolumeSerial(DWORD& serial) { return Get(ovdbciVolumeSerial, serial); }
HRESULT CDataSet::GetLocation(DWORD& location) { return Get(ovdbciLocation, location); }
HRESULT CDataSet::GetDirectoryID(int& id) { return Get(ovdbciRefDirectoryID, id); }

// For a network file the drive column holds the share. Other locations get their own error code,
// so that a local file can be told from a failed read.
HRESULT CDataSet::GetUNCPath(CString& path) {
  DWORD location = 0;
  HRESULT r = GetLocation(location);
  if (r != 0) return r;
  if (location != ovdbLocationNetwork) return OVDB_E_NOT_ON_NETWORK;
  return Get(ovdbciDrive, path);
}

HRESULT CDataSet::GetUNCPath(OvPath& path) {
  DWORD location = 0;
  HRESULT r = GetLocation(location);
  if (r != 0) return r;
  if (location != ovdbLocationNetwork) return OVDB_E_NOT_ON_NETWORK;
  OvString text;
  if ((r = Get(ovdbciDrive, text)) != 0) return r;
  path = text;
  return 0;
}

HRESULT CDataSet::GetVolumeID(int& id) { return Get(ovdbciRefVolumeID, id); }
HRESULT CDataSet::GetFilesize(LONGLONG& size) { return Get(ovdbciFilesize, size); }
HRESULT CDataSet::GetLastWriteTime(LONGLONG& time) { return Get(ovdbciLastWriteTime, time); }
HRESULT CDataSet::GetJpxLastWrite(LONGLONG& time) { return Get(ovdbciJpxLastWrite, time); }
HRESULT CDataSet::GetCreationTime(LONGLONG& time) { return Get(ovdbciCreationTime, time); }

namespace {

// Takes the read as a callable because Get is a member and this function is not. time is written
// on success, and stays in the zone in which it was stored.
template <class Reader>
HRESULT StampOf(Reader read, SYSTEMTIME& time) {
  IBPP::Timestamp stamp;
  const HRESULT r = read(stamp);
  if (r == 0) CDataSet_Base::TimestampToSystemTime(stamp, time);
  return r;
}

}  // namespace

HRESULT CDataSet::GetLastDBWriteTime(SYSTEMTIME& time) {
  return StampOf([&](IBPP::Timestamp& s) { return Get(ovdbciLastDBWriteTime, s); }, time);
}
HRESULT CDataSet::GetLastUseTime(SYSTEMTIME& time) {
  return StampOf([&](IBPP::Timestamp& s) { return Get(ovdbciLastUseTm, s); }, time);
}
HRESULT CDataSet::GetDBInsertTime(SYSTEMTIME& time) {
  return StampOf([&](IBPP::Timestamp& s) { return Get(ovdbciDBInsertTm, s); }, time);
}

HRESULT CDataSet::GetDirectoryType(DWORD& type) { return GetDirectoryTypeValue(type); }
HRESULT CDataSet::GetDirectoryTypeValue(DWORD& type) { return Get(ovdbciDirectoryType, type); }
HRESULT CDataSet::GetDirectoryFlags(DWORD& flags) { return Get(ovdbciDirectoryFlags, flags); }
HRESULT CDataSet::GetUserSort(int& sort) { return Get(ovdbciUserSort, sort); }
HRESULT CDataSet::GetFolderCreationTime(LONGLONG& time) {
  return Get(ovdbciFolderCreationTm, time);
}
// The file flags and the FAC flags go through ReadFlags64, while the other flag getters read 32
// bits directly.
HRESULT CDataSet::GetFileFlags(DWORD& flags) { return ReadFlags64(ovdbciFileFlags, flags); }
HRESULT CDataSet::GetFACFlags(DWORD& flags) { return ReadFlags64(ovdbciFACFlags, flags); }
HRESULT CDataSet::GetMediatypeFlags(DWORD& flags) { return Get(ovdbciMediatypeFlags, flags); }
HRESULT CDataSet::GetArtist(CString& text) { return Get(ovdbciArtist, text); }
HRESULT CDataSet::GetAlbum(CString& text) { return Get(ovdbciAlbum, text); }
HRESULT CDataSet::GetGenre(CString& text) { return Get(ovdbciGenre, text); }
HRESULT CDataSet::GetComment(CString& text) { return Get(ovdbciComment, text); }
HRESULT CDataSet::GetTitle(CString& text) { return Get(ovdbciTitle, text); }
HRESULT CDataSet::GetTrackNr(int16_t& track) { return Get(ovdbciTrackNr, track); }

// Unpacks the number that GetMediaCreationTm returns as it is stored.
HRESULT CDataSet::GetMediaCreationTime(SYSTEMTIME& time) {
  LONGLONG packed = 0;
  const HRESULT r = GetMediaCreationTm(packed);
  if (r == 0) UnpackMediaTime(packed, time);
  return r;
}
HRESULT CDataSet::GetMediaCreationTm(LONGLONG& packed) {
  return Get(ovdbciMediaCreationTm, packed);
}

HRESULT CDataSet::GetYear(int& year) { return Get(ovdbciYear, year); }
HRESULT CDataSet::GetArtistID(int& id) { return Get(ovdbciRefArtistID, id); }
HRESULT CDataSet::GetAlbumID(int& id) { return Get(ovdbciRefAlbumID, id); }
HRESULT CDataSet::GetGenreID(int& id) { return Get(ovdbciRefGenreID, id); }
HRESULT CDataSet::GetSPInstr(CString& text) { return Get(ovdbciSPInstr, text); }
HRESULT CDataSet::GetSPInstrGroup(CString& text) { return Get(ovdbciSPInstrGroup, text); }
HRESULT CDataSet::GetSPStyle(CString& text) { return Get(ovdbciSPStyle, text); }
HRESULT CDataSet::GetSPStyleGroup(CString& text) { return Get(ovdbciSPStyleGroup, text); }
HRESULT CDataSet::GetSPInstrID(int& id) { return Get(ovdbciRefSPInstrID, id); }
HRESULT CDataSet::GetSPInstrGroupID(int& id) { return Get(ovdbciRefSPInstrGroupID, id); }
HRESULT CDataSet::GetSPStyleID(int& id) { return Get(ovdbciRefSPStyleID, id); }
HRESULT CDataSet::GetSPStyleGroupID(int& id) { return Get(ovdbciRefSPStyleGroupID, id); }
HRESULT CDataSet::GetUsageCounter(int& count) { return Get(ovdbciUsageCounter, count); }

// Stored in 16 bits, of which the low byte is handed out: 0x0105 gives 5.
HRESULT CDataSet::GetUserRating(BYTE& rating) {
  int16_t v = 0;
  const HRESULT r = Get(ovdbciUserRating, v);
  if (r == 0) rating = static_cast<BYTE>(v & 0xFF);
  return r;
}

// Does not fail: a null or unreadable column gives 0. A negative value keeps its sign when
// widened, so -1 becomes 0xFFFFFFFF.
HRESULT CDataSet::GetMetaDataSource(DWORD& source) {
  int16_t v = 0;
  source = Get(ovdbciMetaDataSource, v) == 0 ? static_cast<DWORD>(static_cast<int32_t>(v)) : 0;
  return 0;
}

HRESULT CDataSet::GetStreamlen(LONGLONG& length) { return Get(ovdbciStreamlen, length); }

HRESULT CDataSet::GetTempo(float& tempo) {
  // Never by the one-row query: only when the query selected it.
  if (!IsColumnOfInterest(ovdbciTempo)) return OVDB_E_INVALIDARG;
  return Get(ovdbciTempo, tempo);
}

HRESULT CDataSet::GetAutoLoudness(float& loudness) { return Get(ovdbciAutoLoudness, loudness); }
HRESULT CDataSet::GetInMarker(LONGLONG& marker) { return Get(ovdbciInMarker, marker); }
HRESULT CDataSet::GetOutMarker(LONGLONG& marker) { return Get(ovdbciOutMarker, marker); }
HRESULT CDataSet::GetStreamStart(LONGLONG& marker) { return Get(ovdbciStreamStart, marker); }
HRESULT CDataSet::GetStreamEnd(LONGLONG& marker) { return Get(ovdbciStreamEnd, marker); }
HRESULT CDataSet::GetBitrate(float& bitrate) { return Get(ovdbciBitrate, bitrate); }
HRESULT CDataSet::GetBitrateType(int& type) { return Get(ovdbciBitrateType, type); }
HRESULT CDataSet::GetStreamFlags(DWORD& flags) { return Get(ovdbciStreamFlags, flags); }

// If the vertical value fails, horizontal has already been written; check the result before using
// either.
HRESULT CDataSet::GetResolution(int& horizontal, int& vertical) {
  const HRESULT r = Get(ovdbciHRes, horizontal);
  if (r != 0) return r;
  return Get(ovdbciVRes, vertical);
}

HRESULT CDataSet::GetAspectRatio(float& ratio) { return Get(ovdbciAspectRatio, ratio); }
HRESULT CDataSet::GetBackupTime(LONGLONG& time) { return Get(ovdbciBackupTime, time); }

// own keeps its incoming value when the user id cannot be read or there is no connection. In the
// latter case the result is still 0, so callers should preset it.
HRESULT CDataSet::IsOwnUserEntry(BOOL& own) {
  int16_t user = 0;
  const HRESULT r = Get(ovdbciRefUserID, user);
  if (r != 0) return r;
  CDBAccess* connection = GetConnection();
  if (connection == nullptr) return 0;
  CErrorStatus status;
  return RunWithRetry(connection, status, [&]() -> HRESULT {
    own = connection->GetUserID_local(nullptr, nullptr) == user ? TRUE : FALSE;
    return 0;
  });
}

HRESULT CDataSet::GetUser(CString& user) { return Get(ovdbciUser, user); }
HRESULT CDataSet::GetCatAssignCount(int16_t& count) { return Get(ovdbciCatAssignCount, count); }

// Loads the categories by file id and not from the current row. With a null list the query still
// runs and its result is returned, but the object is released.
HRESULT CDataSet::GetCategoryList(IOVDBCategoryList** list) {
  if (GetConnection() == nullptr) return OVDB_E_FAIL;
  int fileId = 0;
  const HRESULT r = GetFileID(fileId);
  if (r != 0) return r;
  if (list) *list = nullptr;
  TOVDBPtr<CCategoryListForFile> categories(new (std::nothrow) CCategoryListForFile(GetConnection(), fileId));
  if (!categories) return OVDB_E_OUTOFMEMORY;
  const HRESULT loaded = categories->Execute(1);
  // Detach hands the reference over to the caller. On a failed load the smart pointer releases the
  // object, and *list stays null.
  if (loaded == 0 && list) *list = categories.Detach();
  return loaded;
}

HRESULT CDataSet::GetColumn64(int& value) { return Get(64, value); }

// A null scanLength or version skips that column, which saves a query if it is not in the row.
// Values read before a failure stay written.
HRESULT CDataSet::GetZerezAV2(LONGLONG& id, DWORD* scanLength, LONGLONG* version) {
  HRESULT r = Get(ovdbciLocZerezAV2, id);
  if (r != 0) return r;
  if (scanLength && (r = Get(ovdbciZerezAV2ScanLen, *scanLength)) != 0) return r;
  if (version && (r = Get(ovdbciZerezAV2Version, *version)) != 0) return r;
  return 0;
}

HRESULT CDataSet::GetGlobalZerezAV(LONGLONG& id) { return Get(ovdbciGlobalZerezAV, id); }

// With the own-cover bit set the file's id is the cover's id and albumCover is FALSE; otherwise
// the id comes from the cover art column and albumCover is TRUE. The flags are read first, so a
// null there fails the whole call.
HRESULT CDataSet::GetCoverArtID(int& id, BOOL* albumCover) {
  DWORD flags = 0;
  HRESULT r = GetFileFlags(flags);
  if (r != 0) return r;
  const bool own = (flags & kOwnCoverArtFlag) != 0;
  r = own ? Get(ovdbciFileID, id) : Get(ovdbciCoverArtID, id);
  if (r == 0 && albumCover) *albumCover = own ? FALSE : TRUE;
  return r;
}

// description may be null and is then not read.
HRESULT CDataSet::GetSource(int& type, OvString* description) {
  HRESULT r = Get(ovdbciSourceType, type);
  if (r != 0) return r;
  if (description) return Get(ovdbciSourceDesc, *description);
  return 0;
}

HRESULT CDataSet::GetFavouriteSongEntry(IOVDBFavouriteSongEntry** entry) {
  // The entry reads this row (FavouriteSongEntry.h).
  return CFavouriteSongEntry::CreateForRow(this, entry);
}

// The entry comes with a reference that the caller has to release. If none is available, *entry is
// null and the result OVDB_E_FAIL.
HRESULT CDataSet::GetLirumOSEntry(IOVDBLirumOSEntry** entry) {
  if (entry == nullptr) return OVDB_E_INVALIDARG;
  *entry = AddRefLirumOSEntry();
  return *entry ? 0 : OVDB_E_FAIL;
}

HRESULT CDataSet::GetLirumOSEntry(IOVDBLirumOSEntry*& entry) { return GetLirumOSEntry(&entry); }

}  // namespace ovdba
