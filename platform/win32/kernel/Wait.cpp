// The wait engine. Every wait runs under WaitHubMutex() and sleeps on
// WaitHubCondition(); objects of this process notify it directly. Named
// objects changed by another process advance the namespace's futex word: a
// bridge thread (one per process, started by the first wait that includes a
// named object) sleeps on that word and notifies the condition for them, so
// such waits do not poll. Two cases still re-check on a clock: a named
// mutex owned in another process (whose death nobody announces) every
// 100 ms, and foreign cross-process Waitables in short slices.

#include "platform/win32/kernel/Wait.h"

#include <chrono>
#include <linux/futex.h>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/detail/Identity.h"
#include "platform/win32/kernel/detail/SyncObject.h"

namespace sonvera::win32 {

using namespace kernel;

namespace {

constexpr int64_t kForeignOwnerPollNs = 100 * 1000000LL;
constexpr int64_t kCrossProcessSliceNs = 10 * 1000000LL;

void EnsureBridge(Namespace* ns) {
  static std::mutex lock;
  static int32_t bridgePid = 0;  // a forked child needs its own bridge
  std::lock_guard<std::mutex> guard(lock);
  if (bridgePid == CurrentPid()) return;
  uint32_t* word = ns->WakeWord();
  // Read before the waiter's first check: a change after it is never missed.
  uint32_t seen = __atomic_load_n(word, __ATOMIC_SEQ_CST);
  std::thread([word, seen]() mutable {
    for (;;) {
      syscall(SYS_futex, word, FUTEX_WAIT, seen, nullptr, nullptr, 0);
      uint32_t now = __atomic_load_n(word, __ATOMIC_SEQ_CST);
      if (now == seen) continue;
      seen = now;
      // Taking the hub orders this notification after any waiter's check.
      { std::lock_guard<std::mutex> hub(WaitHubMutex()); }
      NotifyWaiters();
    }
  }).detach();
  bridgePid = CurrentPid();
}

// The pseudo handles of the current process and thread: waiting on them
// never completes while the caller runs.
class NeverSignaled : public Waitable {
 public:
  bool IsSignaled(DWORD) override { return false; }
};

std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  if (handle == CurrentProcessPseudoHandle() || handle == CurrentThreadPseudoHandle()) {
    static std::shared_ptr<Waitable> never = std::make_shared<NeverSignaled>();
    return never;
  }
  std::shared_ptr<Waitable> object = LookupHandleAs<Waitable>(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

DWORD KernelThreadId() { return CurrentTid(); }

namespace {

// The wait; `signalFirst`, when given, is signalled under the hub after the
// waiter has taken its place, so that nothing can pass between the two.
DWORD Wait(const std::shared_ptr<Waitable>* objects, size_t count, bool waitAll, DWORD milliseconds,
           SyncObject* signalFirst) {
  if (!objects || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  SyncObject* sync[MAXIMUM_WAIT_OBJECTS];
  uint32_t pulseBase[MAXIMUM_WAIT_OBJECTS] = {};
  bool ready[MAXIMUM_WAIT_OBJECTS];
  Namespace* ns = nullptr;
  bool foreignCross = false;
  for (size_t i = 0; i < count; ++i) {
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (waitAll) {
      // The same object twice cannot be acquired "all at once".
      for (size_t j = 0; j < i; ++j)
        if (objects[j] == objects[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
    }
    sync[i] = dynamic_cast<SyncObject*>(objects[i].get());
    if (sync[i] && sync[i]->Shared())
      ns = sync[i]->Shared();
    else if (!sync[i] && objects[i]->IsCrossProcess())
      foreignCross = true;
  }
  if (ns) EnsureBridge(ns);

  const Me me = Me::Current(CurrentTid());
  const int64_t start = MonotonicNs();
  const int64_t deadline = milliseconds == INFINITE ? INT64_MAX : start + static_cast<int64_t>(milliseconds) * 1000000;

  std::unique_lock<std::mutex> hub(WaitHubMutex());
  {
    TableLock table(ns, ns != nullptr);
    for (size_t i = 0; i < count; ++i)
      if (sync[i]) pulseBase[i] = sync[i]->State()->pulseSeq;
    if (signalFirst && !SignalLocked(*signalFirst, me)) return WAIT_FAILED;
  }
  for (;;) {
    const int64_t now = MonotonicNs();
    int64_t wake = deadline;
    {
      TableLock table(ns, ns != nullptr);
      size_t firstReady = count;
      bool allReady = true;
      for (size_t i = 0; i < count; ++i) {
        if (sync[i]) {
          ready[i] = sync[i]->Ready(me, pulseBase[i], now);
          SyncState* s = sync[i]->State();
          if (!ready[i]) {
            if (sync[i]->Kind() == ObjectKind::Timer && s->armed) wake = std::min<int64_t>(wake, s->dueNs);
            if (sync[i]->Kind() == ObjectKind::Mutex && s->ownerPid != me.pid)
              wake = std::min(wake, now + kForeignOwnerPollNs);
          }
        } else {
          ready[i] = objects[i]->IsSignaled(me.tid);
        }
        if (ready[i] && firstReady == count) firstReady = i;
        if (!ready[i]) allReady = false;
        if (!waitAll && ready[i]) break;  // the lowest index wins
      }
      if (waitAll && allReady) {
        size_t firstAbandoned = count;
        for (size_t i = 0; i < count; ++i) {
          bool abandoned = sync[i] ? sync[i]->Take(me) : objects[i]->Acquire(me.tid);
          if (abandoned && firstAbandoned == count) firstAbandoned = i;
        }
        return firstAbandoned < count ? WAIT_ABANDONED_0 + static_cast<DWORD>(firstAbandoned) : WAIT_OBJECT_0;
      }
      if (!waitAll && firstReady < count) {
        size_t i = firstReady;
        bool abandoned = sync[i] ? sync[i]->Take(me) : objects[i]->Acquire(me.tid);
        return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      }
      // A pulse counts only for the check right after it.
      for (size_t i = 0; i < count; ++i)
        if (sync[i]) pulseBase[i] = sync[i]->State()->pulseSeq;
    }
    if (now >= deadline) return WAIT_TIMEOUT;
    if (foreignCross) wake = std::min(wake, now + kCrossProcessSliceNs);
    if (wake == INT64_MAX) {
      WaitHubCondition().wait(hub);
    } else {
      auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake));
      WaitHubCondition().wait_until(hub, until);
    }
  }
}

}  // namespace

DWORD WaitForWaitables(const std::shared_ptr<Waitable>* objects, size_t count, bool waitAll, DWORD milliseconds) {
  return Wait(objects, count, waitAll, milliseconds, nullptr);
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

DWORD SignalObjectAndWait(HANDLE objectToSignal, HANDLE objectToWaitOn, DWORD milliseconds, BOOL) {
  std::shared_ptr<SyncObject> signal = LookupHandleAs<SyncObject>(objectToSignal);
  std::shared_ptr<Waitable> wait = LookupWaitable(objectToWaitOn);
  if (!signal || signal->Kind() == ObjectKind::Timer || !wait) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // A second namespace lock holder is fine: the table lock is recursive.
  return Wait(&wait, 1, false, milliseconds, signal.get());
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForSingleObjectEx(handle, milliseconds, FALSE);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
  std::shared_ptr<Waitable> object = LookupWaitable(handle);
  if (!object) return WAIT_FAILED;
  return WaitForWaitables(&object, 1, false, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return WaitForMultipleObjectsEx(count, handles, waitAll, milliseconds, FALSE);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL) {
  if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<Waitable> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = LookupWaitable(handles[i]);
    if (!objects[i]) return WAIT_FAILED;
  }
  return WaitForWaitables(objects, count, waitAll != FALSE, milliseconds);
}
