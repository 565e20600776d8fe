/*
 * Records the messages that test windows receive, so that a test can inject input and then compare
 * what arrived. RecordingClass registers a window class whose procedure appends to one shared log
 * before default processing, and Pump drains the calling thread's queue so that posted messages
 * reach that procedure. Messages and Names turn the log into message numbers and readable text for
 * assertions. The log and its lock are handed out separately, so code that reads the log directly
 * must hold the lock itself.
 */
#include "platform/win32/user/tests/TestWindow.h"

#include <algorithm>
#include <map>
#include <cstdlib>
#include <set>

namespace sonvera::win32::user::testing {

// These tests drive the headless backend, whatever display the machine has.
static const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

std::vector<Recorded>& Log() {
  static std::vector<Recorded> log;
  return log;
}

std::mutex& LogLock() {
  static std::mutex m;
  return m;
}

void ClearLog() {
  std::lock_guard<std::mutex> g(LogLock());
  Log().clear();
}

// Returns a copy made under the lock, so the caller can compare it at leisure while windows go on
// logging.
std::vector<UINT> Messages(HWND hwnd, const std::vector<UINT>& ignore) {
  std::lock_guard<std::mutex> g(LogLock());
  std::vector<UINT> out;
  for (const Recorded& r : Log())
    if ((!hwnd || r.hwnd == hwnd) && std::find(ignore.begin(), ignore.end(), r.msg) == ignore.end())
      out.push_back(r.msg);
  return out;
}

// Numbers missing from the table are printed in decimal, so {WM_CREATE, WM_USER + 3} gives "CREATE
// 1027".
std::string Names(const std::vector<UINT>& msgs) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "CREATE"}, {WM_DESTROY, "DESTROY"}, {WM_MOVE, "MOVE"}, {WM_SIZE, "SIZE"},
      {WM_ACTIVATE, "ACTIVATE"}, {WM_SETFOCUS, "SETFOCUS"}, {WM_KILLFOCUS, "KILLFOCUS"}, {WM_ENABLE, "ENABLE"},
      {WM_SETTEXT, "SETTEXT"}, {WM_GETTEXT, "GETTEXT"}, {WM_PAINT, "PAINT"}, {WM_CLOSE, "CLOSE"},
      {WM_ERASEBKGND, "ERASEBKGND"}, {WM_SHOWWINDOW, "SHOWWINDOW"}, {WM_ACTIVATEAPP, "ACTIVATEAPP"},
      {WM_CANCELMODE, "CANCELMODE"}, {WM_SETCURSOR, "SETCURSOR"}, {WM_MOUSEACTIVATE, "MOUSEACTIVATE"},
      {WM_GETMINMAXINFO, "GETMINMAXINFO"}, {WM_WINDOWPOSCHANGING, "WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WINDOWPOSCHANGED"}, {WM_NCCREATE, "NCCREATE"}, {WM_NCDESTROY, "NCDESTROY"},
      {WM_NCCALCSIZE, "NCCALCSIZE"}, {WM_NCHITTEST, "NCHITTEST"}, {WM_NCPAINT, "NCPAINT"},
      {WM_NCACTIVATE, "NCACTIVATE"}, {WM_KEYDOWN, "KEYDOWN"}, {WM_KEYUP, "KEYUP"}, {WM_CHAR, "CHAR"},
      {WM_SYSKEYDOWN, "SYSKEYDOWN"}, {WM_SYSKEYUP, "SYSKEYUP"}, {WM_SYSCHAR, "SYSCHAR"},
      {WM_SYSCOMMAND, "SYSCOMMAND"}, {WM_TIMER, "TIMER"},
      {WM_MOUSEMOVE, "MOUSEMOVE"}, {WM_LBUTTONDOWN, "LBUTTONDOWN"}, {WM_LBUTTONUP, "LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "RBUTTONDOWN"}, {WM_RBUTTONUP, "RBUTTONUP"},
      {WM_MOUSEWHEEL, "MOUSEWHEEL"}, {WM_MOUSELEAVE, "MOUSELEAVE"}, {WM_PARENTNOTIFY, "PARENTNOTIFY"}, {WM_CAPTURECHANGED, "CAPTURECHANGED"},
      {WM_NCMOUSEMOVE, "NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, "NCLBUTTONDOWN"}, {WM_NCLBUTTONUP, "NCLBUTTONUP"},
      {WM_NCLBUTTONDBLCLK, "NCLBUTTONDBLCLK"}, {WM_STYLECHANGING, "STYLECHANGING"},
      {WM_STYLECHANGED, "STYLECHANGED"}, {WM_CONTEXTMENU, "CONTEXTMENU"}, {WM_QUERYOPEN, "QUERYOPEN"},
      {WM_USER, "USER"}, {WM_USER + 1, "USER+1"}, {WM_USER + 2, "USER+2"}};
  std::string out;
  for (UINT m : msgs) {
    if (!out.empty()) out += " ";
    auto it = names.find(m);
    out += it != names.end() ? it->second : std::to_string(m);
  }
  return out;
}

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    // The lock ends with this block, before DefWindowProcW: default processing can send further
    // messages to the same window, which re-enter this procedure, and std::mutex is not recursive.
    std::lock_guard<std::mutex> g(LogLock());
    Log().push_back(Recorded{hwnd, msg, wParam, lParam});
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const wchar_t* RecordingClass(UINT style, const wchar_t* name) {
  static std::mutex lock;
  static std::set<std::wstring> done;
  std::lock_guard<std::mutex> g(lock);
  // insert() reports true for a new name, so the style counts on the first call; a later call with
  // the same name and another style still gets the first class.
  if (done.insert(name).second) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = 32;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
  }
  return name;
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace sonvera::win32::user::testing
