#pragma once
// A top-level window that measures and draws the skinned menus it owns, as
// the program's main window (a skinned dialog) does: the online page's X11
// tests put their panes in it.

#include "platform/mfc/Wnd.h"
#include "skin/controls/Menu.h"

namespace navtest {

class MenuFrame : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM && wParam == 0 &&
        COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
      return TRUE;
    if (message == WM_DRAWITEM && wParam == 0 && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
      return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace navtest
