#include "foundation/OVThread.h"

#include <cwchar>
#include <mutex>

#include "foundation/CrashGuard.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/seh/Seh.h"

namespace {
// Published with a compare-exchange. The lifetime lock keeps the registry
// alive while a thread object adds or removes itself, so the closing
// notification cannot free it under a running Add or Remove.
std::atomic<COVThread::CInstanceList*> g_instanceList{nullptr};
std::mutex g_instanceListLifetime;

bool CrashGuardThreadName(DWORD threadId, wchar_t* name, size_t capacity) {
  return COVThread::GetThreadName(threadId, name, static_cast<int>(capacity < 0x7FFFFFFF ? capacity : 0x7FFFFFFF)) !=
         FALSE;
}
}  // namespace

// --- registry -------------------------------------------------------------

COVThread::CInstanceList::CInstanceList() {
  if (!InitializeCriticalSectionAndSpinCount(&m_lock, 0)) AfxThrowMemoryException();
}

COVThread::CInstanceList::~CInstanceList() { DeleteCriticalSection(&m_lock); }

COVThread::CInstanceList* COVThread::CInstanceList::GetInstance() {
  CInstanceList* current = g_instanceList.load();
  if (current != nullptr) return current;
  auto* made = new CInstanceList();
  CInstanceList* expected = nullptr;
  if (!g_instanceList.compare_exchange_strong(expected, made)) {
    delete made;
    return expected;
  }
  CApplicationClosingListener::GetInstance()->AddListener(made);
  SetCrashThreadNameLookup(&CrashGuardThreadName);
  return made;
}

void COVThread::CInstanceList::Add(COVThread* thread) {
  EnterCriticalSection(&m_lock);
  m_threads.push_back(thread);
  LeaveCriticalSection(&m_lock);
}

void COVThread::CInstanceList::Remove(COVThread* thread) {
  EnterCriticalSection(&m_lock);
  for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
    if (*it == thread) {
      m_threads.erase(it);
      break;
    }
  }
  LeaveCriticalSection(&m_lock);
}

size_t COVThread::CInstanceList::GetCount() {
  EnterCriticalSection(&m_lock);
  const size_t count = m_threads.size();
  LeaveCriticalSection(&m_lock);
  return count;
}

BOOL COVThread::CInstanceList::GetThreadName(DWORD threadId, wchar_t* buffer, int size) {
  if (buffer == nullptr || size < 1) return FALSE;
  buffer[0] = 0;
  BOOL found = FALSE;
  EnterCriticalSection(&m_lock);
  for (COVThread* thread : m_threads) {
    if (thread->m_nThreadID == threadId) {
      wcsncpy(buffer, static_cast<const wchar_t*>(thread->m_strName), static_cast<size_t>(size));
      buffer[size - 1] = 0;
      found = TRUE;
      break;
    }
  }
  LeaveCriticalSection(&m_lock);
  return found;
}

void COVThread::CInstanceList::OnApplicationClosing() {
  std::lock_guard<std::mutex> lifetime(g_instanceListLifetime);
  CInstanceList* expected = this;
  if (g_instanceList.compare_exchange_strong(expected, nullptr)) {
    CApplicationClosingListener::RemoveFromCurrent(this);
    delete this;
  }
}

// --- COVThread ---------------------------------------------------------------

COVThread::COVThread(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name)
    : CWinThreadCore(threadProc, parameter),
      m_strName(name != nullptr ? name : L""),
      m_pExceptionHandler(nullptr),
      m_pfnOwnThreadProc(nullptr),
      m_pOwnThreadParams(nullptr) {
  std::lock_guard<std::mutex> lifetime(g_instanceListLifetime);
  CInstanceList::GetInstance()->Add(this);
}

COVThread::~COVThread() {
  std::lock_guard<std::mutex> lifetime(g_instanceListLifetime);
  if (CInstanceList* list = g_instanceList.load()) list->Remove(this);
}

BOOL COVThread::Start(ICrashGuard* exceptionHandler, int priority, UINT stackSize, DWORD createFlags,
                      LPSECURITY_ATTRIBUTES security, IOvThreadEnvironment* environment) {
  if (m_hThread != nullptr) {
    // Started already: the thread reads the fields below, so leave them be.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_pExceptionHandler = exceptionHandler;
  if (environment != nullptr) AddListener(environment);
  m_pOwnThreadParams = m_pThreadParams;
  if (m_pfnThreadProc != nullptr) m_pfnOwnThreadProc = m_pfnThreadProc;
  m_pfnThreadProc = &COVThread::ThreadEntry;
  m_pThreadParams = this;
  if (!CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) return FALSE;
  SetThreadPriority(priority);
  m_bAutoDelete = FALSE;
  if ((createFlags & CREATE_SUSPENDED) == 0) ResumeThread();
  return TRUE;
}

COVThread* COVThread::Create(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name, int priority,
                             UINT stackSize, DWORD createFlags, LPSECURITY_ATTRIBUTES security,
                             ICrashGuard* exceptionHandler, IOvThreadEnvironment* environment) {
  auto* thread = new COVThread(threadProc, parameter, name);
  if (!thread->Start(exceptionHandler, priority, stackSize, createFlags, security, environment)) {
    const DWORD error = GetLastError();
    thread->Delete();
    SetLastError(error);
    return nullptr;
  }
  return thread;
}

BOOL COVThread::GetThreadName(DWORD threadId, wchar_t* buffer, int size) {
  if (buffer == nullptr || size < 1) return FALSE;
  std::lock_guard<std::mutex> lifetime(g_instanceListLifetime);
  CInstanceList* list = g_instanceList.load();
  if (list == nullptr) {
    buffer[0] = 0;
    return FALSE;
  }
  return list->GetThreadName(threadId, buffer, size);
}

UINT COVThread::ThreadEntry(LPVOID self) { return static_cast<COVThread*>(self)->RunThreadBody(); }

template <class Fn>
bool COVThread::RunGuardedPass(Fn&& fn) {
  ICrashGuard* handler = m_pExceptionHandler;
  return sonvera::win32::TryExcept(fn, [handler](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
    return handler != nullptr ? handler->OnException(code, pointers) : EXCEPTION_CONTINUE_SEARCH;
  });
}

UINT COVThread::RunThreadBody() {
  if (m_strName.GetLength() > 0) SetThreadDescription(GetCurrentThread(), m_strName);
  for (;;) {
    UINT result = 0;
    const bool completed = RunGuardedPass([&] {
      NotifyThreadBegin();
      result = m_pfnOwnThreadProc != nullptr ? m_pfnOwnThreadProc(m_pOwnThreadParams) : ThreadMain();
      NotifyThreadEnd();
    });
    if (completed) return result;
    // The handler took the exception: the body starts again from the top.
  }
}

// --- COVGuiThread --------------------------------------------------------------

COVGuiThread::COVGuiThread(const wchar_t* name) : COVThread(nullptr, nullptr, name) {}

BOOL COVGuiThread::StartGui(int priority, UINT stackSize, DWORD createFlags, LPSECURITY_ATTRIBUTES security,
                            ICrashGuard* exceptionHandler, IOvThreadEnvironment* environment) {
  if (GetThreadMessagePump() == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (m_hThread != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_pExceptionHandler = exceptionHandler;
  AddListener(environment);
  m_pfnThreadProc = nullptr;
  m_pThreadParams = nullptr;
  if (!CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) return FALSE;
  SetThreadPriority(priority);
  m_bAutoDelete = FALSE;
  if ((createFlags & CREATE_SUSPENDED) == 0) ResumeThread();
  return TRUE;
}

int COVGuiThread::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  for (;;) {
    bool quit = false;
    int exitCode = 0;
    RunGuardedPass([&] {
      NotifyThreadBegin();
      IThreadMessagePump* pump = GetThreadMessagePump();
      while (idle && pump != nullptr && !pump->HasMessage()) {
        if (!OnIdle(idleCount++)) idle = FALSE;
      }
      do {
        if (!PumpMessage()) {
          NotifyThreadEnd();
          exitCode = ExitInstance();
          quit = true;
          return;
        }
        if (IsIdleMessage()) {
          idle = TRUE;
          idleCount = 0;
        }
      } while (pump != nullptr && pump->HasMessage());
    });
    if (quit) return exitCode;
  }
}

// --- COVJorvoThread --------------------------------------------------------------

COVJorvoThread::COVJorvoThread(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name)
    : COVThread(threadProc, parameter, name), m_environment(FALSE, FALSE) {}

BOOL COVJorvoThread::Start(ICrashGuard* exceptionHandler, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security, IOvThreadEnvironment* environment) {
  if (exceptionHandler == nullptr) exceptionHandler = GetCrashGuard();
  if (environment == nullptr) environment = &m_environment;
  return COVThread::Start(exceptionHandler, priority, stackSize, createFlags, security, environment);
}

COVJorvoThread* COVJorvoThread::Create(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name,
                                       int priority, UINT stackSize, DWORD createFlags,
                                       LPSECURITY_ATTRIBUTES security, ICrashGuard* exceptionHandler,
                                       IOvThreadEnvironment* environment) {
  auto* thread = new COVJorvoThread(threadProc, parameter, name);
  if (!thread->Start(exceptionHandler, priority, stackSize, createFlags, security, environment)) {
    const DWORD error = GetLastError();
    thread->Delete();
    SetLastError(error);
    return nullptr;
  }
  return thread;
}

BOOL COVJorvoThread::CreateAndResume(AFX_THREADPROC threadProc, LPVOID parameter, const wchar_t* name, int priority,
                                    UINT stackSize, LPSECURITY_ATTRIBUTES security, ICrashGuard* exceptionHandler,
                                    IOvThreadEnvironment* environment) {
  COVJorvoThread* thread = Create(threadProc, parameter, name, priority, stackSize, CREATE_SUSPENDED, security,
                                  exceptionHandler, environment);
  if (thread == nullptr) return FALSE;
  thread->m_bAutoDelete = TRUE;
  thread->ResumeThread();
  return TRUE;
}
