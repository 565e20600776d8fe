// The trackbar. Geometry (horizontal; vertical is the same turned): the
// channel runs between half a thumb width from each end, the thumb is
// thumbLength tall with ticks below it (TBS_TOP above, TBS_BOTH both).
// Dragging the thumb reports TB_THUMBTRACK for each new position and
// TB_THUMBPOSITION then TB_ENDTRACK at the release; a press on the channel
// pages towards the pointer with auto-repeat; keys report their codes and
// TB_ENDTRACK when released.

#include "platform/win32/commctrl/Trackbar.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/controls/Controls.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr UINT_PTR kPageTimer = 1;
constexpr int kTickLength = 3;
constexpr int kTickSpace = kTickLength + 2;

struct Trackbar {
  HWND hwnd = nullptr;
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  bool pageDefault = true;  // one fifth of the range until set
  int ticFreq = 1;
  std::vector<int> tics;
  int selStart = -1, selEnd = -1;
  int thumbLength = 20;
  enum class Mode { None, Drag, Page } mode = Mode::None;
  int dragOffset = 0;  // pointer minus thumb centre along the channel
  int pageDir = 0;
  POINT pagePt{};
  HWND tooltip = nullptr;
  HWND buddies[2] = {nullptr, nullptr};
};

bool Vert(HWND h) { return StyleOf(h) & TBS_VERT; }

// Along = the channel's direction; across = the thumb's length.
int ThumbWidth(const Trackbar& t) { return std::max(5, t.thumbLength / 2 + 1); }

RECT Client(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  return c;
}

// In "horizontal" coordinates: x along, y across.
int AlongLength(HWND h) {
  RECT c = Client(h);
  return Vert(h) ? c.bottom : c.right;
}

int ThumbTop(const Trackbar& t) {
  DWORD s = StyleOf(t.hwnd);
  if (s & TBS_NOTICKS) return 4;
  return (s & (TBS_TOP | TBS_BOTH)) ? 4 + kTickSpace : 4;
}

RECT Turn(HWND h, RECT r) { return Vert(h) ? RECT{r.top, r.left, r.bottom, r.right} : r; }

RECT ChannelH(const Trackbar& t) {
  int half = ThumbWidth(t) / 2 + 3;
  int mid = ThumbTop(t) + t.thumbLength / 2;
  return RECT{half, mid - 2, AlongLength(t.hwnd) - half, mid + 2};
}

int Span(const Trackbar& t) { return std::max(1, t.max - t.min); }

int XOf(const Trackbar& t, int pos) {
  RECT ch = ChannelH(t);
  int width = ch.right - ch.left - 1;
  int rel = pos - t.min;
  if (StyleOf(t.hwnd) & TBS_REVERSED) rel = t.max - pos;
  return ch.left + static_cast<int>(static_cast<long long>(rel) * width / Span(t));
}

int PosOf(const Trackbar& t, int x) {
  RECT ch = ChannelH(t);
  int width = std::max(1, static_cast<int>(ch.right - ch.left - 1));
  long long rel = (static_cast<long long>(x - ch.left) * Span(t) + width / 2) / width;
  int p = static_cast<int>(rel) + t.min;
  if (StyleOf(t.hwnd) & TBS_REVERSED) p = t.max - static_cast<int>(rel);
  return std::clamp(p, t.min, t.max);
}

RECT ThumbH(const Trackbar& t) {
  int x = XOf(t, t.pos);
  int w = ThumbWidth(t);
  int top = ThumbTop(t);
  return RECT{x - w / 2, top, x - w / 2 + w, top + t.thumbLength};
}

int Along(const Trackbar& t, POINT p) { return Vert(t.hwnd) ? p.y : p.x; }

void Notify(Trackbar& t, int code, int pos = 0) {
  HWND parent = NotifyTarget(t.hwnd);
  if (!parent) return;
  bool carries = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendMessageW(parent, Vert(t.hwnd) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(carries ? pos : 0)), reinterpret_cast<LPARAM>(t.hwnd));
}

void UpdateTip(Trackbar& t) {
  if (!t.tooltip || t.mode != Trackbar::Mode::Drag) return;
  std::wstring text = std::to_wstring(t.pos);
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = t.hwnd;
  ti.uId = 0;
  ti.lpszText = text.data();
  SendMessageW(t.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  RECT th = Turn(t.hwnd, ThumbH(t));
  POINT at{th.right + 4, th.top};
  if (!Vert(t.hwnd)) at = POINT{th.left, th.top - 24};
  ClientToScreen(t.hwnd, &at);
  SendMessageW(t.tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
}

// Moves to pos (clamped) if TBS_NOTIFYBEFOREMOVE lets it; true when moved.
bool MoveTo(Trackbar& t, int pos, int reason) {
  pos = std::clamp(pos, t.min, t.max);
  if (pos == t.pos) return false;
  if (StyleOf(t.hwnd) & TBS_NOTIFYBEFOREMOVE) {
    NMTRBTHUMBPOSCHANGING nm{};
    nm.dwPos = static_cast<DWORD>(pos);
    nm.nReason = reason;
    if (SendNotify(t.hwnd, &nm.hdr, TRBN_THUMBPOSCHANGING)) return false;
  }
  t.pos = pos;
  InvalidateRect(t.hwnd, nullptr, TRUE);
  UpdateTip(t);
  return true;
}

void PageStep(Trackbar& t) {
  int thumbX = XOf(t, t.pos);
  int at = Along(t, t.pagePt);
  // Stops once the thumb has reached the pointer.
  if ((t.pageDir < 0 && at >= thumbX) || (t.pageDir > 0 && at <= thumbX)) return;
  bool reversed = StyleOf(t.hwnd) & TBS_REVERSED;
  int sign = reversed ? -t.pageDir : t.pageDir;
  int code = sign < 0 ? TB_PAGEUP : TB_PAGEDOWN;
  if (MoveTo(t, t.pos + sign * t.page, code)) Notify(t, code);
}

void DrawTics(Trackbar& t, HDC dc) {
  DWORD s = StyleOf(t.hwnd);
  if (s & TBS_NOTICKS) return;
  std::vector<int> at;
  at.push_back(t.min);
  if ((s & TBS_AUTOTICKS) && t.ticFreq > 0)
    for (int v = t.min + t.ticFreq; v < t.max; v += t.ticFreq) at.push_back(v);
  for (int v : t.tics) at.push_back(v);
  at.push_back(t.max);
  RECT th = ThumbH(t);
  bool below = !(s & TBS_TOP) || (s & TBS_BOTH);
  bool above = (s & (TBS_TOP | TBS_BOTH)) != 0;
  for (int v : at) {
    int x = XOf(t, v);
    int len = (v == t.min || v == t.max) ? kTickLength + 1 : kTickLength;
    auto line = [&](int y0, int y1) {
      RECT r = Turn(t.hwnd, RECT{x, y0, x + 1, y1});
      FillSys(dc, r, COLOR_BTNTEXT);
    };
    if (below) line(th.bottom + 1, th.bottom + 1 + len);
    if (above) line(th.top - 1 - len, th.top - 1);
  }
}

void DrawChannel(Trackbar& t, HDC dc) {
  RECT ch = Turn(t.hwnd, ChannelH(t));
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  RECT inner = ch;
  InflateRect(&inner, -2, -2);
  FillSys(dc, inner, COLOR_WINDOW);
  if ((StyleOf(t.hwnd) & TBS_ENABLESELRANGE) && t.selStart >= 0 && t.selEnd > t.selStart) {
    RECT chH = ChannelH(t);
    RECT sel{XOf(t, t.selStart), chH.top + 1, XOf(t, t.selEnd) + 1, chH.bottom - 1};
    FillSys(dc, Turn(t.hwnd, sel), COLOR_HIGHLIGHT);
  }
}

void DrawThumb(Trackbar& t, HDC dc) {
  RECT th = Turn(t.hwnd, ThumbH(t));
  bool pressed = t.mode == Trackbar::Mode::Drag;
  FillSys(dc, th, pressed ? COLOR_3DLIGHT : COLOR_3DFACE);
  DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
  if (!IsWindowEnabled(t.hwnd)) {
    RECT in = th;
    InflateRect(&in, -2, -2);
    FillSys(dc, in, COLOR_3DLIGHT);
  }
}

void Paint(Trackbar& t, HDC dc) {
  RECT c = Client(t.hwnd);
  HBRUSH bg = sonvera::controls::detail::ControlColor(t.hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &c, bg);
  LRESULT pre = SendCustomDraw(t.hwnd, CDDS_PREPAINT, dc, c);
  if (pre & CDRF_SKIPDEFAULT) return;
  bool items = pre & CDRF_NOTIFYITEMDRAW;
  auto part = [&](DWORD_PTR spec, RECT r, void (*draw)(Trackbar&, HDC)) {
    LRESULT res = items ? SendCustomDraw(t.hwnd, CDDS_ITEMPREPAINT, dc, r, spec) : CDRF_DODEFAULT;
    if (!(res & CDRF_SKIPDEFAULT)) draw(t, dc);
    if (items && (res & CDRF_NOTIFYPOSTPAINT)) SendCustomDraw(t.hwnd, CDDS_ITEMPOSTPAINT, dc, r, spec);
  };
  part(TBCD_TICS, c, DrawTics);
  part(TBCD_CHANNEL, Turn(t.hwnd, ChannelH(t)), DrawChannel);
  if (!(StyleOf(t.hwnd) & TBS_NOTHUMB)) part(TBCD_THUMB, Turn(t.hwnd, ThumbH(t)), DrawThumb);
  if (GetFocus() == t.hwnd) DrawFocusRect(dc, &c);
  if (pre & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(t.hwnd, CDDS_POSTPAINT, dc, c);
}

void SetRange(Trackbar& t, int lo, int hi, bool redraw) {
  t.min = lo;
  t.max = std::max(lo, hi);
  if (t.pageDefault) t.page = std::max(1, (t.max - t.min) / 5);
  t.pos = std::clamp(t.pos, t.min, t.max);
  if (redraw) InvalidateRect(t.hwnd, nullptr, TRUE);
}

void EndMode(Trackbar& t) {
  auto mode = t.mode;
  t.mode = Trackbar::Mode::None;
  KillTimer(t.hwnd, kPageTimer);
  if (t.tooltip && mode == Trackbar::Mode::Drag) {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = t.hwnd;
    SendMessageW(t.tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  }
  if (GetCapture() == t.hwnd) ReleaseCapture();
  InvalidateRect(t.hwnd, nullptr, TRUE);
  if (mode == Trackbar::Mode::Drag) Notify(t, TB_THUMBPOSITION, t.pos);
  if (mode != Trackbar::Mode::None) Notify(t, TB_ENDTRACK);
}

void MakeTooltip(Trackbar& t) {
  t.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                              t.hwnd, nullptr, nullptr, nullptr);
  if (!t.tooltip) return;
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = t.hwnd;
  ti.lpszText = const_cast<LPWSTR>(L"");
  SendMessageW(t.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  NMTOOLTIPSCREATED nm{};
  nm.hwndToolTips = t.tooltip;
  SendNotify(t.hwnd, &nm.hdr, NM_TOOLTIPSCREATED);
}

void PlaceBuddies(Trackbar& t) {
  HWND parent = GetParent(t.hwnd);
  RECT r;
  GetWindowRect(t.hwnd, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  for (int i = 0; i < 2; ++i) {
    HWND b = t.buddies[i];
    if (!b) continue;
    RECT br;
    GetWindowRect(b, &br);
    int w = br.right - br.left, h = br.bottom - br.top;
    int x, y;
    if (Vert(t.hwnd)) {
      x = (r.left + r.right - w) / 2;
      y = i == 0 ? r.top - h : r.bottom;
    } else {
      x = i == 0 ? r.left - w : r.right;
      y = (r.top + r.bottom - h) / 2;
    }
    SetWindowPos(b, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Trackbar* t = StateOf<Trackbar>(hwnd);
  if (!t) {
    NewStateAt<Trackbar>(hwnd, msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(hwnd) & TBS_TOOLTIPS) MakeTooltip(*t);
      return 0;
    case WM_NCDESTROY:
      if (t->tooltip) DestroyWindow(t->tooltip);
      return FreeState(hwnd, t, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*t, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      SetFocus(hwnd);
      POINT p{MouseX(lParam), MouseY(lParam)};
      RECT th = Turn(hwnd, ThumbH(*t));
      SetCapture(hwnd);
      if (!(StyleOf(hwnd) & TBS_NOTHUMB) && PtInRect(&th, p)) {
        t->mode = Trackbar::Mode::Drag;
        t->dragOffset = Along(*t, p) - XOf(*t, t->pos);
        if (t->tooltip) {
          TTTOOLINFOW ti{};
          ti.cbSize = sizeof(ti);
          ti.hwnd = hwnd;
          UpdateTip(*t);
          SendMessageW(t->tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
          UpdateTip(*t);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      t->mode = Trackbar::Mode::Page;
      t->pagePt = p;
      t->pageDir = Along(*t, p) < XOf(*t, t->pos) ? -1 : 1;
      PageStep(*t);
      SetTimer(hwnd, kPageTimer, 400, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p{MouseX(lParam), MouseY(lParam)};
      if (t->mode == Trackbar::Mode::Drag) {
        int pos = PosOf(*t, Along(*t, p) - t->dragOffset);
        if (MoveTo(*t, pos, TB_THUMBTRACK)) Notify(*t, TB_THUMBTRACK, t->pos);
      } else if (t->mode == Trackbar::Mode::Page) {
        t->pagePt = p;
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kPageTimer && t->mode == Trackbar::Mode::Page) {
        PageStep(*t);
        SetTimer(hwnd, kPageTimer, 100, nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
      EndMode(*t);
      return 0;
    case WM_CAPTURECHANGED:
      if (t->mode != Trackbar::Mode::None && reinterpret_cast<HWND>(lParam) != hwnd) EndMode(*t);
      return 0;
    case WM_KEYDOWN: {
      bool reversed = StyleOf(hwnd) & TBS_REVERSED;
      int target = t->pos, code = -1;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          code = TB_LINEUP;
          target = t->pos - (reversed ? -t->line : t->line);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          code = TB_LINEDOWN;
          target = t->pos + (reversed ? -t->line : t->line);
          break;
        case VK_PRIOR:
          code = TB_PAGEUP;
          target = t->pos - t->page;
          break;
        case VK_NEXT:
          code = TB_PAGEDOWN;
          target = t->pos + t->page;
          break;
        case VK_HOME:
          code = TB_TOP;
          target = t->min;
          break;
        case VK_END:
          code = TB_BOTTOM;
          target = t->max;
          break;
        default:
          return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      if (MoveTo(*t, target, code)) Notify(*t, code);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
          Notify(*t, TB_ENDTRACK);
          return 0;
        default:
          return DefWindowProcW(hwnd, msg, wParam, lParam);
      }

    case TBM_GETPOS:
      return t->pos;
    case TBM_GETRANGEMIN:
      return t->min;
    case TBM_GETRANGEMAX:
      return t->max;
    case TBM_SETPOS:
      t->pos = std::clamp(static_cast<int>(lParam), t->min, t->max);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETPOSNOTIFY:
      if (MoveTo(*t, static_cast<int>(lParam), TB_THUMBPOSITION)) Notify(*t, TB_THUMBPOSITION, t->pos);
      return 0;
    case TBM_SETRANGE:
      SetRange(*t, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
      return 0;
    case TBM_SETRANGEMIN:
      SetRange(*t, static_cast<int>(lParam), t->max, wParam);
      return 0;
    case TBM_SETRANGEMAX:
      SetRange(*t, t->min, static_cast<int>(lParam), wParam);
      return 0;
    case TBM_SETTICFREQ:
      t->ticFreq = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETTIC: {
      int v = static_cast<int>(lParam);
      if (v < t->min || v > t->max) return FALSE;
      t->tics.push_back(v);
      std::sort(t->tics.begin(), t->tics.end());
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TBM_CLEARTICS:
      t->tics.clear();
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETNUMTICS: {
      if (StyleOf(hwnd) & TBS_NOTICKS) return 0;
      int n = 2 + static_cast<int>(t->tics.size());
      if ((StyleOf(hwnd) & TBS_AUTOTICKS) && t->ticFreq > 0)
        for (int v = t->min + t->ticFreq; v < t->max; v += t->ticFreq) ++n;
      return n;
    }
    case TBM_GETTIC:
      // Only the ticks set with TBM_SETTIC are numbered (not the ends).
      if (wParam >= t->tics.size()) return -1;
      return t->tics[wParam];
    case TBM_GETTICPOS:
      if (wParam >= t->tics.size()) return -1;
      return XOf(*t, t->tics[wParam]);
    case TBM_SETPAGESIZE: {
      int old = t->page;
      t->page = static_cast<int>(lParam);
      t->pageDefault = false;
      return old;
    }
    case TBM_GETPAGESIZE:
      return t->page;
    case TBM_SETLINESIZE: {
      int old = t->line;
      t->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE:
      return t->line;
    case TBM_SETSEL:
      t->selStart = static_cast<short>(LOWORD(lParam));
      t->selEnd = static_cast<short>(HIWORD(lParam));
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETSELSTART:
      t->selStart = static_cast<int>(lParam);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETSELEND:
      t->selEnd = static_cast<int>(lParam);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETSELSTART:
      return t->selStart;
    case TBM_GETSELEND:
      return t->selEnd;
    case TBM_CLEARSEL:
      t->selStart = t->selEnd = -1;
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETTHUMBRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = Turn(hwnd, ThumbH(*t));
      return 0;
    case TBM_GETCHANNELRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = Turn(hwnd, ChannelH(*t));
      return 0;
    case TBM_SETTHUMBLENGTH:
      if (StyleOf(hwnd) & TBS_FIXEDLENGTH) {
        t->thumbLength = std::max(4, static_cast<int>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case TBM_GETTHUMBLENGTH:
      return t->thumbLength;
    case TBM_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(t->tooltip);
    case TBM_SETTOOLTIPS: {
      HWND old = t->tooltip;
      t->tooltip = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TBM_SETBUDDY: {
      int side = wParam ? 0 : 1;  // TRUE: left (top), FALSE: right (bottom)
      HWND old = t->buddies[side];
      t->buddies[side] = reinterpret_cast<HWND>(lParam);
      PlaceBuddies(*t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TBM_GETBUDDY:
      return reinterpret_cast<LRESULT>(t->buddies[wParam ? 0 : 1]);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTrackbarClass() { RegisterClass(TRACKBAR_CLASSW, TrackbarProc, CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::commctrl::detail
