// DefWindowProcW: the default answers to the messages windows get.

#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/DcProvider.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/Touch.h"
#include "platform/win32/user/UiState.h"
#include "platform/win32/user/detail/MenuBarHooks.h"
#include "platform/win32/user/detail/ScrollBarHooks.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

using Guard = std::lock_guard<std::mutex>;

// The last system key this thread's windows got, to tell Alt alone from Alt+key.
thread_local UINT tLastSysKey = 0;

bool HasMenuBar(HWND hwnd) { return GetMenuBarHooks().height && GetMenuBarHooks().height(hwnd) > 0; }

// A press on a caption button acts, as on Windows, when the button is let go
// over the same button: the window holds the mouse until then, the other
// messages of the thread go on meanwhile. True when it was let go there.
bool TrackCaptionButton(HWND hwnd, WPARAM hit) {
  SetCapture(hwnd);
  bool over = true;
  for (;;) {
    if (GetCapture() != hwnd) return false;  // taken away (a modal box, WM_CANCELMODE)
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      ReleaseCapture();
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // Input queued before the press took the mouse comes as non-client
    // messages of the window under the pointer.
    const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
    if (up || msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      const POINT screen = msg.pt;
      over = SendMessageW(hwnd, WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x)),
                                     static_cast<WORD>(static_cast<SHORT>(screen.y)))) == static_cast<LRESULT>(hit);
      if (up) {
        ReleaseCapture();
        return over;
      }
      continue;
    }
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCXBUTTONDBLCLK))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// An application-command key (the media keys) becomes WM_APPCOMMAND, which
// goes up the parent chain; lParam's high word is the command with the
// keyboard as its device (FAPPCOMMAND_KEY, 0). False for other keys.
bool SendAppCommandOfKey(HWND hwnd, UINT vk) {
  UINT command = 0;
  switch (vk) {
    case VK_VOLUME_MUTE: command = 8; break;
    case VK_VOLUME_DOWN: command = 9; break;
    case VK_VOLUME_UP: command = 10; break;
    case VK_MEDIA_NEXT_TRACK: command = 11; break;
    case VK_MEDIA_PREV_TRACK: command = 12; break;
    case VK_MEDIA_STOP: command = 13; break;
    case VK_MEDIA_PLAY_PAUSE: command = 14; break;
    default: return false;
  }
  SendMessageW(hwnd, WM_APPCOMMAND, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(command << 16));
  return true;
}

void SetTextLocked(Window* w, LPCWSTR text) {
  w->text = text ? text : L"";
  if (w->parent && w->parent->isDesktop) CurrentBackend().SetTitle(w->hwnd, w->text);
}

// Tells the backend what a top-level's icon looks like: its own icons
// (WM_SETICON), else its class's, the big one first.
void ShowIcons(HWND hwnd) {
  HICON big = nullptr, small = nullptr;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w || !w->parent || !w->parent->isDesktop) return;
    big = w->iconBig;
    small = w->iconSmall;
    if (!big && !small && w->cls) {
      big = w->cls->icon;
      small = w->cls->iconSm;
    }
  }
  std::vector<CursorImage> pictures;
  for (HICON icon : {big, small}) {
    if (!icon || (icon == small && small == big && !pictures.empty())) continue;
    CursorImage picture;
    if (CursorPicture(icon, &picture) && picture.width > 0 && picture.height > 0 &&
        picture.pixels.size() >= static_cast<size_t>(picture.width) * picture.height)
      pictures.push_back(std::move(picture));
  }
  CurrentBackend().SetIcon(hwnd, pictures);
}

// WM_SETCURSOR for the window under the pointer: the class cursor in the
// client area (none: the window sets its own), sizing arrows on the sizing
// frame, the arrow elsewhere. True when the cursor was set.
bool DefaultSetCursor(HWND hwnd, SHORT hit) {
  WORD id = 32512;  // IDC_ARROW
  switch (hit) {
    case HTCLIENT: {
      HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR));
      if (!c) return false;
      SetCursor(c);
      return GetCursor() == c;
    }
    case HTERROR:
    case HTTRANSPARENT:
      return false;
    case HTLEFT:
    case HTRIGHT:
      id = 32644;  // IDC_SIZEWE
      break;
    case HTTOP:
    case HTBOTTOM:
      id = 32645;  // IDC_SIZENS
      break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      id = 32642;  // IDC_SIZENWSE
      break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      id = 32643;  // IDC_SIZENESW
      break;
    default:
      break;
  }
  HCURSOR c = SystemCursor(id);
  if (!c) return false;
  SetCursor(c);
  return false;
}

constexpr WORD kUiStateBits = UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE;

WORD AppliedUiState(WORD state, WORD action, WORD flags) {
  return action == UIS_SET ? static_cast<WORD>(state | flags) : static_cast<WORD>(state & ~flags);
}

// WM_CHANGEUISTATE: a child passes the request up; the top-level window
// turns UIS_INITIALIZE into a set or a clear by the last input (a key
// press shows the cues, anything else hides them) and, when its state
// changes, tells itself and every window below it with WM_UPDATEUISTATE.
void ChangeUiState(HWND hwnd, WPARAM wParam) {
  WORD action = LOWORD(wParam), flags = HIWORD(wParam);
  if (action < UIS_SET || action > UIS_INITIALIZE || (flags & ~kUiStateBits)) return;
  HWND parent = nullptr;
  WORD state = 0;
  bool keyboard = false;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return;
    if ((w->style & WS_CHILD) && w->parent && !w->parent->isDesktop && !w->parent->isMessageRoot)
      parent = w->parent->hwnd;
    state = w->uiState;
    keyboard = WM().lastInputKeyboard;
  }
  if (parent) {
    SendTo(parent, WM_CHANGEUISTATE, wParam, 0);
    return;
  }
  if (action == UIS_INITIALIZE) {
    if (!flags) flags = UISF_HIDEFOCUS | UISF_HIDEACCEL;
    action = keyboard ? UIS_CLEAR : UIS_SET;
  }
  if (AppliedUiState(state, action, flags) == state) return;
  SendTo(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(action, flags), 0);
}

// WM_UPDATEUISTATE: the window takes the change and passes it to its children.
void UpdateUiState(HWND hwnd, WPARAM wParam) {
  const WORD action = LOWORD(wParam), flags = HIWORD(wParam);
  if ((action != UIS_SET && action != UIS_CLEAR) || (flags & ~kUiStateBits)) return;
  std::vector<HWND> children;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return;
    w->uiState = AppliedUiState(w->uiState, action, flags);
    for (Window* c : w->children)
      if (!c->destroyed) children.push_back(c->hwnd);
  }
  for (HWND c : children) SendTo(c, WM_UPDATEUISTATE, wParam, 0);
}

}  // namespace

namespace sonvera::win32::user {

int DefaultHitTest(HWND hwnd, POINT screen) {
  // The menu library answers without this lock.
  int menuBar = GetMenuBarHooks().height ? GetMenuBarHooks().height(hwnd) : 0;
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  if (!w) return HTNOWHERE;
  RECT wr = WindowRectOnScreen(w);
  if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) return HTNOWHERE;
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  POINT co = ClientOriginOnScreen(w);
  RECT cr{co.x, co.y, co.x + (w->rcClient.right - w->rcClient.left), co.y + (w->rcClient.bottom - w->rcClient.top)};
  if (screen.x >= cr.left && screen.x < cr.right && screen.y >= cr.top && screen.y < cr.bottom) return HTCLIENT;
  if (w->style & WS_THICKFRAME) {
    int f = GetSystemMetrics(SM_CXSIZEFRAME);
    bool left = screen.x < wr.left + f, right = screen.x >= wr.right - f;
    bool top = screen.y < wr.top + f, bottom = screen.y >= wr.bottom - f;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if (menuBar && screen.y < cr.top && screen.y >= cr.top - menuBar && screen.x >= cr.left && screen.x < cr.right)
    return HTMENU;
  if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y < cr.top - menuBar) {
    int cap = GetSystemMetrics(SM_CYCAPTION);
    int btn = GetSystemMetrics(SM_CXSIZE);
    int x = wr.right - (cr.left - wr.left);
    if (screen.y >= cr.top - menuBar - cap) {
      if ((w->style & WS_SYSMENU) && screen.x >= x - btn) return HTCLOSE;
      if ((w->style & WS_MAXIMIZEBOX) && screen.x >= x - 2 * btn) return HTMAXBUTTON;
      if ((w->style & WS_MINIMIZEBOX) && screen.x >= x - 3 * btn) return HTMINBUTTON;
      if ((w->style & WS_SYSMENU) && screen.x < cr.left + GetSystemMetrics(SM_CXSMICON)) return HTSYSMENU;
      return HTCAPTION;
    }
  }
  if ((w->style & WS_VSCROLL) && screen.x >= cr.right && screen.y >= cr.top && screen.y < cr.bottom) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && screen.y >= cr.bottom && screen.x >= cr.left && screen.x < cr.right) return HTHSCROLL;
  return HTBORDER;
}

}  // namespace sonvera::win32::user

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The window's own scroll bars answer the mouse on them first.
  if (ScrollBarMouseHook hook = GetScrollBarMouseHook()) {
    LRESULT result = 0;
    if (hook(hwnd, msg, wParam, lParam, &result)) return result;
  }
  switch (msg) {
    case WM_TOUCH:
      // Contacts the window did not take: their records go.
      CloseTouchInputHandle(reinterpret_cast<HTOUCHINPUT>(lParam));
      return 0;
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return FALSE;
        // A name that starts with 0xFFFF is a resource ordinal, not text.
        if (cs && cs->lpszName && cs->lpszName[0] != 0xFFFF) SetTextLocked(w, cs->lpszName);
      }
      // A top-level shows its class's icon until it is given one.
      ShowIcons(hwnd);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      DWORD style, exStyle;
      {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return 0;
        style = w->style;
        exStyle = w->exStyle;
      }
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (r) NcCalcRect(style, exStyle, (style & WS_MINIMIZE) != 0, *r);
      // A window menu bar takes its row below the caption.
      if (r && !(style & (WS_CHILD | WS_MINIMIZE)) && GetMenuBarHooks().height) {
        r->top += GetMenuBarHooks().height(hwnd);
        if (r->top > r->bottom) r->top = r->bottom;
      }
      return 0;
    }
    case WM_NCHITTEST:
      return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETTEXT: {
      bool caption;
      {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return FALSE;
        SetTextLocked(w, reinterpret_cast<LPCWSTR>(lParam));
        caption = (w->style & WS_CAPTION) == WS_CAPTION;
      }
      // The caption shows the new title.
      if (caption) CurrentDcProvider().PaintNonClient(hwnd, GetActiveWindow() == hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      size_t size = wParam;
      if (!out || !size) return 0;
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return 0;
      size_t n = std::min(w->text.size(), size - 1);
      std::wmemcpy(out, w->text.c_str(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendTo(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
        case SC_MOUSEMENU:
        case SC_KEYMENU:
          if (GetMenuBarHooks().sysCommand) GetMenuBarHooks().sysCommand(hwnd, wParam, lParam);
          return 0;
        default:
          return 0;
      }
    case WM_SYSKEYUP:
      // Alt pressed and released on its own opens the menu bar.
      if (wParam == VK_MENU && tLastSysKey == VK_MENU && HasMenuBar(GetAncestor(hwnd, GA_ROOT)))
        SendMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      tLastSysKey = 0;
      return 0;
    case WM_KEYDOWN:
      SendAppCommandOfKey(hwnd, static_cast<UINT>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
      if (SendAppCommandOfKey(hwnd, static_cast<UINT>(wParam))) return 0;
      tLastSysKey = static_cast<UINT>(wParam);
      if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      // F10 opens the menu bar, as a released Alt does on Windows.
      if (wParam == VK_F10 && HasMenuBar(GetAncestor(hwnd, GA_ROOT)))
        SendMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      // Alt+letter: the top-level window hears of it as SC_KEYMENU with the
      // character, as on Windows also when it has no menu bar (a window
      // that draws its own bar opens its menu there); with a bar the
      // layer opens that bar's popup of the mnemonic.
      if (lParam & (1 << 29)) SendMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, wParam);
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:  // the second press of a quick pair presses the button again
      if (wParam == HTMENU && msg == WM_NCLBUTTONDOWN) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
      if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
        const WPARAM command = wParam == HTCLOSE       ? SC_CLOSE
                               : wParam == HTMINBUTTON ? SC_MINIMIZE
                               : IsZoomed(hwnd)        ? SC_RESTORE
                                                       : SC_MAXIMIZE;
        if (TrackCaptionButton(hwnd, wParam)) SendMessageW(hwnd, WM_SYSCOMMAND, command, lParam);
      }
      return 0;
    case kHostDestroyed:
      // The host window is gone: the window follows it.
      DestroyWindow(hwnd);
      return 0;
    case kHostSizeRequest: {
      const int cx = LOWORD(lParam), cy = HIWORD(lParam);
      SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // The limits may have refused the size, or left the window as it was
      // (then nothing moved it): the host's window takes the window's size.
      RECT r;
      if (GetWindowRect(hwnd, &r) && (r.right - r.left != cx || r.bottom - r.top != cy))
        CurrentBackend().MoveTopLevel(hwnd, r);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      DWORD style;
      {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return 0;
        style = w->style;
      }
      // Sizable and captioned windows keep within their tracking limits;
      // WS_CAPTION is two bits, and a plain border (one of them) is none.
      const bool tracked = (style & WS_THICKFRAME) || (style & WS_CAPTION) == WS_CAPTION;
      if (wp && !(wp->flags & SWP_NOSIZE) && tracked && !(style & WS_MINIMIZE) &&
          !(style & WS_MAXIMIZE)) {
        MINMAXINFO mmi;
        DefaultMinMaxInfo(hwnd, &mmi);
        SendTo(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        wp->cx = std::min<int>(std::max<int>(wp->cx, mmi.ptMinTrackSize.x), mmi.ptMaxTrackSize.x);
        wp->cy = std::min<int>(std::max<int>(wp->cy, mmi.ptMinTrackSize.y), mmi.ptMaxTrackSize.y);
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      RECT client;
      DWORD style;
      {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return 0;
        client = w->rcClient;
        style = w->style;
      }
      if (!(wp->flags & SWP_NOCLIENTMOVE)) SendTo(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      if (!(wp->flags & SWP_NOCLIENTSIZE)) {
        WPARAM type = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendTo(hwnd, WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top));
      }
      return 0;
    }
    case WM_GETMINMAXINFO:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND));
      if (!brush) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_NCPAINT:
      // The plain frame and caption are drawn by the drawing layer's provider.
      CurrentDcProvider().PaintNonClient(hwnd, GetActiveWindow() == hwnd);
      if (GetMenuBarHooks().paint) GetMenuBarHooks().paint(hwnd);
      return 0;
    case WM_NCACTIVATE:
      CurrentDcProvider().PaintNonClient(hwnd, wParam != 0);
      if (GetMenuBarHooks().paint) GetMenuBarHooks().paint(hwnd);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      if (style & WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent) {
          LRESULT r = SendTo(parent, WM_MOUSEACTIVATE, wParam, lParam);
          if (r) return r;
        }
      }
      return LOWORD(lParam) == HTCAPTION ? MA_ACTIVATE : MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      // A child's parent gets the first say.
      LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      if (style & WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent && SendTo(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      // Only for the window the pointer is in: a parent asked by its child
      // leaves the child's class cursor alone.
      if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
      return DefaultSetCursor(hwnd, static_cast<SHORT>(LOWORD(lParam))) ? TRUE : FALSE;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
    case WM_APPCOMMAND: {
      // Children pass these up to their parents.
      LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      if (style & WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent) return SendTo(parent, msg, wParam, lParam);
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendTo(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
             MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y))));
      return 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETICON: {
      HICON old;
      {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return 0;
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
      }
      ShowIcons(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_SETREDRAW: {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return 0;
      // Turns the visible bit on and off without showing or hiding.
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    }
    case WM_QUERYUISTATE: {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      return w ? w->uiState : 0;
    }
    case WM_CHANGEUISTATE:
      ChangeUiState(hwnd, wParam);
      return 0;
    case WM_UPDATEUISTATE:
      UpdateUiState(hwnd, wParam);
      return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_NOTIFYFORMAT:
      return 2;  // NFR_UNICODE
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                                             : COLOR_3DFACE));
    default:
      return 0;
  }
}

namespace sonvera::win32::user {

void DeliverHostDestroyed(HWND hwnd) { PostMessageW(hwnd, kHostDestroyed, 0, 0); }

}  // namespace sonvera::win32::user
