#include "online/tabs/ImportTabsDlg.h"

#include "maintenance/DBScanDlg.h"
#include "skin/controls/UniButton.h"

namespace {
constexpr wchar_t kFolderTabText[] = L"Ordner";  // 59881
constexpr wchar_t kTitle[] = L"Import";          // 59882
}  // namespace

CImportTabsDlg::CImportTabsDlg(int requestedTab, CWnd* parent)
    : CZomraTabsBase(parent), m_nRequestedTab(requestedTab), m_nRadio(requestedTab - 1) {
  SetHelpTopicName(L"Import_Tabs");
}

CImportTabsDlg::~CImportTabsDlg() = default;

std::unique_ptr<CDBScanDlg> CImportTabsDlg::CreateFolderPage() { return std::make_unique<CDBScanDlg>(FALSE, nullptr); }

BOOL CImportTabsDlg::OnInitDialog() {
  CZomraTabsBase::OnInitDialog();
  // Escape and Enter reach the frame, not the skinned close button.
  if (COV_UniButton* close = GetUniButton(IDCANCEL); close != nullptr && close->GetSafeHwnd() != nullptr)
    close->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (!m_page) m_page = CreateFolderPage();
  CWnd* sheet = GetDlgItem(IDC_CTRL_SHEET);
  if (sheet == nullptr || !m_page->Create(CDBScanDlg::IDD, sheet)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // The sheet holds a page of controls: the keyboard walks into it and it
  // does not paint over them.
  sheet->ModifyStyle(0, WS_CLIPCHILDREN);
  sheet->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  if (CWnd* tab = GetDlgItem(IDC_RD_TAB3)) tab->SetWindowText(kFolderTabText);
  ArrangeTabs(false, false, true);
  RECT area{};
  sheet->GetClientRect(&area);
  ::SetWindowPos(m_page->GetSafeHwnd(), nullptr, 0, 0, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowText(kTitle);
  CheckRadio(m_nRadio);
  if (m_nRequestedTab != 0) {
    ShowPage();
    if (m_nCurrentPage == kFolderPage) return FALSE;  // the focus is in the page
  }
  return TRUE;
}

void CImportTabsDlg::OnTabChange() {
  m_nRadio = ReadRadio();
  ShowPage();
}

void CImportTabsDlg::ShowPage() {
  const int wanted = m_nRadio + 1;
  if (wanted == m_nCurrentPage) return;
  if (wanted == kFolderPage && m_page && m_page->GetSafeHwnd() != nullptr) {
    m_page->Activate(m_strProgramText, m_strPath, m_hWnd, kPageMessage);
    m_page->ShowWindow(SW_SHOW);
    // The typing goes to the folder field.
    if (HWND folder = ::GetDlgItem(m_page->GetSafeHwnd(), CDBScanDlg::IDC_EDIT1)) {
      ::SetFocus(folder);
      ::SendMessageW(folder, EM_SETSEL, 0, -1);
    } else {
      m_page->SetFocus();
    }
  }
  m_nCurrentPage = wanted;
}

void CImportTabsDlg::OnOK() {
  if (m_nCurrentPage == kFolderPage && m_page && m_page->GetSafeHwnd() != nullptr) m_page->OnOK();
}
