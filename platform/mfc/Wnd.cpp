/*
 * Binds CWnd objects to window handles and routes window messages to member functions. Per-thread
 * state holds the permanent and temporary maps, the object waiting for its window and the message
 * being handled. A message enters at AfxWndProc, which finds the object and passes through
 * AfxCallWndProc to WindowProc; OnWndMsg looks for a handler, and what it declines goes to
 * DefWindowProc. Creation and subclassing enter an object in the permanent map, and OnNcDestroy
 * takes it out. An object is therefore found just on the thread that attached it.
 */
#include "platform/mfc/Wnd.h"

#include "platform/win32/user/Clipboard.h"

#include <cwchar>
#include <vector>

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/detail/GdiMaps.h"
#include "platform/mfc/detail/ThreadState.h"
#include "platform/win32/base/Errors.h"

using sonvera::mfc::detail::State;

namespace sonvera::mfc::detail {

ThreadState::~ThreadState() {
  for (auto& [hwnd, wnd] : temporaryMap) {
    // With a null handle the CWnd destructor skips its map lookups, which would otherwise reach
    // into the state being destroyed here.
    wnd->m_hWnd = nullptr;
    delete wnd;
  }
  temporaryMap.clear();
}

ThreadState& State() {
  // Made on a thread's first use and destroyed at its end. Handle maps, the temporary lock count
  // and the current message are thus separate for each thread and need no locking.
  thread_local ThreadState state;
  return state;
}

}  // namespace sonvera::mfc::detail

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// Sets the handle directly instead of calling Attach, which keeps the marker out of the permanent
// map.
CWnd MakeMarker(HWND value) {
  CWnd wnd;
  wnd.m_hWnd = value;
  return wnd;
}

// For the null-pointer forms below: the check lives out of line so the
// compiler cannot assume `this` is non-null.
HWND SafeHwnd(const CWnd* wnd) __attribute__((noinline));
HWND SafeHwnd(const CWnd* wnd) { return wnd == nullptr ? nullptr : wnd->m_hWnd; }

}  // namespace

// The insert-after markers are never in a map, so their destructor leaves the
// value alone.
const CWnd CWnd::wndTop = MakeMarker(HWND_TOP);
const CWnd CWnd::wndBottom = MakeMarker(HWND_BOTTOM);
const CWnd CWnd::wndTopMost = MakeMarker(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost = MakeMarker(HWND_NOTOPMOST);

CWnd::CWnd() = default;

// Destroys the window when this object is its permanent owner, so code that only borrowed a handle
// through Attach must Detach first. By now the derived part is gone: messages sent during the
// destruction reach CWnd's handlers, not a derived class's.
CWnd::~CWnd() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  // A window attached elsewhere or already gone: only forget it here.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) Detach();
}

CWnd::operator HWND() const { return SafeHwnd(this); }
HWND CWnd::GetSafeHwnd() const { return SafeHwnd(this); }

// ---- handle maps ----

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  auto& map = State().permanentMap;
  auto it = map.find(hWnd);
  return it == map.end() ? nullptr : it->second;
}

// Answers the permanent object if there is one, else a temporary wrapper that is reused until
// DeleteTempMap runs. Such a pointer is good for the current message at most; keep the handle
// instead of the pointer.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  auto& state = State();
  if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
  auto it = state.temporaryMap.find(hWnd);
  if (it != state.temporaryMap.end()) return it->second;
  auto* wnd = new CWnd;
  wnd->m_hWnd = hWnd;
  state.temporaryMap.emplace(hWnd, wnd);
  return wnd;
}

void CWnd::DeleteTempMap() {
  sonvera::mfc::detail::DeleteDrawingTempMaps();  // DCs, drawing objects, menus go at the same time
  auto& state = State();
  // The map is emptied before the objects are deleted, so a lookup during the deletions cannot
  // return a half-destroyed wrapper.
  auto temps = std::move(state.temporaryMap);
  state.temporaryMap.clear();
  for (auto& [hwnd, wnd] : temps) {
    wnd->m_hWnd = nullptr;  // the window itself lives on
    delete wnd;
  }
}

void AfxLockTempMaps() { ++State().tempMapLock; }

BOOL AfxUnlockTempMaps(BOOL bDeleteTemps) {
  auto& state = State();
  // Locks nest: with a count of 2 the first call answers FALSE and frees nothing, the second
  // reaches 0 and answers TRUE. A call without a lock answers FALSE and leaves the count at 0.
  if (state.tempMapLock > 0 && --state.tempMapLock == 0) {
    if (bDeleteTemps) CWnd::DeleteTempMap();
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::Attach(HWND hWndNew) {
  // Keeps the pairing one to one: no null handle, no second handle for this object, no second
  // permanent object for the handle on this thread. The window procedure is not changed here;
  // SubclassWindow does that.
  if (hWndNew == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWndNew) != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_hWnd = hWndNew;
  State().permanentMap[hWndNew] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr) {
    auto& map = State().permanentMap;
    auto it = map.find(hWnd);
    // Erases the entry just when it is this object's own, so a temporary wrapper for the same
    // handle cannot unhook the permanent object.
    if (it != map.end() && it->second == this) map.erase(it);
    m_hWnd = nullptr;
  }
  m_hWndOwner = nullptr;
  return hWnd;
}

// ---- the window procedure ----

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& state = State();
  // Handlers nest: if a WM_SIZE handler sends another message, the inner call overwrites
  // lastSentMsg. Restoring it afterwards lets the outer handler's Default() still pass on WM_SIZE.
  MSG saved = state.lastSentMsg;
  state.lastSentMsg.hwnd = hWnd;
  state.lastSentMsg.message = message;
  state.lastSentMsg.wParam = wParam;
  state.lastSentMsg.lParam = lParam;
  LRESULT result = pWnd->WindowProc(message, wParam, lParam);
  // The handler may have deleted pWnd, so nothing after the call uses it.
  State().lastSentMsg = saved;
  return result;
}

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered before any lookup, so it works for windows that have no object yet.
  if (message == WM_QUERYAFXWNDPROC) return 1;
  auto& state = State();
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  // The window manager has no creation hook: the classes the framework
  // registers use this procedure, so the first message of the window
  // CreateEx is making (WM_GETMINMAXINFO or WM_NCCREATE) attaches it, as
  // the framework's hook does before any message on Windows.
  if (wnd == nullptr && state.wndInit != nullptr && state.wndInit->m_hWnd == nullptr) {
    wnd = state.wndInit;
    // Cleared before PreSubclassWindow, so a window created from inside that call is not taken for
    // this object's window.
    state.wndInit = nullptr;
    wnd->Attach(hWnd);
    wnd->PreSubclassWindow();
  }
  // Covers windows of other threads' objects and windows already detached; they still get the
  // system's default handling.
  if (wnd == nullptr || wnd->m_hWnd != hWnd) return DefWindowProcW(hWnd, message, wParam, lParam);
  return AfxCallWndProc(wnd, hWnd, message, wParam, lParam);
}

// Hands out the address and not the value, because subclassing writes through it and DefWindowProc
// reads through it.
WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

// A subclassed window continues with the procedure it had before; without one, the system default
// runs.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = *GetSuperWndProcAddr();
  if (super != nullptr) return CallWindowProcW(super, m_hWnd, message, wParam, lParam);
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

const MSG* CWnd::GetCurrentMessage() { return &State().lastSentMsg; }

// Repeats the message as it arrived, so arguments a handler changed in its own variables are not
// seen. It makes sense just while a message is being handled.
LRESULT CWnd::Default() {
  const MSG& msg = State().lastSentMsg;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_bToolTips) FilterToolTipMessage(pMsg);
  // Tool tips merely watch the message; FALSE lets it go on to normal dispatch.
  return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    if (CWnd* wnd = FromHandlePermanent(hWnd)) {
      if (wnd->PreTranslateMessage(pMsg)) return TRUE;
    }
    // Tested after the window had its turn, so the stop window is asked too. For a button in a
    // dialog with the dialog as stop, the order is button, dialog, end. A null stop never matches
    // and the walk runs to the top.
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

namespace {

// One stored member pointer seen under each handler shape. The map entry's nSig chooses the member
// to call through, so it must match the handler's real parameters; a mismatch is undefined
// behaviour.
union WndHandler {
  AFX_PMSG pfn;
  LRESULT (CCmdTarget::*pfn_lwl)(WPARAM, LPARAM);
  void (CCmdTarget::*pfn_vwl)(WPARAM, LPARAM);
  void (CCmdTarget::*pfn_vv)();
  BOOL (CCmdTarget::*pfn_bv)();
  int (CCmdTarget::*pfn_is)(LPCREATESTRUCT);
  BOOL (CCmdTarget::*pfn_bs)(LPCREATESTRUCT);
  void (CCmdTarget::*pfn_vwii)(UINT, int, int);
  void (CCmdTarget::*pfn_vii)(int, int);
  void (CCmdTarget::*pfn_vwp)(UINT, CPoint);
  BOOL (CCmdTarget::*pfn_bwsp)(UINT, short, CPoint);
  void (CCmdTarget::*pfn_vwww)(UINT, UINT, UINT);
  void (CCmdTarget::*pfn_vbw)(BOOL, UINT);
  void (CCmdTarget::*pfn_vb)(BOOL);
  BOOL (CCmdTarget::*pfn_bb)(BOOL);
  void (CCmdTarget::*pfn_vwWb)(UINT, CWnd*, BOOL);
  void (CCmdTarget::*pfn_vW)(CWnd*);
  void (CCmdTarget::*pfn_vPOS)(WINDOWPOS*);
  void (CCmdTarget::*pfn_vMMI)(MINMAXINFO*);
  void (CCmdTarget::*pfn_vCALC)(BOOL, NCCALCSIZE_PARAMS*);
  LRESULT (CCmdTarget::*pfn_lp)(CPoint);
  BOOL (CCmdTarget::*pfn_bWww)(CWnd*, UINT, UINT);
  UINT (CCmdTarget::*pfn_uv)();
  void (CCmdTarget::*pfn_vwwW)(UINT, UINT, CScrollBar*);
  void (CCmdTarget::*pfn_vt)(UINT_PTR);
  void (CCmdTarget::*pfn_vWp)(CWnd*, CPoint);
  void (CCmdTarget::*pfn_vul)(UINT, LPARAM);
  void (CCmdTarget::*pfn_viSS)(int, LPSTYLESTRUCT);
  BOOL (CCmdTarget::*pfn_bwl)(UINT, DWORD_PTR);
  void (CCmdTarget::*pfn_vws)(UINT, LPCTSTR);
  void (CCmdTarget::*pfn_vww2)(UINT, UINT);
  void (CCmdTarget::*pfn_vWuuu)(CWnd*, UINT, UINT, UINT);
};

// The coordinates are signed, as points left of or above the origin are negative: lParam
// 0x0005FFFF gives x -1, y 5. LOWORD would turn that x into 65535.
CPoint PointOf(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

}  // namespace

// TRUE means a handler took the message; FALSE makes WindowProc call the default procedure.
// WM_COMMAND and WM_NOTIFY branch off first, because they are routed by control id and code and
// not by message number.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult != nullptr) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom == nullptr || !OnNotify(wParam, lParam, &result)) return FALSE;
    if (pResult != nullptr) *pResult = result;
    return TRUE;
  }

  const AFX_MSGMAP_ENTRY* entry = nullptr;
  // Goes from the most derived class to its bases and stops at the first match, which is how a
  // derived entry overrides a base one.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr && entry == nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    if (message < 0xC000u) {
      entry = AfxFindMessageEntry(map->lpEntries, message, 0, 0);
    } else {
      // Registered messages: the entry holds the address of the variable
      // with the number, read now (it is set at run time).
      for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
        if (e->nMessage == 0xC000u && *reinterpret_cast<const UINT*>(e->nLastID) == message) {
          entry = e;
          break;
        }
      }
    }
  }
  if (entry == nullptr) return FALSE;

  WndHandler h;
  h.pfn = entry->pfn;
  CCmdTarget* self = this;
  switch (entry->nSig) {
    case AfxSig_lwl:
      result = (self->*h.pfn_lwl)(wParam, lParam);
      break;
    case AfxSig_vwl:
      (self->*h.pfn_vwl)(wParam, lParam);
      break;
    case AfxSig_vv:
      (self->*h.pfn_vv)();
      break;
    case AfxSig_bv:
      result = (self->*h.pfn_bv)();
      break;
    case AfxSig_is:
      result = (self->*h.pfn_is)(reinterpret_cast<LPCREATESTRUCT>(lParam));
      break;
    case AfxSig_bs:
      result = (self->*h.pfn_bs)(reinterpret_cast<LPCREATESTRUCT>(lParam));
      break;
    case AfxSig_vwii:
      (self->*h.pfn_vwii)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vii:
      (self->*h.pfn_vii)(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case AfxSig_vwp:
      (self->*h.pfn_vwp)(static_cast<UINT>(wParam), PointOf(lParam));
      break;
    case AfxSig_bwsp:
      // The high word is a signed distance: 0xFF88 becomes -120.
      result = (self->*h.pfn_bwsp)(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), PointOf(lParam));
      // A wheel handler that declines leaves the message to the default
      // procedure (which passes it to the parent).
      if (!result) return FALSE;
      break;
    case AfxSig_vwww:
      (self->*h.pfn_vwww)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vbw:
      (self->*h.pfn_vbw)(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
      break;
    case AfxSig_vb:
      (self->*h.pfn_vb)(static_cast<BOOL>(wParam));
      break;
    case AfxSig_bb:
      result = (self->*h.pfn_bb)(static_cast<BOOL>(wParam));
      break;
    case AfxSig_vwWb:
      (self->*h.pfn_vwWb)(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
      break;
    case AfxSig_vW:
      (self->*h.pfn_vW)(FromHandle(reinterpret_cast<HWND>(wParam)));
      break;
    case AfxSig_vW2:
      (self->*h.pfn_vW)(FromHandle(reinterpret_cast<HWND>(lParam)));
      break;
    case AfxSig_vPOS:
      (self->*h.pfn_vPOS)(reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case AfxSig_vMMI:
      (self->*h.pfn_vMMI)(reinterpret_cast<MINMAXINFO*>(lParam));
      break;
    case AfxSig_vCALC:
      (self->*h.pfn_vCALC)(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
      break;
    case AfxSig_lp:
      result = (self->*h.pfn_lp)(PointOf(lParam));
      break;
    case AfxSig_bWww:
      result = (self->*h.pfn_bWww)(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_uv:
      result = (self->*h.pfn_uv)();
      break;
    case AfxSig_vwwW:
      // The scroll bar's object is a CWnd (single inheritance: same address).
      (self->*h.pfn_vwwW)(LOWORD(wParam), HIWORD(wParam),
                          reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
      break;
    case AfxSig_vt:
      (self->*h.pfn_vt)(static_cast<UINT_PTR>(wParam));
      break;
    case AfxSig_vWp:
      (self->*h.pfn_vWp)(FromHandle(reinterpret_cast<HWND>(wParam)), PointOf(lParam));
      break;
    case AfxSig_vul:
      (self->*h.pfn_vul)(static_cast<UINT>(wParam), lParam);
      break;
    case AfxSig_viSS:
      (self->*h.pfn_viSS)(static_cast<int>(wParam), reinterpret_cast<LPSTYLESTRUCT>(lParam));
      break;
    case AfxSig_bwl:
      result = (self->*h.pfn_bwl)(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
      break;
    case AfxSig_vws:
      (self->*h.pfn_vws)(static_cast<UINT>(wParam), reinterpret_cast<LPCTSTR>(lParam));
      break;
    case AfxSig_vww2:
      (self->*h.pfn_vww2)(LOWORD(wParam), HIWORD(wParam));
      break;
    case AfxSig_vWuuu: {
      // The high word packs two values: 0x8001 splits into 0x001 from the low twelve bits and
      // 0x8000 from the top four.
      WORD high = HIWORD(lParam);
      (self->*h.pfn_vWuuu)(FromHandle(reinterpret_cast<HWND>(wParam)), high & 0x0FFFu, high & 0xF000u,
                           LOWORD(lParam));
      result = TRUE;  // an application command that was handled answers TRUE
      break;
    }
    default:
      // An unknown signature counts as unhandled, so the default procedure still sees the message.
      return FALSE;
  }
  if (pResult != nullptr) *pResult = result;
  return TRUE;
}

// ---- commands, notifications and reflection ----

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  int code = HIWORD(wParam);
  // A null lParam marks a menu item or accelerator; otherwise it is the handle of the control that
  // sent the notification.
  if (control == nullptr) {
    if (id == 0) return FALSE;
    // A menu item or accelerator: a command its update handler disabled is
    // dropped (it was handled, nothing runs).
    CTestCmdUI state;
    state.m_nID = id;
    // Asks the command route for the item's state before running it, so a key stroke cannot start
    // what the menu would show as disabled.
    OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
    code = CN_COMMAND;
  } else {
    // A control's notification goes to the control first.
    if (ReflectLastMsg(control)) return TRUE;
    // Checked after reflection, so a control without an id can still handle its own notification.
    if (id == 0) return FALSE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  HWND control = header->hwndFrom;
  // The id is cut to 16 bits to match what WM_COMMAND carries; an id of -1 becomes 65535.
  UINT id = static_cast<WORD>(::GetDlgCtrlID(control));
  int code = static_cast<int>(header->code);
  if (ReflectLastMsg(control, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, header};
  // Code and message share one number, code in the low word: a code of -2 travels as 0xFFFE. The
  // handler writes its answer through notify into pResult.
  return OnCmdMsg(id, MAKELONG(code, WM_NOTIFY), &notify, nullptr);
}

// Needs a permanent child, since a temporary wrapper has no derived message map that could answer.
// It relies on lastSentMsg, so call it just while the parent handles the original message.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(hWndChild);
  if (child == nullptr) return FALSE;
  return child->SendChildNotifyLastMsg(pResult);
}

// Called on the child, but the message is the one its parent is handling, still recorded in the
// thread state.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG& msg = State().lastSentMsg;
  return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Reflected messages go straight to this class's maps (CWnd::OnWndMsg /
  // CWnd::OnCmdMsg), never on to other command targets.
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
      // Shifting the number by WM_REFLECT_BASE keeps a control's reflected entry apart from an
      // entry for the same message sent to the control itself.
      return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
      int code = HIWORD(wParam);
      // The control looks in its own map, so the id is 0 and just the code, in the low word, tells
      // notifications apart.
      if (CWnd::OnCmdMsg(0, MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult != nullptr) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT ignored = 0;
      // The caller may not want a result, but a notify handler writes one, so it gets a local to
      // write to.
      AFX_NOTIFY notify{pResult != nullptr ? pResult : &ignored, header};
      return CWnd::OnCmdMsg(0, MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The control kind is the distance from the first colour message: WM_CTLCOLORSTATIC minus
        // WM_CTLCOLORMSGBOX is 6, which is CTLCOLOR_STATIC. m_hWnd is the control, as this runs on
        // the child.
        AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT brush = 0;
        BOOL handled = CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), &brush);
        if (brush == 0) handled = FALSE;  // no brush: the parent colours the control
        if (handled && pResult != nullptr) *pResult = brush;
        return handled;
      }
      return FALSE;
  }
}

LRESULT CWnd::OnReflectByItemId(WPARAM wParam, LPARAM) {
  // WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM carry the
  // control's id in wParam (0 for menus, which are not reflected).
  LRESULT result = 0;
  if (wParam != 0) {
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
    // The control answers first; when it has no object or declines, the parent's default handling
    // follows.
    if (control != nullptr && ReflectLastMsg(control, &result)) return result;
  }
  return Default();
}

// For messages that carry the control's handle in lParam, so no lookup by id is needed.
LRESULT CWnd::OnReflectByHwnd(WPARAM, LPARAM lParam) {
  LRESULT result = 0;
  if (ReflectLastMsg(reinterpret_cast<HWND>(lParam), &result)) return result;
  return Default();
}

LRESULT CWnd::OnReflectCtlColor(WPARAM, LPARAM lParam) {
  LRESULT result = 0;
  if (ReflectLastMsg(reinterpret_cast<HWND>(lParam), &result)) return result;
  return Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
  // Null means the window's own scroll bar, which has no object to ask. A bar control gets the
  // message first, and Default runs when it declines.
  if (bar != nullptr && bar->SendChildNotifyLastMsg()) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
  auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
  if (bar != nullptr && bar->SendChildNotifyLastMsg()) return;
  Default();
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
  // Just these two events carry a child handle in lParam. For mouse events it holds coordinates,
  // which must not be looked up as a handle.
  if ((LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY) &&
      ReflectLastMsg(reinterpret_cast<HWND>(lParam)))
    return;
  Default();
}

// The fallback map for derived classes. ON_WM_NCDESTROY matters most: without it a class lacking
// its own entry would never detach from a destroyed window. The other entries offer control
// messages back to the control that caused them. WM_COMMAND and WM_NOTIFY are absent because
// OnWndMsg routes them before it searches a map.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_PARENTNOTIFY()
  ON_MESSAGE(WM_DRAWITEM, OnReflectByItemId)
  ON_MESSAGE(WM_MEASUREITEM, OnReflectByItemId)
  ON_MESSAGE(WM_DELETEITEM, OnReflectByItemId)
  ON_MESSAGE(WM_COMPAREITEM, OnReflectByItemId)
  ON_MESSAGE(WM_VKEYTOITEM, OnReflectByHwnd)
  ON_MESSAGE(WM_CHARTOITEM, OnReflectByHwnd)
  ON_MESSAGE(WM_CTLCOLORMSGBOX, OnReflectCtlColor)
  ON_MESSAGE(WM_CTLCOLOREDIT, OnReflectCtlColor)
  ON_MESSAGE(WM_CTLCOLORLISTBOX, OnReflectCtlColor)
  ON_MESSAGE(WM_CTLCOLORBTN, OnReflectCtlColor)
  ON_MESSAGE(WM_CTLCOLORDLG, OnReflectCtlColor)
  ON_MESSAGE(WM_CTLCOLORSCROLLBAR, OnReflectCtlColor)
  ON_MESSAGE(WM_CTLCOLORSTATIC, OnReflectCtlColor)
END_MESSAGE_MAP()

// ---- creation, destruction, subclassing ----

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A caller that names no class gets the shared framework class, registered on first need. Its
  // procedure is AfxWndProc, so the window attaches with its first message. An override can change
  // cs, and returning FALSE stops the creation.
  if (cs.lpszClass == nullptr) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = AFX_WND_CLASS;
    if (!AfxRegisterClass(&wc)) return FALSE;
    cs.lpszClass = AFX_WND_CLASS;
  }
  return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

// After CreateWindowExW: attaches and subclasses a window whose class does
// not use AfxWndProc (its creation messages went to its own procedure).
// FALSE when the window was never seen (creation failed before any message).
BOOL AfxUnhookCreate(CWnd* wnd, HWND hWnd) {
  auto& state = State();
  if (state.wndInit != wnd) return TRUE;  // attached by the first message
  state.wndInit = nullptr;
  // The object was still waiting and there is no window, so no message ever reached it.
  if (hWnd == nullptr) return FALSE;
  if (!wnd->Attach(hWnd)) return FALSE;
  wnd->PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // For a window that already used AfxWndProc the slot stays as it is; storing AfxWndProc there
  // would make DefWindowProc call back into it without end.
  if (old != &AfxWndProc) *wnd->GetSuperWndProcAddr() = old;
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // One object holds one window, so a second creation is refused before anything changes.
  if (m_hWnd != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // PostNcDestroy is the clean-up hook on failure too. An override may delete the object, so a
    // failed call can leave the caller's pointer invalid.
    PostNcDestroy();
    return FALSE;
  }
  auto& state = State();
  // Creations can nest: an object still waiting for its window is remembered here and put back
  // after this one is settled.
  CWnd* outer = state.wndInit;
  state.wndInit = this;
  HWND hWnd = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                              cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // The clean-up below may change the last error, so the one from CreateWindowExW is kept. From
  // here locals matter, as the object may already have been deleted by its own destruction
  // messages.
  DWORD error = GetLastError();
  BOOL seen = AfxUnhookCreate(this, hWnd);
  State().wndInit = outer;
  if (!seen) PostNcDestroy();  // nothing reached the object: clean up as after OnNcDestroy
  SetLastError(error);
  return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Turns corners into position and size: left 10, top 20, right 110, bottom 70 is 100 by 50 at
  // (10,20). The id travels in the menu argument, which child windows use for it. A null parent
  // becomes a null handle.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  // Create makes child windows only (CreateEx for the others).
  if (pParentWnd == nullptr || (dwStyle & WS_POPUP) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // WS_CHILD is added for the caller, and pContext reaches the window as its creation parameter.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  HWND hWnd = m_hWnd;
  // Asked before the call, since afterwards the object may no longer exist.
  bool permanent = FromHandlePermanent(hWnd) == this;
  BOOL result = ::DestroyWindow(hWnd);
  // A permanent object was detached by OnNcDestroy (and may be deleted by
  // PostNcDestroy): touch nothing. Others are only forgotten.
  if (!permanent) Detach();
  return result;
}

// The last message a window gets, and the point where object and window part. The thread's
// pointers go first, then the default procedure runs while the handle is still attached, then the
// procedure is restored. Detach and PostNcDestroy close the sequence, in that order, because
// PostNcDestroy may delete this object.
void CWnd::OnNcDestroy() {
  if (CWinThread* thread = AfxGetThread()) {
    if (thread->m_pMainWnd == this) {
      // The main window going away ends the thread's message loop.
      PostQuitMessage(0);
      thread->m_pMainWnd = nullptr;
    }
    if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
  }
  // Remembered so the test after Default() can tell whether the procedure was changed in the
  // meantime.
  WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
  Default();
  // Put the original procedure back unless someone subclassed on top of us.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == current) {
    // The slot is null when the window's class uses AfxWndProc itself; then there is nothing to
    // put back.
    if (WNDPROC super = *GetSuperWndProcAddr())
      SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
  }
  Detach();
  PostNcDestroy();
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Attached before the procedure is swapped, so AfxWndProc can find the object from the first
  // message on.
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  WNDPROC* super = GetSuperWndProcAddr();
  // A slot that already has a procedure keeps it; it is filled just when empty, and not with
  // AfxWndProc, which would call itself.
  if (old != &AfxWndProc && *super == nullptr) *super = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND control = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
  if (control == nullptr) return FALSE;
  return SubclassWindow(control);
}

// Undoes SubclassWindow and returns the handle of the window, which lives on. The slot is cleared
// so that a later subclassing can fill it again.
HWND CWnd::UnsubclassWindow() {
  WNDPROC* super = GetSuperWndProcAddr();
  if (*super != nullptr) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
  *super = nullptr;
  return Detach();
}

// ---- window classes ----

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
  WNDCLASSW existing{};
  // A class of that name counts as success whatever its settings, so callers may register
  // repeatedly but must give different settings different names.
  if (GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
  if (RegisterClassW(lpWndClass) != 0) return TRUE;
  // Another thread may have registered it meanwhile.
  return GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing);
}

// Builds the class name from its settings, so equal requests share a class and different ones do
// not collide. Style 3 without handles gives "Afx:", the instance and ":3". The returned name
// lives in a per-thread buffer that the next call on the thread overwrites: use or copy it before
// then. Null means the registration failed.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  thread_local wchar_t name[96];
  HINSTANCE instance = AfxGetInstanceHandle();
  if (hCursor == nullptr && hbrBackground == nullptr && hIcon == nullptr)
    swprintf(name, 96, L"Afx:%p:%x", static_cast<void*>(instance), nClassStyle);
  else
    swprintf(name, 96, L"Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle,
             static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  WNDCLASS wc{};
  wc.style = nClassStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = instance;
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  if (!AfxRegisterClass(&wc)) return nullptr;
  return name;
}

// ---- messages ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendNotifyMessageW(m_hWnd, message, wParam, lParam);
}

namespace {
void SendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPerm) {
  // The children are listed before anything is sent, because a handler may destroy or reorder
  // windows and derail a walk along the live list.
  std::vector<HWND> children;
  for (HWND child = ::GetTopWindow(parent); child != nullptr; child = ::GetNextWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (HWND child : children) {
    if (!::IsWindow(child)) continue;
    if (onlyPerm) {
      // Calls the object directly and skips windows without a permanent one, though their own
      // children are still visited below.
      if (CWnd* wnd = CWnd::FromHandlePermanent(child)) AfxCallWndProc(wnd, child, message, wParam, lParam);
    } else {
      ::SendMessageW(child, message, wParam, lParam);
    }
    // The message just sent may have destroyed the child, so it is tested again before going down.
    if (deep && ::IsWindow(child) && ::GetTopWindow(child) != nullptr)
      SendToDescendants(child, message, wParam, lParam, deep, onlyPerm);
  }
}
}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) const {
  SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// ---- tree ----

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

namespace {
// Breadth-first for one level (GetDlgItem), then depth-first; a child with
// the same id below a matching child wins over it.
CWnd* DescendantWindow(HWND hWnd, int nID, BOOL onlyPerm) {
  if (HWND direct = ::GetDlgItem(hWnd, nID)) {
    // Looks below the match first. If a panel with id 5 contains a button with id 5, the button is
    // returned.
    if (::GetTopWindow(direct) != nullptr) {
      if (CWnd* deeper = DescendantWindow(direct, nID, onlyPerm)) return deeper;
    }
    if (!onlyPerm) return CWnd::FromHandle(direct);
    // With onlyPerm set, a match without a permanent object is passed over and the search goes on
    // among the children.
    if (CWnd* wnd = CWnd::FromHandlePermanent(direct)) return wnd;
  }
  for (HWND child = ::GetTopWindow(hWnd); child != nullptr; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    if (CWnd* found = DescendantWindow(child, nID, onlyPerm)) return found;
  }
  return nullptr;
}
}  // namespace

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const { return DescendantWindow(m_hWnd, nID, bOnlyPerm); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Answers the previous id, as the underlying call returns the value it replaced.
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(SetWindowLongPtrW(m_hWnd, GWLP_ID, nID)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// A null argument is passed on as a null handle, which makes the desktop the parent. The result is
// the previous parent.
CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
// This owner is a field of the object, separate from the window manager's own owner; without one
// the parent stands in. SetOwner(nullptr) returns to that default.
CWnd* CWnd::GetOwner() const { return m_hWndOwner != nullptr ? FromHandle(m_hWndOwner) : GetParent(); }
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd->GetSafeHwnd(); }

// Climbs through parents and owners alike: from a button in a dialog owned by a frame, the result
// is the frame. A window with neither is its own answer.
CWnd* CWnd::GetTopLevelParent() const {
  if (m_hWnd == nullptr) return nullptr;
  HWND top = m_hWnd;
  for (;;) {
    // A child's parent, a top-level window's owner.
    HWND next = (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) ? ::GetParent(top) : ::GetWindow(top, GW_OWNER);
    if (next == nullptr) break;
    top = next;
  }
  return FromHandle(top);
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetNextWindow(m_hWnd, nFlag)); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }

// ---- styles ----

namespace {
BOOL ModifyStyleAt(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(hWnd, index));
  // Removes before adding, so a bit in both masks ends up set. Style 5 with remove 4 and add 2
  // gives 3.
  DWORD newStyle = (style & ~remove) | add;
  // FALSE means that nothing had to change; it is not an error, and no repositioning takes place.
  if (style == newStyle) return FALSE;
  SetWindowLongW(hWnd, index, static_cast<LONG>(newStyle));
  // The masked call neither moves, sizes, reorders nor activates the window. It exists to carry
  // the caller's flags, such as SWP_FRAMECHANGED to have a changed border recalculated.
  if (flags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleAt(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleAt(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleAt(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleAt(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// ---- text ----

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  int length = ::GetWindowTextLengthW(m_hWnd);
  // The count passed includes the terminator, hence length + 1. The text may have become shorter
  // since it was measured, so the string is cut to what was copied.
  int copied = ::GetWindowTextW(m_hWnd, rString.GetBufferSetLength(length), length + 1);
  rString.ReleaseBuffer(copied);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

// ---- position and state ----

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // A null pWndInsertAfter gives a null handle, which equals HWND_TOP, unless nFlags has
  // SWP_NOZORDER. The wndTop family supplies the other special values.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter->GetSafeHwnd(), x, y, cx, cy, nFlags);
}
// Answers whether the window was visible before, not whether the call worked.
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
// Answers whether the window was disabled before the call.
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
  // Both corners were converted as separate points. In a mirrored window x grows to the left, so
  // left comes out larger than right: in a client area 100 wide, 10 and 30 become 90 and 70. The
  // swap restores left <= right.
  if (GetExStyle() & WS_EX_LAYOUTRTL) std::swap(lpRect->left, lpRect->right);
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
  // The same exchange as in ScreenToClient, needed because mirroring reverses the two x values.
  if (GetExStyle() & WS_EX_LAYOUTRTL) std::swap(lpRect->left, lpRect->right);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), reinterpret_cast<LPPOINT>(lpRect), 2);
}

// ---- painting ----

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  // Update regions are refused instead of ignored, so a caller does not believe that a part was
  // redrawn.
  if (prgnUpdate != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return ::RedrawWindow(m_hWnd, lpRectUpdate, nullptr, flags);
}

// ---- timers, focus, capture ----

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  // With a null callback the timer arrives as WM_TIMER, and so at OnTimer when the class maps it.
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
// Answers the window that had the focus before, or null; it may be a temporary wrapper. SetCapture
// and SetActiveWindow report the previous window in the same way.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }

// ---- default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The default answer must be kept by overrides that call it: FALSE from WM_NCCREATE stops the
// creation.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
void CWnd::OnDestroy() { Default(); }
// The default handling of WM_CLOSE destroys the window, so an override that asks the user first
// simply leaves out the base call to keep it open.
void CWnd::OnClose() { Default(); }
// The default procedure validates the update region. An override that neither calls it nor begins
// and ends a paint keeps receiving WM_PAINT.
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnCancelMode() { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
void CWnd::OnUpdateUIState(UINT, UINT) { Default(); }
void CWnd::OnAppCommand(CWnd*, UINT, UINT, UINT) { Default(); }

// While accepted, files dropped on the window arrive as WM_DROPFILES.
void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }
