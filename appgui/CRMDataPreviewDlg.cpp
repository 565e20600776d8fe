/*
 * Shows one of three texts in a read-only edit field, chosen by radio buttons. The dialog template
 * is built in code and registered once, before the dialog window can be created. OnInitDialog
 * loads the usage and played-titles texts into the model, and after that a click only fetches the
 * matching text through Show.
 */
#include "appgui/CRMDataPreviewDlg.h"

#include <mutex>

#include "config/CRMCounterTable.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace {

namespace res = sonvera::win32::res;

// Dialog items here are shown with the dialog.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

std::vector<BYTE> BuildTemplate() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  d.cx = 360;
  d.cy = 240;
  d.title = L"Feedback";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  using D = CCRMDataPreviewDlg;
  // WS_GROUP on the first radio button opens the group that the next two join, so checking one by
  // click clears the others. Their order here is also the tab and arrow-key order.
  d.items = {
      Item(D::IDC_GRP_LISTBOX, L"Button", L"Auswahl der anzuzeigenden Daten", BS_GROUPBOX, 7, 7, 346, 30),
      Item(D::IDC_RADIO_CRM, L"Button", L"Verwendung des Programms", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14,
           19, 106, 12),
      Item(D::IDC_RADIO_HISTOGRAM, L"Button", L"Klangeigenschaften der Musiksammlung", BS_AUTORADIOBUTTON, 124, 19,
           142, 12),
      Item(D::IDC_RADIO_SONGLIST, L"Button", L"Gehörte Titel", BS_AUTORADIOBUTTON, 270, 19, 76, 12),
      Item(D::IDC_TXT_HISTOGRAM, L"Static",
           L"Hinweis: Diese Informationen zeigen, wie sich die Musiksammlung auf verschiedene klangspezifische "
           L"Genre verteilt.",
           SS_LEFT, 7, 42, 346, 16),
      Item(D::IDC_EDIT_DATA, L"Edit", L"",
           ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 60, 346, 152),
      Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 303, 219, 50, 14),
  };
  return res::BuildDialogTemplate(d);
}

}  // namespace

void CCRMDataPreviewDlg::RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, BuildTemplate());
  });
}

CCRMDataPreviewDlg::CCRMDataPreviewDlg(CWnd* pParent, ICRMPlayedTitlesSource* titles)
    : COVJorvoDialog(IDD, pParent), m_pTitles(titles) {
  RegisterTemplate();
}

void CCRMDataPreviewDlg::MapLayoutControls() {
  // The names are the keys by which the layout refers to the controls. Those passed with nullptr
  // have no member object in this class.
  RegisterControl(L"IDC_RADIO_CRM", IDC_RADIO_CRM, &m_radioUsage, this);
  RegisterControl(L"IDC_RADIO_HISTOGRAM", IDC_RADIO_HISTOGRAM, &m_radioHistogram, this);
  RegisterControl(L"IDC_RADIO_SONGLIST", IDC_RADIO_SONGLIST, &m_radioPlayedTitles, this);
  RegisterControl(L"IDC_EDIT_DATA", IDC_EDIT_DATA, &m_editData, this);
  RegisterControl(L"IDC_TXT_HISTOGRAM", IDC_TXT_HISTOGRAM, nullptr, this);
  RegisterControl(L"IDC_GRP_LISTBOX", IDC_GRP_LISTBOX, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
}

COV_UniButton& CCRMDataPreviewDlg::GetRadio(int view) {
  switch (view) {
    case IDC_RADIO_HISTOGRAM: return m_radioHistogram;
    case IDC_RADIO_SONGLIST: return m_radioPlayedTitles;
    // Any id other than the two above, even an unknown one, gives the usage button.
    default: return m_radioUsage;
  }
}

BOOL CCRMDataPreviewDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // Raised before the usage text is loaded, so the count already includes this opening when the
  // text is made.
  ++g_crmONLINE_Feedback_View;
  // Both loads run on this thread and block the dialog, hence the wait cursor until they are done.
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  LoadUsageText();
  LoadPlayedTitles();
  SetCursor(previous);
  if (m_radioUsage.GetSafeHwnd() != nullptr) m_radioUsage.SetCheck(1, true);
  else ::SendMessageW(::GetDlgItem(m_hWnd, IDC_RADIO_CRM), BM_SETCHECK, BST_CHECKED, 0);
  // Setting a check with BM_SETCHECK sends no BN_CLICKED, so the first text has to be shown by a
  // direct call.
  OnRadioUsage();
  return TRUE;
}

void CCRMDataPreviewDlg::Show(CCRMDataPreviewModel::EView view) {
  const wchar_t* text = static_cast<const wchar_t*>(m_model.GetText(view));
  // Without a skinned edit window the text goes to the template's plain control. A null text
  // clears the field, so the previous view's text does not remain.
  if (m_editData.GetSafeHwnd() != nullptr) m_editData.SetText(text != nullptr ? text : L"");
  else ::SetDlgItemTextW(m_hWnd, IDC_EDIT_DATA, text != nullptr ? text : L"");
}

void CCRMDataPreviewDlg::OnRadioUsage() { Show(CCRMDataPreviewModel::eUsage); }
void CCRMDataPreviewDlg::OnRadioHistogram() { Show(CCRMDataPreviewModel::eSoundProperties); }
void CCRMDataPreviewDlg::OnRadioPlayedTitles() { Show(CCRMDataPreviewModel::ePlayedTitles); }

BOOL CCRMDataPreviewDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_RADIO_CRM: OnRadioUsage(); return TRUE;
      case IDC_RADIO_HISTOGRAM: OnRadioHistogram(); return TRUE;
      case IDC_RADIO_SONGLIST: OnRadioPlayedTitles(); return TRUE;
      // Other buttons, OK among them, go on to the base class.
      default: break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
