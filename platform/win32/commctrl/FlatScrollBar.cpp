#include "platform/win32/commctrl/FlatScrollBar.h"

#include <map>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/SystemMetrics.h"

namespace {

std::mutex g_lock;
// The properties set on initialised windows (an entry means initialised).
std::map<HWND, std::map<int, INT_PTR>>& Windows() {
  static std::map<HWND, std::map<int, INT_PTR>> m;
  return m;
}

INT_PTR DefaultProp(int index) {
  switch (index) {
    case WSB_PROP_CYVSCROLL: return GetSystemMetrics(SM_CYVSCROLL);
    case WSB_PROP_CXHSCROLL: return GetSystemMetrics(SM_CXHSCROLL);
    case WSB_PROP_CYHSCROLL: return GetSystemMetrics(SM_CYHSCROLL);
    case WSB_PROP_CXVSCROLL: return GetSystemMetrics(SM_CXVSCROLL);
    case WSB_PROP_CXHTHUMB: return GetSystemMetrics(SM_CXHTHUMB);
    case WSB_PROP_CYVTHUMB: return GetSystemMetrics(SM_CYVTHUMB);
    case WSB_PROP_VBKGCOLOR:
    case WSB_PROP_HBKGCOLOR: return static_cast<INT_PTR>(GetSysColor(COLOR_SCROLLBAR));
    case WSB_PROP_VSTYLE:
    case WSB_PROP_HSTYLE: return FSB_FLAT_MODE;
    default: return 0;
  }
}

}  // namespace

BOOL InitializeFlatSB(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(g_lock);
  Windows()[hwnd];
  return TRUE;
}

HRESULT UninitializeFlatSB(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_lock);
  return Windows().erase(hwnd) ? S_OK : S_FALSE;
}

BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  return EnableScrollBar(hwnd, static_cast<UINT>(bar), arrows);
}
BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show) { return ShowScrollBar(hwnd, bar, show); }
BOOL FlatSB_GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) { return GetScrollInfo(hwnd, bar, info); }
int FlatSB_SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  return SetScrollInfo(hwnd, bar, info, redraw);
}
int FlatSB_GetScrollPos(HWND hwnd, int bar) { return GetScrollPos(hwnd, bar); }
int FlatSB_SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) { return SetScrollPos(hwnd, bar, pos, redraw); }
BOOL FlatSB_GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  return GetScrollRange(hwnd, bar, minPos, maxPos);
}
int FlatSB_SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  return SetScrollRange(hwnd, bar, minPos, maxPos, redraw);
}

BOOL FlatSB_GetScrollProp(HWND hwnd, int index, LPINT value) {
  if (value == nullptr) return FALSE;
  std::lock_guard<std::mutex> g(g_lock);
  auto w = Windows().find(hwnd);
  if (w == Windows().end()) return FALSE;  // not initialised
  auto p = w->second.find(index);
  *value = static_cast<int>(p != w->second.end() ? p->second : DefaultProp(index));
  return TRUE;
}

BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR value, BOOL redraw) {
  if ((index & ~static_cast<UINT>(WSB_PROP_MASK)) != 0 || index == 0) return FALSE;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto w = Windows().find(hwnd);
    if (w == Windows().end()) return FALSE;
    w->second[static_cast<int>(index)] = value;
  }
  if (redraw) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
