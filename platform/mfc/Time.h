#pragma once
// CTime and CTimeSpan: seconds since 1970-01-01 00:00 UTC (64-bit, as
// __time64_t), broken down in the host's local time zone. Format uses the
// Windows runtime's strftime codes (wcsftime_win) with MFC's 128-character
// limit: a longer result, or an invalid format, gives an empty string.
// A date that cannot be converted throws CInvalidArgException*.

#include <ctime>

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/system/Time.h"

class CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(__time64_t span) : m_timeSpan(span) {}
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : m_timeSpan(seconds + 60 * (minutes + 60 * (hours + static_cast<__time64_t>(24) * days))) {}

  LONGLONG GetDays() const { return m_timeSpan / (24 * 3600); }
  LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
  LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
  LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
  LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
  LONGLONG GetTotalSeconds() const { return m_timeSpan; }
  LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
  __time64_t GetTimeSpan() const { return m_timeSpan; }

  // %D days, %H hours of the day, %M minutes, %S seconds (two digits each),
  // %% a percent sign; any other code is dropped.
  CString Format(LPCWSTR format) const;
  CString Format(UINT formatId) const;

  CTimeSpan operator+(CTimeSpan span) const { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
  CTimeSpan operator-(CTimeSpan span) const { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
  CTimeSpan& operator+=(CTimeSpan span) {
    m_timeSpan += span.m_timeSpan;
    return *this;
  }
  CTimeSpan& operator-=(CTimeSpan span) {
    m_timeSpan -= span.m_timeSpan;
    return *this;
  }
  bool operator==(CTimeSpan span) const { return m_timeSpan == span.m_timeSpan; }
  bool operator!=(CTimeSpan span) const { return m_timeSpan != span.m_timeSpan; }
  bool operator<(CTimeSpan span) const { return m_timeSpan < span.m_timeSpan; }
  bool operator>(CTimeSpan span) const { return m_timeSpan > span.m_timeSpan; }
  bool operator<=(CTimeSpan span) const { return m_timeSpan <= span.m_timeSpan; }
  bool operator>=(CTimeSpan span) const { return m_timeSpan >= span.m_timeSpan; }

 private:
  __time64_t m_timeSpan = 0;
};

class CTime {
 public:
  static CTime GetCurrentTime();
  static BOOL IsValidFILETIME(const FILETIME& fileTime);

  CTime() = default;
  CTime(__time64_t time) : m_time(time) {}
  // Local time; dst -1 lets the zone decide, 0 standard time, 1 summer time.
  // Fields out of range are carried over (month 13 is January of the next year).
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
  CTime(WORD dosDate, WORD dosTime, int dst = -1);
  // A local SYSTEMTIME; years before 1900 give the time 0, as MFC does.
  CTime(const SYSTEMTIME& systemTime, int dst = -1);
  // A FILETIME is UTC: it is converted to local time first.
  CTime(const FILETIME& fileTime, int dst = -1);

  __time64_t GetTime() const { return m_time; }
  struct tm* GetGmtTm(struct tm* result) const;
  struct tm* GetLocalTm(struct tm* result) const;
  bool GetAsSystemTime(SYSTEMTIME& systemTime) const;

  int GetYear() const { return Local().tm_year + 1900; }
  int GetMonth() const { return Local().tm_mon + 1; }
  int GetDay() const { return Local().tm_mday; }
  int GetHour() const { return Local().tm_hour; }
  int GetMinute() const { return Local().tm_min; }
  int GetSecond() const { return Local().tm_sec; }
  // 1 = Sunday ... 7 = Saturday.
  int GetDayOfWeek() const { return Local().tm_wday + 1; }

  CString Format(LPCWSTR format) const;
  CString Format(UINT formatId) const;
  CString FormatGmt(LPCWSTR format) const;
  CString FormatGmt(UINT formatId) const;

  CTimeSpan operator-(CTime time) const { return CTimeSpan(m_time - time.m_time); }
  CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
  CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
  CTime& operator+=(CTimeSpan span) {
    m_time += span.GetTimeSpan();
    return *this;
  }
  CTime& operator-=(CTimeSpan span) {
    m_time -= span.GetTimeSpan();
    return *this;
  }
  bool operator==(CTime time) const { return m_time == time.m_time; }
  bool operator!=(CTime time) const { return m_time != time.m_time; }
  bool operator<(CTime time) const { return m_time < time.m_time; }
  bool operator>(CTime time) const { return m_time > time.m_time; }
  bool operator<=(CTime time) const { return m_time <= time.m_time; }
  bool operator>=(CTime time) const { return m_time >= time.m_time; }

 private:
  struct tm Local() const;
  void SetLocal(int year, int month, int day, int hour, int minute, int second, int dst);

  __time64_t m_time = 0;
};
