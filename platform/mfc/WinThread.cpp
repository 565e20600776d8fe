/*
 * Starts framework threads, runs their message loop and cleans up at their end. AfxBeginThread
 * makes an object and starts it suspended; ThreadEntry then records it in the per-thread State and
 * runs either the thread function or InitInstance, Run and ExitInstance. Run alternates idle
 * rounds with PumpMessage, which offers a message to PreTranslateMessage before dispatching it.
 * EndOfThread closes both ways out, the return from ThreadEntry and AfxEndThread, and may delete
 * the object.
 */
#include "platform/mfc/WinThread.h"

#include "platform/mfc/Wnd.h"
#include "platform/mfc/detail/ThreadState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"

using sonvera::mfc::detail::State;

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  if (m_hThread != nullptr) CloseHandle(m_hThread);
  // State() belongs to the calling thread, so the entry is cleared just when the object dies on
  // the thread it stands for.
  if (State().thread == this) State().thread = nullptr;
}

CWinThread* AfxGetThread() { return State().thread; }

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

CWnd* AfxGetWndInit() { return State().wndInit; }

void AfxPostQuitMessage(int nExitCode) { PostQuitMessage(nExitCode); }

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

namespace {

// Cleans up after the thread's work: temporary objects go, the object is
// deleted when it deletes itself.
void EndOfThread(CWinThread* thread, BOOL deleteObject) {
  CWnd::DeleteTempMap();
  State().thread = nullptr;
  if (deleteObject && thread != nullptr) thread->Delete();
}

DWORD ThreadEntry(LPVOID parameter) {
  auto* thread = static_cast<CWinThread*>(parameter);
  State().thread = thread;
  DWORD exitCode;
  // A thread function takes precedence. Otherwise InitInstance decides: TRUE runs the loop, FALSE
  // goes straight to ExitInstance, and both give the exit code.
  if (thread->m_pfnThreadProc != nullptr) {
    exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (thread->InitInstance()) {
    exitCode = static_cast<DWORD>(thread->Run());
  } else {
    exitCode = static_cast<DWORD>(thread->ExitInstance());
  }
  // The exit code is already in a local, because the thread object may be gone after this call.
  EndOfThread(thread, TRUE);
  return exitCode;
}

}  // namespace

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // One object starts one thread: m_hThread is not reset when the thread ends, so a second call
  // fails.
  if (m_hThread != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD id = 0;
  // Always starts suspended. A thread running at once could finish and delete this object before
  // the handle and id are stored below.
  HANDLE handle = ::CreateThread(lpSecurityAttrs, nStackSize, &ThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (handle == nullptr) return FALSE;
  m_hThread = handle;
  m_nThreadID = id;
  // Once resumed, the thread may end and delete this object, so no member may be touched from here
  // on.
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(handle);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CWinThread::InitInstance() { return FALSE; }  // a UI thread class overrides it

// After the loop m_msgCur holds WM_QUIT, so this is the code given to PostQuitMessage. It is 0
// when no message was pumped.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::DispatchThreadMessageEx(MSG* msg) {
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  // Searches the most derived map first, then its bases, so a derived entry hides a base entry for
  // the same message.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr && entry == nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nSig != AfxSig_vwl) continue;
      // Below 0xC000 the number itself is compared. A registered message has an entry numbered
      // 0xC000 whose nLastID is the address of the variable holding the real number.
      bool matches = msg->message < 0xC000u ? e->nMessage == msg->message
                                            : e->nMessage == 0xC000u &&
                                                  *reinterpret_cast<const UINT*>(e->nLastID) == msg->message;
      if (matches) {
        entry = e;
        break;
      }
    }
  }
  if (entry == nullptr) return FALSE;
  // The map stores one generic member pointer type; the union gives back the type the handler was
  // declared with, which the AfxSig_vwl test above established.
  union {
    AFX_PMSG pfn;
    void (CCmdTarget::*pfn_vwl)(WPARAM, LPARAM);
  } h;
  h.pfn = entry->pfn;
  (this->*h.pfn_vwl)(msg->wParam, msg->lParam);
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // A message without a window goes to this object's map first; if no entry takes it, it falls
  // through to normal dispatch.
  if (pMsg->hwnd == nullptr && DispatchThreadMessageEx(pMsg)) return TRUE;
  // A thread without a main window walks the target's whole parent chain.
  // (The pointer is tested before use: a member call through null would let
  // the compiler drop the test below.)
  CWnd* mainWnd = AfxGetMainWnd();
  const HWND stop = mainWnd != nullptr ? mainWnd->GetSafeHwnd() : nullptr;
  if (CWnd::WalkPreTranslateTree(stop, pMsg)) return TRUE;
  // A window outside the main window's tree (a modeless top-level) still
  // gives the main window a last look (its accelerators).
  if (mainWnd != nullptr && pMsg->hwnd != nullptr) {
    CWnd* wnd = CWnd::FromHandle(pMsg->hwnd);
    if (wnd != nullptr && wnd->GetTopLevelParent() != mainWnd) return mainWnd->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  MSG& msg = State().msgCur;
  if (!GetMessageW(&msg, nullptr, 0, 0)) {
    m_msgCur = msg;  // WM_QUIT: its wParam is the exit code
    return FALSE;
  }
  // Copied before translation and dispatch, since a nested loop inside a handler overwrites the
  // shared msgCur.
  m_msgCur = msg;
  if (msg.message != WM_KICKIDLE && !PreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Messages that come often and change nothing the user sees do not
  // restart idle processing: a mouse move to the same place, paints and
  // the caret's system timer.
  auto& state = State();
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A first move to (10,10) counts, a repeat there does not. Other messages leave the record
    // alone, so a key press between the two changes nothing.
    if (state.ptCursorLast.x == pMsg->pt.x && state.ptCursorLast.y == pMsg->pt.y &&
        state.msgLast == pMsg->message)
      return FALSE;
    state.ptCursorLast = pMsg->pt;
    state.msgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118u;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // Let the main window and its descendants update their command states.
    CWnd* mainWnd = m_pMainWnd;
    if (mainWnd != nullptr && mainWnd->m_hWnd != nullptr && mainWnd->IsWindowVisible()) {
      AfxCallWndProc(mainWnd, mainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      mainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
  } else if (State().tempMapLock == 0) {
    // Free the temporary objects FromHandle made.
    AfxLockTempMaps();
    AfxUnlockTempMaps();
  }
  return lCount < 0;  // nothing more after the first two rounds
}

int CWinThread::Run() {
  auto& state = State();
  BOOL idle = TRUE;
  LONG idleCount = 0;
  for (;;) {
    // Peeking leaves the message queued. When OnIdle answers FALSE the loop moves on to
    // PumpMessage, which blocks until something arrives.
    while (idle && !PeekMessageW(&state.msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      // A message that counts restarts the idle rounds from 0 once the queue is empty again.
      if (IsIdleMessage(&state.msgCur)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (PeekMessageW(&state.msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (pfnThreadProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* thread = new CWinThread(pfnThreadProc, pParam);
  // Starting suspended lets the priority be set before any of the thread's code runs. The caller's
  // own CREATE_SUSPENDED is honoured by the test before ResumeThread.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    // Deleting the object may change the last error, so the cause is saved and put back.
    DWORD error = GetLastError();
    thread->Delete();
    SetLastError(error);
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // The class check comes first because the created object is cast to CWinThread unchecked.
  if (pThreadClass == nullptr || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
  if (thread == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    DWORD error = GetLastError();
    thread->Delete();
    SetLastError(error);
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete) {
  CWinThread* thread = State().thread;
  // ThreadEntry's own clean-up is not reached on this path, so it is done here before the exit.
  EndOfThread(thread, bDelete);
  ExitThread(nExitCode);
}
