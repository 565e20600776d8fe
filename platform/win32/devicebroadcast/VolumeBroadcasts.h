#pragma once
// The system's volume broadcasts: WM_DEVICECHANGE with DBT_DEVICEARRIVAL
// and DBT_DEVICEREMOVECOMPLETE and a DEV_BROADCAST_VOLUME record, sent to
// every top-level window when a drive letter of the file layer gains or
// loses its volume. The drive letters are the file layer's (C:, Z: and the
// [Drives] letters of drives.ini); a letter's volume is the mount that holds
// its folder. A worker thread waits for the kernel's mount-table events
// (POLLPRI on /proc/self/mountinfo) and looks at the letters again after
// each one, and every few seconds for letters whose folder appeared or went
// without a mount (drives.ini edits, a folder made by hand).

#include <string>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

// Starts the watch once per process; the table as it is now counts as seen,
// so nothing is broadcast for it. False when no worker could be started.
bool StartVolumeBroadcasts();
// Ends the worker (waits for a broadcast in progress). Start may follow.
void StopVolumeBroadcasts();
bool AreVolumeBroadcastsRunning();

// Tests: a file in the mountinfo format read in place of
// /proc/self/mountinfo, looked at every `intervalMs` (a regular file has no
// change events). An empty path goes back to the kernel's table. Takes
// effect at the next start.
void SetMountInfoFileForTesting(const std::string& path, DWORD intervalMs = 50);

}  // namespace sonvera::win32
