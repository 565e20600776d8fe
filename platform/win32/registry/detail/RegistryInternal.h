#pragma once
// Shared between the registry functions and the shell's registry helpers.

#include "platform/win32/base/Types.h"

namespace sonvera::win32::registry {

// RegGetValueW without its public checks of the caller; `terminate` adds
// the terminator RegGetValueW guarantees for string data (SHGetValueW
// hands strings out as stored).
LONG GetValueCommon(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                    LPDWORD dataBytes, bool terminate);

}  // namespace sonvera::win32::registry
