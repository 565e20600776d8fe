#pragma once
// The program's thread classes. Every thread the program starts for its own
// work is one of these: a name, a list of per-thread environments told when
// the thread begins and ends, an exception handler guarding the body, and a
// process-wide registry of live threads by which the crash report names a
// thread.
//
// Body of a worker, in passes: environments' OnThreadBegin (list order) ->
// thread function (or ThreadMain) -> environments' OnThreadEnd. The pass runs
// in a structured-exception frame whose filter asks the exception handler;
// when it answers 1 the pass is abandoned and the body starts again from the
// environments' begin (which COVJorvoThreadEnvironment ignores while set up).
//
// Ownership: after Start the object belongs to its creator, who waits for
// m_hThread and deletes it, or sets m_bAutoDelete so that the object
// deletes itself when the thread ends. A creator that does not wait starts
// the thread suspended, sets auto-delete and resumes it (CreateAndResume).

#include <vector>

#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadEnvironment.h"
#include "foundation/WinThreadCore.h"
#include "platform/win32/kernel/Sync.h"

class ICrashGuard;

class COVThread : public CWinThreadCore, public COVThreadEnvironmentAccu {
 public:
  class CInstanceList;

  // threadProc null: the thread runs ThreadMain. The object enters the
  // registry of live threads (made on first use).
  COVThread(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name);
  ~COVThread() override;

  // Stores the handler, adds the environment (null adds nothing), moves the
  // thread function and argument into the own fields and puts ThreadEntry in
  // their place, then creates the thread suspended, sets the priority,
  // clears auto-delete and resumes unless the caller asked for
  // CREATE_SUSPENDED. FALSE (object unstarted) when no thread can be made.
  virtual BOOL Start(ICrashGuard* exceptionHandler = nullptr, int priority = 0, UINT stackSize = 0,
                     DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr,
                     IOvThreadEnvironment* environment = nullptr);
  // The body of a thread without a thread function.
  virtual UINT ThreadMain() { return 0; }
  BOOL InitInstance() override { return FALSE; }

  // A plain COVThread: no environment of its own, no default handler. Null
  // when the thread can't be made (the object is destroyed then).
  static COVThread* Create(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name, int priority = 0,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr,
                           ICrashGuard* exceptionHandler = nullptr, IOvThreadEnvironment* environment = nullptr);

  // The crash report's lookup: the name of the first registered thread with
  // this id. FALSE at once for a null buffer or size < 1; else the buffer is
  // emptied first and FALSE means "not registered".
  static BOOL GetThreadName(DWORD threadId, wchar_t* buffer, int size);

  const OvOSAL::OvString& GetName() const { return m_strName; }
  ICrashGuard* GetExceptionHandler() const { return m_pExceptionHandler; }

 protected:
  static UINT ThreadEntry(LPVOID self);
  UINT RunThreadBody();
  // One guarded pass of fn; true when it ran to its end.
  template <class Fn>
  bool RunGuardedPass(Fn&& fn);

  OvOSAL::OvString m_strName;
  ICrashGuard* m_pExceptionHandler;
  AFX_THREADPROC m_pfnOwnThreadProc;
  LPVOID m_pOwnThreadParams;
};

// The registry of live threads, in construction order. One per process,
// made on first use; it frees itself at the application-closing
// notification, and threads destroyed after that skip their removal.
class COVThread::CInstanceList : public IApplicationClosingListener {
 public:
  static CInstanceList* GetInstance();
  void Add(COVThread* thread);
  void Remove(COVThread* thread);
  BOOL GetThreadName(DWORD threadId, wchar_t* buffer, int size);
  void OnApplicationClosing() override;
  // Registered threads now (for tests and diagnostics).
  size_t GetCount();

 private:
  CInstanceList();
  virtual ~CInstanceList();
  CRITICAL_SECTION m_lock;
  std::vector<COVThread*> m_threads;
  friend class COVThread;
};

// A COVThread with the framework's message loop, for threads that own
// windows. The derived class supplies InitInstance; the message queue comes
// from the window layer (IThreadMessagePump).
class COVGuiThread : public COVThread {
 public:
  explicit COVGuiThread(const wchar_t* name);
  BOOL InitInstance() override = 0;
  int Run() override;
  BOOL OnIdle(LONG count) override { return CWinThreadCore::OnIdle(count); }
  int ExitInstance() override { return 0; }
  // As Start, without a thread function, so the framework runs InitInstance
  // and Run. FALSE with ERROR_NOT_SUPPORTED while there are no message
  // queues (no window layer).
  virtual BOOL StartGui(int priority = 0, UINT stackSize = 0, DWORD createFlags = 0,
                        LPSECURITY_ATTRIBUTES security = nullptr, ICrashGuard* exceptionHandler = nullptr,
                        IOvThreadEnvironment* environment = nullptr);
};

// The application's worker thread: brings COVJorvoThreadEnvironment (COM in
// the multithreaded apartment, the AVI file library, the database log-out)
// and uses the crash guard unless the caller gives another handler.
class COVJorvoThread : public COVThread {
 public:
  COVJorvoThread(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name);
  BOOL Start(ICrashGuard* exceptionHandler = nullptr, int priority = 0, UINT stackSize = 0, DWORD createFlags = 0,
             LPSECURITY_ATTRIBUTES security = nullptr, IOvThreadEnvironment* environment = nullptr) override;

  // Null when no thread can be made. The caller owns the result (auto-delete
  // is cleared) unless it sets m_bAutoDelete.
  static COVJorvoThread* Create(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name, int priority = 0,
                                UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr,
                                ICrashGuard* exceptionHandler = nullptr, IOvThreadEnvironment* environment = nullptr);
  // Starts a thread that deletes its object when it ends. TRUE when started.
  static BOOL CreateAndResume(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name, int priority = 0,
                             UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr,
                             ICrashGuard* exceptionHandler = nullptr, IOvThreadEnvironment* environment = nullptr);

  COVJorvoThreadEnvironment& GetOwnEnvironment() { return m_environment; }

 protected:
  COVJorvoThreadEnvironment m_environment;
};
