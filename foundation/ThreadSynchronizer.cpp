#include "foundation/ThreadSynchronizer.h"

#include "platform/mfc/Exceptions.h"

namespace {
std::atomic<COvAPCManagerBase*> g_guiManager{nullptr};
}

COvAPCManagerBase* SetGuiCallManager(COvAPCManagerBase* manager) { return g_guiManager.exchange(manager); }
COvAPCManagerBase* GetGuiCallManager() { return g_guiManager.load(); }

// A call of the synchronizer's GUI-side operation; its user data is the
// synchronizer, so the destructor can withdraw it.
class CThreadSynchronizer::CCall : public COvAPCInvokation {
 public:
  CCall(COvAPCManagerBase* manager, CThreadSynchronizer* target, DWORD argument)
      : COvAPCInvokation(true, manager, target), m_pTarget(target), m_dwArgument(argument) {}
  void Execute() override {
    m_pTarget->OnInvokeInGUIThread(m_dwArgument);
    Finish();
  }

 private:
  CThreadSynchronizer* m_pTarget;
  DWORD m_dwArgument;
};

CThreadSynchronizer::CThreadSynchronizer() : m_pPending(nullptr) {
  if (!InitializeCriticalSectionAndSpinCount(&m_lock, 0)) AfxThrowMemoryException();
}

CThreadSynchronizer::~CThreadSynchronizer() {
  if (COvAPCManagerBase* manager = GetGuiCallManager()) manager->Withdraw(this);
  EnterCriticalSection(&m_lock);
  COvAPCInvokation* pending = m_pPending;
  m_pPending = nullptr;
  LeaveCriticalSection(&m_lock);
  if (pending != nullptr) pending->Release();
  DeleteCriticalSection(&m_lock);
}

bool CThreadSynchronizer::InvokeInGUIThread(DWORD argument) {
  COvAPCManagerBase* manager = GetGuiCallManager();
  COvAPCInvokation* fresh = nullptr;
  bool posted = false;
  if (manager != nullptr) {
    fresh = new CCall(manager, this, argument);
    fresh->AddRef();  // the pending reference
    posted = manager->Post(fresh);
    if (!posted) {
      fresh->Release();
      fresh = nullptr;
    }
  }
  EnterCriticalSection(&m_lock);
  COvAPCInvokation* previous = m_pPending;
  m_pPending = fresh;
  LeaveCriticalSection(&m_lock);
  if (previous != nullptr) previous->Release();
  return posted;
}
