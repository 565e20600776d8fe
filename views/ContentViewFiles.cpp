/*
 * Builds, shows and carries out the context menu of views that list files. ShowContextMenu has
 * BuildContextMenu load the menu, tracks it and hands the chosen id to OnCommand. GetCommandStates
 * derives one state per entry from the selection, RemoveUnsupportedCommands then overrides some of
 * them, and the result decides which items stay, are greyed or vanish. Sub-menus are filled in
 * holder menus and copied in place of placeholder items. The navigation menus for playlists,
 * libraries and devices are made on demand and kept in members, because OnCommand may need them
 * after the pop-up has closed.
 */
#include "views/ContentViewFiles.h"

#include <memory>

#include "appgui/JorvoMenu.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FilesAccumulation.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/Menu.h"
#include "views/ContextMenuResources.h"
#include "views/detail/SelectionHolder.h"

namespace menu_ops = content_view_menu;

namespace {

using views_detail::SelectionHolder;


// A later call overwrites an earlier one, which GetCommandStates relies on. Entries are not
// range-checked and must lie between 0 and kCount - 1.
void Set(ContentViewCommandStates& states, std::initializer_list<int> entries, int32_t value) {
  for (int entry : entries) states[entry] = value;
}


bool HasItems(COV_Menu* menu) {
  // The count is -1 for an invalid handle, so the test is for more than 0 rather than for
  // non-zero.
  return menu != nullptr && menu->GetSafeHmenu() != nullptr && ::GetMenuItemCount(menu->GetSafeHmenu()) > 0;
}

}  // namespace

CContentViewFiles::~CContentViewFiles() {
  ReleaseNavigationMenu(m_pDevicesMenu);
  ReleaseNavigationMenu(m_pLibraryMenu);
  ReleaseNavigationMenu(m_pMyPlaylistsMenu);
}

int CContentViewFiles::GetContextMenuId() { return views::IDR_MENU_FILES; }

// True for every id lets all the sub-menu blocks of BuildContextMenu run, and its test for 2226
// then removes item 32820 whatever entry 67 holds.
bool CContentViewFiles::HasSubmenu(UINT) { return true; }

// ---- the context menu ------------------------------------------------------------------------

void CContentViewFiles::ShowContextMenu(int x, int y, CWnd* parent, int flags) {
  // Set before the menu is built, so IsContextMenuOpen already answers true while sub-menus are
  // being filled.
  m_bContextMenuOpen = true;
  UINT command = 0;
  {
    COVJorvoMenu menu(IDM_FILES_MENU_OPENING, dynamic_cast<IOVJorvoMenuListener*>(parent));
    // The holders only have to live through this block: sub-menus are attached as copies, so the
    // tracked menu does not refer to them.
    std::unique_ptr<COV_Menu[]> holders(new COV_Menu[kSubMenuHolderCount]);
    BuildContextMenu(&menu, holders.get(), x, y, flags);
    // If the view has no window either, the owner is null and TrackContextMenu returns 0, the same
    // as for a dismissed menu.
    CWnd* owner = parent != nullptr ? parent : GetViewWindow();
    command = TrackContextMenu(&menu, x, y, owner);
  }
  // Menu and holders are gone and the flag is cleared before the command runs, so a command that
  // opens a dialog or asks IsContextMenuOpen finds no menu open.
  m_bContextMenuOpen = false;
  // A dismissed menu gives 0, which reaches the listeners like any other id.
  OnCommand(command);
}

// Hands out the holders one after another; the shared counter keeps a holder from being used twice
// in one build. Null, when there is no array or all 16 are taken, is a normal result:
// SetMenuItemState ignores it and ReplaceWithPopup just removes the placeholder.
COV_Menu* CContentViewFiles::NextHolder(COV_Menu* holders, int& next, int resourceId) {
  if (holders == nullptr || next >= kSubMenuHolderCount) return nullptr;
  COV_Menu* holder = &holders[next++];
  GetContentViewHost().ApplyMenuSkin(holder, resourceId);
  return holder;
}

IContentViewNavigationMenu* CContentViewFiles::EnsureNavigationMenu(EContentViewNavigationMenu kind) {
  IContentViewNavigationMenu** slot = kind == EContentViewNavigationMenu::eMyPlaylists ? &m_pMyPlaylistsMenu
                                      : kind == EContentViewNavigationMenu::eLibraries ? &m_pLibraryMenu
                                                                                       : &m_pDevicesMenu;
  // A failed creation leaves the slot null, so the next build tries again.
  if (*slot == nullptr) {
    *slot = GetContentViewHost().CreateNavigationMenu(kind);
    // The library menu is filled once, right after it was made.
    if (*slot != nullptr && kind == EContentViewNavigationMenu::eLibraries) (*slot)->Refresh();
  }
  return *slot;
}

// Takes the member by reference and clears it, so a second call does nothing and
// EnsureNavigationMenu makes a new menu when next asked.
void CContentViewFiles::ReleaseNavigationMenu(IContentViewNavigationMenu*& menu) {
  if (menu != nullptr) menu->Release();
  menu = nullptr;
}

// Gives what exists at the moment and creates nothing, so the result may be null, unlike the usual
// result of EnsureNavigationMenu.
IContentViewNavigationMenu* CContentViewFiles::GetNavigationMenu(EContentViewNavigationMenu kind) const {
  switch (kind) {
    case EContentViewNavigationMenu::eMyPlaylists: return m_pMyPlaylistsMenu;
    case EContentViewNavigationMenu::eLibraries: return m_pLibraryMenu;
    default: return m_pDevicesMenu;
  }
}

void CContentViewFiles::FillNewSubmenu(COV_Menu* menu, COV_Menu* holder, ContentViewCommandStates&) {
  if (holder != nullptr) {
    GetContentViewHost().ApplyMenuSkin(holder, views::IDR_MENU_NEW);
    if (COV_Menu* attached = menu_ops::ReplaceWithPopup(menu, 32645, holder)) AddShortcutTexts(attached);
  }
  // Needed for the call without a holder; otherwise ReplaceWithPopup has already removed the
  // placeholder.
  menu_ops::RemoveCommand(menu, 32645);
}

void CContentViewFiles::BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int, int, int flags) {
  if (menu == nullptr) return;
  IContentViewHost& host = GetContentViewHost();
  // Loads the items, so it has to come before the HasItem tests below.
  host.ApplyMenuSkin(menu, GetContextMenuId());
  ContentViewCommandStates states;
  // The flags argument serves as the default state: a caller passing eCommandRemoved hides the
  // entries that get the default, one passing eCommandGrayed greys them.
  GetCommandStates(states, flags);
  RemoveUnsupportedCommands(states);
  int next = 0;
  // Removes the placeholder whether or not a sub-menu could be attached; a null or empty source
  // leaves no entry behind. Shortcut texts go to the attached copy, which is what the user sees.
  auto attach = [&](UINT placeholder, COV_Menu* source) {
    if (COV_Menu* attached = menu_ops::ReplaceWithPopup(menu, placeholder, source)) {
      AddShortcutTexts(attached);
      return attached;
    }
    return static_cast<COV_Menu*>(nullptr);
  };

  // "Neu"
  if (menu_ops::HasItem(menu, 32645)) {
    // GetCommandStates clears entry 36 only when nothing is selected, so this sub-menu is offered
    // for an empty selection and dropped otherwise.
    if (states[36] != 0) {
      menu_ops::RemoveCommand(menu, 32645);
    } else {
      COV_Menu* holder = holders != nullptr && next < kSubMenuHolderCount ? &holders[next++] : nullptr;
      FillNewSubmenu(menu, holder, states);
    }
  }
  // Convert.
  if (HasSubmenu(32637) && menu_ops::HasItem(menu, 32637)) {
    COV_Menu* sub = NextHolder(holders, next, views::IDR_MENU_CONVERT);
    SetMenuItemState(sub, 35023, states[5]);
    SetMenuItemState(sub, 35024, states[6]);
    attach(32637, sub);
  }
  menu_ops::RemoveCommand(menu, 32633);
  // Photo show.
  if (HasSubmenu(32632) && menu_ops::HasItem(menu, 32632)) {
    // Tested before a holder is taken, so a hidden photo sub-menu does not use one up.
    if (states[17] == eCommandRemoved) {
      menu_ops::RemoveCommand(menu, 32632);
    } else {
      COV_Menu* sub = NextHolder(holders, next, views::IDR_MENU_PHOTOSHOW);
      SetMenuItemState(sub, 34085, states[17]);
      SetMenuItemState(sub, 34179, states[17]);
      attach(32632, sub);
    }
  }
  menu_ops::RemoveCommand(menu, 32638);
  // Send to.
  if (HasSubmenu(32634) && menu_ops::HasItem(menu, 32634)) {
    COV_Menu* sub = NextHolder(holders, next, views::IDR_MENU_SEND);
    if (sub != nullptr) {
      // The device list is refreshed on each build, while its object is kept for the next one.
      IContentViewNavigationMenu* devices = EnsureNavigationMenu(EContentViewNavigationMenu::ePortableDevices);
      if (devices != nullptr) devices->Refresh();
      // Without a device menu the entry has nothing to offer.
      if (devices == nullptr || menu_ops::ReplaceWithPopup(sub, 32825, devices->GetMenu()) == nullptr)
        menu_ops::RemoveCommand(sub, 32825);
      SetMenuItemState(sub, 32905, states[22]);
      SetMenuItemState(sub, 35063, states[23]);
      SetMenuItemState(sub, 35062, states[24]);
      // These removals come before the separator clean-up, which would otherwise miss the gaps
      // they leave.
      for (UINT id : {32686u, 35250u, 35251u, 32810u, 32812u, 32813u}) menu_ops::RemoveCommand(sub, id);
      sub->RemoveRedundantSeparators();
    }
    if (COV_Menu* attached = attach(32634, sub)) menu_ops::RemoveCommand(attached, 32719);
  }
  // Playlist.
  if (HasSubmenu(32668) && menu_ops::HasItem(menu, 32668)) {
    COV_Menu* sub = NextHolder(holders, next, views::IDR_MENU_PLAYLIST);
    if (sub != nullptr) {
      // OnCommand later asks this same object which playlist belongs to the chosen id, so it must
      // not be released once the menu is built.
      IContentViewNavigationMenu* playlists = EnsureNavigationMenu(EContentViewNavigationMenu::eMyPlaylists);
      if (playlists != nullptr) playlists->Refresh();
      if (playlists == nullptr || menu_ops::ReplaceWithPopup(sub, 32811, playlists->GetMenu()) == nullptr)
        menu_ops::RemoveCommand(sub, 32811);
      SetMenuItemState(sub, 7037, states[54]);
    }
    attach(32668, sub);
  }
  menu_ops::RemoveCommand(menu, 32639);
  menu_ops::RemoveCommand(menu, 35171);
  menu_ops::RemoveCommand(menu, 35168);
  // Database: a sub-menu of two or more items, a single item in place.
  if (HasSubmenu(35295) && menu_ops::HasItem(menu, 35295)) {
    COV_Menu* sub = NextHolder(holders, next, views::IDR_MENU_DATABASE);
    if (sub != nullptr) {
      // Unsupported items have to go before the count is taken. If three items are loaded and
      // their states remove two, the count is 1 and the remaining item goes straight into the main
      // menu.
      FinishContextMenu(sub, states);
      AddShortcutTexts(sub);
      sub->RemoveRedundantSeparators();
    }
    const int count = sub != nullptr ? ::GetMenuItemCount(sub->GetSafeHmenu()) : 0;
    if (count >= 2) {
      attach(35295, sub);
    } else if (count == 1) {
      int position = 0;
      COV_Menu* owner = menu_ops::FindItemOwner(menu, 35295, &position);
      CString text;
      sub->GetItemText(0, text, MF_BYPOSITION);
      const UINT id = ::GetMenuItemID(sub->GetSafeHmenu(), 0);
      const UINT state = ::GetMenuState(sub->GetSafeHmenu(), 0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
      // Inserting first keeps the place: with the placeholder at 7, the new item takes 7 and the
      // placeholder, now at 8, is removed by the next line. The state bits are carried over
      // because the new item starts without them.
      owner->InsertItem(static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | state, id, text);
      owner->RemoveItem(static_cast<UINT>(position + 1), MF_BYPOSITION);
    } else {
      menu_ops::RemoveCommand(menu, 35295);
    }
  }
  // Tag tools.
  if (HasSubmenu(6532) && menu_ops::HasItem(menu, 6532)) {
    COV_Menu* sub = NextHolder(holders, next, views::IDR_MENU_TAGTOOLS);
    SetMenuItemState(sub, 32720, states[61]);
    SetMenuItemState(sub, 32582, states[47]);
    SetMenuItemState(sub, 32707, states[45]);
    SetMenuItemState(sub, 6531, states[46]);
    SetMenuItemState(sub, 32667, states[44]);
    attach(6532, sub);
  }
  // iTunes.
  if (HasSubmenu(35302) && menu_ops::HasItem(menu, 35302)) attach(35302, NextHolder(holders, next, views::IDR_MENU_ITUNES));
  menu_ops::RemoveCommand(menu, 35302);
  // Library.
  if (HasSubmenu(35244) && menu_ops::HasItem(menu, 35244)) {
    // Any value but 0, or a library menu that could not be made, leaves the placeholder untouched,
    // which the removal below then takes out.
    if (states[66] == 0) {
      if (IContentViewNavigationMenu* libraries = EnsureNavigationMenu(EContentViewNavigationMenu::eLibraries))
        attach(35244, libraries->GetMenu());
    }
    menu_ops::RemoveCommand(menu, 35244);
  }
  // Album lookup.
  if (HasSubmenu(32600) && menu_ops::HasItem(menu, 32600)) {
    if (!host.IsPanoramaView(this)) attach(32600, NextHolder(holders, next, views::IDR_MENU_FREEDB));
    menu_ops::RemoveCommand(menu, 32600);
  }
  // Similar titles.
  if (HasSubmenu(32826) && menu_ops::HasItem(menu, 32826)) {
    // The placeholder marks the insertion point inside this call and is not removed there, so it
    // has to be removed afterwards.
    AttachSimilarTitles(menu, NextHolder(holders, next, views::IDR_MENU_SIMILAR), states);
    menu_ops::RemoveCommand(menu, 32826);
  }
  if (states[67] == eCommandRemoved || HasSubmenu(2226)) menu_ops::RemoveCommand(menu, 32820);
  // Comes last because it also has to reach items in the attached sub-menus, and because the
  // separators can be tidied only once nothing more is removed.
  FinishContextMenu(menu, states);
}

// Prepares the sub-menu and places it before item 32826, which it leaves in the menu. On an early
// return nothing is attached, and the caller's removal of the placeholder makes the entry
// disappear.
void CContentViewFiles::AttachSimilarTitles(COV_Menu* menu, COV_Menu* sub, ContentViewCommandStates& states) {
  if (sub == nullptr) return;
  SetMenuItemState(sub, 32785, states[62]);
  SetMenuItemState(sub, 32787, states[63]);
  SetMenuItemState(sub, 32831, states[64]);
  SetMenuItemState(sub, 32832, states[65]);
  // One item both starts and stops the analysis, so its text is chosen anew for each menu from the
  // current state.
  const bool running = GetContentViewHost().IsSimilarityAnalysisRunning();
  menu_ops::SetCommandText(sub, 32840,
                           views::LoadViewString(running ? views::IDS_ANALYSE_STOP : views::IDS_ANALYSE_COLLECTION));
  sub->RemoveRedundantSeparators();
  if (!HasItems(sub)) return;
  int position = 0;
  COV_Menu* owner = menu_ops::FindItemOwner(menu, 32826, &position);
  if (owner == nullptr) return;
  CString text;
  owner->GetItemText(static_cast<UINT>(position), text, MF_BYPOSITION);
  // The exclusion entry moves out into the main menu, just before the
  // placeholder; the sub-menu goes just before that entry (or before the
  // placeholder when nothing moved), so both take the placeholder's place.
  const CString excludeText = menu_ops::GetCommandText(sub, 32831);
  // The text is empty when entry 64 removed the item above; then nothing moves out. A text found
  // here also means that the search for the item below succeeds.
  if (!excludeText.IsEmpty()) {
    int at = 0;
    COV_Menu* inSub = menu_ops::FindItemOwner(sub, 32831, &at);
    const UINT state = ::GetMenuState(inSub->GetSafeHmenu(), static_cast<UINT>(at), MF_BYPOSITION) &
                       (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    owner->InsertItem(static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | state, 32831, excludeText);
    // Searches the sub-menu only, so the item with the same id just inserted into the main menu
    // stays.
    menu_ops::RemoveCommand(sub, 32831);
  }
  menu_ops::RemoveCommand(sub, 32784);
  sub->RemoveRedundantSeparators();
  // With the placeholder at 5, the exclusion item went to 5 and the placeholder to 6. The sub-menu
  // now takes 5, the exclusion item moves to 6 and the placeholder to 7, where the caller removes
  // it.
  if (COV_Menu* attached = menu_ops::InsertPopupAt(owner, position, sub, text)) AddShortcutTexts(attached);
}

void CContentViewFiles::FinishContextMenu(COV_Menu* menu, ContentViewCommandStates& states) {
  if (menu == nullptr) return;
  // Pairs of command id and state entry. Ids that the menu does not hold are passed over, so the
  // same lists serve the main menu and the database sub-menu.
  auto apply = [&](std::initializer_list<std::pair<UINT, int>> items) {
    for (const auto& [id, entry] : items) SetMenuItemState(menu, id, states[entry]);
  };
  apply({{35022, 26}, {32579, 27}, {32859, 8}, {32611, 8}, {35221, 52}, {35277, 51}, {4002, 53}, {32802, 50},
         {34113, 10}, {35020, 10}, {1502, 10}, {35134, 18}, {32621, 9}, {32622, 11}, {57637, 2}, {57634, 1},
         {35228, 1}, {57635, 0}, {57632, 3}, {57642, 4}, {34260, 21}, {35136, 25}, {35300, 60}});
  // "%s in Explorer anzeigen..." names the playlist.
  OvOSAL::OvString word = views::LoadViewString(views::IDS_PLAYLIST_WORD);
  if (!word.IsEmpty()) {
    // The first character is written in place, which is why an empty word is skipped above.
    wchar_t* first = word.GetBuffer(word.GetLength());
    first[0] = sonvera::text::UpperChar(first[0]);
    word.ReleaseBuffer(word.GetLength());
  }
  for (UINT id : {35136u, 35043u}) {
    const CString format = menu_ops::GetCommandText(menu, id);
    // Empty means that the menu has no such item, or one without text, so there is nothing to fill
    // in.
    if (format.IsEmpty()) continue;
    CString text;
    text.Format(format, static_cast<const wchar_t*>(word));
    menu_ops::SetCommandText(menu, id, text);
  }
  const CString id3 = menu_ops::GetCommandText(menu, 34235);
  if (!id3.IsEmpty()) {
    CString text;
    text.Format(L"%s (ID3)", static_cast<const wchar_t*>(id3));
    menu_ops::SetCommandText(menu, 34235, text);
  }
  apply({{32889, 7}, {34075, 31}, {34091, 32}, {32631, 33}, {34238, 34}, {32599, 35}});
  menu_ops::RemoveCommand(menu, 32622);
  apply({{32735, 41}, {32594, 42}, {32734, 43}});
  for (UINT id : {34288u, 32611u, 34119u}) menu_ops::RemoveCommand(menu, id);
  apply({{35277, 51}, {32667, 44}, {32582, 47}, {32802, 50}, {32635, 39}, {32650, 40}, {32670, 49}, {32669, 48},
         {1500, 55}});
  menu_ops::RemoveCommand(menu, 1502);
  apply({{40318, 56}, {40319, 57}, {40320, 58}, {40321, 59}});
  menu_ops::RemoveCommand(menu, 32837);
  apply({{32901, 69}});
  // The base step runs after all removals of this method, so the separators they leave next to
  // each other are still cleaned up.
  CContentView::FinishContextMenu(menu, states);
}

void CContentViewFiles::RemoveUnsupportedCommands(ContentViewCommandStates& states) {
  // Overrides whatever the selection allowed, so it must run after GetCommandStates. With pictures
  // selected, entry 17 is set to 0 there and becomes 512 here, and BuildContextMenu then drops the
  // photo sub-menu.
  Set(states, {24, 21, 12, 18, 51, 53, 67, 10, 29, 30, 19, 20, 33, 17, 37, 38, 9, 55, 63}, eCommandRemoved);
}

// ---- command states --------------------------------------------------------------------------

void CContentViewFiles::GetCommandStates(ContentViewCommandStates& states, int32_t d) {
  // The base gives nearly every entry the default d, so the steps below set only what differs.
  // Where two steps touch the same entry, the later one wins, which makes their order part of the
  // result.
  CContentView::GetCommandStates(states, d);
  IContentViewHost& host = GetContentViewHost();
  Set(states, {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 19, 23, 24, 26, 27, 33, 34, 35, 41, 44, 45, 46, 47, 50, 54, 61}, 0);
  Set(states, {36, 42}, eCommandRemoved);
  states[60] = host.ClipboardHasBitmap() ? 0 : eCommandRemoved;
  // Without mail the item stays visible but greyed, while the missing bitmap above hides its item.
  states[22] = host.IsMailAvailable() ? 0 : 1;

  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) {
    // With nothing selected, commands that need a file fall back to the default and the entry for
    // new items is opened.
    states[36] = 0;
    Set(states, {0, 1, 3, 5, 6, 7, 13, 15, 16, 19, 22, 23, 24, 26, 27, 34, 35, 41, 55, 68, 69}, d);
  } else {
    CFileInfoArrayEx& files = *selection.array;
    CFileInfo* first = nullptr;
    // The entry comes with a reference, given back at the end of this branch, so no return may be
    // added in between.
    files.GetFileInfo(0, first);
    const bool firstIsParent = first != nullptr && first->IsParentEntry();
    const bool firstIsFolder = first != nullptr && first->IsFolder();
    if (files.HasParentEntry()) {
      // When the parent entry is the whole selection, there is no real file and most file commands
      // get the default. Beside other files, only the shorter list below is withdrawn.
      if (files.GetCount() == 1)
        Set(states, {0, 1, 3, 5, 7, 8, 10, 12, 15, 18, 51, 52, 53, 54, 55, 67, 68, 69}, d);
      Set(states, {19, 22, 26, 27, 41, 55}, d);
    }
    // Entries opened here may be withdrawn again further down: two pictures set 10 and 37 to 0,
    // and the test for two or more files puts both back to d.
    if (files.HasPictures()) Set(states, {10, 12, 17, 18, 37, 38, 55}, 0);
    if (files.HasAudio()) {
      Set(states, {62, 65}, 0);
      if (files.HasNonState5Audio()) states[64] = 0;
      // Entry 69 is opened here, and the folder, type 33, CD, playlist, stream and region tests
      // below reset it to d. A mix of plain audio and a folder therefore ends with d.
      if (files.HasPlainAudio()) {
        if (host.IsExternalEditorAvailable()) states[8] = 0;
        states[51] = eCommandRemoved;
        Set(states, {45, 46, 47, 52, 53, 63, 69}, 0);
      }
    }
    if (files.HasVideo()) states[9] = 0;
    if (files.HasFolders()) {
      states[22] = 1;
      Set(states, {11, 31}, 0);
      if (files.HasFolderWithoutFlagA()) states[39] = 0;
      if (host.HasWindowsLibraries()) states[66] = 0;
      states[69] = d;
    }
    if (files.HasType33()) {
      states[20] = 0;
      states[69] = d;
    }
    if (files.HasCDTracks()) {
      states[22] = 1;
      Set(states, {8, 69}, d);
    }
    if (files.HasPlaylists()) {
      states[25] = 0;
      states[69] = d;
    }
    if (files.HasAudioStreams()) Set(states, {5, 6, 27, 69}, d);
    if (files.HasAudioRegions()) {
      states[52] = 0;
      Set(states, {19, 26, 27, 69}, d);
    }
    // At most one of the two sharing entries is opened here; the other keeps the value the base
    // gave it.
    if (files.HasLibraryText())
      states[49] = 0;
    else if (host.HasOptionFlag8())
      states[48] = 0;
    // Comes after the tests by file type because it withdraws commands they opened for a single
    // file. A selection with a type 33 entry and a second file has entry 20 at 0, so entry 19 ends
    // greyed.
    if (files.GetCount() >= 2) {
      Set(states, {10, 25, 37, 52}, d);
      if (!firstIsFolder) states[11] = d;
      if (states[20] == 0) states[19] = 1;
    }
    if (first != nullptr && !firstIsParent) {
      // Entries 41 and 42 are a pair: a hidden first file removes 41 and opens 42, a visible one
      // opens 41 and leaves 42 removed. Only the first file decides, and a parent entry leaves
      // both alone.
      if (first->IsHidden()) {
        states[41] = eCommandRemoved;
        states[42] = 0;
      } else {
        states[41] = 0;
      }
    }
    if (host.IsShowingHiddenFiles()) states[43] = eCommandChecked;
    if (first != nullptr) first->Release();
  }
  // Placed after both branches so that it holds with and without a selection.
  Set(states, {56, 57, 58, 59}, eCommandRemoved);
}

// ---- the selection ---------------------------------------------------------------------------

bool CContentViewFiles::GetSelection(CFileInfoArrayEx*& holder, int flags) {
  // The previous array is released first, so the holder must be null or own a reference on entry.
  if (holder != nullptr) holder->Release();
  holder = nullptr;
  auto* array = new CFileInfoArrayEx;
  array->AddRef();
  // Only the answer 1 counts as success; otherwise the new array is released at once and the
  // holder stays null.
  if (CollectSelectedFiles(array->GetArray(), nullptr, flags, 1, 0) == 1) {
    holder = array;
  } else {
    array->Release();
  }
  // An empty collection gives false although the holder keeps the array, so its reference has to
  // be released in that case too.
  return holder != nullptr && !holder->IsEmpty();
}

bool CContentViewFiles::GetFirstSelectedFile(CFileInfo& record) {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return false;
  CFileInfo* first = nullptr;
  if (!selection.array->GetFileInfo(0, first) || first == nullptr) return false;
  // The content is copied before the reference is given back, so the caller's record does not
  // depend on the selection. On failure it is left unchanged.
  record = *first;
  first->Release();
  return true;
}

// ---- commands --------------------------------------------------------------------------------

int CContentViewFiles::OnCommand(UINT id) {
  // The id ranges of the navigation menus are tested before the switch, since their ids stand for
  // entries listed at run time rather than for fixed commands.
  if (id >= ID_MYPLAYLISTS_FIRST && id <= ID_MYPLAYLISTS_LAST) {
    if (m_pMyPlaylistsMenu != nullptr) {
      // The target has to be read before the menu is released below. An unknown id gives an empty
      // path and nothing is transferred, yet the command counts as handled.
      const OvOSAL::OvString path = m_pMyPlaylistsMenu->GetTarget(id);
      if (!path.IsEmpty()) TransferSelectionTo(path, false, false);
    }
    // Rebuilt with fresh content next time.
    ReleaseNavigationMenu(m_pMyPlaylistsMenu);
    return 1;
  }
  if (id >= ID_LIBRARIES_FIRST && id <= ID_LIBRARIES_LAST) {
    AddFirstSelectedToLibrary(id);
    return 1;
  }
  if (id >= ID_DEVICES_FIRST && id <= ID_DEVICES_LAST) {
    SendSelectionToDevice(id);
    return 1;
  }
  // The 1 returned by these cases means that the command ends here, not that it succeeded: the
  // listeners are not asked even if the action found nothing to do.
  switch (id) {
    case ID_LAST_PLAYLIST: {
      const OvOSAL::OvString path = GetContentViewHost().GetLastLoadedPlaylist();
      if (!path.IsEmpty()) TransferSelectionTo(path, false, false);
      return 1;
    }
    case 6454:
    case ID_EDIT_SELECT_ALL: return 1;
    case 6531: AutoNumberTracks(); return 1;
    case 7037: CreateAutomaticPlaylist(); return 1;
    case 32579: MultiRenameSelection(); return 1;
    case 32582: SynchroniseTags(); return 1;
    case 32599: OpenSelectionLocation(); return 1;
    case 32635: ExcludeSelectedFoldersFromLibrary(); return 1;
    case 32707: TagsFromFileNames(); return 1;
    case 32720: SearchReplaceTags(); return 1;
    case 32792: SendSelectionToBurner(); return 1;
    case 32799: SendSelectionToITunes(); return 1;
    case 32800: SendSelectionToITunesAsRingtone(); return 1;
    case 32831: ExcludeFromSimilarity(); return 1;
    case 32832: AnalyseSelection(); return 1;
    case 32859: SendSelectionToEditor(0); return 1;
    case 35043: SendSelectionToEditor(1); return 1;
    case 32889: EditTitleInfo(); return 1;
    case 35023:
    case 35024:
      // The program's converter takes the selection here; without one the
      // command goes on to the main window.
      if (!HasSelectionConverter()) return CContentView::OnCommand(id);
      ConvertSelection(id == 35024 ? 1 : 0);
      return 1;
    case 32901: LookUpCoversForSelection(); return 1;
    case 34075: TakeSelectionIntoLibrary(); return 1;
    case 34238: ExploreSelectionFolder(); return 1;
    case 35022: RenameSelection(); return 1;
    case 35221: CutTrack(); return 1;
    case 35228: CopySelectionToFolder(); return 1;
    case ID_EDIT_CLEAR: DeleteSelection(GetContentViewHost().IsShiftDown()); return 1;
    // Copy, cut and paste also take this way and return through the base to the clipboard methods
    // of this view.
    default: return CContentView::OnCommand(id);
  }
}
