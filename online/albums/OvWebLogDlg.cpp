#include "online/albums/OvWebLogDlg.h"

#include <iterator>
#include <mutex>
#include <string>

#include "appgui/StaticUrl.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = COvWebLogDlg;
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 250;
    d.cy = 150;
    d.title = L"Mein Online Album";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(D::IDC_STC_TXT1, L"Static", L"Geben Sie hier Ihren Login-Namen und Ihr Passwort ein:", label, 10, 20,
             230, 10),
        Item(D::IDC_STC_TXT2, L"Static", L"Login-Name:", label, 10, 38, 60, 9),
        Item(D::IDC_ZOMRA_LOGIN, L"Edit", L"", edit, 74, 36, 166, 12),
        Item(D::IDC_STC_TXT3, L"Static", L"Passwort:", label, 10, 54, 60, 9),
        Item(D::IDC_ZOMRA_PASSWORD, L"Edit", L"", edit | ES_PASSWORD, 74, 52, 166, 12),
        Item(D::IDC_CHK_DEFAULT, L"Button", L"Immer mit diesem Konto anmelden", check, 74, 70, 166, 10),
        Item(D::IDC_SAVE_PASSWORD, L"Button", L"Auf diesem Computer speichern*", check, 74, 84, 166, 10),
        Item(D::IDC_LINK_PWD_FORGOT, L"Static", L"Passwort vergessen?", label | SS_NOTIFY, 74, 100, 80, 9),
        Item(D::IDC_LINK_REGISTER_ZOMRA, L"Static", L"Info && Anmeldung", label | SS_NOTIFY, 160, 100, 80, 9),
        Item(D::IDC_STC_TXT4, L"Static", L"* Ihre Zugangsdaten werden verschl\u00fcsselt gespeichert.", label, 10,
             116, 230, 9),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 132, 130, 52, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 188, 130, 52, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

}  // namespace

COvWebLogDlg::COvWebLogDlg(bool firstAccount, CWnd* owner)
    : COVJorvoDialog(IDD, owner),
      m_bFirstAccount(firstAccount),
      m_pForgotLink(std::make_unique<CStaticUrl>()),
      m_pInfoLink(std::make_unique<CStaticUrl>()) {
  RegisterResources();
  SetHelpTopicName(L"Zomra_Blog");
}

COvWebLogDlg::~COvWebLogDlg() = default;

void COvWebLogDlg::SetLinks(const wchar_t* forgottenPasswordUrl, const wchar_t* infoUrl) {
  m_strForgotUrl = forgottenPasswordUrl != nullptr ? forgottenPasswordUrl : L"";
  m_strInfoUrl = infoUrl != nullptr ? infoUrl : L"";
}

void COvWebLogDlg::SetCaption(const wchar_t* caption) { m_strCaption = caption != nullptr ? caption : L""; }

void COvWebLogDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDC_STC_TXT1", IDC_STC_TXT1},       {L"IDC_STC_TXT2", IDC_STC_TXT2},
      {L"IDC_STC_TXT3", IDC_STC_TXT3},       {L"IDC_STC_TXT4", IDC_STC_TXT4},
      {L"IDC_ZOMRA_LOGIN", IDC_ZOMRA_LOGIN}, {L"IDC_ZOMRA_PASSWORD", IDC_ZOMRA_PASSWORD},
      {L"IDOK", IDOK},                       {L"IDCANCEL", IDCANCEL},
      {L"IDC_CHK_DEFAULT", IDC_CHK_DEFAULT}, {L"IDC_SAVE_PASSWORD", IDC_SAVE_PASSWORD},
  };
  for (const auto& c : kControls) RegisterControl(c.name, c.id, nullptr, this);
}

void COvWebLogDlg::DoDataExchange(CDataExchange* pDX) {
  COVJorvoDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ZOMRA_LOGIN, m_strLogin);
  DDX_Text(pDX, IDC_ZOMRA_PASSWORD, m_strPassword);
  DDX_Check(pDX, IDC_CHK_DEFAULT, m_nAlwaysThisAccount);
  DDX_Check(pDX, IDC_SAVE_PASSWORD, m_nSavePassword);
}

void COvWebLogDlg::InitLink(CStaticUrl& link, UINT id, const CString& url) {
  CWnd* control = GetDlgItem(static_cast<int>(id));
  if (control == nullptr) return;
  if (url.IsEmpty()) {
    control->ShowWindow(SW_HIDE);
    return;
  }
  // The link shows the control's text (the address replaces the window
  // text), so the title is taken first.
  CString title;
  control->GetWindowText(title);
  if (link.GetSafeHwnd() == nullptr) link.SubclassDlgItem(id, this);
  link.SetUrl(url.GetString());
  // The link draws its title as it is: the label's doubled ampersand is one.
  std::wstring shown = title.GetString();
  for (size_t at = 0; (at = shown.find(L"&&", at)) != std::wstring::npos; ++at) shown.erase(at, 1);
  link.SetTitle(shown.c_str());
  link.Init(L"JorvoURLCtrl.ini", L"JORVO_URL_CTRL_ZOMRA_ACCOUNT", nullptr);
}

BOOL COvWebLogDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  if (m_bFirstAccount || m_bFixedLogin) {
    if (CWnd* box = GetDlgItem(IDC_CHK_DEFAULT)) box->EnableWindow(FALSE);
  }
  InitLink(*m_pForgotLink, IDC_LINK_PWD_FORGOT, m_strForgotUrl);
  InitLink(*m_pInfoLink, IDC_LINK_REGISTER_ZOMRA, m_strInfoUrl);
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  if (m_bFixedLogin) {
    if (CWnd* login = GetDlgItem(IDC_ZOMRA_LOGIN)) login->EnableWindow(FALSE);
  }
  if (!m_strLogin.IsEmpty()) {
    if (CWnd* password = GetDlgItem(IDC_ZOMRA_PASSWORD)) {
      password->SetFocus();
      return FALSE;
    }
  }
  return TRUE;
}
