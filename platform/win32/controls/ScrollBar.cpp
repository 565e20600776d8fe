// Scroll bars: the "ScrollBar" control (SB_CTL) and the bars of windows
// with WS_HSCROLL/WS_VSCROLL, which live in the window's non-client area.
// Both share one model, layout, painting and mouse tracking.

#include <wctype.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win32/controls/detail/Register.h"
#include "platform/win32/controls/detail/ScrollBars.h"

namespace sonvera::controls::detail {

namespace {

// For window bars this timer runs on the host window itself, so the id has to differ from any
// timer that window sets for its own use. WindowScrollMouse passes other timer ids on.
constexpr UINT_PTR kRepeatTimer = 0x5C01;
// Milliseconds: a held arrow or page area repeats after 400 ms, then every 50 ms once TrackRepeat
// has shortened the timer.
constexpr UINT kFirstDelay = 400, kRepeatDelay = 50;
constexpr int kMinThumb = 8;

// The array is indexed directly by SB_HORZ (0), SB_VERT (1) and SB_CTL (2). There is one track per
// window, so only one of its bars can be pressed at a time.
struct Bars {
  ScrollData data[3];
  ScrollTrack track;
};

// Scroll state by window; the lock is never held while a message is sent.
std::mutex g_lock;
std::map<HWND, Bars> g_bars;

// The caller must hold g_lock and use the reference only while holding it. The mutex is not
// recursive, so calling DataOf, TrackOf or SetTrack under the lock would deadlock. A missing entry
// is created here, and HasBar later takes that entry as a sign that the window has scroll state.
Bars& EntryLocked(HWND hwnd) {
  if (g_bars.size() > 512) {
    // Ordinary windows with bars have no hook here that drops their entry on destruction, so dead
    // handles are swept out once the map holds more than 512 entries. This runs before the lookup,
    // so the iterator returned below stays valid.
    for (auto it = g_bars.begin(); it != g_bars.end();) it = IsWindow(it->first) ? std::next(it) : g_bars.erase(it);
  }
  auto it = g_bars.find(hwnd);
  if (it == g_bars.end()) {
    it = g_bars.emplace(hwnd, Bars{}).first;
    // A scroll bar control starts with an empty range, window bars with 0..100.
    it->second.data[SB_CTL].max = 0;
  }
  return it->second;
}

// Returns a snapshot, so the caller can lay out, paint or send messages without the lock. It goes
// stale as soon as a handler changes the position, which is why the tracking code reads it again
// on each event.
ScrollData DataOf(HWND hwnd, int bar) {
  std::lock_guard<std::mutex> g(g_lock);
  return EntryLocked(hwnd).data[bar];
}

// Unlike DataOf this does not create an entry. WindowScrollMouse calls it on plain mouse moves,
// and an entry made there would cause HasBar to report bars for a window that has none.
ScrollTrack TrackOf(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_bars.find(hwnd);
  return it == g_bars.end() ? ScrollTrack{} : it->second.track;
}

void SetTrack(HWND hwnd, const ScrollTrack& t) {
  std::lock_guard<std::mutex> g(g_lock);
  EntryLocked(hwnd).track = t;
}

bool IsScrollBarControl(HWND hwnd) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  const wchar_t* want = L"scrollbar";
  // The comparison includes the terminator, so a longer class name such as "ScrollBarEx" fails at
  // index 9. If GetClassNameW fails, the zeroed buffer mismatches at the first letter.
  for (int i = 0;; ++i) {
    if (towlower(static_cast<wint_t>(name[i])) != static_cast<wint_t>(want[i])) return false;
    if (!want[i]) return true;
  }
}

bool ControlIsVertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

bool BarVertical(HWND hwnd, int bar) { return bar == SB_CTL ? ControlIsVertical(hwnd) : bar == SB_VERT; }

// A page that covers the whole range leaves nothing to scroll. With 0..99 a page of 99 is still
// usable, while 100 is not. Page 0 means that no page size was given.
bool RangeUsable(const ScrollData& d) { return d.max > d.min && (d.page == 0 || static_cast<int>(d.page) <= d.max - d.min); }

}  // namespace

// The last position is the one at which the final page just fits: 0..99 with page 10 gives 99 - 9
// = 90. Pages of 0 and 1 both allow the full maximum, and the result does not drop below min.
int MaxScrollPos(const ScrollData& d) {
  int m = d.max - std::max<int>(static_cast<int>(d.page) - 1, 0);
  return std::max(m, d.min);
}

int ClampScrollPos(const ScrollData& d, int pos) { return std::min(std::max(pos, d.min), MaxScrollPos(d)); }

// Works along one axis and lets span turn the offsets back into rectangles. Example: a vertical
// bar 17 wide and 200 high, range 0..99, page 10, position 45. The arrows take 17 each, the track
// is 166 long, the thumb 166 * 10 / 100 = 16, and its offset (166 - 16) * 45 / 90 = 75, so it
// covers 92 to 108.
ScrollLayout LayoutScrollBar(const RECT& r, bool vertical, const ScrollData& d, int pos) {
  ScrollLayout l;
  int start = vertical ? r.top : r.left;
  int length = vertical ? r.bottom - r.top : r.right - r.left;
  int thick = vertical ? r.right - r.left : r.bottom - r.top;
  // On a short bar the arrows share the length and leave no track: 20 long and 17 thick gives two
  // arrows of 10 and a track of 0, hence no thumb.
  int arrow = std::min(thick, length / 2);
  auto span = [&](int a, int b) {
    return vertical ? RECT{r.left, a, r.right, b} : RECT{a, r.top, b, r.bottom};
  };
  l.arrow1 = span(start, start + arrow);
  l.arrow2 = span(start + length - arrow, start + length);
  l.trackStart = start + arrow;
  l.trackLength = std::max(0, length - 2 * arrow);
  int range = d.max - d.min + 1;
  // The product is formed in 64 bits because track length times page can exceed an int. Without a
  // page size the thumb is as long as the bar is thick.
  int thumb = d.page ? static_cast<int>(static_cast<long long>(l.trackLength) * d.page / std::max(range, 1))
                     : thick;
  // Keeps the thumb large enough to grab when the page is a tiny share of the range. The floor is
  // 8 pixels, or the thickness of a thinner bar.
  thumb = std::max(thumb, std::min(kMinThumb, thick));
  int movable = MaxScrollPos(d) - d.min;
  if (RangeUsable(d) && movable > 0 && thumb < l.trackLength) {
    l.hasThumb = true;
    l.thumbLength = thumb;
    int off = static_cast<int>(static_cast<long long>(l.trackLength - thumb) * (ClampScrollPos(d, pos) - d.min) / movable);
    int t0 = l.trackStart + off;
    l.thumb = span(t0, t0 + thumb);
    l.page1 = span(l.trackStart, t0);
    l.page2 = span(t0 + thumb, l.trackStart + l.trackLength);
  } else {
    // With no thumb, the first page area takes the whole track and the second is empty, so
    // painting still fills everything between the arrows.
    l.page1 = span(l.trackStart, l.trackStart + l.trackLength);
    l.page2 = span(l.trackStart + l.trackLength, l.trackStart + l.trackLength);
  }
  return l;
}

ScrollPart HitScrollBar(const ScrollLayout& l, POINT p) {
  if (PtInRect(&l.arrow1, p)) return ScrollPart::Arrow1;
  if (PtInRect(&l.arrow2, p)) return ScrollPart::Arrow2;
  // Without a thumb the page rectangles exist just for painting, so a press on the track counts as
  // a miss.
  if (!l.hasThumb) return ScrollPart::None;
  if (PtInRect(&l.thumb, p)) return ScrollPart::Thumb;
  if (PtInRect(&l.page1, p)) return ScrollPart::Page1;
  if (PtInRect(&l.page2, p)) return ScrollPart::Page2;
  return ScrollPart::None;
}

// Inverse of the thumb placement in LayoutScrollBar. With a track from 17, 150 pixels of free
// travel and positions 0 to 90, a thumb start of 93 gives offset 76 and (76 * 90 + 75) / 150 = 46.
// Starts beyond either end are held at the ends.
int ScrollPosFromThumb(const ScrollLayout& l, const ScrollData& d, int thumbStart) {
  int free = l.trackLength - l.thumbLength;
  if (free <= 0) return d.min;
  int off = std::min(std::max(thumbStart - l.trackStart, 0), free);
  int movable = MaxScrollPos(d) - d.min;
  // Rounded to the nearest position, as the thumb snaps on Windows.
  return d.min + static_cast<int>((static_cast<long long>(off) * movable + free / 2) / free);
}

void PaintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollData& d, ScrollPart pressed, bool enabled) {
  // During a drag the thumb follows the pointer through trackPos, even if the owner has not yet
  // updated pos.
  int pos = d.tracking ? d.trackPos : d.pos;
  ScrollLayout l = LayoutScrollBar(r, vertical, d, pos);
  bool usable = enabled && RangeUsable(d);
  // The rectangle is taken by value, so a pressed button can shift its glyph by one pixel without
  // altering the layout. A greyed glyph is drawn twice, first as a highlight one pixel down and
  // right, then in shadow colour on top, which gives the engraved look.
  auto arrow = [&](RECT a, int dir, bool disabledBit, bool down) {
    if (a.right <= a.left || a.bottom <= a.top) return;
    if (down) {
      FrameRect(dc, &a, GetSysColorBrush(COLOR_3DSHADOW));
      RECT in = a;
      InflateRect(&in, -1, -1);
      FillSys(dc, in, COLOR_3DFACE);
      OffsetRect(&a, 1, 1);
    } else {
      DrawEdge(dc, &a, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    bool grey = !usable || disabledBit;
    if (grey) {
      RECT s = a;
      OffsetRect(&s, 1, 1);
      DrawArrowGlyph(dc, s, dir, GetSysColor(COLOR_3DHIGHLIGHT));
    }
    DrawArrowGlyph(dc, a, dir, GetSysColor(grey ? COLOR_3DSHADOW : COLOR_BTNTEXT));
  };
  arrow(l.arrow1, vertical ? 0 : 2, (d.arrowsDisabled & ESB_DISABLE_LTUP) != 0, pressed == ScrollPart::Arrow1);
  arrow(l.arrow2, vertical ? 1 : 3, (d.arrowsDisabled & ESB_DISABLE_RTDN) != 0, pressed == ScrollPart::Arrow2);
  FillSys(dc, l.page1, pressed == ScrollPart::Page1 ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR);
  FillSys(dc, l.page2, pressed == ScrollPart::Page2 ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR);
  if (l.hasThumb && usable) {
    RECT t = l.thumb;
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  } else if (l.hasThumb) {
    // Reached when the range is usable but the window is disabled. The page areas stop at the
    // thumb, so its gap has to be filled with the track colour.
    FillSys(dc, l.thumb, COLOR_SCROLLBAR);
  }
}

// ---- window bars ----

// The bar's rectangle in window coordinates; false when the window shows none.
bool WindowBarRect(HWND hwnd, int bar, RECT* out) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
  RECT wr, cr;
  if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return false;
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  // Window DCs have their origin at the window's outer corner, so the client origin is converted
  // to that system first. The bars then lie directly right of and below the client area.
  int ox = o.x - wr.left, oy = o.y - wr.top;
  if (bar == SB_VERT)
    *out = RECT{ox + cr.right, oy, ox + cr.right + GetSystemMetrics(SM_CXVSCROLL), oy + cr.bottom};
  else
    *out = RECT{ox, oy + cr.bottom, ox + cr.right, oy + cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

void PaintWindowBars(HWND hwnd, ScrollPart pressed, int pressedBar) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  for (int bar : {SB_HORZ, SB_VERT}) {
    RECT r;
    if (!WindowBarRect(hwnd, bar, &r)) continue;
    PaintScrollBar(dc, r, bar == SB_VERT, DataOf(hwnd, bar), pressedBar == bar ? pressed : ScrollPart::None, enabled);
  }
  RECT v, h;
  // Each bar is as long as the client area, so with both shown neither covers the square where
  // they would meet. It takes its horizontal extent from the vertical bar and its vertical extent
  // from the horizontal one.
  if (WindowBarRect(hwnd, SB_VERT, &v) && WindowBarRect(hwnd, SB_HORZ, &h)) {
    RECT corner{v.left, h.top, v.right, h.bottom};
    FillSys(dc, corner, COLOR_3DFACE);
  }
  ReleaseDC(hwnd, dc);
}

void PaintClientEdges(HWND hwnd) {
  DWORD ex = ExStyleOf(hwnd), style = StyleOf(hwnd);
  if (!(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return;
  RECT wr, cr;
  if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return;
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  // The edge encloses the client area together with its bars, so the rectangle starts as the
  // client area in window coordinates and grows by the width or height of each bar in the style.
  RECT r{o.x - wr.left, o.y - wr.top, o.x - wr.left + cr.right, o.y - wr.top + cr.bottom};
  if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  if (ex & WS_EX_CLIENTEDGE) {
    InflateRect(&r, 2, 2);
    RECT e = r;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  }
  if (ex & WS_EX_STATICEDGE) {
    // r keeps the growth from the client edge above. With both styles the static edge therefore
    // lies outside it, 3 pixels from the content; alone it lies 1 pixel out.
    InflateRect(&r, 1, 1);
    RECT e = r;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  ReleaseDC(hwnd, dc);
}

namespace {

// A control repaints through WM_PAINT, forced at once by UpdateWindow. Window bars are outside the
// client area and are painted directly. A pressed part is shown as pressed only while the pointer
// is over it.
void RedrawBar(HWND hwnd, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return;
  }
  ScrollTrack t = TrackOf(hwnd);
  PaintWindowBars(hwnd, t.active && t.bar == bar ? (t.over ? t.part : ScrollPart::None) : ScrollPart::None,
                  t.active ? t.bar : -1);
}

// The message has room for just 16 bits of position: 70000 arrives as 4464. Owners with larger
// ranges read the full value through GetScrollInfo with SIF_TRACKPOS. Call this without g_lock,
// since the handler may well call back into the scroll functions.
void SendScroll(HWND hwnd, int bar, int code, int pos) {
  bool vertical = BarVertical(hwnd, bar);
  HWND target = bar == SB_CTL ? NotifyTarget(hwnd) : hwnd;
  if (!target) return;
  SendMessageW(target, vertical ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(static_cast<SHORT>(pos))),
               bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0);
}

// The horizontal codes SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT and SB_PAGERIGHT have the same
// values, so one mapping serves both directions. The thumb has no code here because it sends its
// own messages.
int CodeOf(ScrollPart part) {
  switch (part) {
    case ScrollPart::Arrow1: return SB_LINEUP;
    case ScrollPart::Arrow2: return SB_LINEDOWN;
    case ScrollPart::Page1: return SB_PAGEUP;
    case ScrollPart::Page2: return SB_PAGEDOWN;
    default: return -1;
  }
}

bool ArrowDisabled(const ScrollData& d, ScrollPart part) {
  return (part == ScrollPart::Arrow1 && (d.arrowsDisabled & ESB_DISABLE_LTUP)) ||
         (part == ScrollPart::Arrow2 && (d.arrowsDisabled & ESB_DISABLE_RTDN));
}

// Starts a press on a bar at p (in the coordinates of rect).
bool BeginTrack(HWND hwnd, int bar, const RECT& rect, POINT p) {
  ScrollData d = DataOf(hwnd, bar);
  bool vertical = BarVertical(hwnd, bar);
  ScrollLayout l = LayoutScrollBar(rect, vertical, d, d.pos);
  ScrollPart part = HitScrollBar(l, p);
  if (part == ScrollPart::None || ArrowDisabled(d, part) || !RangeUsable(d) || !IsWindowEnabled(hwnd)) return false;
  ScrollTrack t;
  t.active = true;
  t.bar = bar;
  t.vertical = vertical;
  t.part = part;
  t.over = true;
  t.last = p;
  t.rect = rect;
  if (part == ScrollPart::Thumb) {
    // Remembers where inside the thumb it was gripped, so that it does not jump to the pointer.
    // Pressing at 100 on a thumb that starts at 92 stores 8, and a move to 101 then asks for a
    // thumb start of 93.
    t.grab = (vertical ? p.y : p.x) - (vertical ? l.thumb.top : l.thumb.left);
    // The drag position and the track are set under one lock, so no reader sees one without the
    // other. The lock ends with this block because SetCapture below can send WM_CAPTURECHANGED to
    // another window, whose handler may need it.
    std::lock_guard<std::mutex> g(g_lock);
    Bars& b = EntryLocked(hwnd);
    b.data[bar].tracking = true;
    b.data[bar].trackPos = b.data[bar].pos;
    b.track = t;
  } else {
    SetTrack(hwnd, t);
  }
  SetCapture(hwnd);
  if (part != ScrollPart::Thumb) {
    // The first step is sent at the press, and the timer is started afterwards, so the initial
    // delay counts from the return of the handler. A thumb press sends nothing until the thumb
    // moves.
    SendScroll(hwnd, bar, CodeOf(part), 0);
    SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
  }
  RedrawBar(hwnd, bar);
  return true;
}

void TrackMove(HWND hwnd, POINT p) {
  ScrollTrack t = TrackOf(hwnd);
  if (!t.active) return;
  t.last = p;
  ScrollData d = DataOf(hwnd, t.bar);
  ScrollLayout l = LayoutScrollBar(t.rect, t.vertical, d, d.pos);
  if (t.part == ScrollPart::Thumb) {
    SetTrack(hwnd, t);
    int pos = ScrollPosFromThumb(l, d, (t.vertical ? p.y : p.x) - t.grab);
    // Several pixels can map to one position, so moves that do not change it cause neither a
    // repaint nor a message.
    if (pos == d.trackPos) return;
    {
      std::lock_guard<std::mutex> g(g_lock);
      // Stored before the message goes out, so a handler that asks for SIF_TRACKPOS while
      // processing SB_THUMBTRACK gets the new position in full.
      EntryLocked(hwnd).data[t.bar].trackPos = pos;
    }
    RedrawBar(hwnd, t.bar);
    SendScroll(hwnd, t.bar, SB_THUMBTRACK, pos);
    return;
  }
  // Leaving the pressed part does not end the press. It merely loses its pressed look, and regains
  // it when the pointer returns.
  bool over = HitScrollBar(l, p) == t.part;
  bool changed = over != t.over;
  t.over = over;
  SetTrack(hwnd, t);
  if (changed) RedrawBar(hwnd, t.bar);
}

void TrackRepeat(HWND hwnd) {
  ScrollTrack t = TrackOf(hwnd);
  if (!t.active || t.part == ScrollPart::Thumb) return;
  // Setting a timer with an id already in use replaces it, which is how the long first delay
  // becomes the short one. It is renewed before the hit test, so repeating resumes if the pointer
  // comes back.
  SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
  ScrollData d = DataOf(hwnd, t.bar);
  // A page press stops once the thumb has come under the pointer.
  ScrollLayout l = LayoutScrollBar(t.rect, t.vertical, d, d.pos);
  if (HitScrollBar(l, t.last) != t.part) return;
  SendScroll(hwnd, t.bar, CodeOf(t.part), 0);
  RedrawBar(hwnd, t.bar);
}

// Finishes a press in a fixed order: clear the track, release the capture, notify the owner, then
// drop the tracking flag and repaint. A call with no active press does nothing.
void EndTrack(HWND hwnd, bool send) {
  ScrollTrack t = TrackOf(hwnd);
  if (!t.active) return;
  KillTimer(hwnd, kRepeatTimer);
  int trackPos = 0;
  {
    std::lock_guard<std::mutex> g(g_lock);
    Bars& b = EntryLocked(hwnd);
    // The track must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back
    // to this window and so calls EndTrack again. That nested call finds no active track and
    // returns, so the owner is not notified twice.
    b.track = ScrollTrack{};
    trackPos = b.data[t.bar].trackPos;
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (send) {
    if (t.part == ScrollPart::Thumb) SendScroll(hwnd, t.bar, SB_THUMBPOSITION, trackPos);
    SendScroll(hwnd, t.bar, SB_ENDSCROLL, 0);
  }
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Cleared after the messages, so that SIF_TRACKPOS still yields the dropped position while the
    // owner handles SB_THUMBPOSITION. If the owner did not store a new position, the repaint below
    // puts the thumb back at pos.
    EntryLocked(hwnd).data[t.bar].tracking = false;
  }
  RedrawBar(hwnd, t.bar);
}

POINT WindowPointFromScreen(HWND hwnd, POINT screen) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  return POINT{screen.x - wr.left, screen.y - wr.top};
}

POINT WindowPointFromClient(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return WindowPointFromScreen(hwnd, client);
}

// The order matters: the page is limited by the new range, and the position by both. Setting
// 0..99, page 10 and position 95 in one call stores and returns 90. The position is clamped again
// even if just the range or page changed, and a reversed range collapses to min.
int SetInfoCore(HWND hwnd, int bar, const SCROLLINFO* info, bool* visibilityWanted) {
  std::lock_guard<std::mutex> g(g_lock);
  ScrollData& d = EntryLocked(hwnd).data[bar];
  if (info->fMask & SIF_RANGE) {
    d.min = info->nMin;
    d.max = std::max(info->nMax, info->nMin);
  }
  if (info->fMask & SIF_PAGE) d.page = info->nPage;
  if (d.page > static_cast<UINT>(d.max - d.min + 1)) d.page = static_cast<UINT>(d.max - d.min + 1);
  if (info->fMask & SIF_POS) d.pos = info->nPos;
  d.pos = ClampScrollPos(d, d.pos);
  if (visibilityWanted) *visibilityWanted = RangeUsable(d);
  return d.pos;
}

bool GetInfoCore(HWND hwnd, int bar, SCROLLINFO* info) {
  std::lock_guard<std::mutex> g(g_lock);
  const ScrollData& d = EntryLocked(hwnd).data[bar];
  if (info->fMask & SIF_RANGE) {
    info->nMin = d.min;
    info->nMax = d.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = d.page;
  if (info->fMask & SIF_POS) info->nPos = d.pos;
  // Outside a drag the track position equals the normal one, so callers need not know whether a
  // drag is under way.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = d.tracking ? d.trackPos : d.pos;
  return true;
}

bool HasBar(HWND hwnd, int bar) {
  if (bar == SB_CTL) return IsScrollBarControl(hwnd);
  DWORD style = StyleOf(hwnd);
  if (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) return true;
  std::lock_guard<std::mutex> g(g_lock);
  // A bar hidden by ShowScrollBar has lost its style bit but keeps its entry, so its range and
  // position can still be queried.
  return g_bars.count(hwnd) != 0;
}

// SB_BOTH is refused here because the callers read or write exactly one bar. ShowScrollBar and
// EnableScrollBar do their own checks since they accept it.
bool CheckBarArgs(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (bar == SB_CTL && !IsScrollBarControl(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// ---- the ScrollBar control ----

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      std::lock_guard<std::mutex> g(g_lock);
      EntryLocked(hwnd);
      return 0;
    }
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> g(g_lock);
      // Windows reuses handles, so a leftover entry could hand its range and position to a later
      // window.
      g_bars.erase(hwnd);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the erase as done, since WM_PAINT covers the client area itself and a separate
      // erase would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      DWORD style = StyleOf(hwnd);
      if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        FillSys(dc, r, COLOR_3DFACE);
        // Three diagonal ridges in the corner, as the classic size grip.
        for (int i = 0; i < 3; ++i) {
          int o = 4 * i + 2;
          SysLine(dc, r.right - o - 1, r.bottom - 1, r.right - 1, r.bottom - o - 1, COLOR_3DHIGHLIGHT);
          SysLine(dc, r.right - o, r.bottom - 1, r.right - 1, r.bottom - o, COLOR_3DSHADOW);
          SysLine(dc, r.right - o + 1, r.bottom - 1, r.right - 1, r.bottom - o + 1, COLOR_3DSHADOW);
        }
      } else {
        ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
        ScrollTrack t = TrackOf(hwnd);
        PaintScrollBar(dc, r, ControlIsVertical(hwnd), DataOf(hwnd, SB_CTL),
                       t.active && t.over ? t.part : ScrollPart::None, IsWindowEnabled(hwnd) != FALSE);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so every second quick click arrives as a double click. It is
    // handled as a press, otherwise fast clicking on an arrow would lose steps.
    case WM_LBUTTONDBLCLK: {
      DWORD style = StyleOf(hwnd);
      if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) return 0;
      if (style & WS_TABSTOP) SetFocus(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      BeginTrack(hwnd, SB_CTL, r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    }
    case WM_MOUSEMOVE:
      TrackMove(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      EndTrack(hwnd, true);
      return 0;
    case WM_CAPTURECHANGED:
      // lParam names the window gaining the capture. Losing it to another window ends the press as
      // a button release would, so the owner still receives SB_ENDSCROLL.
      if (reinterpret_cast<HWND>(lParam) != hwnd) EndTrack(hwnd, true);
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) TrackRepeat(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      // The arrows work along either direction, as on Windows.
      int code = -1;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      // SB_LINEUP is 0, hence -1 as the mark for other keys. Keys just notify the owner; the thumb
      // moves when the owner sets a new position.
      if (code >= 0) SendScroll(hwnd, SB_CTL, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        SendScroll(hwnd, SB_CTL, SB_ENDSCROLL, 0);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case SBM_SETPOS: {
      SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      // Read before the update because this message returns the previous position, whereas
      // SBM_SETSCROLLINFO returns the new one after clamping.
      int old = DataOf(hwnd, SB_CTL).pos;
      SetInfoCore(hwnd, SB_CTL, &si, nullptr);
      if (lParam) RedrawBar(hwnd, SB_CTL);
      return old;
    }
    case SBM_GETPOS:
      return DataOf(hwnd, SB_CTL).pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = DataOf(hwnd, SB_CTL).pos;
      SCROLLINFO si{sizeof(si), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      SetInfoCore(hwnd, SB_CTL, &si, nullptr);
      if (msg == SBM_SETRANGEREDRAW) RedrawBar(hwnd, SB_CTL);
      return old;
    }
    case SBM_GETRANGE: {
      ScrollData d = DataOf(hwnd, SB_CTL);
      if (wParam) *reinterpret_cast<LPINT>(wParam) = d.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = d.max;
      return 0;
    }
    case SBM_ENABLE_ARROWS: {
      bool changed;
      {
        std::lock_guard<std::mutex> g(g_lock);
        ScrollData& d = EntryLocked(hwnd).data[SB_CTL];
        changed = d.arrowsDisabled != static_cast<UINT>(wParam);
        d.arrowsDisabled = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      }
      RedrawBar(hwnd, SB_CTL);
      return changed;
    }
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!si) return 0;
      int pos = SetInfoCore(hwnd, SB_CTL, si, nullptr);
      if (wParam) RedrawBar(hwnd, SB_CTL);
      return pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      return GetInfoCore(hwnd, SB_CTL, si);
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterScrollBarClass() { RegisterControlClass(L"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

// Lets a window procedure offer its messages to the window bars. True means the message was
// consumed and *result is set; on false the window should carry on with its normal handling.
bool WindowScrollMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      int bar = wParam == HTVSCROLL ? SB_VERT : wParam == HTHSCROLL ? SB_HORZ : -1;
      if (bar < 0) return false;
      RECT r;
      if (!WindowBarRect(hwnd, bar, &r)) return false;
      // Non-client messages carry screen coordinates. The message counts as handled even if
      // BeginTrack refuses the press, which keeps DefWindowProc from starting its own scroll
      // tracking.
      BeginTrack(hwnd, bar, r, WindowPointFromScreen(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      *result = 0;
      return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_TIMER:
    case WM_CAPTURECHANGED: {
      ScrollTrack t = TrackOf(hwnd);
      // These are ordinary client messages that arrive here because of the capture, so without an
      // active press they belong to the window. A track on SB_CTL is left to ScrollBarProc.
      if (!t.active || t.bar == SB_CTL) return false;
      if (msg == WM_TIMER) {
        if (wParam != kRepeatTimer) return false;
        TrackRepeat(hwnd);
      } else if (msg == WM_MOUSEMOVE) {
        // Captured moves come in client coordinates, while the track's rectangle is in window
        // coordinates.
        TrackMove(hwnd, WindowPointFromClient(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      } else if (msg == WM_LBUTTONUP) {
        EndTrack(hwnd, true);
      } else {
        if (reinterpret_cast<HWND>(lParam) == hwnd) return false;
        EndTrack(hwnd, true);
      }
      *result = 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace sonvera::controls::detail

using namespace sonvera::controls::detail;

bool sonvera::controls::ScrollBarMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT dummy = 0;
  return WindowScrollMouse(hwnd, msg, wParam, lParam, result ? result : &dummy);
}

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!CheckBarArgs(hwnd, bar)) return 0;
  // The shorter size is the structure without its last member, nTrackPos, which SetInfoCore does
  // not read.
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  bool wanted = true;
  int pos = SetInfoCore(hwnd, bar, info, &wanted);
  DWORD style = StyleOf(hwnd);
  bool shown = (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
  // A bar whose range is no longer needed goes away (or only greys with
  // SIF_DISABLENOSCROLL); one that becomes needed comes back.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    bool show = wanted || (info->fMask & SIF_DISABLENOSCROLL) || (shown && (info->fMask & SIF_DISABLENOSCROLL));
    // Reached only when the range or page was given, so setting a position alone cannot show or
    // hide a bar. ShowScrollBar redraws the frame itself, which makes the paint below unnecessary.
    if (show != shown) {
      ShowScrollBar(hwnd, bar, show);
      return pos;
    }
  }
  if (redraw && shown) PaintWindowBars(hwnd, ScrollPart::None, -1);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!CheckBarArgs(hwnd, bar)) return FALSE;
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (!HasBar(hwnd, bar)) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  return GetInfoCore(hwnd, bar, info) ? TRUE : FALSE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!CheckBarArgs(hwnd, bar)) return 0;
  int old = bar == SB_CTL ? static_cast<int>(SendMessageW(hwnd, SBM_GETPOS, 0, 0)) : DataOf(hwnd, bar).pos;
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  return si.nPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!CheckBarArgs(hwnd, bar)) return FALSE;
  // Subtracted in 64 bits because the span may not fit an int: -2000000000 to 2000000000 spans
  // 4000000000 and is refused.
  if (static_cast<long long>(maxPos) - minPos > 0x7FFF'FFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO si{sizeof(si), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) {
    // The outputs are zeroed on failure, so a caller that ignores the return value does not read
    // uninitialised numbers.
    if (minPos) *minPos = 0;
    if (maxPos) *maxPos = 0;
    return FALSE;
  }
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (bar == SB_CTL) {
    if (!IsScrollBarControl(hwnd)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Creates the entry even when the bar is being hidden, so that HasBar still accepts the window
    // once the style bit is gone.
    EntryLocked(hwnd);
  }
  DWORD style = StyleOf(hwnd);
  DWORD next = show ? (style | bits) : (style & ~bits);
  if (next != style) {
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
    // A changed style bit does not move the client area by itself. SWP_FRAMECHANGED makes the
    // window recalculate its frame, which adds or removes the room for the bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool changed = false;
  {
    std::lock_guard<std::mutex> g(g_lock);
    Bars& b = EntryLocked(hwnd);
    for (int i : {SB_HORZ, SB_VERT}) {
      if (bar != SB_BOTH && static_cast<int>(bar) != i) continue;
      UINT v = arrows & ESB_DISABLE_BOTH;
      // Compared before the assignment below. The function returns TRUE if at least one selected
      // bar changed, so repeating the same call yields FALSE.
      changed |= b.data[i].arrowsDisabled != v;
      b.data[i].arrowsDisabled = v;
    }
  }
  PaintWindowBars(hwnd, ScrollPart::None, -1);
  return changed ? TRUE : FALSE;
}
