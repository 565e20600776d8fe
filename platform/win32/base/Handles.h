#pragma once
// The process-wide handle table behind every kernel HANDLE (files, events,
// mutexes, threads, processes, mappings, find handles, …). A handle is an
// opaque small number cast to a pointer; a stale or foreign value is looked
// up, not dereferenced, so it fails with ERROR_INVALID_HANDLE.

#include <memory>
#include <mutex>
#include <condition_variable>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

class KernelObject {
 public:
  virtual ~KernelObject();
  // Called by CloseHandle for each handle before it leaves the table.
  virtual void OnHandleClosed() {}
};

// An object WaitForSingleObject and friends can wait on. State is read and
// changed only with WaitHubMutex() held; whoever changes it to signalled
// calls NotifyWaiters() afterwards (still holding or after releasing the lock).
class Waitable : public KernelObject {
 public:
  // True when a wait by thread `tid` would be satisfied now.
  virtual bool IsSignaled(DWORD tid) = 0;
  // Consumes the signal for a satisfied wait (auto-reset events, mutexes,
  // semaphores). Returns true when the wait is satisfied as abandoned.
  virtual bool Acquire(DWORD tid) {
    (void)tid;
    return false;
  }
  // Objects whose state lives in memory shared with other processes cannot
  // notify this process's waiters; waits that include one re-check them in
  // short slices.
  virtual bool IsCrossProcess() const { return false; }
};

std::mutex& WaitHubMutex();
std::condition_variable& WaitHubCondition();
void NotifyWaiters();

// Registers an object and returns a new handle for it.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// Returns the object behind a handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes a handle from the table; returns the object it named, or null.
std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle);

// Pseudo handles of the current process and thread, as Windows has them.
inline HANDLE CurrentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
inline HANDLE CurrentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// Turns the current-process or current-thread pseudo handle into the object
// it stands for, so DuplicateHandle can make a real handle of it as Windows
// does. The area that owns thread and process objects registers it.
using PseudoHandleResolver = std::shared_ptr<KernelObject> (*)(HANDLE pseudo);
void SetPseudoHandleResolver(PseudoHandleResolver resolver);

}  // namespace sonvera::win32

BOOL CloseHandle(HANDLE handle);
#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);
