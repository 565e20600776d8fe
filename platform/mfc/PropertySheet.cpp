// CPropertySheet and CPropertyPage.

#include "platform/mfc/PropertySheet.h"

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/detail/DialogInit.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/ModalOwner.h"
#include "platform/win32/resources/Resources.h"

// Wraps the Win32 property sheet: each page object carries a PROPSHEETPAGE and the sheet a
// PROPSHEETHEADER, which Create and DoModal pass to PropertySheetW. While that call runs, a
// thread-local pointer tells the sheet callback which object to bind to the new window, and the
// page callback prepares each page object for its dialog. Afterwards the sheet's notifications
// reach the page virtuals through CPropertyPage::OnNotify. The selected page is kept in the header
// until the window exists, then read and set by messages.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// The sheet whose window PropertySheetW is making on this thread.
thread_local CPropertySheet* t_sheetInit = nullptr;

// Called by the sheet just before it makes a page's window: the page
// object is then attached by the framework's dialog procedure.
UINT PageCallback(HWND, UINT msg, PROPSHEETPAGEW* ppsp) {
  if (msg == PSPCB_CREATE && ppsp != nullptr) {
    // lParam is the page's own address, stored by Construct, so the page object must stay in place
    // as long as the sheet uses it.
    auto* page = reinterpret_cast<CPropertyPage*>(ppsp->lParam);
    if (page->m_lpDialogInit == nullptr && !(ppsp->dwFlags & PSP_DLGINDIRECT))
      page->m_lpDialogInit =
          const_cast<void*>(sonvera::mfc::detail::FindFrameworkResource(ppsp->pszTemplate, RT_DLGINIT, nullptr, nullptr));
    sonvera::mfc::detail::SetDialogInit(page);
  }
  // For PSPCB_CREATE a zero result would stop the page from being created.
  return 1;
}

}  // namespace

// Binds the sheet object to its window while PropertySheetW is still running. The pointer is taken
// once and cleared, and the subclassing comes before OnInitDialog so that m_hWnd is already usable
// there.
int AfxPropSheetCallback(HWND hwnd, UINT msg, LPARAM) {
  if (msg == PSCB_INITIALIZED && t_sheetInit != nullptr && t_sheetInit->m_hWnd == nullptr) {
    CPropertySheet* sheet = t_sheetInit;
    t_sheetInit = nullptr;
    sheet->SubclassWindow(hwnd);
    sheet->OnInitDialog();
  }
  return 0;
}

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage() { Construct(static_cast<LPCTSTR>(nullptr), 0); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption, DWORD) { Construct(nIDTemplate, nIDCaption); }

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption, DWORD) {
  Construct(lpszTemplateName, nIDCaption);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
  Construct(MAKEINTRESOURCEW(nIDTemplate), nIDCaption);
  // The numeric template id doubles as the help id; a template given by name leaves m_nIDHelp
  // alone.
  m_nIDHelp = nIDTemplate;
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
  m_psp = PROPSHEETPAGE{};
  m_psp.dwSize = sizeof(m_psp);
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.hInstance = AfxGetResourceHandle();
  // m_psp holds just a pointer, so a name is copied into the page to outlive the caller's buffer.
  // An id such as 101 is a small integer in pointer form with no text behind it, and is stored as
  // it is.
  if (lpszTemplateName != nullptr && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplate = lpszTemplateName;
    m_psp.pszTemplate = m_strTemplate.GetString();
  } else {
    m_psp.pszTemplate = lpszTemplateName;
  }
  m_lpszTemplateName = m_psp.pszTemplate;
  m_psp.pfnDlgProc = AfxDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = PageCallback;
  // Without a caption id, or when the string does not load, PSP_USETITLE stays off and the tab
  // shows the dialog template's caption.
  if (nIDCaption != 0 && m_strCaption.LoadString(nIDCaption)) {
    m_psp.pszTitle = m_strCaption.GetString();
    m_psp.dwFlags |= PSP_USETITLE;
  }
  m_bFirstSetActive = TRUE;
}

CPropertySheet* CPropertyPage::GetParentSheet() {
  return static_cast<CPropertySheet*>(CWnd::FromHandle(::GetParent(m_hWnd)));
}

void CPropertyPage::SetModified(BOOL bChanged) {
  HWND sheet = ::GetParent(m_hWnd);
  if (sheet == nullptr) return;
  ::SendMessageW(sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
  if (HWND sheet = ::GetParent(m_hWnd)) ::SendMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0);
}

// The sheet passes the message to its pages in turn until one returns nonzero; 0 means that none
// answered or that there is no parent.
LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  HWND sheet = ::GetParent(m_hWnd);
  return sheet ? ::SendMessageW(sheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

// On later visits the members are copied to the controls again, so values changed in the meantime
// show up.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;  // OnInitDialog has just filled the controls
  else
    UpdateData(FALSE);
  return TRUE;
}

// Moves the controls into the members; a failed validation returns FALSE, which OnNotify turns
// into "stay on this page".
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// No data transfer is needed here: the sheet sends PSN_KILLACTIVE to the active page before
// PSN_APPLY.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) {
  // The sheet runs the keyboard interface over all of its pages.
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // The sheet's notifications come from the sheet, not from a control.
  if (hdr->hwndFrom != ::GetParent(m_hWnd)) return CDialog::OnNotify(wParam, lParam, pResult);
  // The virtuals return TRUE to agree, but the sheet expects 0 for consent, so the answers are
  // inverted: OnKillActive giving FALSE sets *pResult to TRUE and the page stays active. The TRUE
  // returned from here says merely that *pResult holds the answer.
  switch (hdr->code) {
    case PSN_SETACTIVE:
      *pResult = OnSetActive() ? 0 : -1;
      return TRUE;
    case PSN_KILLACTIVE:
      *pResult = OnKillActive() ? FALSE : TRUE;
      return TRUE;
    case PSN_APPLY:
      *pResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      return TRUE;
    case PSN_RESET:
      OnReset();
      *pResult = 0;
      return TRUE;
    case PSN_QUERYCANCEL:
      *pResult = OnQueryCancel() ? FALSE : TRUE;
      return TRUE;
    default:
      return CDialog::OnNotify(wParam, lParam, pResult);
  }
}

// ---- CPropertySheet ----

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
  // Cancel is the answer unless a button or EndDialog sets another.
  m_nModalResult = IDCANCEL;
  m_psh = PROPSHEETHEADER{};
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags = PSH_USECALLBACK;
  m_psh.hInstance = AfxGetResourceHandle();
  m_psh.nStartPage = iSelectPage;
  m_psh.pfnCallback = AfxPropSheetCallback;
  m_pParentWnd = pParentWnd;
}

CPropertySheet::CPropertySheet() { CommonConstruct(nullptr, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(pszCaption, pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption.LoadString(nIDCaption);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption = pszCaption;
}

CPropertySheet::~CPropertySheet() {
  // Only the object permanently attached to the window destroys it.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CPropertySheet::BuildPropPageArray() {
  // Handles given to PropertySheetW belong to the sheet from then on.
  m_handles.clear();
  // New handles are made for each showing, since the sheet destroys the ones it was given.
  for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
    auto* page = static_cast<CPropertyPage*>(m_pages[i]);
    m_handles.push_back(CreatePropertySheetPageW(&page->m_psp));
  }
  // With this flag set, the header's page pointer would be read as PROPSHEETPAGE structures
  // instead of handles.
  m_psh.dwFlags &= ~PSH_PROPSHEETPAGE;
  m_psh.nPages = static_cast<UINT>(m_handles.size());
  // Points into m_handles, which must not change until PropertySheetW has returned; the callers
  // clear it after that.
  m_psh.phpage = m_handles.data();
  m_psh.pszCaption = m_strCaption.GetString();
  m_psh.pfnCallback = AfxPropSheetCallback;
  m_psh.dwFlags |= PSH_USECALLBACK;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  BuildPropPageArray();
  m_psh.dwFlags |= PSH_MODELESS;
  m_psh.hwndParent = m_pParentWnd->GetSafeHwnd();
  m_bModeless = TRUE;
  // Saved and restored because a sheet can be created while another one on this thread is still
  // being set up. Restoring also keeps a failed call from leaving a pointer to this object behind.
  CPropertySheet* outer = t_sheetInit;
  t_sheetInit = this;
  INT_PTR r = PropertySheetW(&m_psh);
  t_sheetInit = outer;
  m_handles.clear();
  // A modeless sheet returns its window handle, so -1 and 0 are both failures; a null m_hWnd means
  // the callback did not bind the window.
  if (r == -1 || r == 0 || m_hWnd == nullptr) return FALSE;
  // -1 keeps the style the sheet chose itself. Any other value replaces all style bits, with
  // WS_VISIBLE added.
  if (dwStyle != static_cast<DWORD>(-1)) ModifyStyle(0xFFFFFFFFu, dwStyle | WS_VISIBLE);
  if (dwExStyle != 0) ModifyStyleEx(0, dwExStyle);
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  HWND owner = m_pParentWnd->GetSafeHwnd();
  if (owner == nullptr) owner = AfxGetMainWnd()->GetSafeHwnd();
  // A child window cannot own the sheet, so its top-level window is used.
  if (owner != nullptr) owner = GetAncestor(owner, GA_ROOT);
  // The run disables the owner, or while a modal box runs over it the box
  // that takes the input (as for dialogs).
  HWND disabled = sonvera::win32::dialogs::ModalDisableTarget(owner);
  BuildPropPageArray();
  // The sheet is made modeless even here, and RunModalLoop supplies the modality, so that messages
  // pass through the framework's own loop. m_bModeless stays FALSE so that EndDialog leaves the
  // destruction to this method.
  m_psh.dwFlags |= PSH_MODELESS;
  m_psh.hwndParent = owner;
  m_bModeless = FALSE;
  if (disabled != nullptr) ::EnableWindow(disabled, FALSE);
  m_nModalResult = IDCANCEL;
  CPropertySheet* outer = t_sheetInit;
  t_sheetInit = this;
  INT_PTR r = PropertySheetW(&m_psh);
  t_sheetInit = outer;
  m_handles.clear();
  m_psh.dwFlags &= ~PSH_MODELESS;
  if (r == -1 || r == 0 || m_hWnd == nullptr) {
    if (disabled) ::EnableWindow(disabled, TRUE);
    return -1;
  }
  RunModalLoop(0);
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  // Enabled before the sheet is destroyed: a disabled window cannot be activated, and Windows
  // would pick some other window instead.
  if (disabled) ::EnableWindow(disabled, TRUE);
  if (::GetActiveWindow() == m_hWnd) {
    if (disabled != nullptr) ::SetActiveWindow(disabled);
    else if (owner != nullptr) ::SetActiveWindow(owner);
  }
  if (m_hWnd != nullptr) DestroyWindow();
  return m_nModalResult;
}

BOOL CPropertySheet::ContinueModal() {
  // OK and Abbrechen end the sheet: it then has no current page.
  return m_bContinueModal && m_hWnd != nullptr && ::SendMessageW(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
}

void CPropertySheet::EndDialog(int nEndID) {
  // For a modal sheet this just ends the loop, and DoModal then hides and destroys the window.
  EndModalLoop(nEndID);
  if (m_bModeless) DestroyWindow();
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  // The button that closed the sheet is DoModal's answer.
  UINT id = LOWORD(wParam);
  // lParam is the button's handle; a menu or accelerator command has 0 there and is not recorded.
  if (lParam != 0 && HIWORD(wParam) == BN_CLICKED && (id == IDOK || id == IDCANCEL)) m_nModalResult = static_cast<int>(id);
  return FALSE;  // the sheet itself handles its buttons
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  if (m_hWnd == nullptr) return FALSE;
  // Lets the sheet handle Tab, Enter, Esc and the mnemonics.
  return static_cast<BOOL>(::SendMessageW(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg)));
}

// Before the window exists the page is just listed, and BuildPropPageArray makes its handle later.
// A running sheet gets it at once; if it refuses, the handle still belongs to the caller and is
// destroyed, and the entry just added is taken out again.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  m_pages.Add(pPage);
  if (m_hWnd != nullptr) {
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&pPage->m_psp);
    if (!::SendMessageW(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(h))) {
      DestroyPropertySheetPage(h);
      m_pages.RemoveAt(m_pages.GetSize() - 1);
    }
  }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  int index = GetPageIndex(pPage);
  if (index >= 0) RemovePage(index);
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  // Removed from the window and from m_pages under the same index, so the two stay in step. The
  // page object is not deleted.
  if (m_hWnd != nullptr) ::SendMessageW(m_hWnd, PSM_REMOVEPAGE, static_cast<WPARAM>(nPage), 0);
  m_pages.RemoveAt(nPage);
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  if (nPage < 0 || nPage >= GetPageCount()) return nullptr;
  return static_cast<CPropertyPage*>(m_pages[nPage]);
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) {
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPage(i) == pPage) return i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  if (m_hWnd == nullptr) return GetPage(static_cast<int>(m_psh.nStartPage));
  auto current = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  // Null when the sheet has no current page, as after OK or Cancel, or when the window is not
  // attached to a CPropertyPage.
  return DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(current));
}

int CPropertySheet::GetActiveIndex() const {
  if (m_hWnd == nullptr) return static_cast<int>(m_psh.nStartPage);
  auto current = ::SendMessageW(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
  return static_cast<int>(::SendMessageW(m_hWnd, PSM_HWNDTOINDEX, static_cast<WPARAM>(current), 0));
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (m_hWnd == nullptr) {
    // Without a window the index is stored for the next showing and not compared with the page
    // count.
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  return static_cast<BOOL>(::SendMessageW(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) {
  int index = GetPageIndex(pPage);
  // The test keeps a page that is not found (-1) from being stored as start page 4294967295.
  return index >= 0 && SetActivePage(index);
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText;
  if (nStyle & PSH_PROPTITLE)
    m_psh.dwFlags |= PSH_PROPTITLE;
  else
    m_psh.dwFlags &= ~PSH_PROPTITLE;
  // The header flag serves a later creation; an existing window needs the message.
  if (m_hWnd != nullptr) ::SendMessageW(m_hWnd, PSM_SETTITLEW, nStyle, reinterpret_cast<LPARAM>(lpszText));
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  if (m_hWnd == nullptr) return nullptr;
  auto tab = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, PSM_GETTABCONTROL, 0, 0));
  // As the framework does: the tab's CWnd (temporary unless attached) seen as the control class.
  return static_cast<CTabCtrl*>(CWnd::FromHandle(tab));
}

// nButton is a PSBTN_ value, not a control id such as IDOK. TRUE says that the message was sent,
// not that the sheet accepted the press.
BOOL CPropertySheet::PressButton(int nButton) {
  if (m_hWnd == nullptr) return FALSE;
  ::SendMessageW(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0);
  return TRUE;
}
