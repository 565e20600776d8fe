/*
 * Keeps the registry lists of programs that serve a use case and calls one of them over COM.
 * Registering and unregistering maintain a list, GetAppsForUseCase turns it into ids and titles,
 * and InvokeUseCase takes such an id apart to find the class to create. The registry view travels
 * inside the id because a server's own key is read from the view in which the server was listed.
 * File or media names travel as one flat UTF-16 block, allocated by PackNameList and released by
 * FreeNameList.
 */
#include "config/UseCaseRegistry.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/com/ComApi.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/Uuid.h"

namespace OvUseCases {

namespace {

struct UseCaseEntry {
  LONG number;
  const wchar_t* name;
};

// Searched front to back for the number.
const UseCaseEntry kUseCases[18] = {
    {SongAsBackground, L"SongAsBackground"},
    {SongAddToCollection, L"SongAddToCollection"},
    {SongPublishOnline, L"SongPublishOnline"},
    {SongEdit, L"SongEdit"},
    {SongBurnAudioCD, L"SongBurnAudioCD"},
    {VideoMakeBackgroundMusic, L"VideoMakeBackgroundMusic"},
    {VideoOriginalSoundEdit, L"VideoOriginalSoundEdit"},
    {VideoPublishOnline, L"VideoPublishOnline"},
    {VideoEdit, L"VideoEdit"},
    {PhotoEdit, L"PhotoEdit"},
    {PhotoIntoVideo, L"PhotoIntoVideo"},
    {PhotoAddToCollection, L"PhotoAddToCollection"},
    {PhotoPublishOnline, L"PhotoPublishOnline"},
    {PhotoOrderPrints, L"PhotoOrderPrints"},
    {PhotoOrderPhotobook, L"PhotoOrderPhotobook"},
    {PhotoMakeDiashow, L"PhotoMakeDiashow"},
    {TitleEdit, L"TitleEdit"},
    {BurnBackup, L"BurnBackup"},
};

const wchar_t kOrvelKey[] = L"SOFTWARE\\ORVEL\\";

// The key name is appended directly, so kOrvelKey has to end in a backslash.
OvString AppKeyPath(const wchar_t* appKey) { return OvString(kOrvelKey) + (appKey ? appKey : L""); }

// Values are read into 1024-byte buffers on Windows (512 UTF-16 units); a
// longer value counts as missing.
bool ReadAppValue(const wchar_t* appKey, REGSAM view, const wchar_t* valueName, OvString& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, AppKeyPath(appKey), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  WCHAR buffer[512] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(buffer);
  LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // Registry strings need not be stored with a terminator. Shorter data get one at `count`; 512
  // units without a final zero leave no room for it.
  size_t count = bytes / sizeof(WCHAR);
  if (count == 512 && buffer[511] != 0) return false;  // filled the buffer without its terminator
  if (count < 512) buffer[count] = 0;
  out = buffer;
  return true;
}

// IsWow64Process is looked up at run time: a system without it has no
// second view.
bool RunsUnderWow64() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  using Fn = BOOL (*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  // A missing function, a failed call and a FALSE answer all count as no; testing the pointer
  // first keeps a null one from being called.
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

const wchar_t* UseCaseName(LONG useCase) {
  for (const UseCaseEntry& entry : kUseCases)
    if (entry.number == useCase) return entry.name;
  return nullptr;
}

OvString BuildUseCaseAppsKey(const wchar_t* useCaseName) {
  return OvString(L"SOFTWARE\\ORVEL\\_OVUseCases\\") + (useCaseName ? useCaseName : L"") + L"\\Apps";
}

bool ReadServerCLSID(const wchar_t* appKey, REGSAM view, CLSID& clsid) {
  OvString text;
  if (!ReadAppValue(appKey, view, L"ServerCLSID", text)) return false;
  // Parsed into a local so that `clsid` stays as it was on failure, which InvokeUseCase relies on
  // for its zeroed identifier.
  CLSID parsed{};
  if (FAILED(CLSIDFromString(text, &parsed))) return false;
  clsid = parsed;
  return true;
}

bool ReadProgramTitle(const wchar_t* appKey, REGSAM view, OvString& title) {
  return ReadAppValue(appKey, view, L"ProgramTitle", title);
}

HRESULT WriteServerCLSID(const wchar_t* appKey, REFCLSID clsid) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, AppKeyPath(appKey), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  // The braced form has 38 characters, so with its terminator it takes 39 of the 40 places; the
  // terminator is included in the stored size.
  WCHAR text[40] = {};
  StringFromGUID2(clsid, text, 40);
  LSTATUS status = RegSetValueExW(key, L"ServerCLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

void SplitAppId(const wchar_t* appId, REGSAM& view, OvString& appKey) {
  OvString id(appId ? appId : L"");
  // Only the first underscore splits: "512_My_App" gives view 512 and key "My_App". An id without
  // one is taken whole as the key, with the default view.
  int split = id.Find(L'_');
  if (split < 0) {
    view = 0;
    appKey = id;
    return;
  }
  // The part before "_" read as a decimal number; 0 (the default view) when it is none.
  view = static_cast<REGSAM>(std::wcstoul(id.Left(split), nullptr, 10));
  appKey = id.Mid(split + 1);
}

HRESULT GetAppsForUseCase(LONG useCase, const wchar_t* ownAppKey, AppList& apps) {
  const wchar_t* name = UseCaseName(useCase);
  if (!name) return E_FAIL;
  OvString appsKey = BuildUseCaseAppsKey(name);

  // The 32-bit view first. Windows programs of the maker are 32-bit and see
  // the 64-bit view only under WOW64; this program is a native 64-bit one
  // on a 64-bit system, so the 64-bit view exists for it as well.
  REGSAM views[2] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
  int viewCount = (sizeof(void*) == 8 || RunsUnderWow64()) ? 2 : 1;
  bool appended = false;
  for (int v = 0; v < viewCount; ++v) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, appsKey, 0, KEY_READ | views[v], &key) != ERROR_SUCCESS) continue;
    for (DWORD index = 0;; ++index) {
      WCHAR valueName[256] = {};
      // Goes in as the buffer size and comes back as the name's length, so it must be set again
      // for each value.
      DWORD nameChars = 256;
      if (RegEnumValueW(key, index, valueName, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      if (ownAppKey && std::wcscmp(valueName, ownAppKey) == 0) continue;
      OvString title;
      // A listed program appears only if its title can be read in the same view. One present in
      // both views is appended twice, under the prefixes 512 and 256.
      if (!ReadProgramTitle(valueName, views[v], title)) continue;
      OvString id;
      id.Format(L"%u_%s", static_cast<unsigned>(views[v]), valueName);
      apps.emplace_back(id, title);
      appended = true;
    }
    RegCloseKey(key);
  }
  return appended ? S_OK : E_FAIL;
}

HRESULT InvokeUseCase(LONG useCase, UseCaseNameList* names, const wchar_t* appId) {
  REGSAM view = 0;
  OvString appKey;
  SplitAppId(appId, view, appKey);
  CLSID clsid{};  // stays all zeros when unreadable, so the creation fails
  ReadServerCLSID(appKey, view, clsid);
  IOVMediaExchange* exchange = nullptr;
  // The server runs in its own process. COM must already be initialised on the calling thread, as
  // nothing here does that.
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOVMediaExchange,
                                reinterpret_cast<void**>(&exchange));
  // A success code with a null pointer becomes E_NOINTERFACE, so success is not reported without a
  // call.
  if (FAILED(hr) || !exchange) return FAILED(hr) ? hr : E_NOINTERFACE;
  // The name block stays the caller's to free.
  hr = exchange->InvokeUseCase(useCase, names, 0, 0);
  exchange->Release();
  return hr;
}

HRESULT RegisterUseCaseApp(LONG useCase, const wchar_t* appKey, REFCLSID clsid) {
  const wchar_t* name = UseCaseName(useCase);
  // An empty key name is refused because a registry value with an empty name is the key's default
  // value.
  if (!name || !appKey || !*appKey) return E_FAIL;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, BuildUseCaseAppsKey(name), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  // The value's name is the whole entry; its data is just a terminator.
  const WCHAR empty[1] = {0};
  LSTATUS status =
      RegSetValueExW(key, appKey, 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), sizeof(empty));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return E_FAIL;
  WriteServerCLSID(appKey, clsid);  // its result does not change the answer
  return S_OK;
}

HRESULT UnregisterUseCaseApp(LONG useCase, const wchar_t* appKey, REFCLSID /*clsid*/) {
  const wchar_t* name = UseCaseName(useCase);
  if (!name || !appKey) return E_FAIL;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, BuildUseCaseAppsKey(name), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return E_FAIL;
  // Deleting a value that is not there fails, so unregistering a program that is not listed gives
  // E_FAIL.
  LSTATUS status = RegDeleteValueW(key, appKey);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT PackNameList(const OvStringList& names, UseCaseNameList& block) {
  // "ab" and "c" become a, b, 0, c, 0: five units, 10 bytes. An empty name is kept as a lone zero.
  std::u16string packed;
  for (const OvString& name : names) {
    packed += sonvera::win32::WideToUtf16(std::wstring_view(name, static_cast<size_t>(name.GetLength())));
    packed += u'\0';
  }
  DWORD bytes = static_cast<DWORD>(packed.size() * sizeof(char16_t));
  WORD* memory = nullptr;
  // An empty list, like a failed allocation, leaves size 0 and null names, a block that
  // UnpackNameList rejects.
  if (bytes) {
    memory = static_cast<WORD*>(std::malloc(bytes));
    if (memory) std::memcpy(memory, packed.data(), bytes);
  }
  block.kind = kUseCaseNameListKind;
  block.reserved = 0;
  block.size = memory ? bytes : 0;
  // The old pointer is overwritten, not freed, so a block in use has to go through FreeNameList
  // first.
  block.names = memory;
  return 0;
}

HRESULT UnpackNameList(const UseCaseNameList& block, OvStringList& names) {
  if (block.reserved != 0 || block.size == 0 || !block.names) return E_INVALIDARG;
  // Bounded by the size: a last name without its terminator ends at the
  // block's end instead of running past it.
  const char16_t* units = reinterpret_cast<const char16_t*>(block.names);
  size_t count = block.size / sizeof(char16_t);
  size_t start = 0;
  while (start < count) {
    size_t end = start;
    while (end < count && units[end] != 0) ++end;
    std::wstring wide = sonvera::win32::Utf16ToWide(std::u16string_view(units + start, end - start));
    names.push_back(OvString(wide.c_str(), static_cast<int>(wide.size())));
    // Steps over the terminator; after an unterminated last name this lies past `count` and ends
    // the loop.
    start = end + 1;
  }
  return 0;
}

void FreeNameList(UseCaseNameList& block) {
  // Zero marks memory that came from malloc in PackNameList; any other block only has its pointer
  // dropped. Since the fields are cleared, a second call frees null, which does nothing.
  if (block.reserved == 0) std::free(block.names);
  block.kind = 0;
  block.reserved = 0;
  block.size = 0;
  block.names = nullptr;
}

}  // namespace OvUseCases
