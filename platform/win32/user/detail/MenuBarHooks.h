#pragma once
// The seam between DefWindowProc and the menu library (platform_win32_menus):
// the window manager does not know menus, so the menu library installs
// these when it is linked (static initialisation of Menu.cpp). Each hook is
// called without the window manager's lock.

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32::user {

struct MenuBarHooks {
  // The height the window's menu bar takes above the client area (0: none).
  int (*height)(HWND hwnd) = nullptr;
  // Draws the menu bar after the frame and caption (WM_NCPAINT, WM_NCACTIVATE).
  void (*paint)(HWND hwnd) = nullptr;
  // WM_SYSCOMMAND with SC_MOUSEMENU or SC_KEYMENU: runs the menu bar's loop.
  void (*sysCommand)(HWND hwnd, WPARAM command, LPARAM lParam) = nullptr;
};

inline MenuBarHooks& GetMenuBarHooks() {
  static MenuBarHooks hooks;
  return hooks;
}

}  // namespace sonvera::win32::user
