/*
 * Wraps Win32 menu handles in CMenu objects and forwards menu operations to the API. Maps() holds
 * two tables from handle to object: permanent entries for objects that took a handle through
 * Attach, and temporary ones for wrappers that FromHandle makes on demand. Creating and loading go
 * through AttachNew, and destroying goes through Detach, so the permanent table follows ownership.
 * Temporary wrappers only refer to a menu and must lose their handle before they are deleted.
 */
#include "platform/mfc/Menu.h"

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/detail/GdiMaps.h"
#include "platform/win32/base/Errors.h"

using sonvera::mfc::detail::Maps;

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// Kept out of line because a compiler may assume that `this` is not null inside a member function
// and drop the test there.
HMENU SafeMenu(const CMenu* menu) __attribute__((noinline));
HMENU SafeMenu(const CMenu* menu) { return menu == nullptr ? nullptr : menu->m_hMenu; }

// A null handle from a failed create or load gives FALSE and leaves the object untouched. The
// object must be empty beforehand, since Attach refuses to replace a handle.
BOOL AttachNew(CMenu* menu, HMENU handle) { return handle != nullptr && menu->Attach(handle); }

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

HMENU CMenu::GetSafeHmenu() const { return SafeMenu(this); }

CMenu* CMenu::FromHandlePermanent(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  auto& map = Maps().permanentMenus;
  auto it = map.find(hMenu);
  return it == map.end() ? nullptr : it->second;
}

// Looks for an owning object first, then an existing temporary one, so repeated calls give the
// same pointer. A temporary result lasts until DeleteTempMap runs or another object attaches the
// handle; callers must not keep or delete it.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  if (CMenu* menu = FromHandlePermanent(hMenu)) return menu;
  auto& temps = Maps().temporaryMenus;
  auto it = temps.find(hMenu);
  if (it != temps.end()) return it->second;
  auto* menu = new CMenu;
  // Set directly, because Attach would enter the wrapper in the permanent map as an owner.
  menu->m_hMenu = hMenu;
  temps.emplace(hMenu, menu);
  return menu;
}

void CMenu::DeleteTempMap() {
  auto& maps = Maps();
  // The table is emptied before any wrapper is deleted, so no lookup can find one that is already
  // gone.
  auto temps = std::move(maps.temporaryMenus);
  maps.temporaryMenus.clear();
  for (auto& [handle, menu] : temps) {
    // Without this the destructor would call DestroyMenu on a menu the wrapper does not own.
    menu->m_hMenu = nullptr;
    delete menu;
  }
}

BOOL CMenu::Attach(HMENU hMenu) {
  // Enforces one handle per object and one permanent object per handle.
  if (hMenu == nullptr || m_hMenu != nullptr || FromHandlePermanent(hMenu) != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& maps = Maps();
  auto it = maps.temporaryMenus.find(hMenu);
  if (it != maps.temporaryMenus.end()) {
    // The new owner replaces the temporary wrapper, so pointers that FromHandle returned earlier
    // for this handle become invalid. Clearing the handle first keeps the wrapper's destructor
    // from destroying the menu being attached.
    it->second->m_hMenu = nullptr;
    delete it->second;
    maps.temporaryMenus.erase(it);
  }
  m_hMenu = hMenu;
  maps.permanentMenus.emplace(hMenu, this);
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU handle = m_hMenu;
  if (handle != nullptr) {
    auto& map = Maps().permanentMenus;
    auto it = map.find(handle);
    // The entry is erased only if it names this object; a temporary wrapper detaching must not
    // unregister the real owner.
    if (it != map.end() && it->second == this) map.erase(it);
  }
  m_hMenu = nullptr;
  return handle;
}

BOOL CMenu::CreateMenu() { return AttachNew(this, ::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return AttachNew(this, ::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
  return AttachNew(this, ::LoadMenuW(AfxGetResourceHandle(), lpszResourceName));
}
BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEW(nIDResource)); }
BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
  return AttachNew(this, ::LoadMenuIndirectW(static_cast<const MENUTEMPLATEW*>(lpMenuTemplate)));
}
BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  // Detach runs first, so the map has no entry left for a dead handle whose value may be reused
  // for another menu.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenuItem(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::InsertMenuItemW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
  return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
// A result of -1 for failure turns into 0xFFFFFFFF here, so callers cannot test for a negative
// count.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
// Returns null where there is no submenu. Otherwise the object comes from FromHandle, with the
// lifetime described there.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The call without a buffer only measures the text. A length of 5 then asks for 6 characters,
  // leaving room for the terminator. Empty text and failure both end as an empty string and 0.
  int length = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
  if (length <= 0) {
    rString.Empty();
    return 0;
  }
  int n = ::GetMenuStringW(m_hMenu, nIDItem, rString.GetBuffer(length + 1), length + 1, nFlags);
  rString.ReleaseBuffer(n);
  return n;
}
BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::GetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::SetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
  // The API takes the by-position flag before the gmdi flags, the reverse of this method's order.
  return ::GetMenuDefaultItem(m_hMenu, static_cast<UINT>(fByPos), gmdiFlags);
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
  return ::SetMenuDefaultItem(m_hMenu, uItem, static_cast<UINT>(fByPos));
}
BOOL CMenu::GetMenuInfo(LPMENUINFO lpcmi) const { return ::GetMenuInfo(m_hMenu, lpcmi); }
BOOL CMenu::SetMenuInfo(LPCMENUINFO lpcmi) { return ::SetMenuInfo(m_hMenu, lpcmi); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  // The result is passed on unchanged because it can be a command ID; reducing it to TRUE or FALSE
  // would lose the choice.
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}
BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
  return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, pWnd->GetSafeHwnd(), lptpm);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
