#pragma once
// The registry functions of advapi32 over a file-backed registry of our own.
//
// Hives, one text file each (see README.md for the format):
//   HKEY_CURRENT_USER    HostConfigDir()/user.reg
//   HKEY_LOCAL_MACHINE   HostAllUsersDir()/machine.reg
//   HKEY_CLASSES_ROOT    HostAllUsersDir()/classes.reg, also seen as HKLM\Software\Classes
//   HKEY_CURRENT_CONFIG  HostAllUsersDir()/config.reg
//   HKEY_USERS           one subkey, the current user's SID (RegistryUserSid()), which is HKCU
//
// Every change is written through at once: under an exclusive flock on
// "<hive>.lock" the hive is re-read when another process changed it, changed,
// written to "<hive>.tmp", fsync'ed and renamed over the hive. Readers re-read
// a hive whose file changed (inode, size, mtime), so a value set by one
// process is seen by any other process afterwards.
//
// Byte counts of string data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are bytes
// of the data as this program holds it in memory: sizeof(WCHAR) per
// character, one WCHAR per code point (a character outside the BMP is one
// WCHAR, not a surrogate pair), terminators included. So a buffer declared
// "WCHAR buf[N]" is announced as sizeof(buf), and a size returned by a query
// gives the buffer as "size / sizeof(WCHAR)" WCHARs. This holds for every
// count that crosses these functions and those of Shell.h, in both
// directions: RegQueryValueExW, RegGetValueW, RegEnumValueW, the largest
// data of RegQueryInfoKeyW, RegSetValueExW, RegSetKeyValueW. A count that is
// not a multiple of sizeof(WCHAR) is cut down to whole WCHARs; writes stop
// at the end of the string (REG_SZ: its terminator, REG_MULTI_SZ: its empty
// last string) even when the count announces more. A buffer too small gets
// ERROR_MORE_DATA with the size needed and is not written. The hive file
// keeps string data as the UTF-16LE units Windows stores. Other types are
// counted in their own bytes; names (keys and values) in WCHARs.
//
// 64-bit view by default; KEY_WOW64_32KEY sees HKLM\Software\<x> as
// HKLM\Software\Wow6432Node\<x>, as a 64-bit Windows shows it a 32-bit program.

#include <string>

#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

typedef LONG LSTATUS;

#define SONVERA_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT SONVERA_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER SONVERA_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE SONVERA_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS SONVERA_PREDEFINED_HKEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA SONVERA_PREDEFINED_HKEY(0x80000004u)
#define HKEY_CURRENT_CONFIG SONVERA_PREDEFINED_HKEY(0x80000005u)
#define HKEY_DYN_DATA SONVERA_PREDEFINED_HKEY(0x80000006u)


#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_WOW64_RES 0x0300u
#define KEY_READ ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                                \
  ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | \
    KEY_NOTIFY | KEY_CREATE_LINK) &                                                                   \
   ~SYNCHRONIZE)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_FULL_RESOURCE_DESCRIPTOR 9u
#define REG_RESOURCE_REQUIREMENTS_LIST 10u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

#define REG_OPTION_RESERVED 0x00000000u
#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_OPTION_CREATE_LINK 0x00000002u
#define REG_OPTION_BACKUP_RESTORE 0x00000004u
#define REG_OPTION_OPEN_LINK 0x00000008u

#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

// RegGetValueW flags.
#define RRF_RT_REG_NONE 0x00000001u
#define RRF_RT_REG_SZ 0x00000002u
#define RRF_RT_REG_EXPAND_SZ 0x00000004u
#define RRF_RT_REG_BINARY 0x00000008u
#define RRF_RT_REG_DWORD 0x00000010u
#define RRF_RT_REG_MULTI_SZ 0x00000020u
#define RRF_RT_REG_QWORD 0x00000040u
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFFu
#define RRF_SUBKEY_WOW6464KEY 0x00010000u
#define RRF_SUBKEY_WOW6432KEY 0x00020000u
#define RRF_NOEXPAND 0x10000000u
#define RRF_ZEROONFAILURE 0x20000000u

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM desired, const SECURITY_ATTRIBUTES* security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegFlushKey(HKEY key);

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataBytes);
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type,
                     PVOID data, LPDWORD dataBytes);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataBytes);
LSTATUS RegSetKeyValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, LPCVOID data,
                        DWORD dataBytes);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWriteTime);
LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameChars, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD dataBytes);
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values,
                         LPDWORD maxValueNameChars, LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes,
                         PFILETIME lastWriteTime);

// Fails with ERROR_ACCESS_DENIED while the key has subkeys, as Windows does.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM desired, DWORD reserved);
// Deletes the subkey with everything below it; with a null subKey, every
// value and subkey of `key` (the key itself stays).
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);

namespace sonvera::win32 {
// The SID text under which the current user's hive appears in HKEY_USERS:
// "S-1-5-21-a-b-c-rid", the three sub-authorities derived from the
// machine id, the RID from the uid (1000 + uid below 1000).
std::wstring RegistryUserSid();
// True for a predefined key that exists here or a key handle that is open
// (for the security functions that take an HKEY, SE_REGISTRY_KEY).
bool IsRegistryKeyHandle(HKEY key);
}  // namespace sonvera::win32
