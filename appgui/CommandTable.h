#pragma once
// The routable commands of the main window's keyboard handler: a fixed,
// ordered table whose order is the order of the map's commands, which the
// shortcut file ("Shortcuts_" plus the handler's name, one key per command
// name) and the first-match lookups of menus and tooltips follow. Names are
// not unique: a few commands exist twice with different ids.

#include "platform/win32/base/Types.h"

class CKeyToCommandMap;
class CWnd;

// What the table's own commands ask of the main window layer. The main
// window installs it; until then those commands do nothing.
class IMainWindowCommandHost {
 public:
  virtual ~IMainWindowCommandHost() = default;
  virtual void CloseVideoWindow() = 0;                      // "VideomonitorESC"
  virtual void StartStopActiveDeck() = 0;                   // "StartStopSelected"
  virtual void ToggleVideoWindow() = 0;                     // shown when hidden, hidden when shown
  virtual void GotoLibrarySearchResult(int previous) = 0;  // 0 next, 1 previous
  virtual void NaviOpenNext() = 0;
  virtual void NaviOpenPrev() = 0;
  virtual void ToggleVideoDescription() = 0;  // the video engine's description overlay
  // Steps of the window whose handler got the key, when it is a window of
  // that kind (browse history, tab-view container, tab view); false when not.
  virtual bool GoBackInHistory(CWnd* window) = 0;
  virtual bool GoForwardInHistory(CWnd* window) = 0;
  virtual bool TogglePane(CWnd* window, int which) = 0;  // 1 navigator, 0 burn and playlist area
  virtual bool ActivateSearchOnFirstTab(CWnd* window) = 0;
};
IMainWindowCommandHost* SetMainWindowCommandHost(IMainWindowCommandHost* host);  // not owned
IMainWindowCommandHost* GetMainWindowCommandHost();

// The video-effect shortcut manager's two keyboard commands
// ("CVideoFXShortcutManager::OnToggleVideoMonitor" and
// "CVideoFXShortcutManager::OnExportBitmap"). The program installs its
// manager when it makes it; until then, and after it is removed, the rows
// go to a stand-in whose toggle asks the main window directly and whose
// export does nothing.
class IVideoFXShortcutCommands {
 public:
  virtual ~IVideoFXShortcutCommands() = default;
  virtual void OnToggleVideoMonitor() = 0;
  virtual void OnExportBitmap() = 0;
};
// Not owned; null puts the stand-in back. Answers the one installed before
// (null for the stand-in). GUI thread only.
IVideoFXShortcutCommands* SetVideoFXShortcutCommands(IVideoFXShortcutCommands* commands);

// The main window's table.
struct CMainWindowCommandTable {
  static constexpr int kCommandCount = 359;
  // The handler's name: its shortcut section is "Shortcuts_Global".
  static constexpr const wchar_t* kShortcutSetName = L"Global";
  // Appends the table's commands to `map` in table order.
  static void InitCommandMap(CKeyToCommandMap& map);
};
