// Menu objects and items, window menu bars, the system menu and menu
// templates. The popup loop is in TrackPopup.cpp, accelerators in
// Accelerators.cpp.

#include "platform/win32/user/Menu.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/detail/MenuModel.h"

namespace sonvera::win32::user::menus {

namespace {

// Handles are keys into this table, not addresses of objects, so an old or invented HMENU fails
// its lookup in Find instead of being dereferenced. The lock covers both maps and the contents of
// every MenuObject they lead to.
struct Table {
  std::recursive_mutex lock;
  std::map<uintptr_t, std::unique_ptr<MenuObject>> menus;
  uintptr_t next = 0x4D0010;  // never reused, so stale handles stay invalid
  // One system menu per window, built on the first GetSystemMenu call. An entry can outlive its
  // menu when a program destroys the handle itself, which is why GetSystemMenu checks it with Find
  // before handing it out.
  std::map<HWND, HMENU> systemMenus;
};

// The table is built on the first call, so static initialisers such as the hook installation below
// can reach it in whatever order they run.
Table& T() {
  static Table* table = new Table;  // used at exit by late destroyers
  return *table;
}

}  // namespace

// The mutex has to be recursive because public calls nest while holding it: GetSystemMenu calls
// NewMenu and AppendMenuW, and AppendMenuW goes through InsertMenuW, each of which locks again.
// Pointers obtained from Find or FindItem may only be used while this lock is held.
std::recursive_mutex& Lock() { return T().lock; }

namespace {
// Every program that uses menus links this object, so the window manager
// learns about menu bars as soon as the program starts.
const bool gHooksInstalled = (InstallMenuBarHooks(), true);
}  // namespace

// Returns null for an unknown or destroyed handle and leaves the last error alone; Check is the
// variant that reports. The caller must hold Lock().
MenuObject* Find(HMENU menu) {
  auto it = T().menus.find(reinterpret_cast<uintptr_t>(menu));
  return it == T().menus.end() ? nullptr : it->second.get();
}

// By position only `menu` itself is looked at. By command the search goes depth first through the
// submenus, and `owner` and `position` then name the menu that really holds the item, which may be
// several levels below `menu`. The returned pointer goes into that menu's item vector, so
// inserting or erasing items there invalidates it. An unknown menu gives null without setting an
// error.
Item* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* owner, int* position) {
  MenuObject* m = Find(menu);
  if (!m) return nullptr;
  if (byPosition) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (position) *position = static_cast<int>(item);
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (!it.subMenu && it.id == item) {
      if (owner) *owner = menu;
      if (position) *position = static_cast<int>(i);
      return &it;
    }
    // The contents of a popup are tried before the popup's own id, so a command inside it wins
    // over a popup carrying the same number. A submenu handle that no longer exists just yields
    // null here and the search goes on with the next item.
    if (it.subMenu) {
      if (Item* found = FindItem(it.subMenu, item, false, owner, position)) return found;
      if (it.id == item) {
        if (owner) *owner = menu;
        if (position) *position = static_cast<int>(i);
        return &it;
      }
    }
  }
  return nullptr;
}

// "Open\tCtrl+O" gives the label "Open" and the accel "Ctrl+O". Without a separator `tab` is npos,
// so substr takes the whole text as label and accel is empty.
void SplitText(const std::wstring& text, std::wstring& label, std::wstring& accel) {
  size_t tab = text.find(L'\t');
  if (tab == std::wstring::npos) tab = text.find(L'\b');  // "\b" right-aligns the rest, as \t does
  label = text.substr(0, tab);
  accel = tab == std::wstring::npos ? std::wstring() : text.substr(tab + 1);
}

// Finds the character after the first single '&', in lower case so that callers can compare
// without regard to case. "&&" stands for a literal ampersand and is stepped over as a pair: "A &&
// &B" gives 'b'. A trailing '&' has nothing after it and is ignored; 0 means there is no mnemonic.
wchar_t Mnemonic(const std::wstring& label) {
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != L'&') continue;
    if (label[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(std::towlower(label[i + 1]));
  }
  return 0;
}

HMENU NewMenu(bool popup) {
  Table& t = T();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  auto m = std::make_unique<MenuObject>();
  m->popup = popup;
  auto handle = t.next;
  // Handles are 16 apart: the first is 0x4D0010, the next 0x4D0020. The counter only goes up, even
  // when menus are destroyed.
  t.next += 16;
  t.menus.emplace(handle, std::move(m));
  return reinterpret_cast<HMENU>(handle);
}

namespace {

// Destroys a menu with all the submenus below it. The caller holds the lock. Handles that are
// already gone are skipped quietly, so an item pointing to a separately destroyed popup does no
// harm.
void DestroyLocked(HMENU menu) {
  Table& t = T();
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
  if (it == t.menus.end()) return;
  // The object leaves the table before its items are walked. If a submenu leads back to this menu,
  // the recursive call no longer finds it and stops, while `m` keeps the item list alive for the
  // loop.
  std::unique_ptr<MenuObject> m = std::move(it->second);
  t.menus.erase(it);
  for (Item& item : m->items)
    if (item.subMenu) DestroyLocked(item.subMenu);
}

// An item from the MF_ flags of AppendMenu/InsertMenu/ModifyMenu.
bool ItemFromFlags(UINT flags, UINT_PTR idOrPopup, LPCWSTR content, Item& item) {
  // The result is built from scratch in the caller's own Item, so a failure below leaves the menu
  // unchanged. What `content` means depends on the type bits: a bitmap handle, item data for owner
  // drawing, or a string to copy.
  item = Item{};
  item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP |
                       MFT_RADIOCHECK | MFT_RIGHTORDER);
  // MF_USECHECKBITMAPS shares its value with MFT_RADIOCHECK; the legacy calls mean the former.
  item.type &= ~MFT_RADIOCHECK;
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    auto sub = reinterpret_cast<HMENU>(idOrPopup);
    // The popup must exist already. It is only linked, not copied, and from then on it is
    // destroyed together with the menu that holds the item.
    if (!Find(sub)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    item.subMenu = sub;
    item.id = static_cast<UINT>(idOrPopup);
  } else {
    item.id = static_cast<UINT>(idOrPopup);
  }
  if (item.type & MF_SEPARATOR) {
    // A separator has no text or bitmap, but an owner-drawn one keeps its
    // item data for WM_MEASUREITEM / WM_DRAWITEM, as Windows does.
    if (item.type & MF_OWNERDRAW) item.data = reinterpret_cast<ULONG_PTR>(content);
    return true;
  }
  if (item.type & MF_BITMAP) {
    item.bitmap = reinterpret_cast<HBITMAP>(const_cast<wchar_t*>(content));
  } else if (item.type & MF_OWNERDRAW) {
    item.data = reinterpret_cast<ULONG_PTR>(content);
  } else if (content) {
    item.text = content;
    item.hasText = true;
  }
  return true;
}

// Takes a finished item and places it before the one named by `position`. The caller holds the
// lock; pointers to items of the receiving menu are invalid afterwards.
bool InsertLocked(HMENU menu, UINT position, bool byPosition, Item item) {
  MenuObject* m = Find(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  MenuObject* target = m;
  size_t at = m->items.size();
  if (byPosition) {
    // Past the end (or (UINT)-1) appends, as Windows does.
    if (position < m->items.size()) at = position;
  } else {
    // By command the new item goes in front of the match, in whichever submenu that match lives.
    // If the id is found nowhere, `target` and `at` keep their initial values and the item is
    // appended to `menu` itself.
    HMENU owner = nullptr;
    int pos = 0;
    if (FindItem(menu, position, false, &owner, &pos)) {
      target = Find(owner);
      at = static_cast<size_t>(pos);
    }
  }
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  return true;
}

// Calls that look an item up with FindItem alone, such as CheckMenuItem or GetMenuState, bypass
// this and leave the last error as it was for a bad menu handle.
MenuObject* Check(HMENU menu) {
  MenuObject* m = Find(menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

UINT FlagsOf(const Item& item) { return item.type | item.state | (item.subMenu ? MF_POPUP : 0u); }

// Two sizes are accepted: the full structure and the shorter one that ends before hbmpItem. Code
// that touches hbmpItem must therefore test cbSize again, or it would go past the end of a short
// structure.
bool ValidInfo(LPCMENUITEMINFOW info) {
  return info && (info->cbSize == sizeof(MENUITEMINFOW) || info->cbSize == offsetof(MENUITEMINFOW, hbmpItem));
}

// Copies only the fields selected by fMask and leaves the others as they are. InsertMenuItemW
// passes a fresh Item, so there the unselected fields keep their defaults; SetMenuItemInfoW passes
// the live one.
bool ApplyInfo(Item& item, LPCMENUITEMINFOW info) {
  // The submenu is checked before anything is written, so a refused call leaves a live item
  // unchanged.
  if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !Find(info->hSubMenu)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // MIIM_TYPE sets type and content in one go, so the old text and bitmap are dropped first. It is
  // handled before MIIM_FTYPE, MIIM_STRING and MIIM_BITMAP, which means that those win when a mask
  // combines them.
  if (info->fMask & MIIM_TYPE) {
    item.type = info->fType;
    item.hasText = false;
    item.text.clear();
    item.bitmap = nullptr;
    if (info->fType & MFT_BITMAP) {
      item.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
    } else if (!(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info->dwTypeData) {
      item.text = info->dwTypeData;
      item.hasText = true;
    }
  }
  if (info->fMask & MIIM_FTYPE) item.type = info->fType;
  if (info->fMask & MIIM_STRING) {
    item.hasText = info->dwTypeData != nullptr;
    item.text = info->dwTypeData ? info->dwTypeData : L"";
  }
  if (info->fMask & MIIM_STATE) item.state = info->fState;
  if (info->fMask & MIIM_ID) item.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) item.subMenu = info->hSubMenu;
  if (info->fMask & MIIM_CHECKMARKS) {
    item.checked = info->hbmpChecked;
    item.unchecked = info->hbmpUnchecked;
  }
  if (info->fMask & MIIM_DATA) item.data = info->dwItemData;
  if ((info->fMask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOW)) item.bitmap = info->hbmpItem;
  return true;
}

}  // namespace

void DestroyMenuLocked(HMENU menu) { DestroyLocked(menu); }

}  // namespace sonvera::win32::user::menus

using namespace sonvera::win32;
using namespace sonvera::win32::user::menus;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Submenus go with the menu. Items or windows that still hold the handle are not updated; they
// notice through Find, as GetMenu does when it answers NULL for a bar that was destroyed.
BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  DestroyMenuLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return Find(menu) != nullptr;
}

// (UINT)-1 is past the end of the menu, so InsertLocked appends. MF_BYPOSITION has to be added,
// since otherwise the value would be searched for as a command id.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR item) {
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, item);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR content) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  Item item;
  if (!ItemFromFlags(flags, idOrPopup, content, item)) return FALSE;
  return InsertLocked(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item));
}

BOOL InsertMenuItemW(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!ValidInfo(info)) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  Item item;
  if (!ApplyInfo(item, info)) return FALSE;
  return InsertLocked(menu, position, byPosition != FALSE, std::move(item));
}

// Replaces type, state, id and content together; state bits not given in `flags` are cleared. The
// new item is completely built and checked before the old submenu is destroyed, so a bad popup
// handle costs nothing.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR content) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  Item* item = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
  if (!item) return FailWith(ERROR_MENU_ITEM_NOT_FOUND);
  Item changed;
  if (!ItemFromFlags(flags, idOrPopup, content, changed)) return FALSE;
  // A popup replaced by something else loses (and destroys) its submenu.
  if (item->subMenu && item->subMenu != changed.subMenu) DestroyMenuLocked(item->subMenu);
  // Only an owner-drawn item gets its data from `content`. In the other cases the data the program
  // attached earlier is carried over, because these flags have no way to supply it.
  changed.data = (changed.type & MF_OWNERDRAW) ? changed.data : item->data;
  *item = std::move(changed);
  return TRUE;
}

namespace {

// By command the item may sit in a submenu, so it is erased from `owner` rather than from `menu`.
// With `destroy` false the submenu stays valid and the caller can attach it elsewhere or destroy
// it.
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  HMENU owner = nullptr;
  int at = 0;
  Item* item = FindItem(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &at);
  if (!item) return FailWith(ERROR_MENU_ITEM_NOT_FOUND);
  // Read before the erase, which invalidates `item`.
  HMENU sub = item->subMenu;
  MenuObject* m = Find(owner);
  m->items.erase(m->items.begin() + at);
  if (destroy && sub) DestroyMenuLocked(sub);
  return TRUE;
}

}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

// Returns the previous check bit, either MF_CHECKED or 0, and (DWORD)-1 when there is no such
// item. Callers have to tell 0 (was unchecked) from failure.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item* item = FindItem(menu, id, (check & MF_BYPOSITION) != 0);
  if (!item) return static_cast<DWORD>(-1);
  DWORD previous = item->state & MF_CHECKED;
  item->state = (item->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

// With first 100, last 103 and check 102, item 102 becomes checked with a radio mark while 100,
// 101 and 103 lose their check. Popups and items outside the range are left alone. If `check` lies
// outside the range, the group is still cleared but the result is FALSE.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  bool byPosition = (flags & MF_BYPOSITION) != 0;
  HMENU owner = menu;
  // By command the group is taken from the menu that contains `check`, which can be a submenu.
  // Only that one menu is walked, so items with ids in the range elsewhere keep their state.
  if (!byPosition) {
    int pos = 0;
    if (!FindItem(menu, check, false, &owner, &pos)) return FALSE;
  }
  MenuObject* m = Find(owner);
  bool found = false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& item = m->items[i];
    UINT key = byPosition ? static_cast<UINT>(i) : item.id;
    if (key < first || key > last || item.subMenu) continue;
    if (key == check) {
      item.state |= MFS_CHECKED;
      item.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      item.state &= ~MFS_CHECKED;
    }
  }
  return found ? TRUE : FALSE;
}

// The result is not a truth value: it is the previous MF_GRAYED and MF_DISABLED bits, so 0 means
// the item was enabled, and -1 means that it was not found. Both bits are replaced together, so
// passing neither of them enables the item.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return static_cast<BOOL>(-1);
  Item* item = FindItem(menu, id, (enable & MF_BYPOSITION) != 0);
  if (!item) return static_cast<BOOL>(-1);
  UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
  item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT id, UINT hilite) {
  (void)hwnd;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item* item = FindItem(menu, id, (hilite & MF_BYPOSITION) != 0);
  if (!item) return FALSE;
  item->state = (item->state & ~MF_HILITE) | (hilite & MF_HILITE);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  MenuObject* m = Check(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), true);
  // A popup has no command of its own here, even though its Item carries an id, so it is answered
  // like a missing item.
  if (!item || item->subMenu) return static_cast<UINT>(-1);
  return item->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), true);
  return item ? item->subMenu : nullptr;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item* item = FindItem(menu, id, (flags & MF_BYPOSITION) != 0);
  if (!item) return static_cast<UINT>(-1);
  if (item->subMenu) {
    MenuObject* sub = Find(item->subMenu);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // For a popup the low byte holds the flags and the next byte the item count: a plain popup
    // with 3 items gives 0x0310, where 0x10 is MF_POPUP. The count is cut to eight bits, so 300
    // items show as 44.
    return ((count & 0xFF) << 8) | (FlagsOf(*item) & 0xFF);
  }
  return FlagsOf(*item);
}

// Lengths leave out the terminator. A null buffer asks for the full length; otherwise at most
// maxCount - 1 characters are copied and terminated. With maxCount 5, "Exit now" is cut to "Exit"
// and the result is 4.
int GetMenuStringW(HMENU menu, UINT id, LPWSTR text, int maxCount, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item* item = FindItem(menu, id, (flags & MF_BYPOSITION) != 0);
  if (!item) {
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  int length = static_cast<int>(item->text.size());
  if (!text) return length;
  if (maxCount <= 0) return 0;
  int copied = length < maxCount - 1 ? length : maxCount - 1;
  std::wmemcpy(text, item->text.data(), static_cast<size_t>(copied));
  text[copied] = 0;
  return copied;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT id, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!ValidInfo(info)) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  Item* item = FindItem(menu, id, byPosition != FALSE);
  if (!item) return FailWith(ERROR_MENU_ITEM_NOT_FOUND);
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item->type;
  bool wantText = (mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(item->type & (MFT_BITMAP | MFT_SEPARATOR |
                                                                                     MFT_OWNERDRAW)));
  if ((mask & MIIM_TYPE) && (item->type & MFT_BITMAP)) info->dwTypeData = reinterpret_cast<LPWSTR>(item->bitmap);
  if (wantText) {
    UINT length = static_cast<UINT>(item->text.size());
    // `cch` goes in as the buffer size with terminator and comes out as a length without it. For
    // "Datei" a query without buffer sets it to 5, so the caller needs room for 6; with cch 4 it
    // copies "Dat" and returns 3. Testing for 0 first also keeps the unsigned cch - 1 below from
    // wrapping.
    if (!info->dwTypeData || info->cch == 0) {
      info->cch = length;
    } else {
      UINT copied = length < info->cch - 1 ? length : info->cch - 1;
      std::wmemcpy(info->dwTypeData, item->text.data(), copied);
      info->dwTypeData[copied] = 0;
      info->cch = copied;
    }
  }
  if (mask & MIIM_STATE) info->fState = item->state;
  if (mask & MIIM_ID) info->wID = item->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item->subMenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = item->checked;
    info->hbmpUnchecked = item->unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = item->data;
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOW)) info->hbmpItem = item->bitmap;
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT id, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!ValidInfo(info)) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  Item* item = FindItem(menu, id, byPosition != FALSE);
  if (!item) return FailWith(ERROR_MENU_ITEM_NOT_FOUND);
  return ApplyInfo(*item, info) ? TRUE : FALSE;
}

namespace {

// Applies the masked fields to this menu and, with MIM_APPLYTOSUBMENUS, to everything below it
// using the same `info`. A submenu that no longer exists is skipped, so the public call succeeds
// as long as the top menu is valid.
void SetInfoLocked(HMENU menu, LPCMENUINFO info) {
  MenuObject* m = Find(menu);
  if (!m) return;
  if (info->fMask & MIM_MAXHEIGHT) m->cyMax = info->cyMax;
  if (info->fMask & MIM_BACKGROUND) m->background = info->hbrBack;
  if (info->fMask & MIM_HELPID) m->helpId = info->dwContextHelpID;
  if (info->fMask & MIM_MENUDATA) m->menuData = info->dwMenuData;
  if (info->fMask & MIM_STYLE) m->style = info->dwStyle;
  if (info->fMask & MIM_APPLYTOSUBMENUS)
    for (Item& item : m->items)
      if (item.subMenu) SetInfoLocked(item.subMenu, info);
}

}  // namespace

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info) {
  if (!info || info->cbSize != sizeof(MENUINFO)) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(Lock());
  MenuObject* m = Check(menu);
  if (!m) return FALSE;
  if (info->fMask & MIM_MAXHEIGHT) info->cyMax = m->cyMax;
  if (info->fMask & MIM_BACKGROUND) info->hbrBack = m->background;
  if (info->fMask & MIM_HELPID) info->dwContextHelpID = m->helpId;
  if (info->fMask & MIM_MENUDATA) info->dwMenuData = m->menuData;
  if (info->fMask & MIM_STYLE) info->dwStyle = m->style;
  return TRUE;
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info) {
  if (!info || info->cbSize != sizeof(MENUINFO)) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Check(menu)) return FALSE;
  SetInfoLocked(menu, info);
  return TRUE;
}

// Only the items of this menu are searched, not its submenus. (UINT)-1 is returned both for no
// default and for a bad handle; only the latter sets the last error.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
  (void)flags;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  MenuObject* m = Check(menu);
  if (!m) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MFS_DEFAULT) return byPosition ? static_cast<UINT>(i) : m->items[i].id;
  return static_cast<UINT>(-1);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT id, UINT byPosition) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  MenuObject* m = Check(menu);
  if (!m) return FALSE;
  // An id of (UINT)-1 means no default at all: the loop clears the mark everywhere and the call
  // counts as successful. For an id that does not exist the old default is cleared as well, but
  // the result is FALSE.
  bool found = id == static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i) {
    bool match = byPosition ? i == id : m->items[i].id == id;
    m->items[i].state &= ~MFS_DEFAULT;
    if (match) {
      m->items[i].state |= MFS_DEFAULT;
      found = true;
    }
  }
  return found ? TRUE : FALSE;
}

DWORD GetMenuContextHelpId(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  MenuObject* m = Check(menu);
  return m ? m->helpId : 0;
}

BOOL SetMenuContextHelpId(HMENU menu, DWORD id) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  MenuObject* m = Check(menu);
  if (!m) return FALSE;
  m->helpId = id;
  return TRUE;
}

// The width is in the low word and the height in the high word.
LONG GetMenuCheckMarkDimensions() {
  return MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
}

// ---- window menu bars ----

HMENU GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The menu handle shares the GWLP_ID slot with the control id of child windows. Without this
  // test a child's id could be taken for a menu handle; the Find below also rejects values that
  // are no live menu.
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) return nullptr;
  auto menu = reinterpret_cast<HMENU>(GetWindowLongPtrW(hwnd, GWLP_ID));
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return Find(menu) ? menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
  // On a child window the write to GWLP_ID below would overwrite its control id, so the call is
  // refused before anything changes.
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) return FailWith(ERROR_CHILD_WINDOW_MENU);
  {
    // The lock ends with this block, before the window calls. SetWindowPos can run window
    // procedures, and those should not run while the menu table is locked.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (menu) {
      MenuObject* m = Check(menu);
      if (!m) return FALSE;
      m->owner = hwnd;
    }
  }
  SetWindowLongPtrW(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
  // The frame is computed again (the menu bar takes its row of the non-client area).
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_DRAWFRAME);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto& menus = T().systemMenus;
  auto it = menus.find(hwnd);
  // Reverting destroys the window's copy together with any changes the program made to it and
  // returns NULL. The next call without `revert` builds a fresh standard menu.
  if (revert) {
    if (it != menus.end()) {
      DestroyMenuLocked(it->second);
      menus.erase(it);
    }
    return nullptr;
  }
  if (it != menus.end() && Find(it->second)) return it->second;
  HMENU menu = NewMenu(true);
  AppendMenuW(menu, MF_STRING, SC_RESTORE, L"&Wiederherstellen");
  AppendMenuW(menu, MF_STRING, SC_MOVE, L"&Verschieben");
  AppendMenuW(menu, MF_STRING, SC_SIZE, L"&Gr\u00f6\u00dfe \u00e4ndern");
  AppendMenuW(menu, MF_STRING, SC_MINIMIZE, L"Mi&nimieren");
  AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, L"Ma&ximieren");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The tab separates the label from the shortcut text, which SplitText returns as `accel`.
  AppendMenuW(menu, MF_STRING, SC_CLOSE, L"&Schlie\u00dfen\tAlt+F4");
  menus[hwnd] = menu;
  return menu;
}

// ---- templates ----

namespace {

// Reads a template within [p, end): a read past the end gives zeros and
// marks the template as broken, so a short or unterminated one is refused
// instead of read beyond its bytes.
struct TemplateReader {
  const BYTE* p;
  const BYTE* end;
  bool broken = false;
  // Relies on p never passing end; otherwise the difference would wrap to a huge size and each
  // bounds check would succeed. That is why failed reads set p to end and not beyond.
  size_t Left() const { return static_cast<size_t>(end - p); }
  WORD Word() {
    if (Left() < 2) {
      broken = true;
      p = end;
      return 0;
    }
    // Put together byte by byte, low byte first, so it works at odd addresses and does not depend
    // on the machine's byte order.
    WORD w = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return w;
  }
  DWORD Dword() {
    // Two separate statements fix the order, low word before high word; inside one expression the
    // two Word() calls could run either way round.
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  std::wstring String() {
    std::wstring s;
    // A read past the end returns 0, which ends the loop just like a real terminator. Callers
    // therefore have to look at `broken` to tell a complete string from a cut-off one.
    for (WORD w = Word(); w; w = Word()) {
      char32_t c = w;
      // Template text is UTF-16, and a surrogate pair is joined into one code point: D83D DE00
      // becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. This needs a wchar_t wide enough to hold it.
      // The second half is only peeked at, so an unpaired surrogate is kept and the following unit
      // is read normally.
      if (w >= 0xD800 && w < 0xDC00 && Left() >= 2) {
        WORD low = static_cast<WORD>(p[0] | (p[1] << 8));
        if (low >= 0xDC00 && low < 0xE000) {
          p += 2;
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00u);
        }
      }
      s.push_back(static_cast<wchar_t>(c));
    }
    return s;
  }
  void Skip(size_t n) {
    if (Left() < n) {
      broken = true;
      p = end;
      return;
    }
    p += n;
  }
  // Alignment counts from the start of the template, not from the memory address, so a template
  // may lie anywhere: offset 18 moves to 20. Reaching the end while padding is not an error, since
  // the last item may lack its padding.
  void Align(const BYTE* base) {
    while ((p - base) % 4 && p < end) ++p;
  }
};

// Reads one level of a version 0 template until an item with MF_END, calling itself for each
// popup. A popup entry has flags and text but no id word. False means the data ended early; items
// already added stay in `menu` for the caller to destroy.
bool ReadMenuItems(TemplateReader& r, HMENU menu) {
  for (;;) {
    WORD flags = r.Word();
    Item item;
    item.type |= flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    // MF_HILITE is left out of this mask on purpose: in a template its bit, 0x80, is MF_END, and
    // keeping it would highlight the last item of each level.
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    if (flags & MF_POPUP) {
      item.text = r.String();
      item.hasText = true;
      HMENU sub = NewMenu(true);
      item.subMenu = sub;
      item.id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub));
      // In the menu before its items are read, so that a broken template
      // takes the pop-up with the menu when it is destroyed.
      Find(menu)->items.push_back(std::move(item));
      if (r.broken || !ReadMenuItems(r, sub)) return false;
      // The submenu's own MF_END only finished the inner level. Whether this level ends as well is
      // decided by the popup entry's flags, read before the recursion.
      if (flags & MF_END) return true;
      continue;
    }
    item.id = r.Word();
    item.text = r.String();
    if (r.broken) return false;
    item.hasText = !item.text.empty();
    // An item without text, id or flags is MENUITEM SEPARATOR.
    if (item.text.empty() && item.id == 0 && !(flags & ~MF_END)) item.type |= MFT_SEPARATOR;
    Find(menu)->items.push_back(std::move(item));
    if (flags & MF_END) return true;
  }
}

// The version 1 counterpart: each item starts on a 4-byte boundary with three dwords, a flag word
// and the text. In the flag word 0x01 announces a submenu and 0x80 marks the last item of the
// level. Type and state are taken over as they stand.
bool ReadMenuExItems(TemplateReader& r, const BYTE* base, HMENU menu) {
  for (;;) {
    r.Align(base);
    Item item;
    item.type = r.Dword();
    item.state = r.Dword();
    item.id = r.Dword();
    WORD resInfo = r.Word();
    item.text = r.String();
    item.hasText = !item.text.empty();
    r.Align(base);
    if (r.broken) return false;
    if (resInfo & 0x01) {
      // The value is not stored, but it has to be read, or the submenu's first item would start
      // four bytes too early.
      r.Dword();  // the popup's help id
      HMENU sub = NewMenu(true);
      item.subMenu = sub;
      // Linked before its items are read, for the same reason as in ReadMenuItems: a failure
      // further down leaves no popup outside the tree that ReadMenuTemplate destroys.
      Find(menu)->items.push_back(std::move(item));
      if (r.broken || !ReadMenuExItems(r, base, sub)) return false;
    } else {
      Find(menu)->items.push_back(std::move(item));
    }
    if (resInfo & 0x80) return true;
  }
}

// A template of `size` bytes (SIZE_MAX: its end is not known). A template
// that ends right after its header is an empty menu, as a MENU resource
// without items is.
HMENU ReadMenuTemplate(const BYTE* base, size_t size) {
  // The two header words, version and offset, need four bytes.
  if (size < 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without a known end the reader may go as far as the address space.
  const BYTE* end = size == SIZE_MAX ? reinterpret_cast<const BYTE*>(UINTPTR_MAX) : base + size;
  TemplateReader r{base, end};
  WORD version = r.Word();
  WORD offset = r.Word();
  // Held until the menu is complete, so other threads cannot see a half-read one. The readers call
  // NewMenu, which takes the same lock again.
  std::lock_guard<std::recursive_mutex> guard(Lock());
  HMENU menu = NewMenu(false);
  bool ok = false;
  if (version == 0) {
    r.Skip(offset);
    ok = !r.broken && (r.p == r.end || ReadMenuItems(r, menu));
  } else if (version == 1) {
    // The offset counts from the end of the four header bytes: an offset of 4 puts the first item
    // at byte 8. Other version numbers skip both branches, so `ok` stays false and they are
    // refused.
    r.Skip(offset);
    ok = !r.broken && (r.p == r.end || ReadMenuExItems(r, base, menu));
  }
  if (!ok) {
    // Takes along the popups read so far, since each was attached to its parent as soon as it was
    // created.
    DestroyMenuLocked(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

}  // namespace

HMENU LoadMenuIndirectW(const MENUTEMPLATEW* menuTemplate) {
  if (!menuTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The bytes of a loaded resource have a known end; a template the caller
  // built elsewhere is read as far as its items say.
  size_t size = SIZE_MAX;
  if (!ResourceBytesFrom(menuTemplate, size)) size = SIZE_MAX;
  return ReadMenuTemplate(static_cast<const BYTE*>(menuTemplate), size);
}

HMENU sonvera::win32::LoadMenuTemplate(const void* data, size_t size) {
  // SIZE_MAX is refused because ReadMenuTemplate would take it to mean that the end is unknown and
  // read without a limit. Callers of this function must know the size.
  if (!data || size == SIZE_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ReadMenuTemplate(static_cast<const BYTE*>(data), size);
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResourceW(instance, name, RT_MENU);
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(instance, found);
  // A resource too short for the header is reported as missing data here; other format errors come
  // from ReadMenuTemplate as ERROR_INVALID_PARAMETER.
  if (!data || SizeofResource(instance, found) < 4) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return ReadMenuTemplate(static_cast<const BYTE*>(LockResource(data)), SizeofResource(instance, found));
}

// The menu half of user32 as a module of the layer: programs bind the
// menu-information calls by name (LoadLibrary/GetProcAddress), as they do
// for functions newer than the systems they still run on.
namespace {

template <class F>
FARPROC Export(F* function) {
  // The step through void (*)() is the usual way to convert between unrelated function pointer
  // types without a compiler warning. Whoever gets the FARPROC must cast it back to the real
  // signature before calling.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// The constructor of the global object below does the registration during static initialisation,
// so the names can be looked up before main runs. A function to be found by name needs its own row
// in the table; the count follows from the array size.
struct RegisterMenuExports {
  RegisterMenuExports() {
    static const sonvera::win32::BuiltinExport user32[] = {
        {"SetMenuInfo", Export(&::SetMenuInfo)},
        {"GetMenuInfo", Export(&::GetMenuInfo)},
    };
    sonvera::win32::RegisterBuiltinModule(L"user32.dll", user32, sizeof user32 / sizeof user32[0]);
  }
} g_registerMenuExports;

}  // namespace

extern "C" {
// Named by the link options of platform_win32_menus so this object (and its
// exports) is in every program that links the menus.
int sonvera_menus_module_anchor = 0;
}
