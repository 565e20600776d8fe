#include "online/news/OvListenerBase.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <iterator>
#include <memory>

#include "foundation/TextCase.h"
#include "platform/com/ComApi.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/system/Uuid.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

std::mutex g_connectorLock;
ovonline::ServerConnector g_connector;

std::mutex g_profileLock;
OvIniParser::ProfileAccess g_profile;

// The server's class: made once per process unless the installation file
// names one.
std::mutex g_classLock;
SONVERA_GUID(kInitialServerClass, 0xB1317605, 0x9A26, 0x48C2, 0xBD, 0x9B, 0x8C, 0x10, 0x2D, 0xCC, 0x4C, 0xB6);
CLSID g_serverClass = kInitialServerClass;
CLSID g_lastServerClass = GUID_NULL;

// A text no override file holds: an override equal to it counts as absent.
constexpr const wchar_t* kSentinel = L"OvIniParserNoValueSentinelAbcdefghijklmnopqrstuvwx";

OvIniParser::ProfileAccess Profile() {
  std::lock_guard<std::mutex> guard(g_profileLock);
  return g_profile;
}

bool SameTextNoCase(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

// Leading blanks and a sign, then digits up to the first other character.
int ParseDecimal(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > 0x7FFFFFFFLL) value = 0x80000000LL;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL));
}

std::wstring IndexedKey(const std::wstring& key, long index) {
  if (key.empty() || index <= 0) return key;
  return key + L"(" + std::to_wstring(index) + L")";
}

template <class T>
T* Ask(IUnknown* host, REFIID iid) {
  if (host == nullptr) return nullptr;
  void* out = nullptr;
  if (host->QueryInterface(iid, &out) < 0) return nullptr;
  return static_cast<T*>(out);
}

// Releases an interface when it goes out of scope.
template <class T>
struct Held {
  T* p;
  explicit Held(T* pointer) : p(pointer) {}
  ~Held() {
    if (p) p->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

void Answer(OvByteArray* io, const void* bytes, size_t count) {
  const BYTE* b = static_cast<const BYTE*>(bytes);
  io->assign(b, b + count);
}

int64_t First8(const OvByteArray& bytes) {
  int64_t value = 0;
  if (!bytes.empty()) std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof value));
  return value;
}

}  // namespace

// ---- helpers ----

namespace ovonline {

std::wstring IidText(REFIID iid) {
  wchar_t text[64] = L"";
  StringFromGUID2(iid, text, static_cast<int>(std::size(text)));
  return text;
}

bool IsIid(const wchar_t* text, REFIID iid) {
  CLSID value = GUID_NULL;
  if (text == nullptr || CLSIDFromString(text, &value) < 0) value = GUID_NULL;
  return value == iid;
}

void SetOnlineServerConnector(ServerConnector connector) {
  std::lock_guard<std::mutex> guard(g_connectorLock);
  g_connector = std::move(connector);
}

std::wstring ProgramFolder() {
  wchar_t path[1024] = L"";
  const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring folder(path, n);
  const size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

std::wstring EnterProgramFolder() {
  wchar_t previous[MAX_PATH] = L"";
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, previous);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  const std::wstring folder = ProgramFolder();
  if (folder.empty() || !SetCurrentDirectoryW(folder.c_str())) return std::wstring();
  return std::wstring(previous, n);
}

void LeaveProgramFolder(const std::wstring& previous) {
  if (!previous.empty()) SetCurrentDirectoryW(previous.c_str());
}

std::wstring GetFullPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  wchar_t full[MAX_PATH] = L"";
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(full, n);
}

namespace {

// Whether a host path lies inside a host folder (both canonical).
bool HostInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // the trailing separator's empty step
    if (f == file.end() || *f != *d) return false;
  }
  return f != file.end();
}

}  // namespace

bool StartLocalServerProcess(const std::wstring& path, const std::wstring& commandLine, PROCESS_INFORMATION* info) {
  if (info != nullptr) *info = PROCESS_INFORMATION{};
  const std::wstring folder = ProgramFolder();
  if (path.empty() || folder.empty() || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::wstring adjusted = path;
  const bool relative = adjusted.find(L"./") != std::wstring::npos || adjusted.find(L".\\") != std::wstring::npos;
  for (const wchar_t* part : {L"./", L".\\"})
    for (size_t at = adjusted.find(part); at != std::wstring::npos; at = adjusted.find(part)) adjusted.erase(at, 2);
  if (relative) adjusted = folder + adjusted;
  // The program must be a file of the program folder, links resolved.
  std::string hostFolder, hostFile;
  if (!sonvera::win32::MapToHostPath(folder, sonvera::win32::MapPurpose::Existing, hostFolder) ||
      !sonvera::win32::MapToHostPath(GetFullPath(adjusted), sonvera::win32::MapPurpose::Existing, hostFile)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::error_code error;
  const std::filesystem::path canonicalFolder = std::filesystem::canonical(hostFolder, error);
  if (error) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const std::filesystem::path canonicalFile = std::filesystem::canonical(hostFile, error);
  if (error || !std::filesystem::is_regular_file(canonicalFile, error)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!HostInside(canonicalFile, canonicalFolder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const std::wstring program = sonvera::win32::HostToMappedPath(canonicalFile.string());
  // The program's own name first, as a command line has it.
  std::wstring line = L"\"" + program + L"\" " + commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        info) != FALSE;
}

void EndLocalServerProcess(PROCESS_INFORMATION* info) {
  if (info == nullptr) return;
  if (info->hProcess != nullptr) {
    DWORD code = 0;
    if (GetExitCodeProcess(info->hProcess, &code) && code == STILL_ACTIVE)
      TerminateProcess(info->hProcess, static_cast<UINT>(-1));
    WaitForSingleObject(info->hProcess, 5000);
    CloseHandle(info->hProcess);
  }
  if (info->hThread != nullptr && info->hThread != info->hProcess) CloseHandle(info->hThread);
  *info = PROCESS_INFORMATION{};
}

HINSTANCE RunElevated(const std::wstring&, const std::wstring&, const std::wstring&, int, ULONG) {
  SetLastError(ERROR_CANCELLED);
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_ACCESSDENIED));
}

}  // namespace ovonline

// ---- CMemory ----

void CMemory::SetData(const void* data, size_t size) {
  m_block.assign(size, 0);
  if (data != nullptr && size != 0) std::memcpy(m_block.data(), data, size);
}

// ---- OvIniParser ----

void OvIniParser::SetProfileAccess(ProfileAccess access) {
  std::lock_guard<std::mutex> guard(g_profileLock);
  g_profile = std::move(access);
}

OvIniParser::OvIniParser() = default;

void OvIniParser::AddFile(const std::wstring& path, bool atFront, bool check) {
  for (const std::wstring& listed : m_files)
    if (SameTextNoCase(listed, path)) return;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (exists && check) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      exists = false;
    else
      CloseHandle(file);
  }
  if (atFront) {
    m_files.insert(m_files.begin(), path);
    m_exists.insert(m_exists.begin(), exists);
  } else {
    m_files.push_back(path);
    m_exists.push_back(exists);
  }
}

bool OvIniParser::FindOverride(const std::wstring& section, const std::wstring& key, std::wstring* value) const {
  const std::wstring overrideKey = section + L"*" + key;
  for (size_t i = 0; i < m_files.size(); ++i) {
    if (!m_exists[i]) continue;
    std::vector<wchar_t> buffer(4096, L'\0');
    GetPrivateProfileStringW(m_section.c_str(), overrideKey.c_str(), kSentinel, buffer.data(),
                             static_cast<DWORD>(buffer.size()), m_files[i].c_str());
    const std::wstring text(buffer.data());
    if (text != kSentinel) {
      *value = text;
      return true;
    }
  }
  return false;
}

int OvIniParser::GetInt(const std::wstring& section, const std::wstring& key, int def, bool writeBack,
                        long index) const {
  const std::wstring usedKey = IndexedKey(key, index);
  const ProfileAccess profile = Profile();
  int value = def;
  if (profile.getInt)
    value = profile.getInt(section, usedKey, def);
  else if (CWinApp* app = AfxGetApp())
    value = static_cast<int>(app->GetProfileInt(section.c_str(), usedKey.c_str(), def));
  std::wstring text;
  if (FindOverride(section, usedKey, &text)) return ParseDecimal(text);
  if (writeBack) {
    if (profile.writeInt)
      profile.writeInt(section, usedKey, value);
    else if (CWinApp* app = AfxGetApp())
      app->WriteProfileInt(section.c_str(), usedKey.c_str(), value);
  }
  return value;
}

std::wstring OvIniParser::GetString(const std::wstring& section, const std::wstring& key, const std::wstring& def,
                                    long index, bool writeBack) const {
  std::wstring fallback = def;
  if (!def.empty() && def[0] == L'\x2') {
    std::vector<std::wstring> tokens;
    std::wstring token;
    for (size_t i = 1; i <= def.size(); ++i) {
      if (i == def.size() || def[i] == L'\x2') {
        tokens.push_back(token);
        token.clear();
      } else {
        token += def[i];
      }
    }
    fallback = index >= 0 && static_cast<size_t>(index) < tokens.size() ? tokens[static_cast<size_t>(index)]
                                                                         : std::wstring();
  }
  const std::wstring usedKey = IndexedKey(key, index);
  const ProfileAccess profile = Profile();
  std::wstring value = fallback;
  if (profile.getString) {
    value = profile.getString(section, usedKey, fallback);
  } else if (CWinApp* app = AfxGetApp()) {
    CString read = app->GetProfileString(section.c_str(), usedKey.c_str(), fallback.c_str());
    value = static_cast<const wchar_t*>(read);
  }
  std::wstring text;
  if (FindOverride(section, usedKey, &text)) return text;
  if (writeBack) {
    if (profile.writeString)
      profile.writeString(section, usedKey, value);
    else if (CWinApp* app = AfxGetApp())
      app->WriteProfileString(section.c_str(), usedKey.c_str(), value.c_str());
  }
  return value;
}

// ---- COvListenerBase ----

COvListenerBase::COvListenerBase() {
  const HRESULT hr = CoInitialize(nullptr);
  m_comInitialised = hr >= 0;
  AddFile(ovonline::ProgramFolder() + L"install.cfg", false, false);
  m_threadTimeout = GetInt(L"exe", L"thread_timeout", 10);
}

COvListenerBase::~COvListenerBase() {
  EmptyConnections();
  ClearHost();
  if (m_comInitialised) CoUninitialize();
}

HRESULT COvListenerBase::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IOvOnline) {
    *out = static_cast<IOvOnline*>(this);
  } else if (riid == IID_IOvEventListener) {
    *out = static_cast<IOvEventListener*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG COvListenerBase::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG COvListenerBase::Release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

void COvListenerBase::SetHost(IUnknown* host) {
  if (host == m_host) return;
  if (host != nullptr) host->AddRef();
  if (m_host != nullptr) m_host->Release();
  m_host = host;
}

void COvListenerBase::ClearHost() {
  if (m_host != nullptr) m_host->Release();
  m_host = nullptr;
}

bool COvListenerBase::IsTimerEnabled() const { return GetInt(L"exe", L"enable_timer", 1) != 0; }

bool COvListenerBase::IsKnownInterface(const wchar_t* iid) const {
  static const GUID* const known[] = {&IID_IOvZomraCB_GetProductInfo, &IID_IOvZomraCB_ApplicationInfo,
                                      &IID_IOvCB_AppInfo,           &IID_IOvZomraCB_GetDesiredLanguage,
                                      &IID_IOvZomraCB_SelectResource, &IID_IOvZomraCB_ActionStatusInfo,
                                      &IID_OvValueCallback,         &IID_OvTimerCallback,
                                      &IID_OvFlagCallback};
  CLSID value = GUID_NULL;
  if (iid == nullptr || CLSIDFromString(iid, &value) < 0) value = GUID_NULL;
  for (const GUID* g : known)
    if (*g == value) return true;
  return false;
}

HRESULT COvListenerBase::OnEvent(CMemory* /*call*/) { return E_NOTIMPL; }

size_t COvListenerBase::ConnectionCount() const {
  std::lock_guard<std::mutex> guard(m_mapLock);
  return m_connections.size();
}

CLSID COvListenerBase::LastServerClass() {
  std::lock_guard<std::mutex> guard(g_classLock);
  return g_lastServerClass;
}

void COvListenerBase::EmptyConnections() {
  std::map<std::thread::id, IOvOnline*> gone;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    gone.swap(m_connections);
  }
  for (auto& [thread, server] : gone)
    if (server != nullptr) server->Release();
}

void COvListenerBase::ForgetThread() {
  IOvOnline* server = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    auto found = m_connections.find(std::this_thread::get_id());
    if (found == m_connections.end()) return;
    server = found->second;
    m_connections.erase(found);
  }
  if (server != nullptr) server->Release();
}

HRESULT COvListenerBase::Connect(IUnknown** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    auto found = m_connections.find(std::this_thread::get_id());
    if (found != m_connections.end() && found->second != nullptr) {
      found->second->AddRef();
      *out = found->second;
      return S_OK;
    }
  }
  CLSID clsid;
  {
    std::lock_guard<std::mutex> guard(g_classLock);
    if (g_serverClass == kInitialServerClass) {
      GUID fresh;
      const HRESULT hr = CoCreateGuid(&fresh);
      if (hr < 0) return hr;
      g_serverClass = fresh;
    }
    clsid = g_serverClass;
  }
  const std::wstring named = GetString(L"exe", L"clsid", L"");
  if (!named.empty()) {
    CLSID parsed;
    if (CLSIDFromString(named.c_str(), &parsed) >= 0) clsid = parsed;
  }
  {
    std::lock_guard<std::mutex> guard(g_classLock);
    g_lastServerClass = clsid;
  }
  ovonline::ServerConnector connector;
  {
    std::lock_guard<std::mutex> guard(g_connectorLock);
    connector = g_connector;
  }
  IUnknown* object = nullptr;
  HRESULT hr = connector ? connector(clsid, &object) : REGDB_E_CLASSNOTREG;
  IOvOnline* server = nullptr;
  if (hr >= 0 && object != nullptr) {
    void* asked = nullptr;
    if (object->QueryInterface(IID_IOvOnline, &asked) >= 0) server = static_cast<IOvOnline*>(asked);
    object->Release();
    if (server == nullptr) {
      EmptyConnections();
      hr = REGDB_E_CLASSNOTREG;
    }
  } else if (hr >= 0) {
    hr = E_NOINTERFACE;
  }
  // Without a connector the server program of the program folder is tried;
  // it cannot hand its object across processes here.
  if (server == nullptr && !connector && hr == REGDB_E_CLASSNOTREG) hr = StartServerProgram(clsid);
  if (server == nullptr) return hr < 0 ? hr : REGDB_E_CLASSNOTREG;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    IOvOnline*& slot = m_connections[std::this_thread::get_id()];
    if (slot != nullptr) slot->Release();
    slot = server;
    server->AddRef();
  }
  *out = server;
  return hr;
}

HRESULT COvListenerBase::StartServerProgram(const CLSID& clsid) {
  const std::wstring previous = ovonline::EnterProgramFolder();
  std::wstring path = GetString(L"exe", L"path_name", L"");
  if (path.empty()) {
    std::wstring beside = GetString(L"dll", L"path_name", L"");
    if (beside.empty()) beside = ovonline::ProgramFolder();
    const size_t slash = beside.find_last_of(L"\\/");
    path = (slash == std::wstring::npos ? std::wstring() : beside.substr(0, slash + 1)) + L"OrvelZomra.exe";
  }
  path = ovonline::GetFullPath(path);
  HRESULT hr = REGDB_E_CLASSNOTREG;
  HANDLE started = path.empty() ? nullptr : CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!path.empty() && started == nullptr) hr = E_FAIL;
  if (started != nullptr) {
    wchar_t line[1024];
    std::swprintf(line, std::size(line), L"/event %ld /clsid %ls /processid %ld",
                  static_cast<long>(reinterpret_cast<INT_PTR>(started)), ovonline::IidText(clsid).c_str(),
                  static_cast<long>(GetCurrentProcessId()));
    PROCESS_INFORMATION process{};
    if (ovonline::StartLocalServerProcess(path, line, &process)) {
      // The server would register its class object and set the event; its
      // end or the thread time-out ends the wait.
      HANDLE waits[2] = {started, process.hProcess};
      WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(m_threadTimeout) * 1000);
      ovonline::EndLocalServerProcess(&process);
      hr = CO_E_SERVER_EXEC_FAILURE;
    }
    CloseHandle(started);
  }
  ovonline::LeaveProgramFolder(previous);
  return hr;
}

HRESULT COvListenerBase::Attach(const wchar_t* iid, long method) {
  // The base's connection: a derived Connect may attach in its turn.
  IUnknown* object = nullptr;
  HRESULT hr = COvListenerBase::Connect(&object);
  if (hr < 0 || object == nullptr) return hr < 0 ? hr : E_FAIL;
  Held<IOvOnline> server(Ask<IOvOnline>(object, IID_IOvOnline));
  object->Release();
  if (!server) return E_INVALIDARG;
  std::wstring path = GetString(L"dll", L"path_name", L"orvelzomra_u.dll");
  if (path.empty()) return E_INVALIDARG;
  // A relative path names a file of the program folder.
  const bool absolute = path[0] == L'/' || path[0] == L'\\' || (path.size() > 1 && path[1] == L':');
  if (!absolute) path = ovonline::ProgramFolder() + path;
  OvByteArray bytes((path.size() + 1) * sizeof(wchar_t), 0);
  std::memcpy(bytes.data(), path.c_str(), path.size() * sizeof(wchar_t));
  return server->Invoke(iid, method, &bytes, 0, this);
}

bool COvListenerBase::ConnectWithRetry() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    IUnknown* object = nullptr;
    const HRESULT hr = Connect(&object);
    IOvOnline* server = object != nullptr ? Ask<IOvOnline>(object, IID_IOvOnline) : nullptr;
    if (object != nullptr) object->Release();
    if (ovonline::VerifyResult(hr) && server != nullptr) {
      server->Release();
      return true;
    }
    if (server != nullptr) server->Release();
    EmptyConnections();
  }
  return false;
}

// ---- the relays ----

HRESULT COvListenerBase::InvokeWithResult(const wchar_t* iid, long method, OvByteArray* io, long /*value*/,
                                          IOvOnline* /*caller*/) {
  if (!IsKnownInterface(iid) || io == nullptr) return E_INVALIDARG;
  try {
    if (ovonline::IsIid(iid, IID_OvTimerCallback)) {
      Held<OvTimerCallback> callback(Ask<OvTimerCallback>(m_host, IID_OvTimerCallback));
      if (!callback) return E_NOTIMPL;
      int timer = 0;
      const HRESULT hr = callback->GetTimer(&timer);
      if (IsTimerEnabled()) timer = 0;
      Answer(io, &timer, sizeof timer);
      return hr;
    }
    if (ovonline::IsIid(iid, IID_OvFlagCallback)) {
      Held<OvFlagCallback> callback(Ask<OvFlagCallback>(m_host, IID_OvFlagCallback));
      if (!callback) return E_NOTIMPL;
      BYTE flag = 0;
      const HRESULT hr = callback->GetFlag(&flag);
      Answer(io, &flag, 1);
      return hr;
    }
    if (ovonline::IsIid(iid, IID_IOvZomraCB_ActionStatusInfo)) {
      Held<IOvZomraCB_ActionStatusInfo> callback(
          Ask<IOvZomraCB_ActionStatusInfo>(m_host, IID_IOvZomraCB_ActionStatusInfo));
      if (!callback || method != 0) return E_FAIL;
      BYTE status = 0;
      const HRESULT hr = callback->GetStatus(&status);
      Answer(io, &status, 1);
      return hr;
    }
    if (ovonline::IsIid(iid, IID_OvValueCallback)) {
      Held<OvValueCallback> callback(Ask<OvValueCallback>(m_host, IID_OvValueCallback));
      if (!callback || method != 0) return E_FAIL;
      int v = 0;
      const HRESULT hr = callback->GetValue(&v);
      Answer(io, &v, sizeof v);
      return hr;
    }
    const bool group = ovonline::IsIid(iid, IID_IOvZomraCB_SelectResource) ||
                       ovonline::IsIid(iid, IID_IOvZomraCB_GetDesiredLanguage) ||
                       ovonline::IsIid(iid, IID_IOvZomraCB_GetProductInfo) ||
                       ovonline::IsIid(iid, IID_IOvZomraCB_ApplicationInfo) || ovonline::IsIid(iid, IID_IOvCB_AppInfo);
    if (!group) return E_FAIL;
    switch (method) {
      case 0: {
        Held<IOvZomraCB_GetProductInfo> callback(Ask<IOvZomraCB_GetProductInfo>(m_host, IID_IOvZomraCB_GetProductInfo));
        if (!callback) return E_NOTIMPL;
        std::vector<BYTE> record(528, 0);
        static_assert(sizeof(TZomraProductInfo) <= 528);
        const HRESULT hr = callback->GetProductPath(reinterpret_cast<TZomraProductInfo*>(record.data()));
        Answer(io, record.data(), record.size());
        return hr;
      }
      case 1: {
        Held<IOvZomraCB_ApplicationInfo> callback(
            Ask<IOvZomraCB_ApplicationInfo>(m_host, IID_IOvZomraCB_ApplicationInfo));
        if (!callback) return E_NOTIMPL;
        std::vector<BYTE> record(2084, 0);
        const int size = 2084;
        std::memcpy(record.data(), &size, sizeof size);
        const HRESULT hr = callback->GetApplicationInfo(reinterpret_cast<TZomraApplicationInfo*>(record.data()));
        Answer(io, record.data(), record.size());
        return hr;
      }
      case 2: {
        Held<IOvCB_AppInfo> callback(Ask<IOvCB_AppInfo>(m_host, IID_IOvCB_AppInfo));
        if (!callback) return E_NOTIMPL;
        auto request = std::make_unique<TOvAppInfoRequest>();
        std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
        if (!io->empty()) std::memcpy(request.get(), io->data(), std::min(io->size(), sizeof *request));
        int buffers = 0, bytes = 0;
        switch (request->kind) {
          case 1: buffers = 1; bytes = 4; break;
          case 2: buffers = 1; bytes = 260; break;
          case 3: buffers = 10; bytes = 260; break;
          default: break;
        }
        HRESULT hr = S_OK;
        if (buffers != 0) {
          std::vector<std::vector<BYTE>> blocks(static_cast<size_t>(buffers), std::vector<BYTE>(bytes, 0));
          std::vector<TOvAppInfoBuffer> pairs;
          for (auto& block : blocks) pairs.push_back({bytes, block.data()});
          int count = buffers;
          hr = callback->GetAppInfo(request->kind, pairs.data(), &count);
          if (request->kind == 1) {
            std::memcpy(&request->answer, blocks[0].data(), sizeof request->answer);
          } else {
            const int returned = std::clamp(count, 0, std::min(buffers, 10));
            int slot = 0;
            for (int i = 0; i < returned; ++i) {
              const auto* text = reinterpret_cast<const wchar_t*>(blocks[static_cast<size_t>(i)].data());
              const size_t capacity = static_cast<size_t>(bytes) / sizeof(wchar_t);
              const size_t length = wcsnlen(text, capacity);
              if (length == 0) continue;
              const size_t n = std::min<size_t>(length, 1023);
              std::wmemcpy(request->texts[slot], text, n);
              request->texts[slot][n] = L'\0';
              ++slot;
            }
          }
          request->count = count;
        }
        Answer(io, request.get(), sizeof *request);
        return hr;
      }
      case 3: {
        Held<IOvZomraCB_GetDesiredLanguage> callback(
            Ask<IOvZomraCB_GetDesiredLanguage>(m_host, IID_IOvZomraCB_GetDesiredLanguage));
        if (!callback) return E_NOTIMPL;
        std::vector<BYTE> record(68, 0);
        const HRESULT hr = callback->GetDesiredLanguage(record.data());
        Answer(io, record.data(), record.size());
        return hr;
      }
      case 4: {
        Held<IOvZomraCB_SelectResource> callback(Ask<IOvZomraCB_SelectResource>(m_host, IID_IOvZomraCB_SelectResource));
        if (!callback) return E_NOTIMPL;
        std::vector<wchar_t> path(260, L'\0');
        const HRESULT hr = callback->SelectResource(path.data(), 260);
        path[259] = L'\0';
        Answer(io, path.data(), path.size() * sizeof(wchar_t));
        return hr;
      }
      default:
        return E_FAIL;
    }
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT COvListenerBase::Invoke(const wchar_t* iid, long method, const OvByteArray* input, long /*value*/,
                                IOvOnline* /*caller*/) {
  if (!IsKnownInterface(iid) || input == nullptr) return E_INVALIDARG;
  try {
    if (ovonline::IsIid(iid, IID_OvValueCallback)) {
      Held<OvValueCallback> callback(Ask<OvValueCallback>(m_host, IID_OvValueCallback));
      if (!callback) return E_NOTIMPL;
      if (input->empty()) return E_INVALIDARG;
      return callback->SetValue(input->data());
    }
    if (ovonline::IsIid(iid, IID_IOvZomraCB_ActionStatusInfo)) {
      Held<IOvZomraCB_ActionStatusInfo> callback(
          Ask<IOvZomraCB_ActionStatusInfo>(m_host, IID_IOvZomraCB_ActionStatusInfo));
      if (!callback) return E_NOTIMPL;
      switch (method) {
        case 1: return callback->OnProgress(First8(*input));
        case 3: return callback->OnTotal(First8(*input));
        case 4: {
          if (input->empty()) return E_INVALIDARG;
          // The callback reads a text: it always ends within the copy, also
          // for a byte count that is no whole number of characters.
          OvByteArray text(*input);
          text.resize((text.size() + sizeof(wchar_t) - 1) / sizeof(wchar_t) * sizeof(wchar_t) + sizeof(wchar_t), 0);
          return callback->OnStatusText(text.data());
        }
        default: return E_FAIL;
      }
    }
    return E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT COvListenerBase::InvokeValue(const wchar_t* iid, long method, long /*value*/, IOvOnline* /*caller*/) {
  if (!IsKnownInterface(iid)) return E_INVALIDARG;
  try {
    if (!ovonline::IsIid(iid, IID_IOvZomraCB_ActionStatusInfo)) return E_FAIL;
    Held<IOvZomraCB_ActionStatusInfo> callback(
        Ask<IOvZomraCB_ActionStatusInfo>(m_host, IID_IOvZomraCB_ActionStatusInfo));
    if (!callback) return E_NOTIMPL;
    if (method != 2) return E_FAIL;
    return callback->OnDone();
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT COvListenerBase::InvokeReserved(const wchar_t* iid, long /*x*/, long flag, long, long, long) {
  return IsKnownInterface(iid) && flag != 0 ? E_NOTIMPL : E_INVALIDARG;
}

// ---- COvEvent ----

COvEvent::COvEvent(int sliceMs) : m_slice(sliceMs > 0 ? sliceMs : 10) {}

COvEvent::~COvEvent() {
  if (m_target != nullptr) m_target->Release();
}

void COvEvent::SetData(const void* bytes, size_t count) {
  if (bytes == nullptr || count == 0) return;
  m_memory.SetData(bytes, count);
}

void COvEvent::SetTarget(IOvEventListener* listener) {
  if (listener != nullptr) listener->AddRef();
  if (m_target != nullptr) m_target->Release();
  m_target = listener;
}

// The worker of Run: the call in a COM apartment of its own; the event is
// set when the call is done, whatever it answered or threw.
HRESULT COvEvent::EventThreadProc(HANDLE done) {
  const HRESULT init = CoInitialize(nullptr);
  try {
    if (m_target == nullptr) {
      m_result = E_INVALIDARG;
    } else if (IOvEventListener* listener = Ask<IOvEventListener>(m_target, IID_IOvEventListener)) {
      m_result = listener->OnEvent(&m_memory);
      listener->Release();
    }
  } catch (...) {
  }
  SetEvent(done);
  if (init >= 0) CoUninitialize();
  return init;
}

HRESULT COvEvent::Run() {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr) return E_FAIL;
  m_result = E_FAIL;
  std::thread worker([this, done] { EventThreadProc(done); });
  while (WaitForSingleObject(done, static_cast<DWORD>(m_slice)) == WAIT_TIMEOUT) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, m_first, m_last, PM_REMOVE)) {
      bool consumed = false;
      if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr) {
        HWND first = GetLastActivePopup(main->GetSafeHwnd());
        if (first == nullptr) first = main->GetSafeHwnd();
        consumed = CWnd::WalkPreTranslateTree(first, &msg) != FALSE;
      }
      if (!consumed) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  worker.join();
  CloseHandle(done);
  return m_result;
}
