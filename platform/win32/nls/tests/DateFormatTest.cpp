/*
 * Formats fixed dates and times with GetDateFormatW and GetTimeFormatW, compares the text with
 * literals, and then checks error codes and FoldStringW's mappings. Date and TimeText ask for the
 * size, fetch the text and drop the terminator. On failure they return the last error inside
 * "<fail ...>", so a mismatch shows the code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Locale.h"

namespace {

// Nothing is validated, so the error test can build impossible values such as 30 February. Fields
// not passed in, like the milliseconds, stay 0.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME st = {};
  st.wYear = y, st.wMonth = mo, st.wDay = d, st.wHour = h, st.wMinute = mi, st.wSecond = s;
  st.wDayOfWeek = 0;  // ignored: the weekday comes from the date
  return st;
}

// A null picture leaves the format to the locale and the flags.
std::wstring Date(LCID lcid, DWORD flags, const SYSTEMTIME& st, const wchar_t* picture = nullptr) {
  int n = GetDateFormatW(lcid, flags, &st, picture, nullptr, 0);
  if (n <= 0) return L"<fail " + std::to_wstring(GetLastError()) + L">";
  std::wstring out(static_cast<size_t>(n), L'\0');
  EXPECT_EQ(GetDateFormatW(lcid, flags, &st, picture, out.data(), n), n);
  // The count includes the terminator: "05.03.2024" reports 11 and is cut to 10.
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::wstring TimeText(LCID lcid, DWORD flags, const SYSTEMTIME& st, const wchar_t* picture = nullptr) {
  int n = GetTimeFormatW(lcid, flags, &st, picture, nullptr, 0);
  if (n <= 0) return L"<fail " + std::to_wstring(GetLastError()) + L">";
  std::wstring out(static_cast<size_t>(n), L'\0');
  EXPECT_EQ(GetTimeFormatW(lcid, flags, &st, picture, out.data(), n), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

TEST(NlsDateFormat, LocaleFormatsAndPictures) {
  SYSTEMTIME st = Time(2024, 3, 5, 14, 7, 9);  // a Tuesday
  // Quoted text in a picture is copied as it stands, and a doubled quote inside it gives one
  // apostrophe, so 'o''clock' becomes o'clock. Single letters are not padded: d gives 5 where dd
  // gives 05.
  struct Case {
    LCID lcid;
    DWORD flags;
    const wchar_t* picture;
    const wchar_t* expected;
  } cases[] = {
      {0x0407, DATE_SHORTDATE, nullptr, L"05.03.2024"},
      {0x0407, DATE_LONGDATE, nullptr, L"Dienstag, 5. März 2024"},
      {0x0409, DATE_SHORTDATE, nullptr, L"3/5/2024"},
      {0x0409, DATE_LONGDATE, nullptr, L"Tuesday, March 5, 2024"},
      {0x0809, DATE_SHORTDATE, nullptr, L"05/03/2024"},
      {0x0407, DATE_YEARMONTH, nullptr, L"März 2024"},
      {0x0407, 0, L"d.M.yy ddd MMM", L"5.3.24 Di Mär"},
      {0x0407, 0, L"yyyy'-'MM'-'dd 'o''clock'", L"2024-03-05 o'clock"},
      {0x0419, 0, L"d MMMM", L"5 марта"},  // genitive beside the day
      {0x0419, 0, L"MMMM yyyy", L"март 2024"},
  };
  for (const Case& c : cases) EXPECT_EQ(Date(c.lcid, c.flags, st, c.picture), c.expected) << (&c - cases);
  // The default is the short date of the locale.
  EXPECT_EQ(Date(0x0407, 0, st), L"05.03.2024");
  // The current date when none is given.
  EXPECT_GT(GetDateFormatW(0x0407, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0), 0);
}

TEST(NlsDateFormat, TimeFormatsAndFlags) {
  SYSTEMTIME st = Time(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(TimeText(0x0407, 0, st), L"14:07:09");
  EXPECT_EQ(TimeText(0x0409, 0, st), L"2:07:09 PM");
  EXPECT_EQ(TimeText(0x0409, TIME_NOSECONDS, st), L"2:07 PM");
  EXPECT_EQ(TimeText(0x0409, TIME_NOMINUTESORSECONDS, st), L"2 PM");
  EXPECT_EQ(TimeText(0x0409, TIME_NOTIMEMARKER, st), L"2:07:09");
  EXPECT_EQ(TimeText(0x0409, TIME_FORCE24HOURFORMAT, st), L"14:07:09");
  EXPECT_EQ(TimeText(0x0407, 0, st, L"HH' Uhr 'mm"), L"14 Uhr 07");
  // On the 12-hour clock hour 0 shows as 12, and a single t takes just the first letter of AM.
  EXPECT_EQ(TimeText(0x0409, 0, Time(2024, 1, 1, 0, 5, 0), L"hh:mm t"), L"12:05 A");
}

TEST(NlsDateFormat, Errors) {
  SYSTEMTIME st = Time(2024, 2, 30, 0, 0, 0);
  WCHAR buf[8];
  SetLastError(0);
  EXPECT_EQ(GetDateFormatW(0x0407, 0, &st, nullptr, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 2024 is a leap year, so 29 February is valid and the hour 25 is the only thing left to reject.
  st = Time(2024, 2, 29, 25, 0, 0);
  SetLastError(0);
  EXPECT_EQ(GetTimeFormatW(0x0407, 0, &st, nullptr, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  st = Time(2024, 2, 29, 12, 0, 0);
  SetLastError(0);
  // A picture and a format flag such as DATE_LONGDATE exclude each other.
  EXPECT_EQ(GetDateFormatW(0x0407, DATE_LONGDATE, &st, L"dd", buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SetLastError(0);
  // The German long date spells out weekday and month, far more than 8 units.
  EXPECT_EQ(GetDateFormatW(0x0407, DATE_LONGDATE, &st, nullptr, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  EXPECT_EQ(GetDateFormatW(0x0999, 0, &st, nullptr, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(NlsFoldString, NormalForms) {
  // The source length excludes the terminator, so the output has none either and the string is
  // built from the returned count.
  auto fold = [](DWORD flags, const std::wstring& s) {
    WCHAR buf[32];
    int n = FoldStringW(flags, s.c_str(), static_cast<int>(s.size()), buf, 32);
    return n > 0 ? std::wstring(buf, static_cast<size_t>(n)) : std::wstring(L"<fail>");
  };
  EXPECT_EQ(fold(MAP_PRECOMPOSED, L"e\u0301a"), L"\u00E9a");
  EXPECT_EQ(fold(MAP_COMPOSITE, L"\u00E9"), L"e\u0301");
  // The result can be longer than the source: the ligature becomes two letters and the full-width
  // A one, so 2 units give 3.
  EXPECT_EQ(fold(MAP_FOLDCZONE, L"\uFB01\uFF21"), L"fiA");
  EXPECT_EQ(fold(MAP_FOLDDIGITS, L"\u0661\u0662x"), L"12x");
  EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, L"abc", -1, nullptr, 0), 4);
  SetLastError(0);
  // Composing and decomposing contradict each other, so the pair is refused even in a size query.
  EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED | MAP_COMPOSITE, L"a", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}
