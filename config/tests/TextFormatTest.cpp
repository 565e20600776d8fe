// The display forms of byte counts, durations and system errors, and the
// resource text buffer; the unit words come from the formatting's own
// string table, registered on first use.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/TextFormat.h"

namespace {

std::wstring W(const OvOSAL::OvString& text) { return static_cast<const wchar_t*>(text); }

TEST(TextFormat, ByteSizes) {
  struct Case {
    std::uint64_t bytes;
    int style, digits, largest;
    const wchar_t* text;
  } cases[] = {
      {0, 0, 3, -1, L"0 Bytes"},
      {1023, 0, 3, -1, L"1023 Bytes"},
      {1536, 0, 3, -1, L"1.50 kB"},
      {123456, 0, 3, -1, L"120 kB"},
      {5000000, 0, 3, 1, L"4882 kB"},  // cut, not rounded
      {5000000, 0, 3, -1, L"4.77 MB"},  // printed with rounding
      {1536, 1, 3, -1, L"1.50 KBytes"},
      {3ull << 30, 2, 2, -1, L"3.0 Gigabytes"},
      {1536, 7, 3, -1, L"1.50 "},  // an unknown style has no unit word
  };
  for (const Case& c : cases)
    EXPECT_EQ(W(FormatByteSize(c.bytes, c.style, c.digits, c.largest)), c.text) << c.bytes << " " << c.style;
}

TEST(TextFormat, Durations) {
  const std::wstring sep = GetTimeSeparator();
  ASSERT_GE(sep.size(), 2u);
  EXPECT_EQ(sep.front(), L' ');
  EXPECT_EQ(sep.back(), L' ');
  struct Case {
    std::uint64_t ms;
    int layout, style;
    std::wstring text;
  } cases[] = {
      {75000, 3, 0, L"01" + sep + L"15"},
      {5000, 3, 0, L"00" + sep + L"05"},
      {3725000, 3, 0, L"01" + sep + L"02" + sep + L"05"},
      {4800000, 6, 1, L"1 h 20 min"},
      {4800000, 6, 2, L"1 Stunde(n) 20 Minute(n)"},
      {90061000, 6, 1, L"1 d 1 h"},
      {42000, 6, 1, L"42 s"},
      {42000, 5, 2, L"42 Sekunde(n)"},
      {90061000, 5, 1, L"1 d"},
      {0, 0, 3, L"00"},               // layout 0: days always; minutes only in style 0
      {0, 0, 0, L"00" + sep + L"00"},
      {5000, 7, 0, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(W(FormatDuration(c.ms, c.layout, c.style)), c.text) << c.ms << " " << c.layout;
}

TEST(TextFormat, SystemErrorsAndResourceTexts) {
  OvOSAL::OvString out(L"unchanged");
  EXPECT_FALSE(FormatSystemError(0x7FFFFFF0u, out));
  EXPECT_EQ(W(out), L"unchanged");
  ASSERT_TRUE(FormatSystemError(2, out));  // ERROR_FILE_NOT_FOUND
  EXPECT_TRUE(W(out).ends_with(L" (2)")) << W(out);
  EXPECT_EQ(std::wstring(GetResourceText(0, L"given")), L"given");
  // A string of the program's table: here the unit word that the table of
  // the formatting registers on its first use.
  EXPECT_EQ(std::wstring(GetResourceText(10095)), L"Kilobytes");
}

}  // namespace
