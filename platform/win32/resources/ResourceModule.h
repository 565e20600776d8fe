#pragma once
// Resources that travel with a shared library (the language library, other
// resource-only libraries). Such a library does not register anything: it
// exports its table under one C name, and the loader reads that table the
// first time anyone asks FindResourceW (or LoadStringW, Enum…) about the
// library's module, as Windows reads a DLL's resource section. This works
// for libraries loaded as data files too (LOAD_LIBRARY_AS_DATAFILE), and
// whether or not the library links the layer itself.
//
// In the library (one source file):
//   static std::vector<sonvera::win32::ResourceEntry> Resources() { return {...}; }
//   SONVERA_EXPORT_RESOURCE_TABLE(Resources)

#include <vector>

#include "platform/win32/resources/Resources.h"

extern "C" {
struct SonveraResourceItem {
  LPCWSTR type;  // MAKEINTRESOURCEW ordinal or string
  LPCWSTR name;
  WORD language;
  const void* data;
  DWORD size;
};
struct SonveraResourceTable {
  DWORD count;
  const SonveraResourceItem* items;
};
typedef const SonveraResourceTable* (*SonveraResourceTableProc)();
}

#define SONVERA_RESOURCE_TABLE_SYMBOL "sonvera_resource_table"

namespace sonvera::win32::detail {
inline LPCWSTR KeyArgument(const ResourceKey& key) {
  return key.isOrdinal ? MAKEINTRESOURCEW(key.ordinal) : key.text.c_str();
}
inline std::vector<SonveraResourceItem> TableItems(const std::vector<ResourceEntry>& entries) {
  std::vector<SonveraResourceItem> items;
  for (const ResourceEntry& e : entries)
    items.push_back(SonveraResourceItem{KeyArgument(e.type), KeyArgument(e.name), e.language, e.data.data(),
                                        static_cast<DWORD>(e.data.size())});
  return items;
}
}  // namespace sonvera::win32::detail

#define SONVERA_EXPORT_RESOURCE_TABLE(entriesFunction)                                                     \
  extern "C" __attribute__((visibility("default"))) const SonveraResourceTable* sonvera_resource_table() { \
    static const std::vector<::sonvera::win32::ResourceEntry> entries = entriesFunction();                 \
    static const std::vector<SonveraResourceItem> items = ::sonvera::win32::detail::TableItems(entries);   \
    static const SonveraResourceTable table{static_cast<DWORD>(items.size()), items.data()};               \
    return &table;                                                                                          \
  }
