#pragma once
// The resource loader of kernel32 over resources that are C++ data. Each
// library or program registers its resource table at static initialisation
// (RegisterResource / ResourceRegistrar) under its own module handle (the
// HMODULE of platform/win32/process: the address its image is mapped at);
// FindResourceW, LoadResource and friends look them up per module as
// Windows looks into a module's resource section.
//
// The bytes are the Windows binary layouts (UTF-16LE text, WORD ordinals),
// so a dialog or menu template reads exactly as it would from a .res file;
// ResourceBuilders.h makes them from readable C++ data.

#include <cstddef>
#include <cwctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif

// Resource types (the predefined ordinals).
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEW(17)
#define RT_PLUGPLAY MAKEINTRESOURCEW(19)
#define RT_VXD MAKEINTRESOURCEW(20)
#define RT_ANICURSOR MAKEINTRESOURCEW(21)
#define RT_ANIICON MAKEINTRESOURCEW(22)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
// MFC's dialog initialisation data (combo box and list box strings).
#define RT_DLGINIT MAKEINTRESOURCEW(240)
#define RT_TOOLBAR MAKEINTRESOURCEW(241)


typedef BOOL (*ENUMRESTYPEPROCW)(HMODULE module, LPWSTR type, LONG_PTR param);
typedef BOOL (*ENUMRESNAMEPROCW)(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param);
typedef BOOL (*ENUMRESLANGPROCW)(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param);

// A null module is the program's own. Names and types are ordinals
// (MAKEINTRESOURCE) or strings, compared without regard to case; a string
// "#123" is the ordinal 123, as on Windows. FindResourceW prefers the
// neutral language, then the user's (German), then English, then any;
// FindResourceExW takes the language asked for, else its primary language
// with the neutral sublanguage, else the neutral one.
// Errors: ERROR_RESOURCE_DATA_NOT_FOUND (the module has no resources),
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
// ERROR_RESOURCE_LANG_NOT_FOUND, ERROR_INVALID_PARAMETER (null type or name).
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes stay where they are for the life of the
// registration: LoadResource gives their address, LockResource the same
// pointer, FreeResource does nothing (FALSE, as on 32-bit Windows).
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Types and names in the order of a Windows resource directory: strings
// first (upper-cased, as Windows hands them out, sorted), then ordinals by
// value. A callback returning FALSE
// stops the walk and the call fails with ERROR_RESOURCE_ENUM_USER_STOP.
// A module without resources of that kind fails with
// ERROR_RESOURCE_TYPE_NOT_FOUND (ERROR_RESOURCE_DATA_NOT_FOUND for types).
BOOL EnumResourceTypesW(HMODULE module, ENUMRESTYPEPROCW proc, LONG_PTR param);
BOOL EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW proc, LONG_PTR param);
BOOL EnumResourceLanguagesW(HMODULE module, LPCWSTR type, LPCWSTR name, ENUMRESLANGPROCW proc, LONG_PTR param);

namespace sonvera::win32 {

// A type or name: an ordinal or a string, held by value.
struct ResourceKey {
  bool isOrdinal = true;
  WORD ordinal = 0;
  std::wstring text;  // upper-cased
  ResourceKey() = default;
  ResourceKey(LPCWSTR typeOrName);  // NOLINT: MAKEINTRESOURCE values and strings convert
  ResourceKey(int ordinalValue) : ordinal(static_cast<WORD>(ordinalValue)) {}  // NOLINT
  bool operator<(const ResourceKey& other) const;
  bool operator==(const ResourceKey& other) const;
};

// Inline, so that a library that only builds its table (ResourceModule.h)
// needs nothing else of the layer.
inline ResourceKey::ResourceKey(LPCWSTR typeOrName) {
  if (IS_INTRESOURCE(typeOrName)) {
    ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(typeOrName));
    return;
  }
  // "#123" names the ordinal 123.
  if (typeOrName[0] == L'#' && typeOrName[1]) {
    unsigned long value = 0;
    bool digits = true;
    for (const wchar_t* p = typeOrName + 1; *p; ++p) {
      if (*p < L'0' || *p > L'9') {
        digits = false;
        break;
      }
      value = value * 10 + static_cast<unsigned long>(*p - L'0');
      if (value > 0xFFFF) digits = false;
    }
    if (digits) {
      ordinal = static_cast<WORD>(value);
      return;
    }
  }
  isOrdinal = false;
  for (const wchar_t* p = typeOrName; *p; ++p) text.push_back(static_cast<wchar_t>(std::towupper(*p)));
}

inline bool ResourceKey::operator<(const ResourceKey& other) const {
  if (isOrdinal != other.isOrdinal) return !isOrdinal;  // strings before ordinals
  return isOrdinal ? ordinal < other.ordinal : text < other.text;
}

inline bool ResourceKey::operator==(const ResourceKey& other) const {
  return isOrdinal == other.isOrdinal && (isOrdinal ? ordinal == other.ordinal : text == other.text);
}

// Adds (or replaces) one resource of `module` (null: the program). The
// bytes are copied. RT_STRING blocks also fill the string table that
// LoadStringW reads, and strings registered with RegisterStringTable show
// up as RT_STRING blocks: the two are one table.
void RegisterResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, WORD language,
                      const void* data, size_t size);

// When `data` points into the bytes of a resource (as LoadResource handed
// them out), the count of bytes from there to its end: for readers of
// templates that are given only the address (LoadMenuIndirectW). False for
// any other address.
bool ResourceBytesFrom(const void* data, size_t& bytes);
inline void RegisterResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, WORD language,
                             const std::vector<BYTE>& data) {
  RegisterResource(module, type, name, language, data.data(), data.size());
}
// Removes every resource of a module (when its library is unloaded).
// Handles found before stay readable until the process ends.
void UnregisterResources(HMODULE module);

// The module whose image holds `address` (a function or a static object of
// that module); the program's module for statically linked code.
HMODULE ModuleOfAddress(const void* address);

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  WORD language;
  std::vector<BYTE> data;
};

// For a module's resource script:
//   static sonvera::win32::ResourceRegistrar resources(&resources, {
//     {RT_DIALOG, IDD_ABOUT, 0, AboutDialog()}, ...});
// registers the entries under the module that holds the registrar.
struct ResourceRegistrar {
  ResourceRegistrar(const void* self, std::initializer_list<ResourceEntry> entries);
};

}  // namespace sonvera::win32
