#pragma once
// Access to the host side of a file HANDLE made by CreateFileW, for other
// areas of the layer (file mappings, locks, security).

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

// The host descriptor behind a file HANDLE, or -1 with ERROR_INVALID_HANDLE
// when the handle is not an open file. `grantedAccess` receives the
// GENERIC_READ/GENERIC_WRITE bits the handle was opened with. The descriptor
// stays owned by the handle.
int HostDescriptorOfFile(HANDLE file, DWORD* grantedAccess = nullptr);

}  // namespace sonvera::win32

namespace sonvera::win32 {

// A file HANDLE over an existing host descriptor (a pipe end, a terminal,
// standard input/output, a socket), so ReadFile, WriteFile, GetFileType,
// FlushFileBuffers and CloseHandle work on it. `grantedAccess` is
// GENERIC_READ and/or GENERIC_WRITE. With ownsDescriptor the descriptor is
// closed when the last handle closes; otherwise it stays open. Such
// handles take no part in share modes. Null with ERROR_INVALID_HANDLE for a
// descriptor that is not open.
HANDLE HandleForHostDescriptor(int fd, DWORD grantedAccess, bool ownsDescriptor = true);

}  // namespace sonvera::win32
