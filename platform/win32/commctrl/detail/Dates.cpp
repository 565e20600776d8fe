/*
 * Turns civil dates into running day numbers and back, so that comparing and stepping dates
 * becomes integer arithmetic. AddDays goes through DayNumber and FromDayNumber, while AddMonths
 * counts in months and cuts the day to fit. The remaining functions check fields, recompute the
 * weekday and fetch user-locale text, giving an empty string when the system call fails.
 */
#include "platform/win32/commctrl/detail/Dates.h"

#include <algorithm>

#include "platform/win32/nls/Locale.h"
#include "platform/win32/system/Time.h"

namespace sonvera::commctrl::detail {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return days[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year, so a leap day falls at the year's
  // end. For 2025-02-28, y becomes 2024 and 2024 + 506 - 20 + 5 + 3 + 28 = 2546, which leaves 5, a
  // Friday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

long DayNumber(int y, int m, int d) {
  // Days from a civil date (era based; valid for all Gregorian years).
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to round down; yoe then
  // stays within 0..399.
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // The year starts in March here, which makes day 0 equal to 1 March of year 0.
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

SYSTEMTIME FromDayNumber(long z) {
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp + (mp < 10 ? 3 : -9);
  SYSTEMTIME st{};
  // Months 1 and 2 close the March-based year, so they belong to the next calendar year.
  st.wYear = static_cast<WORD>(y + (m <= 2));
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
  return st;
}

bool IsValidDate(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 9999 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool IsValidTime(const SYSTEMTIME& st) { return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60; }

int CompareDates(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  long x = DayNumber(a.wYear, a.wMonth, a.wDay), y = DayNumber(b.wYear, b.wMonth, b.wDay);
  return x < y ? -1 : x > y ? 1 : 0;
}

int CompareDateTimes(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  if (int c = CompareDates(a, b)) return c;
  // Whole seconds only; milliseconds do not affect the order.
  long x = a.wHour * 3600L + a.wMinute * 60L + a.wSecond, y = b.wHour * 3600L + b.wMinute * 60L + b.wSecond;
  return x < y ? -1 : x > y ? 1 : 0;
}

SYSTEMTIME Normalized(SYSTEMTIME st) {
  if (IsValidDate(st)) st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
  return st;
}

SYSTEMTIME AddMonths(SYSTEMTIME st, int months) {
  // For 31 January 2024 plus one month, total is 24289, giving year 2024 and month 2, and the day
  // drops to 29. Results outside 1601..9999 stop at January 1601 or December 9999.
  int total = st.wYear * 12 + (st.wMonth - 1) + months;
  int y = std::clamp(total / 12, 1601, 9999);
  int m = total / 12 < 1601 ? 1 : total / 12 > 9999 ? 12 : total % 12 + 1;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(y, m)));
  return Normalized(st);
}

SYSTEMTIME AddDays(SYSTEMTIME st, int days) {
  SYSTEMTIME d = FromDayNumber(DayNumber(st.wYear, st.wMonth, st.wDay) + days);
  st.wYear = d.wYear;
  st.wMonth = d.wMonth;
  st.wDay = d.wDay;
  st.wDayOfWeek = d.wDayOfWeek;
  return st;
}

SYSTEMTIME Today() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return st;
}

std::wstring FormatDatePicture(const SYSTEMTIME& st, const wchar_t* picture) {
  wchar_t buf[128] = {};
  SYSTEMTIME n = Normalized(st);
  if (GetDateFormatW(LOCALE_USER_DEFAULT, 0, &n, picture, buf, 128) <= 0) return std::wstring();
  return buf;
}

std::wstring FormatTimePicture(const SYSTEMTIME& st, const wchar_t* picture) {
  wchar_t buf[128] = {};
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, picture, buf, 128) <= 0) return std::wstring();
  return buf;
}

std::wstring LocaleString(unsigned type) {
  wchar_t buf[128] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 128) <= 0) return std::wstring();
  return buf;
}

int LocaleFirstDayOfWeek() {
  std::wstring s = LocaleString(LOCALE_IFIRSTDAYOFWEEK);
  if (s.empty() || s[0] < L'0' || s[0] > L'6') return 0;
  return s[0] - L'0';
}

}  // namespace sonvera::commctrl::detail
