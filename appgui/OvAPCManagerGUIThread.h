#pragma once
// The call manager of a thread with windows: other threads post counted
// calls (COvAPCInvokation) into its queue and a hidden message-only window
// of the manager's thread runs them there, in posting order, on WM_USER + 1.
//
// One dispatch message drains every call that may run now. A call with
// DeferWhileDisabled waits while the reference window (the main window) is
// disabled by a modal dialog, one with DeferWhileCaptured while a window
// holds the mouse capture; later calls run past them and a 500 ms timer
// retries the deferred ones. While a call runs a modal loop, a nested
// dispatch runs only calls with AllowNested.
//
// Lock order: the queue lock, then the event pool's lock (base). The queue
// lock is never held while a call runs.

#include <atomic>
#include <vector>

#include "foundation/OvAPCManager.h"
#include "foundation/OvCriticalSection.h"
#include "platform/win32/base/Types.h"

class CWnd;

class COvAPCManagerGUIThread : public COvAPCManager<COvAPCInvokation::EInvokationFlagsX> {
 public:
  using Flags = COvAPCInvokation::EInvokationFlagsX;
  static constexpr UINT kDispatchMessage = 0x0400 + 1;  // WM_USER + 1
  static constexpr UINT kRetryMilliseconds = 500;

  COvAPCManagerGUIThread();
  ~COvAPCManagerGUIThread() override;

  // The process-wide GUI-thread manager, made on first use by any thread;
  // the holder keeps one reference. ReleaseInstance drops it and empties
  // the holder (after Shutdown, at the end of the program).
  static COvAPCManagerGUIThread* Instance();
  static void ReleaseInstance();

  // Makes the message window on the calling thread, which from then on runs
  // the calls. Calls queued before run at once (a dispatch is posted).
  BOOL CreateMessageWindow();

  // Queues the call (taking a reference) and wakes the window. False after
  // shut-down, or when the wake-up could not be posted: the call is then
  // withdrawn at once (completed as cancelled) and never runs.
  bool PostInvokation(COvAPCInvokation* call);
  // Waits up to `timeout` ms (INFINITE without limit) until the call has
  // run; false on time-out and for a withdrawn call.
  bool WaitForInvokation(COvAPCInvokation* call, DWORD timeout);
  // Withdraws every queued call with that owner key: they are completed as
  // cancelled (their waiters wake) and never run. Their count.
  int RemoveInvokations(void* owner);
  // Withdraws this one call if it is still queued; false when it is taken
  // (running or run) or was never queued here.
  bool RemoveInvokation(COvAPCInvokation* call);
  bool IsShutDown();
  // Refuses further posts, destroys the window and runs what may run now on
  // the calling thread; calls that still cannot run are withdrawn.
  void Shutdown();

  // The main window while it exists; the previous one is returned.
  CWnd* SetReferenceWindow(CWnd* window);
  CWnd* GetReferenceWindow() const { return m_pReferenceWindow.load(); }
  // The thread that made the message window (0 before).
  DWORD GetThreadId() const { return m_dwThreadId.load(); }
  HWND GetMessageWindowHandle() const;
  // Queued calls (for diagnostics and tests).
  int GetQueueLength();

  // The framework's names for the operations above.
  bool Wait(COvAPCInvokation* call, DWORD milliseconds) override { return WaitForInvokation(call, milliseconds); }
  bool IsShuttingDown() override { return IsShutDown(); }
  bool Post(COvAPCInvokation* call) override { return PostInvokation(call); }
  int Withdraw(void* userData) override { return RemoveInvokations(userData); }

 private:
  class CMessageWindow;
  friend class CMessageWindow;

  // One dispatch: runs calls until a scan finds none that may run.
  void Dispatch();
  void OnRetryTimer();
  bool IsQueuedLocked(COvAPCInvokation* call) const;
  void CancelAll(std::vector<COvAPCInvokation*>& calls);

  OvOSAL::OvCriticalSection m_queueLock;  // guards the fields below but the window
  std::vector<COvAPCInvokation*> m_queue;
  UINT_PTR m_nRetryTimer;
  std::atomic<CWnd*> m_pReferenceWindow;
  bool m_bShutDown;
  std::atomic<DWORD> m_dwThreadId;
  HWND m_hWindow;  // the message window's handle while it exists
  CMessageWindow* m_pWindow;
};
