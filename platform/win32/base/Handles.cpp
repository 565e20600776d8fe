/*
 * Hands out numeric handles for shared objects and keeps the map from number to object under one
 * lock. Registering stores a shared_ptr, lookup copies it and closing moves it out, so an object
 * lives on while another handle or a caller still holds it. Duplicating registers the same object
 * under a second number. The wait mutex and condition variable are separate from the table lock.
 */
#include "platform/win32/base/Handles.h"

#include <atomic>
#include <unordered_map>

#include "platform/win32/base/Errors.h"

namespace sonvera::win32 {

KernelObject::~KernelObject() = default;

namespace {

struct HandleTable {
  // Guards both objects and next.
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Handles are multiples of 4 as on Windows, starting high enough that no
  // small integer or pseudo handle is ever a valid one.
  uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives until exit, never destroyed
  return *table;
}

}  // namespace

std::mutex& WaitHubMutex() {
  // Never deleted, so a thread still running during exit cannot meet a destroyed mutex.
  static std::mutex* m = new std::mutex;
  return *m;
}

std::condition_variable& WaitHubCondition() {
  static std::condition_variable* c = new std::condition_variable;
  return *c;
}

// Wakes all waiters because they share one condition variable: waking just one could pick a thread
// whose object has not changed.
void NotifyWaiters() { WaitHubCondition().notify_all(); }

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Values run 0x1000, 0x1004, 0x1008 and are not reused after a close, so a stale handle does not
  // come to name a newer object.
  uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

namespace {
// While this is null, DuplicateHandle refuses pseudo handles with ERROR_INVALID_HANDLE.
std::atomic<PseudoHandleResolver> g_pseudoResolver{nullptr};
}  // namespace

void SetPseudoHandleResolver(PseudoHandleResolver resolver) { g_pseudoResolver.store(resolver); }

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // The copied shared_ptr keeps the object alive after the lock is released, even if another
    // thread closes the handle.
    if (it != t.objects.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // Moved out so that a destructor run by the last reference does not execute under the table
    // lock.
    object = std::move(it->second);
    t.objects.erase(it);
  }
  return object;
}

}  // namespace sonvera::win32

BOOL CloseHandle(HANDLE handle) {
  using namespace sonvera::win32;
  // Pseudo handles have no table entry, so closing one succeeds without effect.
  if (handle == CurrentProcessPseudoHandle() || handle == CurrentThreadPseudoHandle()) return TRUE;
  std::shared_ptr<KernelObject> object = UnregisterHandle(handle);
  if (!object) return FALSE;
  // Runs after the entry is gone and the lock is released, so the hook can use the handle table
  // without deadlocking.
  object->OnHandleClosed();
  return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options) {
  using namespace sonvera::win32;
  (void)access;
  (void)inherit;
  // Only handles within this process can be duplicated: other processes have
  // their own tables.
  if (sourceProcess != CurrentProcessPseudoHandle() || targetProcess != CurrentProcessPseudoHandle()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::shared_ptr<KernelObject> object;
  if (source == CurrentProcessPseudoHandle() || source == CurrentThreadPseudoHandle()) {
    PseudoHandleResolver resolve = g_pseudoResolver.load();
    if (resolve) object = resolve(source);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    options &= ~DUPLICATE_CLOSE_SOURCE;  // a pseudo handle is never closed
  } else {
    object = LookupHandle(source);
  }
  if (!object) return FALSE;
  HANDLE copy = RegisterHandle(object);
  if (!copy) return FALSE;
  // The source is closed only once the copy is registered, so a failed duplication leaves it open.
  if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
  if (target) *target = copy;
  return TRUE;
}
