#pragma once
// The framework's synchronisation objects over the layer's kernel objects
// (platform/win32/kernel/Sync.h): CCriticalSection, CMutex, CEvent,
// CSemaphore, and the lock helpers CSingleLock and CMultiLock.
//
// A kernel object that cannot be created (for example a name already used
// by an object of another type) throws CResourceException*, as MFC does;
// GetLastError then tells why (ERROR_INVALID_HANDLE for a name of another
// type). Opening an existing named object leaves ERROR_ALREADY_EXISTS as
// the last error, so a caller can tell it was not created.

#include "platform/mfc/Object.h"
#include "platform/win32/kernel/Sync.h"

class CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)

 public:
  explicit CSyncObject(LPCWSTR name);
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;
  ~CSyncObject() override;

  operator HANDLE() const { return m_hObject; }

  // TRUE when the object was acquired (an abandoned mutex counts as
  // acquired), FALSE when the time ran out or the wait failed.
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;
  // Semaphores release `count`; the others ignore it and answer TRUE.
  virtual BOOL Unlock(LONG count, LPLONG previousCount = nullptr);

  HANDLE m_hObject;
};

// Recursive and process-local; has no handle (m_hObject is null), so it
// cannot take part in a CMultiLock.
class CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)

 public:
  CCriticalSection();
  ~CCriticalSection() override;

  operator CRITICAL_SECTION*() { return &m_sect; }

  BOOL Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
  }
  // The time-out is ignored, as in MFC: it waits for as long as it takes.
  BOOL Lock(DWORD) override { return Lock(); }
  BOOL Unlock() override {
    LeaveCriticalSection(&m_sect);
    return TRUE;
  }
  using CSyncObject::Unlock;

  CRITICAL_SECTION m_sect;
};

class CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)

 public:
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCWSTR name = nullptr, LPSECURITY_ATTRIBUTES attributes = nullptr);
  // ReleaseMutex: FALSE when this thread does not own it.
  BOOL Unlock() override;
  using CSyncObject::Unlock;
};

class CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)

 public:
  // initiallyOwn: created signalled; manualReset: stays signalled until
  // ResetEvent (otherwise one waiter takes the signal).
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCWSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL SetEvent();
  BOOL PulseEvent();
  BOOL ResetEvent();
  // An event needs no release: TRUE.
  BOOL Unlock() override { return TRUE; }
  using CSyncObject::Unlock;
};

class CSemaphore : public CSyncObject {
  DECLARE_DYNAMIC(CSemaphore)

 public:
  explicit CSemaphore(LONG initialCount = 1, LONG maxCount = 1, LPCWSTR name = nullptr,
                      LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL Unlock() override { return Unlock(1, nullptr); }
  // ReleaseSemaphore: FALSE when the count would pass the maximum.
  BOOL Unlock(LONG count, LPLONG previousCount = nullptr) override;
};

// Locks one object for the scope of the lock object.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  // Unlocks when locked.
  ~CSingleLock() { Unlock(); }

  BOOL Lock(DWORD timeout = INFINITE);
  // TRUE when no longer locked.
  BOOL Unlock();
  BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
  BOOL IsLocked() const { return m_bAcquired; }

 protected:
  CSyncObject* m_pObject;
  HANDLE m_hObject;
  BOOL m_bAcquired;
};

// Waits for several objects (up to MAXIMUM_WAIT_OBJECTS) at once.
class CMultiLock {
 public:
  CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock = FALSE);
  CMultiLock(const CMultiLock&) = delete;
  CMultiLock& operator=(const CMultiLock&) = delete;
  ~CMultiLock();

  // WaitForMultipleObjects (MsgWaitForMultipleObjects with a wake mask, when
  // the window layer is linked; without it a wake mask fails with
  // WAIT_FAILED and ERROR_NOT_SUPPORTED). Answers the wait's result; the
  // objects it acquired count as locked: all of them after a wait for all,
  // the one signalled after a wait for any.
  DWORD Lock(DWORD timeout = INFINITE, BOOL waitForAll = TRUE, DWORD wakeMask = 0);
  // Unlocks every locked object; TRUE.
  BOOL Unlock();
  // Releases `count` on each locked semaphore; TRUE when there was one.
  BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
  // Whether object `index` is locked (FALSE for an index out of range).
  BOOL IsLocked(DWORD index) const;

 protected:
  CSyncObject** m_ppObjectArray;
  HANDLE* m_pHandleArray;
  BOOL* m_bLockedArray;
  DWORD m_dwCount;
};
