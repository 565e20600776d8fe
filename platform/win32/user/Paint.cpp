// Update regions, the paint cycle and window DCs.

#include <algorithm>
#include <map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/DcProvider.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Until the drawing layer installs its provider, DCs only remember their
// window: there is no surface to draw on, so fills have nothing to change.
class PlaceholderDcProvider : public DcProvider {
 public:
  HDC Acquire(const DcRequest& r) override {
    std::lock_guard<std::mutex> g(lock_);
    HDC dc = reinterpret_cast<HDC>(next_++);
    dcs_[dc] = r.hwnd;
    return dc;
  }
  void Release(HDC dc) override {
    std::lock_guard<std::mutex> g(lock_);
    dcs_.erase(dc);
  }
  HWND WindowOf(HDC dc) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = dcs_.find(dc);
    return it == dcs_.end() ? nullptr : it->second;
  }
  int FillRect(HDC dc, const RECT* rect, HBRUSH brush) override {
    if (!rect || !brush) return 0;
    std::lock_guard<std::mutex> g(lock_);
    return dcs_.count(dc) ? 1 : 0;
  }
  HBRUSH SysColorBrush(int index) override {
    if (index < 0 || index > COLOR_MENUBAR) return nullptr;
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x00100000 + index));
  }

 private:
  std::mutex lock_;
  std::map<HDC, HWND> dcs_;
  uintptr_t next_ = 0x00010000;
};

DcProvider* g_provider = nullptr;

POINT ClientOriginInTop(Window* w) {
  Window* top = TopLevelOf(w);
  POINT c = ClientOriginOnScreen(w);
  RECT tr = WindowRectOnScreen(top);
  return POINT{c.x - tr.left, c.y - tr.top};
}

// The part of w's client area (client: true) or whole window that is not
// covered, in its top-level's window coordinates.
Region VisibleRegionLocked(Window* w, bool client) {
  Region vis;
  Window* top = TopLevelOf(w);
  RECT tr = WindowRectOnScreen(top);
  auto toTop = [&](RECT r, Window* parentOf) {
    POINT o = parentOf ? ClientOriginOnScreen(parentOf) : POINT{0, 0};
    r.left += o.x - tr.left;
    r.right += o.x - tr.left;
    r.top += o.y - tr.top;
    r.bottom += o.y - tr.top;
    return r;
  };
  RECT base = toTop(client ? w->rcClient : w->rcWindow, w->parent);
  if (w == top) base = toTop(client ? w->rcClient : w->rcWindow, nullptr);
  vis.Add(base);
  // Ancestors' client areas clip; siblings above clip with WS_CLIPSIBLINGS.
  for (Window* x = w; x != top && x->parent; x = x->parent) {
    Window* p = x->parent;
    RECT pc = p == top ? toTop(p->rcClient, nullptr) : toTop(p->rcClient, p->parent);
    vis.Intersect(pc);
    if (x->style & WS_CLIPSIBLINGS) {
      for (Window* s : p->children) {
        if (s == x) break;
        if (s->style & WS_VISIBLE) vis.Subtract(toTop(s->rcWindow, p));
      }
    }
  }
  if (client && (w->style & WS_CLIPCHILDREN))
    for (Window* c : w->children)
      if (c->style & WS_VISIBLE) vis.Subtract(toTop(c->rcWindow, w));
  // Window regions of the window and its ancestors cut it further.
  for (Window* x = w; x; x = x == top ? nullptr : x->parent) {
    if (!x->hasWindowRgn) continue;
    RECT xr = x == top ? toTop(x->rcWindow, nullptr) : toTop(x->rcWindow, x->parent);
    Region shape = x->windowRgn;
    shape.Offset(xr.left, xr.top);
    Region cut;
    for (const RECT& a : vis.Rects())
      for (const RECT& b : shape.Rects()) {
        RECT i;
        if (RectIntersect(i, a, b)) cut.Add(i);
      }
    vis = cut;
  }
  return vis;
}

HDC AcquireDc(HWND hwnd, bool client, const Region* restrictTo) {
  DcRequest req{};
  std::vector<RECT> rects;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return nullptr;
    Window* top = TopLevelOf(w);
    Region vis = IsVisibleLocked(w) ? VisibleRegionLocked(w, client) : Region();
    if (restrictTo) {
      Region r = *restrictTo;
      POINT o = ClientOriginInTop(w);
      r.Offset(o.x, o.y);
      Region both;
      for (const RECT& a : r.Rects())
        for (const RECT& b : vis.Rects()) {
          RECT i;
          if (RectIntersect(i, a, b)) both.Add(i);
        }
      vis = both;
    }
    rects = vis.Rects();
    req.hwnd = hwnd;
    req.topLevel = top->hwnd;
    req.client = client;
    if (client) {
      req.origin = ClientOriginInTop(w);
    } else {
      RECT wr = WindowRectOnScreen(w), tr = WindowRectOnScreen(top);
      req.origin = POINT{wr.left - tr.left, wr.top - tr.top};
    }
  }
  req.clip = rects.data();
  req.clipCount = rects.size();
  return CurrentDcProvider().Acquire(req);
}

HBRUSH ResolveBrush(HBRUSH brush) {
  // A COLOR_ index + 1 stands for the system colour's brush.
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v > 0 && v <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) return CurrentDcProvider().SysColorBrush(static_cast<int>(v - 1));
  return brush;
}

}  // namespace

namespace sonvera::win32::user {

void SetDcProvider(DcProvider* provider) { g_provider = provider; }

DcProvider& CurrentDcProvider() {
  static PlaceholderDcProvider* placeholder = new PlaceholderDcProvider;
  return g_provider ? *g_provider : *placeholder;
}

bool NeedsPaintLocked(const Window* w) { return !w->update.Empty() || w->internalPaint; }

namespace {
// Set by InvalidateLocked when it gave paint to a queue whose thread may be
// waiting for it: another thread's, or one that is in a wait.
thread_local bool t_paintForWaiter = false;
}  // namespace

void ResetPaintForWaiter() { t_paintForWaiter = false; }
bool PaintForWaiter() { return t_paintForWaiter; }

namespace {
// Counts invalidations that give a window paint and the paints begun, so
// that a parent's paint can tell which windows below it painted while its
// own paint was pending (under the window manager's lock).
unsigned long long g_paintClock = 0;

// The windows whose WM_PAINT this thread's window procedures handle now,
// the innermost last.
thread_local std::vector<HWND> t_paintHandling;

// A window that does not clip its children paints over them. The ones that
// painted while its paint was pending (drawn at once through UpdateWindow,
// or handed their paint first) would stay covered: under `area` (client
// coordinates of w) they are made invalid again, with what lies in them,
// and paint after it. A child that painted before the window's paint became
// pending asked for that paint itself (a control that invalidates its
// parent) and is left alone, so the two never ask each other back.
void RepaintCoveredChildrenLocked(Window* w, const Region& area, unsigned long long since,
                                  const std::vector<HWND>& asked) {
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    const int dx = c->rcClient.left, dy = c->rcClient.top;
    if (c->paintedAt > since) {
      // Its own paint asked for this one: it wants to be painted over.
      if (std::find(asked.begin(), asked.end(), c->hwnd) != asked.end()) continue;
      for (const RECT& r : area.Rects()) {
        RECT cr;
        if (!RectIntersect(cr, r, c->rcWindow)) continue;
        RECT local{cr.left - dx, cr.top - dy, cr.right - dx, cr.bottom - dy};
        InvalidateLocked(c, &local, true, true, false);
      }
      continue;
    }
    Region inner;
    for (const RECT& r : area.Rects()) {
      RECT cr;
      if (RectIntersect(cr, r, c->rcClient)) inner.Add(RECT{cr.left - dx, cr.top - dy, cr.right - dx, cr.bottom - dy});
    }
    if (!inner.Empty()) RepaintCoveredChildrenLocked(c, inner, since, asked);
  }
}
}  // namespace

void InvalidateLocked(Window* w, const RECT* clientRect, bool erase, bool children, bool frame) {
  if (!IsVisibleLocked(w)) return;
  RECT client{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
  RECT r = client;
  if (clientRect && !RectIntersect(r, *clientRect, client)) return;
  if (frame) w->ncPaint = true;
  if (!RectEmpty(r)) {
    if (w->update.Empty()) {
      w->pendingSince = ++g_paintClock;
      w->askedBy.clear();
    }
    for (HWND h : t_paintHandling)
      if (h != w->hwnd && std::find(w->askedBy.begin(), w->askedBy.end(), h) == w->askedBy.end())
        w->askedBy.push_back(h);
    w->update.Add(r);
    if (erase) {
      w->erase = true;
      w->eraseSent = false;
    }
    if (w->queue) {
      w->queue->changed |= QS_PAINT;
      if (w->queue->tid != KernelThreadId() || w->queue->waitingForMessages > 0) t_paintForWaiter = true;
    }
  }
  if (!children) return;
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    RECT cr;
    if (!RectIntersect(cr, r, c->rcWindow)) continue;
    // From the parent's client coordinates into the child's.
    int dx = c->rcClient.left, dy = c->rcClient.top;
    RECT local{cr.left - dx, cr.top - dy, cr.right - dx, cr.bottom - dy};
    InvalidateLocked(c, &local, erase, true, frame || !RectEmpty(cr));
  }
}

PaintHandlingScope::PaintHandlingScope(HWND hwnd, UINT msg) : active_(msg == WM_PAINT) {
  if (active_) t_paintHandling.push_back(hwnd);
}

PaintHandlingScope::~PaintHandlingScope() {
  if (active_) t_paintHandling.pop_back();
}

// Sends WM_NCPAINT and WM_ERASEBKGND now to the windows that have them
// pending, as SetWindowPos and RDW_ERASENOW do.
void EraseNow(HWND hwnd, bool children) {
  bool nc = false, erase = false;
  std::vector<HWND> kids;
  {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (!w || !IsVisibleLocked(w)) return;
    nc = w->ncPaint;
    w->ncPaint = false;
    erase = w->erase && !w->eraseSent && !w->update.Empty();
    if (children)
      for (Window* c : w->children) kids.push_back(c->hwnd);
  }
  if (nc) CallProc(hwnd, WM_NCPAINT, 1, 0);
  if (erase) {
    Region update;
    {
      Guard g(WM().Lock());
      Window* w = WM().Find(hwnd);
      if (!w) return;
      update = w->update;
    }
    HDC dc = AcquireDc(hwnd, true, &update);
    LRESULT erased = CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    CurrentDcProvider().Release(dc);
    Guard g(WM().Lock());
    // Left pending when the procedure did not erase; BeginPaint reports it.
    if (Window* w = WM().Find(hwnd)) {
      w->eraseSent = true;
      if (erased) w->erase = false;
    }
  }
  for (HWND k : kids) EraseNow(k, true);
}

}  // namespace sonvera::win32::user

namespace {

void ValidateLocked(Window* w, const RECT* rect) {
  if (rect)
    w->update.Subtract(*rect);
  else
    w->update.Clear();
  if (w->update.Empty()) {
    w->erase = false;
    w->eraseSent = false;
    w->internalPaint = false;
    w->exposed = false;
  }
}

BOOL Redraw(HWND hwnd, const RECT* rect, const std::vector<RECT>* region, UINT flags) {
  std::vector<HWND> targets;
  t_paintForWaiter = false;
  {
    Guard g(WM().Lock());
    if (!hwnd) {
      for (Window* t : WM().Desktop()->children) targets.push_back(t->hwnd);
    } else {
      if (!WM().FindOrFail(hwnd)) return FALSE;
      targets.push_back(hwnd);
    }
    for (HWND h : targets) {
      Window* w = WM().Find(h);
      if (!w) continue;
      bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
      auto invalidate = [&](const RECT* r) {
        InvalidateLocked(w, r, (flags & RDW_ERASE) != 0, children, (flags & RDW_FRAME) != 0);
      };
      if (flags & RDW_INVALIDATE) {
        if (region) {
          for (const RECT& r : *region) invalidate(&r);
        } else {
          invalidate(rect);
        }
      }
      if (flags & RDW_INTERNALPAINT) {
        w->internalPaint = true;
        if (w->queue) w->queue->changed |= QS_PAINT;
      }
      if (flags & RDW_VALIDATE) {
        std::vector<Window*> list{w};
        if (children)
          for (size_t i = 0; i < list.size(); ++i)
            for (Window* c : list[i]->children) list.push_back(c);
        for (Window* x : list) {
          if (x == w && region) {
            for (const RECT& r : *region) ValidateLocked(x, &r);
          } else {
            ValidateLocked(x, x == w ? rect : nullptr);
          }
          if (flags & RDW_NOFRAME) x->ncPaint = false;
          if (flags & RDW_NOERASE) x->erase = false;
        }
      }
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    }
  }
  // Paint given only to the calling thread's own windows wakes nobody: that
  // thread is not waiting, and every other waiter's state is as it was (a
  // list that invalidates itself once per inserted row would otherwise wake
  // every waiting thread of the process each time).
  constexpr UINT kInvalidateOnly = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_NOCHILDREN |
                                   RDW_ERASENOW | RDW_UPDATENOW;
  if ((flags & ~kInvalidateOnly) != 0 || t_paintForWaiter) WakeWaiters();
  if (flags & (RDW_ERASENOW | RDW_UPDATENOW))
    for (HWND h : targets) EraseNow(h, true);
  if (flags & RDW_UPDATENOW)
    for (HWND h : targets) UpdateWindow(h);
  return TRUE;
}

}  // namespace

void InvalidateExposedWindow(HWND hwnd) {
  Redraw(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  Guard g(WM().Lock());
  if (Window* w = WM().Find(hwnd); w && !w->update.Empty()) w->exposed = true;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return Redraw(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) { return Redraw(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
  if (region) {
    std::vector<RECT> rects;
    if (!CurrentDcProvider().RegionRects(region, rects)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    return Redraw(hwnd, nullptr, &rects, flags);
  }
  return Redraw(hwnd, update, nullptr, flags);
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0u);
  return region ? RedrawWindow(hwnd, nullptr, region, flags) : Redraw(hwnd, nullptr, nullptr, flags);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  UINT flags = RDW_VALIDATE | RDW_NOCHILDREN;
  return region ? RedrawWindow(hwnd, nullptr, region, flags) : Redraw(hwnd, nullptr, nullptr, flags);
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  std::vector<RECT> rects;
  bool pendingErase;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return ERROR;
    rects = w->update.Rects();
    pendingErase = w->erase && !w->update.Empty();
  }
  if (!CurrentDcProvider().SetRegionRects(region, rects)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  if (erase && pendingErase) EraseNow(hwnd, false);
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool pendingErase;
  RECT bounds;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    bounds = w->update.Bounds();
    pendingErase = w->erase && !w->update.Empty();
  }
  if (rect) *rect = bounds;
  if (erase && pendingErase) EraseNow(hwnd, false);
  return RectEmpty(bounds) ? FALSE : TRUE;
}

// The parents that UpdateWindow is painting first on this thread, for their
// children: a parent whose paint leaves it invalid is not asked again.
thread_local std::vector<HWND> t_paintingFirst;

BOOL UpdateWindow(HWND hwnd) {
  std::vector<HWND> kids;
  bool paint = false;
  HWND first = nullptr;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return FALSE;
    // A parent that does not clip its children and has an expose pending
    // over this window (from the display connection's thread) would cover
    // it when it paints later: it paints first, and its children after it,
    // this window among them. A parent that clips its children does not
    // cover them, but its own parent may: the walk goes on above it.
    for (Window *c = w, *p = w->parent; p && !p->isDesktop && p->painting == 0 && p->tid == w->tid;
         c = p, p = p->parent) {
      if ((p->style & WS_CLIPCHILDREN) || !p->exposed || !IsVisibleLocked(p) ||
          std::find(t_paintingFirst.begin(), t_paintingFirst.end(), p->hwnd) != t_paintingFirst.end())
        continue;
      RECT unused;
      for (const RECT& r : p->update.Rects())
        if (RectIntersect(unused, r, c->rcWindow)) {
          first = p->hwnd;
          break;
        }
    }
    if (!first) {
      paint = IsVisibleLocked(w) && NeedsPaintLocked(w);
      for (Window* c : w->children) kids.push_back(c->hwnd);
    }
  }
  if (first) {
    t_paintingFirst.push_back(first);
    const BOOL done = UpdateWindow(first);
    t_paintingFirst.pop_back();
    return done;
  }
  // Sent straight to the procedure, not through the queue.
  if (paint) SendTo(hwnd, WM_PAINT, 0, 0);
  for (HWND k : kids) UpdateWindow(k);
  // The display connection's thread may invalidate the window while its
  // children paint here. The window's next paint covers them (it does not
  // clip its children), but the children painted after that invalidation
  // have used theirs up: they are made invalid again under the window's
  // pending area so they paint after it.
  if (paint) {
    Guard g(WM().Lock());
    Window* w = WM().Find(hwnd);
    if (w && !(w->style & WS_CLIPCHILDREN) && !w->update.Empty()) {
      const bool erase = w->erase;
      for (const RECT& r : w->update.Rects()) InvalidateLocked(w, &r, erase, true, false);
    }
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool nc;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return nullptr;
    nc = w->ncPaint;
    w->ncPaint = false;
  }
  if (nc) CallProc(hwnd, WM_NCPAINT, 1, 0);
  Region update;
  bool erase, eraseSent;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return nullptr;
    update = w->update;
    erase = w->erase;
    eraseSent = w->eraseSent;
    w->eraseSent = false;
    // Validated on the way in: what is invalidated while painting comes back.
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
    w->exposed = false;
    ++w->painting;
    if (!(w->style & WS_CLIPCHILDREN) && !update.Empty())
      RepaintCoveredChildrenLocked(w, update, w->pendingSince, w->askedBy);
    w->paintedAt = ++g_paintClock;
  }
  HDC dc = AcquireDc(hwnd, true, &update);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = update.Bounds();
  ps->fErase = FALSE;
  if (erase && !update.Empty()) {
    // fErase tells the caller the background is still to be erased; a
    // procedure that already declined WM_ERASEBKGND is not asked again.
    ps->fErase = eraseSent ? TRUE : CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CurrentDcProvider().Release(ps->hdc);
  Guard g(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return FALSE;
  if (w->painting > 0) --w->painting;
  Window* top = TopLevelOf(w);
  if (top->parent && top->parent->isDesktop && !RectEmpty(ps->rcPaint)) {
    POINT o = ClientOriginInTop(w);
    RECT r = ps->rcPaint;
    r.left += o.x;
    r.right += o.x;
    r.top += o.y;
    r.bottom += o.y;
    CurrentBackend().Present(top->hwnd, r);
  }
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  return AcquireDc(hwnd, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  return AcquireDc(hwnd, false, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  if (!CurrentDcProvider().WindowOf(dc)) return 0;
  CurrentDcProvider().Release(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) { return CurrentDcProvider().WindowOf(dc); }

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return CurrentDcProvider().FillRect(dc, rect, ResolveBrush(brush)); }

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  std::vector<RECT> rects;
  if (region && !CurrentDcProvider().RegionRects(region, rects)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return 0;
    w->hasWindowRgn = region != nullptr;
    w->windowRgn.Clear();
    for (const RECT& r : rects) w->windowRgn.Add(r);
    if (w->parent && w->parent->isDesktop) CurrentBackend().SetShape(hwnd, region ? &rects : nullptr);
  }
  if (region) CurrentDcProvider().DeleteRegion(region);
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  std::vector<RECT> rects;
  {
    Guard g(WM().Lock());
    Window* w = WM().FindOrFail(hwnd);
    if (!w) return ERROR;
    if (!w->hasWindowRgn) return ERROR;
    rects = w->windowRgn.Rects();
  }
  std::vector<RECT> stored;
  if (!CurrentDcProvider().SetRegionRects(region, rects) || !CurrentDcProvider().RegionRects(region, stored)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  return stored.empty() ? NULLREGION : stored.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
