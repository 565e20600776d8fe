#pragma once
// CWinThread: a thread of the framework. A worker thread runs one function;
// a user-interface thread (a class derived from CWinThread, made from its
// run-time class) runs InitInstance, then its message loop (Run) until
// WM_QUIT, then ExitInstance. The loop calls PreTranslateMessage for each
// message and OnIdle(0), OnIdle(1), … while the queue is empty until OnIdle
// answers FALSE; idle time frees the thread's temporary CWnd objects.

#include "platform/mfc/CmdTarget.h"
#include "platform/win32/process/Threads.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID pParam);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;  // closes m_hThread

  // Starts the thread (suspended with CREATE_SUSPENDED). FALSE with the
  // error of CreateThread when no thread can be made.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  DWORD ResumeThread();
  DWORD SuspendThread();
  int GetThreadPriority();
  BOOL SetThreadPriority(int nPriority);
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  operator HANDLE() const { return m_hThread; }

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Handles a thread message (no window) through this object's map
  // (ON_THREAD_MESSAGE); TRUE when an entry took it.
  virtual BOOL DispatchThreadMessageEx(MSG* msg);
  // Deletes the object when m_bAutoDelete is set (at the thread's end).
  virtual void Delete();
  virtual CWnd* GetMainWnd();

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};

  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
};

// A worker thread running pfnThreadProc(pParam); its return value is the
// exit code. The object deletes itself at the end unless m_bAutoDelete is
// cleared before the thread ends (start it suspended to do so safely).
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// A user-interface thread of the class (derived from CWinThread, with
// DECLARE_DYNCREATE). NULL when the class cannot be made or no thread starts.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling framework thread: frees its temporary objects, deletes
// its CWinThread when m_bAutoDelete, and exits with nExitCode.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

// The CWinThread of the calling thread: the one AfxBeginThread started, the
// application object on the thread that constructed it, else NULL.
CWinThread* AfxGetThread();
// The current thread's main window (m_pMainWnd), or NULL.
CWnd* AfxGetMainWnd();
// The object CWnd::CreateEx of the calling thread is making a window for,
// until that window's first message attaches it; NULL otherwise.
CWnd* AfxGetWndInit();
void AfxPostQuitMessage(int nExitCode);
