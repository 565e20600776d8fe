#pragma once
// The in-memory tree of one hive and its text form.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::registry {

struct RegValue {
  std::wstring name;        // as given (case kept); empty is the default value
  DWORD type = 0;
  std::vector<BYTE> data;   // the bytes Windows would store: strings as UTF-16LE
};

struct RegKey {
  std::wstring name;  // as created (case kept)
  ULONGLONG lastWrite = 0;  // FILETIME ticks
  // Subkeys by folded name: enumeration runs in case-insensitive name order.
  std::map<std::wstring, std::unique_ptr<RegKey>> subkeys;
  // Values in the order they were first set, as Windows enumerates them.
  std::vector<RegValue> values;

  RegKey* FindSubkey(const std::wstring& name) const;
  RegValue* FindValue(const std::wstring& name);
  const RegValue* FindValue(const std::wstring& name) const;
};

// The folded form used to compare names without regard to case.
std::wstring FoldName(const std::wstring& name);

// The file text of a hive: a version header, then one section per key.
std::string SerializeHive(const RegKey& root);
// Parses a hive's file text; false (and `error` set) for anything that is
// not a complete hive of a version this code reads.
bool ParseHive(const std::string& text, RegKey& root, std::string* error = nullptr);

// The current time as FILETIME ticks.
ULONGLONG FileTimeNow();

}  // namespace sonvera::win32::registry
