/*
 * Implements the shell's registry helpers as thin layers over the Reg functions. No state is kept
 * between calls, and each result is the LSTATUS of an inner call or of an early check. Setting or
 * deleting a value works directly on the caller's key when subKey is null or empty; otherwise a
 * handle of its own is opened for the one operation and closed again, so the caller's key is never
 * closed here.
 */
#include "platform/win32/registry/Shell.h"

#include "platform/win32/registry/detail/RegistryInternal.h"

using sonvera::win32::registry::GetValueCommon;

LSTATUS SHGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, LPDWORD type, LPVOID data, LPDWORD dataBytes) {
  if (data && !dataBytes) return ERROR_INVALID_PARAMETER;
  return GetValueCommon(key, subKey, value, RRF_RT_ANY, type, data, dataBytes, false);
}

LSTATUS SHSetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD type, LPCVOID data, DWORD dataBytes) {
  HKEY target = key;
  HKEY opened = nullptr;
  if (subKey && *subKey) {
    LSTATUS err = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened,
                                  nullptr);
    if (err != ERROR_SUCCESS) return err;
    target = opened;
  }
  LSTATUS err = RegSetValueExW(target, value, 0, type, static_cast<const BYTE*>(data), dataBytes);
  if (opened) RegCloseKey(opened);
  return err;
}

LSTATUS SHRegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, LPVOID data,
                       LPDWORD dataBytes) {
  // Flags that name no type, such as 0 or SRRF_NOEXPAND alone, are taken to accept any type
  // instead of none.
  if ((flags & SRRF_RT_ANY) == 0) flags |= SRRF_RT_ANY;
  return RegGetValueW(key, subKey, value, flags & ~SRRF_NOVIRT, type, data, dataBytes);
}

LSTATUS SHDeleteValueW(HKEY key, LPCWSTR subKey, LPCWSTR value) {
  HKEY target = key;
  HKEY opened = nullptr;
  if (subKey && *subKey) {
    LSTATUS err = RegOpenKeyExW(key, subKey, 0, KEY_SET_VALUE, &opened);
    if (err != ERROR_SUCCESS) return err;
    target = opened;
  }
  LSTATUS err = RegDeleteValueW(target, value);
  if (opened) RegCloseKey(opened);
  return err;
}

LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return RegDeleteTreeW(key, subKey);
}

LSTATUS SHDeleteEmptyKeyW(HKEY key, LPCWSTR subKey) {
  HKEY opened = nullptr;
  LSTATUS err = RegOpenKeyExW(key, subKey, 0, KEY_READ, &opened);
  if (err != ERROR_SUCCESS) return err;
  DWORD subKeys = 0, values = 0;
  err = RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
  // Closed before the checks below, so neither early return leaves the handle open.
  RegCloseKey(opened);
  if (err != ERROR_SUCCESS) return err;
  if (subKeys || values) return ERROR_KEY_HAS_CHILDREN;
  return RegDeleteKeyW(key, subKey);
}
