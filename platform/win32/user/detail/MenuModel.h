#pragma once
// The menu objects behind Menu.h. One mutex guards the table and every
// menu's items; it is never held while a window procedure runs (the menu
// loop copies what it draws and sends).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/user/Menu.h"

namespace sonvera::win32::user::menus {

struct Item {
  UINT type = 0;   // MFT_
  UINT state = 0;  // MFS_
  UINT id = 0;
  HMENU subMenu = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
  std::wstring text;
  bool hasText = false;
  HBITMAP bitmap = nullptr;  // hbmpItem, or the bitmap of MFT_BITMAP
};

struct MenuObject {
  bool popup = false;
  std::vector<Item> items;
  DWORD style = 0;
  UINT cyMax = 0;
  HBRUSH background = nullptr;
  DWORD helpId = 0;
  ULONG_PTR menuData = 0;
  HWND owner = nullptr;  // the window whose menu bar this is
};

std::recursive_mutex& Lock();
// The object of a live menu, or null (the caller holds Lock()).
MenuObject* Find(HMENU menu);
// The item `item` by position or by command (depth first through
// submenus); sets *owner to the menu holding it.
Item* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* owner = nullptr, int* position = nullptr);

HMENU NewMenu(bool popup);
// Puts the menu bar into DefWindowProc (detail/MenuBarHooks.h).
void InstallMenuBarHooks();
void DestroyMenuLocked(HMENU menu);

// The text shown before the tab and the accelerator text after it.
void SplitText(const std::wstring& text, std::wstring& label, std::wstring& accel);
// The mnemonic character of a label ("&Datei" → 'd'), lower case; 0 if none.
wchar_t Mnemonic(const std::wstring& label);

}  // namespace sonvera::win32::user::menus
