#pragma once
// COleDateTime and COleDateTimeSpan: the automation date (DATE, a double
// counting days since 1899-12-30 00:00, the fraction being the time of day)
// with a status, as MFC/ATL give them.
//
// The range is 0100-01-01 to 9999-12-31; a value outside it, or fields out
// of range, make the status invalid. Dates before 1899-12-30 are negative
// with the time of day as a positive fraction subtracted: -1.25 is
// 1899-12-29 06:00 (not 18:00). Arithmetic therefore works on a continuous
// day count and converts back, as MFC does, so 1899-12-29 06:00 plus six
// hours is 1899-12-29 12:00 (-1.5). Fields are read rounded to the nearest
// second.
//
// Comparisons: == is true for two valid equal values and for two null
// values; <, >, <=, >= are false unless both are valid. Arithmetic with a
// null operand gives null, with an invalid one invalid.

#include <ctime>

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/system/Time.h"

typedef double DATE;

// VarDateFromStr / VarBstrFromDate flags.
#ifndef VAR_TIMEVALUEONLY
#define VAR_TIMEVALUEONLY 0x00000001u
#endif
#ifndef VAR_DATEVALUEONLY
#define VAR_DATEVALUEONLY 0x00000002u
#endif
#ifndef LANG_USER_DEFAULT
#define LANG_USER_DEFAULT 0x0400u
#endif

// The result of a field read from a value that is not valid.
#define AFX_OLE_DATETIME_ERROR (-1)

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() = default;
  COleDateTimeSpan(double span) : m_span(span) {}
  COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) { SetDateTimeSpan(days, hours, minutes, seconds); }

  void SetStatus(DateTimeSpanStatus status) { m_status = status; }
  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);

  // Totals, rounded to the nearest second first and then truncated.
  double GetTotalDays() const;
  double GetTotalHours() const;
  double GetTotalMinutes() const;
  double GetTotalSeconds() const;
  LONG GetDays() const;
  LONG GetHours() const;    // 0..23 (negative for negative spans)
  LONG GetMinutes() const;  // 0..59
  LONG GetSeconds() const;  // 0..59

  operator double() const { return m_span; }
  COleDateTimeSpan& operator=(double span) {
    m_span = span;
    m_status = valid;
    return *this;
  }

  COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }
  COleDateTimeSpan operator-() const;

  bool operator==(const COleDateTimeSpan& other) const;
  bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
  bool operator<(const COleDateTimeSpan& other) const;
  bool operator>(const COleDateTimeSpan& other) const;
  bool operator<=(const COleDateTimeSpan& other) const;
  bool operator>=(const COleDateTimeSpan& other) const;

  // CTimeSpan's codes (%D days, %H, %M, %S, %%); a null span gives "".
  CString Format(LPCWSTR format) const;
  // The format from a string resource (missing: COleException* with E_FAIL).
  CString Format(UINT formatId) const;

  double m_span = 0;
  DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  // Now, local time, to the second.
  static COleDateTime GetCurrentTime();

  COleDateTime() = default;
  COleDateTime(DATE date) : m_dt(date) {}
  // Seconds since 1970 UTC, taken in local time (as CTime does).
  COleDateTime(__time64_t time) { *this = time; }
  // A SYSTEMTIME as it is (no zone); milliseconds are dropped.
  COleDateTime(const SYSTEMTIME& systemTime) { *this = systemTime; }
  // A FILETIME is UTC: converted to local time first (FileTimeToLocalFileTime).
  COleDateTime(const FILETIME& fileTime) { *this = fileTime; }
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }
  COleDateTime(WORD dosDate, WORD dosTime);

  COleDateTime& operator=(DATE date) {
    m_dt = date;
    m_status = valid;
    return *this;
  }
  COleDateTime& operator=(__time64_t time);
  COleDateTime& operator=(const SYSTEMTIME& systemTime);
  COleDateTime& operator=(const FILETIME& fileTime);

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  operator DATE() const { return m_dt; }

  // 0 (valid) or 1 (invalid); an invalid call leaves m_dt as it was.
  // Years 100-9999, months 1-12, days of the month, hours 0-23, minutes and
  // seconds 0-59.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  // The time on the day 0 (1899-12-30).
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

  // False for a value that is not valid. wDayOfWeek is set, wMilliseconds 0.
  bool GetAsSystemTime(SYSTEMTIME& systemTime) const;

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  // 1 = Sunday ... 7 = Saturday.
  int GetDayOfWeek() const;
  // 1 = 1 January.
  int GetDayOfYear() const;

  // The locale's short date and its time, as VarBstrFromDate writes them:
  // a value on 1899-12-30 shows only the time, one at midnight only the
  // date; VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY pick one part. A null value
  // gives "", an invalid one "Invalid DateTime".
  //
  // MFC also has Format(UINT formatId), the format from a string resource.
  // DWORD and UINT are one type here, so both are this function: a value
  // with bits outside the VarBstrFromDate flags (0x000001FF, 0x10000000,
  // 0x80000000) given with the default locale is a string resource id
  // (missing: COleException* with E_FAIL), as every string id from 0x200 up is.
  CString Format(DWORD flags = 0, LCID locale = LANG_USER_DEFAULT) const;
  // The Windows strftime codes (wcsftime_win) with a 256-character limit
  // (longer: ""). Null: "", invalid: "Invalid DateTime".
  CString Format(LPCWSTR format) const;

  // Reads a date and/or time as VarDateFromStr does for the locale: the
  // short date in the locale's order ("31.12.2024", "31.12.24", "31.12."),
  // ISO order when the first number has four digits ("2024-12-31",
  // "2024/12/31"), month names of the locale or English ("31. Dezember
  // 2024"; day names are ignored), a time "13:45", "13:45:10", "1:45 PM",
  // date and time in either order (an ISO "T" between them is accepted).
  // Two-digit years are 1930-2029. VAR_DATEVALUEONLY drops the time,
  // VAR_TIMEVALUEONLY the date. False (status invalid, m_dt 0) when the
  // text is not a date.
  bool ParseDateTime(LPCWSTR text, DWORD flags = 0, LCID locale = LANG_USER_DEFAULT);

  COleDateTime operator+(const COleDateTimeSpan& span) const;
  COleDateTime operator-(const COleDateTimeSpan& span) const;
  COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
  COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
  COleDateTimeSpan operator-(const COleDateTime& other) const;

  bool operator==(const COleDateTime& other) const;
  bool operator!=(const COleDateTime& other) const { return !(*this == other); }
  bool operator<(const COleDateTime& other) const;
  bool operator>(const COleDateTime& other) const;
  bool operator<=(const COleDateTime& other) const;
  bool operator>=(const COleDateTime& other) const;

  DATE m_dt = 0;
  DateTimeStatus m_status = valid;
};

namespace sonvera::mfc {
// The conversions behind COleDateTime, as SystemTimeToVariantTime and
// VariantTimeToSystemTime do them (fields checked, the negative-date rule,
// rounding to the second). False for a value outside 0100-9999.
bool SystemTimeToOleDate(const SYSTEMTIME& systemTime, DATE& date);
bool OleDateToSystemTime(DATE date, SYSTEMTIME& systemTime);
}  // namespace sonvera::mfc
