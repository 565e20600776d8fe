// GetTimeZoneInformation judged by tzdata's own tool: zdump lists every
// transition of this year with the UTC and local times on both sides; the
// Windows rules we derive must reproduce each of them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "platform/win32/system/Time.h"

namespace {

// For 2024 the range is "2024,2025", the lower and upper year that zdump's -c takes. A failed run
// gives an empty string, and the test below relies on that to find out whether zdump works at all.
std::string RunZdump(const std::string& zone, int year) {
  std::string range = std::to_string(year) + "," + std::to_string(year + 1);
  auto result = sonvera::testing::RunTool({"zdump", "-v", "-c", range, zone});
  return result.exitCode == 0 ? result.out : std::string();
}

// Months count from 1 as in SYSTEMTIME.wMonth; an unknown name gives 0, which matches no real
// month.
WORD Month(const char* name) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(name, kMonths[i]) == 0) return static_cast<WORD>(i + 1);
  return 0;
}

struct DumpLine {
  SYSTEMTIME utc{}, local{};
};

// Takes lines such as "Europe/Berlin  Sun Mar 31 01:00:00 2024 UT = Sun Mar 31 03:00:00 2024
// isdst=1" and keeps both times. The scan starts at the first space, so the zone name stays out of
// it. The weekdays are read but not stored, which leaves six values a side and twelve in all; a
// line that yields fewer is skipped.
std::vector<DumpLine> Parse(const std::string& text) {
  std::vector<DumpLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Advanced before the checks below, so that their continue statements cannot loop on the same
    // line. Without a final newline, start ends up past the size and the loop stops.
    start = end + 1;
    char m1[4], m2[4];
    int d1, h1, i1, s1, y1, d2, h2, i2, s2, y2;
    const char* p = std::strchr(line.c_str(), ' ');
    if (!p || line.find(" UT = ") == std::string::npos) continue;
    if (std::sscanf(p, " %*3s %3s %d %d:%d:%d %d UT = %*3s %3s %d %d:%d:%d %d", m1, &d1, &h1, &i1, &s1, &y1, m2,
                    &d2, &h2, &i2, &s2, &y2) != 12)
      continue;
    DumpLine l;
    l.utc = SYSTEMTIME{static_cast<WORD>(y1), Month(m1), 0, static_cast<WORD>(d1), static_cast<WORD>(h1),
                       static_cast<WORD>(i1), static_cast<WORD>(s1), 0};
    l.local = SYSTEMTIME{static_cast<WORD>(y2), Month(m2), 0, static_cast<WORD>(d2), static_cast<WORD>(h2),
                         static_cast<WORD>(i2), static_cast<WORD>(s2), 0};
    lines.push_back(l);
  }
  return lines;
}

// Weekday and milliseconds are left out because Parse fills both with 0, while a converted time
// may carry a real weekday.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

std::string Text(const SYSTEMTIME& t) {
  // Six WORDs of up to five digits, five separators and the terminator need at most 36 bytes.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return buffer;
}

TEST(SystemTimeZoneDump, DerivedRulesReproduceEveryTransitionOfThisYear) {
  time_t now = time(nullptr);
  struct tm utcNow;
  gmtime_r(&now, &utcNow);
  int year = utcNow.tm_year + 1900;
  if (RunZdump("UTC", year).empty()) GTEST_SKIP() << "zdump is not installed";

  const char* zones[] = {"Europe/Berlin",  "Europe/London",   "America/New_York", "America/Los_Angeles",
                         "Australia/Sydney", "Pacific/Auckland", "America/Santiago", "Asia/Kolkata",
                         "Asia/Tokyo",     "America/Sao_Paulo", "Europe/Dublin"};
  const char* saved = std::getenv("TZ");
  // Copied now because the setenv calls below may invalidate the pointer that getenv returned.
  std::string savedValue = saved ? saved : "";
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    std::vector<DumpLine> lines = Parse(RunZdump(zone, year));
    setenv("TZ", zone, 1);
    _tzset();
    TIME_ZONE_INFORMATION tz;
    DWORD id = GetTimeZoneInformation(&tz);
    // Without transitions there must be no daylight rule either, and a wMonth of 0 is how the
    // structure says so.
    if (lines.empty()) {
      EXPECT_EQ(id, TIME_ZONE_ID_UNKNOWN) << "no transitions this year";
      EXPECT_EQ(tz.DaylightDate.wMonth, 0);
    } else {
      EXPECT_NE(id, TIME_ZONE_ID_UNKNOWN);
      // UTC is local time plus the bias, so a clock set forward has a negative DaylightBias, -60
      // for one hour.
      EXPECT_LE(tz.DaylightBias, 0) << "the smaller offset is standard time";
    }
    for (const DumpLine& l : lines) {
      SYSTEMTIME byRule, byHost;
      // Each time is converted twice: by the rules just derived, and with a null zone, which means
      // the current one. A failure in only one of them shows which path is wrong.
      ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &l.utc, &byRule));
      EXPECT_TRUE(Same(byRule, l.local)) << Text(l.utc) << " UT: rule gives " << Text(byRule) << ", zdump "
                                         << Text(l.local);
      ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &l.utc, &byHost));
      EXPECT_TRUE(Same(byHost, l.local)) << Text(l.utc) << " UT: host gives " << Text(byHost);
    }
  }
  // Here saved only tells whether TZ was set, since an unset TZ and an empty one mean different
  // things; the text comes from the copy.
  if (saved)
    setenv("TZ", savedValue.c_str(), 1);
  else
    unsetenv("TZ");
  _tzset();
}

// tzdata can describe Irish winter time as negative daylight saving, with summer time as the
// standard. The Windows form needs the smaller offset as standard: Bias 0 in winter, and 0 - 60 =
// -60 in summer, which is UTC+1.
TEST(SystemTimeZoneDump, DublinWinterTimeIsStandardTime) {
  const char* saved = std::getenv("TZ");
  std::string savedValue = saved ? saved : "";
  setenv("TZ", "Europe/Dublin", 1);
  _tzset();
  TIME_ZONE_INFORMATION tz;
  GetTimeZoneInformation(&tz);
  EXPECT_EQ(tz.Bias, 0);
  EXPECT_EQ(tz.DaylightBias, -60);
  EXPECT_EQ(tz.DaylightDate.wMonth, 3);
  EXPECT_EQ(tz.StandardDate.wMonth, 10);
  if (saved)
    setenv("TZ", savedValue.c_str(), 1);
  else
    unsetenv("TZ");
  _tzset();
}

}  // namespace
