// CTime and CTimeSpan: conversions from every source and back, local time
// through the zone's rules, and Format with the Windows strftime codes.

#include "platform/mfc/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/resources/StringTable.h"

namespace {

class MfcTime : public ::testing::Test {
 protected:
  // Each test runs in its own process; a fixed zone makes local times known.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    _tzset();
  }
};

std::wstring W(const CString& s) { return s.GetString(); }

TEST_F(MfcTime, LocalFieldsRoundTrip) {
  struct Case {
    int year, month, day, hour, minute, second;
    __time64_t expected;  // seconds since 1970 UTC
    int dayOfWeek;
  };
  const Case cases[] = {
      {1995, 3, 14, 12, 41, 29, 795181289, 3},    // winter: UTC+1
      {2024, 7, 1, 0, 0, 0, 1719784800, 2},       // summer: UTC+2
      {2000, 2, 29, 23, 59, 59, 951865199, 3},    // leap day
      {1970, 1, 1, 1, 0, 0, 0, 5},                // the epoch, in Berlin
  };
  for (const auto& c : cases) {
    CTime t(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.GetTime(), c.expected) << c.year;
    EXPECT_EQ(t.GetYear(), c.year);
    EXPECT_EQ(t.GetMonth(), c.month);
    EXPECT_EQ(t.GetDay(), c.day);
    EXPECT_EQ(t.GetHour(), c.hour);
    EXPECT_EQ(t.GetMinute(), c.minute);
    EXPECT_EQ(t.GetSecond(), c.second);
    EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek);
    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st), t);
    EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek - 1);
  }
  // Fields out of range carry over.
  EXPECT_EQ(CTime(2023, 13, 1, 0, 0, 0), CTime(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(CTime(2024, 3, 0, 0, 0, 0), CTime(2024, 2, 29, 0, 0, 0));
}

TEST_F(MfcTime, FromFileTimeDosDateAndSystemTime) {
  // FILETIME is UTC; CTime takes it to local time with the bias in force
  // now (FileTimeToLocalFileTime) and back with the rules of the date, so a
  // time in the same season as today comes back exactly ...
  __time64_t now = _time64(nullptr);
  FILETIME ft = sonvera::win32::UnixTimeToFileTime(now);
  EXPECT_EQ(CTime(ft).GetTime(), now);
  EXPECT_TRUE(CTime::IsValidFILETIME(ft));
  // ... and one in the other season is off by the summer hour, as on Windows.
  FILETIME summer = sonvera::win32::UnixTimeToFileTime(1719784800);
  FILETIME winter = sonvera::win32::UnixTimeToFileTime(1704067200);
  __time64_t summerShift = CTime(summer).GetTime() - 1719784800;
  __time64_t winterShift = CTime(winter).GetTime() - 1704067200;
  EXPECT_EQ(winterShift - summerShift, 3600);
  EXPECT_TRUE(summerShift == 0 || winterShift == 0);
  // DOS date and time are local, seconds in two-second steps.
  WORD dosDate = static_cast<WORD>(((2024 - 1980) << 9) | (7 << 5) | 1);
  WORD dosTime = static_cast<WORD>((13 << 11) | (5 << 5) | (30 / 2));
  CTime fromDos(dosDate, dosTime);
  EXPECT_EQ(fromDos, CTime(2024, 7, 1, 13, 5, 30));
  SYSTEMTIME old = {};
  old.wYear = 1899;
  old.wMonth = 12;
  old.wDay = 31;
  EXPECT_EQ(CTime(old).GetTime(), 0);  // before 1900: MFC's time 0
  bool threw = false;
  try {
    CTime(1899, 1, 1, 0, 0, 0);
  } catch (CInvalidArgException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  EXPECT_GT(CTime::GetCurrentTime().GetYear(), 2020);
}

TEST_F(MfcTime, FormatUsesWindowsCodes) {
  CTime t(1995, 3, 14, 2, 4, 9);
  struct Case {
    const wchar_t* format;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"%Y-%m-%d %H:%M:%S", L"1995-03-14 02:04:09"},
      {L"%#d.%#m.%Y %#H:%M", L"14.3.1995 2:04"},  // '#' drops leading zeros
      {L"%c", L"03/14/95 02:04:09"},              // the runtime's "C" locale
      {L"%j %y %%", L"073 95 %"},
      {L"%Q", L""},                               // invalid code: empty
  };
  for (const auto& c : cases) EXPECT_EQ(W(t.Format(c.format)), c.expected) << c.format;
  EXPECT_EQ(W(t.FormatGmt(L"%H:%M")), L"01:04");
  // MFC formats into 128 characters and gives up beyond.
  std::wstring longFormat(130, L'x');
  EXPECT_EQ(W(t.Format(longFormat.c_str())), L"");
  std::wstring fits(127, L'x');
  EXPECT_EQ(W(t.Format(fits.c_str())), fits);
  sonvera::win32::RegisterStringTable(nullptr, {{7201, L"%d.%m.%Y"}});
  EXPECT_EQ(W(t.Format(7201u)), L"14.03.1995");
}

TEST_F(MfcTime, SpansArithmeticAndFormat) {
  CTime a(2024, 3, 30, 12, 0, 0);
  CTime b(2024, 4, 1, 13, 30, 15);  // summer time began in between: one hour less
  CTimeSpan d = b - a;
  EXPECT_EQ(d.GetTotalSeconds(), 2 * 86400 + 30 * 60 + 15);
  EXPECT_EQ(d.GetDays(), 2);
  EXPECT_EQ(d.GetHours(), 0);
  EXPECT_EQ(d.GetMinutes(), 30);
  EXPECT_EQ(d.GetSeconds(), 15);
  EXPECT_EQ(a + d, b);
  EXPECT_EQ(b - d, a);
  CTimeSpan span(3, 4, 5, 6);
  EXPECT_EQ(span.GetTotalHours(), 76);
  EXPECT_EQ(W(span.Format(L"%D Tage %H:%M:%S %% %X")), L"3 Tage 04:05:06 % ");
  CTimeSpan negative(-90);
  EXPECT_EQ(negative.GetMinutes(), -1);
  EXPECT_EQ(negative.GetSeconds(), -30);
  EXPECT_TRUE(CTimeSpan(1) < CTimeSpan(2));
  CTime c = a;
  c += CTimeSpan(0, 1, 0, 0);
  EXPECT_EQ(c.GetHour(), 13);
  c -= CTimeSpan(1, 0, 0, 0);
  EXPECT_EQ(c.GetDay(), 29);
}

}  // namespace
