#pragma once
// The first-start wizard: on the very first start the main window asks
// where the user's music comes from (a folder, iTunes, or nothing) and acts
// on the answer. The wizard opens on its import page; the ready page ends
// it with OK. While it runs, the wizard-open flag is set (the update client
// checks for no updates then).
//
// The main window recognises the first start once it shows
// (PostStartupRequest, through CRaradaDoApp::RequestStartScreens) and handles
// its message 1412 through OnFirstStartMessage, which runs the wizard and
// hands the answer to the main window's actions, or shows the tip of the day.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "platform/mfc/Controls.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CRaradaDoApp;
class CStaticUrl;
class CFirstStartWizard;

// The main window's first-start message; wParam is the kind (0: the
// wizard; 1: the consent question, which no code posts yet; 4: the tip of
// the day).
constexpr UINT WM_FIRST_START = 0x0400 + 1012;  // 1412
enum : WPARAM { kFirstStartWizard = 0, kFirstStartConsent = 1, kFirstStartTipOfTheDay = 4 };
// The import source of the iTunes choice.
extern const wchar_t* const kFirstStartITunesSource;  // "\\::iTunes:://"

enum : UINT {
  IDD_FIRSTSTART_WIZARD = 32639,
  IDD_FIRSTSTART_PG1 = 1646,
  IDD_FIRSTSTART_PG2 = 32636,
  IDD_FIRSTSTART_PG4 = 32638,
  IDC_FS_BTN_BACK = 6771,
  IDC_FS_BTN_FOR = 6803,
  IDC_FS_STC_BOX1 = 5867,
  IDC_FS_STC_BOX2 = 5868,
  IDC_FS_STC_TXT1 = 5830,
  IDC_FS_STC_TXT2 = 5832,
  IDC_FS_STC_TXT3 = 5834,
  IDC_FS_STC_LINK1 = 5906,
  IDC_FS_RD_FROM_DB = 6806,
  IDC_FS_RD_FROM_ITUNES = 6807,
  IDC_FS_RD_NO_IMPORT = 6808,
  IDC_FS_EDT_4DB_PATH = 6809,
  IDC_FS_BTN_BROWSE = 6276,
  IDC_FS_BTN_BANDEROLE_PG2 = 6095,
  IDC_FS_TXT_LIRUM_IMPORT = 6810,
  IDC_FS_BTN_BANDEROLE_PG4 = 6859,
  IDC_FS_STC_VISION_PIC = 6865,
  IDC_FS_TXT_STARTWIZARD_READY = 35308,
};
enum : UINT {
  IDS_FS_TITLE_WELCOME = 59994,
  IDS_FS_TITLE_IMPORT = 59995,
  IDS_FS_TITLE_READY = 59997,
  IDS_FS_IMPORT_INFO = 35310,
  IDS_FS_READY_INFO = 35313,
};
constexpr UINT IDI_FIRSTSTART_LOGO = 110;

// A static that draws its icon at a square size over a filled background
// (a size of 0 paints it as a plain static).
class CLogoStatic : public CStatic {
 public:
  void SetIconSize(int size) { m_nIconSize = size; }
  void SetBackgroundColor(COLORREF colour) { m_crBackground = colour; }
  int GetIconSize() const { return m_nIconSize; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nIconSize = 0;
  COLORREF m_crBackground = RGB(255, 255, 255);
};

class CFirstStartWizard_pgBase : public CJorvoDlg {
 public:
  CFirstStartWizard_pgBase(UINT dialogId, CWnd* parent);
  OvOSAL::OvString GetTitle() const;
  // The first parent window that is the wizard, null without one.
  CFirstStartWizard* FindWizard();
  // Enter and Escape act on the wizard.
  void OnOK() override;
  void OnCancel() override;
};

class CFirstStartWizard_pg1 : public CFirstStartWizard_pgBase {
 public:
  explicit CFirstStartWizard_pg1(CWnd* parent);
  ~CFirstStartWizard_pg1() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FirstStartWizard_pg1.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  CLogoStatic& GetLogo() { return m_logo; }

 private:
  CLogoStatic m_logo;
  std::unique_ptr<CStaticUrl> m_pLink;
};

class CFirstStartWizard_pg2 : public CFirstStartWizard_pgBase {
 public:
  explicit CFirstStartWizard_pg2(CWnd* parent);
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FirstStartWizard_pg2.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The folder for choice 0, kFirstStartITunesSource for choice 1, else
  // empty; takes the controls' values first.
  OvOSAL::OvString GetImportSource();

  int m_nChoice = 0;  // 0 folder, 1 iTunes, 2 no import
  CString m_strPath;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The folder chooser on `current`; true with the chosen folder.
  virtual bool ChooseFolder(OvOSAL::OvString& folder);
  virtual void OpenAddress(const wchar_t* address);
};

class CFirstStartWizard_pg4 : public CFirstStartWizard_pgBase {
 public:
  explicit CFirstStartWizard_pg4(CWnd* parent);
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FirstStartWizard_pg4.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CFirstStartWizard : public CJorvoDlg {
 public:
  // Sets the wizard-open flag while it lives.
  class CNotify {
   public:
    CNotify();
    ~CNotify();
    CNotify(const CNotify&) = delete;
    CNotify& operator=(const CNotify&) = delete;
  };

  explicit CFirstStartWizard(CWnd* parent);
  ~CFirstStartWizard() override;
  static void RegisterResources();

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FirstStartWizard.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // -1 one page back, +1 one page on, 0 shows the current page again.
  void GoToPage(int step);

  int GetCurrentPage() const { return m_nCurrentPage; }
  CFirstStartWizard_pgBase* GetPage(int index) const;
  CFirstStartWizard_pg2& GetImportPage() { return *m_pPg2; }
  const OvOSAL::OvString& GetImportSource() const { return m_strImportSource; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The pages; a test may give its own import page.
  std::unique_ptr<CFirstStartWizard_pg1> m_pPg1;
  std::unique_ptr<CFirstStartWizard_pg2> m_pPg2;
  std::unique_ptr<CFirstStartWizard_pg4> m_pPg4;

 private:
  OvOSAL::OvString m_strImportSource;
  COV_Static m_box;
  int m_nCurrentPage = 1;
};

// The consent question for anonymous usage data (dialog 1651). Its two
// values in section "LirumLiveLogin" of the per-user program ini:
// "AnonymTransfer" (use the stored answer from now on) and
// "AnonymTransferAnswer" (1 send, 0 send nothing).
class CFirstStartLirumFeedbackDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 1651, IDC_BTN_NO_SEND = 6819, IDC_CHK_NO_SHOW_AGAIN = 6820 };
  explicit CFirstStartLirumFeedbackDlg(CWnd* parent);
  ~CFirstStartLirumFeedbackDlg() override;
  static void RegisterResources();

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FirstStartLirumFeedbackDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // "Anonyme Daten senden".
  void OnOK() override;
  bool UsesStoredAnswer() const { return m_bAnonymTransfer; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // "Nichts senden".
  void OnNoSend();
  bool Checked() const;
  void Store(bool withAnswer, int answer);
  void End(int result);

  bool m_bAnonymTransfer = false;
  int m_nAnonymTransferAnswer = 0;
  std::unique_ptr<CStaticUrl> m_pLink;
};

// True while RunFirstStartWizard runs.
bool IsFirstStartWizardOpen();

// Runs the wizard modally; true when it ended with OK, with the answer.
bool RunFirstStartWizard(CWnd* parent, OvOSAL::OvString& importSource);

// A start a person sees: a display, and not SONVERA_NO_FIRST_START_WIZARD=1
// in the environment (the tests that run the whole program set it, since
// nobody would answer the wizard or the tip of the day there).
bool IsInteractiveStart();
// The first start: an interactive start without a file to open, without
// "mediascan", "k" and "embedding", and "FirstStart"/"PlayTutorial" 0.
bool IsFirstStartDue(CRaradaDoApp& app, bool interactive);
// On a first start: writes "FirstStart"/"LirumAnonymTransfer" (the start
// time as "%u_%u", high and low half) and "PlayTutorial" 1, and posts
// WM_FIRST_START kind 0 to the main window. True when it posted.
bool PostFirstStartIfDue(CRaradaDoApp& app, HWND mainWindow, bool interactive);
// The first main window's start: the first start as above; on any other
// interactive start WM_FIRST_START kind 4 (the tip of the day) when
// "COMMON"/"TippOfTheDayDialog" is 1. The kind posted, -1 for none.
int PostStartupRequest(CRaradaDoApp& app, HWND mainWindow, bool interactive);

// What the main window does with the answer.
class IFirstStartActions {
 public:
  virtual void ShowPromotionScreen() = 0;
  virtual void ImportFromITunes() = 0;  // WM_COMMAND 32684
  // The folder queued for scanning with the options given.
  virtual void ScanFolder(const OvOSAL::OvString& folder, DWORD options) = 0;
  virtual void StartGuidedTour() = 0;
  // The application's current import option flags.
  virtual DWORD GetImportOptions() = 0;
  // After the consent to send anonymous usage data: the usage statistics
  // refresh their survey and write their data file, and the update client
  // sends them.
  virtual void SendUsageData() {}

 protected:
  ~IFirstStartActions() = default;
};
// The main window's handler of WM_FIRST_START: kind 0 the wizard, kind 1
// the consent question, kind 4 the tip of the day (ShowTipOfTheDayAtStart).
// `run` stands in for the wizard in tests (null: RunFirstStartWizard).
using FirstStartRunner = bool (*)(CWnd* parent, OvOSAL::OvString& source);
void OnFirstStartMessage(WPARAM kind, CWnd* mainWindow, IFirstStartActions& actions, FirstStartRunner run = nullptr);

// The recommendation service's log link for the navigator: "Web"/
// "LirumLogLink" without a leading "#", URL-encoded; empty without owner.
OvOSAL::OvString GetLirumLogLink(CRaradaDoApp& app, CWnd* owner);
