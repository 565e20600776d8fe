// Showing, sizing, moving, z-order, placements, minimise/maximise and
// coordinate mapping.

#include <algorithm>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {
using Guard = std::lock_guard<std::mutex>;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The frame thickness the layer draws for a style (the same numbers
// AdjustWindowRectEx and WM_NCCALCSIZE use).
int FrameWidth(DWORD style, DWORD exStyle) {
  // The first three frames exclude each other and the thickest kind is tested first: WS_CAPTION
  // contains the WS_DLGFRAME and WS_BORDER bits, so a sizable captioned window gets the sizing
  // frame alone, not the sum.
  int w = 0;
  if (style & WS_THICKFRAME)
    w = GetSystemMetrics(SM_CXSIZEFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    w = GetSystemMetrics(SM_CXFIXEDFRAME);
  else if (style & WS_BORDER)
    w = GetSystemMetrics(SM_CXBORDER);
  // The edge styles lie inside the frame and add to whatever was chosen above, so a window without
  // a border can still have a non-zero width here.
  if (exStyle & WS_EX_CLIENTEDGE) w += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) w += GetSystemMetrics(SM_CXBORDER);
  return w;
}

// Moves `w` to its new place in the parent's child list, whose front is the top of the z-order.
// The list keeps topmost windows ahead of the others. Call it with the manager's lock held.
void Relink(Window* w, HWND insertAfter) {
  Window* p = w->parent;
  if (!p) return;
  auto& sib = p->children;
  // Taken out first, so that the positions looked up below are those of a list without `w`.
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  // The topmost bit changes before a place is chosen, because both the insertion point and the
  // band test in KeepOwnedAboveLocked read it.
  if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  // Finds the end of the topmost band, which is where the highest ordinary window goes.
  auto firstNonTopmost = [&]() {
    auto it = sib.begin();
    while (it != sib.end() && ((*it)->exStyle & WS_EX_TOPMOST)) ++it;
    return it;
  };
  if (insertAfter == HWND_BOTTOM) {
    // Going to the bottom means leaving the topmost band; with the bit still set, a topmost window
    // would sit below ordinary ones.
    if (w->exStyle & WS_EX_TOPMOST && IsTopLevel(w)) w->exStyle &= ~WS_EX_TOPMOST;
    sib.push_back(w);
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    // A topmost window goes to the very front, any other just behind the topmost band. With
    // siblings [T1, T2, A], where the T windows are topmost, an ordinary window put at HWND_TOP
    // gives [T1, T2, w, A].
    sib.insert((w->exStyle & WS_EX_TOPMOST) ? sib.begin() : firstNonTopmost(), w);
  } else {
    // A real handle must name a sibling. One that is unknown or has another parent falls back to
    // the front of the ordinary windows.
    Window* after = WM().Find(insertAfter);
    auto it = after ? std::find(sib.begin(), sib.end(), after) : sib.end();
    if (it == sib.end())
      sib.insert(firstNonTopmost(), w);
    else
      sib.insert(it + 1, w);
  }
  // A window placed right behind its owner on purpose (the skin's shadow
  // and decoration windows keep themselves there) stays where it was put.
  if (p->isDesktop) KeepOwnedAboveLocked(sib, w, insertAfter != nullptr && insertAfter == w->owner);
}

}  // namespace

namespace sonvera::win32::user {

// Whether `w` is owned, directly or through its owners, by `owner`.
static bool OwnedBy(const Window* w, const Window* owner) {
  // The depth limit ends the walk even if the owner handles form a ring. An owner that no longer
  // exists ends it as well.
  int depth = 0;
  for (HWND o = w->owner; o != nullptr && depth < 64; ++depth) {
    if (o == owner->hwnd) return true;
    const Window* next = WM().Find(o);
    if (next == nullptr) return false;
    o = next->owner;
  }
  return false;
}

// An owned top-level stays above its owner, as on Windows: placed below
// its owner it goes just above it, and the windows a top-level owns come
// along in front of it when it moves up, in their own order (a ribbon or a
// marker laid over a window stays over it when the window is activated).
// The topmost band keeps its place: only windows of the moved one's band
// are moved.
void KeepOwnedAboveLocked(std::vector<Window*>& sib, Window* w, bool placedBehindOwner) {
  // `w` must already be in `sib`: the search for its owned windows starts at the element after it.
  const bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
  auto sameBand = [&](const Window* o) { return ((o->exStyle & WS_EX_TOPMOST) != 0) == topmost; };
  if (w->owner != nullptr && !placedBehindOwner) {
    Window* owner = WM().Find(w->owner);
    auto io = std::find(sib.begin(), sib.end(), owner);
    auto iw = std::find(sib.begin(), sib.end(), w);
    // A smaller index is nearer the top, so io < iw means the owner covers `w`. An owner in the
    // other band is left alone, since following it would break the topmost order.
    if (owner != nullptr && io != sib.end() && io < iw && sameBand(owner)) {
      sib.erase(iw);
      // The owner is searched for again because the erase invalidated the iterators.
      sib.insert(std::find(sib.begin(), sib.end(), owner), w);
    }
  }
  // `w` may just have moved, so its position is taken anew. Owned windows already in front of it
  // are not collected and stay where they are.
  auto iw = std::find(sib.begin(), sib.end(), w);
  std::vector<Window*> owned;
  for (auto it = iw + 1; it != sib.end(); ++it)
    if (sameBand(*it) && OwnedBy(*it, w)) owned.push_back(*it);
  if (owned.empty()) return;
  // Removed one by one, then put back as a block in front of `w`. With a and b owned by w, [w, x,
  // a, b] becomes [a, b, w, x]: both rise above w and keep their order.
  for (Window* o : owned) sib.erase(std::find(sib.begin(), sib.end(), o));
  sib.insert(std::find(sib.begin(), sib.end(), w), owned.begin(), owned.end());
}

// Shrinks a window rectangle to its client rectangle in place, in the same coordinates. It takes
// off the frame on all sides, then the title at the top, then the scroll bars at the right and
// bottom.
void NcCalcRect(DWORD style, DWORD exStyle, bool iconic, RECT& r) {
  // A minimised window has an empty client area, placed at its top left corner.
  if (iconic) {
    r.right = r.left;
    r.bottom = r.top;
    return;
  }
  int f = FrameWidth(style, exStyle);
  r.left += f;
  r.top += f;
  r.right -= f;
  r.bottom -= f;
  // WS_CAPTION is two bits, so the whole mask is compared. A window with just WS_BORDER shares one
  // of them and must not lose height to a title.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its own frame would give an inverted rectangle; it becomes an empty one,
  // so client widths and heights are not negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

// Fills in the limits a window has before it is asked WM_GETMINMAXINFO. A top-level window is
// measured against the work area, a child against its parent's client area.
void DefaultMinMaxInfo(HWND hwnd, MINMAXINFO* mmi) {
  DWORD style = 0, exStyle = 0;
  bool child = false;
  RECT parentClient{};
  {
    // The lock is held just long enough to copy what is needed. An unknown window leaves the
    // styles at zero and is treated as a frameless top-level one.
    Guard g(WM().Lock());
    if (Window* w = WM().Find(hwnd)) {
      style = w->style;
      exStyle = w->exStyle;
      child = !IsTopLevel(w);
      if (child && w->parent) parentClient = w->parent->rcClient;
    }
  }
  RECT work = CurrentBackend().WorkArea();
  int cx = child ? Width(parentClient) : Width(work);
  int cy = child ? Height(parentClient) : Height(work);
  int border = FrameWidth(style, exStyle);
  mmi->ptReserved = POINT{0, 0};
  // A maximised window puts its frame just outside the work area.
  mmi->ptMaxSize = POINT{cx + 2 * border, cy + 2 * border};
  // Relative to the work area's origin, which MinMaximize adds later. With a border of 4 and a
  // work area of 1920 by 1040, the size is 1928 by 1048 at (-4, -4), which puts the client's left
  // edge at 0.
  mmi->ptMaxPosition = POINT{-border, -border};
  mmi->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

// Recomputes the client rectangle from the styles alone. No WM_NCCALCSIZE is sent, so a frame the
// window procedure defines itself is not taken into account. The caller holds the lock.
void SetClientFromWindowLocked(Window* w) {
  RECT r = w->rcWindow;
  NcCalcRect(w->style, w->exStyle, (w->style & WS_MINIMIZE) != 0, r);
  w->rcClient = r;
}

// Works in stages: reduce the request to what really changes (locked), let the window procedure
// adjust it (unlocked), commit it (locked), then activate, erase and notify (unlocked). FALSE
// means nothing was committed; once the commit is done the result is TRUE, even if the window is
// destroyed by a later message.
BOOL SetWindowPosImpl(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS wp{};
  RECT oldWindow, oldClient;
  bool child;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->isDesktop || w->isMessageRoot) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    child = !IsTopLevel(w);
    // Activation belongs to top-level windows, so a child that is shown does not reach
    // ActivateWindowImpl below.
    if (child) flags |= SWP_NOACTIVATE;
    oldWindow = w->rcWindow;
    oldClient = w->rcClient;
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    // A request that asks for the present size or place is turned into the matching "no" flag.
    // Later steps test just the flags, so this saves needless messages and painting.
    if (!(flags & SWP_NOSIZE) && cx == Width(oldWindow) && cy == Height(oldWindow)) flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && x == oldWindow.left && y == oldWindow.top) flags |= SWP_NOMOVE;
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) flags &= ~SWP_HIDEWINDOW;
    // Placing a window behind itself, or on top when it is already the front sibling, changes
    // nothing and is dropped in the same way.
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == hwnd) {
        flags |= SWP_NOZORDER;
      } else if (insertAfter == HWND_TOP && w->parent && !w->parent->children.empty() &&
                 w->parent->children.front() == w) {
        flags |= SWP_NOZORDER;
      }
    }
    // Callers may pass zeros together with SWP_NOSIZE or SWP_NOMOVE, so the real numbers are
    // filled in before the window procedure sees them.
    if (flags & SWP_NOSIZE) {
      cx = Width(oldWindow);
      cy = Height(oldWindow);
    }
    if (flags & SWP_NOMOVE) {
      x = oldWindow.left;
      y = oldWindow.top;
    }
    wp = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
  }

  // The lock is not recursive and a window procedure may call back into these functions, so
  // messages go out with it released. Since the procedure can also destroy the window, the handle
  // is checked after each call up to the commit.
  if (!(flags & SWP_NOSENDCHANGING)) {
    CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!IsWindow(hwnd)) return FALSE;
    // The procedure may have changed the position; it decides from here on.
    flags = wp.flags;
    if (!(flags & SWP_NOSIZE) && wp.cx == Width(oldWindow) && wp.cy == Height(oldWindow)) flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && wp.x == oldWindow.left && wp.y == oldWindow.top) flags |= SWP_NOMOVE;
  }
  // The flags win over the numbers: a procedure that edits cx but leaves SWP_NOSIZE set does not
  // resize the window.
  if (flags & SWP_NOSIZE) {
    wp.cx = Width(oldWindow);
    wp.cy = Height(oldWindow);
  }
  if (flags & SWP_NOMOVE) {
    wp.x = oldWindow.left;
    wp.y = oldWindow.top;
  }
  RECT newWindow{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
  RECT newClient;
  // The procedure is asked for the client area when the size or the frame changes. A plain move
  // keeps the frame, so the client rectangle is shifted by the same distance.
  if (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS ncp{};
    // On the way in the three rectangles are the proposed window, the old window and the old
    // client area. On return the first one holds the new client area.
    ncp.rgrc[0] = newWindow;
    ncp.rgrc[1] = oldWindow;
    ncp.rgrc[2] = oldClient;
    ncp.lppos = &wp;
    CallProc(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&ncp));
    if (!IsWindow(hwnd)) return FALSE;
    newClient = ncp.rgrc[0];
  } else {
    int dx = newWindow.left - oldWindow.left, dy = newWindow.top - oldWindow.top;
    newClient = RECT{oldClient.left + dx, oldClient.top + dy, oldClient.right + dx, oldClient.bottom + dy};
  }

  bool showing = (flags & SWP_SHOWWINDOW) != 0;
  bool hiding = (flags & SWP_HIDEWINDOW) != 0;
  bool wasActiveInside = false;
  HWND uncoveredParent = nullptr;
  // Reset before the commit so that PaintForWaiter, read after it, tells about the invalidations
  // made below.
  ResetPaintForWaiter();
  {
    Guard g(WM().Lock());
    // Looked up again: the messages ran without the lock, so the pointer from the first block may
    // no longer be valid.
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    // Taken before the style and the rectangles change; compared with visibleAfter it tells a
    // window that appeared from one that was there already.
    bool visibleBefore = IsVisibleLocked(w);
    RECT oldOnParent = w->rcWindow;
    w->rcWindow = newWindow;
    w->rcClient = newClient;
    // Remembers where to restore to. MinMaximize sets the minimised or maximised bit before it
    // comes here, which keeps those rectangles from overwriting the normal one.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = newWindow;
    // Uses the value from `wp`, so a procedure that changed hwndInsertAfter in
    // WM_WINDOWPOSCHANGING decides the z-order.
    if (!(flags & SWP_NOZORDER)) Relink(w, wp.hwndInsertAfter);
    if (showing) w->style |= WS_VISIBLE;
    if (hiding) w->style &= ~WS_VISIBLE;
    // The client area can keep its size or origin although the window changed, so this is compared
    // separately. Both flags are passed on in WM_WINDOWPOSCHANGED.
    if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient)) flags |= SWP_NOCLIENTSIZE;
    if (newClient.left == oldClient.left && newClient.top == oldClient.top) flags |= SWP_NOCLIENTMOVE;
    bool visibleAfter = IsVisibleLocked(w);
    // What became visible needs painting; what the window uncovered goes to its parent.
    // A child that moved keeps no pixels of its old place (no bits are
    // copied): it is painted anew where it is now, with its children.
    const bool childMoved = child && !(flags & SWP_NOMOVE);
    if (visibleAfter && (!visibleBefore || (flags & SWP_FRAMECHANGED) || childMoved)) {
      InvalidateLocked(w, nullptr, true, true, true);
    } else if (visibleAfter && !(flags & SWP_NOCLIENTSIZE)) {
      UINT cs = w->cls->style;
      bool whole = ((cs & CS_HREDRAW) && Width(newClient) != Width(oldClient)) ||
                   ((cs & CS_VREDRAW) && Height(newClient) != Height(oldClient));
      // A class with CS_HREDRAW or CS_VREDRAW lays its content out by size and is repainted whole.
      // Others keep what they show and get just the newly gained strips.
      if (whole) {
        InvalidateLocked(w, nullptr, true, true, true);
      } else {
        // Client coordinates. Growing from 100 by 50 to 120 by 60 gives a right strip (100, 0,
        // 120, 60) and a bottom strip (0, 50, 120, 60), which overlap in the corner. When
        // shrinking, the strip's edges cross and it describes no area.
        RECT right{Width(oldClient), 0, Width(newClient), Height(newClient)};
        RECT bottom{0, Height(oldClient), Width(newClient), Height(newClient)};
        InvalidateLocked(w, &right, true, true, false);
        InvalidateLocked(w, &bottom, true, true, false);
      }
      // The frame runs around the new size, so it has to be drawn again even where the client area
      // is kept.
      w->ncPaint = true;
    }
    if (visibleBefore && child && w->parent && (hiding || !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE))) {
      // A child's rcWindow is in its parent's client coordinates, so its old place can be used on
      // the parent without conversion.
      RECT r = oldOnParent;
      InvalidateLocked(w->parent, &r, true, true, false);
      if (hiding) uncoveredParent = w->parent->hwnd;
    }
    if (hiding) {
      // A hidden window has no update region. Whether the active window is inside is noted now,
      // while locked, and acted on at the very end.
      w->update.Clear();
      w->erase = false;
      Window* a = WM().Find(WM().active);
      wasActiveInside = a && (a == w || IsChildLocked(w, a));
    }
    // Only children of the desktop have a counterpart in the backend. These calls run with the
    // lock held, so a backend must not call back on this thread into a function that takes it.
    if (w->parent && w->parent->isDesktop) {
      Backend& b = CurrentBackend();
      const Backend::State state = (w->style & WS_MINIMIZE)   ? Backend::State::Minimized
                                   : (w->style & WS_MAXIMIZE) ? Backend::State::Maximized
                                                              : Backend::State::Normal;
      // The state first: a window being minimised is iconified where it
      // stands instead of being moved off the screen.
      b.SetTopLevelState(hwnd, state);
      if ((!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) && state != Backend::State::Minimized)
        b.MoveTopLevel(hwnd, newWindow);
      if (showing) b.ShowTopLevel(hwnd, true, !(flags & SWP_NOACTIVATE));
      if (hiding) b.ShowTopLevel(hwnd, false, false);
    }
  }
  // A child moved or sized in its place among its siblings, shown or hidden
  // as before, changes nothing another thread waits for unless it gave that
  // thread paint (a layout pass moves dozens of children at a time).
  const bool onlyOwnPaint = child && !showing && !hiding && (flags & SWP_NOZORDER) && !PaintForWaiter();
  if (!onlyOwnPaint) WakeWaiters();

  // Done after the commit with the lock released. The window is already visible in the tree and in
  // the backend when activation starts.
  if (showing && !(flags & SWP_NOACTIVATE)) ActivateWindowImpl(hwnd, WA_ACTIVE);
  if (!(flags & SWP_NOREDRAW) && !(flags & SWP_DEFERERASE)) {
    EraseNow(hwnd, true);
    // What a hidden child uncovered is erased now as well, in its parent and
    // the siblings there: a control that paints at once after this (the
    // first field of a page shown in the hidden one's place, given the
    // focus) is not covered later by an erase left for the parent's paint.
    if (uncoveredParent != nullptr) EraseNow(uncoveredParent, true);
  }
  // Activating or erasing can run window procedures that destroy the window. The move itself did
  // take place, hence TRUE.
  if (!IsWindow(hwnd)) return TRUE;

  // WM_WINDOWPOSCHANGED is left out when all five aspects stayed as they were and the window was
  // neither shown, hidden nor given a new frame.
  const UINT nothing = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE;
  if ((flags & nothing) != nothing || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) {
    wp.x = newWindow.left;
    wp.y = newWindow.top;
    wp.cx = Width(newWindow);
    wp.cy = Height(newWindow);
    wp.flags = flags;
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  }
  // Activation leaves a hidden window afterwards (callers that hide with
  // SWP_NOACTIVATE move it themselves, in their own order).
  if (hiding && wasActiveInside && !(flags & SWP_NOACTIVATE)) ActivateOtherWindow(hwnd);
  return TRUE;
}

}  // namespace sonvera::win32::user

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return SetWindowPosImpl(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPosImpl(hwnd, nullptr, x, y, width, height,
                          SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// The zeros are not used as a position: with SWP_NOMOVE and SWP_NOSIZE the present rectangle is
// put in their place.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The handle is a running number, not a pointer, and is looked up in `defers` on every use. The
// count is checked for being negative but does not limit the batch, which grows as needed.
HDWP BeginDeferWindowPos(int numWindows) {
  if (numWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(WM().Lock());
  HDWP h = reinterpret_cast<HDWP>(WM().nextDefer++);
  WM().defers[h] = std::make_shared<DeferInfo>();
  return h;
}

// Records a position without moving anything; EndDeferWindowPos does the work. A null result means
// there is no batch to continue with, so callers must carry on with the returned handle.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Guard g(WM().Lock());
  auto it = WM().defers.find(info);
  if (it == WM().defers.end()) {
    SetLastError(ERROR_INVALID_DWP_HANDLE);
    return nullptr;
  }
  if (!WM().FindOrFail(hwnd)) {
    // The whole batch is given up, as Windows does.
    WM().defers.erase(it);
    return nullptr;
  }
  auto& entries = it->second->entries;
  for (auto& e : entries)
    if (e.hwnd == hwnd) {
      // A second entry for a window merges into its first.
      if (!(flags & SWP_NOMOVE)) {
        // Only the parts the second call really sets replace the first ones. A move to (10, 20)
        // with SWP_NOSIZE, followed by a size of 300 by 200 with SWP_NOMOVE, leaves one entry that
        // does both.
        e.x = x;
        e.y = y;
        e.flags &= ~SWP_NOMOVE;
      }
      if (!(flags & SWP_NOSIZE)) {
        e.cx = cx;
        e.cy = cy;
        e.flags &= ~SWP_NOSIZE;
      }
      if (!(flags & SWP_NOZORDER)) {
        e.insertAfter = insertAfter;
        e.flags &= ~SWP_NOZORDER;
      }
      // Show, hide and frame requests add up. The remaining flags stay as the first entry had
      // them.
      e.flags |= flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED);
      return info;
    }
  entries.push_back(DeferInfo::Entry{hwnd, insertAfter, x, y, cx, cy, flags});
  return info;
}

BOOL EndDeferWindowPos(HDWP info) {
  std::shared_ptr<DeferInfo> d;
  {
    Guard g(WM().Lock());
    auto it = WM().defers.find(info);
    if (it == WM().defers.end()) {
      SetLastError(ERROR_INVALID_DWP_HANDLE);
      return FALSE;
    }
    // The batch is taken out of the table under the lock and applied without it, since
    // SetWindowPosImpl locks for itself. The handle is spent from here on, whatever the outcome.
    d = it->second;
    WM().defers.erase(it);
  }
  BOOL ok = TRUE;
  // Applied in the order the windows were added. One that fails, for example because it was
  // destroyed meanwhile, makes the result FALSE but does not stop the others.
  for (auto& e : d->entries)
    if (!SetWindowPosImpl(e.hwnd, e.insertAfter, e.x, e.y, e.cx, e.cy, e.flags)) ok = FALSE;
  return ok;
}

// ---------------------------------------------------------------------------
// Showing, minimise, maximise

namespace {

// Moves the window into its minimised, maximised or restored state and
// returns the flags SetWindowPos needs; the rectangle goes to `rect`.
UINT MinMaximize(HWND hwnd, int cmd, RECT& rect) {
  bool iconic, zoomed;
  RECT normal;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    // Returning both "no" flags means that `rect` was not filled in and must not be used;
    // SetWindowPosImpl then keeps the present rectangle.
    if (!w) return SWP_NOSIZE | SWP_NOMOVE;
    iconic = w->style & WS_MINIMIZE;
    zoomed = w->style & WS_MAXIMIZE;
    normal = w->normalRect;
  }
  // A minimised window may refuse to be opened. It then keeps its minimised state and place.
  if (iconic && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWNOACTIVATE)) {
    if (!CallProc(hwnd, WM_QUERYOPEN, 0, 0)) return SWP_NOSIZE | SWP_NOMOVE;
  }
  switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (iconic) return SWP_NOSIZE | SWP_NOMOVE;
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return SWP_NOSIZE | SWP_NOMOVE;
      // Minimising clears WS_MAXIMIZE, so this is the one record that a later restore has to go
      // back to the maximised state.
      w->restoreToMaximized = zoomed;
      w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
      POINT p = w->minPos;
      // (-1, -1) stands for no minimised position having been set. A top-level window is then
      // parked far outside the screen, a child at the bottom left of its parent: with a client
      // height of 600 and a minimised height of 30, at (0, 570).
      if (p.x == -1 && p.y == -1) {
        if (IsTopLevel(w)) {
          p = POINT{-32000, -32000};
        } else {
          int h = w->parent ? Height(w->parent->rcClient) : 0;
          p = POINT{0, h - GetSystemMetrics(SM_CYMINIMIZED)};
        }
      }
      rect = RECT{p.x, p.y, p.x + GetSystemMetrics(SM_CXMINIMIZED), p.y + GetSystemMetrics(SM_CYMINIMIZED)};
      // The style has changed already, so SWP_FRAMECHANGED makes SetWindowPosImpl work out the
      // client area again even if the size happens to be equal.
      return SWP_FRAMECHANGED | SWP_NOCOPYBITS;
    }
    case SW_SHOWMAXIMIZED: {
      if (zoomed) return SWP_NOSIZE | SWP_NOMOVE;
      MINMAXINFO mmi;
      // The defaults go in first, so a procedure that ignores WM_GETMINMAXINFO still gives usable
      // values. The message is sent before the lock is taken.
      DefaultMinMaxInfo(hwnd, &mmi);
      CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return SWP_NOSIZE | SWP_NOMOVE;
      w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
      // A child is maximised relative to its parent's client origin, a top-level window relative
      // to the work area.
      POINT origin{0, 0};
      if (IsTopLevel(w)) {
        RECT work = CurrentBackend().WorkArea();
        origin = POINT{work.left, work.top};
      }
      // With the work area starting at (0, 30), a position of (-4, -4) and a size of 1928 by 1058,
      // this gives (-4, 26, 1924, 1084).
      rect = RECT{origin.x + mmi.ptMaxPosition.x, origin.y + mmi.ptMaxPosition.y,
                  origin.x + mmi.ptMaxPosition.x + mmi.ptMaxSize.x, origin.y + mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      return SWP_FRAMECHANGED;
    }
    default: {  // restore
      if (iconic) {
        bool toMax;
        {
          Guard g(WM().Lock());
          Window* w = WM().Find(hwnd);
          if (!w) return SWP_NOSIZE | SWP_NOMOVE;
          toMax = w->restoreToMaximized;
          // Cleared before the recursive call below, which therefore no longer sees a minimised
          // window and does not send WM_QUERYOPEN twice. The inner block ends first because that
          // call takes the lock itself.
          w->style &= ~WS_MINIMIZE;
        }
        if (toMax) return MinMaximize(hwnd, SW_SHOWMAXIMIZED, rect);
        rect = normal;
        return SWP_FRAMECHANGED;
      }
      if (zoomed) {
        Guard g(WM().Lock());
        Window* w = WM().Find(hwnd);
        if (!w) return SWP_NOSIZE | SWP_NOMOVE;
        w->style &= ~WS_MAXIMIZE;
        // The style is normal again by now, so SetWindowPosImpl stores this same rectangle back as
        // the normal one.
        rect = normal;
        return SWP_FRAMECHANGED;
      }
      return SWP_NOSIZE | SWP_NOMOVE;
    }
  }
}

}  // namespace

// Translates a show command into SetWindowPosImpl flags. Returns whether the window was visible
// before, not whether the call succeeded; FALSE is also the answer for an invalid window or
// command.
BOOL ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible, child;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    child = !IsTopLevel(w);
  }
  if (cmd < 0 || cmd > SW_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UINT flags = 0;
  RECT rect{};
  bool show = cmd != SW_HIDE;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      // MinMaximize changes the style and may send messages at this point, before WM_SHOWWINDOW
      // goes out. The flags it returns say whether `rect` counts.
      flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | MinMaximize(hwnd, cmd, rect);
      break;
    case SW_SHOWMINIMIZED:
      flags = SWP_SHOWWINDOW | MinMaximize(hwnd, cmd, rect);
      break;
    case SW_SHOWMAXIMIZED:
      flags = SWP_SHOWWINDOW | MinMaximize(hwnd, cmd, rect);
      break;
    case SW_SHOWNA:
      flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    case SW_SHOW:
      flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      break;
    case SW_SHOWNOACTIVATE:
      flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | MinMaximize(hwnd, SW_RESTORE, rect);
      break;
    default:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
      flags = SWP_SHOWWINDOW | MinMaximize(hwnd, SW_RESTORE, rect);
      break;
  }
  if (!IsWindow(hwnd)) return wasVisible;
  // Sent just for a real change of the window's own visible bit; minimising a window that is
  // already shown does not trigger it.
  if (show != wasVisible) {
    CallProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!IsWindow(hwnd)) return wasVisible;
  }
  // Showing a child neither activates it nor changes its place among its siblings.
  if (child) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  SetWindowPosImpl(hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);

  // The first showing tells the window its size and position, whatever
  // changed or not.
  bool needSize = false;
  WPARAM sizeType = SIZE_RESTORED;
  RECT client{}, clientOnParent{};
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w) return wasVisible;
    if (w->needSizeMove && show) {
      // Cleared under the lock before the messages are sent, so a procedure that calls ShowWindow
      // again from WM_SIZE does not start a second round.
      w->needSizeMove = false;
      needSize = true;
      sizeType = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
      client = w->rcClient;
      clientOnParent = w->rcClient;
    }
  }
  if (needSize) {
    CallProc(hwnd, WM_SIZE, sizeType, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(clientOnParent.left, clientOnParent.top));
  }
  // These commands went to SetWindowPosImpl with SWP_NOACTIVATE, so it left the activation alone.
  // It is handed to another window here if the active one is this window or lies inside it.
  if (cmd == SW_HIDE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE) {
    bool activeInside;
    {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      Window* a = WM().Find(WM().active);
      activeInside = w && a && (a == w || IsChildLocked(w, a));
    }
    if (activeInside) ActivateOtherWindow(hwnd);
  }
  return wasVisible;
}

BOOL ShowWindowAsync(HWND hwnd, int cmd) {
  HWND target = hwnd;
  DWORD tid;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    tid = w->tid;
  }
  // Window procedures run in their window's thread, so a call from that thread acts at once. For
  // another thread the command travels in wParam, and the result then tells whether it was sent,
  // not whether the window was visible.
  if (tid == WM().CurrentQueue()->tid) return ShowWindow(target, cmd);
  // Runs in the window's own thread, the next time it looks at its queue.
  return SendNotifyMessageW(target, kInternalShowWindow, static_cast<WPARAM>(cmd), 0);
}

BOOL ShowOwnedPopups(HWND owner, BOOL show) {
  std::vector<HWND> list;
  {
    Guard g(WM().Lock());
    if (!WM().FindOrFail(owner)) return FALSE;
    // Handles are collected first because ShowWindow takes the lock and can reorder or destroy
    // windows while the list is walked. Popups owned through another popup are not included.
    for (Window* t : WM().Desktop()->children)
      if (t->owner == owner && (t->style & WS_POPUP)) list.push_back(t->hwnd);
  }
  for (HWND h : list) {
    if (show)
      ShowWindow(h, SW_SHOWNA);
    else
      ShowWindow(h, SW_HIDE);
  }
  return TRUE;
}

BOOL OpenIcon(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

BOOL CloseWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Despite its name this minimises the window; it does not destroy it.
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  return w && IsVisibleLocked(w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Guard g(WM().Lock());
  Window* w = WM().Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. WM_ENABLE is sent on a real change only, in both
// cases after the style bit has been switched.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) w->style &= ~WS_DISABLED;
  }
  if (enable && wasDisabled) {
    CallProc(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so it can end a drag or a menu in its ordinary
    // state. It may destroy the window, hence the new lookup below.
    CallProc(hwnd, WM_CANCELMODE, 0, 0);
    bool focusInside;
    bool captureInside;
    {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return FALSE;
      w->style |= WS_DISABLED;
      Window* f = WM().Find(WM().focus);
      focusInside = f && (f == w || IsChildLocked(w, f));
      // A child that holds the mouse (a pressed button) is disabled with
      // the window and lets it go: otherwise every click would still go to
      // it, and none to the modal box that disabled the window.
      Window* c = WM().Find(WM().capture);
      captureInside = c && IsChildLocked(w, c);
    }
    // Capture and focus are noted under the lock and given up after it is released, before the
    // window hears that it is disabled.
    if (captureInside) ReleaseCapture();
    if (focusInside) SetFocusImpl(nullptr);
    CallProc(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Rectangles, placements, coordinates

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  // Stored rectangles are relative to the parent, so all but the desktop's own are converted to
  // screen coordinates.
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  *rect = w->isDesktop ? w->rcWindow : WindowRectOnScreen(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  *rect = RECT{0, 0, Width(w->rcClient), Height(w->rcClient)};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  if (!wp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  // Reported just while the window is minimised, the state in which the remembered flag decides
  // what a restore does.
  wp->flags = w->restoreToMaximized && (w->style & WS_MINIMIZE) ? WPF_RESTORETOMAXIMIZED : 0;
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->ptMinPosition = w->minPos;
  wp->ptMaxPosition = w->maxPos;
  // For a minimised or maximised window the present rectangle is not the one to return to, so the
  // remembered normal one is given.
  RECT n = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rcWindow;
  // Top-level placements are in work-area coordinates (tool windows excepted).
  if (IsTopLevel(w) && !(w->exStyle & WS_EX_TOOLWINDOW)) {
    // With a work area starting at x = 60, a window at screen x = 100 is reported at 40.
    // SetWindowPlacement adds the same offset back, so a saved placement returns to the same spot.
    RECT work = CurrentBackend().WorkArea();
    n.left -= work.left;
    n.right -= work.left;
    n.top -= work.top;
    n.bottom -= work.top;
  }
  wp->rcNormalPosition = n;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  // Unlike GetWindowPlacement, which fills in the length itself, this requires the caller to have
  // set it.
  if (!wp || wp->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool normal;
  RECT n = wp->rcNormalPosition;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    if (IsTopLevel(w) && !(w->exStyle & WS_EX_TOOLWINDOW)) {
      RECT work = CurrentBackend().WorkArea();
      n.left += work.left;
      n.right += work.left;
      n.top += work.top;
      n.bottom += work.top;
    }
    if (wp->flags & WPF_SETMINPOSITION) w->minPos = wp->ptMinPosition;
    w->maxPos = wp->ptMaxPosition;
    w->restoreToMaximized = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
    normal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
    // Stored before ShowWindow runs, since a restore reads it from here. A window that is
    // minimised or maximised now is not moved by this call directly and takes up the rectangle
    // when it is restored.
    w->normalRect = n;
  }
  if (normal)
    SetWindowPosImpl(hwnd, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

// The reverse of NcCalcRect: grows a wanted client rectangle to the window rectangle around it.
// Scroll bars are not counted, so a caller using them has to add their size.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A window that is neither a popup nor a child is an overlapped one and gets a title even if the
  // style does not ask for it.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  // With a frame of 4 and a title of 20, the client rectangle (0, 0, 200, 100) becomes (-4, -24,
  // 204, 104).
  int f = FrameWidth(style, exStyle);
  rect->left -= f;
  rect->top -= f;
  rect->right += f;
  rect->bottom += f;
  if ((style & WS_CAPTION) == WS_CAPTION)
    rect->top -= (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  Guard g(WM().Lock());
  // A null handle on either side stands for the screen, whose origin is (0, 0).
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = WM().FindOrFail(from);
    if (!w) return 0;
    a = ClientOriginOnScreen(w);
  }
  if (to) {
    Window* w = WM().FindOrFail(to);
    if (!w) return 0;
    b = ClientOriginOnScreen(w);
  }
  // With `from` at (100, 50) and `to` at (30, 20) on the screen, each point moves by (70, 30).
  // Null `points` are allowed and give just the offset.
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // An offset of zero is a valid result and looks like a failure. Clearing the last error lets the
  // caller tell the two apart.
  SetLastError(ERROR_SUCCESS);
  // The horizontal offset is in the low word, the vertical one in the high word, each cut to 16
  // signed bits. The points themselves are moved by the full values.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

// As on Windows, the calling thread's own windows are asked WM_NCHITTEST: one
// that answers HTTRANSPARENT (a group box, a plain static) gives the point
// to what lies below it, a sibling underneath before the parent. Windows of
// other threads are not asked and take the point as they are.
HWND WindowFromPoint(POINT point) {
  const DWORD self = WM().CurrentQueue()->tid;
  HWND first = nullptr;
  std::vector<HWND> below;
  {
    Guard g(WM().Lock());
    Window* w = WindowFromPointLocked(point, true);
    if (!w) return nullptr;
    if (w->tid != self) return w->hwnd;
    first = w->hwnd;
    // The candidates are copied as handles while locked, because the hit-test messages below have
    // to be sent without the lock.
    below = HitOrderBelowLocked(first, point);
  }
  const LPARAM lp = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(point.x)), static_cast<WORD>(static_cast<SHORT>(point.y)));
  if (SendMessageW(first, WM_NCHITTEST, 0, lp) != HTTRANSPARENT) return first;
  for (HWND h : below) {
    DWORD tid = 0;
    {
      Guard g(WM().Lock());
      Window* w = WM().Find(h);
      // A window destroyed by an earlier answer is passed over.
      if (!w) continue;
      tid = w->tid;
    }
    if (tid != self) return h;
    if (SendMessageW(h, WM_NCHITTEST, 0, lp) != HTTRANSPARENT) return h;
  }
  return nullptr;
}

// Looks at direct children only, from the top of the z-order down, and sends no messages. A point
// outside the client area gives null; one inside that hits no child gives the parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  Guard g(WM().Lock());
  Window* p = WM().FindOrFail(parent);
  if (!p) return nullptr;
  RECT client{0, 0, Width(p->rcClient), Height(p->rcClient)};
  if (!(point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom))
    return nullptr;
  for (Window* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    // `point` is in the parent's client coordinates, as is a child's rcWindow, so they compare
    // directly. The right and bottom edges do not belong to the child.
    const RECT& r = c->rcWindow;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return c->hwnd;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }
HWND RealChildWindowFromPoint(HWND parent, POINT point) {
  return ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// ---------------------------------------------------------------------------
// Rectangle helpers

BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) {
  if (!r) return FALSE;
  *r = RECT{0, 0, 0, 0};
  return TRUE;
}
BOOL CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer counts as empty, and so does a rectangle whose edges have crossed.
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// The left and top edges are inside, the right and bottom ones outside, so a point on the border
// of two adjoining rectangles belongs to just one.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Each side moves by the full amount, so the width changes by twice dx. Negative values shrink,
// and the edges may cross if they are large enough.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // The output is set to zeros as well as returning FALSE, so a caller that ignores the result
  // does not work with old numbers.
  if (IsRectEmpty(a) || IsRectEmpty(b)) {
    SetRectEmpty(d);
    return FALSE;
  }
  return RectIntersect(*d, *a, *b) ? TRUE : FALSE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle adds nothing to the union, not even its position: (0, 0, 0, 0) joined with
  // (50, 50, 60, 60) gives the latter, not a rectangle reaching back to the origin.
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) {
      SetRectEmpty(d);
      return FALSE;
    }
    *d = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *d = *a;
    return TRUE;
  }
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = *a;
  RECT i;
  // Taking (60, -10, 200, 80) from (0, 0, 100, 50) cuts out (60, 0, 100, 50). That spans the full
  // height and touches the right edge, so what is left is (0, 0, 60, 50). A cut at a corner or in
  // the middle leaves the rectangle as it was.
  if (IntersectRect(&i, a, b)) {
    // Only a cut that leaves a rectangle changes the result.
    if (i.top == d->top && i.bottom == d->bottom) {
      if (i.left == d->left)
        d->left = i.right;
      else if (i.right == d->right)
        d->right = i.left;
    } else if (i.left == d->left && i.right == d->right) {
      if (i.top == d->top)
        d->top = i.bottom;
      else if (i.bottom == d->bottom)
        d->bottom = i.top;
    }
  }
  // When the second rectangle covers the first, the left edge has been moved onto the right one.
  // The result is then set to zeros and reported as FALSE.
  if (IsRectEmpty(d)) {
    SetRectEmpty(d);
    return FALSE;
  }
  return TRUE;
}
