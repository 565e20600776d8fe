// The size, time and duration texts, in the "C" locale and once the program
// has taken the user's (German) locale.
#include "media/dialogs/FileDataFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/win32/system/Time.h"

namespace {

std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

// Sets LC_NUMERIC and LC_TIME to the user's default for a test's span.
class UserLocale {
 public:
  UserLocale() {
    numeric_ = std::setlocale(LC_NUMERIC, nullptr);
    time_ = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_NUMERIC, "");
    std::setlocale(LC_TIME, "");
  }
  ~UserLocale() {
    std::setlocale(LC_NUMERIC, numeric_.c_str());
    std::setlocale(LC_TIME, time_.c_str());
  }

 private:
  std::string numeric_, time_;
};

TEST(FileDataFormat, SizeTextsUnderTheUserLocale) {
  UserLocale german;
  struct Case {
    std::uint64_t size;
    bool withBytes;
    const wchar_t* expected;
  } cases[] = {
      {3690496, true, L"3,52 MB (3690496 Bytes)"},
      {3690496, false, L"3,52 MB"},
      {1023, true, L"1023 Bytes"},
      {1024, true, L"1,00 kB (1024 Bytes)"},
      {0, true, L"0 Bytes"},
      {1234567, true, L"1,18 MB (1234567 Bytes)"},
      {5ull * 1024 * 1024 * 1024 + 1, true, L"5,00 GB (5368709121 Bytes)"},
  };
  for (const Case& c : cases) {
    OvOSAL::OvString out;
    FormatSizeText(c.size, out, c.withBytes);
    EXPECT_EQ(W(out), c.expected) << c.size;
  }
}

TEST(FileDataFormat, SizeTextInTheCLocaleKeepsThePoint) {
  OvOSAL::OvString out;
  FormatSizeText(3690496, out, true);
  EXPECT_EQ(W(out), L"3.52 MB (3690496 Bytes)");
}

TEST(FileDataFormat, Durations) {
  struct Case {
    std::uint64_t ms;
    const wchar_t* expected;
  } cases[] = {
      {3723000, L"1h:02m:03s"}, {59999, L"0h:00m:59s"}, {0, L"0h:00m:00s"}, {36000000 + 61000, L"10h:01m:01s"},
  };
  for (const Case& c : cases) {
    OvOSAL::OvString out;
    FormatDuration(c.ms, out);
    EXPECT_EQ(W(out), c.expected) << c.ms;
  }
}

FILETIME LocalToFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  FILETIME local{}, utc{};
  EXPECT_TRUE(::SystemTimeToFileTime(&st, &local));
  EXPECT_TRUE(::LocalFileTimeToFileTime(&local, &utc));
  return utc;
}

TEST(FileDataFormat, LocalFileTimesInGerman) {
  UserLocale german;
  const FILETIME t = LocalToFileTime(1995, 3, 14, 12, 41, 29);
  OvOSAL::OvString out;
  ASSERT_TRUE(FormatLocalFileTime(t, out));
  EXPECT_EQ(W(out), L"Dienstag, 14. M\u00e4rz 1995 12:41:29");
  ASSERT_TRUE(FormatLocalFileTime(t, out, L"%#x"));
  EXPECT_EQ(W(out), L"Dienstag, 14. M\u00e4rz 1995");
  ASSERT_TRUE(FormatLocalFileTime(t, out, L"%c"));
  EXPECT_EQ(W(out), L"14.03.1995 12:41:29");
}

TEST(FileDataFormat, AnUnconvertibleTimeLeavesTheTextAlone) {
  FILETIME bad{};
  bad.dwHighDateTime = 0xFFFFFFFF;
  bad.dwLowDateTime = 0xFFFFFFFF;
  OvOSAL::OvString out = L"unchanged";
  EXPECT_FALSE(FormatLocalFileTime(bad, out));
  EXPECT_EQ(W(out), L"unchanged");
}

}  // namespace
