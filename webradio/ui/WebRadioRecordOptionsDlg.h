#pragma once
// CWebRadioRecordOptionsDlg ("Webradioaufnahme"): the dialog of a recording
// the user makes by hand of the playing or the chosen station. "Aufnahme"
// starts the recording and stays pressed while it runs, "Stop" ends it;
// the recording is manual (until stopped) or timed (the length chosen,
// counted from now); the target folder and cutting at title changes or
// marking them, which cannot change while the recording runs; "Timer
// erstellen ..." makes a timer recording of the same station through its
// own dialog and adds it to the job list when that is confirmed. OK takes
// the values into the job. The controls follow the job as it starts and
// stops (its notices come on any thread and are handled on the dialog's).

#include <atomic>
#include <string>

#include "appgui/JorvoDialog.h"
#include "conversion/Job.h"
#include "skin/controls/UniButton.h"
#include "webradio/recording/JobWebRadio.h"

class CWebRadioRecordOptionsDlg : public CJorvoDlg, public CJobListener, public CJobWebRadioListener {
 public:
  enum : UINT {
    IDD = 2260,
    IDC_GROUP1 = 7162,
    IDC_GROUP2 = 7163,
    IDC_GROUP3 = 7164,
    IDC_RECORD = 6844,
    IDC_STOP = 6185,
    IDC_CREATE_TIMER = 7165,
    IDC_DSC_DURATION = 7166,
    IDC_MANUAL_RECORD = 7167,
    IDC_TIMED_RECORD = 7168,
    IDC_DURATION = 1052,
    IDC_DSC_PRELOAD = 7169,
    IDC_TIME_PRELOAD = 7170,
    IDC_DSC_PRELOAD_TIME = 7171,
    IDC_DSC_TRANSFER_LIMIT = 7172,
    IDC_DSC_TRANFER_LIMIT_KB = 7173,
    IDC_TRANSFER_LIMIT = 7174,
    IDC_DSC_TARGET_DIR = 7175,
    IDC_RECORD_PATH = 7176,
    IDC_BROWSE_TARGET_PATH = 7177,
    IDC_DSC_CUT_TITLE = 7178,
    IDC_CUT_ON_ID3_TAG = 7179,
    IDC_SET_MARKER = 7180,
    IDC_PEAKMETER = 7181,
  };
  static constexpr UINT kJobChanged = WM_APP + 0x1A4;
  static constexpr UINT_PTR kUpdateTimer = 0x7A1;
  // The peak meter follows the recorded sound ten times a second.
  static constexpr UINT_PTR kPeakTimer = 0x7A2;

  // Holds a reference to the job and hears it while the dialog lives.
  CWebRadioRecordOptionsDlg(CJobWebRadio* job, CWnd* parent);
  ~CWebRadioRecordOptionsDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRadioRecordOptionsDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The values the dialog holds.
  bool IsTimed() const { return Timed; }
  bool CutsAtTitle() const { return CutAtTitle; }
  const std::wstring& GetTargetFolder() const { return TargetFolder; }
  // The length of a timed recording in days (from the time picker), -1
  // parts when the picker holds no valid time.
  double GetDurationDays() const { return m_dDuration; }
  // The values go into the job: cutting, timed, folder, and a schedule
  // from now for the chosen length.
  void ApplyToJob();
  // Shows what the job does and what the dialog holds.
  void UpdateControls();

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void TakeOver();
  void CreateTimer();
  void OnJobStatusText(const CString&) override { Tell(); }
  void OnJobDestroyed() override { Tell(); }
  void OnJobStopped() override { Tell(); }
  void OnJobStarted() override { Tell(); }
  void OnWebRadioJobStartStop(CJobWebRadio*, int) override { Tell(); }
  void OnWebRadioJobChanged(CJobWebRadio*) override { Tell(); }
  void Tell();

  CJobWebRadio* m_pJob;  // one reference
  std::atomic<HWND> m_hTold{nullptr};
  bool Timed = false;
  bool CutAtTitle = false;
  std::wstring TargetFolder;
  double m_dDuration = 1.0 / 24.0;  // 01:00:00
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

// Runs the dialog modally on the job; true for OK.
bool RunWebRadioRecordOptionsDialog(CJobWebRadio* job, CWnd* parent);
