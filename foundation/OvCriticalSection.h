#pragma once
// The system's mutual-exclusion lock: a recursive critical section whose
// record lives on the heap, and its scoped holder.

#include "platform/win32/base/Types.h"

struct _RTL_CRITICAL_SECTION;

namespace OvOSAL {

class OvCriticalSection {
 public:
  OvCriticalSection();
  ~OvCriticalSection();
  OvCriticalSection(const OvCriticalSection&) = delete;
  OvCriticalSection& operator=(const OvCriticalSection&) = delete;

  void Lock();
  void Unlock();
  int TryLock();
  void AssertLockedByThisThread() const {}
  void AssertNotLockedByThisThread() const {}

 private:
  _RTL_CRITICAL_SECTION* m_pSection;
};

class OvCriticalSectionLock {
 public:
  OvCriticalSectionLock(OvCriticalSection& section, int lockNow = 1);
  ~OvCriticalSectionLock();
  OvCriticalSectionLock(const OvCriticalSectionLock&) = delete;
  OvCriticalSectionLock& operator=(const OvCriticalSectionLock&) = delete;

  void Lock();
  void Unlock();
  int TryLock();
  int IsLocked() const { return m_nLocked; }

 private:
  OvCriticalSection& m_section;
  int m_nLocked;
};

}  // namespace OvOSAL
