#pragma once
// Who owns what: the host ids of threads and processes, and whether an owner
// recorded in shared memory still lives.

#include <cstdint>

namespace sonvera::win32::kernel {

uint32_t CurrentTid();
int32_t CurrentPid();
// The kernel's start time of a process (clock ticks since boot), which tells
// a live process from a later one that reused its id. 0 when it is gone.
uint64_t ProcessStartTime(int32_t pid);
uint64_t CurrentProcessStartTime();
// True while the process runs (a zombie counts as ended) and is the same
// process that had `startTime`.
bool ProcessAlive(int32_t pid, uint64_t startTime);
// True while thread `tid` of a live process `pid` exists.
bool ThreadAlive(int32_t pid, uint32_t tid, uint64_t processStartTime);

}  // namespace sonvera::win32::kernel
