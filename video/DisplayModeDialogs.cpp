/*
 * Offers the caller's entries in a list box and hands back the line the user chose. The dialog
 * templates are built in memory and registered when a dialog is first constructed. The caller
 * fills m_entries before opening the dialog, OnInitDialog copies them into the list, and the
 * saving data exchange turns the list's selection into m_selection, shifted by the offset the
 * derived class passed.
 */
#include "video/DisplayModeDialogs.h"

#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// Both ids get the same layout; call_once keeps later dialogs from registering them again.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (UINT id : {CDeviceDialog::IDD, CDisplayModeDialog::IDD}) {
      res::Dialog d;
      d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      d.cx = 186;
      d.cy = 130;
      d.title = L"Display-Modus w\u00e4hlen";
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      d.items = {
          res::ChildControl(CDisplayChoiceDialog::kListLabel, L"Static", L"Vorhandene Display-Modi:",
                            SS_LEFT | WS_VISIBLE, 7, 7, 172, 9),
          res::ChildControl(CDisplayChoiceDialog::kList, L"ListBox", L"",
                            LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 18, 172, 84),
          res::ChildControl(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 68, 109, 54, 14),
          res::ChildControl(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 125, 109, 54,
                            14),
      };
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
    }
  });
}

}  // namespace

CDisplayChoiceDialog::CDisplayChoiceDialog(UINT templateId, CWnd* parent, const wchar_t* helpTopic,
                                           int selectionOffset)
    : CJorvoDlg(templateId, parent), m_offset(selectionOffset) {
  RegisterTemplates();
  SetHelpTopicName(helpTopic);
}

void CDisplayChoiceDialog::MapLayoutControls() {
  RegisterControl(L"IDC_STC_MODES", static_cast<int>(kListLabel), nullptr, this);
  RegisterControl(L"IDC_LIST_MODES", static_cast<int>(kList), nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
}

BOOL CDisplayChoiceDialog::OnInitDialog() {
  const BOOL result = CJorvoDlg::OnInitDialog();
  if (HWND list = ::GetDlgItem(m_hWnd, static_cast<int>(kList))) {
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Line n of the list stands for m_entries[n] only because the list box is unsorted, so
    // LBS_SORT must stay out of the template.
    for (const std::wstring& entry : m_entries)
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    ::SendMessageW(list, LB_SETCURSEL, m_entries.empty() ? WPARAM(-1) : 0, 0);
  }
  return result;
}

void CDisplayChoiceDialog::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  if (pDX->m_bSaveAndValidate) {
    const LRESULT chosen = ::SendDlgItemMessageW(m_hWnd, static_cast<int>(kList), LB_GETCURSEL, 0, 0);
    // With the third line chosen the list reports 2, which offset 0 stores as 2 and offset 1 as 3.
    // No selection stores -1 without the offset, so it stays out of range for both dialogs.
    m_selection = chosen == LB_ERR ? -1 : int(chosen) + m_offset;
  }
}
