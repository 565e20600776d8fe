/*
 * Builds the button list once the dialog's layout is loaded, then runs one popup at a time under a
 * button. A click goes straight to OpenButtonMenu, which blocks in TrackPopupMenu until the popup
 * ends. Meanwhile a timer drives TrackTick, and a move to another button cancels the popup and
 * posts a message that opens the next one. The current button and menu are set just for the
 * duration of the popup, and the tick and cancel handling depend on them.
 */
#include "appgui/MainMenu.h"

#include <algorithm>
#include <memory>
#include <string>

#include "skin/controls/UniButton.h"

COV_MainMenu::COV_MainMenu(UINT nIDTemplate, CWnd* pParent) : COV_MenuParent<CJorvoDlg>(nIDTemplate, pParent) {}

COV_MainMenu::~COV_MainMenu() = default;

BOOL COV_MainMenu::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  const wchar_t* layout = GetLayoutFileName();
  // Without a layout name the dialog still opens, but with an empty button list, so clicks and Alt
  // keys find nothing.
  if (layout == nullptr || *layout == 0) return TRUE;
  MapLayoutControls();
  if (!CreateFromLayoutFile(GetLayoutFolder(), layout, this)) return TRUE;
  // Children come in z-order, and that becomes the order in which the arrow keys step through the
  // buttons.
  for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(child));
    // A layout applied twice must not list (nor register with) a button twice.
    if (button == nullptr || std::find(m_buttons.begin(), m_buttons.end(), button) != m_buttons.end()) continue;
    button->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
    m_buttons.push_back(button);
  }
  return TRUE;
}

void COV_MainMenu::OnClicked(COV_Sender& sender, UINT flags, POINT point) {
  CJorvoDlg::OnClicked(sender, flags, point);
  const UINT id = sender.GetId();
  for (COV_UniButton* button : m_buttons) {
    if (button->GetDlgCtrlID() == static_cast<int>(id)) {
      OpenButtonMenu(button);
      return;
    }
  }
}

UINT COV_MainMenu::OpenButtonMenu(COV_UniButton* button) {
  if (button == nullptr) return 0;
  const UINT id = static_cast<UINT>(button->GetDlgCtrlID());
  COV_Menu* menu = nullptr;
  std::vector<COV_Menu*>* subMenus = nullptr;
  bool deleteMenu = true, deleteSubMenus = true;
  // The listeners share these variables by reference, so a later one sees, and can replace, what
  // an earlier one supplied.
  CListenerAccu<IOV_MainMenu>::ForEachListener(
      [&](IOV_MainMenu* listener) { listener->GetMenu(this, id, menu, subMenus, deleteMenu, deleteSubMenus); });
  if (menu == nullptr) menu = new COV_Menu(nullptr, 1);
  // With a sub-menu count of 0 and none supplied, subMenus stays null, and FillMenu receives that
  // null.
  if (subMenus == nullptr && GetSubMenuCount() > 0) {
    subMenus = new std::vector<COV_Menu*>();
    for (int i = 0; i < GetSubMenuCount(); ++i) subMenus->push_back(new COV_Menu(nullptr, 1));
  }
  CListenerAccu<IOV_MainMenu>::ForEachListener(
      [&](IOV_MainMenu* listener) { listener->FillMenu(this, id, menu, subMenus); });

  RECT r = {0, 0, 0, 0};
  button->GetWindowRect(&r);
  button->SetCheck(1, true);
  m_pCurrentButton = button;
  m_pCurrentMenu = menu;
  ::GetCursorPos(&m_lastCursor);
  // Timer messages are still dispatched inside the popup's modal loop, which is how TrackTick runs
  // while the next call blocks.
  if (m_nTimer == 0) m_nTimer = SetTimer(kMainMenuTrackTimer, 100, nullptr);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when nothing was chosen. A button
  // spanning (10,5) to (60,25) gets its popup at (10,25).
  const UINT command = static_cast<UINT>(menu->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, r.left, r.bottom, this));
  if (m_nTimer != 0) KillTimer(m_nTimer);
  m_nTimer = 0;
  m_pCurrentButton = nullptr;
  m_pCurrentMenu = nullptr;
  if (button->GetSafeHwnd() != nullptr) button->SetCheck(0, true);
  if (subMenus != nullptr && deleteSubMenus) {
    for (COV_Menu* sub : *subMenus) delete sub;
    delete subMenus;
  }
  if (deleteMenu) delete menu;
  // The menus may already be deleted here, so listeners get ids only. Results 0 and 1 are returned
  // to the caller but not announced.
  if (command >= 2)
    CListenerAccu<IOV_MainMenu>::ForEachListener(
        [&](IOV_MainMenu* listener) { listener->OnMenuCommand(this, id, command); });
  return command;
}

void COV_MainMenu::SwitchToButton(COV_UniButton* button) {
  if (button == nullptr) return;
  SendMessage(WM_CANCELMODE, 0, 0);
  // Posted, not called: opening directly would start a second popup inside the handler that is
  // still ending the first.
  PostMessage(kMainMenuOpenButton, static_cast<WPARAM>(button->GetDlgCtrlID()), 0);
}

void COV_MainMenu::CloseMenu() {
  if (GetSafeHwnd() == nullptr) return;
  SendMessage(WM_CANCELMODE, 0, 0);
  // OpenButtonMenu does its own cleanup once TrackPopupMenu returns; clearing the pointers here
  // already makes further ticks do nothing.
  if (m_pCurrentButton != nullptr) m_pCurrentButton->SetCheck(0, true);
  m_pCurrentButton = nullptr;
  m_pCurrentMenu = nullptr;
}

bool COV_MainMenu::OnAltKey(wchar_t character, UINT, UINT flags) {
  if ((flags & KF_ALTDOWN) == 0) return false;
  for (COV_UniButton* button : m_buttons) {
    CString text;
    button->GetWindowText(text);
    const std::wstring t = static_cast<const wchar_t*>(text);
    // Only the first "&" counts, and one at the very end matches nothing. In "E&xit" it is at
    // index 1, so the key is the "x" at index 2.
    const size_t amp = t.find(L'&');
    // The bar compares exactly: Alt+x does not open "&X".
    if (amp != std::wstring::npos && amp + 1 < t.size() && t[amp + 1] == character) {
      SwitchToButton(button);
      return true;
    }
  }
  return false;
}

COV_UniButton* COV_MainMenu::NeighbourButton(COV_UniButton* from, int step) const {
  const auto it = std::find(m_buttons.begin(), m_buttons.end(), from);
  if (it == m_buttons.end() || m_buttons.size() < 2) return nullptr;
  const int n = static_cast<int>(m_buttons.size());
  int index = static_cast<int>(it - m_buttons.begin());
  // At most n - 1 steps, so the search never comes back to `from`. Adding n keeps the index from
  // going negative: with 4 buttons, index 0 and step -1 give (0 - 1 + 4) % 4 = 3.
  for (int tries = 1; tries < n; ++tries) {
    index = (index + step + n) % n;
    if (m_buttons[static_cast<size_t>(index)]->IsWindowVisible()) return m_buttons[static_cast<size_t>(index)];
  }
  return nullptr;
}

void COV_MainMenu::TrackTick() {
  if (m_pCurrentButton == nullptr) return;
  const bool left = (::GetAsyncKeyState(VK_LEFT) & 0x8000) != 0;
  const bool right = (::GetAsyncKeyState(VK_RIGHT) & 0x8000) != 0;
  if (!left && !right) {
    POINT cursor = {0, 0};
    ::GetCursorPos(&cursor);
    // A resting mouse must not switch menus, or it would undo a move made with the arrow keys.
    if (cursor.x == m_lastCursor.x && cursor.y == m_lastCursor.y) return;
    m_lastCursor = cursor;
    for (COV_UniButton* button : m_buttons) {
      RECT r = {0, 0, 0, 0};
      if (!button->IsWindowVisible()) continue;
      button->GetWindowRect(&r);
      if (::PtInRect(&r, cursor)) {
        if (button != m_pCurrentButton) SwitchToButton(button);
        return;
      }
    }
    return;
  }
  // Arrow keys take precedence over the mouse, and right wins when both are down.
  if (COV_UniButton* next = NeighbourButton(m_pCurrentButton, right ? 1 : -1)) SwitchToButton(next);
}

LRESULT COV_MainMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kMainMenuTrackTimer) {
    TrackTick();
    return 0;
  }
  if (message == WM_CANCELMODE) {
    const LRESULT result = COV_MenuParent<CJorvoDlg>::WindowProc(message, wParam, lParam);
    // Cancelling the mode ends a popup this bar tracks, as the system's
    // default handling does.
    if (m_pCurrentMenu != nullptr) ::EndMenu();
    return result;
  }
  if (message == kMainMenuOpenButton) {
    for (COV_UniButton* button : m_buttons) {
      if (button->GetDlgCtrlID() == static_cast<int>(wParam)) {
        // The button is looked up again by id and may have been hidden since the post; then
        // nothing opens.
        if (button->IsWindowVisible()) OpenButtonMenu(button);
        break;
      }
    }
    return 0;
  }
  return COV_MenuParent<CJorvoDlg>::WindowProc(message, wParam, lParam);
}
