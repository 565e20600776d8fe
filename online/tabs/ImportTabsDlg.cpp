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
  // The page is the frame's own child over the sheet's area, so that the
  // frame's keyboard (no player keys while a modal frame is open) is the
  // page's too; under a plain control it would take the main window's.
  if (!m_page->Create(CDBScanDlg::IDD, this)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (CWnd* tab = GetDlgItem(IDC_RD_TAB3)) tab->SetWindowText(kFolderTabText);
  ArrangeTabs(false, false, true);
  const RECT area = SheetArea();
  // The sheet only marks the area: shown, it would paint over the page.
  if (CWnd* sheet = GetDlgItem(IDC_CTRL_SHEET)) sheet->ShowWindow(SW_HIDE);
  ::SetWindowPos(m_page->GetSafeHwnd(), HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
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
