#pragma once
// The mapping between the Windows paths the program uses and host paths.
// Z: is "/", C: is the program's system folder, further letters come from
// the [Drives] section of drives.ini in the configuration folder; UNC paths
// "\\server\share\..." map through the mounts of network file systems.
// Host names holding characters Windows forbids in names are shown with
// each such character as U+F000 plus its code, and mapped back here.

#include <string>
#include <string_view>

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
bool MapToHostPath(std::wstring_view windowsPath, MapPurpose purpose, std::string& hostPath);

// The Windows form of an absolute host path ("/home/a" -> "Z:\home\a", or a
// shorter form through another mapped drive when one covers it).
std::wstring HostToMappedPath(std::string_view hostPath);

// Host file name component <-> Windows name component (the U+F000 mapping).
std::wstring HostNameToWindows(std::string_view hostName);
std::string WindowsNameToHost(std::wstring_view windowsName);

}  // namespace sonvera::win32
