// CDialog and CDialogTemplate.

#include "platform/mfc/Dialog.h"

#include <cstring>
#include <vector>

#include "platform/mfc/Gdi.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/detail/DialogInit.h"
#include "platform/mfc/detail/ThreadState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/ModalOwner.h"
#include "platform/win32/dialogs/detail/DialogInternal.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// The dialog whose window CreateDlgIndirect is making on this thread: the
// framework's dialog procedure attaches it at the window's first message.
thread_local CDialog* t_dialogInit = nullptr;

// A resource of the framework's module (AfxGetResourceHandle) or else the
// program's own, as the framework's lookups go.
const void* FindResourceData(LPCTSTR name, LPCWSTR type, HINSTANCE* found, DWORD* size = nullptr) {
  HINSTANCE candidates[2] = {AfxGetResourceHandle(), nullptr};
  for (HINSTANCE inst : candidates) {
    HRSRC res = FindResourceW(inst, name, type);
    if (res == nullptr) continue;
    HGLOBAL data = LoadResource(inst, res);
    if (data == nullptr) continue;
    if (found) *found = inst;
    if (size) *size = SizeofResource(inst, res);
    return LockResource(data);
  }
  return nullptr;
}

bool IsIdle(MSG* msg) {
  if (CWinThread* thread = AfxGetThread()) return thread->IsIdleMessage(msg);
  // Without a framework thread: the same rule for paints and the caret timer.
  return msg->message != WM_PAINT && msg->message != 0x0118;
}

// One message through the thread's PreTranslateMessage (or, without a
// framework thread, the window tree's) and DispatchMessage; FALSE at WM_QUIT.
BOOL PumpOne() {
  if (CWinThread* thread = AfxGetThread()) return thread->PumpMessage();
  MSG& msg = sonvera::mfc::detail::State().msgCur;
  if (!GetMessageW(&msg, nullptr, 0, 0)) return FALSE;
  if (msg.message != WM_KICKIDLE && !CWnd::WalkPreTranslateTree(nullptr, &msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return TRUE;
}

}  // namespace

INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (wnd == nullptr && t_dialogInit != nullptr && t_dialogInit->m_hWnd == nullptr) {
    // The first message of the window (WM_NCCREATE): from here on the
    // window's messages go through AfxWndProc to the object, and what it
    // leaves goes on to DefDlgProcW.
    CDialog* dialog = t_dialogInit;
    t_dialogInit = nullptr;
    dialog->SubclassWindow(hWnd);
    wnd = dialog;
  }
  if (message == WM_INITDIALOG) {
    CDialog* dialog = DYNAMIC_DOWNCAST(CDialog, wnd);
    return dialog != nullptr ? dialog->OnInitDialog() : TRUE;
  }
  return FALSE;
}

// ---- construction ----

void CDialog::CommonConstruct() {
  m_lpszTemplateName = nullptr;
  m_nIDHelp = 0;
  m_lpDialogTemplate = nullptr;
  m_hDialogTemplate = nullptr;
  m_lpDialogInit = nullptr;
  m_pParentWnd = nullptr;
  m_hWndTop = nullptr;
  m_nModalResult = -1;
}

CDialog::CDialog() { CommonConstruct(); }

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  CommonConstruct();
  m_pParentWnd = pParentWnd;
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  } else if (lpszTemplateName != nullptr) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName.GetString();
  }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) {
  CommonConstruct();
  m_pParentWnd = pParentWnd;
  m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
  m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

// ---- creation ----

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (m_hWnd != nullptr || lpDialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!PreCreateDialog()) return FALSE;
  CDialog* outer = t_dialogInit;
  t_dialogInit = this;
  HWND hWnd = CreateDialogIndirectParamW(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(), AfxDlgProc, 0);
  DWORD error = GetLastError();
  if (t_dialogInit == this) t_dialogInit = nullptr;  // no message reached the object
  t_dialogInit = outer;
  if (hWnd == nullptr) {
    // A window that went away during creation (OnInitDialog destroyed it,
    // a control failed) has already been detached by WM_NCDESTROY.
    SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : error);
    return FALSE;
  }
  return m_hWnd == hWnd;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
    if (m_nIDHelp == 0) m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  } else if (lpszTemplateName != m_lpszTemplateName) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName.GetString();
  }
  HINSTANCE inst = nullptr;
  auto* tmpl = static_cast<LPCDLGTEMPLATE>(FindResourceData(m_lpszTemplateName, RT_DIALOG, &inst));
  if (tmpl == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return FALSE;
  }
  if (m_lpDialogInit == nullptr) {
    HINSTANCE initInst = nullptr;
    m_lpDialogInit = const_cast<void*>(FindResourceData(m_lpszTemplateName, RT_DLGINIT, &initInst));
  }
  if (pParentWnd == nullptr) pParentWnd = m_pParentWnd;
  m_pParentWnd = pParentWnd;
  return CreateDlgIndirect(tmpl, pParentWnd, inst);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  m_lpDialogInit = lpDialogInit;
  if (pParentWnd == nullptr) pParentWnd = m_pParentWnd;
  m_pParentWnd = pParentWnd;
  return CreateDlgIndirect(lpDialogTemplate, pParentWnd, AfxGetResourceHandle());
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  if (hDialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* tmpl = static_cast<LPCDLGTEMPLATE>(GlobalLock(hDialogTemplate));
  BOOL ok = CreateIndirect(tmpl, pParentWnd, nullptr);
  GlobalUnlock(hDialogTemplate);
  return ok;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  if (lpDialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_lpDialogTemplate = lpDialogTemplate;
  m_lpDialogInit = lpDialogInit;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return TRUE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  if (hDialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_hDialogTemplate = hDialogTemplate;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return TRUE;
}

// ---- modal ----

INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATE tmpl = m_lpDialogTemplate;
  HINSTANCE inst = AfxGetResourceHandle();
  bool locked = false;
  if (m_lpszTemplateName != nullptr) {
    tmpl = static_cast<LPCDLGTEMPLATE>(FindResourceData(m_lpszTemplateName, RT_DIALOG, &inst));
    if (tmpl != nullptr && m_lpDialogInit == nullptr)
      m_lpDialogInit = const_cast<void*>(FindResourceData(m_lpszTemplateName, RT_DLGINIT, nullptr));
  } else if (m_hDialogTemplate != nullptr) {
    tmpl = static_cast<LPCDLGTEMPLATE>(GlobalLock(m_hDialogTemplate));
    locked = tmpl != nullptr;
  }
  if (tmpl == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }

  // The owner: the parent's top-level window, else the main window. The run
  // disables the owner, or while a modal box runs over it already the box
  // that takes the input (the dialog this one is opened from).
  HWND owner = m_pParentWnd->GetSafeHwnd();
  if (owner == nullptr) owner = AfxGetMainWnd()->GetSafeHwnd();
  if (owner != nullptr) owner = GetAncestor(owner, GA_ROOT);
  m_hWndTop = sonvera::win32::dialogs::ModalDisableTarget(owner);
  if (m_hWndTop != nullptr) ::EnableWindow(m_hWndTop, FALSE);

  m_nModalResult = -1;
  m_bModal = TRUE;
  m_bContinueModal = TRUE;
  if (CreateDlgIndirect(tmpl, CWnd::FromHandle(owner), inst)) {
    // EndDialog enables it before the dialog hides.
    sonvera::win32::dialogs::SetModalDisabledWindow(m_hWnd, m_hWndTop);
    if (m_bContinueModal) {  // OnInitDialog may have ended it already
      DWORD flags = MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
      RunModalLoop(flags);
    }
    // Hidden before the owner comes back, so activation goes to the owner.
    if (m_hWnd != nullptr)
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // What EndDialog has not enabled yet (the loop ended some other way).
  HWND still = m_hWnd != nullptr ? sonvera::win32::dialogs::TakeModalDisabledWindow(m_hWnd) : m_hWndTop;
  if (still != nullptr && ::IsWindow(still)) ::EnableWindow(still, TRUE);
  if (::GetActiveWindow() == m_hWnd) {
    if (still != nullptr && ::IsWindow(still)) ::SetActiveWindow(still);
    else if (owner != nullptr) ::SetActiveWindow(owner);
  }
  if (m_hWnd != nullptr) DestroyWindow();
  if (locked) GlobalUnlock(m_hDialogTemplate);
  m_bModal = FALSE;
  m_bContinueModal = FALSE;
  m_hWndTop = nullptr;
  return m_nModalResult;
}

namespace sonvera::mfc::detail {

BOOL ModalLoop(CWnd* wnd, DWORD dwFlags, const std::function<BOOL()>& continueModal) {
  MSG* msg = &State().msgCur;
  bool idle = true;
  LONG idleCount = 0;
  bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(wnd->GetStyle() & WS_VISIBLE);
  HWND owner = ::GetWindow(wnd->m_hWnd, GW_OWNER);
  if (owner == nullptr) owner = ::GetParent(wnd->m_hWnd);
  auto show = [&] {
    wnd->ShowWindow(SW_SHOWNORMAL);
    wnd->UpdateWindow();
    showOnIdle = false;
  };
  for (;;) {
    // Idle: the queue is empty.
    while (idle && !PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (showOnIdle) show();
      if (!(dwFlags & MLF_NOIDLEMSG) && owner != nullptr && idleCount == 0)
        ::SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(wnd->m_hWnd));
      if (!continueModal()) return TRUE;
      if ((dwFlags & MLF_NOKICKIDLE) || !wnd->SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
      if (!continueModal()) return TRUE;
    }
    // Busy: handle what is there.
    do {
      if (!PumpOne()) {
        PostQuitMessage(static_cast<int>(msg->wParam));
        return FALSE;
      }
      // A key or the "show now" message makes a hidden box appear at once.
      if (showOnIdle && (msg->message == 0x0118 || msg->message == WM_SYSKEYDOWN)) show();
      if (!continueModal()) return TRUE;
      if (IsIdle(msg)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

void SetDialogInit(CDialog* dialog) { t_dialogInit = dialog; }

const void* FindFrameworkResource(LPCTSTR name, LPCWSTR type, HINSTANCE* found, DWORD* size) {
  return FindResourceData(name, type, found, size);
}

}  // namespace sonvera::mfc::detail

void CDialog::EndDialog(int nResult) {
  if (m_bModal || m_bInModalLoop || m_bContinueModal) EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

// ---- messages ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, HandleSetFont)
END_MESSAGE_MAP()

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  // DefDlgProcW hands WM_INITDIALOG to AfxDlgProc, which calls OnInitDialog.
  return Default();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
  return Default();
}

void CDialog::OnSetFont(CFont*) {}

BOOL CDialog::OnInitDialog() {
  // The combo and list boxes' initial strings, then the members into the controls.
  if (m_lpDialogInit != nullptr && !ExecuteDlgInit(m_lpDialogInit)) {
    EndDialog(-1);
    return FALSE;
  }
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Tool tips see the mouse first.
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Keys and mouse input of the dialog and its controls go through the
  // dialog manager's keyboard interface.
  bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
               (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  if (!input || m_hWnd == nullptr) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return IsDialogMessage(pMsg);
}

BOOL CDialog::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageW(m_hWnd, lpMsg); }

CFont* CDialog::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

// ---- data exchange ----

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // The user has been told already (and the control has the focus).
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::ExecuteDlgInit(LPCTSTR lpszResourceName) {
  if (lpszResourceName == nullptr) return TRUE;
  void* data = const_cast<void*>(FindResourceData(lpszResourceName, RT_DLGINIT, nullptr));
  return data == nullptr ? TRUE : ExecuteDlgInit(data);
}

BOOL CDialog::ExecuteDlgInit(void* lpResource) {
  if (lpResource == nullptr) return TRUE;
  // Entries: control id, message, byte count, ANSI text with terminator;
  // a 0 id ends the list. Old 16-bit message numbers are mapped.
  const BYTE* p = static_cast<const BYTE*>(lpResource);
  BOOL ok = TRUE;
  for (;;) {
    WORD id, message;
    DWORD length;
    std::memcpy(&id, p, 2);
    if (id == 0) break;
    std::memcpy(&message, p + 2, 2);
    std::memcpy(&length, p + 4, 4);
    const char* text = reinterpret_cast<const char*>(p + 8);
    p += 8 + length;
    UINT msg = message;
    if (message == 0x0401) msg = LB_ADDSTRING;
    if (message == 0x0403 || message == 0x1234) msg = CB_ADDSTRING;
    if (msg != LB_ADDSTRING && msg != CB_ADDSTRING) continue;
    CString wide(length > 0 ? text : "");  // ANSI (CP_ACP) text
    LRESULT r = ::SendDlgItemMessageW(m_hWnd, id, msg, 0, reinterpret_cast<LPARAM>(wide.GetString()));
    if (r == LB_ERR || r == LB_ERRSPACE) ok = FALSE;
  }
  return ok;
}

// ---- helpers over the dialog manager ----

void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl != nullptr) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
void CDialog::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CDialog::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CDialog::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
int CDialog::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}
void CDialog::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
int CDialog::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (item == nullptr) return 0;
  CWnd::FromHandle(item)->GetWindowText(rString);
  return rString.GetLength();
}
void CDialog::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
UINT CDialog::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
LRESULT CDialog::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}
CWnd* CDialog::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return CWnd::FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}
CWnd* CDialog::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return CWnd::FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

// ---- CDialogTemplate ----

namespace {
namespace res = sonvera::win32::res;

std::optional<res::Dialog> Parse(HGLOBAL block, DWORD size) {
  if (block == nullptr) return std::nullopt;
  const void* p = GlobalLock(block);
  auto parsed = res::ParseDialogTemplate(p, size);
  GlobalUnlock(block);
  return parsed;
}
}  // namespace

CDialogTemplate::CDialogTemplate(const DLGTEMPLATE* pTemplate) {
  if (pTemplate != nullptr) SetTemplate(pTemplate, GetTemplateSize(pTemplate));
}

CDialogTemplate::CDialogTemplate(HGLOBAL hGlobal) {
  if (hGlobal == nullptr) return;
  const auto* t = static_cast<const DLGTEMPLATE*>(GlobalLock(hGlobal));
  if (t != nullptr) SetTemplate(t, GetTemplateSize(t));
  GlobalUnlock(hGlobal);
}

CDialogTemplate::~CDialogTemplate() {
  if (m_hTemplate != nullptr) GlobalFree(m_hTemplate);
}

UINT CDialogTemplate::GetTemplateSize(const DLGTEMPLATE* pTemplate) {
  // Windows reads a template without knowing its size: parse it and
  // measure what the builder writes for it.
  if (pTemplate == nullptr) return 0;
  auto parsed = res::ParseDialogTemplate(pTemplate, 1u << 24);
  return parsed ? static_cast<UINT>(res::BuildDialogTemplate(*parsed).size()) : 0;
}

void CDialogTemplate::Replace(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (block == nullptr) AfxThrowMemoryException();
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  if (m_hTemplate != nullptr) GlobalFree(m_hTemplate);
  m_hTemplate = block;
  m_dwTemplateSize = static_cast<DWORD>(size);
}

BOOL CDialogTemplate::SetTemplate(const DLGTEMPLATE* pTemplate, UINT cb) {
  auto parsed = pTemplate != nullptr ? res::ParseDialogTemplate(pTemplate, cb) : std::nullopt;
  if (!parsed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Replace(pTemplate, cb);
  m_bSystemFont = !(parsed->style & DS_SETFONT) || !parsed->font;
  return TRUE;
}

BOOL CDialogTemplate::Load(LPCTSTR lpDialogTemplateID) {
  DWORD size = 0;
  auto* t = static_cast<const DLGTEMPLATE*>(FindResourceData(lpDialogTemplateID, RT_DIALOG, nullptr, &size));
  if (t == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return FALSE;
  }
  return SetTemplate(t, size);
}

HGLOBAL CDialogTemplate::Detach() {
  HGLOBAL block = m_hTemplate;
  m_hTemplate = nullptr;
  m_dwTemplateSize = 0;
  return block;
}

BOOL CDialogTemplate::HasFont() const {
  auto parsed = Parse(m_hTemplate, m_dwTemplateSize);
  return parsed && (parsed->style & DS_SETFONT) && parsed->font;
}

BOOL CDialogTemplate::SetFont(LPCTSTR lpFaceName, WORD nFontSize) {
  auto parsed = Parse(m_hTemplate, m_dwTemplateSize);
  if (!parsed || lpFaceName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  res::DialogFont font = parsed->font.value_or(res::DialogFont{});
  font.typeface = lpFaceName;
  font.pointSize = nFontSize;
  parsed->font = font;
  parsed->style |= DS_SETFONT;
  // Rebuilt: the face name's length moves the items, which start on DWORD boundaries.
  std::vector<BYTE> bytes = res::BuildDialogTemplate(*parsed);
  Replace(bytes.data(), bytes.size());
  m_bSystemFont = FALSE;
  return TRUE;
}

BOOL CDialogTemplate::GetFont(const DLGTEMPLATE* pTemplate, CString& strFaceName, WORD& nFontSize) {
  auto parsed = pTemplate != nullptr ? res::ParseDialogTemplate(pTemplate, 1u << 24) : std::nullopt;
  if (!parsed || !(parsed->style & DS_SETFONT) || !parsed->font) return FALSE;
  strFaceName = parsed->font->typeface.c_str();
  nFontSize = parsed->font->pointSize;
  return TRUE;
}

BOOL CDialogTemplate::GetFont(CString& strFaceName, WORD& nFontSize) const {
  if (m_hTemplate == nullptr) return FALSE;
  auto* t = static_cast<const DLGTEMPLATE*>(GlobalLock(m_hTemplate));
  BOOL ok = GetFont(t, strFaceName, nFontSize);
  GlobalUnlock(m_hTemplate);
  return ok;
}

void CDialogTemplate::GetSizeInDialogUnits(SIZE* pSize) const {
  auto parsed = Parse(m_hTemplate, m_dwTemplateSize);
  pSize->cx = parsed ? parsed->cx : 0;
  pSize->cy = parsed ? parsed->cy : 0;
}

void CDialogTemplate::GetSizeInPixels(SIZE* pSize) const {
  auto parsed = Parse(m_hTemplate, m_dwTemplateSize);
  if (!parsed) {
    pSize->cx = pSize->cy = 0;
    return;
  }
  int baseX = 0, baseY = 0;
  if ((parsed->style & DS_SETFONT) && parsed->font) {
    std::wstring face = (parsed->style & DS_FIXEDSYS) ? std::wstring(L"MS Shell Dlg 2") : parsed->font->typeface;
    HFONT font = sonvera::win32::dialogs::CreateDialogFont(face, parsed->font->pointSize,
                                                           parsed->extended ? parsed->font->weight : FW_NORMAL,
                                                           parsed->extended && parsed->font->italic,
                                                           parsed->font->charset);
    sonvera::win32::dialogs::MeasureFont(font, &baseX, &baseY);
    DeleteObject(font);
  } else {
    LONG units = GetDialogBaseUnits();
    baseX = LOWORD(units);
    baseY = HIWORD(units);
  }
  // Dialog units round to the nearest pixel, as MapDialogRect does.
  pSize->cx = (parsed->cx * baseX + 2) / 4;
  pSize->cy = (parsed->cy * baseY + 4) / 8;
}

int CWnd::RunModalLoop(DWORD dwFlags) {
  m_bContinueModal = TRUE;
  m_bInModalLoop = TRUE;
  BOOL ended = sonvera::mfc::detail::ModalLoop(this, dwFlags, [this] { return ContinueModal(); });
  m_bInModalLoop = FALSE;
  m_bContinueModal = FALSE;
  return ended ? m_nModalResult : -1;
}

BOOL CWnd::ContinueModal() { return m_bContinueModal && m_hWnd != nullptr && ::IsWindow(m_hWnd); }

void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_bContinueModal) {
    m_bContinueModal = FALSE;
    // Wakes a loop waiting in GetMessage.
    PostMessage(WM_NULL);
  }
}
