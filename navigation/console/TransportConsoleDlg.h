#pragma once
// The transport console the main window embeds below its tab views: the
// shared console controls plus the recording, master-equaliser,
// automatic-loudness, sleep-timer, crossfade and recommendations buttons,
// the splitter toggle and the progress area of the background tasks.
//
// The guided tour belongs to another part: the main window hands its state
// in (SetTourActive). The console listens to the sleep timer itself: its
// button is pressed while the timer is active (OnSleepTimerChanged).

#include <memory>

#include "navigation/console/BaseTransportConsoleDlg.h"

class CTransportConsoleDlg : public CBaseTransportConsoleDlg {
 public:
  enum : UINT {
    IDD = 1616,
    IDC_LIRUM = 6768,
    IDC_GOTO_PLAYING_SONG = 6832,
    IDC_TOGGLE_INFO_TOUR = 7203,
    IDC_DISP_STATUSBAR_EXPL = 5655,
    IDC_PROGRESS = 4589,
    IDC_ABORT_PROGRESS = 6831,
    IDC_PROGRESS_PREV = 6919,
    IDC_PROGRESS_NEXT = 6920,
    IDC_RECORD = 6844,
    IDC_RECORD_OPTIONS = 6852,
    IDC_TB_MASTER_EQ = 34222,
    IDC_TB_AUTOLOUDNESS = 2315,
    IDC_TB_SLEEPTIMER = 2317,
    IDC_CROSSFADE_MENU = 6265,
    IDC_CHK_SPLITTER_1 = 6974,
    IDM_CROSSFADER = 717,
    IDS_RECORDING_STARTED = 62221,
    IDS_RECORDING_RUNNING = 62243,
  };

  explicit CTransportConsoleDlg(CWnd* parent);
  ~CTransportConsoleDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\TransportConsole.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  void OnConsoleMessage(int code, int deck) override;
  // Layout set 0 or 1 of the dialog's layout manager; other values do nothing.
  virtual void SelectLayout(int variant);

  // ---- ITransportConsoleDlg ----
  void AutoLoudnessChanged(bool on) override;
  void RecordingStateChanged(int code) override;
  void CrossfadeChanged(int milliseconds) override;
  void ProgressListChanged(bool several) override;
  void ProgressActive(bool on) override;
  void ProgressPercent(float percent) override;
  void ProgressDeterminate(bool on) override;
  void ProgressText(const OvOSAL::OvString& text) override;

  // ---- what the main window sets ----
  // The tour-toggle button shows whether the guided tour runs.
  void SetTourActive(bool active);
  // The sleep-timer button is pressed while the sleep timer is active (the
  // console's listener of the sleep timer calls it on every change).
  void OnSleepTimerChanged(bool active);
  void SetStatusText(const wchar_t* text);
  OvOSAL::OvString GetStatusText();
  void ShowSplitterAndTourToggle(bool show);
  void SetSplitterCheck(bool checked);
  void SetButtonPressed(UINT id, bool pressed);
  void ShowRecommendationsButton(bool show);
  void SetRecommendationsCaption(const wchar_t* text);

  // The crossfade item of a time in ms; 0 when the time has none.
  static UINT CrossfadeItemOf(int milliseconds);
  // The time in ms of a crossfade item; -1 for other commands.
  static int CrossfadeTimeOf(UINT item);
  int GetLayoutVariant() const { return m_nLayoutVariant; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnConsoleCommand(UINT id, UINT notifyCode);
  void OnCrossfadeMenu();
  void ShowProgressList(bool several);
  // The crossfade menu with `checked` marked (0: none) at `at` (screen);
  // the command chosen, 0 when dismissed.
  virtual UINT RunCrossfadeMenu(UINT checked, POINT at);
  // The main controller's crossfade time and its change.
  virtual int GetCrossfadeTime();
  virtual void SetCrossfadeTime(int milliseconds);

  COV_UniButton m_btnCrossfade;
  COV_UniButton m_btnRecommendations;
  COV_UniButton m_btnTourToggle;
  COV_Static m_statusText;
  COV_UniButton m_btnRecord;
  COV_UniButton m_btnMasterEQ;
  COV_UniButton m_btnAutoLoudness;
  COV_UniButton m_btnRecordOptions;
  COV_UniButton m_btnProgressPrevious;
  COV_UniButton m_btnProgressNext;
  COV_UniButton m_btnAbortProgress;
  COV_PeakMeterCtrl m_progressMeter;

 private:
  int m_nLayoutVariant = 0;
  // The console's listener of the sleep timer, from its set-up to WM_DESTROY.
  class CSleepTimerWatch;
  std::unique_ptr<CSleepTimerWatch> m_pSleepTimerWatch;
};
