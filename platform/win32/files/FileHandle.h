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
