#include "foundation/OvAPCManager.h"

#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Handles.h"

namespace {
// Run records the call per thread: several workers of one manager run
// calls at the same time.
thread_local COvAPCInvokation* t_currentCall = nullptr;
thread_local const COvAPCManagerBase* t_currentManager = nullptr;
}  // namespace

COvAPCInvokation::COvAPCInvokation(bool takeReference, COvAPCManagerBase* manager, void* userData)
    : m_pManager(manager), m_nRefCount(0), m_hWaitEvent(nullptr), m_pHeldManager(nullptr), m_pUserData(userData) {
  if (takeReference && manager != nullptr) {
    manager->AddRef();
    m_pHeldManager = manager;
  }
}

COvAPCInvokation::~COvAPCInvokation() {
  HANDLE event = m_hWaitEvent.exchange(nullptr);
  if (event != nullptr) {
    if (m_pEventOwner != nullptr) {
      m_pEventOwner->ReturnEvent(event);
      m_pEventOwner->Release();
    } else {
      CloseHandle(event);
    }
  }
  if (m_pHeldManager != nullptr) m_pHeldManager->Release();
}

ULONG COvAPCInvokation::AddRef() { return static_cast<ULONG>(++m_nRefCount); }

ULONG COvAPCInvokation::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

void COvAPCInvokation::AttachWaitEvent(HANDLE event, COvAPCManagerBase* owner) {
  if (owner != nullptr) owner->AddRef();
  m_pEventOwner = owner;
  m_hWaitEvent = event;
}

void COvAPCInvokation::Cancel() {
  m_bCancelled = true;
  Finish();
}

void COvAPCInvokation::Finish() {
  m_pManager = nullptr;
  if (HANDLE event = m_hWaitEvent.load()) SetEvent(event);
}

COvAPCManagerBase::COvAPCManagerBase() : m_nRefCount(0) {
  if (!InitializeCriticalSectionAndSpinCount(&m_baseLock, 0)) AfxThrowMemoryException();
}

COvAPCManagerBase::~COvAPCManagerBase() {
  for (HANDLE event : m_events) CloseHandle(event);
  DeleteCriticalSection(&m_baseLock);
}

ULONG COvAPCManagerBase::AddRef() { return static_cast<ULONG>(++m_nRefCount); }

ULONG COvAPCManagerBase::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

void COvAPCManagerBase::Run(COvAPCInvokation* call) {
  COvAPCInvokation* previousCall = t_currentCall;
  const COvAPCManagerBase* previousManager = t_currentManager;
  t_currentCall = call;
  t_currentManager = this;
  call->Execute();
  t_currentCall = previousCall;
  t_currentManager = previousManager;
}

COvAPCInvokation* COvAPCManagerBase::GetCurrentCall() const {
  return t_currentManager == this ? t_currentCall : nullptr;
}

HANDLE COvAPCManagerBase::GetEvent() {
  EnterCriticalSection(&m_baseLock);
  if (m_events.empty()) {
    HANDLE made = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (made == nullptr) {
      LeaveCriticalSection(&m_baseLock);
      return nullptr;
    }
    m_events.push_back(made);
  }
  HANDLE event = m_events.back();
  m_events.pop_back();
  LeaveCriticalSection(&m_baseLock);
  return event;
}

void COvAPCManagerBase::ReturnEvent(HANDLE event) {
  if (event == nullptr) return;
  ResetEvent(event);
  EnterCriticalSection(&m_baseLock);
  m_events.push_back(event);
  LeaveCriticalSection(&m_baseLock);
}
