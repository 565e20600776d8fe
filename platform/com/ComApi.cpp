#include "platform/com/ComApi.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/process/Modules.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/Uuid.h"

namespace {

enum class Apartment { None, Single, Multi };

struct ThreadApartment {
  Apartment model = Apartment::None;
  unsigned count = 0;
};
thread_local ThreadApartment t_apartment;

// Guards the loaded-server table and the process-wide apartment counts.
// Never held while a server's code runs, so servers may call back into COM.
std::mutex g_lock;
unsigned g_multiThreaded = 0;  // threads in the multithreaded apartment
unsigned g_initialised = 0;    // threads in any apartment

struct LoadedServer {
  HMODULE module = nullptr;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  LPFNCANUNLOADNOW canUnloadNow = nullptr;
};
// Keyed by the registered path, compared without regard to case as Windows
// compares file names.
struct NoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return wcscasecmp(a.c_str(), b.c_str()) < 0; }
};
std::map<std::wstring, LoadedServer, NoCase> g_servers;

struct BuiltinClass {
  GUID clsid;
  LPFNGETCLASSOBJECT getClassObject;
  const wchar_t* const* progIds;
};
// Filled by static registrars of the layer's libraries, so it is made on
// first use; its own lock, never held while a server's code runs.
std::mutex& BuiltinLock() {
  static std::mutex lock;
  return lock;
}
std::vector<BuiltinClass>& BuiltinClasses() {
  static std::vector<BuiltinClass> classes;
  return classes;
}

LPFNGETCLASSOBJECT FindBuiltin(REFCLSID clsid) {
  std::lock_guard<std::mutex> hold(BuiltinLock());
  for (const BuiltinClass& entry : BuiltinClasses())
    if (entry.clsid == clsid) return entry.getClassObject;
  return nullptr;
}

std::wstring ClsidKey(REFCLSID clsid) {
  WCHAR text[40];
  StringFromGUID2(clsid, text, 40);
  return std::wstring(L"CLSID\\") + text;
}

bool ApartmentAvailable() {
  if (t_apartment.model != Apartment::None) return true;
  // A thread outside any apartment still reaches the implicit
  // multithreaded apartment while some thread keeps one open.
  std::lock_guard<std::mutex> hold(g_lock);
  return g_multiThreaded > 0;
}

void FreeAllServers() {
  std::map<std::wstring, LoadedServer, NoCase> servers;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    servers.swap(g_servers);
  }
  for (auto& entry : servers) FreeLibrary(entry.second.module);
}

HRESULT FindServer(REFCLSID clsid, LoadedServer* server) {
  std::wstring key = ClsidKey(clsid) + L"\\InprocServer32";
  WCHAR path[1024];
  DWORD bytes = sizeof(path);
  LSTATUS status = RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes);
  if (status != ERROR_SUCCESS || path[0] == 0) return REGDB_E_CLASSNOTREG;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_servers.find(path);
    if (found != g_servers.end()) {
      *server = found->second;
      return S_OK;
    }
  }
  HMODULE module = LoadLibraryW(path);
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  LoadedServer loaded;
  loaded.module = module;
  loaded.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  loaded.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  if (!loaded.getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  auto inserted = g_servers.emplace(path, loaded);
  if (!inserted.second) {
    // Another thread loaded it meanwhile; keep one module reference.
    FreeLibrary(module);
    loaded = inserted.first->second;
  }
  *server = loaded;
  return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  if (reserved) return E_INVALIDARG;
  if (coInit & ~DWORD(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY)) return E_INVALIDARG;
  Apartment wanted = (coInit & COINIT_APARTMENTTHREADED) ? Apartment::Single : Apartment::Multi;
  ThreadApartment& self = t_apartment;
  if (self.model != Apartment::None) {
    if (self.model != wanted) return RPC_E_CHANGED_MODE;
    ++self.count;
    return S_FALSE;
  }
  self.model = wanted;
  self.count = 1;
  std::lock_guard<std::mutex> hold(g_lock);
  ++g_initialised;
  if (wanted == Apartment::Multi) ++g_multiThreaded;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  ThreadApartment& self = t_apartment;
  if (self.model == Apartment::None) return;
  if (--self.count > 0) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (self.model == Apartment::Multi) --g_multiThreaded;
    last = --g_initialised == 0;
  }
  self.model = Apartment::None;
  // As on Windows, the last uninitialisation of the process unloads the
  // servers that activation loaded.
  if (last) FreeAllServers();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, COSERVERINFO* serverInfo, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (serverInfo && !(clsContext & CLSCTX_REMOTE_SERVER)) return E_INVALIDARG;
  if (!ApartmentAvailable()) return CO_E_NOTINITIALIZED;
  if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  LoadedServer server;
  HRESULT hr = FindServer(clsid, &server);
  if (hr == REGDB_E_CLASSNOTREG) {
    if (LPFNGETCLASSOBJECT builtin = FindBuiltin(clsid)) return builtin(clsid, riid, ppv);
  }
  if (FAILED(hr)) return hr;
  return server.getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::map<std::wstring, LoadedServer, NoCase> candidates;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    candidates = g_servers;
  }
  for (auto& entry : candidates) {
    if (!entry.second.canUnloadNow || entry.second.canUnloadNow() != S_OK) continue;
    bool owned = false;
    {
      std::lock_guard<std::mutex> hold(g_lock);
      auto found = g_servers.find(entry.first);
      if (found != g_servers.end() && found->second.module == entry.second.module) {
        g_servers.erase(found);
        owned = true;
      }
    }
    if (owned) FreeLibrary(entry.second.module);
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> hold(BuiltinLock());
    for (const BuiltinClass& entry : BuiltinClasses()) {
      for (const wchar_t* const* name = entry.progIds; name && *name; ++name) {
        if (wcscasecmp(*name, progId) == 0) {
          *clsid = entry.clsid;
          return S_OK;
        }
      }
    }
  }
  if (*progId == 0) return CO_E_CLASSSTRING;
  std::wstring key = std::wstring(progId) + L"\\CLSID";
  WCHAR text[64];
  DWORD bytes = sizeof(text);
  LSTATUS status = RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes);
  if (status != ERROR_SUCCESS) return CO_E_CLASSSTRING;
  GUID found;
  if (FAILED(CLSIDFromString(text, &found))) return CO_E_CLASSSTRING;
  *clsid = found;
  return S_OK;
}

HRESULT OleRun(LPUNKNOWN object) { return object ? S_OK : E_INVALIDARG; }

namespace sonvera::com {

void RegisterBuiltinClass(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject, const wchar_t* const* progIds) {
  std::lock_guard<std::mutex> hold(BuiltinLock());
  for (BuiltinClass& entry : BuiltinClasses()) {
    if (entry.clsid == clsid) {
      entry.getClassObject = getClassObject;
      entry.progIds = progIds;
      return;
    }
  }
  BuiltinClasses().push_back({clsid, getClassObject, progIds});
}

HRESULT RegisterInprocServer(REFCLSID clsid, LPCWSTR libraryPath, LPCWSTR threadingModel) {
  if (!libraryPath) return E_INVALIDARG;
  size_t length = wcslen(libraryPath);
  bool drivePath = length >= 3 && libraryPath[1] == L':' && libraryPath[2] == L'\\';
  bool uncPath = length >= 3 && libraryPath[0] == L'\\' && libraryPath[1] == L'\\';
  if (!drivePath && !uncPath) return E_INVALIDARG;
  std::wstring key = ClsidKey(clsid) + L"\\InprocServer32";
  HKEY server = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &server, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = RegSetValueExW(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(libraryPath),
                          DWORD((length + 1) * sizeof(WCHAR)));
  if (status == ERROR_SUCCESS && threadingModel) {
    status = RegSetValueExW(server, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(threadingModel),
                            DWORD((wcslen(threadingModel) + 1) * sizeof(WCHAR)));
  }
  RegCloseKey(server);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClsidKey(clsid).c_str());
  if (status == ERROR_FILE_NOT_FOUND) return S_FALSE;
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace sonvera::com
