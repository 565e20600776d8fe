#pragma once
// One worker thread that waits for many event handles and runs, for each
// signalled handle, the job registered with it. The worker starts with the
// first job and ends by itself when the last job is removed; the next AddJob
// starts a new one. Both decisions are taken under the object's lock.
//
// Position 0 of the lists is the object itself with its wake event, which
// tells the worker to re-read the lists. One wait accepts at most
// MAXIMUM_WAIT_OBJECTS (64) handles, so at most 63 jobs can be registered.

#include <atomic>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class COVJorvoThread;

class IEventTriggeredJob {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual BOOL OnEvent(HANDLE handle) = 0;

 protected:
  ~IEventTriggeredJob() = default;
};

class CEventTriggeredThread : public IEventTriggeredJob {
 public:
  explicit CEventTriggeredThread(const wchar_t* name);

  ULONG AddRef() override;
  ULONG Release() override;
  BOOL OnEvent(HANDLE handle) override;

  // Registers the job for the handle (taking a reference) and starts the
  // worker when none runs. FALSE for a null job or handle, and with
  // ERROR_INVALID_PARAMETER when 63 jobs are registered already; when the
  // worker can't be made the job stays recorded and the next AddJob tries
  // to start one again.
  BOOL AddJob(IEventTriggeredJob* job, HANDLE handle);
  // Removes the first registration of the handle (its reference is
  // released); TRUE when found. A job may still get one OnEvent call that
  // the worker had already taken from its copy.
  BOOL RemoveJob(HANDLE handle);

  // For tests and diagnostics.
  BOOL HasWorker();
  size_t GetJobCount();

  static constexpr size_t kMaxJobs = 63;

 private:
  virtual ~CEventTriggeredThread();
  static UINT WorkerProc(LPVOID self);
  UINT Work();
  // Under the lock: copies the lists (with references) into the locals,
  // leaving out handles that no longer name a waitable object.
  void CopyLists(std::vector<IEventTriggeredJob*>& jobs, std::vector<HANDLE>& handles);
  static void ReleaseAll(std::vector<IEventTriggeredJob*>& jobs);

  std::atomic<LONG> m_nRefCount;
  HANDLE m_hWake;
  COVJorvoThread* m_pWorker;
  CRITICAL_SECTION m_lock;
  OvOSAL::OvString m_strName;
  std::vector<IEventTriggeredJob*> m_jobs;
  std::vector<HANDLE> m_handles;
};
