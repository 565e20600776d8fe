#pragma once
// "Datenbank ausdrucken / exportieren": puts together an HTML listing of the
// library (which files, grouped how, with which columns, at which font
// size). Every change of a choice cancels the page being written and queues
// a new one; the dialog is its own page worker. The finished page is opened
// in the desktop's browser for preview and print, and "Speichern" copies it
// to a file the user names.

#include <string>

#include "appgui/JorvoDialog.h"
#include "database/OVDBABase.h"
#include "maintenance/FileSearch.h"
#include "maintenance/HtmlExport.h"
#include "maintenance/PrioQueuedThread.h"

using CDBPrintJob = ovdba::TOVDBPtr<CDBPrintResult>;

class CDBPrintExportDlg : public CJorvoDlg, public CPrioQueuedThread<CDBPrintJob> {
 public:
  enum : UINT {
    IDD = 32589,
    IDC_STATIC2 = 5317,
    IDC_INFO_ICON = 4758,
    IDC_STC_LINE1 = 5424,
    IDC_STC_LINE2 = 5423,
    IDC_STC_LINE3 = 5871,
    IDC_STC_LINE4 = 5872,
    IDC_STATIC3 = 5318,
    IDC_RADIO1 = 5247,
    IDC_RADIO2 = 5248,
    IDC_RADIO3 = 4199,
    IDC_RADIO4 = 5249,
    IDC_STATIC4 = 5319,
    IDC_STATIC6 = 5322,
    IDC_DROPDOWN = 4598,
    IDC_STATIC7 = 5323,
    IDC_RADIO5 = 5250,
    IDC_RADIO6 = 5251,
    IDC_COLUMN = 4597,
    IDC_STATIC8 = 5324,
    IDC_EDIT1 = 4238,
    IDC_SPIN1 = 1913,
    IDC_STATIC9 = 5325,
    IDC_EXPLORER = 1022,
    IDC_PROGRESS1 = 4589,
    IDC_PREVIEW = 4920,
    IDC_PRINT = 4921,
  };
  enum : UINT { kStrAudio = 59661, kStrPhotos = 59658, kStrVideos = 59660, kStrSaveFailed = 59515, kStrNoHits = 59514 };

  explicit CDBPrintExportDlg(CWnd* pParent);
  ~CDBPrintExportDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBPrintExportDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Builds and queues a new page from the current choices.
  void RebuildPreview();
  // The page being written or shown (null before the first rebuild).
  CDBPrintResult* GetCurrentJob() const { return m_job.Get(); }
  // The page shown, once one was finished.
  CDBPrintResult* GetShownJob() const { return m_shown.Get(); }
  // The library search of "Benutzerdefiniert:" (null before one was made).
  CFileSearchDescription* GetSearchDescription() const { return m_search.Get(); }
  // "Benutzerdefiniert:": the library search dialog, preset with the
  // current search.
  void OnCustomSource();

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ProcessJob(CDBPrintJob& job) override;

 private:
  void ReadControls();
  void WriteControls();
  void OnColumnsChanged();
  void OnPageReady(CDBPrintResult* job);
  void OnProgress(int value);
  // "Druckvorschau" and "Drucken": the desktop's browser shows the finished
  // page, and prints it from there (no browser control of our own).
  void OnPrintPreview();
  void OnPrint();
  void OpenShownPage();
  // One entry of the order combo box: the string's text, its id as data.
  void AddOrderChoice(UINT stringId);
  void ShowProgress(bool show);
  void EnablePageButtons(bool enable);

  int m_nSource = 0;  // 0 audio, 1 photos, 2 videos, 3 user-defined
  int m_nFiles = 0;   // 0 no files, 1 files with the chosen columns
  std::wstring m_customText;
  ovdba::TOVDBPtr<CFileSearchDescription> m_search;
  int m_nFontSize = 100;
  CDBPrintJob m_job;
  CDBPrintJob m_shown;
  bool m_bInitialised = false;
  bool m_bUpdating = false;
  BOOL m_bSuspended = FALSE;
};

// The whole dialog, modal.
int RunLibraryPrintExport(CWnd* parent);
