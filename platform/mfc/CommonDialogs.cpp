// CCommonDialog, CFileDialog, CColorDialog, CFontDialog.

#include "platform/mfc/CommonDialogs.h"

#include <cwchar>

#include "platform/mfc/Collections.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/WinThread.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

// ---- CCommonDialog ----

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog(static_cast<LPCTSTR>(nullptr), pParentWnd) {}

// The common dialog ends itself; its buttons are not the framework's.
void CCommonDialog::OnOK() {}
void CCommonDialog::OnCancel() {}

HWND CCommonDialog::OwnerWindow() const {
  HWND owner = m_pParentWnd->GetSafeHwnd();
  if (owner == nullptr) owner = AfxGetMainWnd()->GetSafeHwnd();
  return owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
}

// ---- CFileDialog ----

namespace {
// The file dialog whose hook child is being made on this thread.
thread_local CFileDialog* t_fileDialogInit = nullptr;

CString NamePart(const CString& path) {
  int slash = -1;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == L'\\' || path[i] == L'/') slash = i;
  return path.Mid(slash + 1);
}

CString FolderPart(const CString& path) {
  int slash = -1;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == L'\\' || path[i] == L'/') slash = i;
  if (slash < 0) return CString();
  // "C:\" keeps its backslash; "C:\dir\x" gives "C:\dir".
  if (slash == 2 && path.GetLength() > 1 && path[1] == L':') return path.Left(3);
  return path.Left(slash);
}
}  // namespace

UINT_PTR AfxFileDialogHook(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (wnd == nullptr && t_fileDialogInit != nullptr && t_fileDialogInit->m_hWnd == nullptr) {
    // The hook's child dialog: the object lives on it while the dialog is open.
    CFileDialog* dialog = t_fileDialogInit;
    t_fileDialogInit = nullptr;
    dialog->SubclassWindow(hWnd);
    wnd = dialog;
  }
  auto* dialog = DYNAMIC_DOWNCAST(CFileDialog, wnd);
  if (dialog == nullptr) return 0;
  if (message == WM_INITDIALOG) return dialog->OnInitDialog();
  if (message != WM_NOTIFY) return 0;
  auto* notify = reinterpret_cast<OFNOTIFYW*>(lParam);
  LONG_PTR result = 0;
  switch (notify->hdr.code) {
    case CDN_INITDONE: dialog->OnInitDone(); break;
    case CDN_SELCHANGE: dialog->OnFileNameChange(); break;
    case CDN_FOLDERCHANGE: dialog->OnFolderChange(); break;
    case CDN_TYPECHANGE: dialog->OnTypeChange(); break;
    case CDN_FILEOK: result = dialog->OnFileNameOK() ? 1 : 0; break;
    default: return 0;
  }
  SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
  return 1;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize, BOOL)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  m_ofn.lStructSize = dwSize != 0 && dwSize <= sizeof(m_ofn) ? dwSize : sizeof(m_ofn);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = MAX_PATH;
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
  m_ofn.lpfnHook = &AfxFileDialogHook;
  m_ofn.hInstance = AfxGetResourceHandle();
  if (lpszDefExt != nullptr) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt.GetString();
  }
  if (lpszFileName != nullptr) {
    std::wcsncpy(m_szFileName, lpszFileName, MAX_PATH - 1);
    m_szFileName[MAX_PATH - 1] = 0;
  }
  if (lpszFilter != nullptr) {
    // "a|b|c|d||" becomes "a\0b\0c\0d\0\0".
    m_strFilter = lpszFilter;
    int length = m_strFilter.GetLength();
    LPWSTR buffer = m_strFilter.GetBuffer(length + 2);
    for (int i = 0; i < length; ++i)
      if (buffer[i] == L'|') buffer[i] = L'\0';
    buffer[length] = L'\0';
    buffer[length + 1] = L'\0';
    m_strFilter.ReleaseBuffer(length + 1);
    m_ofn.lpstrFilter = m_strFilter.GetString();
  }
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = OwnerWindow();
  CFileDialog* outer = t_fileDialogInit;
  t_fileDialogInit = (m_ofn.Flags & OFN_ENABLEHOOK) && m_ofn.lpfnHook == &AfxFileDialogHook ? this : nullptr;
  BOOL ok = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  t_fileDialogInit = outer;
  if (m_hWnd != nullptr) Detach();  // the hook child went with the dialog
  return ok ? IDOK : IDCANCEL;
}

BOOL CFileDialog::OnInitDialog() { return TRUE; }
BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

CString CFileDialog::GetPathName() const {
  if (m_hWnd != nullptr) {
    // While open: the file dialog's own answer.
    wchar_t buffer[MAX_PATH * 4];
    LRESULT n = ::SendMessageW(::GetParent(m_hWnd), CDM_GETFILEPATH, MAX_PATH * 4, reinterpret_cast<LPARAM>(buffer));
    if (n > 0) return CString(buffer);
  }
  return m_ofn.lpstrFile != nullptr ? CString(m_ofn.lpstrFile) : CString();
}

CString CFileDialog::GetFileName() const { return NamePart(GetPathName()); }

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  if (m_hWnd != nullptr) {
    wchar_t buffer[MAX_PATH * 4];
    LRESULT n =
        ::SendMessageW(::GetParent(m_hWnd), CDM_GETFOLDERPATH, MAX_PATH * 4, reinterpret_cast<LPARAM>(buffer));
    if (n > 0) return CString(buffer);
  }
  if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == 0) return CString();
  const wchar_t* first = m_ofn.lpstrFile;
  // Several files: the first string is the folder itself.
  if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && first[std::wcslen(first) + 1] != 0) return CString(first);
  return FolderPart(CString(first));
}

POSITION CFileDialog::GetStartPosition() const {
  if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == 0) return nullptr;
  return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  auto* p = reinterpret_cast<const wchar_t*>(pos);
  if (p == nullptr) return CString();
  const wchar_t* buffer = m_ofn.lpstrFile;
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) {
    pos = nullptr;
    return CString(buffer);
  }
  size_t folderLength = std::wcslen(buffer);
  if (p == buffer) {
    const wchar_t* next = buffer + folderLength + 1;
    if (*next == 0) {  // one file: the whole path
      pos = nullptr;
      return CString(buffer);
    }
    p = next;
  }
  CString path(buffer);
  if (path.GetLength() > 0 && path[path.GetLength() - 1] != L'\\') path += L'\\';
  path += p;
  const wchar_t* next = p + std::wcslen(p) + 1;
  pos = *next == 0 ? nullptr : reinterpret_cast<POSITION>(const_cast<wchar_t*>(next));
  return path;
}

// ---- CColorDialog ----

COLORREF* CColorDialog::GetSavedCustomColors() {
  static COLORREF colors[16] = {
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
  return colors;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  m_cc.lStructSize = sizeof(m_cc);
  m_cc.lpCustColors = GetSavedCustomColors();
  m_cc.Flags = dwFlags;
  m_cc.rgbResult = clrInit;
  if (clrInit != 0) m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = OwnerWindow();
  return ChooseColorW(&m_cc) ? IDOK : IDCANCEL;
}

// ---- CFontDialog ----

CFontDialog::CFontDialog(LPLOGFONTW lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
  m_cf.lStructSize = sizeof(m_cf);
  m_cf.lpLogFont = &m_lf;
  m_cf.lpszStyle = m_szStyleName;
  m_cf.Flags = dwFlags;
  if (lplfInitial != nullptr) {
    m_lf = *lplfInitial;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  if (pdcPrinter != nullptr) {
    m_cf.hDC = pdcPrinter->GetSafeHdc();
    m_cf.Flags |= CF_PRINTERFONTS;
  }
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = OwnerWindow();
  return ChooseFontW(&m_cf) ? IDOK : IDCANCEL;
}
