#include "foundation/WinThreadCore.h"

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/process/Threads.h"

namespace {
std::atomic<IThreadMessagePump*> g_pump{nullptr};
}

IThreadMessagePump* SetThreadMessagePump(IThreadMessagePump* pump) { return g_pump.exchange(pump); }
IThreadMessagePump* GetThreadMessagePump() { return g_pump.load(); }

CWinThreadCore::CWinThreadCore() : CWinThreadCore(nullptr, nullptr) {}

CWinThreadCore::CWinThreadCore(AFX_THREADPROC threadProc, LPVOID parameter)
    : m_hThread(nullptr),
      m_nThreadID(0),
      m_bAutoDelete(TRUE),
      m_pThreadParams(parameter),
      m_pfnThreadProc(threadProc) {}

CWinThreadCore::~CWinThreadCore() {
  if (m_hThread != nullptr) CloseHandle(m_hThread);
}

BOOL CWinThreadCore::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  if (m_hThread != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Created suspended in any case, so that handle and id are stored before
  // the body can read them (or delete the object).
  DWORD id = 0;
  HANDLE thread = ::CreateThread(security, stackSize, &CWinThreadCore::ThreadStart, this,
                                 createFlags | CREATE_SUSPENDED, &id);
  if (thread == nullptr) return FALSE;
  m_hThread = thread;
  m_nThreadID = id;
  if ((createFlags & CREATE_SUSPENDED) == 0) ::ResumeThread(thread);
  return TRUE;
}

DWORD CWinThreadCore::ResumeThread() { return ::ResumeThread(m_hThread); }
DWORD CWinThreadCore::SuspendThread() { return ::SuspendThread(m_hThread); }
BOOL CWinThreadCore::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
int CWinThreadCore::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThreadCore::InitInstance() { return FALSE; }
int CWinThreadCore::ExitInstance() { return 0; }

// The framework's message loop: idle processing until a message arrives,
// then pump until the queue is empty; WM_QUIT ends it with ExitInstance.
int CWinThreadCore::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  for (;;) {
    while (idle && GetThreadMessagePump() != nullptr && !GetThreadMessagePump()->HasMessage()) {
      if (!OnIdle(idleCount++)) idle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage()) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (GetThreadMessagePump() != nullptr && GetThreadMessagePump()->HasMessage());
  }
}

BOOL CWinThreadCore::OnIdle(LONG) { return FALSE; }

BOOL CWinThreadCore::PumpMessage() {
  IThreadMessagePump* pump = GetThreadMessagePump();
  if (pump == nullptr) {
    // No message queues exist without the window layer: the loop cannot run.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return pump->PumpMessage();
}

BOOL CWinThreadCore::IsIdleMessage() {
  IThreadMessagePump* pump = GetThreadMessagePump();
  return pump != nullptr && pump->IsIdleMessage();
}

void CWinThreadCore::Delete() {
  if (m_bAutoDelete) delete this;
}

DWORD CWinThreadCore::ThreadStart(LPVOID self) {
  auto* thread = static_cast<CWinThreadCore*>(self);
  DWORD exitCode;
  if (thread->m_pfnThreadProc != nullptr) {
    exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (thread->InitInstance()) {
    exitCode = static_cast<DWORD>(thread->Run());
  } else {
    exitCode = static_cast<DWORD>(thread->ExitInstance());
  }
  thread->Delete();
  return exitCode;
}
