#pragma once
// A worker thread fed through a priority queue of counted jobs: the largest
// priority leaves first (equal priorities in no defined order). A stop
// clears the running flag and wakes the worker, which finishes the jobs
// still queued (none when they were dropped) and ends. A stop that waits
// keeps dispatching the calling thread's messages, so a job that sends a
// message to that thread's window cannot dead-lock it.
//
// A derived class stops the worker (Stop with wait) in its own destructor:
// once it is gone, ProcessJob is no longer its own.

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/OVThread.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

template <class JobPtr>
class CPrioQueuedThread {
 public:
  explicit CPrioQueuedThread(const wchar_t* name) : m_name(name != nullptr ? name : L"") {
    m_hWork = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  virtual ~CPrioQueuedThread() {
    Stop(true, true);
    if (m_pThread != nullptr) {
      ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
      delete m_pThread;
      m_pThread = nullptr;
    }
    if (m_hWork != nullptr) ::CloseHandle(m_hWork);
    if (m_hEnded != nullptr) ::CloseHandle(m_hEnded);
  }
  CPrioQueuedThread(const CPrioQueuedThread&) = delete;
  CPrioQueuedThread& operator=(const CPrioQueuedThread&) = delete;

  // Creates the worker once; whether a worker runs.
  bool Start(int priority = 0) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_pThread == nullptr && m_bRunning)
      m_pThread = COVJorvoThread::Create(&CPrioQueuedThread::ThreadProc, this, m_name.c_str(), priority);
    return m_pThread != nullptr;
  }

  void AddJob(const JobPtr& job, int priority) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_queue.emplace_back(priority, job);
    std::push_heap(m_queue.begin(), m_queue.end(), Less);
    ::SetEvent(m_hWork);
  }

  // 1 when stopped (or nothing to stop), 0 when the wait was abandoned.
  int Stop(bool wait, bool dropQueued) {
    {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      if (m_hWork == nullptr || m_pThread == nullptr) return 1;
      m_bRunning = false;
      if (dropQueued) m_queue.clear();
      ::SetEvent(m_hWork);
    }
    if (!wait) return 1;
    for (;;) {
      const DWORD r = ::MsgWaitForMultipleObjectsEx(1, &m_hEnded, INFINITE, QS_ALLINPUT, 0);
      if (r == WAIT_OBJECT_0) return 1;
      if (r != WAIT_OBJECT_0 + 1) return 0;
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          ::PostQuitMessage(static_cast<int>(msg.wParam));
          return ::WaitForSingleObject(m_hEnded, 0) == WAIT_OBJECT_0 ? 1 : 0;
        }
        if (msg.hwnd == nullptr || !::IsWindow(msg.hwnd)) continue;
        if (msg.message == WM_USER && msg.wParam == 47806) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
  }

  bool IsRunning() const { return m_bRunning; }
  // The number of jobs waiting (for tests and diagnostics).
  size_t GetQueuedCount() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_queue.size();
  }

 protected:
  virtual void ProcessJob(JobPtr& job) = 0;
  virtual void OnThreadStart() {}
  virtual void OnThreadEnd() { ::SetEvent(m_hEnded); }

 private:
  using Entry = std::pair<int, JobPtr>;
  static bool Less(const Entry& a, const Entry& b) { return a.first < b.first; }

  bool TakeJob(JobPtr& job) {
    for (;;) {
      const DWORD r = ::WaitForSingleObjectEx(m_hWork, INFINITE, TRUE);
      if (r == WAIT_IO_COMPLETION) continue;
      break;
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_queue.empty()) return false;
    std::pop_heap(m_queue.begin(), m_queue.end(), Less);
    job = std::move(m_queue.back().second);
    m_queue.pop_back();
    if (m_queue.empty() && m_bRunning) ::ResetEvent(m_hWork);
    return true;
  }

  static UINT ThreadProc(LPVOID parameter) {
    auto* self = static_cast<CPrioQueuedThread*>(parameter);
    self->OnThreadStart();
    for (;;) {
      JobPtr job;
      if (!self->TakeJob(job)) break;
      self->ProcessJob(job);
    }
    self->OnThreadEnd();
    return 0;
  }

  std::vector<Entry> m_queue;
  std::recursive_mutex m_lock;
  HANDLE m_hWork = nullptr;
  HANDLE m_hEnded = nullptr;
  COVJorvoThread* m_pThread = nullptr;
  volatile bool m_bRunning = true;
  std::wstring m_name;
};
