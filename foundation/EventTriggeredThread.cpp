#include "foundation/EventTriggeredThread.h"

#include "foundation/OVThread.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

#ifndef MAXIMUM_WAIT_OBJECTS
#define MAXIMUM_WAIT_OBJECTS 64
#endif

namespace {
// Whether a handle still names an object, without touching its state (a
// zero wait would consume an auto-reset event's signal).
bool IsLiveHandle(HANDLE handle) {
  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  CloseHandle(duplicate);
  return true;
}
}  // namespace

CEventTriggeredThread::CEventTriggeredThread(const wchar_t* name)
    : m_nRefCount(0), m_hWake(nullptr), m_pWorker(nullptr), m_strName(name != nullptr ? name : L"") {
  if (!InitializeCriticalSectionAndSpinCount(&m_lock, 0)) AfxThrowMemoryException();
  m_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_hWake == nullptr) {
    DeleteCriticalSection(&m_lock);
    AfxThrowResourceException();
  }
}

CEventTriggeredThread::~CEventTriggeredThread() {
  ReleaseAll(m_jobs);
  CloseHandle(m_hWake);
  DeleteCriticalSection(&m_lock);
}

ULONG CEventTriggeredThread::AddRef() { return static_cast<ULONG>(++m_nRefCount); }

ULONG CEventTriggeredThread::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// Position 0 is served by the worker itself; nothing to do for the object.
BOOL CEventTriggeredThread::OnEvent(HANDLE) { return TRUE; }

BOOL CEventTriggeredThread::AddJob(IEventTriggeredJob* job, HANDLE handle) {
  if (job == nullptr || handle == nullptr) return FALSE;
  EnterCriticalSection(&m_lock);
  const size_t registered = m_jobs.empty() ? 0 : m_jobs.size() - 1;
  if (registered >= kMaxJobs) {
    LeaveCriticalSection(&m_lock);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (m_pWorker == nullptr) {
    if (m_jobs.empty()) {
      m_handles.push_back(m_hWake);
      AddRef();
      m_jobs.push_back(this);
    }
    m_pWorker = COVJorvoThread::Create(&CEventTriggeredThread::WorkerProc, this, m_strName, 0, 0, CREATE_SUSPENDED);
    if (m_pWorker != nullptr) {
      m_pWorker->m_bAutoDelete = TRUE;
      m_pWorker->ResumeThread();
    }
  }
  m_handles.push_back(handle);
  job->AddRef();
  m_jobs.push_back(job);
  LeaveCriticalSection(&m_lock);
  SetEvent(m_hWake);
  return TRUE;
}

BOOL CEventTriggeredThread::RemoveJob(HANDLE handle) {
  IEventTriggeredJob* removed = nullptr;
  EnterCriticalSection(&m_lock);
  for (size_t i = 1; i < m_handles.size(); ++i) {
    if (m_handles[i] == handle) {
      removed = m_jobs[i];
      m_handles.erase(m_handles.begin() + static_cast<std::ptrdiff_t>(i));
      m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  LeaveCriticalSection(&m_lock);
  if (removed == nullptr) return FALSE;
  removed->Release();
  SetEvent(m_hWake);
  return TRUE;
}

BOOL CEventTriggeredThread::HasWorker() {
  EnterCriticalSection(&m_lock);
  const BOOL has = m_pWorker != nullptr;
  LeaveCriticalSection(&m_lock);
  return has;
}

size_t CEventTriggeredThread::GetJobCount() {
  EnterCriticalSection(&m_lock);
  const size_t count = m_jobs.empty() ? 0 : m_jobs.size() - 1;
  LeaveCriticalSection(&m_lock);
  return count;
}

UINT CEventTriggeredThread::WorkerProc(LPVOID self) { return static_cast<CEventTriggeredThread*>(self)->Work(); }

void CEventTriggeredThread::ReleaseAll(std::vector<IEventTriggeredJob*>& jobs) {
  for (IEventTriggeredJob* job : jobs) job->Release();
  jobs.clear();
}

void CEventTriggeredThread::CopyLists(std::vector<IEventTriggeredJob*>& jobs, std::vector<HANDLE>& handles) {
  ReleaseAll(jobs);
  handles.clear();
  for (size_t i = 0; i < m_handles.size(); ++i) {
    // A handle closed while registered would make every wait fail at once;
    // it stays registered (its owner removes it) but is not waited for.
    if (i > 0 && !IsLiveHandle(m_handles[i])) continue;
    m_jobs[i]->AddRef();
    jobs.push_back(m_jobs[i]);
    handles.push_back(m_handles[i]);
  }
}

UINT CEventTriggeredThread::Work() {
  std::vector<IEventTriggeredJob*> jobs;
  std::vector<HANDLE> handles;
  // The object's own reference at position 0 keeps it alive while we run.
  EnterCriticalSection(&m_lock);
  CopyLists(jobs, handles);
  LeaveCriticalSection(&m_lock);
  for (;;) {
    const DWORD result =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    DWORD index;
    if (result < WAIT_OBJECT_0 + handles.size()) {
      index = result - WAIT_OBJECT_0;
    } else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + handles.size()) {
      index = result - WAIT_ABANDONED_0;
    } else {
      // The wait failed (a handle was closed between the copy and the
      // wait): the result is no index. Re-read the lists, which leaves the
      // dead handle out.
      index = 0;
    }
    if (index > 0) {
      jobs[index]->OnEvent(handles[index]);
      continue;
    }
    EnterCriticalSection(&m_lock);
    CopyLists(jobs, handles);
    if (m_handles.size() <= 1) {
      // Only the wake event is left: the worker ends. A job added from now
      // on finds no worker and starts a new one.
      m_pWorker = nullptr;
      m_handles.clear();
      std::vector<IEventTriggeredJob*> own;
      own.swap(m_jobs);
      LeaveCriticalSection(&m_lock);
      ReleaseAll(jobs);
      ReleaseAll(own);  // may free the object: touch no member after this
      return 0;
    }
    LeaveCriticalSection(&m_lock);
  }
}
