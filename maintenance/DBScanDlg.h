#pragma once
// The library scan page: the user picks a folder and has it read into the
// media library, with its sub-folders or not, watched from then on or not,
// and with loudness measured or not. The page is a child page of a host
// (the import dialog) that activates it with its own window and message and
// learns through that message whether the user started (wParam 1) or
// cancelled (2). "Start" stores the choices as the per-user settings
// "OVDBA" "LastAddedDir" and "LastScanFlags" and queues the scan.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "skin/controls/Static.h"

struct SLibraryScanChoice;

class CDBScanDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 101,
    IDC_STATIC_ICON = 4633,
    IDC_STATIC1 = 5316,
    IDC_STATIC2 = 5317,
    IDC_STATIC3 = 5318,
    IDC_EDIT1 = 4238,
    IDC_BUTTON1 = 4428,
    IDC_BUTTON4 = 4431,
    IDC_BUTTON5 = 4432,
    IDC_MAKE_PUBLIC = 6313,
    IDC_BUTTON6 = 4433,
    IDC_BUTTON7 = 4434,
    IDC_BUTTON8 = 4435,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDC_STC_BOX3 = 5869,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_STC_TXT3 = 5834,
    IDC_STC_TXT4 = 5835,
    IDC_STC_TXT5 = 5836,
    kBrowseIcon = 861,
    kProgramIcon = 110,
  };
  // The message the import dialog activates the page with.
  static constexpr UINT kImportDialogMessage = 32868;

  CDBScanDlg(BOOL directChoice, CWnd* pParent);
  ~CDBScanDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DBScanDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // Once per page: the host's program text, a default folder (taken while
  // the folder text is empty), the window and message to notify.
  void Activate(const wchar_t* programText, const wchar_t* defaultFolder, HWND notifyWindow, UINT notifyMessage);

  void OnBrowse();
  void OnOK() override;
  void OnCancel() override;

  // The page's fields (after the controls were read).
  const CString& GetFolderText() const { return m_strFolder; }
  bool IsStarted() const { return m_bStarted != 0; }
  int GetIncludeSubfolders() const { return m_nIncludeSubfolders; }
  int GetWatchFolder() const { return m_nWatchFolder; }
  int GetShareForAll() const { return m_nShareForAll; }
  int GetMeasureLoudness() const { return m_nMeasureLoudness; }

  static void RegisterResources();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Queues the scan of the choice (the scan engine's start of a library
  // folder); the tests replace it.
  virtual void StartScan(const SLibraryScanChoice& choice);
  // Whether the installation shares its configuration and data between the
  // users of the computer.
  virtual bool IsDataSharedBetweenUsers() const { return false; }

 private:
  void Notify(WPARAM code);
  void ShowItem(UINT id, bool show);

  BYTE m_bStarted = 0;
  HWND m_hNotifyWnd = nullptr;
  UINT m_nNotifyMsg = 0;
  BYTE m_bDirectChoice;
  COV_Static m_icon;
  CString m_strFolder;
  int m_nIncludeSubfolders = 0;
  int m_nWatchFolder = 0;
  int m_nShareForAll = 0;
  int m_nAnalyseSound = 1;
  int m_nMeasureTempo = 0;  // never offered
  int m_nMeasureLoudness = 0;
  CString m_strProgram;
  HICON m_hBrowseIcon = nullptr;
};

// "Musik importieren": the import dialog's frame around the library scan
// page. It ends with IDOK when the page started a scan and with IDCANCEL
// when it was cancelled or closed.
class CImportMusicDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 1529 };
  // The frame's height in dialog units: the page's 292 and a row for the
  // close button.
  static constexpr short kFrameHeight = 314;
  CImportMusicDlg(const wchar_t* programText, BOOL directChoice, CWnd* pParent);
  ~CImportMusicDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ImportMusicDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The page, once the frame's window exists.
  CDBScanDlg* GetPage() { return m_page.get(); }
  // The page's notification: 1 started, 2 cancelled, 0 none.
  int GetPageResult() const { return m_nPageResult; }

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The page the frame shows (the tests give one of their own).
  virtual std::unique_ptr<CDBScanDlg> CreatePage(BOOL directChoice);

 private:
  std::unique_ptr<CDBScanDlg> m_page;
  BOOL m_bDirectChoice;
  OvOSAL::OvString m_strProgram;
  int m_nPageResult = 0;
};
