// The X11 backend over Xlib.
//
// Xlib is used from the window manager's threads (the Backend methods, with
// the window manager's lock held) and from the event thread; every Xlib
// call runs under xlock_. The event thread never holds xlock_ while it
// calls into the window manager. Lock order: window manager, then xlock_.
//
// X errors and a lost connection never end the process from inside Xlib
// (whose defaults call exit, with our locks held): an error is logged and
// ignored, and one that names a top-level's window as gone, like another
// client's XDestroyWindow (DestroyNotify), destroys that top-level through
// its own thread (DeliverHostDestroyed). A lost display leaves every call
// here a no-op and asks for the program's end as a hang-up signal does
// (RequestHostEnd), so that it ends through its normal shut-down.

#include "platform/win32/user/detail/X11Backend.h"
#include "platform/win32/user/detail/SelectionX11.h"
#include "platform/win32/user/detail/TouchX11.h"

#ifdef SONVERA_HAVE_X11

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/user/DcProvider.h"
#include "platform/win32/user/HostEndSignals.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"

#include <X11/Xatom.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <poll.h>
#ifdef SONVERA_HAVE_XEXT
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif
#ifdef SONVERA_HAVE_XRENDER
#include <X11/extensions/Xrender.h>
#endif

namespace sonvera::win32::user {

namespace {

struct KeyMap {
  KeySym sym;
  UINT vk;
};

const KeyMap kKeys[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE}, {XK_Shift_L, VK_LSHIFT},
    {XK_Shift_R, VK_RSHIFT}, {XK_Control_L, VK_LCONTROL}, {XK_Control_R, VK_RCONTROL}, {XK_Alt_L, VK_LMENU},
    {XK_Alt_R, VK_RMENU}, {XK_Meta_L, VK_LMENU}, {XK_ISO_Level3_Shift, VK_RMENU}, {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN}, {XK_Menu, VK_APPS}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL}, {XK_Pause, VK_PAUSE}, {XK_Print, VK_SNAPSHOT}, {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE}, {XK_Home, VK_HOME}, {XK_End, VK_END}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT},
    {XK_Left, VK_LEFT}, {XK_Right, VK_RIGHT}, {XK_Up, VK_UP}, {XK_Down, VK_DOWN}, {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_semicolon, VK_OEM_1}, {XK_colon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA}, {XK_less, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS}, {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD}, {XK_greater, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2}, {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3}, {XK_asciitilde, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5}, {XK_bar, VK_OEM_5}, {XK_bracketright, VK_OEM_6}, {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7}, {XK_quotedbl, VK_OEM_7},
    // The keyboard's media keys; DefWindowProc turns them into WM_APPCOMMAND.
    {XF86XK_AudioMute, VK_VOLUME_MUTE}, {XF86XK_AudioLowerVolume, VK_VOLUME_DOWN},
    {XF86XK_AudioRaiseVolume, VK_VOLUME_UP}, {XF86XK_AudioNext, VK_MEDIA_NEXT_TRACK},
    {XF86XK_AudioPrev, VK_MEDIA_PREV_TRACK}, {XF86XK_AudioStop, VK_MEDIA_STOP},
    {XF86XK_AudioPlay, VK_MEDIA_PLAY_PAUSE}, {XF86XK_AudioPause, VK_MEDIA_PLAY_PAUSE},
};

UINT VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
  for (const KeyMap& k : kKeys)
    if (k.sym == sym) return k.vk;
  return 0;
}

// Linux input codes (X keycode - 8 under evdev) of the keys whose PC scan
// codes carry the E0 prefix.
bool ExtendedScan(unsigned code, UINT& scan) {
  struct E {
    unsigned code;
    UINT scan;
  };
  static const E kExt[] = {{96, 0x1C}, {97, 0x1D}, {98, 0x35}, {100, 0x38}, {102, 0x47}, {103, 0x48},
                           {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51},
                           {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
                           // mute, volume down and up, next, play/pause, previous, stop
                           {113, 0x20}, {114, 0x2E}, {115, 0x30}, {163, 0x19}, {164, 0x22}, {165, 0x10},
                           {166, 0x24}};
  for (const E& e : kExt)
    if (e.code == code) {
      scan = e.scan;
      return true;
    }
  return false;
}

WCHAR CharOf(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<WCHAR>(sym);
  if ((sym & 0xFF000000) == 0x01000000) return static_cast<WCHAR>(sym & 0x00FFFFFF);
  return 0;
}

class X11Backend : public Backend {
 public:
  explicit X11Backend(Display* dpy) : dpy_(dpy) {
    // Before the first request: from here on no X error ends the process.
    g_backend.store(this);
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnXIOError);
    XSetIOErrorExitHandler(dpy_, &OnDisplayLost, this);
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    // One round trip for all of them.
    char* names[] = {
        const_cast<char*>("WM_DELETE_WINDOW"),
        const_cast<char*>("WM_PROTOCOLS"),
        const_cast<char*>("_NET_WM_NAME"),
        const_cast<char*>("UTF8_STRING"),
        const_cast<char*>("_NET_WM_STATE"),
        const_cast<char*>("_NET_WM_STATE_ABOVE"),
        const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"),
        const_cast<char*>("_NET_WM_WINDOW_TYPE_UTILITY"),
        const_cast<char*>("_MOTIF_WM_HINTS"),
        const_cast<char*>("_NET_WORKAREA"),
        const_cast<char*>("_NET_WM_ICON"),
        const_cast<char*>("_NET_WM_PID"),
        const_cast<char*>("_NET_WM_STATE_MAXIMIZED_VERT"),
        const_cast<char*>("_NET_WM_STATE_MAXIMIZED_HORZ"),
        const_cast<char*>("_NET_WM_STATE_HIDDEN")};
    Atom* targets[] = {&wmDelete_,   &wmProtocols_,      &netWmName_,  &utf8_,       &netWmState_,
                       &stateAbove_, &stateSkipTaskbar_, &windowType_, &typeNormal_, &typeUtility_,
                       &motifHints_, &workArea_,         &netWmIcon_,  &netWmPid_,   &stateMaxVert_,
                       &stateMaxHorz_, &stateHidden_};
    constexpr int kCount = static_cast<int>(sizeof names / sizeof names[0]);
    static_assert(kCount == static_cast<int>(sizeof targets / sizeof targets[0]));
    Atom atoms[kCount] = {};
    XInternAtoms(dpy_, names, kCount, False, atoms);
    for (int i = 0; i < kCount; ++i) *targets[i] = atoms[i];
    gc_ = XCreateGC(dpy_, root_, 0, nullptr);
    // The work area is read once and again only after the root window's
    // property changed (every window creation asks for it).
    XSelectInput(dpy_, root_, PropertyChangeMask);
    Visual* v = DefaultVisual(dpy_, screen_);
    // Surfaces are 32-bit BGRA: they go to the server as they are on a
    // 24/32-bit true-colour visual with the usual masks.
    canPut_ = (DefaultDepth(dpy_, screen_) == 24 || DefaultDepth(dpy_, screen_) == 32) && v->red_mask == 0xFF0000 &&
              v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
    // Layered windows get a 32-bit visual with alpha when the server has
    // one, so a compositing manager can show them translucent.
    XVisualInfo vi{};
    if (XMatchVisualInfo(dpy_, screen_, 32, TrueColor, &vi) && vi.red_mask == 0xFF0000 && vi.green_mask == 0xFF00 &&
        vi.blue_mask == 0xFF) {
      argbVisual_ = vi.visual;
      argbColormap_ = XCreateColormap(dpy_, root_, vi.visual, AllocNone);
      Pixmap probe = XCreatePixmap(dpy_, root_, 1, 1, 32);
      argbGc_ = XCreateGC(dpy_, probe, 0, nullptr);
      XFreePixmap(dpy_, probe);
    }
#ifdef SONVERA_HAVE_XEXT
    int shapeEvent, shapeError;
    hasShape_ = XShapeQueryExtension(dpy_, &shapeEvent, &shapeError);
    // Input shapes came with version 1.1 of the shape extension.
    int shapeMajor = 0, shapeMinor = 0;
    hasInputShape_ = hasShape_ && XShapeQueryVersion(dpy_, &shapeMajor, &shapeMinor) &&
                     (shapeMajor > 1 || (shapeMajor == 1 && shapeMinor >= 1));
    // Shared memory only helps a server on this machine; a failed attach
    // turns it off for good.
    hasShm_ = XShmQueryExtension(dpy_);
#endif
#ifdef SONVERA_HAVE_XRENDER
    // Cursors with alpha came with version 0.5 of the render extension.
    int renderEvent, renderError, major = 0, minor = 0;
    hasArgbCursor_ = XRenderQueryExtension(dpy_, &renderEvent, &renderError) &&
                     XRenderQueryVersion(dpy_, &major, &minor) && (major > 0 || minor >= 5);
#endif
    // The clipboard and drops from other programs share the connection.
    selections_ = MakeX11Selections(dpy_, xlock_);
#ifdef SONVERA_HAVE_XI2
    // Touch screens: contacts as XInput 2.2 touch events.
    xiOpcode_ = X11TouchSetup(dpy_);
#endif
    // A new layout comes as an XKB event where the server has the
    // extension (the core MappingNotify does not reach an XKB client).
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(dpy_, &xkbOpcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor))
      XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                      XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    else
      xkbEvent_ = -1;
    ReadKeyboardLayout();
    std::thread([this] { EventLoop(); }).detach();
  }

  // The server's keyboard map as MapVirtualKeyW answers from it: for each
  // scan code (X keycode - 8 under evdev) the virtual key and the
  // unshifted character of the key's first symbol, as key presses get them.
  void ReadKeyboardLayout() {
    constexpr unsigned kScans = 0x59;  // Escape to F12, the keys without the E0 prefix
    std::vector<LayoutKey> layout(kScans);
    {
      std::lock_guard<std::mutex> g(xlock_);
      int minCode = 0, maxCode = 0;
      XDisplayKeycodes(dpy_, &minCode, &maxCode);
      for (unsigned scan = 1; scan < kScans; ++scan) {
        UINT extendedScan = 0;
        const int keycode = static_cast<int>(scan) + 8;
        if (keycode < minCode || keycode > maxCode || ExtendedScan(scan, extendedScan)) continue;
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(keycode), 1, &perCode);
        if (syms == nullptr) continue;
        if (perCode > 0 && syms[0] != NoSymbol) layout[scan] = LayoutKey{VirtualKeyOf(syms[0]), CharOf(syms[0])};
        XFree(syms);
      }
    }
    SetKeyboardLayout(layout);
  }

  const char* Name() const override { return "x11"; }

  RECT ScreenRect() override {
    std::lock_guard<std::mutex> g(xlock_);
    return RECT{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  }

  RECT WorkArea() override {
    std::lock_guard<std::mutex> g(xlock_);
    if (workAreaKnown_) return workAreaCache_;
    workAreaCache_ = ReadWorkAreaLocked();
    workAreaKnown_ = true;
    return workAreaCache_;
  }

  RECT ReadWorkAreaLocked() {
    RECT screen{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
    if (lost_.load()) return screen;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, workArea_, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count >= 4) {
      const long* v = reinterpret_cast<const long*>(data);
      RECT r{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
             static_cast<LONG>(v[1] + v[3])};
      XFree(data);
      return r;
    }
    if (data) XFree(data);
    return screen;
  }

  int Dpi() override { return 96; }

  uint64_t NowMs() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  void CreateTopLevel(HWND hwnd, const RECT& r, DWORD, DWORD exStyle) override {
    std::lock_guard<std::mutex> g(xlock_);
    if (lost_.load()) return;
    XSetWindowAttributes a{};
    a.background_pixel = WhitePixel(dpy_, screen_);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                   KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    // A window that never activates (a splash, a drop-down list) is not
    // the desktop's to manage: no window manager stacks, frames or focuses
    // it.
    const unsigned long override = (exStyle & WS_EX_NOACTIVATE) ? CWOverrideRedirect : 0;
    a.override_redirect = override != 0 ? True : False;
    ::Window w;
    if ((exStyle & WS_EX_LAYERED) && argbVisual_) {
      a.background_pixel = 0;  // transparent until the first picture arrives
      a.border_pixel = 0;
      a.colormap = argbColormap_;
      w = XCreateWindow(dpy_, root_, r.left, r.top, Extent(r.right - r.left), Extent(r.bottom - r.top), 0, 32,
                        InputOutput, argbVisual_, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | override, &a);
      argb_.insert(hwnd);
    } else {
      w = XCreateWindow(dpy_, root_, r.left, r.top, Extent(r.right - r.left), Extent(r.bottom - r.top), 0,
                        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask | override, &a);
    }
    XSetWMProtocols(dpy_, w, &wmDelete_, 1);
    // The layer draws frames and captions itself.
    long motif[5] = {2 /* MWM_HINTS_DECORATIONS */, 0, 0, 0, 0};
    XChangeProperty(dpy_, w, motifHints_, motifHints_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif),
                    5);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = static_cast<int>(Extent(r.right - r.left));
    hints.height = static_cast<int>(Extent(r.bottom - r.top));
    XSetWMNormalHints(dpy_, w, &hints);
    // Desktops group the program's windows and find its launcher by class.
    XClassHint cls{const_cast<char*>("sonvera"), const_cast<char*>("Sonvera")};
    XSetClassHint(dpy_, w, &cls);
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy_, w, netWmPid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    if (cursor_) XDefineCursor(dpy_, w, cursor_);
    if (selections_) X11SelectionsAdoptLocked(*selections_, w);
#ifdef SONVERA_HAVE_XI2
    if (xiOpcode_ >= 0) X11TouchSelect(dpy_, w);
#endif
    windows_[hwnd] = w;
    byX_[w] = hwnd;
    NoteRequestedSizeLocked(hwnd, r);
    XFlush(dpy_);
  }

  void DestroyTopLevel(HWND hwnd) override {
    std::lock_guard<std::mutex> g(xlock_);
    DropShmLocked(hwnd);
    argb_.erase(hwnd);
    requested_.erase(hwnd);
    states_.erase(hwnd);
    shown_.erase(hwnd);
    iconified_.erase(hwnd);
    owners_.erase(hwnd);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    if (!lost_.load()) XDestroyWindow(dpy_, it->second);
    byX_.erase(it->second);
    windows_.erase(it);
    if (!lost_.load()) XFlush(dpy_);
  }

  void ShowTopLevel(HWND hwnd, bool show, bool) override {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    if (show)
      shown_.insert(hwnd);
    else
      shown_.erase(hwnd);
    if (show && StateLocked(hwnd) == State::Minimized)
      MapIconicLocked(hwnd, w);
    else if (show) {
      XMapRaised(dpy_, w);
      RaiseOwnedLocked(hwnd);
    } else {
      XUnmapWindow(dpy_, w);
    }
    XFlush(dpy_);
  }

  void SetTopLevelState(HWND hwnd, State state) override {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    const State was = StateLocked(hwnd);
    if (state == was) return;
    states_[hwnd] = state;
    const bool managed = ManagedLocked();
    if (was == State::Maximized || state == State::Maximized)
      ChangeStatesLocked(w, managed, state == State::Maximized, {stateMaxVert_, stateMaxHorz_});
    if (shown_.count(hwnd) != 0) {
      if (state == State::Minimized) {
        MapIconicLocked(hwnd, w);
      } else if (was == State::Minimized) {
        // From the icon back to the screen (ICCCM: Iconic to Normal by mapping).
        if (managed) {
          // A later showing starts on the screen again.
          if (XWMHints* hints = XGetWMHints(dpy_, w)) {
            hints->initial_state = NormalState;
            XSetWMHints(dpy_, w, hints);
            XFree(hints);
          }
        } else {
          ChangeStatesLocked(w, false, false, {stateHidden_});
        }
        XMapRaised(dpy_, w);
        RaiseOwnedLocked(hwnd);
      }
    }
    if (state != State::Minimized) iconified_.erase(hwnd);
    XFlush(dpy_);
  }

  void MoveTopLevel(HWND hwnd, const RECT& r) override {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    // Minimised windows sit far off the screen, as Windows puts them.
    XMoveResizeWindow(dpy_, w, r.left, r.top, Extent(r.right - r.left), Extent(r.bottom - r.top));
    NoteRequestedSizeLocked(hwnd, r);
    XFlush(dpy_);
  }

  void SetTitle(HWND hwnd, const std::wstring& title) override {
    std::string utf8 = WideToUtf8(title);
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    XChangeProperty(dpy_, w, netWmName_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XStoreName(dpy_, w, utf8.c_str());
    XFlush(dpy_);
  }

  void SetHints(HWND hwnd, HWND owner, DWORD, DWORD exStyle) override {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    ::Window o = owner ? XOf(owner) : 0;
    if (o) {
      XSetTransientForHint(dpy_, w, o);
      owners_[hwnd] = owner;
    } else {
      XDeleteProperty(dpy_, w, XA_WM_TRANSIENT_FOR);
      owners_.erase(hwnd);
    }
    Atom type = (exStyle & WS_EX_TOOLWINDOW) ? typeUtility_ : typeNormal_;
    XChangeProperty(dpy_, w, windowType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    std::vector<Atom> states;
    if (exStyle & WS_EX_TOPMOST) states.push_back(stateAbove_);
    if (exStyle & WS_EX_TOOLWINDOW) states.push_back(stateSkipTaskbar_);
    if (StateLocked(hwnd) == State::Maximized) states.insert(states.end(), {stateMaxVert_, stateMaxHorz_});
    if (StateLocked(hwnd) == State::Minimized && shown_.count(hwnd) != 0) states.push_back(stateHidden_);
    XChangeProperty(dpy_, w, netWmState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    // A window that never activates asks for no keyboard focus.
    {
      XWMHints* old = XGetWMHints(dpy_, w);
      XWMHints hints = old ? *old : XWMHints{};
      if (old) XFree(old);
      hints.flags |= InputHint;
      hints.input = (exStyle & WS_EX_NOACTIVATE) ? False : True;
      XSetWMHints(dpy_, w, &hints);
    }
    SetInputPassesLocked(w, (exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT));
    XFlush(dpy_);
  }

  // A layered, transparent window lets the pointer through to what lies
  // below it, as the layer's hit-testing does: its input shape is empty, so
  // the X server gives clicks, motion and crossings in its place to the
  // window under it. Otherwise the input shape is the window's own shape.
  void SetInputPassesLocked(::Window w, bool passes) {
#ifdef SONVERA_HAVE_XEXT
    if (!hasInputShape_) return;
    if (passes)
      XShapeCombineRectangles(dpy_, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
      XShapeCombineMask(dpy_, w, ShapeInput, 0, 0, None, ShapeSet);
#else
    (void)w;
    (void)passes;
#endif
  }

  void Present(HWND hwnd, const RECT& rect) override {
    if (!canPut_) return;
    // The drawing layer owns the surface; it lends it for the copy.
    CurrentDcProvider().ReadSurface(hwnd, [&](const SurfacePixels& px) {
      RECT r{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, px.width),
             std::min<LONG>(rect.bottom, px.height)};
      if (r.right <= r.left || r.bottom <= r.top) return;
      std::lock_guard<std::mutex> g(xlock_);
      ::Window w = XOf(hwnd);
      if (!w) return;
      unsigned cw = static_cast<unsigned>(r.right - r.left), ch = static_cast<unsigned>(r.bottom - r.top);
      if (PutShmLocked(hwnd, w, px, r)) return;
      XImage* img = XCreateImage(dpy_, VisualOf(hwnd), DepthOf(hwnd), ZPixmap, 0,
                                 static_cast<char*>(const_cast<void*>(px.data)), static_cast<unsigned>(px.width),
                                 static_cast<unsigned>(px.height), 32, px.stride);
      if (!img) return;
      img->byte_order = LSBFirst;
      XPutImage(dpy_, w, GcOf(hwnd), img, r.left, r.top, r.left, r.top, cw, ch);
      img->data = nullptr;  // the surface's memory is not Xlib's to free
      XDestroyImage(img);
      XFlush(dpy_);
    });
  }

  void SetOpacity(HWND hwnd, BYTE alpha) override {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    // Compositing managers read the window's opacity from this property.
    Atom opacity = XInternAtom(dpy_, "_NET_WM_WINDOW_OPACITY", False);
    if (alpha == 255) {
      XDeleteProperty(dpy_, w, opacity);
    } else {
      unsigned long v = static_cast<unsigned long>(alpha) * 0x01010101ul;
      XChangeProperty(dpy_, w, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&v), 1);
    }
    XFlush(dpy_);
  }

  void SetShape(HWND hwnd, const std::vector<RECT>* rects) override {
#ifdef SONVERA_HAVE_XEXT
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w || !hasShape_) return;
    if (!rects) {
      XShapeCombineMask(dpy_, w, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
      std::vector<XRectangle> xr;
      for (const RECT& r : *rects)
        xr.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                static_cast<unsigned short>(r.right - r.left),
                                static_cast<unsigned short>(r.bottom - r.top)});
      XShapeCombineRectangles(dpy_, w, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                              Unsorted);
    }
    XFlush(dpy_);
#else
    (void)hwnd;
    (void)rects;
#endif
  }

  void SetCursorImage(const CursorImage* image) override {
    std::lock_guard<std::mutex> g(xlock_);
    if (lost_.load()) return;
    ::Cursor c = MakeCursorLocked(image);
    if (!c) return;
    // Windows has one cursor for the screen: every top-level shows it, so
    // it is there whichever window the pointer is over.
    for (const auto& [hwnd, w] : windows_) XDefineCursor(dpy_, w, c);
    // The server keeps a cursor alive while windows use it.
    if (cursor_) XFreeCursor(dpy_, cursor_);
    cursor_ = c;
    XFlush(dpy_);
  }

  void SetIcon(HWND hwnd, const std::vector<CursorImage>& pictures) override {
    // _NET_WM_ICON: for each size its width, height and straight ARGB
    // pixels, one to a 32-bit item (a long each in Xlib's format 32).
    std::vector<long> data;
    for (const CursorImage& p : pictures) {
      if (p.width <= 0 || p.height <= 0 || p.pixels.size() < static_cast<size_t>(p.width) * p.height) continue;
      data.push_back(p.width);
      data.push_back(p.height);
      for (size_t i = 0; i < static_cast<size_t>(p.width) * p.height; ++i) {
        uint32_t v = p.pixels[i];
        unsigned a = v >> 24;
        unsigned r = (v >> 16) & 0xFF, gr = (v >> 8) & 0xFF, b = v & 0xFF;
        if (a != 0 && a != 255) {
          r = std::min(255u, r * 255 / a);
          gr = std::min(255u, gr * 255 / a);
          b = std::min(255u, b * 255 / a);
        }
        data.push_back(static_cast<long>((a << 24) | (r << 16) | (gr << 8) | b));
      }
    }
    std::lock_guard<std::mutex> g(xlock_);
    ::Window w = XOf(hwnd);
    if (!w) return;
    if (data.empty())
      XDeleteProperty(dpy_, w, netWmIcon_);
    else
      XChangeProperty(dpy_, w, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(dpy_);
  }

  State StateLocked(HWND hwnd) const {
    auto it = states_.find(hwnd);
    return it == states_.end() ? State::Normal : it->second;
  }

  // Whether a window manager runs: it alone selects the root's
  // substructure redirection.
  // Windows keeps owned windows above their owner. A window manager does so
  // for transient windows; without one an owner mapped or restored after its
  // dialog would cover it (the dialog then waits unseen behind the main
  // window), so the shown windows it owns, and theirs, are raised after it.
  void RaiseOwnedLocked(HWND owner, int depth = 0) {
    if (depth > 8 || ManagedLocked()) return;
    for (const auto& [owned, itsOwner] : owners_) {
      if (itsOwner != owner || shown_.count(owned) == 0) continue;
      if (StateLocked(owned) == State::Minimized) continue;
      if (::Window ow = XOf(owned)) XRaiseWindow(dpy_, ow);
      RaiseOwnedLocked(owned, depth + 1);
    }
  }

  bool ManagedLocked() {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy_, root_, &a) != 0 && (a.all_event_masks & SubstructureRedirectMask) != 0;
  }

  // Iconifies the window (mapped or not). A window manager takes the
  // request (WM_CHANGE_STATE to the root; an unmapped window is mapped with
  // the initial state Iconic); without one nothing would show the icon, so
  // the window goes from the screen as an iconified window does, and its
  // _NET_WM_STATE says hidden.
  void MapIconicLocked(HWND hwnd, ::Window w) {
    // A map the desktop makes from here on shows the icon's window again.
    iconified_[hwnd] = NextRequest(dpy_);
    if (ManagedLocked()) {
      XWMHints* old = XGetWMHints(dpy_, w);
      XWMHints hints = old ? *old : XWMHints{};
      if (old) XFree(old);
      hints.flags |= StateHint;
      hints.initial_state = IconicState;
      XSetWMHints(dpy_, w, &hints);
      XWindowAttributes a{};
      if (XGetWindowAttributes(dpy_, w, &a) != 0 && a.map_state == IsUnmapped)
        XMapWindow(dpy_, w);
      else
        XIconifyWindow(dpy_, w, screen_);
      return;
    }
    ChangeStatesLocked(w, false, true, {stateHidden_});
    XUnmapWindow(dpy_, w);
  }

  // Adds or removes _NET_WM_STATE atoms: through the window manager's
  // client message when one runs (EWMH), else on the property itself.
  void ChangeStatesLocked(::Window w, bool managed, bool add, std::initializer_list<Atom> atoms) {
    const std::vector<Atom> list(atoms);
    if (managed) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = netWmState_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
      e.xclient.data.l[1] = static_cast<long>(list[0]);
      e.xclient.data.l[2] = list.size() > 1 ? static_cast<long>(list[1]) : 0;
      e.xclient.data.l[3] = 1;  // a normal application
      XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      return;
    }
    std::vector<Atom> now;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, netWmState_, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      if (format == 32) {
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        now.assign(v, v + count);
      }
      XFree(data);
    }
    for (Atom a : list) {
      now.erase(std::remove(now.begin(), now.end(), a), now.end());
      if (add) now.push_back(a);
    }
    XChangeProperty(dpy_, w, netWmState_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(now.data()),
                    static_cast<int>(now.size()));
  }

  ::Window XOf(HWND hwnd) {
    if (lost_.load()) return 0;
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? 0 : it->second;
  }

 private:
  static unsigned Extent(LONG v) { return v > 0 ? static_cast<unsigned>(v) : 1u; }

  // Layered windows use the 32-bit visual (surfaces are premultiplied, as
  // compositing managers take ARGB windows), the others the default one.
  bool IsArgb(HWND hwnd) const { return argb_.count(hwnd) != 0; }
  Visual* VisualOf(HWND hwnd) const { return IsArgb(hwnd) ? argbVisual_ : DefaultVisual(dpy_, screen_); }
  unsigned DepthOf(HWND hwnd) const {
    return IsArgb(hwnd) ? 32u : static_cast<unsigned>(DefaultDepth(dpy_, screen_));
  }
  GC GcOf(HWND hwnd) const { return IsArgb(hwnd) ? argbGc_ : gc_; }
  Visual* argbVisual_ = nullptr;
  Colormap argbColormap_ = 0;
  GC argbGc_ = nullptr;
  std::set<HWND> argb_;

#ifdef SONVERA_HAVE_XEXT
  static int CatchShmError(Display*, XErrorEvent*) {
    g_shmFailed = true;
    return 0;
  }
  static inline bool g_shmFailed = false;

  // One shared-memory image per top-level, the size of its surface.
  struct Shm {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
  };

  void DropShmLocked(HWND hwnd) {
    auto it = shm_.find(hwnd);
    if (it == shm_.end()) return;
    if (!lost_.load()) {
      XShmDetach(dpy_, &it->second->info);
      XSync(dpy_, False);
    }
    XDestroyImage(it->second->image);
    shmdt(it->second->info.shmaddr);
    shm_.erase(it);
  }

  bool PutShmLocked(HWND hwnd, ::Window w, const SurfacePixels& px, const RECT& r) {
    if (!hasShm_) return false;
    auto it = shm_.find(hwnd);
    if (it != shm_.end() && (it->second->image->width != px.width || it->second->image->height != px.height)) {
      DropShmLocked(hwnd);
      it = shm_.end();
    }
    if (it == shm_.end()) {
      // The image keeps a pointer to the segment record: it stays where it is made.
      auto made = std::make_unique<Shm>();
      Shm& s = *made;
      s.image = XShmCreateImage(dpy_, VisualOf(hwnd), DepthOf(hwnd), ZPixmap, nullptr, &s.info,
                                static_cast<unsigned>(px.width), static_cast<unsigned>(px.height));
      if (!s.image) {
        hasShm_ = false;
        return false;
      }
      s.info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(s.image->bytes_per_line) * s.image->height, IPC_CREAT | 0600);
      s.info.shmaddr = s.info.shmid >= 0 ? static_cast<char*>(shmat(s.info.shmid, nullptr, 0)) : reinterpret_cast<char*>(-1);
      bool attached = s.info.shmaddr != reinterpret_cast<char*>(-1);
      if (attached) {
        s.image->data = s.info.shmaddr;
        s.info.readOnly = False;
        // A server on another machine refuses the segment with an X error,
        // which must not end the program: it is caught for the attach.
        g_shmFailed = false;
        XErrorHandler previous = XSetErrorHandler(CatchShmError);
        attached = XShmAttach(dpy_, &s.info);
        XSync(dpy_, False);
        XSetErrorHandler(previous);
        attached = attached && !g_shmFailed;
      }
      if (s.info.shmid >= 0) shmctl(s.info.shmid, IPC_RMID, nullptr);  // gone once both sides detach
      if (!attached || s.image->bits_per_pixel != 32 || s.image->byte_order != LSBFirst) {
        if (attached) XShmDetach(dpy_, &s.info);
        if (s.info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s.info.shmaddr);
        s.image->data = nullptr;
        XDestroyImage(s.image);
        hasShm_ = false;
        return false;
      }
      it = shm_.emplace(hwnd, std::move(made)).first;
    }
    XImage* img = it->second->image;
    const char* src = static_cast<const char*>(px.data);
    for (LONG y = r.top; y < r.bottom; ++y)
      std::memcpy(img->data + y * img->bytes_per_line + r.left * 4, src + y * px.stride + r.left * 4,
                  static_cast<size_t>(r.right - r.left) * 4);
    XShmPutImage(dpy_, w, GcOf(hwnd), img, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                 static_cast<unsigned>(r.bottom - r.top), False);
    // The next copy into the segment waits until the server has read this one.
    XSync(dpy_, False);
    return true;
  }

  std::map<HWND, std::unique_ptr<Shm>> shm_;
  bool hasShm_ = false;
  bool hasShape_ = false;
  bool hasInputShape_ = false;
#else
  void DropShmLocked(HWND) {}
  bool PutShmLocked(HWND, ::Window, const SurfacePixels&, const RECT&) { return false; }
#endif

  // An X cursor of the picture (null image: an invisible one). ARGB
  // through the render extension; else two colours from the picture's
  // brightness with the mask at half alpha.
  ::Cursor MakeCursorLocked(const CursorImage* image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() < static_cast<size_t>(image->width) * image->height) {
      char none = 0;
      Pixmap blank = XCreateBitmapFromData(dpy_, root_, &none, 1, 1);
      XColor black{};
      ::Cursor c = XCreatePixmapCursor(dpy_, blank, blank, &black, &black, 0, 0);
      XFreePixmap(dpy_, blank);
      return c;
    }
    unsigned w = static_cast<unsigned>(image->width), h = static_cast<unsigned>(image->height);
    unsigned hx = static_cast<unsigned>(std::clamp<LONG>(image->hotspot.x, 0, image->width - 1));
    unsigned hy = static_cast<unsigned>(std::clamp<LONG>(image->hotspot.y, 0, image->height - 1));
#ifdef SONVERA_HAVE_XRENDER
    if (hasArgbCursor_) {
      if (XRenderPictFormat* fmt = XRenderFindStandardFormat(dpy_, PictStandardARGB32)) {
        Pixmap pm = XCreatePixmap(dpy_, root_, w, h, 32);
        GC gc = XCreateGC(dpy_, pm, 0, nullptr);
        // The cursor's pixels are premultiplied ARGB, as render wants them.
        XImage* img = XCreateImage(dpy_, nullptr, 32, ZPixmap, 0,
                                   reinterpret_cast<char*>(const_cast<uint32_t*>(image->pixels.data())), w, h, 32,
                                   static_cast<int>(w * 4));
        ::Cursor c = 0;
        if (img) {
          img->byte_order = LSBFirst;
          XPutImage(dpy_, pm, gc, img, 0, 0, 0, 0, w, h);
          img->data = nullptr;
          XDestroyImage(img);
          Picture pic = XRenderCreatePicture(dpy_, pm, fmt, 0, nullptr);
          c = XRenderCreateCursor(dpy_, pic, hx, hy);
          XRenderFreePicture(dpy_, pic);
        }
        XFreeGC(dpy_, gc);
        XFreePixmap(dpy_, pm);
        if (c) return c;
      }
    }
#endif
    // X bitmaps: rows padded to bytes, the leftmost pixel in the lowest bit.
    unsigned rowBytes = (w + 7) / 8;
    std::vector<char> src(rowBytes * h), mask(rowBytes * h);
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x) {
        uint32_t p = image->pixels[y * w + x];
        unsigned a = p >> 24;
        if (a < 128) continue;
        // Back to straight colour before judging the brightness.
        unsigned r = ((p >> 16) & 0xFF) * 255 / a, gr = ((p >> 8) & 0xFF) * 255 / a, b = (p & 0xFF) * 255 / a;
        char bit = static_cast<char>(1 << (x & 7));
        mask[y * rowBytes + x / 8] |= bit;
        if (r * 30 + gr * 59 + b * 11 < 128 * 100) src[y * rowBytes + x / 8] |= bit;
      }
    Pixmap sp = XCreateBitmapFromData(dpy_, root_, src.data(), w, h);
    Pixmap mp = XCreateBitmapFromData(dpy_, root_, mask.data(), w, h);
    XColor fg{}, bg{};
    bg.red = bg.green = bg.blue = 0xFFFF;
    fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
    ::Cursor c = XCreatePixmapCursor(dpy_, sp, mp, &fg, &bg, hx, hy);
    XFreePixmap(dpy_, sp);
    XFreePixmap(dpy_, mp);
    return c;
  }

  ::Cursor cursor_ = 0;
  bool hasArgbCursor_ = false;

  HWND HwndOf(::Window w) {
    std::lock_guard<std::mutex> g(xlock_);
    auto it = byX_.find(w);
    return it == byX_.end() ? nullptr : it->second;
  }

  // The sizes the program gave its top-levels, oldest first, so that their
  // configure notifications are told from sizes given from outside.
  void NoteRequestedSizeLocked(HWND hwnd, const RECT& r) {
    auto& sizes = requested_[hwnd];
    sizes.emplace_back(static_cast<int>(Extent(r.right - r.left)), static_cast<int>(Extent(r.bottom - r.top)));
    while (sizes.size() > 16) sizes.pop_front();
  }

  // True when a configure notification of `hwnd` shows a size the program
  // gave it (that and all older requests are then done).
  bool TakeRequestedSize(HWND hwnd, int width, int height) {
    std::lock_guard<std::mutex> g(xlock_);
    auto it = requested_.find(hwnd);
    if (it == requested_.end()) return false;
    auto& sizes = it->second;
    for (auto s = sizes.begin(); s != sizes.end(); ++s)
      if (s->first == width && s->second == height) {
        sizes.erase(sizes.begin(), std::next(s));
        return true;
      }
    return false;
  }

  struct TouchRecord {
    DWORD id;
    TouchPhase phase;
    POINT screen;
  };

  std::optional<TouchRecord> TakeTouchLocked(XEvent& e) {
#ifdef SONVERA_HAVE_XI2
    if (e.type != GenericEvent || xiOpcode_ < 0 || e.xcookie.extension != xiOpcode_) return std::nullopt;
    if (!XGetEventData(dpy_, &e.xcookie)) return std::nullopt;
    std::optional<TouchRecord> out;
    X11TouchContact c;
    if (X11TranslateTouch(*static_cast<const XIDeviceEvent*>(e.xcookie.data), c))
      out = TouchRecord{c.id, c.phase, c.screen};
    XFreeEventData(dpy_, &e.xcookie);
    return out;
#else
    (void)e;
    return std::nullopt;
#endif
  }

  void EventLoop() {
    int fd = ConnectionNumber(dpy_);
    for (;;) {
      // A touch event's data lives only until the next XNextEvent: it is
      // translated at once, in its place among the other events.
      std::vector<std::pair<XEvent, std::optional<TouchRecord>>> events;
      {
        std::lock_guard<std::mutex> g(xlock_);
        while (!lost_.load() && XPending(dpy_) && !lost_.load()) {
          XEvent e;
          XNextEvent(dpy_, &e);
          events.emplace_back(e, TakeTouchLocked(e));
        }
      }
      for (auto& [e, touch] : events) {
        if (touch)
          DeliverTouch(touch->id, touch->phase, touch->screen);
        else
          Handle(e);
      }
      std::vector<HWND> gone;
      {
        std::lock_guard<std::mutex> g(xlock_);
        gone = TakeGoneLocked();
      }
      for (HWND h : gone) DeliverHostDestroyed(h);
      if (lost_.load()) break;
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 50);
    }
    EndForLostDisplay();
  }

  // The X windows of top-levels found destroyed from outside, as their
  // top-levels (once each); the layer forgets those windows. Under xlock_.
  std::vector<HWND> TakeGoneLocked() {
    std::vector<::Window> found;
    found.swap(goneX_);
    std::vector<HWND> out;
    for (::Window x : found) {
      auto it = byX_.find(x);
      if (it == byX_.end()) continue;
      HWND h = it->second;
      byX_.erase(it);
      windows_.erase(h);
      requested_.erase(h);
      argb_.erase(h);
      DropShmLocked(h);
      std::fprintf(stderr, "sonvera: X window 0x%lx was destroyed from outside; its window goes too\n",
                   static_cast<unsigned long>(x));
      out.push_back(h);
    }
    return out;
  }

  // The display went away: nothing more reaches it, and the program is
  // asked to end as on a hang-up (its own close path, settings written,
  // its server stopped). Without the host's end handlers every top-level
  // gets a close request instead.
  void EndForLostDisplay() {
    std::vector<HWND> tops;
    {
      std::lock_guard<std::mutex> g(xlock_);
      for (const auto& [hwnd, w] : windows_) tops.push_back(hwnd);
    }
    std::fprintf(stderr, "sonvera: the connection to the X display is lost; the program ends\n");
    if (!sonvera::win32::RequestHostEnd(SIGHUP))
      for (HWND h : tops) DeliverCloseRequest(h);
  }

  // Xlib's handlers, for every connection of the process (the tray has one
  // of its own). They run inside Xlib calls, so with xlock_ held for ours.
  static int OnXError(Display* d, XErrorEvent* e) {
    static std::atomic<int> logged{0};
    if (logged.fetch_add(1) < 50) {
      char text[160] = {};
      XGetErrorText(d, e->error_code, text, sizeof text);
      std::fprintf(stderr, "sonvera: X error \"%s\" (request %u.%u, resource 0x%lx) ignored\n", text,
                   static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code),
                   static_cast<unsigned long>(e->resourceid));
    }
    X11Backend* self = g_backend.load();
    if (self && d == self->dpy_ && (e->error_code == BadWindow || e->error_code == BadDrawable) &&
        self->byX_.count(static_cast<::Window>(e->resourceid)))
      self->goneX_.push_back(static_cast<::Window>(e->resourceid));
    return 0;
  }
  static int OnXIOError(Display*) { return 0; }
  // Called once the connection broke; returning keeps the process (Xlib's
  // own would exit). The connection fails every call from then on.
  static void OnDisplayLost(Display*, void* backend) { static_cast<X11Backend*>(backend)->lost_.store(true); }
  static inline std::atomic<X11Backend*> g_backend{nullptr};

  void Handle(XEvent& e) {
    if (selections_ && X11SelectionsHandle(*selections_, e)) return;
    if (xkbEvent_ >= 0 && e.type == xkbEvent_) {
      const int kind = reinterpret_cast<const XkbAnyEvent&>(e).xkb_type;
      if (kind == XkbNewKeyboardNotify || kind == XkbMapNotify) {
        {
          std::lock_guard<std::mutex> g(xlock_);
          XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&e));
        }
        ReadKeyboardLayout();
      }
      return;
    }
    switch (e.type) {
      case MotionNotify:
        DeliverMouseMove(POINT{e.xmotion.x_root, e.xmotion.y_root});
        break;
      case LeaveNotify:
        // Onto an X child is no leave (the layer's children are not X
        // windows, so this is for safety); a grab taking the pointer away is
        // none either, the pointer is still over the window. The leave that
        // ends a drag held outside (NotifyUngrab) is one.
        if (e.xcrossing.detail != NotifyInferior && e.xcrossing.mode != NotifyGrab)
          if (HWND h = HwndOf(e.xcrossing.window))
            DeliverPointerLeft(h, POINT{e.xcrossing.x_root, e.xcrossing.y_root});
        break;
      case ButtonPress:
      case ButtonRelease: {
        bool down = e.type == ButtonPress;
        POINT p{e.xbutton.x_root, e.xbutton.y_root};
        switch (e.xbutton.button) {
          case Button1: DeliverMouseButton(VK_LBUTTON, down, p); break;
          case Button2: DeliverMouseButton(VK_MBUTTON, down, p); break;
          case Button3: DeliverMouseButton(VK_RBUTTON, down, p); break;
          case 4: if (down) DeliverMouseWheel(WHEEL_DELTA, false, p); break;
          case 5: if (down) DeliverMouseWheel(-WHEEL_DELTA, false, p); break;
          case 6: if (down) DeliverMouseWheel(-WHEEL_DELTA, true, p); break;
          case 7: if (down) DeliverMouseWheel(WHEEL_DELTA, true, p); break;
          case 8: DeliverMouseButton(VK_XBUTTON1, down, p); break;
          case 9: DeliverMouseButton(VK_XBUTTON2, down, p); break;
          default: break;
        }
        break;
      }
      case KeyPress:
      case KeyRelease: {
        char buf[16];
        KeySym sym = 0;
        {
          std::lock_guard<std::mutex> g(xlock_);
          XLookupString(&e.xkey, buf, sizeof(buf), &sym, nullptr);
        }
        KeySym base;
        {
          std::lock_guard<std::mutex> g(xlock_);
          base = XLookupKeysym(&e.xkey, 0);
        }
        UINT vk = VirtualKeyOf(base ? base : sym);
        if (!vk) vk = VK_PACKET;
        unsigned code = e.xkey.keycode >= 8 ? e.xkey.keycode - 8 : 0;
        UINT scan = code;
        bool extended = ExtendedScan(code, scan);
        if (!extended && code > 88) scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        WCHAR ch = e.type == KeyPress ? CharOf(sym) : 0;
        if (e.xkey.state & ControlMask) ch = 0;  // control characters come from the layout tables
        DeliverKey(vk, scan, extended, e.type == KeyPress, ch);
        break;
      }
      case ClientMessage:
        if (static_cast<Atom>(e.xclient.message_type) == wmProtocols_ &&
            static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_) {
          if (HWND h = HwndOf(e.xclient.window)) DeliverCloseRequest(h);
        }
        break;
      case MappingNotify:
        // Another layout (setxkbmap, the desktop's switcher): the key
        // names follow it.
        {
          std::lock_guard<std::mutex> g(xlock_);
          XRefreshKeyboardMapping(&e.xmapping);
        }
        if (e.xmapping.request == MappingKeyboard) ReadKeyboardLayout();
        break;
      case PropertyNotify:
        if (e.xproperty.window == root_ && e.xproperty.atom == workArea_) {
          std::lock_guard<std::mutex> g(xlock_);
          workAreaKnown_ = false;
        }
        break;
      case MapNotify:
        // The desktop showed an iconified window again (its task bar):
        // the window is restored as from its icon.
        if (HWND h = HwndOf(e.xmap.window)) {
          bool restore = false;
          {
            std::lock_guard<std::mutex> g(xlock_);
            auto it = iconified_.find(h);
            restore = it != iconified_.end() && e.xmap.serial >= it->second;
          }
          if (restore) DeliverRestoreRequest(h);
        }
        break;
      case ConfigureNotify:
        // A size the program did not give the window came from outside.
        if (HWND h = HwndOf(e.xconfigure.window))
          if (!TakeRequestedSize(h, e.xconfigure.width, e.xconfigure.height))
            DeliverSizeRequest(h, e.xconfigure.width, e.xconfigure.height);
        break;
      case DestroyNotify:
        // Another client destroyed one of our windows (ours are forgotten
        // before they are destroyed, so they are not found here).
        if (e.xdestroywindow.window == e.xdestroywindow.event) {
          std::lock_guard<std::mutex> g(xlock_);
          goneX_.push_back(e.xdestroywindow.window);
        }
        break;
      case Expose:
        if (e.xexpose.count == 0)
          if (HWND h = HwndOf(e.xexpose.window)) InvalidateExposedWindow(h);
        break;
      default:
        break;
    }
  }

  Display* dpy_;
  GC gc_ = nullptr;
  bool canPut_ = false;
  int screen_;
  ::Window root_;
  std::mutex xlock_;
  std::map<HWND, ::Window> windows_;
  std::map<::Window, HWND> byX_;
  std::map<HWND, std::deque<std::pair<int, int>>> requested_;
  std::map<HWND, State> states_;  // under xlock_: the states told (absent: normal)
  std::set<HWND> shown_;           // under xlock_: the top-levels the layer shows
  std::map<HWND, HWND> owners_;    // under xlock_: owned top-level -> its owner
  std::map<HWND, unsigned long> iconified_;  // under xlock_: the request that iconified the window
  X11Selections* selections_ = nullptr;  // lives as long as the connection
  int xiOpcode_ = -1;                     // XInput 2.2's opcode, -1 without touch events
  int xkbEvent_ = -1;                     // the XKB extension's event code, -1 without it
  Atom wmDelete_, wmProtocols_, netWmName_, utf8_, netWmState_, stateAbove_, stateSkipTaskbar_, windowType_,
      typeNormal_, typeUtility_, motifHints_, workArea_, netWmIcon_, netWmPid_, stateMaxVert_, stateMaxHorz_,
      stateHidden_;
  std::vector<::Window> goneX_;     // under xlock_: windows found destroyed from outside
  std::atomic<bool> lost_{false};   // the display's connection broke
  bool workAreaKnown_ = false;  // workAreaCache_ holds the root's _NET_WORKAREA (or the screen)
  RECT workAreaCache_{};
};

}  // namespace

void KeepRunningWhenDisplayLost(Display* display) {
  if (display) XSetIOErrorExitHandler(display, [](Display*, void*) {}, nullptr);
}

Backend* MakeX11Backend() {
  XInitThreads();
  // A server that is busy (or still tearing down a client that was killed)
  // may refuse a connection for a moment; the program would otherwise run
  // without any window for its whole life.
  Display* dpy = nullptr;
  for (int attempt = 0; attempt < 25 && dpy == nullptr; ++attempt) {
    dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) usleep(200 * 1000);
  }
  if (!dpy) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "sonvera: cannot open display \"%s\"; running without windows\n", name ? name : "");
    return nullptr;
  }
  return new X11Backend(dpy);
}

}  // namespace sonvera::win32::user

#else

namespace sonvera::win32::user {
Backend* MakeX11Backend() { return nullptr; }
void KeepRunningWhenDisplayLost(Display*) {}
}  // namespace sonvera::win32::user

#endif
