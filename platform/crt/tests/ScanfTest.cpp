// Scanning with the Windows conventions: wide %s, narrow %S, 32-bit l,
// I64, %i prefixes, scan sets, the _s buffer sizes and the return values.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt/Scanf.h"
#include "platform/win32/base/Types.h"

using sonvera::crt::sscanf_win;
using sonvera::crt::swscanf_win;

// The targets l and s are arrays of two with the second element at zero, so a store wider than the
// requested type shows up in the neighbour.
TEST(CrtScanf, IntegersAndSizes) {
  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(4, swscanf_win(L"0x1F 017 -12 fF", L"%i %i %i %x", &a, &b, &c, &d));
  EXPECT_EQ(31, a);
  EXPECT_EQ(15, b);  // a leading 0 is octal for %i
  EXPECT_EQ(-12, c);
  EXPECT_EQ(255, d);
  LONG l[2] = {0, 0};
  // l is 32 bits: exactly a LONG is written, the next one stays untouched.
  EXPECT_EQ(1, swscanf_win(L"-5", L"%ld", &l[0]));
  EXPECT_EQ(-5, l[0]);
  EXPECT_EQ(0, l[1]);
  long long big = 0;
  // The value needs more than 32 bits, so a store cut to an int or a LONG could not give it back.
  EXPECT_EQ(1, swscanf_win(L"-5000000000", L"%I64d", &big));
  EXPECT_EQ(-5000000000ll, big);
  unsigned long long ubig = 0;
  EXPECT_EQ(1, swscanf_win(L"18446744073709551615", L"%llu", &ubig));
  EXPECT_EQ(~0ull, ubig);
  short s[2] = {0, 0};
  // 70000 does not fit 16 bits: the low half is kept, 70000 - 65536 = 4464, and the field still
  // counts as converted.
  EXPECT_EQ(1, swscanf_win(L"70000", L"%hd", &s[0]));
  EXPECT_EQ(4464, s[0]);
  EXPECT_EQ(0, s[1]);
  void* p = nullptr;
  // %p reads plain hex digits without a 0x prefix; the leading zeros do not change the value.
  EXPECT_EQ(1, swscanf_win(L"000000000012FF7C", L"%p", &p));
  EXPECT_EQ(reinterpret_cast<void*>(0x12FF7C), p);
  int w1 = 0, w2 = 0;
  EXPECT_EQ(2, swscanf_win(L"12345", L"%2d%3d", &w1, &w2));  // widths
  EXPECT_EQ(12, w1);
  EXPECT_EQ(345, w2);
}

TEST(CrtScanf, ReturnValues) {
  int a = 0, b = 0, c = 0;
  // a is passed twice, which does no harm because the failing fourth field ends the scan with
  // three counted.
  EXPECT_EQ(3, swscanf_win(L"0x1F 017 -12 z", L"%i %i %i %x", &a, &b, &c, &a));  // 'z' fails the fourth
  // EOF means that the input ended before the first field could be converted. Blanks alone give
  // the same result, because %d skips them and then finds the end.
  EXPECT_EQ(EOF, swscanf_win(L"", L"%d", &a));
  EXPECT_EQ(EOF, swscanf_win(L"   ", L"%d", &a));
  EXPECT_EQ(0, swscanf_win(L"x1", L"%d", &a));  // a matching failure is not EOF
  // The input also ends early here, but one field is already converted, so the count is returned
  // and not EOF.
  EXPECT_EQ(1, swscanf_win(L"7", L"%d %d", &a, &b));
  // The literal ';' does not match ',' and ends the scan after the first field.
  EXPECT_EQ(1, swscanf_win(L"5,6", L"%d;%d", &a, &b));
  // A blank in the format matches any run of white space, so the spaces around the comma are
  // accepted.
  EXPECT_EQ(2, swscanf_win(L"5 , 6", L"%d , %d", &a, &b));
  EXPECT_EQ(6, b);
  EXPECT_EQ(1, swscanf_win(L"1 2", L"%*d %d", &a));  // suppressed fields are not counted
  EXPECT_EQ(2, a);
  int n = -1;
  // %n stores the number of characters read so far, two blanks and two digits make 4, and is not
  // counted in the result.
  EXPECT_EQ(1, swscanf_win(L"  42abc", L"%d%n", &a, &n));
  EXPECT_EQ(4, n);
  EXPECT_EQ(1, swscanf_win(L"100%", L"%d%%", &a));
  // Clear errno first, so that EINVAL can only come from the unknown conversion below.
  errno = 0;
  EXPECT_EQ(-1, swscanf_win(L"1", L"%q", &a));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, swscanf_win(nullptr, L"%d", &a));
}

TEST(CrtScanf, StringsSwapWithTheFunction) {
  wchar_t wide[16];
  char narrow[16];
  // %s takes the character type of the function and %S the other one. The argument types must
  // follow: wide then narrow here, narrow then wide for sscanf_win below.
  EXPECT_EQ(2, swscanf_win(L"  Müller M\u00fcller rest", L"%s %S", wide, narrow));
  EXPECT_STREQ(L"Müller", wide);
  EXPECT_STREQ("M\xFCller", narrow);  // ANSI code page 1252
  EXPECT_EQ(2, sscanf_win("abc M\xFC", "%s %S", narrow, wide));
  EXPECT_STREQ("abc", narrow);
  EXPECT_STREQ(L"Mü", wide);
  // The width counts characters without the terminator, so %3s needs room for four elements.
  EXPECT_EQ(1, swscanf_win(L"abcdef", L"%3s", wide));
  EXPECT_STREQ(L"abc", wide);
  wchar_t ch[3] = {L'#', L'#', L'#'};
  EXPECT_EQ(1, swscanf_win(L"xy", L"%2c", ch));
  EXPECT_EQ(L'x', ch[0]);
  EXPECT_EQ(L'y', ch[1]);
  EXPECT_EQ(L'#', ch[2]);  // %c stores no terminator
  char c = 0;
  EXPECT_EQ(1, swscanf_win(L"ä", L"%C", &c));
  EXPECT_EQ('\xE4', c);
}

TEST(CrtScanf, ScanSets) {
  wchar_t a[16], b[16];
  // Unlike %s, a scan set does not stop at blanks: [^\n] runs to the end of the line and takes all
  // three words.
  EXPECT_EQ(2, swscanf_win(L"key=Wert mit Blank", L"%[a-z]=%[^\n]", a, b));
  EXPECT_STREQ(L"key", a);
  EXPECT_STREQ(L"Wert mit Blank", b);
  // A ']' directly after the '[' belongs to the set, and a '-' at its end stands for itself. The
  // 'x' is in neither and ends the field.
  EXPECT_EQ(1, swscanf_win(L"]]-x", L"%[]-]", a));
  EXPECT_STREQ(L"]]-", a);
  // A set has to match at least one character; otherwise the field fails.
  EXPECT_EQ(0, swscanf_win(L"123", L"%[a-z]", a));
  char narrow[16];
  // The h prefix makes a wide scan store narrow characters, so the target is a char array.
  EXPECT_EQ(1, swscanf_win(L"AbC1", L"%h[A-Za-z]", narrow));
  EXPECT_STREQ("AbC", narrow);
}

TEST(CrtScanf, Floats) {
  float f = 0;
  double d = 0;
  long double ld = 0;
  // Each prefix has to fit its pointer: none for float, l for double, L for long double. 0x1p-1 is
  // a hexadecimal float, 1 * 2^-1 = 0.5.
  EXPECT_EQ(3, swscanf_win(L"1.5 -2.25e3 0x1p-1", L"%f %lf %Lf", &f, &d, &ld));
  EXPECT_FLOAT_EQ(1.5f, f);
  EXPECT_DOUBLE_EQ(-2250.0, d);
  EXPECT_EQ(0.5L, ld);
  EXPECT_EQ(2, sscanf_win("3.25;4", "%lf;%f", &d, &f));
  EXPECT_DOUBLE_EQ(3.25, d);
  EXPECT_EQ(1, swscanf_win(L"12.345", L"%4lf", &d));  // width limits the field
  EXPECT_DOUBLE_EQ(12.3, d);
}

TEST(CrtScanf, SecureFormsTakeBufferSizes) {
  wchar_t word[4];
  int n = 0;
  // The size follows its buffer as an extra unsigned argument and counts elements with the
  // terminator: "abc" fills all four. %d takes no size.
  EXPECT_EQ(2, swscanf_s(L"abc 7", L"%s %d", word, 4u, &n));
  EXPECT_STREQ(L"abc", word);
  EXPECT_EQ(7, n);
  // Too long for its buffer: emptied, and the scan ends there.
  n = 0;
  EXPECT_EQ(0, swscanf_s(L"abcd 7", L"%s %d", word, 4u, &n));
  EXPECT_STREQ(L"", word);
  EXPECT_EQ(0, n);
  char c[2];
  // %2c adds no terminator, so a buffer of exactly two elements is enough.
  EXPECT_EQ(1, sscanf_s("xy", "%2c", c, 2u));
  EXPECT_EQ('x', c[0]);
  EXPECT_EQ('y', c[1]);
  char set[8];
  EXPECT_EQ(1, sscanf_s("aaa", "%[a]", set, 8u));
  EXPECT_STREQ("aaa", set);
}

// Integer fields against the host's narrow sscanf, which reads them by the
// same C rules.
TEST(CrtScanf, IntegersAgreeWithHostSscanf) {
  // Besides plain numbers, the list has the awkward cases: a prefix without a digit after it, a
  // lone sign, empty and blank input, and values at or beyond the limits of an int.
  const char* inputs[] = {"0",      "-0",  "+17", "0x1A", "0X1a", "017",        "  42xyz",    "-2147483648",
                          "4294967295", "0xg", "-",   "",     "   ",  "1e5",  "-0x10", "777777", "12 34"};
  const char* formats[] = {"%d", "%i", "%x", "%X", "%o", "%u", "%2d", "%3i", "%1x", "%4o"};
  for (const char* input : inputs) {
    for (const char* format : formats) {
      // All targets start with the same value, so the comparison also shows whether a failed field
      // leaves its target alone on both sides.
      int host = 12345, ours = 12345;
      int hostResult = std::sscanf(input, format, &host);
      int ourResult = sscanf_win(input, format, &ours);
      ASSERT_EQ(hostResult, ourResult) << format << " '" << input << "'";
      ASSERT_EQ(host, ours) << format << " '" << input << "'";
      // Inputs and formats are plain ASCII, so copying char by char gives the right wide text.
      std::wstring wideInput(input, input + strlen(input));
      std::wstring wideFormat(format, format + strlen(format));
      int wide = 12345;
      ASSERT_EQ(hostResult, swscanf_win(wideInput.c_str(), wideFormat.c_str(), &wide)) << format;
      ASSERT_EQ(host, wide) << format << " '" << input << "'";
    }
  }
}
