#include "scanning/MediaScanEngine.h"

#include <bit>
#include <chrono>
#include <cwchar>
#include <thread>

#include "appgui/BackgroundActivity.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "database/EngineLog.h"
#include "database/Write.h"
#include "foundation/OVThread.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "scanning/ITunesImport.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/OrvelFM.h"

using OvOSAL::OvString;

namespace {

constexpr int kIdlePriority = -15;
constexpr int kNormalPriority = 0;

std::recursive_mutex g_globalLock;
CMediaScanEngine2* g_pEngine = nullptr;
int g_nWorkerCountForTesting = 0;

std::mutex g_settingsLock;
OvString g_unfinishedJobsPath;  // empty: the user's configuration folder
std::atomic<DWORD> g_lastScanFlags{9};
std::atomic<bool> g_scanAfterImport{true};
std::atomic<CMediaScanEngine2::ScanEndNotice> g_scanEndNotice{nullptr};

// File ids whose analysis item a worker works on now.
std::mutex g_inAnalysisLock;
std::atomic<CMediaScanEngine2::ScanFileAnalyser> g_scanFileAnalyser{nullptr};
std::atomic<CMediaScanEngine2::LibraryAnalysisCheck> g_libraryAnalysisCheck{nullptr};
std::atomic<CMediaScanEngine2::ObsoleteAnalysisList> g_obsoleteAnalysisList{nullptr};
std::set<int> g_inAnalysis;

// The cancel events of the loudness measurements running now: an abort, a
// cancel-all and the engine's end set them, so that a long file does not
// hold its worker.
std::mutex g_measureLock;
std::set<HANDLE> g_measures;

void CancelMeasurements() {
  std::lock_guard<std::mutex> guard(g_measureLock);
  for (HANDLE event : g_measures) SetEvent(event);
}

bool IsInAnalysis(int fileId) {
  std::lock_guard<std::mutex> guard(g_inAnalysisLock);
  return g_inAnalysis.count(fileId) != 0;
}

// The queued-paths list compares paths as the file system does, without
// regard to case.
OvString PathKey(const OvString& path) {
  OvString key(path);
  key.MakeLower();
  return key;
}

OvString JoinPath(const OvString& folder, const wchar_t* name) {
  OvString out(folder);
  const int length = out.GetLength();
  if (length == 0 || (out[length - 1] != L'\\' && out[length - 1] != L'/')) out += L"\\";
  out += name;
  return out;
}

OvString LastComponent(const OvString& path) {
  OvString text(path);
  while (text.GetLength() > 0 && (text[text.GetLength() - 1] == L'\\' || text[text.GetLength() - 1] == L'/'))
    text = text.Left(text.GetLength() - 1);
  const int slash = text.ReverseFind(L'\\');
  return slash < 0 ? text : text.Mid(slash + 1);
}

// The entries of a folder in one listing: its folders that are not "." or
// ".." and not reparse points (a symbolic link to a folder is not walked)
// go to `onFolder`, its files with content (not FIFOs, sockets or devices,
// which carry the device mark and are never opened) with their entries to
// `onFile`; either ends the listing by answering false. False when the
// folder could not be listed because the user may not read it.
template <class FolderFn, class FileFn>
bool ListFolder(const OvString& folder, FolderFn onFolder, FileFn onFile) {
  const OvString pattern = JoinPath(folder, L"*");
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (!onFolder(JoinPath(folder, data.cFileName))) break;
    } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)) {
      if (!onFile(JoinPath(folder, data.cFileName), data)) break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

// The attributes of a listed entry, as GetFileAttributesExW gives them.
WIN32_FILE_ATTRIBUTE_DATA EntryOf(const WIN32_FIND_DATAW& data) {
  WIN32_FILE_ATTRIBUTE_DATA entry{};
  entry.dwFileAttributes = data.dwFileAttributes;
  entry.ftCreationTime = data.ftCreationTime;
  entry.ftLastAccessTime = data.ftLastAccessTime;
  entry.ftLastWriteTime = data.ftLastWriteTime;
  entry.nFileSizeHigh = data.nFileSizeHigh;
  entry.nFileSizeLow = data.nFileSizeLow;
  return entry;
}

}  // namespace

// One worker's state: its index, its open library batch and its flush
// handshake (under the queue lock).
struct CMediaScanEngine2::CWorker {
  int index = 0;
  std::unique_ptr<CLibraryStoreBatch> batch;  // made and used on the worker's thread
  bool flushRequest = false;
  bool acknowledged = false;
};

// ---- settings ----

bool CMediaScanEngine2::GetScanAfterImport() { return g_scanAfterImport.load(); }
void CMediaScanEngine2::SetScanFileAnalyser(ScanFileAnalyser analyser) { g_scanFileAnalyser = analyser; }

void CMediaScanEngine2::SetLibraryAnalysisCheck(LibraryAnalysisCheck check) { g_libraryAnalysisCheck = check; }

void CMediaScanEngine2::SetObsoleteAnalysisList(ObsoleteAnalysisList list) { g_obsoleteAnalysisList = list; }

bool CMediaScanEngine2::RunLibraryAnalysisCommand() {
  const bool busy = IsBusy();
  CMediaScanEngine2* engine = nullptr;
  if (!GetEngine(&engine)) return false;
  bool done = false;
  if (busy) {
    done = engine->CancelAll();
  } else {
    engine->m_bCancelAll = false;
    TScanRef<CMSM_DBCheckKavrel> check(new CMSM_DBCheckKavrel(), false);
    done = engine->AddMessage(check.Get(), true, false);
  }
  engine->Release();
  return done;
}

bool CMediaScanEngine2::QueueLibraryAnalysisCheck() {
  CMediaScanEngine2* engine = nullptr;
  if (!GetEngine(&engine)) return false;
  TScanRef<CMSM_DBCheckKavrel> check(new CMSM_DBCheckKavrel(), false);
  const bool queued = engine->AddMessage(check.Get(), true, false);
  engine->Release();
  return queued;
}

bool CMediaScanEngine2::IsLibraryAnalysisPending() {
  std::vector<int> ids;
  if (LibraryAnalysisCheck check = g_libraryAnalysisCheck.load(); check != nullptr && check(ids) && !ids.empty())
    return true;
  if (GetScanAfterImport()) return false;
  ObsoleteAnalysisList list = g_obsoleteAnalysisList.load();
  return list != nullptr && list(nullptr) > 0;
}
void CMediaScanEngine2::SetScanAfterImport(bool value) { g_scanAfterImport = value; }

void CMediaScanEngine2::SetScanEndNotice(ScanEndNotice notice) { g_scanEndNotice = notice; }
DWORD CMediaScanEngine2::GetLastScanFlags() { return g_lastScanFlags.load(); }
void CMediaScanEngine2::SetLastScanFlags(DWORD flags) { g_lastScanFlags = flags; }
DWORD CMediaScanEngine2::ImportedScanOptions() {
  // With the scan after import the analysis waits for the library check
  // after the import.
  return GetLastScanFlags() &
         (GetScanAfterImport() ? CMediaScanMessage2::soMeasures : CMediaScanMessage2::soImportKept);
}

DWORD CMediaScanEngine2::ImportOptions() {
  return ImportedScanOptions() | CMediaScanMessage2::soRecursive | CMediaScanMessage2::soStoreAgain;
}

OvString CMediaScanEngine2::GetUnfinishedJobsPath() {
  {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    if (!g_unfinishedJobsPath.IsEmpty()) return g_unfinishedJobsPath;
  }
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return OvString();
  return manager->GetUserFilePath(L"UnfinishedScanJobs2.ini", 0).ToString();
}

void CMediaScanEngine2::SetUnfinishedJobsPathForTesting(const wchar_t* path) {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  g_unfinishedJobsPath = path ? path : L"";
}

void CMediaScanEngine2::SetWorkerCountForTesting(int count) { g_nWorkerCountForTesting = count; }

int CMediaScanEngine2::ComputeWorkerCount(int configured, int processorCount, DWORD activeMask) {
  if (configured >= 1 && configured <= 32) return configured + 1;
  int count = 2;
  if (processorCount > 1 && activeMask != 0) {
    const int bits = std::popcount(activeMask);
    count = (bits == 0 ? 1 : bits) + 1;
  }
  return count;
}

// ---- the singleton ----

std::recursive_mutex& CMediaScanEngine2::GetGlobalLock() { return g_globalLock; }

bool CMediaScanEngine2::GetEngine(CMediaScanEngine2** out) {
  std::lock_guard<std::recursive_mutex> guard(g_globalLock);
  if (g_pEngine == nullptr) {
    auto* engine = new CMediaScanEngine2();
    g_pEngine = engine;
    if (!engine->Start()) {
      g_pEngine = nullptr;
      engine->Release();
    }
  }
  if (g_pEngine == nullptr || out == nullptr || *out != nullptr) return false;
  {
    std::lock_guard<std::recursive_mutex> queue(g_pEngine->m_queueLock);
    if (g_pEngine->m_bShutdown) return false;
  }
  g_pEngine->AddRef();
  *out = g_pEngine;
  return true;
}

void CMediaScanEngine2::Shutdown() {
  std::lock_guard<std::recursive_mutex> guard(g_globalLock);
  if (g_pEngine != nullptr) g_pEngine->SaveUnfinishedJobs();
}

void CMediaScanEngine2::ReleaseEngine() {
  CMediaScanEngine2* engine = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(g_globalLock);
    engine = g_pEngine;
    g_pEngine = nullptr;
  }
  if (engine != nullptr) engine->Release();
}

bool CMediaScanEngine2::IsBusy() {
  CMediaScanEngine2* engine = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(g_globalLock);
    if (g_pEngine == nullptr) return false;
    {
      std::lock_guard<std::recursive_mutex> queue(g_pEngine->m_queueLock);
      if (g_pEngine->m_bShutdown) return false;
    }
    engine = g_pEngine;
    engine->AddRef();
  }
  const bool busy = engine->HasPendingJobs();
  engine->Release();
  return busy;
}

ULONG CMediaScanEngine2::Release() {
  const LONG left = --m_nRef;
  if (left == 0) StopAndDelete();
  return static_cast<ULONG>(left);
}

void CMediaScanEngine2::MakeCalls(CCallsOut& calls) {
  for (auto& call : calls) call();
  calls.clear();
}

void CMediaScanEngine2::LeaveHold() {
  if (--m_nHolders == 0) delete this;
}

void CMediaScanEngine2::StopAndDelete() {
  m_bStopping = true;
  CancelMeasurements();
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    m_bShutdown = true;
    m_bPaused = false;
    m_bStop = true;
    m_wakeCv.notify_all();
    m_workerCv.notify_all();
  }
  if (m_bRegistered) {
    if (CBkgActivityController* controller = CBkgActivityController::PeekInstance())
      controller->RemoveListener(this);
    m_bRegistered = false;
  }
  // One limit for all of them: a worker stuck in a read or an analysis
  // does not hold the program's end.
  const ULONGLONG until = GetTickCount64() + kStopWaitMs;
  for (size_t i = 0; i < m_threads.size(); ++i) {
    COVJorvoThread* thread = m_threads[i];
    const ULONGLONG now = GetTickCount64();
    const DWORD wait = now < until ? static_cast<DWORD>(until - now) : 0;
    if (WaitForSingleObject(thread->m_hThread, wait) == WAIT_OBJECT_0) {
      delete thread;
      continue;
    }
    // It keeps the engine (its hold) and deletes its thread object itself.
    ovdba::CLogEntry(3) << L"CMediaScanEngine2: \"Media Scan Engine Thread #" << static_cast<int>(i + 1)
                        << L"\" did not stop within " << static_cast<int>(kStopWaitMs)
                        << L" ms; it ends the engine when it stops";
    thread->m_bAutoDelete = TRUE;
  }
  m_threads.clear();
  LeaveHold();
}

CMediaScanEngine2::CMediaScanEngine2() {
  int configured = -1;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = manager->OpenUserProgramIni();
    configured = ini.GetInt(L"LIRUM", L"MSECores", -1);
  }
  const unsigned processors = std::thread::hardware_concurrency();
  const DWORD mask = processors >= 32 ? 0xFFFFFFFFu : ((1u << processors) - 1u);
  m_nWorkers = g_nWorkerCountForTesting > 0 ? g_nWorkerCountForTesting
                                            : ComputeWorkerCount(configured, static_cast<int>(processors), mask);
  for (int i = 0; i < m_nWorkers; ++i) {
    auto worker = std::make_unique<CWorker>();
    worker->index = i;
    m_workers.push_back(std::move(worker));
  }
  m_nWorkerIndex = m_nWorkers;
}

bool CMediaScanEngine2::Start() {
  // Imports left at the last exit come back with the restored jobs.
  RegisterITunesImportJobType();
  for (int i = 0; i < m_nWorkers; ++i) {
    wchar_t name[64];
    std::swprintf(name, 64, L"Media Scan Engine Thread #%d", i + 1);
    ++m_nHolders;
    COVJorvoThread* thread = COVJorvoThread::Create(&CMediaScanEngine2::WorkerProc, this, name, kIdlePriority);
    if (thread == nullptr) {
      --m_nHolders;
      std::unique_lock<std::recursive_mutex> lock(m_queueLock);
      m_bStop = true;
      m_wakeCv.notify_all();
      m_workerCv.notify_all();
      // The workers made stop at once (they found no job yet); the last
      // Release waits for them.
      return false;
    }
    m_threads.push_back(thread);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    m_bRunning = true;
  }
  // Foreground work (backups, file operations) quiets the workers through
  // the controller; it is made here when nothing made it yet.
  if (CBkgActivityController* controller = CBkgActivityController::GetInstance()) {
    controller->AddListener(this);
    m_bRegistered = true;
  }
  // The first job of every start: the library check, which also brings
  // back the jobs left at the last exit.
  auto* check = new CMSM_NewFilesCheck();
  check->SetOptions(ImportedScanOptions());
  AddMessage(check, true, false);
  check->Release();
  return true;
}

// Made by the last holder: every worker has left its loop.
CMediaScanEngine2::~CMediaScanEngine2() {
  ClearQueue();
  {
    std::lock_guard<std::mutex> guard(m_notificationLock);
    m_notifications.clear();
  }
  // The program releases the engine on its GUI thread, the indicator's own.
  m_pActivity.reset();
}

// ---- the queue ----

void CMediaScanEngine2::SetWake() {
  // Only the workers wait for a wake; the engine's other waits (idle,
  // pause, cancel) are told by what ends them. The first idle worker
  // takes the wake: one is woken instead of them all (each woken one
  // contends for the queue's lock).
  m_bWake = true;
  m_workerCv.notify_one();
}

bool CMediaScanEngine2::OthersMayTake() const {
  if (m_queue.empty()) return false;
  if (!m_counts.valid || m_counts.generation != CMediaScanMessage2::PriorityGeneration()) return true;
  if (m_counts.otherClass > 0) return true;
  // Only library jobs: they wait for the worker with the open batch, which
  // takes them itself when its job ends; and exclusive ones wait while a
  // library job runs.
  if (m_nBatchOwner != -1) return false;
  const auto library = m_running.find(1);
  const int runningLibrary = library == m_running.end() ? 0 : library->second;
  return !(runningLibrary > 0 && m_counts.exclusive == m_queue.size());
}

void CMediaScanEngine2::WakeOthers() {
  if (OthersMayTake()) SetWake();
}

bool CMediaScanEngine2::AddMessage(CMediaScanMessage2* message, bool signal, bool urgent) {
  CCallsOut later;
  bool added = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    added = QueueMessage(message, signal, urgent, later);
  }
  MakeCalls(later);
  return added;
}

bool CMediaScanEngine2::QueueMessage(CMediaScanMessage2* message, bool signal, bool urgent, CCallsOut& later) {
  if (message == nullptr || !m_bRunning || m_bShutdown || m_bCancelAll) return false;
  if (message->IsBulk()) {
    auto* bulk = static_cast<CMSM_Bulk*>(message);
    if (!message->HasWork()) return false;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      CMediaScanMessage2* queued = it->Get();
      if (!queued->IsBulk() || queued->GetMergeKey() != message->GetMergeKey()) continue;
      if (!static_cast<CMSM_Bulk*>(queued)->Merge(*bulk, urgent, IsInAnalysis)) return false;
      if (urgent) m_queue.splice(m_queue.begin(), m_queue, it);
      if (signal) SetWake();
      return true;
    }
    bulk->RemoveItemsIf(IsInAnalysis, [&](CMSM_Bulk::CBulkItem& item) {
      NotifyCallback(CMediaScanEngineCallback::jkAnalysisItem, CMediaScanEngineCallback::rsDone, item.fileId, nullptr, nullptr, nullptr, &item, &later);
    });
    if (!message->HasWork()) return false;
  }
  if (const OvString* path = message->GetJobPath()) {
    const OvString key = PathKey(*path);
    if (m_queuedPaths.count(key) != 0) return false;
    m_queuedPaths.insert(key);
  }
  if (m_queue.empty()) {
    // A scan starts: an abort of the last one ends with it.
    if (m_nActiveWorkers.load() == 0) m_bAbort = false;
    PostNotification(CNotification{3}, &later);
  }
  if (urgent) {
    m_queue.emplace_front(message, true);
  } else {
    m_queue.emplace_back(message, true);
  }
  CountQueued(*message, true);
  if (signal) SetWake();
  return true;
}

bool CMediaScanEngine2::AddPathJob(const wchar_t* path, DWORD options, DWORD flags,
                                   CMediaScanEngineCallback* callback) {
  if (path == nullptr || *path == 0) return false;
  TScanRef<CMSM_LoadFile> job(new CMSM_LoadFile(), false);
  job->SetPath(path);
  job->SetOptions(options);
  flags &= CMediaScanMessage2::mfNormalPriority | CMediaScanMessage2::mfUrgent | CMediaScanMessage2::mfReportResults |
           CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback;
  const bool urgent = (flags & CMediaScanMessage2::mfUrgent) != 0;
  if (urgent) job->SetPriority(0);
  if (callback != nullptr)
    job->SetCallback(callback);
  else
    flags &= ~DWORD(CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback);
  job->SetFlags(flags);
  return AddMessage(job.Get(), true, urgent);
}

bool CMediaScanEngine2::AddFileJob(const CFileInfo& record, DWORD options, DWORD flags,
                                   CMediaScanEngineCallback* callback) {
  const OvString path = record.GetPath().ToString();
  return AddPathJob(path, options, flags, callback);
}

bool CMediaScanEngine2::AddFolderCheck(const wchar_t* folder, DWORD options, bool viewLongPhaseText) {
  if (folder == nullptr || *folder == 0) return false;
  TScanRef<CMSM_NewFolderCheck> job(new CMSM_NewFolderCheck(), false);
  job->SetPath(folder);
  job->SetOptions(options);
  job->m_bViewLongPhaseText = viewLongPhaseText;
  return AddMessage(job.Get(), true, false);
}

void CMediaScanEngine2::LoadFiles(const std::vector<OvString>& paths) {
  CMediaScanEngine2* engine = nullptr;
  if (!GetEngine(&engine)) return;
  const DWORD options = ImportOptions();
  for (const OvString& path : paths) {
    TScanRef<CMSM_LoadFile> job(new CMSM_LoadFile(), false);
    job->SetPath(path);
    job->SetOptions(options);
    engine->AddMessage(job.Get(), true, false);
  }
  engine->Release();
}

bool CMediaScanEngine2::HasPendingJobs() {
  std::lock_guard<std::recursive_mutex> lock(m_queueLock);
  return m_bRunning && (!m_queue.empty() || m_nActiveWorkers.load() > 0);
}

bool CMediaScanEngine2::WaitUntilIdle(DWORD milliseconds) {
  std::unique_lock<std::recursive_mutex> lock(m_queueLock);
  return m_wakeCv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
    return m_queue.empty() && m_nActiveWorkers.load() == 0 && m_nBatchOwner == -1;
  });
}

void CMediaScanEngine2::CountQueued(const CMediaScanMessage2& job, bool added) {
  if (!m_counts.valid) return;
  auto count = [added](size_t& n) {
    if (added)
      ++n;
    else if (n > 0)
      --n;
  };
  const int priority = job.GetPriority();
  if (priority >= 0 && priority <= 4) count(m_counts.levels[priority]);
  if (job.IsBulk()) count(m_counts.bulk);
  if (job.GetWorkClass() != 1) count(m_counts.otherClass);
  if (job.IsExclusive()) count(m_counts.exclusive);
}

void CMediaScanEngine2::RecountQueue() {
  // The generation before the look: a priority changed during it makes the
  // next take count again.
  m_counts = CQueueCounts{};
  m_counts.generation = CMediaScanMessage2::PriorityGeneration();
  m_counts.valid = true;
  for (const TScanRef<CMediaScanMessage2>& queued : m_queue) CountQueued(*queued, true);
}

std::list<TScanRef<CMediaScanMessage2>>::iterator CMediaScanEngine2::EraseQueued(
    std::list<TScanRef<CMediaScanMessage2>>::iterator it) {
  CountQueued(**it, false);
  return m_queue.erase(it);
}

void CMediaScanEngine2::ClearQueue() {
  m_queue.clear();
  m_counts = CQueueCounts{};
}

bool CMediaScanEngine2::TakeNextMessage(int worker, TScanRef<CMediaScanMessage2>& out) {
  std::lock_guard<std::recursive_mutex> lock(m_queueLock);
  if (!m_bRunning || m_bShutdown || m_bCancelAll) return false;
  // Which levels hold jobs, whether any is a bulk job and how many are no
  // library jobs: from the counts kept with the queue. A long scan queues
  // thousands of folder reads; a look over all of them on every take cost
  // the worker more the longer the queue grew.
  if (!m_counts.valid || m_counts.generation != CMediaScanMessage2::PriorityGeneration()) RecountQueue();
  unsigned levels = 0;
  for (int level = 0; level <= 4; ++level)
    if (m_counts.levels[level] > 0) levels |= 1u << level;
  const bool anyBulk = m_counts.bulk > 0;
  const size_t otherClass = m_counts.otherClass;
  // Only library jobs queued, and another worker's batch is open: none of
  // them is for this worker (the look below would pass over every one).
  if (otherClass == 0 && m_nBatchOwner != -1 && m_nBatchOwner != worker) return false;
  // Only library jobs queued while one runs, and each of them exclusive (a
  // folder walk's reads), or no worker left for another: none can start.
  // The workers woken meanwhile would each pass over the whole queue under
  // its lock, which the running walk needs to queue its next folders.
  if (otherClass == 0 && !m_queue.empty()) {
    const auto library = m_running.find(1);
    const int runningLibrary = library == m_running.end() ? 0 : library->second;
    if (runningLibrary > 0 && (m_counts.exclusive == m_queue.size() || runningLibrary == m_nWorkers - 1))
      return false;
  }
  int firstBusyLevel = 5;
  for (int level = 0; level <= 4; ++level) {
    if ((levels & (1u << level)) == 0) continue;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      CMediaScanMessage2* job = it->Get();
      if (job->GetPriority() != level) continue;
      const int workClass = job->GetWorkClass();
      // Library jobs wait for the worker whose library batch is open.
      if (workClass == 1 && m_nBatchOwner != -1 && m_nBatchOwner != worker) continue;
      const int running = m_running[workClass];
      if (running > 0) {
        if (firstBusyLevel == 5) firstBusyLevel = level;
        if (job->IsExclusive() || running == m_nWorkers - 1) continue;
      }
      if (level > firstBusyLevel && (job->GetFlags() & CMediaScanMessage2::mfBackground)) continue;
      m_running[workClass] = running + 1;
      out = *it;
      if (job->IsBulk()) {
        auto* bulk = static_cast<CMSM_Bulk*>(job);
        if (bulk->m_nUrgency > 0 && --bulk->m_nUrgency == 0) bulk->SetPriority(3);
      } else {
        if (const OvString* path = job->GetJobPath()) {
          auto found = m_queuedPaths.find(PathKey(*path));
          if (found != m_queuedPaths.end()) m_queuedPaths.erase(found);
        }
        EraseQueued(it);
      }
      for (auto bulk = m_queue.begin(); anyBulk && bulk != m_queue.end();) {
        if ((*bulk)->IsBulk() && !(*bulk)->HasWork() && bulk->Get() != out.Get()) {
          bulk = EraseQueued(bulk);
        } else {
          ++bulk;
        }
      }
      // Another worker is woken only for work it may take. (The counts
      // follow every job the queue lost since the take began.)
      WakeOthers();
      return true;
    }
  }
  return false;
}

void CMediaScanEngine2::OnMessageDone(CMediaScanMessage2& job) {
  std::lock_guard<std::recursive_mutex> lock(m_queueLock);
  int& running = m_running[job.GetWorkClass()];
  if (running > 0) --running;
  if (job.IsBulk() && !job.HasWork()) {
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      if (it->Get() == &job) {
        EraseQueued(it);
        break;
      }
    }
  }
  // No wake: this worker takes its next job itself right after, and that
  // take wakes another for work beside it. (A wake here cost each job of a
  // walk an idle worker woken to find nothing it could take, contending for
  // this lock with the walk.)
}

void CMediaScanEngine2::AfterMessage() {
  CCallsOut later;
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    if (!m_bRunning) return;
    if (m_queue.empty() && m_nActiveWorkers.load() == 0) {
      // The analysis is not part of this program: files held back from it
      // are not offered for it.
      m_nAwaitingAnalysis = 0;
      m_queuedPaths.clear();
      // Idle: an abort has done its work.
      m_bAbort = false;
      if (m_nBatchOwner == -1) {
        LogNotTaken();
        ResetProgress(&later);
      }
      // Who waits for the engine to be idle looks again (a job's end with
      // more queued cannot be the idle it waits for).
      m_wakeCv.notify_all();
    }
  }
  MakeCalls(later);
}

void CMediaScanEngine2::DiscardQueue(CCallsOut& later) {
  for (TScanRef<CMediaScanMessage2>& job : m_queue) {
    switch (job->GetKind()) {
      case CMediaScanMessage2::kScanFile: {
        auto* bulk = static_cast<CMSM_Bulk*>(job.Get());
        bulk->RemoveItemsIf([](int) { return true; }, [&](CMSM_Bulk::CBulkItem& item) {
          NotifyCallback(CMediaScanEngineCallback::jkAnalysisItem, CMediaScanEngineCallback::rsDone, item.fileId, nullptr, nullptr, nullptr, &item, &later);
        });
        break;
      }
      case CMediaScanMessage2::kNewFolderCheck:
      case CMediaScanMessage2::kReadNewFolder:
        // A dropped walk or read tells its own kind as its result.
        if (job->GetCallback() != nullptr) {
          const int kind = job->GetKind() == CMediaScanMessage2::kNewFolderCheck ? CMediaScanEngineCallback::jkTreeWalk
                                                                                 : CMediaScanEngineCallback::jkFolderRead;
          NotifyCallback(kind, kind, -1, nullptr, job->GetJobPath(), job.Get(), nullptr, &later);
        }
        break;
      case CMediaScanMessage2::kLoadFile:
        if (job->GetCallback() != nullptr)
          NotifyCallback(CMediaScanEngineCallback::jkFileRead, CMediaScanEngineCallback::rsNotDone, -1, nullptr, job->GetJobPath(), job.Get(), nullptr,
                         &later);
        break;
      default:
        break;
    }
  }
  ClearQueue();
  m_queuedPaths.clear();
}

void CMediaScanEngine2::Abort() {
  CCallsOut later;
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    if (!m_bRunning) return;
    m_bAbort = true;
    CancelMeasurements();
    DiscardQueue(later);
    m_wakeCv.notify_all();
  }
  MakeCalls(later);
}

bool CMediaScanEngine2::CancelAll(DWORD timeout) {
  CCallsOut later;
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    if (!m_bRunning) return false;
    m_bCancelAll = true;
    m_bPaused = false;
    CancelMeasurements();
    DiscardQueue(later);
    m_running.clear();
    for (auto& worker : m_workers) {
      worker->acknowledged = false;
      worker->flushRequest = true;
    }
    m_wakeCv.notify_all();
    m_workerCv.notify_all();
  }
  MakeCalls(later);
  bool stopped = false;
  {
    std::unique_lock<std::recursive_mutex> lock(m_queueLock);
    stopped = m_wakeCv.wait_for(lock, std::chrono::milliseconds(timeout), [&] {
      for (auto& worker : m_workers)
        if (!worker->acknowledged && !m_bStop) return false;
      return true;
    });
    // A worker still in its job (a read or an analysis that does not look
    // at the cancel) acknowledges when it gets back; new jobs are taken
    // again meanwhile.
    if (!stopped)
      for (auto& worker : m_workers)
        if (!worker->acknowledged)
          ovdba::CLogEntry(3) << L"CMediaScanEngine2: cancel: worker " << worker->index
                              << L" did not stop within " << static_cast<int>(timeout) << L" ms";
    m_bCancelAll = false;
    ResetProgress(&later);
  }
  MakeCalls(later);
  return stopped;
}

// ---- pausing ----

BOOL CMediaScanEngine2::ApplyActivityLevel(int level, DWORD milliseconds) {
  return level == 0 ? PauseWorkers(milliseconds) : ResumeWorkers();
}

bool CMediaScanEngine2::PauseWorkers(DWORD timeout) {
  std::unique_lock<std::recursive_mutex> lock(m_queueLock);
  if (!m_bRunning) return false;
  m_bPaused = true;
  // Every worker is then waiting: idle, or at its pause gate.
  return m_wakeCv.wait_for(lock, std::chrono::milliseconds(timeout),
                           [&] { return m_nWaitingWorkers.load() >= m_nWorkers; });
}

bool CMediaScanEngine2::ResumeWorkers() {
  std::lock_guard<std::recursive_mutex> lock(m_queueLock);
  if (!m_bRunning) return false;
  if (m_bPaused) {
    m_bPaused = false;
    if (!m_queue.empty() || m_nActiveWorkers.load() > 0) SetWake();
    m_wakeCv.notify_all();
    m_workerCv.notify_all();
  }
  return true;
}

void CMediaScanEngine2::YieldPoint(CWorker* worker, CMediaScanMessage2* job) {
  // Twice a job: no pause asked for is seen without the queue's lock (a
  // pause that comes meanwhile holds the worker at its next point).
  if (!m_bPaused.load()) return;
  std::unique_lock<std::recursive_mutex> lock(m_queueLock);
  if (!m_bPaused || (job != nullptr && !job->CanPause())) return;
  lock.unlock();
  // What is read so far reaches the library before the worker stands still.
  if (worker != nullptr) CommitBatch(*worker);
  lock.lock();
  ++m_nWaitingWorkers;
  m_wakeCv.notify_all();
  m_wakeCv.wait(lock, [&] { return !m_bPaused || m_bStop; });
  --m_nWaitingWorkers;
}

// ---- the library batch ----

CLibraryStoreBatch* CMediaScanEngine2::BatchOf(CWorker& worker) {
  IFileInfoLibrary* library = COrvelFM::GetInstance()->GetLibrary();
  if (library == nullptr || !library->TakesStoreBatches()) return nullptr;
  if (!library->IsOpen() && !library->EnsureOpen()) return nullptr;
  if (!worker.batch) worker.batch = std::make_unique<CLibraryStoreBatch>();
  {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    m_nBatchOwner = worker.index;
  }
  return worker.batch.get();
}

void CMediaScanEngine2::CommitBatch(CWorker& worker) {
  if (worker.batch && worker.batch->HasUncommitted()) {
    worker.batch->Commit();
    ++m_nCommits;
  }
  NoteNotWritten(worker);
  std::lock_guard<std::recursive_mutex> lock(m_queueLock);
  if (m_nBatchOwner == worker.index) {
    m_nBatchOwner = -1;
    // Library jobs held back for this worker may go to any worker now.
    if (!m_queue.empty()) SetWake();
    m_wakeCv.notify_all();
  }
}

void CMediaScanEngine2::EndQueuedRecords(CWorker& worker) {
  if (!worker.batch) return;
  worker.batch->Flush();
  worker.batch->SetQueued(false);
}

void CMediaScanEngine2::CommitBatchIfDue(CWorker& worker) {
  if (!worker.batch || worker.batch->GetPending() == 0) return;
  // By the records handed to the writer: those still queued go into the
  // transaction with the rounds after the commit's.
  if (worker.batch->GetPending() - static_cast<int>(worker.batch->GetQueued()) >= kBatchRecords ||
      GetTickCount64() - worker.batch->GetFirstPendingTick() >= kBatchAgeMs) {
    // Committed by the batch's writer while this worker reads on.
    if (worker.batch->CommitInBackground()) ++m_nCommits;
    NoteNotWritten(worker);
  }
}

void CMediaScanEngine2::NoteNotWritten(CWorker& worker) {
  if (!worker.batch) return;
  m_nQueuedWhileWriting += static_cast<LONG>(worker.batch->TakeQueuedDuringRounds());
  for (const CLibraryStoreBatch::CNotWritten& lost : worker.batch->TakeNotWritten())
    NoteNotTaken(lost.refused ? ntRefusedAgain : ntConnectionLost, lost.path);
}

// ---- the workers ----

UINT CMediaScanEngine2::WorkerProc(LPVOID parameter) {
  auto* engine = static_cast<CMediaScanEngine2*>(parameter);
  const int index = --engine->m_nWorkerIndex;
  engine->WorkerBody(index);
  // The engine may end with this: nothing of it is touched afterwards.
  engine->LeaveHold();
  return 0;
}

void CMediaScanEngine2::WorkerBody(int index) {
  CWorker& worker = *m_workers[static_cast<size_t>(index)];
  for (;;) {
    {
      std::unique_lock<std::recursive_mutex> lock(m_queueLock);
      ++m_nWaitingWorkers;
      // A pause waits for every worker to stand.
      if (m_bPaused) m_wakeCv.notify_all();
      while (!(m_bStop || worker.flushRequest || (m_bWake && !m_bPaused))) {
        m_workerCv.wait(lock);
        // Woken for queued work while paused: the pause holds it back.
        if (m_bWake && m_bPaused && !m_bStop) ++m_nHeldWakes;
      }
      --m_nWaitingWorkers;
      if (m_bStop) break;
      if (worker.flushRequest) {
        worker.flushRequest = false;
        worker.acknowledged = true;
        m_wakeCv.notify_all();
        continue;
      }
      m_bWake = false;
    }
    // Runs jobs while there are any for this worker; the library batch
    // stays open across them.
    for (bool woken = true;; woken = false) {
      ++m_nActiveWorkers;
      TScanRef<CMediaScanMessage2> job;
      if (!TakeNextMessage(index, job)) {
        --m_nActiveWorkers;
        if (woken) ++m_nFruitlessWakes;
        break;
      }
      YieldPoint(&worker, job.Get());
      // A worker with an open batch commits before other work, so that its
      // transaction never waits idle while it analyses.
      if (job->GetWorkClass() != 1) CommitBatch(worker);
      const bool raise = (job->GetFlags() & CMediaScanMessage2::mfNormalPriority) != 0;
      if (raise) SetThreadPriority(GetCurrentThread(), kNormalPriority);
      RunJob(worker, *job);
      if (raise) SetThreadPriority(GetCurrentThread(), kIdlePriority);
      OnMessageDone(*job);
      YieldPoint(&worker, job.Get());
      --m_nActiveWorkers;
      AfterMessage();
      job.Reset();
    }
    CommitBatch(worker);
    AfterMessage();
  }
  CommitBatch(worker);
  worker.batch.reset();
}

void CMediaScanEngine2::RunJob(CWorker& worker, CMediaScanMessage2& job) {
  // Records queued by earlier folder reads are written before any other
  // job stores (or reads back) library rows; a tree walk stores nothing.
  if (job.GetKind() != CMediaScanMessage2::kReadNewFolder && job.GetKind() != CMediaScanMessage2::kNewFolderCheck &&
      job.GetKind() != CMediaScanMessage2::kReadFolderTree)
    EndQueuedRecords(worker);
  switch (job.GetKind()) {
    case CMediaScanMessage2::kNewFilesCheck: {
      const int result = HandleNewFilesCheck(worker, static_cast<CMSM_NewFilesCheck&>(job));
      NotifyCallback(CMediaScanEngineCallback::jkLibraryCheck, result, -1, nullptr, nullptr, &job, nullptr);
      break;
    }
    case CMediaScanMessage2::kNewFolderCheck: {
      auto& walk = static_cast<CMSM_NewFolderCheck&>(job);
      const int result = HandleNewFolderCheck(worker, walk);
      NotifyCallback(CMediaScanEngineCallback::jkTreeWalk, result, -1, nullptr, &walk.GetPath(), &job, nullptr);
      break;
    }
    case CMediaScanMessage2::kReadNewFolder: {
      auto& read = static_cast<CMSM_ReadNewFolder&>(job);
      const int result = HandleReadNewFolder(worker, read);
      NotifyCallback(CMediaScanEngineCallback::jkFolderRead, result, -1, nullptr, &read.GetPath(), &job, nullptr);
      break;
    }
    case CMediaScanMessage2::kLoadFile: {
      auto& load = static_cast<CMSM_LoadFile&>(job);
      int fileId = -1;
      const int result = HandleLoadFile(worker, load, fileId);
      NotifyCallback(CMediaScanEngineCallback::jkFileRead, result, fileId, nullptr, &load.GetPath(), &job, nullptr);
      break;
    }
    case CMediaScanMessage2::kScanFile:
      HandleScanFile(worker, static_cast<CMSM_ScanFile&>(job));
      break;
    case CMediaScanMessage2::kDBCheckKavrel:
      HandleDBCheckKavrel(worker, job);
      break;
    case CMediaScanMessage2::kObsoleteKavrel:
      HandleObsoleteKavrel(worker, job);
      break;
    case CMediaScanMessage2::kITunesImport:
      HandleITunesImport(worker, static_cast<CMSM_ITunesImport&>(job));
      break;
    case CMediaScanMessage2::kReadFolderTree: {
      auto& tree = static_cast<CMSM_ReadFolderTree&>(job);
      IFileInfoLibrary* library = COrvelFM::GetInstance()->GetLibrary();
      tree.Set(library != nullptr ? library->ReadFolderTree(tree.GetFolder()) : nullptr);
      break;
    }
    default:
      // No handler: the job is dropped (a download).
      break;
  }
}

bool CMediaScanEngine2::ReadFileIntoLibrary(CWorker* worker, const OvString& path, DWORD options,
                                            CMediaScanMessage2* job, CFileInfo& record, CMSM_ScanFile* bulk,
                                            bool urgent, const WIN32_FILE_ATTRIBUTE_DATA* listed) {
  if (!CanHoldPath(path)) return false;
  CLibraryStoreBatch* batch = worker != nullptr ? BatchOf(*worker) : nullptr;
  COrvelFM* manager = COrvelFM::GetInstance();
  // Without a batch of our own the store goes through the library's own
  // commit (store mode 1).
  const int storeMode = static_cast<int>(options & CMediaScanMessage2::soStoreAgain) | (batch == nullptr ? 1 : 0);
  if (batch != nullptr) batch->TakeStored();
  CLibraryFileInfo::TakeLastFailure();
  const int filled = manager->GetFileInfo(path, record, 0, batch, storeMode, 1, listed);
  switch (COrvelFM::TakeReadProblem()) {
    case COrvelFM::eReadNotPermitted:
      // Not examined, so not stored either (its record is of no kind).
      NoteNotTaken(ntUnreadableFile, path);
      if (worker != nullptr) CommitBatchIfDue(*worker);
      return false;
    case COrvelFM::eReadChangedWhileRead:
      ++m_nChangedWhileRead;
      ovdba::CLogEntry(3) << L"CMediaScanEngine2: file changed while read twice, taken as last read and read "
                             L"again by the next scan: "
                          << path;
      break;
    default:
      break;
  }
  if (filled == COrvelFM::eInfoNotFilled) return false;
  if (filled == COrvelFM::eInfoNotStored) {
    // A database failure: the file is not in the library. (A record of a
    // kind the library does not keep is refused without one.)
    const OvString failure = CLibraryFileInfo::TakeLastFailure();
    if (!failure.IsEmpty()) {
      NoteStoreFailure(path, failure);
      if (worker != nullptr) CommitBatchIfDue(*worker);
      return false;
    }
  }
  bool result = false;
  const bool stored = batch != nullptr && batch->TakeStored();
  if (stored && batch->IsQueued()) {
    // Written with the batch's next flush; the record's id comes then.
    // The queue may outlive the job (it spans folder reads): the
    // completion holds the job and its bulk job.
    TScanRef<CMediaScanMessage2> heldJob(job, true);
    TScanRef<CMSM_ScanFile> heldBulk(bulk, true);
    batch->OnWritten([this, record, options, heldJob, heldBulk, urgent](bool written, int fileId) mutable {
      if (!written) {
        const OvString failure = CLibraryFileInfo::TakeLastFailure();
        NoteStoreFailure(record.GetPath().ToString(), failure.IsEmpty() ? OvString(L"not written") : failure);
        return;
      }
      record.SetFileID(fileId);
      AfterStored(record, options, heldJob.Get(), heldBulk.Get(), urgent);
    });
    result = record.GetFileType() > 1;
  } else if (stored) {
    result = AfterStored(record, options, job, bulk, urgent);
  } else {
    result = record.GetFileType() > 1;
    // A file the library holds up to date is not stored again; asked to
    // analyse it again (a title of the library list), it still gives its
    // analysis item.
    if (result && (options & CMediaScanMessage2::soAnalyseAgain) && record.GetFileID() > 0)
      AddAnalysisItem(record, options, job, bulk, urgent);
  }
  if (worker != nullptr) CommitBatchIfDue(*worker);
  return result;
}

bool CMediaScanEngine2::CanHoldPath(const OvString& path) {
  const ovdba::ELocationFit fit = ovdba::CheckLocationFit(path);
  if (fit == ovdba::ELocationFit::fits) return true;
  ++m_nNotTaken[fit == ovdba::ELocationFit::nameTooLong ? ntNameTooLong : ntFolderTooLong];
  ovdba::CLogEntry(3) << L"CMediaScanEngine2: file not taken into the library (" << ovdba::LocationFitText(fit)
                      << L", more than " << ovdba::kMaxLocationText << L" characters): " << path;
  return false;
}

static const wchar_t* NotTakenText(CMediaScanEngine2::ENotTaken reason) {
  switch (reason) {
    case CMediaScanEngine2::ntNameTooLong:
      return ovdba::LocationFitText(ovdba::ELocationFit::nameTooLong);
    case CMediaScanEngine2::ntFolderTooLong:
      return ovdba::LocationFitText(ovdba::ELocationFit::folderTooLong);
    case CMediaScanEngine2::ntUnreadableFile:
      return L"file cannot be read";
    case CMediaScanEngine2::ntConnectionLost:
      return L"connection to the library lost, not written";
    case CMediaScanEngine2::ntRefusedAgain:
      return L"refused by the library when written again";
    default:
      return L"folder cannot be read";
  }
}

void CMediaScanEngine2::NoteNotTaken(ENotTaken reason, const OvString& path) {
  ++m_nNotTaken[reason];
  ovdba::CLogEntry(3) << L"CMediaScanEngine2: " << (reason == ntUnreadableFolder ? L"folder" : L"file")
                      << L" not taken into the library (" << NotTakenText(reason) << L"): " << path;
}

void CMediaScanEngine2::NoteStoreFailure(const OvString& path, const OvString& failure) {
  ++m_nStoreFailed;
  ovdba::CLogEntry(2) << L"CMediaScanEngine2: file not stored into the library: " << path << L" (" << failure
                      << L")";
  std::lock_guard<std::mutex> guard(m_failureLock);
  m_lastStoreFailure = failure;
}

OvString CMediaScanEngine2::GetLastStoreFailure() const {
  std::lock_guard<std::mutex> guard(m_failureLock);
  return m_lastStoreFailure;
}

LONG CMediaScanEngine2::GetNotTakenCount() const {
  LONG count = 0;
  for (const auto& reason : m_nNotTaken) count += reason.load();
  return count;
}

void CMediaScanEngine2::LogNotTaken() {
  LONG added[ntReasons] = {};
  LONG total = 0;
  for (int i = 0; i < ntReasons; ++i) {
    const LONG now = m_nNotTaken[i].load();
    added[i] = now - m_nNotTakenTold[i];
    m_nNotTakenTold[i] = now;
    total += added[i];
  }
  const LONG changed = m_nChangedWhileRead.load();
  if (changed != m_nChangedWhileReadTold)
    ovdba::CLogEntry(3) << L"CMediaScanEngine2: scan ended, " << (changed - m_nChangedWhileReadTold)
                        << L" file(s) changed while read, to be read again by the next scan";
  m_nChangedWhileReadTold = changed;
  if (total == 0) return;
  // The reasons that occurred (a folder that could not be read counts as
  // one).
  OvString reasons;
  for (int i = 0; i < ntReasons; ++i) {
    if (added[i] == 0) continue;
    if (!reasons.IsEmpty()) reasons += L", ";
    OvString part;
    part.Format(L"%s: %ld", NotTakenText(static_cast<ENotTaken>(i)), static_cast<long>(added[i]));
    reasons += part;
  }
  ovdba::CLogEntry(3) << L"CMediaScanEngine2: scan ended, " << total << L" file(s) not taken into the library ("
                      << reasons << L")";
}

bool CMediaScanEngine2::AfterStored(CFileInfo& record, DWORD options, CMediaScanMessage2* job, CMSM_ScanFile* bulk,
                                    bool urgent) {
  ++m_nStored;
  if (record.GetFileType() <= 1) return false;
  return AddAnalysisItem(record, options, job, bulk, urgent);
}

bool CMediaScanEngine2::AddAnalysisItem(const CFileInfo& record, DWORD options, CMediaScanMessage2* job,
                                        CMSM_ScanFile* bulk, bool urgent) {
  if (record.GetMediaClass() != 1 || bulk == nullptr || !(options & CMediaScanMessage2::soPostProcessing)) return true;
  CMSM_Bulk::CBulkItem item;
  item.fileId = record.GetFileID();
  item.flags = job != nullptr ? job->GetFlags() : 0;
  item.options = options;
  if (job != nullptr && (job->GetFlags() & CMediaScanMessage2::mfInheritCallback))
    item.callback = TScanRef<CMediaScanEngineCallback>(job->GetCallback(), true);
  if (job != nullptr && (job->GetFlags() & CMediaScanMessage2::mfUrgent)) {
    ++bulk->m_nUrgency;
    bulk->SetPriority(job->GetPriority());
  }
  if (record.GetTitle().IsEmpty() || record.GetArtist().IsEmpty() || record.GetAlbum().IsEmpty()) item.flags |= 0x80;
  return bulk->AddItem(item, urgent);
}

int CMediaScanEngine2::HandleNewFolderCheck(CWorker& worker, CMSM_NewFolderCheck& job) {
  if (job.m_bViewLongPhaseText) {
    CNotification note{5};
    note.text = L"Einlesen: " + LastComponent(job.GetPath());
    PostNotification(std::move(note));
  }
  // The first job of a walk asks once whether the library has any file
  // below its folder. When it has none, the walk's folder reads skip their
  // query for the folder's records: a folder's files get records during
  // the walk only from the folder's own read. A failed question counts as
  // files there (the reads ask as before).
  if (job.m_nLibraryBelow == CMSM_NewFolderCheck::kBelowUnknown) {
    job.m_nLibraryBelow = CMSM_NewFolderCheck::kBelowFiles;
    if (IFileInfoLibrary* library = COrvelFM::GetInstance()->GetLibrary()) {
      bool known = false;
      if (!library->HasFilesBelow(job.GetPath(), known) && known) {
        job.m_nLibraryBelow = CMSM_NewFolderCheck::kBelowNothing;
      } else {
        // The tree's records in one query for all its folder reads (a
        // rescan's folders ask nothing more), read by another worker while
        // this one and the walk's next jobs list the folders.
        auto pending = std::make_shared<CPendingTreeRecords>();
        TScanRef<CMSM_ReadFolderTree> tree(new CMSM_ReadFolderTree(job.GetPath(), pending), false);
        if (AddMessage(tree.Get(), true, true)) job.m_tree = pending;
      }
    }
  }
  auto makeChild = [&](CMSM_JobWithPath& child, const OvString& path) {
    child.SetPath(path);
    child.SetOptions(job.GetOptions());
    child.SetFlags(job.GetFlags());
    if (job.GetCallback() != nullptr && (job.GetFlags() & CMediaScanMessage2::mfInheritCallback))
      child.SetCallback(job.GetCallback());
  };
  // The folder is listed once: its folders are walked, its files with
  // their entries go to the folder's read, which asks the disk no more for
  // them (a file changed after this listing is found by the next scan).
  TScanRef<CMSM_ReadNewFolder> read(new CMSM_ReadNewFolder(), false);
  makeChild(*read, job.GetPath());
  read->m_nLibraryBelow = job.m_nLibraryBelow;
  read->m_tree = job.m_tree;
  std::vector<OvString> folders;
  read->m_bListed = true;
  ++m_nListings;
  read->m_bListingReadable = ListFolder(
      job.GetPath(),
      [&](const OvString& folder) {
        folders.push_back(folder);
        return true;
      },
      [&](const OvString& file, const WIN32_FIND_DATAW& data) {
        read->m_listedFiles.push_back({file, EntryOf(data)});
        return true;
      });
  bool queued = false;
  const bool ownQueued = AddMessage(read.Get(), false, false);
  queued = ownQueued;
  for (const OvString& folder : folders) {
    TScanRef<CMSM_NewFolderCheck> walk(new CMSM_NewFolderCheck(), false);
    makeChild(*walk, folder);
    walk->m_bViewLongPhaseText = job.m_bViewLongPhaseText;
    walk->m_nLibraryBelow = job.m_nLibraryBelow;
    walk->m_tree = job.m_tree;
    if (AddMessage(walk.Get(), false, false)) queued = true;
    YieldPoint(&worker, &job);
    if (Aborted()) break;
  }
  if (queued && !Aborted()) {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    WakeOthers();
  }
  return ownQueued ? CMediaScanEngineCallback::rsFolderRead : CMediaScanEngineCallback::rsTreeWalk;
}

int CMediaScanEngine2::HandleReadNewFolder(CWorker& worker, CMSM_ReadNewFolder& job) {
  // How long a folder read waits for the walk's tree records before it
  // asks for its folder alone.
  constexpr unsigned kTreeWaitMs = 2000;
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
  // The folder's library records in one query instead of one per file,
  // asked with its first file (a folder of folders asks nothing); none in
  // a tree whose walk found no file of it in the library.
  struct CPrefetch {
    void Ensure(const OvString& folder) {
      if (done) return;
      done = true;
      library = COrvelFM::GetInstance()->GetLibrary();
      if (library == nullptr) return;
      if (nothingBelow)
        library->SetFolderKnownEmpty(folder);
      else if (CFolderTreeRecords* records = tree != nullptr ? tree->Wait(kTreeWaitMs) : nullptr)
        library->BeginFolderReadFrom(records, folder);
      else
        library->BeginFolderRead(folder);
    }
    ~CPrefetch() {
      if (library != nullptr) library->EndFolderRead();
    }
    IFileInfoLibrary* library = nullptr;
    CPendingTreeRecords* tree = nullptr;
    bool nothingBelow = false;
    bool done = false;
  } prefetch;
  prefetch.nothingBelow = job.m_nLibraryBelow == CMSM_NewFolderCheck::kBelowNothing;
  prefetch.tree = job.m_tree.get();
  // The folder's records are queued and written several to a round trip;
  // a block makes the missing folders of its records (and their missing
  // parents) before it writes them, so a new folder's first record is
  // queued like the others. A read whose files give analysis items
  // (post-processing) writes its queue at the end of the folder, so that
  // its bulk job has them. Any other read leaves its records queued for
  // the next folder reads of this worker (most folders hold a few files),
  // and the records of many folders share blocks. The queue is written
  // when it holds kSpanRecords records, before any commit, and before any
  // other job. A full queue goes to the batch's writer thread while this
  // worker reads on; its records' completions run here at the next flush.
  const bool spanning = (job.GetOptions() & CMediaScanMessage2::soPostProcessing) == 0;
  if (!spanning) EndQueuedRecords(worker);
  struct CQueueing {
    void Start(CLibraryStoreBatch* b) {
      if (batch != nullptr || b == nullptr) return;
      batch = b;
      batch->SetQueued(true);
    }
    void Finish(bool keep) {
      if (batch == nullptr) return;
      if (!keep)
        engine.EndQueuedRecords(worker);
      else if (batch->GetQueued() >= CMediaScanEngine2::kSpanRecords)
        batch->FlushInBackground();
      batch = nullptr;
    }
    ~CQueueing() { Finish(false); }
    CMediaScanEngine2& engine;
    CWorker& worker;
    CLibraryStoreBatch* batch = nullptr;
  } queueing{*this, worker};
  const int itemsBefore = bulk->GetItemCount();
  const auto readFile = [&](const OvString& file, const WIN32_FILE_ATTRIBUTE_DATA& entry) {
    prefetch.Ensure(job.GetPath());
    CLibraryStoreBatch* batch = BatchOf(worker);
    queueing.Start(batch);
    CFileInfo record;
    ReadFileIntoLibrary(&worker, file, job.GetOptions(), &job, record, bulk.Get(), false, &entry);
    // A large folder's records go to the writer as they come.
    if (spanning && batch != nullptr && batch->GetQueued() >= CMediaScanEngine2::kSpanRecords)
      batch->FlushInBackground();
    ++m_nProcessed;
    YieldPoint(&worker, &job);
    return !Aborted();
  };
  // The files as the walk listed them, else from a listing of its own.
  bool listed = job.m_bListingReadable;
  if (job.m_bListed) {
    for (const CMSM_ReadNewFolder::CListedFile& file : job.m_listedFiles)
      if (!readFile(file.path, file.entry)) break;
  } else {
    ++m_nListings;
    listed = ListFolder(
        job.GetPath(), [](const OvString&) { return true; },
        [&](const OvString& file, const WIN32_FIND_DATAW& data) { return readFile(file, EntryOf(data)); });
  }
  if (!listed) NoteNotTaken(ntUnreadableFolder, job.GetPath());
  queueing.Finish(spanning && !Aborted());
  // A stored file of the folder adds one item for the analysis.
  m_nQueuedForAnalysis += static_cast<LONG>(bulk->GetItemCount() - itemsBefore);
  if (Aborted() || !bulk->HasWork()) return CMediaScanEngineCallback::rsFolderRead;
  if (GetScanAfterImport()) {
    const int removed = bulk->StripOptions(CMediaScanMessage2::soAnalysisRequest, CMediaScanMessage2::soMeasures);
    m_nAwaitingAnalysis += static_cast<ULONGLONG>(removed);
  }
  bulk->SetFlags(job.GetFlags());
  // Any worker may take the items: the folder's rows are committed first.
  CommitBatch(worker);
  return AddMessage(bulk.Get(), true, false) ? CMediaScanEngineCallback::rsDone : CMediaScanEngineCallback::rsFolderRead;
}

int CMediaScanEngine2::HandleLoadFile(CWorker& worker, CMSM_LoadFile& job, int& fileId) {
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
  CFileInfo record;
  const bool urgent = (job.GetFlags() & CMediaScanMessage2::mfUrgent) != 0;
  const bool read = ReadFileIntoLibrary(&worker, job.GetPath(), job.GetOptions(), &job, record, bulk.Get(), urgent);
  fileId = -1;
  if (record.GetFileType() == CFileInfo::eTypeFolder ||
      COrvelFM::GetFileTypeOfName(job.GetPath()) == int(CFileInfo::eTypeFolder)) {
    TScanRef<CMSM_JobWithPath> child;
    if (job.GetOptions() & CMediaScanMessage2::soRecursive) {
      auto* walk = new CMSM_NewFolderCheck();
      walk->m_bViewLongPhaseText = job.m_bViewLongPhaseTextByFolder;
      child = TScanRef<CMSM_JobWithPath>(walk, false);
    } else {
      auto* folder = new CMSM_ReadNewFolder();
      folder->m_nSourceType = job.m_nSourceType;
      folder->m_sourceName = job.m_sourceName;
      child = TScanRef<CMSM_JobWithPath>(folder, false);
    }
    child->SetPath(job.GetPath());
    child->SetOptions(job.GetOptions());
    child->SetFlags(job.GetFlags());
    if (urgent) child->SetPriority(job.GetPriority());
    if (job.GetCallback() != nullptr) {
      child->SetCallback(job.GetCallback());
      child->SetFlags(child->GetFlags() | CMediaScanMessage2::mfInheritCallback |
                      (job.GetFlags() & CMediaScanMessage2::mfSynchronousCallback));
    }
    if (!AddMessage(child.Get(), true, urgent)) return CMediaScanEngineCallback::rsNotDone;
    return child->GetKind() == CMediaScanMessage2::kNewFolderCheck ? CMediaScanEngineCallback::rsTreeWalk
                                                                   : CMediaScanEngineCallback::rsFolderRead;
  }
  if (!read) return CMediaScanEngineCallback::rsNotDone;
  fileId = record.GetFileID();
  if (bulk->HasWork()) {
    // An import's analysis waits for the library check after it; a file
    // asked to be analysed again (a title of the library list) is analysed
    // now.
    const bool now = (job.GetOptions() & CMediaScanMessage2::soAnalyseAgain) != 0;
    if (GetScanAfterImport() && !now) m_nAwaitingAnalysis += static_cast<ULONGLONG>(bulk->StripOptions(CMediaScanMessage2::soAnalysisRequest, CMediaScanMessage2::soMeasures));
    bulk->SetFlags(job.GetFlags());
    if (bulk->HasWork()) {
      // Another worker may take the item before this one commits: the row
      // it reads back goes in first.
      CommitBatch(worker);
      if (AddMessage(bulk.Get(), true, urgent)) return CMediaScanEngineCallback::rsDone;
      // Refused (a cancel, the end, the file in analysis now): the job did
      // not do what it was asked.
      fileId = -1;
      return CMediaScanEngineCallback::rsNotDone;
    }
  }
  // In the library, no analysis item: the read itself is the result.
  return CMediaScanEngineCallback::rsDone;
}

void CMediaScanEngine2::HandleScanFile(CWorker& worker, CMSM_ScanFile& job) {
  CMSM_Bulk::CBulkItem item;
  if (!job.TakeItem(item)) return;
  {
    std::lock_guard<std::mutex> guard(g_inAnalysisLock);
    g_inAnalysis.insert(item.fileId);
  }
  // The similarity analysis, when the program installed one (tempo has no
  // engine here): an analysis it stored is the item's written result;
  // otherwise the item ends without one.
  int result = CMediaScanEngineCallback::rsDone;
  if (ScanFileAnalyser analyse = g_scanFileAnalyser.load())
    if (analyse(item.fileId)) result = CMediaScanEngineCallback::rsAnalysed;
  // Then the loudness, when the item asks for it; a cancel skips it.
  if ((item.options & CMediaScanMessage2::soLoudness) != 0 && !Aborted()) {
    YieldPoint(&worker, &job);
    if (!Aborted()) MeasureItemLoudness(item.fileId);
  }
  ++m_nProcessed;
  NotifyCallback(CMediaScanEngineCallback::jkAnalysisItem, result, item.fileId, nullptr, nullptr, nullptr, &item);
  std::lock_guard<std::mutex> guard(g_inAnalysisLock);
  g_inAnalysis.erase(item.fileId);
}

bool CMediaScanEngine2::MeasureItemLoudness(int fileId) {
  COrvelFM* manager = COrvelFM::GetInstance();
  IFileInfoLibrary* library = manager != nullptr ? manager->GetLibrary() : nullptr;
  if (library == nullptr) return false;
  auto* record = new CFileInfo;
  record->AddRef();
  bool stored = false;
  // Audio files of local disks whose row has no loudness yet.
  if (library->ReadFileInfoById(fileId, *record) && record->GetMediaClass() == CFileInfo::eMediaAudio &&
      !record->IsNetwork() && !record->HasLoudness()) {
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (cancel != nullptr) {
      {
        std::lock_guard<std::mutex> guard(g_measureLock);
        g_measures.insert(cancel);
      }
      // Set meanwhile: the measurement does not start.
      if (Aborted()) SetEvent(cancel);
      const bool measured = manager->MeasureLoudness(record, cancel, nullptr);
      {
        std::lock_guard<std::mutex> guard(g_measureLock);
        g_measures.erase(cancel);
      }
      CloseHandle(cancel);
      if (measured && record->HasLoudness()) stored = library->StoreLoudness(fileId, record->GetLoudness());
    }
  }
  record->Release();
  if (stored) ++m_nLoudnessStored;
  return stored;
}

void CMediaScanEngine2::HandleDBCheckKavrel(CWorker& worker, CMediaScanMessage2& job) {
  // The first check of a run: obsolete analyses go first; their job queues
  // this check again when it changed anything.
  if (m_bObsoleteCheckPending.exchange(false)) {
    ObsoleteAnalysisList list = g_obsoleteAnalysisList.load();
    if (list != nullptr && list(nullptr) > 0) {
      TScanRef<CMSM_ObsoleteKavrel> obsolete(new CMSM_ObsoleteKavrel(), false);
      if (AddMessage(obsolete.Get(), true, false)) return;
    }
  }
  LibraryAnalysisCheck check = g_libraryAnalysisCheck.load();
  std::vector<int> ids;
  if (check == nullptr || !check(ids) || ids.empty()) return;
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
  int row = 0;
  for (int id : ids) {
    if (Aborted()) return;
    CMSM_Bulk::CBulkItem item;
    item.fileId = id;
    item.flags = job.GetFlags();
    item.options = CMediaScanMessage2::soAnalyse | job.GetOptions();
    bulk->AddItem(item, false);
    if (ids.size() > 1000 && ++row % 50 == 0) {
      CNotification note{5};
      wchar_t text[64];
      std::swprintf(text, 64, L"Datenbank (%d/%d) - ", row, static_cast<int>(ids.size()));
      note.text = text;
      PostNotification(std::move(note));
    }
    YieldPoint(&worker, &job);
  }
  if (Aborted() || !bulk->HasWork()) return;
  m_nQueuedForAnalysis += bulk->GetItemCount();
  AddMessage(bulk.Get(), true, false);
}

void CMediaScanEngine2::HandleObsoleteKavrel(CWorker& worker, CMediaScanMessage2& job) {
  ObsoleteAnalysisList list = g_obsoleteAnalysisList.load();
  std::vector<int> ids;
  if (list == nullptr || list(&ids) <= 0 || ids.empty()) return;
  COrvelFM* manager = COrvelFM::GetInstance();
  IFileInfoLibrary* library = manager != nullptr ? manager->GetLibrary() : nullptr;
  if (library == nullptr) return;
  bool changed = false;
  for (int id : ids) {
    if (Aborted()) return;
    if (library->ClearAnalysisMark(id)) changed = true;
    YieldPoint(&worker, &job);
  }
  if (Aborted() || !changed) return;
  TScanRef<CMSM_DBCheckKavrel> check(new CMSM_DBCheckKavrel(), false);
  AddMessage(check.Get(), true, false);
}

int CMediaScanEngine2::HandleNewFilesCheck(CWorker&, CMSM_NewFilesCheck&) {
  // The engine starts before the program's library is open: the restored
  // jobs wait for it (bounded), so that their files are stored.
  IFileInfoLibrary* library = COrvelFM::GetInstance()->GetLibrary();
  const ULONGLONG until = GetTickCount64() + kLibraryWaitMs;
  while (library != nullptr && !library->IsOpen() && !library->EnsureOpen() && GetTickCount64() < until) {
    {
      std::unique_lock<std::recursive_mutex> lock(m_queueLock);
      if (m_bStop || m_bShutdown) return 0;
    }
    Sleep(200);
  }
  RestoreUnfinishedJobs();
  return 0;
}

void CMediaScanEngine2::RestoreUnfinishedJobs() {
  const OvString path = GetUnfinishedJobsPath();
  if (path.IsEmpty()) return;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
  COVIniFile ini(path);
  int restored = 0;
  if (!Aborted() && ini.IsLoaded()) {
    restored = ReadUnfinishedScanJobs(
        ini,
        [&](CMediaScanMessage2* job, int index) {
          const bool queued = AddMessage(job, false, false);
          if (queued && job->IsBulk()) m_nQueuedForAnalysis += static_cast<CMSM_Bulk*>(job)->GetItemCount();
          // Workers start before the whole file is read.
          if (index == 10) {
            std::lock_guard<std::recursive_mutex> lock(m_queueLock);
            SetWake();
          }
          return queued;
        },
        [&] {
          YieldPoint(nullptr, nullptr);
          return Aborted();
        });
  }
  ini.Delete();
  if (restored > 0) {
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    SetWake();
  }
}

bool CMediaScanEngine2::SaveUnfinishedJobs() {
  std::lock_guard<std::recursive_mutex> lock(m_queueLock);
  if (!m_bRunning || m_bShutdown) return false;
  m_bShutdown = true;
  m_bStopping = true;
  CancelMeasurements();
  m_bPaused = false;
  m_wakeCv.notify_all();
  m_workerCv.notify_all();
  bool saved = false;
  const OvString path = GetUnfinishedJobsPath();
  if (!path.IsEmpty()) {
    COVIniFile ini(path);
    WriteUnfinishedScanJobs(ini, m_queue);
    saved = ini.Save();
  }
  ClearQueue();
  m_queuedPaths.clear();
  return saved;
}

// ---- notifications ----

void CMediaScanEngine2::NotifyCallback(int jobKind, int result, int fileId, const CFileInfo* record,
                                       const OvString* path, CMediaScanMessage2* job, CMSM_Bulk::CBulkItem* item,
                                       CCallsOut* later) {
  CMediaScanEngineCallback* callback = nullptr;
  DWORD flags = 0;
  if (job != nullptr) {
    callback = job->GetCallback();
    flags = job->GetFlags();
  } else if (item != nullptr) {
    callback = item->callback.Get();
    flags = item->flags;
  }
  if (callback == nullptr) return;
  CFileInfo copy;
  if (record != nullptr) {
    copy = *record;
  } else if (path != nullptr) {
    copy.SetPathText(*path);
    copy.SetFileType(CFileInfo::eTypeFolder);
  }
  TScanRef<CMediaScanEngineCallback> held(callback, true);
  auto call = [this, held, copy, flags, fileId, jobKind, result] {
    if (flags & CMediaScanMessage2::mfSynchronousCallback) {
      held->OnScanEvent(copy, fileId, jobKind, result);
      return;
    }
    // The waiting event owns its record until it is delivered.
    held->QueueEvent({fileId, new CFileInfo(copy), jobKind, result});
    CNotification note{0};
    note.callback = held;
    PostNotification(std::move(note));
  };
  if (later != nullptr)
    later->push_back(std::move(call));
  else
    call();
}

void CMediaScanEngine2::PostNotification(CNotification note, CCallsOut* later) {
  if (later != nullptr) {
    later->push_back([this, note] { PostNotification(note); });
    return;
  }
  auto owned = std::make_unique<CNotification>(std::move(note));
  const CNotification* posted = owned.get();
  DWORD slot = 0;
  {
    std::lock_guard<std::mutex> guard(m_notificationLock);
    size_t i = 0;
    while (i < m_notifications.size() && m_notifications[i] != nullptr) ++i;
    if (i == m_notifications.size()) m_notifications.emplace_back();
    m_notifications[i] = std::move(owned);
    slot = static_cast<DWORD>(i);
  }
  if (!InvokeInGUIThread(slot)) {
    // No GUI thread to run it: the record is dropped.
    std::lock_guard<std::mutex> guard(m_notificationLock);
    if (slot < m_notifications.size() && m_notifications[slot].get() == posted) m_notifications[slot].reset();
  }
}

void CMediaScanEngine2::ResetProgress(CCallsOut* later) {
  m_nQueuedForAnalysis = 0;
  m_nProcessed = 0;
  PostNotification(CNotification{4}, later);
}

void CMediaScanEngine2::OnSynchronize(DWORD argument) {
  std::unique_ptr<CNotification> note;
  {
    std::lock_guard<std::mutex> guard(m_notificationLock);
    if (argument >= m_notifications.size()) return;
    note = std::move(m_notifications[argument]);
  }
  if (note == nullptr) return;
  switch (note->kind) {
    case 0:
      if (note->callback) note->callback->DeliverQueuedEvents();
      break;
    case 3:
      // The main window's activity indicator shows while a scan runs.
      if (!m_pActivity) m_pActivity = std::make_unique<CBackgroundActivity>(L"Einlesen");
      break;
    case 4: {
      bool idle = false;
      {
        std::lock_guard<std::recursive_mutex> lock(m_queueLock);
        idle = m_queue.empty();
      }
      if (idle && m_pActivity) {
        m_pActivity.reset();
        if (ScanEndNotice notice = g_scanEndNotice.load()) notice();
      }
      break;
    }
    default:
      break;
  }
}
