#pragma once
// The shell's folder browser (SHBrowseForFolderW) with BROWSEINFOW, the
// BIF_ flags, the callback notifications and the messages a callback sends
// to the browser. The list it returns is made with ILCreateFromPathW of
// platform/shell (free it with ILFree or CoTaskMemFree); its path comes
// from SHGetPathFromIDListW, which platform/shell declares.

#include "platform/win32/user/UserTypes.h"
#include "platform/shell/ShellItems.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/user/Messages.h"

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

typedef struct _browseinfoW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // null: every drive
  LPWSTR pszDisplayName;       // MAX_PATH characters, out
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *PBROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_DONTGOBELOWDOMAIN 0x00000002u
#define BIF_STATUSTEXT 0x00000004u
#define BIF_RETURNFSANCESTORS 0x00000008u
#define BIF_EDITBOX 0x00000010u
#define BIF_VALIDATE 0x00000020u
#define BIF_NEWDIALOGSTYLE 0x00000040u
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_BROWSEINCLUDEURLS 0x00000080u
#define BIF_UAHINT 0x00000100u
#define BIF_NONEWFOLDERBUTTON 0x00000200u
#define BIF_NOTRANSLATETARGETS 0x00000400u
#define BIF_BROWSEFORCOMPUTER 0x00001000u
#define BIF_BROWSEFORPRINTER 0x00002000u
#define BIF_BROWSEINCLUDEFILES 0x00004000u
#define BIF_SHAREABLE 0x00008000u
#define BIF_BROWSEFILEJUNCTIONS 0x00010000u

// Notifications to the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2      // lParam: the selected item list
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_VALIDATEFAILEDW 4  // lParam: the typed text; answer nonzero to stay open
#define BFFM_IUNKNOWN 5

// Messages to the browser.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)       // lParam: enable
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTIONW (WM_USER + 103)  // wParam TRUE: lParam is a path, else an item list
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#define BFFM_SETOKTEXT (WM_USER + 105)
#define BFFM_SETEXPANDED (WM_USER + 106)

// Null on cancel (and when the owner or flags make no browser).
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
