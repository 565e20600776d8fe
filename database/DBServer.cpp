// The database server service: the private Firebird server's folder, its
// service in the layer's service manager, starting, repairing, stopping,
// and the connection type.
//
// The server folder is the private server's root (firebird.conf on the
// loopback address, its own security database, lock and temporary folders;
// see platform/ibpp/PrivateServer.h). The installer of the Windows program
// recorded it in the registry; here the first use records it: the folder
// "ORVEL\Firebird" in the all-users folder, and the server's port in the
// engine's configuration value "ServerPort" (a free loopback port when none
// is set).

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/detail/Credentials.h"
#include "foundation/TextCase.h"
#include "platform/ibpp/PrivateServer.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/services/Services.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/Windows.h"

namespace ovdba {

using OvOSAL::OvCriticalSectionLock;

const wchar_t* const kServiceName = L"FirebirdServerORVELInstance";
const wchar_t* const kServiceDisplayName = L"Firebird Server - ORVEL Instance";
const wchar_t* const kServiceDescription = L"Special build to run beside other versions of firebird";
const wchar_t* const kDatabaseKey = L"Software\\Orvel\\Common\\Database";
const wchar_t* const kPortValue = L"ServerPort";

namespace {

// Set by RefuseServerStarts (a process the crash guard ends).
std::atomic<bool> g_serverStartsRefused{false};

struct CServiceHandle {
  SC_HANDLE h = nullptr;
  CServiceHandle() = default;
  explicit CServiceHandle(SC_HANDLE handle) : h(handle) {}
  ~CServiceHandle() {
    if (h) CloseServiceHandle(h);
  }
  CServiceHandle(const CServiceHandle&) = delete;
  CServiceHandle& operator=(const CServiceHandle&) = delete;
};

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

void NoteAndLog(CErrorStatus& status, int level, const std::wstring& text) {
  status.GetMessageStream() << text;
  CLogEntry(level) << text;
}

}  // namespace

// ---- folder, executable, port ------------------------------------------------------------
OvString CDBAccessMap::GetServerFolder() {
  OvCriticalSectionLock lock(m_lock);
  if (!m_strServerFolder.IsEmpty()) return m_strServerFolder;
  OvString folder;
  HRESULT hr = RegQueryValueDB(m_pszInstanceValueName, folder, kDatabaseKey, HKEY_LOCAL_MACHINE);
  if (hr != 0 || folder.IsEmpty()) {
    // First use on this machine: the server gets its folder in the all-users folder.
    std::string host = sonvera::win32::HostAllUsersDir() + "/ORVEL/Firebird";
    if (sonvera::win32::EnsureHostDir(host, 0700)) {
      folder = sonvera::win32::HostToMappedPath(host).c_str();
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDatabaseKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
          ERROR_SUCCESS) {
        std::wstring text = static_cast<const wchar_t*>(folder);
        hr = RegSetValueExW(key, m_pszInstanceValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS
                 ? 0
                 : OVDB_E_FAIL;
        RegFlushKey(key);
        RegCloseKey(key);
      }
    }
    if (hr != 0) {
      std::wostringstream msg;
      msg << L"Query value " << m_pszInstanceValueName << L" failed! Cannot find DB-Directory!. LastError: "
          << ::GetLastError();
      throw CIBPPExtensionException(L"Unhandled on Construction", msg.str().c_str(), OVDB_E_DBFOLDER_NOT_REGISTERED);
    }
  }
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  m_strServerFolder = folder;
  return m_strServerFolder;
}

HRESULT CDBAccessMap::CheckServerFolder(CErrorStatus& status) {
  for (;;) {
    try {
      GetServerFolder();
      return 0;
    } catch (const IBPP::Exception& e) {
      CDBAccess* access = FindDBAccess(false);
      if (access) {
        if (access->HandleException(e, status) && status.MayRetry()) continue;
        return status.GetResult();
      }
      status.EnsureFailure();
      status.AppendException(e);
      return status.GetResult();
    }
  }
}

HRESULT CDBAccessMap::GetServerExecutable(OvString& path, CErrorStatus& status) {
  HRESULT hr = CheckServerFolder(status);
  if (hr != 0) return hr;
  std::wstring exe = sonvera::win32::HostToMappedPath(sonvera::ibpp::PrivateServer::kServerProgram);
  path = exe.c_str();
  if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    status.GetMessageStream() << L"Cannot access sever-executable " << exe << L". _access returns -1 errno: " << error;
    status.SetResult(OVDB_E_SERVER_EXECUTABLE);
    CLogEntry(2) << status.GetMessages();
    return OVDB_E_SERVER_EXECUTABLE;
  }
  return 0;
}

int CDBAccessMap::GetServerPort() {
  OvCriticalSectionLock lock(m_lock);
  DWORD port = 0;
  DWORD size = sizeof port;
  if (RegQueryValueDB(kPortValue, reinterpret_cast<BYTE*>(&port), &size, nullptr, HKEY_LOCAL_MACHINE) == 0 &&
      size == sizeof port && port > 0 && port < 65536)
    return static_cast<int>(port);
  port = static_cast<DWORD>(sonvera::ibpp::PrivateServer::FreeLoopbackPort());
  RegSetValueDB(kPortValue, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port, HKEY_LOCAL_MACHINE);
  return static_cast<int>(port);
}

sonvera::ibpp::PrivateServer& CDBAccessMap::Server() {
  OvCriticalSectionLock lock(m_lock);
  if (!m_pServer) {
    std::string host;
    OvString folder = GetServerFolder();
    if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(folder), sonvera::win32::MapPurpose::Create, host))
      ThrowEngineError(L"CDBAccessMap::Server", L"server folder cannot be mapped", OVDB_E_DBFOLDER_NOT_REGISTERED);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    m_pServer = std::make_unique<sonvera::ibpp::PrivateServer>(host);
  }
  return *m_pServer;
}

std::string CDBAccessMap::GetIbppServerName() {
  // The private server listens on the loopback address only. The "local
  // protocol" of Windows is that address here, TCP/IP is "localhost".
  const std::string port = std::to_string(GetServerPort());
  if (m_pszServerName && m_pszServerName[0]) return sonvera::win32::WideToUtf8(m_pszServerName) + "/" + port;
  return "127.0.0.1/" + port;
}

IBPP::Database CDBAccessMap::CreateDatabaseObject(const std::string& createParams) {
  OvCriticalSectionLock lock(m_lock);
  std::string host;
  OvOSAL::OvPath file = GetDatabaseFile();
  if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file.ToString()), sonvera::win32::MapPurpose::Create,
                                     host))
    ThrowEngineError(L"CDBAccessMap::CreateDatabaseObject", L"database path cannot be mapped", OVDB_E_CREATE_DBFOLDER);
  IBPP::Database db;
  try {
    db = IBPP::DatabaseFactory(GetIbppServerName(), host, ToUtf8(GetUser()), ToUtf8(GetPasssword()), "", "",
                               createParams);
  } catch (const std::bad_alloc&) {
  }
  if (!db) OVDB_THROW_OUT_OF_MEMORY(L"Source\\DBAccess");
  return db;
}

IBPP::Service CDBAccessMap::CreateServiceObject(const std::string& user, const std::string& password) {
  IBPP::Service svc;
  try {
    svc = IBPP::ServiceFactory(GetIbppServerName(), user, password);
  } catch (const std::bad_alloc&) {
  }
  if (!svc) OVDB_THROW_OUT_OF_MEMORY(L"Source\\DBAccess");
  return svc;
}

// ---- the service -----------------------------------------------------------------------------
// Lays the server's folder out (a new security database with a generated
// SYSDBA password, kept only in the owner-only credential file) and
// installs the service with that folder's environment.
SC_HANDLE CDBAccessMap::CreateService(CErrorStatus& status) {
  CLogEntry(4) << L"Prepearing to create service";
  CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_CONNECT));
  if (!manager.h) {
    std::wostringstream s;
    s << L"OpenSCManager failed. LastError: " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return nullptr;
  }
  OvString exe;
  if (GetServerExecutable(exe, status) != 0) {
    NoteAndLog(status, 2, L"CreateService failed. could not get path!\n");
    return nullptr;
  }
  CLogEntry(4) << L"Going to create service for path: " << exe;
  sonvera::ibpp::PrivateServer& server = Server();
  detail::CCredentialStore store(GetServerFolder());
  std::string adminPassword;
  if (!store.Read(L"Returnvalue", adminPassword)) store.Read(L"Initial", adminPassword);
  const bool freshInstall = GetFileAttributesW((std::wstring(GetServerFolder()) + L"security3.fdb").c_str()) ==
                            INVALID_FILE_ATTRIBUTES;
  std::string error;
  if (!server.Prepare(GetServerPort(), "", &error, freshInstall ? std::string() : adminPassword)) {
    std::wostringstream s;
    s << L"CreateService failed. " << sonvera::win32::Utf8ToWide(error);
    NoteAndLog(status, 2, s.str());
    return nullptr;
  }
  if (freshInstall || adminPassword.empty()) {
    // A new security database: the stored logins belong to the old one.
    if (!store.Write(L"Initial", server.Password())) {
      NoteAndLog(status, 2, L"CreateService failed. could not store the server's password");
      return nullptr;
    }
    store.Remove(L"Returnvalue");
    store.Remove(L"Password");
    m_strPassword.Empty();
    m_strUser.Empty();
  }
  if (!server.InstallService(kServiceName, &error)) {
    std::wostringstream s;
    s << L"CreateService failed. LastError: " << ::GetLastError() << L" " << sonvera::win32::Utf8ToWide(error);
    NoteAndLog(status, 2, s.str());
    return nullptr;
  }
  SC_HANDLE service = OpenServiceW(manager.h, kServiceName, SERVICE_ALL_ACCESS);
  if (!service) {
    std::wostringstream s;
    s << L"CreateService failed. LastError: " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return nullptr;
  }
  ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, kServiceDisplayName);
  SERVICE_DESCRIPTIONW description{const_cast<LPWSTR>(kServiceDescription)};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
  return service;
}

HRESULT CDBAccessMap::CheckServicePath(CErrorStatus& status) {
  CLogEntry(3) << L"CDBAccessMap::CheckServicePath";
  OvString exe;
  if (GetServerExecutable(exe, status) != 0) return status.GetResult();
  CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.h) {
    std::wostringstream s;
    s << L"CDBAccessMap::CheckServicePath. LastError: " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return OVDB_E_FAIL;
  }
  CServiceHandle service(OpenServiceW(manager.h, kServiceName, SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG));
  if (!service.h) {
    std::wostringstream s;
    s << L"CDBAccessMap::CheckServicePath : Could not create or open service. LastError " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return OVDB_E_FAIL;
  }
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
  if (!QueryServiceConfigW(service.h, config, static_cast<DWORD>(buffer.size()), &needed)) {
    std::wostringstream s;
    s << L"QueryServiceConfig failed. Last Error: " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return OVDB_E_FAIL;
  }
  const std::wstring configured = config->lpBinaryPathName ? config->lpBinaryPathName : L"";
  const std::wstring path = static_cast<const wchar_t*>(exe);
  if (!EqualNoCase(configured, path) && !EqualNoCase(configured, Quoted(path))) {
    if (!ChangeServiceConfigW(service.h, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, Quoted(path).c_str(),
                              nullptr, nullptr, nullptr, nullptr, L"", kServiceDisplayName)) {
      std::wostringstream s;
      s << L"ChangeServiceConfig failed. Last Error: " << ::GetLastError();
      NoteAndLog(status, 2, s.str());
      return OVDB_E_SERVICE_CONFIG;
    }
    return 0;
  }
  std::wostringstream s;
  s << L"Unexpected!!! : Service Path \"" << path << L"\" equals FBServer Path \"" << configured
    << L"\" but service start does not find the executable!\n";
  NoteAndLog(status, 2, s.str());
  return 0;
}

bool CDBAccessMap::ReEnableService(CErrorStatus& status) {
  CLogEntry(4) << L"Prepearing to re-enable service";
  CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.h) {
    std::wostringstream s;
    s << L"OpenSCManager failed. LastError: " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return false;
  }
  CServiceHandle service(OpenServiceW(manager.h, kServiceName, SERVICE_CHANGE_CONFIG));
  if (!service.h) {
    std::wostringstream s;
    s << L"CDBAccessMap::ReEnableService : Could not create or open service. LastError " << ::GetLastError();
    NoteAndLog(status, 2, s.str());
    return false;
  }
  if (!ChangeServiceConfigW(service.h, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                            nullptr, nullptr, nullptr, L"", kServiceDisplayName)) {
    status.GetMessageStream() << L"CDBAccessMap::ReEnableService : Could not change ServiceConfig. LastError "
                              << ::GetLastError();
    return false;
  }
  return true;
}

void CDBAccessMap::RefuseServerStarts(bool refuse) { g_serverStartsRefused.store(refuse); }

bool CDBAccessMap::RestartServer(CErrorStatus& status) {
  OvCriticalSectionLock lock(m_lock);
  if (g_serverStartsRefused.load()) {
    NoteAndLog(status, 3, L"The program ends after a crash: no server is started");
    return false;
  }
  if (status.CountServerRestart() > 5) return false;
  CLogEntry(4) << L"Going to restart server";
  bool started = false;
  {
    CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.h) {
      std::wostringstream s;
      s << L"Could not OpenSCManager. LastError: " << ::GetLastError();
      NoteAndLog(status, 2, s.str());
      return false;
    }
    CServiceHandle service(OpenServiceW(manager.h, kServiceName, SERVICE_START | SERVICE_QUERY_STATUS));
    if (!service.h) service.h = CreateService(status);
    if (!service.h) {
      status.SetResult(OVDB_E_SERVICE_OPEN);
      std::wostringstream s;
      s << L"Could not create or open service. LastError: " << ::GetLastError();
      NoteAndLog(status, 2, s.str());
      return false;
    }
    int port = GetServerPort();
    {
      // A server process that just died can still be reported running for
      // a moment, until the manager's watcher has seen it end: wait for
      // that (bounded) instead of taking "already running" for an answer.
      SERVICE_STATUS s{};
      for (int i = 0; i < 100 && QueryServiceStatus(service.h, &s) && s.dwCurrentState == SERVICE_RUNNING &&
                      !sonvera::ibpp::PrivateServer::PortListening(port);
           ++i)
        Sleep(100);
    }
    SERVICE_STATUS current{};
    bool servedElsewhere = QueryServiceStatus(service.h, &current) && current.dwCurrentState == SERVICE_STOPPED &&
                           Server().ServesRoot();
    // A server that was just killed reads stopped a moment before its last
    // threads have let go of the folder: only a hold that lasts is another
    // server's.
    for (int i = 0; servedElsewhere && i < 20; ++i) {
      Sleep(100);
      servedElsewhere = Server().ServesRoot();
    }
    if (servedElsewhere) {
      // Our service is stopped, yet a server runs over its folder: started
      // by another instance (another user's service manager, or a service
      // that was ended while its process lived on). One folder has one
      // server: this one is attached to, a second is never started on the
      // same folder and port.
      CLogEntry(3) << L"A server for the server folder runs already; attaching to it";
      for (int i = 0; i < 100 && !sonvera::ibpp::PrivateServer::PortListening(port); ++i) Sleep(100);
      if (sonvera::ibpp::PrivateServer::PortListening(port)) {
        started = true;
      } else {
        status.GetMessageStream() << L"A server for the server folder runs, but does not answer on port " << port;
        status.SetResult(OVDB_E_SERVER_START);
      }
    } else {
      SERVICE_STATUS current{};
      if (QueryServiceStatus(service.h, &current) && current.dwCurrentState == SERVICE_STOPPED &&
          sonvera::ibpp::PrivateServer::PortAnswers(port)) {
        // Something else took the server's port meanwhile: the server moves
        // to a free one (the setting and its firebird.conf change together).
        detail::CCredentialStore store(GetServerFolder());
        std::string admin;
        if (!store.Read(L"Returnvalue", admin)) store.Read(L"Initial", admin);
        DWORD newPort = static_cast<DWORD>(sonvera::ibpp::PrivateServer::FreeLoopbackPort());
        std::string error;
        if (newPort > 0 && !admin.empty() && Server().Prepare(static_cast<int>(newPort), "", &error, admin)) {
          RegSetValueDB(kPortValue, REG_DWORD, reinterpret_cast<const BYTE*>(&newPort), sizeof newPort,
                        HKEY_LOCAL_MACHINE);
          CLogEntry(3) << L"Server port " << port << L" is taken; moved to " << newPort;
          port = static_cast<int>(newPort);
        }
        std::fill(admin.begin(), admin.end(), '\0');
      }
      if (g_serverStartsRefused.load()) return false;
      BOOL startedService = StartServiceW(service.h, 0, nullptr);
      // Until the manager has recorded the end of a process that just died,
      // the start is refused as "already running" although nothing listens:
      // ask again for a while (bounded) before believing it.
      for (int i = 0; i < 50 && !startedService && ::GetLastError() == ERROR_SERVICE_ALREADY_RUNNING &&
                      !sonvera::ibpp::PrivateServer::PortListening(port);
           ++i) {
        Sleep(100);
        startedService = StartServiceW(service.h, 0, nullptr);
      }
      if (startedService) {
        // Running means: the process runs and the server listens on its port
        // (the service manager here reports running once the program runs).
        SERVICE_STATUS s{};
        int queries = 0;
        for (; queries < 901; ++queries) {
          if (!QueryServiceStatus(service.h, &s)) break;
          if (s.dwCurrentState != SERVICE_RUNNING && s.dwCurrentState != SERVICE_START_PENDING) break;
          if (s.dwCurrentState == SERVICE_RUNNING && sonvera::ibpp::PrivateServer::PortListening(port)) break;
          Sleep(100);
        }
        if (s.dwCurrentState == SERVICE_RUNNING && sonvera::ibpp::PrivateServer::PortListening(port)) {
          started = true;
        } else if (queries >= 901) {
          status.SetResult(OVDB_E_SERVER_TIMEOUT);
        } else {
          status.SetResult(OVDB_E_SERVER_START);
          Sleep(100);
        }
      } else {
        const DWORD e = ::GetLastError();
        std::wostringstream s;
        s << L"Could not start service. LastError: " << e;
        status.GetMessageStream() << s.str();
        CLogEntry(3) << s.str();
        switch (e) {
          case ERROR_FILE_NOT_FOUND:
          case ERROR_PATH_NOT_FOUND:
          case ERROR_SERVICE_REQUEST_TIMEOUT:
            CheckServicePath(status);
            break;
          case ERROR_SERVICE_ALREADY_RUNNING:
            CLogEntry(3) << L"Server already running. Try to switch to TCP/IP.";
            started = SwitchConnectionType(status);
            break;
          case ERROR_SERVICE_DISABLED:
            status.SetResult(ReEnableService(status) ? OVDB_E_SERVER_START : OVDB_E_SERVICE_DISABLED);
            break;
          default:
            CLogEntry(2) << L"Could not handle service start error";
            status.SetResult(OVDB_E_FAIL);
            break;
        }
      }
    }
  }
  if (status.GetServerRestarts() == 2) SwitchConnectionType(status);
  if (m_dbFile.IsEmpty()) return started;
  if ((!started && status.GetResult() != OVDB_E_SERVER_TIMEOUT) || m_bRestoreInProgress) return started;
  bool succeeded = false;
  while (status.GetResult() == OVDB_E_SERVER_TIMEOUT || !succeeded) {
    status.SetResult(0);
    try {
      IBPP::Database db = CreateDatabaseObject();
      db->Connect();
      db->Disconnect();
      return true;
    } catch (const IBPP::Exception& e) {
      if (e.EngineCode() == 335544375 || e.EngineCode() == 335544792) Sleep(400);
      if (!HandleException(e, status)) return started;
      if (!status.MayRetry()) return started;
    }
  }
  return started;
}

HRESULT CDBAccessMap::StopService(const wchar_t* serviceName) {
  CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.h) {
    CLogEntry(2) << L"CDBAccessMap::StopService : Could not connect to service Mgr. LastError " << ::GetLastError();
    return OVDB_E_FAIL;
  }
  CServiceHandle service(OpenServiceW(manager.h, serviceName, SERVICE_STOP | SERVICE_QUERY_STATUS));
  if (!service.h) {
    CLogEntry(2) << L"CDBAccessMap::StopService : Could not create or open " << serviceName << L"! LastError "
                 << ::GetLastError();
    return OVDB_E_FAIL;
  }
  SERVICE_STATUS s{};
  bool accepted = ControlService(service.h, SERVICE_CONTROL_STOP, &s) || ::GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
  for (int i = 0; !accepted && i < 100; ++i) {
    Sleep(100);
    accepted = ControlService(service.h, SERVICE_CONTROL_STOP, &s) || ::GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
  }
  if (!accepted) {
    QueryServiceStatus(service.h, &s);
    return s.dwCurrentState == SERVICE_STOPPED ? 0 : OVDB_E_FAIL;
  }
  // Bounded: the manager kills the process after its stop timeout, so 60 s
  // is more than the stop can take. A server without attachments ends
  // within a few milliseconds of the stop; the end is seen that soon.
  for (int i = 0; i < 6000; ++i) {
    if (!QueryServiceStatus(service.h, &s) || s.dwCurrentState == SERVICE_STOPPED) return 0;
    Sleep(10);
  }
  return OVDB_E_FAIL;
}

HRESULT CDBAccessMap::StopServerAfterCrash() {
  // Another process still connected to the server (an instance of another
  // home on the shared library) keeps it running. The port comes straight
  // from the registry: the map may be held by the crashed thread.
  DWORD port = 0, size = sizeof port, type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\Common\\Database\\Config", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    if (RegQueryValueExW(key, kPortValue, nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) != ERROR_SUCCESS)
      type = 0;
    RegCloseKey(key);
  }
  if (type == REG_DWORD && port > 0 && port < 65536 &&
      sonvera::ibpp::PrivateServer::OtherProcessesConnected(static_cast<int>(port)))
    return 0;
  return StopService(kServiceName);
}

HRESULT CDBAccessMap::ShutdownServer(CErrorStatus& status) {
  OvString exe;
  CErrorStatus pathStatus;
  if (GetServerExecutable(exe, pathStatus) != 0) exe.Empty();
  CLogEntry(4) << L"Going to shutdown server";
  const HRESULT hr = StopService(kServiceName);
  if (hr == 0) return 0;
  CLogEntry(2) << L"CDBAccessMap::ShutdownServer: could not delete Service!. LastError " << ::GetLastError();
  if (!exe.IsEmpty()) {
    const HRESULT end = TerminateProc(exe) ? 0 : OVDB_E_FAIL;
    status.SetResult(end);
    return end;
  }
  status.SetResult(hr);
  return hr;
}

bool CDBAccessMap::ShutdownServerOnce(CErrorStatus& status) {
  if (!status.TryFlag(CErrorStatus::rfServerShutDown)) return false;
  return ShutdownServer(status) >= 0;
}

// Ends the server's process. Only the process the service manager started
// for our service is considered: matching every process by its executable
// would end other Firebird servers of the machine, which run the same
// program. The server has no window to close, so it is terminated.
bool CDBAccessMap::TerminateProc(const OvString& executable) {
  CLogEntry(4) << L"CDBAccessMap::TerminateProc : " << executable;
  CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.h) return false;
  CServiceHandle service(OpenServiceW(manager.h, kServiceName, SERVICE_QUERY_STATUS));
  if (!service.h) return false;
  SERVICE_STATUS_PROCESS sp{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service.h, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed))
    return false;
  if (sp.dwCurrentState == SERVICE_STOPPED || sp.dwProcessId == 0 || sp.dwProcessId == GetCurrentProcessId())
    return true;
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, sp.dwProcessId);
  if (!process) {
    CLogEntry(2) << L"Could not open process " << sp.dwProcessId << L" Last error " << ::GetLastError();
    return false;
  }
  bool ok = true;
  if (TerminateProcess(process, 3)) {
    CLogEntry(4) << L"Terminated Process " << sp.dwProcessId;
    WaitForSingleObject(process, 10000);
  } else {
    CLogEntry(2) << L"Terminate process " << sp.dwProcessId << L" FAILED!";
    ok = false;
  }
  CloseHandle(process);
  return ok;
}

bool CDBAccessMap::SwitchConnectionType(CErrorStatus& status) {
  OvCriticalSectionLock lock(m_lock);
  if (!status.TryFlag(CErrorStatus::rfConnectionTypeSwitched)) {
    CLogEntry(3) << L"SwitchConnectionType already tried!";
    return false;
  }
  if (std::wstring(m_pszServerName ? m_pszServerName : L"") != L"localhost") {
    m_pszServerName = L"localhost";
  } else {
    m_pszServerName = L"";
  }
  status.ClearFlag(CErrorStatus::rfDatabaseCreated);
  return true;
}

void CDBAccessMap::ReportSecurityDatabase(CErrorStatus& status) {
  OvString folder;
  try {
    folder = GetServerFolder();
  } catch (const IBPP::Exception&) {
    return;
  }
  const std::wstring path = std::wstring(folder) + L"security3.fdb";
  std::wostringstream& s = status.GetMessageStream();
  s << L"Security database: \"" << path << L"\" \n";
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    s << L"CANNOT be accessed. Last error: " << ::GetLastError() << L"\n\n";
    return;
  }
  FindClose(find);
  auto stamp = [&](const FILETIME& ft) {
    SYSTEMTIME t{};
    FileTimeToSystemTime(&ft, &t);
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return std::wstring(buf);
  };
  s << L"can be accessed.\n"
    << L"WIN32_FIND_DATA: for cFileName: " << data.cFileName << L"\n"
    << L"dwFileAttributes: " << data.dwFileAttributes << L"\n"
    << L"ftCreationTime: " << stamp(data.ftCreationTime) << L"\n"
    << L"ftLastAccessTime: " << stamp(data.ftLastAccessTime) << L"\n"
    << L"ftLastWriteTime: " << stamp(data.ftLastWriteTime) << L"\n"
    << L"nFileSizeHigh: " << data.nFileSizeHigh << L" nFileSizeLow: " << data.nFileSizeLow << L"\n\n";
}

}  // namespace ovdba
