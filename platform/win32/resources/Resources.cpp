/*
 * Keeps resources in one process-wide registry and answers the kernel32 resource calls from it.
 * Data comes in through RegisterResource, called by registrars during static initialisation or by
 * ProbeModule, which reads a library's version block and exported table at the first lookup for
 * that module. A lookup walks module, type, name and language under the registry's lock and hands
 * out the entry's address as the HRSRC, which LoadResource and SizeofResource check before use.
 * RT_STRING blocks and the string table are kept in step in both directions. Probing has to come
 * before the lock is taken, because it registers resources itself.
 */
#include "platform/win32/resources/Resources.h"

#include <dlfcn.h>

#include <cstdint>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/resources/ResourceModule.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/resources/detail/Registry.h"

namespace sonvera::win32 {

namespace detail {

// The address an empty resource is loaded at.
static BYTE g_emptyResource = 0;

Registry& GetRegistry() {
  static Registry* registry = new Registry;  // used from static initialisation and at exit
  return *registry;
}

HMODULE NormalModule(HMODULE module) {
  if (module) return module;
  static const HMODULE program = GetModuleHandleW(nullptr);
  return program;
}

namespace {

// Low byte first, whatever the host's byte order: 0x1234 is stored as 0x34, 0x12. GetWord reads it
// back the same way.
void PutWord(std::vector<BYTE>& out, WORD w) {
  out.push_back(static_cast<BYTE>(w & 0xFF));
  out.push_back(static_cast<BYTE>(w >> 8));
}

WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

// The caller holds r.lock. A second entry under the same four keys takes over the slot in
// r.modules, but the old one stays in r.all and r.known, so an HRSRC or data pointer given out
// earlier still works.
void PutEntryLocked(Registry& r, HMODULE module, const ResourceKey& type, const ResourceKey& name, WORD language,
                    std::vector<BYTE> data) {
  auto entry = std::make_unique<Entry>();
  entry->module = module;
  entry->type = type;
  entry->name = name;
  entry->language = language;
  entry->data = std::move(data);
  r.modules[module][type][name][language] = entry.get();
  r.known.insert(entry.get());
  // Ownership moves last, since the two lines above still need entry.get().
  r.all.push_back(std::move(entry));
}

// A string block as Windows lays it out: 16 counted UTF-16 strings, ids
// (block - 1) * 16 … (block - 1) * 16 + 15.
void RebuildStringBlockLocked(Registry& r, HMODULE module, WORD block) {
  std::vector<BYTE> bytes;
  bool any = false;
  // Block 7 covers ids 96 to 111. Blocks count from 1, so block 0 must not get here.
  UINT first = static_cast<UINT>(block - 1) * 16u;
  for (UINT i = 0; i < 16; ++i) {
    auto it = r.strings.find({module, first + i});
    const wchar_t* text = it == r.strings.end() ? nullptr : it->second;
    std::u16string utf16;
    if (text) {
      any = true;
      for (const wchar_t* p = text; *p; ++p) {
        auto c = static_cast<char32_t>(*p);
        if (c >= 0x10000) {
          // wchar_t can hold a whole code point here, while the block needs UTF-16. For U+1F600
          // the rest is 0xF600, which gives the pair 0xD83D, 0xDE00.
          c -= 0x10000;
          utf16.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
          utf16.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
          utf16.push_back(static_cast<char16_t>(c));
        }
      }
    }
    // The count is in UTF-16 units, so a surrogate pair counts as two. An id without text still
    // writes a zero count, which keeps the later strings at their right index.
    PutWord(bytes, static_cast<WORD>(utf16.size()));
    for (char16_t c : utf16) PutWord(bytes, static_cast<WORD>(c));
  }
  auto mod = r.modules.find(module);
  // With no string left in the block, its name is removed instead of storing sixteen zero counts.
  // The type may then remain with no names, which Find and the Enum functions treat as absent.
  if (!any) {
    if (mod != r.modules.end()) {
      auto type = mod->second.find(ResourceKey(RT_STRING));
      if (type != mod->second.end()) type->second.erase(ResourceKey(static_cast<int>(block)));
    }
    return;
  }
  PutEntryLocked(r, module, ResourceKey(RT_STRING), ResourceKey(static_cast<int>(block)), 0, std::move(bytes));
}

// The other direction: a registered RT_STRING block fills the string table.
void AbsorbStringBlockLocked(Registry& r, HMODULE module, WORD block, const std::vector<BYTE>& data) {
  // No ids belong to block 0, and block - 1 would wrap to a huge first id.
  if (block == 0) return;
  size_t at = 0;
  UINT first = static_cast<UINT>(block - 1) * 16u;
  for (UINT i = 0; i < 16 && at + 2 <= data.size(); ++i) {
    WORD length = GetWord(&data[at]);
    at += 2;
    // A count that runs past the data ends the reading; strings already taken from the block stay.
    // With length 5, ten more bytes must follow.
    if (at + 2u * length > data.size()) break;
    std::wstring text;
    for (WORD k = 0; k < length; ++k) {
      char32_t c = GetWord(&data[at + 2u * k]);
      // A high surrogate is joined only with a low one inside the same string; an unpaired one is
      // kept as a single character.
      if (c >= 0xD800 && c < 0xDC00 && k + 1 < length) {
        char32_t low = GetWord(&data[at + 2u * (k + 1)]);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++k;
        }
      }
      text.push_back(static_cast<wchar_t>(c));
    }
    at += 2u * length;
    if (length == 0) {
      // A zero count means the id has no string, so an earlier text under that id is dropped too.
      r.strings.erase({module, first + i});
      continue;
    }
    r.ownedStrings.push_back(std::move(text));
    // The table holds a bare pointer, so the text must stay in ownedStrings, unmoved, for as long
    // as the pointer may be read.
    r.strings[{module, first + i}] = r.ownedStrings.back().c_str();
  }
}

}  // namespace detail

using namespace detail;

namespace detail {

// Reads the table a library exports (ResourceModule.h), once per module.
// Called without the registry's lock: the module table's lock comes first.
// The version record of a deliverable (VersionInfo.h) is its RT_VERSION
// resource 1 (VS_VERSION_INFO), in the block layout VerQueryValueW reads.
void ProbeVersion(HMODULE module) {
  // The module's own file, as the loader opened it: no path to map or look up.
  std::string hostPath;
  std::vector<BYTE> block;
  if (!ModuleHostInfo(module, &hostPath, nullptr) || !ReadHostFileVersionBlock(hostPath, &block)) return;
  RegisterResource(module, ResourceKey(RT_VERSION), ResourceKey(1), 0x0407, block.data(), block.size());
}

void ProbeModule(HMODULE module) {
  Registry& r = GetRegistry();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    // The module is marked before anything is read, so a later call returns here at once. The
    // guard ends with this block because RegisterResource locks the same non-recursive mutex.
    if (!r.probed.insert(module).second) return;
  }
  // Probing is a side effect of a lookup, so each way out below puts the caller's last error back.
  DWORD error = GetLastError();
  ProbeVersion(module);
  // For the program itself only the version block is read here; its other resources come from
  // direct registration.
  if (module == NormalModule(nullptr)) {
    SetLastError(error);
    return;
  }
  void* loader = nullptr;
  if (!ModuleHostInfo(module, nullptr, &loader) || !loader) {
    SetLastError(error);
    return;
  }
  auto proc = reinterpret_cast<SonveraResourceTableProc>(dlsym(loader, SONVERA_RESOURCE_TABLE_SYMBOL));
  // Only the library's own table, not one of a library it links against.
  if (!proc || ModuleOfAddress(reinterpret_cast<const void*>(proc)) != module) {
    SetLastError(error);
    return;
  }
  const SonveraResourceTable* table = proc();
  for (DWORD i = 0; table && i < table->count; ++i) {
    const SonveraResourceItem& item = table->items[i];
    RegisterResource(module, ResourceKey(item.type), ResourceKey(item.name), item.language, item.data, item.size);
  }
  SetLastError(error);
}

}  // namespace detail

void RegisterResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, WORD language,
                      const void* data, size_t size) {
  module = NormalModule(module);
  std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // This must run before the bytes are moved into the entry. The string table has no language in
  // its key, so a later block replaces the text of an earlier one whatever its language.
  if (type == ResourceKey(RT_STRING) && name.isOrdinal) AbsorbStringBlockLocked(r, module, name.ordinal, bytes);
  PutEntryLocked(r, module, type, name, language, std::move(bytes));
}

bool ResourceBytesFrom(const void* data, size_t& bytes) {
  const auto p = reinterpret_cast<uintptr_t>(data);
  if (data == &g_emptyResource) {
    bytes = 0;
    return true;
  }
  // The scan goes over r.all, so bytes of replaced or unregistered entries are found too. For an
  // entry of 100 bytes, an address 40 bytes in gives 60; the address just past the end does not
  // belong to it.
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Entries keep their bytes for the life of the process, so an address
  // handed out once stays inside its entry.
  for (const auto& e : r.all) {
    const auto begin = reinterpret_cast<uintptr_t>(e->data.data());
    if (!e->data.empty() && p >= begin && p - begin < e->data.size()) {
      bytes = e->data.size() - static_cast<size_t>(p - begin);
      return true;
    }
  }
  return false;
}

void UnregisterResources(HMODULE module) {
  module = NormalModule(module);
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.modules.erase(module);
  // Without this, a library loaded later under the same handle would count as already probed and
  // its table would not be read.
  r.probed.erase(module);
  // The map is ordered by module, then id, so the module's strings lie together, starting at the
  // first id from 0 up.
  for (auto it = r.strings.lower_bound({module, 0}); it != r.strings.end() && it->first.first == module;)
    it = r.strings.erase(it);
}

namespace {
// What the resources layer read from a library goes with the library.
const bool g_unloadListenerInstalled = (SetModuleUnloadListener(&UnregisterResources), true);
}  // namespace

HMODULE ModuleOfAddress(const void* address) {
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT makes this a pure lookup: the module is not kept loaded by it, and nobody
  // has to free the handle.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return NormalModule(nullptr);
  return module;
}

ResourceRegistrar::ResourceRegistrar(const void* self, std::initializer_list<ResourceEntry> entries) {
  HMODULE module = ModuleOfAddress(self);
  for (const ResourceEntry& e : entries) RegisterResource(module, e.type, e.name, e.language, e.data);
}

}  // namespace sonvera::win32

using namespace sonvera::win32;
using namespace sonvera::win32::detail;

namespace {

// The sequence in `order` decides, not the order of the map: the first listed language that is
// present wins.
Entry* PickLanguage(const std::map<WORD, Entry*>& languages, const WORD* order, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto it = languages.find(order[i]);
    if (it != languages.end()) return it->second;
  }
  return nullptr;
}

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, bool anyLanguage, WORD language) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  module = NormalModule(module);
  // Must stay ahead of the lock below, which ProbeModule and RegisterResource take themselves.
  ProbeModule(module);
  ResourceKey typeKey(type), nameKey(name);
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto mod = r.modules.find(module);
  if (mod == r.modules.end() || mod->second.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  auto t = mod->second.find(typeKey);
  if (t == mod->second.end() || t->second.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  auto n = t->second.find(nameKey);
  if (n == t->second.end() || n->second.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  Entry* found = nullptr;
  if (anyLanguage) {
    // Neutral first, then the user's language (German), then English, then whatever there is.
    static const WORD order[] = {0x0000, 0x0400, 0x0800, 0x0407, 0x0007, 0x0409, 0x0009};
    found = PickLanguage(n->second, order, sizeof(order) / sizeof(order[0]));
    // Takes the lowest language id. The map cannot be empty here, as that was refused above.
    if (!found) found = n->second.begin()->second;
  } else {
    // Asked for 0x0C07, this tries 0x0C07, then 0x0007, then 0. Another sublanguage such as 0x0407
    // is not tried and ends in ERROR_RESOURCE_LANG_NOT_FOUND.
    const WORD order[] = {language, static_cast<WORD>(PRIMARYLANGID(language)), 0x0000};
    found = PickLanguage(n->second, order, 3);
  }
  if (!found) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(found);
}

// A handle this registry gave out (never freed, so the check is a lookup).
Entry* EntryOf(HRSRC resource) {
  if (!resource) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto* e = reinterpret_cast<Entry*>(resource);
  // Only the pointer's value is compared, so an unknown handle is turned down before anything is
  // read through it.
  return r.known.count(e) ? e : nullptr;
}

// A string key is copied into `storage`, which must outlive the use of the pointer. The callback
// gets a writable copy and cannot change the caller's key; an ordinal leaves `storage` untouched.
LPWSTR KeyPointer(const ResourceKey& key, std::wstring& storage) {
  if (key.isOrdinal) return MAKEINTRESOURCEW(key.ordinal);
  storage = key.text;
  return storage.data();
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return Find(module, type, name, true, 0); }

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return Find(module, type, name, language == 0, language);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  (void)module;  // the handle knows its module, as Windows' does
  Entry* e = EntryOf(resource);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // An empty resource still has an address.
  return e->data.empty() ? static_cast<HGLOBAL>(&sonvera::win32::detail::g_emptyResource) : static_cast<HGLOBAL>(e->data.data());
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  (void)module;
  Entry* e = EntryOf(resource);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(e->data.size());
}

BOOL FreeResource(HGLOBAL data) {
  (void)data;
  return FALSE;
}

BOOL EnumResourceTypesW(HMODULE module, ENUMRESTYPEPROCW proc, LONG_PTR param) {
  if (!proc) return FailWith(ERROR_INVALID_PARAMETER);
  module = NormalModule(module);
  ProbeModule(module);
  // The keys are copied under the lock and the callbacks run after it is released, so a callback
  // may call FindResourceW or register resources without a deadlock. What it adds does not show up
  // in this walk.
  std::vector<ResourceKey> types;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto mod = r.modules.find(module);
    if (mod != r.modules.end())
      for (auto& [type, names] : mod->second)
        if (!names.empty()) types.push_back(type);
  }
  if (types.empty()) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND);
  for (const ResourceKey& type : types) {
    std::wstring storage;
    if (!proc(module, KeyPointer(type, storage), param)) return FailWith(ERROR_RESOURCE_ENUM_USER_STOP);
  }
  return TRUE;
}

BOOL EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW proc, LONG_PTR param) {
  if (!proc || !type) return FailWith(ERROR_INVALID_PARAMETER);
  module = NormalModule(module);
  ProbeModule(module);
  ResourceKey typeKey(type);
  std::vector<ResourceKey> names;
  bool moduleHasAny = false;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto mod = r.modules.find(module);
    if (mod != r.modules.end()) {
      // Remembered to tell a module with no resources at all from one that only lacks this type.
      moduleHasAny = !mod->second.empty();
      auto t = mod->second.find(typeKey);
      if (t != mod->second.end())
        for (auto& [name, languages] : t->second)
          if (!languages.empty()) names.push_back(name);
    }
  }
  if (names.empty()) return FailWith(moduleHasAny ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
  for (const ResourceKey& name : names) {
    std::wstring storage;
    if (!proc(module, type, KeyPointer(name, storage), param)) return FailWith(ERROR_RESOURCE_ENUM_USER_STOP);
  }
  return TRUE;
}

BOOL EnumResourceLanguagesW(HMODULE module, LPCWSTR type, LPCWSTR name, ENUMRESLANGPROCW proc, LONG_PTR param) {
  if (!proc || !type || !name) return FailWith(ERROR_INVALID_PARAMETER);
  module = NormalModule(module);
  ProbeModule(module);
  ResourceKey typeKey(type), nameKey(name);
  std::vector<WORD> languages;
  // The error moves on with each level that is found, so it names the first level that is missing.
  DWORD error = ERROR_RESOURCE_DATA_NOT_FOUND;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto mod = r.modules.find(module);
    if (mod != r.modules.end()) {
      error = ERROR_RESOURCE_TYPE_NOT_FOUND;
      auto t = mod->second.find(typeKey);
      if (t != mod->second.end()) {
        error = ERROR_RESOURCE_NAME_NOT_FOUND;
        auto n = t->second.find(nameKey);
        if (n != t->second.end())
          for (auto& [language, entry] : n->second) languages.push_back(language);
      }
    }
  }
  if (languages.empty()) return FailWith(error);
  for (WORD language : languages)
    if (!proc(module, type, name, language, param)) return FailWith(ERROR_RESOURCE_ENUM_USER_STOP);
  return TRUE;
}
