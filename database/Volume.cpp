/*
 * Loads volume rows from T_Volume, finds where such a volume is mounted now, and removes volumes
 * through a stored procedure. The static Construct functions take the calling thread's connection,
 * build a SELECT by ID or by location, and pass it to ReadVolume, which fills a CDBVolume through
 * Init. After that the object answers from its own fields, and only the current root is looked up
 * afresh through the volume manager.
 */
#include "database/Volume.h"

#include <new>

#include "database/DBAccess.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/VolumeManager.h"
#include "database/detail/WriteSupport.h"

namespace ovdba {

namespace {

constexpr const wchar_t* kSource = L"Source\\Volume";
// Init reads these columns by position, 1 to 6, so the order here and there must change together.
// The text ends in WHERE, and each user has to append a condition.
constexpr const wchar_t* kVolumeSelect =
    L"SELECT C_Drive,C_VolumeName,C_VolumeSerial,C_FilesystemName,C_Location,C_VolumeID FROM T_Volume WHERE ";

// Runs the volume query and hands out the first row as a volume.
HRESULT ReadVolume(CDBAccess& access, IOVDBVolume** out, const CSqlStream& sql, const wchar_t* logPrefix) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  // The whole read, commit included, is one unit that can be repeated. *out is set only after the
  // commit, so a failed attempt hands out nothing and its volume is freed by the smart pointer.
  const HRESULT r = RunWithRetry(&access, status, [&]() -> HRESULT {
    IBPP::Transaction tr = access.StartReadTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    detail::LogStatement(4, logPrefix, sql);
    ExecuteSql(st, sql);
    if (!st->Fetch()) return OVDB_E_OUTOFMEMORY;  // no such volume
    TOVDBPtr<CDBVolume> volume(new (std::nothrow) CDBVolume(&access));
    if (!volume) return OVDB_E_OUTOFMEMORY;
    volume->Init(st);
    st.clear();
    tr->Commit();
    *out = volume.Detach();
    return 0;
  });
  return r;
}

}  // namespace

// Local volumes are found by serial number and not by the stored drive text: a disk recorded as D:
// and now mounted as E: yields the E: root. A network volume has its stored share path looked up
// instead.
HRESULT CurrentVolumeRoot(DWORD location, DWORD serial, const OvString& drive, OvString& root) {
  switch (location) {
    case ovdbLocationFixed:
    case ovdbLocationRemovable:
    case ovdbLocationCD:
      return GetVolumeManager().GetDriveRootBySerial(serial, location, root);
    case ovdbLocationNetwork:
      return GetVolumeManager().GetDriveRootByUNC(drive, root);
    default:
      CLogEntry(3) << L"CDBDirectory::GetDrive unknown drive";
      return OVDB_E_FAIL;
  }
}

// ---- CDBVolume -------------------------------------------------------------
CDBVolume::CDBVolume(CDBAccess* access) : m_status(OVDB_E_FAIL), m_pAccess(access) {
  // Counted, so the connection object lives at least as long as the volume.
  if (m_pAccess) m_pAccess->AddRef();
}

CDBVolume::~CDBVolume() {
  if (m_pAccess) m_pAccess->Release();
}

// A helper result of true means that the column had no value. The first five columns are required,
// and a missing one throws, which ends the read in ReadVolume.
void CDBVolume::Init(IBPP::Statement& row) {
  const wchar_t* context = L"CDBVolume::Init";
  if (detail::GetText(row, 1, m_sDrive)) ThrowEngineError(context, L"no drive!", OVDB_E_INVALIDARG);
  if (detail::GetText(row, 2, m_sVolumeName)) ThrowEngineError(context, L"no volumename!", OVDB_E_INVALIDARG);
  int64_t number = 0;
  if (detail::GetInt64(row, 3, number)) ThrowEngineError(context, L"no volume nr!", OVDB_E_INVALIDARG);
  // Serials are written as signed 32-bit numbers, and this cast restores them: -1 becomes
  // 0xFFFFFFFF.
  m_dwSerial = static_cast<DWORD>(number);
  if (detail::GetText(row, 4, m_sFileSystemName)) ThrowEngineError(context, L"no FS name!", OVDB_E_INVALIDARG);
  if (detail::GetInt64(row, 5, number)) ThrowEngineError(context, L"no valid location!", OVDB_E_INVALIDARG);
  m_dwLocation = static_cast<DWORD>(number);
  // The ID is optional here: without a value the member keeps its initial one.
  if (!detail::GetInt64(row, 6, number)) m_nVolumeID = static_cast<int>(number);
  // Set last, so the object reports OVDB_E_FAIL until every required column has been read.
  m_status = 0;
}

HRESULT CDBVolume::Construct(CDBAccess& access, IOVDBVolume** out, int volumeId) {
  CSqlStream sql;
  sql << kVolumeSelect << L"C_VolumeID=";
  WriteSqlParam(sql, static_cast<int32_t>(volumeId));
  return ReadVolume(access, out, sql, L"IOVDBVolume::Construct ");
}

HRESULT CDBVolume::ConstructVolume(CDBAccess& access, IOVDBVolume** out, DWORD location, DWORD serial,
                                   const wchar_t* drive) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CSqlStream sql;
  sql << kVolumeSelect << L"C_Location=";
  WriteSqlParam(sql, static_cast<int32_t>(location));
  // The range test relies on the location codes from fixed to CD being contiguous. These volumes
  // are identified by serial, and drive is ignored.
  if (location >= ovdbLocationFixed && location <= ovdbLocationCD) {
    sql << L" AND C_VolumeSerial=";
    WriteSqlParam(sql, static_cast<int32_t>(serial));
  } else if (location == ovdbLocationNetwork) {
    // A null drive is searched as an empty root. C_Drive is compared as a whole string, so the
    // trailing separator is brought into order first.
    OvString root(drive ? drive : L"");
    OvPath::VerifyTrailingPathSeparator(root);
    sql << L" AND C_Drive=";
    WriteSqlParam(sql, root);
  } else {
    detail::LogStatement(3, L"IOVDBVolume::ConstructVolume ", sql);
    return OVDB_E_INVALIDARG;
  }
  return ReadVolume(access, out, sql, L"IOVDBVolume::ConstructVolume ");
}

HRESULT IOVDBVolume::Construct(IOVDBVolume** out, int volumeId) {
  // Cleared here because a missing connection returns before the inner function can do it. A null
  // out is rejected further down, in ReadVolume.
  if (out) *out = nullptr;
  HRESULT result = 0;
  CDBAccess* access = detail::ThreadConnection(result);
  if (!access) return result;
  return CDBVolume::Construct(*access, out, volumeId);
}

HRESULT IOVDBVolume::ConstructVolume(IOVDBVolume** out, DWORD location, DWORD serial, const wchar_t* drive) {
  if (out) *out = nullptr;
  HRESULT result = 0;
  CDBAccess* access = detail::ThreadConnection(result);
  if (!access) return result;
  return CDBVolume::ConstructVolume(*access, out, location, serial, drive);
}

HRESULT CDBVolume::GetLocation(DWORD& location) {
  // Like the other plain getters, this fills the output even when the status is a failure, so the
  // caller must check the result first.
  location = m_dwLocation;
  return m_status;
}
HRESULT CDBVolume::GetVolumeSerial(DWORD& serial) {
  serial = m_dwSerial;
  return m_status;
}
HRESULT CDBVolume::GetVolumeName(CString& name) {
  name = static_cast<const wchar_t*>(m_sVolumeName);
  return m_status;
}
HRESULT CDBVolume::GetFileSystemName(CString& name) {
  name = static_cast<const wchar_t*>(m_sFileSystemName);
  return m_status;
}

HRESULT CDBVolume::CurrentRoot(OvString& root) {
  if (m_status < 0) return m_status;
  return CurrentVolumeRoot(m_dwLocation, m_dwSerial, m_sDrive, root);
}

HRESULT CDBVolume::GetDrive(OvPath& root) {
  OvString text;
  const HRESULT r = CurrentRoot(text);
  // This overload changes root only on success, whereas the CString one below overwrites it in
  // either case.
  if (r == 0) root = text;
  return r;
}
HRESULT CDBVolume::GetDrive(CString& root) {
  OvString text;
  const HRESULT r = CurrentRoot(text);
  root = static_cast<const wchar_t*>(text);
  return r;
}
HRESULT CDBVolume::GetUNCPath(CString& unc) {
  if (m_status < 0) return m_status;
  // For a network volume the stored drive text is the share path itself, so no lookup is needed
  // and the share need not be connected.
  if (m_dwLocation != ovdbLocationNetwork) return OVDB_E_NOT_ON_NETWORK;
  unc = static_cast<const wchar_t*>(m_sDrive);
  return m_status;
}
HRESULT CDBVolume::GetVolumeID(int& id) {
  id = m_nVolumeID;
  return m_status;
}

// ---- removal ---------------------------------------------------------------
HRESULT RemoveVolume(CDBAccess& access, int volumeId) {
  CErrorStatus status;
  // Each attempt opens its own write transaction, and the commit lies inside the repeated part, so
  // a failed commit runs the procedure again from the start.
  return RunWithRetry(&access, status, [&]() -> HRESULT {
    IBPP::Transaction tr = access.StartWriteTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    CSqlStream sql;
    sql << L"EXECUTE PROCEDURE SP_REMOVE_VOLUME(";
    WriteSqlParam(sql, static_cast<int32_t>(volumeId));
    sql << L");";
    detail::LogStatement(4, L"RemoveVolumeById ", sql);
    ExecuteSql(st, sql);
    // The statement is let go before the commit ends its transaction.
    st.clear();
    tr->Commit();
    return 0;
  });
}

HRESULT RemoveVolumeById(int volumeId) {
  HRESULT result = 0;
  CDBAccess* access = detail::ThreadConnection(result);
  if (!access) return result;
  return RemoveVolume(*access, volumeId);
}

}  // namespace ovdba
