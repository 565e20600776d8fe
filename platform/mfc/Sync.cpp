/*
 * Wraps kernel mutexes, events and semaphores, and a process-local critical section, behind one
 * base class whose Lock waits on m_hObject and whose destructor closes it. CSingleLock and
 * CMultiLock sit on top: they remember what they acquired so as to release it later, and hold
 * plain pointers to the objects, which must therefore outlive them. CSingleLock goes through the
 * object's virtual Lock, while CMultiLock waits on the handles directly and uses the objects only
 * for releasing.
 */
#include "platform/mfc/Sync.h"

#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Errors.h"

// The window layer's wait. This library links the window layer, so it is
// always there; the weak reference only keeps the declaration local.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) __attribute__((weak));

// The run-time class data set up here is what lets CMultiLock::Unlock(count) tell a CSemaphore
// from the other objects.
IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

CSyncObject::CSyncObject(LPCWSTR) : m_hObject(nullptr) {}

CSyncObject::~CSyncObject() {
  if (m_hObject) {
    CloseHandle(m_hObject);
    m_hObject = nullptr;
  }
}

BOOL CSyncObject::Lock(DWORD timeout) {
  DWORD result = WaitForSingleObject(m_hObject, timeout);
  // An abandoned mutex was left by a thread that ended while owning it; the waiter owns it now and
  // must still unlock it.
  return (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG, LPLONG) { return TRUE; }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) {
  // As MFC: the Windows error as an HRESULT; out of memory is the memory
  // exception, anything else a COleException carrying it.
  if (!InitializeCriticalSectionAndSpinCount(&m_sect, 0)) AfxThrowOleException(HRESULT_FROM_WIN32(GetLastError()));
}

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

CMutex::CMutex(BOOL initiallyOwn, LPCWSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name) {
  // On failure the handle stays null, so the base destructor, which runs as the throw unwinds, has
  // nothing to close.
  m_hObject = CreateMutexW(attributes, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCWSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
  // CreateEventW takes the reset mode before the initial state, the reverse of this constructor's
  // order; both are BOOL, so a swap would still compile.
  m_hObject = CreateEventW(attributes, manualReset, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCWSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
  m_hObject = CreateSemaphoreW(attributes, initialCount, maxCount, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount) {
  return ReleaseSemaphore(m_hObject, count, previousCount);
}

// ---- CSingleLock ------------------------------------------------------------------------

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(nullptr), m_bAcquired(FALSE) {
  if (!object) AfxThrowInvalidArgException();
  m_hObject = object->m_hObject;
  if (initialLock) Lock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
  if (m_bAcquired) return TRUE;  // already held through this lock
  m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // A failed release keeps m_bAcquired set and gives FALSE; with nothing held the object is not
  // touched and the answer is TRUE.
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount) {
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock(count, previousCount);
  return !m_bAcquired;
}

// ---- CMultiLock -------------------------------------------------------------------------

CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : m_ppObjectArray(objects), m_pHandleArray(nullptr), m_bLockedArray(nullptr), m_dwCount(count) {
  if (!objects || count == 0 || count > MAXIMUM_WAIT_OBJECTS) AfxThrowInvalidArgException();
  m_pHandleArray = new HANDLE[count];
  m_bLockedArray = new BOOL[count];
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]) {
      // The destructor does not run when a constructor throws, so both arrays are freed by hand.
      delete[] m_pHandleArray;
      delete[] m_bLockedArray;
      AfxThrowInvalidArgException();
    }
    // A critical section has no handle; the wait then fails (ERROR_INVALID_HANDLE).
    m_pHandleArray[i] = objects[i]->m_hObject;
    m_bLockedArray[i] = FALSE;
  }
  if (initialLock) Lock();
}

CMultiLock::~CMultiLock() {
  // Must come first: Unlock reads m_bLockedArray, which is freed below.
  Unlock();
  delete[] m_pHandleArray;
  delete[] m_bLockedArray;
}

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll, DWORD wakeMask) {
  DWORD result;
  if (wakeMask == 0) {
    result = WaitForMultipleObjects(m_dwCount, m_pHandleArray, waitForAll, timeout);
  } else if (MsgWaitForMultipleObjects) {
    result = MsgWaitForMultipleObjects(m_dwCount, m_pHandleArray, waitForAll, timeout, wakeMask);
  } else {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  // Starting at m_dwCount means nothing acquired. With three objects, results 0 to 2 give that
  // index and WAIT_ABANDONED_0 + 1 gives 1; a time-out, a failure or, with a wake mask,
  // WAIT_OBJECT_0 + 3 for waiting input leaves it at 3 and marks nothing.
  DWORD index = m_dwCount;
  if (result < WAIT_OBJECT_0 + m_dwCount)  // WAIT_OBJECT_0 is 0
    index = result - WAIT_OBJECT_0;
  else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + m_dwCount)
    index = result - WAIT_ABANDONED_0;
  if (index < m_dwCount) {
    if (waitForAll) {
      for (DWORD i = 0; i < m_dwCount; ++i) m_bLockedArray[i] = TRUE;
    } else {
      m_bLockedArray[index] = TRUE;
    }
  }
  return result;
}

BOOL CMultiLock::Unlock() {
  for (DWORD i = 0; i < m_dwCount; ++i)
    if (m_bLockedArray[i]) m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock();
  return TRUE;
}

BOOL CMultiLock::Unlock(LONG count, LPLONG previousCount) {
  BOOL any = FALSE;
  for (DWORD i = 0; i < m_dwCount; ++i) {
    if (m_bLockedArray[i] && DYNAMIC_DOWNCAST(CSemaphore, m_ppObjectArray[i])) {
      any = TRUE;
      // Each semaphore released here writes to the same previousCount, so the last one's value
      // remains. A failed release keeps the entry locked.
      m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock(count, previousCount);
    }
  }
  return any;
}

BOOL CMultiLock::IsLocked(DWORD index) const { return index < m_dwCount ? m_bLockedArray[index] : FALSE; }
