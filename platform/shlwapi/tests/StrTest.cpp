#include <gtest/gtest.h>

#include <string>

#include "platform/shlwapi/Shlwapi.h"

namespace {

TEST(ShlwapiStr, FormatByteSizeThreeSignificantDigits) {
  struct Case {
    LONGLONG bytes;
    const wchar_t* text;
  } cases[] = {
      // The documented examples, with the German decimal comma and units.
      {532, L"532 Bytes"},
      {1340, L"1,30 KB"},
      {23506, L"22,9 KB"},
      {2400016, L"2,28 MB"},
      {2400000000LL, L"2,23 GB"},
      // Undisplayed digits are dropped, not rounded.
      {2047, L"1,99 KB"},
      {0, L"0 Bytes"},
      {1023, L"1023 Bytes"},
      {1024, L"1,00 KB"},
      {10 * 1024, L"10,0 KB"},
      {999 * 1024, L"999 KB"},
      {1000 * 1024, L"0,97 MB"},  // four digits never appear: the next unit
      {1048576, L"1,00 MB"},
      {1099511627776LL, L"1,00 TB"},
      {0x7FFFFFFFFFFFFFFFLL, L"7,99 EB"},
  };
  for (const auto& c : cases) {
    wchar_t buf[64];
    EXPECT_EQ(StrFormatByteSizeW(c.bytes, buf, 64), buf);
    EXPECT_STREQ(buf, c.text) << c.bytes;
  }
  char narrow[64];
  EXPECT_STREQ(StrFormatByteSize64A(1340, narrow, 64), "1,30 KB");
  EXPECT_STREQ(StrFormatByteSizeA(532, narrow, 64), "532 Bytes");
  wchar_t small[5];
  StrFormatByteSizeW(1340, small, 5);
  EXPECT_STREQ(small, L"1,30");  // cut to the buffer
}

TEST(ShlwapiStr, FormatKBSize) {
  struct Case {
    LONGLONG bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0 KB"}, {1, L"1 KB"}, {1024, L"1 KB"}, {1025, L"2 KB"}, {1234 * 1024, L"1.234 KB"}, {1234567LL * 1024, L"1.234.567 KB"},
  };
  for (const auto& c : cases) {
    wchar_t buf[64];
    StrFormatKBSizeW(c.bytes, buf, 64);
    EXPECT_STREQ(buf, c.text) << c.bytes;
  }
}

TEST(ShlwapiStr, CompareAndSearch) {
  EXPECT_EQ(StrCmpIW(L"abc", L"ABC"), 0);
  EXPECT_LT(StrCmpIW(L"abc", L"ABD"), 0);
  EXPECT_GT(StrCmpIW(L"b", L"A"), 0);
  EXPECT_EQ(StrCmpIW(L"Straße", L"STRASSE") != 0, true);  // no expansion of ß
  EXPECT_EQ(StrCmpIW(L"ÄÖÜ", L"äöü"), 0);
  EXPECT_EQ(StrCmpNIW(L"abcd", L"ABCE", 3), 0);
  EXPECT_NE(StrCmpNIW(L"abcd", L"ABCE", 4), 0);
  EXPECT_EQ(StrCmpNIW(L"ab", L"abc", 2), 0);
  EXPECT_LT(StrCmpNIW(L"ab", L"abc", 3), 0);

  const wchar_t* text = L"Hello World";
  EXPECT_EQ(StrStrIW(text, L"WORLD"), text + 6);
  EXPECT_EQ(StrStrIW(text, L"xyz"), nullptr);
  EXPECT_EQ(StrStrIW(text, L""), nullptr);
  EXPECT_EQ(StrStrW(text, L"World"), text + 6);
  EXPECT_EQ(StrStrW(text, L"WORLD"), nullptr);
  const wchar_t* path = L"a\\b\\c";
  EXPECT_EQ(StrChrW(path, L'\\'), path + 1);
  EXPECT_EQ(StrChrW(path, L'x'), nullptr);
  EXPECT_EQ(StrChrW(path, 0), nullptr);
  EXPECT_EQ(StrChrIW(text, L'w'), text + 6);
  EXPECT_EQ(StrRChrW(path, nullptr, L'\\'), path + 3);
  EXPECT_EQ(StrRChrW(path, path + 3, L'\\'), path + 1);  // the end is not searched
  EXPECT_EQ(StrRChrW(path, nullptr, L'x'), nullptr);
}

TEST(ShlwapiStr, ToInt) {
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {{L"123", 123}, {L"-123abc", -123}, {L"+7", 7}, {L" 12", 12}, {L"12b34", 12}, {L"\t-8", -8}, {L"abc", 0}, {L"", 0}, {L"0x1A", 0}};
  for (const auto& c : cases) EXPECT_EQ(StrToIntW(c.text), c.value) << c.text;

  struct ExCase {
    const wchar_t* text;
    DWORD flags;
    BOOL ok;
    int value;
  } ex[] = {
      {L"  42", STIF_DEFAULT, TRUE, 42},      {L"-5x", STIF_DEFAULT, TRUE, -5},
      {L"0x1A", STIF_SUPPORT_HEX, TRUE, 26},  {L" 0XfF", STIF_SUPPORT_HEX, TRUE, 255},
      {L"0x1A", STIF_DEFAULT, TRUE, 0},       {L"abc", STIF_DEFAULT, FALSE, 0},
      {L"", STIF_SUPPORT_HEX, FALSE, 0},      {L"0x", STIF_SUPPORT_HEX, FALSE, 0},
  };
  for (const auto& c : ex) {
    int v = 99;
    EXPECT_EQ(StrToIntExW(c.text, c.flags, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(ShlwapiStr, TrimCopyAndDup) {
  wchar_t buf[32] = L"  \txx yy\t ";
  EXPECT_TRUE(StrTrimW(buf, L" \t"));
  EXPECT_STREQ(buf, L"xx yy");
  EXPECT_FALSE(StrTrimW(buf, L" \t"));
  wcscpy(buf, L"    ");
  EXPECT_TRUE(StrTrimW(buf, L" "));
  EXPECT_STREQ(buf, L"");

  wchar_t dst[8] = L"zzzzzzz";
  EXPECT_EQ(StrCpyNW(dst, L"hello", 3), dst);
  EXPECT_STREQ(dst, L"he");
  StrCpyNW(dst, L"hello", 8);
  EXPECT_STREQ(dst, L"hello");
  StrCatBuffW(dst, L"world", 8);
  EXPECT_STREQ(dst, L"hellowo");

  LPWSTR copy = StrDupW(L"Kopie");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, L"Kopie");
  LocalFree(copy);
}

}  // namespace
