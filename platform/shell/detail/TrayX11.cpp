// The tray thread: one X connection of its own, used by this thread only.
// Callers hand it work as closures and wait for their answer; it wakes on
// the X connection, on its wake pipe and on the nearest balloon deadline.
//
// Protocol (freedesktop System Tray 0.3, XEmbed 0): the manager owns the
// selection _NET_SYSTEM_TRAY_S<screen>; an icon is a window of ours with
// _XEMBED_INFO that we ask it to dock with SYSTEM_TRAY_REQUEST_DOCK sent to
// the owner; the manager reparents and sizes it. A new manager announces
// itself with a MANAGER client message on the root window.

#include "platform/shell/detail/Tray.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/shell/NotifyIcon.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/detail/X11Backend.h"

#if SONVERA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace sonvera::shell::tray {

#if SONVERA_HAVE_X11
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kRequestDock = 0;
// Flag bit in the second value of _XEMBED_INFO: set, it asks the embedder to show the window.
constexpr long kXEmbedMapped = 1;
// Used until the tray sends the real size in a ConfigureNotify.
constexpr int kDefaultIconSize = 22;
constexpr uint32_t kIconBackground = 0xD4D0C8;  // the classic button face
// Requested balloon times are clamped to this range: 3000 ms becomes 10000, 60000 ms becomes
// 30000.
constexpr DWORD kBalloonMinMs = 10000;
constexpr DWORD kBalloonMaxMs = 30000;

struct Balloon {
  ::Window window = 0;
  // Kept for as long as the window is up, because the X server may drop its contents and ask for
  // them again with Expose.
  Picture picture;
  Clock::time_point deadline;
};

struct Icon {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  UINT version = 0;
  bool hidden = false;
  std::wstring tip;
  Picture picture;
  ::Window window = 0;
  int width = kDefaultIconSize;
  int height = kDefaultIconSize;
  // Double clicks: the time and place of the last press of each button.
  Time lastPressTime[4] = {};
  // These arrays are indexed by X button number, 1 left, 2 middle, 3 right; slot 0 is unused.
  int lastPressX[4] = {}, lastPressY[4] = {};
  bool pressWasDouble[4] = {};
  std::unique_ptr<Balloon> balloon;
};

using Key = std::pair<HWND, UINT>;

// Owns the display connection, the icons and their balloons. Open() runs on the first caller's
// thread before the tray thread exists; from then on display_, icons_ and lastError_ belong to the
// tray thread. Other threads touch only dead_, the queue under its lock and the write end of the
// pipe, all by way of Run().
class TrayThread {
 public:
  static TrayThread* Get() {
    // Initialized once: if Open() fails, null is kept and later calls do not try the display
    // again.
    static TrayThread* thread = [] {
      auto* t = new TrayThread;  // lives as long as the process
      if (!t->Open()) {
        delete t;
        return static_cast<TrayThread*>(nullptr);
      }
      return t;
    }();
    return thread;
  }

  // Runs work on the tray thread and waits for it.
  template <typename F>
  auto Run(F&& work) -> decltype(work()) {
    using R = decltype(work());
    if (dead_.load()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return R{};
    }
    // The closure refers to these locals on the caller's stack. That works because Run does not
    // return before `done` is set, on the failure path as well. Run must not be called on the tray
    // thread, which would then wait for itself.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    R result{};
    DWORD error = 0;
    {
      std::lock_guard<std::mutex> g(queueLock_);
      queue_.push_back([&] {
        R r{};
        // Tested again here because the display may be lost after the test above and before the
        // closure runs.
        if (dead_.load())
          lastError_ = ERROR_FILE_NOT_FOUND;
        else
          r = work();
        // The last error belongs to a thread, so it is carried over in a variable and set again on
        // the caller's thread.
        error = lastError_;
        std::lock_guard<std::mutex> d(m);
        result = std::move(r);
        done = true;
        // Notifying with m still held keeps cv alive: the waiter cannot leave Run and destroy it
        // before the lock is released.
        cv.notify_one();
      });
    }
    Wake();
    std::unique_lock<std::mutex> u(m);
    cv.wait(u, [&] { return done; });
    // On success the caller's last error is left as it was.
    if (error) SetLastError(error);
    return result;
  }

  // The work, on the tray thread.
  bool Add(HWND hwnd, UINT id, const IconUpdate& update);
  bool Modify(HWND hwnd, UINT id, const IconUpdate& update);
  bool Delete(HWND hwnd, UINT id);
  bool SetVersion(HWND hwnd, UINT id, UINT version);

 private:
  bool Open();
  void Wake() {
    char c = 1;
    // The pipe does not block. If it is full the write fails, but then unread bytes are already
    // there to wake the thread.
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &c, 1);
  }
  void Loop();
  void HandleEvent(XEvent& ev);
  void Fail(DWORD error) { lastError_ = error; }
  ::Window Owner() { return XGetSelectionOwner(display_, trayAtom_); }
  void WatchOwner(::Window owner);
  void ForgetAll();
  void DestroyIcon(Icon& icon, bool tellBalloon);
  void SetEmbedInfo(Icon& icon);
  void SetName(::Window window, const std::wstring& name);
  void DrawIcon(Icon& icon);
  void ShowBalloon(Icon& icon, const IconUpdate& update);
  void CloseBalloon(Icon& icon, UINT notification);
  void Notify(const Icon& icon, UINT event, int x = 0, int y = 0);
  void PutPicture(::Window window, const Picture& picture, int width, int height);
  Icon* FindByWindow(::Window window, bool& isBalloon);

  Display* display_ = nullptr;
  int screen_ = 0;
  ::Window root_ = 0;
  Atom trayAtom_ = 0, opcodeAtom_ = 0, managerAtom_ = 0, xembedInfoAtom_ = 0, netWmNameAtom_ = 0,
       utf8Atom_ = 0;
  ::Window watchedOwner_ = 0;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::mutex queueLock_;
  std::vector<std::function<void()>> queue_;
  // Set by Fail() while a closure runs, reset by Loop before each one and read by Run's closure
  // right after the work.
  DWORD lastError_ = 0;
  std::atomic<bool> dead_{false};  // the display went away: every call fails
  std::map<Key, Icon> icons_;
  std::thread thread_;
};

bool TrayThread::Open() {
  if (sonvera::win32::user::IsHeadless()) return false;
  XInitThreads();
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  // A lost display ends the program through the window layer, not from
  // inside this thread's Xlib call.
  sonvera::win32::user::KeepRunningWhenDisplayLost(display_);
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
  trayAtom_ = XInternAtom(display_, selection.c_str(), False);
  opcodeAtom_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
  managerAtom_ = XInternAtom(display_, "MANAGER", False);
  xembedInfoAtom_ = XInternAtom(display_, "_XEMBED_INFO", False);
  netWmNameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
  utf8Atom_ = XInternAtom(display_, "UTF8_STRING", False);
  // MANAGER announcements reach clients that select this mask on the root window. It is selected
  // before the owner is asked for, so a manager starting in between is not missed.
  XSelectInput(display_, root_, StructureNotifyMask);
  WatchOwner(Owner());
  XFlush(display_);
  int fds[2];
  // Non-blocking on both ends: Wake() must never stall a caller, and Loop reads until the pipe is
  // empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    XCloseDisplay(display_);
    return false;
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  // Started last, when every field it uses is set. It can be detached because the object is never
  // deleted once Open() has succeeded.
  thread_ = std::thread([this] { Loop(); });
  thread_.detach();
  return true;
}

void TrayThread::WatchOwner(::Window owner) {
  watchedOwner_ = owner;
  // To see the manager go away (DestroyNotify).
  if (owner) XSelectInput(display_, owner, StructureNotifyMask);
}

// Each round runs queued work, handles X events, expires balloons, and sleeps only if nothing new
// has come in meanwhile.
void TrayThread::Loop() {
  for (;;) {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> g(queueLock_);
      // Swapped out so that the lock is not held while the work runs and other callers can go on
      // queueing.
      work.swap(queue_);
    }
    for (auto& w : work) {
      lastError_ = 0;
      w();
      XFlush(display_);
    }
    while (XPending(display_)) {
      XEvent ev;
      XNextEvent(display_, &ev);
      HandleEvent(ev);
    }
    // Balloons whose time is up.
    auto now = Clock::now();
    // -1 lets poll wait without limit when no balloon is open.
    int timeout = -1;
    for (auto& [key, icon] : icons_) {
      if (!icon.balloon) continue;
      if (icon.balloon->deadline <= now) {
        CloseBalloon(icon, NIN_BALLOONTIMEOUT);
        continue;
      }
      // The cast drops fractions, so 0.4 ms left would give 0 and make the loop spin; the added 1
      // wakes it just after the deadline instead.
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(icon.balloon->deadline - now).count() + 1;
      if (timeout < 0 || ms < timeout) timeout = static_cast<int>(ms);
    }
    XFlush(display_);
    {
      std::lock_guard<std::mutex> g(queueLock_);
      if (!queue_.empty()) continue;
    }
    // Xlib may already have read events into its own queue. The socket would then look quiet and
    // poll would sleep on them.
    if (XPending(display_)) continue;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    poll(fds, 2, timeout);
    if (fds[1].revents & POLLIN) {
      char buf[64];
      // Takes out all pending bytes, so any number of Wake() calls costs one extra round.
      while (read(wakeRead_, buf, sizeof buf) > 0) {
      }
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
  }
  // The display went away: callers still waiting, and those to come, get
  // their failure instead of waiting for ever.
  dead_.store(true);
  for (;;) {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> g(queueLock_);
      work.swap(queue_);
    }
    // With dead_ set, the closures skip their work and only report failure, so no Xlib call is
    // made on the lost connection.
    for (auto& w : work) w();
    pollfd wake{wakeRead_, POLLIN, 0};
    poll(&wake, 1, 1000);
    char buf[64];
    while (read(wakeRead_, buf, sizeof buf) > 0) {
    }
  }
}

// Null for a window that is already gone, which happens when its events were still queued;
// isBalloon is then left unchanged.
Icon* TrayThread::FindByWindow(::Window window, bool& isBalloon) {
  for (auto& [key, icon] : icons_) {
    if (icon.window == window) {
      isBalloon = false;
      return &icon;
    }
    if (icon.balloon && icon.balloon->window == window) {
      isBalloon = true;
      return &icon;
    }
  }
  return nullptr;
}

void TrayThread::Notify(const Icon& icon, UINT event, int x, int y) {
  if (!icon.callbackMessage || !icon.hwnd) return;
  // The two layouts differ. From version 4 on, wParam holds the screen position and lParam the
  // event in its low word with the id in its high word; a release at (1200, 10) on icon 5 gives
  // MAKEWPARAM(1200, 10) and MAKELPARAM(WM_LBUTTONUP, 5). Before that, wParam is the id and lParam
  // the event. MAKELPARAM keeps only the low 16 bits of the id.
  if (icon.version >= NOTIFYICON_VERSION_4) {
    PostMessageW(icon.hwnd, icon.callbackMessage, MAKEWPARAM(x, y), MAKELPARAM(event, icon.id));
  } else {
    PostMessageW(icon.hwnd, icon.callbackMessage, static_cast<WPARAM>(icon.id), static_cast<LPARAM>(event));
  }
}

void TrayThread::HandleEvent(XEvent& ev) {
  if (ev.type == ClientMessage && ev.xclient.window == root_ && ev.xclient.message_type == managerAtom_ &&
      static_cast<Atom>(ev.xclient.data.l[1]) == trayAtom_) {
    // A new notification area: what the old one showed is gone, and every
    // program is told to add its icons again.
    ForgetAll();
    // The message carries the selection atom in l[1] and the new owner window in l[2].
    WatchOwner(static_cast<::Window>(ev.xclient.data.l[2]));
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    return;
  }
  if (ev.type == DestroyNotify && watchedOwner_ && ev.xdestroywindow.window == watchedOwner_) {
    // With the manager gone its icons are dropped, so Modify and Delete fail for them until the
    // program adds them again.
    watchedOwner_ = 0;
    ForgetAll();
    return;
  }
  bool isBalloon = false;
  Icon* icon = nullptr;
  switch (ev.type) {
    case Expose:
      // Expose events come in runs, with count telling how many follow; the whole picture is drawn
      // once, at the last.
      if (ev.xexpose.count != 0) break;
      icon = FindByWindow(ev.xexpose.window, isBalloon);
      if (!icon) break;
      if (isBalloon)
        PutPicture(icon->balloon->window, icon->balloon->picture, icon->balloon->picture.width,
                   icon->balloon->picture.height);
      else
        DrawIcon(*icon);
      break;
    case ConfigureNotify:
      icon = FindByWindow(ev.xconfigure.window, isBalloon);
      if (icon && !isBalloon) {
        // The tray decides the size, and the picture is scaled to it on every change.
        icon->width = std::max(1, ev.xconfigure.width);
        icon->height = std::max(1, ev.xconfigure.height);
        DrawIcon(*icon);
      }
      break;
    case ButtonPress:
    case ButtonRelease: {
      icon = FindByWindow(ev.xbutton.window, isBalloon);
      if (!icon) break;
      bool press = ev.type == ButtonPress;
      if (isBalloon) {
        // The balloon is freed by this call, so nothing after it may use icon->balloon.
        if (!press && ev.xbutton.button == Button1) CloseBalloon(*icon, NIN_BALLOONUSERCLICK);
        break;
      }
      unsigned b = ev.xbutton.button;
      if (b < Button1 || b > Button3) break;  // the wheel is not passed on
      // Ordered by X button number, where 2 is the middle button; the range check above keeps b
      // within 1 to 3.
      static const UINT kDown[4] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
      static const UINT kUp[4] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
      static const UINT kDouble[4] = {0, WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};
      int x = ev.xbutton.x_root, y = ev.xbutton.y_root;
      if (press) {
        // A press that follows a double click starts afresh. With a limit of 500 ms, presses at
        // 1000, 1200 and 1350 ms are reported as down, double, down. A last press time of 0 means
        // the button has not been pressed yet.
        bool isDouble = !icon->pressWasDouble[b] && icon->lastPressTime[b] &&
                        ev.xbutton.time - icon->lastPressTime[b] <= GetDoubleClickTime() &&
                        std::abs(x - icon->lastPressX[b]) <= 4 && std::abs(y - icon->lastPressY[b]) <= 4;
        icon->pressWasDouble[b] = isDouble;
        icon->lastPressTime[b] = ev.xbutton.time;
        icon->lastPressX[b] = x;
        icon->lastPressY[b] = y;
        Notify(*icon, isDouble ? kDouble[b] : kDown[b], x, y);
      } else {
        Notify(*icon, kUp[b], x, y);
        // Icons that asked for version 3 or later get these in addition to the button-up message,
        // and after it.
        if (icon->version >= NOTIFYICON_VERSION) {
          if (b == Button1) Notify(*icon, NIN_SELECT, x, y);
          if (b == Button3) Notify(*icon, WM_CONTEXTMENU, x, y);
        }
      }
      break;
    }
    case MotionNotify:
      icon = FindByWindow(ev.xmotion.window, isBalloon);
      if (icon && !isBalloon) Notify(*icon, WM_MOUSEMOVE, ev.xmotion.x_root, ev.xmotion.y_root);
      break;
    default:
      break;
  }
}

void TrayThread::ForgetAll() {
  for (auto& [key, icon] : icons_) DestroyIcon(icon, true);
  icons_.clear();
}

// Frees the X windows but leaves the map entry, which the caller removes afterwards because the
// notification still reads the icon's fields.
void TrayThread::DestroyIcon(Icon& icon, bool tellBalloon) {
  if (icon.balloon) {
    if (tellBalloon)
      CloseBalloon(icon, NIN_BALLOONHIDE);
    else {
      XDestroyWindow(display_, icon.balloon->window);
      icon.balloon.reset();
    }
  }
  if (icon.window) XDestroyWindow(display_, icon.window);
  icon.window = 0;
}

void TrayThread::SetEmbedInfo(Icon& icon) {
  // The first value is the XEmbed protocol version, the second the flags. Xlib takes format 32
  // data as an array of long, even where long has 64 bits. Rewriting the property is also how a
  // docked icon is hidden or shown: the embedder watches it and maps the window accordingly.
  long info[2] = {0, icon.hidden ? 0 : kXEmbedMapped};
  XChangeProperty(display_, icon.window, xembedInfoAtom_, xembedInfoAtom_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(info), 2);
}

void TrayThread::SetName(::Window window, const std::wstring& name) {
  std::string utf8 = sonvera::win32::WideToUtf8(name);
  XChangeProperty(display_, window, netWmNameAtom_, utf8Atom_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  XChangeProperty(display_, window, XA_WM_NAME, utf8Atom_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void TrayThread::PutPicture(::Window window, const Picture& picture, int width, int height) {
  if (width <= 0 || height <= 0) return;
  Visual* visual = DefaultVisual(display_, screen_);
  int depth = DefaultDepth(display_, screen_);
  XImage* image = XCreateImage(display_, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (!image) return;
  // Allocated only now because Xlib works out bytes_per_line in XCreateImage. It has to come from
  // the malloc family, since XDestroyImage frees it together with the image.
  image->data = static_cast<char*>(calloc(static_cast<size_t>(image->bytes_per_line) * height, 1));
  auto channel = [](uint32_t rgb, int shift, unsigned long mask) -> unsigned long {
    // The 8-bit component at shift, scaled into the visual's mask.
    unsigned long v = (rgb >> shift) & 0xFF;
    // A zero mask has no lowest bit, and __builtin_ctzl is undefined for 0.
    if (!mask) return 0;
    int low = __builtin_ctzl(mask);
    int bits = __builtin_popcountl(mask);
    // For a 5-bit red mask 0xF800, low is 11 and bits is 5: 0xD4 is 212, shifted right by 3 gives
    // 26, and 26 << 11 is 0xD000.
    v = bits >= 8 ? v << (bits - 8) : v >> (8 - bits);
    return (v << low) & mask;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = kIconBackground;
      // An icon without a picture is drawn as plain background.
      if (picture.width > 0 && picture.height > 0) {
        // Area average of the source pixels this pixel covers.
        int x0 = x * picture.width / width, x1 = std::max(x0 + 1, (x + 1) * picture.width / width);
        // Shrinking 32 rows to 22, target row 2 covers source rows 64/22 = 2 up to but not
        // including 96/22 = 4, so two rows are averaged. When enlarging, the max keeps at least
        // one source row.
        int y0 = y * picture.height / height, y1 = std::max(y0 + 1, (y + 1) * picture.height / height);
        uint32_t r = 0, g = 0, b = 0, n = 0;
        for (int sy = y0; sy < y1 && sy < picture.height; ++sy)
          for (int sx = x0; sx < x1 && sx < picture.width; ++sx) {
            uint32_t p = picture.pixels[static_cast<size_t>(sy) * picture.width + sx];
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
            ++n;
          }
        if (n) rgb = ((r / n) << 16) | ((g / n) << 8) | (b / n);
      }
      XPutPixel(image, x, y,
                channel(rgb, 16, visual->red_mask) | channel(rgb, 8, visual->green_mask) |
                    channel(rgb, 0, visual->blue_mask));
    }
  }
  GC gc = XCreateGC(display_, window, 0, nullptr);
  XPutImage(display_, window, gc, image, 0, 0, 0, 0, width, height);
  XFreeGC(display_, gc);
  XDestroyImage(image);
}

void TrayThread::DrawIcon(Icon& icon) {
  if (icon.window) PutPicture(icon.window, icon.picture, icon.width, icon.height);
}

void TrayThread::CloseBalloon(Icon& icon, UINT notification) {
  if (!icon.balloon) return;
  XDestroyWindow(display_, icon.balloon->window);
  // Freed before the notification, so the icon no longer counts as having a balloon by the time
  // its owner is told.
  icon.balloon.reset();
  Notify(icon, notification);
}

void TrayThread::ShowBalloon(Icon& icon, const IconUpdate& update) {
  if (icon.balloon) CloseBalloon(icon, NIN_BALLOONHIDE);
  // An empty text is the request to take the balloon away, which the line above has already done.
  if (update.balloonText.empty() || update.balloon.width <= 0 || update.balloon.height <= 0) return;
  auto balloon = std::make_unique<Balloon>();
  balloon->picture = update.balloon;
  int w = balloon->picture.width, h = balloon->picture.height;
  int screenW = DisplayWidth(display_, screen_), screenH = DisplayHeight(display_, screen_);
  // Near the icon: below it in the upper half of the screen, above it in the
  // lower half; without a place (not docked yet), the lower right corner.
  int ix = screenW - 8, iy = screenH - 8, iw = 0, ih = 0;
  ::Window child;
  int rx = 0, ry = 0;
  if (icon.window && XTranslateCoordinates(display_, icon.window, root_, 0, 0, &rx, &ry, &child) && rx >= 0 &&
      ry >= 0 && rx < screenW && ry < screenH) {
    ix = rx;
    iy = ry;
    iw = icon.width;
    ih = icon.height;
  }
  // Puts the right edge 16 pixels past the icon's centre. On a 1920 wide screen, an icon 22 wide
  // at 1800 and a balloon 300 wide give 1800 + 11 - 300 + 16 = 1527, within the allowed 0 to 1620.
  int x = std::clamp(ix + iw / 2 - w + 16, 0, std::max(0, screenW - w));
  // On a 1080 high screen an icon at 1058 is in the lower half, so a balloon 80 high starts at
  // 1058 - 80 - 4 = 974.
  int y = iy < screenH / 2 ? iy + ih + 4 : iy - h - 4;
  y = std::clamp(y, 0, std::max(0, screenH - h));
  XSetWindowAttributes attrs{};
  // Keeps the window manager from placing or decorating the balloon.
  attrs.override_redirect = True;
  attrs.background_pixel = 0xFFFFE1;
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
  balloon->window = XCreateWindow(display_, root_, x, y, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  SetName(balloon->window, update.balloonTitle.empty() ? update.balloonText : update.balloonTitle);
  XClassHint hint{const_cast<char*>("balloon"), const_cast<char*>("sonvera")};
  XSetClassHint(display_, balloon->window, &hint);
  XMapRaised(display_, balloon->window);
  DWORD ms = std::clamp(update.balloonTimeoutMs, kBalloonMinMs, kBalloonMaxMs);
  // Loop looks at deadlines after running queued work, so this one already counts for its next
  // sleep.
  balloon->deadline = Clock::now() + std::chrono::milliseconds(ms);
  icon.balloon = std::move(balloon);
  Notify(icon, NIN_BALLOONSHOW);
}

// True means that the dock request was sent; whether the manager has docked the icon is not
// awaited.
bool TrayThread::Add(HWND hwnd, UINT id, const IconUpdate& update) {
  Key key{hwnd, id};
  if (icons_.count(key)) {
    Fail(ERROR_INVALID_PARAMETER);
    return false;
  }
  ::Window owner = Owner();
  if (!owner) {
    Fail(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // The owner was asked for just now and may differ from the one being watched; without this its
  // disappearance would go unnoticed.
  if (owner != watchedOwner_) WatchOwner(owner);
  Icon icon;
  icon.hwnd = hwnd;
  icon.id = id;
  if (update.setMessage) icon.callbackMessage = update.callbackMessage;
  if (update.setIcon) icon.picture = update.icon;
  if (update.setTip) icon.tip = update.tip;
  if (update.setHidden) icon.hidden = update.hidden;
  XSetWindowAttributes attrs{};
  attrs.background_pixel = kIconBackground;
  // StructureNotifyMask brings the ConfigureNotify events from which HandleEvent learns the size
  // given by the tray.
  attrs.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  icon.window = XCreateWindow(display_, root_, 0, 0, kDefaultIconSize, kDefaultIconSize, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
  SetName(icon.window, icon.tip);
  XClassHint hint{const_cast<char*>("trayicon"), const_cast<char*>("sonvera")};
  XSetClassHint(display_, icon.window, &hint);
  // The size we ask of the tray (XEmbed embedders read it from the hints).
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PBaseSize;
  hints->min_width = hints->base_width = kDefaultIconSize;
  hints->min_height = hints->base_height = kDefaultIconSize;
  XSetWMNormalHints(display_, icon.window, hints);
  XFree(hints);
  // Must be in place before the dock request, because the manager reads it when it embeds the
  // window. The window is not mapped here; that is left to the embedder.
  SetEmbedInfo(icon);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = owner;
  ev.xclient.message_type = opcodeAtom_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kRequestDock;
  ev.xclient.data.l[2] = static_cast<long>(icon.window);
  // With an empty event mask the server delivers the event to the client that created the owner
  // window.
  XSendEvent(display_, owner, False, NoEventMask, &ev);
  XSync(display_, False);
  // Stored before the balloon is shown, so that the balloon belongs to the icon in the map and not
  // to the moved-from local.
  auto& stored = icons_[key] = std::move(icon);
  if (update.setBalloon) ShowBalloon(stored, update);
  return true;
}

bool TrayThread::Modify(HWND hwnd, UINT id, const IconUpdate& update) {
  auto it = icons_.find(Key{hwnd, id});
  if (it == icons_.end()) {
    Fail(ERROR_INVALID_PARAMETER);
    return false;
  }
  Icon& icon = it->second;
  if (update.setMessage) icon.callbackMessage = update.callbackMessage;
  if (update.setTip) {
    icon.tip = update.tip;
    SetName(icon.window, icon.tip);
  }
  if (update.setIcon) {
    icon.picture = update.icon;
    DrawIcon(icon);
  }
  // The property is written only on a real change, so repeating the same state does not disturb
  // the tray.
  if (update.setHidden && update.hidden != icon.hidden) {
    icon.hidden = update.hidden;
    SetEmbedInfo(icon);
  }
  if (update.setBalloon) ShowBalloon(icon, update);
  return true;
}

bool TrayThread::Delete(HWND hwnd, UINT id) {
  auto it = icons_.find(Key{hwnd, id});
  if (it == icons_.end()) {
    Fail(ERROR_INVALID_PARAMETER);
    return false;
  }
  DestroyIcon(it->second, true);
  icons_.erase(it);
  return true;
}

// Selects the message layout used by Notify and the extra events on button release. A new icon
// starts at version 0, so this has to follow Add.
bool TrayThread::SetVersion(HWND hwnd, UINT id, UINT version) {
  auto it = icons_.find(Key{hwnd, id});
  if (it == icons_.end() || version > NOTIFYICON_VERSION_4) {
    Fail(ERROR_INVALID_PARAMETER);
    return false;
  }
  it->second.version = version;
  return true;
}

}  // namespace

bool Add(HWND hwnd, UINT id, const IconUpdate& update) {
  TrayThread* t = TrayThread::Get();
  if (!t) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return t->Run([&] { return t->Add(hwnd, id, update); });
}

bool Modify(HWND hwnd, UINT id, const IconUpdate& update) {
  TrayThread* t = TrayThread::Get();
  if (!t) {
    // Without a tray thread no icon can exist, so this reports the same error as an unknown icon,
    // while Add reports the missing tray.
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return t->Run([&] { return t->Modify(hwnd, id, update); });
}

bool Delete(HWND hwnd, UINT id) {
  TrayThread* t = TrayThread::Get();
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return t->Run([&] { return t->Delete(hwnd, id); });
}

bool SetVersion(HWND hwnd, UINT id, UINT version) {
  TrayThread* t = TrayThread::Get();
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return t->Run([&] { return t->SetVersion(hwnd, id, version); });
}

// Only the side effect matters: once the thread runs, a manager that starts later triggers the
// "TaskbarCreated" broadcast even if no icon was ever added.
void StartWatch() { TrayThread::Get(); }

#else  // without X11 there is never a notification area

// These stand-alone versions give the same errors as the X11 ones do when no display can be
// opened.
bool Add(HWND, UINT, const IconUpdate&) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}
bool Modify(HWND, UINT, const IconUpdate&) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}
bool Delete(HWND, UINT) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}
bool SetVersion(HWND, UINT, UINT) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}
void StartWatch() {}

#endif

}  // namespace sonvera::shell::tray
