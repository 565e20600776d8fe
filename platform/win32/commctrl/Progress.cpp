// The progress bar: a sunken box filled from the left (from the bottom with
// PBS_VERTICAL) in blocks, or smoothly with PBS_SMOOTH; PBS_MARQUEE moves
// a group of blocks through the box on a timer instead.

#include "platform/win32/commctrl/Progress.h"

#include <algorithm>

#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr UINT_PTR kMarqueeTimer = 1;
constexpr int kMarqueeBlocks = 5;

struct Progress {
  HWND hwnd = nullptr;
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
  bool marquee = false;
  int marqueeAt = 0;  // offset of the moving group along the bar, in pixels
  int state = PBST_NORMAL;
};

bool Vertical(HWND h) { return StyleOf(h) & PBS_VERTICAL; }

COLORREF BarColor(const Progress& p) { return p.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p.bar; }

// Inner rectangle without the one-pixel sunken border.
RECT Inner(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  InflateRect(&c, -1, -1);
  return c;
}

int Length(HWND h) {
  RECT r = Inner(h);
  return Vertical(h) ? r.bottom - r.top : r.right - r.left;
}
int Thickness(HWND h) {
  RECT r = Inner(h);
  return Vertical(h) ? r.right - r.left : r.bottom - r.top;
}

// A span along the bar [from, to) as a rectangle.
RECT SpanRect(HWND h, int from, int to) {
  RECT r = Inner(h);
  if (Vertical(h)) return RECT{r.left, r.bottom - to, r.right, r.bottom - from};
  return RECT{r.left + from, r.top, r.left + to, r.bottom};
}

void Paint(Progress& p, HDC dc) {
  RECT c;
  GetClientRect(p.hwnd, &c);
  if (p.bk == CLR_DEFAULT) FillSys(dc, c, COLOR_3DFACE);
  else FillColor(dc, c, p.bk);
  DrawEdge(dc, &c, BDR_SUNKENOUTER, BF_RECT);
  int len = Length(p.hwnd);
  bool smooth = StyleOf(p.hwnd) & PBS_SMOOTH;
  int block = std::max(2, (Thickness(p.hwnd) - 2) * 2 / 3);
  int gap = 2;
  COLORREF bar = BarColor(p);
  if (p.state == PBST_ERROR) bar = RGB(0xC0, 0x00, 0x00);
  else if (p.state == PBST_PAUSED) bar = RGB(0xC0, 0xC0, 0x00);
  auto blocks = [&](int from, int to) {
    // Blocks start at the bar's beginning, each block+gap long.
    for (int x = 0; x < to; x += block + gap) {
      int b0 = std::max(x, from), b1 = std::min(x + block, to);
      if (b1 > b0) FillColor(dc, SpanRect(p.hwnd, b0 + 1, b1 + 1), bar);
    }
  };
  if (p.marquee && (StyleOf(p.hwnd) & PBS_MARQUEE)) {
    int groupLen = kMarqueeBlocks * (block + gap);
    int from = p.marqueeAt - groupLen;
    int b0 = std::max(0, from), b1 = std::min(len, p.marqueeAt);
    if (b1 > b0) {
      // Aligned to the block grid so the blocks stand still while the group moves.
      int first = (b0 / (block + gap)) * (block + gap);
      for (int x = first; x < b1; x += block + gap) {
        int s = std::max(x, b0), e = std::min(x + block, b1);
        if (e > s) FillColor(dc, SpanRect(p.hwnd, s, e), bar);
      }
    }
    return;
  }
  int span = std::max(1, p.high - p.low);
  int filled = static_cast<int>(static_cast<long long>(std::clamp(p.pos, p.low, p.high) - p.low) * len / span);
  if (smooth) {
    if (filled > 0) FillColor(dc, SpanRect(p.hwnd, 0, filled), bar);
  } else {
    // Only whole blocks but the last one is shown as soon as it is half full.
    blocks(0, filled > 0 ? std::min(len - 1, filled) : 0);
  }
}

int SetPos(Progress& p, int v) {
  int old = p.pos;
  p.pos = std::clamp(v, std::min(p.low, p.high), std::max(p.low, p.high));
  if (p.pos != old) InvalidateRect(p.hwnd, nullptr, TRUE);
  return old;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Progress* p = StateOf<Progress>(hwnd);
  if (!p) {
    NewStateAt<Progress>(hwnd, msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_NCDESTROY:
      return FreeState(hwnd, p, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*p, dc); });
    case WM_TIMER:
      if (wParam == kMarqueeTimer && p->marquee) {
        int block = std::max(2, (Thickness(hwnd) - 2) * 2 / 3);
        p->marqueeAt += block + 2;
        int groupLen = kMarqueeBlocks * (block + 2);
        if (p->marqueeAt - groupLen > Length(hwnd)) p->marqueeAt = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case PBM_SETRANGE: {
      LRESULT old = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
      p->low = static_cast<short>(LOWORD(lParam));
      p->high = static_cast<short>(HIWORD(lParam));
      SetPos(*p, p->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
      p->low = static_cast<int>(wParam);
      p->high = static_cast<int>(lParam);
      SetPos(*p, p->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE:
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
        r->iLow = p->low;
        r->iHigh = p->high;
      }
      return wParam ? p->low : p->high;
    case PBM_SETPOS:
      return SetPos(*p, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetPos(*p, p->pos + static_cast<int>(wParam));
    case PBM_GETPOS:
      return p->pos;
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_GETSTEP:
      return p->step;
    case PBM_STEPIT: {
      // Past the end it starts over from the beginning.
      int old = p->pos;
      int next = p->pos + p->step;
      int span = p->high - p->low;
      if (span > 0 && next > p->high) next = p->low + (next - p->high) % span;
      else if (span > 0 && next < p->low) next = p->high - (p->low - next) % span;
      p->pos = next;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = p->bar;
      p->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETBARCOLOR:
      return p->bar;
    case PBM_SETBKCOLOR: {
      COLORREF old = p->bk;
      p->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETBKCOLOR:
      return p->bk;
    case PBM_SETMARQUEE:
      if (!(StyleOf(hwnd) & PBS_MARQUEE)) return FALSE;
      p->marquee = wParam != 0;
      if (p->marquee) {
        SetTimer(hwnd, kMarqueeTimer, lParam ? static_cast<UINT>(lParam) : 30u, nullptr);
      } else {
        KillTimer(hwnd, kMarqueeTimer);
        p->marqueeAt = 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case PBM_SETSTATE: {
      int old = p->state;
      if (wParam >= PBST_NORMAL && wParam <= PBST_PAUSED) p->state = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETSTATE:
      return p->state;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterProgressClass() { RegisterClass(PROGRESS_CLASSW, ProgressProc, CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::commctrl::detail
