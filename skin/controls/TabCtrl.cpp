/*
 * Runs a native tab control whose tabs may each be shown by a separate button window. m_tabs runs
 * parallel to the native items, and a button is traced back to its tab index through it. A press
 * arrives as a listener call, moves the native selection and notifies the parent; the release
 * checks the button. Painting lays out the buttons, matches their checks to the native selection
 * and leaves the remaining area to the body listeners. Flag 0x1 governs clicks, button calls and
 * rectangles, while 0x4 governs painting.
 */
#include "skin/controls/TabCtrl.h"

#include "platform/win32/commctrl/Tab.h"
#include "skin/controls/detail/DesignerBits.h"
#include "skin/drawing/GUIUtils.h"

COV_TabCtrl::COV_TabCtrl() = default;

// The window goes first, so that no message reaches a tab that is already freed. Each button loses
// this listener before it is destroyed, so it cannot call back into a control that is going away.
COV_TabCtrl::~COV_TabCtrl() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i) {
    tagSOVTCButton* tab = m_tabs.GetAt(i);
    if (tab == nullptr) continue;
    if (tab->button != nullptr) {
      tab->button->COV_UniButtonListenerAccu::RemoveListener(this);
      if (tab->button->GetSafeHwnd() != nullptr && ::IsWindow(tab->button->GetSafeHwnd()))
        tab->button->DestroyWindow();
      delete tab->button;
    }
    delete tab;
  }
  m_tabs.RemoveAll();
  m_owned.reset();
}

// A failed insert answers -1 before the button is taken, so the caller still owns it then. A null
// button is allowed and gives a tab with no button to show it.
int COV_TabCtrl::AddTab(const wchar_t* text, COV_UniButton* button) {
  if (m_hWnd == nullptr) return -1;
  const int at = static_cast<int>(m_tabs.GetSize());
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text != nullptr ? text : L"");
  const int index = static_cast<int>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
  if (index < 0) return -1;
  auto* tab = new tagSOVTCButton;
  tab->text = text != nullptr ? text : L"";
  tab->button = button;
  // The index the native control answered is used, not the one asked for, which keeps m_tabs in
  // step with the native items.
  m_tabs.InsertAt(index, tab);
  if (button != nullptr) button->COV_UniButtonListenerAccu::AddListener(this, 0);
  return index;
}

const tagSOVTCButton* COV_TabCtrl::GetTab(int index) const {
  return index >= 0 && index < m_tabs.GetSize() ? m_tabs.GetAt(index) : nullptr;
}

COV_UniButton* COV_TabCtrl::ButtonOf(int index) const {
  const tagSOVTCButton* tab = GetTab(index);
  return tab != nullptr ? tab->button : nullptr;
}

BOOL COV_TabCtrl::GetTabRect(int index, RECT* rect) const {
  if (rect == nullptr) return FALSE;
  const BOOL ok =
      static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  // The native call has checked the index by now. In button mode the button's window rectangle, in
  // its parent's coordinates, replaces the native one; a tab without a button window gives an
  // empty rectangle but still TRUE.
  if (!ok || !IsSkinned()) return ok;
  COV_UniButton* button = ButtonOf(index);
  HWND hwnd = button != nullptr ? button->GetSafeHwnd() : nullptr;
  if (hwnd == nullptr) {
    ::SetRectEmpty(rect);
    return ok;
  }
  ::GetWindowRect(hwnd, rect);
  HWND parent = ::GetParent(hwnd);
  if (parent != nullptr) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(rect), 2);
  return ok;
}

int COV_TabCtrl::FindTabByButton(const COV_UniButton* button) const {
  if (!IsSkinned() || button == nullptr) return -1;
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i)
    if (m_tabs.GetAt(i) != nullptr && m_tabs.GetAt(i)->button == button) return static_cast<int>(i);
  return -1;
}

void COV_TabCtrl::CheckTabButtons(int index, bool check) {
  // An index out of range, such as the -1 of TCM_GETCURSEL without a selection, changes no button.
  // With check false the others are still unchecked and the button at index keeps its state.
  if (index < 0 || index >= m_tabs.GetSize()) return;
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i) {
    COV_UniButton* b = ButtonOf(static_cast<int>(i));
    if (b == nullptr || b->GetSafeHwnd() == nullptr) continue;
    if (i != index) b->SetCheck(0, true);
    else if (check) b->SetCheck(1, true);
  }
}

void COV_TabCtrl::UncheckOthers(const COV_UniButton* keep) {
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i) {
    COV_UniButton* b = ButtonOf(static_cast<int>(i));
    if (b != nullptr && b != keep && b->GetSafeHwnd() != nullptr) b->SetCheck(0, true);
  }
}

// ---- button notifications -----------------------------------------------------------------------

// The button names itself as the sender (its own address).
COV_UniButton* COV_TabCtrl::ButtonOfSender(const COV_Sender& s) const {
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i) {
    COV_UniButton* b = ButtonOf(static_cast<int>(i));
    if (b != nullptr && static_cast<void*>(b) == s.GetSender()) return b;
  }
  return nullptr;
}

void COV_TabCtrl::OnButtonDown(COV_Sender& s, UINT, POINT) {
  if (!IsSkinned()) return;
  COV_UniButton* button = ButtonOfSender(s);
  const int index = FindTabByButton(button);
  if (index < 0) return;
  SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the parent is told here, after the move: a handler
  // that asks for the current tab gets the new one.
  NMHDR hdr{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), static_cast<UINT>(TCN_SELCHANGE)};
  HWND parent = ::GetParent(m_hWnd);
  if (parent != nullptr) ::SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  UncheckOthers(button);
}

void COV_TabCtrl::OnButtonUp(COV_Sender& s, UINT, POINT) {
  if (!IsSkinned()) return;
  COV_UniButton* button = ButtonOfSender(s);
  if (FindTabByButton(button) < 0) return;
  UncheckOthers(button);
  button->SetCheck(1, true);
}

// ---- painting -----------------------------------------------------------------------------------

void COV_TabCtrl::LayoutButtons() {
  // With buttons hidden, visible, hidden, visible, the first two go to the left edge and the
  // fourth joins the right side of the second. A tab without a button window ends the leading run.
  const INT_PTR count = m_tabs.GetSize();
  INT_PTR i = 0;
  HWND previous = nullptr;
  // Leading buttons up to the first visible one start at the control's left edge.
  for (; i < count; ++i) {
    COV_UniButton* b = ButtonOf(static_cast<int>(i));
    HWND hwnd = b != nullptr ? b->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr) break;
    AlignWindowToWindow(hwnd, m_hWnd, OVALIGN_LEFT, OVALIGN_LEFT, false);
    if (::IsWindowVisible(hwnd)) {
      previous = hwnd;
      ++i;
      break;
    }
  }
  if (previous == nullptr) return;
  // The visible ones after it follow in a row; hidden ones are skipped.
  for (; i < count; ++i) {
    COV_UniButton* b = ButtonOf(static_cast<int>(i));
    HWND hwnd = b != nullptr ? b->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr || !::IsWindowVisible(hwnd)) continue;
    AlignWindowToWindow(hwnd, previous, OVALIGN_RIGHT | OVALIGN_TOP, OVALIGN_LEFT | OVALIGN_TOP, false);
    previous = hwnd;
  }
}

LRESULT COV_TabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The click is swallowed, so the native control cannot select a tab by it; the buttons do
      // that.
      if (IsSkinned()) return 0;
      break;
    case WM_PAINT:
      if (m_nFlags & OVTC_FLAG_SKINNED) {
        CPaintDC dc(this);
        LayoutButtons();
        CheckTabButtons(static_cast<int>(SendMessage(TCM_GETCURSEL, 0, 0)), true);
        RECT body{};
        ::GetClientRect(m_hWnd, &body);
        RECT first{};
        // With a first button 24 pixels high the body starts at 24; an empty rectangle leaves it
        // the whole client area.
        if (GetTabRect(0, &first)) body.top += first.bottom - first.top;
        COV_Sender sender = Sender();
        FireTabBodyPaint(sender, &dc, &body);
        // The update region is validated already: the native paint that
        // follows adds nothing over the body.
        return CTabCtrl::WindowProc(message, wParam, lParam);
      }
      break;
    default:
      break;
  }
  return CTabCtrl::WindowProc(message, wParam, lParam);
}

// ---- designer -----------------------------------------------------------------------------------

bool COV_TabCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord*, const COVDesignerApplyInfo& info) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return false;
  if (m_hWnd == nullptr) {
    if (info.options & info.createBit) {
      // A window created here already has its position, so only a subclassed or existing one is
      // moved below.
      if (!CTabCtrl::Create(info.style | WS_CHILD, info.position, parent, static_cast<UINT>(id))) return false;
      return true;
    }
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
  }
  ovcontrols::detail::MoveToDesignerPosition(*this, info);
  return true;
}

bool COV_TabCtrl::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_TabCtrl", [] { return static_cast<CWnd*>(new COV_TabCtrl); });
}
