#include <gtest/gtest.h>

#include "platform/win32/base/Text.h"

using namespace sonvera::win32;

TEST(BaseText, Utf8RoundTripKeepsEveryPlane) {
  std::wstring text = L"Grüße \u20AC \U0001F3B5 end";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(WideToUtf8(L"\u00FC"), "\xC3\xBC");
}

TEST(BaseText, MalformedUtf8) {
  struct Case {
    const char* bytes;
    const wchar_t* lenient;
  } cases[] = {
      {"a\xFF" "b", L"a\uFFFDb"},         // invalid lead byte
      {"\xC3", L"\uFFFD"},                // truncated sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},      // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.bytes), c.lenient) << c.bytes;
    std::wstring strict;
    EXPECT_FALSE(Utf8ToWideStrict(c.bytes, strict)) << c.bytes;
  }
}

TEST(BaseText, Utf16SurrogatesAndLength) {
  std::wstring text = L"A\U0001D11EB";
  std::u16string u = WideToUtf16(text);
  ASSERT_EQ(u.size(), 4u);
  EXPECT_EQ(u[1], 0xD834);
  EXPECT_EQ(u[2], 0xDD1E);
  EXPECT_EQ(Utf16ToWide(u), text);
  EXPECT_EQ(Utf16Length(text), 4u);
  // A lone surrogate from outside becomes U+FFFD.
  std::u16string lone = {u'x', char16_t(0xDC00), u'y'};
  EXPECT_EQ(Utf16ToWide(lone), L"x\uFFFDy");
}

TEST(BaseText, Utf16LeBytes) {
  auto bytes = WideToUtf16LeBytes(L"\u00E4\U0001F600");
  std::vector<BYTE> expected = {0xE4, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(Utf16LeBytesToWide(bytes.data(), bytes.size()), L"\u00E4\U0001F600");
  // An odd trailing byte is not half a character.
  EXPECT_EQ(Utf16LeBytesToWide(bytes.data(), 3), L"\u00E4");
}

TEST(BaseText, Utf16LeTextEndsAtTheFirstZeroUnit) {
  const BYTE bytes[] = {'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 'z', 0};
  EXPECT_EQ(Utf16LeTextToWide(bytes, sizeof bytes), L"a\U0001F600");
  // Without a zero unit the text runs to the end; an odd last byte is dropped.
  EXPECT_EQ(Utf16LeTextToWide(bytes, 5), L"a\uFFFD");
  EXPECT_EQ(Utf16LeTextToWide(bytes, 0), L"");
}
