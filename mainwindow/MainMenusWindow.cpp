// The main window's side of its menus: the program state the menu builders
// adjust the menus to, and the popups of the menu bar's buttons.

#include <memory>

#include "app/Raradado.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/EffectsWindowSeam.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/RaradaDoDlg.h"
#include "skin/controls/Menu.h"

namespace {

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
  state.effectsPageExists = IsEffectsWindowOpen();
  state.shortcuts = window.GetKeyboardHandler();
  state.updateViewMenu = [&window](COV_Menu* menu) { window.UpdateViewMenu(menu); };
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
  MainMenusOf(this).FillMenuBarPopup(buttonId, menu, MainMenuStateOf(*this));
}

COV_Menu* CRaradaDoDlg::GetOnlineMenu() { return MainMenusOf(this).GetInternetMenu(MainMenuStateOf(*this)); }
