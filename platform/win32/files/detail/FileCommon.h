#pragma once
// Helpers shared by the file layer's sources (host headers allowed here:
// this folder is part of the platform layer).

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::detail {

// FILETIME counts 100 ns since 1601-01-01 UTC.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;  // seconds from 1601 to 1970
FILETIME FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(const FILETIME& ft);
ULONGLONG FileTimeToQuad(const FILETIME& ft);

// Windows attributes of a host item: DIRECTORY, ARCHIVE for files (unless
// cleared), READONLY when the owner may not write (files only), HIDDEN for
// a name with a leading dot, REPARSE_POINT for a symbolic link, and the bits kept in the user xattr (SYSTEM,
// TEMPORARY, NOT_CONTENT_INDEXED, OFFLINE, a cleared ARCHIVE). NORMAL when
// nothing else applies.
DWORD AttributesOf(const std::string& hostPath, const struct stat& st);
// The same when the caller knows whether hostPath itself is a symbolic link;
// `fd`, when open on the item, serves to read the stored bits. The stored
// bits are kept per inode while its ctime stays the same (see FileCommon.cpp),
// so an item looked at again costs no second xattr read.
DWORD AttributesOfKnown(const std::string& hostPath, const struct stat& st, bool isLink, int fd = -1);
// Writes the stored part of `attributes` (chmod for READONLY, the xattr for
// the rest). HIDDEN follows the name and cannot be changed here.
bool StoreAttributes(const std::string& hostPath, const struct stat& st, DWORD attributes);
// Attributes of a host path (stat following links); INVALID_FILE_ATTRIBUTES
// with the last error set when it is missing.
DWORD AttributesOfPath(const std::string& hostPath);

// A volume serial number for the file system holding the item: derived
// from the file system id, stable while it is mounted; a drive mapped onto
// a folder inside a file system gives its items a serial of its own.
DWORD VolumeSerialOfPath(const std::string& hostPath);
// The same for an item on host device `device` (its st_dev), kept per device.
DWORD VolumeSerialOfDevice(dev_t device, const std::string& hostPath);

// False with ERROR_SHARING_VIOLATION when a handle (of this process or,
// through the share locks, of another) is open on the file without
// FILE_SHARE_DELETE, so it may not be deleted or renamed now.
bool DeleteAllowedBySharing(const std::string& hostPath);

// True when the host item is read-only in the Windows sense.
inline bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The last component of a host path.
std::string_view HostBaseName(std::string_view hostPath);

}  // namespace sonvera::win32::detail
