/*
 * Tests for folders and creates them along with their missing parents. Each public function
 * settles drive roots through IsDriveRoot before it turns to the file system, which also ends the
 * recursion of CreateFolderPath.
 */
#include "conversion/FolderFunctions.h"

#include <cwctype>
#include <string>

#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"

namespace {

bool IsFolderOnDisk(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder is there once CreateDirectoryW succeeded, or when it reports
// an existing item that really is a folder (not a file of that name).
bool Created(const std::wstring& path, LPSECURITY_ATTRIBUTES attributes) {
  if (CreateDirectoryW(path.c_str(), attributes)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && IsFolderOnDisk(path);
}

}  // namespace

bool IsDriveRoot(const wchar_t* text) {
  if (text == nullptr) return false;
  const size_t length = std::wcslen(text);
  // Takes "C:" and "C:\" but not "C:/".
  if (length != 2 && length != 3) return false;
  if (text[1] != L':' || (length == 3 && text[2] != L'\\')) return false;
  const wchar_t letter = text[0];
  if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return false;
  const UINT type = GetDriveTypeW(text);
  // The types below DRIVE_REMOVABLE stand for an unknown drive and for a missing root.
  return type >= DRIVE_REMOVABLE && type <= DRIVE_RAMDISK;
}

bool CreateFolderPath(const wchar_t* path, LPSECURITY_ATTRIBUTES attributes) {
  if (path == nullptr) return false;
  if (IsDriveRoot(path)) return true;
  const std::wstring folder(path);
  if (folder.empty()) return false;
  // The whole path is tried first, and parents are made only on failure. For "C:\a\b" with no
  // "C:\a", the call makes "C:\a" and then tries "C:\a\b" again. Parents already made stay when a
  // later step fails.
  if (Created(folder, attributes)) return true;
  const size_t cut = folder.rfind(L'\\');
  // Without a backslash there is no parent left to create.
  if (cut == std::wstring::npos || cut == 0) return false;
  const std::wstring parent = folder.substr(0, cut);
  // "C:\a\" ends in its separator: its parent is "C:\a" minus the last part.
  if (cut + 1 == folder.size()) return CreateFolderPath(parent.c_str(), attributes);
  if (!CreateFolderPath(parent.c_str(), attributes)) return false;
  return Created(folder, attributes);
}

bool FolderExists(const OvOSAL::OvPath& path) {
  if (path.IsEmpty()) return false;
  const wchar_t* text = path;
  if (IsDriveRoot(text)) return true;
  OvOSAL::OvFileSystemItem item(path);
  return item.IsValid() && item.IsDirectory();
}

int IsFolderPath(const wchar_t* text) {
  if (text == nullptr || *text == 0) return 0;
  if (IsDriveRoot(text)) return 1;
  std::wstring path(text);
  // Anything this short that is not a drive root is refused. Trailing separators go next, because
  // FindFirstFileW fails on a path that ends in one.
  if (path.size() <= 3) return 0;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return 0;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  // Gives the attribute bit itself, so a folder yields 16 while a drive root yields 1; test for
  // nonzero.
  return int(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}
