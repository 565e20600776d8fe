#pragma once
// The main window's keyboard handler: the static map of the main window's
// routable commands (filled from the command table at program start) and
// the shortcut set "Global" of "shortcuts.ini". The main window holds one
// CMainWindowKeyboardHandler, sets its target and command window to itself
// and loads the set once its interface is shown.

#include "appgui/KeyboardHandler.h"

class CKeyToCommandMap;

struct CMainWindowShortcuts {
  static CKeyToCommandMap& GetStaticKeyToCommandMap();
};

class CMainWindowKeyboardHandler : public CKeyboardHandler<CMainWindowShortcuts> {
 public:
  CMainWindowKeyboardHandler();
};
