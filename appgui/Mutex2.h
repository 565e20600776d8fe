#pragma once
// CMutex2: the program's mutex. An unnamed Win32 mutex, not initially
// owned, that also records which thread owns it and how often that thread
// holds it, so that code and tests can ask who holds a lock.

#include <atomic>

#include "platform/mfc/Sync.h"

class CMutex2 : public CMutex {
 public:
  CMutex2();
  ~CMutex2() override;

  // Waits for the mutex (an abandoned mutex counts as acquired), then
  // records the calling thread and counts the hold. FALSE on a time-out.
  BOOL Lock(DWORD timeout = INFINITE) override;
  // Drops one hold and releases the mutex; the owner is cleared with the
  // last hold. A thread that does not own the mutex changes nothing (the
  // release fails), so it cannot spoil the owner's count.
  BOOL Unlock() override;
  using CMutex::Unlock;

  // 0 when unowned.
  DWORD GetOwnerThreadId() const { return m_dwOwnerThread.load(); }
  LONG GetLockCount() const { return m_nLockCount.load(); }

 private:
  std::atomic<DWORD> m_dwOwnerThread{0};
  std::atomic<LONG> m_nLockCount{0};
};
