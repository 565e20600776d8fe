/*
 * Keeps an owner and hold count beside the mutex, written only while the calling thread holds it.
 */
#include "appgui/Mutex2.h"

#include "platform/win32/process/Threads.h"

CMutex2::CMutex2() : CMutex(FALSE, nullptr, nullptr) {}

CMutex2::~CMutex2() = default;  // the base closes the handle

BOOL CMutex2::Lock(DWORD timeout) {
  if (!CMutex::Lock(timeout)) return FALSE;
  m_dwOwnerThread.store(GetCurrentThreadId());
  m_nLockCount.fetch_add(1);
  return TRUE;
}

BOOL CMutex2::Unlock() {
  if (m_dwOwnerThread.load() != GetCurrentThreadId()) return CMutex::Unlock();
  // Updated before the release, after which another thread may already be recording itself.
  if (m_nLockCount.fetch_sub(1) - 1 <= 0) {
    m_nLockCount.store(0);
    m_dwOwnerThread.store(0);
  }
  return CMutex::Unlock();
}
