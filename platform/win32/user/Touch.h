#pragma once
// Touch input: windows registered with RegisterTouchWindow receive their
// contacts as WM_TOUCH, whose lParam is a handle to the contacts' records
// (GetTouchInputInfo, CloseTouchInputHandle; DefWindowProc closes a handle
// the window did not handle). A contact that begins over a window that is
// not registered (nor any of its ancestors) is promoted to the left mouse
// button when it is the only contact, as a touch screen's first finger is.
// The contacts come from the backend through DeliverTouch (XInput 2 touch
// events under X11).

#include "platform/win32/user/UserTypes.h"

SONVERA_DECLARE_HANDLE(HTOUCHINPUT);

#define WM_TOUCH 0x0240u

// TOUCHINPUT.dwFlags
#define TOUCHEVENTF_MOVE 0x0001u
#define TOUCHEVENTF_DOWN 0x0002u
#define TOUCHEVENTF_UP 0x0004u
#define TOUCHEVENTF_INRANGE 0x0008u
#define TOUCHEVENTF_PRIMARY 0x0010u
#define TOUCHEVENTF_NOCOALESCE 0x0020u
#define TOUCHEVENTF_PALM 0x0080u
// TOUCHINPUT.dwMask
#define TOUCHINPUTMASKF_TIMEFROMSYSTEM 0x0001u
#define TOUCHINPUTMASKF_EXTRAINFO 0x0002u
#define TOUCHINPUTMASKF_CONTACTAREA 0x0004u
// RegisterTouchWindow flags
#define TWF_FINETOUCH 0x00000001u
#define TWF_WANTPALM 0x00000002u

// One contact's state; x and y in hundredths of a screen pixel.
struct TOUCHINPUT {
  LONG x;
  LONG y;
  HANDLE hSource;
  DWORD dwID;
  DWORD dwFlags;
  DWORD dwMask;
  DWORD dwTime;
  ULONG_PTR dwExtraInfo;
  DWORD cxContact;
  DWORD cyContact;
};
typedef TOUCHINPUT* PTOUCHINPUT;

#define TOUCH_COORD_TO_PIXEL(l) ((l) / 100)

BOOL RegisterTouchWindow(HWND hwnd, ULONG flags);
BOOL UnregisterTouchWindow(HWND hwnd);
BOOL IsTouchWindow(HWND hwnd, ULONG* flags);
// Copies up to `count` records (each of size `size`, which must be
// sizeof(TOUCHINPUT)); ERROR_INVALID_HANDLE for a closed or unknown handle,
// ERROR_INVALID_PARAMETER for a wrong size or a null array.
BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int size);
BOOL CloseTouchInputHandle(HTOUCHINPUT input);

namespace sonvera::win32::user {

enum class TouchPhase { Begin, Update, End };

// A contact from the backend: `id` names it from its begin to its end,
// `screen` is where it is (screen pixels), time 0 means now. A begin of an
// id that is still down ends the old contact first; an update or end of an
// unknown id is dropped.
void DeliverTouch(DWORD id, TouchPhase phase, POINT screen, DWORD time = 0);
// Open WM_TOUCH handles (tests: nothing may stay open once handled).
size_t OpenTouchInputHandleCount();

}  // namespace sonvera::win32::user
