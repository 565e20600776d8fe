// The Windows printf conventions: expected texts are those the Windows
// runtime documents (wide %s, %S narrow, l as 32 bits, %p as 16 upper-case
// digits, "(null)", 2-digit exponents, the Windows NaN spellings, zero padding
// of strings), and return values of each buffer form.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/crt/Printf.h"
#include "platform/win32/nls/CodePage.h"

using sonvera::crt::Format;
using sonvera::crt::FormatA;

namespace {

struct Row {
  std::wstring expected;
  std::wstring actual;
  int line;
};
#define ROW(expected, ...) Row{expected, Format(__VA_ARGS__), __LINE__}

struct RowA {
  std::string expected;
  std::string actual;
  int line;
};
#define ROWA(expected, ...) RowA{expected, FormatA(__VA_ARGS__), __LINE__}

double NegativeIndefinite() {
  // The quiet NaN with the sign set and no payload, what 0.0/0.0 gives on x86.
  return -std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

TEST(CrtPrintf, WideStringsAndCharacters) {
  const Row rows[] = {
      ROW(L"Müller", L"%s", L"Müller"),
      ROW(L"Müller", L"%ls", L"Müller"),
      ROW(L"Müller", L"%ws", L"Müller"),
      ROW(L"Müller", L"%S", "M\xFCller"),  // narrow text is code page 1252
      ROW(L"Müller", L"%hs", "M\xFCller"),
      ROW(L"\u20AC\u201E\u0178", L"%S", "\x80\x84\x9F"),
      ROW(L"\u0081", L"%S", "\x81"),  // an undefined byte maps to the same C1 control
      ROW(L"[  abc]", L"[%5s]", L"abc"),
      ROW(L"[abc  ]", L"[%-5s]", L"abc"),
      ROW(L"[ab]", L"[%.2s]", L"abcdef"),
      ROW(L"[    a]", L"[%5.1s]", L"abc"),
      ROW(L"[000ab]", L"[%05s]", L"ab"),  // the runtime pads strings with '0' too
      ROW(L"[ab   ]", L"[%-05s]", L"ab"),
      ROW(L"[ab]", L"[%.*s]", 2, L"abc"),
      ROW(L"[abc]", L"[%.*s]", -1, L"abc"),  // a negative precision is none
      ROW(L"[  abc]", L"[%*s]", 5, L"abc"),
      ROW(L"[abc  ]", L"[%*s]", -5, L"abc"),  // a negative width left-aligns
      ROW(L"(null)", L"%s", static_cast<const wchar_t*>(nullptr)),
      ROW(L"(null)", L"%S", static_cast<const char*>(nullptr)),
      ROW(L"(nu", L"%.3s", static_cast<const wchar_t*>(nullptr)),
      ROW(L"[  (null)]", L"[%8s]", static_cast<const wchar_t*>(nullptr)),
      ROW(L"ä", L"%c", L'ä'),
      ROW(L"ä", L"%lc", L'ä'),
      ROW(L"ä", L"%wc", L'ä'),
      ROW(L"ä", L"%C", static_cast<char>(0xE4)),  // narrow character, 1252
      ROW(L"ä", L"%hc", static_cast<char>(0xE4)),
      ROW(L"\u20AC", L"%hc", static_cast<char>(0x80)),
      ROW(L"[   x]", L"[%4c]", L'x'),
      ROW(L"[x   ]", L"[%-4c]", L'x'),
      ROW(L"[000x]", L"[%04c]", L'x'),
      ROW(L"100%", L"100%%"),
      ROW(L"a%b", L"a%%b"),
      ROW(L"SourceFile=C:\\x.txt", L"SourceFile=%S", "C:\\x.txt"),
      ROW(L"Topic=Jazz [OP03]", L"Topic=%s [OP%02i]", L"Jazz", 3),
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.actual) << "line " << r.line;
}

TEST(CrtPrintf, IntegerSizesFollowWindowsWidths) {
  const Row rows[] = {
      ROW(L"42 -42", L"%d %i", 42, -42),
      ROW(L"4294967295", L"%u", -1),
      // l is 32 bits on Windows: LONG arguments, and the low half of anything wider.
      ROW(L"-5", L"%ld", static_cast<LONG>(-5)),
      ROW(L"4294967295", L"%lu", static_cast<LONG>(-1)),
      ROW(L"1", L"%lx", static_cast<LONG>(0xFFFFFFFF00000001ll)),
      ROW(L"ffffffff", L"%lx", static_cast<ULONG>(0xFFFFFFFFu)),
      ROW(L"4464", L"%hd", 70000),
      ROW(L"-1", L"%hd", 0xFFFF),
      ROW(L"1", L"%hu", 65537),
      ROW(L"65535", L"%hu", -1),
      ROW(L"-56", L"%hhd", 200),
      ROW(L"1", L"%hhu", 257),
      ROW(L"-9223372036854775808", L"%I64d", std::numeric_limits<long long>::min()),
      ROW(L"18446744073709551615", L"%I64u", ~0ull),
      ROW(L"123456789abcdef0", L"%I64x", 0x123456789ABCDEF0ull),
      ROW(L"123456789ABCDEF0", L"%I64X", 0x123456789ABCDEF0ull),
      ROW(L"-5000000000", L"%I64i", -5000000000ll),
      ROW(L"-5000000000", L"%lld", -5000000000ll),
      ROW(L"5000000000", L"%llu", 5000000000ull),
      ROW(L"-3", L"%I32d", -3),
      ROW(L"ffffffff", L"%I32x", 0xFFFFFFFFu),
      ROW(L"-2", L"%Id", static_cast<intptr_t>(-2)),
      ROW(L"1099511627776", L"%Iu", static_cast<size_t>(1) << 40),
      ROW(L"10000000000", L"%Ix", static_cast<size_t>(1) << 40),
      ROW(L"1099511627776", L"%zu", static_cast<size_t>(1) << 40),
      ROW(L"-7", L"%zd", static_cast<ptrdiff_t>(-7)),
      ROW(L"-8", L"%jd", static_cast<intmax_t>(-8)),
      ROW(L"-9", L"%td", static_cast<ptrdiff_t>(-9)),
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.actual) << "line " << r.line;
}

TEST(CrtPrintf, IntegerFlagsWidthAndPrecision) {
  const Row rows[] = {
      ROW(L"[   42]", L"[%5d]", 42),
      ROW(L"[42   ]", L"[%-5d]", 42),
      ROW(L"[-0042]", L"[%05d]", -42),
      ROW(L"[+5]", L"[%+d]", 5),
      ROW(L"[ 5]", L"[% d]", 5),
      ROW(L"[+5]", L"[%+ d]", 5),
      ROW(L"[007]", L"[%.3d]", 7),
      ROW(L"[]", L"[%.0d]", 0),
      ROW(L"[ -007]", L"[%5.3d]", -7),
      ROW(L"[  007]", L"[%05.3d]", 7),  // '0' is ignored with a precision
      ROW(L"[5]", L"[%+u]", 5u),        // '+' and ' ' only for signed conversions
      ROW(L"[5]", L"[% x]", 5u),
      ROW(L"ff FF", L"%x %X", 255, 255),
      ROW(L"0xff 0XFF", L"%#x %#X", 255, 255),
      ROW(L"0", L"%#x", 0),
      ROW(L"010 10 0", L"%#o %o %#o", 8, 8, 0),
      ROW(L"0", L"%#.0o", 0),
      ROW(L"[]", L"[%.0x]", 0),
      ROW(L"0x0000ff", L"%#08x", 255),
      ROW(L"[0xff    ]", L"[%-#8x]", 255),
      ROW(L"[42   ]", L"[%*d]", -5, 42),
      ROW(L"[   42]", L"[%*d]", 5, 42),
      ROW(L"[  042]", L"[%*.*d]", 5, 3, 42),
      ROW(L"0012", L"%04i", 12),
      ROW(L"05", L"%02hu", static_cast<WORD>(5)),
      ROW(L"7F", L"%02X", 0x7F),
      ROW(L"0000abcd", L"%8.8x", 0xABCD),
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.actual) << "line " << r.line;
}

TEST(CrtPrintf, PointersAsSixteenUpperCaseDigits) {
  const Row rows[] = {
      ROW(L"000000000012FF7C", L"%p", reinterpret_cast<void*>(0x12FF7C)),
      ROW(L"0000000000000000", L"%p", static_cast<void*>(nullptr)),
      ROW(L"FFFFFFFFFFFFFFFF", L"%p", reinterpret_cast<void*>(~static_cast<uintptr_t>(0))),
      ROW(L"[    00000000DEADBEEF]", L"[%20p]", reinterpret_cast<void*>(0xDEADBEEF)),
      ROW(L"[00000000DEADBEEF  ]", L"[%-18p]", reinterpret_cast<void*>(0xDEADBEEF)),
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.actual) << "line " << r.line;
}

TEST(CrtPrintf, FloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      ROW(L"3.141590", L"%f", 3.14159),
      ROW(L"  3.1416", L"%8.4lf", 3.14159265),
      ROW(L"3.14", L"%.*f", 2, 3.14159),
      ROW(L"    3.14", L"%*.*f", 8, 2, 3.14159),
      ROW(L"-00003.142", L"%010.3f", -3.14159),
      ROW(L"1.234568e+04", L"%e", 12345.678),  // two exponent digits, as C99
      ROW(L"1.234568E+04", L"%E", 12345.678),
      ROW(L"1.000000e+100", L"%e", 1e100),
      ROW(L"1.000000e-05", L"%e", 1e-5),
      ROW(L"0.0001", L"%g", 0.0001),
      ROW(L"1e-05", L"%g", 0.00001),
      ROW(L"1E-10", L"%G", 1e-10),
      ROW(L"100000", L"%g", 100000.0),
      ROW(L"1e+06", L"%g", 1e6),
      ROW(L"1.00000", L"%#g", 1.0),
      ROW(L"3.", L"%#.0f", 3.0),
      ROW(L"3", L"%.0f", 3.2),
      ROW(L"1.500000", L"%Lf", 1.5L),
      // %a without a precision prints every hex digit of the double.
      ROW(L"0x1.0000000000000p+0", L"%a", 1.0),
      ROW(L"0X1.0000000000000P+0", L"%A", 1.0),
      ROW(L"0x1.0000000000000p-1", L"%a", 0.5),
      ROW(L"-0x1.8000000000000p+1", L"%a", -3.0),
      ROW(L"0x1.00p+0", L"%.2a", 1.0),
      ROW(L"0x0.0000000000000p+0", L"%a", 0.0),
      ROW(L"inf", L"%f", inf),
      ROW(L"INF", L"%F", inf),
      ROW(L"-inf", L"%e", -inf),
      ROW(L"+inf", L"%+f", inf),
      ROW(L"   inf", L"%6f", inf),
      ROW(L"inf   |", L"%-6g|", inf),
      ROW(L"nan", L"%f", nan),
      ROW(L"NAN", L"%G", nan),
      ROW(L"-nan(ind)", L"%f", NegativeIndefinite()),
      ROW(L"-NAN(IND)", L"%E", NegativeIndefinite()),
      ROW(L"nan(snan)", L"%f", std::numeric_limits<double>::signaling_NaN()),
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.actual) << "line " << r.line;
}

TEST(CrtPrintf, NarrowFunctionsSwapTheStringMeanings) {
  const RowA rows[] = {
      ROWA("abc", "%s", "abc"),
      ROWA("abc", "%hs", "abc"),
      ROWA("M\xFCller", "%S", L"Müller"),  // wide text to 1252
      ROWA("M\xFCller", "%ls", L"Müller"),
      ROWA("\x80 ?", "%S", L"\u20AC \u0101"),  // no byte for U+0101: '?'
      ROWA("x\xE4", "%c%C", 'x', L'ä'),
      ROWA("?", "%lc", L'\u4E2D'),
      ROWA("(null)", "%s", static_cast<const char*>(nullptr)),
      ROWA("[ 42][0x2a][000000000000002A]", "[%3d][%#x][%p]", 42, 42, reinterpret_cast<void*>(42)),
      ROWA("-5000000000 1", "%I64d %lx", -5000000000ll, static_cast<LONG>(1)),
      ROWA("2.50", "%.2f", 2.5),
  };
  for (const RowA& r : rows) EXPECT_EQ(r.expected, r.actual) << "line " << r.line;
}

// Narrow text follows the ANSI code page when the program changes it.
TEST(CrtPrintf, NarrowTextFollowsTheAnsiCodePage) {
  ASSERT_TRUE(sonvera::win32::SetAnsiCodePage(1251));  // Cyrillic
  std::wstring wide = Format(L"%S|%hc", "\xC0\xE1", static_cast<char>(0xC0));
  std::string narrow = FormatA("%S|%S", L"\u0410", L"\u00E4");
  sonvera::win32::SetAnsiCodePage(0);
  EXPECT_EQ(L"\u0410\u0431|\u0410", wide);
  EXPECT_EQ("\xC0|?", narrow);  // 'ä' has no byte in 1251
  EXPECT_EQ(L"\u00C0", Format(L"%S", "\xC0"));  // back to 1252
}

TEST(CrtPrintf, InvalidFormatsFailWithEinval) {
  const wchar_t* invalid[] = {L"%n", L"abc%", L"%k", L"%y", L"%I64s", L"%Ls", L"%wd", L"%llf", L"%zs", L"%I32c"};
  for (const wchar_t* format : invalid) {
    errno = 0;
    int dummy = 0;
    EXPECT_EQ(L"", Format(format, &dummy)) << format;
    EXPECT_EQ(EINVAL, errno) << format;
    EXPECT_EQ(-1, _scwprintf(format, &dummy)) << format;
    wchar_t buffer[16] = L"untouched";
    EXPECT_EQ(-1, swprintf_s(buffer, 16, format, &dummy)) << format;
    EXPECT_EQ(L'\0', buffer[0]) << format;
    wcscpy(buffer, L"untouched");
    EXPECT_EQ(-1, _snwprintf(buffer, 16, format, &dummy)) << format;
  }
  int n = 0;
  EXPECT_EQ(-1, _scprintf("%n", &n));
  EXPECT_EQ(0, n);
  // Padding to gigabytes is refused instead of allocated.
  EXPECT_EQ(-1, _scwprintf(L"%*d", INT_MAX, 1));
  EXPECT_EQ(-1, _scwprintf(L"%.2000000000f", 1.0));
  // A string's precision only limits.
  EXPECT_EQ(3, _scwprintf(L"%.2000000000s", L"abc"));
}

TEST(CrtPrintf, SwprintfCountFormAlwaysTerminates) {
  wchar_t buffer[8];
  EXPECT_EQ(6, sonvera::crt::swprintf_win(buffer, 8, L"%s", L"abcdef"));
  EXPECT_STREQ(L"abcdef", buffer);
  EXPECT_EQ(7, sonvera::crt::swprintf_win(buffer, 8, L"%s", L"abcdefg"));
  EXPECT_STREQ(L"abcdefg", buffer);
  // Eight characters need nine places: cut to seven and terminated, -1.
  EXPECT_EQ(-1, sonvera::crt::swprintf_win(buffer, 8, L"%s", L"abcdefgh"));
  EXPECT_STREQ(L"abcdefg", buffer);
  wcscpy(buffer, L"keep");
  EXPECT_EQ(-1, sonvera::crt::swprintf_win(buffer, 0, L"x"));
  EXPECT_STREQ(L"keep", buffer);
}

TEST(CrtPrintf, SnwprintfLegacyTermination) {
  wchar_t buffer[8];
  wmemset(buffer, L'#', 8);
  EXPECT_EQ(3, _snwprintf(buffer, 5, L"%d", 123));
  EXPECT_STREQ(L"123", buffer);
  // Exactly full: all characters, no terminator, the count returned.
  wmemset(buffer, L'#', 8);
  EXPECT_EQ(5, _snwprintf(buffer, 5, L"%d", 12345));
  EXPECT_EQ(L"12345###", std::wstring(buffer, 8));
  // Too long: count characters, no terminator, -1.
  wmemset(buffer, L'#', 8);
  EXPECT_EQ(-1, _snwprintf(buffer, 5, L"%d", 1234567));
  EXPECT_EQ(L"12345###", std::wstring(buffer, 8));

  char narrow[8];
  memset(narrow, '#', 8);
  EXPECT_EQ(5, _snprintf(narrow, 5, "%s", "abcde"));
  EXPECT_EQ("abcde###", std::string(narrow, 8));
  EXPECT_EQ(-1, _snprintf(narrow, 5, "%s", "abcdefg"));
  EXPECT_EQ(7, _snprintf(nullptr, 0, "%s", "abcdefg"));
  EXPECT_EQ(3, _snwprintf(nullptr, 0, L"%d", 123));
}

TEST(CrtPrintf, SecureFormsEmptyTheBufferOnOverflow) {
  wchar_t buffer[6];
  EXPECT_EQ(5, swprintf_s(buffer, 6, L"%s", L"abcde"));
  EXPECT_STREQ(L"abcde", buffer);
  errno = 0;
  EXPECT_EQ(-1, swprintf_s(buffer, 6, L"%s", L"abcdef"));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(ERANGE, errno);
  errno = 0;
  EXPECT_EQ(-1, swprintf_s(nullptr, 6, L"x"));
  EXPECT_EQ(EINVAL, errno);
  errno = 0;
  EXPECT_EQ(-1, swprintf_s(buffer, 6, nullptr));
  EXPECT_EQ(EINVAL, errno);

  char narrow[4];
  EXPECT_EQ(3, sprintf_s(narrow, 4, "%d", 123));
  EXPECT_STREQ("123", narrow);
  EXPECT_EQ(-1, sprintf_s(narrow, 4, "%d", 1234));
  EXPECT_STREQ("", narrow);
}

TEST(CrtPrintf, SnwprintfSecureCountAndTruncate) {
  wchar_t buffer[6];
  EXPECT_EQ(3, _snwprintf_s(buffer, 6, _TRUNCATE, L"%s", L"abc"));
  EXPECT_STREQ(L"abc", buffer);
  EXPECT_EQ(-1, _snwprintf_s(buffer, 6, _TRUNCATE, L"%s", L"abcdefgh"));
  EXPECT_STREQ(L"abcde", buffer);
  // A count below the buffer size cuts there, terminated, -1.
  EXPECT_EQ(-1, _snwprintf_s(buffer, 6, 2, L"%s", L"abcdef"));
  EXPECT_STREQ(L"ab", buffer);
  EXPECT_EQ(2, _snwprintf_s(buffer, 6, 2, L"%s", L"ab"));
  // A count that does not leave room for the terminator is a caller error.
  errno = 0;
  EXPECT_EQ(-1, _snwprintf_s(buffer, 6, 6, L"%s", L"abcdefgh"));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(ERANGE, errno);
  errno = 0;
  EXPECT_EQ(-1, _snwprintf_s(nullptr, 6, _TRUNCATE, L"x"));
  EXPECT_EQ(EINVAL, errno);

  char narrow[4];
  EXPECT_EQ(-1, _snprintf_s(narrow, 4, _TRUNCATE, "%s", "abcdef"));
  EXPECT_STREQ("abc", narrow);
}

TEST(CrtPrintf, CountingAndC99Forms) {
  EXPECT_EQ(11, _scwprintf(L"%s-%05d", L"abcde", 7));
  EXPECT_EQ(0, _scwprintf(L""));
  EXPECT_EQ(6, _scprintf("%S", L"Müller"));
  char narrow[4];
  EXPECT_EQ(6, sonvera::crt::snprintf_win(narrow, 4, "%s", "abcdef"));
  EXPECT_STREQ("abc", narrow);
  EXPECT_EQ(6, sonvera::crt::snprintf_win(nullptr, 0, "%s", "abcdef"));
  char big[32];
  EXPECT_EQ(9, sonvera::crt::sprintf_win(big, "%S=%d", L"key", 12345));
  EXPECT_STREQ("key=12345", big);
  wchar_t wide[32];
  EXPECT_EQ(5, _swprintf(wide, L"%S%s", "ab", L"cde"));
  EXPECT_STREQ(L"abcde", wide);
}

namespace {
int CallVscwprintf(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vscwprintf(format, args);
  va_end(args);
  return r;
}
std::wstring CallFormatVTwice(const wchar_t* format, ...) {
  // FormatV works on a copy: the caller's list can be used again.
  va_list args;
  va_start(args, format);
  std::wstring first = sonvera::crt::FormatV(format, args);
  std::wstring second = sonvera::crt::FormatV(format, args);
  va_end(args);
  return first + L"|" + second;
}
}  // namespace

TEST(CrtPrintf, VaListForms) {
  EXPECT_EQ(5, CallVscwprintf(L"%d%s", 12, L"abc"));
  EXPECT_EQ(L"7 x|7 x", CallFormatVTwice(L"%d %s", 7, L"x"));
}

TEST(CrtPrintf, LongOutput) {
  std::wstring big(5000, L'x');
  std::wstring out = Format(L"<%s>%d", big.c_str(), 1);
  EXPECT_EQ(5003u, out.size());
  EXPECT_EQ(L"<" + big + L">1", out);
  EXPECT_EQ(std::wstring(300, L' ') + L"1", Format(L"%301d", 1));
  EXPECT_EQ(std::wstring(99, L'0') + L"1", Format(L"%.100d", 1));
  std::wstring f = Format(L"%.20f", 1.0);
  EXPECT_EQ(L"1.00000000000000000000", f);
  EXPECT_EQ(309u + 7u, Format(L"%f", 1e308).size());
}

TEST(CrtWsprintf, User32Rules) {
  wchar_t buffer[1100];
  EXPECT_EQ(5, wsprintfW(buffer, L"%s %S", L"ab", "cd"));
  EXPECT_STREQ(L"ab cd", buffer);
  wsprintfW(buffer, L"%lx|%I64d|%#x|%#X|%05d|%-4d|%5s", static_cast<LONG>(-1), -5000000000ll, 255, 255, 42, 7,
            L"ab");
  EXPECT_STREQ(L"ffffffff|-5000000000|0xff|0XFF|00042|7   |   ab", buffer);
  // A precision of 0 is 1 for numbers; a zero character is skipped.
  wsprintfW(buffer, L"[%.0d][%c][%hs][%hc]", 0, 0, "narrow", 'n');
  EXPECT_STREQ(L"[0][][narrow][n]", buffer);
  // No floating point: the letter is copied and no argument is used.
  wsprintfW(buffer, L"%f %d", 42);
  EXPECT_STREQ(L"f 42", buffer);
  wsprintfW(buffer, L"%p", reinterpret_cast<void*>(0xABC));
  EXPECT_STREQ(L"0000000000000ABC", buffer);
  // At most 1024 characters with the terminator.
  std::wstring big(2000, L'y');
  EXPECT_EQ(1023, wsprintfW(buffer, L"%s", big.c_str()));
  EXPECT_EQ(std::wstring(1023, L'y'), std::wstring(buffer));

  char narrow[64];
  EXPECT_EQ(7, wsprintfA(narrow, "%s %S %u", "ab", L"\u00e4", 42u));
  EXPECT_STREQ("ab \xE4 42", narrow);
}

// Integer conversions against the host's narrow snprintf, which follows the
// same C rules for these conversions: every combination of flags, width and
// precision over a spread of values.
TEST(CrtPrintfSweep, IntegersAgreeWithHostPrintf) {
  const char* flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#", "+ ", "-+#0 "};
  const char* widths[] = {"", "1", "6", "13", "24"};
  const char* precisions[] = {"", ".", ".0", ".1", ".4", ".12"};
  const char conversions[] = {'d', 'i', 'u', 'o', 'x', 'X'};
  const int values32[] = {0, 1, -1, 7, 42, -42, 255, 1000000, INT_MIN, INT_MAX};
  const long long values64[] = {0, -1, 5000000000ll, -5000000000ll, LLONG_MIN, LLONG_MAX};
  const int values16[] = {0, -1, 65535, 70000, -32768, 32767};
  for (const char* flags : flagSets) {
    for (const char* width : widths) {
      for (const char* precision : precisions) {
        for (char conv : conversions) {
          std::string spec = std::string("%") + flags + width + precision;
          char host[256];
          for (int v : values32) {
            std::string hostFormat = "[" + spec + conv + "]";
            std::snprintf(host, sizeof host, hostFormat.c_str(), v);
            std::wstring wideFormat(hostFormat.begin(), hostFormat.end());
            ASSERT_EQ(std::string(host), FormatA(hostFormat.c_str(), v)) << hostFormat << " " << v;
            ASSERT_EQ(std::wstring(host, host + strlen(host)), Format(wideFormat.c_str(), v)) << hostFormat;
            // l is 32 bits on Windows, as int is.
            std::string lFormat = "[" + spec + "l" + conv + "]";
            ASSERT_EQ(std::string(host), FormatA(lFormat.c_str(), static_cast<LONG>(v))) << lFormat;
          }
          for (long long v : values64) {
            std::string hostFormat = "[" + spec + "ll" + conv + "]";
            std::snprintf(host, sizeof host, hostFormat.c_str(), v);
            std::string windowsFormat = "[" + spec + "I64" + conv + "]";
            ASSERT_EQ(std::string(host), FormatA(windowsFormat.c_str(), v)) << windowsFormat << " " << v;
            ASSERT_EQ(std::string(host), FormatA(hostFormat.c_str(), v)) << hostFormat;
          }
          for (int v : values16) {
            std::string hostFormat = "[" + spec + "h" + conv + "]";
            std::snprintf(host, sizeof host, hostFormat.c_str(), v);
            ASSERT_EQ(std::string(host), FormatA(hostFormat.c_str(), v)) << hostFormat << " " << v;
          }
        }
      }
    }
  }
}

// Floating point with flags, width and precision, also against the host.
TEST(CrtPrintfSweep, FloatsAgreeWithHostPrintf) {
  const char* flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", "-+#0 "};
  const char* widths[] = {"", "1", "9", "20"};
  const char* precisions[] = {"", ".0", ".1", ".3", ".10"};
  const char conversions[] = {'e', 'E', 'f', 'g', 'G'};
  const double values[] = {0.0, -0.0, 1.0, -1.5, 0.1, 123456.789, 1e-7, 9.9999999, 1e21, -2.5e-300};
  for (const char* flags : flagSets)
    for (const char* width : widths)
      for (const char* precision : precisions)
        for (char conv : conversions)
          for (double v : values) {
            std::string format = std::string("[%") + flags + width + precision + conv + "]";
            char host[512];
            std::snprintf(host, sizeof host, format.c_str(), v);
            ASSERT_EQ(std::string(host), FormatA(format.c_str(), v)) << format << " " << v;
          }
}
