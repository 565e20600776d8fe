#pragma once
// wcsftime/strftime with the Windows runtime's conversions. glibc declares
// both names with its own rules, so these are sonvera::crt::wcsftime_win and
// strftime_win; the program's calls of wcsftime go here.
//
// What differs from glibc:
// - '#' flag: %#c is the long date and time, %#x the long date; with
//   d H I j m M S U V W y Y it removes leading zeros; elsewhere it is ignored.
// - Names and date forms follow the runtime's locale: in the "C" locale
//   (the start of every program) the runtime's own English forms (%c
//   "03/14/95 12:41:29", %#c "Tuesday, March 14, 1995 12:41:29"); once the
//   program has set a locale, those of the user's locale, German as on a
//   German Windows (%c "14.03.1995 12:41:29", %#c "Dienstag, 14. März 1995
//   12:41:29", %b "Mrz", %a "Di"; %p is empty, as German has no AM/PM).
// - %z is the offset of the host's time zone ("+0100", one hour more with
//   tm_isdst > 0); %Z its name ("Mitteleuropäische Zeit" for CET in German).
// - The E and O modifiers are accepted and ignored.
// - An unknown conversion, a lone '%', or a field out of its range for a
//   conversion that uses it returns 0 with errno EINVAL (and an empty
//   buffer); a text that does not fit returns 0 with errno ERANGE.
// Narrow text is in the ANSI code page (1252 on a German Windows).

#include <cstddef>

struct tm;

namespace sonvera::crt {

size_t wcsftime_win(wchar_t* buffer, size_t maxSize, const wchar_t* format, const struct tm* time);
size_t strftime_win(char* buffer, size_t maxSize, const char* format, const struct tm* time);

}  // namespace sonvera::crt
