/*
 * Carries one operation of an object over to the GUI thread and lets another thread wait for it.
 * InvokeInGUIThread posts RunSynchronize to the installed call manager and keeps a counted
 * reference in m_pPending, which WaitForGUIThread takes out and waits on. Synchronize chains the
 * two, or runs the operation directly when it is already on the GUI thread.
 */
#include "foundation/ThreadSynchronizer.h"

#include "foundation/PortionedTodo.h"
#include "platform/win32/process/Threads.h"

namespace {
std::atomic<COvAPCManagerBase*> g_guiManager{nullptr};
std::atomic<DWORD> g_guiManagerThread{0};
}  // namespace

COvAPCManagerBase* SetGuiCallManager(COvAPCManagerBase* manager) {
  g_guiManagerThread = manager != nullptr ? GetCurrentThreadId() : 0;
  return g_guiManager.exchange(manager);
}
COvAPCManagerBase* GetGuiCallManager() { return g_guiManager.load(); }
DWORD GetGuiCallThreadId() { return g_guiManagerThread.load(); }

CThreadSynchronizer::CThreadSynchronizer() : m_pPending(nullptr) {}

CThreadSynchronizer::~CThreadSynchronizer() {
  if (COvAPCManagerBase* manager = GetGuiCallManager()) manager->Withdraw(this);
  m_lock.Lock();
  COvAPCInvokation* pending = m_pPending;
  m_pPending = nullptr;
  m_lock.Unlock();
  if (pending != nullptr) pending->Release();
}

void CThreadSynchronizer::RunSynchronize(DWORD argument, COvAPCInvokation*) {
  OnSynchronize(argument);
  OnSynchronized(true);
}

CThreadSynchronizer::ESyncResult CThreadSynchronizer::Synchronize(DWORD argument, DWORD timeout, int mode) {
  const DWORD self = GetCurrentThreadId();
  const DWORD mainThread = GetMainThreadId();
  const DWORD guiThread = GetGuiCallThreadId();
  // Posting from the GUI thread and waiting there would wait for ourselves.
  if ((mainThread != 0 && self == mainThread) || (guiThread != 0 && self == guiThread)) {
    // The direct run leaves m_pPending alone, so a call posted earlier stays queued and can still
    // be waited for.
    RunSynchronize(argument, nullptr);
    return SyncRanHere;
  }
  if (!InvokeInGUIThread(argument, mode)) return SyncFailed;
  return WaitForGUIThread(timeout) ? SyncRanInGUIThread : SyncFailed;
}

bool CThreadSynchronizer::InvokeInGUIThread(DWORD argument, int mode) {
  using Flags = COvAPCInvokation::EInvokationFlagsX;
  COvAPCManagerBase* manager = GetGuiCallManager();
  COvAPCInvokation* fresh = nullptr;
  bool posted = false;
  if (manager != nullptr) {
    const Flags options = mode == 1 ? static_cast<Flags>(COvAPCInvokation::DeferWhileCaptured |
                                                         COvAPCInvokation::DeferWhileDisabled)
                                    : COvAPCInvokation::AllowNested;
    // Waitable: the call keeps the manager alive for WaitForGUIThread.
    fresh = new CInvokation1Impl<Flags, CThreadSynchronizer, void, DWORD>(
        manager, this, &CThreadSynchronizer::RunSynchronize, options, argument, true);
    // Taken before Post because the GUI thread may run the call and drop its reference before Post
    // returns.
    fresh->AddRef();  // the pending reference
    posted = manager->Post(fresh);
    if (!posted) {
      fresh->Release();
      fresh = nullptr;
    }
  }
  m_lock.Lock();
  COvAPCInvokation* previous = m_pPending;
  // A failed post stores null here, so a later wait answers false instead of reporting the outcome
  // of an older call.
  m_pPending = fresh;
  m_lock.Unlock();
  if (previous != nullptr) previous->Release();
  return posted;
}

bool CThreadSynchronizer::WaitForGUIThread(DWORD timeout) {
  m_lock.Lock();
  COvAPCInvokation* call = m_pPending;
  // Taking the call out under the lock gives it to one waiter; a second wait without a new post
  // returns false.
  m_pPending = nullptr;
  m_lock.Unlock();
  if (call == nullptr) return false;
  bool ran;
  // A call that has already finished is answered without the manager, whatever the time-out.
  if (call->IsCompleted()) {
    ran = !call->IsCancelled();
  } else {
    COvAPCManagerBase* manager = call->GetHeldManager();
    ran = manager != nullptr && manager->Wait(call, timeout);
  }
  call->Release();
  return ran;
}
