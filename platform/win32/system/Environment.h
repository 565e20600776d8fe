#pragma once
// The process environment as a Windows program sees it: one block per
// process, names compared without regard to case, values in wide text.
//
// It starts as the host's environment plus the variables every Windows
// program expects (USERPROFILE, APPDATA, TEMP, SystemRoot, COMPUTERNAME, …),
// each in its mapped Windows form. Changes stay in this block; the host's
// own environment (getenv) is not touched. Child processes receive the
// host form of the block (EnvironmentForChildProcess).

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

typedef WCHAR* LPWCH;

// Length of the value without the terminator; for a short buffer, the size
// needed including it (buffer left as it is); 0 with ERROR_ENVVAR_NOT_FOUND
// for an unknown name, 0 with ERROR_SUCCESS for an empty value.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable. Names must not be empty nor hold '='
// after the first character (ERROR_INVALID_PARAMETER). A new variable keeps
// the spelling of its name; setting an existing one keeps the old spelling.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// "Name=value\0…\0\0", sorted by upper-cased name as Windows keeps it; a
// copy owned by the caller, released with FreeEnvironmentStringsW.
LPWCH GetEnvironmentStringsW();
BOOL FreeEnvironmentStringsW(LPWCH block);
// Replaces each %NAME% by its value in one pass (values are not expanded
// again); unknown names and a lone '%' stay as they are. Returns the size of
// the result in characters including the terminator, also when the buffer
// is too small (then the buffer holds nothing usable); 0 on failure.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// The C runtime's wide environment functions over the same block.
#ifndef SONVERA_ERRNO_T_DEFINED
#define SONVERA_ERRNO_T_DEFINED
typedef int errno_t;
#endif
// The pointer stays valid until the variable is changed or removed.
wchar_t* _wgetenv(const wchar_t* name);
// "NAME=value" sets, "NAME=" removes; 0 on success, -1 on bad input.
int _wputenv(const wchar_t* assignment);
errno_t _wputenv_s(const wchar_t* name, const wchar_t* value);
// *required is the size needed including the terminator (0 when unset);
// ERANGE when the buffer is too small.
errno_t _wgetenv_s(size_t* required, wchar_t* buffer, size_t count, const wchar_t* name);
// A malloc'd copy in *buffer (null when unset), freed with free().
errno_t _wdupenv_s(wchar_t** buffer, size_t* count, const wchar_t* name);

namespace sonvera::win32 {

// "NAME=value" entries (UTF-8) for a child process's environment: the host
// variables as they are now in this block (changed, added and removed ones
// included), and the derived Windows variables only when asked. Entries
// whose name starts with '=' ("=C:") are left out.
std::vector<std::string> EnvironmentForChildProcess(bool includeWindowsVariables = false);

// Forgets the block so that the next call reads the host environment and
// derives the Windows variables afresh (tests of the defaults use it).
void ResetEnvironmentForTesting();

}  // namespace sonvera::win32
