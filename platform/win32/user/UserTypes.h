#pragma once
// Handle and callback types of the window layer. The drawing layer uses the
// same handle types; the guard lets it declare them first without a clash.

#include "platform/win32/base/Types.h"

#ifndef SONVERA_HAVE_USER_HANDLES
#define SONVERA_HAVE_USER_HANDLES 1
SONVERA_DECLARE_HANDLE(HMENU);
SONVERA_DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
SONVERA_DECLARE_HANDLE(HBRUSH);
SONVERA_DECLARE_HANDLE(HRGN);
SONVERA_DECLARE_HANDLE(HMONITOR);
SONVERA_DECLARE_HANDLE(HDWP__);
typedef HDWP__ HDWP;
typedef void* HGDIOBJ;
#endif

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef void (*SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);

#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define MAKEPOINTS(l) (*reinterpret_cast<POINTS*>(&(l)))

typedef struct tagPOINTS {
  SHORT x;
  SHORT y;
} POINTS, *PPOINTS;
