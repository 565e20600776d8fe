/*
 * Converts between counts of seconds and calendar fields, and formats both. The constructors that
 * take calendar fields, DOS words, a SYSTEMTIME or a FILETIME go through SetLocal, where _mktime64
 * turns local fields into m_time; Local and the Get functions go the other way. CTime text is made
 * by FormatTm, while CTimeSpan::Format expands its few codes itself. The overloads taking a
 * formatId load the string first and throw when that fails.
 */
#include "platform/mfc/Time.h"

#include "platform/crt/TimeFormat.h"
#include "platform/mfc/Exceptions.h"

namespace {

// MFC formats into a fixed buffer of this size and gives up beyond it.
constexpr size_t kMaxTimeBufferSize = 128;

CString FormatTm(LPCWSTR format, const struct tm& time) {
  if (!format) AfxThrowInvalidArgException();
  wchar_t buffer[kMaxTimeBufferSize];
  // A return of 0 means no usable text, so the buffer is ended at once; otherwise it holds at most
  // 127 characters and the terminator.
  if (sonvera::crt::wcsftime_win(buffer, kMaxTimeBufferSize, format, &time) == 0) buffer[0] = 0;
  return CString(buffer);
}

CString LoadFormat(UINT formatId) {
  CString format;
  if (!format.LoadString(formatId)) AfxThrowResourceException();
  return format;
}

}  // namespace

// ---- CTimeSpan ----------------------------------------------------------------

CString CTimeSpan::Format(LPCWSTR format) const {
  if (!format) AfxThrowInvalidArgException();
  CString out;
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') {
      out += *p;
      continue;
    }
    wchar_t code = *++p;
    // A lone % at the end stops here; going on would step p past the terminator.
    if (code == 0) break;
    switch (code) {
      case L'%':
        out += L'%';
        break;
      case L'D':
        // 93784 seconds with %D %H:%M:%S gives 1 02:03:04: 1 day, 26 - 24 hours, 1563 - 1560
        // minutes and 93784 - 93780 seconds. Days are not padded.
        out.AppendFormat(L"%I64d", static_cast<long long>(GetDays()));
        break;
      case L'H':
        out.AppendFormat(L"%02ld", GetHours());
        break;
      case L'M':
        out.AppendFormat(L"%02ld", GetMinutes());
        break;
      case L'S':
        out.AppendFormat(L"%02ld", GetSeconds());
        break;
      default:
        break;  // an unknown code is dropped
    }
  }
  return out;
}

// The temporary CString lives until the full expression ends, so the pointer stays valid while
// Format reads it.
CString CTimeSpan::Format(UINT formatId) const { return Format(LoadFormat(formatId).GetString()); }

// ---- CTime ------------------------------------------------------------------------

CTime CTime::GetCurrentTime() { return CTime(_time64(nullptr)); }

BOOL CTime::IsValidFILETIME(const FILETIME& fileTime) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st)) return FALSE;
  return st.wYear >= 1900 ? TRUE : FALSE;
}

void CTime::SetLocal(int year, int month, int day, int hour, int minute, int second, int dst) {
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = dst;
  __time64_t time = _mktime64(&t);
  // -1 is the failure value of _mktime64, so the second just before the epoch is refused too.
  // m_time is set only after this check.
  if (time == -1) AfxThrowInvalidArgException();
  m_time = time;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  if (year < 1900) AfxThrowInvalidArgException();
  SetLocal(year, month, day, hour, minute, second, dst);
}

CTime::CTime(WORD dosDate, WORD dosTime, int dst) {
  // The date word holds the year since 1980, month and day in 7, 4 and 5 bits; the time word holds
  // hour, minute and two-second units in 5, 6 and 5. 0x5862 gives 44 + 1980, month 3, day 2;
  // 0x6D45 gives 13:42 and 5 * 2 seconds.
  SetLocal((dosDate >> 9) + 1980, (dosDate >> 5) & 0xF, dosDate & 0x1F, dosTime >> 11, (dosTime >> 5) & 0x3F,
           (dosTime & 0x1F) * 2, dst);
}

CTime::CTime(const SYSTEMTIME& systemTime, int dst) {
  if (systemTime.wYear < 1900) {
    m_time = 0;
    return;
  }
  SetLocal(systemTime.wYear, systemTime.wMonth, systemTime.wDay, systemTime.wHour, systemTime.wMinute,
           systemTime.wSecond, dst);
}

CTime::CTime(const FILETIME& fileTime, int dst) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st))
    AfxThrowInvalidArgException();
  *this = CTime(st, dst);
}

struct tm* CTime::GetGmtTm(struct tm* result) const {
  if (!result) AfxThrowInvalidArgException();
  if (_gmtime64_s(result, &m_time) != 0) return nullptr;
  return result;
}

struct tm* CTime::GetLocalTm(struct tm* result) const {
  if (!result) AfxThrowInvalidArgException();
  if (_localtime64_s(result, &m_time) != 0) return nullptr;
  return result;
}

// The single-field getters in the header each convert again through this and so throw on failure,
// where GetLocalTm returns null and GetAsSystemTime false.
struct tm CTime::Local() const {
  struct tm t = {};
  if (_localtime64_s(&t, &m_time) != 0) AfxThrowInvalidArgException();
  return t;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& systemTime) const {
  struct tm t = {};
  if (_localtime64_s(&t, &m_time) != 0) return false;
  systemTime.wYear = static_cast<WORD>(t.tm_year + 1900);
  systemTime.wMonth = static_cast<WORD>(t.tm_mon + 1);
  systemTime.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  systemTime.wDay = static_cast<WORD>(t.tm_mday);
  systemTime.wHour = static_cast<WORD>(t.tm_hour);
  systemTime.wMinute = static_cast<WORD>(t.tm_min);
  systemTime.wSecond = static_cast<WORD>(t.tm_sec);
  systemTime.wMilliseconds = 0;
  return true;
}

CString CTime::Format(LPCWSTR format) const { return FormatTm(format, Local()); }
CString CTime::Format(UINT formatId) const { return Format(LoadFormat(formatId).GetString()); }

CString CTime::FormatGmt(LPCWSTR format) const {
  struct tm t = {};
  if (_gmtime64_s(&t, &m_time) != 0) AfxThrowInvalidArgException();
  return FormatTm(format, t);
}
CString CTime::FormatGmt(UINT formatId) const { return FormatGmt(LoadFormat(formatId).GetString()); }
