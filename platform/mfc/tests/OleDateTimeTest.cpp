// COleDateTime and COleDateTimeSpan: the DATE values of known dates, the
// valid range, negative dates, fields, arithmetic and comparisons with
// their status rules, conversions, Format and ParseDateTime.

#include "platform/mfc/OleDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/mfc/Time.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"

namespace {

// Checks COleDateTime and COleDateTimeSpan, where a DATE counts days from 1899-12-30 and its
// fraction is the time of day. For negative values the fraction still runs forwards, so many cases
// sit around day zero. Much of the arithmetic is compared with Seconds, which turns a clock time
// into that fraction, while text results go through W. The fixture pins the zone to Berlin before
// each test, because the UTC conversions depend on it.
class MfcOleDateTime : public ::testing::Test {
 protected:
  // The C library reads TZ again when _tzset is called, so the order of the two calls matters.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    _tzset();
  }
};

// A std::wstring compares by content, and the test framework can print it when a check fails.
std::wstring W(const CString& s) { return s.GetString(); }

// A day has 86400 seconds, so 13:45:10 is 49510 / 86400, about 0.573.
double Seconds(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

}  // namespace

TEST_F(MfcOleDateTime, KnownDates) {
  struct Case {
    int y, mo, d, h, mi, s;
    double expected;
    int dayOfWeek, dayOfYear;
  };
  // In -1.25 the whole part gives the day before day zero and 0.25 gives 06:00, not 18:00.
  // Weekdays count from Sunday as 1, so 7 is the Saturday of day zero. The first and last years
  // are the ends of the valid range.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0, 7, 364},
      {1899, 12, 30, 6, 0, 0, 0.25, 7, 364},
      {1900, 1, 1, 0, 0, 0, 2.0, 2, 1},
      {2000, 1, 1, 0, 0, 0, 36526.0, 7, 1},
      {2000, 2, 29, 12, 0, 0, 36585.5, 3, 60},
      {2024, 12, 31, 13, 45, 10, 45657.0 + Seconds(13, 45, 10), 3, 366},
      {1899, 12, 29, 6, 0, 0, -1.25, 6, 363},  // negative: the time counts forwards
      {1800, 1, 1, 18, 0, 0, -36522.75, 4, 1},
      {100, 1, 1, 0, 0, 0, -657434.0, 6, 1},
      {9999, 12, 31, 23, 59, 59, 2958465.0 + Seconds(23, 59, 59), 6, 365},
  };
  for (const auto& c : cases) {
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.y;
    // The tolerance of 1e-9 days is under a tenth of a millisecond, enough for rounding in the
    // division.
    EXPECT_NEAR(t.m_dt, c.expected, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
    // The way back starts from the expected number, not from t, so that errors in both directions
    // cannot cancel out.
    COleDateTime back(c.expected);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
    EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek) << c.y;
    EXPECT_EQ(back.GetDayOfYear(), c.dayOfYear) << c.y;
  }
}

TEST_F(MfcOleDateTime, FieldsOutOfRangeAreInvalid) {
  struct Case {
    int y, mo, d, h, mi, s;
  };
  // February 29 fails in 2023 and also in 1900, since a century year is a leap year only when 400
  // divides it. The years 99 and 10000 lie just outside the range.
  const Case cases[] = {
      {2023, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 4, 31, 0, 0, 0},
      {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
      {2024, 1, 1, 0, 0, 60}, {2024, 1, 0, 0, 0, 0},  {-1, 1, 1, 0, 0, 0},    {1900, 2, 29, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts from a valid date to show that a refused call changes the status but not m_dt, and
    // that the field getters then report the error value.
    COleDateTime t(2020, 1, 1, 0, 0, 0);
    DATE before = t.m_dt;
    EXPECT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), COleDateTime::invalid) << c.y << "-" << c.mo;
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(t.m_dt, before);
    EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
  }
  COleDateTime t;
  // The setters return the status, where 0 is valid and 1 is invalid.
  EXPECT_EQ(t.SetDate(2024, 2, 29), 0);
  EXPECT_EQ(t.SetTime(23, 59, 59), 0);
  // SetTime does not keep the date set before it: the value is the fraction alone, on day zero.
  EXPECT_NEAR(t.m_dt, Seconds(23, 59, 59), 1e-12);
  EXPECT_EQ(t.SetTime(25, 0, 0), 1);
  // A DATE outside 100..9999 reads as an error.
  EXPECT_EQ(COleDateTime(3e6).GetYear(), AFX_OLE_DATETIME_ERROR);
  EXPECT_EQ(COleDateTime(-7e5).GetMonth(), AFX_OLE_DATETIME_ERROR);
}

TEST_F(MfcOleDateTime, FieldsRoundToTheSecond) {
  // The value lies on the 30th, but rounding to 00:00:00 carries into the next day, so the day
  // reads 31.
  COleDateTime almost(1.0 - 0.4 / 86400);  // 23:59:59.6
  EXPECT_EQ(almost.GetDay(), 31);
  EXPECT_EQ(almost.GetHour(), 0);
  EXPECT_EQ(almost.GetSecond(), 0);
  COleDateTime early(0.4 / 86400);
  EXPECT_EQ(early.GetSecond(), 0);
  COleDateTime half(1.6 / 86400);
  EXPECT_EQ(half.GetSecond(), 2);
}

TEST_F(MfcOleDateTime, ArithmeticOverNegativeDates) {
  // Sums are formed on a linear scale, where -1.25 stands for -1 + 0.25 = -0.75. Adding 0.25 gives
  // -0.5, which is day -1 at 0.5 and is written back as -1.5. Adding to the raw double would give
  // -1.0, midnight instead of noon.
  struct Case {
    double date;
    double span;
    double expected;
  };
  const Case cases[] = {
      {-1.25, 0.25, -1.5},  // 1899-12-29 06:00 + 6 h = 12:00
      {-1.25, 1.0, 0.25},   // into the positive days
      {0.25, -1.0, -1.25},
      {-2.75, -0.5, -2.25},  // 1899-12-28 18:00 - 12 h = 06:00 the same day
      {45657.5, 0.5, 45658.0},
  };
  for (const auto& c : cases) {
    COleDateTime result = COleDateTime(c.date) + COleDateTimeSpan(c.span);
    EXPECT_EQ(result.GetStatus(), COleDateTime::valid);
    EXPECT_NEAR(result.m_dt, c.expected, 1e-9) << c.date << " + " << c.span;
    // Subtracting the span, and subtracting the two dates, must each undo the sum, also across day
    // zero.
    COleDateTime back = result - COleDateTimeSpan(c.span);
    EXPECT_NEAR(back.m_dt, c.date, 1e-9);
    EXPECT_NEAR((result - COleDateTime(c.date)).m_span, c.span, 1e-9);
  }
  COleDateTime t(-1.25);
  // From 06:00, twelve hours lead to 18:00 on the same 29th, although the stored number falls to
  // -1.75.
  t += COleDateTimeSpan(0, 12, 0, 0);
  EXPECT_EQ(t.GetHour(), 18);
  EXPECT_EQ(t.GetDay(), 29);
  // Leaving the range makes the result invalid.
  COleDateTime last(9999, 12, 31, 0, 0, 0);
  EXPECT_EQ((last + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
  COleDateTime first(100, 1, 1, 0, 0, 0);
  EXPECT_EQ((first - COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST_F(MfcOleDateTime, StatusRules) {
  // One object for each status; the sums below show which status the result takes over from its
  // operands.
  COleDateTime valid(2024, 1, 1, 0, 0, 0), invalid, null;
  invalid.SetStatus(COleDateTime::invalid);
  null.SetStatus(COleDateTime::null);
  COleDateTimeSpan day(1.0), nullSpan, invalidSpan;
  nullSpan.SetStatus(COleDateTimeSpan::null);
  invalidSpan.SetStatus(COleDateTimeSpan::invalid);

  EXPECT_EQ((invalid + day).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ((null + day).GetStatus(), COleDateTime::null);
  EXPECT_EQ((valid + nullSpan).GetStatus(), COleDateTime::null);
  EXPECT_EQ((valid + invalidSpan).GetStatus(), COleDateTime::invalid);
  // The order of the checks matters when both kinds meet: null is tested for before invalid.
  EXPECT_EQ((null + invalidSpan).GetStatus(), COleDateTime::null);  // null wins
  EXPECT_EQ((valid - null).GetStatus(), COleDateTimeSpan::null);
  EXPECT_EQ((valid - invalid).GetStatus(), COleDateTimeSpan::invalid);
  EXPECT_EQ((day + nullSpan).GetStatus(), COleDateTimeSpan::null);
  EXPECT_EQ((day - invalidSpan).GetStatus(), COleDateTimeSpan::invalid);

  struct Case {
    const COleDateTime* a;
    const COleDateTime* b;
    bool eq, lt, gt;
  };
  // Two nulls are equal, but an invalid value equals nothing, not even itself. With differing
  // statuses neither less nor greater holds.
  const Case cases[] = {
      {&valid, &valid, true, false, false}, {&valid, &invalid, false, false, false},
      {&invalid, &valid, false, false, false}, {&invalid, &invalid, false, false, false},
      {&null, &null, true, false, false},  {&null, &valid, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*c.a == *c.b, c.eq);
    // Inequality is the plain negation, so an invalid value is unequal to itself.
    EXPECT_EQ(*c.a != *c.b, !c.eq);
    EXPECT_EQ(*c.a < *c.b, c.lt);
    EXPECT_EQ(*c.a > *c.b, c.gt);
    // Two nulls compare equal and yet fail this test, since the ordering operators need two valid
    // operands. The one valid pair in the table is a value with itself.
    EXPECT_EQ(*c.a <= *c.b, c.a->GetStatus() == COleDateTime::valid && c.b->GetStatus() == COleDateTime::valid);
    EXPECT_EQ(*c.a >= *c.b, c.a->GetStatus() == COleDateTime::valid && c.b->GetStatus() == COleDateTime::valid);
  }
}

TEST_F(MfcOleDateTime, ComparisonsUseTheLinearForm) {
  // -1.25 is 1899-12-29 06:00, -1.5 the same day at 12:00: earlier despite
  // the larger double.
  EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.5));
  EXPECT_TRUE(COleDateTime(-1.5) > COleDateTime(-1.25));
  // In linear form these are -0.25 and 0.5: the 29th at 18:00 and the 30th at 12:00.
  EXPECT_TRUE(COleDateTime(-1.75) < COleDateTime(-0.5));
  EXPECT_TRUE(COleDateTime(1.0) > COleDateTime(-0.5));
  // Both values mean 06:00 on day zero, because a sign before a zero day has no effect on the
  // date.
  EXPECT_FALSE(COleDateTime(-0.25) == COleDateTime(0.25));  // the same moment, but other values
}

TEST_F(MfcOleDateTime, Spans) {
  struct Case {
    double span;
    // Totals cover the whole span in one unit, while the second group holds what is left after the
    // larger units: 1.5 days are 36 hours in total, but 1 day and 12 hours.
    double days, hours, minutes, seconds;
    LONG d, h, m, s;
  };
  const Case cases[] = {
      {1.5, 1, 36, 2160, 129600, 1, 12, 0, 0},
      {Seconds(1, 2, 3), 0, 1, 62, 3723, 0, 1, 2, 3},
      {-Seconds(1, 2, 3), 0, -1, -62, -3723, 0, -1, -2, -3},
      {2.0 - 0.2 / 86400, 2, 48, 2880, 172800, 2, 0, 0, 0},  // rounded to the second first
  };
  for (const auto& c : cases) {
    COleDateTimeSpan span(c.span);
    // Totals are whole numbers cut towards zero, so exact comparison of doubles works; -3723
    // seconds give -62 minutes and -1 hour.
    EXPECT_EQ(span.GetTotalDays(), c.days) << c.span;
    EXPECT_EQ(span.GetTotalHours(), c.hours) << c.span;
    EXPECT_EQ(span.GetTotalMinutes(), c.minutes) << c.span;
    EXPECT_EQ(span.GetTotalSeconds(), c.seconds) << c.span;
    EXPECT_EQ(span.GetDays(), c.d);
    EXPECT_EQ(span.GetHours(), c.h);
    EXPECT_EQ(span.GetMinutes(), c.m);
    EXPECT_EQ(span.GetSeconds(), c.s);
  }
  COleDateTimeSpan built(3, 4, 5, 6);
  EXPECT_NEAR(built.m_span, 3 + Seconds(4, 5, 6), 1e-12);
  // %D stands for the days of the span, a code that dates do not have.
  EXPECT_EQ(W(built.Format(L"%D Tage %H:%M:%S")), L"3 Tage 04:05:06");
  COleDateTimeSpan nullSpan;
  nullSpan.SetStatus(COleDateTimeSpan::null);
  // A null span formats as an empty string and raises no error.
  EXPECT_EQ(W(nullSpan.Format(L"%H")), L"");
  EXPECT_TRUE(COleDateTimeSpan(1.0) < COleDateTimeSpan(2.0));
  EXPECT_FALSE(nullSpan < COleDateTimeSpan(2.0));
  EXPECT_TRUE(nullSpan == nullSpan);
  EXPECT_EQ((-built).m_span, -built.m_span);
}

TEST_F(MfcOleDateTime, Conversions) {
  SYSTEMTIME st = {};
  st.wYear = 2024;
  st.wMonth = 7;
  st.wDay = 1;
  st.wHour = 12;
  st.wMinute = 30;
  st.wSecond = 15;
  st.wMilliseconds = 999;  // dropped
  COleDateTime fromSystem(st);
  // Day 45474 is 183 days before 2024-12-31, which is 45657 in the table of known dates.
  EXPECT_NEAR(fromSystem.m_dt, 45474.0 + Seconds(12, 30, 15), 1e-9);
  SYSTEMTIME back;
  ASSERT_TRUE(fromSystem.GetAsSystemTime(back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wHour, 12);
  EXPECT_EQ(back.wSecond, 15);
  EXPECT_EQ(back.wMilliseconds, 0);
  // SYSTEMTIME counts weekdays from Sunday as 0, unlike GetDayOfWeek, so Monday is 1 here.
  EXPECT_EQ(back.wDayOfWeek, 1);  // a Monday
  // February 30 fits the structure but no calendar, and the constructor reports this through the
  // status.
  st.wMonth = 2;
  st.wDay = 30;
  EXPECT_EQ(COleDateTime(st).GetStatus(), COleDateTime::invalid);

  // time_t and FILETIME are UTC, taken in local time (Berlin, summer: UTC+2).
  COleDateTime fromTime(static_cast<__time64_t>(1719836415));  // 2024-07-01 12:20:15 UTC
  EXPECT_EQ(fromTime.GetHour(), 14);
  EXPECT_EQ(fromTime.GetMinute(), 20);
  FILETIME ft;
  SYSTEMTIME utc = {};
  utc.wYear = 2024;
  utc.wMonth = 1;
  utc.wDay = 15;
  utc.wHour = 8;
  // The expected hour is computed through the same system calls, not written as a constant: with a
  // bias that follows today's date, a January time can come out one hour apart between summer and
  // winter runs.
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  FILETIME local;
  SYSTEMTIME expected;
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  ASSERT_TRUE(FileTimeToSystemTime(&local, &expected));
  COleDateTime fromFile(ft);
  EXPECT_EQ(fromFile.GetHour(), expected.wHour);  // today's bias, as Windows converts
  EXPECT_EQ(fromFile.GetDay(), expected.wDay);

  // The DOS date packs years since 1980, month and day; the DOS time counts seconds in pairs, so a
  // stored 5 reads as 10.
  COleDateTime dos(static_cast<WORD>(((2024 - 1980) << 9) | (12 << 5) | 31), static_cast<WORD>((13 << 11) | (45 << 5) | 5));
  EXPECT_EQ(dos.GetYear(), 2024);
  EXPECT_EQ(dos.GetSecond(), 10);

  COleDateTime now = COleDateTime::GetCurrentTime();
  SYSTEMTIME localNow;
  GetLocalTime(&localNow);
  COleDateTime check(localNow.wYear, localNow.wMonth, localNow.wDay, localNow.wHour, localNow.wMinute,
                     localNow.wSecond);
  // The two clock readings happen one after the other, so a small difference is allowed.
  EXPECT_LE(std::fabs((check - now).GetTotalSeconds()), 5.0);

  DATE d;
  EXPECT_TRUE(sonvera::mfc::SystemTimeToOleDate(back, d));
  // Exact equality holds because both numbers come from the same whole fields by the same
  // conversion.
  EXPECT_EQ(d, fromSystem.m_dt);
}

TEST_F(MfcOleDateTime, FormatWithCodes) {
  COleDateTime t(2024, 12, 31, 13, 45, 10);
  struct Case {
    const wchar_t* format;
    const wchar_t* expected;
  };
  // %w counts from Sunday as 0, so this Tuesday is 2 where GetDayOfWeek would give 3. %j is 366
  // because 2024 is a leap year.
  const Case cases[] = {
      {L"%d.%m.%Y %H:%M:%S", L"31.12.2024 13:45:10"},
      {L"%Y%m%d", L"20241231"},
      {L"%j %w %y", L"366 2 24"},
      {L"%#d.%#m.", L"31.12."},
      {L"%I %p", L"01 PM"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(W(t.Format(c.format)), c.expected) << c.format;
  // A result that is too long gives an empty string, not a shortened one.
  std::wstring tooLong(300, L'x');
  EXPECT_EQ(W(t.Format(tooLong.c_str())), L"");
  // A year before 1900 has to format as well, though tm counts its years from 1900.
  COleDateTime old(1850, 6, 1, 8, 0, 0);
  EXPECT_EQ(W(old.Format(L"%d.%m.%Y %H:%M")), L"01.06.1850 08:00");
  COleDateTime null;
  null.SetStatus(COleDateTime::null);
  EXPECT_EQ(W(null.Format(L"%Y")), L"");
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  // An invalid date gives a visible text, while a null one gives an empty string.
  EXPECT_EQ(W(invalid.Format(L"%Y")), L"Invalid DateTime");
  // The format stands in a string table under this id, and its leading space must survive into the
  // result.
  sonvera::win32::RegisterStringTable(nullptr, {{7301, L" %d.%m.%Y %#X"}});
  EXPECT_EQ(W(t.Format(7301u)), L" 31.12.2024 13:45:10");
  try {
    // An id without a string is reported by an exception, so reaching the next line is a failure.
    t.Format(7399u);
    ADD_FAILURE() << "a missing format string";
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, E_FAIL);
    e->Delete();
  }
  EXPECT_EQ(W(t.Format(VAR_DATEVALUEONLY)), L"31.12.2024");  // one argument, but flags
}

TEST_F(MfcOleDateTime, DefaultFormatInTheLocale) {
  struct Case {
    COleDateTime value;
    DWORD flags;
    const wchar_t* expected;
  };
  // Without flags a part that is zero is left out: midnight drops the time and day zero drops the
  // date. When both are zero the time stays. A flag forces its part, so 0.0 gives 30.12.1899 with
  // the date flag.
  const Case cases[] = {
      {COleDateTime(2024, 12, 31, 13, 45, 10), 0, L"31.12.2024 13:45:10"},
      {COleDateTime(2024, 12, 31, 0, 0, 0), 0, L"31.12.2024"},
      {COleDateTime(Seconds(7, 5, 0)), 0, L"07:05:00"},
      {COleDateTime(0.0), 0, L"00:00:00"},
      {COleDateTime(2024, 12, 31, 13, 45, 10), VAR_DATEVALUEONLY, L"31.12.2024"},
      {COleDateTime(2024, 12, 31, 13, 45, 10), VAR_TIMEVALUEONLY, L"13:45:10"},
      {COleDateTime(2024, 12, 31, 0, 0, 0), VAR_TIMEVALUEONLY, L"00:00:00"},
      {COleDateTime(0.0), VAR_DATEVALUEONLY, L"30.12.1899"},
      {COleDateTime(-1.25), 0, L"29.12.1899 06:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(W(c.value.Format(c.flags)), c.expected) << c.value.m_dt;
}

TEST_F(MfcOleDateTime, ParseGermanAndIsoForms) {
  // Needed for the entry without a year, which takes the current one.
  SYSTEMTIME now;
  GetLocalTime(&now);
  struct Case {
    const wchar_t* text;
    DWORD flags;
    int y, mo, d, h, mi, s;
  };
  // Two-digit years split between 29 and 30: 29 means 2029 and 30 means 1930. A time alone falls
  // on day zero, a month with a year means its first day, and 12:10 AM is ten past midnight.
  // German and English month names are both accepted, and date and time may come in either order.
  const Case cases[] = {
      {L"31.12.2024", 0, 2024, 12, 31, 0, 0, 0},
      {L"31.12.2024 13:45:10", 0, 2024, 12, 31, 13, 45, 10},
      {L"  1.2.2024  8:05 ", 0, 2024, 2, 1, 8, 5, 0},
      {L"31.12.24", 0, 2024, 12, 31, 0, 0, 0},
      {L"1.1.30", 0, 1930, 1, 1, 0, 0, 0},
      {L"1.1.29", 0, 2029, 1, 1, 0, 0, 0},
      {L"2024-12-31", 0, 2024, 12, 31, 0, 0, 0},
      {L"2024-12-31 13:45:10", 0, 2024, 12, 31, 13, 45, 10},
      {L"2024-12-31T13:45:10", 0, 2024, 12, 31, 13, 45, 10},
      {L"2024/02/29", 0, 2024, 2, 29, 0, 0, 0},
      {L"13:45", 0, 1899, 12, 30, 13, 45, 0},
      {L"1:45 PM", 0, 1899, 12, 30, 13, 45, 0},
      {L"12:10 AM", 0, 1899, 12, 30, 0, 10, 0},
      {L"31. Dezember 2024", 0, 2024, 12, 31, 0, 0, 0},
      {L"3. Mär 2021", 0, 2021, 3, 3, 0, 0, 0},
      {L"December 31, 2024", 0, 2024, 12, 31, 0, 0, 0},
      {L"Dezember 2024", 0, 2024, 12, 1, 0, 0, 0},
      {L"Dienstag, 31. Dezember 2024", 0, 2024, 12, 31, 0, 0, 0},
      {L"Tue, 31 Dec 2024 08:00:00", 0, 2024, 12, 31, 8, 0, 0},
      {L"12.2024", 0, 2024, 12, 1, 0, 0, 0},
      {L"31.12.2024 13:45:10", VAR_DATEVALUEONLY, 2024, 12, 31, 0, 0, 0},
      {L"31.12.2024 13:45:10", VAR_TIMEVALUEONLY, 1899, 12, 30, 13, 45, 10},
      {L"13:45:10 31.12.2024", 0, 2024, 12, 31, 13, 45, 10},
      {L"5.3.", 0, now.wYear, 3, 5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts from another valid date, so a value left unchanged would be noticed.
    COleDateTime t(1.0);
    ASSERT_TRUE(t.ParseDateTime(c.text, c.flags)) << std::wstring(c.text).c_str();
    EXPECT_EQ(t.GetStatus(), COleDateTime::valid);
    COleDateTime expected(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(t.m_dt, expected.m_dt) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

TEST_F(MfcOleDateTime, ParseRejectsNonDates) {
  // Each text fails for its own reason, among them a day or month that does not exist, an hour
  // above 12 with PM, a lone number, a second time, a stray sign after a good date and a year past
  // 9999.
  const wchar_t* const cases[] = {
      L"", L"   ", L"abc", L"32.12.2024", L"29.02.2023", L"31.13.2024", L"25:00", L"12:60", L"13:45 PM",
      L"1.2.3.4", L"5", L"31.12.2024 10:00 11:00", L"31.12.2024 #", L"Foo 2024", L"1.1.10000",
  };
  for (const wchar_t* text : cases) {
    COleDateTime t(45000.0);
    EXPECT_FALSE(t.ParseDateTime(text)) << std::string(text, text + std::wcslen(text));
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    // A failed parse resets the value to 0, unlike a refused SetDateTime, which keeps the old
    // number.
    EXPECT_EQ(t.m_dt, 0.0);
  }
  COleDateTime t;
  EXPECT_FALSE(t.ParseDateTime(nullptr));
}

TEST_F(MfcOleDateTime, RoundTripThroughFormatAndParse) {
  // The text keeps whole seconds, so the two texts are compared and not the doubles: 0.999 is
  // 86313.6 seconds and comes back as 23:58:34. The values also cover a negative date, the last
  // valid day and a time on day zero.
  for (double value : {45657.573, 1.5, -700.25, 2958465.5, 0.999}) {
    COleDateTime t(value);
    COleDateTime back;
    ASSERT_TRUE(back.ParseDateTime(t.Format())) << value;
    EXPECT_EQ(W(back.Format()), W(t.Format())) << value;
  }
}
