// The date and time picker. The format (DTM_SETFORMAT or the locale's
// short/long date or time format) is split into fields and literals; the
// focused field is edited with digits and the arrow keys, each change is
// reported with DTN_DATETIMECHANGE. Without DTS_UPDOWN a button drops a
// month calendar down: DTN_DROPDOWN once it exists, the capture held while
// it is open (a press elsewhere closes it), a chosen day reported as a
// change, then DTN_CLOSEUP. DTS_UPDOWN puts an up-down control at the right
// instead that steps the focused field; DTS_SHOWNONE a check box that
// switches between a date and none (GDT_NONE).

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/commctrl/detail/Dates.h"
#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/user/SystemMetrics.h"

namespace sonvera::commctrl::detail {

namespace {

// Every change made by the user ends in a whole SYSTEMTIME that is clamped to the allowed range,
// stored and then reported to the parent. Parse turns the format into segments, Layout measures
// them, and Paint and the mouse handling rely on those rectangles, so Layout has to run after any
// change of text. Typed digits collect in one buffer, which must be applied or dropped before the
// focused field changes. The window procedure routes messages to these helpers, all of which work
// on one state object per window. While the calendar is open, the picker keeps focus and capture
// and forwards keys and mouse messages to it.
enum class Kind { Literal, Day, DayName, Month, Year, Hour12, Hour24, Minute, Second, AmPm };

// One piece of the parsed format. Parse fills kind and text; Layout fills rect in client
// coordinates, which stays valid only until the text, font or size changes.
struct Segment {
  Kind kind = Kind::Literal;
  std::wstring text;  // the literal, or the picture ("dd", "MMMM", …)
  RECT rect{};
};

constexpr int kCheckSize = 13;
constexpr int kUpDownId = 1;

struct DateTime {
  HWND hwnd = nullptr;
  SYSTEMTIME st{};
  // While this is false, st still holds the last date, so checking the box again brings that date
  // back.
  bool checked = true;  // DTS_SHOWNONE: false = no date
  std::wstring format;  // empty: from the style
  std::vector<Segment> segs;
  // Parse and the field moves only ever select an editable segment; -1 means the format has none,
  // and the editing helpers return early then.
  int field = -1;       // index into segs of the focused field
  // Must be emptied whenever field changes, or the digits would be applied to the wrong field.
  std::wstring typed;   // digits typed into the focused field so far
  DWORD rangeFlags = 0;
  // range[0] is the minimum and range[1] the maximum; each counts only while its GDTR_ bit is set
  // in rangeFlags.
  SYSTEMTIME range[2]{};
  // Both fonts belong to the program that sent them; they are used here but not deleted.
  HFONT font = nullptr;
  HFONT mcFont = nullptr;
  COLORREF mcColors[6] = {CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT, CLR_DEFAULT};
  HWND updown = nullptr;
  HWND cal = nullptr;    // the open drop-down
  // Set while CloseCalendar runs, because its own messages and notifications can lead back into
  // it.
  bool closing = false;
};

// A day name can be shown but not edited, since it follows from day, month and year.
bool Editable(Kind k) { return k != Kind::Literal && k != Kind::DayName; }

// Picks the locale format that matches the style. The time and century styles consist of several
// bits, so the whole mask is compared. The century test has to come before the long date test
// because it contains the DTS_LONGDATEFORMAT bit.
std::wstring DefaultFormat(HWND hwnd) {
  DWORD s = StyleOf(hwnd);
  if ((s & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return LocaleString(LOCALE_STIMEFORMAT);
  if ((s & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) {
    std::wstring f = LocaleString(LOCALE_SSHORTDATE);
    // Four-digit years whatever the locale's short format says.
    size_t at = f.find(L'y');
    // Replaces the first run of y, whatever its length: "M/d/yy" becomes "M/d/yyyy", and
    // "yyyy-MM-dd" stays as it is.
    if (at != std::wstring::npos) {
      size_t end = f.find_first_not_of(L'y', at);
      f.replace(at, (end == std::wstring::npos ? f.size() : end) - at, L"yyyy");
    }
    return f;
  }
  if (s & DTS_LONGDATEFORMAT) return LocaleString(LOCALE_SLONGDATE);
  return LocaleString(LOCALE_SSHORTDATE);
}

// Splits the format into segments, a run of the same letter making one field: "dd.MM.yyyy" gives
// Day, ".", Month, ".", Year. It also selects the first editable field and drops typed digits, so
// a new format restarts editing.
void Parse(DateTime& d) {
  std::wstring f = d.format.empty() ? DefaultFormat(d.hwnd) : d.format;
  d.segs.clear();
  // Joins neighbouring literals, so quoted text and the punctuation after it become one segment.
  auto literal = [&](const std::wstring& s) {
    if (!d.segs.empty() && d.segs.back().kind == Kind::Literal) d.segs.back().text += s;
    else d.segs.push_back(Segment{Kind::Literal, s, {}});
  };
  for (size_t i = 0; i < f.size();) {
    wchar_t c = f[i];
    // Quoted text is taken literally, and a doubled quote inside it stands for one quote. A
    // missing closing quote takes the rest of the format; i then passes the end and the loop
    // stops.
    if (c == L'\'') {
      size_t j = i + 1;
      std::wstring lit;
      while (j < f.size()) {
        if (f[j] == L'\'') {
          if (j + 1 < f.size() && f[j + 1] == L'\'') {
            lit += L'\'';
            j += 2;
            continue;
          }
          break;
        }
        lit += f[j++];
      }
      // An empty pair of quotes outside quoted text means a single quote character.
      literal(i + 1 == j && j < f.size() ? L"'" : lit);
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < f.size() && f[j] == c) ++j;
    size_t n = j - i;
    std::wstring run = f.substr(i, n);
    Kind k = Kind::Literal;
    switch (c) {
      // One or two d give the day number, three or more the day name.
      case L'd': k = n >= 3 ? Kind::DayName : Kind::Day; break;
      case L'M': k = Kind::Month; break;
      case L'y': k = Kind::Year; break;
      case L'h': k = Kind::Hour12; break;
      case L'H': k = Kind::Hour24; break;
      case L'm': k = Kind::Minute; break;
      case L's': k = Kind::Second; break;
      case L't': k = Kind::AmPm; break;
      default: break;
    }
    if (k == Kind::Literal) literal(run);
    else d.segs.push_back(Segment{k, run, {}});
    i = j;
  }
  d.field = -1;
  for (size_t i = 0; i < d.segs.size(); ++i)
    if (Editable(d.segs[i].kind)) {
      d.field = static_cast<int>(i);
      break;
    }
  d.typed.clear();
}

std::wstring SegmentText(const DateTime& d, int i) {
  const Segment& s = d.segs[i];
  if (s.kind == Kind::Literal) return s.text;
  // Only the year shows its raw digits, because a half-typed year is not yet in st. The other
  // fields put each acceptable digit into st at once and show the formatted value.
  if (i == d.field && !d.typed.empty() && s.kind == Kind::Year) return d.typed;
  switch (s.kind) {
    case Kind::Day:
    case Kind::DayName:
    case Kind::Month:
    case Kind::Year:
      return FormatDatePicture(d.st, s.text.c_str());
    default:
      return FormatTimePicture(d.st, s.text.c_str());
  }
}

std::wstring DisplayText(const DateTime& d) {
  std::wstring out;
  for (size_t i = 0; i < d.segs.size(); ++i) out += SegmentText(d, static_cast<int>(i));
  return out;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// True when the window has no WS_EX_CLIENTEDGE. The control then paints a sunken edge inside its
// own client area, and everything else is inset by 2 pixels to stay clear of it.
bool HasEdge(HWND h) { return !(ExStyleOf(h) & WS_EX_CLIENTEDGE); }

RECT ButtonRect(const DateTime& d) {
  RECT c;
  GetClientRect(d.hwnd, &c);
  int inset = HasEdge(d.hwnd) ? 2 : 0;
  return RECT{c.right - inset - ButtonWidth(), inset, c.right - inset, c.bottom - inset};
}

RECT CheckRect(const DateTime& d) {
  RECT c;
  GetClientRect(d.hwnd, &c);
  int inset = HasEdge(d.hwnd) ? 2 : 0;
  int y = (c.bottom - kCheckSize) / 2;
  return RECT{inset + 2, y, inset + 2 + kCheckSize, y + kCheckSize};
}

// Places the segments side by side from the left, each as wide as its current text. With the check
// box and an own edge the box spans x 4 to 17, so the text starts at 20.
void Layout(DateTime& d) {
  RECT c;
  GetClientRect(d.hwnd, &c);
  int x = (HasEdge(d.hwnd) ? 2 : 0) + 2;
  if (StyleOf(d.hwnd) & DTS_SHOWNONE) x = CheckRect(d).right + 3;
  for (size_t i = 0; i < d.segs.size(); ++i) {
    std::wstring t = SegmentText(d, static_cast<int>(i));
    int w = TextWidth(d.font, t.c_str(), static_cast<int>(t.size()));
    d.segs[i].rect = RECT{x, 2, x + w, c.bottom - 2};
    x += w;
  }
}

// ---- values ----

int FieldMax(const DateTime& d, Kind k) {
  switch (k) {
    case Kind::Day: return DaysInMonth(d.st.wYear, d.st.wMonth);
    case Kind::Month: return 12;
    case Kind::Year: return 9999;
    case Kind::Hour12: return 12;
    case Kind::Hour24: return 23;
    case Kind::Minute:
    case Kind::Second: return 59;
    default: return 0;
  }
}

// The number of digits that completes a field. A picture of one or two y takes a two-digit year, a
// longer one four digits.
int FieldDigits(const DateTime& d, int i) {
  const Segment& s = d.segs[i];
  if (s.kind == Kind::Year) return s.text.size() <= 2 ? 2 : 4;
  return 2;
}

// Only the ends flagged in rangeFlags apply. The maximum is tested last, so it wins if the two
// ends are reversed.
SYSTEMTIME ClampToRange(const DateTime& d, SYSTEMTIME st) {
  if ((d.rangeFlags & GDTR_MIN) && CompareDateTimes(st, d.range[0]) < 0) st = d.range[0];
  if ((d.rangeFlags & GDTR_MAX) && CompareDateTimes(st, d.range[1]) > 0) st = d.range[1];
  return Normalized(st);
}

// Sends the state as it is now, so callers store checked and st first. With GDT_NONE, st still
// carries the kept date.
void NotifyChange(DateTime& d) {
  NMDATETIMECHANGE nm{};
  nm.dwFlags = d.checked ? GDT_VALID : GDT_NONE;
  nm.st = d.st;
  SendNotify(d.hwnd, &nm.nmhdr, DTN_DATETIMECHANGE);
}

void Changed(DateTime& d) {
  Layout(d);
  InvalidateRect(d.hwnd, nullptr, TRUE);
}

// Sets a new value as the user did; reported when it differs.
void Commit(DateTime& d, SYSTEMTIME st) {
  // Clamping comes before the comparison, so a step beyond the range that lands on the current
  // value sends no notification.
  st = ClampToRange(d, st);
  bool differs = CompareDateTimes(st, d.st) != 0;
  d.st = st;
  Changed(d);
  // Sent last, so that a parent asking for the value from its handler already gets the new one.
  if (differs) NotifyChange(d);
}

// Steps the focused field and wraps it within its own limits without carrying into its neighbours:
// 31 January plus one day is 1 January, and December plus one month is January of the same year.
// Pending digits are dropped, not applied.
void StepField(DateTime& d, int delta) {
  if (d.field < 0 || !d.checked) return;
  d.typed.clear();
  SYSTEMTIME st = d.st;
  // The inner remainder can be negative in C++, so the span is added before the second one. For v
  // = 0 in 1..31: -1 % 31 is -1, plus 31 is 30, which gives 31.
  auto wrap = [](int v, int lo, int hi) { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
  switch (d.segs[d.field].kind) {
    case Kind::Day:
      st.wDay = static_cast<WORD>(wrap(st.wDay + delta, 1, DaysInMonth(st.wYear, st.wMonth)));
      break;
    case Kind::DayName:
      st = AddDays(st, delta);
      break;
    case Kind::Month:
      st.wMonth = static_cast<WORD>(wrap(st.wMonth + delta, 1, 12));
      // A shorter month pulls the day back, so 31 January goes to 28 or 29 February. Without this
      // st would hold a date that does not exist.
      st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(st.wYear, st.wMonth)));
      break;
    case Kind::Year:
      // The year stops at its limits instead of wrapping; 1601 is the first year a FILETIME can
      // express.
      st.wYear = static_cast<WORD>(std::clamp(st.wYear + delta, 1601, 9999));
      st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(st.wYear, st.wMonth)));
      break;
    case Kind::Hour12:
    case Kind::Hour24:
      // Both hour kinds step through 0..23, so a 12-hour field going from 11 to 12 also switches
      // between AM and PM.
      st.wHour = static_cast<WORD>(wrap(st.wHour + delta, 0, 23));
      break;
    case Kind::Minute:
      st.wMinute = static_cast<WORD>(wrap(st.wMinute + delta, 0, 59));
      break;
    case Kind::Second:
      st.wSecond = static_cast<WORD>(wrap(st.wSecond + delta, 0, 59));
      break;
    case Kind::AmPm:
      // With two halves of the day, either direction gives the same result and delta is not
      // needed.
      st.wHour = static_cast<WORD>((st.wHour + 12) % 24);
      break;
    default:
      return;
  }
  Commit(d, st);
}

// Applies the digits typed so far to the focused field.
void ApplyTyped(DateTime& d, bool final) {
  if (d.field < 0 || d.typed.empty()) return;
  int v = std::stoi(d.typed);
  Segment& s = d.segs[d.field];
  SYSTEMTIME st = d.st;
  switch (s.kind) {
    case Kind::Day:
      if (v < 1) return;
      st.wDay = static_cast<WORD>(std::min(v, DaysInMonth(st.wYear, st.wMonth)));
      break;
    case Kind::Month:
      if (v < 1 || v > 12) return;
      st.wMonth = static_cast<WORD>(v);
      st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(st.wYear, st.wMonth)));
      break;
    case Kind::Year: {
      size_t n = d.typed.size();
      // A partial year waits for more digits: "20" in a yyyy field must not become 2020 while the
      // user is still typing 2024.
      if (!final && n < static_cast<size_t>(FieldDigits(d, d.field))) return;
      // For example 29 gives 2029 and 30 gives 1930. This also applies to a yyyy field left after
      // two digits.
      if (n <= 2) v = v < 30 ? 2000 + v : 1900 + v;  // two-digit years: 1930..2029
      // A three-digit year such as 202 ends up here; the digits are dropped and the old year is
      // shown again.
      if (v < 1601 || v > 9999) {
        d.typed.clear();
        Changed(d);
        return;
      }
      st.wYear = static_cast<WORD>(v);
      st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(st.wYear, st.wMonth)));
      break;
    }
    case Kind::Hour12:
      if (v < 1 || v > 12) return;
      // Keeps the current half of the day. With 15:00 in st, typing 4 gives 4 + 12 = 16, and
      // typing 12 gives 0 + 12 = 12.
      st.wHour = static_cast<WORD>((v % 12) + (st.wHour >= 12 ? 12 : 0));
      break;
    case Kind::Hour24:
      if (v > 23) return;
      st.wHour = static_cast<WORD>(v);
      break;
    case Kind::Minute:
      if (v > 59) return;
      st.wMinute = static_cast<WORD>(v);
      break;
    case Kind::Second:
      if (v > 59) return;
      st.wSecond = static_cast<WORD>(v);
      break;
    default:
      return;
  }
  // Must happen before Commit, whose layout would otherwise measure the typed year digits instead
  // of the new value.
  if (final || s.kind == Kind::Year) d.typed.clear();
  Commit(d, st);
}

// Applies pending digits, then looks in direction dir for the next editable segment. There is no
// wrapping: at either end the field stays where it is.
void MoveField(DateTime& d, int dir) {
  ApplyTyped(d, true);
  d.typed.clear();
  for (int i = d.field + dir; i >= 0 && i < static_cast<int>(d.segs.size()); i += dir)
    if (Editable(d.segs[i].kind)) {
      d.field = i;
      break;
    }
  Changed(d);
}

void TypeDigit(DateTime& d, wchar_t c) {
  if (d.field < 0 || !d.checked) return;
  Kind k = d.segs[d.field].kind;
  if (k == Kind::AmPm) return;
  int digits = FieldDigits(d, d.field);
  std::wstring next = d.typed + c;
  // A digit that would exceed the maximum starts the field afresh: in a 31-day month, "3" followed
  // by "5" gives 5, not 35. Years are left out because ApplyTyped checks them.
  if (k != Kind::Year && std::stoi(next) > FieldMax(d, k)) next = std::wstring(1, c);
  d.typed = next;
  // A field is also complete when no further digit could fit. In a month field "2" is complete
  // since 20 exceeds 12, while "1" waits because 10 to 12 are possible.
  bool complete = static_cast<int>(d.typed.size()) >= digits ||
                  (k != Kind::Year && std::stoi(d.typed) * 10 > FieldMax(d, k));
  ApplyTyped(d, complete);
  if (complete) {
    d.typed.clear();
    // A complete field moves on to the next one.
    int before = d.field;
    MoveField(d, 1);
    if (d.field == before) Changed(d);
  } else {
    Changed(d);
  }
}

// ---- drop-down ----

void CloseCalendar(DateTime& d, bool accept) {
  if (!d.cal || d.closing) return;
  d.closing = true;
  HWND cal = d.cal;
  if (accept) {
    SYSTEMTIME sel{};
    // The selection has to be read before the calendar window is destroyed.
    SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&sel));
    SYSTEMTIME st = d.st;
    // Only the date parts are copied, so the time of day in st survives.
    st.wYear = sel.wYear;
    st.wMonth = sel.wMonth;
    st.wDay = sel.wDay;
    bool wasUnchecked = !d.checked;
    d.checked = true;
    st = ClampToRange(d, st);
    // Going from no date to a date is a change even if the day is the same as the kept one.
    bool differs = wasUnchecked || CompareDateTimes(st, d.st) != 0;
    d.st = st;
    Changed(d);
    if (differs) NotifyChange(d);
  }
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED back to
  // this window, and that handler closes an open calendar.
  d.cal = nullptr;
  if (GetCapture() == d.hwnd) ReleaseCapture();
  DestroyWindow(cal);
  d.closing = false;
  InvalidateRect(d.hwnd, nullptr, TRUE);
  // Sent once the state is fully reset, so the handler may open the calendar again.
  SendSimpleNotify(d.hwnd, DTN_CLOSEUP);
}

// Creates the calendar hidden, configures it, lets the program adjust it, and only then measures,
// places and shows it. The colours, font and range stored in the picker take effect here.
void OpenCalendar(DateTime& d) {
  if (d.cal || (StyleOf(d.hwnd) & DTS_UPDOWN)) return;
  ApplyTyped(d, true);
  HWND root = GetAncestor(d.hwnd, GA_ROOT);
  HWND cal = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, MONTHCAL_CLASSW, nullptr, WS_POPUP | WS_BORDER, 0, 0, 10,
                             10, root, nullptr, nullptr, nullptr);
  if (!cal) return;
  d.cal = cal;
  // The popup is owned by the root window, so its notifications are pointed at the picker, which
  // waits for MCN_SELECT.
  SendMessageW(cal, CCM_SETNOTIFYWINDOW, reinterpret_cast<WPARAM>(d.hwnd), 0);
  if (d.mcFont) SendMessageW(cal, WM_SETFONT, reinterpret_cast<WPARAM>(d.mcFont), FALSE);
  for (int i = 0; i < 6; ++i)
    if (d.mcColors[i] != CLR_DEFAULT) SendMessageW(cal, MCM_SETCOLOR, i, d.mcColors[i]);
  if (d.rangeFlags) SendMessageW(cal, MCM_SETRANGE, d.rangeFlags, reinterpret_cast<LPARAM>(d.range));
  SYSTEMTIME sel = d.checked ? d.st : Today();
  SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&sel));
  // The program may adjust the calendar now (DTM_GETMONTHCAL).
  SendSimpleNotify(d.hwnd, DTN_DROPDOWN);
  // The DTN_DROPDOWN handler may have closed the calendar, in which case cal is no longer a valid
  // window.
  if (!d.cal) return;
  RECT need{};
  // Measured after the notification, since the program may have changed the font or style there.
  SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  RECT wr;
  GetWindowRect(d.hwnd, &wr);
  // Adds one pixel per side for the WS_BORDER frame.
  int w = need.right + 2, h = need.bottom + 2;
  int x = (StyleOf(d.hwnd) & DTS_RIGHTALIGN) ? wr.right - w : wr.left;
  int y = wr.bottom;
  if (y + h > GetSystemMetrics(SM_CYSCREEN)) y = wr.top - h;  // no room below: above
  // Shown without activation, so the keyboard focus stays with the picker, which passes keys on.
  SetWindowPos(cal, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetCapture(d.hwnd);
  InvalidateRect(d.hwnd, nullptr, TRUE);
}

// A mouse message while the calendar is open (we hold the capture).
void CalendarMouse(DateTime& d, UINT msg, LPARAM lParam) {
  POINT p{MouseX(lParam), MouseY(lParam)};
  POINT screen = p;
  // With the capture held, positions are relative to the picker, so they go through screen
  // coordinates into those of the calendar.
  ClientToScreen(d.hwnd, &screen);
  RECT cr;
  GetWindowRect(d.cal, &cr);
  if (PtInRect(&cr, screen)) {
    POINT cp = screen;
    ScreenToClient(d.cal, &cp);
    SendMessageW(d.cal, msg, MK_LBUTTON, MAKELPARAM(cp.x, cp.y));
    return;
  }
  // Only a press closes the calendar; moves and releases outside it are ignored.
  if (msg == WM_LBUTTONDOWN) CloseCalendar(d, false);
}

// ---- painting ----

void Paint(DateTime& d, HDC dc) {
  RECT c;
  GetClientRect(d.hwnd, &c);
  bool enabled = IsWindowEnabled(d.hwnd);
  FillSys(dc, c, enabled ? COLOR_WINDOW : COLOR_3DFACE);
  if (HasEdge(d.hwnd)) DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT);
  DWORD style = StyleOf(d.hwnd);
  if (style & DTS_SHOWNONE) {
    RECT cb = CheckRect(d);
    FillSys(dc, cb, COLOR_WINDOW);
    DrawEdge(dc, &cb, EDGE_SUNKEN, BF_RECT);
    if (d.checked) {
      // The check mark: two strokes.
      for (int k = 0; k < 3; ++k) {
        SysLine(dc, cb.left + 3, cb.top + 5 + k, cb.left + 5, cb.top + 7 + k, COLOR_WINDOWTEXT);
        SysLine(dc, cb.left + 5, cb.top + 7 + k, cb.left + 10, cb.top + 2 + k, COLOR_WINDOWTEXT);
      }
    }
  }
  // The field highlight is hidden while the calendar is open, because keys go to the calendar
  // then.
  bool focused = GetFocus() == d.hwnd && !d.cal;
  COLORREF text = GetSysColor(enabled && d.checked ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  for (size_t i = 0; i < d.segs.size(); ++i) {
    const Segment& s = d.segs[i];
    std::wstring t = SegmentText(d, static_cast<int>(i));
    COLORREF color = text;
    if (focused && d.checked && static_cast<int>(i) == d.field) {
      FillSys(dc, s.rect, COLOR_HIGHLIGHT);
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    DrawTextIn(dc, d.font, t, s.rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color);
  }
  if (!(style & DTS_UPDOWN)) {
    RECT b = ButtonRect(d);
    DrawButtonFace(dc, b, d.cal != nullptr, false, false);
    if (d.cal) OffsetRect(&b, 1, 1);
    DrawArrowGlyph(dc, b, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
}

// Gives the up-down control the place that the drop-down button has in the other style.
void PlaceUpDown(DateTime& d) {
  if (!d.updown) return;
  RECT c;
  GetClientRect(d.hwnd, &c);
  int inset = HasEdge(d.hwnd) ? 2 : 0;
  SetWindowPos(d.updown, nullptr, c.right - inset - ButtonWidth(), inset, ButtonWidth(), c.bottom - 2 * inset,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DateTime* d = StateOf<DateTime>(hwnd);
  // Until the state exists, messages get default handling; the message that creates it also sets
  // the starting date.
  if (!d) {
    if ((d = NewStateAt<DateTime>(hwnd, msg))) {
      d->st = Today();
      d->st.wMilliseconds = 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_CREATE:
      Parse(*d);
      if (StyleOf(hwnd) & DTS_UPDOWN) {
        d->updown = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, ButtonWidth(), 10, hwnd,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kUpDownId)), nullptr, nullptr);
        // The position rests in the middle of 0..2 so that both arrows can always move. The value
        // itself carries no meaning; only the direction of a step is used.
        SendMessageW(d->updown, UDM_SETRANGE32, 0, 2);
        SendMessageW(d->updown, UDM_SETPOS32, 0, 1);
        PlaceUpDown(*d);
      }
      Layout(*d);
      return 0;
    case WM_NCDESTROY:
      // The calendar is owned by the root window, not by the picker, so it would outlive the
      // picker otherwise.
      if (d->cal) DestroyWindow(d->cal);
      return FreeState(hwnd, d, msg, wParam, lParam);
    case WM_SIZE:
      PlaceUpDown(*d);
      Changed(*d);
      return 0;
    case WM_STYLECHANGED:
      // The style only decides the format while the program has not set one of its own.
      if (d->format.empty()) Parse(*d);
      Changed(*d);
      return 0;
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wParam);
      Layout(*d);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d->font);
    case WM_GETTEXT:
      return CopyOut(DisplayText(*d), reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(DisplayText(*d).size());
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*d, dc); });
    case WM_ENABLE:
      if (d->updown) EnableWindow(d->updown, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      SendSimpleNotify(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      ApplyTyped(*d, true);
      d->typed.clear();
      // Focus moving into the calendar itself must not close it.
      if (d->cal && reinterpret_cast<HWND>(wParam) != d->cal) CloseCalendar(*d, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      SendSimpleNotify(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_CAPTURECHANGED:
      // lParam is the window that gains the capture. If another window takes it, presses elsewhere
      // can no longer be seen, so the calendar closes.
      if (d->cal && reinterpret_cast<HWND>(lParam) != hwnd) CloseCalendar(*d, false);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click and
    // has to count as a press.
    case WM_LBUTTONDBLCLK: {
      POINT p{MouseX(lParam), MouseY(lParam)};
      if (d->cal) {
        RECT b = ButtonRect(*d);
        POINT screen = p;
        ClientToScreen(hwnd, &screen);
        RECT cr;
        GetWindowRect(d->cal, &cr);
        // A press on the button closes the open calendar, unless the calendar covers the button at
        // that point.
        if (!PtInRect(&cr, screen) && PtInRect(&b, p)) {
          CloseCalendar(*d, false);
          return 0;
        }
        CalendarMouse(*d, WM_LBUTTONDOWN, lParam);
        return 0;
      }
      if (GetFocus() != hwnd) SetFocus(hwnd);
      DWORD style = StyleOf(hwnd);
      if (style & DTS_SHOWNONE) {
        RECT cb = CheckRect(*d);
        if (PtInRect(&cb, p)) {
          d->checked = !d->checked;
          Changed(*d);
          NotifyChange(*d);
          return 0;
        }
      }
      if (!(style & DTS_UPDOWN)) {
        RECT b = ButtonRect(*d);
        if (PtInRect(&b, p)) {
          OpenCalendar(*d);
          return 0;
        }
      }
      for (size_t i = 0; i < d->segs.size(); ++i)
        if (Editable(d->segs[i].kind) && PtInRect(&d->segs[i].rect, p)) {
          // The digits belong to the old field, so they are applied before field changes.
          ApplyTyped(*d, true);
          d->typed.clear();
          d->field = static_cast<int>(i);
          Changed(*d);
          break;
        }
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (d->cal) CalendarMouse(*d, msg, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        // With Alt held, either arrow closes an open calendar and takes its selection; only the
        // down arrow opens one.
        if (d->cal) CloseCalendar(*d, true);
        else if (wParam == VK_DOWN) OpenCalendar(*d);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN: {
      // The picker has the focus, so the calendar gets its keys from here. Escape closes without
      // taking the selection; Enter and F4 take it.
      if (d->cal) {
        switch (wParam) {
          case VK_ESCAPE: CloseCalendar(*d, false); break;
          case VK_RETURN:
          case VK_F4: CloseCalendar(*d, true); break;
          default: SendMessageW(d->cal, WM_KEYDOWN, wParam, lParam); break;
        }
        return 0;
      }
      switch (wParam) {
        case VK_LEFT: MoveField(*d, -1); break;
        case VK_RIGHT: MoveField(*d, 1); break;
        case VK_UP:
        case VK_ADD: StepField(*d, 1); break;
        case VK_DOWN:
        case VK_SUBTRACT: StepField(*d, -1); break;
        case VK_HOME:
        case VK_END: {
          // The first or last value of the focused field.
          if (d->field < 0 || !d->checked) break;
          Kind k = d->segs[d->field].kind;
          SYSTEMTIME st = d->st;
          bool end = wParam == VK_END;
          if (k == Kind::Day) st.wDay = static_cast<WORD>(end ? DaysInMonth(st.wYear, st.wMonth) : 1);
          else if (k == Kind::Month) st.wMonth = static_cast<WORD>(end ? 12 : 1);
          else if (k == Kind::Hour12 || k == Kind::Hour24) st.wHour = static_cast<WORD>(end ? 23 : 0);
          else if (k == Kind::Minute) st.wMinute = static_cast<WORD>(end ? 59 : 0);
          else if (k == Kind::Second) st.wSecond = static_cast<WORD>(end ? 59 : 0);
          // Needed after End or Home on the month: 31 January cannot keep its day when the range
          // of the new month is shorter. Year and AM/PM fields reach this point unchanged, and
          // Commit then reports nothing.
          st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(st.wYear, st.wMonth)));
          d->typed.clear();
          Commit(*d, st);
          break;
        }
        case VK_F4:
          OpenCalendar(*d);
          break;
        case VK_SPACE:
          if (StyleOf(hwnd) & DTS_SHOWNONE) {
            d->checked = !d->checked;
            Changed(*d);
            NotifyChange(*d);
          }
          break;
        default:
          return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      return 0;
    }
    case WM_CHAR:
      if (!d->cal && wParam >= L'0' && wParam <= L'9') TypeDigit(*d, static_cast<wchar_t>(wParam));
      return 0;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->hwndFrom == d->updown && h->code == UDN_DELTAPOS) {
        auto* ud = reinterpret_cast<NMUPDOWN*>(h);
        if (GetFocus() != hwnd) SetFocus(hwnd);
        StepField(*d, ud->iDelta > 0 ? 1 : -1);
        // A nonzero result refuses the move, so the position stays at 1 and the next click in
        // either direction still works.
        return TRUE;  // the up-down keeps its own position
      }
      if (d->cal && h->hwndFrom == d->cal && h->code == MCN_SELECT) {
        CloseCalendar(*d, true);
        return 0;
      }
      return 0;
    }
    case WM_VSCROLL:
      return 0;

    case DTM_GETSYSTEMTIME: {
      auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!st) return GDT_ERROR;
      if (!d->checked) return GDT_NONE;
      // Not final, so a partly typed year stays pending and asking for the value does not disturb
      // the typing.
      ApplyTyped(*d, false);
      *st = d->st;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        // Without the check box the user could not get back to a date, so "none" is refused.
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        d->checked = false;
        Changed(*d);
        return TRUE;
      }
      auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || !st || !IsValidDate(*st) || !IsValidTime(*st)) return FALSE;
      // A value set by the program is clamped and shown but not reported; DTN_DATETIMECHANGE is
      // kept for changes by the user.
      d->st = ClampToRange(*d, *st);
      d->checked = true;
      d->typed.clear();
      Changed(*d);
      return TRUE;
    }
    case DTM_SETRANGE: {
      auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam && !st) return FALSE;
      // Both ends are checked before anything is stored, so a failed call leaves the old range in
      // force.
      if ((wParam & GDTR_MIN) && !IsValidDate(st[0])) return FALSE;
      if ((wParam & GDTR_MAX) && !IsValidDate(st[1])) return FALSE;
      d->rangeFlags = static_cast<DWORD>(wParam) & (GDTR_MIN | GDTR_MAX);
      if (d->rangeFlags & GDTR_MIN) d->range[0] = st[0];
      if (d->rangeFlags & GDTR_MAX) d->range[1] = st[1];
      // The current value is pulled into the new range, also without a notification.
      d->st = ClampToRange(*d, d->st);
      Changed(*d);
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (st) {
        // An end without a limit is returned as all zeros; the result flags tell which ends are
        // valid.
        st[0] = (d->rangeFlags & GDTR_MIN) ? d->range[0] : SYSTEMTIME{};
        st[1] = (d->rangeFlags & GDTR_MAX) ? d->range[1] : SYSTEMTIME{};
      }
      return d->rangeFlags;
    }
    case DTM_SETFORMATW:
      // Null or an empty string returns to the format given by the style.
      d->format = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      Parse(*d);
      Changed(*d);
      return TRUE;
    case DTM_GETMONTHCAL:
      return reinterpret_cast<LRESULT>(d->cal);
    case DTM_CLOSEMONTHCAL:
      CloseCalendar(*d, false);
      return 0;
    case DTM_SETMCCOLOR: {
      // wParam is unsigned, so this one test keeps it inside the six entries of mcColors.
      if (wParam > MCSC_TRAILINGTEXT) return static_cast<LRESULT>(CLR_INVALID);
      COLORREF old = d->mcColors[wParam];
      // Only stored; an open calendar keeps its colours and the next one opened gets the new ones.
      // CLR_DEFAULT leaves the calendar's own colour in place.
      d->mcColors[wParam] = static_cast<COLORREF>(lParam);
      return old;
    }
    case DTM_GETMCCOLOR:
      if (wParam > MCSC_TRAILINGTEXT) return static_cast<LRESULT>(CLR_INVALID);
      return d->mcColors[wParam];
    case DTM_SETMCFONT:
      d->mcFont = reinterpret_cast<HFONT>(wParam);
      return 0;
    case DTM_GETMCFONT:
      return reinterpret_cast<LRESULT>(d->mcFont);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterDateTimeClasses() {
  // The drop-down is created from the month calendar class, so that class has to be registered as
  // well.
  RegisterMonthCalClass();
  RegisterClass(DATETIMEPICK_CLASSW, DateTimeProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace sonvera::commctrl::detail
