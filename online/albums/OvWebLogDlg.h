#pragma once
// The sign-in dialog of an online-album account: login name and password,
// whether to always sign in with this account and whether to keep the
// access data on this computer, and the service's links for a forgotten
// password and for information and registration. The account manager
// presets it and reads it back; it checks nothing itself.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"

class CStaticUrl;

class COvWebLogDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1381,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_STC_TXT3 = 5834,
    IDC_STC_TXT4 = 5835,
    IDC_ZOMRA_LOGIN = 6065,
    IDC_ZOMRA_PASSWORD = 6066,
    IDC_CHK_DEFAULT = 6596,
    IDC_LINK_REGISTER_ZOMRA = 6606,
    IDC_LINK_PWD_FORGOT = 6607,
    IDC_SAVE_PASSWORD = 6609,
  };

  COvWebLogDlg(bool firstAccount, CWnd* owner);
  ~COvWebLogDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LogToMyZomra.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  void SetLinks(const wchar_t* forgottenPasswordUrl, const wchar_t* infoUrl);
  void SetCaption(const wchar_t* caption);

  // Set before the dialog runs, read after OK.
  CString m_strLogin;
  CString m_strPassword;
  int m_nAlwaysThisAccount = 0;
  int m_nSavePassword = 0;
  bool m_bFixedLogin = false;

  bool IsFirstAccount() const { return m_bFirstAccount; }
  const CString& ForgottenPasswordUrl() const { return m_strForgotUrl; }
  const CString& InfoUrl() const { return m_strInfoUrl; }
  const CString& Caption() const { return m_strCaption; }

 private:
  void InitLink(CStaticUrl& link, UINT id, const CString& url);

  CString m_strForgotUrl;
  CString m_strInfoUrl;
  CString m_strCaption;
  bool m_bFirstAccount;
  std::unique_ptr<CStaticUrl> m_pForgotLink;
  std::unique_ptr<CStaticUrl> m_pInfoLink;
};
