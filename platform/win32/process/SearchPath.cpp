// SearchPathW over the file layer's mapped folders.
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/detail/ProgramSearch.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

bool SameText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  // The size check above keeps b[i] in range here. Letter case is folded one character at a time,
  // so "System32" equals "SYSTEM32".
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool HasFolder(const std::wstring& name) { return name.find_first_of(L"\\/:") != std::wstring::npos; }

bool HasExtension(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  // A dot counts only when no separator follows it: "a.b\c" has no extension, while "a\c.dll" has
  // one.
  return dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (folder.back() == L'\\' || folder.back() == L'/') return folder + name;
  return folder + L"\\" + name;
}

std::wstring Folder(UINT (*get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  UINT n = get(buffer, MAX_PATH);
  // A count of MAX_PATH or more is the size needed, not the length written, so the buffer is not
  // read then. The empty result makes SearchPathW skip this folder.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring ProgramFolder() {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  // GetModuleFileNameW returns the full buffer size when it truncates. Taking zero characters then
  // leaves no backslash to find, and the result is empty instead of a cut-off folder.
  std::wstring path(buffer, n < MAX_PATH ? n : 0);
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring CurrentFolder() {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

bool IsFile(const std::wstring& path) { return sonvera::win32::IsExistingFile(path); }

// A module the layer provides itself (no file behind it).
bool IsBuiltin(const std::wstring& name) {
  HMODULE m = GetModuleHandleW(name.c_str());
  return m && !sonvera::win32::ModuleHostInfo(m, nullptr, nullptr);
}

}  // namespace

DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength, LPWSTR buffer,
                  LPWSTR* filePart) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring name = fileName;
  if (extension && *extension && !HasExtension(name)) name += extension;

  std::wstring found;
  // A name that carries a folder or drive is resolved on its own; neither `path` nor the default
  // folders are consulted.
  if (HasFolder(name)) {
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
    if (n > 0 && n < MAX_PATH && IsFile(full)) found.assign(full, n);
  } else {
    std::vector<std::wstring> folders;
    const std::wstring system = Folder(&GetSystemDirectoryW);
    if (path && *path) {
      std::wstring all = path;
      size_t start = 0;
      // For "C:\a;;D:\b" the ends are 4, 5 and 10: two folders are kept, the empty piece is
      // dropped, and start = 11 ends the loop.
      while (start <= all.size()) {
        size_t end = all.find(L';', start);
        if (end == std::wstring::npos) end = all.size();
        if (end > start) folders.push_back(all.substr(start, end - start));
        start = end + 1;
      }
    } else {
      // The order matters, since the first folder with a match wins.
      folders = {ProgramFolder(), CurrentFolder(), system, Folder(&GetWindowsDirectoryW)};
      for (const std::string& host : sonvera::win32::detail::SearchPathFolders())
        if (!host.empty() && host[0] == '/') folders.push_back(sonvera::win32::HostToMappedPath(host));
    }
    for (const std::wstring& folder : folders) {
      if (folder.empty()) continue;
      const std::wstring candidate = Join(folder, name);
      // Built-in modules have no file for IsFile to find, so they are reported as living in the
      // system folder, and only there.
      bool builtin = !system.empty() && SameText(folder, system) && IsBuiltin(name);
      if (builtin || IsFile(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(found.size());
  // The terminator needs room too: a 10-character path with bufferLength 10 returns 11 and leaves
  // buffer and filePart untouched.
  if (!buffer || bufferLength <= length) return length + 1;
  std::wmemcpy(buffer, found.c_str(), found.size() + 1);
  if (filePart) {
    // For "C:\dir\a.txt" the last separator is at 6, so filePart points at buffer + 7, inside the
    // caller's buffer.
    const size_t slash = found.find_last_of(L"\\/");
    *filePart = buffer + (slash == std::wstring::npos ? 0 : slash + 1);
  }
  return length;
}
