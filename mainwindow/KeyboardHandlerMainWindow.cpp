#include "mainwindow/ShortcutsMainWindow.h"

#include "appgui/CommandTable.h"
#include "appgui/KeyToCommandMap.h"

namespace {

// Made during static initialisation, like the maps of the other window
// classes, so that the list of all maps holds it from the start.
CKeyToCommandMap g_mainWindowKeys(&CMainWindowCommandTable::InitCommandMap);

}  // namespace

CKeyToCommandMap& CMainWindowShortcuts::GetStaticKeyToCommandMap() { return g_mainWindowKeys; }

CMainWindowKeyboardHandler::CMainWindowKeyboardHandler()
    : CKeyboardHandler<CMainWindowShortcuts>(CMainWindowCommandTable::kShortcutSetName) {}
