/*
 * Finds the display name of a folder, or of each level of a path, using one mutex-guarded state
 * that is made on first use. A folder lookup goes from the cache to the replacement or the shell,
 * then to "desktop.ini", and ends by loading a string from the module that was named. The path
 * form walks up from the last folder, asks for each level separately and joins the answers. No
 * explicit set-up call is needed, because a lookup makes whatever is missing, also after a
 * shutdown.
 */
#include "scanning/LocalizedNames.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/UnicodeFile.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Environment.h"

using OvOSAL::OvString;

namespace {

constexpr int kMaxText = 260;
// HRESULT SHGetLocalizedName(PCWSTR path, PWSTR module, UINT size, int* id)
using ShellLookup = long (*)(const wchar_t*, wchar_t*, unsigned, int*);

struct SNames {
  std::mutex lock;  // guards everything below
  std::unique_ptr<std::map<std::wstring, std::wstring>> cache;
  HMODULE shell = nullptr;
  ShellLookup shellLookup = nullptr;
  bool shellLooked = false;
  std::function<bool(const wchar_t*, OvString&)> replacement;
  // Atomic because GetLocalizedNameLookups reads it without the lock.
  std::atomic<long> lookups{0};
};

// The object is never deleted, so a thread that still asks while the process ends finds a valid
// lock.
SNames& Names() {
  // Made on first use by any thread (a function-local static is made once).
  static SNames* names = new SNames;
  return *names;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Trimmed(std::wstring path) {
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  return path;
}

// A null folder gives the empty key. "C:\Music\" and "c:\music" share the key "c:\music".
std::wstring Key(const wchar_t* folder) {
  std::wstring key = Trimmed(folder != nullptr ? folder : L"");
  OvString lower(key.c_str());
  lower.MakeLower();
  return static_cast<const wchar_t*>(lower);
}

// The second character is read only when the first is a separator, so an empty text is not read
// past its terminator.
bool IsNetworkPath(const wchar_t* path) {
  return path != nullptr && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// Under the lock.
bool InitLocked(SNames& n) {
  if (!n.cache) n.cache = std::make_unique<std::map<std::wstring, std::wstring>>();
  // The flag is set before the attempt, so a library that does not load or lacks the function is
  // not tried again until ShutdownLocalizedNames clears it.
  if (!n.shellLooked) {
    n.shellLooked = true;
    n.shell = LoadLibraryW(L"shell32.dll");
    if (n.shell != nullptr)
      n.shellLookup = reinterpret_cast<ShellLookup>(GetProcAddress(n.shell, "SHGetLocalizedName"));
  }
  return n.cache != nullptr;
}

// The module and id "desktop.ini" names; false without such a line.
bool ReadDesktopIni(const std::wstring& folder, OvString& module, UINT& id) {
  CUnicodeFile file;
  if (!file.Open((folder + L"\\desktop.ini").c_str(), CUnicodeFile::modeRead)) return false;
  OvString line;
  while (file.ReadString(line)) {
    // ParseLocalizedResourceLine compares with a lower-case key, so the line has to be lowered
    // first.
    line.MakeLower();
    if (ParseLocalizedResourceLine(line, module, id)) return true;
  }
  return false;
}

bool LoadModuleString(const OvString& module, UINT id, std::wstring& text) {
  // Mapped for its resources only, so no code of the named module runs.
  HMODULE loaded = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (loaded == nullptr) return false;
  wchar_t buffer[kMaxText + 1] = {};
  const int length = LoadStringW(loaded, id, buffer, kMaxText);
  FreeLibrary(loaded);
  // An id without a string leaves the text empty but still counts as success; the caller then
  // caches it as "no name".
  text.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  return true;
}

}  // namespace

bool ParseLocalizedResourceLine(const OvString& lineText, OvString& module, UINT& id) {
  std::wstring line = static_cast<const wchar_t*>(lineText);
  static const std::wstring kKey = L"localizedresourcename=";
  if (line.compare(0, kKey.size(), kKey) != 0) return false;
  static const std::wstring kAt = L"localizedresourcename=@";
  for (size_t at = line.find(kAt); at != std::wstring::npos; at = line.find(kAt)) line.erase(at, kAt.size());
  // Still there when the value has no "@" in front; the key is then cut off alone.
  if (line.compare(0, kKey.size(), kKey) == 0) line.erase(0, kKey.size());
  const size_t comma = line.find(L',');
  if (comma == std::wstring::npos) return false;
  module = line.substr(0, comma).c_str();
  // The sign is dropped below, so "-21790" and "21790" both give the id 21790.
  const long number = std::wcstol(line.c_str() + comma + 1, nullptr, 10);
  id = static_cast<UINT>(number < 0 ? -number : number);
  return !module.IsEmpty();
}

OvString ExpandModulePath(const OvString& moduleText) {
  std::wstring module = static_cast<const wchar_t*>(moduleText);
  const size_t first = module.find(L'%');
  const size_t last = module.rfind(L'%');
  if (first == std::wstring::npos || last == first) return moduleText;
  const std::wstring name = module.substr(first + 1, last - first - 1);
  wchar_t value[kMaxText + 1] = {};
  const DWORD length = GetEnvironmentVariableW(name.c_str(), value, kMaxText);
  // For a value that does not fit, the call returns the size it needs, which is above kMaxText.
  // The text then stays unexpanded, as it does for an unknown variable.
  if (length == 0 || length > kMaxText) return moduleText;
  module.replace(first, last - first + 1, value);
  return module.c_str();
}

bool InitLocalizedNames() {
  SNames& n = Names();
  std::lock_guard<std::mutex> guard(n.lock);
  return InitLocked(n);
}

void ShutdownLocalizedNames() {
  SNames& n = Names();
  std::lock_guard<std::mutex> guard(n.lock);
  n.cache.reset();
  if (n.shell != nullptr) FreeLibrary(n.shell);
  n.shell = nullptr;
  n.shellLookup = nullptr;
  n.shellLooked = false;
}

void SetShellLocalizedNameLookup(std::function<bool(const wchar_t*, OvString&)> lookup) {
  SNames& n = Names();
  std::lock_guard<std::mutex> guard(n.lock);
  n.replacement = std::move(lookup);
}

long GetLocalizedNameLookups() { return Names().lookups.load(); }

// The lock is held through the shell call and the file reads, so lookups run one at a time. A
// replacement must not call back into these functions, because the mutex is not recursive.
bool GetLocalizedFolderName(const wchar_t* folderPath, OvString& name) {
  if (folderPath == nullptr || *folderPath == 0 || IsNetworkPath(folderPath)) return false;
  SNames& n = Names();
  std::lock_guard<std::mutex> guard(n.lock);
  if (!InitLocked(n)) return false;
  const std::wstring key = Key(folderPath);
  if (auto it = n.cache->find(key); it != n.cache->end()) {
    name = it->second.c_str();
    return !it->second.empty();
  }
  ++n.lookups;
  const std::wstring folder = Trimmed(folderPath);
  // The shell's answer first: its module and id, or the name itself.
  OvString module;
  UINT id = 0;
  bool found = false;
  if (n.replacement) {
    OvString direct;
    // A replacement takes the shell's place entirely: when it declines, only "desktop.ini" is left
    // to ask.
    if (n.replacement(folder.c_str(), direct)) {
      (*n.cache)[key] = static_cast<const wchar_t*>(direct);
      name = direct;
      return !direct.IsEmpty();
    }
  } else if (n.shellLookup != nullptr) {
    wchar_t buffer[kMaxText + 1] = {};
    int number = 0;
    if (n.shellLookup(folder.c_str(), buffer, kMaxText, &number) >= 0) {
      module = buffer;
      id = static_cast<UINT>(number < 0 ? -number : number);
      found = true;
    }
  }
  // A failure here or below is not cached, so the same folder is looked up again at the next
  // request.
  if (!found && !ReadDesktopIni(folder, module, id)) return false;
  std::wstring text;
  if (!LoadModuleString(ExpandModulePath(module), id, text)) return false;
  (*n.cache)[key] = text;
  name = text.c_str();
  return !text.empty();
}

// If only Music has another name, "C:\Users\Music" collects "Musik", "Users" and "C:", which are
// joined in reverse to "C:\Users\Musik\". The lock is not held across the walk, since each folder
// lookup takes it itself.
bool GetLocalizedPath(const wchar_t* path, OvString& text) {
  text.Empty();
  if (path == nullptr || *path == 0 || IsNetworkPath(path) || !InitLocalizedNames()) return false;
  std::wstring level = Trimmed(path);
  std::vector<std::wstring> shown;  // from the last folder up
  bool any = false;
  for (;;) {
    const size_t slash = level.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
      shown.push_back(level);  // the root ("C:")
      break;
    }
    OvString localized;
    if (GetLocalizedFolderName(level.c_str(), localized)) {
      shown.push_back(static_cast<const wchar_t*>(localized));
      any = true;
    } else {
      shown.push_back(level.substr(slash + 1));
    }
    level.erase(slash);
    level = Trimmed(level);
    if (level.empty()) break;
  }
  if (!any) return false;
  std::wstring result;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) result += *it + L"\\";
  text = result.c_str();
  return true;
}
