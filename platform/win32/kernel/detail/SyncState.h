#pragma once
// The state of an event, mutex, semaphore or waitable timer. Unnamed objects
// keep it in the process; named ones in the shared namespace segment, so it
// holds only plain fixed-width fields.

#include <cstdint>

namespace sonvera::win32::kernel {

enum class ObjectKind : uint32_t { None = 0, Event = 1, Mutex = 2, Semaphore = 3, Timer = 4, Mapping = 5 };

struct SyncState {
  uint32_t kind;
  uint32_t manualReset;  // events and timers
  uint32_t signaled;     // events and timers
  int32_t count;         // semaphores
  int32_t maximum;
  // Mutex ownership: a thread of a process (with the process's start time,
  // to tell it from a later process with the same id).
  int32_t ownerPid;
  uint32_t ownerTid;
  uint32_t recursion;  // 0 while free
  uint64_t ownerStart;
  uint32_t abandoned;  // the owner ended without releasing it
  // PulseEvent: each pulse advances the sequence; an auto-reset pulse grants
  // one waiter that was waiting before it.
  uint32_t pulseSeq;
  uint32_t pulseGrant;
  uint32_t armed;       // timers
  int64_t dueNs;        // CLOCK_MONOTONIC, shared by all processes
  int64_t periodNs;
};

}  // namespace sonvera::win32::kernel
