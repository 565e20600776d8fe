#include "online/albums/GeneralGetNameDlg.h"

#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = CGeneralGetNameDlg;
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 230;
    d.cy = 96;
    d.title = L"Eingabe";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(D::IDC_STC_TXT1, L"Static", L"", label, 10, 20, 210, 18),
        Item(D::IDC_STC_TXT2, L"Static", L"", label, 10, 40, 210, 9),
        Item(D::IDC_EDT_PRESET, L"Edit", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER | WS_VISIBLE, 10, 52, 210, 12),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 112, 74, 52, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 168, 74, 52, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

CString Load(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  return text;
}

}  // namespace

CGeneralGetNameDlg::CGeneralGetNameDlg(UINT titleId, UINT text1Id, UINT text2Id, const wchar_t* name, CWnd* parent)
    : COVJorvoDialog(IDD, parent) {
  RegisterResources();
  m_strTitle = Load(titleId);
  m_strText1 = Load(text1Id);
  m_strText2 = Load(text2Id);
  m_strName = name != nullptr ? name : L"";
}

void CGeneralGetNameDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_STC_TXT1", IDC_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_EDT_PRESET", IDC_EDT_PRESET, nullptr, this);
}

void CGeneralGetNameDlg::DoDataExchange(CDataExchange* pDX) {
  COVJorvoDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_EDT_PRESET, m_strName);
}

BOOL CGeneralGetNameDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // A leading line break of the prompt texts only moves them down a line.
  CString first = m_strText1;
  if (first.GetLength() > 0 && first[0] == L'\n') first = first.Mid(1);
  if (CWnd* text = GetDlgItem(IDC_STC_TXT1)) text->SetWindowText(first);
  if (CWnd* text = GetDlgItem(IDC_STC_TXT2)) text->SetWindowText(m_strText2);
  if (!m_strTitle.IsEmpty()) SetWindowText(m_strTitle);
  return TRUE;
}
