#pragma once
// The seam between DefWindowProc and the controls library, which draws and
// tracks the scroll bars of WS_HSCROLL/WS_VSCROLL windows: the library
// installs the hook when it is linked. Called without the window manager's
// lock; true when the message was the scroll bar's (then `result` holds the
// answer).

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32::user {

using ScrollBarMouseHook = bool (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

inline ScrollBarMouseHook& GetScrollBarMouseHook() {
  static ScrollBarMouseHook hook = nullptr;
  return hook;
}

}  // namespace sonvera::win32::user
