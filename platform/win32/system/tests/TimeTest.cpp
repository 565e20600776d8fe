/*
 * Checks the Win32 and C runtime time calls: conversions between FILETIME, SYSTEMTIME, DOS and
 * time_t values, local time and zone rules, and the clocks. Many tests turn a plain 64-bit count
 * of 100 ns steps since 1601 into a FILETIME and back, so that results can be compared as numbers.
 * St builds the dates and SameTime compares them. Tests of local time set TZ through
 * ScopedTimeZone before their first zone-dependent call, which makes them independent of the
 * machine's own zone. Clock tests compare against a second host clock and allow for the time that
 * passes between two readings.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Time.h"

namespace {

using sonvera::win32::CountToFileTime;
using sonvera::win32::FileTimeToCount;

// Nothing is validated, so the same helper also builds the impossible dates that the rejection
// tests need. The day of the week stays 0 unless given, which does no harm because SameTime leaves
// it out.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0, WORD dow = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  st.wDayOfWeek = dow;
  return st;
}

::testing::AssertionResult SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  // The day of the week isn't compared, so tables needn't state it; tests that care check it
  // separately.
  if (a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
      a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds)
    return ::testing::AssertionSuccess();
  char text[160];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u vs %04u-%02u-%02u %02u:%02u:%02u.%03u", a.wYear,
           a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds, b.wYear, b.wMonth, b.wDay, b.wHour,
           b.wMinute, b.wSecond, b.wMilliseconds);
  return ::testing::AssertionFailure() << text;
}

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
  // then makes the C library take up the new zone.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  // tzset is needed again after the variable is restored, or the C library could keep using the
  // test's zone.
  ~ScopedTimeZone() {
    if (hadOld_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  // Kept apart from saved_ because a TZ that is set but empty is not the same as one that isn't
  // set.
  bool hadOld_ = false;
};

// A FILETIME count and the UTC date it stands for. The day of the week matters here, since it is
// compared too.
struct ConversionCase {
  ULONGLONG count;
  SYSTEMTIME time;
};

TEST(SystemTimeConversion, FileTimeAndSystemTimeTable) {
  // Counts computed from Unix times: (unix seconds × 10^7) + 116444736000000000.
  const ConversionCase cases[] = {
      {0ull, St(1601, 1, 1, 0, 0, 0, 0, 1)},                          // the epoch was a Monday
      {116444736000000000ull, St(1970, 1, 1, 0, 0, 0, 0, 4)},         // Thursday
      {125962560000000000ull, St(2000, 2, 29, 0, 0, 0, 0, 2)},        // leap day of a 400-year
      {125962560000000000ull + 452967890000ull, St(2000, 2, 29, 12, 34, 56, 789, 2)},
      {137919572470000000ull, St(2038, 1, 19, 3, 14, 7, 0, 2)},       // last second of 32-bit time_t
      {137919572480000000ull, St(2038, 1, 19, 3, 14, 8, 0, 2)},
      {157520160000000000ull, St(2100, 3, 1, 0, 0, 0, 0, 1)},         // 2100 is no leap year
      {157519296000000000ull, St(2100, 2, 28, 0, 0, 0, 0, 0)},
  };
  // Each row is converted both ways. The row with a time of day adds 12:34:56.789, which is
  // 45296.789 seconds or 452967890000 steps of 100 ns.
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.count);
    FILETIME ft = CountToFileTime(c.count);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_TRUE(SameTime(st, c.time));
    EXPECT_EQ(st.wDayOfWeek, c.time.wDayOfWeek);
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
    EXPECT_EQ(FileTimeToCount(back), c.count);
  }
}

TEST(SystemTimeConversion, ExtremesOfTheRange) {
  // The largest count that is still positive as a signed 64-bit number; one step more sets the top
  // bit and is refused.
  FILETIME ft = CountToFileTime(0x7FFFFFFFFFFFFFFFull);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_TRUE(SameTime(st, St(30828, 9, 14, 2, 48, 5, 477)));

  ft = CountToFileTime(0x8000000000000000ull);
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The two directions have different limits: a FILETIME can convert to a date in 30828, but a
  // SYSTEMTIME is accepted only up to the end of 30827.
  SYSTEMTIME last = St(30827, 12, 31, 23, 59, 59, 999);
  EXPECT_TRUE(SystemTimeToFileTime(&last, &ft));
}

// Each row breaks one limit: a year before the epoch or past the last one, a month or day out of
// range, the leap year rules (2100 has no 29 February), or a time field one past its maximum.
TEST(SystemTimeConversion, InvalidFieldsAreRejected) {
  const SYSTEMTIME bad[] = {
      St(1600, 12, 31), St(30828, 1, 1), St(2026, 0, 1),  St(2026, 13, 1),        St(2026, 1, 0),
      St(2026, 1, 32),  St(2023, 2, 29), St(2100, 2, 29), St(2024, 2, 30),        St(2026, 4, 31),
      St(2026, 1, 1, 24), St(2026, 1, 1, 0, 60), St(2026, 1, 1, 0, 0, 60), St(2026, 1, 1, 0, 0, 0, 1000),
  };
  for (const SYSTEMTIME& st : bad) {
    SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                                    << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
    // An arbitrary value that would show whether a failed call wrote to its output.
    FILETIME ft = CountToFileTime(12345);
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FileTimeToCount(ft), 12345u) << "output must stay untouched";
  }
  // The day of the week is not checked on input.
  SYSTEMTIME leap = St(2024, 2, 29, 0, 0, 0, 0, 9);
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

TEST(SystemTimeConversion, CompareFileTime) {
  // The low half of b is 0 and its high half 1, so comparing the low halves first would wrongly
  // put a after b.
  FILETIME a = CountToFileTime(5), b = CountToFileTime(0x100000000ull), c = CountToFileTime(5);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

TEST(SystemTimeConversion, DosDateTimeRoundTrips) {
  // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below; a
  // DOS time holds the hour from bit 11, the minute from bit 5 and half the seconds below. 21
  // December 2026 is 46, 12, 21, or 0x5D95. The seconds in the table are even, so nothing is lost
  // on the way back.
  struct Case {
    SYSTEMTIME time;
    WORD date, dosTime;
  } cases[] = {
      {St(1980, 1, 1), static_cast<WORD>((0 << 9) | (1 << 5) | 1), 0},
      {St(2026, 12, 21, 14, 42, 58), static_cast<WORD>((46 << 9) | (12 << 5) | 21),
       static_cast<WORD>((14 << 11) | (42 << 5) | 29)},
      {St(2024, 2, 29, 23, 59, 58), static_cast<WORD>((44 << 9) | (2 << 5) | 29),
       static_cast<WORD>((23 << 11) | (59 << 5) | 29)},
      {St(2107, 12, 31, 23, 59, 58), static_cast<WORD>((127 << 9) | (12 << 5) | 31),
       static_cast<WORD>((23 << 11) | (59 << 5) | 29)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    FILETIME ft;
    ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.dosTime, &ft));
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_TRUE(SameTime(st, c.time));
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.dosTime);
  }
  // DOS time has two-second steps: an odd second is rounded down.
  SYSTEMTIME odd = St(2026, 6, 1, 10, 0, 37, 900);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&odd, &ft));
  WORD date, time;
  ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
  // The low five bits hold the seconds divided by two: 37.9 seconds gives 18, which reads back as
  // 36.
  EXPECT_EQ(time & 0x1F, 18);
  // Outside 1980..2107 and invalid DOS fields fail.
  SYSTEMTIME early = St(1979, 12, 31, 23, 59, 59);
  ASSERT_TRUE(SystemTimeToFileTime(&early, &ft));
  EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DosDateTimeToFileTime(static_cast<WORD>((46 << 9) | (0 << 5) | 1), 0, &ft));   // month 0
  EXPECT_FALSE(DosDateTimeToFileTime(static_cast<WORD>((46 << 9) | (2 << 5) | 30), 0, &ft));  // 30 February
  // Hour 24 fits into its five bits but is not a valid hour.
  EXPECT_FALSE(DosDateTimeToFileTime(static_cast<WORD>((46 << 9) | (1 << 5) | 1), static_cast<WORD>(24 << 11), &ft));
}

TEST(SystemTimeLocal, BerlinTransitionsThroughTheHostZone) {
  ScopedTimeZone zone("Europe/Berlin");
  struct Case {
    SYSTEMTIME utc, local;
  } cases[] = {
      {St(2026, 3, 29, 0, 59, 59), St(2026, 3, 29, 1, 59, 59)},  // last second of CET
      {St(2026, 3, 29, 1, 0, 0), St(2026, 3, 29, 3, 0, 0)},      // first second of CEST
      {St(2026, 10, 25, 0, 59, 59), St(2026, 10, 25, 2, 59, 59)},
      {St(2026, 10, 25, 1, 0, 0), St(2026, 10, 25, 2, 0, 0)},    // back to CET
      {St(2026, 7, 1, 10, 0, 0, 250), St(2026, 7, 1, 12, 0, 0, 250)},
      {St(2026, 12, 31, 23, 30, 0), St(2027, 1, 1, 0, 30, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.utc.wMonth << "-" << c.utc.wDay << " " << c.utc.wHour);
    SYSTEMTIME local;
    // A null zone means the zone now in force, here the one from TZ. The rows lie on both sides of
    // each change, so a rule that is off by one second or one hour shows up.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local));
    EXPECT_TRUE(SameTime(local, c.local));
  }
  // Local to UTC; the repeated hour of October reads as daylight time, the
  // skipped hour of March as daylight time too.
  struct Back {
    SYSTEMTIME local, utc;
  } backs[] = {
      {St(2026, 3, 29, 3, 0, 0), St(2026, 3, 29, 1, 0, 0)},
      {St(2026, 3, 29, 1, 59, 0), St(2026, 3, 29, 0, 59, 0)},
      {St(2026, 3, 29, 2, 30, 0), St(2026, 3, 29, 0, 30, 0)},
      {St(2026, 10, 25, 2, 30, 0), St(2026, 10, 25, 0, 30, 0)},
      {St(2026, 10, 25, 3, 0, 0), St(2026, 10, 25, 2, 0, 0)},
      {St(2026, 12, 1, 12, 0, 0), St(2026, 12, 1, 11, 0, 0)},
  };
  for (const Back& b : backs) {
    SCOPED_TRACE(testing::Message() << b.local.wMonth << "-" << b.local.wDay << " " << b.local.wHour << ":"
                                    << b.local.wMinute);
    SYSTEMTIME utc;
    // Both odd cases use the daylight offset of two hours: 02:30 becomes 00:30 UTC in the skipped
    // hour of March and in the repeated hour of October. From 03:00 in October the offset is one
    // hour again.
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &b.local, &utc));
    EXPECT_TRUE(SameTime(utc, b.utc));
  }
}

TEST(SystemTimeLocal, TimeZoneInformationForBerlin) {
  ScopedTimeZone zone("Europe/Berlin");
  TIME_ZONE_INFORMATION tz;
  // The result depends on the day the test runs, so the expected value comes from the host's own
  // daylight flag.
  DWORD id = GetTimeZoneInformation(&tz);
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  EXPECT_EQ(id, local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
  // Biases are minutes to add to local time to get UTC, so zones east of Greenwich are negative.
  // DaylightBias comes on top of Bias: -60 and -60 make -120, which is UTC+2.
  EXPECT_EQ(tz.Bias, -60);
  EXPECT_EQ(tz.StandardBias, 0);
  EXPECT_EQ(tz.DaylightBias, -60);
  EXPECT_STREQ(tz.StandardName, L"CET");
  EXPECT_STREQ(tz.DaylightName, L"CEST");
  // Last Sunday of October at 3:00 (daylight time), last Sunday of March at 2:00.
  EXPECT_EQ(tz.StandardDate.wYear, 0);
  EXPECT_EQ(tz.StandardDate.wMonth, 10);
  EXPECT_EQ(tz.StandardDate.wDayOfWeek, 0);
  // With a year of 0 the date is a yearly rule: wDay counts the occurrences of the weekday in the
  // month, and 5 means the last one. The hour is in the local time in force just before the
  // change.
  EXPECT_EQ(tz.StandardDate.wDay, 5);
  EXPECT_EQ(tz.StandardDate.wHour, 3);
  EXPECT_EQ(tz.StandardDate.wMinute, 0);
  EXPECT_EQ(tz.DaylightDate.wMonth, 3);
  EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(tz.DaylightDate.wDay, 5);
  EXPECT_EQ(tz.DaylightDate.wHour, 2);

  DYNAMIC_TIME_ZONE_INFORMATION dyn;
  EXPECT_EQ(GetDynamicTimeZoneInformation(&dyn), id);
  // The key name is the zone's name on the host, not a Windows zone name.
  EXPECT_STREQ(dyn.TimeZoneKeyName, L"Europe/Berlin");
  EXPECT_EQ(dyn.Bias, -60);

  // The record's rules applied to other years: 28 March and 31 October 2027.
  struct Case {
    SYSTEMTIME utc, local;
  } cases[] = {
      {St(2027, 3, 28, 0, 59, 0), St(2027, 3, 28, 1, 59, 0)},
      {St(2027, 3, 28, 1, 0, 0), St(2027, 3, 28, 3, 0, 0)},
      {St(2027, 10, 31, 0, 59, 0), St(2027, 10, 31, 2, 59, 0)},
      {St(2027, 10, 31, 1, 0, 0), St(2027, 10, 31, 2, 0, 0)},
      {St(2026, 10, 25, 1, 0, 0), St(2026, 10, 25, 2, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.utc.wYear << "-" << c.utc.wMonth << "-" << c.utc.wDay);
    SYSTEMTIME local, back;
    // Passing the record makes the conversion work from its rules instead of the host's zone. The
    // last Sunday falls on other dates in 2027, so the rule has to be worked out for each year.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &c.utc, &local));
    EXPECT_TRUE(SameTime(local, c.local));
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&tz, &local, &back));
    // 01:00 UTC becomes 02:00 local time for the second time that night. Local time alone can't
    // tell the two apart, and the first one is assumed, as the row with 00:59 UTC shows, so this
    // row can't return to its start.
    if (!(c.utc.wMonth == 10 && c.utc.wHour == 1)) {  // not in the repeated hour
      EXPECT_TRUE(SameTime(back, c.utc));
    }
  }
}

TEST(SystemTimeLocal, TimeZoneInformationOfOtherZones) {
  struct Case {
    const char* zone;
    // The biases are in minutes. In the row below, a week is the occurrence of Sunday in the
    // month, and month 0 means that the zone has no change at all.
    LONG bias, daylightBias;
    WORD dstMonth, dstWeek, dstHour, stdMonth, stdWeek, stdHour;
    DWORD kind;  // TIME_ZONE_ID_UNKNOWN when there is no daylight saving time
  } cases[] = {
      {"America/New_York", 300, -60, 3, 2, 2, 11, 1, 2, TIME_ZONE_ID_STANDARD},
      {"Australia/Sydney", -600, -60, 10, 1, 2, 4, 1, 3, TIME_ZONE_ID_STANDARD},
      {"Asia/Tokyo", -540, 0, 0, 0, 0, 0, 0, 0, TIME_ZONE_ID_UNKNOWN},
      {"UTC", 0, 0, 0, 0, 0, 0, 0, 0, TIME_ZONE_ID_UNKNOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Declared inside the loop so that each zone is undone before the next one is set.
    ScopedTimeZone zone(c.zone);
    TIME_ZONE_INFORMATION tz;
    DWORD id = GetTimeZoneInformation(&tz);
    // Whether standard or daylight time is in force depends on the date of the run, so the test
    // checks only if the zone has daylight saving time or not.
    if (c.kind == TIME_ZONE_ID_UNKNOWN)
      EXPECT_EQ(id, TIME_ZONE_ID_UNKNOWN);
    else
      EXPECT_NE(id, TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tz.Bias, c.bias);
    EXPECT_EQ(tz.DaylightBias, c.daylightBias);
    EXPECT_EQ(tz.DaylightDate.wMonth, c.dstMonth);
    EXPECT_EQ(tz.StandardDate.wMonth, c.stdMonth);
    // Sydney starts daylight time in October and ends it in April, so the daylight date can come
    // later in the year than the standard one. Code that uses these rules mustn't assume an order.
    if (c.dstMonth) {
      EXPECT_EQ(tz.DaylightDate.wDay, c.dstWeek);
      EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0);
      EXPECT_EQ(tz.DaylightDate.wHour, c.dstHour);
      EXPECT_EQ(tz.StandardDate.wDay, c.stdWeek);
      EXPECT_EQ(tz.StandardDate.wHour, c.stdHour);
    }
  }
}

TEST(SystemTimeLocal, FileTimeToLocalUsesTheCurrentBias) {
  ScopedTimeZone zone("Europe/Berlin");
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // One minute is 600000000 steps of 100 ns; in summer the shift is 120 of them, or 72000000000.
  const LONGLONG shift = (local.tm_isdst > 0 ? 120 : 60) * 600000000ll;
  // Windows shifts every date by the bias in force now, summer or winter.
  for (SYSTEMTIME st : {St(2026, 1, 15, 12), St(2026, 7, 15, 12)}) {
    FILETIME utc, loc, back;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &loc));
    // The January and the July date must move by the same amount, although their own offsets in
    // Berlin differ by an hour.
    EXPECT_EQ(static_cast<LONGLONG>(FileTimeToCount(loc) - FileTimeToCount(utc)), shift);
    ASSERT_TRUE(LocalFileTimeToFileTime(&loc, &back));
    EXPECT_EQ(FileTimeToCount(back), FileTimeToCount(utc));
  }
  FILETIME zero = CountToFileTime(0), out;
  EXPECT_FALSE(LocalFileTimeToFileTime(&zero, &out));  // would fall before 1601
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemTimeLocal, LocalTimeMatchesTheHostClock) {
  ScopedTimeZone zone("Europe/Berlin");
  SYSTEMTIME before, st, utc;
  GetLocalTime(&st);
  GetSystemTime(&utc);
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  before = St(static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
              static_cast<WORD>(local.tm_mday), static_cast<WORD>(local.tm_hour), static_cast<WORD>(local.tm_min));
  FILETIME a, b, u;
  ASSERT_TRUE(SystemTimeToFileTime(&before, &a));
  // The host time was built without seconds, so they are dropped here as well. The two can then
  // differ by one minute at most, when the minute changes between the readings.
  st.wSecond = 0;
  st.wMilliseconds = 0;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &b));
  EXPECT_LE(std::llabs(static_cast<LONGLONG>(FileTimeToCount(a) - FileTimeToCount(b))), 600000000ll);
  EXPECT_EQ(st.wDayOfWeek, local.tm_wday);
  FILETIME viaFileTime;
  GetSystemTimeAsFileTime(&viaFileTime);
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &u));
  // utc was read first and is cut to milliseconds, so it can't be later than the second reading.
  // The gap may be up to 5 seconds, to allow for a slow machine.
  EXPECT_LE(FileTimeToCount(u), FileTimeToCount(viaFileTime));
  EXPECT_LT(FileTimeToCount(viaFileTime) - FileTimeToCount(u), 50000000ull);
  EXPECT_LE(std::llabs(sonvera::win32::FileTimeToUnixTime(viaFileTime) - static_cast<long long>(time(nullptr))), 2);
}

TEST(SystemTimeClock, SettingTheClockFailsHonestly) {
  SYSTEMTIME st = St(2026, 12, 24, 18);
  SetLastError(0);
  EXPECT_FALSE(SetLocalTime(&st));
  // Root is refused too, but with another error: for root it isn't the privilege that is lacking.
  EXPECT_EQ(GetLastError(), geteuid() == 0 ? ERROR_ACCESS_DENIED : ERROR_PRIVILEGE_NOT_HELD);
  EXPECT_FALSE(SetSystemTime(&st));
  SYSTEMTIME bad = St(2026, 2, 30);
  EXPECT_FALSE(SetSystemTime(&bad));
  // An impossible date is reported as such, so the fields are checked before the refusal to set
  // the clock.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemTimeClock, PerformanceCounterIsMonotonicAt10MHz) {
  LARGE_INTEGER freq, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  // At 10 MHz one tick is 100 ns, the same unit as a FILETIME count.
  EXPECT_EQ(freq.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  LONGLONG last = a.QuadPart;
  for (int i = 0; i < 10000; ++i) {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // Equal values are fine, since two reads can fall within one tick.
    ASSERT_GE(c.QuadPart, last);
    last = c.QuadPart;
  }
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  auto elapsed = std::chrono::steady_clock::now() - start;
  LONGLONG counted = b.QuadPart - a.QuadPart;
  // 60 ms at 10000 ticks each is 600000; the sleep may take longer but not less.
  EXPECT_GE(counted, 60 * 10000);
  // The counter agrees with another monotonic clock to within a few ms.
  LONGLONG reference = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 10;
  // The margin is 5 ms plus a tenth of the time measured, so it grows with a long delay: for 60 ms
  // it is 110000 ticks, or 11 ms.
  EXPECT_LE(std::llabs(counted - reference), 50000 + reference / 10);
}

TEST(SystemTimeClock, TickCountIsTimeSinceBoot) {
  std::ifstream uptime("/proc/uptime");
  double seconds = 0;
  ASSERT_TRUE(uptime >> seconds);
  ULONGLONG ticks = GetTickCount64();
  // /proc/uptime leaves out suspended time while GetTickCount counts it, so
  // the tick count is never behind it.
  EXPECT_GE(ticks + 1000, static_cast<ULONGLONG>(seconds * 1000));
  EXPECT_EQ(static_cast<DWORD>(ticks), static_cast<DWORD>(ticks & 0xFFFFFFFFu));
  DWORD t32 = GetTickCount();
  // The 32-bit count wraps after about 49.7 days. Unsigned subtraction gives the right distance
  // across the wrap: 5 minus 0xFFFFFFFB is 10.
  EXPECT_LE(static_cast<DWORD>(t32 - static_cast<DWORD>(ticks)), 1000u) << "GetTickCount is the low 32 bits";
  DWORD mm = timeGetTime();
  EXPECT_LE(static_cast<DWORD>(mm - t32), 1000u);
}

TEST(SystemTimeClock, SystemTimesOfAllProcessors) {
  FILETIME idle, sysKernel, sysUser;
  ASSERT_TRUE(GetSystemTimes(&idle, &sysKernel, &sysUser));
  EXPECT_GE(FileTimeToCount(sysKernel), FileTimeToCount(idle)) << "kernel time includes idle time";
  EXPECT_GT(FileTimeToCount(sysUser), 0u);
  // Busy for a while: the user time of all processors grows.
  volatile double sink = 0;
  // Burns processor time; sink is volatile so that the compiler can't drop the loop.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < until)
    for (int i = 0; i < 1000; ++i) sink = sink + i * 0.5;
  FILETIME idle2, kernel2, user2;
  ASSERT_TRUE(GetSystemTimes(&idle2, &kernel2, &user2));
  // Kernel time includes idle time, so idle time is taken off to leave the busy time. Without
  // that, the sum would grow on an idle machine as well and prove nothing.
  EXPECT_GT(FileTimeToCount(user2) + FileTimeToCount(kernel2) - FileTimeToCount(idle2),
            FileTimeToCount(sysUser) + FileTimeToCount(sysKernel) - FileTimeToCount(idle));
  EXPECT_GE(FileTimeToCount(idle2), FileTimeToCount(idle));
}

TEST(SystemTimeCrt, AsctimeFormAndConversions) {
  struct tm t {};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 20;
  t.tm_hour = 13;
  t.tm_min = 21;
  t.tm_sec = 35;
  t.tm_wday = 0;
  EXPECT_STREQ(_wasctime(&t), L"Sun Dec 20 13:21:35 2026\n");
  t.tm_mday = 6;
  t.tm_wday = 0;
  t.tm_hour = 9;
  EXPECT_STREQ(_wasctime(&t), L"Sun Dec 06 09:21:35 2026\n") << "MSVC pads the day with a zero";
  // The text takes 25 characters and a terminator, so 10 is too few, and the call reports an error
  // instead of cutting it short.
  wchar_t small[10];
  EXPECT_EQ(_wasctime_s(small, 10, &t), EINVAL);

  __time64_t zero = 0;
  struct tm* g = _gmtime64(&zero);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tm_year, 70);
  EXPECT_EQ(g->tm_wday, 4);
  // Times before 1970 are refused, unlike in the host's C library. The _s form returns the error
  // and also marks the fields of its output with -1.
  __time64_t negative = -1;
  EXPECT_EQ(_gmtime64(&negative), nullptr);
  struct tm out;
  EXPECT_EQ(_localtime64_s(&out, &negative), EINVAL);
  EXPECT_EQ(out.tm_year, -1);
  // One second past the end of the year 3000 in UTC, the last moment these calls accept.
  __time64_t tooLate = 32535215999ll + 1;
  EXPECT_EQ(_localtime64(&tooLate), nullptr);

  ScopedTimeZone zone("Europe/Berlin");
  struct tm summer {};
  summer.tm_year = 126;
  summer.tm_mon = 6;
  summer.tm_mday = 1;
  summer.tm_hour = 12;
  // With -1 the call works out for itself whether daylight time applies. It also writes its
  // findings back into the structure, which the next checks read: daylight time in force, and a
  // Wednesday.
  summer.tm_isdst = -1;
  __time64_t value = _mktime64(&summer);
  EXPECT_EQ(value, 1782900000ll);  // 2026-07-01 10:00 UTC
  EXPECT_EQ(summer.tm_isdst, 1);
  EXPECT_EQ(summer.tm_wday, 3);
  time_t asTime = static_cast<time_t>(value);
  EXPECT_STREQ(_wctime(&asTime), L"Wed Jul 01 12:00:00 2026\n");
  struct tm gm {};
  gm.tm_year = 126;
  gm.tm_mon = 6;
  gm.tm_mday = 1;
  gm.tm_hour = 10;
  // The same moment from UTC fields: 10:00 here and 12:00 local time above give one value, so the
  // zone in TZ must not affect this call.
  EXPECT_EQ(_mkgmtime64(&gm), 1782900000ll);

  __timeb64 tb;
  _ftime64(&tb);
  // Minutes west of UTC without daylight saving time, so it is -60 in summer too.
  EXPECT_EQ(tb.timezone, -60);
  EXPECT_LE(std::llabs(tb.time - _time64(nullptr)), 2);
  EXPECT_LT(tb.millitm, 1000);

  // Both texts have eight characters, such as "12/20/26" and "13:21:35", and need a ninth for the
  // terminator. The calls return the buffer they were given.
  wchar_t date[9], clock[9];
  ASSERT_EQ(_wstrdate(date), date);
  ASSERT_EQ(_wstrtime(clock), clock);
  EXPECT_EQ(wcslen(date), 8u);
  EXPECT_EQ(date[2], L'/');
  EXPECT_EQ(date[5], L'/');
  EXPECT_EQ(clock[2], L':');
  EXPECT_EQ(clock[5], L':');
}

}  // namespace
