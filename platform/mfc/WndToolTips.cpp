// CWnd's tool tips: one tooltip control per thread, the tool under the
// cursor found by OnToolHitTest and swapped in as the cursor moves.

#include <cstdlib>
#include <memory>

#include "platform/mfc/CommonControls.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/controls/Controls.h"

namespace {

// The framework's own flag: the tool is no button (the tip may show while
// it is pressed).
constexpr UINT kTtfNotButton = 0x80000000u;

struct ThreadToolTips {
  std::unique_ptr<CToolTipCtrl> tip;
  INT_PTR lastHit = -1;
  TOOLINFO lastInfo{};
  bool keysCancelled = false;
};

ThreadToolTips& State() {
  static thread_local ThreadToolTips state;
  return state;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONDOWN ||
         m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP ||
         m == WM_NCMBUTTONUP;
}

// The deepest visible child of `hwnd` under the screen point (hwnd itself
// when none), so that relayed moves name the window a tool is bound to.
HWND ChildUnder(HWND hwnd, POINT screen) {
  for (;;) {
    POINT pt = screen;
    ScreenToClient(hwnd, &pt);
    HWND child = ChildWindowFromPointEx(hwnd, pt, CWP_SKIPINVISIBLE);
    if (child == nullptr || child == hwnd) return hwnd;
    hwnd = child;
  }
}

void RemoveLastTool(ThreadToolTips& s) {
  if (s.lastHit != -1 && s.tip && s.tip->GetSafeHwnd())
    s.tip->SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&s.lastInfo));
  s.lastHit = -1;
  s.lastInfo = TOOLINFO{};
}

}  // namespace

BOOL CWnd::EnableToolTips(BOOL bEnable) {
  const bool was = m_bToolTips;
  m_bToolTips = bEnable != FALSE;
  if (!m_bToolTips) {
    ThreadToolTips& s = State();
    if (s.lastInfo.hwnd == m_hWnd) RemoveLastTool(s);
  }
  return was ? TRUE : FALSE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  if (m_hWnd == nullptr) return -1;
  POINT pt = point;
  HWND child = ::ChildWindowFromPointEx(m_hWnd, pt, CWP_SKIPINVISIBLE);
  if (child == nullptr || child == m_hWnd) return -1;
  const int id = ::GetDlgCtrlID(child);
  if (id == 0) return -1;
  if (pTI != nullptr && pTI->cbSize >= TTTOOLINFOW_V2_SIZE) {
    pTI->hwnd = m_hWnd;
    pTI->uId = reinterpret_cast<UINT_PTR>(child);
    pTI->uFlags |= TTF_IDISHWND;
    pTI->lpszText = LPSTR_TEXTCALLBACKW;
    if (!(::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) pTI->uFlags |= kTtfNotButton | TTF_CENTERTIP;
  }
  return id;
}

void CWnd::FilterToolTipMessage(MSG* pMsg) {
  ThreadToolTips& s = State();
  const UINT m = pMsg->message;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_CHAR) {
    CancelToolTips(TRUE);
    return;
  }
  if (!IsMouseMessage(m) || m_hWnd == nullptr) return;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return;
  if (s.tip && !::IsWindow(s.tip->GetSafeHwnd())) {
    // The tooltip went with the top-level window that owned it.
    if (s.tip->GetSafeHwnd() != nullptr) s.tip->Detach();
    s.tip.reset();
    s.lastHit = -1;
    s.lastInfo = TOOLINFO{};
  }
  if (!s.tip) {
    s.tip = std::make_unique<CToolTipCtrl>();
    HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
    CWnd* owner = CWnd::FromHandle(top ? top : m_hWnd);
    if (!s.tip->Create(owner, TTS_ALWAYSTIP)) {
      s.tip.reset();
      return;
    }
  }
  if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) s.keysCancelled = false;

  POINT point = pMsg->pt;
  ::ScreenToClient(m_hWnd, &point);
  TOOLINFO hit{};
  hit.cbSize = sizeof(hit);
  const INT_PTR nHit = OnToolHitTest(CPoint(point), &hit);
  const bool sameTool = nHit == s.lastHit && hit.hwnd == s.lastInfo.hwnd && hit.uId == s.lastInfo.uId;
  if (!sameTool) {
    RemoveLastTool(s);
    if (nHit != -1) {
      if (!(hit.uFlags & TTF_IDISHWND) && IsRectEmpty(&hit.rect)) ::GetClientRect(hit.hwnd, &hit.rect);
      s.tip->SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&hit));
      // The tooltip copied the text; the hit test allocated it.
      if (hit.lpszText != LPSTR_TEXTCALLBACKW && hit.lpszText != nullptr && !IS_INTRESOURCE(hit.lpszText) &&
          hit.hinst == nullptr)
        std::free(hit.lpszText);
      hit.lpszText = nullptr;
      s.lastHit = nHit;
      s.lastInfo = hit;
      s.tip->SendMessage(TTM_ACTIVATE, TRUE, 0);
    }
  } else if (hit.lpszText != LPSTR_TEXTCALLBACKW && hit.lpszText != nullptr && !IS_INTRESOURCE(hit.lpszText) &&
             hit.hinst == nullptr) {
    std::free(hit.lpszText);
  }
  if (s.lastHit == -1 || s.keysCancelled) return;
  // Relay the event as the window under the cursor sees it.
  MSG relay = *pMsg;
  relay.hwnd = ChildUnder(m_hWnd, pMsg->pt);
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
    POINT pt = pMsg->pt;
    ::ScreenToClient(relay.hwnd, &pt);
    relay.lParam = MAKELPARAM(pt.x, pt.y);
  }
  s.tip->SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
}

void CWnd::CancelToolTips(BOOL bKeys) {
  ThreadToolTips& s = State();
  if (!s.tip || !s.tip->GetSafeHwnd()) return;
  s.tip->SendMessage(TTM_ACTIVATE, FALSE, 0);
  s.tip->SendMessage(TTM_ACTIVATE, TRUE, 0);
  if (bKeys) s.keysCancelled = true;
}
