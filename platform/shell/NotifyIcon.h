#pragma once
// Shell_NotifyIconW: icons in the notification area, over the freedesktop
// system-tray protocol of the X display.
//
// - An icon is a small X window of ours docked into the tray manager that
//   owns _NET_SYSTEM_TRAY_S<screen> (SYSTEM_TRAY_REQUEST_DOCK, XEmbed). It
//   shows a copy of the HICON made at the call (the caller may destroy its
//   icon afterwards) and carries the tip text as its window name.
// - Without a tray manager (no display, SONVERA_HEADLESS=1, or nobody owns
//   the selection) NIM_ADD fails with ERROR_FILE_NOT_FOUND, as it does on
//   Windows while there is no taskbar.
// - Mouse input on the icon becomes the callback message posted to hWnd:
//   before NOTIFYICON_VERSION_4, wParam is uID and lParam the mouse message
//   (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, the
//   right and middle buttons alike); NOTIFYICON_VERSION and above add
//   NIN_SELECT after a left click and WM_CONTEXTMENU after WM_RBUTTONUP;
//   NOTIFYICON_VERSION_4 sends the anchor point (screen x, y) in wParam and
//   the event in LOWORD(lParam), uID in HIWORD(lParam).
// - Balloons (NIF_INFO with a text) are a popup window of ours placed near
//   the icon: NIN_BALLOONSHOW when it appears, NIN_BALLOONUSERCLICK when it
//   is clicked, NIN_BALLOONTIMEOUT after uTimeout (held to 10 to 30
//   seconds, as Windows XP does), NIN_BALLOONHIDE when an empty NIF_INFO,
//   a newer balloon or NIM_DELETE takes it away.
// - When a tray manager starts (its MANAGER message on the root window),
//   icons of the previous one are forgotten and the registered message
//   "TaskbarCreated" is posted to every top-level window, so that
//   programs add their icons again. The watch begins with the first call.
//
// cbSize names the layout the caller filled in, as on Windows: 88
// (NOTIFYICONDATAW_V1_SIZE: tip of 64), 936 (V2: tip of 128, state and
// balloon), 952 (V3: with guidItem) and sizeof(NOTIFYICONDATAW) (with
// hBalloonIcon); fields past the named layout are not read. Texts are read
// within their fields only: an unterminated text is cut to the field's
// length less one.

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

typedef struct _NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
} NOTIFYICONDATAW, *PNOTIFYICONDATAW;

// The sizes Windows gives its layouts (the 32-bit ones the program stores).
#define NOTIFYICONDATAW_V1_SIZE 88u
#define NOTIFYICONDATAW_V2_SIZE 936u
#define NOTIFYICONDATAW_V3_SIZE 952u

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u
#define NIM_SETFOCUS 0x00000003u
#define NIM_SETVERSION 0x00000004u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_STATE 0x00000008u
#define NIF_INFO 0x00000010u
#define NIF_GUID 0x00000020u
#define NIF_REALTIME 0x00000040u
#define NIF_SHOWTIP 0x00000080u

#define NIS_HIDDEN 0x00000001u
#define NIS_SHAREDICON 0x00000002u

#define NIIF_NONE 0x00000000u
#define NIIF_INFO 0x00000001u
#define NIIF_WARNING 0x00000002u
#define NIIF_ERROR 0x00000003u
#define NIIF_USER 0x00000004u
#define NIIF_ICON_MASK 0x0000000Fu
#define NIIF_NOSOUND 0x00000010u
#define NIIF_LARGE_ICON 0x00000020u

#define NOTIFYICON_VERSION 3u
#define NOTIFYICON_VERSION_4 4u

// WM_USER + n
#define NIN_SELECT 0x0400u
#define NINF_KEY 0x0001u
#define NIN_KEYSELECT (NIN_SELECT | NINF_KEY)
#define NIN_BALLOONSHOW 0x0402u
#define NIN_BALLOONHIDE 0x0403u
#define NIN_BALLOONTIMEOUT 0x0404u
#define NIN_BALLOONUSERCLICK 0x0405u
#define NIN_POPUPOPEN 0x0406u
#define NIN_POPUPCLOSE 0x0407u

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
