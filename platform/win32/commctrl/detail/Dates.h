#pragma once
// Calendar arithmetic shared by the month calendar and the date picker
// (proleptic Gregorian, as the controls use), and the locale's names.

#include <string>

#include "platform/win32/base/Types.h"

namespace sonvera::commctrl::detail {

bool IsLeap(int year);
int DaysInMonth(int year, int month);
// 0 = Sunday (the SYSTEMTIME convention).
int DayOfWeek(int year, int month, int day);
// A date's day number, for comparing and adding days.
long DayNumber(int year, int month, int day);
SYSTEMTIME FromDayNumber(long n);
// Valid year (1601..9999), month and day.
bool IsValidDate(const SYSTEMTIME& st);
bool IsValidTime(const SYSTEMTIME& st);
// The date part compared: <0, 0, >0.
int CompareDates(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Date and time compared.
int CompareDateTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Adds months keeping the day inside the new month.
SYSTEMTIME AddMonths(SYSTEMTIME st, int months);
SYSTEMTIME AddDays(SYSTEMTIME st, int days);
// wDayOfWeek recomputed.
SYSTEMTIME Normalized(SYSTEMTIME st);
// The local date and time now.
SYSTEMTIME Today();

// A date picture of GetDateFormatW expanded for st ("MMMM", "ddd", …).
std::wstring FormatDatePicture(const SYSTEMTIME& st, const wchar_t* picture);
std::wstring FormatTimePicture(const SYSTEMTIME& st, const wchar_t* picture);
// A locale string (LOCALE_… constant) of the user's locale.
std::wstring LocaleString(unsigned type);
// First day of the week of the locale: 0 Monday … 6 Sunday (LOCALE_IFIRSTDAYOFWEEK).
int LocaleFirstDayOfWeek();

}  // namespace sonvera::commctrl::detail
