// Touch contacts: WM_TOUCH for registered windows, the left button for the
// only contact over any other window.

#include "platform/win32/user/Touch.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

using Guard = std::lock_guard<std::mutex>;

// A contact from its begin to its end: the window it went to, and whether
// it drives the mouse instead.
struct Contact {
  HWND target = nullptr;
  bool mouse = false;
  bool primary = false;
};

// The contacts and the open WM_TOUCH handles have a lock of their own; it
// is taken after the window manager's, never the other way round.
struct TouchState {
  std::mutex lock;
  std::map<DWORD, Contact> contacts;
  std::map<uintptr_t, std::vector<TOUCHINPUT>> handles;
  uintptr_t nextHandle = 0x7000;
};

TouchState& State() {
  static TouchState* s = new TouchState;  // used until the process ends
  return *s;
}

// A window that posts WM_TOUCH but never hands the handles back (no
// DefWindowProc, no CloseTouchInputHandle) must not grow them without end.
constexpr size_t kMaxOpenHandles = 4096;

// The window a contact beginning at `screen` goes to: the window under the
// point or its nearest registered ancestor; `registered` tells which.
HWND TouchTargetLocked(POINT screen, bool& registered) {
  registered = false;
  Window* under = WindowFromPointLocked(screen, true);
  if (!under) return nullptr;
  for (Window* w = under; w && !w->isDesktop; w = w->parent) {
    if (w->touchWindow) {
      registered = true;
      return w->hwnd;
    }
    if (!(w->style & WS_CHILD)) break;
  }
  return under->hwnd;
}

HTOUCHINPUT StoreInput(const TOUCHINPUT& input) {
  TouchState& s = State();
  Guard g(s.lock);
  while (s.handles.size() >= kMaxOpenHandles) s.handles.erase(s.handles.begin());
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  if (s.nextHandle < 0x7000) s.nextHandle = 0x7000;
  s.handles[h] = {input};
  return reinterpret_cast<HTOUCHINPUT>(h);
}

}  // namespace

BOOL RegisterTouchWindow(HWND hwnd, ULONG flags) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->touchWindow = true;
  w->touchFlags = flags & (TWF_FINETOUCH | TWF_WANTPALM);
  return TRUE;
}

BOOL UnregisterTouchWindow(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->touchWindow = false;
  w->touchFlags = 0;
  return TRUE;
}

BOOL IsTouchWindow(HWND hwnd, ULONG* flags) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  if (!w || !w->touchWindow) return FALSE;
  if (flags) *flags = w->touchFlags;
  return TRUE;
}

BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int size) {
  if (inputs == nullptr || size != static_cast<int>(sizeof(TOUCHINPUT)) || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TouchState& s = State();
  Guard g(s.lock);
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(input));
  if (it == s.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const size_t n = std::min<size_t>(count, it->second.size());
  for (size_t i = 0; i < n; ++i) inputs[i] = it->second[i];
  return TRUE;
}

BOOL CloseTouchInputHandle(HTOUCHINPUT input) {
  TouchState& s = State();
  Guard g(s.lock);
  if (s.handles.erase(reinterpret_cast<uintptr_t>(input)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace sonvera::win32::user {

size_t OpenTouchInputHandleCount() {
  TouchState& s = State();
  Guard g(s.lock);
  return s.handles.size();
}

void DeliverTouch(DWORD id, TouchPhase phase, POINT screen, DWORD time) {
  TouchState& s = State();
  if (phase == TouchPhase::Begin) {
    bool stale;
    {
      Guard g(s.lock);
      stale = s.contacts.count(id) != 0;
    }
    // The server lost the end of an earlier contact with this id.
    if (stale) DeliverTouch(id, TouchPhase::End, screen, time);
  }
  Contact c;
  DWORD stamp;
  {
    Guard wg(WM().Lock());
    stamp = time ? time : MessageTime();
    Guard g(s.lock);
    if (phase == TouchPhase::Begin) {
      bool registered = false;
      c.target = TouchTargetLocked(screen, registered);
      if (!c.target) return;
      c.primary = s.contacts.empty();
      // Only a lone contact may press the mouse button.
      c.mouse = !registered && c.primary;
      if (!registered && !c.mouse) return;
      s.contacts[id] = c;
    } else {
      auto it = s.contacts.find(id);
      if (it == s.contacts.end()) return;
      c = it->second;
      if (phase == TouchPhase::End) s.contacts.erase(it);
      if (!c.mouse && !WM().Find(c.target)) return;  // its window went meanwhile
    }
  }
  if (c.mouse) {
    DeliverMouseMove(screen, stamp);
    if (phase != TouchPhase::Update) DeliverMouseButton(VK_LBUTTON, phase == TouchPhase::Begin, screen, stamp);
    return;
  }
  TOUCHINPUT in{};
  in.x = screen.x * 100;
  in.y = screen.y * 100;
  in.dwID = id;
  in.dwFlags = TOUCHEVENTF_INRANGE | (c.primary ? TOUCHEVENTF_PRIMARY : 0u) |
               (phase == TouchPhase::Begin ? TOUCHEVENTF_DOWN
                : phase == TouchPhase::End ? TOUCHEVENTF_UP
                                           : TOUCHEVENTF_MOVE);
  if (phase == TouchPhase::End) in.dwFlags &= ~TOUCHEVENTF_INRANGE;
  in.dwMask = TOUCHINPUTMASKF_TIMEFROMSYSTEM;
  in.dwTime = stamp;
  HTOUCHINPUT h = StoreInput(in);
  if (!PostMessageW(c.target, WM_TOUCH, 1, reinterpret_cast<LPARAM>(h))) CloseTouchInputHandle(h);
}

}  // namespace sonvera::win32::user
