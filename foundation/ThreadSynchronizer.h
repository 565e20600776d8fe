#pragma once
// Objects that run one operation of their own on the GUI thread: a thread
// that is not the GUI thread posts a call of OnSynchronize into the GUI
// thread's call manager (InvokeInGUIThread) and may wait for it
// (WaitForGUIThread), or does both at once (Synchronize). The window layer
// installs the manager (SetGuiCallManager) on the thread that runs its
// calls; without it nothing is posted and the calls answer false.
//
// The object withdraws its queued calls when it is destroyed, so none
// reaches a destroyed object; a thread waiting for a withdrawn call wakes
// and is told the call did not run.

#include <atomic>

#include "foundation/OvAPCManager.h"
#include "foundation/OvCriticalSection.h"
#include "platform/win32/base/Types.h"

// The GUI thread's call manager; the installer keeps it alive while
// installed. Install it on the thread that runs its calls: that thread is
// then the one on which Synchronize runs the operation directly.
COvAPCManagerBase* SetGuiCallManager(COvAPCManagerBase* manager);
COvAPCManagerBase* GetGuiCallManager();
// The thread that installed the current call manager (0 without one).
DWORD GetGuiCallThreadId();

class CThreadSynchronizer {
 public:
  // How Synchronize ended. Failed is 0, so a plain truth test still asks
  // "did it run".
  enum ESyncResult {
    SyncFailed = 0,          // not posted, withdrawn, or not run within the time-out
    SyncRanInGUIThread = 1,  // posted and run on the GUI thread
    SyncRanHere = 2,         // called on the GUI thread itself: run directly
  };

  CThreadSynchronizer();
  // Withdraws the object's queued calls from the GUI call manager and
  // releases the pending call.
  virtual ~CThreadSynchronizer();
  CThreadSynchronizer(const CThreadSynchronizer&) = delete;
  CThreadSynchronizer& operator=(const CThreadSynchronizer&) = delete;

  // On the GUI thread runs OnSynchronize(argument) and OnSynchronized(true)
  // at once; elsewhere posts them (InvokeInGUIThread) and waits up to
  // `timeout` ms (INFINITE without limit) for them to run.
  virtual ESyncResult Synchronize(DWORD argument, DWORD timeout, int mode = 0);
  // Posts OnSynchronize(argument) followed by OnSynchronized(true); mode 1
  // defers the call during mouse capture and modal dialogs and never runs it
  // nested, any other mode may run nested. The new call becomes the pending
  // call and the previous one is released. False without a call manager or
  // when the manager refuses the call (it never runs then).
  virtual bool InvokeInGUIThread(DWORD argument, int mode = 0);
  // Takes the pending call and waits up to `timeout` ms for it; true when
  // it ran, false without one, when withdrawn or on time-out.
  virtual bool WaitForGUIThread(DWORD timeout);

 protected:
  // The GUI-side operation, run on the GUI thread.
  virtual void OnSynchronize(DWORD argument) = 0;
  // After OnSynchronize, with true; does nothing by default.
  virtual void OnSynchronized(bool) {}

 private:
  void RunSynchronize(DWORD argument, COvAPCInvokation* call);

  OvOSAL::OvCriticalSection m_lock;  // guards m_pPending; never held while waiting
  COvAPCInvokation* m_pPending;
};
