#pragma once
// Window and thread timers. A due timer is reported as WM_TIMER only when
// the queue holds nothing else; retrieving it with PM_REMOVE starts its
// next period. A TIMERPROC is called by DispatchMessageW.

#include "platform/win32/user/UserTypes.h"

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// With a window, the timer is (hwnd, id): setting it again replaces it and
// returns id. Without one, a new thread timer gets its own id unless id
// names an existing thread timer of the caller.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
