/*
 * Converts between OLE dates, which are doubles counting days from 1899-12-30, and calendar
 * fields, and builds formatting, parsing, arithmetic and comparison on top. Calendar fields enter
 * through SystemTimeToOleDate and leave through OleDateToSystemTime, which share the day-count
 * helpers. Before the base day a date's fraction still counts forwards in time, so arithmetic and
 * ordering first change it to a linear number of days. A status travels with each value: in
 * arithmetic null outranks invalid, and only two valid operands give a computed result.
 */
#include "platform/mfc/OleDateTime.h"

#include <cmath>
#include <cwctype>
#include <vector>

#include "platform/crt/TimeFormat.h"
#include "platform/mfc/Time.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/system/Time.h"

namespace {

// In days. Added before a value is cut to whole units, so that a time stored a hair below a full
// second does not lose that second.
constexpr double kHalfSecond = 1.0 / (2.0 * 86400.0);
constexpr double kMaxDate = 2958465.0;  // 9999-12-31
constexpr double kMinDate = -657434.0;  // 0100-01-01
constexpr LONGLONG kDaysTo1970 = 25569;  // 1899-12-30 .. 1970-01-01

// So 2000 is a leap year and 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; SystemTimeToOleDate checks it before
// calling.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end, so January and February
  // belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds down for negative years too, where plain division would round towards zero; yoe thus
  // stays within 0 to 399.
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same 400-year eras of 146097 days. For z = 0: era 4,
// doe 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1 and, since January belongs to
// the next civil year, 1970.
void CivilFromDays(LONGLONG z, int& year, int& month, int& day) {
  z += 719468;
  const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const LONGLONG y = static_cast<LONGLONG>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Negative dates are not continuous (the fraction counts forwards from the
// day given by the integer part), so arithmetic goes through a linear form.
double DoubleFromDate(DATE date) {
  if (date >= 0) return date;
  // For 1899-12-29 06:00, stored as -1.25, whole is -1 and the result -0.75, which is three
  // quarters of a day before the base day.
  double whole = std::ceil(date);
  return whole - (date - whole);
}

DATE DateFromDouble(double value) {
  if (value >= 0) return value;
  // Undoes DoubleFromDate: -0.75 has the floor -1 and lies 0.25 after it, giving -1.25 again.
  double whole = std::floor(value);
  return whole + (whole - value);
}

// The common gate for the getters and both Format methods: false when the status is not valid or
// when the number lies outside the calendar range, in which case st must not be read.
bool Fields(const COleDateTime& date, SYSTEMTIME& st) {
  return date.GetStatus() == COleDateTime::valid && sonvera::mfc::OleDateToSystemTime(date.m_dt, st);
}

const wchar_t kInvalidDateTime[] = L"Invalid DateTime";

// A missing format string fails as ATL's check does in a framework
// program: a COleException with E_FAIL.
CString LoadFormat(UINT formatId) {
  CString format;
  if (!format.LoadString(formatId)) AfxThrowOleException(E_FAIL);
  return format;
}

}  // namespace

namespace sonvera::mfc {

// Leaves date untouched on failure. Milliseconds are ignored, and years below 100 are refused, so
// a two-digit year must be expanded before it gets here.
bool SystemTimeToOleDate(const SYSTEMTIME& st, DATE& date) {
  int year = st.wYear, month = st.wMonth, day = st.wDay;
  if (year < 100 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
    return false;
  LONGLONG days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysTo1970;
  double time = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
  // On negative days the time is subtracted, so it adds to the magnitude: 1899-12-29 06:00 is day
  // -1 with time 0.25, hence -1.25.
  date = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
  return true;
}

bool OleDateToSystemTime(DATE date, SYSTEMTIME& st) {
  // The one-day margin lets through times within the first and last day, such as -657434.5 for
  // noon on 0100-01-01; the whole day is tested exactly below. NaN would pass both comparisons, so
  // isfinite is needed.
  if (!std::isfinite(date) || date > kMaxDate + 1 || date < kMinDate - 1) return false;
  // Rounds away from zero, because the time of day lies in the magnitude on both sides of the base
  // day.
  double rounded = date + (date > 0 ? kHalfSecond : -kHalfSecond);
  LONGLONG days = static_cast<LONGLONG>(rounded);  // towards zero: the day of a negative date
  double magnitude = std::fabs(rounded);
  LONGLONG seconds = static_cast<LONGLONG>((magnitude - std::floor(magnitude)) * 86400.0);
  // Keeps the hour from reaching 24 if floating-point error fills the day.
  if (seconds >= 86400) seconds = 86399;
  if (days < static_cast<LONGLONG>(kMinDate) || days > static_cast<LONGLONG>(kMaxDate)) return false;
  int year, month, day;
  CivilFromDays(days - kDaysTo1970, year, month, day);
  st = SYSTEMTIME{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  // The first + 7 makes the remainder of a negative day positive. Day 0 gives 13 % 7 = 6,
  // Saturday; day -1 gives 12 % 7 = 5, Friday; Sunday is 0.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  st.wHour = static_cast<WORD>(seconds / 3600);
  st.wMinute = static_cast<WORD>(seconds / 60 % 60);
  st.wSecond = static_cast<WORD>(seconds % 60);
  return true;
}

}  // namespace sonvera::mfc

// ---- COleDateTimeSpan ---------------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
  // The parts are simply added, so they may be negative or exceed their usual range: 1 day and 36
  // hours make 2.5.
  m_span = days + hours / 24.0 + minutes / (24.0 * 60.0) + seconds / (24.0 * 60.0 * 60.0);
  m_status = valid;
}

namespace {
double RoundedTotal(double span, double unitsPerDay) {
  return static_cast<double>(static_cast<LONGLONG>((span + (span < 0 ? -kHalfSecond : kHalfSecond)) * unitsPerDay));
}
}  // namespace

double COleDateTimeSpan::GetTotalDays() const { return RoundedTotal(m_span, 1); }
double COleDateTimeSpan::GetTotalHours() const { return RoundedTotal(m_span, 24); }
double COleDateTimeSpan::GetTotalMinutes() const { return RoundedTotal(m_span, 24 * 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return RoundedTotal(m_span, 24 * 60 * 60); }
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(GetTotalDays()); }
// What is left after whole days: 1.5 days are 36 hours in total, so 36 % 24 = 12. The remainder
// keeps the sign, so -1.5 days give -12; minutes and seconds work alike.
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(static_cast<LONGLONG>(GetTotalHours()) % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(static_cast<LONGLONG>(GetTotalMinutes()) % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(static_cast<LONGLONG>(GetTotalSeconds()) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
  COleDateTimeSpan result;
  // Null is tested before invalid, so null combined with invalid gives null.
  if (m_status == null || other.m_status == null) {
    result.m_status = null;
  } else if (m_status == invalid || other.m_status == invalid) {
    result.m_status = invalid;
  } else {
    result.m_span = m_span + other.m_span;
  }
  return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const {
  COleDateTimeSpan result;
  if (m_status == null || other.m_status == null) {
    result.m_status = null;
  } else if (m_status == invalid || other.m_status == invalid) {
    result.m_status = invalid;
  } else {
    result.m_span = m_span - other.m_span;
  }
  return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan result(-m_span);
  // The status is copied as well, so negating a null or invalid span does not make it valid.
  result.m_status = m_status;
  return result;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const {
  // Compares the doubles exactly, without the half-second tolerance of the totals. Two null spans
  // are equal, while an invalid span equals nothing, not even itself.
  if (m_status == valid && other.m_status == valid) return m_span == other.m_span;
  return m_status == null && other.m_status == null;
}
bool COleDateTimeSpan::operator<(const COleDateTimeSpan& other) const {
  // The order operators are false unless both spans are valid, so two null spans are equal and yet
  // not <= each other.
  return m_status == valid && other.m_status == valid && m_span < other.m_span;
}
bool COleDateTimeSpan::operator>(const COleDateTimeSpan& other) const {
  return m_status == valid && other.m_status == valid && m_span > other.m_span;
}
bool COleDateTimeSpan::operator<=(const COleDateTimeSpan& other) const {
  return m_status == valid && other.m_status == valid && m_span <= other.m_span;
}
bool COleDateTimeSpan::operator>=(const COleDateTimeSpan& other) const {
  return m_status == valid && other.m_status == valid && m_span >= other.m_span;
}

CString COleDateTimeSpan::Format(LPCWSTR format) const {
  if (!format) AfxThrowInvalidArgException();
  if (m_status == null) return CString();
  // CTimeSpan does the formatting, so it receives the rounded parts and not the raw double.
  CTimeSpan span(GetDays(), GetHours(), GetMinutes(), GetSeconds());
  return span.Format(format);
}

CString COleDateTimeSpan::Format(UINT formatId) const { return Format(LoadFormat(formatId).GetString()); }

// ---- COleDateTime -----------------------------------------------------------------------

COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  now.wMilliseconds = 0;
  return COleDateTime(now);
}

COleDateTime::COleDateTime(WORD dosDate, WORD dosTime) {
  SYSTEMTIME st = {};
  // The DOS date packs years since 1980 in the top 7 bits, then 4 bits of month and 5 of day:
  // 0x2821 is 20, 1, 1, or 2000-01-01. Seconds are stored in steps of two. A zero date has month 0
  // and so becomes invalid.
  st.wYear = static_cast<WORD>(1980 + (dosDate >> 9));
  st.wMonth = static_cast<WORD>((dosDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(dosDate & 0x1F);
  st.wHour = static_cast<WORD>(dosTime >> 11);
  st.wMinute = static_cast<WORD>((dosTime >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((dosTime & 0x1F) * 2);
  m_status = sonvera::mfc::SystemTimeToOleDate(st, m_dt) ? valid : invalid;
}

COleDateTime& COleDateTime::operator=(__time64_t time) {
  SYSTEMTIME st;
  bool ok = false;
  // An exception from CTime for a time it cannot represent ends as the invalid status. It is
  // caught by pointer, so it must be freed with Delete.
  try {
    ok = CTime(time).GetAsSystemTime(st) && sonvera::mfc::SystemTimeToOleDate(st, m_dt);
  } catch (CException* e) {
    e->Delete();
  }
  m_status = ok ? valid : invalid;
  return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& systemTime) {
  m_status = sonvera::mfc::SystemTimeToOleDate(systemTime, m_dt) ? valid : invalid;
  return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& fileTime) {
  FILETIME local;
  SYSTEMTIME st;
  // Each step needs the result of the one before, and && stops at the first failure. The file time
  // is UTC and is stored as local time.
  m_status = FileTimeToLocalFileTime(&fileTime, &local) && FileTimeToSystemTime(&local, &st) &&
                     sonvera::mfc::SystemTimeToOleDate(st, m_dt)
                 ? valid
                 : invalid;
  return *this;
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st = {};
  // Tested on the int values, because the casts to WORD would wrap: 67560 would become 2024 and
  // pass as a real year.
  bool inRange = year >= 0 && year <= 0xFFFF && month >= 0 && month <= 0xFFFF && day >= 0 && day <= 0xFFFF &&
                 hour >= 0 && hour <= 0xFFFF && minute >= 0 && minute <= 0xFFFF && second >= 0 && second <= 0xFFFF;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  DATE date;
  // Converts into a local, so a refused date changes only the status and m_dt keeps its old value.
  if (inRange && sonvera::mfc::SystemTimeToOleDate(st, date)) {
    m_dt = date;
    m_status = valid;
  } else {
    m_status = invalid;
  }
  return m_status;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& systemTime) const { return Fields(*this, systemTime); }

int COleDateTime::GetYear() const {
  SYSTEMTIME st;
  // Like the getters after it, this converts the whole date anew and answers the error value when
  // there are no fields to read.
  return Fields(*this, st) ? st.wYear : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetMonth() const {
  SYSTEMTIME st;
  return Fields(*this, st) ? st.wMonth : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetDay() const {
  SYSTEMTIME st;
  return Fields(*this, st) ? st.wDay : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetHour() const {
  SYSTEMTIME st;
  return Fields(*this, st) ? st.wHour : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetMinute() const {
  SYSTEMTIME st;
  return Fields(*this, st) ? st.wMinute : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetSecond() const {
  SYSTEMTIME st;
  return Fields(*this, st) ? st.wSecond : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetDayOfWeek() const {
  SYSTEMTIME st;
  // SYSTEMTIME counts from Sunday = 0, this method from Sunday = 1.
  return Fields(*this, st) ? st.wDayOfWeek + 1 : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetDayOfYear() const {
  SYSTEMTIME st;
  if (!Fields(*this, st)) return AFX_OLE_DATETIME_ERROR;
  // The distance from 1 January plus one: 1 March 2024 is 60 days on, so it is day 61.
  return static_cast<int>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1)) + 1;
}

CString COleDateTime::Format(DWORD flags, LCID locale) const {
  constexpr DWORD kFlagBits = 0x000001FFu | 0x10000000u | 0x80000000u;
  // The one number serves as flags or as a string resource id. An id of 1000 (0x3E8) has bit
  // 0x200, which is no flag, and so loads a format string; a value up to 0x1FF is always taken as
  // flags.
  if ((flags & ~kFlagBits) != 0 && locale == LANG_USER_DEFAULT) return Format(LoadFormat(flags).GetString());
  if (m_status == null) return CString();
  SYSTEMTIME st;
  if (!Fields(*this, st)) return CString(kInvalidDateTime);
  // Day 0 stands for a value with no date, so it is left out unless only the date was asked for;
  // midnight is left out in the same way. A value of 0 without flags shows just the time, because
  // showDate is false.
  bool noDate = st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30;
  bool noTime = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
  bool showDate = !(flags & VAR_TIMEVALUEONLY) && (!noDate || (flags & VAR_DATEVALUEONLY));
  bool showTime = !(flags & VAR_DATEVALUEONLY) && (!noTime || (flags & VAR_TIMEVALUEONLY) || !showDate);
  // Reached when both "only" flags are set, as each then hides the other part; the time wins.
  if (!showDate && !showTime) showTime = true;
  wchar_t buffer[128];
  CString out;
  if (showDate) {
    if (GetDateFormatW(locale, DATE_SHORTDATE, &st, nullptr, buffer, 128) <= 0) return CString(kInvalidDateTime);
    out = buffer;
  }
  if (showTime) {
    if (GetTimeFormatW(locale, 0, &st, nullptr, buffer, 128) <= 0) return CString(kInvalidDateTime);
    if (!out.IsEmpty()) out += L' ';
    out += buffer;
  }
  return out;
}

CString COleDateTime::Format(LPCWSTR format) const {
  if (!format) AfxThrowInvalidArgException();
  if (m_status == null) return CString();
  SYSTEMTIME st;
  if (!Fields(*this, st)) return CString(kInvalidDateTime);
  struct tm t = {};
  t.tm_sec = st.wSecond;
  t.tm_min = st.wMinute;
  t.tm_hour = st.wHour;
  t.tm_mday = st.wDay;
  // struct tm counts months and days of the year from 0 and years from 1900, hence the shifts.
  t.tm_mon = st.wMonth - 1;
  t.tm_year = st.wYear - 1900;
  t.tm_wday = st.wDayOfWeek;
  t.tm_yday = GetDayOfYear() - 1;
  t.tm_isdst = 0;
  wchar_t buffer[256];
  // A result of 0 gives an empty string, so the buffer is never read without a finished text in
  // it.
  if (sonvera::crt::wcsftime_win(buffer, 256, format, &t) == 0) buffer[0] = 0;
  return CString(buffer);
}


// ---- parsing -----------------------------------------------------------------------------

namespace {

// A piece of the input text. For numbers, digits counts every typed digit, leading zeros included,
// so that FullYear can tell "05" from "0005"; text is filled for words only.
struct Token {
  enum Kind { Number, Word, Colon, Separator };
  explicit Token(Kind k) : kind(k) {}
  Kind kind;
  int value = 0;
  int digits = 0;
  CString text;
};

// Splits the text into numbers, words, colons and separators, and refuses it at the first other
// character. Which separator was used is not kept, so "1/2/2024" and "1-2-2024" read alike and a
// minus is never a sign.
bool Tokenize(LPCWSTR text, std::vector<Token>& tokens) {
  for (const wchar_t* p = text; *p;) {
    wchar_t ch = *p;
    if (ch >= L'0' && ch <= L'9') {
      Token t{Token::Number};
      while (*p >= L'0' && *p <= L'9') {
        // Nine digits fit in an int; further ones are counted but no longer added, so a long
        // number cannot overflow.
        if (t.digits < 9) t.value = t.value * 10 + (*p - L'0');
        ++t.digits;
        ++p;
      }
      tokens.push_back(t);
    } else if (std::iswalpha(static_cast<wint_t>(ch)) || ch > 0x7F) {
      Token t{Token::Word};
      while (*p && (std::iswalpha(static_cast<wint_t>(*p)) || *p > 0x7F)) t.text += *p++;
      tokens.push_back(t);
    } else if (ch == L':') {
      tokens.push_back(Token{Token::Colon});
      ++p;
    } else if (ch == L'.' || ch == L'/' || ch == L'-' || ch == L',' || ch == L' ' || ch == L'\t') {
      tokens.push_back(Token{Token::Separator});
      ++p;
    } else {
      return false;
    }
  }
  return true;
}

bool SameWord(const CString& word, const wchar_t* name) {
  CString candidate(name);
  // Locale abbreviations may end in a full stop, as in "jan.", but Tokenize turns that stop into a
  // separator, so it must be dropped from the name before comparing.
  candidate.TrimRight(L'.');
  return !candidate.IsEmpty() && word.CompareNoCase(candidate) == 0;
}

// Answers 1 to 12, or 0 when the word is no month. English full and three-letter names are
// accepted besides the locale's own.
int MonthFromWord(const CString& word, LCID locale) {
  static const wchar_t* const kEnglish[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                            L"July",    L"August",   L"September", L"October", L"November", L"December"};
  wchar_t name[80];
  for (int m = 0; m < 12; ++m) {
    if (GetLocaleInfoW(locale, LOCALE_SMONTHNAME1 + m, name, 80) > 0 && SameWord(word, name)) return m + 1;
    if (GetLocaleInfoW(locale, LOCALE_SABBREVMONTHNAME1 + m, name, 80) > 0 && SameWord(word, name)) return m + 1;
    if (SameWord(word, kEnglish[m])) return m + 1;
    CString shortName = CString(kEnglish[m]).Left(3);
    if (SameWord(word, shortName)) return m + 1;
  }
  return 0;
}

// Day names are allowed and ignored, as VarDateFromStr ignores them.
bool IsDayName(const CString& word, LCID locale) {
  static const wchar_t* const kEnglish[] = {L"Monday", L"Tuesday", L"Wednesday", L"Thursday",
                                            L"Friday", L"Saturday", L"Sunday"};
  wchar_t name[80];
  for (int d = 0; d < 7; ++d) {
    if (GetLocaleInfoW(locale, LOCALE_SDAYNAME1 + d, name, 80) > 0 && SameWord(word, name)) return true;
    if (GetLocaleInfoW(locale, LOCALE_SABBREVDAYNAME1 + d, name, 80) > 0 && SameWord(word, name)) return true;
    if (SameWord(word, kEnglish[d]) || SameWord(word, CString(kEnglish[d]).Left(3))) return true;
  }
  return false;
}

// 1 means before noon, 2 after noon and 0 no marker. AM and PM are accepted whatever the locale.
int MarkerFromWord(const CString& word, LCID locale) {
  wchar_t marker[32];
  if (word.CompareNoCase(L"AM") == 0) return 1;
  if (word.CompareNoCase(L"PM") == 0) return 2;
  if (GetLocaleInfoW(locale, LOCALE_S1159, marker, 32) > 0 && marker[0] && word.CompareNoCase(marker) == 0) return 1;
  if (GetLocaleInfoW(locale, LOCALE_S2359, marker, 32) > 0 && marker[0] && word.CompareNoCase(marker) == 0) return 2;
  return 0;
}

int FullYear(const Token& t) {
  // One or two digits are put in 1930 to 2029: "29" is 2029 and "30" is 1930. With three or more
  // digits the number stands as typed, so "0029" stays 29 and is later refused as too early.
  if (t.digits <= 2) return t.value < 30 ? 2000 + t.value : 1900 + t.value;
  return t.value;
}

int CurrentYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

}  // namespace

// Works in three passes: Tokenize splits the text, the first loop takes out the time and drops
// separators and day names, and what remains is read as a date whose order depends on the locale.
// A missing date becomes day 0 and a missing time midnight.
bool COleDateTime::ParseDateTime(LPCWSTR text, DWORD flags, LCID locale) {
  // Each failure ends here, so a refused text leaves m_dt at 0 and does not keep an earlier date.
  auto fail = [this]() {
    m_dt = 0;
    m_status = invalid;
    return false;
  };
  std::vector<Token> tokens;
  if (!text || !Tokenize(text, tokens)) return fail();

  // The time: h:m[:s] with an optional AM/PM word after it.
  bool hasTime = false;
  int hour = 0, minute = 0, second = 0;
  std::vector<Token> dateTokens;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::Number && i + 2 < tokens.size() && tokens[i + 1].kind == Token::Colon &&
        tokens[i + 2].kind == Token::Number) {
      // Only one time is allowed in the text.
      if (hasTime) return fail();
      hasTime = true;
      hour = t.value;
      minute = tokens[i + 2].value;
      i += 2;
      if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Colon && tokens[i + 2].kind == Token::Number) {
        second = tokens[i + 2].value;
        i += 2;
      }
      // Looks ahead past separators for a marker. A word that is none is not consumed: i stays
      // put, and the outer loop examines the word as part of the date.
      size_t next = i + 1;
      while (next < tokens.size() && tokens[next].kind == Token::Separator) ++next;
      if (next < tokens.size() && tokens[next].kind == Token::Word) {
        int marker = MarkerFromWord(tokens[next].text, locale);
        if (marker) {
          // A marker demands a 12-hour clock: "12:05 AM" becomes hour 0, "12:05 PM" stays 12,
          // "1:05 PM" becomes 13, and "13:05 PM" is refused.
          if (hour < 1 || hour > 12) return fail();
          if (marker == 1 && hour == 12) hour = 0;
          if (marker == 2 && hour != 12) hour += 12;
          i = next;
        }
      }
      continue;
    }
    // A colon that joins no two numbers, as in "10:", makes the text unreadable.
    if (t.kind == Token::Colon) return fail();
    if (t.kind == Token::Separator) continue;
    if (t.kind == Token::Word && (t.text == L"T" || t.text == L"t")) continue;  // ISO date-time separator
    if (t.kind == Token::Word && IsDayName(t.text, locale)) continue;
    dateTokens.push_back(t);
  }
  if (hasTime && (hour > 23 || minute > 59 || second > 59)) return fail();

  bool hasDate = !dateTokens.empty();
  // Day 0 of the OLE calendar, so a text with only a time gives a pure fraction: "18:00" becomes
  // 0.75.
  int year = 1899, month = 12, day = 30;
  if (hasDate) {
    std::vector<Token> numbers;
    int namedMonth = 0;
    for (const Token& t : dateTokens) {
      if (t.kind == Token::Number) {
        numbers.push_back(t);
      } else {
        int m = MonthFromWord(t.text, locale);
        // Every word still left must be a month name, and there may be only one.
        if (!m || namedMonth) return fail();
        namedMonth = m;
      }
    }
    // A number that cannot be a day of the month: "May 45" thus means May 1945, while "May 12"
    // means the 12th of May.
    auto isYear = [](const Token& t) { return t.digits >= 3 || t.value > 31; };
    if (namedMonth) {
      month = namedMonth;
      if (numbers.size() == 2) {
        // Next to a month name the locale order is not needed: "2024 May 5" and "5 May 2024" give
        // the same date.
        if (isYear(numbers[0])) {
          year = FullYear(numbers[0]);
          day = numbers[1].value;
        } else {
          day = numbers[0].value;
          year = FullYear(numbers[1]);
        }
      } else if (numbers.size() == 1) {
        if (isYear(numbers[0])) {
          year = FullYear(numbers[0]);
          // A month and a year without a day mean the first of the month; below, a day without a
          // year takes the current one.
          day = 1;
        } else {
          day = numbers[0].value;
          year = CurrentYear();
        }
      } else {
        return fail();
      }
    } else if (numbers.size() == 3) {
      // The locale's order is "0" for month-day-year, "1" for day-month-year and "2" for
      // year-month-day; "1" stays in place if the query fails. Thus "05/06/07" is 6 May 2007, 5
      // June 2007 or 7 June 2005.
      wchar_t order[8] = L"1";
      GetLocaleInfoW(locale, LOCALE_IDATE, order, 8);
      // A first number of three or more digits is a year in any locale, so "2024-05-06" always
      // reads year, month, day.
      if (numbers[0].digits >= 3 || order[0] == L'2') {
        year = FullYear(numbers[0]);
        month = numbers[1].value;
        day = numbers[2].value;
      } else if (order[0] == L'0') {
        month = numbers[0].value;
        day = numbers[1].value;
        year = FullYear(numbers[2]);
      } else {
        day = numbers[0].value;
        month = numbers[1].value;
        year = FullYear(numbers[2]);
      }
    } else if (numbers.size() == 2) {
      // "5/2024" and "2024/5" both give 1 May 2024. If both numbers look like years, the second is
      // taken as the month and refused by the range check below.
      if (isYear(numbers[0]) || isYear(numbers[1])) {
        // Month and year: the first of that month.
        const Token& y = isYear(numbers[0]) ? numbers[0] : numbers[1];
        const Token& m = isYear(numbers[0]) ? numbers[1] : numbers[0];
        year = FullYear(y);
        month = m.value;
        day = 1;
      } else {
        wchar_t order[8] = L"1";
        GetLocaleInfoW(locale, LOCALE_IDATE, order, 8);
        // Only day-month-year puts the day first here; the other two orders have the month before
        // the day. So "3/4" is 3 April or 4 March.
        if (order[0] == L'1') {
          day = numbers[0].value;
          month = numbers[1].value;
        } else {
          month = numbers[0].value;
          day = numbers[1].value;
        }
        year = CurrentYear();
      }
    } else {
      return fail();
    }
  }
  if (!hasDate && !hasTime) return fail();
  // Applied after parsing, so the part that is thrown away must still have been readable.
  if (flags & VAR_TIMEVALUEONLY) year = 1899, month = 12, day = 30;
  if (flags & VAR_DATEVALUEONLY) hour = minute = second = 0;
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  // Tests the int values, not the WORD fields, in which a month of 65541 would have wrapped to 5.
  // Zeros and impossible days such as 31 April are left to SystemTimeToOleDate.
  if (year < 0 || year > 9999 || month > 12 || day > 31) return fail();
  DATE date;
  if (!sonvera::mfc::SystemTimeToOleDate(st, date)) return fail();
  m_dt = date;
  m_status = valid;
  return true;
}

// ---- arithmetic and comparisons -----------------------------------------------------------

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
  COleDateTime result;
  if (m_status == null || span.m_status == COleDateTimeSpan::null) {
    result.m_status = null;
  } else if (m_status == invalid || span.m_status == COleDateTimeSpan::invalid) {
    result.m_status = invalid;
  } else {
    // Adding half a day to 1899-12-29 06:00 goes from -1.25 to -0.75 to -0.25 and back to -1.75,
    // which is 18:00 on the same day. Added directly, it would give -0.75, a time on the 30th.
    result.m_dt = DateFromDouble(DoubleFromDate(m_dt) + span.m_span);
    if (result.m_dt > kMaxDate || result.m_dt < kMinDate) result.m_status = invalid;
  }
  return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const {
  // Negation keeps the span's status, so the addition handles null and invalid operands for both
  // operators.
  COleDateTimeSpan negative = -span;
  return *this + negative;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
  COleDateTimeSpan result;
  if (m_status == null || other.m_status == null) {
    result.m_status = COleDateTimeSpan::null;
  } else if (m_status == invalid || other.m_status == invalid) {
    result.m_status = COleDateTimeSpan::invalid;
  } else {
    // Both sides are made linear first: from -1.25 to 0.25, that is 06:00 on the 29th to 06:00 on
    // the 30th, is 1 day, where the raw numbers would give 1.5.
    result.m_span = DoubleFromDate(m_dt) - DoubleFromDate(other.m_dt);
  }
  return result;
}

bool COleDateTime::operator==(const COleDateTime& other) const {
  if (m_status == valid && other.m_status == valid) return m_dt == other.m_dt;
  // Two null dates are equal; an invalid date is equal to nothing.
  return m_status == null && other.m_status == null;
}
bool COleDateTime::operator<(const COleDateTime& other) const {
  // Raw values would order times before the base day backwards: -1.75 is 18:00 and later than
  // -1.25, which is 06:00. In linear form they are -0.25 and -0.75, in the right order.
  return m_status == valid && other.m_status == valid && DoubleFromDate(m_dt) < DoubleFromDate(other.m_dt);
}
bool COleDateTime::operator>(const COleDateTime& other) const {
  return m_status == valid && other.m_status == valid && DoubleFromDate(m_dt) > DoubleFromDate(other.m_dt);
}
bool COleDateTime::operator<=(const COleDateTime& other) const {
  return m_status == valid && other.m_status == valid && DoubleFromDate(m_dt) <= DoubleFromDate(other.m_dt);
}
bool COleDateTime::operator>=(const COleDateTime& other) const {
  return m_status == valid && other.m_status == valid && DoubleFromDate(m_dt) >= DoubleFromDate(other.m_dt);
}
