#include "platform/win32/services/Services.h"

#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/security/AccountSid.h"
#include "platform/win32/security/Token.h"
#include "platform/win32/services/detail/ServiceProcess.h"
#include "platform/win32/services/detail/ServiceStore.h"

using namespace sonvera::win32;
using namespace sonvera::win32::detail;

namespace {

constexpr DWORD kMaxNameLength = 256;
constexpr uintmax_t kLogRotateBytes = 4u * 1024u * 1024u;

struct ScObject {
  bool manager = false;
  std::wstring name;  // services only
  DWORD access = 0;
};

// Lock order: g_lock, then the table's flock (ServiceTable::Open).
std::mutex g_lock;
// Launches of the current start call waiting for their record (under g_lock).
std::vector<LaunchResult> g_unconfirmed;
uintptr_t g_nextHandle = 0x5C000010u;

// Function-local, so that calls made while other files are still being
// initialised find it ready.
std::map<uintptr_t, std::shared_ptr<ScObject>>& Handles() {
  static std::map<uintptr_t, std::shared_ptr<ScObject>> handles;
  return handles;
}

SC_HANDLE NewHandle(std::shared_ptr<ScObject> object) {
  uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  Handles()[value] = std::move(object);
  return reinterpret_cast<SC_HANDLE>(value);
}

std::shared_ptr<ScObject> Lookup(SC_HANDLE handle, bool manager) {
  auto it = Handles().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Handles().end() || it->second->manager != manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

int LocalHandleCount(const std::wstring& name) {
  std::wstring key = NameKey(name);
  int count = 0;
  for (const auto& [value, object] : Handles())
    if (!object->manager && NameKey(object->name) == key) ++count;
  return count;
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

GENERIC_MAPPING ServiceMapping() {
  return GENERIC_MAPPING{READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
                             SERVICE_ENUMERATE_DEPENDENTS,
                         READ_CONTROL | SERVICE_CHANGE_CONFIG,
                         READ_CONTROL | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                             SERVICE_USER_DEFINED_CONTROL,
                         SERVICE_ALL_ACCESS};
}

GENERIC_MAPPING ManagerMapping() {
  return GENERIC_MAPPING{READ_CONTROL | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
                         READ_CONTROL | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
                         READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};
}

DWORD Mapped(DWORD access, GENERIC_MAPPING mapping, DWORD all) {
  bool maximum = access & MAXIMUM_ALLOWED;
  access &= ~MAXIMUM_ALLOWED;
  MapGenericMask(&access, &mapping);
  if (maximum) access |= all;
  return access;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return NameKey(a) == NameKey(b); }

bool IsSystemAccount(const std::wstring& account) {
  static const wchar_t* kNames[] = {L"LocalSystem", L".\\LocalSystem", L"NT AUTHORITY\\SYSTEM",
                                    L"NT AUTHORITY\\LocalService", L"NT AUTHORITY\\NetworkService",
                                    L"NT AUTHORITY\\LOCAL SERVICE", L"NT AUTHORITY\\NETWORK SERVICE"};
  if (account.empty()) return true;
  for (const wchar_t* n : kNames)
    if (EqualNoCase(account, n)) return true;
  return false;
}

// The host user an account names ("name", ".\name", "MACHINE\name").
bool AccountUser(const std::wstring& account, passwd& pw, std::vector<char>& storage) {
  std::wstring name = account;
  if (size_t slash = name.find(L'\\'); slash != std::wstring::npos) {
    std::wstring domain = name.substr(0, slash);
    if (domain != L"." && !EqualNoCase(domain, MachineName())) return false;
    name = name.substr(slash + 1);
  }
  passwd* result = nullptr;
  storage.assign(16384, 0);
  std::string utf8 = WideToUtf8(name);
  return getpwnam_r(utf8.c_str(), &pw, storage.data(), storage.size(), &result) == 0 && result;
}

std::vector<std::wstring> MultiString(LPCWSTR list) {
  std::vector<std::wstring> out;
  if (!list) return out;
  while (*list) {
    out.emplace_back(list);
    list += out.back().size() + 1;
  }
  return out;
}

bool ValidName(LPCWSTR name) {
  if (!name || !*name) return false;
  size_t n = std::wcslen(name);
  if (n > kMaxNameLength) return false;
  return std::wcschr(name, L'/') == nullptr && std::wcschr(name, L'\\') == nullptr;
}

// The default service DACL: the creator and Administrators hold every
// right, everyone else may query.
std::vector<BYTE> DefaultDescriptor(uint32_t owner) {
  SidBytes ownerSid = UserSid(owner);
  SidBytes everyone = MakeSid(1, {0});
  SidBytes admins = MakeSid(5, {32, 544});
  std::vector<BYTE> aclBuffer(256);
  PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
  InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION);
  AddAccessAllowedAce(acl, ACL_REVISION,
                      READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
                          SERVICE_ENUMERATE_DEPENDENTS | SERVICE_USER_DEFINED_CONTROL,
                      AsPsid(everyone));
  AddAccessAllowedAce(acl, ACL_REVISION, SERVICE_ALL_ACCESS, AsPsid(admins));
  if (!ownerSid.empty()) AddAccessAllowedAce(acl, ACL_REVISION, SERVICE_ALL_ACCESS, AsPsid(ownerSid));
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&sd, AsPsid(ownerSid), FALSE);
  SetSecurityDescriptorGroup(&sd, AsPsid(admins), FALSE);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  DWORD length = 0;
  MakeSelfRelativeSD(&sd, nullptr, &length);
  std::vector<BYTE> out(length);
  MakeSelfRelativeSD(&sd, out.data(), &length);
  return out;
}

// What the calling process may do with a service.
DWORD GrantedOnService(const ServiceRecord& r, DWORD wanted) {
  uid_t me = geteuid();
  if (me == 0 || me == r.owner || IsAdministratorAccount(me)) return wanted;
  std::vector<BYTE> sd = r.descriptor.empty() ? DefaultDescriptor(r.owner) : r.descriptor;
  HANDLE process = nullptr, impersonation = nullptr;
  if (!OpenProcessToken(CurrentProcessPseudoHandle(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return 0;
  DWORD granted = 0;
  if (DuplicateToken(process, SecurityIdentification, &impersonation)) {
    GENERIC_MAPPING mapping = ServiceMapping();
    BYTE privileges[64];
    DWORD privilegesLength = sizeof privileges;
    BOOL status = FALSE;
    AccessCheck(sd.data(), impersonation, MAXIMUM_ALLOWED, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                &privilegesLength, &granted, &status);
    if (!status) granted = 0;
    CloseHandle(impersonation);
  }
  CloseHandle(process);
  return granted & wanted;
}

bool MayAdminister() {
  uid_t me = geteuid();
  if (me == 0 || IsAdministratorAccount(me)) return true;
  uint32_t owner = 0;
  return ServicesDirOwner(&owner) && owner == me;
}

DWORD ExitCodeOf(const ServiceRecord& r, bool haveStatus, int status, DWORD* specific) {
  *specific = 0;
  if (!haveStatus || !r.stopRequested) return ERROR_PROCESS_ABORTED;
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return NO_ERROR;
    *specific = static_cast<DWORD>(WEXITSTATUS(status));
    return ERROR_SERVICE_SPECIFIC_ERROR;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) return NO_ERROR;
  return ERROR_PROCESS_ABORTED;
}

void RemoveServiceFolder(const std::wstring& name) {
  std::error_code ec;
  std::filesystem::remove_all(ServiceDir(name), ec);
}

// Brings a record's run state up to date with its process; true when the
// record changed.
bool Refresh(ServiceRecord& r) {
  if (!r.running) return false;
  if (IsAlive(r.process)) {
    // The monitor normally enforces the stop timeout; if it is gone, the
    // first caller to look after the deadline does.
    if (r.stopRequested && !IsAlive(r.monitor) && NowMs() - r.stopRequestedAtMs > static_cast<int64_t>(r.stopTimeoutMs))
      SignalProcess(r.process, SIGKILL);
    return false;
  }
  if (IsAlive(r.monitor)) return false;  // it is recording the end right now
  int status = 0;
  bool have = ReadExitRecord(ServiceDir(r.name) + "/exit", r.process.pid, &status);
  r.exitCode = ExitCodeOf(r, have, status, &r.specificExitCode);
  r.running = false;
  r.process = {};
  r.monitor = {};
  r.stopRequested = false;
  r.stopRequestedAtMs = 0;
  return true;
}

DWORD StateOf(const ServiceRecord& r) {
  if (!r.running) return SERVICE_STOPPED;
  if (!IsAlive(r.process) || r.stopRequested) return SERVICE_STOP_PENDING;
  return SERVICE_RUNNING;
}

void FillStatus(const ServiceRecord& r, SERVICE_STATUS_PROCESS& s) {
  std::memset(&s, 0, sizeof s);
  s.dwServiceType = r.type;
  s.dwCurrentState = StateOf(r);
  s.dwControlsAccepted = s.dwCurrentState == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  s.dwWin32ExitCode = s.dwCurrentState == SERVICE_STOPPED ? r.exitCode : NO_ERROR;
  s.dwServiceSpecificExitCode = s.dwCurrentState == SERVICE_STOPPED ? r.specificExitCode : 0;
  s.dwWaitHint = s.dwCurrentState == SERVICE_STOP_PENDING ? r.stopTimeoutMs : 0;
  s.dwProcessId = r.running && IsAlive(r.process) ? static_cast<DWORD>(r.process.pid) : 0;
}

void CopyStatus(const SERVICE_STATUS_PROCESS& from, LPSERVICE_STATUS to) {
  if (to) std::memcpy(to, &from, sizeof(SERVICE_STATUS));
}

// One API call's view of the table: refreshed, purged of deleted services
// that nobody here holds any more, and saved when that changed anything.
class Session {
 public:
  DWORD Open() {
    DWORD error = table_.Open();
    if (error != ERROR_SUCCESS) return error;
    bool changed = false;
    for (ServiceRecord& r : table_.Records()) changed |= Refresh(r);
    changed |= Purge();
    if (changed) return table_.Save();
    return ERROR_SUCCESS;
  }
  bool Purge() {
    std::vector<std::wstring> gone;
    for (const ServiceRecord& r : table_.Records())
      if (r.deleted && !r.running && LocalHandleCount(r.name) == 0) gone.push_back(r.name);
    for (const std::wstring& name : gone) {
      table_.Remove(name);
      RemoveServiceFolder(name);
    }
    return !gone.empty();
  }
  DWORD Save() { return table_.Save(); }
  ServiceTable& Table() { return table_; }

 private:
  ServiceTable table_;
};

// Resolves the service behind a handle; sets the last error when it fails.
ServiceRecord* ServiceOf(Session& session, SC_HANDLE handle, DWORD needed, std::shared_ptr<ScObject>* object = nullptr) {
  auto o = Lookup(handle, false);
  if (!o) return nullptr;
  if ((o->access & needed) != needed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  ServiceRecord* r = session.Table().Find(o->name);
  if (!r) {
    // Deleted and removed by another process meanwhile.
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return nullptr;
  }
  if (object) *object = o;
  return r;
}

std::string EnvValue(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::vector<std::string> BuildEnvironment(const ServiceRecord& r, const passwd* runAs) {
  std::map<std::string, std::string> env;
  env["PATH"] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  if (runAs) {
    env["HOME"] = runAs->pw_dir ? runAs->pw_dir : "/";
    env["USER"] = runAs->pw_name;
    env["LOGNAME"] = runAs->pw_name;
  }
  env["LANG"] = EnvValue("LANG", "C.UTF-8");
  env["SONVERA_SERVICE_NAME"] = WideToUtf8(r.name);
  for (const std::wstring& entry : r.environment) {
    std::string e = WideToUtf8(entry);
    size_t eq = e.find('=');
    env[e.substr(0, eq)] = e.substr(eq + 1);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

DWORD StartRecord(ServiceTable& table, ServiceRecord& r, const std::vector<std::wstring>& extraArgs, int depth);

DWORD StartDependencies(ServiceTable& table, ServiceRecord& r, int depth) {
  for (const std::wstring& dependency : r.dependencies) {
    if (dependency.empty() || dependency[0] == L'+') continue;  // load-order groups mean nothing here
    ServiceRecord* d = table.Find(dependency);
    if (!d || d->deleted) return ERROR_SERVICE_DEPENDENCY_DELETED;
    if (d->running) continue;
    if (depth > 16) return ERROR_CIRCULAR_DEPENDENCY;
    DWORD error = StartRecord(table, *d, {}, depth + 1);
    if (error == ERROR_CIRCULAR_DEPENDENCY) return error;
    if (error != ERROR_SUCCESS) return ERROR_SERVICE_DEPENDENCY_FAIL;
  }
  return ERROR_SUCCESS;
}

DWORD StartRecord(ServiceTable& table, ServiceRecord& r, const std::vector<std::wstring>& extraArgs, int depth) {
  if (r.deleted) return ERROR_SERVICE_MARKED_FOR_DELETE;
  if (r.startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
  if (r.running) return ERROR_SERVICE_ALREADY_RUNNING;
  if (DWORD error = StartDependencies(table, r, depth); error != ERROR_SUCCESS) return error;

  std::vector<std::wstring> command = SplitCommandLine(r.binaryPath);
  if (command.empty() || command[0].empty()) return ERROR_FILE_NOT_FOUND;
  LaunchSpec spec;
  if (!MapToHostPath(command[0], MapPurpose::Existing, spec.program)) return GetLastError();
  struct stat st;
  if (stat(spec.program.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  spec.argv.push_back(spec.program);
  for (size_t i = 1; i < command.size(); ++i) spec.argv.push_back(WideToUtf8(command[i]));
  for (const std::wstring& a : extraArgs) spec.argv.push_back(WideToUtf8(a));

  // The account: system accounts run as whoever starts the service.
  passwd self{}, other{};
  passwd* runAs = nullptr;
  std::vector<char> selfStorage(16384), otherStorage;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &self, selfStorage.data(), selfStorage.size(), &found) == 0 && found) runAs = &self;
  if (!IsSystemAccount(r.account)) {
    if (!AccountUser(r.account, other, otherStorage)) return ERROR_SERVICE_LOGON_FAILED;
    if (other.pw_uid != geteuid()) {
      if (geteuid() != 0) return ERROR_SERVICE_LOGON_FAILED;
      spec.switchUser = true;
      spec.uid = other.pw_uid;
      spec.gid = other.pw_gid;
      int count = 64;
      spec.groups.assign(64, 0);
      if (getgrouplist(other.pw_name, other.pw_gid, spec.groups.data(), &count) < 0) {
        spec.groups.assign(static_cast<size_t>(count), 0);
        getgrouplist(other.pw_name, other.pw_gid, spec.groups.data(), &count);
      }
      spec.groups.resize(static_cast<size_t>(count > 0 ? count : 0));
    }
    runAs = &other;
  }
  std::string dir = ServiceDir(r.name);
  if (!EnsureHostDir(dir, 0700)) return ErrorFromErrno(errno);
  if (spec.switchUser && chown(dir.c_str(), spec.uid, spec.gid) != 0) return ERROR_ACCESS_DENIED;
  spec.workDir = dir;
  spec.logPath = dir + "/service.log";
  spec.exitPath = dir + "/exit";
  spec.stopTimeoutMs = r.stopTimeoutMs;
  spec.env = BuildEnvironment(r, runAs);
  std::error_code ec;
  if (std::filesystem::file_size(spec.logPath, ec) > kLogRotateBytes && !ec)
    std::filesystem::rename(spec.logPath, spec.logPath + ".1", ec);

  LaunchResult launched;
  DWORD error = Launch(spec, launched);
  if (error != ERROR_SUCCESS) {
    r.exitCode = error;
    r.specificExitCode = 0;
    return error;
  }
  g_unconfirmed.push_back(launched);
  r.running = true;
  r.process = launched.process;
  r.monitor = launched.monitor;
  r.stopRequested = false;
  r.stopRequestedAtMs = 0;
  r.exitCode = NO_ERROR;
  r.specificExitCode = 0;
  return ERROR_SUCCESS;
}

DWORD ValidateType(DWORD type) {
  if (type & (SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER)) return ERROR_NOT_SUPPORTED;
  DWORD base = type & ~SERVICE_INTERACTIVE_PROCESS;
  if (base != SERVICE_WIN32_OWN_PROCESS && base != SERVICE_WIN32_SHARE_PROCESS) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

DWORD ValidateAccount(LPCWSTR account) {
  if (!account || IsSystemAccount(account)) return ERROR_SUCCESS;
  passwd pw{};
  std::vector<char> storage;
  return AccountUser(account, pw, storage) ? ERROR_SUCCESS : ERROR_INVALID_SERVICE_ACCOUNT;
}

bool DisplayNameTaken(ServiceTable& table, const std::wstring& display, const std::wstring& self) {
  for (const ServiceRecord& r : table.Records()) {
    if (EqualNoCase(r.name, self)) continue;
    if (EqualNoCase(r.displayName, display) || EqualNoCase(r.name, display)) return true;
  }
  return false;
}

size_t MultiStringChars(const std::vector<std::wstring>& list) {
  size_t n = 1;
  for (const std::wstring& s : list) n += s.size() + 1;
  return list.empty() ? 2 : n;
}

}  // namespace

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (machineName && *machineName) {
    std::wstring m = machineName;
    while (!m.empty() && m[0] == L'\\') m.erase(0, 1);
    if (!EqualNoCase(m, MachineName()) && m != L"." && m != L"localhost") {
      SetLastError(ERROR_INVALID_NAME);  // no other machine is reachable
      return nullptr;
    }
  }
  if (databaseName && !EqualNoCase(databaseName, SERVICES_ACTIVE_DATABASEW)) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  Session session;
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  DWORD access = Mapped(desiredAccess, ManagerMapping(), 0) | SC_MANAGER_CONNECT;
  DWORD openToAll = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL;
  bool admin = MayAdminister();
  if (desiredAccess & MAXIMUM_ALLOWED) access |= admin ? SC_MANAGER_ALL_ACCESS : openToAll;
  if ((access & ~openToAll) && !admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto object = std::make_shared<ScObject>();
  object->manager = true;
  object->access = access;
  return NewHandle(object);
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Handles().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Handles().end()) return FailWith(ERROR_INVALID_HANDLE);
  bool wasService = !it->second->manager;
  Handles().erase(it);
  if (wasService) {
    // The last handle to a service marked for delete lets it go.
    Session session;
    session.Open();
  }
  return TRUE;
}

SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password) {
  (void)password;  // never stored
  std::lock_guard<std::mutex> lock(g_lock);
  auto m = Lookup(manager, true);
  if (!m) return nullptr;
  if (!(m->access & SC_MANAGER_CREATE_SERVICE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!ValidName(serviceName) || (displayName && std::wcslen(displayName) > kMaxNameLength)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (!binaryPathName || !*binaryPathName || startType > SERVICE_DISABLED || startType < SERVICE_AUTO_START ||
      errorControl > SERVICE_ERROR_CRITICAL || (tagId && (!loadOrderGroup || !*loadOrderGroup))) {
    DWORD error = ValidateType(serviceType);
    SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : error);
    return nullptr;
  }
  if (DWORD error = ValidateType(serviceType); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  if (DWORD error = ValidateAccount(serviceStartName); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  Session session;
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  ServiceTable& table = session.Table();
  if (ServiceRecord* existing = table.Find(serviceName)) {
    SetLastError(existing->deleted ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  std::wstring display = displayName && *displayName ? displayName : serviceName;
  if (DisplayNameTaken(table, display, serviceName)) {
    SetLastError(ERROR_DUPLICATE_SERVICE_NAME);
    return nullptr;
  }
  ServiceRecord r;
  r.name = serviceName;
  r.displayName = display;
  r.binaryPath = binaryPathName;
  r.group = loadOrderGroup ? loadOrderGroup : L"";
  r.account = serviceStartName ? serviceStartName : L"";
  r.dependencies = MultiString(dependencies);
  for (const std::wstring& d : r.dependencies)
    if (EqualNoCase(d, r.name)) {
      SetLastError(ERROR_CIRCULAR_DEPENDENCY);
      return nullptr;
    }
  r.type = serviceType;
  r.startType = startType;
  r.errorControl = errorControl;
  r.owner = geteuid();
  if (tagId) *tagId = r.tagId = 1;
  if (!EnsureHostDir(ServiceDir(r.name), 0700)) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  table.Records().push_back(r);
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  auto object = std::make_shared<ScObject>();
  object->name = r.name;
  object->access = Mapped(desiredAccess, ServiceMapping(), SERVICE_ALL_ACCESS);
  return NewHandle(object);
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Lookup(manager, true)) return nullptr;
  if (!serviceName) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  if (!ValidName(serviceName)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  Session session;
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  ServiceRecord* r = session.Table().Find(serviceName);
  if (!r) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  DWORD wanted = Mapped(desiredAccess, ServiceMapping(), 0);
  DWORD granted = GrantedOnService(*r, (desiredAccess & MAXIMUM_ALLOWED) ? SERVICE_ALL_ACCESS : wanted);
  if ((granted & wanted) != wanted) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto object = std::make_shared<ScObject>();
  object->name = r->name;
  object->access = (desiredAccess & MAXIMUM_ALLOWED) ? granted : wanted;
  return NewHandle(object);
}

BOOL DeleteService(SC_HANDLE service) {
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, DELETE);
  if (!r) return FALSE;
  if (r->deleted) return FailWith(ERROR_SERVICE_MARKED_FOR_DELETE);
  r->deleted = true;
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}

BOOL StartServiceW(SC_HANDLE service, DWORD argumentCount, LPCWSTR* arguments) {
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_START);
  if (!r) return FALSE;
  if (argumentCount && !arguments) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<std::wstring> args;
  for (DWORD i = 0; i < argumentCount; ++i) {
    if (!arguments[i]) return FailWith(ERROR_INVALID_PARAMETER);
    args.emplace_back(arguments[i]);
  }
  DWORD error = StartRecord(session.Table(), *r, args, 0);
  DWORD saved = session.Save();
  // Services (the asked one and its dependencies) live on only once the
  // table that knows them is written.
  for (LaunchResult& launched : g_unconfirmed) ConfirmLaunch(launched, saved == ERROR_SUCCESS);
  g_unconfirmed.clear();
  if (error != ERROR_SUCCESS) return FailWith(error);
  if (saved != ERROR_SUCCESS) return FailWith(saved);
  return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  std::lock_guard<std::mutex> lock(g_lock);
  DWORD needed = 0;
  switch (control) {
    case SERVICE_CONTROL_STOP: needed = SERVICE_STOP; break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: needed = SERVICE_PAUSE_CONTINUE; break;
    case SERVICE_CONTROL_INTERROGATE: needed = SERVICE_INTERROGATE; break;
    default:
      if (control < 128 || control > 255) return FailWith(ERROR_INVALID_PARAMETER);
      needed = SERVICE_USER_DEFINED_CONTROL;
  }
  if (!status) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, needed);
  if (!r) return FALSE;
  SERVICE_STATUS_PROCESS s;
  FillStatus(*r, s);
  CopyStatus(s, status);
  if (s.dwCurrentState == SERVICE_STOPPED) return FailWith(ERROR_SERVICE_NOT_ACTIVE);
  if (control == SERVICE_CONTROL_INTERROGATE) return TRUE;
  if (control != SERVICE_CONTROL_STOP) return FailWith(ERROR_INVALID_SERVICE_CONTROL);
  if (s.dwCurrentState != SERVICE_RUNNING) return FailWith(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  for (const ServiceRecord& other : session.Table().Records()) {
    if (!other.running || EqualNoCase(other.name, r->name)) continue;
    for (const std::wstring& d : other.dependencies)
      if (EqualNoCase(d, r->name)) return FailWith(ERROR_DEPENDENT_SERVICES_RUNNING);
  }
  if (DWORD error = SignalProcess(r->process, SIGTERM); error != ERROR_SUCCESS) {
    if (error == ERROR_SERVICE_NOT_ACTIVE) {
      // Ended just now; the next look records how.
      return FailWith(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    }
    return FailWith(error);
  }
  r->stopRequested = true;
  r->stopRequestedAtMs = NowMs();
  SignalProcess(r->monitor, SIGUSR1);  // starts the monitor's stop timeout
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  FillStatus(*r, s);
  CopyStatus(s, status);
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  if (!status) return FailWith(ERROR_INVALID_PARAMETER);
  SERVICE_STATUS_PROCESS s;
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s), sizeof s, &needed))
    return FALSE;
  CopyStatus(s, status);
  return TRUE;
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufferSize,
                          LPDWORD bytesNeeded) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (infoLevel != SC_STATUS_PROCESS_INFO) return FailWith(ERROR_INVALID_LEVEL);
  if (!bytesNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_QUERY_STATUS);
  if (!r) return FALSE;
  *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
  if (!buffer || bufferSize < sizeof(SERVICE_STATUS_PROCESS)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  SERVICE_STATUS_PROCESS s;
  FillStatus(*r, s);
  std::memcpy(buffer, &s, sizeof s);
  return TRUE;
}

BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD bufferSize, LPDWORD bytesNeeded) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!bytesNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_QUERY_CONFIG);
  if (!r) return FALSE;
  std::wstring account = r->account.empty() ? L"LocalSystem" : r->account;
  size_t chars = r->binaryPath.size() + 1 + r->group.size() + 1 + MultiStringChars(r->dependencies) +
                 account.size() + 1 + r->displayName.size() + 1;
  DWORD need = static_cast<DWORD>(sizeof(QUERY_SERVICE_CONFIGW) + chars * sizeof(WCHAR));
  *bytesNeeded = need;
  if (!config || bufferSize < need) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  auto* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(config) + sizeof(QUERY_SERVICE_CONFIGW));
  auto put = [&](const std::wstring& s) {
    WCHAR* at = text;
    std::wmemcpy(text, s.c_str(), s.size() + 1);
    text += s.size() + 1;
    return at;
  };
  config->dwServiceType = r->type;
  config->dwStartType = r->startType;
  config->dwErrorControl = r->errorControl;
  config->dwTagId = r->tagId;
  config->lpBinaryPathName = put(r->binaryPath);
  config->lpLoadOrderGroup = put(r->group);
  config->lpDependencies = text;
  if (r->dependencies.empty()) {
    *text++ = 0;
    *text++ = 0;
  } else {
    for (const std::wstring& d : r->dependencies) put(d);
    *text++ = 0;
  }
  config->lpServiceStartName = put(account);
  config->lpDisplayName = put(r->displayName);
  return TRUE;
}

BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR password, LPCWSTR displayName) {
  (void)password;  // never stored
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_CHANGE_CONFIG);
  if (!r) return FALSE;
  if (r->deleted) return FailWith(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (serviceType != SERVICE_NO_CHANGE)
    if (DWORD error = ValidateType(serviceType); error != ERROR_SUCCESS) return FailWith(error);
  if (startType != SERVICE_NO_CHANGE && (startType > SERVICE_DISABLED || startType < SERVICE_AUTO_START))
    return FailWith(ERROR_INVALID_PARAMETER);
  if (errorControl != SERVICE_NO_CHANGE && errorControl > SERVICE_ERROR_CRITICAL)
    return FailWith(ERROR_INVALID_PARAMETER);
  if (binaryPathName && !*binaryPathName) return FailWith(ERROR_INVALID_PARAMETER);
  if (displayName && std::wcslen(displayName) > kMaxNameLength) return FailWith(ERROR_INVALID_NAME);
  if (serviceStartName)
    if (DWORD error = ValidateAccount(serviceStartName); error != ERROR_SUCCESS) return FailWith(error);
  if (displayName && *displayName && DisplayNameTaken(session.Table(), displayName, r->name))
    return FailWith(ERROR_DUPLICATE_SERVICE_NAME);
  std::vector<std::wstring> newDependencies = MultiString(dependencies);
  for (const std::wstring& d : newDependencies)
    if (EqualNoCase(d, r->name)) return FailWith(ERROR_CIRCULAR_DEPENDENCY);
  if (serviceType != SERVICE_NO_CHANGE) r->type = serviceType;
  if (startType != SERVICE_NO_CHANGE) r->startType = startType;
  if (errorControl != SERVICE_NO_CHANGE) r->errorControl = errorControl;
  if (binaryPathName) r->binaryPath = binaryPathName;
  if (loadOrderGroup) r->group = loadOrderGroup;
  if (dependencies) r->dependencies = newDependencies;
  if (serviceStartName) r->account = serviceStartName;
  if (displayName && *displayName) r->displayName = displayName;
  if (tagId) *tagId = r->tagId;
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}

BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (infoLevel != SERVICE_CONFIG_DESCRIPTION) return FailWith(ERROR_INVALID_LEVEL);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_CHANGE_CONFIG);
  if (!r) return FALSE;
  if (r->deleted) return FailWith(ERROR_SERVICE_MARKED_FOR_DELETE);
  auto* description = static_cast<LPSERVICE_DESCRIPTIONW>(info);
  if (!description) return FailWith(ERROR_INVALID_PARAMETER);
  if (!description->lpDescription) return TRUE;  // null leaves it unchanged
  r->description = description->lpDescription;
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}

BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufferSize, LPDWORD bytesNeeded) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (infoLevel != SERVICE_CONFIG_DESCRIPTION) return FailWith(ERROR_INVALID_LEVEL);
  if (!bytesNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_QUERY_CONFIG);
  if (!r) return FALSE;
  DWORD need = static_cast<DWORD>(sizeof(SERVICE_DESCRIPTIONW) +
                                  (r->description.empty() ? 0 : (r->description.size() + 1) * sizeof(WCHAR)));
  *bytesNeeded = need;
  if (!buffer || bufferSize < need) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  auto* d = reinterpret_cast<LPSERVICE_DESCRIPTIONW>(buffer);
  if (r->description.empty()) {
    d->lpDescription = nullptr;
  } else {
    d->lpDescription = reinterpret_cast<LPWSTR>(buffer + sizeof(SERVICE_DESCRIPTIONW));
    std::wmemcpy(d->lpDescription, r->description.c_str(), r->description.size() + 1);
  }
  return TRUE;
}

BOOL SetServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor) {
  std::lock_guard<std::mutex> lock(g_lock);
  DWORD needed = 0;
  if (info & DACL_SECURITY_INFORMATION) needed |= WRITE_DAC;
  if (info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) needed |= WRITE_OWNER;
  if (info & SACL_SECURITY_INFORMATION) return FailWith(ERROR_PRIVILEGE_NOT_HELD);
  if (!needed) return FailWith(ERROR_INVALID_PARAMETER);
  if (!IsValidSecurityDescriptor(descriptor)) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, needed);
  if (!r) return FALSE;
  if (r->deleted) return FailWith(ERROR_SERVICE_MARKED_FOR_DELETE);
  // Merge the given parts into the current descriptor.
  std::vector<BYTE> current = r->descriptor.empty() ? DefaultDescriptor(r->owner) : r->descriptor;
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorOwner(current.data(), &owner, &defaulted);
  GetSecurityDescriptorGroup(current.data(), &group, &defaulted);
  GetSecurityDescriptorDacl(current.data(), &present, &dacl, &defaulted);
  bool daclPresent = present;
  if (info & OWNER_SECURITY_INFORMATION) GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  if (info & GROUP_SECURITY_INFORMATION) GetSecurityDescriptorGroup(descriptor, &group, &defaulted);
  if (info & DACL_SECURITY_INFORMATION) {
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    daclPresent = present;
    if (!present) dacl = nullptr;
  }
  SECURITY_DESCRIPTOR merged;
  InitializeSecurityDescriptor(&merged, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&merged, owner, FALSE);
  SetSecurityDescriptorGroup(&merged, group, FALSE);
  SetSecurityDescriptorDacl(&merged, daclPresent, dacl, FALSE);
  DWORD length = 0;
  MakeSelfRelativeSD(&merged, nullptr, &length);
  std::vector<BYTE> stored(length);
  if (!MakeSelfRelativeSD(&merged, stored.data(), &length)) return FALSE;
  r->descriptor = stored;
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}

BOOL QueryServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor,
                                DWORD bufferSize, LPDWORD bytesNeeded) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!bytesNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  if (info & SACL_SECURITY_INFORMATION) return FailWith(ERROR_PRIVILEGE_NOT_HELD);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, READ_CONTROL);
  if (!r) return FALSE;
  std::vector<BYTE> current = r->descriptor.empty() ? DefaultDescriptor(r->owner) : r->descriptor;
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorOwner(current.data(), &owner, &defaulted);
  GetSecurityDescriptorGroup(current.data(), &group, &defaulted);
  GetSecurityDescriptorDacl(current.data(), &present, &dacl, &defaulted);
  SECURITY_DESCRIPTOR part;
  InitializeSecurityDescriptor(&part, SECURITY_DESCRIPTOR_REVISION);
  if (info & OWNER_SECURITY_INFORMATION) SetSecurityDescriptorOwner(&part, owner, FALSE);
  if (info & GROUP_SECURITY_INFORMATION) SetSecurityDescriptorGroup(&part, group, FALSE);
  if (info & DACL_SECURITY_INFORMATION) SetSecurityDescriptorDacl(&part, present, dacl, FALSE);
  DWORD length = 0;
  MakeSelfRelativeSD(&part, nullptr, &length);
  *bytesNeeded = length;
  if (!descriptor || bufferSize < length) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  return MakeSelfRelativeSD(&part, descriptor, &length);
}

BOOL EnumServicesStatusExW(SC_HANDLE manager, SC_ENUM_TYPE infoLevel, DWORD serviceType, DWORD serviceState,
                           LPBYTE services, DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned,
                           LPDWORD resumeHandle, LPCWSTR groupName) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (infoLevel != SC_ENUM_PROCESS_INFO) return FailWith(ERROR_INVALID_LEVEL);
  if (!bytesNeeded || !servicesReturned) return FailWith(ERROR_INVALID_PARAMETER);
  auto m = Lookup(manager, true);
  if (!m) return FALSE;
  if (!(m->access & SC_MANAGER_ENUMERATE_SERVICE)) return FailWith(ERROR_ACCESS_DENIED);
  if (!serviceType || (serviceType & ~SERVICE_TYPE_ALL) || !serviceState || serviceState > SERVICE_STATE_ALL)
    return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) return FailWith(error);
  std::vector<const ServiceRecord*> matching;
  for (const ServiceRecord& r : session.Table().Records()) {
    if (!(r.type & serviceType)) continue;
    bool active = r.running;
    if (!((active && (serviceState & SERVICE_ACTIVE)) || (!active && (serviceState & SERVICE_INACTIVE)))) continue;
    if (groupName && !EqualNoCase(r.group, groupName)) continue;
    matching.push_back(&r);
  }
  size_t start = resumeHandle ? *resumeHandle : 0;
  auto sizeOf = [](const ServiceRecord& r) {
    return sizeof(ENUM_SERVICE_STATUS_PROCESSW) + (r.name.size() + 1 + r.displayName.size() + 1) * sizeof(WCHAR);
  };
  // Records first, then their strings from the end of the buffer backwards.
  size_t used = 0, count = 0;
  for (size_t i = start; i < matching.size(); ++i) {
    if (used + sizeOf(*matching[i]) > bufferSize || !services) break;
    used += sizeOf(*matching[i]);
    ++count;
  }
  BYTE* end = services ? services + bufferSize : nullptr;
  for (size_t i = 0; i < count; ++i) {
    const ServiceRecord& r = *matching[start + i];
    auto& entry = reinterpret_cast<LPENUM_SERVICE_STATUS_PROCESSW>(services)[i];
    auto put = [&](const std::wstring& s) {
      end -= (s.size() + 1) * sizeof(WCHAR);
      auto* at = reinterpret_cast<WCHAR*>(end);
      std::wmemcpy(at, s.c_str(), s.size() + 1);
      return at;
    };
    entry.lpServiceName = put(r.name);
    entry.lpDisplayName = put(r.displayName);
    FillStatus(r, entry.ServiceStatusProcess);
  }
  *servicesReturned = static_cast<DWORD>(count);
  size_t rest = 0;
  for (size_t i = start + count; i < matching.size(); ++i) rest += sizeOf(*matching[i]);
  *bytesNeeded = static_cast<DWORD>(rest);
  if (start + count < matching.size()) {
    if (resumeHandle) *resumeHandle = static_cast<DWORD>(start + count);
    return FailWith(ERROR_MORE_DATA);
  }
  if (resumeHandle) *resumeHandle = 0;
  return TRUE;
}

BOOL GetServiceKeyNameW(SC_HANDLE manager, LPCWSTR displayName, LPWSTR serviceName, LPDWORD length) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Lookup(manager, true)) return FALSE;
  if (!displayName || !length) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) return FailWith(error);
  for (const ServiceRecord& r : session.Table().Records()) {
    if (!EqualNoCase(r.displayName, displayName)) continue;
    if (!serviceName || *length < r.name.size() + 1) {
      *length = static_cast<DWORD>(r.name.size());
      return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::wmemcpy(serviceName, r.name.c_str(), r.name.size() + 1);
    *length = static_cast<DWORD>(r.name.size());
    return TRUE;
  }
  return FailWith(ERROR_SERVICE_DOES_NOT_EXIST);
}

BOOL GetServiceDisplayNameW(SC_HANDLE manager, LPCWSTR serviceName, LPWSTR displayName, LPDWORD length) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Lookup(manager, true)) return FALSE;
  if (!serviceName || !length) return FailWith(ERROR_INVALID_PARAMETER);
  Session session;
  if (DWORD error = session.Open(); error != ERROR_SUCCESS) return FailWith(error);
  ServiceRecord* r = session.Table().Find(serviceName);
  if (!r) return FailWith(ERROR_SERVICE_DOES_NOT_EXIST);
  if (!displayName || *length < r->displayName.size() + 1) {
    *length = static_cast<DWORD>(r->displayName.size());
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::wmemcpy(displayName, r->displayName.c_str(), r->displayName.size() + 1);
  *length = static_cast<DWORD>(r->displayName.size());
  return TRUE;
}

namespace sonvera::win32 {

BOOL SetServiceEnvironment(SC_HANDLE service, const std::vector<std::wstring>& variables) {
  for (const std::wstring& v : variables) {
    size_t eq = v.find(L'=');
    if (eq == std::wstring::npos || eq == 0 || v.find(L'\n') != std::wstring::npos || v.find(L'\0') != std::wstring::npos)
      return FailWith(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_CHANGE_CONFIG);
  if (!r) return FALSE;
  if (r->deleted) return FailWith(ERROR_SERVICE_MARKED_FOR_DELETE);
  r->environment = variables;
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}

BOOL GetServiceEnvironment(SC_HANDLE service, std::vector<std::wstring>& variables) {
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_QUERY_CONFIG);
  if (!r) return FALSE;
  variables = r->environment;
  return TRUE;
}

BOOL SetServiceStopTimeout(SC_HANDLE service, DWORD milliseconds) {
  if (milliseconds < 100) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_CHANGE_CONFIG);
  if (!r) return FALSE;
  if (r->deleted) return FailWith(ERROR_SERVICE_MARKED_FOR_DELETE);
  r->stopTimeoutMs = milliseconds;
  if (DWORD error = session.Save(); error != ERROR_SUCCESS) return FailWith(error);
  return TRUE;
}

BOOL GetServiceLogFile(SC_HANDLE service, std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_lock);
  Session session;
  ServiceRecord* r = ServiceOf(session, service, SERVICE_QUERY_CONFIG);
  if (!r) return FALSE;
  path = HostToMappedPath(ServiceDir(r->name) + "/service.log");
  return TRUE;
}

}  // namespace sonvera::win32
