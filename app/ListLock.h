#pragma once
// The reader/writer lock of lists that several threads walk: the device and
// file lists of the portable-device threads, the program-wide list of video
// effects and the watch folders. Any number of readers hold it together; a
// writer holds it alone. A writer that has the mutex waits only for the
// readers that registered before it; new readers queue behind it.
//
// Nesting: a thread must not take it shared twice (a waiting writer would
// block the second hold and itself wait for the first), nor take it
// exclusively while it holds it shared. The writer mutex belongs to a
// thread: the thread that took the lock exclusively releases it.

#include "platform/mfc/Sync.h"

class CListLock {
 public:
  // Raises the system error (CResourceException*) when one of the objects
  // cannot be made.
  CListLock();
  CListLock(const CListLock&) = delete;
  CListLock& operator=(const CListLock&) = delete;
  // The lock must not be held.
  virtual ~CListLock();

  // True when the caller now reads under the lock, false when `timeout`
  // (milliseconds, INFINITE allowed) ran out first; nothing is held then.
  bool LockShared(DWORD timeout);
  void UnlockShared();
  // True when the caller now holds the lock alone. The wait for the mutex
  // and the wait for the readers each may take `timeout`.
  bool LockExclusive(DWORD timeout);
  void UnlockExclusive();

  // The number of registered readers (for diagnostics and tests).
  LONG GetReaderCount() const { return m_readers; }

  struct SharedGuard {
    explicit SharedGuard(CListLock& lock) : m_lock(&lock) { m_lock->LockShared(INFINITE); }
    ~SharedGuard() { m_lock->UnlockShared(); }
    SharedGuard(const SharedGuard&) = delete;
    SharedGuard& operator=(const SharedGuard&) = delete;
    CListLock* m_lock;
  };
  struct ExclusiveGuard {
    explicit ExclusiveGuard(CListLock& lock) : m_lock(&lock) { m_lock->LockExclusive(INFINITE); }
    ~ExclusiveGuard() { m_lock->UnlockExclusive(); }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;
    CListLock* m_lock;
  };

 private:
  // Changed only inside m_section, with interlocked operations, so that
  // the count and the event move as one step.
  volatile LONG m_readers = 0;
  CMutex m_writer;
  // Manual reset; signalled exactly while no reader is registered.
  CEvent m_noReaders;
  CCriticalSection m_section;
};
