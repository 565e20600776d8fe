#include "appgui/ConfirmationDlg.h"

#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

enum : UINT { kStrDeletePlaylists = 10309, kStrDeleteDatabase = 64105 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrDeletePlaylists, L"Alle gespeicherten Playlisten l\u00f6schen"},
    {kStrDeleteDatabase,
     L"Hinweis: Das L\u00f6schen der Datenbank kann nicht r\u00fcckg\u00e4ngig gemacht werden. Bitte beenden Sie vor "
     L"dem L\u00f6schen alle anderen Programme.\n\nSoll die Datenbank wirklich gel\u00f6scht werden?"},
};

constexpr auto& Item = res::ChildControl;

void RegisterStrings() {
  sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
}

OvString LoadText(UINT id) {
  OvString text;
  text.LoadStringW(id);
  return text;
}

// Skinned buttons take every key unless they handle shortcuts: these are the
// dialog manager's buttons, so that Escape and Enter reach the dialog.
void MakeDialogButton(COV_UniButton& button) {
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

}  // namespace

// ---- the confirmation dialog ---------------------------------------------------

// CJorvoDlg and COVJorvoDialog carry no run-time class of their own.
IMPLEMENT_DYNAMIC(CConfirmationDlg, COV_BeautyDialog)

void CConfirmationDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 260;
    d.cy = 104;
    d.title = L"Dialog";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    d.items = {
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 84, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 204, 84, 50, 14),
        Item(IDC_TXT_MESSAGE, L"Static", L"Statisch", SS_LEFT | WS_VISIBLE, 40, 10, 214, 52),
        Item(IDC_CONFIRM_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 10, 10, 21, 20),
        Item(IDC_CHK_OPTION, L"Button", L"Check1", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 40, 66, 214, 12),
        Item(IDC_BTN_YES, L"Button", L"Ja", push, 150, 84, 50, 14),
        Item(IDC_BTN_NO, L"Button", L"Nein", push, 204, 84, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    RegisterStrings();
  });
}

CConfirmationDlg::CConfirmationDlg(UINT buttonSet, UINT iconKind, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_nButtonSet(buttonSet), m_nIconKind(iconKind) {
  RegisterResources();
}

void CConfirmationDlg::SetMessage(UINT stringId) { m_message = LoadText(stringId); }
void CConfirmationDlg::SetOptionText(UINT stringId) { m_optionText = LoadText(stringId); }

void CConfirmationDlg::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDC_BTN_NO", IDC_BTN_NO, &m_btnNo, this);
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDC_BTN_YES", IDC_BTN_YES, &m_btnYes, this);
  RegisterControl(L"IDC_TXT_MESSAGE", IDC_TXT_MESSAGE, &m_txtMessage, this);
  RegisterControl(L"IDC_INFO_ICON", IDC_CONFIRM_ICON, nullptr, this);
  RegisterControl(L"IDC_CHK_OPTION", IDC_CHK_OPTION, &m_chkOption, this);
}

BOOL CConfirmationDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (COV_UniButton* button : {&m_btnCancel, &m_btnNo, &m_btnOk, &m_btnYes, &m_chkOption}) MakeDialogButton(*button);

  static const LPCWSTR kIcons[] = {IDI_APPLICATION, IDI_ERROR, IDI_INFORMATION, IDI_QUESTION, IDI_WARNING, IDI_WINLOGO};
  HWND icon = ::GetDlgItem(m_hWnd, IDC_CONFIRM_ICON);
  if (m_nIconKind < 6 && icon != nullptr) {
    if (HICON handle = ::LoadIconW(nullptr, kIcons[m_nIconKind]))
      ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(handle), 0);
  }

  std::vector<int> shown;
  switch (m_nButtonSet) {
    case 0: shown = {IDOK}; break;
    case 1: shown = {IDCANCEL, IDOK}; break;
    case 2: shown = {IDC_BTN_NO, IDC_BTN_YES}; break;
    default: break;
  }
  for (int id : shown)
    if (HWND button = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(button, SW_SHOW);
  if (!shown.empty()) {
    // OK is the default; of "Nein" and "Ja" the one that changes nothing.
    const int preferred = m_nButtonSet == 2 ? IDC_BTN_NO : IDOK;
    ::SendMessageW(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(preferred), 0);
    if (HWND button = ::GetDlgItem(m_hWnd, preferred)) ::SetFocus(button);
  }

  if (m_chkOption.GetSafeHwnd() != nullptr) {
    m_chkOption.SetText(m_optionText);
    m_chkOption.SetCheck(m_bOption ? 1 : 0, true);
  } else if (HWND check = ::GetDlgItem(m_hWnd, IDC_CHK_OPTION)) {
    ::SetWindowTextW(check, m_optionText);
    ::SendMessageW(check, BM_SETCHECK, m_bOption ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  if (m_txtMessage.GetSafeHwnd() != nullptr) {
    // The message runs over several lines.
    m_txtMessage.SetDrawTextFlags(DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, false);
    m_txtMessage.SetText(CString(static_cast<const wchar_t*>(m_message)), true);
  } else {
    ::SetDlgItemTextW(m_hWnd, IDC_TXT_MESSAGE, m_message);
  }

  ::SetWindowTextW(m_hWnd, m_caption.IsEmpty() ? static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText())
                                               : static_cast<const wchar_t*>(m_caption));
  return shown.empty() ? TRUE : FALSE;
}

void CConfirmationDlg::EndWith(int result) {
  HWND check = ::GetDlgItem(m_hWnd, IDC_CHK_OPTION);
  if (m_chkOption.GetSafeHwnd() != nullptr) m_bOption = m_chkOption.GetCheck() != 0;
  else if (check != nullptr) m_bOption = ::SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
  EndDialog(result);
}

void CConfirmationDlg::OnOK() { EndWith(2); }
void CConfirmationDlg::OnCancel() { EndWith(0); }

BOOL CConfirmationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_NO: EndWith(1); return TRUE;
      case IDC_BTN_YES: EndWith(3); return TRUE;
      case IDOK: OnOK(); return TRUE;
      case IDCANCEL: OnCancel(); return TRUE;
      default: break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

INT_PTR CConfirmationDlg::DoModal() {
  const INT_PTR result = CJorvoDlg::DoModal();
  return result >= 1 && result <= 3 ? result : 0;
}

// ---- deleting the library ---------------------------------------------------------

CDatabaseDeleteDlg::CDatabaseDeleteDlg() : CConfirmationDlg(2, 2, nullptr) {
  SetOptionChecked(false);
  SetOptionText(kStrDeletePlaylists);
  SetMessage(kStrDeleteDatabase);
}

bool CDatabaseDeleteDlg::Ask(bool* deletePlaylists) {
  CDatabaseDeleteDlg dialog;
  const bool deleteDatabase = dialog.DoModal() == 3;
  if (deletePlaylists != nullptr) *deletePlaylists = deleteDatabase && dialog.IsOptionChecked();
  return deleteDatabase;
}

// ---- the bookmark dialog -------------------------------------------------------------

void CBookmarkDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 240;
    d.cy = 78;
    d.title = L"Lesezeichen bearbeiten";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items = {
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 129, 56, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 183, 56, 50, 14),
        Item(IDC_TXT_NAME, L"Static", L"Name", SS_LEFT | WS_VISIBLE, 7, 9, 40, 8),
        Item(IDC_EDIT_NAME, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 50, 7, 183, 12),
        Item(IDC_TXT_URL, L"Static", L"Adresse", SS_LEFT | WS_VISIBLE, 7, 29, 40, 8),
        Item(IDC_EDIT_URL, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 50, 27, 183, 12),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CBookmarkDlg::CBookmarkDlg(CWnd* pParent) : COVJorvoDialog(IDD, pParent) {
  RegisterResources();
  ++g_crmONLINE_Homepage_Change_Open;
}

void CBookmarkDlg::SetFromBookmark(const IOnlineHomePage& page) {
  OvString name = page.GetName();
  if (name.IsEmpty()) name = page.GetDefaultName();
  m_name = static_cast<const wchar_t*>(name);
  m_address = static_cast<const wchar_t*>(page.GetAddress());
}

void CBookmarkDlg::CopyToBookmark(IOnlineHomePage& page) const {
  if (m_address.IsEmpty()) return;
  page.SetName(m_name);
  page.SetAddress(m_address);
}

void CBookmarkDlg::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDC_EDIT_NAME", IDC_EDIT_NAME, &m_editName, this);
  RegisterControl(L"IDC_EDIT_URL", IDC_EDIT_URL, &m_editUrl, this);
  RegisterControl(L"IDC_TXT_NAME", IDC_TXT_NAME, nullptr, this);
  RegisterControl(L"IDC_TXT_URL", IDC_TXT_URL, nullptr, this);
}

BOOL CBookmarkDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  for (int id : {IDOK, IDCANCEL})
    if (auto* button = GetUniButton(static_cast<UINT>(id))) MakeDialogButton(*button);
  if (m_editName.GetSafeHwnd() != nullptr) m_editName.SetText(m_name);
  else ::SetDlgItemTextW(m_hWnd, IDC_EDIT_NAME, m_name);
  if (m_editUrl.GetSafeHwnd() != nullptr) m_editUrl.SetText(m_address);
  else ::SetDlgItemTextW(m_hWnd, IDC_EDIT_URL, m_address);
  return TRUE;
}

void CBookmarkDlg::OnOK() {
  if (m_editName.GetSafeHwnd() != nullptr) m_editName.GetText(m_name);
  else GetDlgItemText(IDC_EDIT_NAME, m_name);
  if (m_editUrl.GetSafeHwnd() != nullptr) m_editUrl.GetText(m_address);
  else GetDlgItemText(IDC_EDIT_URL, m_address);
  ++g_crmONLINE_Homepage_Change_OK;
  COVJorvoDialog::OnOK();
}
