// Activation, focus, capture, input delivery and keyboard translation.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

using Guard = std::lock_guard<std::mutex>;

std::vector<HWND> TopLevelsOfThread(DWORD tid) {
  std::vector<HWND> out;
  if (!tid) return out;
  for (Window* w : WM().Desktop()->children)
    if (w->tid == tid) out.push_back(w->hwnd);
  return out;
}

// A window takes input while it and every window it lies in are enabled: a
// disabled window disables its children with it, so the controls and the
// menu bar of a window a modal box runs over take nothing.
bool TakesInputLocked(const Window* w) {
  for (const Window* p = w; p && !p->isDesktop; p = p->parent) {
    if (p->style & WS_DISABLED) return false;
    if (IsTopLevel(p)) break;
  }
  return w != nullptr;
}

bool Activatable(const Window* w) {
  return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
}

}  // namespace

namespace sonvera::win32::user {

uint64_t NextInputSeq() {
  static std::atomic<uint64_t> seq{1};
  return seq++;
}

void ActivateWindowImpl(HWND hwnd, int how) {
  HWND old;
  DWORD oldTid = 0, newTid = 0;
  {
    Guard g(WM().Lock());
    if (hwnd) {
      Window* w = WM().Find(hwnd);
      if (!w) return;
      w = TopLevelOf(w);
      if (w->isDesktop || !w->parent || !w->parent->isDesktop) return;  // message-only windows never activate
      hwnd = w->hwnd;
      newTid = w->tid;
    }
    old = WM().active;
    if (old == hwnd) return;
    Window* o = WM().Find(old);
    if (!o) old = nullptr;
    oldTid = o ? o->tid : 0;
  }
  if (old) {
    SendTo(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    SendTo(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  std::vector<HWND> leaving, coming;
  {
    Guard g(WM().Lock());
    if (hwnd && !WM().Find(hwnd)) hwnd = nullptr;
    WM().active = hwnd;
    if (Window* w = WM().Find(hwnd)) {
      // The active window comes to the top of its band.
      auto& sib = w->parent->children;
      sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
      auto it = sib.begin();
      if (!(w->exStyle & WS_EX_TOPMOST))
        while (it != sib.end() && ((*it)->exStyle & WS_EX_TOPMOST)) ++it;
      sib.insert(it, w);
      if (w->parent->isDesktop) KeepOwnedAboveLocked(sib, w);
    }
    if (oldTid != newTid) {
      leaving = TopLevelsOfThread(oldTid);
      coming = TopLevelsOfThread(newTid);
    }
  }
  for (HWND h : leaving) SendTo(h, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(newTid));
  for (HWND h : coming) SendTo(h, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(oldTid));
  if (hwnd) {
    SendTo(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    SendTo(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  // The focus stays inside the active window; DefWindowProcW's WM_ACTIVATE
  // moved it there, and nobody else may keep it.
  bool clear;
  {
    Guard g(WM().Lock());
    Window* f = WM().Find(WM().focus);
    Window* a = WM().Find(WM().active);
    clear = f && (!a || (f != a && !IsChildLocked(a, f)));
  }
  if (clear) SetFocusImpl(nullptr);
}

void ActivateOtherWindow(HWND leaving) {
  HWND next = nullptr;
  {
    Guard g(WM().Lock());
    Window* l = WM().Find(leaving);
    Window* owner = l ? WM().Find(l->owner) : nullptr;
    if (owner && Activatable(owner)) {
      next = owner->hwnd;
    } else {
      for (Window* w : WM().Desktop()->children)
        if (w->hwnd != leaving && Activatable(w) && !(w->exStyle & WS_EX_TOOLWINDOW) && !(w->style & WS_MINIMIZE)) {
          next = w->hwnd;
          break;
        }
    }
  }
  ActivateWindowImpl(next, WA_ACTIVE);
}

HWND SetFocusImpl(HWND hwnd) {
  if (hwnd) {
    HWND top;
    {
      Guard g(WM().Lock());
      Window* w = WM().FindOrFail(hwnd);
      if (!w) return nullptr;
      if (w->style & WS_DISABLED) return nullptr;
      for (Window* p = w; p && !IsTopLevel(p); p = p->parent)
        if (p->parent && (p->parent->style & WS_DISABLED) && !IsTopLevel(p)) return nullptr;
      Window* t = TopLevelOf(w);
      if (!t->parent || !t->parent->isDesktop) return nullptr;  // message-only windows take no focus
      top = t->hwnd;
    }
    bool activate;
    {
      Guard g(WM().Lock());
      activate = WM().active != top;
    }
    if (activate) ActivateWindowImpl(top, WA_ACTIVE);
    if (!IsWindow(hwnd)) return nullptr;
  }
  HWND old;
  {
    Guard g(WM().Lock());
    old = WM().focus;
    if (!WM().Find(old)) old = nullptr;
  }
  if (old == hwnd) return old;
  if (old) SendTo(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    Guard g(WM().Lock());
    WM().focus = WM().Find(hwnd) ? hwnd : nullptr;
  }
  if (hwnd && IsWindow(hwnd)) SendTo(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

void ReleaseCaptureImpl(HWND newCapture) {
  HWND old;
  {
    Guard g(WM().Lock());
    old = WM().capture;
    WM().capture = newCapture;
  }
  if (old && old != newCapture && IsWindow(old))
    SendTo(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(newCapture));
}

}  // namespace sonvera::win32::user

// ---------------------------------------------------------------------------
// Public focus, activation and capture

HWND SetFocus(HWND hwnd) {
  WM().CurrentQueue();
  return SetFocusImpl(hwnd);
}

HWND GetFocus() {
  DWORD tid = WM().CurrentQueue()->tid;
  Guard g(WM().Lock());
  Window* f = WM().Find(WM().focus);
  return f && f->tid == tid ? f->hwnd : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  DWORD tid = WM().CurrentQueue()->tid;
  HWND old;
  {
    Guard g(WM().Lock());
    if (hwnd) {
      Window* w = WM().FindOrFail(hwnd);
      if (!w) return nullptr;
      if (w->tid != tid) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      if (w->style & WS_DISABLED) return nullptr;
    }
    Window* a = WM().Find(WM().active);
    old = a && a->tid == tid ? a->hwnd : nullptr;
  }
  ActivateWindowImpl(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  DWORD tid = WM().CurrentQueue()->tid;
  Guard g(WM().Lock());
  Window* a = WM().Find(WM().active);
  return a && a->tid == tid ? a->hwnd : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  {
    Guard g(WM().Lock());
    if (!WM().FindOrFail(hwnd)) return FALSE;
  }
  ActivateWindowImpl(hwnd, WA_ACTIVE);
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  return w && WM().active == TopLevelOf(w)->hwnd ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
  Guard g(WM().Lock());
  return WM().Find(WM().active) ? WM().active : nullptr;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    Guard g(WM().Lock());
    if (!WM().FindOrFail(hwnd)) return nullptr;
    old = WM().capture;
    if (!WM().Find(old)) old = nullptr;
  }
  ReleaseCaptureImpl(hwnd);
  return old;
}

BOOL ReleaseCapture() {
  ReleaseCaptureImpl(nullptr);
  return TRUE;
}

HWND GetCapture() {
  DWORD tid = WM().CurrentQueue()->tid;
  Guard g(WM().Lock());
  Window* c = WM().Find(WM().capture);
  return c && c->tid == tid ? c->hwnd : nullptr;
}

// ---------------------------------------------------------------------------
// Keyboard layout: the PC scan codes and the US layout's characters.

namespace {

struct ScanEntry {
  UINT vk;
  UINT scan;
  bool extended;
};

const ScanEntry kScanCodes[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false}, {'4', 0x05, false},
    {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false}, {'8', 0x09, false}, {'9', 0x0A, false},
    {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false}, {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false}, {'Q', 0x10, false}, {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},
    {'T', 0x14, false}, {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false}, {'A', 0x1E, false}, {'S', 0x1F, false},
    {'D', 0x20, false}, {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false},
    {VK_OEM_3, 0x29, false}, {VK_SHIFT, 0x2A, false}, {VK_LSHIFT, 0x2A, false}, {VK_OEM_5, 0x2B, false},
    {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},
    {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false}, {VK_RSHIFT, 0x36, false}, {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false},
    {VK_LMENU, 0x38, false}, {VK_SPACE, 0x39, false}, {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false},
    {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false}, {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false}, {VK_F6, 0x40, false},
    {VK_F7, 0x41, false}, {VK_F8, 0x42, false}, {VK_F9, 0x43, false}, {VK_F10, 0x44, false},
    {VK_NUMLOCK, 0x45, false}, {VK_SCROLL, 0x46, false}, {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false},
    {VK_NUMPAD9, 0x49, false}, {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false}, {VK_ADD, 0x4E, false}, {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false},
    {VK_NUMPAD3, 0x51, false}, {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_OEM_102, 0x56, false},
    {VK_F11, 0x57, false}, {VK_F12, 0x58, false},
    // Extended keys (E0 prefix)
    {VK_VOLUME_MUTE, 0x20, true}, {VK_VOLUME_DOWN, 0x2E, true}, {VK_VOLUME_UP, 0x30, true},
    {VK_MEDIA_NEXT_TRACK, 0x19, true}, {VK_MEDIA_PREV_TRACK, 0x10, true}, {VK_MEDIA_STOP, 0x24, true},
    {VK_MEDIA_PLAY_PAUSE, 0x22, true},
    {VK_RCONTROL, 0x1D, true}, {VK_RMENU, 0x38, true}, {VK_DIVIDE, 0x35, true}, {VK_HOME, 0x47, true},
    {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true}, {VK_LEFT, 0x4B, true}, {VK_RIGHT, 0x4D, true},
    {VK_END, 0x4F, true}, {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true}, {VK_LWIN, 0x5B, true}, {VK_RWIN, 0x5C, true}, {VK_APPS, 0x5D, true},
};

const ScanEntry* ScanOf(UINT vk) {
  for (const ScanEntry& e : kScanCodes)
    if (e.vk == vk) return &e;
  return nullptr;
}

// The character the US layout gives for vk with the modifiers in `state`.
WCHAR UsChar(UINT vk, const BYTE* state) {
  bool shift = (state[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
  bool alt = (state[VK_MENU] & 0x80) != 0;
  bool caps = (state[VK_CAPITAL] & 0x01) != 0;
  if (ctrl && alt) return 0;
  if (ctrl) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<WCHAR>(vk - 'A' + 1);
    switch (vk) {
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      case VK_RETURN: return L'\n';
      case VK_BACK: return 0x7F;
      case VK_SPACE: return L' ';
      case VK_CANCEL: return 0x03;
      default: return 0;
    }
  }
  if (vk >= 'A' && vk <= 'Z') return static_cast<WCHAR>((shift != caps) ? vk : vk + 32);
  if (vk >= '0' && vk <= '9') return shift ? L")!@#$%^&*("[vk - '0'] : static_cast<WCHAR>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<WCHAR>(L'0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return L' ';
    case VK_RETURN: return L'\r';
    case VK_BACK: return 0x08;
    case VK_TAB: return L'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_OEM_1: return shift ? L':' : L';';
    case VK_OEM_PLUS: return shift ? L'+' : L'=';
    case VK_OEM_COMMA: return shift ? L'<' : L',';
    case VK_OEM_MINUS: return shift ? L'_' : L'-';
    case VK_OEM_PERIOD: return shift ? L'>' : L'.';
    case VK_OEM_2: return shift ? L'?' : L'/';
    case VK_OEM_3: return shift ? L'~' : L'`';
    case VK_OEM_4: return shift ? L'{' : L'[';
    case VK_OEM_5: return shift ? L'|' : L'\\';
    case VK_OEM_6: return shift ? L'}' : L']';
    case VK_OEM_7: return shift ? L'"' : L'\'';
    case VK_MULTIPLY: return L'*';
    case VK_ADD: return L'+';
    case VK_SUBTRACT: return L'-';
    case VK_DECIMAL: return L'.';
    case VK_DIVIDE: return L'/';
    default: return 0;
  }
}

WORD MouseKeysLocked() {
  const BYTE* k = WM().asyncKeys;
  WORD m = 0;
  if (k[VK_LBUTTON] & 0x80) m |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) m |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) m |= MK_MBUTTON;
  if (k[VK_XBUTTON1] & 0x80) m |= MK_XBUTTON1;
  if (k[VK_XBUTTON2] & 0x80) m |= MK_XBUTTON2;
  if (k[VK_SHIFT] & 0x80) m |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) m |= MK_CONTROL;
  return m;
}

void SetKeyLocked(UINT vk, bool down) {
  BYTE* k = WM().asyncKeys;
  auto set = [&](UINT v) {
    if (down) {
      // Every press flips the toggle bit (Caps Lock and friends read it).
      if (!(k[v] & 0x80)) k[v] ^= 0x01;
      k[v] |= 0x80;
    } else {
      k[v] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk & 0xFF);
  // Left/right keys keep the generic key in step, and the other way round.
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: set(VK_SHIFT); break;
    case VK_LCONTROL: case VK_RCONTROL: set(VK_CONTROL); break;
    case VK_LMENU: case VK_RMENU: set(VK_MENU); break;
    case VK_SHIFT: set(VK_LSHIFT); break;
    case VK_CONTROL: set(VK_LCONTROL); break;
    case VK_MENU: set(VK_LMENU); break;
    default: break;
  }
}

std::shared_ptr<Queue> QueueOfLocked(HWND hwnd) {
  Window* w = WM().Find(hwnd);
  if (!w || !w->queue || !w->queue->alive) return nullptr;
  return w->queue;
}

void PushInputLocked(const std::shared_ptr<Queue>& q, InputEvent e) {
  e.seq = NextInputSeq();
  std::memcpy(e.keyStateAfter, WM().asyncKeys, sizeof(e.keyStateAfter));
  if (e.kind == InputEvent::MouseMove && !q->input.empty()) {
    // Moves coalesce: only the latest position of a run of moves is seen.
    InputEvent& last = q->input.back();
    if (last.kind == InputEvent::MouseMove && !last.converted && last.target == e.target) {
      last.pt = e.pt;
      last.time = e.time;
      last.keysDown = e.keysDown;
      std::memcpy(last.keyStateAfter, e.keyStateAfter, sizeof(e.keyStateAfter));
      return;
    }
  }
  q->changed |= e.kind == InputEvent::Key ? QS_KEY : e.kind == InputEvent::MouseMove ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
  q->input.push_back(e);
}

DWORD TimeOr(DWORD time) { return time ? time : MessageTime(); }

// Mouse input goes to the capture window, or else to the window under the
// pointer; a disabled window takes none.
HWND MouseTargetLocked(POINT pt, bool& captured) {
  captured = false;
  if (Window* c = WM().Find(WM().capture)) {
    captured = true;
    return c->hwnd;
  }
  Window* w = WindowFromPointLocked(pt, true);
  if (!w || !TakesInputLocked(w)) return nullptr;
  return w->hwnd;
}

// WM_MOUSELEAVE joins the tracked window's input, so it comes after the
// moves that were still inside.
void CheckMouseLeaveLocked(HWND under) {
  HWND tracked = WM().trackLeave;
  if (!tracked || tracked == under) return;
  WM().trackLeave = nullptr;
  if (auto q = QueueOfLocked(tracked)) {
    InputEvent e;
    e.kind = InputEvent::Leave;
    e.target = tracked;
    e.time = MessageTime();
    e.converted = true;
    e.msg = MSG{tracked, WM().trackLeaveNonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, e.time, WM().cursor};
    PushInputLocked(q, e);
  }
}

bool InRectAt(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// p in the coordinates w's rectangle is given in (its parent's client area,
// or the screen for a top-level).
bool ContainsPoint(const Window* w, POINT p) {
  if (!InRectAt(w->rcWindow, p)) return false;
  return !w->hasWindowRgn || w->windowRgn.Contains(POINT{p.x - w->rcWindow.left, p.y - w->rcWindow.top});
}

// The windows of w's tree that lie under the point, in the order hit
// testing asks them: each child at the point (top of the z-order first)
// with its own children before it, then w. A disabled child keeps the
// point for its parent: it and the siblings below it are not asked.
void HitOrderLocked(Window* w, POINT screen, std::vector<HWND>& out) {
  if (!(w->style & WS_MINIMIZE)) {
    POINT origin = ClientOriginOnScreen(w);
    POINT local{screen.x - origin.x, screen.y - origin.y};
    RECT client{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
    if (InRectAt(client, local)) {
      for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE) || !ContainsPoint(c, local)) continue;
        if (c->style & WS_DISABLED) break;
        HitOrderLocked(c, screen, out);
      }
    }
  }
  out.push_back(w->hwnd);
}

// Where a point goes after `first` answered HTTRANSPARENT: as Windows'
// hit testing does for windows of one thread, to the next window under the
// point that is below it in z-order (a control inside a group box or
// behind a plain static), and only then to the parent. Windows of other
// threads are not asked.
std::vector<HWND> HitOrderAfter(HWND first, POINT screen) {
  std::vector<HWND> order, out;
  Guard g(WM().Lock());
  Window* f = WM().Find(first);
  if (!f) return out;
  Window* top = TopLevelOf(f);
  if (top && ContainsPoint(top, screen)) HitOrderLocked(top, screen, order);
  auto it = std::find(order.begin(), order.end(), first);
  if (it == order.end()) {
    // The window is no longer under the point (it moved since the click was
    // queued): only its ancestors remain to be asked.
    for (Window* x = f; (x->style & WS_CHILD) && x->parent && !x->parent->isDesktop; x = x->parent)
      if (x->parent->tid == f->tid) out.push_back(x->parent->hwnd);
    return out;
  }
  for (++it; it != order.end(); ++it) {
    Window* w = WM().Find(*it);
    if (w && w->tid == f->tid) out.push_back(*it);
  }
  return out;
}

}  // namespace

namespace sonvera::win32::user {

std::vector<HWND> HitOrderBelowLocked(HWND first, POINT screen) {
  std::vector<HWND> out;
  Window* f = WM().Find(first);
  if (!f) return out;
  Window* top = TopLevelOf(f);
  if (!top) return out;
  std::vector<HWND> order;
  HitOrderLocked(top, screen, order);
  auto it = std::find(order.begin(), order.end(), first);
  if (it != order.end()) out.assign(it + 1, order.end());
  // Then the trees of the top-levels below, as WindowFromPointLocked picks
  // them.
  bool below = false;
  for (Window* t : WM().Desktop()->children) {
    if (t == top) {
      below = true;
      continue;
    }
    if (!below || !(t->style & WS_VISIBLE)) continue;
    if ((t->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
    if (ContainsPoint(t, screen)) HitOrderLocked(t, screen, out);
  }
  return out;
}

void DeliverMouseMove(POINT screen, DWORD time) {
  {
    Guard g(WM().Lock());
    WM().cursor = screen;
    bool captured;
    HWND target = MouseTargetLocked(screen, captured);
    WM().lastMouseWindow = target;
    if (auto q = QueueOfLocked(target)) {
      InputEvent e;
      e.kind = InputEvent::MouseMove;
      e.target = target;
      e.captured = captured;
      e.pt = screen;
      e.time = TimeOr(time);
      e.keysDown = MouseKeysLocked();
      PushInputLocked(q, e);
    }
    Window* under = WindowFromPointLocked(screen, true);
    CheckMouseLeaveLocked(under ? under->hwnd : nullptr);
    if (WM().trackHover) {
      if (!under || under->hwnd != WM().trackHover) {
        WM().trackHover = nullptr;  // left before it hovered
      } else if (std::abs(screen.x - WM().hoverPt.x) > 2 || std::abs(screen.y - WM().hoverPt.y) > 2) {
        // Outside the SPI_GETMOUSEHOVERWIDTH x HEIGHT box: the rest starts again here.
        WM().hoverPt = screen;
        WM().hoverDue = NowMs() + WM().hoverMs;
      }
    }
  }
  WakeWaiters();
}

void DeliverPointerLeft(HWND topLevel, POINT screen) {
  {
    Guard g(WM().Lock());
    Window* top = WM().Find(topLevel);
    if (!top) return;
    WM().cursor = screen;
    // No move comes while the pointer is outside all of the program's
    // windows, so the leave is given here rather than by the next move.
    Window* tracked = WM().Find(WM().trackLeave);
    if (tracked && TopLevelOf(tracked) == top) CheckMouseLeaveLocked(nullptr);
    Window* hover = WM().Find(WM().trackHover);
    if (hover && TopLevelOf(hover) == top) WM().trackHover = nullptr;
  }
  WakeWaiters();
}

void DeliverMouseButton(UINT button, bool down, POINT screen, DWORD time) {
  if (button != VK_LBUTTON && button != VK_RBUTTON && button != VK_MBUTTON && button != VK_XBUTTON1 &&
      button != VK_XBUTTON2)
    return;
  {
    Guard g(WM().Lock());
    WM().cursor = screen;
    SetKeyLocked(button, down);
    bool captured;
    HWND target = MouseTargetLocked(screen, captured);
    if (auto q = QueueOfLocked(target)) {
      InputEvent e;
      e.kind = InputEvent::MouseButton;
      e.target = target;
      e.captured = captured;
      e.pt = screen;
      e.button = button;
      e.down = down;
      e.time = TimeOr(time);
      e.keysDown = MouseKeysLocked();
      PushInputLocked(q, e);
    }
  }
  WakeWaiters();
}

void DeliverMouseWheel(int delta, bool horizontal, POINT screen, DWORD time) {
  {
    Guard g(WM().Lock());
    WM().cursor = screen;
    // The wheel goes to the focus window, as the keyboard does.
    HWND target = WM().Find(WM().focus) ? WM().focus : WM().Find(WM().active) ? WM().active : nullptr;
    if (target && !TakesInputLocked(WM().Find(target))) target = nullptr;
    if (auto q = QueueOfLocked(target)) {
      InputEvent e;
      e.kind = InputEvent::Wheel;
      e.target = target;
      e.pt = screen;
      e.delta = delta;
      e.horizontal = horizontal;
      e.time = TimeOr(time);
      e.keysDown = MouseKeysLocked();
      e.converted = true;
      e.msg = MSG{target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                  MAKEWPARAM(e.keysDown, static_cast<WORD>(static_cast<SHORT>(delta))),
                  MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x)), static_cast<WORD>(static_cast<SHORT>(screen.y))),
                  e.time, screen};
      PushInputLocked(q, e);
    }
  }
  WakeWaiters();
}

void DeliverKey(UINT vk, UINT scan, bool extended, bool down, WCHAR ch, DWORD time) {
  vk &= 0xFF;
  if (!vk) return;
  {
    Guard g(WM().Lock());
    bool wasDown = (WM().asyncKeys[vk] & 0x80) != 0;
    SetKeyLocked(vk, down);
    const BYTE* k = WM().asyncKeys;
    bool alt = (k[VK_MENU] & 0x80) != 0;
    bool ctrl = (k[VK_CONTROL] & 0x80) != 0;
    HWND target = WM().Find(WM().focus) ? WM().focus : nullptr;
    // Alt combinations, F10 and keys typed with nothing focused are system
    // keys. Alt itself goes down as a system key and comes up as one only
    // when nothing was typed with it (Alt+F: WM_KEYUP for the Alt).
    bool isAlt = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
    if (isAlt && down && !wasDown) WM().altUsed = false;
    if (!isAlt && down && alt) WM().altUsed = true;
    bool sys = (alt && !ctrl) || vk == VK_F10 || (isAlt && (down || !WM().altUsed));
    if (!target) {
      target = WM().Find(WM().active) ? WM().active : nullptr;
      sys = true;
    }
    // Keys for a disabled window (an active window a modal box shut off)
    // are dropped: its menu bar does not open under the box.
    if (target && !TakesInputLocked(WM().Find(target))) target = nullptr;
    if (auto q = QueueOfLocked(target)) {
      LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (extended ? (1 << 24) : 0) |
                  (alt ? (1 << 29) : 0) | ((down ? wasDown : true) ? (1 << 30) : 0);
      if (!down) lp |= static_cast<LPARAM>(1u << 31);
      lp = static_cast<LPARAM>(static_cast<DWORD>(lp));
      InputEvent e;
      e.kind = InputEvent::Key;
      e.target = target;
      e.vk = vk;
      e.scan = scan;
      e.extended = extended;
      e.down = down;
      e.ch = ch;
      e.time = TimeOr(time);
      e.converted = true;
      UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      e.msg = MSG{target, msg, vk, lp, e.time, WM().cursor};
      PushInputLocked(q, e);
    }
  }
  WakeWaiters();
}

void DeliverCloseRequest(HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }
void DeliverRestoreRequest(HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0); }

void DeliverSizeRequest(HWND hwnd, int width, int height) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
  PostMessageW(hwnd, kHostSizeRequest, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

void ConvertInput(InputEvent& e, const std::shared_ptr<Queue>& q) {
  if (e.converted) return;
  // Windows takes the capture as it is when a mouse message is taken from
  // the queue: a press that came while a window held the capture it has let
  // go of since (a dragged control's release handled meanwhile) goes to the
  // window under the pointer, and one that came before a capture was set
  // goes to the capturing window. Only within this queue.
  if (e.kind == InputEvent::MouseMove || e.kind == InputEvent::MouseButton) {
    Guard g(WM().Lock());
    bool captured = false;
    HWND now = MouseTargetLocked(e.pt, captured);
    if (now != nullptr && (now != e.target || captured != e.captured) && QueueOfLocked(now) == q) {
      e.target = now;
      e.captured = captured;
    }
  }
  HWND target = e.target;
  LPARAM screenLp = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(e.pt.x)), static_cast<WORD>(static_cast<SHORT>(e.pt.y)));
  int hit = HTCLIENT;
  if (!e.captured) {
    hit = static_cast<int>(SendTo(target, WM_NCHITTEST, 0, screenLp));
    if (hit == HTTRANSPARENT) {
      std::vector<HWND> next = HitOrderAfter(target, e.pt);
      for (HWND h : next) {
        if (!IsWindow(h)) continue;
        target = h;
        hit = static_cast<int>(SendTo(target, WM_NCHITTEST, 0, screenLp));
        if (hit != HTTRANSPARENT) break;
      }
    }
  }
  const bool client = hit == HTCLIENT;
  UINT msg = 0;
  WPARAM wp = 0;
  if (e.kind == InputEvent::MouseMove) {
    msg = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  } else {
    UINT base;
    switch (e.button) {
      case VK_RBUTTON: base = client ? WM_RBUTTONDOWN : WM_NCRBUTTONDOWN; break;
      case VK_MBUTTON: base = client ? WM_MBUTTONDOWN : WM_NCMBUTTONDOWN; break;
      case VK_XBUTTON1:
      case VK_XBUTTON2: base = client ? WM_XBUTTONDOWN : WM_NCXBUTTONDOWN; break;
      default: base = client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN; break;
    }
    msg = e.down ? base : base + 1;
    if (e.down) {
      UINT clsStyle = static_cast<UINT>(GetClassLongPtrW(target, GCL_STYLE));
      bool dblOk = !client || (clsStyle & CS_DBLCLKS);
      Guard g(WM().Lock());
      int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      if (q->clickArmed && q->clickHwnd == target && q->clickButton == e.button &&
          e.time - q->clickTime <= GetDoubleClickTime() && std::abs(e.pt.x - q->clickPt.x) <= cx &&
          std::abs(e.pt.y - q->clickPt.y) <= cy && dblOk) {
        msg = base + 2;  // ..BUTTONDBLCLK
        q->clickArmed = false;
      } else {
        q->clickArmed = true;
        q->clickHwnd = target;
        q->clickButton = e.button;
        q->clickTime = e.time;
        q->clickPt = e.pt;
      }
    }
  }
  if (client) {
    wp = e.keysDown;
    if (e.button == VK_XBUTTON1 || e.button == VK_XBUTTON2)
      wp = MAKEWPARAM(e.keysDown, e.button == VK_XBUTTON1 ? XBUTTON1 : XBUTTON2);
  } else {
    wp = static_cast<WPARAM>(hit);
    if (e.button == VK_XBUTTON1 || e.button == VK_XBUTTON2)
      wp = MAKEWPARAM(hit, e.button == VK_XBUTTON1 ? XBUTTON1 : XBUTTON2);
  }
  LPARAM lp = screenLp;
  if (client) {
    POINT p = e.pt;
    ScreenToClient(target, &p);
    lp = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
  }
  // A press on an inactive window asks it whether to activate.
  if (e.kind == InputEvent::MouseButton && e.down) {
    HWND top = GetAncestor(target, GA_ROOT);
    bool inactive;
    {
      Guard g(WM().Lock());
      Window* t = WM().Find(top);
      inactive = t && t->parent && t->parent->isDesktop && WM().active != top && !(t->exStyle & WS_EX_NOACTIVATE);
    }
    if (inactive) {
      LRESULT r = SendTo(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, msg));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) ActivateWindowImpl(top, WA_CLICKACTIVE);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) e.dropped = true;
    }
  }
  if (!e.captured && IsWindow(target)) SendTo(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
  e.msg = MSG{target, msg, wp, lp, e.time, e.pt};
  e.target = target;
  e.converted = true;
}

void OnInputRetrievedLocked(Queue& q, const InputEvent& e) {
  std::memcpy(q.keyState, e.keyStateAfter, sizeof(q.keyState));
  if (e.kind == InputEvent::Key && e.down) WM().lastInputKeyboard = true;
  if ((e.kind == InputEvent::MouseButton && e.down) || e.kind == InputEvent::Wheel) WM().lastInputKeyboard = false;
  if (e.kind == InputEvent::Key) {
    q.charKeyLParam = e.msg.lParam;
    q.charKeyVk = e.vk;
    q.charKeyCh = e.ch;
  }
}

}  // namespace sonvera::win32::user

// ---------------------------------------------------------------------------
// Key state and translation

SHORT GetKeyState(int vk) {
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  BYTE s = q->keyState[vk & 0xFF];
  return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  Guard g(WM().Lock());
  return (WM().asyncKeys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(PBYTE state) {
  if (!state) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = WM().CurrentQueue();
  Guard g(WM().Lock());
  std::memcpy(state, q->keyState, 256);
  return TRUE;
}

namespace {

// The display's layout (SetKeyboardLayout); empty: the US layout.
std::mutex g_layoutLock;
std::vector<sonvera::win32::user::LayoutKey> g_layout;

// The keys whose place differs between layouts: letters, digits and the
// OEM keys. Every other key (function keys, arrows, modifiers...) keeps the
// scan code of the US table whatever the layout.
bool LayoutDependent(UINT vk) {
  constexpr UINT kOem8 = 0xDF;
  return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
         (vk >= VK_OEM_4 && vk <= kOem8) || vk == VK_OEM_102;
}

// The layout's scan code of a virtual key; 0 when the layout has none.
UINT LayoutScanOf(UINT vk) {
  std::lock_guard<std::mutex> g(g_layoutLock);
  for (size_t scan = 1; scan < g_layout.size(); ++scan)
    if (g_layout[scan].vk == vk) return static_cast<UINT>(scan);
  return 0;
}

sonvera::win32::user::LayoutKey LayoutKeyOf(UINT scan) {
  std::lock_guard<std::mutex> g(g_layoutLock);
  return scan < g_layout.size() ? g_layout[scan] : sonvera::win32::user::LayoutKey{};
}

bool HasLayout() {
  std::lock_guard<std::mutex> g(g_layoutLock);
  return !g_layout.empty();
}

}  // namespace

void sonvera::win32::user::SetKeyboardLayout(const std::vector<LayoutKey>& keysByScan) {
  std::lock_guard<std::mutex> g(g_layoutLock);
  g_layout = keysByScan;
}

UINT MapVirtualKeyW(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC: {
      if (LayoutDependent(code) && HasLayout()) return LayoutScanOf(code);
      const ScanEntry* e = ScanOf(code);
      return e ? e->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      if (const UINT vk = LayoutKeyOf(code).vk; vk != 0 && LayoutDependent(vk)) return vk;
      for (const ScanEntry& e : kScanCodes)
        if (e.scan == code && !e.extended) {
          if (type == MAPVK_VSC_TO_VK) {
            if (e.vk == VK_LSHIFT || e.vk == VK_RSHIFT) return VK_SHIFT;
          }
          return e.vk;
        }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      // Letters answer as capitals; another key the character its key
      // types unshifted in the layout.
      if (code >= 'A' && code <= 'Z') return code;
      if (LayoutDependent(code) && HasLayout()) {
        const WCHAR c = LayoutKeyOf(LayoutScanOf(code)).ch;
        if (c != 0) return static_cast<UINT>(std::towupper(static_cast<wint_t>(c)));
      }
      BYTE none[256] = {};
      return UsChar(code, none);
    }
    default:
      return 0;
  }
}

int ToUnicode(UINT vk, UINT, const BYTE* state, LPWSTR buffer, int size, UINT) {
  if (!state || !buffer || size <= 0) return 0;
  WCHAR c = UsChar(vk & 0xFF, state);
  if (!c) return 0;
  buffer[0] = c;
  if (size > 1) buffer[1] = 0;
  return 1;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? TRUE : FALSE;
  }
  auto q = WM().CurrentQueue();
  WCHAR ch = 0;
  {
    Guard g(WM().Lock());
    if (q->charKeyLParam == msg->lParam && q->charKeyVk == msg->wParam && q->charKeyCh)
      ch = q->charKeyCh;
    else
      ch = UsChar(static_cast<UINT>(msg->wParam) & 0xFF, q->keyState);
    if (msg->message == WM_SYSKEYDOWN && !ch) {
      // Alt + a letter: the unshifted character, as WM_SYSCHAR carries it.
      BYTE plain[256] = {};
      plain[VK_SHIFT] = q->keyState[VK_SHIFT];
      plain[VK_CAPITAL] = q->keyState[VK_CAPITAL];
      ch = UsChar(static_cast<UINT>(msg->wParam) & 0xFF, plain);
    }
  }
  if (ch) PostMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
  return TRUE;
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  *p = WM().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Moving the pointer is input like any other: the window under it hears of it.
  DeliverMouseMove(ClampToCursorClip(POINT{x, y}), 0);
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

namespace {
BOOL TrackMouseEventLocked(LPTRACKMOUSEEVENT t);
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
  if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL r;
  {
    Guard g(WM().Lock());
    r = TrackMouseEventLocked(t);
  }
  WakeWaiters();
  return r;
}

namespace {
BOOL TrackMouseEventLocked(LPTRACKMOUSEEVENT t) {
  if (t->dwFlags & TME_QUERY) {
    DWORD f = 0;
    HWND h = nullptr;
    if (WM().Find(WM().trackLeave)) {
      f |= TME_LEAVE | (WM().trackLeaveNonClient ? TME_NONCLIENT : 0);
      h = WM().trackLeave;
    }
    if (WM().Find(WM().trackHover)) {
      f |= TME_HOVER | (WM().trackHoverNonClient ? TME_NONCLIENT : 0);
      h = WM().trackHover;
    }
    t->dwFlags = f;
    t->hwndTrack = h;
    t->dwHoverTime = WM().hoverMs;
    return TRUE;
  }
  if (!WM().FindOrFail(t->hwndTrack)) return FALSE;
  if (t->dwFlags & TME_CANCEL) {
    if ((t->dwFlags & TME_LEAVE) && WM().trackLeave == t->hwndTrack) WM().trackLeave = nullptr;
    if ((t->dwFlags & TME_HOVER) && WM().trackHover == t->hwndTrack) WM().trackHover = nullptr;
    return TRUE;
  }
  bool nonClient = (t->dwFlags & TME_NONCLIENT) != 0;
  Window* under = WindowFromPointLocked(WM().cursor, true);
  bool inside = under && under->hwnd == t->hwndTrack;
  std::shared_ptr<Queue> q = QueueOfLocked(t->hwndTrack);
  if (t->dwFlags & TME_LEAVE) {
    if (inside) {
      WM().trackLeave = t->hwndTrack;
      WM().trackLeaveNonClient = nonClient;
    } else if (q) {
      // Asked while the pointer is already elsewhere: the leave comes at once.
      InputEvent e;
      e.kind = InputEvent::Leave;
      e.target = t->hwndTrack;
      e.time = MessageTime();
      e.converted = true;
      e.msg = MSG{t->hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, e.time, WM().cursor};
      PushInputLocked(q, e);
    }
  }
  if ((t->dwFlags & TME_HOVER) && inside) {
    WM().trackHover = t->hwndTrack;
    WM().trackHoverNonClient = nonClient;
    WM().hoverMs = t->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(t->dwHoverTime, 1);
    WM().hoverPt = WM().cursor;
    WM().hoverDue = NowMs() + WM().hoverMs;
  }
  return TRUE;
}
}  // namespace
