// wcsftime/strftime with the Windows runtime's conversions and locale forms.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/crt/TimeFormat.h"

using sonvera::crt::strftime_win;
using sonvera::crt::wcsftime_win;

namespace {

// Tuesday, 14 March 1995, 12:41:29 (day 72 of the year).
struct tm Sample() {
  // The fields follow struct tm's own counting: years from 1900 (95 is 1995), months from 0 (2 is
  // March), weekdays from Sunday as 0, and days of the year from 0, which is why %j is expected to
  // print 073 for 72.
  struct tm t = {};
  t.tm_year = 95;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 12;
  t.tm_min = 41;
  t.tm_sec = 29;
  t.tm_wday = 2;
  t.tm_yday = 72;
  t.tm_isdst = 0;
  return t;
}

// Turns a failed call into text such as "<22>", so one EXPECT_EQ can cover both results and
// errors. The buffer is not initialised, so spotting a failure depends on the callee leaving a
// terminator in buffer[0]. An empty format is not counted as a failure.
std::wstring Render(const wchar_t* format, const struct tm& t) {
  wchar_t buffer[128];
  size_t n = wcsftime_win(buffer, 128, format, &t);
  if (n == 0 && buffer[0] == 0 && format[0] != 0) return L"<" + std::to_wstring(errno) + L">";
  // Built from the returned count, not from the terminator, so a wrong count also shows up as a
  // mismatch.
  return std::wstring(buffer, n);
}

// Sets no German locale: it selects C.UTF-8, and the tests below expect German forms as soon as
// the locale is something other than "C". The destructor puts "C" back, which the English
// expectations elsewhere need.
class GermanLocale {
 public:
  GermanLocale() { std::setlocale(LC_ALL, "C.UTF-8"); }
  ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
};

}  // namespace

TEST(CrtTimeFormat, CLocaleForms) {
  const struct tm t = Sample();
  struct Case {
    const wchar_t* format;
    const wchar_t* expected;
  } cases[] = {
      {L"%c", L"03/14/95 12:41:29"},
      {L"%#c", L"Tuesday, March 14, 1995 12:41:29"},
      {L"%x|%#x|%X", L"03/14/95|Tuesday, March 14, 1995|12:41:29"},
      {L"%a %A %b %B %h", L"Tue Tuesday Mar March Mar"},
      {L"%d %H %I %j %m %M %S %p", L"14 12 12 073 03 41 29 PM"},
      {L"%y %Y %C %w %u %U %W", L"95 1995 19 2 2 11 11"},
      {L"%D|%F|%T|%R|%r|%e", L"03/14/95|1995-03-14|12:41:29|12:41|12:41:29 PM|14"},
      {L"%g %G %V", L"95 1995 11"},
      {L"%n%t%%", L"\n\t%"},
      {L"%Ey %OH %Ec", L"95 12 03/14/95 12:41:29"},  // E and O change nothing here
      {L"%#a %#p %#%", L"Tue PM %"},                  // '#' ignored there
      {L"%H:%M:%S %d.%m.%Y", L"12:41:29 14.03.1995"},
      {L"_%Y_%m_%d", L"_1995_03_14"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Render(c.format, t)) << c.format;
}

TEST(CrtTimeFormat, HashRemovesLeadingZeros) {
  struct tm t = Sample();
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 3;
  t.tm_sec = 9;
  t.tm_yday = 4;
  t.tm_wday = 4;
  // '#' strips zeros only where there are some: %#j turns 005 into 5, while %#Y still gives all
  // four digits.
  EXPECT_EQ(L"5.1.1995 7:3:9 5", Render(L"%#d.%#m.%#Y %#H:%#M:%#S %#j", t));
  EXPECT_EQ(L"05.01.1995 07:03:09 005", Render(L"%d.%m.%Y %H:%M:%S %j", t));
  EXPECT_EQ(L" 5|5", Render(L"%e|%#e", t));
  EXPECT_EQ(L"7 AM", Render(L"%#I %p", t));
}

TEST(CrtTimeFormat, GermanFormsOnceALocaleIsSet) {
  GermanLocale locale;
  const struct tm t = Sample();
  EXPECT_EQ(L"14.03.1995 12:41:29", Render(L"%c", t));
  EXPECT_EQ(L"Dienstag, 14. März 1995 12:41:29", Render(L"%#c", t));
  EXPECT_EQ(L"14.03.1995|Dienstag, 14. März 1995|12:41:29", Render(L"%x|%#x|%X", t));
  EXPECT_EQ(L"Di Dienstag Mrz März", Render(L"%a %A %b %B", t));
  EXPECT_EQ(L"14 Mrz 1995 12:41:29", Render(L"%d %b %Y %H:%M:%S", t));
  char narrow[64];
  // Seven characters means one byte for the umlaut; UTF-8 would need two and return 8. The ASSERT
  // stops the test before it reads a buffer that was not filled.
  ASSERT_EQ(7u, strftime_win(narrow, 64, "%B %y", &t));
  EXPECT_STREQ("M\xE4rz 95", narrow);  // code page 1252
}

TEST(CrtTimeFormat, IsoWeeksAtYearEnds) {
  struct Case {
    int year, yday, wday;
    const wchar_t* expected;  // "%G-W%V"
  } cases[] = {
      {2004, 0, 4, L"2004-W01"},    // 1 Jan 2004, Thursday
      {2005, 0, 6, L"2004-W53"},    // 1 Jan 2005, Saturday
      {2008, 364, 2, L"2009-W01"},  // 30 Dec 2008, Tuesday
      {2010, 2, 0, L"2009-W53"},    // 3 Jan 2010, Sunday
  };
  // Month and day stay at 1 January in every row, though the third row means 30 December, so the
  // result has to come from year, yday and wday. For yday 2 on a Sunday, (3 - 7 + 10) / 7 is 0,
  // which means the last week of the year before: 2009-W53.
  for (const Case& c : cases) {
    struct tm t = Sample();
    t.tm_year = c.year - 1900;
    t.tm_yday = c.yday;
    t.tm_wday = c.wday;
    t.tm_mon = 0;
    t.tm_mday = 1;
    EXPECT_EQ(c.expected, Render(L"%G-W%V", t)) << c.year << " " << c.yday;
  }
}

TEST(CrtTimeFormat, ErrorsAndSizes) {
  struct tm t = Sample();
  EXPECT_EQ(L"<22>", Render(L"%Q", t));   // EINVAL
  EXPECT_EQ(L"<22>", Render(L"abc%", t));
  t.tm_mon = 12;
  EXPECT_EQ(L"<22>", Render(L"%b", t));    // out of range for a conversion that uses it
  EXPECT_EQ(L"14", Render(L"%d", t));      // ... and fine for one that does not
  t = Sample();
  wchar_t small[5];
  // Cleared first, so that the ERANGE below can only come from this call. "1995-03" needs seven
  // characters and a terminator, which five do not hold.
  errno = 0;
  EXPECT_EQ(0u, wcsftime_win(small, 5, L"%Y-%m", &t));
  EXPECT_EQ(ERANGE, errno);
  // An exact fit: four digits and the terminator fill the five elements, and the count leaves the
  // terminator out.
  EXPECT_EQ(4u, wcsftime_win(small, 5, L"%Y", &t));
  EXPECT_STREQ(L"1995", small);
  EXPECT_EQ(0u, wcsftime_win(small, 5, L"x", nullptr));
  EXPECT_EQ(EINVAL, errno);
}

TEST(CrtTimeFormat, TimeZoneFromTheHost) {
  const char* old = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  // POSIX writes the offset with the sign turned round: CET-1 is one hour ahead of UTC, hence
  // +0100.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct tm t = Sample();
  EXPECT_EQ(L"+0100", Render(L"%z", t));
  // 14 March lies before the change to summer time in this rule, so +0200 shows that the flag in
  // the struct decides and not the date.
  t.tm_isdst = 1;
  EXPECT_EQ(L"+0200", Render(L"%z", t));
  EXPECT_EQ(L"CEST", Render(L"%Z", t));
  {
    GermanLocale locale;
    EXPECT_EQ(L"Mitteleuropäische Sommerzeit", Render(L"%Z", t));
    t.tm_isdst = 0;
    EXPECT_EQ(L"Mitteleuropäische Zeit", Render(L"%Z", t));
  }
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The numeric conversions against the host's strftime (the same C rules)
// for every 13th day over four decades, at changing times of day.
TEST(CrtTimeFormat, NumbersAgreeWithHostStrftime) {
  const char* format = "%d %H %I %j %m %M %S %U %w %W %y %Y %C %G %g %V %u %e %D %F %T %R %a %A %b %B %p";
  // Each step adds 13 days, 1 hour and 7 seconds, so weekday, hour, minute and second all shift
  // between samples. The times are taken as UTC, which keeps the host's zone out of it; the day
  // and month names need the "C" locale.
  for (time_t s = 631152000; s < 1893456000; s += 13 * 86400 + 3607) {  // 1990 .. 2030
    struct tm t;
    gmtime_r(&s, &t);
    char host[256];
    size_t n = strftime(host, sizeof host, format, &t);
    ASSERT_GT(n, 0u);
    char ours[256];
    ASSERT_EQ(n, strftime_win(ours, sizeof ours, format, &t));
    ASSERT_STREQ(host, ours) << s;
  }
}
