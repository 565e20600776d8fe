#include "scanning/DelayedInit.h"

#include <atomic>
#include <mutex>

#include "foundation/OVThread.h"
#include "foundation/PortionedTodo.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "scanning/WatchFolders.h"

namespace {

struct SState {
  // Guards a run against a second one; the worker holds it while it works.
  HANDLE mutex = nullptr;
  // Set while no worker runs: what the shut-down waits for.
  HANDLE idle = nullptr;
  // Ends the worker's delay early.
  HANDLE stop = nullptr;
  std::atomic<DWORD> delay{5000};
  std::atomic<long> completed{0};
};

SState& State() {
  // Kernel objects of the process: never closed, the worker may still use
  // them while static objects go.
  static SState* state = [] {
    auto* s = new SState;
    s->mutex = CreateMutexW(nullptr, FALSE, nullptr);
    s->idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    s->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return s;
  }();
  return *state;
}

UINT Run(LPVOID) {
  SState& s = State();
  // Another run holds the work: nothing else happens here.
  if (WaitForSingleObject(s.mutex, 0) != WAIT_OBJECT_0) return 0;
  if (WaitForSingleObject(s.stop, s.delay.load()) != WAIT_OBJECT_0) {
    // The library first: the watched folders are its rows.
    IFileInfoLibrary* library = GetFileInfoLibrary();
    if (library != nullptr && library->EnsureOpen()) CWatchFolderMonitor::GetInstance().Start(true);
    ++s.completed;
  }
  ReleaseMutex(s.mutex);
  SetEvent(s.idle);
  return 0;
}

}  // namespace

bool CDelayedInitialization::Start(DWORD delayMs) {
  static std::mutex starting;
  std::lock_guard<std::mutex> guard(starting);
  SState& s = State();
  if (s.mutex == nullptr || s.idle == nullptr || s.stop == nullptr) return false;
  // The idle event is the one start gate: a second start while a worker
  // runs is refused here, and a worker that finds the mutex taken ends.
  if (WaitForSingleObject(s.idle, 0) != WAIT_OBJECT_0) return false;
  ResetEvent(s.idle);
  ResetEvent(s.stop);
  s.delay = delayMs;
  if (!COVJorvoThread::CreateDetached(&Run, nullptr, L"DelayedInitThread", THREAD_PRIORITY_IDLE)) {
    SetEvent(s.idle);
    return false;
  }
  return true;
}

bool CDelayedInitialization::IsRunning() { return WaitForSingleObject(State().idle, 0) != WAIT_OBJECT_0; }

long CDelayedInitialization::GetCompletedRuns() { return State().completed.load(); }

bool CDelayedInitialization::WaitForDelayedInit(DWORD timeoutMs) {
  SState& s = State();
  if (!IsRunning()) return true;
  // A worker still in its delay has nothing done yet: it ends at once.
  SetEvent(s.stop);
  CWaitDlgForWaitableObject wait(s.idle, timeoutMs, 5000, 50, LoadWaitTitle(L" (delayed initialization)"));
  wait.Run();
  return !IsRunning();
}

void WaitForDelayedStartupWork() { CDelayedInitialization::WaitForDelayedInit(); }
