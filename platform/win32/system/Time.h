#pragma once
// Clocks, calendar conversions, time zones, multimedia timers and the C
// runtime's time functions under their Windows names.
//
// FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC;
// SYSTEMTIME is its broken-down form (years 1601 to 30827). Local time
// follows the host's time zone (TZ and tzdata), read afresh after _tzset.

#include <ctime>

#include "platform/win32/base/Types.h"

// ---- Tick counts and the performance counter -------------------------------

// Milliseconds since the machine started, including time spent suspended, as
// Windows counts it. GetTickCount wraps after 2^32 ms (49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The performance counter runs at 10 MHz, so one count is 100 ns; it comes
// from the host's monotonic clock and never goes backwards.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- Calendar time ----------------------------------------------------------

void GetSystemTime(LPSYSTEMTIME systemTime);
void GetLocalTime(LPSYSTEMTIME localTime);
void GetSystemTimeAsFileTime(LPFILETIME fileTime);
void GetSystemTimePreciseAsFileTime(LPFILETIME fileTime);
// Changing the clock needs SE_SYSTEMTIME_NAME: ERROR_PRIVILEGE_NOT_HELD for
// ordinary users. The host clock is never changed by this program, so even
// for root the calls fail (ERROR_ACCESS_DENIED) after validating the fields.
BOOL SetSystemTime(const SYSTEMTIME* systemTime);
BOOL SetLocalTime(const SYSTEMTIME* localTime);

// Fail with ERROR_INVALID_PARAMETER for a FILETIME above 0x7FFFFFFFFFFFFFFF
// and for a SYSTEMTIME with a field out of range (wDayOfWeek is ignored
// on input and computed on output).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// These two use the bias in effect now (daylight saving time included when it
// is in effect now), not the one of the converted date, exactly as Windows
// documents it.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// MS-DOS date and time (FAT, ZIP): date = (year-1980)<<9 | month<<5 | day,
// time = hour<<11 | minute<<5 | second/2. Local time, no zone.
BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime);
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, LPWORD fatDate, LPWORD fatTime);

// ---- Time zones -------------------------------------------------------------

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes, UTC = local time + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

typedef struct _TIME_DYNAMIC_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
  WCHAR TimeZoneKeyName[128];
  BOOLEAN DynamicDaylightTimeDisabled;
} DYNAMIC_TIME_ZONE_INFORMATION, *PDYNAMIC_TIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u

// The host's zone for the current year. Transition dates are in Windows'
// relative form: wYear 0, wMonth, wDayOfWeek, wDay = occurrence of that
// weekday in the month (5 = the last), wHour/wMinute in the local time in
// force before the change. A zone without daylight saving time has wMonth 0
// in both dates and gives TIME_ZONE_ID_UNKNOWN. The names are the host's
// abbreviations ("CET", "CEST").
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
// As above; TimeZoneKeyName is the host's zone name (e.g. "Europe/Berlin")
// when it is known, else empty.
DWORD GetDynamicTimeZoneInformation(PDYNAMIC_TIME_ZONE_INFORMATION info);

// With a null zone the host's current zone is used with its rules for the
// given date (historical changes included). With a zone the Windows rules of
// that record are applied to the date's year.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime);

// ---- System CPU times --------------------------------------------

// Idle, kernel (including idle, as Windows counts it) and user time of all
// processors, in 100 ns units.
BOOL GetSystemTimes(LPFILETIME idleTime, LPFILETIME kernelTime, LPFILETIME userTime);
// GetProcessTimes and GetThreadTimes belong to the process and thread
// objects: "platform/win32/process/Processes.h" and "Threads.h".

// ---- Multimedia timers (winmm) -----------------------------------------------

typedef UINT MMRESULT;
#ifndef MMSYSERR_NOERROR
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_INVALPARAM 11u
#endif
#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u
#define TIMERR_STRUCT 129u

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
#define TIME_CALLBACK_EVENT_SET 0x0010u
#define TIME_CALLBACK_EVENT_PULSE 0x0020u
#define TIME_KILL_SYNCHRONOUS 0x0100u

typedef struct timecaps_tag {
  UINT wPeriodMin;
  UINT wPeriodMax;
} TIMECAPS, *PTIMECAPS, *LPTIMECAPS;

typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                       DWORD_PTR reserved2);

// Milliseconds since the machine started (the same clock as GetTickCount).
DWORD timeGetTime();
// Periods from 1 to 1000000 ms are accepted (TIMERR_NOCANDO otherwise);
// each timeEndPeriod must match an earlier timeBeginPeriod. The host's
// timers are precise already, so the period changes nothing else.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// Starts a timer on the process's timer thread, which calls every callback
// (one at a time, in due order). Returns the timer id, or 0 when the delay is
// out of range, the flags are unknown, or the callback is missing. With
// TIME_CALLBACK_EVENT_SET/PULSE `callback` is an event HANDLE, set or pulsed
// on each expiry. A one-shot timer's id is released after it has fired.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops a timer (MMSYSERR_INVALPARAM for an unknown id). When called from
// another thread while the timer's callback runs, it returns after the
// callback has finished, so the caller may free what the callback uses.
MMRESULT timeKillEvent(UINT timerId);

// ---- C runtime time functions with their MSVC names ----------------------------

typedef int64_t __time64_t;
typedef int32_t __time32_t;
#ifndef SONVERA_ERRNO_T_DEFINED
#define SONVERA_ERRNO_T_DEFINED
typedef int errno_t;
#endif

struct __timeb64 {
  __time64_t time;
  unsigned short millitm;
  short timezone;  // minutes west of UTC
  short dstflag;
};
typedef struct __timeb64 _timeb64;

__time64_t _time64(__time64_t* destination);
struct tm* _localtime64(const __time64_t* time);
errno_t _localtime64_s(struct tm* result, const __time64_t* time);
struct tm* _gmtime64(const __time64_t* time);
errno_t _gmtime64_s(struct tm* result, const __time64_t* time);
__time64_t _mktime64(struct tm* localTime);
__time64_t _mkgmtime64(struct tm* universalTime);
// "Sun Dec 20 13:21:35 2026\n", in a buffer per thread.
wchar_t* _wasctime(const struct tm* time);
errno_t _wasctime_s(wchar_t* buffer, size_t count, const struct tm* time);
wchar_t* _wctime(const time_t* time);
wchar_t* _wctime64(const __time64_t* time);
// Re-reads the host's TZ setting.
void _tzset();
// "MM/DD/YY" and "HH:MM:SS" into a buffer of at least 9 characters.
wchar_t* _wstrdate(wchar_t* buffer);
wchar_t* _wstrtime(wchar_t* buffer);
void _ftime64(struct __timeb64* time);
errno_t _ftime64_s(struct __timeb64* time);

namespace sonvera::win32 {

// FILETIME <-> its 64-bit count and <-> Unix time, for other areas of the layer.
inline ULONGLONG FileTimeToCount(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME CountToFileTime(ULONGLONG count) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(count);
  ft.dwHighDateTime = static_cast<DWORD>(count >> 32);
  return ft;
}
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds = 0);
// Seconds since 1970 (floor), with the remainder in 100 ns units when asked.
int64_t FileTimeToUnixTime(const FILETIME& ft, int64_t* remainder100ns = nullptr);

}  // namespace sonvera::win32
