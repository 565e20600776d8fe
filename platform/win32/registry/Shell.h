#pragma once
// The registry helpers of shlwapi (SHGetValueW and friends) over the
// registry of Registry.h. String byte counts follow Registry.h:
// sizeof(WCHAR) per character, as the data is held in memory.

#include "platform/win32/registry/Registry.h"

#define SRRF_RT_REG_NONE 0x00000001u
#define SRRF_RT_REG_SZ 0x00000002u
#define SRRF_RT_REG_EXPAND_SZ 0x00000004u
#define SRRF_RT_REG_BINARY 0x00000008u
#define SRRF_RT_REG_DWORD 0x00000010u
#define SRRF_RT_REG_MULTI_SZ 0x00000020u
#define SRRF_RT_REG_QWORD 0x00000040u
#define SRRF_RT_DWORD (SRRF_RT_REG_BINARY | SRRF_RT_REG_DWORD)
#define SRRF_RT_QWORD (SRRF_RT_REG_BINARY | SRRF_RT_REG_QWORD)
#define SRRF_RT_ANY 0x0000FFFFu
#define SRRF_RM_ANY 0x00000000u
#define SRRF_NOEXPAND 0x10000000u
#define SRRF_ZEROONFAILURE 0x20000000u
#define SRRF_NOVIRT 0x40000000u

// Reads a value of hkey\subKey; REG_EXPAND_SZ comes back expanded as REG_SZ.
LSTATUS SHGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, LPDWORD type, LPVOID data, LPDWORD dataBytes);
// Creates hkey\subKey when missing and sets the value.
LSTATUS SHSetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD type, LPCVOID data, DWORD dataBytes);
LSTATUS SHRegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, LPVOID data,
                       LPDWORD dataBytes);
LSTATUS SHDeleteValueW(HKEY key, LPCWSTR subKey, LPCWSTR value);
// Deletes subKey with all its subkeys.
LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes subKey only when it has neither subkeys nor values.
LSTATUS SHDeleteEmptyKeyW(HKEY key, LPCWSTR subKey);
