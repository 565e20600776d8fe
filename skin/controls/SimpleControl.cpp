#include "skin/controls/SimpleControl.h"

#include "platform/win32/user/Input.h"
#include "platform/win32/user/UiState.h"

namespace {
// GUI thread only, as every window of these controls.
bool g_hoverHelpOn = false;
UINT g_hoverHelpDelay = 500;
UINT g_mouseDownMessage = 0;
}  // namespace

IMPLEMENT_DYNAMIC(COV_SimpleControl, CStatic)

BEGIN_MESSAGE_MAP(COV_SimpleControl, CStatic)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_MESSAGE(WM_SIZE, OnSizeMsg)
ON_MESSAGE(WM_MOVE, OnMoveMsg)
ON_MESSAGE(WM_ENABLE, OnEnableMsg)
ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLengthMsg)
ON_MESSAGE(WM_GETTEXT, OnGetTextMsg)
ON_MESSAGE(WM_SETTEXT, OnSetTextMsg)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDownMsg<WM_LBUTTONDOWN>)
ON_MESSAGE(WM_RBUTTONDOWN, OnButtonDownMsg<WM_RBUTTONDOWN>)
ON_MESSAGE(WM_MBUTTONDOWN, OnButtonDownMsg<WM_MBUTTONDOWN>)
ON_MESSAGE(WM_KEYDOWN, OnKeyMsg<WM_KEYDOWN>)
ON_MESSAGE(WM_KEYUP, OnKeyMsg<WM_KEYUP>)
ON_MESSAGE(WM_SYSKEYDOWN, OnKeyMsg<WM_SYSKEYDOWN>)
ON_MESSAGE(WM_SYSKEYUP, OnKeyMsg<WM_SYSKEYUP>)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMsg)
ON_MESSAGE(WM_TIMER, OnTimerMsg)
END_MESSAGE_MAP()

void ScreenRectToParentClient(CWnd* wnd, RECT* rect) {
  if (wnd == nullptr || rect == nullptr || wnd->GetSafeHwnd() == nullptr) return;
  if ((wnd->GetStyle() & WS_CHILD) == 0) return;
  CWnd* parent = wnd->GetParent();
  if (parent != nullptr) parent->ScreenToClient(rect);
}

COV_SimpleControl::COV_SimpleControl() = default;
COV_SimpleControl::~COV_SimpleControl() = default;

bool COV_SimpleControl::SetHoverHelp(bool on, UINT delayMs) {
  const bool old = g_hoverHelpOn;
  g_hoverHelpOn = on;
  g_hoverHelpDelay = delayMs;
  return old;
}
bool COV_SimpleControl::IsHoverHelpOn() { return g_hoverHelpOn; }
UINT COV_SimpleControl::GetHoverHelpDelay() { return g_hoverHelpDelay; }
void COV_SimpleControl::SetMouseDownMessage(UINT message) { g_mouseDownMessage = message; }
UINT COV_SimpleControl::GetMouseDownMessage() { return g_mouseDownMessage; }

void COV_SimpleControl::FireSimpleChange(int code) {
  // Property listeners take the sender as the control base, the address the
  // base's own notices carry: handing them this class's address would point
  // them at a different part of the object.
  COV_Sender sender(static_cast<COV_ControlBase*>(this), m_hWnd != nullptr ? static_cast<UINT>(GetDlgCtrlID()) : 0);
  FirePropertyChanged(sender, code);
}

BOOL COV_SimpleControl::ShowWindow(int nCmdShow) {
  COV_ControlBase::SetVisibility(nCmdShow == SW_HIDE ? OV_HIDDEN : OV_VISIBLE);
  if (m_hWnd == nullptr) return 0;
  return CWnd::ShowWindow(nCmdShow);
}

BOOL COV_SimpleControl::EnableWindow(BOOL bEnable) {
  COV_ControlBase::SetIntAttribute(bEnable ? 1 : 0);
  if (m_hWnd == nullptr) return 0;
  return CWnd::EnableWindow(bEnable);
}

bool COV_SimpleControl::IsMouseOver() {
  POINT pt{};
  if (!GetCursorPos(&pt) || m_hWnd == nullptr) return false;
  ScreenToClient(&pt);
  RECT client{};
  GetClientRect(&client);
  return PtInRect(&client, pt) != 0;
}

void COV_SimpleControl::OnMouseLeave() {
  if (m_nLeaveTimer != 0 && m_hWnd != nullptr) KillTimer(m_nLeaveTimer);
  m_nLeaveTimer = 0;
  RequestHoverHelp(POINT{-1, -1});
}

CString COV_SimpleControl::GetText() const { return m_strText; }

void COV_SimpleControl::SetText(const CString& text) {
  m_strText = text;
  FireSimpleChange(OVPC_SIMPLE_TEXT);
}

EVisibility COV_SimpleControl::GetVisibility() const {
  return (m_hWnd != nullptr && IsWindowVisible()) ? OV_VISIBLE : OV_HIDDEN;
}

void COV_SimpleControl::SetVisibility(EVisibility visibility) {
  ShowWindow(visibility == OV_VISIBLE ? SW_SHOWNORMAL : SW_HIDE);
}

int COV_SimpleControl::GetIntAttribute() const { return (m_hWnd != nullptr && IsWindowEnabled()) ? 1 : 0; }
void COV_SimpleControl::SetIntAttribute(int value) { EnableWindow(value != 0); }

COV_ControlBase::PointI COV_SimpleControl::GetPosition() const { return PointI(m_x, m_y); }

void COV_SimpleControl::SetPosition(int x, int y) {
  if (m_hWnd == nullptr) return;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

COV_ControlBase::SizeI COV_SimpleControl::GetSize() const {
  return SizeI(m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top);
}

void COV_SimpleControl::SetSize(int cx, int cy) {
  if (m_hWnd == nullptr) return;
  SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void COV_SimpleControl::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  InitFromWindow();
}

BOOL COV_SimpleControl::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

LRESULT COV_SimpleControl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The window takes the new focus cues (and passes them to its children)
  // without the system control's repaint of its own look.
  if (message == WM_UPDATEUISTATE) {
    ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    return 1;
  }
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info == nullptr) return 1;
    // The help identifiers the main window answers itself.
    if (info->iContextType == HELPINFO_WINDOW &&
        (info->iCtrlId == 8612 || info->iCtrlId == 52411 || info->iCtrlId == 52438))
      return 1;
  }
  return CStatic::DefWindowProc(message, wParam, lParam);
}

void COV_SimpleControl::UpdateGeometryFromWindow(bool position, bool size) {
  RECT r{};
  GetWindowRect(&r);
  ScreenRectToParentClient(this, &r);
  if (position) {
    m_x = r.left;
    m_y = r.top;
  }
  if (size) m_rcClient = RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

void COV_SimpleControl::InitFromWindow() {
  if (m_hWnd == nullptr) return;
  m_pParent = CWnd::FromHandle(::GetParent(m_hWnd));
  GetWindowText(m_strText);  // directly, no notification
  UpdateGeometryFromWindow(true, true);
}

BOOL COV_SimpleControl::MoveToParentWindowRect(const RECT& rect, BOOL repaint) {
  if (m_pParent == nullptr || m_pParent->GetSafeHwnd() == nullptr) return 0;
  RECT window{};
  m_pParent->GetWindowRect(&window);
  // WM_NCCALCSIZE without valid-rectangle flags turns the window rectangle
  // into the client rectangle in screen coordinates.
  RECT client = window;
  m_pParent->SendMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
  RECT r = rect;
  OffsetRect(&r, window.left - client.left, window.top - client.top);
  const int left = r.left < 1 ? 0 : r.left;
  const int top = r.top < 1 ? 0 : r.top;
  if (m_hWnd == nullptr) return 0;
  return ::MoveWindow(m_hWnd, left, top, r.right - left, r.bottom - top, repaint);
}

LRESULT COV_SimpleControl::StartMouseLeaveWatch() {
  m_nLeaveTimer = SetTimer(OV_TIMER_MOUSELEAVE, OV_MOUSELEAVE_PERIOD_MS, nullptr);
  return Default();
}

void COV_SimpleControl::RequestHoverHelp(POINT pt) {
  if (!g_hoverHelpOn) return;
  if (pt.x < 0 || pt.y < 0) {
    if (m_nHoverTimer != 0 && m_hWnd != nullptr) KillTimer(m_nHoverTimer);
    m_nHoverTimer = 0;
    return;
  }
  m_ptHover = pt;
  if (m_nHoverTimer == 0 && m_hWnd != nullptr) m_nHoverTimer = SetTimer(OV_TIMER_HOVERHELP, g_hoverHelpDelay, nullptr);
}

LRESULT COV_SimpleControl::OnCreateMsg(WPARAM, LPARAM lParam) {
  const LRESULT result = Default();
  InitFromWindow();
  if (const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam); cs != nullptr) {
    m_strText = cs->lpszName != nullptr ? CString(cs->lpszName) : CString();
    m_rcClient = RECT{0, 0, cs->cx, cs->cy};
    m_x = cs->x;
    m_y = cs->y;
  }
  return result;
}

LRESULT COV_SimpleControl::OnSizeMsg(WPARAM, LPARAM) {
  const LRESULT result = Default();
  UpdateGeometryFromWindow(false, true);
  FireSimpleChange(OVPC_SIZE);
  return result;
}

LRESULT COV_SimpleControl::OnMoveMsg(WPARAM, LPARAM) {
  const LRESULT result = Default();
  UpdateGeometryFromWindow(true, false);
  FireSimpleChange(OVPC_POSITION);
  return result;
}

LRESULT COV_SimpleControl::OnEnableMsg(WPARAM wParam, LPARAM) {
  const bool enabled = wParam != 0;
  const unsigned state = GetState();
  SetState(enabled ? (state | 1u) : (state & ~1u));
  COV_ControlBase::SetIntAttribute(enabled ? 1 : 0);
  FireSimpleChange(OVPC_ENABLED);
  return 0;
}

LRESULT COV_SimpleControl::OnShowWindowMsg(WPARAM wParam, LPARAM) {
  const LRESULT result = Default();
  COV_ControlBase::SetVisibility(wParam != 0 ? OV_VISIBLE : OV_HIDDEN);
  FireSimpleChange(OVPC_VISIBILITY);
  return result;
}

LRESULT COV_SimpleControl::OnEraseBkgndMsg(WPARAM, LPARAM) { return 1; }

LRESULT COV_SimpleControl::OnGetTextLengthMsg(WPARAM, LPARAM) { return m_strText.GetLength(); }

LRESULT COV_SimpleControl::OnGetTextMsg(WPARAM wParam, LPARAM lParam) {
  auto* buffer = reinterpret_cast<wchar_t*>(lParam);
  if (buffer == nullptr || wParam == 0) return 0;
  const size_t room = static_cast<size_t>(wParam) - 1;
  size_t n = static_cast<size_t>(m_strText.GetLength());
  if (n > room) n = room;
  for (size_t i = 0; i < n; ++i) buffer[i] = m_strText.GetString()[i];
  buffer[n] = L'\0';
  return static_cast<LRESULT>(n);
}

LRESULT COV_SimpleControl::OnSetTextMsg(WPARAM, LPARAM lParam) {
  if (lParam != 0) Text.Set(CString(reinterpret_cast<LPCWSTR>(lParam)));
  if (IsCreated() != 0) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return 1;
}

template <UINT message>
LRESULT COV_SimpleControl::OnButtonDownMsg(WPARAM, LPARAM) {
  if (g_mouseDownMessage != 0 && m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr)
    m_pParent->SendMessage(g_mouseDownMessage, 0, 0);
  return Default();
}

template <UINT message>
LRESULT COV_SimpleControl::OnKeyMsg(WPARAM wParam, LPARAM lParam) {
  if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
    const UINT repeat = LOWORD(lParam);
    const UINT flags = HIWORD(lParam);
    m_pParent->SendMessage(message, wParam, static_cast<LPARAM>((static_cast<DWORD>(flags) << 16) | repeat));
  }
  return Default();
}

LRESULT COV_SimpleControl::OnGetDlgCodeMsg(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }

LRESULT COV_SimpleControl::OnTimerMsg(WPARAM wParam, LPARAM) {
  const UINT_PTR id = static_cast<UINT_PTR>(wParam);
  if (m_nLeaveTimer != 0 && id == m_nLeaveTimer) {
    if (!IsMouseOver()) OnMouseLeave();
  } else if (id == OV_TIMER_HOVERHELP) {
    if (g_hoverHelpOn && (GetState() & 0x400u) == 0 && m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
      const int aux = GetAuxValue();
      const WPARAM helpId = static_cast<WPARAM>(aux != -1 ? aux : GetDlgCtrlID());
      const LPARAM point = static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(m_ptHover.x)) << 16) |
                                               static_cast<WORD>(m_ptHover.y));
      m_pParent->PostMessage(OV_MSG_HOVERHELP, helpId, point);
      KillTimer(OV_TIMER_HOVERHELP);
      m_nHoverTimer = 0;
    }
  }
  return Default();
}
