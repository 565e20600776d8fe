#pragma once
// CMediaScanEngine2: the one process-wide engine that brings files and
// folders into the media library in the background. Producers hand it jobs
// (ScanMessages.h); it keeps them in one queue, picks the next by priority
// level and work class, and runs it on its own idle-priority workers
// ("Media Scan Engine Thread #%d"). It yields to foreground work through the
// background-activity controller; queued jobs left at exit go to
// "UnfinishedScanJobs2.ini" and come back at the next start.
//
// Library writes of a worker share one transaction across its folder reads
// (CLibraryStoreBatch): it is committed by record count, by age, before the
// worker waits or pauses, and when no library job is left for it. Folder
// reads without post-processing leave their records queued in the batch
// for the next folder reads (written several to a round trip; before any
// commit and any other job). While one
// worker holds an open batch, no other worker takes a library job, so two
// open transactions never wait for each other's rows.
//
// Lock order: the global engine lock (only around the singleton), the queue
// lock, a bulk job's own lock, the in-analysis lock. Callbacks and the
// notifications for the GUI thread are made with none of these held but the
// global lock (the first start posts its notification under it): what falls
// due under the queue lock is gathered (CCallsOut) and made once it is
// released. The notification lock is taken on its own.
//
// Stopping is bounded: CancelAll and the last Release wait kStopWaitMs for
// the workers and log those that did not stop; a worker that outlives the
// last reference keeps the engine and deletes it when it ends.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/BkgActivityController.h"
#include "foundation/ThreadSynchronizer.h"
#include "scanning/ScanMessages.h"

class CFileInfo;
class COVJorvoThread;
class CBackgroundActivity;
class CLibraryStoreBatch;
class CMSM_ITunesImport;

class CMediaScanEngine2 : public IBkgActivityControlListener, public CThreadSynchronizer {
 public:
  // ---- the singleton ----
  // Creates and starts the engine on first use. True with one added
  // reference in *out (which must be empty); false during shut-down or when
  // the engine could not be started.
  static bool GetEngine(CMediaScanEngine2** out);
  // Saves the queued jobs and refuses new ones (program exit).
  static void Shutdown();
  // Drops the singleton; the last reference stops the workers.
  static void ReleaseEngine();
  static bool IsBusy();
  // The critical section around the singleton (re-entrant).
  static std::recursive_mutex& GetGlobalLock();

  HRESULT QueryInterface(const void*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  ULONG AddRef() { return static_cast<ULONG>(++m_nRef); }
  ULONG Release();

  // ---- jobs ----
  // Queues (or merges) a job; false when refused (the caller keeps its
  // reference either way).
  bool AddMessage(CMediaScanMessage2* message, bool signal, bool urgent);
  // Queues a file job for the path (a folder's job queues its read or its
  // tree walk) with the scan options and the job's flags
  // (CMediaScanMessage2::EFlags): mfUrgent queues it first at level 0,
  // mfNormalPriority runs it at normal priority, mfReportResults tells the
  // callback the written analysis results too; with a callback,
  // mfInheritCallback hands it to the jobs it queues and
  // mfSynchronousCallback calls it on the worker (else on the GUI thread).
  bool AddPathJob(const wchar_t* path, DWORD options, DWORD flags = 0, CMediaScanEngineCallback* callback = nullptr);
  bool AddFileJob(const CFileInfo& record, DWORD options, DWORD flags = 0,
                  CMediaScanEngineCallback* callback = nullptr);
  // Queues a tree walk of `folder` (the library scan page's "Start").
  bool AddFolderCheck(const wchar_t* folder, DWORD options, bool viewLongPhaseText);
  static void LoadFiles(const std::vector<OvOSAL::OvString>& paths);
  bool HasPendingJobs();
  // Drops every queued job (their callbacks are told), stops the running
  // ones at their next step and waits up to `timeout` ms for every worker
  // to reach its idle loop; false when the engine does not run or a worker
  // did not get there in time (logged by its number).
  bool CancelAll(DWORD timeout = kStopWaitMs);
  // Drops every queued job and stops the running walks at their next step,
  // without waiting; the scans queued afterwards run again once the engine
  // is idle.
  void Abort();
  // Waits up to `milliseconds` until the queue is empty, no worker is
  // active and no library batch is open; true when reached.
  bool WaitUntilIdle(DWORD milliseconds);

  int GetWorkerCount() const { return m_nWorkers; }
  // Records stored, commits made, files read since start (tests, bench).
  LONG GetStoredCount() const { return m_nStored.load(); }
  LONG GetCommitCount() const { return m_nCommits.load(); }
  // Files read and queued for the library while the batch's writer was
  // writing earlier ones (the reading overlapped the server's writing).
  LONG GetQueuedWhileWritingCount() const { return m_nQueuedWhileWriting.load(); }
  // The folder listings the walks and folder reads made (one per folder of
  // a walked tree).
  LONG GetListingCount() const { return m_nListings.load(); }
  // Wakes of a worker that then found no job it could take.
  LONG GetFruitlessWakeCount() const { return m_nFruitlessWakes.load(); }
  // Loudness values measured and stored for scan-file items since start.
  LONG GetLoudnessStoredCount() const { return m_nLoudnessStored.load(); }
  // Files found since start that the library cannot hold, by reason: a
  // file name or a folder text longer than the library's columns take, a
  // file the user may not read, and a folder the user may not read (one
  // for the folder; its files are not known), a file whose record was
  // read but could not be written (its transaction was lost with the
  // library's connection and every new try failed), and one the library
  // refused when its lost record was written again. Each is logged with
  // its path and reason when found, and the end of a scan logs how many it
  // did not take.
  enum ENotTaken {
    ntNameTooLong,
    ntFolderTooLong,
    ntUnreadableFile,
    ntUnreadableFolder,
    ntConnectionLost,
    ntRefusedAgain,
    ntReasons
  };
  LONG GetNotTakenCount() const;
  LONG GetNotTakenCount(ENotTaken reason) const { return m_nNotTaken[reason].load(); }
  // Files since start that changed while they were read and again while
  // they were read a second time: they are stored with that read, logged
  // with their paths, and read again by the next scan (the end of a scan
  // logs how many).
  LONG GetChangedWhileReadCount() const { return m_nChangedWhileRead.load(); }
  // Files since start whose store the library refused with a database
  // failure (each logged with its path and the failure), and the last
  // failure's text; such a file's job ends as not read.
  LONG GetStoreFailedCount() const { return m_nStoreFailed.load(); }
  OvOSAL::OvString GetLastStoreFailure() const;

  // The similarity analysis of a scan-file item's file (the program
  // installs its similarity technology's); without one the items end
  // unanalysed. Called on the worker, once per item.
  using ScanFileAnalyser = bool (*)(int fileId);
  static void SetScanFileAnalyser(ScanFileAnalyser analyser);
  // The library's audio files that still need a similarity analysis (the
  // program installs its similarity technology's); false when the library
  // cannot be read. Without one the library check finds nothing.
  using LibraryAnalysisCheck = bool (*)(std::vector<int>& fileIds);
  static void SetLibraryAnalysisCheck(LibraryAnalysisCheck check);
  // The analysis service's obsolete analyses: their count (-1 without a
  // service) and, when `fileIds` is given, the library ids of their files.
  // Without one installed there are none. The first library check of a run
  // asks it first; files it names lose their analysis mark
  // (`CLibraryFileInfo::ClearAnalysisMark`) and a new check follows.
  using ObsoleteAnalysisList = int (*)(std::vector<int>* fileIds);
  static void SetObsoleteAnalysisList(ObsoleteAnalysisList list);
  // Told on the GUI thread when a scan's work is done (the activity
  // indicator goes): the program queues what follows the scan (the covers
  // of the new files).
  using ScanEndNotice = void (*)();
  static void SetScanEndNotice(ScanEndNotice notice);
  // "Musiksammlung analysieren": while the engine is busy its running work
  // is cancelled; otherwise a library check for the similarity analysis is
  // queued. False when the engine cannot be had or refused the check.
  static bool RunLibraryAnalysisCommand();
  // Queues a library check for the similarity analysis (no cancel).
  static bool QueueLibraryAnalysisCheck();
  // Whether the library still needs its analysis: the installed check finds
  // files, or (without the analysis after imports) the analysis service
  // has obsolete analyses.
  static bool IsLibraryAnalysisPending();

  // ---- settings ----
  static bool GetScanAfterImport();
  static void SetScanAfterImport(bool value);
  static DWORD GetLastScanFlags();
  static void SetLastScanFlags(DWORD flags);
  // What an import keeps of the last library scan's options: the measures,
  // and the analysis unless the scan after import asks for it later.
  static DWORD ImportedScanOptions();
  // The options of import-style jobs: those, the sub-folders, stored again.
  static DWORD ImportOptions();
  // Batch limits: records per transaction and its age in milliseconds.
  static constexpr int kBatchRecords = 500;
  static constexpr DWORD kBatchAgeMs = 2000;
  // Records queued across folder reads before they are written.
  static constexpr size_t kSpanRecords = 64;
  // How long the restore of unfinished jobs waits for the library to open.
  static constexpr DWORD kLibraryWaitMs = 30000;
  // How long a cancel and the engine's end wait for the workers.
  static constexpr DWORD kStopWaitMs = 10000;

  // The unfinished-jobs file (the user's configuration folder by default).
  static OvOSAL::OvString GetUnfinishedJobsPath();
  static void SetUnfinishedJobsPathForTesting(const wchar_t* path);
  // 0: from "MSECores" and the processors.
  static void SetWorkerCountForTesting(int count);
  // The worker count rule: `configured` from "MSECores", `processors` set
  // bits of the active-processor mask (0 when unknown).
  static int ComputeWorkerCount(int configured, int processorCount, DWORD activeMask);

  // ---- background-activity controller ----
  BOOL ApplyActivityLevel(int level, DWORD milliseconds) override;
  bool PauseWorkers(DWORD timeout);
  bool ResumeWorkers();
  // How often an idle worker was woken for queued work and went back to
  // waiting because the workers are paused.
  LONG GetHeldWakeCount() const { return m_nHeldWakes.load(); }

 protected:
  void OnSynchronize(DWORD argument) override;

 private:
  CMediaScanEngine2();
  ~CMediaScanEngine2() override;
  bool Start();
  bool SaveUnfinishedJobs();

  struct CWorker;
  // Calls out of the engine that fell due under the queue lock, made in
  // order once it is released.
  using CCallsOut = std::vector<std::function<void()>>;
  static void MakeCalls(CCallsOut& calls);
  // The last reference is gone: stops the workers (bounded) and deletes the
  // engine, or leaves that to the last worker that did not stop.
  void StopAndDelete();
  // A holder of the engine (the references' side, each started worker)
  // lets go; the last deletes the engine.
  void LeaveHold();
  // A call of the GUI thread: kind 0 deliver the callback's events, 3 a scan
  // started, 4 a scan may have ended, 5 and 6 a phase text.
  struct CNotification {
    explicit CNotification(int what = 0) : kind(what) {}
    int kind = 0;
    TScanRef<CMediaScanEngineCallback> callback;
    OvOSAL::OvString text;
  };

  static UINT WorkerProc(LPVOID parameter);
  void WorkerBody(int index);
  bool TakeNextMessage(int worker, TScanRef<CMediaScanMessage2>& out);
  void OnMessageDone(CMediaScanMessage2& job);
  void AfterMessage();
  // False for a path the library cannot hold (counted and logged).
  bool CanHoldPath(const OvOSAL::OvString& path);
  void NoteNotTaken(ENotTaken reason, const OvOSAL::OvString& path);
  void NoteStoreFailure(const OvOSAL::OvString& path, const OvOSAL::OvString& failure);
  // Logs the files not taken since the last scan's end.
  void LogNotTaken();
  void DiscardQueue(CCallsOut& later);
  // AddMessage under the queue lock.
  bool QueueMessage(CMediaScanMessage2* message, bool signal, bool urgent, CCallsOut& later);
  void SetWake();
  // Under the queue lock: whether a queued job may go to a worker other
  // than the one that takes next (the rules of TakeNextMessage's refusals);
  // WakeOthers wakes one then.
  bool OthersMayTake() const;
  void WakeOthers();
  // Commits the worker's open library batch and gives up its hold on
  // library jobs.
  void CommitBatch(CWorker& worker);
  // Counts the files the worker's batch could not write.
  void NoteNotWritten(CWorker& worker);
  void CommitBatchIfDue(CWorker& worker);
  // Writes the records the worker's batch holds queued and ends queueing.
  void EndQueuedRecords(CWorker& worker);
  CLibraryStoreBatch* BatchOf(CWorker& worker);

  // The pause gate; commits the worker's batch before it waits.
  void YieldPoint(CWorker* worker, CMediaScanMessage2* job);
  // Walks stop early on an abort, a cancel-all and at shut-down.
  bool Aborted() const { return m_bAbort.load() || m_bCancelAll.load() || m_bStopping.load(); }

  // ---- the jobs ----
  void RunJob(CWorker& worker, CMediaScanMessage2& job);
  int HandleNewFolderCheck(CWorker& worker, CMSM_NewFolderCheck& job);
  int HandleReadNewFolder(CWorker& worker, CMSM_ReadNewFolder& job);
  int HandleLoadFile(CWorker& worker, CMSM_LoadFile& job, int& fileId);
  int HandleNewFilesCheck(CWorker& worker, CMSM_NewFilesCheck& job);
  void HandleScanFile(CWorker& worker, CMSM_ScanFile& job);
  void HandleDBCheckKavrel(CWorker& worker, CMediaScanMessage2& job);
  void HandleObsoleteKavrel(CWorker& worker, CMediaScanMessage2& job);
  // The file's automatic loudness (the file-system manager's measure) into
  // its library row; false when nothing was stored.
  bool MeasureItemLoudness(int fileId);
  // ITunesImport.cpp.
  int HandleITunesImport(CWorker& worker, CMSM_ITunesImport& job);
  // `listed`: the file's entry from the folder listing that found it.
  bool ReadFileIntoLibrary(CWorker* worker, const OvOSAL::OvString& path, DWORD options, CMediaScanMessage2* job,
                           CFileInfo& record, CMSM_ScanFile* bulk, bool urgent,
                           const WIN32_FILE_ATTRIBUTE_DATA* listed = nullptr);
  // The bookkeeping of a stored record (its count, its analysis item);
  // whether it is a media file.
  bool AfterStored(CFileInfo& record, DWORD options, CMediaScanMessage2* job, CMSM_ScanFile* bulk, bool urgent);
  // The record's analysis item in `bulk` when the options ask for one and
  // it is audio; false only when the item was refused.
  bool AddAnalysisItem(const CFileInfo& record, DWORD options, CMediaScanMessage2* job, CMSM_ScanFile* bulk,
                       bool urgent);
  void RestoreUnfinishedJobs();

  // ---- notifications ----
  // With `later` the call is gathered there instead of made (the caller
  // holds the queue lock).
  void NotifyCallback(int jobKind, int result, int fileId, const CFileInfo* record, const OvOSAL::OvString* path,
                      CMediaScanMessage2* job, CMSM_Bulk::CBulkItem* item, CCallsOut* later = nullptr);
  void PostNotification(CNotification note, CCallsOut* later = nullptr);
  void ResetProgress(CCallsOut* later = nullptr);

  std::atomic<LONG> m_nRef{1};
  // The references' side (1 while any reference is held) and each started
  // worker.
  std::atomic<int> m_nHolders{1};
  std::atomic<LONG> m_nActiveWorkers{0};
  std::atomic<LONG> m_nWaitingWorkers{0};

  std::mutex m_notificationLock;  // guards m_notifications
  // The notifications waiting for the GUI thread, by slot (empty slots are
  // reused).
  std::vector<std::unique_ptr<CNotification>> m_notifications;
  std::unique_ptr<CBackgroundActivity> m_pActivity;  // GUI thread only

  std::recursive_mutex m_queueLock;  // guards everything down to m_nBatchOwner
  std::condition_variable_any m_wakeCv;
  // Idle workers wait here (a wake, a stop, a flush request, the end of a
  // pause); everything else waits on m_wakeCv.
  std::condition_variable_any m_workerCv;
  bool m_bRunning = false;
  bool m_bShutdown = false;
  std::list<TScanRef<CMediaScanMessage2>> m_queue;
  // What a take needs to know of the queue without walking it: the jobs of
  // each level, the bulk jobs and the jobs of other work classes than the
  // library's. Kept on every change of the queue; a job's priority may
  // change while it is queued, so the counts hold only while the message
  // priority generation is the one they were counted at (otherwise the
  // next take counts again).
  struct CQueueCounts {
    size_t levels[5] = {};
    size_t bulk = 0;
    size_t otherClass = 0;
    size_t exclusive = 0;
    unsigned generation = 0;
    bool valid = false;
  };
  CQueueCounts m_counts;
  void CountQueued(const CMediaScanMessage2& job, bool added);
  void RecountQueue();
  std::list<TScanRef<CMediaScanMessage2>>::iterator EraseQueued(std::list<TScanRef<CMediaScanMessage2>>::iterator it);
  void ClearQueue();
  std::map<int, int> m_running;  // work class -> jobs running
  std::multiset<OvOSAL::OvString> m_queuedPaths;
  bool m_bWake = false;
  bool m_bStop = false;
  // Written under the queue's lock; a worker's yield point looks without it.
  std::atomic<bool> m_bPaused{false};
  int m_nBatchOwner = -1;  // the worker with an open library batch
  std::vector<std::unique_ptr<CWorker>> m_workers;
  int m_nWorkers = 0;
  std::vector<COVJorvoThread*> m_threads;
  std::atomic<int> m_nWorkerIndex{0};
  std::atomic<bool> m_bCancelAll{false};
  // Set by Abort; cleared when the engine goes idle and when a scan starts
  // on an idle engine.
  std::atomic<bool> m_bAbort{false};
  std::atomic<bool> m_bStopping{false};
  std::atomic<LONG> m_nStored{0};
  std::atomic<LONG> m_nCommits{0};
  std::atomic<LONG> m_nQueuedWhileWriting{0};
  std::atomic<LONG> m_nListings{0};
  std::atomic<LONG> m_nFruitlessWakes{0};
  std::atomic<LONG> m_nLoudnessStored{0};
  std::atomic<LONG> m_nNotTaken[ntReasons]{};
  std::atomic<LONG> m_nChangedWhileRead{0};
  std::atomic<LONG> m_nStoreFailed{0};
  std::atomic<LONG> m_nHeldWakes{0};
  mutable std::mutex m_failureLock;  // guards m_lastStoreFailure
  OvOSAL::OvString m_lastStoreFailure;
  // The counts up to the last scan's end (its summary tells the rest).
  LONG m_nNotTakenTold[ntReasons]{};
  LONG m_nChangedWhileReadTold = 0;
  // The first library check of a run asks for obsolete analyses first.
  std::atomic<bool> m_bObsoleteCheckPending{true};
  std::atomic<ULONGLONG> m_nAwaitingAnalysis{0};
  std::atomic<LONG> m_nQueuedForAnalysis{0};
  std::atomic<LONG> m_nProcessed{0};
  bool m_bRegistered = false;
};
