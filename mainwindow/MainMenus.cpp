/*
 * Builds the main window's pop-up menus: a builder loads a menu resource, then removes, greys,
 * ticks, renames or replaces items by command id to match the CMainMenuState passed in.
 * FillMenuBarPopup leads to the builders from the menu-bar buttons, BuildCommandMenu from
 * commands. Both fill a menu the caller supplies, except for the Internet menu, which a CMainMenus
 * object builds once, keeps and lends to the File menu. Its album sub-menu is also reached through
 * a file-wide pointer, so the playlist menu has the Internet menu built before it looks for the
 * album.
 */
#include "mainwindow/MainMenus.h"

#include <cwctype>

#include "appgui/JorvoMenu.h"
#include "appgui/KeyboardHandlerBase.h"
#include "mainwindow/detail/MainMenuResources.h"
#include "skin/controls/Menu.h"

using mainmenus::LoadMainMenuString;

namespace {

constexpr const wchar_t* kMenuSection = L"MAINMENU";
// Borrowed pointer, shared across CMainMenus objects; the Internet menu that took the sub-menu in
// owns it. It is set only after a successful insertion and cleared when that Internet menu's
// CMainMenus is destroyed.
COV_Menu* g_pAlbumSubMenu = nullptr;

std::wstring ItemText(COV_Menu* menu, UINT commandId) {
  CString text;
  menu->GetItemText(commandId, text, MF_BYCOMMAND);
  return static_cast<const wchar_t*>(text);
}

void SetText(COV_Menu* menu, UINT commandId, const std::wstring& text) {
  menu->SetItemText(commandId, MF_BYCOMMAND, 1, text.c_str());
}

void Remove(COV_Menu* menu, UINT commandId) { menu->RemoveItem(commandId, MF_BYCOMMAND); }
void Grey(COV_Menu* menu, UINT commandId) { menu->EnableMenuItem(commandId, MF_BYCOMMAND | MF_GRAYED); }
void Check(COV_Menu* menu, UINT commandId, bool on) {
  menu->CheckMenuItem(commandId, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Belongs after the removals, since these can leave separators with nothing between them.
// `descend` tells the handler whether to go into sub-menus too.
void Tidy(COV_Menu* menu, CKeyboardHandlerBase* shortcuts, bool descend) {
  menu->RemoveRedundantSeparators();
  if (shortcuts != nullptr) shortcuts->AddShortcutsToMenu(menu, descend);
}

// The skins sub-menu in place of 35299; the item goes in any case.
void PutSkins(COV_Menu* menu, const CMainMenuState& state) {
  // Without a callback or a placeholder no gallery is filled at all. If fillSkins returns false,
  // the unique_ptr frees the unused menu.
  if (state.fillSkins && FindMenuPosition(menu, 35299) >= 0) {
    std::unique_ptr<COV_Menu> skins = NewSkinnedMenu(-1);
    if (state.fillSkins(*skins)) ReplacePlaceholder(menu, 35299, skins.release(), nullptr, true, state.shortcuts);
  }
  // Needed for the paths that put nothing in place; after a replacement the placeholder is already
  // gone.
  Remove(menu, 35299);
}

}  // namespace

std::unique_ptr<COV_Menu> NewSkinnedMenu(int resourceId) {
  auto menu = std::make_unique<COV_Menu>(nullptr, 1);
  LoadSkinnedMenu(menu.get(), resourceId);
  return menu;
}

void LoadSkinnedMenu(COV_Menu* menu, int resourceId) {
  mainmenus::EnsureMainMenuResources();
  ApplySkinToMenu(menu, resourceId, kMenuSection);
}

// Searches one level only and passes over entries that open a sub-menu. The position holds only
// until items before it are inserted or removed, so look it up again after such a change.
int FindMenuPosition(COV_Menu* menu, UINT commandId) {
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr) return -1;
  const int count = ::GetMenuItemCount(menu->GetSafeHmenu());
  for (int i = 0; i < count; ++i)
    if (::GetSubMenu(menu->GetSafeHmenu(), i) == nullptr && ::GetMenuItemID(menu->GetSafeHmenu(), i) == commandId)
      return i;
  return -1;
}

// With `own` set, `sub` is used up whatever happens: the menu takes it or it is deleted here.
// Callers therefore pass release() and must not touch the pointer after a false result. Without
// `own` the caller's side keeps it in both cases.
bool ReplacePlaceholder(COV_Menu* menu, UINT placeholderId, COV_Menu* sub, const wchar_t* text, bool own,
                        CKeyboardHandlerBase* shortcuts) {
  const int position = FindMenuPosition(menu, placeholderId);
  bool inserted = false;
  if (position >= 0 && sub != nullptr) {
    // The placeholder's text is read while the item still exists, as it is gone after the removal
    // below.
    const std::wstring title = text != nullptr ? std::wstring(text) : ItemText(menu, placeholderId);
    if (shortcuts != nullptr) shortcuts->AddShortcutsToMenu(sub, false);
    // The insertion pushes the placeholder down: found at position 4, it moves to 5 and the
    // sub-menu takes 4. That is why the removal goes by command id and not by `position`.
    inserted = menu->InsertPopupMenu(static_cast<UINT>(position), MF_BYPOSITION, sub, title.c_str(), own) != FALSE;
  }
  if (!inserted && own) delete sub;
  // The placeholder goes even when `sub` was null or the insertion failed, so no dead entry stays
  // behind.
  if (position >= 0) Remove(menu, placeholderId);
  return inserted;
}

// For example "neue %s" with "Playliste" gives "Neue Playliste" when upperFirst is set and "neue
// Playliste" when not. A format without "%s" keeps its wording, and a "%s" inside `value` is not
// expanded again.
std::wstring FillTermFormat(const std::wstring& format, const std::wstring& value, bool upperFirst) {
  std::wstring out = format;
  const size_t at = out.find(L"%s");
  if (at != std::wstring::npos) out.replace(at, 2, value);
  if (upperFirst && !out.empty() && std::iswalpha(out[0])) out[0] = static_cast<wchar_t>(std::towupper(out[0]));
  return out;
}

CMainMenus::CMainMenus() = default;

CMainMenus::~CMainMenus() {
  // The members are still alive in the destructor's body, so the sub-menus can be compared here.
  // The shared pointer is cleared only if it belongs to this object's Internet menu; one set by
  // another object stays.
  if (m_pInternetMenu != nullptr) {
    for (COV_Menu* sub : m_pInternetMenu->GetSubMenus())
      if (sub == g_pAlbumSubMenu) g_pAlbumSubMenu = nullptr;
  }
}

COV_Menu* CMainMenus::GetAlbumSubMenu() { return g_pAlbumSubMenu; }

bool CMainMenus::FillMenuBarPopup(UINT buttonId, COV_Menu* menu, const CMainMenuState& state) {
  if (menu == nullptr) return false;
  switch (buttonId) {
    case kBtnFile:
      BuildFileMenu(menu, state);
      return true;
    case kBtnLibrary:
      BuildLibraryMenu(menu, state);
      return true;
    case kBtnWindow:
      BuildWindowMenu(menu, state);
      return true;
    case kBtnHelp:
      BuildHelpMenu(menu, state);
      return true;
    // kBtnEdit ends here too: it has an id but no builder, and the menu stays untouched.
    default:
      return false;
  }
}

bool CMainMenus::IsMenuCommand(UINT commandId) {
  switch (commandId) {
    case kCmdFileMenu:
    case kCmdWindowMenu:
    case kCmdInternetMenu:
    case kCmdHelpMenu:
    case kCmdPlaylistMenu:
    case kCmdCrossfadeModeMenu:
    case kCmdCrossfadeTimeMenu:
    case kCmdWebradioMenu:
      return true;
    default:
      return false;
  }
}

CMainMenus::SCommandMenu CMainMenus::BuildCommandMenu(UINT commandId, COV_Menu* own, const CMainMenuState& state) {
  SCommandMenu out;
  if (own == nullptr) return out;
  switch (commandId) {
    case kCmdFileMenu:
      BuildFileMenu(own, state);
      break;
    case kCmdWindowMenu:
      BuildWindowMenu(own, state);
      break;
    case kCmdHelpMenu:
      BuildHelpMenu(own, state);
      break;
    case kCmdInternetMenu:
      // Returned early so that `own` stays empty. The menu still belongs to this object, and the
      // caller may show it but not delete it.
      out.menu = GetInternetMenu(state);
      return out;
    case kCmdPlaylistMenu:
      BuildPlaylistMenu(own, state);
      // The playlist and crossfade builders do not run Tidy, so their shortcut texts are added
      // here; File, Window and Help already got theirs.
      if (state.shortcuts != nullptr) state.shortcuts->AddShortcutsToMenu(own, false);
      out.atWindow = true;
      break;
    case kCmdCrossfadeModeMenu:
      BuildCrossfadeMenu(own);
      if (state.shortcuts != nullptr) state.shortcuts->AddShortcutsToMenu(own, false);
      out.atWindow = true;
      break;
    case kCmdCrossfadeTimeMenu:
      BuildCrossfadeTimeMenu(own, state);
      if (state.shortcuts != nullptr) state.shortcuts->AddShortcutsToMenu(own, false);
      break;
    case kCmdWebradioMenu:
      if (!state.hasStationList) {
        out.contentViewMenu = true;
        return out;
      }
      LoadSkinnedMenu(own, mainmenus::IDR_MENU_WEBRADIO);
      if (state.shortcuts != nullptr) state.shortcuts->AddShortcutsToMenu(own, false);
      break;
    default:
      return out;
  }
  out.menu = own;
  return out;
}

void CMainMenus::BuildFileMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_FILE);
  ReplacePlaceholder(menu, 35021, NewSkinnedMenu(mainmenus::IDR_MENU_BURNER).release(), nullptr, true,
                     state.shortcuts);
  // Bit 4 of menuFeatures suppresses the skins sub-menu: a value of 5 removes the item, a value of
  // 3 lets PutSkins try to fill it.
  if ((state.menuFeatures & 4) == 0)
    PutSkins(menu, state);
  else
    Remove(menu, 35299);
  Remove(menu, 32609);
  if (!state.hasMainPlaylistPanel)
    for (UINT id : {34214u, 34234u, 32685u}) Grey(menu, id);
  if (!state.printDesignerAvailable) Remove(menu, 32858);
  if (!state.activeListHasPlayerPlaylist) Grey(menu, 35289);
  menu->EnableMenuItem(64768, MF_BYCOMMAND | MF_ENABLED);
  for (UINT id : {35169u, 35189u, 32671u}) Remove(menu, id);
  Tidy(menu, state.shortcuts, true);
  // The Internet menu stays the window's: the File menu only shows it. It
  // goes in after the shortcuts, as it has its own from its one build (the
  // descent would add them again at every opening).
  if (FindMenuPosition(menu, 32915) >= 0)
    ReplacePlaceholder(menu, 32915, GetInternetMenu(state), nullptr, false, nullptr);
}

void CMainMenus::BuildLibraryMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_LIBRARY);
  Remove(menu, 34088);
  Remove(menu, 34089);
  Grey(menu, 35135);
  // The automatic backups follow the grey "Datenbank wiederherstellen" as
  // its choices; without any it stands alone.
  int at = FindMenuPosition(menu, 35135);
  // Incrementing first puts each backup after the one before: with 35135 at position 3 they land
  // at 4, 5, 6 and keep the list's order.
  if (at >= 0)
    for (const CMainMenuAutoBackup& backup : state.autoBackups)
      menu->InsertItem(static_cast<UINT>(++at), MF_BYPOSITION | MF_STRING, backup.commandId, backup.text.c_str());
  // One command both starts and stops the analysis, so its text follows the scan state at the
  // moment of opening.
  SetText(menu, 32840,
          static_cast<const wchar_t*>(LoadMainMenuString(state.mediaScanBusy ? mainmenus::IDS_ANALYSE_STOP
                                                                             : mainmenus::IDS_ANALYSE_COLLECTION)));
  Tidy(menu, state.shortcuts, false);
}

void CMainMenus::BuildHelpMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_HELP);
  for (UINT id : {32721u, 32722u, 32723u, 35046u}) Remove(menu, id);
  SetText(menu, 57664, FillTermFormat(ItemText(menu, 57664), state.programText, false));
  Remove(menu, 35276);
  Remove(menu, 32838);

  std::unique_ptr<COV_Menu> intros;
  // Points into state.introductions, which outlives this call, and is read only when exactly one
  // entry was accepted.
  const CMainMenuIntroduction* single = nullptr;
  int available = 0;
  bool otherKind = false;
  for (const CMainMenuIntroduction& intro : state.introductions) {
    // Keeps the command ids within 35098 to 35120; a number outside the range is neither added nor
    // counted.
    if (intro.number < 0 || intro.number > 22) continue;
    if (intros == nullptr) intros = NewSkinnedMenu(-1);
    intros->AppendItem(MF_STRING, 35098 + static_cast<UINT>(intro.number), intro.name.c_str());
    if (intro.kind != 0) otherKind = true;
    single = &intro;
    ++available;
  }
  // A single introduction becomes a plain item in place of the placeholder, and the sub-menu begun
  // for it is freed unused. Two or more become a sub-menu, titled with the general topics text
  // once one of them has a non-zero kind, otherwise with the placeholder's own text.
  const int videos = FindMenuPosition(menu, 35047);
  if (available == 1 && videos >= 0) {
    menu->InsertItem(static_cast<UINT>(videos), MF_BYPOSITION | MF_STRING, 35098 + static_cast<UINT>(single->number),
                     single->name.c_str());
  } else if (available >= 2) {
    const std::wstring title =
        otherKind ? std::wstring(static_cast<const wchar_t*>(LoadMainMenuString(mainmenus::IDS_INTRO_TOPICS))) : ItemText(menu, 35047);
    ReplacePlaceholder(menu, 35047, intros.release(), title.c_str(), true, state.shortcuts);
  }
  Remove(menu, 35047);

  // A setting of "0" counts as switched off, just like an empty one.
  if (state.onlineWorkshops.empty() || state.onlineWorkshops == L"0") Remove(menu, 32655);
  // Two flags choose among four texts: tourShown decides between open and close, tourButtonsBitmap
  // between the tour and the guide wording.
  UINT tour = mainmenus::IDS_TOUR_OPEN;
  if (state.tourShown)
    tour = state.tourButtonsBitmap ? mainmenus::IDS_GUIDE_CLOSE : mainmenus::IDS_TOUR_CLOSE;
  else if (state.tourButtonsBitmap)
    tour = mainmenus::IDS_GUIDE_OPEN;
  // The tab splits the item into its label and the right-hand column where Windows menus show the
  // key.
  SetText(menu, 32842,
          std::wstring(static_cast<const wchar_t*>(LoadMainMenuString(tour))) + L"\t" +
              static_cast<const wchar_t*>(LoadMainMenuString(mainmenus::IDS_CTRL_PLUS)) + L"F1");
  SetText(menu, 32850, static_cast<const wchar_t*>(LoadMainMenuString(mainmenus::IDS_TIP_OF_THE_DAY)));
  Tidy(menu, state.shortcuts, false);
}

void CMainMenus::BuildWindowMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_WINDOW);
  PutSkins(menu, state);
  UpdateViewMenu(menu, state);
  Tidy(menu, state.shortcuts, false);
}

void CMainMenus::UpdateViewMenu(COV_Menu* menu, const CMainMenuState& state) {
  // The two bits are tested separately: flags of 2 keep 34221 and drop 34220, flags of 2050 keep
  // both.
  if ((state.viewMenuFlags & 2) == 0) Remove(menu, 34221);
  if ((state.viewMenuFlags & 2048) == 0) Remove(menu, 34220);
  Remove(menu, 34224);
  Check(menu, 34222, state.effectsPageExists);
  SetText(menu, 34222, static_cast<const wchar_t*>(LoadMainMenuString(mainmenus::IDS_EFFECTS)));
  Remove(menu, 35042);
  Check(menu, 34223, state.videoMonitorVisible);
  // The callback replaces the topmost tick rather than adding to it, so a window that supplies one
  // has to set 34228 itself if it wants the tick.
  if (state.updateViewMenu)
    state.updateViewMenu(menu);
  else
    Check(menu, 34228, state.topMost != 0);
  for (UINT id : {35122u, 34226u, 35282u}) Remove(menu, id);
  menu->RemoveRedundantSeparators();
}

void CMainMenus::BuildPlaylistMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_PLAYLIST);
  // Each item's own text serves as the format, so this must follow a fresh load; once filled in,
  // the "%s" is gone.
  for (UINT id : {4106u, 34213u, 34214u, 34234u})
    SetText(menu, id, FillTermFormat(ItemText(menu, id), state.playlistTerm, true));
  // May build the Internet menu as a side effect, wait cursor included, if nothing has needed it
  // before.
  BuildMenu1011(menu, state);
  Remove(menu, 35171);
  menu->RemoveRedundantSeparators();
}

void CMainMenus::BuildCrossfadeMenu(COV_Menu* menu) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_CROSSFADE_MODE);
  Check(menu, 32910, false);
}

void CMainMenus::BuildCrossfadeTimeMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_CROSSFADE_TIME);
  struct Time {
    int ms;
    UINT id;
  };
  static const Time kTimes[] = {{0, 33993},     {1000, 33994},  {2000, 35179},  {5000, 33995},
                                {10000, 33996}, {15000, 33997}, {20000, 35180}, {30000, 35181}};
  // Only an exact match is ticked: 5000 ticks 33995, while 3000 leaves every entry unticked.
  for (const Time& t : kTimes)
    if (t.ms == state.crossfadeMs) Check(menu, t.id, true);
}

void CMainMenus::EnsureInternetMenu(const CMainMenuState& state) {
  // The state of the first call decides what the menu holds; a later call with another album title
  // or address changes nothing in it.
  if (m_pInternetMenu != nullptr) return;
  m_bInternetBuilt = true;
  ++m_nWaitCursors;
  // Asking the album client may take a while.
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  m_pInternetMenu = std::make_unique<COV_Menu>(nullptr, 1);
  BuildInternetMenu(m_pInternetMenu.get(), state);
  ::SetCursor(previous);
}

COV_Menu* CMainMenus::GetInternetMenu(const CMainMenuState& state) {
  EnsureInternetMenu(state);
  return m_pInternetMenu.get();
}

void CMainMenus::BuildInternetMenu(COV_Menu* menu, const CMainMenuState& state) {
  LoadSkinnedMenu(menu, mainmenus::IDR_MENU_INTERNET);
  if (state.albumOffered) {
    std::unique_ptr<COV_Menu> album = NewSkinnedMenu(mainmenus::IDR_MENU_ALBUM);
    // The title falls back in steps: the album's own, then at most 128 characters of the print
    // partner's name, then the resource text.
    std::wstring title = state.albumTitle;
    if (title.empty()) title = state.printPartnerName.substr(0, 128);
    if (title.empty()) title = static_cast<const wchar_t*>(LoadMainMenuString(mainmenus::IDS_ONLINE_ALBUM));
    if (!state.albumSyncUrl.empty()) {
      SetText(album.get(), 32615, state.albumLinkText);
    } else {
      // Without a synchronisation address the pages on the service have no
      // address; the album manager stays, and its sign-in tells the user
      // that the service cannot be reached.
      for (UINT id : {32615u, 32747u}) Remove(album.get(), id);
    }
    Remove(album.get(), 35175);
    album->RemoveRedundantSeparators();
    // Kept because release() empties the unique_ptr. It may be published only on success, as
    // ReplacePlaceholder deletes the sub-menu on failure.
    COV_Menu* raw = album.get();
    if (ReplacePlaceholder(menu, 35063, album.release(), title.c_str(), true, nullptr)) g_pAlbumSubMenu = raw;
  }
  Remove(menu, 35063);
  Remove(menu, 35062);
  Remove(menu, 32692);
  Remove(menu, 32714);
  Remove(menu, 35059);
  Tidy(menu, state.shortcuts, false);
}

void CMainMenus::BuildMenu1011(COV_Menu* menu, const CMainMenuState& state) {
  // Must come first, because building the Internet menu is what sets g_pAlbumSubMenu. If no album
  // was offered then, the pointer can still be null and the item is simply removed.
  EnsureInternetMenu(state);
  if (FindMenuPosition(menu, 32719) >= 0 && g_pAlbumSubMenu != nullptr) {
    // The album sub-menu stays the Internet menu's: shown, not taken over.
    std::wstring text = state.albumTitle.empty() ? std::wstring(static_cast<const wchar_t*>(LoadMainMenuString(mainmenus::IDS_ONLINE_ALBUM)))
                                                 : state.albumTitle;
    ReplacePlaceholder(menu, 32719, g_pAlbumSubMenu, text.c_str(), false, nullptr);
  }
  Remove(menu, 32719);
}

// True only for the call that does the build; any earlier route to the Internet menu, such as
// opening the File menu, makes this return false.
bool CMainMenus::InitOnlineComponents(const CMainMenuState& state) {
  if (m_bInternetBuilt) return false;
  EnsureInternetMenu(state);
  return true;
}
