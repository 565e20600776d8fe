#include "playlists/KavrelAnalyseSelection.h"

#include <chrono>
#include <mutex>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/files/Volumes.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenPlexton.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"

namespace {

bool IsAbsolutePath(const OvOSAL::OvString& path) {
  const wchar_t* p = path;
  if (p == nullptr) return false;
  if (p[0] == L'\\' && p[1] == L'\\') return true;
  return p[0] != 0 && p[1] == L':' && p[2] == L'\\';
}

wchar_t DriveLetter(const OvOSAL::OvString& path) {
  const wchar_t* p = path;
  if (p == nullptr || p[0] == 0 || p[1] != L':') return 0;
  const wchar_t c = p[0];
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

}  // namespace

// ---- the callback ----

// One job's events: its file read (started; with an analysis item to wait
// for when the read queued one) and the end of its item (finished). The
// engine dropping the job's last reference ends whatever is still open, so
// that a read without item, or a job the engine refused, is never waited
// for.
class CKavrelMSMCallback::CJob : public CMediaScanEngineCallback {
 public:
  // The marks go to the owner under the engine's own job kinds: a file
  // read started, an analysis result (the job finished).
  CJob(CKavrelMSMCallback* owner, int key) : m_pOwner(owner), m_nKey(key) { m_pOwner->AddRef(); }
  ~CJob() override {
    if (!m_bStarted) m_pOwner->OnJobNotification(m_nKey, jkFileRead, rsNone);
    if (!m_bFinished) m_pOwner->OnJobNotification(m_nKey, jkAnalysisResult, rsNone);
    m_pOwner->Release();
  }
  void OnScanEvent(const CFileInfo&, int, int jobKind, int result) override {
    if (jobKind == jkFileRead && !m_bStarted) {
      m_bStarted = true;
      // Done: the read queued an analysis item, whose end is waited for.
      m_pOwner->OnJobNotification(m_nKey, jkFileRead, result == rsDone ? rsDone : rsNone);
      if (result != rsDone) Finish(result);
    } else if (jobKind == jkAnalysisItem) {
      Finish(result);
    }
  }

 private:
  void Finish(int result) {
    if (m_bFinished) return;
    m_bFinished = true;
    m_pOwner->OnJobNotification(m_nKey, jkAnalysisResult, result);
  }
  CKavrelMSMCallback* m_pOwner;  // counted
  const int m_nKey;
  // Events of one job come one at a time (synchronous, on its worker).
  std::atomic<bool> m_bStarted{false};
  std::atomic<bool> m_bFinished{false};
};

CKavrelMSMCallback::CKavrelMSMCallback(int expected) : m_nExpected(expected) {}

LONG CKavrelMSMCallback::Release() {
  const LONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

CMediaScanEngineCallback* CKavrelMSMCallback::MakeJobCallback(int key) { return new CJob(this, key); }

int CKavrelMSMCallback::GetRegistered() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_nRegistered;
}

void CKavrelMSMCallback::OnJobNotification(int key, int kind, int detail) {
  std::lock_guard<std::mutex> hold(m_lock);
  using Callback = CMediaScanEngineCallback;
  if (kind == Callback::jkFileRead) {
    if (!m_started.insert(key).second) return;
    // A job whose item ended before its read reported is not waited for.
    if (detail == Callback::rsDone && m_finished.count(key) == 0) m_waiting.insert(key);
    ++m_nRegistered;
  } else if ((kind == Callback::jkAnalysisItem && detail != Callback::rsAnalysed) ||
             kind == Callback::jkAnalysisResult) {
    m_finished.insert(key);
    m_waiting.erase(key);
  } else {
    return;
  }
  m_changed.notify_all();
}

bool CKavrelMSMCallback::WaitForJobs() {
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(m_lock);
      if (m_changed.wait_for(hold, std::chrono::milliseconds(100),
                             [&] { return m_nRegistered >= m_nExpected && m_waiting.empty(); }))
        return true;
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return false;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

// ---- selection and queueing ----

int CKavrelAnalysisQueue::CollectFilesToAnalyse(const CFileInfoArray& source, CFileInfoArray& chosen,
                                                CFileInfoArray* rest, DWORD flags) {
  std::vector<CFileInfo*> kept;  // the rest list; null where a record left it
  wchar_t lastDrive = 0;
  bool removable = false;
  int result = 0;
  for (int i = 0; i < source.GetCount(); ++i) {
    CFileInfo* record = source.GetAt(i);
    if (record == nullptr) continue;
    const OvOSAL::OvString path = record->GetPath().ToString();
    if (!IsAbsolutePath(path)) continue;
    const size_t at = kept.size();
    kept.push_back(record);
    if ((flags & afReread) != 0 && !COrvelFM::GetInstance()->GetFileInfo(path, *record, 0, nullptr, 0, 1)) {
      result = -1;
      break;
    }
    if ((flags & afSkipRemovable) != 0) {
      const wchar_t drive = DriveLetter(path);
      if (drive != lastDrive) {
        lastDrive = drive;
        removable = false;
        if (drive != 0) {
          const wchar_t root[] = {drive, L':', L'\\', 0};
          removable = ::GetDriveTypeW(root) == DRIVE_REMOVABLE;
        }
      }
      if (removable) continue;
    }
    if ((flags & afAudioOnly) != 0) {
      if (record->IsFolder()) {
        if ((flags & afKeepFolders) == 0) kept[at] = nullptr;
        continue;
      }
      if (!COrvelFM::GetInstance()->UpdateFileType(*record)) {
        kept[at] = nullptr;
        continue;
      }
      if (record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
    }
    if ((flags & afSkipRemovable) != 0 && record->GetFileType() == CFileInfo::eTypeCDTrack) continue;
    if ((flags & afSkipAnalysed) != 0 && record->HasFileID() &&
        CKavrelPlextonImpl::GetAnalysedTuid(static_cast<DWORD>(record->GetFileID())) != 0) {
      if ((flags & afFirstOnly) != 0) break;
      continue;
    }
    if (record->HasStreamLength() && record->GetStreamLengthMs() < kMinimumMs) continue;
    chosen.Add(record);
    kept[at] = nullptr;
    if ((flags & afFirstOnly) != 0) break;
  }
  if (rest != nullptr)
    for (CFileInfo* record : kept)
      if (record != nullptr) rest->Add(record);
  return result;
}

int CKavrelAnalysisQueue::QueueAnalysisJobs(CFileInfoArray& chosen, CFileInfoArray* rest, CFileInfoArray* out,
                                            DWORD flags) {
  if (chosen.GetCount() == 0) {
    if (rest != nullptr && out != nullptr) out->Append(*rest);
    return 1;
  }
  if ((flags & afAsk) != 0) {
    const int answer = AskPlextonAnalysis();
    if (answer == IDNO) return -3;
    if (answer != IDYES) return -2;
  }
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return 1;  // nothing could be queued
  auto* callback = new CKavrelMSMCallback(chosen.GetCount());
  // The engine's analysis bits of the scan options, and a new analysis:
  // the files are up to date in the library, and only that request makes
  // their read give an analysis item.
  const DWORD analysis = CMediaScanMessage2::soAnalyse | CMediaScanMessage2::soMeasures;
  const DWORD options = (CMediaScanEngine2::GetLastScanFlags() & analysis) | CMediaScanMessage2::soAnalyseAgain;
  bool failed = false;
  for (int i = 0; i < chosen.GetCount(); ++i) {
    CFileInfo* record = chosen.GetAt(i);
    record->SetAnalysisState(eAnalysisNotLookedUp);
    TScanRef<CMediaScanEngineCallback> job(callback->MakeJobCallback(i), false);
    // Synchronous: the marks are set on the workers, the waiting thread
    // only waits.
    if (!engine->AddFileJob(*record, options,
                            CMediaScanMessage2::mfUrgent |
                                ((flags & afNoRaise) == 0 ? CMediaScanMessage2::mfNormalPriority : 0u) |
                                CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                            job.Get())) {
      failed = true;
    } else if (out != nullptr) {
      out->Add(record);
    }
  }
  // A quit ends the wait with analyses still running: not all done.
  const bool waited = callback->WaitForJobs();
  callback->Release();
  engine->Release();
  return failed || !waited ? 1 : 0;
}

int CKavrelAnalysisQueue::AnalyseFileList(const CFileInfoArray& files, CFileInfoArray* out, DWORD flags) {
  CFileInfoArray chosen, rest;
  if (CollectFilesToAnalyse(files, chosen, out != nullptr ? &rest : nullptr, flags) < 0) return -1;
  return QueueAnalysisJobs(chosen, out != nullptr ? &rest : nullptr, out, flags);
}

int CKavrelAnalysisQueue::AnalyseFile(const CFileInfo& file, DWORD flags) {
  CFileInfoArray one;
  auto* record = new CFileInfo();
  record->SetPathText(file.GetPath().ToString());
  one.Add(record);
  return AnalyseFileList(one, nullptr, flags | afFirstOnly);
}

int CKavrelAnalysisQueue::AnalysePaths(const std::vector<OvOSAL::OvString>& paths, CFileInfoArray* out,
                                       DWORD flags) {
  CFileInfoArray list;
  for (const OvOSAL::OvString& path : paths) {
    auto* record = new CFileInfo();
    record->SetPathText(path);
    list.Add(record);
  }
  return AnalyseFileList(list, out, flags);
}

int AnalyseSelectedFiles(CFileInfoArray& files) {
  return CKavrelAnalysisQueue::AnalyseFileList(files, nullptr,
                                              CKavrelAnalysisQueue::afSkipAnalysed | CKavrelAnalysisQueue::afAudioOnly);
}

bool ResetAllSimilarityAnalyses() {
  const HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  bool reset = false;
  {
    std::lock_guard<std::recursive_mutex> scan(CMediaScanEngine2::GetGlobalLock());
    CMediaScanEngine2* engine = nullptr;
    if (CMediaScanEngine2::GetEngine(&engine) && engine != nullptr) engine->CancelAll();
    reset = CKavrelPlextonImpl::ResetAllAnalyses();
    if (engine != nullptr) {
      if (!CMediaScanEngine2::GetScanAfterImport()) CMediaScanEngine2::QueueLibraryAnalysisCheck();
      engine->Release();
    }
  }
  ::SetCursor(before);
  return reset;
}
