#pragma once
// CJobList: the process's list of timed background jobs, kept in
// "JobList.xml" in the user's configuration folder, with the worker
// "JobList" that runs the scheduler step once a second. Views follow the
// list through CJobListListener.
//
// Lock order: the list mutex before the listener mutex or a job's mutex,
// never the reverse. Job steps (StartJob, StopJob) run on the worker
// without the list mutex, on jobs kept alive by the step's references.
//
// The job kinds are created by type number through factories that their
// subsystems register (RegisterJobType); type 0 is the web-radio
// recording job.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "appgui/Mutex2.h"
#include "appgui/SerializerDocument.h"
#include "conversion/Job.h"
#include "platform/mfc/String.h"

class COVJorvoThread;

class CJobListListener {
 public:
  virtual void OnJobAdded(CJob* job) = 0;
  virtual void OnJobRemoving(CJob* job) = 0;
  virtual void OnJobListChanged() = 0;

 protected:
  ~CJobListListener() = default;
};

class CJobList {
 public:
  using JobFactory = CJob* (*)();

  static CJobList* GetInstance();
  static bool Exists();
  static void DestroyInstance();

  // A job kind by its "JobType" (null removes it).
  static void RegisterJobType(int jobType, JobFactory factory);

  CJobList();
  virtual ~CJobList();
  CJobList(const CJobList&) = delete;
  CJobList& operator=(const CJobList&) = delete;

  void SetFilePath(const CString& path);
  CString GetFilePath();

  // The worker waits `firstLoadDelayMs` before it reads the file (unless
  // the list was needed earlier), then steps every interval.
  void StartWorker(DWORD firstLoadDelayMs = 30000);
  void StopWorker();
  bool IsWorkerRunning();
  void SetInterval(DWORD milliseconds) { m_interval = milliseconds; }

  BOOL Lock(DWORD timeout = INFINITE);
  void Unlock();

  virtual void AddHead(CJob* job);
  virtual void AddTail(CJob* job);
  // Removes the job unless it refuses (CJob::CanRemove); true when removed.
  bool RemoveJob(CJob* job);
  // Releases every job and empties the ID map, without notifications.
  void RemoveAll();

  // False (empty list) for an unreadable or malformed file.
  bool Load(const CString& path);
  bool Save(const CString& path);
  void LoadIfPending();
  bool IsLoaded() const { return m_loaded; }

  void AddListener(CJobListListener* listener);
  void RemoveListener(CJobListListener* listener);

  // The jobs in list order, each with a reference the caller releases
  // (ReleaseJobs); the list is read under the list mutex.
  std::vector<CJob*> GetJobs();
  static void ReleaseJobs(std::vector<CJob*>& jobs);
  size_t GetCount();

  // One scheduler step at the given local time (the worker passes now).
  void Step(const COleDateTime& now);

 private:
  void Add(CJob* job, bool atHead);
  static UINT WorkerProc(void* self);
  void RunWorker();

  std::vector<CJob*> m_jobs;
  CSerializerDocument m_document;
  // The worker while it is ours; an abandoned one deletes itself.
  std::unique_ptr<COVJorvoThread> m_worker;
  HANDLE m_stopEvent = nullptr;
  // Set by any thread, read by the worker.
  std::atomic<DWORD> m_interval{1000};
  DWORD m_firstLoadDelay = 30000;
  CMutex2 m_listMutex;
  CMutex2 m_listenerMutex;
  CMutex2 m_threadMutex;
  std::map<uint32_t, CJob*> m_ids;
  std::vector<CJobListListener*> m_listeners;
  CString m_filePath;
  // Read without the list mutex (IsLoaded) while the worker loads.
  std::atomic<bool> m_loaded{false};
  bool m_loading = false;
  // Job elements of the last load that no registered kind could read:
  // saving over them would lose the user's jobs, so Save then refuses.
  int m_unreadJobs = 0;
  bool m_workerAbandoned = false;
};
