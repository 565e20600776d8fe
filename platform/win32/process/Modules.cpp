/*
 * Implements Windows module handles over the ELF dynamic loader. One table, keyed by image base,
 * holds both files opened with dlopen and built-in modules that are only lists of exports; the key
 * is also the HMODULE value. Loading, lookup by name and lookup by address all end in that table,
 * and objects the loader mapped by itself are entered when first asked for. Callers fetch the
 * table first, which registers the built-ins, and then hold its recursive lock while they use an
 * entry. Pinned entries are never unloaded.
 */
#include "platform/win32/process/Modules.h"

#include <atomic>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/detail/Ansi.h"
#include "platform/win32/process/detail/LibrarySearch.h"

namespace sonvera::win32 {

using namespace detail;

namespace {
// Atomic because FreeLibrary reads it after giving up the table lock.
std::atomic<sonvera::win32::ModuleUnloadListener> g_unloadListener{nullptr};
}  // namespace

namespace {

typedef BOOL (*DllMainProc)(HINSTANCE, DWORD, LPVOID);

// Either a loader module, with loader and hostPath set, or a built-in one, with builtinName and
// exports set. A non-empty builtinName is the test that tells them apart.
struct Module {
  void* loader = nullptr;  // dlopen handle; null for built-in modules
  std::string hostPath;
  // Means nothing for pinned modules: FreeLibrary returns before it looks at the count.
  long references = 0;     // LoadLibrary/GetModuleHandleEx references
  bool pinned = false;     // the program, modules loaded by others, pinned ones
  bool attached = false;   // DllMain got DLL_PROCESS_ATTACH
  DllMainProc dllMain = nullptr;
  // Built-in modules.
  std::wstring builtinName;
  std::vector<BuiltinExport> exports;
};

// Lock order: the table lock is held while calling dlopen/dlclose and
// DllMain. A DllMain that loads another library re-enters: the lock is
// recursive for that reason.
struct ModuleTable {
  std::recursive_mutex lock;
  std::map<uintptr_t, Module> byBase;
};

}  // namespace
}  // namespace sonvera::win32

// The system modules the layer provides (kernel32, shell32, ...) are
// registered by platform/win32/builtins, which the program links whole; a
// test program that links only this area has none of them.
extern "C" __attribute__((weak)) void sonvera_register_layer_modules();

namespace sonvera::win32 {
namespace {

// Call this before taking the table lock. Another thread's first call waits in call_once until
// registration is finished, so it does not see a half-filled table.
ModuleTable& Modules() {
  static ModuleTable* table = new ModuleTable;  // lives until exit
  static std::once_flag builtins;
  static thread_local bool registering = false;
  // RegisterBuiltinModule comes back here while the layer's modules are
  // being registered; that nested call must not wait for itself.
  if (!registering && sonvera_register_layer_modules) {
    std::call_once(builtins, [] {
      registering = true;
      sonvera_register_layer_modules();
      registering = false;
    });
  }
  return *table;
}

// Built-in modules get their handle from a block of their own, so the value
// is unique and never the address of a mapped file.
struct BuiltinTag {
  long unused;
};

// The address an object's image starts at: its lowest loaded segment.
struct BaseSearch {
  const void* address = nullptr;  // find the object holding this address
  bool wantMain = false;
  uintptr_t base = 0;
  std::string name;
};

// Callback of dl_iterate_phdr, run once per mapped object. It works out the object's base and
// checks whether one of its segments holds the wanted address; returning 1 ends the walk.
int FindObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<BaseSearch*>(data);
  uintptr_t lowest = UINTPTR_MAX;
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    // Subtracting the file offset gives the address where file offset 0 would lie. With load
    // address L, a segment at vaddr 0x1000 and offset 0x1000 gives L, and one at vaddr 0x3df0 and
    // offset 0x2df0 gives L + 0x1000; the lowest, L, is the base.
    if (start - ph.p_offset < lowest) lowest = start - ph.p_offset;
    auto a = reinterpret_cast<uintptr_t>(search->address);
    if (search->address && a >= start && a < start + ph.p_memsz) holds = true;
  }
  // The walk visits the main program first, so wantMain accepts the first object it is shown.
  if (search->wantMain || holds) {
    search->base = lowest;
    search->name = info->dlpi_name ? info->dlpi_name : "";
    return 1;
  }
  return 0;
}

uintptr_t MainProgramBase() {
  static const uintptr_t base = [] {
    BaseSearch search;
    search.wantMain = true;
    dl_iterate_phdr(FindObject, &search);
    return search.base;
  }();
  return base;
}

// The base and file of the object holding an address; false when none.
bool ObjectOfAddress(const void* address, uintptr_t& base, std::string& path) {
  BaseSearch search;
  search.address = address;
  dl_iterate_phdr(FindObject, &search);
  // Base 0 doubles as "not found"; the callback leaves it untouched when no object matches.
  if (search.base == 0) return false;
  base = search.base;
  // The loader reports the main program with an empty name, so its path has to come from
  // elsewhere.
  path = search.name.empty() || search.base == MainProgramBase() ? HostProgramPath() : search.name;
  return true;
}

// The entry of the program's module, made on first use.
Module& MainModule(ModuleTable& t) {
  uintptr_t base = MainProgramBase();
  auto it = t.byBase.find(base);
  if (it != t.byBase.end()) return it->second;
  Module m;
  // A null name gives the handle of the program itself. Symbol lookups through it also search the
  // libraries loaded with the program, which is why OwnSymbol checks the owner.
  m.loader = dlopen(nullptr, RTLD_NOW);
  m.hostPath = HostProgramPath();
  m.pinned = true;
  return t.byBase.emplace(base, std::move(m)).first->second;
}

// Hold the table lock while using the result. The pointer survives later insertions, as std::map
// does not move its nodes, but not the erase in FreeLibrary. Null is not taken as the program
// here; callers that want that substitute it themselves.
Module* Find(ModuleTable& t, HMODULE module) {
  if (!module) return nullptr;
  auto base = reinterpret_cast<uintptr_t>(module);
  if (base == MainProgramBase()) return &MainModule(t);
  auto it = t.byBase.find(base);
  return it == t.byBase.end() ? nullptr : &it->second;
}

// An object the dynamic loader has mapped but that this table does not know
// yet (a library the program links against, or one loaded by a library):
// entered as pinned, since its life is not ours to end.
Module* Adopt(ModuleTable& t, uintptr_t base, const std::string& path) {
  if (base == MainProgramBase()) return &MainModule(t);
  auto it = t.byBase.find(base);
  if (it != t.byBase.end()) return &it->second;
  Module m;
  // RTLD_NOLOAD maps nothing new: it yields a handle only if the object is still loaded. The
  // reference it takes is kept with the entry.
  m.loader = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!m.loader) return nullptr;
  m.hostPath = RealPath(path);
  m.pinned = true;
  return &t.byBase.emplace(base, std::move(m)).first->second;
}

uintptr_t BaseOfLoaderHandle(void* loader) {
  link_map* map = nullptr;
  if (dlinfo(loader, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
  uintptr_t base = 0;
  std::string path;
  // l_ld points at the dynamic section inside the mapped image, so the search finds the object by
  // it. The base then comes from the same calculation as elsewhere, which keeps the table keys
  // consistent.
  if (!ObjectOfAddress(map->l_ld, base, path)) return 0;
  return base;
}

// A symbol of the module itself, not of something it links against.
void* OwnSymbol(const Module& m, uintptr_t base, const char* name) {
  dlerror();
  void* symbol = dlsym(m.loader, name);
  if (!symbol) return nullptr;
  uintptr_t owner = 0;
  std::string path;
  // dlsym also searches the module's dependencies, so asking a library for "malloc" could find the
  // C library's. Such a symbol has another base and is turned down.
  if (!ObjectOfAddress(symbol, owner, path) || owner != base) return nullptr;
  return symbol;
}

Module* FindBuiltin(ModuleTable& t, const std::wstring& name, uintptr_t* baseOut) {
  std::wstring wanted = Lower(name);
  // "KERNEL32" is tried as "kernel32" and as "kernel32.dll". Stored names are lower case, so plain
  // comparison is enough.
  std::wstring wantedDll = EndsWithNoCase(wanted, L".dll") ? wanted : wanted + L".dll";
  for (auto& [base, m] : t.byBase) {
    if (m.builtinName.empty()) continue;
    if (m.builtinName == wanted || m.builtinName == wantedDll) {
      if (baseOut) *baseOut = base;
      return &m;
    }
  }
  return nullptr;
}

// A loaded module by name: a full path compares the host files, a bare name
// the file names.
HMODULE FindLoaded(ModuleTable& t, const std::wstring& name) {
  uintptr_t builtinBase = 0;
  // Built-in modules come before files, but only for bare names; a name with a path always means a
  // file.
  if (IsBareName(name) && FindBuiltin(t, name, &builtinBase)) return reinterpret_cast<HMODULE>(builtinBase);
  std::vector<std::wstring> variants;
  std::string wantedHost;
  if (IsBareName(name)) {
    for (const std::wstring& v : LibraryNameVariants(name)) variants.push_back(Lower(v));
  } else if (!ResolveLibrary(name, wantedHost, ERROR_MOD_NOT_FOUND)) {
    return nullptr;
  }
  auto matches = [&](const std::string& hostPath) {
    // wantedHost is set only for a name with a path; a bare name leaves it empty and falls through
    // to the file name variants.
    if (!wantedHost.empty()) return RealPath(hostPath) == wantedHost;
    std::wstring file = Lower(FileNamePart(Utf8ToWide(hostPath)));
    for (const std::wstring& v : variants)
      if (file == v) return true;
    return false;
  };
  // Enters the program first, so that the loop below can also find it by its own name.
  MainModule(t);
  for (auto& [base, m] : t.byBase)
    if (m.builtinName.empty() && matches(m.hostPath)) return reinterpret_cast<HMODULE>(base);
  // Objects the loader has that the table has not seen yet.
  struct Collect {
    std::vector<std::pair<std::string, const void*>> objects;
  } collect;
  // The callback only collects. Matching and adopting call dlopen and start another walk, so they
  // wait until this one is over. The main program has an empty name and is skipped here, being in
  // the table already.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* c = static_cast<Collect*>(data);
        if (info->dlpi_name && *info->dlpi_name && info->dlpi_phnum > 0) {
          for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD) {
              // The start of the first loaded segment is enough for ObjectOfAddress to find the
              // object again.
              c->objects.emplace_back(info->dlpi_name,
                                      reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
              break;
            }
        }
        return 0;
      },
      &collect);
  for (auto& [path, address] : collect.objects) {
    if (!matches(path)) continue;
    uintptr_t base = 0;
    std::string ignored;
    if (!ObjectOfAddress(address, base, ignored)) continue;
    if (Adopt(t, base, path)) return reinterpret_cast<HMODULE>(base);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Chooses the Windows error from the loader's message and the first four bytes of the file. It
// must run directly after the failed dlopen, since dlerror hands out only the latest message and
// clears it.
DWORD ErrorOfFailedLoad(const std::string& hostPath) {
  const char* message = dlerror();
  std::string text = message ? message : "";
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char head[4] = {0, 0, 0, 0};
  ssize_t n = fd >= 0 ? read(fd, head, sizeof head) : 0;
  if (fd >= 0) close(fd);
  // A file that cannot be opened or has fewer than four bytes fails this test too, and so ends as
  // ERROR_BAD_EXE_FORMAT.
  bool elf = n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  if (!elf || text.find("wrong ELF class") != std::string::npos ||
      text.find("invalid ELF header") != std::string::npos ||
      text.find("cannot dynamically load") != std::string::npos ||
      text.find("file too short") != std::string::npos)
    return ERROR_BAD_EXE_FORMAT;
  return ERROR_MOD_NOT_FOUND;  // most often a library it needs is missing
}

}  // namespace

HMODULE RegisterBuiltinModule(const wchar_t* name, const BuiltinExport* exports, size_t count) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  std::wstring lower = Lower(name);
  // "Shell32" is stored as "shell32.dll", while a name that already has a dot, such as
  // "winspool.drv", keeps its extension.
  if (!EndsWithNoCase(lower, L".dll") && lower.find(L'.') == std::wstring::npos) lower += L".dll";
  uintptr_t base = 0;
  Module* m = FindBuiltin(t, lower, &base);
  if (!m) {
    base = reinterpret_cast<uintptr_t>(new BuiltinTag{0});  // lives until exit
    Module fresh;
    fresh.builtinName = lower;
    fresh.pinned = true;
    m = &t.byBase.emplace(base, std::move(fresh)).first->second;
  }
  // Registering a name again adds to the existing entry and keeps its handle. GetProcAddress takes
  // the first match with a non-null proc, so a later duplicate does not replace an earlier one.
  for (size_t i = 0; i < count; ++i) m->exports.push_back(exports[i]);
  return reinterpret_cast<HMODULE>(base);
}

bool ModuleHostInfo(HMODULE module, std::string* hostPath, void** loaderHandle) {
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  // Null stands for the program here. Built-in modules have no loader handle and are refused by
  // the next line.
  Module* m = Find(t, module ? module : reinterpret_cast<HMODULE>(MainProgramBase()));
  if (!m || !m->loader) return FailWith(ERROR_MOD_NOT_FOUND);
  if (hostPath) *hostPath = m->hostPath;
  if (loaderHandle) *loaderHandle = m->loader;
  return true;
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExW(AnsiToWide(fileName).c_str(), nullptr, 0);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  if (!fileName || !*fileName || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::wstring name = fileName;
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  uintptr_t builtinBase = 0;
  // No reference is counted: built-in modules are pinned, and FreeLibrary on them does nothing.
  if (IsBareName(name) && FindBuiltin(t, name, &builtinBase)) return reinterpret_cast<HMODULE>(builtinBase);

  std::string hostPath;
  if (!ResolveLibrary(name, hostPath, ERROR_MOD_NOT_FOUND)) return nullptr;
  if (hostPath == RealPath(HostProgramPath())) {
    // Loading the program's own file gives its module, as on Windows.
    MainModule(t);
    return reinterpret_cast<HMODULE>(MainProgramBase());
  }
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  void* loader = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loader) {
    SetLastError(ErrorOfFailedLoad(hostPath));
    return nullptr;
  }
  uintptr_t base = BaseOfLoaderHandle(loader);
  if (base == 0) {
    dlclose(loader);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // Two paths to the same file give the same base, so they share one entry and one handle.
  auto it = t.byBase.find(base);
  if (it != t.byBase.end()) {
    // Loaded before: the loader counted this dlopen too.
    Module& m = it->second;
    if (m.pinned && m.loader != loader) {
      dlclose(loader);
    } else {
      ++m.references;
    }
    return reinterpret_cast<HMODULE>(base);
  }
  Module m;
  m.loader = loader;
  m.hostPath = hostPath;
  m.references = 1;
  bool asData = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                          LOAD_LIBRARY_AS_IMAGE_RESOURCE | DONT_RESOLVE_DLL_REFERENCES)) != 0;
  // The entry is stored before DllMain runs, so that a DllMain asking about its own module finds
  // it. The reference stays valid even if DllMain loads further libraries into the map.
  Module& stored = t.byBase.emplace(base, std::move(m)).first->second;
  stored.dllMain = reinterpret_cast<DllMainProc>(OwnSymbol(stored, base, "DllMain"));
  // With one of the data flags DllMain is not called and attached stays false, so FreeLibrary
  // sends no detach either.
  if (stored.dllMain && !asData) {
    // A DllMain that answers FALSE undoes the load: the entry goes first, then the loader's
    // reference.
    if (!stored.dllMain(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_ATTACH, nullptr)) {
      t.byBase.erase(base);
      dlclose(loader);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    stored.attached = true;
  }
  return reinterpret_cast<HMODULE>(base);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!procName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Module* m = Find(t, module);
  if (!m) {
    // A null handle and an unknown one get different error codes.
    SetLastError(module ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Exports by ordinal have no counterpart in ELF symbol tables.
  if (IS_INTRESOURCE(procName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!m->builtinName.empty()) {
    for (const BuiltinExport& e : m->exports)
      if (std::strcmp(e.name, procName) == 0 && e.proc) return e.proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // The handle is the image base, so it serves directly as the expected owner of the symbol.
  void* symbol = OwnSymbol(*m, reinterpret_cast<uintptr_t>(module), procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  ModuleTable& t = Modules();
  // A unique_lock, because it has to be released before the listener is called.
  std::unique_lock<std::recursive_mutex> guard(t.lock);
  Module* m = Find(t, module);
  if (!m) return FailWith(ERROR_INVALID_HANDLE);
  if (m->pinned) return TRUE;
  // After two loads the count is 2: the first call lowers it to 1 and gives one dlopen back, the
  // second reaches 0 and goes on to the detach and the final dlclose.
  if (--m->references > 0) {
    // dlopen counted each load; give one back.
    dlclose(m->loader);
    return TRUE;
  }
  // The detach comes while the code is still mapped and the entry still in the table, so DllMain
  // can use its own handle.
  if (m->attached && m->dllMain) m->dllMain(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
  // Copied out because the erase destroys the entry that m points to.
  void* loader = m->loader;
  t.byBase.erase(reinterpret_cast<uintptr_t>(module));
  dlclose(loader);
  guard.unlock();
  // The listener runs after this call's lock is released. It may use the handle only as a value to
  // compare, since the image may already be unmapped.
  if (sonvera::win32::ModuleUnloadListener listener = g_unloadListener.load()) listener(module);
  return TRUE;
}

// Replaces the previous listener; null switches the notification off.
void sonvera::win32::SetModuleUnloadListener(ModuleUnloadListener listener) { g_unloadListener = listener; }

// Counts no reference, so the handle must not be passed to FreeLibrary on the strength of this
// call.
HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (!moduleName) {
    MainModule(t);
    return reinterpret_cast<HMODULE>(MainProgramBase());
  }
  if (!*moduleName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE found = FindLoaded(t, moduleName);
  // A path that does not resolve returns from FindLoaded without setting a code there, so each
  // miss gets the same one here.
  if (!found) SetLastError(ERROR_MOD_NOT_FOUND);
  return found;
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  if (!module) return FailWith(ERROR_INVALID_PARAMETER);
  *module = nullptr;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
    return FailWith(ERROR_INVALID_PARAMETER);
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  HMODULE found = nullptr;
  // With this flag moduleName is not text but an address inside the wanted module. An object the
  // table does not know yet is adopted, and thereby pinned.
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    uintptr_t base = 0;
    std::string path;
    if (!moduleName || !ObjectOfAddress(moduleName, base, path) || !Adopt(t, base, path))
      return FailWith(ERROR_MOD_NOT_FOUND);
    found = reinterpret_cast<HMODULE>(base);
  } else {
    // Takes the table lock a second time, which the recursive mutex allows; a null name gives the
    // program.
    found = GetModuleHandleW(moduleName);
    if (!found) return FALSE;
  }
  Module* m = Find(t, found);
  if (m && !m->pinned && !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
      // From here on FreeLibrary answers TRUE for this module without unloading it.
      m->pinned = true;
    } else {
      // One more reference for FreeLibrary to give back.
      dlopen(m->hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
      ++m->references;
    }
  }
  *module = found;
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::string hostPath;
  {
    ModuleTable& t = Modules();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (!module) {
      hostPath = HostProgramPath();
    } else {
      Module* m = Find(t, module);
      // Built-in modules have no file, so there is no path to report.
      if (!m || !m->builtinName.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      hostPath = m->hostPath;
    }
  }
  if (!fileName && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring path = HostToMappedPath(hostPath);
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, to leave room for the terminator: a path of 10 characters needs a size of at
  // least 11.
  if (path.size() < size) {
    std::memcpy(fileName, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(path.size());
  }
  // Size is at least 1 here, so the subtraction cannot wrap. With size 5, four characters and a
  // terminator are written and 5 is returned, which together with the error code tells the caller
  // that the path was cut.
  std::memcpy(fileName, path.c_str(), (size - 1) * sizeof(WCHAR));
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
  ModuleTable& t = Modules();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  // Only the handle is checked: DllMain is called here just for process attach and detach, so
  // there are no thread calls to switch off.
  if (!Find(t, module)) return FailWith(ERROR_INVALID_HANDLE);
  return TRUE;
}
