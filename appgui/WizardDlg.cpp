#include "appgui/WizardDlg.h"

#include <iterator>
#include <mutex>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {IDS_WIZARD_FINISH, L"Beenden"},
    {IDS_WIZARD_OK, L"OK"},
    {IDS_WIZARD_CANCEL, L"Abbrechen"},
};

CString LoadText(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  return text;
}

}  // namespace

// ---- page ---------------------------------------------------------------------------------

CWizardPageDlgBase::CWizardPageDlgBase(UINT templateId, CWizardDlgBase* wizard)
    : COVJorvoDialog(templateId, wizard), m_nTemplateId(templateId), m_pParentWizard(wizard) {}

void CWizardPageDlgBase::Activate(CWizardDlgBase* wizard, const RECT& rect) {
  if (GetSafeHwnd() == nullptr) {
    CWnd* parent = wizard != nullptr ? static_cast<CWnd*>(wizard) : m_pParentWizard;
    if (!Create(m_nTemplateId, parent)) return;
  }
  MoveWindow(&rect, TRUE);
  ShowWindow(SW_SHOW);
}

void CWizardPageDlgBase::Deactivate(CWizardDlgBase*) {
  if (GetSafeHwnd() == nullptr) return;
  UpdateData(TRUE);
  ShowWindow(SW_HIDE);
}

void CWizardPageDlgBase::OnOK() {
  if (auto* wizard = dynamic_cast<CWizardDlgBase*>(GetParent())) wizard->OnOK();
}

void CWizardPageDlgBase::OnCancel() {
  if (auto* wizard = dynamic_cast<CWizardDlgBase*>(GetParent())) wizard->OnCancel();
}

// ---- frame --------------------------------------------------------------------------------

CWizardDlgBase::CWizardDlgBase(UINT templateId, CWnd* parent)
    : COVJorvoDialog(templateId, parent), m_nTemplateId(templateId) {
  RegisterResources();
}

CWizardDlgBase::~CWizardDlgBase() {
  for (CWizardPageBase* page : m_pages) page->ClearWizard(this);
}

void CWizardDlgBase::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    // The frame only: the layout creates the buttons and the page area.
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 200;
    d.title = L"";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_WIZARD_DLG_BASE), 0,
                                     res::BuildDialogTemplate(d));
  });
}

void CWizardDlgBase::MapLayoutControls() {
  RegisterControl(L"IDC_BACK", IDC_WIZARD_BACK, nullptr, this);
  RegisterControl(L"IDC_NEXT", IDC_WIZARD_NEXT, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_PAGE_AREA", IDC_WIZARD_PAGE_AREA, nullptr, this);
}

void CWizardDlgBase::AddPage(CWizardPageBase* page) {
  if (page == nullptr) return;
  m_pages.push_back(page);
  page->SetWizard(this);
}

BOOL CWizardDlgBase::GoToPage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  CWizardPageBase* page = m_pages[static_cast<size_t>(index)];
  if (page == nullptr) return FALSE;
  if (page == m_pCurrentPage) return TRUE;
  HWND area = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), IDC_WIZARD_PAGE_AREA) : nullptr;
  if (area == nullptr) return FALSE;
  if (m_pCurrentPage != nullptr) m_pCurrentPage->Deactivate(this);
  RECT rect{};
  ::GetWindowRect(area, &rect);
  ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&rect), 2);
  page->Activate(this, rect);
  m_pCurrentPage = page;
  m_nCurrentIndex = index;
  UpdateButtons();
  return TRUE;
}

BOOL CWizardDlgBase::CanGoBack() {
  if (m_nCurrentIndex == 0) return FALSE;
  return m_pCurrentPage != nullptr ? m_pCurrentPage->CanGoBack() : TRUE;
}

BOOL CWizardDlgBase::CanGoNext() {
  if (m_nCurrentIndex == GetPageCount() - 1) return FALSE;
  return m_pCurrentPage != nullptr ? m_pCurrentPage->CanGoNext() : TRUE;
}

BOOL CWizardDlgBase::CanFinish() { return m_pCurrentPage != nullptr ? m_pCurrentPage->CanFinish() : TRUE; }

BOOL CWizardDlgBase::CanCancel() { return m_pCurrentPage != nullptr ? m_pCurrentPage->CanCancel() : TRUE; }

void CWizardDlgBase::LabelButton(UINT id, UINT textId, UINT textIdLast, bool last) {
  HWND button = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id));
  if (button == nullptr) return;
  if (textId != 0 && textIdLast != 0) {
    const CString text = LoadText(last ? textIdLast : textId);
    ::SetWindowTextW(button, text);
    ::InvalidateRect(button, nullptr, TRUE);
  } else {
    ::ShowWindow(button, SW_HIDE);
  }
}

void CWizardDlgBase::UpdateButtons() {
  if (GetSafeHwnd() == nullptr) return;
  const bool last = GetPageCount() == m_nCurrentIndex + 1;
  const struct {
    UINT id;
    BOOL enable;
  } buttons[] = {{IDOK, CanFinish()}, {IDCANCEL, CanCancel()}, {IDC_WIZARD_BACK, CanGoBack()},
                 {IDC_WIZARD_NEXT, CanGoNext()}};
  for (const auto& b : buttons)
    if (HWND button = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(b.id))) ::EnableWindow(button, b.enable);
  LabelButton(IDOK, m_nOkTextId, m_nOkTextIdLast, last);
  LabelButton(IDCANCEL, m_nCancelTextId, m_nCancelTextIdLast, last);
}

BOOL CWizardDlgBase::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  if (!GoToPage(m_nStartPage)) {
    m_nStartPage = 0;
    GoToPage(0);
  }
  SetWindowText(m_strTitle);
  return TRUE;
}

BOOL CWizardDlgBase::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_WIZARD_BACK) {
      GoToPage(m_nCurrentIndex - 1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_WIZARD_NEXT) {
      GoToPage(m_nCurrentIndex + 1);
      return TRUE;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
