// The structured values of COVIniFile: hexadecimal, rectangles, binary
// data, fonts, and the number parser under the font fields.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/IniFile.h"
#include "config/TextFunctions.h"
#include "config/tests/IniTestUtil.h"

using namespace initest;
using OvOSAL::OvString;

namespace {
// The path comes from the running test's own folder, and a parameterized test has its case index
// in its name, so two cases that pass the same name still get different paths and can't see each
// other's entries.
COVIniFile MemoryIni(const char* name) { return COVIniFile(WinPath(name).c_str(), OVINI_MEMORY_ONLY); }
}  // namespace

struct HexCase {
  const wchar_t* text;
  ULONGLONG expected;
};
class COVIniFileHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(COVIniFileHex, ReadsWithDefault) {
  // The default 0xDEF tells two outcomes apart: text that is rejected gives 0xDEF, while text that
  // is accepted but holds no hex digit gives 0.
  COVIniFile ini = MemoryIni("hex.ini");
  ASSERT_TRUE(ini.WriteString(L"S", L"h", GetParam().text));
  EXPECT_EQ(ini.GetInt64Hex(L"S", L"h", 0xDEFu), GetParam().expected);
}

// Up to 16 characters are converted as two 32-bit halves, the last eight being the low one:
// "1ffffffff" splits into "1" and "ffffffff". That is why "-1" gives 0xFFFFFFFF and is not
// sign-extended to 64 bits. The prefix, outer blanks and brackets don't count towards the length,
// but the underscore inside "12345678_9ABCDEF0" does: it makes 17 characters and so gives the
// default. Text of nothing but underscores and dots counts as empty.
INSTANTIATE_TEST_SUITE_P(Table, COVIniFileHex,
                         ::testing::Values(HexCase{L" 0x1F ", 31}, HexCase{L"(123456789ABCDEF0)", 0x123456789ABCDEF0ull},
                                           HexCase{L"12345678_9ABCDEF0", 0xDEF}, HexCase{L"", 0xDEF},
                                           HexCase{L"[ff]", 0xFF}, HexCase{L"zz", 0}, HexCase{L"1ffffffff", 0x1FFFFFFFFull},
                                           HexCase{L"-1", 0xFFFFFFFFull}, HexCase{L"__..__", 0xDEF},
                                           HexCase{L"12345678901234567", 0xDEF}));

TEST(COVIniFileHex, WritesLowerCaseWithoutPrefix) {
  COVIniFile ini = MemoryIni("hexw.ini");
  // Ten digits, so the value crosses the border between the halves: "ab" is the high one and
  // "cdef0123" the low one.
  ASSERT_TRUE(ini.WriteInt64Hex(L"S", L"h", 0xABCDEF0123ull));
  EXPECT_EQ(ini.GetString(L"S", L"h", L""), OvString(L"abcdef0123"));
  EXPECT_EQ(ini.GetInt64Hex(L"S", L"h", 0), 0xABCDEF0123ull);
  EXPECT_EQ(ini.GetInt64Hex(L"S", L"missing", 77), 77u);
}

struct RectCase {
  const wchar_t* text;
  bool ok;
  RECT expected;
};
class COVIniFileRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(COVIniFileRect, Reads) {
  COVIniFile ini = MemoryIni("rect.ini");
  ASSERT_TRUE(ini.WriteString(L"S", L"r", GetParam().text));
  // Starting from 9 in each field shows that GetRect overwrites the whole rectangle: the empty
  // text returns false and still leaves zeros, not the caller's old values.
  RECT r{9, 9, 9, 9};
  EXPECT_EQ(ini.GetRect(L"S", L"r", &r), GetParam().ok);
  EXPECT_EQ(r.left, GetParam().expected.left);
  EXPECT_EQ(r.top, GetParam().expected.top);
  EXPECT_EQ(r.right, GetParam().expected.right);
  EXPECT_EQ(r.bottom, GetParam().expected.bottom);
}

// Items are taken by position: an empty or non-numeric item is 0 and keeps its place, so ",,,4"
// sets bottom. Missing items are 0 and a fifth is ignored. Any non-empty text here counts as
// success, even "a,b". A number too large for a LONG stops at 2147483647 and does not wrap.
INSTANTIATE_TEST_SUITE_P(Table, COVIniFileRect,
                         ::testing::Values(RectCase{L"1, 2 ,3", true, {1, 2, 3, 0}}, RectCase{L"", false, {0, 0, 0, 0}},
                                           RectCase{L"-5,6,7,8,9", true, {-5, 6, 7, 8}},
                                           RectCase{L"a,b", true, {0, 0, 0, 0}},
                                           RectCase{L",,,4", true, {0, 0, 0, 4}},
                                           RectCase{L"99999999999,1", true, {2147483647, 1, 0, 0}}));

TEST(COVIniFileRect, WriteAndMissing) {
  COVIniFile ini = MemoryIni("rectw.ini");
  ASSERT_TRUE(ini.WriteRect(L"S", L"r", RECT{-1, 2, 300, 400}));
  EXPECT_EQ(ini.GetString(L"S", L"r", L""), OvString(L"-1,2,300,400"));
  RECT r{};
  EXPECT_FALSE(ini.GetRect(L"S", L"none", &r));
}

TEST(COVIniFileBinary, PartsOfFiveHundredBytes) {
  COVIniFile ini = MemoryIni("bin.ini");
  std::vector<BYTE> data(1500);
  // The multiplier is odd, so the byte pattern repeats only after 256 bytes, which does not divide
  // 500. The second part starts with 147 where the first starts with 7, so swapped or repeated
  // parts would fail the comparison below.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 31 + 7);
  // 500 bytes still fit in one entry under the plain key, as 1000 hex digits. One byte more
  // switches to numbered entries, b_0 with 1000 digits and b_1 with 2, and the plain entry has to
  // go.
  ASSERT_TRUE(ini.WriteBinary(L"S", L"b", data.data(), 500));
  EXPECT_EQ(ini.GetString(L"S", L"b", L"").GetLength(), 1000);
  EXPECT_EQ(ini.GetString(L"S", L"b", L"").Left(4), OvString(L"0726"));
  ASSERT_TRUE(ini.WriteBinary(L"S", L"b", data.data(), 501));
  EXPECT_FALSE(ini.HasEntry(L"S", L"b"));
  EXPECT_EQ(ini.GetString(L"S", L"b_0", L"").GetLength(), 1000);
  EXPECT_EQ(ini.GetString(L"S", L"b_1", L"").GetLength(), 2);
  ASSERT_TRUE(ini.WriteBinary(L"S", L"b", data.data(), 1500));
  // Shrinking from three parts to two must delete b_2; left behind, its old 500 bytes could be
  // read as a continuation of the new 700.
  ASSERT_TRUE(ini.WriteBinary(L"S", L"b", data.data(), 700));
  EXPECT_FALSE(ini.HasEntry(L"S", L"b_2"));
  unsigned size = 0;
  // With a null buffer the call reports just the total size. With a buffer, size is the capacity
  // going in and the number of bytes copied coming out, so it must be set again before the next
  // read.
  ASSERT_TRUE(ini.GetBinary(L"S", L"b", nullptr, &size, nullptr, 0));
  EXPECT_EQ(size, 700u);
  std::vector<BYTE> back(2000, 0);
  size = 2000;
  ASSERT_TRUE(ini.GetBinary(L"S", L"b", back.data(), &size, nullptr, 0));
  ASSERT_EQ(size, 700u);
  EXPECT_EQ(std::memcmp(back.data(), data.data(), 700), 0);
  // A short buffer gets the first bytes.
  size = 3;
  ASSERT_TRUE(ini.GetBinary(L"S", L"b", back.data(), &size, nullptr, 0));
  EXPECT_EQ(size, 3u);
}

TEST(COVIniFileBinary, BadTextGivesTheDefault) {
  COVIniFile ini = MemoryIni("binbad.ini");
  // Three digits can't form whole bytes, so the text is refused: the default is copied, size
  // becomes its length and the result is false.
  ASSERT_TRUE(ini.WriteString(L"S", L"odd", L"abc"));
  const BYTE def[4] = {1, 2, 3, 4};
  BYTE out[8] = {};
  unsigned size = 8;
  EXPECT_FALSE(ini.GetBinary(L"S", L"odd", out, &size, def, 4));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(out[3], 4);
  // The default is cut to the buffer as well: 2 of its 4 bytes fit.
  size = 2;
  EXPECT_FALSE(ini.GetBinary(L"S", L"missing", out, &size, def, 4));
  EXPECT_EQ(size, 2u);
  // Non-hex characters convert as far as they are digits.
  ASSERT_TRUE(ini.WriteString(L"S", L"junk", L"zz1g"));
  size = 8;
  // An even length is enough to be accepted. The pairs convert one by one, "zz" to 0 and "1g" to
  // 1, and the result is true although the text is not clean hex.
  EXPECT_TRUE(ini.GetBinary(L"S", L"junk", out, &size, nullptr, 0));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
}

TEST(COVIniFileFont, ReadsNamesAndNumbers) {
  COVIniFile ini = MemoryIni("font.ini");
  ini.WriteString(L"F", L"f.height", L"12");
  ini.WriteString(L"F", L"f.charset", L"gb2312_charset");
  ini.WriteString(L"F", L"f.family", L"FF_SWISS");
  ini.WriteString(L"F", L"f.weight", L"FW_BOLD");
  ini.WriteString(L"F", L"f.italic", L"5");
  ini.WriteString(L"F", L"f.width", L"no digits");
  ini.WriteString(L"F", L"f.name", L"A face name that is much longer than thirty-one characters");
  LOGFONTW font{};
  font.lfWidth = 33;
  // Family and pitch share this byte. FF_SWISS replaces the high four bits, and the pitch in the
  // low bits stays because no f.pitch entry is written: 0x12 becomes 0x22.
  font.lfPitchAndFamily = 0x12;
  // A lambda without captures can't reach an ordinary local variable, so the counter is static and
  // is reset by hand for repeated runs in one process.
  static int calls = 0;
  calls = 0;
  EXPECT_TRUE(ini.GetLogFont(L"F", L"f", &font, [](LOGFONTW*) { ++calls; }));
  // A positive height is stored negated, which GDI takes as character height, not cell height.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(font.lfCharSet, 134);
  EXPECT_EQ(font.lfPitchAndFamily, 0x22);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic, 1);
  // Text without digits leaves the caller's field as it was.
  EXPECT_EQ(font.lfWidth, 33);
  EXPECT_EQ(wcslen(font.lfFaceName), 31u);
  EXPECT_EQ(calls, 1);
}

TEST(COVIniFileFont, WritesFirstMatchingNameAndRoundTrips) {
  COVIniFile ini = MemoryIni("fontw.ini");
  LOGFONTW font{};
  font.lfHeight = -16;
  // No weight name has the value 450, so it is written as a number, unlike the fields below that
  // match a name.
  font.lfWeight = 450;
  font.lfCharSet = 129;
  font.lfQuality = 5;
  font.lfPitchAndFamily = 0x31;
  wcscpy(font.lfFaceName, L"Tahoma");
  ASSERT_TRUE(ini.WriteLogFont(L"F", L"ui", font));
  EXPECT_EQ(ini.GetString(L"F", L"ui.weight", L""), OvString(L"450"));
  EXPECT_EQ(ini.GetString(L"F", L"ui.charset", L""), OvString(L"HANGUL_CHARSET"));
  EXPECT_EQ(ini.GetString(L"F", L"ui.quality", L""), OvString(L"CLEARTYPE_QUALITY"));
  EXPECT_EQ(ini.GetString(L"F", L"ui.family", L""), OvString(L"FF_MODERN"));
  EXPECT_EQ(ini.GetString(L"F", L"ui.pitch", L""), OvString(L"FIXED_PITCH"));
  EXPECT_EQ(ini.GetString(L"F", L"ui.height", L""), OvString(L"-16"));
  LOGFONTW back{};
  ASSERT_TRUE(ini.GetLogFont(L"F", L"ui", &back, nullptr));
  // Comparing whole structures works because both start zeroed, so the characters after the end of
  // the face name are equal too.
  EXPECT_EQ(std::memcmp(&back, &font, sizeof font), 0);
}

struct NumberCase {
  const wchar_t* text;
  bool ok;
  int value;
};
class ParseSignedNumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseSignedNumberTable, FirstRunOfDigits) {
  // On failure the output must stay untouched, so the failing cases expect 4711 back.
  int value = 4711;
  EXPECT_EQ(ParseSignedNumber(GetParam().text, value), GetParam().ok);
  EXPECT_EQ(value, GetParam().value);
}

// A sign counts only directly before the first digit: "x-12y34" gives -12, but "- 5" gives 5.
// Unlike the rectangle numbers, a value beyond 32 bits wraps: 4294967295 becomes -1.
INSTANTIATE_TEST_SUITE_P(Table, ParseSignedNumberTable,
                         ::testing::Values(NumberCase{L"x-12y34", true, -12}, NumberCase{L"+7", true, 7},
                                           NumberCase{L"1.5", true, 1}, NumberCase{L"", false, 4711},
                                           NumberCase{L"-0", true, 0}, NumberCase{L"abc", false, 4711},
                                           NumberCase{L"- 5", true, 5}, NumberCase{L"4294967295", true, -1}));

// Colours are kept as hexadecimal (0x00BBGGRR) and times as 64-bit FILETIME
// counts or as binary SYSTEMTIME records; bad texts give the default.
TEST(COVIniFileHex, ColoursAndTimes) {
  COVIniFile ini = MemoryIni("colours.ini");
  ASSERT_TRUE(ini.WriteInt64Hex(L"Colors", L"Back", 0x00FF8040u));
  EXPECT_EQ(ini.GetString(L"Colors", L"Back", L""), OvString(L"ff8040"));
  EXPECT_EQ(ini.GetInt64Hex(L"Colors", L"Back", 0), 0x00FF8040u);
  ini.WriteString(L"Colors", L"Bad", L"#not a colour#");
  // 14 characters: "#not a" is the high half (no digit), " colour#" the low
  // half, converted up to its first non-digit: 0xc.
  EXPECT_EQ(ini.GetInt64Hex(L"Colors", L"Bad", 0x123), 0xCu);
  ini.WriteString(L"Colors", L"TooLong", L"0x112233445566778899");
  // Eighteen digits remain after the prefix, more than the 16 that fit in 64 bits, so the default
  // comes back and not a truncated number.
  EXPECT_EQ(ini.GetInt64Hex(L"Colors", L"TooLong", 0x123), 0x123u);

  const LONGLONG fileTime = 133497216000000000LL;  // 2024-01-01 00:00 UTC
  ASSERT_TRUE(ini.WriteInt64(L"Times", L"LastScan", fileTime));
  EXPECT_EQ(ini.GetInt64(L"Times", L"LastScan", 0), fileTime);
  ini.WriteString(L"Times", L"Broken", L"yesterday");
  // Decimal text without digits gives the default, where the hexadecimal reader gives 0 for "zz".
  EXPECT_EQ(ini.GetInt64(L"Times", L"Broken", 42), 42);

  // The third field is the day of the week, 1 for Monday, and the day of the month follows it. The
  // record is 16 bytes, so it fits in a single entry.
  SYSTEMTIME when{2026, 12, 1, 21, 15, 30, 59, 999};
  ASSERT_TRUE(ini.WriteBinary(L"Times", L"When", &when, sizeof when));
  SYSTEMTIME back{};
  unsigned size = sizeof back;
  ASSERT_TRUE(ini.GetBinary(L"Times", L"When", &back, &size, nullptr, 0));
  EXPECT_EQ(size, sizeof back);
  EXPECT_EQ(std::memcmp(&back, &when, sizeof when), 0);
}
