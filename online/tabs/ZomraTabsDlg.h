#pragma once
// "Online Album": the tabbed frame around the send page ("Senden") and the
// album manager ("Verwalten"). The manager's page exists only when the
// album can be reached at all: a synchronisation address is set up or an
// account exists; otherwise the frame holds the send page alone, without
// tab buttons.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "online/tabs/ZomraTabs.h"

class CStaticUrl;
class CZomraDownloadDlg;

// The send page: its button hands the marked media of the main window's
// list to the upload (command 35060 posted to the main window) and closes
// the frame with 2.
class CZomraUploadPage : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1520,
    IDC_UPLOAD_TO_ZOMRA_SELECTED = 6588,
    IDC_UPLOAD_TO_ZOMRA_ALL = 6589,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDC_STC_TXT2 = 5832,
    IDC_STC_TXT3 = 5834,
    IDC_STC_TXT4 = 5835,
    IDC_STC_LINK1 = 5906,
    IDC_HLPLNK_ZOMRAUPLOAD = 6619,
  };
  // The main window's commands the buttons post.
  enum : UINT { kCmdSendSelected = 35060, kCmdSendAll = 35061 };
  static constexpr int kLowWorkArea = 677;

  explicit CZomraUploadPage(CWnd* parent = nullptr);
  ~CZomraUploadPage() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ZomraUploadPage.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}

  // The first call keeps the frame and its close message and sets up the
  // links; later calls do nothing.
  void Activate(HWND host, UINT hostMessage);
  bool IsActivated() const { return m_bActivated; }
  CStaticUrl* DemoLink() const { return m_pDemoLink.get(); }
  CStaticUrl* HelpLink() const { return m_pHelpLink.get(); }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The window the commands go to (the program's main window).
  virtual HWND CommandWindow() const;
  virtual int WorkAreaHeight() const;

 private:
  void Send(UINT command);

  bool m_bActivated = false;
  HWND m_hHost = nullptr;
  UINT m_nHostMessage = 0;
  std::unique_ptr<CStaticUrl> m_pDemoLink;
  std::unique_ptr<CStaticUrl> m_pHelpLink;
};

class CZomraTabsDlg : public CZomraTabsBase {
 public:
  enum : int { kNoPage = 0, kSendPage = 1, kAlbumPage = 2 };

  // requestedTab 1 shows the send page, 2 the album manager, others none.
  CZomraTabsDlg(int requestedTab, CWnd* parent);
  ~CZomraTabsDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ZomraTabs.ini"; }
  BOOL OnInitDialog() override;
  // Enter closes nothing: it belongs to the shown page's controls.
  void OnOK() override {}

  bool IsAlbumAvailable() const { return m_bAlbumAvailable; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  CZomraUploadPage* GetSendPage() const { return m_pSendPage.get(); }
  CZomraDownloadDlg* GetAlbumPage() const { return m_pAlbumPage.get(); }

 protected:
  void OnTabChange() override;
  // The pages (the tests give their own).
  virtual std::unique_ptr<CZomraUploadPage> CreateSendPage();
  virtual std::unique_ptr<CZomraDownloadDlg> CreateAlbumPage();

 private:
  void ShowPage();
  void PlacePage(CWnd* page, const RECT& area);

  int m_nRequestedTab;
  bool m_bAlbumAvailable;
  int m_nCurrentPage = kNoPage;
  int m_nRadio;
  std::unique_ptr<CZomraUploadPage> m_pSendPage;
  std::unique_ptr<CZomraDownloadDlg> m_pAlbumPage;
};
