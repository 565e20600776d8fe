#pragma once
// The media scan engine's jobs: reference-counted messages that name one
// piece of work (walk a folder tree, read a folder, read a file, check the
// library, analyse a batch of files, write a batch of results), with their
// options, scheduling flags and an optional callback. Path jobs and bulk
// jobs write themselves into the unfinished-jobs file at exit and read
// themselves back at the next start.
//
// Job fields are written by the producer before queueing and read by one
// worker at a time; a bulk job's items change only under its own lock.

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <memory>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/files/FileSystem.h"

class CFolderTreeRecords;

class CFileInfo;
class COVIniFile;

// The counted callback of scan jobs. Events go to OnScanEvent; those for
// the GUI thread wait in the callback's own list until the engine delivers
// them there.
class CMediaScanEngineCallback {
 public:
  CMediaScanEngineCallback() = default;
  CMediaScanEngineCallback(const CMediaScanEngineCallback&) = delete;
  CMediaScanEngineCallback& operator=(const CMediaScanEngineCallback&) = delete;

  HRESULT QueryInterface(const void*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  ULONG AddRef() { return static_cast<ULONG>(++m_nRef); }
  ULONG Release() {
    const LONG left = --m_nRef;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // The job kinds of the events.
  enum EJobKind : int {
    jkLibraryCheck = 0,
    jkTreeWalk = 1,
    jkFolderRead = 2,
    jkAnalysisItem = 3,
    jkFileRead = 4,
    jkAnalysisResult = 5,
    jkDownloadItem = 6,
  };
  // The results: a tree walk (queued by a file job, or dropped), a folder
  // read (queued by a file job, read without analysis items, or dropped),
  // done (the file in the library, its items queued, an item ended without
  // an analysis), not done, the analysis written; 0 a library check.
  enum EResult : int {
    rsNone = 0,
    rsTreeWalk = 1,
    rsFolderRead = 2,
    rsDone = 3,
    rsNotDone = 4,
    rsAnalysed = 5,
  };
  // `jobKind` an EJobKind, `result` an EResult.
  virtual void OnScanEvent(const CFileInfo& record, int fileId, int jobKind, int result) = 0;

  // The events waiting for the GUI thread (the engine's side).
  struct TMainThreadItem {
    int fileId;
    CFileInfo* record;  // owned
    int jobKind;
    int result;
  };
  void QueueEvent(const TMainThreadItem& item);
  // Takes the waiting events one by one and delivers each with the lock
  // released; true when any was delivered.
  bool DeliverQueuedEvents();

 protected:
  virtual ~CMediaScanEngineCallback();

 private:
  std::atomic<LONG> m_nRef{1};
  std::mutex m_lock;
  std::list<TMainThreadItem> m_pending;
};

// A counted pointer of the engine's objects (AddRef/Release).
template <class T>
class TScanRef {
 public:
  TScanRef() = default;
  TScanRef(T* p, bool addRef) : m_p(p) {
    if (m_p && addRef) m_p->AddRef();
  }
  TScanRef(const TScanRef& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  TScanRef(TScanRef&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~TScanRef() { Reset(); }
  TScanRef& operator=(TScanRef o) {
    T* t = m_p;
    m_p = o.m_p;
    o.m_p = t;
    return *this;
  }
  void Reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

class CMediaScanMessage2 {
 public:
  // Options (what to do with each file).
  enum EScanOpts : DWORD {
    soRecursive = 0x01,
    soWatchFolder = 0x02,
    soShareFolder = 0x04,
    soAnalyse = 0x08,
    soTempo = 0x10,
    soLoudness = 0x20,
    soStoreAgain = 0x40,
    soAnalyseAgain = 0x80,
    soPostProcessing = soAnalyse | soTempo | soLoudness | soAnalyseAgain,
    // The measures of a file (0x30), what an import keeps of the last
    // scan's options without the scan after import (0x38), and the
    // analysis request an import's items lose with it (0x88).
    soMeasures = soTempo | soLoudness,
    soImportKept = soAnalyse | soMeasures,
    soAnalysisRequest = soAnalyse | soAnalyseAgain,
  };
  // Flags (how to schedule and whom to tell).
  enum EFlags : DWORD {
    mfNormalPriority = 0x01,
    mfInheritCallback = 0x02,
    mfSynchronousCallback = 0x04,
    mfUrgent = 0x08,
    mfBackground = 0x10,
    mfRestored = 0x20,
    mfReportResults = 0x40,
  };
  // Classes of the engine's dispatch and of the callback's job kinds.
  enum EKind {
    kNewFolderCheck,
    kReadNewFolder,
    kLoadFile,
    kScanFile,
    kNewFilesCheck,
    kDBCheckKavrel,
    kObsoleteKavrel,
    kProfileDownload,
    kWriteDB,
    kITunesImport,
    kReadFolderTree,
  };

  HRESULT QueryInterface(const void*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  ULONG AddRef() { return static_cast<ULONG>(++m_nRef); }
  ULONG Release() {
    const LONG left = --m_nRef;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // Writes the job into `section`; false for type 0 and a bulk job without
  // items, and when a write failed.
  virtual bool Save(const wchar_t* section, COVIniFile& ini);
  // Reads the job back; false when it is incomplete. The flags read lose
  // 0x02 and 0x04 and get 0x20.
  virtual bool Load(COVIniFile& ini, const wchar_t* section);
  virtual int GetPriority() const { return m_nPriority; }
  virtual bool IsBulk() const { return false; }
  virtual bool HasWork() const { return false; }
  virtual int GetMergeKey() const { return -1; }
  virtual bool CanPause() const { return true; }
  // 0 analysis, 1 library and file system, 2 download.
  virtual int GetWorkClass() const = 0;
  virtual EKind GetKind() const = 0;
  // Path jobs answer their path (queued-paths list); others null.
  virtual const OvOSAL::OvString* GetJobPath() const { return nullptr; }

  DWORD GetType() const { return m_dwType; }
  bool IsExclusive() const { return m_bExclusive; }
  // A change bumps the process-wide priority generation: the engine's
  // per-level counts of its queue know then that a queued job may have
  // moved to another level.
  void SetPriority(int priority) {
    if (m_nPriority == priority) return;
    m_nPriority = priority;
    s_nPriorityGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  static unsigned PriorityGeneration() { return s_nPriorityGeneration.load(std::memory_order_acquire); }
  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD flags) { m_dwFlags = flags; }
  DWORD GetOptions() const { return m_dwOptions; }
  void SetOptions(DWORD options) { m_dwOptions = options; }
  CMediaScanEngineCallback* GetCallback() const { return m_callback.Get(); }
  void SetCallback(CMediaScanEngineCallback* callback) { m_callback = TScanRef<CMediaScanEngineCallback>(callback, true); }

  // The job made for a type code of the unfinished-jobs file (1, 2, 3, 4
  // known, others through their registered maker; null for the rest).
  static CMediaScanMessage2* CreateForType(DWORD type);
  // Registers the maker of a job type built above this file (the iTunes
  // import, 6); null removes it.
  static void SetTypeFactory(DWORD type, CMediaScanMessage2* (*make)());

 protected:
  CMediaScanMessage2(DWORD type, int priority, bool exclusive)
      : m_dwType(type), m_nPriority(priority), m_bExclusive(exclusive) {}
  virtual ~CMediaScanMessage2() = default;
  // Flags and options of the common keys.
  bool SaveCommon(const wchar_t* section, COVIniFile& ini);
  void LoadCommon(COVIniFile& ini, const wchar_t* section);

 private:
  static inline std::atomic<unsigned> s_nPriorityGeneration{0};
  std::atomic<LONG> m_nRef{1};
  DWORD m_dwType;
  int m_nPriority;
  bool m_bExclusive;
  DWORD m_dwFlags = 0;
  DWORD m_dwOptions = 0;
  TScanRef<CMediaScanEngineCallback> m_callback;
};

// The flags of a job or item read back from the unfinished-jobs file.
DWORD RestoredScanFlags(DWORD flags);

class CMSM_JobWithPath : public CMediaScanMessage2 {
 public:
  const OvOSAL::OvString& GetPath() const { return m_path; }
  void SetPath(const OvOSAL::OvString& path) { m_path = path; }
  const OvOSAL::OvString* GetJobPath() const override { return &m_path; }
  bool Save(const wchar_t* section, COVIniFile& ini) override;
  bool Load(COVIniFile& ini, const wchar_t* section) override;

 protected:
  using CMediaScanMessage2::CMediaScanMessage2;
  OvOSAL::OvString m_path;
};

// The library's records of a walked tree, read while the walk lists its
// folders (CMSM_ReadFolderTree); a folder read of the walk waits for them.
// Set once (null: the reads ask folder by folder); the first Set counts.
class CPendingTreeRecords {
 public:
  void Set(std::shared_ptr<CFolderTreeRecords> records);
  // The records once set (null when there are none), waiting for them at
  // most `milliseconds`: null when they did not come in time (a worker
  // busy with other work may not have taken the query yet).
  CFolderTreeRecords* Wait(unsigned milliseconds);

 private:
  std::mutex m_lock;
  std::condition_variable m_ready;
  bool m_bSet = false;
  std::shared_ptr<CFolderTreeRecords> m_records;
};

// The one query for a walked tree's records, queued by the walk's first job
// ahead of its folders. Library jobs run one at a time, so the walk's
// listings would wait behind the query; this job is of another class and
// runs beside them. Not saved (type 0); a job dropped unrun leaves the reads
// to ask folder by folder.
class CMSM_ReadFolderTree : public CMediaScanMessage2 {
 public:
  CMSM_ReadFolderTree(const OvOSAL::OvString& folder, std::shared_ptr<CPendingTreeRecords> pending)
      : CMediaScanMessage2(0, 0, false), m_folder(folder), m_pending(std::move(pending)) {}
  int GetWorkClass() const override { return 0; }
  EKind GetKind() const override { return kReadFolderTree; }
  bool CanPause() const override { return false; }
  const OvOSAL::OvString& GetFolder() const { return m_folder; }
  void Set(std::shared_ptr<CFolderTreeRecords> records) { m_pending->Set(std::move(records)); }

 private:
  ~CMSM_ReadFolderTree() override { m_pending->Set(nullptr); }
  OvOSAL::OvString m_folder;
  std::shared_ptr<CPendingTreeRecords> m_pending;
};

class CMSM_NewFolderCheck : public CMSM_JobWithPath {
 public:
  CMSM_NewFolderCheck() : CMSM_JobWithPath(1, 1, true) {}
  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kNewFolderCheck; }
  bool CanPause() const override { return false; }
  bool Save(const wchar_t* section, COVIniFile& ini) override;
  bool Load(COVIniFile& ini, const wchar_t* section) override;
  bool m_bViewLongPhaseText = false;
  // What the library held below the walked tree when the walk began (the
  // walk's first job asks; its folder jobs take it over; not saved).
  enum ELibraryBelow { kBelowUnknown = 0, kBelowNothing = 1, kBelowFiles = 2 };
  int m_nLibraryBelow = kBelowUnknown;
  // With kBelowFiles: the library's records of the whole tree, asked for by
  // the first job, shared by the walk's jobs (null: each folder asks alone).
  std::shared_ptr<CPendingTreeRecords> m_tree;
};

class CMSM_SourceJob : public CMSM_JobWithPath {
 public:
  bool Save(const wchar_t* section, COVIniFile& ini) override;
  bool Load(COVIniFile& ini, const wchar_t* section) override;
  int m_nSourceType = 0;
  OvOSAL::OvString m_sourceName;

 protected:
  using CMSM_JobWithPath::CMSM_JobWithPath;
};

class CMSM_ReadNewFolder : public CMSM_SourceJob {
 public:
  CMSM_ReadNewFolder() : CMSM_SourceJob(2, 2, true) {}
  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kReadNewFolder; }
  // From the walk that queued it (CMSM_NewFolderCheck::ELibraryBelow):
  // with kBelowNothing the folder's files have no records in the library
  // but those this read writes.
  int m_nLibraryBelow = 0;
  // The walk's records of its tree (CMSM_NewFolderCheck::m_tree), or null.
  std::shared_ptr<CPendingTreeRecords> m_tree;
  // The folder's files with their entries as the walk that queued it
  // listed them (the walk's one listing of the folder serves both); without
  // it the read lists the folder itself.
  struct CListedFile {
    OvOSAL::OvString path;
    WIN32_FILE_ATTRIBUTE_DATA entry{};
  };
  bool m_bListed = false;
  bool m_bListingReadable = true;  // false: the folder could not be listed
  std::vector<CListedFile> m_listedFiles;
};

class CMSM_LoadFile : public CMSM_SourceJob {
 public:
  CMSM_LoadFile() : CMSM_SourceJob(3, 3, true) {}
  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kLoadFile; }
  bool Save(const wchar_t* section, COVIniFile& ini) override;
  bool Load(COVIniFile& ini, const wchar_t* section) override;
  bool m_bViewLongPhaseTextByFolder = false;
};

// A job of many file items that several workers work on at once.
class CMSM_Bulk : public CMediaScanMessage2 {
 public:
  struct CBulkItem {
    int fileId = 0;
    DWORD flags = 0;
    DWORD options = 0;
    TScanRef<CMediaScanEngineCallback> callback;
    bool inAnalysis = false;
  };

  bool IsBulk() const override { return true; }
  bool HasWork() const override { return GetItemCount() > 0; }
  bool Save(const wchar_t* section, COVIniFile& ini) override;
  bool Load(COVIniFile& ini, const wchar_t* section) override;

  // Adds the other job's items (see the engine's merge of bulk jobs);
  // `isBusy` tells which file ids are taken elsewhere (being analysed or
  // handed to a download) and are counted as merged.
  template <class Busy>
  bool Merge(CMSM_Bulk& other, bool urgent, Busy isBusy);
  bool AddItem(const CBulkItem& item, bool urgent);
  // The first item; false when none is left.
  bool TakeItem(CBulkItem& out);
  int StripOptions(DWORD clearMask, DWORD keepMask);
  int CountItemsWithOptions(DWORD mask) const;
  int GetItemCount() const;
  // A copy of the items in order (tests, the queue's reports).
  std::list<CBulkItem> GetItems() const;
  // Removes the items whose file id `drop` answers true for, handing each
  // to `report` first; the number removed.
  template <class Drop, class Report>
  int RemoveItemsIf(Drop drop, Report report);

  int m_nUrgency = 0;

 protected:
  CMSM_Bulk(DWORD type, int priority) : CMediaScanMessage2(type, priority, false) {}
  // Key of the bulk files are written under ("Bulk" or "Profile").
  virtual const wchar_t* ItemPrefix() const { return L"Bulk"; }
  virtual const wchar_t* CountKey() const { return L"Bulks"; }

  mutable std::recursive_mutex m_lock;
  std::list<CBulkItem> m_items;
};

class CMSM_ScanFile : public CMSM_Bulk {
 public:
  // The engine makes every scan-file job with type 0; the file's type 4
  // reads back into one made with 4.
  explicit CMSM_ScanFile(DWORD type = 0) : CMSM_Bulk(type, 3) {}
  int GetWorkClass() const override { return 0; }
  EKind GetKind() const override { return kScanFile; }
  int GetMergeKey() const override { return 0; }
  bool m_bDownloadStarted = false;
};

class CMSM_NewFilesCheck : public CMediaScanMessage2 {
 public:
  CMSM_NewFilesCheck() : CMediaScanMessage2(0, 3, true) {}
  int GetWorkClass() const override { return 0; }
  EKind GetKind() const override { return kNewFilesCheck; }
  bool CanPause() const override { return false; }
};

class CMSM_DBCheckKavrel : public CMediaScanMessage2 {
 public:
  CMSM_DBCheckKavrel() : CMediaScanMessage2(0, 2, true) {}
  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kDBCheckKavrel; }
};

// Asks the analysis service for analyses that have become obsolete and
// takes their marks away in the library, so that the next library check
// analyses the files again.
class CMSM_ObsoleteKavrel : public CMediaScanMessage2 {
 public:
  CMSM_ObsoleteKavrel() : CMediaScanMessage2(0, 4, true) { SetFlags(0x10); }
  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kObsoleteKavrel; }
};

// The results of analyses, written to the library in one batch.
class CMSM_WriteDB : public CMediaScanMessage2 {
 public:
  struct CResult {
    int fileId = 0;
    OvOSAL::OvString path;
    LONGLONG analysisId = 0;
    float tempo = 0;
    TScanRef<CMediaScanEngineCallback> callback;
    bool synchronous = false;
    bool alreadyKnown = false;
  };
  CMSM_WriteDB() : CMediaScanMessage2(0, 0, false) {}
  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kWriteDB; }
  bool CanPause() const override { return false; }
  std::list<CResult> m_results;
};

template <class Busy>
bool CMSM_Bulk::Merge(CMSM_Bulk& other, bool urgent, Busy isBusy) {
  std::list<CBulkItem> items = other.GetItems();
  if (items.empty()) return false;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (urgent) {
    SetPriority(other.GetPriority());
    m_nUrgency += other.m_nUrgency;
  }
  bool last = false;
  for (const CBulkItem& item : items) {
    if (isBusy(item.fileId)) {
      last = true;
      continue;
    }
    last = AddItem(item, urgent);
    if (!last) return false;
  }
  return last;
}

template <class Drop, class Report>
int CMSM_Bulk::RemoveItemsIf(Drop drop, Report report) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  int removed = 0;
  for (auto it = m_items.begin(); it != m_items.end();) {
    if (drop(it->fileId)) {
      report(*it);
      it = m_items.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

// ---- the unfinished-jobs file ----
// Writes the jobs whose type is not 0 into sections "Msg_0".. without gaps
// and "NumberOfEntries" into "Common"; the number written.
int WriteUnfinishedScanJobs(COVIniFile& ini, const std::list<TScanRef<CMediaScanMessage2>>& jobs);
// Reads the jobs back in order and hands each complete one to `queue`
// (which takes its own reference). `stop` is asked before each entry; an
// entry of unknown type or an incomplete one is skipped. The number handed
// over.
template <class Queue, class Stop>
int ReadUnfinishedScanJobs(COVIniFile& ini, Queue queue, Stop stop);
// The section name of entry `index`.
OvOSAL::OvString UnfinishedJobSection(int index);
int ReadUnfinishedJobCount(COVIniFile& ini);
DWORD ReadUnfinishedJobType(COVIniFile& ini, int index);

template <class Queue, class Stop>
int ReadUnfinishedScanJobs(COVIniFile& ini, Queue queue, Stop stop) {
  const int count = ReadUnfinishedJobCount(ini);
  int handed = 0;
  for (int index = 0; index < count; ++index) {
    if (stop()) break;
    TScanRef<CMediaScanMessage2> job(CMediaScanMessage2::CreateForType(ReadUnfinishedJobType(ini, index)), false);
    if (!job) continue;
    const OvOSAL::OvString section = UnfinishedJobSection(index);
    if (!job->Load(ini, section)) continue;
    if (queue(job.Get(), index)) ++handed;
  }
  return handed;
}
