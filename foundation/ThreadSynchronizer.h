#pragma once
// Objects that hand work to the GUI thread: InvokeInGUIThread posts a call
// of the object's GUI-side operation into the GUI thread's call manager,
// which the window layer installs (SetGuiCallManager) and runs in its
// message loop. Without it nothing is posted and the call answers false.

#include <atomic>

#include "foundation/OvAPCManager.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

// The GUI thread's call manager; the installer keeps it alive while installed.
COvAPCManagerBase* SetGuiCallManager(COvAPCManagerBase* manager);
COvAPCManagerBase* GetGuiCallManager();

class CThreadSynchronizer {
 public:
  CThreadSynchronizer();
  // Withdraws the object's calls from the GUI call manager and releases the
  // pending call.
  virtual ~CThreadSynchronizer();
  CThreadSynchronizer(const CThreadSynchronizer&) = delete;
  CThreadSynchronizer& operator=(const CThreadSynchronizer&) = delete;

  // Posts OnInvokeInGUIThread(argument); the new call becomes the pending
  // call and the previous one is released. False without a call manager.
  bool InvokeInGUIThread(DWORD argument);

 protected:
  // The GUI-side operation, run on the GUI thread.
  virtual void OnInvokeInGUIThread(DWORD argument) = 0;

 private:
  class CCall;
  CRITICAL_SECTION m_lock;
  COvAPCInvokation* m_pPending;
};
