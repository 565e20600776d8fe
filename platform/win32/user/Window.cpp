// Creation and destruction, window longs, text and the window tree.

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Counts the overlapped windows placed by default. CreateWindowExW takes it modulo 8, so the ninth
// such window starts again at the corner of the work area. It is read and raised under the
// manager's lock.
int g_cascade = 0;

// The front of a child list is the top of the z-order. The caller holds the lock, and w must not
// be in another list: the old parent's list is not touched here, so SetParent calls Unlink first.
void Link(Window* parent, Window* w, bool atTop) {
  w->parent = parent;
  auto& sib = parent->children;
  if (atTop) {
    // Topmost windows stay above the others.
    auto it = sib.begin();
    // With siblings [T1, T2, A], where T1 and T2 are topmost, a plain window goes in before A, at
    // index 2, while a topmost one goes in at index 0.
    if (!(w->exStyle & WS_EX_TOPMOST))
      while (it != sib.end() && ((*it)->exStyle & WS_EX_TOPMOST)) ++it;
    sib.insert(it, w);
  } else {
    sib.push_back(w);
  }
}

// The caller holds the lock. A window without a parent is left as it is, so a second call does
// nothing.
void Unlink(Window* w) {
  if (!w->parent) return;
  auto& sib = w->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  w->parent = nullptr;
}

// WM_PARENTNOTIFY climbs from the child through every ancestor that is a
// child window itself, unless a window on the way has WS_EX_NOPARENTNOTIFY.
void SendParentNotify(HWND hwnd, UINT event) {
  // cur climbs while hwnd stays the child the news is about. Each round looks both up again,
  // because SendTo runs with the lock released and the receiver may destroy either of them.
  HWND cur = hwnd;
  for (;;) {
    HWND parent = nullptr;
    LONG_PTR id = 0;
    {
      Guard g(WM().Lock());
      Window* w = WM().Find(cur);
      if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent ||
          w->parent->isDesktop || w->parent->isMessageRoot)
        return;
      parent = w->parent->hwnd;
      Window* original = WM().Find(hwnd);
      // If the original window has gone in the meantime, later ancestors get an id of 0. The id
      // shares wParam with the event, so just its low 16 bits travel.
      id = original ? original->id : 0;
    }
    SendTo(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hwnd));
    cur = parent;
  }
}

// Frees a window and its children (children first), sending WM_NCDESTROY.
void FreeWindow(HWND hwnd) {
  // Handles are copied rather than pointers, because freeing a child takes it out of w->children
  // and the messages sent on the way can change the tree.
  std::vector<HWND> kids;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return;
    for (Window* c : w->children) kids.push_back(c->hwnd);
  }
  for (HWND k : kids) FreeWindow(k);
  // The children are gone by now, but the window itself can still be looked up while its procedure
  // handles this message. The lock must be free, since the procedure may call back into these
  // functions and the mutex is not recursive.
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  std::vector<std::shared_ptr<SentRecord>> orphans;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return;
    // Read before Unlink, which clears the parent.
    bool top = w->parent && w->parent->isDesktop;
    // A child can still be listed here, for instance one created while WM_NCDESTROY was handled.
    // It is cut loose so that it keeps no pointer to the window being removed.
    for (Window* c : w->children) c->parent = nullptr;
    w->children.clear();
    Unlink(w);
    if (top) CurrentBackend().DestroyTopLevel(hwnd);
    // The manager's shared handles are cleared along with the window, so that none of them goes on
    // naming a window that no longer exists.
    if (WM().active == hwnd) WM().active = nullptr;
    if (WM().focus == hwnd) WM().focus = nullptr;
    if (WM().capture == hwnd) WM().capture = nullptr;
    if (WM().lastMouseWindow == hwnd) WM().lastMouseWindow = nullptr;
    KillTimersOfWindowLocked(w);
    if (w->queue) {
      auto& posted = w->queue->posted;
      // The queue belongs to the thread and may serve other windows too, so just the entries for
      // this window are dropped. Left in place, they would be delivered to a dead handle.
      posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   posted.end());
      auto& input = w->queue->input;
      input.erase(std::remove_if(input.begin(), input.end(), [&](const InputEvent& e) { return e.target == hwnd; }),
                  input.end());
    }
    // Takes back the count that CreateWindowExW added for this class.
    if (w->cls) --w->cls->windows;
    w->update.Clear();
    w->destroyed = true;
    // Stays last: the manager may hold the last reference to the window, so w must not be used
    // after this.
    WM().Remove(w);
  }
  WakeWaiters();
}

// WM_DESTROY goes to the window first and then down through its children.
void SendDestroy(HWND hwnd) {
  // Frees nothing. Every window reached here stays valid until FreeWindow runs, so a WM_DESTROY
  // handler can still use its children.
  HWND parentForFocus = nullptr;
  bool focusInside = false, captureInside = false;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return;
    Window* f = WM().Find(WM().focus);
    focusInside = f && (f == w || IsChildLocked(w, f));
    Window* c = WM().Find(WM().capture);
    captureInside = c && (c == w || IsChildLocked(w, c));
    if (w->parent && !w->parent->isDesktop && !w->parent->isMessageRoot) parentForFocus = w->parent->hwnd;
  }
  // Capture and focus leave the tree before WM_DESTROY goes out. The two answers were stored in
  // locals because these calls are made after the lock is released.
  if (captureInside) ReleaseCaptureImpl(nullptr);
  // For a top-level window parentForFocus is null, so no window is named to take the focus.
  if (focusInside) SetFocusImpl(parentForFocus);
  CallProc(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    // The children are read after the handler has run, so those it destroyed itself are not told
    // again and those it added are included.
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return;
    for (Window* c : w->children) kids.push_back(c->hwnd);
  }
  for (HWND k : kids) SendDestroy(k);
}

}  // namespace

// Registers and links the window under the lock, then sends WM_GETMINMAXINFO (for some styles),
// WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE with the lock released, and shows the window last. The
// handle is live from the first message on, so a handler may destroy the window at any step; that
// is why it is looked up again after the calls.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                     int cy, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The creating thread's queue gives the window its tid, which DestroyWindow later compares with
  // the calling thread.
  auto queue = WM().CurrentQueue();
  HWND hwnd;
  CREATESTRUCTW cs{};
  bool child;
  {
    Guard g(WM().Lock());
    auto cls = WM().FindClass(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parent = WM().Desktop();
    HWND owner = nullptr;
    // The parent handle has three meanings: HWND_MESSAGE puts the window under the message root,
    // WS_CHILD makes the handle the real parent, and otherwise the window hangs under the desktop
    // and the handle merely names its owner.
    if (parentHandle == HWND_MESSAGE) {
      parent = WM().MessageRoot();
    } else if (style & WS_CHILD) {
      if (!parentHandle) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      parent = WM().FindOrFail(parentHandle);
      if (!parent) return nullptr;
    } else if (parentHandle) {
      Window* o = WM().FindOrFail(parentHandle);
      if (!o) return nullptr;
      // The owner of a top-level window is always a top-level window.
      o = TopLevelOf(o);
      // Naming the desktop as parent is the same as having no owner.
      owner = o->isDesktop ? nullptr : o->hwnd;
    }
    // WS_CHILD alone is not enough. A WS_CHILD window created directly under the desktop counts as
    // top-level here: it is linked on top and gets a backend window.
    child = (style & WS_CHILD) && !parent->isDesktop && !parent->isMessageRoot;
    if (!(style & (WS_CHILD | WS_POPUP))) {
      // Overlapped windows always have a caption and clip their siblings.
      style |= WS_CAPTION | WS_CLIPSIBLINGS;
      if (!(style & WS_CHILD) && !parent->isMessageRoot) exStyle |= WS_EX_WINDOWEDGE;
    }
    if ((style & (WS_DLGFRAME | WS_THICKFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) exStyle |= WS_EX_WINDOWEDGE;
    if (child) exStyle &= ~WS_EX_TOPMOST;

    // CW_USEDEFAULT: overlapped windows cascade over the work area at three
    // quarters of its size; child and pop-up windows get 0.
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    RECT work = CurrentBackend().WorkArea();
    if (x == CW_USEDEFAULT) {
      // With a step of 30 and a work area starting at 0, successive windows land at 0, 30, 60 and
      // so on up to 210, then at 0 again. A default x also replaces whatever y was passed.
      if (overlapped) {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
        x = work.left + step * (g_cascade % 8);
        y = work.top + step * (g_cascade % 8);
        ++g_cascade;
      } else {
        x = y = 0;
      }
    }
    if (cx == CW_USEDEFAULT) {
      if (overlapped) {
        // A work area of 1920 by 1040 gives 1440 by 780. A default cx replaces the passed cy as
        // well.
        cx = (work.right - work.left) * 3 / 4;
        cy = (work.bottom - work.top) * 3 / 4;
      } else {
        cx = cy = 0;
      }
    }
    // Negative sizes become 0, so the right and bottom edges computed below cannot lie before the
    // left and top ones.
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;

    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->tid = queue->tid;
    w->queue = queue;
    w->owner = owner;
    // The window starts hidden and in its normal state whatever the caller asked for. The local
    // style keeps the removed bits, and ShowWindow applies them at the end, once creation has
    // succeeded.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    // The procedure is copied from the class, so a later GWLP_WNDPROC change affects this window
    // alone.
    w->proc = cls->proc;
    w->instance = instance;
    w->id = child ? reinterpret_cast<LONG_PTR>(menu) : reinterpret_cast<LONG_PTR>(menu);
    // The extra bytes start at zero, and their number is the bound WindowLong checks indexes
    // against.
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->rcWindow = RECT{x, y, x + cx, y + cy};
    // Provisional: the client area equals the whole window until WM_NCCALCSIZE has been answered.
    w->rcClient = w->rcWindow;
    w->normalRect = w->rcWindow;
    if (child) w->uiState = parent->uiState;
    // Nothing has been linked or counted yet, so a failure here needs no undoing.
    hwnd = WM().Insert(w);
    if (!hwnd) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    ++cls->windows;
    // Children join at the bottom (creation order is tab order), top-levels on top.
    Link(parent, w.get(), !child);
    // A backend window exists for direct children of the desktop. SetParent creates or drops it
    // when a window crosses that line.
    if (parent->isDesktop) {
      CurrentBackend().CreateTopLevel(hwnd, w->rcWindow, w->style, w->exStyle);
      CurrentBackend().SetHints(hwnd, owner, w->style, w->exStyle);
    }
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    // Reports the resolved owner, not the handle passed in: a pop-up created with a button as its
    // parent sees the button's top-level window here.
    cs.hwndParent = parentHandle == HWND_MESSAGE ? HWND_MESSAGE : (child ? parent->hwnd : owner);
    // The full style, including WS_VISIBLE and the minimize and maximize bits that w->style does
    // not hold yet.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
  }

  // Overlapped and sizable windows learn their size limits first.
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi;
    // The defaults are filled in first, so a procedure that ignores the message still leaves
    // usable limits.
    DefaultMinMaxInfo(hwnd, &mmi);
    CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The maximum is applied before the minimum, so the minimum wins when they conflict: with a
    // maximum of 100 and a minimum of 150, a width of 200 becomes 100 and then 150.
    if (cx > mmi.ptMaxTrackSize.x) cx = mmi.ptMaxTrackSize.x;
    if (cy > mmi.ptMaxTrackSize.y) cy = mmi.ptMaxTrackSize.y;
    if (cx < mmi.ptMinTrackSize.x) cx = mmi.ptMinTrackSize.x;
    if (cy < mmi.ptMinTrackSize.y) cy = mmi.ptMinTrackSize.y;
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    Guard g(WM().Lock());
    if (Window* w = WM().Find(hwnd)) {
      w->rcWindow.right = w->rcWindow.left + cx;
      w->rcWindow.bottom = w->rcWindow.top + cy;
      w->rcClient = w->normalRect = w->rcWindow;
    }
  }
  // Filled in this late because the defaults and the size limits may have changed the caller's
  // numbers.
  cs.x = x;
  cs.y = y;
  cs.cx = cx;
  cs.cy = cy;

  // A refusal at this point frees the window directly: it gets WM_NCDESTROY but no WM_DESTROY.
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    FreeWindow(hwnd);
    return nullptr;
  }
  RECT rc;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return nullptr;
    rc = w->rcWindow;
  }
  // With FALSE, lParam points to a plain RECT. It holds the window rectangle on entry, and
  // whatever the procedure leaves in it becomes the client rectangle.
  CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return nullptr;
    w->rcClient = rc;
  }
  // By now the window counts as created, so a failure takes the full route through DestroyWindow,
  // with WM_DESTROY as well as WM_NCDESTROY.
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY)) SendParentNotify(hwnd, WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    // If both bits are set, maximize wins over minimize.
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(hwnd, cmd);
  }
  if (!IsWindow(hwnd)) return nullptr;
  return hwnd;
}

// Tells the parent, lets the clipboard owner render, hides the window, passes activation on,
// destroys owned windows and finally takes down the tree. These steps can run window code that
// finishes the destruction early; the call then returns TRUE, since the window is gone as asked.
BOOL DestroyWindow(HWND hwnd) {
  bool child, visible, wasActive;
  DWORD tid = WM().CurrentQueue()->tid;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->isDesktop || w->isMessageRoot || w->tid != tid) {
      // A thread cannot destroy a window another thread created.
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler may call DestroyWindow again on the same window. The nested call reports success
    // and leaves the work to the outer one.
    if (w->destroying) return TRUE;
    w->destroying = true;
    child = (w->style & WS_CHILD) && !IsTopLevel(w);
    visible = (w->style & WS_VISIBLE) != 0;
    Window* a = WM().Find(WM().active);
    // Noted before the window is hidden, so that it tells whether the active window was this one
    // or lay inside it at the start.
    wasActive = a && (a == w || IsChildLocked(w, a));
  }
  if (child) SendParentNotify(hwnd, WM_DESTROY);
  if (!IsWindow(hwnd)) return TRUE;
  // An owner of promised clipboard formats renders them while it can.
  sonvera::win32::user::ClipboardOwnerDestroying(hwnd);
  if (!IsWindow(hwnd)) return TRUE;
  if (visible) {
    if (child)
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (!IsWindow(hwnd)) return TRUE;
  if (wasActive) ActivateOtherWindow(hwnd);
  // Owned windows of this thread go before their owner; other threads'
  // owned windows just lose the owner.
  std::vector<HWND> owned;
  {
    // Collected first and destroyed afterwards, because DestroyWindow takes the lock itself and
    // changes the list being walked.
    Guard g(WM().Lock());
    for (Window* top : WM().Desktop()->children)
      if (top->owner == hwnd) {
        if (top->tid == tid)
          owned.push_back(top->hwnd);
        else
          top->owner = nullptr;
      }
  }
  for (HWND o : owned) DestroyWindow(o);
  // Two passes give the two orders. For a parent P with a child C, P and then C get WM_DESTROY,
  // after which C and then P get WM_NCDESTROY.
  SendDestroy(hwnd);
  FreeWindow(hwnd);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Window longs

namespace {

// Sends WM_STYLECHANGING, stores the style and sends WM_STYLECHANGED. The first handler may edit
// ss.styleNew, and what it leaves there is what gets stored. Both messages go out with the lock
// released.
bool StyleLong(HWND hwnd, int index, LONG_PTR value, LONG_PTR& old) {
  DWORD current;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return false;
    current = index == GWL_STYLE ? w->style : w->exStyle;
  }
  STYLESTRUCT ss{current, static_cast<DWORD>(value)};
  CallProc(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return false;
    // Read again, because the handler may have changed the style itself. The cast through LONG
    // extends the sign, so on 64 bits a style of 0x80000000 comes back as a negative number.
    old = static_cast<LONG_PTR>(static_cast<LONG>(index == GWL_STYLE ? w->style : w->exStyle));
    if (index == GWL_STYLE)
      w->style = ss.styleNew;
    else
      w->exStyle = ss.styleNew;
    if (w->parent && w->parent->isDesktop) CurrentBackend().SetHints(hwnd, w->owner, w->style, w->exStyle);
  }
  CallProc(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  return true;
}

// The common core of the Get and Set functions. The previous value comes back in old, and false
// means failure. The width matters just for the extra bytes; the named negative indexes are
// handled as whole values.
bool WindowLong(HWND hwnd, int index, bool set, LONG_PTR value, size_t width, LONG_PTR& old) {
  // Style changes leave before the lock is taken, because StyleLong locks for itself and sends
  // messages.
  if (set && (index == GWL_STYLE || index == GWL_EXSTYLE)) return StyleLong(hwnd, index, value, old);
  HWND newParentFor = nullptr;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return false;
    if (index >= 0) {
      // With 8 extra bytes and a width of 4, index 4 is the last one allowed (4 + 4 = 8) and index
      // 5 is refused.
      if (index < 0 || static_cast<size_t>(index) + width > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
      }
      LONG_PTR v = 0;
      // Copying bytes lets the index be unaligned. Four-byte values are then sign-extended and
      // two-byte values are not: 0xFFFFFFFF reads as -1, but 0xFFFF as 65535.
      std::memcpy(&v, w->extra.data() + index, width);
      if (width == 4) v = static_cast<LONG>(v);
      if (width == 2) v = static_cast<WORD>(v);
      old = v;
      if (set) std::memcpy(w->extra.data() + index, &value, width);
      return true;
    }
    switch (index) {
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        if (set) {
          // A null procedure is refused, as the next message to the window would call it.
          if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
          }
          w->proc = reinterpret_cast<WNDPROC>(value);
        }
        return true;
      case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        if (set) w->instance = reinterpret_cast<HINSTANCE>(value);
        return true;
      case GWLP_HWNDPARENT:
        if ((w->style & WS_CHILD) && !IsTopLevel(w)) {
          old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd : nullptr);
          // The new parent is just noted here. SetParent takes the lock itself, so calling it
          // inside this block would deadlock.
          if (set) newParentFor = reinterpret_cast<HWND>(value);
          else return true;
        } else {
          old = reinterpret_cast<LONG_PTR>(w->owner);
          if (set) {
            Window* o = value ? WM().FindOrFail(reinterpret_cast<HWND>(value)) : nullptr;
            if (value && !o) return false;
            o = o ? TopLevelOf(o) : nullptr;
            // The owner is stored as a top-level window and never as the window itself: if value
            // names a child of w, TopLevelOf yields w and the owner becomes null.
            w->owner = o && o != w ? o->hwnd : nullptr;
            if (w->parent && w->parent->isDesktop) CurrentBackend().SetHints(hwnd, w->owner, w->style, w->exStyle);
          }
          return true;
        }
        break;
      case GWLP_ID:
        old = w->id;
        if (set) w->id = value;
        return true;
      case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        return true;
      case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        return true;
      case GWLP_USERDATA:
        old = w->userData;
        if (set) w->userData = value;
        return true;
      default:
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
  }
  // Reached just when a child window's GWLP_HWNDPARENT is set; the other cases have returned by
  // now. A null handle moves the window to the desktop.
  SetParent(hwnd, newParentFor);
  return true;
}

}  // namespace

// Returns 0 both for a stored 0 and for failure, and unlike the Set function it does not clear the
// last error first.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  LONG_PTR old = 0;
  return WindowLong(hwnd, index, false, 0, sizeof(LONG_PTR), old) ? old : 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  // A previous value of 0 is told apart from failure by the last error.
  SetLastError(ERROR_SUCCESS);
  return WindowLong(hwnd, index, true, value, sizeof(LONG_PTR), old) ? old : 0;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  LONG_PTR old = 0;
  return WindowLong(hwnd, index, false, 0, 4, old) ? static_cast<LONG>(old) : 0;
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  LONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  LONG_PTR v = value;
  // Styles are unsigned, so 0x80000000 is passed on as that number and not sign-extended.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return WindowLong(hwnd, index, true, v, 4, old) ? static_cast<LONG>(old) : 0;
}

WORD GetWindowWord(HWND hwnd, int index) {
  LONG_PTR old = 0;
  // The negative indexes name whole values such as the procedure or the id, so 16-bit access is
  // limited to the extra bytes. SetWindowWord does the same.
  if (index < 0) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return WindowLong(hwnd, index, false, 0, 2, old) ? static_cast<WORD>(old) : 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  LONG_PTR old = 0;
  if (index < 0) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return WindowLong(hwnd, index, true, value, 2, old) ? static_cast<WORD>(old) : 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return static_cast<int>(w->id);
}

HWND GetDlgItem(HWND dialog, int id) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(dialog);
  if (!w) return nullptr;
  // Looks at direct children alone, from top to bottom, so with duplicate ids the one nearest the
  // top wins.
  for (Window* c : w->children)
    if (static_cast<int>(c->id) == id) return c->hwnd;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL GetWindowInfo(HWND hwnd, PWINDOWINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  info->rcWindow = WindowRectOnScreen(w);
  POINT o = ClientOriginOnScreen(w);
  // The stored client rectangle is not in screen coordinates, so just its size is used and the
  // origin comes from ClientOriginOnScreen.
  info->rcClient = RECT{o.x, o.y, o.x + (w->rcClient.right - w->rcClient.left),
                        o.y + (w->rcClient.bottom - w->rcClient.top)};
  info->dwStyle = w->style;
  info->dwExStyle = w->exStyle;
  info->dwWindowStatus = WM().active == hwnd ? 1u : 0u;  // WS_ACTIVECAPTION
  // Measured at the left and bottom edges, because the top one may include the caption. A window
  // at 100 with its client area at 108 has a border of 8.
  info->cxWindowBorders = static_cast<UINT>(w->rcClient.left - w->rcWindow.left);
  info->cyWindowBorders = static_cast<UINT>(w->rcWindow.bottom - w->rcClient.bottom);
  info->atomWindowType = w->cls->atom;
  info->wCreatorVersion = 0x0500;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Text

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  if (!text || maxCount <= 0) return 0;
  // Emptied first, so the caller gets a valid string even if the window's procedure writes
  // nothing.
  text[0] = 0;
  return static_cast<int>(SendTo(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendTo(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendTo(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Copies the stored text under the lock without sending WM_GETTEXT, so the window's procedure has
// no say in the result. With maxCount 5, the text "Window" gives "Wind" and returns 4, as one
// place is kept for the terminator.
int InternalGetWindowText(HWND hwnd, LPWSTR text, int maxCount) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w || !text || maxCount <= 0) return 0;
  size_t n = std::min(w->text.size(), static_cast<size_t>(maxCount - 1));
  std::wmemcpy(text, w->text.c_str(), n);
  text[n] = 0;
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Tree

HWND GetDesktopWindow() {
  Guard g(WM().Lock());
  return WM().Desktop()->hwnd;
}

// A child yields its parent and a pop-up its owner. An overlapped window yields null even when it
// has an owner; GetWindow with GW_OWNER tells that.
HWND GetParent(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) {
    if (w->parent && !w->parent->isDesktop && !w->parent->isMessageRoot) return w->parent->hwnd;
    return nullptr;
  }
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Returns the previous parent. A null handle means the desktop. The style is left alone, so
// WS_CHILD and WS_POPUP do not follow the move.
HWND SetParent(HWND hwnd, HWND newParent) {
  HWND old;
  bool visible;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return nullptr;
    Window* p = newParent == HWND_MESSAGE ? WM().MessageRoot()
                : newParent             ? WM().FindOrFail(newParent)
                                        : WM().Desktop();
    if (!p) return nullptr;
    // Putting a window under itself or one of its descendants would close the tree into a ring,
    // and walks such as CollectDescendants would not end.
    if (w->isDesktop || w->isMessageRoot || p == w || IsChildLocked(w, p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->parent ? w->parent->hwnd : nullptr;
    visible = IsVisibleLocked(w);
    // The old parent repaints the area the window covered. This must come before Unlink, while the
    // parent is still known.
    if (visible && w->parent) {
      RECT r = w->rcWindow;
      InvalidateLocked(w->parent, &r, true, true, false);
    }
    bool wasTop = w->parent && w->parent->isDesktop;
    Unlink(w);
    Link(p, w, true);
    bool isTop = p->isDesktop;
    // Just crossing the desktop boundary matters to the backend; a move from one ordinary parent
    // to another leaves it untouched.
    if (wasTop && !isTop) CurrentBackend().DestroyTopLevel(hwnd);
    if (!wasTop && isTop) {
      CurrentBackend().CreateTopLevel(hwnd, w->rcWindow, w->style, w->exStyle);
      if (w->style & WS_VISIBLE) CurrentBackend().ShowTopLevel(hwnd, true, false);
    }
    if (IsVisibleLocked(w)) InvalidateLocked(w, nullptr, true, true, true);
  }
  WakeWaiters();
  return old;
}

namespace {
// A positive step goes one place down the z-order, any other step one place up. Null means the end
// of the list was reached. The caller holds the lock.
Window* Sibling(Window* w, int step) {
  if (!w->parent) return nullptr;
  auto& sib = w->parent->children;
  auto it = std::find(sib.begin(), sib.end(), w);
  if (it == sib.end()) return nullptr;
  if (step > 0) return (it + 1) == sib.end() ? nullptr : *(it + 1);
  return it == sib.begin() ? nullptr : *(it - 1);
}
}  // namespace

HWND GetWindow(HWND hwnd, UINT cmd) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST:
      return w->parent && !w->parent->children.empty() ? w->parent->children.front()->hwnd : nullptr;
    case GW_HWNDLAST:
      return w->parent && !w->parent->children.empty() ? w->parent->children.back()->hwnd : nullptr;
    case GW_HWNDNEXT: {
      Window* s = Sibling(w, 1);
      return s ? s->hwnd : nullptr;
    }
    case GW_HWNDPREV: {
      Window* s = Sibling(w, -1);
      return s ? s->hwnd : nullptr;
    }
    case GW_OWNER:
      return (w->style & WS_CHILD) && !IsTopLevel(w) ? nullptr : w->owner;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front()->hwnd;
    case GW_ENABLEDPOPUP:
      // The desktop's list runs from top to bottom, so this finds the uppermost visible, enabled
      // pop-up that hwnd owns directly.
      for (Window* top : WM().Desktop()->children)
        if (top->owner == hwnd && (top->style & WS_VISIBLE) && !(top->style & WS_DISABLED) &&
            (top->style & WS_POPUP))
          return top->hwnd;
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_GW_COMMAND);
      return nullptr;
  }
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

// A null handle stands for the desktop, so the result is the uppermost top-level window.
HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    Guard g(WM().Lock());
    auto& c = WM().Desktop()->children;
    return c.empty() ? nullptr : c.front()->hwnd;
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w || w->isDesktop) return nullptr;
  switch (flags) {
    case GA_PARENT:
      // For a top-level window this is the desktop, where GetParent returns null or the owner.
      return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT:
      return TopLevelOf(w)->hwnd;
    case GA_ROOTOWNER: {
      Window* r = TopLevelOf(w);
      // Follow GetParent's idea of the parent: the owner of pop-ups and owned windows.
      for (int guard = 0; guard < 1000; ++guard) {
        // The walk is capped at 1000 steps because owners can be set freely through
        // GWLP_HWNDPARENT: two windows that own each other would otherwise keep it going forever.
        Window* o = r->owner ? WM().Find(r->owner) : nullptr;
        if (!o) break;
        r = TopLevelOf(o);
      }
      return r->hwnd;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetLastActivePopup(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return nullptr;
  Window* a = WM().Find(WM().active);
  // Just the currently active window is considered, and just if hwnd owns it directly. Otherwise
  // the window itself is the answer.
  if (a && a->owner == hwnd) return a->hwnd;
  return hwnd;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Guard g(WM().Lock());
  Window* p = WM().Find(parent);
  Window* w = WM().Find(hwnd);
  return p && w && IsChildLocked(p, w);
}

namespace {

// Lists each window before its own children: A with a child A1, followed by B, gives A, A1, B. The
// caller holds the lock.
void CollectDescendants(Window* w, std::vector<HWND>& out) {
  for (Window* c : w->children) {
    out.push_back(c->hwnd);
    CollectDescendants(c, out);
  }
}

// Works on a list of handles copied earlier and runs without the lock, so the callback may create
// or destroy windows. Destroyed ones are skipped and new ones are not visited. A callback that
// returns FALSE ends the walk, and FALSE is then the result.
BOOL EnumList(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    Guard g(WM().Lock());
    for (Window* c : WM().Desktop()->children) list.push_back(c->hwnd);
  }
  return EnumList(list, proc, lParam);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!parent) return EnumWindows(proc, lParam);
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(parent);
    if (!w) return FALSE;
    CollectDescendants(w, list);
  }
  return EnumList(list, proc, lParam);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    Guard g(WM().Lock());
    for (Window* c : WM().Desktop()->children)
      if (c->tid == threadId) list.push_back(c->hwnd);
  }
  // A thread without top-level windows gives FALSE, although no callback was run.
  if (list.empty()) return FALSE;
  return EnumList(list, proc, lParam);
}

namespace {
// Ignores case, comparing one character at a time once the lengths match. b must not be null,
// which the caller checks.
bool SameText(const std::wstring& a, LPCWSTR b) {
  size_t n = std::wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}
}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  Guard g(WM().Lock());
  Window* p = parent == HWND_MESSAGE ? WM().MessageRoot() : parent ? WM().FindOrFail(parent) : WM().Desktop();
  if (!p) return nullptr;
  std::shared_ptr<WindowClass> cls;
  if (className) {
    cls = WM().FindClass(className);
    // An unknown class cannot match any window, so the search ends here.
    if (!cls) return nullptr;
  }
  bool started = childAfter == nullptr;
  for (Window* c : p->children) {
    // With children [A, B, C] and childAfter B, just C is tested, so passing each result back in
    // walks through all matches. If childAfter is not a direct child of p, the search never starts
    // and the result is null.
    if (!started) {
      if (c->hwnd == childAfter) started = true;
      continue;
    }
    if (cls && c->cls != cls) continue;
    if (windowName && !SameText(c->text, windowName)) continue;
    return c->hwnd;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }
