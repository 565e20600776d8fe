/*
 * Converts between host clocks, calendar fields, FILETIME counts, time zones and C runtime time
 * values behind Windows-style functions. Most calendar paths reduce their input to a signed count
 * of 100 ns units since 1601, shift it by an offset, and break it down again through the
 * day-number helpers. Zone offsets come either from the C library's local time conversion or from
 * the rules in a caller's zone record. The derived host zone record is shared through one cache
 * guarded by a mutex, and _tzset clears it. The older C runtime calls that return pointers use
 * per-thread buffers, so a result lasts until the next such call on that thread.
 */
#include "platform/win32/system/Time.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"

namespace sonvera::win32 {

namespace {

// These are 64-bit on purpose: a day is 864000000000 units, so products built from them would
// overflow 32-bit arithmetic.
constexpr int64_t k100nsPerSecond = 10000000;
constexpr int64_t k100nsPerMinute = 60 * k100nsPerSecond;
constexpr int64_t k100nsPerDay = 86400 * k100nsPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysFrom1601To1970 = 134774;
// 30827-12-31 23:59:59.999 is the last moment a SYSTEMTIME can hold.
constexpr WORD kMaxYear = 30827;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the previous year, so a leap day falls at the very end
  // of the shifted year and needs no special case.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down by 399 first to get the
  // floor. This keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. For m of 1 or 2 the month index is 10 or 11; for later months the -3 wraps
  // as unsigned but the sum is right. April gives (153 * 1 + 2) / 5 = 31, the length of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 moves the origin from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 itself era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same era and March-based year. Day 0 gives era 4, doe
// 135080, yoe 369, doy 306 and mp 10, which comes out as 1970-01-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days already passed out of doe before dividing by 365; without that, the last
  // days of a long run of years would land in the following year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year: January and February belong to the next calendar year.
  y += m <= 2;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table directly.
unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0 = Sunday, as SYSTEMTIME and struct tm count; 1970-01-01 was a Thursday.
unsigned WeekdayOfDays(int64_t daysSince1970) {
  // The remainder of a negative day number is negative, so it is lifted by 7. Day -5 gives -1,
  // then 6, a Saturday.
  int64_t w = (daysSince1970 + 4) % 7;
  return static_cast<unsigned>(w < 0 ? w + 7 : w);
}

// wDayOfWeek is deliberately not looked at, so a wrong weekday does not make a date invalid.
bool SystemTimeFieldsValid(const SYSTEMTIME& st) {
  // The order of the tests matters: the month is checked before DaysInMonth uses it as an index.
  // The day is checked against the real month length, so 31 April and 29 February 2023 are
  // refused.
  return st.wYear >= 1601 && st.wYear <= kMaxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// 100 ns count since 1601 of valid SYSTEMTIME fields.
int64_t SystemTimeToCount(const SYSTEMTIME& st) {
  // 1970-01-01 gives 0 + 134774 days, and 134774 * 864000000000 equals kUnixEpochAsFileTime, so
  // the two epoch constants must stay in step.
  int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
  return days * k100nsPerDay + (st.wHour * 3600 + st.wMinute * 60 + st.wSecond) * k100nsPerSecond +
         static_cast<int64_t>(st.wMilliseconds) * 10000;
}

// Fails for negative counts. The largest FILETIME, 0x7FFFFFFFFFFFFFFF,
// is 30828-09-14 02:48:05.477, which Windows also converts, although
// SystemTimeToFileTime accepts years up to 30827 only.
bool CountToSystemTime(int64_t count, SYSTEMTIME& st) {
  // Returns before any field is written, so a failed conversion leaves st as it was.
  if (count < 0) return false;
  int64_t days = count / k100nsPerDay;
  int64_t rest = count % k100nsPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDaysFrom1601To1970, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>(WeekdayOfDays(days - kDaysFrom1601To1970));
  int64_t seconds = rest / k100nsPerSecond;
  st.wHour = static_cast<WORD>(seconds / 3600);
  st.wMinute = static_cast<WORD>(seconds / 60 % 60);
  st.wSecond = static_cast<WORD>(seconds % 60);
  // Anything below a millisecond is dropped, so a trip through SYSTEMTIME and back can lose up to
  // 9999 units.
  st.wMilliseconds = static_cast<WORD>(rest % k100nsPerSecond / 10000);
  return true;
}

// Reads the host's wall clock, which can be stepped in either direction, so differences between
// two results are not reliable durations.
int64_t NowCount() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<int64_t>(ts.tv_sec) + kDaysFrom1601To1970 * 86400) * k100nsPerSecond + ts.tv_nsec / 100;
}

// The host zone's offset east of UTC (seconds) and daylight flag at a Unix time.
bool HostOffsetAt(time_t t, long& offset, bool* isDst = nullptr, std::string* name = nullptr) {
  // localtime_r is not required to re-read TZ, so callers that need a fresh setting call tzset
  // first. On failure the outputs are left alone, which lets callers preset a fallback such as
  // offset 0.
  struct tm tm;
  if (!localtime_r(&t, &tm)) return false;
  offset = tm.tm_gmtoff;
  if (isDst) *isDst = tm.tm_isdst > 0;
  if (name) *name = tm.tm_zone ? tm.tm_zone : "";
  return true;
}

// Seconds since 1970 (floor) of a 100 ns count since 1601.
int64_t CountToUnixSeconds(int64_t count) {
  int64_t unix100 = count - static_cast<int64_t>(kUnixEpochAsFileTime);
  int64_t s = unix100 / k100nsPerSecond;
  // Turns truncation into a floor for times before 1970: one unit before the epoch gives s = 0
  // with remainder -1, hence second -1.
  if (unix100 % k100nsPerSecond < 0) --s;
  return s;
}

// capacity includes the terminator and must be at least 1, or capacity - 1 would wrap. Longer
// names are cut, so a 32-element field holds at most 31 characters.
void CopyName(WCHAR* target, size_t capacity, const std::string& name) {
  std::wstring wide = Utf8ToWide(name);
  size_t n = std::min(wide.size(), capacity - 1);
  std::wmemcpy(target, wide.data(), n);
  target[n] = 0;
}

// The local time (100 ns since 1601) at which a Windows transition rule
// fires in the given year: either an absolute date (wYear != 0) or the
// wDay-th (5 = last) wDayOfWeek of wMonth.
int64_t RuleLocalCount(const SYSTEMTIME& rule, unsigned year) {
  unsigned month = rule.wMonth;
  unsigned day;
  if (rule.wYear != 0) {
    // Clamps the day for shorter months, so 29 February used in a common year becomes the 28th.
    day = std::min<unsigned>(rule.wDay, DaysInMonth(year, month));
  } else {
    unsigned first = WeekdayOfDays(DaysFromCivil(year, month, 1));
    // The first date in the month that falls on the wanted weekday. October 2026 starts on a
    // Thursday (4), so its first Sunday is 1 + (0 + 7 - 4) % 7 = 4.
    day = 1 + (rule.wDayOfWeek % 7 + 7 - first) % 7;
    unsigned occurrence = std::max<unsigned>(1, std::min<unsigned>(rule.wDay, 5));
    // Occurrence 5 means the last one and may overshoot, so whole weeks are taken back. For
    // Sundays in October 2026, 4 + 28 = 32 exceeds 31 and becomes 25.
    day += 7 * (occurrence - 1);
    while (day > DaysInMonth(year, month)) day -= 7;
  }
  int64_t days = DaysFromCivil(year, month, day) + kDaysFrom1601To1970;
  return days * k100nsPerDay +
         (static_cast<int64_t>(rule.wHour) * 3600 + rule.wMinute * 60 + rule.wSecond) * k100nsPerSecond +
         static_cast<int64_t>(rule.wMilliseconds) * 10000;
}

// Both months must be usable, because one switch date without the other cannot bound a period.
// This also keeps a month of 0 away from RuleLocalCount.
bool ZoneHasDaylight(const TIME_ZONE_INFORMATION& z) {
  return z.DaylightDate.wMonth >= 1 && z.DaylightDate.wMonth <= 12 && z.StandardDate.wMonth >= 1 &&
         z.StandardDate.wMonth <= 12;
}

unsigned YearOfCount(int64_t count) {
  SYSTEMTIME st;
  // A local time before 1601 falls back to the first supported year, so the rules can still be
  // evaluated.
  if (!CountToSystemTime(count, st)) return 1601;
  return st.wYear;
}

// Whether daylight saving time of an explicit zone is in force at a UTC count.
bool ZoneIsDaylightAtUtc(const TIME_ZONE_INFORMATION& z, int64_t utc) {
  if (!ZoneHasDaylight(z)) return false;
  // Rules are laid out per local year, so the year is taken after shifting. With Bias -60, 23:30
  // UTC on 31 December already belongs to the next year.
  unsigned year = YearOfCount(utc - static_cast<int64_t>(z.Bias) * k100nsPerMinute);
  // DaylightDate is given in standard time, StandardDate in daylight time.
  int64_t start = RuleLocalCount(z.DaylightDate, year) + (z.Bias + z.StandardBias) * k100nsPerMinute;
  // With Bias -60 and DaylightBias -60, a start at 02:00 standard time and an end at 03:00
  // daylight time both become 01:00 UTC.
  int64_t end = RuleLocalCount(z.StandardDate, year) + (z.Bias + z.DaylightBias) * k100nsPerMinute;
  if (start < end) return utc >= start && utc < end;
  return utc >= start || utc < end;  // southern hemisphere: daylight time spans the new year
}

// Compares directly in local time, so the rule moments need no bias. A time in the skipped spring
// hour is already past start, and one in the repeated autumn hour is still before end, so both
// count as daylight time.
bool ZoneIsDaylightAtLocal(const TIME_ZONE_INFORMATION& z, int64_t local) {
  if (!ZoneHasDaylight(z)) return false;
  unsigned year = YearOfCount(local);
  int64_t start = RuleLocalCount(z.DaylightDate, year);
  int64_t end = RuleLocalCount(z.StandardDate, year);
  if (start < end) return local >= start && local < end;
  return local >= start || local < end;
}

// One change of the host's offset. when is the first second with the new state; before and after
// are offsets in seconds east of UTC.
struct ZoneTransition {
  time_t when;
  long before;
  long after;
  bool afterIsDst;
};

// The host zone's offset changes in [from, to), found by stepping a day at a
// time and bisecting to the second.
std::vector<ZoneTransition> HostTransitions(time_t from, time_t to) {
  std::vector<ZoneTransition> result;
  long prevOff = 0;
  bool prevDst = false;
  if (!HostOffsetAt(from, prevOff, &prevDst)) return result;
  for (time_t t = from; t < to;) {
    // The last step is cut at to, so nothing beyond the range is examined.
    time_t next = std::min<time_t>(t + 86400, to);
    long off;
    bool dst;
    if (!HostOffsetAt(next, off, &dst)) break;
    // The flag is compared as well as the offset, so a change of daylight status alone is also
    // recorded.
    if (off != prevOff || dst != prevDst) {
      time_t lo = t, hi = next;  // state(lo) = prev, state(hi) = new
      while (hi - lo > 1) {
        time_t mid = lo + (hi - lo) / 2;
        // Preset to the old state, so a failed lookup moves lo forward instead of comparing unset
        // values.
        long o = prevOff;
        bool d = prevDst;
        HostOffsetAt(mid, o, &d);
        if (o == prevOff && d == prevDst)
          lo = mid;
        else
          hi = mid;
      }
      // hi is now the first second in the new state. Halving a day down to one second takes about
      // 17 lookups.
      result.push_back({hi, prevOff, off, dst});
      prevOff = off;
      prevDst = dst;
    }
    t = next;
  }
  return result;
}

// A transition moment as Windows states it: the local time before the
// change, with the day as an occurrence of its weekday in the month.
SYSTEMTIME RuleFromTransition(const ZoneTransition& tr) {
  SYSTEMTIME st{};
  // Adding the offset in force before the change gives the wall clock reading at the switch. For
  // Berlin's autumn change at 01:00 UTC with before = 7200, that is 03:00.
  int64_t local = (static_cast<int64_t>(tr.when) + tr.before + kDaysFrom1601To1970 * 86400) * k100nsPerSecond;
  SYSTEMTIME date;
  CountToSystemTime(local, date);
  st.wYear = 0;
  st.wMonth = date.wMonth;
  st.wDayOfWeek = date.wDayOfWeek;
  // A day with no same weekday left in its month is written as 5, the last. The 29th of March
  // gives 36 > 31, hence 5; the 8th gives 15, hence (8 - 1) / 7 + 1 = 2.
  st.wDay = date.wDay + 7u > DaysInMonth(date.wYear, date.wMonth) ? 5 : static_cast<WORD>((date.wDay - 1) / 7 + 1);
  st.wHour = date.wHour;
  st.wMinute = date.wMinute;
  st.wSecond = date.wSecond;
  return st;
}

// Tries TZ first, then /etc/timezone, then the target of the /etc/localtime link. A non-empty TZ
// decides the matter alone, even when it yields no name, because it overrides the host's setting.
std::string HostZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    // POSIX allows a leading colon before an implementation-defined zone name; it is not part of
    // the name.
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    const std::string prefix = "/usr/share/zoneinfo/";
    if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
    // A POSIX rule string ("CET-1CEST,M3.5.0,M10.5.0/3") names no zone.
    if (name.find_first_of(",<") != std::string::npos || name.find('/') == std::string::npos) {
      // Names without a slash are refused too, since a plain abbreviation with an offset looks the
      // same, apart from the two listed here.
      if (name != "UTC" && name != "GMT") return {};
    }
    return name;
  }
  std::ifstream timezone("/etc/timezone");
  std::string line;
  if (timezone && std::getline(timezone, line) && !line.empty()) return line;
  char target[512];
  ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
  if (n > 0) {
    // readlink does not terminate its output, so the string is built from the returned length.
    std::string link(target, static_cast<size_t>(n));
    size_t at = link.find("zoneinfo/");
    // Skips the 9 characters of "zoneinfo/", so /usr/share/zoneinfo/Europe/Berlin gives
    // Europe/Berlin.
    if (at != std::string::npos) return link.substr(at + 9);
  }
  return {};
}

// The last host zone record worked out, with the key it belongs to. Read and write it only while
// holding ZoneCacheLock.
struct ZoneCache {
  bool valid = false;
  std::string key;
  TIME_ZONE_INFORMATION info;
  bool hasDaylight = false;
};

std::mutex& ZoneCacheLock() {
  // Allocated once and never destroyed, so code that still runs during static destruction finds a
  // live mutex. The cache object below is kept the same way.
  static std::mutex* m = new std::mutex;
  return *m;
}

ZoneCache& TheZoneCache() {
  static ZoneCache* c = new ZoneCache;
  return *c;
}

// Builds the host's record for the current local year and returns the state in force now. The
// record can come from the cache, but that state is worked out from the present offset on each
// call.
DWORD FillTimeZoneInformation(TIME_ZONE_INFORMATION& info) {
  // Clearing first leaves wMonth 0 in both dates, which is how a zone without daylight saving time
  // is reported.
  std::memset(&info, 0, sizeof info);
  tzset();
  time_t now = time(nullptr);
  long nowOff = 0;
  std::string nowName;
  HostOffsetAt(now, nowOff, nullptr, &nowName);
  struct tm local;
  localtime_r(&now, &local);
  int year = local.tm_year + 1900;
  // Finding the transitions takes a few hundred conversions: the result is
  // kept per zone setting and year (_tzset forgets it).
  const char* tzValue = std::getenv("TZ");
  // The equals sign keeps a set TZ apart from an unset one, as in "=Europe/Berlin@2026". The year
  // is included because the switch dates are looked up per year.
  std::string key = (tzValue ? std::string("=") + tzValue : std::string("<host>")) + "@" + std::to_string(year);
  {
    std::lock_guard<std::mutex> guard(ZoneCacheLock());
    ZoneCache& cache = TheZoneCache();
    if (cache.valid && cache.key == key) {
      info = cache.info;
      if (!cache.hasDaylight) return TIME_ZONE_ID_UNKNOWN;
      // Bias counts minutes west and nowOff seconds east, hence the sign and the factor 60. With
      // both biases at -60, the daylight offset is 7200.
      return nowOff == -(info.Bias + info.DaylightBias) * 60L ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
    }
  }
  // The lock is not held during the scan, so two threads may both do the work. Call this only once
  // info is complete, since it stores a copy.
  auto remember = [&](bool hasDaylight) {
    std::lock_guard<std::mutex> guard(ZoneCacheLock());
    ZoneCache& cache = TheZoneCache();
    cache.valid = true;
    cache.key = key;
    cache.info = info;
    cache.hasDaylight = hasDaylight;
  };
  // The bounds are UTC midnights, while the local year starts some hours earlier or later, so a
  // day is added at each end.
  time_t from = static_cast<time_t>((DaysFromCivil(year, 1, 1) - 1) * 86400);
  time_t to = static_cast<time_t>((DaysFromCivil(year + 1, 1, 1) + 1) * 86400);
  std::vector<ZoneTransition> transitions = HostTransitions(from, to);
  // Both pointers refer to elements of transitions, so the vector must not change while they are
  // used. The first change of each kind is kept.
  const ZoneTransition* toDst = nullptr;
  const ZoneTransition* toStd = nullptr;
  for (const ZoneTransition& tr : transitions) {
    if (tr.afterIsDst && !toDst) toDst = &tr;
    if (!tr.afterIsDst && !toStd) toStd = &tr;
  }
  if (toDst && toStd && toDst->after < toStd->after) {
    // A zone whose tzdata marks winter time as the daylight saving time
    // (Europe/Dublin's negative DST): Windows calls the smaller offset
    // standard time, so the roles swap.
    std::swap(toDst, toStd);
  }
  if (toDst && toStd) {
    // For Dublin after the swap, stdOff is 0 and dstOff is 3600, giving Bias 0 and DaylightBias
    // -60.
    long stdOff = toStd->after;
    long dstOff = toDst->after;
    std::string stdName, dstName;
    long ignored;
    // Each change moment is the first second of its new state, so looking up the name there gives
    // the abbreviation that goes with that offset.
    HostOffsetAt(toStd->when, ignored, nullptr, &stdName);
    HostOffsetAt(toDst->when, ignored, nullptr, &dstName);
    info.Bias = static_cast<LONG>(-stdOff / 60);
    info.StandardBias = 0;
    info.DaylightBias = static_cast<LONG>(-(dstOff - stdOff) / 60);
    CopyName(info.StandardName, 32, stdName);
    CopyName(info.DaylightName, 32, dstName);
    info.StandardDate = RuleFromTransition(*toStd);
    info.DaylightDate = RuleFromTransition(*toDst);
    remember(true);
    return nowOff == dstOff ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
  }
  // No daylight saving time this year (or a single permanent change): the
  // offset in force now is the standard one.
  info.Bias = static_cast<LONG>(-nowOff / 60);
  CopyName(info.StandardName, 32, nowName);
  CopyName(info.DaylightName, 32, nowName);
  remember(false);
  return TIME_ZONE_ID_UNKNOWN;
}

int64_t ClockCount100ns(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * k100nsPerSecond + ts.tv_nsec / 100;
}

uint64_t ClockMilliseconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// One buffer per thread, shared by _localtime64 and _gmtime64, so a call to either overwrites the
// result of the other.
struct tm* ThreadTm() {
  static thread_local struct tm value;
  return &value;
}

wchar_t* ThreadTimeText() {
  static thread_local wchar_t text[26];
  return text;
}

// MSVC's time functions accept 1970-01-01 to 3000-12-31 23:59:59 UTC.
constexpr __time64_t kMaxTime64 = 32535215999ll;

// Sets the listed fields to -1, which FormatAsctime then refuses, so a failed conversion cannot be
// printed as a date.
void InvalidTm(struct tm* out) {
  out->tm_sec = out->tm_min = out->tm_hour = out->tm_mday = out->tm_mon = out->tm_year = -1;
  out->tm_wday = out->tm_yday = out->tm_isdst = -1;
}

// The C runtime's fixed asctime form, as MSVC writes it (day with a leading zero).
bool FormatAsctime(const struct tm* t, wchar_t* buffer, size_t count) {
  static const wchar_t* kDays[7] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
  static const wchar_t* kMonths[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                       L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  // The text is 24 characters plus a newline and a terminator, so 26 elements are needed.
  if (!t || !buffer || count < 26) return false;
  // The weekday and month are table indexes, and the other limits keep the width fixed: tm_year
  // 8099 is the year 9999, the last with four digits.
  if (t->tm_wday < 0 || t->tm_wday > 6 || t->tm_mon < 0 || t->tm_mon > 11 || t->tm_mday < 1 ||
      t->tm_mday > 31 || t->tm_hour < 0 || t->tm_hour > 23 || t->tm_min < 0 || t->tm_min > 59 ||
      t->tm_sec < 0 || t->tm_sec > 59 || t->tm_year < 0 || t->tm_year > 8099)
    return false;
  swprintf(buffer, count, L"%ls %ls %02d %02d:%02d:%02d %04d\n", kDays[t->tm_wday], kMonths[t->tm_mon],
           t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, t->tm_year + 1900);
  return true;
}

}  // namespace

// seconds may be negative for dates before 1970. Nanoseconds are cut to whole units: 1 s and 250
// ns gives the epoch count plus 10000002.
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
  return CountToFileTime(static_cast<ULONGLONG>(static_cast<int64_t>(kUnixEpochAsFileTime) +
                                                seconds * k100nsPerSecond + nanoseconds / 100));
}

int64_t FileTimeToUnixTime(const FILETIME& ft, int64_t* remainder100ns) {
  int64_t count = static_cast<int64_t>(FileTimeToCount(ft));
  // Because the seconds are floored, the remainder is never negative: one unit before 1970 gives
  // second -1 and remainder 9999999.
  int64_t s = CountToUnixSeconds(count);
  if (remainder100ns)
    *remainder100ns = count - static_cast<int64_t>(kUnixEpochAsFileTime) - s * k100nsPerSecond;
  return s;
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

// The cast keeps the low 32 bits. Unsigned subtraction of two readings stays right across one
// wrap: 0x10 - 0xFFFFFFF0 is 32.
DWORD GetTickCount() { return static_cast<DWORD>(ClockMilliseconds(CLOCK_BOOTTIME)); }

ULONGLONG GetTickCount64() { return ClockMilliseconds(CLOCK_BOOTTIME); }

DWORD timeGetTime() { return static_cast<DWORD>(ClockMilliseconds(CLOCK_BOOTTIME)); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FailWith(ERROR_NOACCESS);
  // On Linux this clock stops during suspend, unlike the one behind the tick counts, so readings
  // of the two must not be mixed.
  count->QuadPart = ClockCount100ns(CLOCK_MONOTONIC);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FailWith(ERROR_NOACCESS);
  // Must match the unit of ClockCount100ns; if one changes, so must the other.
  frequency->QuadPart = k100nsPerSecond;
  return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime) {
  if (fileTime) *fileTime = CountToFileTime(static_cast<ULONGLONG>(NowCount()));
}

void GetSystemTimePreciseAsFileTime(LPFILETIME fileTime) { GetSystemTimeAsFileTime(fileTime); }

void GetSystemTime(LPSYSTEMTIME systemTime) {
  if (systemTime) CountToSystemTime(NowCount(), *systemTime);
}

void GetLocalTime(LPSYSTEMTIME localTime) {
  if (!localTime) return;
  int64_t now = NowCount();
  long offset = 0;
  // The offset is looked up for the same instant that is converted, so a change of offset between
  // two clock readings cannot mix them. If the lookup fails, offset stays 0 and the result is UTC.
  HostOffsetAt(static_cast<time_t>(CountToUnixSeconds(now)), offset);
  CountToSystemTime(now + offset * k100nsPerSecond, *localTime);
}

namespace {

BOOL RefuseClockChange(const SYSTEMTIME* st) {
  // Arguments are checked before privileges, so a bad date is reported as such to an ordinary user
  // too.
  if (!st || !SystemTimeFieldsValid(*st)) return FailWith(ERROR_INVALID_PARAMETER);
  // Only an administrator may change the clock. Even then this program does
  // not set the host's clock: that belongs to the host's time service, and a
  // media manager changing it would surprise every other program.
  if (geteuid() != 0) return FailWith(ERROR_PRIVILEGE_NOT_HELD);
  return FailWith(ERROR_ACCESS_DENIED);
}

}  // namespace

BOOL SetSystemTime(const SYSTEMTIME* systemTime) { return RefuseClockChange(systemTime); }

BOOL SetLocalTime(const SYSTEMTIME* localTime) { return RefuseClockChange(localTime); }

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime) return FailWith(ERROR_NOACCESS);
  ULONGLONG count = FileTimeToCount(*fileTime);
  // Checked while still unsigned: a larger count would turn negative in the cast below.
  if (count > static_cast<ULONGLONG>(INT64_MAX)) return FailWith(ERROR_INVALID_PARAMETER);
  if (!CountToSystemTime(static_cast<int64_t>(count), *systemTime)) return FailWith(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (!systemTime || !fileTime) return FailWith(ERROR_NOACCESS);
  if (!SystemTimeFieldsValid(*systemTime)) return FailWith(ERROR_INVALID_PARAMETER);
  *fileTime = CountToFileTime(static_cast<ULONGLONG>(SystemTimeToCount(*systemTime)));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) return FailWith(ERROR_NOACCESS);
  long offset = 0;
  // Both directions use the present offset, so converting there and back restores the value as
  // long as the offset does not change in between.
  HostOffsetAt(time(nullptr), offset);
  int64_t count = static_cast<int64_t>(FileTimeToCount(*fileTime));
  int64_t local = count + offset * k100nsPerSecond;
  // Near the ends of the range the shifted value would leave it.
  if (FileTimeToCount(*fileTime) > static_cast<ULONGLONG>(INT64_MAX) || local < 0)
    return FailWith(ERROR_INVALID_PARAMETER);
  *localFileTime = CountToFileTime(static_cast<ULONGLONG>(local));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!localFileTime || !fileTime) return FailWith(ERROR_NOACCESS);
  long offset = 0;
  HostOffsetAt(time(nullptr), offset);
  int64_t count = static_cast<int64_t>(FileTimeToCount(*localFileTime));
  int64_t utc = count - offset * k100nsPerSecond;
  if (FileTimeToCount(*localFileTime) > static_cast<ULONGLONG>(INT64_MAX) || utc < 0)
    return FailWith(ERROR_INVALID_PARAMETER);
  *fileTime = CountToFileTime(static_cast<ULONGLONG>(utc));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  // A null pointer compares like a count of 0, the start of 1601. The result comes from
  // comparisons because a 64-bit difference would not fit in a LONG.
  ULONGLONG a = first ? FileTimeToCount(*first) : 0;
  ULONGLONG b = second ? FileTimeToCount(*second) : 0;
  return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime) {
  if (!fileTime) return FailWith(ERROR_NOACCESS);
  SYSTEMTIME st{};
  // Unpacks the bit fields: 0x5D94 gives 46, 12 and 20, which is 2026-12-20, and 0x6AB1 gives
  // 13:21:34.
  st.wYear = static_cast<WORD>(1980 + (fatDate >> 9));
  st.wMonth = static_cast<WORD>((fatDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(fatDate & 0x1F);
  st.wHour = static_cast<WORD>(fatTime >> 11);
  st.wMinute = static_cast<WORD>((fatTime >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((fatTime & 0x1F) * 2);
  // The fields can hold impossible values: month or day 0, or a seconds field of 30 or 31, which
  // doubles to 60 or 62. These are refused here.
  if (!SystemTimeFieldsValid(st)) return FailWith(ERROR_INVALID_PARAMETER);
  *fileTime = CountToFileTime(static_cast<ULONGLONG>(SystemTimeToCount(st)));
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* fileTime, LPWORD fatDate, LPWORD fatTime) {
  if (!fileTime || !fatDate || !fatTime) return FailWith(ERROR_NOACCESS);
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(fileTime, &st)) return FALSE;
  // The DOS form covers 1980 to 2107.
  if (st.wYear < 1980 || st.wYear > 2107) return FailWith(ERROR_INVALID_PARAMETER);
  *fatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *fatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_NOACCESS);
    return TIME_ZONE_ID_INVALID;
  }
  return FillTimeZoneInformation(*info);
}

DWORD GetDynamicTimeZoneInformation(PDYNAMIC_TIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_NOACCESS);
    return TIME_ZONE_ID_INVALID;
  }
  // Goes through the same fill as GetTimeZoneInformation, so both calls give the same rules and
  // share the cache. The key name is looked up again on each call.
  TIME_ZONE_INFORMATION plain;
  DWORD id = FillTimeZoneInformation(plain);
  std::memset(info, 0, sizeof *info);
  info->Bias = plain.Bias;
  std::wmemcpy(info->StandardName, plain.StandardName, 32);
  info->StandardDate = plain.StandardDate;
  info->StandardBias = plain.StandardBias;
  std::wmemcpy(info->DaylightName, plain.DaylightName, 32);
  info->DaylightDate = plain.DaylightDate;
  info->DaylightBias = plain.DaylightBias;
  CopyName(info->TimeZoneKeyName, 128, HostZoneName());
  info->DynamicDaylightTimeDisabled = FALSE;
  return id;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime) {
  if (!universalTime || !localTime) return FailWith(ERROR_NOACCESS);
  if (!SystemTimeFieldsValid(*universalTime)) return FailWith(ERROR_INVALID_PARAMETER);
  int64_t utc = SystemTimeToCount(*universalTime);
  int64_t local;
  if (!zone) {
    tzset();
    long offset = 0;
    if (!HostOffsetAt(static_cast<time_t>(CountToUnixSeconds(utc)), offset))
      return FailWith(ERROR_INVALID_PARAMETER);
    local = utc + offset * k100nsPerSecond;
  } else {
    // With Bias -60 and DaylightBias -60, a summer time of 12:00 UTC gets bias -120 and becomes
    // 14:00.
    LONG bias = zone->Bias + (ZoneIsDaylightAtUtc(*zone, utc) ? zone->DaylightBias : zone->StandardBias);
    local = utc - static_cast<int64_t>(bias) * k100nsPerMinute;
  }
  // The input was reduced to a count before this write, so both pointers may name the same
  // structure. A result before 1601 is refused.
  if (!CountToSystemTime(local, *localTime)) return FailWith(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime) {
  if (!localTime || !universalTime) return FailWith(ERROR_NOACCESS);
  if (!SystemTimeFieldsValid(*localTime)) return FailWith(ERROR_INVALID_PARAMETER);
  int64_t local = SystemTimeToCount(*localTime);
  int64_t utc;
  if (!zone) {
    tzset();
    // The offsets in force a day before and a day after bound the candidates.
    // A local time both of them produce (the repeated hour of autumn) is
    // read as daylight time, the larger offset, as the rule form reads it;
    // one neither produces (the skipped hour of spring) takes the later offset.
    int64_t seconds = CountToUnixSeconds(local);
    long before = 0, after = 0;
    HostOffsetAt(static_cast<time_t>(seconds - 86400), before);
    HostOffsetAt(static_cast<time_t>(seconds + 86400), after);
    // A candidate fits when the UTC time it leads to really has that offset.
    auto produces = [seconds](long candidate) {
      long actual = 0;
      return HostOffsetAt(static_cast<time_t>(seconds - candidate), actual) && actual == candidate;
    };
    bool beforeFits = produces(before), afterFits = produces(after);
    // Berlin, 2026-10-25 02:30: 7200 and 3600 both fit, and the larger gives 00:30 UTC. On
    // 2026-03-29 at 02:30 neither fits, so after = 7200 is kept, again giving 00:30 UTC.
    long offset = after;
    if (beforeFits && afterFits)
      offset = std::max(before, after);
    else if (beforeFits)
      offset = before;
    utc = local - offset * k100nsPerSecond;
  } else {
    LONG bias = zone->Bias + (ZoneIsDaylightAtLocal(*zone, local) ? zone->DaylightBias : zone->StandardBias);
    utc = local + static_cast<int64_t>(bias) * k100nsPerMinute;
  }
  if (!CountToSystemTime(utc, *universalTime)) return FailWith(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL GetSystemTimes(LPFILETIME idleTime, LPFILETIME kernelTime, LPFILETIME userTime) {
  std::ifstream in("/proc/stat");
  std::string label;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
  // The first line of /proc/stat sums up the processors, and its columns must be read in this
  // order.
  if (!(in >> label) || label != "cpu" || !(in >> user >> nice >> system >> idle >> iowait >> irq >> softirq))
    return FailWith(ERROR_NOT_SUPPORTED);
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0) hz = 100;
  auto toFileTime = [hz](unsigned long long ticks) {
    // Multiplies before dividing, so tick rates that do not divide 10000000 evenly lose no more
    // than a fraction of one unit in total.
    return CountToFileTime(static_cast<ULONGLONG>(ticks) * k100nsPerSecond / static_cast<ULONGLONG>(hz));
  };
  // Waiting for I/O counts as idle. Since kernel time includes the same idle ticks, busy time is
  // kernel + user - idle.
  if (idleTime) *idleTime = toFileTime(idle + iowait);
  // Windows counts idle time as kernel time.
  if (kernelTime) *kernelTime = toFileTime(system + irq + softirq + idle + iowait);
  if (userTime) *userTime = toFileTime(user + nice);
  return TRUE;
}

// ---- C runtime ---------------------------------------------------------------

__time64_t _time64(__time64_t* destination) {
  __time64_t now = static_cast<__time64_t>(time(nullptr));
  if (destination) *destination = now;
  return now;
}

errno_t _localtime64_s(struct tm* result, const __time64_t* t) {
  if (!result) return EINVAL;
  // The range is checked before the C library is asked, so values it could convert but MSVC would
  // not accept are refused too.
  if (!t || *t < 0 || *t > kMaxTime64) {
    InvalidTm(result);
    return EINVAL;
  }
  time_t value = static_cast<time_t>(*t);
  if (!localtime_r(&value, result)) {
    InvalidTm(result);
    return EINVAL;
  }
  return 0;
}

struct tm* _localtime64(const __time64_t* t) {
  struct tm* out = ThreadTm();
  // The _s form reports only through its return value; errno is set here for callers that get a
  // null pointer.
  if (_localtime64_s(out, t) != 0) {
    errno = EINVAL;
    return nullptr;
  }
  return out;
}

errno_t _gmtime64_s(struct tm* result, const __time64_t* t) {
  if (!result) return EINVAL;
  if (!t || *t < 0 || *t > kMaxTime64) {
    InvalidTm(result);
    return EINVAL;
  }
  time_t value = static_cast<time_t>(*t);
  if (!gmtime_r(&value, result)) {
    InvalidTm(result);
    return EINVAL;
  }
  return 0;
}

struct tm* _gmtime64(const __time64_t* t) {
  struct tm* out = ThreadTm();
  if (_gmtime64_s(out, t) != 0) {
    errno = EINVAL;
    return nullptr;
  }
  return out;
}

__time64_t _mktime64(struct tm* localTime) {
  if (!localTime) {
    errno = EINVAL;
    return -1;
  }
  // Works on a copy because mktime normalises the fields, turning 32 January into 1 February. The
  // caller's structure changes only on success.
  struct tm copy = *localTime;
  time_t t = mktime(&copy);
  if (t == static_cast<time_t>(-1) || t < 0 || t > kMaxTime64) {
    errno = EINVAL;
    return -1;
  }
  *localTime = copy;
  return static_cast<__time64_t>(t);
}

__time64_t _mkgmtime64(struct tm* universalTime) {
  if (!universalTime) {
    errno = EINVAL;
    return -1;
  }
  struct tm copy = *universalTime;
  // timegm reads the fields as UTC, so the host's zone plays no part. Otherwise this follows
  // _mktime64, including the untouched input on failure.
  time_t t = timegm(&copy);
  if (t < 0 || t > kMaxTime64) {
    errno = EINVAL;
    return -1;
  }
  *universalTime = copy;
  return static_cast<__time64_t>(t);
}

errno_t _wasctime_s(wchar_t* buffer, size_t count, const struct tm* t) {
  if (!buffer || count == 0) return EINVAL;
  if (count < 26 || !FormatAsctime(t, buffer, count)) {
    // There is room for at least the terminator here, so a failed call leaves an empty string
    // rather than old text.
    buffer[0] = 0;
    return EINVAL;
  }
  return 0;
}

wchar_t* _wasctime(const struct tm* t) {
  wchar_t* text = ThreadTimeText();
  if (!FormatAsctime(t, text, 26)) {
    errno = EINVAL;
    return nullptr;
  }
  return text;
}

wchar_t* _wctime64(const __time64_t* t) {
  // Uses its own structure instead of the per-thread one, so a pointer obtained from _localtime64
  // keeps its contents.
  struct tm local;
  if (_localtime64_s(&local, t) != 0) return nullptr;
  return _wasctime(&local);
}

wchar_t* _wctime(const time_t* t) {
  if (!t) {
    errno = EINVAL;
    return nullptr;
  }
  __time64_t value = static_cast<__time64_t>(*t);
  return _wctime64(&value);
}

void _tzset() {
  tzset();
  std::lock_guard<std::mutex> guard(ZoneCacheLock());
  // The cache key covers TZ and the year only. If TZ is unset and the host's zone is changed, the
  // key stays the same, so the entry must be dropped explicitly.
  TheZoneCache().valid = false;
}

wchar_t* _wstrdate(wchar_t* buffer) {
  if (!buffer) return nullptr;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // Eight characters and the terminator make 9. tm_mon counts from 0, and tm_year from 1900, so
  // 2026 is 126 and prints as 26.
  swprintf(buffer, 9, L"%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
  return buffer;
}

wchar_t* _wstrtime(wchar_t* buffer) {
  if (!buffer) return nullptr;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  swprintf(buffer, 9, L"%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

errno_t _ftime64_s(struct __timeb64* t) {
  if (!t) return EINVAL;
  tzset();
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  t->time = static_cast<__time64_t>(ts.tv_sec);
  t->millitm = static_cast<unsigned short>(ts.tv_nsec / 1000000);
  // timezone is the standard offset, minutes west; dstflag tells whether
  // daylight saving time is in force now.
  TIME_ZONE_INFORMATION zone;
  FillTimeZoneInformation(zone);
  t->timezone = static_cast<short>(zone.Bias);
  struct tm local;
  // Reuses the instant stored above, so the flag belongs to the reported time even if the clock
  // has moved on.
  time_t now = ts.tv_sec;
  localtime_r(&now, &local);
  t->dstflag = static_cast<short>(local.tm_isdst > 0 ? 1 : 0);
  return 0;
}

void _ftime64(struct __timeb64* t) { _ftime64_s(t); }
