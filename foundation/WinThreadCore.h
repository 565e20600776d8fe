#pragma once
// The part of the framework's CWinThread that the thread classes stand on,
// with CWinThread's member names and meaning, over the platform layer's
// threads. When the window layer brings its CWinThread (message queues,
// PumpMessage over GetMessage), COVThread derives from that instead; the
// callers of the thread classes do not change.
//
// A thread object runs m_pfnThreadProc(m_pThreadParams) when it has a thread
// function, else InitInstance() and then Run() (or ExitInstance() when
// InitInstance fails). The return value is the thread's exit code. When the
// body ends with m_bAutoDelete set, the object deletes itself on its thread;
// otherwise the creator waits for m_hThread and deletes the object.

#include <atomic>

#include "platform/win32/base/Types.h"

typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

// The message loop of a thread that owns windows, provided by the window
// layer for the calling thread's queue (PeekMessageW with PM_NOREMOVE,
// GetMessage + TranslateMessage + DispatchMessage, the idle test).
class IThreadMessagePump {
 public:
  virtual BOOL HasMessage() = 0;
  // FALSE when the message was WM_QUIT (or the queue failed).
  virtual BOOL PumpMessage() = 0;
  // Whether the message just pumped should restart idle processing.
  virtual BOOL IsIdleMessage() = 0;

 protected:
  ~IThreadMessagePump() = default;
};
// Installed by the window layer; null while there are no message queues.
IThreadMessagePump* SetThreadMessagePump(IThreadMessagePump* pump);
IThreadMessagePump* GetThreadMessagePump();

class CWinThreadCore {
 public:
  CWinThreadCore();
  CWinThreadCore(AFX_THREADPROC threadProc, LPVOID parameter);
  // Closes the thread handle (the thread itself may still be ending).
  virtual ~CWinThreadCore();
  CWinThreadCore(const CWinThreadCore&) = delete;
  CWinThreadCore& operator=(const CWinThreadCore&) = delete;

  // Creates the thread with the creation flags (CREATE_SUSPENDED honoured),
  // stack size and security attributes. FALSE with the system's error when
  // no thread can be made; the object stays unstarted then.
  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread();
  DWORD SuspendThread();
  BOOL SetThreadPriority(int priority);
  int GetThreadPriority();
  operator HANDLE() const { return m_hThread; }

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL OnIdle(LONG count);
  virtual BOOL PumpMessage();
  virtual BOOL IsIdleMessage();
  // Frees the object when auto-delete is set.
  virtual void Delete();

  HANDLE m_hThread;
  // Read by the crash report's thread-name lookup on any thread.
  std::atomic<DWORD> m_nThreadID;
  // Written by the creator (or inside the thread) and read when the thread
  // ends, so it is atomic; assignment of TRUE/FALSE reads as in MFC.
  std::atomic<BOOL> m_bAutoDelete;
  LPVOID m_pThreadParams;
  AFX_THREADPROC m_pfnThreadProc;

 private:
  static DWORD ThreadStart(LPVOID self);
};
