#pragma once
// The main window's pop-up menus: each is built afresh from its menu
// resource when it opens, styled from the skin section "MAINMENU" and
// adjusted to the program state the caller hands in. The Internet menu and
// its online album sub-menu are built once and kept for the window's life.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

class COV_Menu;
class CKeyboardHandlerBase;

// An available introduction (number 0 to 22, its kind and its name).
struct CMainMenuIntroduction {
  int number = 0;
  int kind = 0;
  std::wstring name;
};

// An automatic backup of the library the database menu offers to restore:
// its command (5066 + the backup's number) and its text.
struct CMainMenuAutoBackup {
  UINT commandId = 0;
  std::wstring text;
};

// What the menus are adjusted to.
struct CMainMenuState {
  int menuFeatures = 0;
  bool hasMainPlaylistPanel = false;
  // The web-radio station list (2962) is one of the window's views.
  bool hasStationList = false;
  bool printDesignerAvailable = false;
  bool activeListHasPlayerPlaylist = false;
  bool mediaScanBusy = false;
  // The automatic backups that exist, in the order of their numbers.
  std::vector<CMainMenuAutoBackup> autoBackups;
  std::vector<CMainMenuIntroduction> introductions;
  std::wstring onlineWorkshops;  // "Web"/"OnlineWorkshops"
  bool tourShown = false;
  bool tourButtonsBitmap = false;
  std::wstring programText = L"sonvera";
  std::wstring playlistTerm = L"Playliste";
  int viewMenuFlags = 0;
  bool effectsPageExists = false;
  bool videoMonitorVisible = false;
  int topMost = 0;
  int crossfadeMs = 0;
  // The online album client: offered, its title, the print partner and the
  // synchronisation address of the service, and the link item's text.
  bool albumOffered = false;
  std::wstring albumTitle;
  std::wstring printPartnerName;
  std::wstring albumSyncUrl;
  std::wstring albumLinkText;
  // Fills the skins sub-menu; true when it has entries.
  std::function<bool(COV_Menu&)> fillSkins;
  // The window's own view-item adjustments (its layers); without one the
  // topmost flag checks "&Immer im Vordergrund".
  std::function<void(COV_Menu*)> updateViewMenu;
  CKeyboardHandlerBase* shortcuts = nullptr;
};

class CMainMenus {
 public:
  // The menu-bar buttons that open a menu.
  enum : UINT { kBtnFile = 6426, kBtnEdit = 6427, kBtnLibrary = 6821, kBtnWindow = 5327, kBtnHelp = 5334 };

  CMainMenus();
  ~CMainMenus();
  CMainMenus(const CMainMenus&) = delete;
  CMainMenus& operator=(const CMainMenus&) = delete;

  // The popup of a menu-bar button; false for a button without one here.
  bool FillMenuBarPopup(UINT buttonId, COV_Menu* menu, const CMainMenuState& state);

  // The commands of the window's buttons and keys that open a menu rather
  // than act: the File (2701), Window (2714), Internet (2762) and Help (2824)
  // menus, the playlist menu (4000) and the crossfade mode (2313) and time
  // (6265) menus, and the web-radio menu (2712).
  enum : UINT {
    kCmdFileMenu = 2701,
    kCmdWindowMenu = 2714,
    kCmdInternetMenu = 2762,
    kCmdHelpMenu = 2824,
    kCmdPlaylistMenu = 4000,
    kCmdCrossfadeModeMenu = 2313,
    kCmdCrossfadeTimeMenu = 6265,
    kCmdWebradioMenu = 2712,
  };
  struct SCommandMenu {
    COV_Menu* menu = nullptr;  // the menu to show (`own` or the kept Internet menu)
    bool atWindow = false;     // shown at the main window's own rectangle
    // 2712 without a station list: the active content view shows its own
    // context menu instead (menu stays null).
    bool contentViewMenu = false;
  };
  static bool IsMenuCommand(UINT commandId);
  // Builds the menu of such a command into `own` (the Internet menu is the
  // kept one and `own` stays empty); the result's menu is null for any
  // other command. The menus that their builders leave without shortcut
  // texts get them here.
  SCommandMenu BuildCommandMenu(UINT commandId, COV_Menu* own, const CMainMenuState& state);

  void BuildFileMenu(COV_Menu* menu, const CMainMenuState& state);
  void BuildLibraryMenu(COV_Menu* menu, const CMainMenuState& state);
  void BuildHelpMenu(COV_Menu* menu, const CMainMenuState& state);
  void BuildWindowMenu(COV_Menu* menu, const CMainMenuState& state);
  void BuildPlaylistMenu(COV_Menu* menu, const CMainMenuState& state);
  void BuildCrossfadeMenu(COV_Menu* menu);
  void BuildCrossfadeTimeMenu(COV_Menu* menu, const CMainMenuState& state);
  // The base view-item rules of the Window menu, then the window's own.
  void UpdateViewMenu(COV_Menu* menu, const CMainMenuState& state);
  // The Internet menu, built the first time it is needed.
  COV_Menu* GetInternetMenu(const CMainMenuState& state);
  // Builds the Internet menu once, then puts the album sub-menu in place of
  // "Online Komponenten initialisieren..." (32719) of `menu`.
  void BuildMenu1011(COV_Menu* menu, const CMainMenuState& state);
  // Command 32719: nothing once the Internet menu is built.
  bool InitOnlineComponents(const CMainMenuState& state);

  bool IsInternetMenuBuilt() const { return m_bInternetBuilt; }
  // How often a build of the Internet menu showed the wait cursor.
  int GetWaitCursorCount() const { return m_nWaitCursors; }
  // The album sub-menu of the Internet menu, or null.
  static COV_Menu* GetAlbumSubMenu();

 private:
  void BuildInternetMenu(COV_Menu* menu, const CMainMenuState& state);
  void EnsureInternetMenu(const CMainMenuState& state);

  std::unique_ptr<COV_Menu> m_pInternetMenu;
  bool m_bInternetBuilt = false;
  int m_nWaitCursors = 0;
};

// Helpers of the builders.
// A new styled menu, from `resourceId` (-1: empty).
std::unique_ptr<COV_Menu> NewSkinnedMenu(int resourceId);
// Loads `resourceId` into `menu` and styles it from "MAINMENU".
void LoadSkinnedMenu(COV_Menu* menu, int resourceId);
// The position of the item of `commandId` in `menu`'s own entries; -1.
int FindMenuPosition(COV_Menu* menu, UINT commandId);
// Inserts `sub` before the placeholder `placeholderId` with the
// placeholder's text (or `text`) and removes the placeholder. A missing
// placeholder takes nothing in (`sub` is deleted when owned).
bool ReplacePlaceholder(COV_Menu* menu, UINT placeholderId, COV_Menu* sub, const wchar_t* text, bool own,
                        CKeyboardHandlerBase* shortcuts);
// `format` with its first "%s" replaced by `value`; the first letter upper-cased.
std::wstring FillTermFormat(const std::wstring& format, const std::wstring& value, bool upperFirst);
