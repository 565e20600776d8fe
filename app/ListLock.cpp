#include "app/ListLock.h"

#include "platform/win32/kernel/Interlocked.h"

namespace {
// A mutex left by a writer thread that ended counts as acquired, as the
// framework's locks count it.
bool Acquired(HANDLE object, DWORD timeout) {
  const DWORD r = ::WaitForSingleObject(object, timeout);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}
}  // namespace

CListLock::CListLock() : m_writer(FALSE), m_noReaders(FALSE, TRUE) { m_noReaders.SetEvent(); }

CListLock::~CListLock() = default;

bool CListLock::LockShared(DWORD timeout) {
  m_section.Lock();
  if (Acquired(m_writer.m_hObject, 0)) {
    // No writer: register and let the mutex go at once.
    ::InterlockedIncrement(&m_readers);
    m_noReaders.ResetEvent();
    m_writer.Unlock();
    m_section.Unlock();
    return true;
  }
  m_section.Unlock();
  // A writer holds the mutex (or is about to): queue behind it.
  if (!Acquired(m_writer.m_hObject, timeout)) return false;
  m_section.Lock();
  ::InterlockedIncrement(&m_readers);
  m_noReaders.ResetEvent();
  m_section.Unlock();
  m_writer.Unlock();
  return true;
}

void CListLock::UnlockShared() {
  m_section.Lock();
  if (::InterlockedDecrement(&m_readers) == 0) m_noReaders.SetEvent();
  m_section.Unlock();
}

bool CListLock::LockExclusive(DWORD timeout) {
  if (!Acquired(m_writer.m_hObject, timeout)) return false;
  if (Acquired(m_noReaders.m_hObject, timeout)) return true;
  m_writer.Unlock();
  return false;
}

void CListLock::UnlockExclusive() {
  // A reader that is registering finishes before the mutex goes.
  m_section.Lock();
  m_section.Unlock();
  m_writer.Unlock();
}
