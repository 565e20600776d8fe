#pragma once
// String resources. The program's string tables are C++ data (resources/)
// registered per module at start-up; LoadStringW looks them up by module
// and id as the resource loader does on Windows.

#include <initializer_list>
#include <utility>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

struct StringResource {
  UINT id;
  const wchar_t* text;
};

// Adds (or replaces) strings of a module's string table (they also appear
// as RT_STRING blocks of 16 for FindResourceW, Windows layout). A null module
// stands for the program itself. The texts must outlive the process
// (string literals); they are not copied.
void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count);
inline void RegisterStringTable(HMODULE module, std::initializer_list<StringResource> entries) {
  RegisterStringTable(module, entries.begin(), entries.size());
}
// A program part's default texts: registers each entry whose id the
// module's table does not answer yet (a language library or an earlier
// registration keeps its own text).
void RegisterMissingStrings(HMODULE module, const StringResource* entries, size_t count);
// Removes every string of a module (when its library is unloaded).
void UnregisterStringTable(HMODULE module);

}  // namespace sonvera::win32

// Copies string `id` of `instance` (null: the program) into `buffer` of
// `bufferMax` characters, truncating, and returns the count of characters
// copied without the terminator; 0 with ERROR_RESOURCE_NAME_NOT_FOUND when
// the string does not exist. With `bufferMax` 0 the buffer receives a
// read-only pointer to the text itself and the result is its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
