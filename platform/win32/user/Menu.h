#pragma once
// Menus of user32: menu objects and their items, window menu bars, the
// popup menu loop (TrackPopupMenu(Ex)) with its windows drawn by the
// layer, menu templates (LoadMenuW, LoadMenuIndirectW) and accelerator
// tables. Target platform_win32_menus (over the window manager, the drawing
// layer and the resource loader). Values are the documented Win32 ones.

#include <cstddef>

#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/resources/ResourceBuilders.h"  // ACCEL, FVIRTKEY …
#include "platform/win32/user/WinUser.h"

SONVERA_DECLARE_HANDLE(HACCEL);

// ---- owner draw (shared with the controls) ----
#include "platform/win32/user/OwnerDraw.h"

#ifndef WM_MEASUREITEM
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#endif
#ifndef WM_MENUCOMMAND
#define WM_MENUCOMMAND 0x0126u
#endif

// MF_ flags (AppendMenu, InsertMenu, ModifyMenu, CheckMenuItem, …)
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_SYSMENU 0x00002000u
#define MF_HELP 0x00004000u
#define MF_RIGHTJUSTIFY 0x00004000u
#define MF_MOUSESELECT 0x00008000u
#define MF_END 0x00000080u

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000u
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

#define MIM_MAXHEIGHT 0x00000001u
#define MIM_BACKGROUND 0x00000002u
#define MIM_HELPID 0x00000004u
#define MIM_MENUDATA 0x00000008u
#define MIM_STYLE 0x00000010u
#define MIM_APPLYTOSUBMENUS 0x80000000u

#define MNS_NOCHECK 0x80000000u
#define MNS_MODELESS 0x40000000u
#define MNS_DRAGDROP 0x20000000u
#define MNS_AUTODISMISS 0x10000000u
#define MNS_NOTIFYBYPOS 0x08000000u
#define MNS_CHECKORBMP 0x04000000u

// TrackPopupMenu(Ex)
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u
#define TPM_RECURSE 0x0001u
#define TPM_HORPOSANIMATION 0x0400u
#define TPM_HORNEGANIMATION 0x0800u
#define TPM_VERPOSANIMATION 0x1000u
#define TPM_VERNEGANIMATION 0x2000u
#define TPM_NOANIMATION 0x4000u
#define TPM_LAYOUTRTL 0x8000u

// WM_MENUCHAR results (high word)
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
// WM_ENTERIDLE
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

// hbmpItem values drawn by the system
#define HBMMENU_CALLBACK (reinterpret_cast<HBITMAP>(static_cast<LONG_PTR>(-1)))
#define HBMMENU_SYSTEM (reinterpret_cast<HBITMAP>(static_cast<LONG_PTR>(1)))

typedef struct tagMENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

typedef struct tagMENUINFO {
  DWORD cbSize;
  DWORD fMask;
  DWORD dwStyle;
  UINT cyMax;
  HBRUSH hbrBack;
  DWORD dwContextHelpID;
  ULONG_PTR dwMenuData;
} MENUINFO, *LPMENUINFO;
typedef const MENUINFO* LPCMENUINFO;

typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

typedef struct tagMENUITEMTEMPLATEHEADER {
  WORD versionNumber;
  WORD offset;
} MENUITEMTEMPLATEHEADER;
typedef void MENUTEMPLATEW;
typedef const void* LPCMENUTEMPLATEW;

// Menus are process-wide objects; a handle that is not (or no longer) a
// menu fails with ERROR_INVALID_MENU_HANDLE. Items are found by command
// (searching submenus too, as Windows does) or by position; a missing item
// gives ERROR_MENU_ITEM_NOT_FOUND where the call reports an error.
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // destroys its submenus too
BOOL IsMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR item);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR item);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR item);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps the submenu
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys the submenu
// Previous state (MF_CHECKED/MF_UNCHECKED, MF_ENABLED/MF_GRAYED/MF_DISABLED), or (DWORD)-1.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);
int GetMenuItemCount(HMENU menu);  // -1 for a bad handle
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for a popup or no item
HMENU GetSubMenu(HMENU menu, int position);
// MF_ flags of the item; for a popup the item count in the high byte of the low word.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
DWORD GetMenuContextHelpId(HMENU menu);
BOOL SetMenuContextHelpId(HMENU menu, DWORD id);
LONG GetMenuCheckMarkDimensions();
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);

// Window menu bars. The menu of a top-level window is its GWLP_ID value,
// as on Windows (CreateWindowExW's hMenu for windows without WS_CHILD);
// child windows have none (ERROR_CHILD_WINDOW_MENU).
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// The popup menu loop. It runs on the calling thread until an item is
// chosen or the menu is cancelled, handling the thread's other messages
// meanwhile. Returns the chosen command with TPM_RETURNCMD (0 when
// cancelled), else TRUE when an item was chosen (its WM_COMMAND is posted
// to `hwnd`) and FALSE when cancelled. Messages to `hwnd` unless
// TPM_NONOTIFY: WM_ENTERMENULOOP(TRUE), WM_INITMENU, WM_INITMENUPOPUP for
// each popup opened, WM_MEASUREITEM/WM_DRAWITEM for owner-drawn items,
// WM_MENUSELECT on each selection, WM_MENUCHAR for an unknown mnemonic,
// WM_ENTERIDLE(MSGF_MENU) when the queue is empty, WM_UNINITMENUPOPUP,
// WM_MENUSELECT(0xFFFF, NULL) at the end and WM_EXITMENULOOP(TRUE).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params);
// Ends the calling thread's active menu loop (as if cancelled).
BOOL EndMenu();

// Menu templates (MENU and MENUEX). LoadMenuW looks up RT_MENU in the module.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU LoadMenuIndirectW(const MENUTEMPLATEW* menuTemplate);

namespace sonvera::win32 {
// A menu template of `size` bytes, read no further than its end: one that
// ends right after its header is an empty menu, a shorter or unterminated
// one is refused (null, ERROR_INVALID_PARAMETER). LoadMenuW reads through
// it, as does LoadMenuIndirectW for the bytes of a loaded resource.
HMENU LoadMenuTemplate(const void* data, size_t size);
}  // namespace sonvera::win32

// Accelerators. TranslateAcceleratorW turns a WM_KEYDOWN/WM_SYSKEYDOWN (and
// WM_CHAR/WM_SYSCHAR for character entries) that matches an entry into
// WM_COMMAND (high word 1) sent to `hwnd`. When the command is an item of
// the window's menu, WM_INITMENU and WM_INITMENUPOPUP (for the popup that
// holds it) come first, and a disabled item swallows the key without a
// command, as Windows does. Nothing is sent while the mouse is captured.
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
HACCEL CreateAcceleratorTableW(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count);
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);
