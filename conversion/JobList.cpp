/*
 * Keeps the jobs alive, ticks them on a worker thread and moves them between memory and the file.
 * The file is read on first need: the worker, Add, RemoveJob, GetJobs and Save go through
 * LoadIfPending, so the path and the job factories must be set before the first of them. Load
 * turns elements into jobs through the factories and enters them with AddTail. Step works on a
 * referenced copy of the list, then removes finished jobs through RemoveJob. The list holds one
 * reference to each job, and m_jobs and m_ids change together under the list mutex.
 */
#include "conversion/JobList.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/OVThread.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"

namespace {

// Atomic so that Exists can look without the lock; creating and taking away the instance happen
// under g_instanceLock, so two threads cannot create two lists.
std::atomic<CJobList*> g_instance{nullptr};
std::mutex g_instanceLock;

constexpr DWORD kLockWait = 60000;
constexpr DWORD kStopWait = 10000;

std::mutex& FactoryLock() {
  // Created on first use, so a subsystem may register its job type from a static initializer,
  // whatever the order of initialization.
  static std::mutex lock;
  return lock;
}
std::map<int, CJobList::JobFactory>& Factories() {
  static std::map<int, CJobList::JobFactory> factories;
  return factories;
}
CJobList::JobFactory FactoryOf(int type) {
  std::lock_guard<std::mutex> hold(FactoryLock());
  auto it = Factories().find(type);
  return it != Factories().end() ? it->second : nullptr;
}

bool FileExists(const CString& path) {
  const DWORD attributes = ::GetFileAttributesW(path.GetString());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CJobList* CJobList::GetInstance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  CJobList* list = g_instance.load();
  if (list == nullptr) {
    list = new CJobList();
    g_instance = list;
  }
  return list;
}

bool CJobList::Exists() { return g_instance.load() != nullptr; }

void CJobList::DestroyInstance() {
  CJobList* list = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    // The pointer is taken out first and the lock released, so nobody waits on g_instanceLock
    // while StopWorker waits for the thread. From here on GetInstance creates a new list.
    list = g_instance.exchange(nullptr);
  }
  if (list == nullptr) return;
  list->StopWorker();
  // An abandoned worker still uses the list when its job step returns: the
  // list stays (jobs released) rather than be freed under it.
  if (list->m_workerAbandoned) list->RemoveAll();
  else delete list;
}

void CJobList::RegisterJobType(int jobType, JobFactory factory) {
  std::lock_guard<std::mutex> hold(FactoryLock());
  if (factory != nullptr) Factories()[jobType] = factory;
  else Factories().erase(jobType);
}

// An auto-reset event: one signal ends one wait, and RunWorker returns after the wait that
// received it.
CJobList::CJobList() { m_stopEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr); }

CJobList::~CJobList() {
  // The worker must have ended before the event it waits on is closed and the jobs are released.
  StopWorker();
  if (m_stopEvent != nullptr) ::CloseHandle(m_stopEvent);
  RemoveAll();
}

void CJobList::SetFilePath(const CString& path) {
  CSingleLock hold(&m_listMutex, TRUE);
  m_filePath = path;
}

CString CJobList::GetFilePath() {
  CSingleLock hold(&m_listMutex, TRUE);
  return m_filePath;
}

BOOL CJobList::Lock(DWORD timeout) { return m_listMutex.Lock(timeout); }
void CJobList::Unlock() { m_listMutex.Unlock(); }

// ---- the worker ----------------------------------------------------------------------------

void CJobList::StartWorker(DWORD firstLoadDelayMs) {
  CSingleLock hold(&m_threadMutex, TRUE);
  if (m_worker != nullptr) return;
  m_firstLoadDelay = firstLoadDelayMs;
  ::ResetEvent(m_stopEvent);
  // Created suspended so that m_bAutoDelete is off before the thread runs; otherwise a thread that
  // ended early could delete the object m_worker owns.
  COVJorvoThread* thread = COVJorvoThread::Create(&CJobList::WorkerProc, this, L"JobList", 0, 0, CREATE_SUSPENDED);
  if (thread == nullptr) return;  // the list runs without a worker
  thread->m_bAutoDelete = FALSE;
  m_worker.reset(thread);
  ::ResumeThread(thread->m_hThread);
}

void CJobList::StopWorker() {
  CSingleLock hold(&m_threadMutex, TRUE);
  if (m_worker == nullptr) return;
  ::SetEvent(m_stopEvent);
  // The thread mutex is held during this wait, so StartWorker and IsWorkerRunning may block for up
  // to ten seconds. The worker must not call this itself, as it would wait for its own end.
  if (::WaitForSingleObject(m_worker->m_hThread, kStopWait) == WAIT_OBJECT_0) {
    m_worker.reset();
  } else {
    // A worker stuck in a job's step is abandoned: it deletes its own
    // object when it ends. It holds no lock that the shut-down save needs
    // while it waits (every wait on the list mutex has a time-out).
    m_worker->m_bAutoDelete = TRUE;
    m_workerAbandoned = true;
    (void)m_worker.release();
  }
}

bool CJobList::IsWorkerRunning() {
  CSingleLock hold(&m_threadMutex, TRUE);
  return m_worker != nullptr;
}

UINT CJobList::WorkerProc(void* self) {
  static_cast<CJobList*>(self)->RunWorker();
  return 0;
}

void CJobList::RunWorker() {
  // The wait serves as a sleep that a stop request cuts short; running into the time-out is the
  // normal way on.
  if (::WaitForSingleObject(m_stopEvent, m_firstLoadDelay) == WAIT_OBJECT_0) return;
  LoadIfPending();
  for (;;) {
    // The interval is counted from the end of the last step and read anew each round. With the
    // defaults, the first step comes about 31 seconds after the start.
    if (::WaitForSingleObject(m_stopEvent, m_interval.load()) == WAIT_OBJECT_0) return;
    Step(COleDateTime::GetCurrentTime());
  }
}

void CJobList::Step(const COleDateTime& now) {
  std::vector<CJob*> jobs;
  // If the mutex is not free within a minute, the copy stays empty and no job is ticked in this
  // round.
  if (m_listMutex.Lock(kLockWait)) {
    jobs = m_jobs;
    for (CJob* job : jobs) job->AddRef();
    m_listMutex.Unlock();
  }
  for (CJob* job : jobs) job->OnTick(now);

  const COleDateTime today = JobDateOnly(now);
  bool removed = true;
  // One job goes per pass, and the search starts afresh each time because the list may have
  // changed while it was unlocked.
  while (removed) {
    removed = false;
    if (!m_listMutex.Lock(kLockWait)) break;
    CJob* candidate = nullptr;
    for (CJob* job : m_jobs) {
      if (!job->IsDone() || !job->DeleteAfterDone) continue;
      job->TimeSpan.LastDay = JobDateOnly(job->TimeSpan.LastDay);
      const bool bothNull = today.GetStatus() == COleDateTime::null &&
                            job->TimeSpan.LastDay.GetStatus() == COleDateTime::null;
      // A daily job with 14 June as its last day stays after its run on the 13th and goes after
      // the one on the 14th; a once job goes as soon as it is done.
      if (job->Repeat == CJob::eOnce || today >= job->TimeSpan.LastDay || bothNull) candidate = job;
    }
    // The reference keeps the pointer usable between unlocking and the end of RemoveJob, which
    // drops the list's own.
    if (candidate != nullptr) candidate->AddRef();
    m_listMutex.Unlock();
    if (candidate == nullptr) break;
    // A refusal ends the loop, since the same job would be found again; the next step tries once
    // more.
    removed = RemoveJob(candidate);
    candidate->Release();
  }
  // A job removed above may be deleted here, so its OnJobDestroyed calls can come on the worker
  // thread.
  ReleaseJobs(jobs);
}

// ---- the list ------------------------------------------------------------------------------

void CJobList::AddHead(CJob* job) { Add(job, true); }
void CJobList::AddTail(CJob* job) { Add(job, false); }

void CJobList::Add(CJob* job, bool atHead) {
  if (job == nullptr) return;
  {
    CSingleLock hold(&m_listMutex, TRUE);
    // Loading comes first because Load empties the list and would drop a job added before it.
    LoadIfPending();
    while (m_ids.count(job->ID) != 0) ++job->ID;
    // The ID is free by now: with 2 and 3 taken, a job that arrives with 2 is entered as 4. It
    // should not change while the job is listed, since RemoveJob finds the entry by it.
    m_ids[job->ID] = job;
    job->AddRef();
    if (atHead) m_jobs.insert(m_jobs.begin(), job);
    else m_jobs.push_back(job);
  }
  CSingleLock hold(&m_listenerMutex, TRUE);
  const std::vector<CJobListListener*> listeners = m_listeners;
  for (CJobListListener* l : listeners) l->OnJobAdded(job);
}

bool CJobList::RemoveJob(CJob* job) {
  if (job == nullptr) return false;
  CSingleLock hold(&m_listMutex, TRUE);
  LoadIfPending();
  if (!job->CanRemove()) return false;
  auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
  if (it == m_jobs.end()) return false;
  {
    CSingleLock listeners(&m_listenerMutex, TRUE);
    const std::vector<CJobListListener*> copy = m_listeners;
    // Listeners hear of the removal while the job is still listed, and OnJobListChanged follows
    // once it is gone.
    for (CJobListListener* l : copy) l->OnJobRemoving(job);
  }
  // Searched again because a listener may have added or removed other jobs, which would make the
  // earlier iterator invalid.
  m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), job));
  auto id = m_ids.find(job->ID);
  if (id != m_ids.end() && id->second == job) m_ids.erase(id);
  {
    CSingleLock listeners(&m_listenerMutex, TRUE);
    const std::vector<CJobListListener*> copy = m_listeners;
    for (CJobListListener* l : copy) l->OnJobListChanged();
  }
  // This may delete the job, so a caller that uses the pointer afterwards needs a reference of its
  // own.
  job->Release();
  return true;
}

void CJobList::RemoveAll() {
  std::vector<CJob*> jobs;
  {
    CSingleLock hold(&m_listMutex, TRUE);
    // The swap empties the list under the lock, and the references are dropped after this method
    // has let go of it.
    jobs.swap(m_jobs);
    m_ids.clear();
  }
  ReleaseJobs(jobs);
}

std::vector<CJob*> CJobList::GetJobs() {
  CSingleLock hold(&m_listMutex, TRUE);
  LoadIfPending();
  std::vector<CJob*> jobs = m_jobs;
  for (CJob* job : jobs) job->AddRef();
  return jobs;
}

void CJobList::ReleaseJobs(std::vector<CJob*>& jobs) {
  for (CJob* job : jobs) job->Release();
  jobs.clear();
}

size_t CJobList::GetCount() {
  CSingleLock hold(&m_listMutex, TRUE);
  // Does not load the file, so the count is 0 before the first load even if jobs are stored.
  return m_jobs.size();
}

void CJobList::AddListener(CJobListListener* listener) {
  if (listener == nullptr) return;
  CSingleLock hold(&m_listenerMutex, TRUE);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

void CJobList::RemoveListener(CJobListListener* listener) {
  CSingleLock hold(&m_listenerMutex, TRUE);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// ---- the file ------------------------------------------------------------------------------

void CJobList::LoadIfPending() {
  // Add, RemoveJob, GetJobs and Save already hold this mutex when they call, so it must allow
  // repeated locking by one thread.
  CSingleLock hold(&m_listMutex, TRUE);
  if (m_loaded || m_loading) return;
  m_loading = true;
  // Tried once only: Load sets m_loaded before it reads, so a file that fails to load leaves an
  // empty list and is not read again from here.
  if (!m_filePath.IsEmpty() && FileExists(m_filePath)) Load(m_filePath);
  else m_loaded = true;
  m_loading = false;
}

bool CJobList::Load(const CString& path) {
  CSingleLock hold(&m_listMutex, TRUE);
  m_loaded = true;  // jobs added during the load do not load again
  RemoveAll();
  m_unreadJobs = 0;
  if (!m_document.Load(path.GetString(), false)) return false;
  using Node = CSerializer::Node;
  Node jobs = CSerializer::FindChild(m_document.root, L"jobs");
  CSerializer::ForEachChildElement(jobs, [this](const Node& element) {
    int type = 0;
    if (!CSerializer::GetAttributeInt(element, L"JobType", type)) return;
    JobFactory factory = FactoryOf(type);
    if (factory == nullptr) {
      ++m_unreadJobs;
      return;
    }
    CJob* job = factory();
    if (job == nullptr) return;
    // The count goes to 1 here and to 2 in AddTail, and the Release below leaves the list's one.
    // If Read fails, that Release brings it to 0 and deletes the job.
    job->AddRef();
    if (job->Read(element)) AddTail(job);
    job->Release();
  });
  return true;
}

bool CJobList::Save(const CString& path) {
  CSingleLock hold(&m_listMutex, TRUE);
  // Without this, saving before the first load would replace the stored jobs with an empty list.
  LoadIfPending();
  if (m_unreadJobs > 0) return false;
  m_document.versionMajor = 1;
  m_document.versionMinor = 0;
  if (!m_document.CreateDocument()) return false;
  // An error while the tree is built returns before the document is saved to the path.
  try {
    CSerializer::Node jobs = CSerializer::CreateElement(*m_document.document, CString(L"jobs"));
    CSerializer::AppendChild(m_document.root, jobs);
    for (CJob* job : m_jobs) job->Save(m_document, jobs);
  } catch (const CSerializerComError&) {
    return false;
  }
  return m_document.Save(path.GetString(), false);
}
