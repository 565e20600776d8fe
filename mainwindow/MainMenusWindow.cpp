// The main window's side of its menus: the program state the menu builders
// adjust the menus to, and the popups of the menu bar's buttons.

#include <memory>

#include "app/Raradado.h"
#include "disc/BurnManager.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/EffectsWindowSeam.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/LibraryBackupCommand.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/RaradaDoDlg.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraImpersonation.h"
#include "scanning/MediaScanEngine.h"
#include "skin/controls/Menu.h"
#include "skin/controls/UniButton.h"
#include "views/ContentView.h"

namespace {

// Counts the menu sets made: the online album is set up once per set.
unsigned g_menusMade = 0;

// The menus of the one main window; the Internet menu lives as long as the
// window does (a new window, or a new window object at the same address,
// starts afresh). The last set is left to the end of the process on
// purpose: its menu handles must not be destroyed after the window system.
CMainMenus& MainMenusOf(const CRaradaDoDlg* window) {
  static const CRaradaDoDlg* owner = nullptr;
  static HWND ownerWindow = nullptr;
  static CMainMenus* menus = nullptr;
  if (menus == nullptr || owner != window || ownerWindow != window->GetSafeHwnd()) {
    delete menus;
    menus = new CMainMenus();
    ++g_menusMade;
    owner = window;
    ownerWindow = window->GetSafeHwnd();
  }
  return *menus;
}

CMainMenuState MainMenuStateOf(CRaradaDoDlg& window) {
  CMainMenuState state;
  state.menuFeatures = window.GetMenuFeatures();
  state.hasMainPlaylistPanel = window.GetView(CRaradaDoDlg::kViewMainPlaylist) != nullptr;
  state.topMost = window.GetTopMost();
  state.viewMenuFlags = window.GetViewMenuFlags();
  state.hasStationList = window.GetView(2962) != nullptr;
  state.effectsPageExists = IsEffectsWindowOpen();
  state.shortcuts = window.GetKeyboardHandler();
  state.updateViewMenu = [&window](COV_Menu* menu) { window.UpdateViewMenu(menu); };
  state.mediaScanBusy = CMediaScanEngine2::IsBusy();
  state.printDesignerAvailable = IsPrintDesignerAvailable();
  // The online album is offered when its client library is there; its
  // provider list and caption are loaded when the window's menus are set
  // up, and every later opening reads what that loaded.
  static unsigned albumSetUpFor = 0;
  MainMenusOf(&window);
  const bool setUp = albumSetUpFor != g_menusMade;
  albumSetUpFor = g_menusMade;
  const SOnlineAlbumMenu album = GetOnlineAlbumMenu(setUp);
  if (album.offered) {
    state.albumOffered = true;
    state.albumTitle = album.title;
    state.albumSyncUrl = CZomraAccountManager::SyncUrl();
    state.albumLinkText = L"Zu meinem Online Album gehen...";
  }
  if (CJorvoMain* main = CJorvoMain::GetInstance()) {
    state.crossfadeMs = main->GetCrossfadeTime();
    state.activeListHasPlayerPlaylist = main->GetSetupPlaylist(main->GetActivePlaylistId()) != nullptr;
  }
  if (CBlobManager* tour = CBlobManager::PeekInstance()) {
    state.tourShown = tour->IsTourShown();
    state.tourButtonsBitmap = !tour->GetGeneral().banderoleButtons.empty();
  }
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
    state.programText = static_cast<const wchar_t*>(app->GetProgramText());
    const CString term = app->GetPlaylistTerm(false);
    if (!term.IsEmpty()) state.playlistTerm = static_cast<const wchar_t*>(term);
    state.onlineWorkshops = static_cast<const wchar_t*>(app->GetConfigString(L"Web", L"OnlineWorkshops", L""));
    state.fillSkins = [app](COV_Menu& menu) { return app->BuildSkinGalleryMenu(menu) != 0; };
    for (int n = 0; n <= 22; ++n) {
      CRaradaDoApp::STutorialVideo video;
      if (app->GetTutorialVideo(n, video, false)) state.introductions.push_back({n, video.kind, video.text});
    }
  }
  return state;
}

}  // namespace

void CRaradaDoDlg::BuildMenuBarPopup(UINT buttonId, COV_Menu* menu) {
  CMainMenuState state = MainMenuStateOf(*this);
  if (buttonId == CMainMenus::kBtnLibrary) state.autoBackups = ListAutoBackupMenuItems();
  MainMenusOf(this).FillMenuBarPopup(buttonId, menu, state);
}

COV_Menu* CRaradaDoDlg::GetOnlineMenu() { return MainMenusOf(this).GetInternetMenu(MainMenuStateOf(*this)); }

bool CRaradaDoDlg::OpenCommandMenu(UINT commandId, HWND source) {
  if (!CMainMenus::IsMenuCommand(commandId) || GetSafeHwnd() == nullptr) return false;
  CMainMenus& menus = MainMenusOf(this);
  COV_Menu own(nullptr, 1);
  const CMainMenus::SCommandMenu built = menus.BuildCommandMenu(commandId, &own, MainMenuStateOf(*this));
  if (built.contentViewMenu) {
    // The active content view's own context menu, below the button.
    CContentView* view = GetCurrentContentView();
    if (view == nullptr) return true;
    HWND at = source != nullptr && ::IsWindow(source) ? source : GetSafeHwnd();
    auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(source));
    RECT r = {0, 0, 0, 0};
    ::GetWindowRect(at, &r);
    if (button != nullptr) button->SetCheck(1, true);
    view->ShowContextMenu(r.left, r.bottom, this, 0);
    if (button != nullptr && button->GetSafeHwnd() != nullptr) button->SetCheck(0, true);
    return true;
  }
  if (built.menu == nullptr || built.menu->GetSafeHmenu() == nullptr) return true;
  // A button of the window's own (a console button) shows pressed while its
  // menu is open; a key's command has none and opens at the window.
  HWND at = built.atWindow || source == nullptr || !::IsWindow(source) ? GetSafeHwnd() : source;
  auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(source));
  RECT r = {0, 0, 0, 0};
  ::GetWindowRect(at, &r);
  if (button != nullptr) button->SetCheck(1, true);
  const UINT chosen =
      static_cast<UINT>(built.menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, r.left, r.bottom, this));
  if (button != nullptr && button->GetSafeHwnd() != nullptr) button->SetCheck(0, true);
  if (chosen != 0 && GetSafeHwnd() != nullptr)
    ::PostMessageW(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(chosen, 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
  return true;
}
