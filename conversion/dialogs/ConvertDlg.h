#pragma once
// CConvertDlg: the modeless dialog that owns the queued conversion jobs. It
// hands each job to the conversion thread, takes the thread's notices as
// window messages (1335 to 1339), shows the progress of the current file
// and of the whole batch with remaining time, used time and encoder speed,
// collects the errors and shows them together when the batch ends, and
// tells its host about each new file. The program keeps one (GetInstance).
//
// Threads and locks: the dialog lives on the GUI thread and takes the
// thread's notices there, as window messages. Its lock guards the job
// list, the error and the warning lines; it is never held while the
// thread, the host or a message box is called.

#include <mutex>
#include <vector>

#include "appgui/ProgressDlg.h"
#include "conversion/ConversionManager.h"
#include "foundation/OvString.h"

class CConversionInfo;

// What the dialog asks of the program around a finished file.
class IConvertDlgHost {
 public:
  virtual ~IConvertDlgHost() = default;
  // The main window learns of the new file.
  virtual void OnFileCreated(const wchar_t* path) { (void)path; }
  // Appends the new file to the player playlist of the id; false when
  // there is no such playlist.
  virtual bool AppendToPlaylist(int playlistId, const wchar_t* path) {
    (void)playlistId;
    (void)path;
    return false;
  }
  // The entries of the player playlist of the id, -1 when there is none.
  virtual int GetPlaylistEntryCount(int playlistId) {
    (void)playlistId;
    return -1;
  }
  // Plays entry `index` of the player playlist of the id when nothing
  // plays and the main window exists; false when it did not start.
  virtual bool StartPlayback(int playlistId, int index) {
    (void)playlistId;
    (void)index;
    return false;
  }
  // The finished batch's files for the library's scan.
  virtual void QueueLoadFiles(const std::vector<OvOSAL::OvString>& paths) { (void)paths; }
};

class CConvertDlg : public CProgressMessageDlg, public IConversionJobSink {
 public:
  explicit CConvertDlg(CWnd* parent);
  ~CConvertDlg() override;

  // The program's dialog, created hidden when none exists or its window is
  // gone; null when it cannot be made.
  static CConvertDlg* GetInstance(CWnd* parent);
  static void DestroyInstance();
  // The program's dialog while its window lives, else null (never made).
  static CConvertDlg* GetExisting();
  static void SetHost(IConvertDlgHost* host);  // not owned

  // Queues the job to the conversion thread with notices to this window.
  bool AddJob(CConversionInfo* job);
  // IConversionJobSink
  bool AddJob(CConversionInfo* job, bool autoStart) override;

  // For the tests and the console.
  int GetPendingCount() const;
  int GetAddedCount() const { return m_nAdded; }
  int GetFinishedCount() const { return m_nFinished; }
  LONGLONG GetTotalLengthMs() const { return m_llTotalMs; }
  double GetFinishedShare() const { return m_dFinishedShare; }
  double GetOverall() const { return m_dOverall; }
  HANDLE GetStopEvent() const { return m_hStop; }
  int GetMainEntriesAtOpen() const { return m_nMainEntriesAtOpen; }
  // The text the last batch's errors and warnings were shown with (empty
  // for none).
  const OvOSAL::OvString& GetLastErrorText() const { return m_sLastErrors; }

  // COVJorvoDialog
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnAbort(IProgressElement* entry) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct CItem {
    CConversionInfo* job = nullptr;
    int number = 0;
  };
  void OnStarted(int number, DWORD frames);
  void OnProgress(int number, DWORD frames);
  void OnNameChanged(int number, const wchar_t* path);
  void OnFinished(int number);
  void OnFailed(int number, int reason);
  void ShowErrors();
  void OnDestroyed();
  // The item of a job number taken out of the list (null when unknown).
  CItem* Find(int number);
  bool Take(int number, CItem& out);
  double ShareOf(const CConversionInfo& job) const;
  static LONGLONG LengthOf(const CConversionInfo& job);

  mutable std::mutex m_lock;  // the job list and the error list
  std::vector<CItem> m_jobs;
  std::vector<OvOSAL::OvString> m_errors;
  std::vector<OvOSAL::OvString> m_warnings;  // files written from sources that ended early
  std::vector<OvOSAL::OvString> m_finishedPaths;
  HANDLE m_hStop = nullptr;
  bool m_bDragging = false;
  POINT m_dragStart{};
  bool m_bAutoStart = false;
  int m_nMainEntriesAtOpen = -1;  // the main playlist's entries when the dialog opened
  DWORD m_dwStart = 0;
  DWORD m_dwCurrentFrames = 1;
  LONGLONG m_llCurrentMs = 0;
  int m_nAdded = 0;
  int m_nFinished = 0;
  LONGLONG m_llTotalMs = 0;
  double m_dCurrentShare = 0;
  double m_dFinishedShare = 0;
  double m_dOverall = 0;
  OvOSAL::OvString m_sLastErrors;
};

// Makes the program's conversion dialog the manager's destination of
// queued conversions.
void InstallConvertDialog();
void RemoveConvertDialog();
