/*
 * Turns file times, byte counts and millisecond counts into display text. Times are converted to
 * local time and laid out by the runtime's wcsftime, while sizes are put together from one or two
 * formatted numbers and get the user's decimal separator in a single pass at the end. Nothing is
 * kept between calls, but a size text depends on the numeric locale the process has at that
 * moment.
 */
#include "media/dialogs/FileDataFormat.h"

#include <clocale>
#include <cstring>
#include <ctime>

#include "config/TextFormat.h"
#include "platform/crt/Printf.h"
#include "platform/crt/TimeFormat.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/system/Time.h"

using OvOSAL::OvString;

namespace {

bool IsCLocale(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The numbers come from the host's printf, which knows only the host's
// locales; once the program has chosen the user's numeric locale the
// separator is the one the user's settings name (a comma for German), as
// the Windows runtime gives it.
void ApplyRuntimeDecimalSeparator(OvString& text) {
  if (IsCLocale(std::setlocale(LC_NUMERIC, nullptr))) return;
  const std::lconv* conv = std::localeconv();
  const wchar_t hostPoint = conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] != 0
                                ? static_cast<wchar_t>(static_cast<unsigned char>(conv->decimal_point[0]))
                                : L'.';
  wchar_t user[8] = {};
  // The returned length counts the terminating null, so 0 is a failure and 1 an empty separator.
  // One of two or more characters cannot replace a single one in place; in all these cases the
  // text stays as it is.
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, user, 8) <= 1 || user[1] != 0) return;
  if (user[0] == hostPoint) return;
  std::wstring s(static_cast<const wchar_t*>(text));
  for (wchar_t& c : s)
    if (c == hostPoint) c = user[0];
  text = s.c_str();
}

}  // namespace

bool FormatLocalFileTime(const FILETIME& time, OvString& out, const wchar_t* format) {
  FILETIME local{};
  SYSTEMTIME st{};
  if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &st)) return false;
  struct tm t{};
  t.tm_sec = st.wSecond;
  t.tm_min = st.wMinute;
  t.tm_hour = st.wHour;
  t.tm_mday = st.wDay;
  t.tm_mon = st.wMonth - 1;
  t.tm_year = st.wYear >= 1900 ? st.wYear - 1900 : 0;
  t.tm_wday = st.wDayOfWeek;
  t.tm_isdst = 0;
  wchar_t buffer[64] = {};
  sonvera::crt::wcsftime_win(buffer, 64, format != nullptr ? format : L"%#c", &t);
  out = buffer;
  return true;
}

void FormatSizeText(std::uint64_t size, OvString& out, bool withBytes) {
  out = FormatByteSize(size, 0, 3, -1);
  if (withBytes && size > 1023) {
    out += L" (";
    out += FormatByteSize(size, 2, 1, 0);
    out += L")";
  }
  ApplyRuntimeDecimalSeparator(out);
}

void FormatDuration(std::uint64_t milliseconds, OvString& out) {
  // The fraction is cut, not rounded: 3723999 ms become 3723 s, hence "1h:02m:03s". Hours are not
  // carried into days.
  const int s = static_cast<int>(static_cast<double>(milliseconds) / 1000.0);
  wchar_t buffer[64] = {};
  sonvera::crt::swprintf_win(buffer, 64, L"%dh:%.2dm:%.2ds", s / 3600, (s % 3600) / 60, s % 60);
  out = buffer;
}
