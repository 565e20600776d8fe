#include "foundation/OvCriticalSection.h"

#include <new>

#include "platform/win32/kernel/Sync.h"

namespace OvOSAL {

// An allocation failure leaves the record missing; every use then does
// nothing rather than touching a null record, and TryLock reports failure.
OvCriticalSection::OvCriticalSection() : m_pSection(new (std::nothrow) CRITICAL_SECTION) {
  if (m_pSection) InitializeCriticalSection(m_pSection);
}

OvCriticalSection::~OvCriticalSection() {
  if (!m_pSection) return;
  DeleteCriticalSection(m_pSection);
  delete m_pSection;
}

void OvCriticalSection::Lock() {
  if (m_pSection) EnterCriticalSection(m_pSection);
}

void OvCriticalSection::Unlock() {
  if (m_pSection) LeaveCriticalSection(m_pSection);
}

int OvCriticalSection::TryLock() { return m_pSection ? TryEnterCriticalSection(m_pSection) : 0; }

OvCriticalSectionLock::OvCriticalSectionLock(OvCriticalSection& section, int lockNow)
    : m_section(section), m_nLocked(lockNow) {
  if (m_nLocked) m_section.Lock();
}

OvCriticalSectionLock::~OvCriticalSectionLock() { Unlock(); }

void OvCriticalSectionLock::Lock() {
  if (m_nLocked) return;
  m_section.Lock();
  m_nLocked = 1;
}

void OvCriticalSectionLock::Unlock() {
  if (!m_nLocked) return;
  m_section.Unlock();
  m_nLocked = 0;
}

int OvCriticalSectionLock::TryLock() {
  if (!m_nLocked) m_nLocked = m_section.TryLock() ? 1 : 0;
  return m_nLocked;
}

}  // namespace OvOSAL
