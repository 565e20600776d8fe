// GetDateFormatW and GetTimeFormatW: pictures expanded with the locale's
// names through GetLocaleInfoW.

#include <time.h>

#include <cstring>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/nls/detail/NlsInternal.h"

namespace {

// Returns 0, the failure result of both functions here, so a caller can write return Fail(...)
// once the error code is set.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// GetLocaleInfoW counts the terminator, so the string takes n - 1 characters: a result of 4 gives
// three. A failed query, or a value that needs more than 128 units, yields an empty string, which
// then adds nothing to the text.
std::wstring Info(LCID lcid, DWORD type) {
  WCHAR buf[128];
  int n = GetLocaleInfoW(lcid, type, buf, 128);
  return n > 0 ? std::wstring(buf, static_cast<size_t>(n - 1)) : std::wstring();
}

SYSTEMTIME Now() {
  time_t t = time(nullptr);
  tm local;
  localtime_r(&t, &local);
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  SYSTEMTIME st;
  // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
  // from 1, so 126 and 0 become 2026 and 1.
  st.wYear = static_cast<WORD>(local.tm_year + 1900);
  st.wMonth = static_cast<WORD>(local.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  st.wDay = static_cast<WORD>(local.tm_mday);
  st.wHour = static_cast<WORD>(local.tm_hour);
  st.wMinute = static_cast<WORD>(local.tm_min);
  st.wSecond = static_cast<WORD>(local.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
  return st;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(const SYSTEMTIME& st) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked here before the next line uses it as an index, and a SYSTEMTIME filled
  // with zeros is refused. February 2024 gets 28 + 1 days, so the 29th passes; in 2023 it does
  // not.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1) return false;
  int max = days[st.wMonth - 1] + (st.wMonth == 2 && Leap(st.wYear) ? 1 : 0);
  return st.wDay <= max;
}

// 0 = Sunday, computed from the date as Windows does (wDayOfWeek is ignored).
int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 29 February 2024, y is 2023 and 2023 + 505 - 20 + 5 + 3 + 29 = 2545, which leaves 4 when
  // divided by 7: Thursday. The month must be 1 to 12, which ValidDate has ensured.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// The width is a minimum: 7 at width 2 gives 07, but the year 12024 keeps its five digits at width
// 4.
std::wstring Pad(int v, int width) {
  std::wstring s = std::to_wstring(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), L'0');
  return s;
}

int Finish(const std::wstring& text, LPWSTR out, int chars) {
  // The count includes the terminator, for the size query (chars == 0) as well as for the result.
  // A buffer that is too small stays untouched, since the check comes before the copy.
  int needed = static_cast<int>(text.size()) + 1;
  if (chars == 0) return needed;
  if (chars < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, text.c_str(), static_cast<size_t>(needed) * sizeof(WCHAR));
  return needed;
}

// Copies a quoted run ('' is a quote) starting at picture[i] == '\''.
void Quoted(const std::wstring& p, size_t& i, std::wstring& out) {
  // i is the caller's position and ends just past the closing quote, or at the end of the picture
  // when the quote is never closed. 'o''clock' comes out as o'clock.
  ++i;
  while (i < p.size()) {
    if (p[i] == L'\'') {
      if (i + 1 < p.size() && p[i + 1] == L'\'') {
        out += L'\'';
        i += 2;
        continue;
      }
      ++i;
      return;
    }
    out += p[i++];
  }
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int chars) {
  if (chars < 0 || (chars > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
  if (!sonvera::win32::nls::KnownLocale(locale)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD kinds = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
  const DWORD known = DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR | DATE_YEARMONTH | DATE_LTRREADING |
                      DATE_RTLREADING | LOCALE_NOUSEROVERRIDE;
  // kinds & (kinds - 1) clears the lowest set bit, so it is nonzero when two picture kinds are
  // asked for at once. A caller's own picture excludes all three kinds; with neither, the short
  // date is used.
  if ((flags & ~known) || (format && kinds) || (kinds & (kinds - 1)) ||
      ((flags & DATE_LTRREADING) && (flags & DATE_RTLREADING)))
    return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME st = date ? *date : Now();
  if (!ValidDate(st)) return Fail(ERROR_INVALID_PARAMETER);
  std::wstring picture = format ? std::wstring(format)
                                : Info(locale, kinds == DATE_LONGDATE    ? LOCALE_SLONGDATE
                                               : kinds == DATE_YEARMONTH ? LOCALE_SYEARMONTH
                                                                         : LOCALE_SSHORTDATE);
  // Month names take their genitive form where the day stands beside them.
  bool withDay = false;
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == L'\'') {
      std::wstring skip;
      Quoted(picture, i, skip);
      // Quoted has already stepped past the run, so the loop's own ++i is taken back; otherwise
      // the character after the quote would be skipped.
      --i;
      continue;
    }
    if (picture[i] != L'd') continue;
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == L'd') ++run;
    // Only d and dd print a day number, ddd and dddd are weekday names. The scan runs before the
    // expansion because the day may stand after the month in the picture.
    if (run <= 2) withDay = true;
    i += run - 1;
  }
  int dow = DayOfWeek(st.wYear, st.wMonth, st.wDay);  // 0 Sunday
  // Sunday 0 becomes 6 and Thursday 4 becomes 3, the offset to add to the first day name.
  int windowsDay = (dow + 6) % 7;                      // LOCALE_SDAYNAME1 is Monday
  std::wstring text;
  for (size_t i = 0; i < picture.size();) {
    wchar_t c = picture[i];
    if (c == L'\'') {
      Quoted(picture, i, text);
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case L'd':
        if (run == 1) text += std::to_wstring(st.wDay);
        else if (run == 2) text += Pad(st.wDay, 2);
        else if (run == 3) text += Info(locale, LOCALE_SABBREVDAYNAME1 + static_cast<DWORD>(windowsDay));
        else text += Info(locale, LOCALE_SDAYNAME1 + static_cast<DWORD>(windowsDay));
        break;
      case L'M':
        if (run == 1) text += std::to_wstring(st.wMonth);
        else if (run == 2) text += Pad(st.wMonth, 2);
        else if (run == 3) text += Info(locale, LOCALE_SABBREVMONTHNAME1 + st.wMonth - 1u);
        else
          text += Info(locale, (LOCALE_SMONTHNAME1 + st.wMonth - 1u) | (withDay ? LOCALE_RETURN_GENITIVE_NAMES : 0));
        break;
      case L'y':
        // The year 2005 gives 5 for y, 05 for yy and 2005 for longer runs.
        if (run == 1) text += std::to_wstring(st.wYear % 100);
        else if (run == 2) text += Pad(st.wYear % 100, 2);
        else text += Pad(st.wYear, 4);
        break;
      case L'g':
        // The era of the Gregorian calendar.
        text += PRIMARYLANGID(LANGIDFROMLCID(locale)) == LANG_GERMAN ? L"n. Chr." : L"A.D.";
        break;
      default: text.append(run, c); break;
    }
    i += run;
  }
  return Finish(text, out, chars);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int chars) {
  if (chars < 0 || (chars > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
  if (!sonvera::win32::nls::KnownLocale(locale)) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known =
      TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  // Only the time members are checked below; the date members of the argument are not looked at.
  SYSTEMTIME st = time ? *time : Now();
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER);
  std::wstring picture = format ? std::wstring(format) : Info(locale, LOCALE_STIMEFORMAT);
  std::wstring am = Info(locale, LOCALE_S1159), pm = Info(locale, LOCALE_S2359);
  // Refers to one of the two strings above, so both must live as long as the loop. Hours 0 to 11
  // take am, 12 to 23 take pm.
  const std::wstring& marker = st.wHour < 12 ? am : pm;
  bool noMinutes = flags & TIME_NOMINUTESORSECONDS;
  bool noSeconds = noMinutes || (flags & TIME_NOSECONDS);
  std::wstring text;
  // Literal text since the last field, dropped with a field that is left out.
  size_t pendingFrom = 0;
  for (size_t i = 0; i < picture.size();) {
    wchar_t c = picture[i];
    if (c == L'\'') {
      Quoted(picture, i, text);
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    bool field = true;
    std::wstring value;
    switch (c) {
      case L'h': {
        // Hours 0 and 12 both show as 12, and 15 shows as 3. With TIME_FORCE24HOURFORMAT the same
        // h prints 0, 12 and 15.
        int h = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
        if (flags & TIME_FORCE24HOURFORMAT) h = st.wHour;
        value = run == 1 ? std::to_wstring(h) : Pad(h, 2);
        break;
      }
      case L'H': value = run == 1 ? std::to_wstring(st.wHour) : Pad(st.wHour, 2); break;
      case L'm':
        if (noMinutes) field = false;
        else value = run == 1 ? std::to_wstring(st.wMinute) : Pad(st.wMinute, 2);
        break;
      case L's':
        if (noSeconds) field = false;
        else value = run == 1 ? std::to_wstring(st.wSecond) : Pad(st.wSecond, 2);
        break;
      case L't':
        // Locales without day halves, such as the German ones, have an empty marker and lose the
        // field together with the blank before it.
        if ((flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) || marker.empty()) field = false;
        else value = run == 1 ? marker.substr(0, 1) : marker;
        break;
      default:
        // Literals are added without moving pendingFrom, so they can still be taken back if the
        // next field is dropped.
        text.append(run, c);
        i += run;
        continue;
    }
    if (field) {
      text += value;
    } else {
      // The separator before a dropped field goes with it.
      text.erase(pendingFrom);
    }
    // Example: h:mm:ss tt at 15:05 with TIME_NOSECONDS. After mm the text is 3:05 and pendingFrom
    // is 4; the second colon is added, ss is dropped and the text is cut back to 4; then the blank
    // and PM follow, giving 3:05 PM.
    pendingFrom = text.size();
    i += run;
  }
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return Finish(text, out, chars);
}
