// Critical sections, slim reader/writer locks, condition variables and
// one-time initialisation, on private futexes over the fields Windows has.

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/detail/Identity.h"

namespace {

using sonvera::win32::kernel::CurrentTid;

// Returns 0 after a wake, otherwise -1 with errno: EAGAIN if the word no longer equals expected,
// EINTR after a signal, ETIMEDOUT at the end of the timeout. A return proves nothing about the
// word, so lock callers test it again.
int FutexWait(void* word, uint32_t expected, const timespec* relative = nullptr) {
  return static_cast<int>(
      syscall(SYS_futex, word, FUTEX_WAIT | FUTEX_PRIVATE_FLAG, expected, relative, nullptr, 0));
}

// The private flag must match the one in FutexWait, and it limits waking to threads of this
// process.
void FutexWake(void* word, int count) {
  syscall(SYS_futex, word, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count, nullptr, nullptr, 0);
}

// The low 32 bits of a pointer-sized lock word, where the futex lives.
uint32_t* LowWord(PVOID* p) { return reinterpret_cast<uint32_t*>(p); }

HANDLE TidHandle(uint32_t tid) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(tid)); }

// Critical section lock word (LockCount): -1 free, 0 held, 1 held with
// waiters (the classic three-state futex mutex, shifted by one so that a
// free section reads -1 as on Windows).
constexpr LONG kFree = -1;
constexpr LONG kHeld = 0;
constexpr LONG kContended = 1;

// Acquire pairs with the release exchange in LeaveCriticalSection, so the new owner sees what the
// last one wrote.
bool TryLockWord(volatile LONG* word) {
  LONG expected = kFree;
  return __atomic_compare_exchange_n(word, &expected, kHeld, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

// Call only after winning the lock word. Relaxed order suffices for the owner, because a thread
// compares it only with its own id, which no other thread stores.
void TakeOwnership(LPCRITICAL_SECTION section, uint32_t tid) {
  __atomic_store_n(&section->OwningThread, TidHandle(tid), __ATOMIC_RELAXED);
  section->RecursionCount = 1;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) { InitializeCriticalSectionEx(section, 0, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  return InitializeCriticalSectionEx(section, spinCount, 0);
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spinCount, DWORD) {
  section->DebugInfo = nullptr;
  section->LockCount = kFree;
  section->RecursionCount = 0;
  section->OwningThread = nullptr;
  section->LockSemaphore = nullptr;
  // Only the low 24 bits are a count: 0x80000FA0 is stored as 0xFA0, which is 4000 spins.
  section->SpinCount = spinCount & 0x00FFFFFFu;
  return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  DWORD previous = static_cast<DWORD>(section->SpinCount);
  section->SpinCount = spinCount & 0x00FFFFFFu;
  return previous;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  uint32_t tid = CurrentTid();
  // Re-entry by the owner only raises the depth; the lock word stays as it is.
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) == TidHandle(tid)) {
    ++section->RecursionCount;
    return;
  }
  volatile LONG* word = &section->LockCount;
  for (ULONG_PTR spin = section->SpinCount; spin > 0; --spin) {
    // The plain load comes first so that spinning threads do not keep claiming the cache line with
    // failed exchanges.
    if (__atomic_load_n(word, __ATOMIC_RELAXED) == kFree && TryLockWord(word)) return TakeOwnership(section, tid);
    __builtin_ia32_pause();
  }
  if (!TryLockWord(word)) {
    // A waiter stores 1 and sleeps unless the old value was -1. When the owner leaves, it sees the
    // 1 and wakes one thread, whose exchange then returns -1 and takes the section. The word stays
    // 1 because others may still sleep, so the next leave may wake nobody, but no sleeper is
    // forgotten.
    while (__atomic_exchange_n(word, kContended, __ATOMIC_ACQUIRE) != kFree)
      FutexWait(const_cast<LONG*>(word), static_cast<uint32_t>(kContended));
  }
  TakeOwnership(section, tid);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  uint32_t tid = CurrentTid();
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) == TidHandle(tid)) {
    ++section->RecursionCount;
    return TRUE;
  }
  // Fails at once if another thread holds the section; the spin count is not used here.
  if (!TryLockWord(&section->LockCount)) return FALSE;
  TakeOwnership(section, tid);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // Leaving a section the thread does not own is a caller error; it must not
  // free someone else's lock.
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) != TidHandle(CurrentTid())) return;
  if (--section->RecursionCount > 0) return;
  // The owner is cleared while the word is still held. Done afterwards, it could erase the id of a
  // thread that had just entered.
  __atomic_store_n(&section->OwningThread, nullptr, __ATOMIC_RELAXED);
  // One wake is enough, since the woken thread enters with the contended value and passes the wake
  // on when it leaves.
  if (__atomic_exchange_n(&section->LockCount, kFree, __ATOMIC_RELEASE) == kContended)
    FutexWake(&section->LockCount, 1);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  section->LockCount = kFree;
  section->RecursionCount = 0;
  section->OwningThread = nullptr;
}

// ---- slim reader/writer locks: the low word holds a writer bit, a
// waiters bit and the reader count.

namespace {
// The three fields share one 32-bit word, so one compare-exchange checks and changes them
// together. 0x40000002 means two readers inside and at least one thread waiting.
constexpr uint32_t kWriter = 0x80000000u;
constexpr uint32_t kWaiters = 0x40000000u;
constexpr uint32_t kReaders = 0x3FFFFFFFu;

// May return without the lock being free, so both acquire loops read the word again afterwards.
void WaitOnLockWord(uint32_t* word, uint32_t seen) {
  // Announce a waiter so that the releasing side wakes us.
  if (!(seen & kWaiters)) {
    if (!__atomic_compare_exchange_n(word, &seen, seen | kWaiters, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
      return;  // changed meanwhile: look again
    seen |= kWaiters;
  }
  FutexWait(word, seen);
}
}  // namespace

void InitializeSRWLock(PSRWLOCK lock) { lock->Ptr = nullptr; }

BOOLEAN TryAcquireSRWLockExclusive(PSRWLOCK lock) {
  uint32_t* word = LowWord(&lock->Ptr);
  uint32_t s = __atomic_load_n(word, __ATOMIC_RELAXED);
  while ((s & (kWriter | kReaders)) == 0) {
    // Keeps the waiters bit if it is set, so this owner's release still wakes the sleepers. A
    // failed exchange reloads s, and the loop condition decides again.
    if (__atomic_compare_exchange_n(word, &s, s | kWriter, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return TRUE;
  }
  return FALSE;
}

BOOLEAN TryAcquireSRWLockShared(PSRWLOCK lock) {
  uint32_t* word = LowWord(&lock->Ptr);
  uint32_t s = __atomic_load_n(word, __ATOMIC_RELAXED);
  while (!(s & kWriter)) {
    if (__atomic_compare_exchange_n(word, &s, s + 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return TRUE;
  }
  return FALSE;
}

void AcquireSRWLockExclusive(PSRWLOCK lock) {
  uint32_t* word = LowWord(&lock->Ptr);
  for (;;) {
    uint32_t s = __atomic_load_n(word, __ATOMIC_RELAXED);
    if ((s & (kWriter | kReaders)) == 0) {
      if (__atomic_compare_exchange_n(word, &s, s | kWriter, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
      continue;
    }
    WaitOnLockWord(word, s);
  }
}

void AcquireSRWLockShared(PSRWLOCK lock) {
  uint32_t* word = LowWord(&lock->Ptr);
  for (;;) {
    uint32_t s = __atomic_load_n(word, __ATOMIC_RELAXED);
    // Only the writer bit blocks a reader; a waiting writer does not hold back new readers.
    if (!(s & kWriter)) {
      if (__atomic_compare_exchange_n(word, &s, s + 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
      continue;
    }
    WaitOnLockWord(word, s);
  }
}

void ReleaseSRWLockExclusive(PSRWLOCK lock) {
  uint32_t* word = LowWord(&lock->Ptr);
  // No reader can be counted while the writer bit is set, so storing 0 drops just the writer and
  // waiters bits. Everyone is woken, and those who lose the race set the waiters bit again.
  uint32_t old = __atomic_exchange_n(word, 0u, __ATOMIC_RELEASE);
  if (old & kWaiters) FutexWake(word, INT_MAX);
}

void ReleaseSRWLockShared(PSRWLOCK lock) {
  uint32_t* word = LowWord(&lock->Ptr);
  uint32_t old = __atomic_fetch_sub(word, 1u, __ATOMIC_RELEASE);
  // Only the last reader wakes. From 0x40000001 the subtraction leaves 0x40000000, which is
  // exchanged for 0. If that exchange fails, the word has moved on, and a thread that got in with
  // the waiters bit still set does the waking when it releases.
  if ((old & kReaders) == 1 && (old & kWaiters)) {
    uint32_t expected = kWaiters;
    if (__atomic_compare_exchange_n(word, &expected, 0u, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
      FutexWake(word, INT_MAX);
  }
}

// ---- condition variables: a sequence word that every wake advances.

namespace {

bool RelativeTimeout(DWORD milliseconds, timespec& out) {
  // False means wait without limit. Otherwise 1500 ms becomes 1 s and 500000000 ns.
  if (milliseconds == INFINITE) return false;
  out.tv_sec = milliseconds / 1000;
  out.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
  return true;
}

BOOL SleepOn(PCONDITION_VARIABLE condition, DWORD milliseconds, void (*unlock)(void*), void (*relock)(void*),
             void* lock) {
  uint32_t* word = LowWord(&condition->Ptr);
  // Read before the lock is released. A wake that comes between unlock and FutexWait changes the
  // word, so the wait returns at once instead of missing it.
  uint32_t seq = __atomic_load_n(word, __ATOMIC_ACQUIRE);
  unlock(lock);
  timespec timeout{};
  bool timed = RelativeTimeout(milliseconds, timeout);
  int rc = FutexWait(word, seq, timed ? &timeout : nullptr);
  // Saved because relock may itself make system calls that change errno.
  int err = rc == 0 ? 0 : errno;
  relock(lock);
  // Only a timeout counts as failure. A signal or an already advanced word also returns TRUE, so
  // callers must test their condition again in a loop.
  if (rc != 0 && err == ETIMEDOUT) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void InitializeConditionVariable(PCONDITION_VARIABLE condition) { condition->Ptr = nullptr; }

BOOL SleepConditionVariableCS(PCONDITION_VARIABLE condition, PCRITICAL_SECTION section, DWORD milliseconds) {
  // The section is left completely and re-entered at the same depth.
  struct Saved {
    PCRITICAL_SECTION section;
    LONG depth;
  } saved{section, section->RecursionCount};
  return SleepOn(
      condition, milliseconds,
      [](void* p) {
        auto* s = static_cast<Saved*>(p);
        // A depth of 1 makes the single leave below free the section even if it was entered
        // several times.
        s->section->RecursionCount = 1;
        LeaveCriticalSection(s->section);
      },
      [](void* p) {
        auto* s = static_cast<Saved*>(p);
        EnterCriticalSection(s->section);
        // Entering set the depth to 1; a thread that slept at depth 3 needs 3 again for its own
        // leaves to balance.
        s->section->RecursionCount = s->depth;
      },
      &saved);
}

// The flag must match how the caller holds the lock, since it selects both the release and the
// later re-acquire.
BOOL SleepConditionVariableSRW(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD milliseconds, ULONG flags) {
  if (flags & CONDITION_VARIABLE_LOCKMODE_SHARED)
    return SleepOn(
        condition, milliseconds, [](void* p) { ReleaseSRWLockShared(static_cast<PSRWLOCK>(p)); },
        [](void* p) { AcquireSRWLockShared(static_cast<PSRWLOCK>(p)); }, lock);
  return SleepOn(
      condition, milliseconds, [](void* p) { ReleaseSRWLockExclusive(static_cast<PSRWLOCK>(p)); },
      [](void* p) { AcquireSRWLockExclusive(static_cast<PSRWLOCK>(p)); }, lock);
}

void WakeConditionVariable(PCONDITION_VARIABLE condition) {
  uint32_t* word = LowWord(&condition->Ptr);
  // Advanced before the wake: a thread about to sleep then finds a different number and does not
  // block.
  __atomic_add_fetch(word, 1u, __ATOMIC_RELEASE);
  FutexWake(word, 1);
}

void WakeAllConditionVariable(PCONDITION_VARIABLE condition) {
  uint32_t* word = LowWord(&condition->Ptr);
  __atomic_add_fetch(word, 1u, __ATOMIC_RELEASE);
  FutexWake(word, INT_MAX);
}

// ---- one-time initialisation: the low two bits of the block are the state,
// the rest the context the function returned.

namespace {
// State 0 means not started, or failed and open to another try.
constexpr uintptr_t kOnceRunning = 1;
constexpr uintptr_t kOnceDone = 2;
constexpr uintptr_t kOnceStateMask = 3;
}  // namespace

void InitOnceInitialize(PINIT_ONCE initOnce) { initOnce->Ptr = nullptr; }

BOOL InitOnceExecuteOnce(PINIT_ONCE initOnce, PINIT_ONCE_FN function, PVOID parameter, LPVOID* context) {
  auto* word = reinterpret_cast<uintptr_t*>(&initOnce->Ptr);
  for (;;) {
    // Acquire pairs with the release store of the result, so data the function prepared behind the
    // context is visible here.
    uintptr_t s = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    if ((s & kOnceStateMask) == kOnceDone) {
      if (context) *context = reinterpret_cast<LPVOID>(s & ~kOnceStateMask);
      return TRUE;
    }
    if ((s & kOnceStateMask) == 0) {
      uintptr_t expected = 0;
      // Exactly one thread moves the state from 0 to running; the losers go round and look at the
      // new state.
      if (!__atomic_compare_exchange_n(word, &expected, kOnceRunning, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        continue;
      PVOID produced = nullptr;
      // Runs with no lock held. A null function counts as a failure.
      BOOL ok = function ? function(initOnce, parameter, &produced) : FALSE;
      // The context loses its low two bits to the state: 0x5008 is stored as 0x500A and handed out
      // as 0x5008. Contexts must therefore be aligned to 4 bytes. On failure the word returns to
      // 0, and one of the woken threads runs its own function.
      uintptr_t final = ok ? ((reinterpret_cast<uintptr_t>(produced) & ~kOnceStateMask) | kOnceDone) : 0;
      __atomic_store_n(word, final, __ATOMIC_RELEASE);
      // The store must come first, or a woken thread would still see the running state and sleep
      // again.
      FutexWake(LowWord(&initOnce->Ptr), INT_MAX);
      if (ok && context) *context = reinterpret_cast<LPVOID>(final & ~kOnceStateMask);
      return ok;
    }
    // Another thread runs the function: sleep until the word changes.
    FutexWait(LowWord(&initOnce->Ptr), static_cast<uint32_t>(s));
  }
}
