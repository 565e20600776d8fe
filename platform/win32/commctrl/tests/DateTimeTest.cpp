/*
 * Drives the date picker and the month calendar through window messages and simulated input, then
 * compares their text, dates and notifications with expected values. RecordingParent collects the
 * WM_NOTIFY traffic as Event values, and clearing it before an action limits the comparison to
 * what that action caused. Dates travel as yyyymmdd numbers, which keeps the expected lists
 * readable. The expected strings are German, so the tests depend on a German user locale.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

constexpr int kId = 81;

// The weekday is left at 0, so a correct weekday in a result has to come from the control or the
// formatter.
SYSTEMTIME Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  return st;
}

// Packs the date into one decimal number, 24 December 2026 becoming 20261224. The time of day is
// dropped.
long Ymd(const SYSTEMTIME& st) { return st.wYear * 10000L + st.wMonth * 100 + st.wDay; }

// The last member carries the reported date as yyyymmdd; a change to "no date" is recorded there
// as -1.
Event Change(long ymd) { return Event{WM_NOTIFY, kId, static_cast<int>(DTN_DATETIMECHANGE), ymd}; }
Event Simple(UINT code) { return Event{WM_NOTIFY, kId, static_cast<int>(code), 0}; }

// Only the date picker's own notifications (not focus ones).
std::vector<Event> DtpEvents(const RecordingParent& p) {
  // Recorded order is kept, so the result can be compared with a full expected sequence. The
  // calendar's own codes are let through as well, which makes a test fail if the drop-down's
  // notifications reach the picker's parent.
  std::vector<Event> out;
  for (const auto& e : p.Events(WM_NOTIFY))
    if (e.code == static_cast<int>(DTN_DATETIMECHANGE) || e.code == static_cast<int>(DTN_DROPDOWN) ||
        e.code == static_cast<int>(DTN_CLOSEUP) || e.code == static_cast<int>(MCN_SELCHANGE) ||
        e.code == static_cast<int>(MCN_SELECT))
      out.push_back(e);
  return out;
}

// The centre of a date's cell, in the calendar's client coordinates.
POINT CellOf(HWND cal, const SYSTEMTIME& want) {
  RECT c;
  GetClientRect(cal, &c);
  // Probes a grid of points with MCM_HITTEST instead of computing the layout, so the tests do not
  // depend on font or cell sizes. Steps of 3 pixels are fine enough as long as a cell is at least
  // 3 pixels wide and high.
  for (int y = 0; y < c.bottom; y += 3)
    for (int x = 0; x < c.right; x += 3) {
      MCHITTESTINFO hit{};
      hit.cbSize = sizeof(hit);
      hit.pt = POINT{x, y};
      // The mask also accepts days of the neighbouring months, whose hit codes contain the
      // MCHT_CALENDARDATE bits. That is how 23 February can be found while March is shown.
      if (SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) >= 0 &&
          (hit.uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && Ymd(hit.st) == Ymd(want))
        return POINT{(hit.rc.left + hit.rc.right) / 2, (hit.rc.top + hit.rc.bottom) / 2};
    }
  // This records a failure without ending the test, so the caller goes on with the point (-1, -1).
  ADD_FAILURE() << "no cell for " << Ymd(want);
  return POINT{-1, -1};
}

std::wstring Text(HWND h) { return TextOf(h); }

TEST(CcDateTime, FormatsInTheLocalesWords) {
  struct Case {
    DWORD style;
    const wchar_t* format;  // null: the style's
    const wchar_t* expected;
  };
  // In a picture, quoted text is literal and a doubled quote stands for one apostrophe, so ''yy
  // yields '26. The weekday names also show that the day of the week is worked out from the date.
  const Case cases[] = {
      {DTS_SHORTDATEFORMAT, nullptr, L"24.12.2026"},
      {DTS_LONGDATEFORMAT, nullptr, L"Donnerstag, 24. Dezember 2026"},
      {DTS_TIMEFORMAT, nullptr, L"18:05:09"},
      {0, L"'Tag' d MMM yy", L"Tag 24 Dez 26"},
      {0, L"ddd, MMMM ''yy", L"Do, Dezember '26"},
  };
  for (const auto& c : cases) {
    RecordingParent p;
    HWND dtp = p.Add(DATETIMEPICK_CLASSW, L"", c.style, 10, 10, 260, 24, kId);
    SYSTEMTIME st = Date(2026, 12, 24, 18, 5, 9);
    ASSERT_TRUE(SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
    // Sent after the date is set, so the text must be rebuilt from the stored value when the
    // format changes.
    if (c.format) SendMessageW(dtp, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(c.format));
    EXPECT_EQ(Text(dtp), c.expected);
  }
}

TEST(CcDateTime, SystemTimeMessagesAndNone) {
  RecordingParent p;
  HWND plain = p.Add(DATETIMEPICK_CLASSW, L"", 0, 10, 10, 200, 24, kId);
  HWND none = p.Add(DATETIMEPICK_CLASSW, L"", DTS_SHOWNONE, 10, 40, 200, 24, kId + 1);
  SYSTEMTIME st = Date(2025, 2, 28, 7, 30);
  EXPECT_TRUE(SendMessageW(plain, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  SYSTEMTIME out{};
  EXPECT_EQ(SendMessageW(plain, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_VALID);
  EXPECT_EQ(Ymd(out), 20250228);
  EXPECT_EQ(out.wHour, 7);
  // The value sent had wDayOfWeek 0, so the 5 shows that the weekday is recomputed and not echoed.
  EXPECT_EQ(out.wDayOfWeek, 5) << "a Friday";
  // 2025 is not a leap year, so February ends on the 28th and the message is refused.
  SYSTEMTIME bad = Date(2025, 2, 29);
  EXPECT_FALSE(SendMessageW(plain, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_FALSE(SendMessageW(plain, DTM_SETSYSTEMTIME, GDT_NONE, 0)) << "only with DTS_SHOWNONE";
  // With no structure to fill, the query reports an error even though the control holds a valid
  // date.
  EXPECT_EQ(SendMessageW(plain, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  EXPECT_TRUE(SendMessageW(none, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  EXPECT_EQ(SendMessageW(none, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_NONE);
  // The check box brings the date back and says so.
  p.Clear();
  RECT c;
  GetClientRect(none, &c);
  // x = 8 lies on the check box at the left edge. The first click switches the date on, the same
  // click again switches it off.
  Click(none, 8, c.bottom / 2);
  EXPECT_EQ(SendMessageW(none, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_VALID);
  Click(none, 8, c.bottom / 2);
  EXPECT_EQ(SendMessageW(none, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_NONE);
  auto ev = DtpEvents(p);
  ASSERT_EQ(ev.size(), 2u) << Describe(ev);
  EXPECT_EQ(ev[0].id, kId + 1);
  // The first event has to carry some date; which one is left open here.
  EXPECT_NE(ev[0].a, -1);
  EXPECT_EQ(ev[1].a, -1) << "GDT_NONE";
}

TEST(CcDateTime, TypingADate) {
  RecordingParent p;
  HWND dtp = p.Add(DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT, 10, 10, 200, 24, kId);
  SYSTEMTIME st = Date(2026, 12, 24);
  SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  // The click both gives the picker the focus and selects the field that the following digits go
  // into.
  Click(dtp, 8, 12);  // the day field
  EXPECT_EQ(GetFocus(), dtp);
  p.Clear();
  Type(L"01032025");
  EXPECT_EQ(Text(dtp), L"01.03.2025");
  // A field is committed once it is full, and the next one then takes the digits. "01" changes the
  // 24th to the 1st, "03" turns December into March and "2025" replaces the year, so eight digits
  // give three notifications.
  EXPECT_EQ(DtpEvents(p), (std::vector<Event>{Change(20261201), Change(20260301), Change(20250301)}))
      << Describe(p.Events());
  // A digit that cannot start a longer number completes the field at once.
  Key(VK_HOME);  // the year field: unchanged (no first year)
  // Two steps left lead from the year past the month to the day.
  Key(VK_LEFT);
  Key(VK_LEFT);
  p.Clear();
  // No day from 40 on exists, so 4 is complete as 04 and the input moves on to the month. There 2
  // is complete for the same reason, since months end at 12.
  Type(L"4");
  EXPECT_EQ(Text(dtp), L"04.03.2025");
  Type(L"2");
  EXPECT_EQ(Text(dtp), L"04.02.2025") << "the month after the day";
  EXPECT_EQ(DtpEvents(p), (std::vector<Event>{Change(20250304), Change(20250204)}));
}

TEST(CcDateTime, ArrowKeysStepAndWrapFields) {
  struct Step {
    UINT vk;
    const wchar_t* text;
  };
  // The steps build on each other and cannot be reordered. Day 31 wraps to 1 and back without
  // touching the month. Stepping the month to February cuts 31 to 29, and stepping the year to
  // 2025 cuts 29 to 28. Going back to January keeps 28, because the earlier day is not remembered.
  // End and Home set the month to 12 and 1.
  const Step steps[] = {
      {VK_UP, L"01.01.2024"},   {VK_DOWN, L"31.01.2024"}, {VK_RIGHT, L"31.01.2024"}, {VK_UP, L"29.02.2024"},
      {VK_RIGHT, L"29.02.2024"}, {VK_UP, L"28.02.2025"}, {VK_LEFT, L"28.02.2025"}, {VK_DOWN, L"28.01.2025"},
      {VK_END, L"28.12.2025"},  {VK_HOME, L"28.01.2025"},
  };
  RecordingParent p;
  HWND dtp = p.Add(DATETIMEPICK_CLASSW, L"", 0, 10, 10, 200, 24, kId);
  SYSTEMTIME st = Date(2024, 1, 31);
  SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  // The focus comes without a click, so the first key acts on the day, the first field.
  SetFocus(dtp);
  Pump();
  for (const auto& s : steps) {
    Key(s.vk);
    EXPECT_EQ(Text(dtp), s.text) << "key " << s.vk;
  }
  // The range holds the value in.
  SYSTEMTIME range[2] = {Date(2025, 1, 1), Date(2025, 1, 31, 23, 59, 59)};
  EXPECT_TRUE(SendMessageW(dtp, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
  // The month is still selected, and one step up from 28 January would give 28 February. That is
  // past the maximum, so the value stops at 31 January.
  Key(VK_UP);
  EXPECT_EQ(Text(dtp), L"31.01.2025");
  SYSTEMTIME back[2] = {};
  EXPECT_EQ(SendMessageW(dtp, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(back)), GDTR_MIN | GDTR_MAX);
  EXPECT_EQ(Ymd(back[1]), 20250131);
}

TEST(CcDateTime, UpDownStyleStepsTheFocusedField) {
  RecordingParent p;
  HWND dtp = p.Add(DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT, 10, 10, 160, 24, kId);
  SYSTEMTIME st = Date(2026, 5, 1, 23, 59, 0);
  SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  // The up-down is a child window of the picker, which is why it is searched for there and not in
  // the parent.
  HWND ud = FindWindowExW(dtp, nullptr, UPDOWN_CLASSW, nullptr);
  ASSERT_TRUE(ud);
  p.Clear();
  // 23 wraps to 00 while minutes and seconds stay as they were. The focus must remain on the
  // picker, or the next arrow key would not reach its fields.
  Click(ud, 4, 3);  // up: the hour wraps
  EXPECT_EQ(Text(dtp), L"00:59:00");
  EXPECT_EQ(GetFocus(), dtp);
  Key(VK_RIGHT);
  RECT r;
  GetClientRect(ud, &r);
  Click(ud, 4, r.bottom - 3);  // down: the minutes
  EXPECT_EQ(Text(dtp), L"00:58:00");
  // One notification for each of the two clicks; moving to the next field with the arrow key sends
  // none.
  EXPECT_EQ(DtpEvents(p).size(), 2u);
  // No drop-down for up-down pickers.
  Key(VK_F4);
  // A zero handle means that F4 opened no calendar.
  EXPECT_EQ(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0), 0);
}

TEST(CcDateTime, DropDownCalendarPicksADay) {
  RecordingParent p;
  HWND dtp = p.Add(DATETIMEPICK_CLASSW, L"", DTS_LONGDATEFORMAT, 10, 10, 260, 24, kId);
  SYSTEMTIME st = Date(2026, 12, 24, 9, 15);
  SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  HWND seen = nullptr;
  // The handle is fetched inside the notification, because a parent may want to set up the
  // calendar before the user sees it.
  p.OnNotify(DTN_DROPDOWN, [&](NMHDR*) {
    seen = reinterpret_cast<HWND>(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0));
    return LRESULT{0};
  });
  p.Clear();
  RECT c;
  GetClientRect(dtp, &c);
  // 6 pixels from the right edge is on the drop-down button.
  Click(dtp, c.right - 6, c.bottom / 2);
  HWND cal = reinterpret_cast<HWND>(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0));
  ASSERT_TRUE(cal);
  EXPECT_EQ(seen, cal) << "the calendar exists when DTN_DROPDOWN comes";
  EXPECT_TRUE(IsWindowVisible(cal));
  RECT dr, cr;
  GetWindowRect(dtp, &dr);
  GetWindowRect(cal, &cr);
  EXPECT_EQ(cr.top, dr.bottom);
  EXPECT_EQ(cr.left, dr.left);
  SYSTEMTIME sel{};
  SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&sel));
  EXPECT_EQ(Ymd(sel), 20261224);
  Paint(cal);
  sonvera::gdi::testing::SaveWindowPng(cal, sonvera::testing::ScreenshotPath("commctrl-dropdown.png"));
  POINT cell = CellOf(cal, Date(2026, 12, 3));
  // The cell is known in the calendar's coordinates but the click is addressed to the picker, so
  // the point goes through screen coordinates.
  POINT screen = cell;
  ClientToScreen(cal, &screen);
  ScreenToClient(dtp, &screen);
  Click(dtp, screen.x, screen.y);
  EXPECT_FALSE(IsWindow(cal)) << "closed after the pick";
  // The change is reported between opening and closing, so a parent already knows the new date
  // when DTN_CLOSEUP arrives.
  EXPECT_EQ(DtpEvents(p),
            (std::vector<Event>{Simple(DTN_DROPDOWN), Change(20261203), Simple(DTN_CLOSEUP)}))
      << Describe(p.Events());
  EXPECT_EQ(Text(dtp), L"Donnerstag, 3. Dezember 2026");
  SYSTEMTIME out{};
  SendMessageW(dtp, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out));
  EXPECT_EQ(out.wHour, 9) << "the time of day is kept";
  // Escape and a press elsewhere close without a change; keys move in the calendar.
  struct Case {
    const char* name;
    bool escape;
  };
  // In both runs the Right key moves the calendar's day before it is closed. The missing change
  // event shows that this move is thrown away.
  for (const Case k : {Case{"escape", true}, Case{"outside", false}}) {
    SetFocus(dtp);
    p.Clear();
    Key(VK_F4);
    ASSERT_TRUE(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0)) << k.name;
    Key(VK_RIGHT);
    if (k.escape) Key(VK_ESCAPE);
    else Click(dtp, 100, 200);
    EXPECT_EQ(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0), 0) << k.name;
    EXPECT_EQ(DtpEvents(p), (std::vector<Event>{Simple(DTN_DROPDOWN), Simple(DTN_CLOSEUP)})) << k.name;
  }
  // Enter takes the day the keys moved to.
  SetFocus(dtp);
  p.Clear();
  // Alt has to stay down while Down is pressed, so its press and release are sent separately
  // around the key. Pump then lets the queued input take effect.
  sonvera::win32::user::headless::Key(VK_MENU, true);
  Key(VK_DOWN);
  sonvera::win32::user::headless::Key(VK_MENU, false);
  Pump();
  ASSERT_TRUE(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0));
  Key(VK_DOWN);
  Key(VK_RETURN);
  // Down moves one week. Starting from 3 December this gives the 10th, which also confirms that
  // the cancelled moves above left the date alone.
  EXPECT_EQ(DtpEvents(p), (std::vector<Event>{Simple(DTN_DROPDOWN), Change(20261210), Simple(DTN_CLOSEUP)}));
}

TEST(CcMonthCal, SelectionRangeAndNotifications) {
  RecordingParent p;
  // Created at 10 by 10 as a placeholder; the calendar reports the size it needs, and only then is
  // it resized to show a full month.
  HWND cal = p.Add(MONTHCAL_CLASSW, L"", 0, 10, 10, 10, 10, kId);
  RECT need{};
  ASSERT_TRUE(SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need)));
  EXPECT_GT(need.right, 120);
  EXPECT_GT(need.bottom, 120);
  SetWindowPos(cal, nullptr, 0, 0, need.right, need.bottom, SWP_NOMOVE | SWP_NOZORDER);
  SYSTEMTIME st = Date(2026, 3, 15);
  ASSERT_TRUE(SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st)));
  SYSTEMTIME bad = Date(2026, 2, 30);
  EXPECT_FALSE(SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&bad)));
  SYSTEMTIME range[2] = {Date(2026, 3, 1), Date(2026, 4, 30)};
  EXPECT_TRUE(SendMessageW(cal, MCM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
  // A valid date, but after the maximum of 30 April, so it is refused and 15 March stays selected.
  SYSTEMTIME outside = Date(2026, 5, 2);
  EXPECT_FALSE(SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&outside)));
  // Mondays first (the German week): the first cell of March 2026 is Monday 23 February.
  MCHITTESTINFO hit{};
  hit.cbSize = sizeof(hit);
  POINT first = CellOf(cal, Date(2026, 2, 23));
  hit.pt = first;
  // The hit code tells a day of the previous month from one of the month shown, although both lie
  // in the same grid.
  EXPECT_EQ(SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), MCHT_CALENDARDATEPREV);
  EXPECT_EQ(hit.iRow, 0);
  EXPECT_EQ(hit.iCol, 0);
  struct Action {
    const char* name;
    int kind;  // 0 click a date, 1 key, 2 next arrow, 3 previous arrow
    SYSTEMTIME date;
    UINT vk;
    std::vector<Event> expected;
    long after;
  };
  auto sc = [](long ymd) { return Event{WM_NOTIFY, kId, static_cast<int>(MCN_SELCHANGE), ymd}; };
  auto sl = [](long ymd) { return Event{WM_NOTIFY, kId, static_cast<int>(MCN_SELECT), ymd}; };
  // One running sequence in which each row starts from the date the row before it left. Clicks
  // send MCN_SELECT even when the day stays the same, while keys and title arrows send only
  // MCN_SELCHANGE. A second step forward would reach 28 May, past the range, so nothing happens.
  // 23 February is before the minimum and is ignored too.
  const std::vector<Action> actions = {
      {"click", 0, Date(2026, 3, 20), 0, {sc(20260320), sl(20260320)}, 20260320},
      {"same day", 0, Date(2026, 3, 20), 0, {sl(20260320)}, 20260320},
      {"right", 1, {}, VK_RIGHT, {sc(20260321)}, 20260321},
      {"down", 1, {}, VK_DOWN, {sc(20260328)}, 20260328},
      {"next month", 2, {}, 0, {sc(20260428)}, 20260428},
      {"beyond the range", 2, {}, 0, {}, 20260428},
      {"previous month", 3, {}, 0, {sc(20260328)}, 20260328},
      {"trailing day", 0, Date(2026, 2, 23), 0, {}, 20260328},
  };
  for (const auto& a : actions) {
    SendMessageW(cal, MCM_SETCURSEL, 0, 0);  // refused, changes nothing
    p.Clear();
    if (a.kind == 0) {
      POINT pt = CellOf(cal, a.date);
      Click(cal, pt.x, pt.y);
    } else if (a.kind == 1) {
      SetFocus(cal);
      Key(a.vk);
    } else {
      RECT c;
      GetClientRect(cal, &c);
      // Looks along the title at height 8 for the first pixel that hits the wanted arrow, then
      // clicks 2 pixels further in, off the button's edge.
      for (int x = 0; x < c.right; ++x) {
        hit.pt = POINT{x, 8};
        UINT want = a.kind == 2 ? MCHT_TITLEBTNNEXT : MCHT_TITLEBTNPREV;
        if (static_cast<UINT>(SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) == want) {
          Click(cal, x + 2, 8);
          break;
        }
      }
    }
    std::vector<Event> got;
    for (const auto& e : p.Events(WM_NOTIFY))
      if (e.code == static_cast<int>(MCN_SELCHANGE) || e.code == static_cast<int>(MCN_SELECT)) got.push_back(e);
    EXPECT_EQ(got, a.expected) << a.name << "\n" << Describe(got);
    SYSTEMTIME sel{};
    SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&sel));
    EXPECT_EQ(Ymd(sel), a.after) << a.name;
  }
}

TEST(CcMonthCal, DrawsTitleSelectionAndToday) {
  RecordingParent p;
  HWND cal = p.Add(MONTHCAL_CLASSW, L"", 0, 10, 10, 10, 10, kId);
  RECT need{};
  SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  SetWindowPos(cal, nullptr, 0, 0, need.right, need.bottom, SWP_NOMOVE | SWP_NOZORDER);
  // Two different days, so the selection's fill and today's frame can be checked apart from each
  // other.
  SYSTEMTIME st = Date(2026, 6, 10), today = Date(2026, 6, 17);
  SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  SendMessageW(cal, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&today));
  Paint(p.hwnd());
  EXPECT_EQ(Pixel(cal, need.right / 2 - 40, 2), GetSysColor(COLOR_ACTIVECAPTION)) << "title bar";
  MCHITTESTINFO hit{};
  hit.cbSize = sizeof(hit);
  hit.pt = CellOf(cal, st);
  SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(Pixel(cal, hit.rc.left + 2, hit.rc.top + 1), GetSysColor(COLOR_HIGHLIGHT)) << "selected day";
  hit.pt = CellOf(cal, today);
  SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(Pixel(cal, hit.rc.left, hit.rc.top + 3), RGB(255, 0, 0)) << "today's frame";
  // Just inside the frame the background is still the window colour: today is outlined, not filled
  // like the selected day.
  EXPECT_EQ(Pixel(cal, hit.rc.left + 2, hit.rc.top + 1), GetSysColor(COLOR_WINDOW));
  // Colours can be changed.
  SendMessageW(cal, MCM_SETCOLOR, MCSC_TITLEBK, RGB(0, 128, 0));
  EXPECT_EQ(SendMessageW(cal, MCM_GETCOLOR, MCSC_TITLEBK, 0), static_cast<LRESULT>(RGB(0, 128, 0)));
  Paint(p.hwnd());
  EXPECT_EQ(Pixel(cal, need.right / 2 - 40, 2), RGB(0, 128, 0));
}

}  // namespace
}  // namespace sonvera::commctrl::tests
