#pragma once
// The two dialogs of a web-radio recording job: CDlgJobWebRadio
// ("Konfiguration für Timer-Aufnahme") edits the station, the schedule, the
// record folder and file-name prefix, the transfer limit, the cutting and
// the use of the recording lists; CDlgJobWebRadioLog ("Meldungen für
// Timer-Aufnahme") shows the station and the job's log and can export
// (UTF-16LE, no byte-order mark) or clear it. Both hold a reference to
// their job while they live.

#include <string>

#include "appgui/JorvoDialog.h"
#include "conversion/WebRadioStream.h"
#include "platform/mfc/OleDateTime.h"
#include "skin/controls/UniButton.h"

class CJobWebRadio;

class CDlgJobWebRadio : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1094,
    IDC_EDIT_STATION_TITLE = 5194,
    IDC_EDIT_STATION_GENRE = 5195,
    IDC_EDIT_STATION_URL = 5196,
    IDC_BTN_SELECT_STATION = 5220,
    IDC_CHECK_TIME_CONTROLLED = 5217,
    IDC_DATE_START = 5032,
    IDC_TIME_START = 5033,
    IDC_DURATION_START = 5034,
    IDC_COMBO_REPEAT = 5197,
    IDC_CHK_MONDAY = 5208,  // ... IDC_CHK_SUNDAY = 5214
    IDC_DATE_END = 5035,
    IDC_CHECK_USE_REC_LISTS = 5221,
    IDC_BTN_WHITELIST = 5200,
    IDC_BTN_BLACKLIST = 5201,
    IDC_EDIT_DESTDIR = 5216,
    IDC_BTN_SELECT_DIR = 5215,
    IDC_EDIT_DEFAULT_FILENAME = 5223,
    IDC_RAD_CUT = 5218,
    IDC_RAD_SET_MARKER = 5219,
    IDC_EDIT_STREAM_LIMIT = 4239,
    IDC_STATIC_LIMIT = 5260,
    IDC_STATIC_LIMIT2 = 5261,
    IDC_CHECK_DELETE_JOB = 5222,
    IDC_MAKE_PUBLIC = 6313,
    IDC_BTN_LOG = 5253,
    IDC_BTN_START = 5251,
    IDC_BTN_STOP = 5252,
    IDC_BTN_EXPAND = 5254,
    IDC_GRP_RECORD = 5255,
    IDC_GRP_LISTS = 5256,
    IDC_GRP_DESTDIR = 5257,
    IDC_GRP_CUTTING = 5258,
    IDC_GRP_COMMAND = 5259,
  };
  // The largest transfer limit in kB the job takes.
  static constexpr unsigned kMaxLimitKiB = 4194303;

  CDlgJobWebRadio(CJobWebRadio* job, CWnd* parent);
  ~CDlgJobWebRadio() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\JobWebRadioDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // Checks the station and the dates, then stores the fields into the job.
  void OnOK() override;

  // Transfers between the fields and the job (false without a job).
  bool LoadFromJob();
  bool SaveToJob();
  void RefreshStationFields();
  // "...": the station chooser, the job's station preselected (found in the
  // station lists by its name); the chosen station fills the fields and is
  // the job's once the dialog is confirmed.
  void ChooseStation();
  // Shows or hides the advanced part ("DlgJobWebRadioExpanded").
  void UpdateLayout();
  static bool IsExpanded();
  static void SetExpanded(bool expanded);

  static void RegisterResources();

  // Asks the dialog to turn the recording lists on and open the wish list:
  // "Aufnahmelisten benutzen" is checked, "Wunschliste" blinks eleven
  // times and the wish list opens after kWishListDelay ms.
  static constexpr UINT kOpenWishList = WM_USER + 380;
  static constexpr UINT kWishListDelay = 1500;
  static constexpr UINT kBlinkPeriod = 250;
  static constexpr int kBlinks = 11;
  bool IsWishListBlinking() const { return m_blinksLeft > 0; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int SelectedRepeat() const;
  void OnRepeatChanged();
  void OnTimeControlled();
  void OnUseLists();
  // The title-list dialog on the job's wish or block list.
  void OpenList(bool wish);
  void StopBlinking();
  int m_blinksLeft = 0;
  void OnStartDateChanged();
  void EnableRunningControls();
  void Focus(UINT id);
  void Enable(UINT id, bool on);
  void Show(UINT id, bool on);
  bool Checked(UINT id) const;
  void Check(UINT id, bool on);

  CJobWebRadio* m_pJob;
  bool m_bChosen = false;
  CRadioDef m_Chosen;
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

class CDlgJobWebRadioLog : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32513,
    IDC_EDIT_LOG = 5250,
    IDC_BTN_EXPORT = 5249,
    IDC_BTN_RESET = 5234,
    IDC_GRP_SENDER_INFO = 5974,
    IDC_GRP_LOG_INFORMATION = 5975,
  };

  CDlgJobWebRadioLog(CJobWebRadio* job, CWnd* parent);
  ~CDlgJobWebRadioLog() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\JobWebRadioLogDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // The log as the dialog shows it: each entry as "\r\n<date time>\r\n<text>".
  static std::wstring BuildLogText(CJobWebRadio* job);
  // The station's name, address and genre, each followed by "\r\n", then
  // the log text, as UTF-16LE without byte-order mark; false when the file
  // cannot be written.
  static bool ExportLog(CJobWebRadio* job, const std::wstring& path);

  // Where "Exportiere" saves: the program asks with the save dialog;
  // tests give a path (empty: cancelled).
  using ExportPathSource = std::wstring (*)(CWnd* parent);
  static void SetExportPathSource(ExportPathSource source);

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CJobWebRadio* m_pJob;
  COV_UniButton m_btnClose;
};

// The dialogs as the job runs them: true when confirmed.
bool RunJobWebRadioDialog(CJobWebRadio* job, CWnd* parent);
bool RunJobWebRadioLogDialog(CJobWebRadio* job, CWnd* parent);
