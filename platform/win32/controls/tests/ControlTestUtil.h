#pragma once
// A dialog-like parent window that records what its controls tell it, and
// input helpers that click and type at control coordinates (headless).
// Shared by the tests of every control family (standard, common, list and
// tree views, rich edit) and of the dialogs built from them.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::controls::tests {

// Injected input that does not pump: for code that runs inside a modal
// loop, which takes the messages by itself. Header-only, so that tests
// which do not link the rest of these helpers can use them.
namespace raw {
inline void Press(UINT vk) {
  sonvera::win32::user::headless::Key(vk, true);
  sonvera::win32::user::headless::Key(vk, false);
}
// The modifier is held around the key.
inline void PressWith(UINT modifier, UINT vk) {
  sonvera::win32::user::headless::Key(modifier, true);
  Press(vk);
  sonvera::win32::user::headless::Key(modifier, false);
}
inline POINT ScreenOf(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}
// The pointer moved to screen point p, then `clicks` left clicks there.
inline void ClickScreen(POINT p, int clicks = 1) {
  namespace hl = sonvera::win32::user::headless;
  hl::MouseMove(p.x, p.y);
  for (int i = 0; i < clicks; ++i) {
    hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
    hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
  }
}
// Registers a test's window class once (per name) with a system colour
// background; the name, for CreateWindowExW (nullptr when it failed).
inline const wchar_t* RegisterTestClass(const wchar_t* name, WNDPROC proc, int colorIndex = COLOR_3DFACE) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hbrBackground = GetSysColorBrush(colorIndex);
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) ? name : nullptr;
}
// A window's whole text.
inline std::wstring TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}
}  // namespace raw

struct Note {
  UINT msg;   // WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*
  int id;     // control id
  int code;   // notification code, scroll code, or item id for owner draw
  int pos;    // scroll position (HIWORD of wParam) or item state
};

// A human-readable line for failure messages ("CMD 7 BN_CLICKED"…).
std::string Describe(const Note& n);
std::string Describe(const std::vector<Note>& notes);

class Parent {
 public:
  Parent(int width = 420, int height = 320);
  ~Parent();
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;
  HWND hwnd() const { return hwnd_; }
  HWND Add(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id,
           DWORD exStyle = 0);
  // Notifications since the last Clear, optionally only those of one message.
  std::vector<Note> Notes(UINT onlyMsg = 0) const;
  // The WM_COMMAND codes of control id, in order.
  std::vector<int> Codes(int id) const;
  void Clear();

  // Owner draw: the item heights WM_MEASUREITEM answers (by item id; 0 = default).
  static void SetMeasureHeight(UINT h);
  // When set, WM_CTLCOLOR* answers this brush with this text colour.
  static void SetColorOverride(HBRUSH brush, COLORREF text);

 private:
  HWND hwnd_ = nullptr;
};

// Runs the thread's queue until it is empty.
void Pump();
// Pumps, timers included, for about ms milliseconds.
void PumpFor(int ms);
// Pumps until pred is true or timeoutMs passed; pred's last value.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Paints everything that is invalid now.
void Paint(HWND top);

// Input at a point in the client coordinates of hwnd, then Pump().
void Click(HWND hwnd, int x, int y);
void DoubleClick(HWND hwnd, int x, int y);
void Down(HWND hwnd, int x, int y);
void Move(HWND hwnd, int x, int y);
void Up(HWND hwnd, int x, int y);
// Mouse input at a point in the window coordinates of hwnd (non-client).
void ClickWindow(HWND hwnd, int x, int y);
void Key(UINT vk);
void KeyWith(UINT modifier, UINT vk);
void Type(const std::wstring& text);

// The colour of a pixel of hwnd's client area.
COLORREF Pixel(HWND hwnd, int x, int y);
// Count of pixels in the client rectangle r of hwnd whose colour is c.
int CountColor(HWND hwnd, RECT r, COLORREF c);

}  // namespace sonvera::controls::tests
