#include "playlists/KavrelTitleAnalysis.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/ThreadSynchronizer.h"

#include "media/FileInfo.h"
#include "playlists/PLGenLibrary.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/ScanMessages.h"
#include "views/lists/FVFileItem.h"

namespace {

// The ends of titles whose job went without an end event (a read that gave
// no analysis item): the job's last reference may go on a worker, so the
// end is posted to the GUI thread. One for the process, never destroyed.
class CEndPoster : public CThreadSynchronizer {
 public:
  void Post(IDBVTitleAnalysisCallback* callback, int fileId) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_ends.emplace_back(callback, fileId);
    }
    InvokeInGUIThread(0);
  }

 protected:
  void OnSynchronize(DWORD) override {
    std::vector<std::pair<IDBVTitleAnalysisCallback*, int>> ends;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      ends.swap(m_ends);
    }
    for (const auto& [callback, fileId] : ends) {
      callback->OnAnalysisProgress(fileId, CKavrelTitleAnalysis::kSteps, CKavrelTitleAnalysis::kSteps);
      callback->Release();  // the reference the job handed over
    }
  }

 private:
  std::mutex m_lock;
  std::vector<std::pair<IDBVTitleAnalysisCallback*, int>> m_ends;
};

CEndPoster& EndPoster() {
  static CEndPoster* poster = new CEndPoster;
  return *poster;
}

// One title's job: the engine's events of the job (the file read) and of
// its analysis item, delivered on the GUI thread (no synchronous flag).
class CTitleJobCallback : public CMediaScanEngineCallback {
 public:
  // Made on the GUI thread; holds the column's callback until the end.
  CTitleJobCallback(int fileId, IDBVTitleAnalysisCallback* callback) : m_nFileId(fileId), m_pCallback(callback) {
    if (m_pCallback != nullptr) m_pCallback->AddRef();
  }

  void OnScanEvent(const CFileInfo&, int, int jobKind, int result) override {
    if (m_pCallback == nullptr) return;
    int done = 0;
    using Callback = CMediaScanEngineCallback;
    if (jobKind == Callback::jkFileRead && result == Callback::rsDone) {
      // The file became an analysis item of a queued job (or was read
      // without one: then its end follows with nothing more from the job).
      done = 1;
    } else if (jobKind == Callback::jkAnalysisItem || jobKind == Callback::jkFileRead) {
      done = CKavrelTitleAnalysis::kSteps;
    } else {
      return;
    }
    if (done <= m_nReported) return;
    m_nReported = done;
    IDBVTitleAnalysisCallback* callback = m_pCallback;
    if (done == CKavrelTitleAnalysis::kSteps) m_pCallback = nullptr;  // nothing after the end
    callback->OnAnalysisProgress(m_nFileId, done, CKavrelTitleAnalysis::kSteps);
    if (done == CKavrelTitleAnalysis::kSteps) callback->Release();
  }

  // A job the engine refused reports nothing (GUI thread).
  void Disarm() {
    if (m_pCallback != nullptr) m_pCallback->Release();
    m_pCallback = nullptr;
  }

  // The engine dropped its last reference: a read that gave no analysis
  // item ends the title here.
  ~CTitleJobCallback() {
    if (m_pCallback == nullptr) return;
    if (::GetCurrentThreadId() == GetGuiCallThreadId()) {
      m_pCallback->OnAnalysisProgress(m_nFileId, CKavrelTitleAnalysis::kSteps, CKavrelTitleAnalysis::kSteps);
      m_pCallback->Release();
    } else {
      // The reference goes with the end; it is released on the GUI thread.
      EndPoster().Post(m_pCallback, m_nFileId);
    }
  }

 private:
  const int m_nFileId;
  IDBVTitleAnalysisCallback* m_pCallback;  // counted until the title's end; GUI thread only
  int m_nReported = 0;
};

std::unique_ptr<CKavrelTitleAnalysis> g_installed;

}  // namespace

unsigned long CKavrelTitleAnalysis::JobOptions(int analysisState, unsigned long scanOptions) {
  const unsigned long again = CMediaScanMessage2::soAnalyseAgain;
  // The analysis, tempo and loudness bits of the scan options.
  const unsigned long measured = CMediaScanMessage2::soAnalyse | CMediaScanMessage2::soMeasures;
  if (analysisState == eAnalysisNone) return (scanOptions & measured) | CMediaScanMessage2::soStoreAgain | again;
  return again;
}

bool CKavrelTitleAnalysis::StartRecordAnalysis(const CFileInfo& record, int fileId,
                                               IDBVTitleAnalysisCallback* callback) {
  if (record.GetPath().IsEmpty()) return false;
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  TScanRef<CTitleJobCallback> job(new CTitleJobCallback(fileId, callback), false);
  const DWORD options = JobOptions(record.GetAnalysisState(), CMediaScanEngine2::GetLastScanFlags());
  // Urgent and raised: the user waits for this title. The analysis item
  // inherits the callback.
  const bool queued = engine->AddFileJob(
      record, options,
      CMediaScanMessage2::mfUrgent | CMediaScanMessage2::mfNormalPriority | CMediaScanMessage2::mfInheritCallback,
      job.Get());
  engine->Release();
  if (!queued) job->Disarm();
  return queued;
}

bool CKavrelTitleAnalysis::StartAnalysis(CFVFileItem* item, IDBVTitleAnalysisCallback* callback) {
  if (item == nullptr) return false;
  int fileId = 0;
  if (!item->GetId(fileId)) return false;
  CFileInfo* record = item->GetFileInfo(true);
  if (record == nullptr) return false;
  const bool started = StartRecordAnalysis(*record, fileId, callback);
  record->Release();
  // A start that fails still ends the row's blinking.
  if (!started && callback != nullptr) callback->OnAnalysisProgress(fileId, kSteps, kSteps);
  return started;
}

void InstallKavrelTitleAnalysis() {
  if (!g_installed) g_installed = std::make_unique<CKavrelTitleAnalysis>();
  SetDBVTitleAnalysis(g_installed.get());
}

void RemoveKavrelTitleAnalysis() {
  if (GetDBVTitleAnalysis() == g_installed.get()) SetDBVTitleAnalysis(nullptr);
  g_installed.reset();
}
