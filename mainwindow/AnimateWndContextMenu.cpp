/*
 * Turns the mouse button events of a video window into select steps or a context menu. In select
 * mode a left press starts a timer and remembers its point; whichever comes first, the tick in
 * OnContextTimer or the release in OnLButtonUp, decides between menu and step, and m_bLeftArmed
 * and m_bLongPressFired carry that decision from one handler to the next. Opening the menu runs
 * from ShowContextMenu through BuildContextMenu and ContextMenuPoint to TrackContextMenu, while
 * the steps leave as posted messages.
 */
#include "mainwindow/AnimateWndContextMenu.h"

#include "appgui/KeyboardHandlerBase.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"
#include "video/VideoEngine.h"
#include "skin/controls/Menu.h"

// The buttons select only while the engine shows its pictures plainly (the
// modes 1, 4 and 9 leave the mouse free), or when there is no engine.
bool IAnimateWndContextMenu::IsSelectMode() const {
  if (g_regFullscreen_UseButtonsForSelect == 0) return false;
  CVideoEngine* engine = GetVideoEngine();
  if (engine == nullptr) return true;
  const int mode = engine->GetCurrentModeId();
  return mode == 1 || mode == 4 || mode == 9;
}

bool IAnimateWndContextMenu::IsAnyPlayerActive() const {
  CJorvoMain* main = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr;
  return main != nullptr && main->GetActivePlayerMask() != 0;
}

void IAnimateWndContextMenu::SendSelectStep(int direction) {
  // The step is posted, so the mouse handler returns before the main window acts on it. The
  // direction is cut to its lowest bit, and without a main window the step is dropped.
  if (CRaradaDoDlg* main = CRaradaDoDlg::GetMainDlg())
    if (main->GetSafeHwnd() != nullptr)
      ::PostMessageW(main->GetSafeHwnd(), kMessageSelectStep, static_cast<WPARAM>(direction & 1), 0);
}

void IAnimateWndContextMenu::OnLButtonDown(int x, int y, HWND window) {
  if (!IsSelectMode()) return;
  // Clearing the flag here keeps an earlier long press whose release did not arrive from
  // swallowing the release of this new press.
  m_bLongPressFired = false;
  if (window != nullptr) ::SetTimer(window, kTimerLongPress, kLongPressMs, nullptr);
  m_press = POINT{x, y};
  m_bLeftArmed = true;
}

bool IAnimateWndContextMenu::OnContextTimer(UINT_PTR id, HWND window) {
  if (id != kTimerLongPress) return false;
  // A window timer repeats until it is killed, so it goes at its first tick; a button still held
  // down would otherwise open the menu again 500 ms later.
  if (window != nullptr) ::KillTimer(window, kTimerLongPress);
  if (m_bLeftArmed) {
    // Set before the menu opens, because tracking a menu runs its own message loop and the
    // button's release may arrive before the call returns.
    m_bLongPressFired = true;
    OpenContextMenu(m_press.x, m_press.y, window);
  }
  return true;
}

void IAnimateWndContextMenu::OnLButtonUp(int x, int y, HWND window) {
  if (IsSelectMode()) {
    if (m_bLongPressFired) {
      m_bLongPressFired = false;
      m_bLeftArmed = false;
      return;
    }
    if (window != nullptr) ::KillTimer(window, kTimerLongPress);
    SendSelectStep(1);
  } else {
    OpenContextMenu(x, y, window);
  }
  m_bLeftArmed = false;
}

void IAnimateWndContextMenu::OnRButtonDown(int x, int y) {
  if (!IsSelectMode()) return;
  m_rightPress = POINT{x, y};
  m_bHasRightPress = true;
}

void IAnimateWndContextMenu::OnRButtonUp(int x, int y) {
  if (!IsSelectMode()) return;
  // The points must match exactly: pressed at 40,30 and released at 41,30 gives a step only while
  // a deck plays.
  const bool samePoint = m_bHasRightPress && m_rightPress.x == x && m_rightPress.y == y;
  m_bHasRightPress = false;
  if (samePoint || IsAnyPlayerActive()) SendSelectStep(0);
}

std::unique_ptr<COV_Menu> IAnimateWndContextMenu::BuildContextMenu() {
  auto menu = std::make_unique<COV_Menu>(nullptr, 1);
  LoadSkinnedMenu(menu.get(), static_cast<int>(kMenuId));
  if (menu->GetSafeHmenu() == nullptr) return nullptr;
  FillContextMenu(menu.get());
  menu->CheckMenuItem(kCmdButtonsSelect, MF_BYCOMMAND | (IsSelectMode() ? MF_CHECKED : MF_UNCHECKED));
  if (CRaradaDoDlg* main = CRaradaDoDlg::GetMainDlg())
    if (CKeyboardHandlerBase* keys = main->GetKeyboardHandler()) keys->AddShortcutsToMenu(menu.get(), false);
  menu->RemoveRedundantSeparators();
  return menu;
}

POINT IAnimateWndContextMenu::ContextMenuPoint(int x, int y, HWND window) {
  RECT r{0, 0, 0, 0};
  if (window != nullptr) ::GetWindowRect(window, &r);
  POINT point{x + r.left, y + r.top};
  AdjustMenuPoint(&point, window);
  return point;
}

void IAnimateWndContextMenu::AdjustMenuPoint(POINT* point, HWND window) {
  if (point == nullptr || g_regFullscreen_UseButtonsForSelect == 0) return;
  point->x -= 5;
  point->y -= 48;
  if (window != nullptr)
    ::PostMessageW(window, WM_MOUSEMOVE, 0,
                   static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point->x), static_cast<WORD>(point->y))));
}

int IAnimateWndContextMenu::ToggleSelectMode() {
  g_regFullscreen_UseButtonsForSelect = g_regFullscreen_UseButtonsForSelect != 0 ? FALSE : TRUE;
  return g_regFullscreen_UseButtonsForSelect != 0 ? 1 : 0;
}

void IAnimateWndContextMenu::ShowContextMenu(int x, int y, HWND window) {
  std::unique_ptr<COV_Menu> menu = BuildContextMenu();
  if (!menu) return;
  TrackContextMenu(*menu, ContextMenuPoint(x, y, window), window);
}

void IAnimateWndContextMenu::TrackContextMenu(COV_Menu& menu, POINT screen, HWND window) {
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, CWnd::FromHandle(window));
}
