// The month calendar: one month with a title (month name and year between
// two arrow buttons), the abbreviated day names, six weeks of days with
// the neighbouring months' days greyed, and the "today" line. Selection
// changes report MCN_SELCHANGE; a click on a day also MCN_SELECT.
// Notifications go to CCM_SETNOTIFYWINDOW's window when set (the date
// picker's drop-down uses that), else to the parent.

#include <algorithm>
#include <string>

#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/commctrl/detail/Dates.h"
#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/nls/Locale.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr int kMargin = 4;

struct MonthCal {
  HWND hwnd = nullptr;
  HWND notify = nullptr;
  SYSTEMTIME sel{};
  SYSTEMTIME today{};
  bool todaySet = false;
  int year = 2000, month = 1;  // shown
  DWORD rangeFlags = 0;
  SYSTEMTIME range[2]{};
  int firstDay = -1;  // 0 Monday … 6 Sunday; -1 the locale's
  COLORREF colors[6] = {CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT};
  HFONT font = nullptr;
};

COLORREF Color(const MonthCal& m, int which) {
  if (m.colors[which] != CLR_DEFAULT) return m.colors[which];
  switch (which) {
    case MCSC_BACKGROUND: return GetSysColor(COLOR_WINDOW);
    case MCSC_TEXT: return GetSysColor(COLOR_WINDOWTEXT);
    case MCSC_TITLEBK: return GetSysColor(COLOR_ACTIVECAPTION);
    case MCSC_TITLETEXT: return GetSysColor(COLOR_CAPTIONTEXT);
    case MCSC_MONTHBK: return GetSysColor(COLOR_WINDOW);
    default: return GetSysColor(COLOR_GRAYTEXT);
  }
}

int FirstDay(const MonthCal& m) { return m.firstDay >= 0 ? m.firstDay : LocaleFirstDayOfWeek(); }

struct Metrics {
  int cellW, cellH, titleH, namesH, todayH;
};

Metrics MetricsOf(const MonthCal& m) {
  int fh = FontHeight(m.font);
  int w = std::max(TextWidth(m.font, L"Mi", 2), TextWidth(m.font, L"30", 2)) + 10;
  Metrics k{};
  k.cellW = w;
  k.cellH = fh + 4;
  k.titleH = fh + 10;
  k.namesH = fh + 5;
  k.todayH = (StyleOf(m.hwnd) & MCS_NOTODAY) ? 0 : fh + 6;
  return k;
}

SIZE MinSize(const MonthCal& m) {
  Metrics k = MetricsOf(m);
  return SIZE{7 * k.cellW + 2 * kMargin, k.titleH + k.namesH + 6 * k.cellH + k.todayH + kMargin};
}

SYSTEMTIME Date(int y, int mo, int d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  return Normalized(st);
}

// The date in the first cell of the grid.
SYSTEMTIME GridStart(const MonthCal& m) {
  int dow = DayOfWeek(m.year, m.month, 1);          // 0 Sunday
  int first = (FirstDay(m) + 1) % 7;                // as 0 Sunday
  int offset = (dow - first + 7) % 7;
  return AddDays(Date(m.year, m.month, 1), -offset);
}

RECT CellRect(const MonthCal& m, int index) {
  Metrics k = MetricsOf(m);
  int col = index % 7, row = index / 7;
  int x = kMargin + col * k.cellW, y = k.titleH + k.namesH + row * k.cellH;
  return RECT{x, y, x + k.cellW, y + k.cellH};
}

RECT ArrowRect(const MonthCal& m, int which) {
  Metrics k = MetricsOf(m);
  RECT c;
  GetClientRect(m.hwnd, &c);
  int size = k.titleH - 6;
  if (which == 0) return RECT{kMargin, 3, kMargin + size + 4, 3 + size};
  return RECT{c.right - kMargin - size - 4, 3, c.right - kMargin, 3 + size};
}

RECT TodayRect(const MonthCal& m) {
  Metrics k = MetricsOf(m);
  int y = k.titleH + k.namesH + 6 * k.cellH;
  RECT c;
  GetClientRect(m.hwnd, &c);
  return RECT{kMargin, y, c.right - kMargin, y + k.todayH};
}

bool InRange(const MonthCal& m, const SYSTEMTIME& st) {
  if ((m.rangeFlags & GDTR_MIN) && CompareDates(st, m.range[0]) < 0) return false;
  if ((m.rangeFlags & GDTR_MAX) && CompareDates(st, m.range[1]) > 0) return false;
  return true;
}

SYSTEMTIME TodayOf(const MonthCal& m) { return m.todaySet ? m.today : Today(); }

LRESULT Notify(MonthCal& m, UINT code) {
  NMSELCHANGE nm{};
  nm.stSelStart = m.sel;
  nm.stSelEnd = m.sel;
  nm.nmhdr.hwndFrom = m.hwnd;
  nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m.hwnd));
  nm.nmhdr.code = code;
  HWND target = m.notify ? m.notify : NotifyTarget(m.hwnd);
  if (!target) return 0;
  return SendMessageW(target, WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Selects a date as the user did; true when it changed.
bool Select(MonthCal& m, SYSTEMTIME st) {
  st = Normalized(st);
  if (!IsValidDate(st) || !InRange(m, st)) return false;
  bool changed = CompareDates(st, m.sel) != 0;
  // The time of day of the selection is kept.
  m.sel.wYear = st.wYear;
  m.sel.wMonth = st.wMonth;
  m.sel.wDay = st.wDay;
  m.sel.wDayOfWeek = st.wDayOfWeek;
  m.year = st.wYear;
  m.month = st.wMonth;
  InvalidateRect(m.hwnd, nullptr, TRUE);
  if (changed) Notify(m, MCN_SELCHANGE);
  return changed;
}

void Paint(MonthCal& m, HDC dc) {
  RECT c;
  GetClientRect(m.hwnd, &c);
  Metrics k = MetricsOf(m);
  HBRUSH bg = CreateSolidBrush(Color(m, MCSC_BACKGROUND));
  FillRect(dc, &c, bg);
  DeleteObject(bg);
  // Title.
  RECT title{0, 0, c.right, k.titleH};
  HBRUSH tb = CreateSolidBrush(Color(m, MCSC_TITLEBK));
  FillRect(dc, &title, tb);
  DeleteObject(tb);
  std::wstring head = LocaleString(LOCALE_SMONTHNAME1 + m.month - 1) + L" " + std::to_wstring(m.year);
  DrawTextIn(dc, m.font, head, title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, Color(m, MCSC_TITLETEXT));
  for (int which = 0; which < 2; ++which) {
    RECT a = ArrowRect(m, which);
    DrawButtonFace(dc, a, false, false, false);
    DrawArrowGlyph(dc, a, which == 0 ? 2 : 3, GetSysColor(COLOR_BTNTEXT));
  }
  // Day names, starting with the first day of the week.
  for (int col = 0; col < 7; ++col) {
    int day = (FirstDay(m) + col) % 7;  // 0 Monday
    std::wstring name = LocaleString(LOCALE_SABBREVDAYNAME1 + day);
    if (name.size() > 2) name.resize(2);
    RECT r{kMargin + col * k.cellW, k.titleH, kMargin + (col + 1) * k.cellW, k.titleH + k.namesH - 1};
    DrawTextIn(dc, m.font, name, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, Color(m, MCSC_TITLEBK));
  }
  RECT line{kMargin, k.titleH + k.namesH - 2, c.right - kMargin, k.titleH + k.namesH - 1};
  FillSys(dc, line, COLOR_GRAYTEXT);
  // Days.
  SYSTEMTIME day = GridStart(m);
  SYSTEMTIME today = TodayOf(m);
  for (int i = 0; i < 42; ++i, day = AddDays(day, 1)) {
    RECT r = CellRect(m, i);
    bool inMonth = day.wMonth == m.month;
    bool selected = CompareDates(day, m.sel) == 0;
    COLORREF text = inMonth ? Color(m, MCSC_TEXT) : Color(m, MCSC_TRAILINGTEXT);
    if (!InRange(m, day)) text = GetSysColor(COLOR_GRAYTEXT);
    if (selected) {
      RECT s = r;
      InflateRect(&s, -1, 0);
      FillSys(dc, s, COLOR_HIGHLIGHT);
      text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    DrawTextIn(dc, m.font, std::to_wstring(day.wDay), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, text);
    if (!(StyleOf(m.hwnd) & MCS_NOTODAYCIRCLE) && CompareDates(day, today) == 0) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FrameRect(dc, &r, red);
      DeleteObject(red);
    }
  }
  if (k.todayH) {
    std::wstring t = L"Heute: " + FormatDatePicture(today, LocaleString(LOCALE_SSHORTDATE).c_str());
    RECT r = TodayRect(m);
    DrawTextIn(dc, m.font, t, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, Color(m, MCSC_TEXT));
  }
  if (GetFocus() == m.hwnd) {
    RECT f = c;
    InflateRect(&f, -1, -1);
    DrawFocusRect(dc, &f);
  }
}

void ShowMonth(MonthCal& m, int delta) {
  SYSTEMTIME shown = Date(m.year, m.month, 1);
  shown = AddMonths(shown, delta);
  // No scrolling to a month wholly outside the range.
  SYSTEMTIME last = shown;
  last.wDay = static_cast<WORD>(DaysInMonth(shown.wYear, shown.wMonth));
  if ((m.rangeFlags & GDTR_MIN) && CompareDates(last, m.range[0]) < 0) return;
  if ((m.rangeFlags & GDTR_MAX) && CompareDates(shown, m.range[1]) > 0) return;
  // The selection moves along to the same day of the new month.
  SYSTEMTIME next = AddMonths(m.sel, delta);
  if (InRange(m, next)) {
    Select(m, next);
  }
  m.year = shown.wYear;
  m.month = shown.wMonth;
  InvalidateRect(m.hwnd, nullptr, TRUE);
}

LRESULT CALLBACK MonthCalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MonthCal* m = StateOf<MonthCal>(hwnd);
  if (!m) {
    if ((m = NewStateAt<MonthCal>(hwnd, msg))) {
      m->sel = Today();
      m->sel.wHour = m->sel.wMinute = m->sel.wSecond = m->sel.wMilliseconds = 0;
      m->year = m->sel.wYear;
      m->month = m->sel.wMonth;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_NCDESTROY:
      return FreeState(hwnd, m, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*m, dc); });
    case WM_SETFONT:
      m->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(m->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{MouseX(lParam), MouseY(lParam)};
      if (!(StyleOf(hwnd) & WS_POPUP) && GetFocus() != hwnd) SetFocus(hwnd);
      for (int which = 0; which < 2; ++which) {
        RECT a = ArrowRect(*m, which);
        if (PtInRect(&a, p)) {
          ShowMonth(*m, which == 0 ? -1 : 1);
          return 0;
        }
      }
      RECT t = TodayRect(*m);
      if (!(StyleOf(hwnd) & MCS_NOTODAY) && PtInRect(&t, p)) {
        SYSTEMTIME today = TodayOf(*m);
        if (InRange(*m, today)) {
          Select(*m, today);
          Notify(*m, MCN_SELECT);
        }
        return 0;
      }
      SYSTEMTIME day = GridStart(*m);
      for (int i = 0; i < 42; ++i, day = AddDays(day, 1)) {
        RECT r = CellRect(*m, i);
        if (PtInRect(&r, p)) {
          if (!InRange(*m, day)) return 0;
          Select(*m, day);
          Notify(*m, MCN_SELECT);
          return 0;
        }
      }
      return 0;
    }
    case WM_KEYDOWN: {
      SYSTEMTIME next = m->sel;
      switch (wParam) {
        case VK_LEFT: next = AddDays(next, -1); break;
        case VK_RIGHT: next = AddDays(next, 1); break;
        case VK_UP: next = AddDays(next, -7); break;
        case VK_DOWN: next = AddDays(next, 7); break;
        case VK_PRIOR: next = AddMonths(next, -1); break;
        case VK_NEXT: next = AddMonths(next, 1); break;
        case VK_HOME: next.wDay = 1; break;
        case VK_END: next.wDay = static_cast<WORD>(DaysInMonth(next.wYear, next.wMonth)); break;
        case VK_RETURN: Notify(*m, MCN_SELECT); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      Select(*m, next);
      return 0;
    }

    case MCM_GETCURSEL:
      if (auto* st = reinterpret_cast<SYSTEMTIME*>(lParam)) {
        *st = m->sel;
        return TRUE;
      }
      return FALSE;
    case MCM_SETCURSEL: {
      auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (!st || !IsValidDate(*st) || !InRange(*m, *st)) return FALSE;
      m->sel = Normalized(*st);
      m->year = st->wYear;
      m->month = st->wMonth;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case MCM_SETRANGE: {
      auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (!st && wParam) return FALSE;
      if ((wParam & GDTR_MIN) && !IsValidDate(st[0])) return FALSE;
      if ((wParam & GDTR_MAX) && !IsValidDate(st[1])) return FALSE;
      m->rangeFlags = static_cast<DWORD>(wParam) & (GDTR_MIN | GDTR_MAX);
      if (m->rangeFlags & GDTR_MIN) m->range[0] = st[0];
      if (m->rangeFlags & GDTR_MAX) m->range[1] = st[1];
      // A selection outside the new range moves to its nearest end.
      if ((m->rangeFlags & GDTR_MIN) && CompareDates(m->sel, m->range[0]) < 0) m->sel = Normalized(m->range[0]);
      if ((m->rangeFlags & GDTR_MAX) && CompareDates(m->sel, m->range[1]) > 0) m->sel = Normalized(m->range[1]);
      m->year = m->sel.wYear;
      m->month = m->sel.wMonth;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case MCM_GETRANGE: {
      auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (st) {
        st[0] = (m->rangeFlags & GDTR_MIN) ? m->range[0] : SYSTEMTIME{};
        st[1] = (m->rangeFlags & GDTR_MAX) ? m->range[1] : SYSTEMTIME{};
      }
      return m->rangeFlags;
    }
    case MCM_GETMINREQRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      SIZE s = MinSize(*m);
      *r = RECT{0, 0, s.cx, s.cy};
      return TRUE;
    }
    case MCM_SETTODAY:
      if (auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam)) {
        m->today = *st;
        m->todaySet = true;
      } else {
        m->todaySet = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case MCM_GETTODAY:
      if (auto* st = reinterpret_cast<SYSTEMTIME*>(lParam)) {
        *st = TodayOf(*m);
        return TRUE;
      }
      return FALSE;
    case MCM_SETCOLOR: {
      if (wParam > MCSC_TRAILINGTEXT) return static_cast<LRESULT>(CLR_INVALID);
      COLORREF old = Color(*m, static_cast<int>(wParam));
      m->colors[wParam] = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case MCM_GETCOLOR:
      if (wParam > MCSC_TRAILINGTEXT) return static_cast<LRESULT>(CLR_INVALID);
      return Color(*m, static_cast<int>(wParam));
    case MCM_SETFIRSTDAYOFWEEK: {
      LRESULT old = MAKELONG(FirstDay(*m), m->firstDay >= 0 && m->firstDay != LocaleFirstDayOfWeek());
      int v = static_cast<int>(lParam);
      m->firstDay = v >= 0 && v <= 6 ? v : -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case MCM_GETFIRSTDAYOFWEEK:
      return MAKELONG(FirstDay(*m), m->firstDay >= 0 && m->firstDay != LocaleFirstDayOfWeek());
    case MCM_HITTEST: {
      auto* hit = reinterpret_cast<MCHITTESTINFO*>(lParam);
      if (!hit || hit->cbSize < MCHITTESTINFO_V1_SIZE) return -1;
      bool full = hit->cbSize >= sizeof(MCHITTESTINFO);
      POINT p = hit->pt;
      hit->uHit = MCHT_NOWHERE;
      RECT c;
      GetClientRect(hwnd, &c);
      if (!PtInRect(&c, p)) return -1;
      Metrics k = MetricsOf(*m);
      RECT prev = ArrowRect(*m, 0), next = ArrowRect(*m, 1), today = TodayRect(*m);
      if (PtInRect(&prev, p)) hit->uHit = MCHT_TITLEBTNPREV;
      else if (PtInRect(&next, p)) hit->uHit = MCHT_TITLEBTNNEXT;
      else if (p.y < k.titleH) hit->uHit = MCHT_TITLEBK;
      else if (p.y < k.titleH + k.namesH) hit->uHit = MCHT_CALENDARDAY;
      else if (k.todayH && PtInRect(&today, p)) hit->uHit = MCHT_TODAYLINK;
      else {
        hit->uHit = MCHT_CALENDARBK;
        SYSTEMTIME day = GridStart(*m);
        for (int i = 0; i < 42; ++i, day = AddDays(day, 1)) {
          RECT r = CellRect(*m, i);
          if (!PtInRect(&r, p)) continue;
          hit->uHit = MCHT_CALENDARDATE;
          if (day.wMonth != m->month)
            hit->uHit |= CompareDates(day, Date(m->year, m->month, 1)) < 0 ? MCHT_PREV : MCHT_NEXT;
          hit->st = day;
          if (full) {
            hit->rc = r;
            hit->iRow = i / 7;
            hit->iCol = i % 7;
            hit->iOffset = 0;
          }
          break;
        }
      }
      return static_cast<LRESULT>(hit->uHit);
    }
    case MCM_GETMAXSELCOUNT:
      return 1;
    case CCM_SETNOTIFYWINDOW: {
      HWND old = m->notify;
      m->notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterMonthCalClass() { RegisterClass(MONTHCAL_CLASSW, MonthCalProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::commctrl::detail
