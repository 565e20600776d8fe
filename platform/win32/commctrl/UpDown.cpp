// The up-down control. A press on an arrow steps at once, then repeats
// (first after 400 ms, then every 100 ms) with the acceleration table
// choosing the step from the seconds held. Each step asks UDN_DELTAPOS
// first (a non-zero answer cancels it) and reports SB_THUMBPOSITION with
// WM_VSCROLL (WM_HSCROLL for UDS_HORZ); the release reports SB_ENDSCROLL.

#include "platform/win32/commctrl/UpDown.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/SystemMetrics.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstDelay = 400;
constexpr UINT kRepeatDelay = 100;

struct UpDown {
  HWND hwnd = nullptr;
  int lower = 100, upper = 0;  // the classic default range runs backwards
  int pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  int pressed = 0;  // +1 up (or right), -1 down (or left), 0 none
  DWORD pressTime = 0;
};

bool Horz(HWND h) { return StyleOf(h) & UDS_HORZ; }

int Clamp(const UpDown& u, int v) {
  int lo = std::min(u.lower, u.upper), hi = std::max(u.lower, u.upper);
  return std::clamp(v, lo, hi);
}

std::wstring Format(const UpDown& u, int v) {
  if (u.base == 16) {
    wchar_t buf[16];
    swprintf(buf, 16, L"0x%04X", static_cast<unsigned>(v));
    return buf;
  }
  std::wstring digits = std::to_wstring(v < 0 ? -static_cast<long long>(v) : v);
  if (!(StyleOf(u.hwnd) & UDS_NOTHOUSANDS)) {
    wchar_t sep[8] = {};
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8)) sep[0] = L'.';
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), sep);
  }
  return (v < 0 ? L"-" : L"") + digits;
}

// The buddy's text as a number (separators and a 0x prefix allowed).
bool Parse(const UpDown& u, const std::wstring& text, int* out) {
  std::wstring s;
  for (wchar_t c : text)
    if (!std::iswspace(c) && c != L'.' && c != L',' && c != L'\'') s += c;
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  long v = 0;
  if (u.base == 16) v = std::wcstol(s.c_str(), &end, 16);
  else v = std::wcstol(s.c_str(), &end, 10);
  if (!end || *end) return false;
  *out = static_cast<int>(v);
  return true;
}

void UpdateBuddy(UpDown& u) {
  if (!u.buddy || !(StyleOf(u.hwnd) & UDS_SETBUDDYINT)) return;
  SetWindowTextW(u.buddy, Format(u, u.pos).c_str());
}

// Reads the buddy's number into pos; false when it is not one.
bool ReadBuddy(UpDown& u) {
  if (!u.buddy || !(StyleOf(u.hwnd) & UDS_SETBUDDYINT)) return true;
  int v = 0;
  if (!Parse(u, sonvera::controls::detail::WindowText(u.buddy), &v)) return false;
  u.pos = Clamp(u, v);
  return true;
}

int AccelStep(const UpDown& u) {
  DWORD held = GetTickCount() - u.pressTime;
  UINT inc = 1;
  for (const UDACCEL& a : u.accel)
    if (held >= a.nSec * 1000u) inc = a.nInc;
  return static_cast<int>(inc);
}

void SendScroll(UpDown& u, int code) {
  HWND parent = NotifyTarget(u.hwnd);
  if (!parent) return;
  SendMessageW(parent, Horz(u.hwnd) ? WM_HSCROLL : WM_VSCROLL,
               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(u.hwnd));
}

// One step in direction (+1 towards upper).
void Step(UpDown& u, int direction, int inc) {
  ReadBuddy(u);
  int delta = direction * inc * (u.upper >= u.lower ? 1 : -1);
  NMUPDOWN nm{};
  nm.iPos = u.pos;
  nm.iDelta = delta;
  if (SendNotify(u.hwnd, &nm.hdr, UDN_DELTAPOS)) return;
  delta = nm.iDelta;  // the parent may change the step
  int lo = std::min(u.lower, u.upper), hi = std::max(u.lower, u.upper);
  long long next = static_cast<long long>(u.pos) + delta;
  if (next > hi) next = (StyleOf(u.hwnd) & UDS_WRAP) ? lo : hi;
  else if (next < lo) next = (StyleOf(u.hwnd) & UDS_WRAP) ? hi : lo;
  if (static_cast<int>(next) == u.pos) return;
  u.pos = static_cast<int>(next);
  UpdateBuddy(u);
  SendScroll(u, SB_THUMBPOSITION);
}

// Arrow buttons: [0] the up (right) one, [1] the down (left) one.
RECT ArrowRect(HWND hwnd, int which) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (Horz(hwnd)) {
    int mid = c.right / 2;
    return which == 0 ? RECT{mid, 0, c.right, c.bottom} : RECT{0, 0, mid, c.bottom};
  }
  int mid = c.bottom / 2;
  return which == 0 ? RECT{0, 0, c.right, mid} : RECT{0, mid, c.right, c.bottom};
}

void Paint(UpDown& u, HDC dc) {
  bool enabled = IsWindowEnabled(u.hwnd);
  for (int which = 0; which < 2; ++which) {
    RECT r = ArrowRect(u.hwnd, which);
    bool down = (which == 0 && u.pressed == 1) || (which == 1 && u.pressed == -1);
    DrawButtonFace(dc, r, down, false, false);
    if (down) OffsetRect(&r, 1, 1);
    int dir = Horz(u.hwnd) ? (which == 0 ? 3 : 2) : (which == 0 ? 0 : 1);
    DrawArrowGlyph(dc, r, dir, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
}

// Buddy keys (UDS_ARROWKEYS) come through a procedure put in front of the buddy's.
std::map<HWND, std::pair<WNDPROC, HWND>>& BuddyHooks() {
  static std::map<HWND, std::pair<WNDPROC, HWND>> m;
  return m;
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& m = BuddyHooks();
  auto it = m.find(hwnd);
  if (it == m.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  WNDPROC original = it->second.first;
  HWND updown = it->second.second;
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown)) {
    if (UpDown* u = StateOf<UpDown>(updown)) {
      Step(*u, wParam == VK_UP ? 1 : -1, 1);
      return 0;
    }
  }
  if (msg == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown)) {
    if (UpDown* u = StateOf<UpDown>(updown)) {
      SendScroll(*u, SB_ENDSCROLL);
      return 0;
    }
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    m.erase(it);
  }
  return CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

void UnhookBuddy(UpDown& u) {
  if (!u.buddy) return;
  auto& m = BuddyHooks();
  auto it = m.find(u.buddy);
  if (it != m.end() && it->second.second == u.hwnd) {
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(u.buddy, GWLP_WNDPROC)) == &BuddyProc) {
      SetWindowLongPtrW(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.first));
      m.erase(it);
    } else {
      // Another procedure sits on top of ours and calls it: the hook stays
      // in the chain, passing everything on, until the buddy goes.
      it->second.second = nullptr;
    }
  }
}

// Puts the control at the buddy's right or left edge and narrows the buddy.
void AttachBuddy(UpDown& u, HWND buddy) {
  UnhookBuddy(u);
  u.buddy = buddy;
  if (!buddy) return;
  DWORD style = StyleOf(u.hwnd);
  if (style & UDS_ARROWKEYS) {
    auto& m = BuddyHooks();
    auto hook = m.find(buddy);
    if (hook == m.end()) {
      WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(buddy, GWLP_WNDPROC));
      m[buddy] = {original, u.hwnd};
      SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc));
    } else if (hook->second.second == nullptr) {
      hook->second.second = u.hwnd;  // a hook left in the chain serves again
    }
  }
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    HWND parent = GetParent(u.hwnd);
    RECT br;
    GetWindowRect(buddy, &br);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
    RECT own;
    GetWindowRect(u.hwnd, &own);
    int w = own.right - own.left;
    if (w <= 0) w = GetSystemMetrics(SM_CXVSCROLL);
    int h = br.bottom - br.top;
    if (style & UDS_ALIGNRIGHT) {
      SetWindowPos(buddy, nullptr, br.left, br.top, br.right - br.left - w + 2, h, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(u.hwnd, nullptr, br.right - w, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(buddy, nullptr, br.left + w - 2, br.top, br.right - br.left - w + 2, h, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(u.hwnd, nullptr, br.left, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  UpdateBuddy(u);
}

void EndPress(UpDown& u) {
  if (!u.pressed) return;
  u.pressed = 0;
  KillTimer(u.hwnd, kRepeatTimer);
  if (GetCapture() == u.hwnd) ReleaseCapture();
  InvalidateRect(u.hwnd, nullptr, TRUE);
  SendScroll(u, SB_ENDSCROLL);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UpDown* u = StateOf<UpDown>(hwnd);
  if (!u) {
    NewStateAt<UpDown>(hwnd, msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) AttachBuddy(*u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_NCDESTROY:
      UnhookBuddy(*u);
      return FreeState(hwnd, u, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*u, dc); });
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      POINT p{MouseX(lParam), MouseY(lParam)};
      RECT up = ArrowRect(hwnd, 0);
      u->pressed = PtInRect(&up, p) ? 1 : -1;
      u->pressTime = GetTickCount();
      SetCapture(hwnd);
      if (u->buddy && GetFocus() != u->buddy) SetFocus(u->buddy);
      InvalidateRect(hwnd, nullptr, TRUE);
      Step(*u, u->pressed, AccelStep(*u));
      if (u->pressed) SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kRepeatTimer && u->pressed) {
        // Only while the pointer is still on the pressed arrow.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        RECT r = ArrowRect(hwnd, u->pressed == 1 ? 0 : 1);
        if (PtInRect(&r, p)) Step(*u, u->pressed, AccelStep(*u));
        SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
      EndPress(*u);
      return 0;
    case WM_CAPTURECHANGED:
      if (u->pressed && reinterpret_cast<HWND>(lParam) != hwnd) EndPress(*u);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if ((StyleOf(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)) {
        Step(*u, (wParam == VK_UP || wParam == VK_RIGHT) ? 1 : -1, 1);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if ((StyleOf(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)) {
        SendScroll(*u, SB_ENDSCROLL);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;

    case UDM_SETRANGE:
      u->upper = static_cast<short>(LOWORD(lParam));
      u->lower = static_cast<short>(HIWORD(lParam));
      u->pos = Clamp(*u, u->pos);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wParam);
      u->upper = static_cast<int>(lParam);
      u->pos = Clamp(*u, u->pos);
      return 0;
    case UDM_GETRANGE32:
      if (auto* lo = reinterpret_cast<int*>(wParam)) *lo = u->lower;
      if (auto* hi = reinterpret_cast<int*>(lParam)) *hi = u->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u->pos;
      int v = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
      u->pos = Clamp(*u, v);
      UpdateBuddy(*u);
      return old;
    }
    case UDM_GETPOS: {
      bool ok = ReadBuddy(*u);
      return MAKELONG(static_cast<WORD>(u->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = ReadBuddy(*u);
      if (auto* err = reinterpret_cast<BOOL*>(lParam)) *err = ok ? FALSE : TRUE;
      return u->pos;
    }
    case UDM_SETBUDDY: {
      HWND old = u->buddy;
      AttachBuddy(*u, reinterpret_cast<HWND>(wParam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      if (!a || wParam == 0) return FALSE;
      u->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      size_t n = std::min<size_t>(wParam, u->accel.size());
      if (a)
        for (size_t i = 0; i < n; ++i) a[i] = u->accel[i];
      return static_cast<LRESULT>(u->accel.size());
    }
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wParam);
      UpdateBuddy(*u);
      return old;
    }
    case UDM_GETBASE:
      return u->base;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDownClass() { RegisterClass(UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::commctrl::detail

HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE inst, HWND buddy,
                         int upper, int lower, int pos) {
  sonvera::commctrl::RegisterCommonControlClasses();
  HWND h = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), inst, nullptr);
  if (!h) return nullptr;
  SendMessageW(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageW(h, UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
  SendMessageW(h, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
  return h;
}
