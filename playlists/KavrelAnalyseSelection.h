#pragma once
// The analysis of selected files before a similarity feature uses them:
// the files that still need an analysis are picked, the user is asked
// once, one file job per file goes to the media scan engine (its analysis
// item runs the similarity technology the program installs) and the caller
// waits, its messages dispatched, until every job has finished.
//
// Locks: a callback's marks are set by the scan engine's workers under the
// callback's own lock, which nothing is called under; the waiting thread
// takes it only to look.
//
// Above the similarity technology and the scan engine (the technology's
// own library sits below the engine), so the operations are this class's.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "platform/win32/base/Types.h"
#include "playlists/PLGenPlexton.h"
#include "scanning/ScanMessages.h"

class CFileInfo;
class CFileInfoArray;

// The scan engine's events of the queued jobs, turned into "started" and
// "finished" marks to wait on. One per queueing, counted.
class CKavrelMSMCallback {
 public:
  explicit CKavrelMSMCallback(int expected);
  CKavrelMSMCallback(const CKavrelMSMCallback&) = delete;
  CKavrelMSMCallback& operator=(const CKavrelMSMCallback&) = delete;

  // The callback of the job with `key` (counted by the engine's job).
  CMediaScanEngineCallback* MakeJobCallback(int key);
  // Job notifications in the scan engine's job kinds and results
  // (CMediaScanEngineCallback): jkFileRead the job started (rsDone: it has
  // an analysis to wait for), jkAnalysisItem with a result other than
  // rsAnalysed or jkAnalysisResult the job finished. Any thread.
  void OnJobNotification(int key, int kind, int detail);
  // Waits until every expected job has started and every started job with
  // an analysis has finished, dispatching the thread's messages in steps
  // of 100 ms; ends at once when the application quits (the quit message
  // is posted again). False then.
  bool WaitForJobs();

  int GetRegistered() const;
  LONG AddRef() { return ++m_refs; }
  LONG Release();

 private:
  ~CKavrelMSMCallback() = default;
  class CJob;
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::set<int> m_waiting;  // started jobs with an analysis not finished yet
  std::set<int> m_started;
  std::set<int> m_finished;
  int m_nExpected;
  int m_nRegistered = 0;
  std::atomic<LONG> m_refs{1};
};

class CKavrelAnalysisQueue {
 public:
  // Selection flags.
  enum : DWORD {
    afAsk = 0x01,
    afFirstOnly = 0x02,
    afReread = 0x04,
    afSkipAnalysed = 0x08,
    afAudioOnly = 0x10,
    afSkipRemovable = 0x20,
    afKeepFolders = 0x40,
    afNoRaise = 0x80,
  };
  static constexpr UINT IDS_ASK_ANALYSIS = kPlextonAskAnalysis;
  // Shorter titles are never analysed.
  static constexpr LONGLONG kMinimumMs = kPlextonMinimumAnalysisMs;

  // -1 when the selection failed; else 1 when nothing was to be analysed, a
  // job could not be queued (also without a scan engine) or the
  // application's quit ended the wait, 0 when every chosen file was analysed, -3
  // (No) or -2 (Cancel) when the user declined. `out` (may be null) gets
  // the queued records, or the rest when nothing was queued.
  static int AnalyseFileList(const CFileInfoArray& files, CFileInfoArray* out, DWORD flags);
  static int AnalyseFile(const CFileInfo& file, DWORD flags);
  static int AnalysePaths(const std::vector<OvOSAL::OvString>& paths, CFileInfoArray* out, DWORD flags);

  // The steps, for the callers above: picks the files of `source` to
  // analyse into `chosen` and the others into `rest` (may be null).
  static int CollectFilesToAnalyse(const CFileInfoArray& source, CFileInfoArray& chosen, CFileInfoArray* rest,
                                   DWORD flags);
  static int QueueAnalysisJobs(CFileInfoArray& chosen, CFileInfoArray* rest, CFileInfoArray* out, DWORD flags);
};

// "Aktuelle Titelauswahl analysieren" of a media list: the selection's
// audio files not analysed yet, without a question (the user asked for it).
int AnalyseSelectedFiles(CFileInfoArray& files);

// The reset of every similarity analysis (the database options after the
// scan length changed and the user agreed): with the wait cursor and under
// the scan engine's global lock its jobs are stopped, the technology forgets
// its session and the library its marks
// (`CKavrelPlextonImpl::ResetAllAnalyses`), and, unless the files are
// scanned after an import anyway, a library check is queued that analyses
// them again. Answers the technology's result.
bool ResetAllSimilarityAnalyses();
