// The access map: instance, connections per thread, attachment, start-up
// check, log-in and log-out, last error texts and the slots that forward to
// the other parts of the engine. Server, file and credential members live
// in DBServer.cpp, DBConfig.cpp and DBCredentials.cpp.

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/detail/EngineSlots.h"

#include <new>

#include "config/SecurityAttributes.h"
#include "database/EngineLog.h"
#include "foundation/ThreadEnvironment.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/Windows.h"

namespace ovdba {

using OvOSAL::OvCriticalSectionLock;

namespace {

constexpr const wchar_t* kSource = L"Source\\DBAccess";

CDBAccessMap* g_pMap = nullptr;  // holds one reference
volatile LONG g_spinLock = 0;    // owner's thread id or 0

// The global spin lock: re-entrant for its owner; bounded (30 s), after
// which the caller goes on without the map rather than hanging.
class CGlobalSpinLock {
 public:
  CGlobalSpinLock() {
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    if (g_spinLock == self) {
      m_bAcquired = true;
      return;
    }
    const DWORD start = GetTickCount();
    while (InterlockedCompareExchange(&g_spinLock, self, 0) != 0) {
      ++m_nWaits;
      if (GetTickCount() - start > 30000) return;
      Sleep(1);
    }
    m_bOwned = m_bAcquired = true;
  }
  ~CGlobalSpinLock() {
    if (m_bOwned) InterlockedCompareExchange(&g_spinLock, 0, static_cast<LONG>(GetCurrentThreadId()));
  }
  bool Acquired() const { return m_bAcquired; }
  DWORD Waits() const { return m_nWaits; }

 private:
  bool m_bOwned = false;
  bool m_bAcquired = false;
  DWORD m_nWaits = 0;
};

int ThreadLogout() { return static_cast<int>(CDBAccessMap::LogoutGlobalMap()); }

// Logs a thread out when it ends without having done so itself (threads
// that do not run in the program's thread environment).
struct CThreadLogoutGuard {
  bool armed = false;
  ~CThreadLogoutGuard() {
    if (!armed) return;
    TOVDBPtr<CDBAccessMap> map;
    if (CDBAccessMap::GetInstance(map, false) && map->FindDBAccess(false)) {
      map.Clear();
      CDBAccessMap::LogoutGlobalMap();
    }
  }
};
thread_local CThreadLogoutGuard t_logoutGuard;

}  // namespace

COVDBAccessSlots& OVDBAccessSlots() {
  static COVDBAccessSlots slots;
  return slots;
}

CDBAccessMap::CDBAccessMap(const wchar_t* instanceValueName)
    : m_pszServerName(L""), m_pszInstanceValueName(instanceValueName) {
  RegisterEngineSlots();
  // The library's own schema unless another one was installed (tests do).
  DBDesignFactory factory = GetDesignFactory();
  m_pDesign = factory ? factory() : CreateDBDesign();
}

CDBAccessMap::~CDBAccessMap() {
  std::map<DWORD, CDBAccess*> connections;
  {
    OvCriticalSectionLock lock(m_lock);
    connections.swap(m_connections);
  }
  for (auto& entry : connections) entry.second->Release();
  if (m_hInitLock) CloseHandle(m_hInitLock);
  m_pDesign.reset();
  if (m_pServer) m_pServer.reset();
}

bool CDBAccessMap::GetInstance(TOVDBPtr<CDBAccessMap>& out, bool create) {
  CDBAccessMap* handedOut = nullptr;
  {
    CGlobalSpinLock spin;
    if (!spin.Acquired()) return false;
    if (create && !g_pMap) {
      g_pMap = new (std::nothrow) CDBAccessMap(L"OvInstance21");
      if (g_pMap) {
        g_pMap->AddRef();
        SetThreadDatabaseLogout(&ThreadLogout);
      }
    }
    if (g_pMap) {
      out = g_pMap;
      handedOut = g_pMap;
    }
  }
  if (!handedOut) return false;
  OvCriticalSectionLock lock(handedOut->m_lock);
  handedOut->m_users.insert(GetCurrentThreadId());
  return true;
}

CDBAccess* CDBAccessMap::FindDBAccess(bool create) {
  OvCriticalSectionLock lock(m_lock);
  const DWORD tid = GetCurrentThreadId();
  auto it = m_connections.find(tid);
  if (it != m_connections.end()) return it->second;
  if (!create) return nullptr;
  CDBAccess* access = new (std::nothrow) CDBAccess(this);
  if (!access) return nullptr;
  access->AddRef();
  m_connections[tid] = access;
  t_logoutGuard.armed = true;
  return access;
}

size_t CDBAccessMap::ConnectionCount() {
  OvCriticalSectionLock lock(m_lock);
  return m_connections.size();
}

CDBAccess* CDBAccessMap::GetDBAccessPtr(CErrorStatus& status) {
  OvCriticalSectionLock lock(m_lock);
  CDBAccess* access = FindDBAccess(true);
  if (!access) {
    status.SetResult(OVDB_E_OUTOFMEMORY);
    return nullptr;
  }
  if (access->IsAttached()) return access;
  return AttachConnection(*access, status) ? access : nullptr;
}

namespace {
void DropAttachment(CDBAccess& access) {
  IBPP::Database db = access.TakeDatabase();
  if (!db) return;
  try {
    db->Disconnect();
  } catch (const IBPP::Exception&) {
  }
}
}  // namespace

bool CDBAccessMap::AttachConnection(CDBAccess& access, CErrorStatus& status) {
  OvCriticalSectionLock lock(m_lock);
  for (;;) {
    try {
      GetServerFolder();
      VerifyDBFolder();
      GetPasssword();
      GetUser();
      IBPP::Database db = CreateDatabaseObject();
      db->Connect();
      int ods = 0, odsMinor = 0, pageSize = 0, pages = 0, buffers = 0, sweep = 0;
      bool sync = false, reserve = false;
      db->Info(&ods, &odsMinor, &pageSize, &pages, &buffers, &sweep, &sync, &reserve);
      if (ods < m_nRequiredODS) {
        std::wostringstream msg;
        msg << L"Current: " << ods << L" Requiered: " << m_nRequiredODS;
        try {
          db->Disconnect();
        } catch (const IBPP::Exception&) {
        }
        throw CIBPPExtensionException(L"Wrong ODS version", msg.str().c_str(), OVDB_E_WRONG_ODS);
      }
      const bool again = access.HadAttachment();
      access.SetDatabase(db);
      CheckForInit(access);
      // The attachment before was lost (or dropped): its event requests
      // went with it, and the triggers may have gone meanwhile.
      if (again) access.RenewWatches();
      return true;
    } catch (const IBPP::Exception& e) {
      if (access.HandleException(e, status) && status.MayRetry()) continue;
      // Given up (or out of retries): no half-made attachment stays behind,
      // so the next call runs the whole attachment and its check again.
      DropAttachment(access);
      status.EnsureFailure();
      return false;
    }
  }
}

// ---- start-up check across processes ------------------------------------------------
//
// Windows used a named event in the global namespace: the process that
// created it did the clean-up, the others waited for it. Here a private
// lock file of the user does that job with byte-range locks (open file
// description locks through LockFileEx), which the system drops when a
// process ends, however it ends:
//   byte 0  the gate, held exclusively while one process checks;
//   byte 1  held shared by every process whose access map lives.
// A process that passes the gate and can lock byte 1 exclusively is alone:
// it cleans up. Waiting for the gate is bounded by 20 s.
namespace {

bool LockByte(HANDLE file, DWORD offset, bool exclusive, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  DWORD wait = 1;
  for (;;) {
    OVERLAPPED ov{};
    ov.Offset = offset;
    if (LockFileEx(file, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov))
      return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(wait);
    if (wait < 50) wait *= 2;
  }
}

void UnlockByte(HANDLE file, DWORD offset) {
  OVERLAPPED ov{};
  ov.Offset = offset;
  UnlockFileEx(file, 0, 1, 0, &ov);
}

}  // namespace

std::wstring CDBAccessMap::StartupLockPath() {
  std::string host = sonvera::win32::HostConfigDir();
  sonvera::win32::EnsureHostDir(host);
  std::wstring name = L"\\Event-2a24ac74-202a-41e7-9c09-55f2c8dd78f0";
  if (m_dwUserDependent && !m_strUserName.IsEmpty()) name += static_cast<const wchar_t*>(m_strUserName);
  return sonvera::win32::HostToMappedPath(host) + name + L".lock";
}

void CDBAccessMap::CheckForInit(CDBAccess& access) {
  OvCriticalSectionLock lock(m_lock);
  if (m_bInitialised) return;

  const std::wstring path = StartupLockPath();
  HANDLE file = INVALID_HANDLE_VALUE;
  bool first = false;
  bool gate = false;
  if (m_hInitLock) {
    // A repeated check of this map (after a restore): the clean-up was done.
  } else {
    CSecurityAttributes sa;
    CSecurityAttributes::PrivateFile(sa);
    file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       sa.HasDescriptor() ? sa.Get() : nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && sa.HasDescriptor()) sa.ApplyToHandle(file, SE_FILE_OBJECT, 2);
    if (file == INVALID_HANDLE_VALUE) {
      CLogEntry(2) << L"CDBAccessMap::CheckForInit : Could not get global AccEvvent \"" << path
                   << L"\" LastError: " << ::GetLastError();
    } else {
      gate = LockByte(file, 0, true, 20000);
      if (!gate) CLogEntry(2) << L"Unexpected error! Database was locked for more than 20 sec. for cleanup";
      first = gate && LockByte(file, 1, true, 0);
      if (first) UnlockByte(file, 1);
      // Everyone touches byte 1 only behind the gate, so nobody can slip in
      // between the exclusive test and the shared hold.
      LockByte(file, 1, false, gate ? 0 : 20000);
    }
  }

  struct GateGuard {
    HANDLE& file;
    bool& gate;
    bool keep = false;
    ~GateGuard() {
      if (file == INVALID_HANDLE_VALUE) return;
      if (gate) UnlockByte(file, 0);
      // A check that failed lets go of its hold, so the next one cleans up.
      if (!keep) CloseHandle(file);
    }
  } guard{file, gate};

  // The lock file is the user's: instances of other users (other homes)
  // sharing the library and its server do not hold it. The server tells
  // whether one of them is attached; its watch triggers are then left alone,
  // and so is what a first client clears.
  if (first) {
    const int others = access.CountOtherProgramAttachments();
    if (others > 0) {
      CLogEntry(3) << L"CDBAccessMap::CheckForInit : " << others
                   << L" attachments of other instances; only the dynamic objects of ended instances go";
      first = false;
      access.CleanupDynamicObjectsOfEndedInstances();
    }
  }
  if (first) {
    access.CleanupDynamicObjects();
    access.VerifyDBObjects();
    m_bInitialised = 1;
    access.CleanupDeletedFilesTable();
    access.CallOnClientStartProc(true);
  }
  if (!m_bInitialised) {
    access.VerifyDBObjects();
    access.CallOnClientStartProc(false);
  }
  m_bInitialised = 1;
  if (file != INVALID_HANDLE_VALUE && !m_hInitLock) {
    m_hInitLock = file;
    guard.keep = true;
  }
}

int CDBAccessMap::OtherProgramAttachments() {
  OvCriticalSectionLock lock(m_lock);
  try {
    // An attachment of its own (the thread's connection may be gone); it
    // ends with the probe.
    CDBAccess probe(this);
    GetServerFolder();
    VerifyDBFolder();
    IBPP::Database db = CreateDatabaseObject();
    db->Connect();
    probe.SetDatabase(db);
    return probe.CountOtherProgramAttachments();
  } catch (const IBPP::Exception& e) {
    CLogEntry(3) << L"CDBAccessMap::OtherProgramAttachments " << e;
    return -1;
  }
}

// ---- log-in and log-out --------------------------------------------------------------
HRESULT CDBAccessMap::Login(int logLevel, const wchar_t* logFile, bool append) {
  CDBAccess::Login(logLevel, logFile, append);
  if (IsLogged(4)) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    CLogEntry(4) << L"\n************************************************\n";
    CLogEntry(4) << L"CDBAccessMap::Login\n";
    CLogEntry(4) << L"Date: " << t.wYear << L"/" << t.wMonth << L"/" << t.wDay << L" " << t.wHour << L":"
                 << t.wMinute;
  }
  CErrorStatus status;
  return GetDBAccessPtr(status) ? 0 : status.GetResult();
}

void CDBAccessMap::DoLogout(size_t* connectionsLeft, HRESULT* result) {
  OvCriticalSectionLock lock(m_lock);
  const DWORD tid = GetCurrentThreadId();
  auto it = m_connections.find(tid);
  if (it == m_connections.end()) {
    *result = 6;
    *connectionsLeft = m_connections.size();
    return;
  }
  CDBAccess* access = it->second;
  access->AddRef();
  const void* db = access->IsAttached() ? access->GetDatabase().intf() : nullptr;
  m_connections.erase(it);
  access->Release();  // the map entry's reference
  const LONG left = access->Release();
  if (left > 0) {
    CLogEntry(3) << L"Thread: " << tid << L" is still holding referencs to DB during logout! DBPtr: " << db;
  }
  *result = 0;
  *connectionsLeft = m_connections.size();
}

HRESULT CDBAccessMap::Logout() {
  size_t left = 0;
  HRESULT result = 0;
  DoLogout(&left, &result);
  return result;
}

HRESULT CDBAccessMap::LogoutGlobalMap() {
  TOVDBPtr<CDBAccessMap> map;
  if (!GetInstance(map, false)) return 0;
  CGlobalSpinLock spin;
  if (!spin.Acquired()) return 0;
  size_t left = 0;
  HRESULT result = 0;
  map->DoLogout(&left, &result);
  if (left == 0) {
    if (spin.Waits() > 0) CLogEntry(4) << L"CDBAccessMap::LogoutGlobalMap() spinned for access: " << spin.Waits();
    if (g_pMap == map.Get()) {
      g_pMap = nullptr;
      map->Release();  // the global pointer's reference
    }
  }
  return 0;
}

// ---- last error texts -------------------------------------------------------------------
HRESULT CDBAccessMap::GetLastError(OvString& text) {
  CDBAccess* access = FindDBAccess(true);
  text = access ? access->GetLastErrorText() : OvString(L"Not initialized or out of memory!");
  return 0;
}

HRESULT CDBAccessMap::GetLastErrorText(CStringT<wchar_t>& text) {
  CDBAccess* access = FindDBAccess(true);
  text = access ? static_cast<const wchar_t*>(access->GetLastErrorText()) : L"Not initialized or out of memory!";
  return 0;
}

int CDBAccessMap::FillErrorStatus(CErrorStatus& status) {
  CDBAccess* access = FindDBAccess(false);
  if (!access) return 0;
  access->SetLastErrorText(status.GetMessages());
  return 1;
}

// ---- the map's exception rule ------------------------------------------------------------
namespace {
void Note(CErrorStatus& status, const std::wstring& text, const IBPP::Exception* e) {
  std::wostringstream& s = status.GetMessageStream();
  s << text;
  if (e) WriteExceptionText(s, *e);
  s << L"\n\n";
}
}  // namespace

bool CDBAccessMap::HandleException(const IBPP::Exception& e, CErrorStatus& status) {
  CLogEntry(4) << L"CDBAccessMap::HandleException - Going to Handle\n" << e;
  if (e.SqlCode() == DB_SELF_GENERATED_SQL_ERR) {
    if (const CIBPPExtensionException* own = AsEngineException(e)) {
      status.SetResult(own->GetResult());
    } else {
      CLogEntry(2) << L"CDBAccessMap::HandleException exception with SQL code DB_SELF_GENERATED_SQL_ERR couldn't "
                      L"be casted to CIBPPExtensionException"
                   << e;
    }
    return false;
  }
  OvCriticalSectionLock lock(m_lock);
  const int code = e.EngineCode();
  const std::string message = e.ErrorMessage() ? e.ErrorMessage() : "";
  switch (code) {
    case 335544335:  // isc_db_corrupt: not a valid database
      status.SetResult(OVDB_E_NOT_A_DATABASE);
      return false;
    case 335544344:  // isc_io_error
    case 335544373: {  // isc_sys_request
      OvString file = m_dbFile.ToString();
      if (!file.IsEmpty() && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES &&
          status.TryFlag(CErrorStatus::rfIoRetryUsed))
        return true;
      Note(status, L"- Could not access: \"" + std::wstring(file) + L"\" - going to check dir for international chars",
           &e);
      if (ConvertDBDirTo83(status)) return true;
      Note(status, L"- Could not access: \"" + std::wstring(file) + L"\" - going to create DB file", &e);
      if (CreateDatabaseFile(status)) return true;
      Note(status, L"- Creating DB failed: going to switch to TCP/IP connect", &e);
      if (SwitchConnectionType(status)) return true;
      Note(status, L"- till on TCP/IP : going to check rights on DB dir", &e);
      return CheckRightsOnDBDir(status);
    }
    case 335544349:  // isc_no_dup
    case 335544665:  // isc_unique_key_violation
      if (message.find("UK_TCATASSIGN") == std::string::npos) return false;
      Note(status, L"- Remove doubles not succeeded: Going to shutdown server !!!", &e);
      return ShutdownServerOnce(status);
    case 335544351:  // isc_lock_timeout
      if (status.WaitBeforeRetry()) return true;
      Note(status, L"- Timed out: Going to shutdown DB server!!!", &e);
      CLogEntry(2) << message;
      return ShutdownServerOnce(status);
    case 335544472:  // isc_login
      return ResetPassword(status);
    case 335544653:  // isc_psw_attach
      if (SwitchConnectionType(status)) return true;
      Note(status, L"- Still on TCP/IP: Going to check rights on DB dir", &e);
      if (CheckRightsOnDBDir(status)) return true;
      ReportSecurityDatabase(status);
      return false;
    case 335544721:  // isc_network_error
      if (!status.HasFlag(CErrorStatus::rfConnectionTypeSwitched) && SwitchConnectionType(status)) return true;
      [[fallthrough]];
    case 335544375:  // isc_unavailable
    case 335544792:  // isc_shutdown
      Note(status, L"Connection fail try to restart server.", nullptr);
      if (RestartServer(status)) return true;
      if (status.GetResult() >= 0) status.SetResult(OVDB_E_SERVER_RESTART);
      return false;
    case 336330817:
      return CheckRightsOnDBDir(status);
    default:
      return false;
  }
}

// ---- slots of the other parts ---------------------------------------------------------------
namespace {
template <class Fn, class... Args>
HRESULT Forward(Fn fn, CDBAccessMap& map, Args... args) {
  if (!fn) return OVDB_E_NOTIMPL;
  return fn(map, args...);
}
}  // namespace

HRESULT CDBAccessMap::LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  auto fn = OVDBAccessSlots().localFileChange;
  if (!fn) return OVDB_E_NOTIMPL;
  CErrorStatus status;
  return RunOnThreadConnection(status, [&](CDBAccess& access) -> HRESULT {
    fn(access, oldPath, newPath, mode);
    return 0;
  });
}

HRESULT CDBAccessMap::FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  auto fn = OVDBAccessSlots().fileChange;
  if (!fn) return OVDB_E_NOTIMPL;
  CErrorStatus status;
  return RunOnThreadConnection(status, [&](CDBAccess& access) -> HRESULT {
    fn(access, volumeId, oldPath, newPath, mode);
    return 0;
  });
}

HRESULT CDBAccessMap::CreateCategory(IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent,
                                     IOVDBBuffer* icon, int flags) {
  return Forward(OVDBAccessSlots().createCategory, *this, out, name, parent, icon, flags);
}
HRESULT CDBAccessMap::CreateExtension(IOVDBExtension** out, const wchar_t* extension) {
  return Forward(OVDBAccessSlots().createExtension, *this, out, extension);
}
HRESULT CDBAccessMap::GetDirectory(IOVDBDirectory** out, const wchar_t* path, int locationType, DWORD serial,
                                   int unused) {
  return Forward(OVDBAccessSlots().getDirectory, *this, out, path, locationType, serial, unused);
}
HRESULT CDBAccessMap::CreateDir(IOVDBDirectory** out, const wchar_t* directory, int locationType,
                                const wchar_t* volumeName, const wchar_t* fileSystemName, DWORD serial,
                                const wchar_t* drive, int directoryType) {
  return Forward(OVDBAccessSlots().createDir, *this, out, directory, locationType, volumeName, fileSystemName, serial,
                 drive, directoryType);
}
HRESULT CDBAccessMap::CreateRead(IOVDBRead** out, IOVDBCondition* condition) {
  return Forward(OVDBAccessSlots().createRead, *this, out, condition);
}
HRESULT CDBAccessMap::CreateWrite(IOVDBWrite** out) { return Forward(OVDBAccessSlots().createWrite, *this, out); }
HRESULT CDBAccessMap::CreateExtensions(IOVDBExtensions** out) {
  return Forward(OVDBAccessSlots().createExtensions, *this, out);
}
HRESULT CDBAccessMap::CreateDirIterator(IOVDBDirIterator** out, int flags, int mode) {
  return Forward(OVDBAccessSlots().createDirIterator, *this, out, flags, mode);
}
HRESULT CDBAccessMap::CreateUsageIterator(IOVDBUsageIterator** out, IOVDBCondition* condition,
                                          const TOVDBColumnsOfInterest& columns) {
  auto fn = OVDBAccessSlots().createUsageIterator;
  return fn ? fn(*this, out, condition, columns) : OVDB_E_NOTIMPL;
}
HRESULT CDBAccessMap::GetLirumOSLogin(IOVDBLirumOSLogin** out, const wchar_t* userName, LONGLONG serviceUserNumber) {
  return Forward(OVDBAccessSlots().getLirumOSLogin, *this, out, userName, serviceUserNumber);
}
HRESULT CDBAccessMap::CreateLirumOSEntry(IOVDBLirumOSEntry** out, IOVDBLirumOSLogin* login, int fileId, int create,
                                         const TOVDBColumnsOfInterest& columns) {
  auto fn = OVDBAccessSlots().createLirumOSEntry;
  return fn ? fn(*this, out, login, fileId, create, columns) : OVDB_E_NOTIMPL;
}
HRESULT CDBAccessMap::CreateLirumOSIterator(IOVDBLirumOSIterator** out, IOVDBLirumOSLogin* login, int pendingOnly,
                                            const TOVDBColumnsOfInterest& columns) {
  auto fn = OVDBAccessSlots().createLirumOSIterator;
  return fn ? fn(*this, out, login, pendingOnly, columns) : OVDB_E_NOTIMPL;
}

// ---- IOVDBAccess_RAVU ------------------------------------------------------------------------
HRESULT CDBAccessMap::ShutdownServer() {
  CErrorStatus status;
  return ShutdownServer(status);
}

HRESULT CDBAccessMap::PostFileChangedEvent() {
  CErrorStatus status;
  return RunOnThreadConnection(status, [&](CDBAccess& access) -> HRESULT {
    CLogEntry(4) << L"IOVDBFileWatcher::PostFileChangedEvent";
    IBPP::Transaction tr = access.StartReadTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    st->Execute("execute procedure SP_POST_FILE_CHANGED;");
    st.clear();
    tr->Commit();
    return 0;
  });
}

}  // namespace ovdba
