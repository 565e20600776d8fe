#pragma once
// The wait engine behind WaitForSingleObject and WaitForMultipleObjects, for
// other parts of the layer that wait on Waitables they hold directly (for
// example a message-queue wait that adds the thread's queue as one more
// Waitable).

#include <cstddef>
#include <memory>

#include "platform/win32/base/Handles.h"

namespace sonvera::win32 {

// Waits until one (waitAll false: the lowest signalled index wins) or all
// (waitAll true: acquired together, atomically) of `count` objects are
// signalled, or the time runs out. Returns WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWORD WaitForWaitables(const std::shared_ptr<Waitable>* objects, size_t count, bool waitAll, DWORD milliseconds);

// The calling thread's id as the wait functions and mutex ownership know it
// (the host's thread id, as GetCurrentThreadId returns it).
DWORD KernelThreadId();

}  // namespace sonvera::win32
