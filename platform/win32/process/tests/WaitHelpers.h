#pragma once
// Waiting on thread and process handles the way the program does.

#include <chrono>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"

namespace sonvera::testing {

// True when the handle became signalled within the time.
inline bool WaitSignaled(HANDLE handle, std::chrono::milliseconds timeout) {
  return WaitForSingleObject(handle, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

}  // namespace sonvera::testing
