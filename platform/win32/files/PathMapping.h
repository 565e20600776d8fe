#pragma once
// The mapping between the Windows paths the program uses and host paths.
// Z: is "/", C: is the program's system folder, further letters come from
// the [Drives] section of drives.ini in the configuration folder; UNC paths
// "\\server\share\..." map through the mounts of network file systems.
// Host names holding characters Windows forbids in names, or ending in dots
// or spaces (which Win32 path normalisation strips), are shown with each
// such character as U+F000 plus its code, and mapped back here.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

enum class MapPurpose {
  Existing,  // the path must exist (open, stat, delete)
  Create,    // the last component may be new; its folder must exist
};

// Maps a Windows path (absolute, drive-relative, relative to the current
// folder, or UNC) to a host path, resolving each component case-insensitively
// when no exact match exists. Returns false with the last error set
// (ERROR_PATH_NOT_FOUND for an unmapped drive or missing folder,
// ERROR_FILE_NOT_FOUND for a missing last component with MapPurpose::Existing,
// ERROR_INVALID_NAME for a malformed path).
// With ERROR_FILE_NOT_FOUND, hostPath still receives the host path the
// missing item would have (its folder resolved, its name mapped).
bool MapToHostPath(std::wstring_view windowsPath, MapPurpose purpose, std::string& hostPath);

// The Windows form of an absolute host path ("/home/a" -> "Z:\home\a", or a
// shorter form through another mapped drive when one covers it).
std::wstring HostToMappedPath(std::string_view hostPath);

// Host file name component <-> Windows name component (the U+F000/U+F100
// mapping, one to one: WindowsNameToHost(HostNameToWindows(h)) == h).
std::wstring HostNameToWindows(std::string_view hostName);
std::string WindowsNameToHost(std::wstring_view windowsName);

// ---- additions used by the rest of the file layer and by other areas ----

// One mapped drive letter ('A'..'Z') and the host folder it stands for.
struct MappedDrive {
  WCHAR letter;
  std::string hostRoot;  // absolute, without trailing slash ("/" for Z:)
};
// Every mapped drive in letter order (C:, the drives.ini letters, Z:).
// drives.ini is read again whenever it changed on disk.
std::vector<MappedDrive> MappedDrives();
// The host root of one drive letter (either case); false when unmapped.
// C:'s folder is created on demand.
bool HostRootOfDrive(WCHAR letter, std::string& hostRoot);

// The absolute, normalized Windows form of a path, as GetFullPathNameW
// gives it: both separators become '\', runs of separators collapse, "."
// and ".." are resolved, a final component loses trailing dots and spaces,
// a folder component loses one trailing dot; relative and drive-relative
// paths are completed from the current folders. A "\\?\" prefix is kept
// and its path is not trimmed. Wildcards are kept (FindFirstFileW needs
// them). False with ERROR_INVALID_NAME / ERROR_PATH_NOT_FOUND on bad input.
bool FullWindowsPath(std::wstring_view path, std::wstring& full);

// The process's current folder as a Windows path, with a trailing '\'
// only for a drive root ("C:\"). Initially the host working folder mapped.
std::wstring CurrentWindowsDirectory();
// Changes the current folder (the path must name an existing folder: else
// ERROR_FILE_NOT_FOUND/ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY for a file).
// Remembers it as the current folder of its drive, for "X:name" paths.
bool SetCurrentWindowsDirectory(std::wstring_view path);

// True when `name` is a valid Windows file name component: not empty, no
// \ / : * ? " < > | and no control character 1..31 (mapped U+F0xx forms
// are valid).
bool IsValidWindowsName(std::wstring_view name);
// Windows' case-insensitive comparison of names (simple upper-casing of
// each code point, as the file systems' upcase tables do).
std::wstring UpcaseWindowsName(std::wstring_view name);
bool WindowsNamesEqual(std::wstring_view a, std::wstring_view b);

}  // namespace sonvera::win32
