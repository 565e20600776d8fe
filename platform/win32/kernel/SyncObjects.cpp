// Events, mutexes, semaphores and waitable timers: their state rules, the
// per-thread record of owned mutexes (for abandonment), and the Create, Open
// and signalling functions.

#include <algorithm>
#include <climits>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/kernel/detail/Identity.h"
#include "platform/win32/kernel/detail/SyncObject.h"

namespace sonvera::win32::kernel {

// Due times are kept on this clock because setting the wall clock does not move it, and because
// processes sharing a named timer can compare its dueNs with their own reading.
int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The start time is stored with the owner and handed to ThreadAlive, since a process id alone may
// later belong to another process.
Me Me::Current(DWORD tid) { return Me{CurrentPid(), tid, CurrentProcessStartTime()}; }

namespace {

// The recursion test comes first: a mutex with recursion 0 is free, whatever its owner fields
// hold.
bool OwnedBy(const SyncState& s, const Me& me) {
  return s.recursion != 0 && s.ownerPid == me.pid && s.ownerTid == me.tid;
}

// Leaves the mutex free but marked; the mark stays until the next Take, which clears it and
// reports it. The caller holds the locks and does the waking, as nothing is notified here.
void Abandon(SyncState& s) {
  s.recursion = 0;
  s.ownerPid = 0;
  s.ownerTid = 0;
  s.ownerStart = 0;
  s.abandoned = 1;
}

// Timers have no thread of their own: expiry is worked out when Ready looks at the state. The
// signal is set here and, for an auto-reset timer, cleared by Take.
void ExpireTimer(SyncState& s, int64_t now) {
  if (!s.armed || now < s.dueNs) return;
  s.signaled = 1;
  if (s.periodNs > 0) {
    // Periods that passed unobserved collapse into the one signal, as a
    // timer's state is only signalled or not.
    int64_t missed = (now - s.dueNs) / s.periodNs + 1;
    // The new due time is the first one after now on the original grid, so a late check causes no
    // drift. With dueNs 100, periodNs 50 and now 230, missed is 130 / 50 + 1 = 3 and dueNs becomes
    // 250.
    s.dueNs += missed * s.periodNs;
  } else {
    // A one-shot timer is disarmed, or an auto-reset one would be signalled again at the next
    // check after Take cleared it.
    s.armed = 0;
  }
}

// The mutexes a thread owns, so that its end abandons them. A thread that
// ends holding a mutex makes the next wait for it return WAIT_ABANDONED.
// Named mutexes are remembered by their entry, not by the handle's object:
// the thread may close that handle, or release through another one.
struct OwnedMutex {
  // Weak, so that this record does not keep an unnamed mutex alive after its handles are closed.
  // It is used only while ns is null.
  std::weak_ptr<SyncObject> local;
  Namespace* ns = nullptr;
  int32_t index = -1;
  // Tells this entry from a later one that reuses the same index after the name was released.
  uint32_t generation = 0;
};

// Set once the thread's list is gone. The main thread's thread-locals are
// destroyed when the process exits, before the exit handlers run, and those
// may still take and release mutexes (settings written at exit): they are
// then not remembered, since the thread no longer ends after them. A plain
// flag stays readable through all of that.
thread_local bool t_ownershipGone = false;

// One per thread, holding a record for each mutex the thread owns, whatever its recursion depth.
// Take adds to it, the final release in SignalLocked removes from it, and the destructor abandons
// what is left.
struct ThreadOwnership {
  std::vector<OwnedMutex> mutexes;
  uint32_t tid = CurrentTid();
  ~ThreadOwnership() {
    // Set before anything else, so that mutex calls made from here on leave the list alone.
    t_ownershipGone = true;
    if (mutexes.empty()) return;
    Me me{CurrentPid(), tid, CurrentProcessStartTime()};
    // The hub mutex is taken before the table lock, the same order as in CreateSync, OpenSync and
    // Modify; the reverse order could deadlock against them.
    std::lock_guard<std::mutex> hub(WaitHubMutex());
    for (OwnedMutex& owned : mutexes) {
      if (owned.ns) {
        TableLock table(owned.ns);
        // The record may be out of date, so the entry must still have the same generation, be a
        // mutex and belong to this thread before it is abandoned. Otherwise a newer object at this
        // index would lose its owner.
        Entry* e = owned.ns->At(owned.index);
        if (e->generation == owned.generation && e->kind == static_cast<uint32_t>(ObjectKind::Mutex) &&
            OwnedBy(e->sync, me)) {
          Abandon(e->sync);
          owned.ns->Wake();
        }
      } else if (std::shared_ptr<SyncObject> object = owned.local.lock()) {
        // If lock() gave nothing, the unnamed mutex no longer exists and there is nothing to
        // abandon.
        if (OwnedBy(*object->State(), me)) Abandon(*object->State());
      }
    }
    mutexes.clear();
    NotifyWaiters();
  }
};
thread_local ThreadOwnership t_ownership;

// Shared objects are compared by table entry, because every create or open of a name builds a new
// SharedSyncObject and the pointers would differ. Unnamed ones are compared by address.
bool SameMutex(const OwnedMutex& owned, SyncObject* object) {
  if (auto* shared = dynamic_cast<SharedSyncObject*>(object))
    return owned.ns == shared->Shared() && owned.index == shared->Index() && owned.generation == shared->Generation();
  auto p = owned.local.lock();
  return p.get() == object;
}

void RememberOwned(SyncObject* object) {
  if (t_ownershipGone) return;
  OwnedMutex owned;
  if (auto* shared = dynamic_cast<SharedSyncObject*>(object)) {
    owned.ns = shared->Shared();
    owned.index = shared->Index();
    owned.generation = shared->Generation();
  } else {
    // Works only for an object already held by a shared_ptr, which is why CreateSync calls Take
    // after make_shared and not from a constructor.
    owned.local = object->weak_from_this();
  }
  t_ownership.mutexes.push_back(std::move(owned));
}

void ForgetOwned(SyncObject* object) {
  if (t_ownershipGone) return;
  auto& list = t_ownership.mutexes;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const OwnedMutex& owned) {
                              // Also sweeps out records of unnamed mutexes that are gone. The ns
                              // test is needed there: a named record has an empty weak_ptr, which
                              // counts as expired too.
                              return SameMutex(owned, object) || (!owned.ns && owned.local.expired());
                            }),
             list.end());
}

}  // namespace

// Tells whether a wait by `me` could succeed now, without consuming the signal. It may still
// change the state, by expiring a timer or abandoning a dead owner's mutex, so the locks must be
// held here as for Take.
bool SyncObject::Ready(const Me& me, uint32_t pulseBase, int64_t nowNs) {
  SyncState& s = *State();
  switch (kind_) {
    case ObjectKind::Event:
      // pulseBase is the sequence number the wait is measured from. With base 4, a pulse moves
      // pulseSeq to 5: on a manual-reset event every such waiter passes, on an auto-reset one the
      // first Take uses up the grant and the others wait on.
      return s.signaled || (s.pulseSeq != pulseBase && (s.manualReset || s.pulseGrant > 0));
    case ObjectKind::Mutex:
      if (s.recursion == 0 || OwnedBy(s, me)) return true;
      // Covers owners that ended without running ~ThreadOwnership, such as those in a killed
      // process. The mutex is freed by whoever next checks it.
      if (!ThreadAlive(s.ownerPid, s.ownerTid, s.ownerStart)) {
        Abandon(s);
        if (Shared()) Shared()->Wake();
        return true;
      }
      return false;
    case ObjectKind::Semaphore:
      return s.count > 0;
    case ObjectKind::Timer:
      ExpireTimer(s, nowNs);
      return s.signaled != 0;
    default:
      return false;
  }
}

// Consumes what Ready found, and must follow a true Ready under the same locks: the semaphore
// count, for one, is lowered without a check. The result is true only when a mutex was taken over
// from an owner that abandoned it.
bool SyncObject::Take(const Me& me) {
  SyncState& s = *State();
  switch (kind_) {
    case ObjectKind::Event:
      if (!s.manualReset) {
        // A lasting signal is used before a pulse grant, so only one of the two is spent per wait.
        if (s.signaled)
          s.signaled = 0;
        else if (s.pulseGrant > 0)
          --s.pulseGrant;
      }
      return false;
    case ObjectKind::Mutex: {
      if (OwnedBy(s, me)) {
        // Taking it again only deepens the recursion; the thread's list already has its record,
        // and one release is needed for each take.
        ++s.recursion;
        return false;
      }
      bool abandoned = s.abandoned != 0;
      s.abandoned = 0;
      s.ownerPid = me.pid;
      s.ownerTid = me.tid;
      s.ownerStart = me.start;
      s.recursion = 1;
      // The list is thread-local, so it can record only a take made by the running thread for
      // itself. For another tid, the ThreadAlive check in Ready has to find the abandonment.
      if (me.pid == CurrentPid() && me.tid == CurrentTid()) RememberOwned(this);
      return abandoned;
    }
    case ObjectKind::Semaphore:
      --s.count;
      return false;
    case ObjectKind::Timer:
      if (!s.manualReset) s.signaled = 0;
      return false;
    default:
      return false;
  }
}

// Passing the current pulseSeq as the base means past pulses never count here, only the lasting
// state. An unnamed object has no table to lock, so its state relies on the hub mutex.
bool SyncObject::IsSignaled(DWORD tid) {
  TableLock table(Shared(), Shared() != nullptr);
  return Ready(Me::Current(tid), State()->pulseSeq, MonotonicNs());
}

bool SyncObject::Acquire(DWORD tid) {
  TableLock table(Shared(), Shared() != nullptr);
  return Take(Me::Current(tid));
}

void SyncObject::Signalled() {
  if (Shared()) Shared()->Wake();
  NotifyWaiters();
}

// Signals once: sets an event, releases one mutex level or adds one to a semaphore. The caller
// holds the hub mutex and the table lock is taken here. On failure the state is unchanged and the
// last error is set.
bool SignalLocked(SyncObject& object, const Me& me) {
  TableLock table(object.Shared(), object.Shared() != nullptr);
  SyncState& s = *object.State();
  switch (object.Kind()) {
    case ObjectKind::Event:
      s.signaled = 1;
      break;
    case ObjectKind::Mutex:
      if (!OwnedBy(s, me)) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
      }
      // Only the outermost release frees the mutex: after two takes recursion is 2, the first
      // release leaves 1 and the owner stays.
      if (--s.recursion == 0) {
        s.ownerPid = 0;
        s.ownerTid = 0;
        s.ownerStart = 0;
        ForgetOwned(&object);
      }
      break;
    case ObjectKind::Semaphore:
      if (s.count >= s.maximum) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
      }
      ++s.count;
      break;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
  }
  object.Signalled();
  return true;
}

// Drops the table reference held by this object. It takes the table lock itself, so the last
// shared_ptr should not go while that lock is held.
SharedSyncObject::~SharedSyncObject() {
  TableLock table(ns_);
  ns_->Release(index_, generation_);
}

namespace {

SyncState MakeState(ObjectKind kind) {
  SyncState s{};
  s.kind = static_cast<uint32_t>(kind);
  return s;
}

// Creates a named or unnamed object, or opens the existing one of that name
// (ERROR_ALREADY_EXISTS). `own` takes ownership of a new mutex.
HANDLE CreateSync(LPCWSTR rawName, const SyncState& initial, bool own) {
  std::wstring name;
  if (!ParseObjectName(rawName, name)) return nullptr;
  ObjectKind kind = static_cast<ObjectKind>(initial.kind);
  // Declared outside the scope of the locks, so it outlives them and ~SharedSyncObject can take
  // the table lock afresh.
  std::shared_ptr<SyncObject> object;
  bool existed = false;
  if (name.empty()) {
    object = std::make_shared<LocalSyncObject>(initial);
    if (own) {
      std::lock_guard<std::mutex> hub(WaitHubMutex());
      object->Take(Me::Current(CurrentTid()));
    }
  } else {
    Namespace* ns = Namespace::Get();
    if (!ns) return nullptr;
    std::lock_guard<std::mutex> hub(WaitHubMutex());
    // Held from Find to the writing of the state, so two processes cannot both insert the same
    // name, and none sees an entry without its initial state.
    TableLock table(ns);
    int32_t index = ns->Find(name);
    if (index >= 0) {
      Entry* e = ns->At(index);
      // All kinds share one set of names: creating an event under the name of an existing mutex
      // fails here. For a match, the existing state is kept and `initial` is ignored.
      if (e->kind != initial.kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      if (!ns->AddRef(index)) return nullptr;
      object = std::make_shared<SharedSyncObject>(ns, index, e->generation, kind);
      existed = true;
    } else {
      index = ns->Insert(name, kind);
      if (index < 0) return nullptr;
      Entry* e = ns->At(index);
      e->sync = initial;
      object = std::make_shared<SharedSyncObject>(ns, index, e->generation, kind);
      if (own) object->Take(Me::Current(CurrentTid()));
    }
  }
  HANDLE handle = RegisterHandle(object);
  if (!handle) return nullptr;
  // Set on plain success too, and after RegisterHandle, because callers tell a new object from an
  // existing one by the last error; a stale ERROR_ALREADY_EXISTS would mislead them.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenSync(LPCWSTR rawName, ObjectKind kind) {
  if (!rawName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::wstring name;
  if (!ParseObjectName(rawName, name)) return nullptr;
  // A null name is a bad parameter, but an empty one is simply not found, since unnamed objects
  // cannot be opened.
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  Namespace* ns = Namespace::Get();
  if (!ns) return nullptr;
  std::shared_ptr<SyncObject> object;
  {
    std::lock_guard<std::mutex> hub(WaitHubMutex());
    TableLock table(ns);
    int32_t index = ns->Find(name);
    if (index < 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    Entry* e = ns->At(index);
    if (e->kind != static_cast<uint32_t>(kind)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!ns->AddRef(index)) return nullptr;
    object = std::make_shared<SharedSyncObject>(ns, index, e->generation, kind);
  }
  return RegisterHandle(object);
}

std::shared_ptr<SyncObject> LookupSync(HANDLE handle, ObjectKind kind) {
  std::shared_ptr<SyncObject> object = LookupHandleAs<SyncObject>(handle);
  if (!object || object->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

// Runs `change` on the object's state with the locks held, then wakes waiters.
template <class F>
BOOL Modify(HANDLE handle, ObjectKind kind, F change) {
  std::shared_ptr<SyncObject> object = LookupSync(handle, kind);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> hub(WaitHubMutex());
  TableLock table(object->Shared(), object->Shared() != nullptr);
  // A `change` that returns false must set the last error and leave the state as it was, because
  // nobody is woken then.
  if (!change(*object->State(), *object)) return FALSE;
  object->Signalled();
  return TRUE;
}

}  // namespace
}  // namespace sonvera::win32::kernel

using namespace sonvera::win32;
using namespace sonvera::win32::kernel;

// ---- events

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  SyncState s = MakeState(ObjectKind::Event);
  s.manualReset = manualReset ? 1 : 0;
  s.signaled = initialState ? 1 : 0;
  return CreateSync(name, s, false);
}

HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags, DWORD) {
  if (flags & ~(CREATE_EVENT_MANUAL_RESET | CREATE_EVENT_INITIAL_SET)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEventW(attributes, (flags & CREATE_EVENT_MANUAL_RESET) != 0, (flags & CREATE_EVENT_INITIAL_SET) != 0,
                      name);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenSync(name, ObjectKind::Event); }

BOOL SetEvent(HANDLE event) {
  return Modify(event, ObjectKind::Event, [](SyncState& s, SyncObject&) {
    s.signaled = 1;
    return true;
  });
}

BOOL ResetEvent(HANDLE event) {
  return Modify(event, ObjectKind::Event, [](SyncState& s, SyncObject&) {
    s.signaled = 0;
    return true;
  });
}

BOOL PulseEvent(HANDLE event) {
  return Modify(event, ObjectKind::Event, [](SyncState& s, SyncObject&) {
    // Waiters that were waiting before this pulse see the sequence move at
    // their next check; an auto-reset pulse lets only one of them through.
    ++s.pulseSeq;
    // Assigned, not added, so grants do not pile up over several pulses.
    s.pulseGrant = s.manualReset ? 0 : 1;
    s.signaled = 0;
    return true;
  });
}

// ---- mutexes

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  // An existing named mutex is opened as it is: the caller does not become
  // its owner.
  return CreateSync(name, MakeState(ObjectKind::Mutex), initialOwner != FALSE);
}

HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags, DWORD) {
  if (flags & ~CREATE_MUTEX_INITIAL_OWNER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateMutexW(attributes, (flags & CREATE_MUTEX_INITIAL_OWNER) != 0, name);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenSync(name, ObjectKind::Mutex); }

BOOL ReleaseMutex(HANDLE mutex) {
  std::shared_ptr<SyncObject> object = LookupSync(mutex, ObjectKind::Mutex);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> hub(WaitHubMutex());
  return SignalLocked(*object, Me::Current(CurrentTid())) ? TRUE : FALSE;
}

// ---- semaphores

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  // Establishes 0 <= count <= maximum, which ReleaseSemaphore relies on when it subtracts.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SyncState s = MakeState(ObjectKind::Semaphore);
  s.count = initialCount;
  s.maximum = maximumCount;
  return CreateSync(name, s, false);
}

HANDLE CreateSemaphoreExW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name,
                          DWORD flags, DWORD) {
  if (flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateSemaphoreW(attributes, initialCount, maximumCount, name);
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) { return OpenSync(name, ObjectKind::Semaphore); }

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  if (releaseCount <= 0) {
    // Checked before the handle, as Windows does.
    if (!LookupSync(semaphore, ObjectKind::Semaphore)) return FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Modify(semaphore, ObjectKind::Semaphore, [&](SyncState& s, SyncObject&) {
    // Compared by subtraction because count + releaseCount could overflow a LONG. With count 3 and
    // maximum 5, releasing 3 fails as 3 > 2, and the count stays 3: a release is all or nothing.
    if (releaseCount > s.maximum - s.count) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return false;
    }
    if (previousCount) *previousCount = s.count;
    s.count += releaseCount;
    return true;
  });
}

// ---- waitable timers

HANDLE CreateWaitableTimerW(LPSECURITY_ATTRIBUTES, BOOL manualReset, LPCWSTR timerName) {
  SyncState s = MakeState(ObjectKind::Timer);
  s.manualReset = manualReset ? 1 : 0;
  return CreateSync(timerName, s, false);
}

HANDLE CreateWaitableTimerExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR timerName, DWORD flags, DWORD) {
  // The high-resolution flag is accepted but changes nothing; only manual reset is passed on.
  if (flags & ~(CREATE_WAITABLE_TIMER_MANUAL_RESET | CREATE_WAITABLE_TIMER_HIGH_RESOLUTION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateWaitableTimerW(attributes, (flags & CREATE_WAITABLE_TIMER_MANUAL_RESET) != 0, timerName);
}

HANDLE OpenWaitableTimerW(DWORD, BOOL, LPCWSTR timerName) { return OpenSync(timerName, ObjectKind::Timer); }

BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period, PTIMERAPCROUTINE completionRoutine,
                      LPVOID, BOOL resume) {
  // Looked up first so that a bad handle is reported ahead of bad arguments; Modify looks it up
  // again for the change itself.
  if (!LookupSync(timer, ObjectKind::Timer)) return FALSE;
  if (!dueTime || period < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (completionRoutine) {
    // Completion routines run as APCs in alertable waits, which this layer
    // does not have.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  int64_t now = MonotonicNs();
  int64_t due;
  if (dueTime->QuadPart < 0) {
    int64_t relative = -dueTime->QuadPart;
    // From 100-ns units to nanoseconds: -10000 gives now + 1000000, one millisecond ahead. A time
    // too far off to represent is clamped to INT64_MAX instead of overflowing.
    due = relative > (INT64_MAX - now) / 100 ? INT64_MAX : now + relative * 100;
  } else {
    // An absolute FILETIME (100-ns units since 1601, UTC), taken against the
    // wall clock now.
    constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    int64_t wallFt = kUnixEpochAsFileTime + static_cast<int64_t>(wall.tv_sec) * 10000000 + wall.tv_nsec / 100;
    int64_t delta = dueTime->QuadPart - wallFt;
    // A time already past, including a due time of 0, expires at the next check.
    if (delta <= 0)
      due = now;
    else
      due = delta > (INT64_MAX - now) / 100 ? INT64_MAX : now + delta * 100;
  }
  BOOL ok = Modify(timer, ObjectKind::Timer, [&](SyncState& s, SyncObject&) {
    // Setting a timer stops it, makes it not signalled and starts it anew.
    s.signaled = 0;
    s.armed = 1;
    s.dueNs = due;
    // Milliseconds to nanoseconds, widened first because a 32-bit product would overflow from 2148
    // ms on. A period of 0 makes the timer one-shot.
    s.periodNs = static_cast<int64_t>(period) * 1000000;
    return true;
  });
  // Without power management a resume request succeeds but says so.
  if (ok && resume) SetLastError(ERROR_NOT_SUPPORTED);
  return ok;
}

BOOL CancelWaitableTimer(HANDLE timer) {
  return Modify(timer, ObjectKind::Timer, [](SyncState& s, SyncObject&) {
    // The signalled state stays as it is.
    s.armed = 0;
    return true;
  });
}
