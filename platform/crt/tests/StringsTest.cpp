// The Windows runtime's string and number functions.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/crt/Strings.h"

namespace {

// Sets a locale for one test and goes back to "C" (the state every Windows
// program starts in) afterwards.
class LocaleScope {
 public:
  // The locale belongs to the whole process. If the name is unknown, setlocale returns null and
  // changes nothing, so a test has to check ok() before it relies on the mapping.
  explicit LocaleScope(const char* name) { ok_ = std::setlocale(LC_ALL, name) != nullptr; }
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Reduces a comparison result to -1, 0 or 1, because the tests rely on its sign and not on its
// size.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(CrtStrings, CaseInsensitiveCompareFoldsToLowerCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {L"abc", L"ABC", 0},
      {L"Hello World", L"hELLO wORLD", 0},
      {L"", L"", 0},
      {L"", L"a", -1},
      {L"ab", L"a", 1},
      // Folded to lower case: 'e' (0x65) is above '^' (0x5E), and '_' (0x5F)
      // sorts before every letter.
      {L"ABCDE", L"ABCD^", 1},
      {L"A_", L"AB", -1},
      {L"_", L"a", -1},
      {L"Z", L"_", 1},
  };
  // Each row goes through both wide names and the narrow function. The narrow copies cut every
  // wchar_t to a char, so rows must stay ASCII.
  for (const Case& c : cases) {
    EXPECT_EQ(c.sign, Sign(_wcsicmp(c.a, c.b))) << "'" << c.a << "' '" << c.b << "'";
    EXPECT_EQ(c.sign, Sign(wcsicmp(c.a, c.b)));
    std::string na(c.a, c.a + wcslen(c.a)), nb(c.b, c.b + wcslen(c.b));
    EXPECT_EQ(c.sign, Sign(_stricmp(na.c_str(), nb.c_str()))) << na << " " << nb;
  }
  // With a limit of 3 the differing last letters are not reached; with 4, 'x' sorts before 'y' and
  // the result is negative.
  EXPECT_EQ(0, _wcsnicmp(L"abcX", L"ABCy", 3));
  EXPECT_GT(0, _wcsnicmp(L"abcX", L"ABCy", 4));
  EXPECT_EQ(0, _strnicmp("abcX", "ABCy", 3));
  // A count of 0 compares nothing, so different texts are equal.
  EXPECT_EQ(0, _wcsnicmp(L"a", L"b", 0));
  errno = 0;
  EXPECT_EQ(_NLSCMPERROR, _wcsicmp(nullptr, L"a"));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(_NLSCMPERROR, _stricmp("a", nullptr));
}

TEST(CrtStrings, CaseMappingFollowsTheLocale) {
  // No locale set: only A-Z.
  EXPECT_NE(0, _wcsicmp(L"Äpfel", L"äpfel"));
  // The mapping works in place, so the text has to be a writable array and not a literal.
  wchar_t text[] = L"ÄBC-ß";
  EXPECT_STREQ(L"Äbc-ß", _wcslwr(text));
  {
    // The inner block ends the scope before the last check of the test, which needs the "C" locale
    // back.
    LocaleScope scope("C.UTF-8");
    // ASSERT_TRUE leaves the test when the locale is not installed; the destructor still restores
    // "C".
    ASSERT_TRUE(scope.ok());
    EXPECT_EQ(0, _wcsicmp(L"Äpfel ÖL Über", L"äpfel öl über"));
    wchar_t lower[] = L"ÄÖÜ Straße";
    EXPECT_STREQ(L"äöü straße", _wcslwr(lower));
    wchar_t upper[] = L"äöü straße";
    EXPECT_STREQ(L"ÄÖÜ STRAßE", _wcsupr(upper));  // ß has no single upper-case letter
    // Narrow text is 1252: 0xC4 'Ä' and 0xE4 'ä'.
    EXPECT_EQ(0, _stricmp("\xC4pfel", "\xE4PFEL"));
    // These bytes are not valid UTF-8, so the mapping cannot depend on the encoding of the locale
    // that is set. Mapping up again below restores them.
    char narrow[] = "\xC4\xD6\xDC";
    EXPECT_STREQ("\xE4\xF6\xFC", _strlwr(narrow));
    EXPECT_STREQ("\xC4\xD6\xDC", _strupr(narrow));
    EXPECT_EQ(L'ä', sonvera::crt::ToLowerW(L'Ä'));
  }
  EXPECT_EQ(L'Ä', sonvera::crt::ToLowerW(L'Ä'));
}

TEST(CrtStrings, SecureCaseMappingChecksTermination) {
  wchar_t text[] = L"ABC";
  // The size counts the terminator, so three letters need 4.
  EXPECT_EQ(0, _wcslwr_s(text, 4));
  EXPECT_STREQ(L"abc", text);
  EXPECT_EQ(EINVAL, _wcsupr_s(text, 3));  // no terminator within 3 characters
  // On failure the text is emptied, not left as it was.
  EXPECT_EQ(L'\0', text[0]);
  EXPECT_EQ(EINVAL, _wcslwr_s(nullptr, 4));
  char narrow[] = "aBc";
  EXPECT_EQ(0, _strupr_s(narrow, sizeof narrow));
  EXPECT_STREQ("ABC", narrow);
}

TEST(CrtStrings, InPlaceChangesAndDuplicates) {
  wchar_t text[] = L"abcde";
  // Each call works on the result of the one before: reversed first, then the first two characters
  // replaced, then all five. The terminator stays in place.
  EXPECT_STREQ(L"edcba", _wcsrev(text));
  EXPECT_STREQ(L"**cba", _wcsnset(text, L'*', 2));
  EXPECT_STREQ(L"#####", _wcsset(text, L'#'));
  wchar_t shortText[] = L"ab";
  EXPECT_STREQ(L"xx", _wcsnset(shortText, L'x', 10));  // stops at the terminator
  char narrow[] = "abc";
  EXPECT_STREQ("cba", _strrev(narrow));
  // The copy is on the heap and belongs to the caller, who releases it with free.
  wchar_t* copy = _wcsdup(L"Kopie");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ(L"Kopie", copy);
  free(copy);
  char* copyA = _strdup("copy");
  ASSERT_NE(nullptr, copyA);
  EXPECT_STREQ("copy", copyA);
  free(copyA);
  EXPECT_EQ(nullptr, _wcsdup(nullptr));
}

TEST(CrtStrings, SecureCopyAndConcatenation) {
  // Room for three characters and the terminator, the limit that the copies below are measured
  // against.
  wchar_t buffer[4];
  EXPECT_EQ(0, wcscpy_s(buffer, 4, L"abc"));
  EXPECT_STREQ(L"abc", buffer);
  // A source that does not fit is not cut: the call fails and leaves an empty string.
  EXPECT_EQ(ERANGE, wcscpy_s(buffer, 4, L"abcd"));
  EXPECT_STREQ(L"", buffer);
  // Put text in again, so that the emptying by the failed call below can be seen.
  wcscpy(buffer, L"x");
  EXPECT_EQ(EINVAL, wcscpy_s(buffer, 4, nullptr));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(EINVAL, wcscpy_s(nullptr, 4, L"a"));
  EXPECT_EQ(EINVAL, wcscpy_s(buffer, 0, L"a"));

  // _TRUNCATE copies what fits, here three characters and the terminator, and reports the loss
  // with STRUNCATE instead of failing.
  EXPECT_EQ(STRUNCATE, wcsncpy_s(buffer, 4, L"abcdef", _TRUNCATE));
  EXPECT_STREQ(L"abc", buffer);
  // A count below the source length is no truncation: two characters are copied, terminated, and
  // the result is 0.
  EXPECT_EQ(0, wcsncpy_s(buffer, 4, L"abcdef", 2));
  EXPECT_STREQ(L"ab", buffer);
  EXPECT_EQ(0, wcsncpy_s(buffer, 4, L"abc", _TRUNCATE));
  EXPECT_STREQ(L"abc", buffer);
  // The count of 5 asks for five characters and a terminator, six elements for a buffer of four.
  // Without _TRUNCATE that is an error.
  EXPECT_EQ(ERANGE, wcsncpy_s(buffer, 4, L"abcdef", 5));
  EXPECT_STREQ(L"", buffer);

  wchar_t cat[6] = L"ab";
  // The size is that of the whole buffer, not of the space left. 2 + 2 characters and the
  // terminator take 5 of 6; appending two more would take 7 and fails below.
  EXPECT_EQ(0, wcscat_s(cat, 6, L"cd"));
  EXPECT_STREQ(L"abcd", cat);
  EXPECT_EQ(ERANGE, wcscat_s(cat, 6, L"ef"));
  EXPECT_STREQ(L"", cat);
  wcscpy(cat, L"ab");
  // Two of six elements are used and one is kept for the terminator, so three of the six new
  // characters fit.
  EXPECT_EQ(STRUNCATE, wcsncat_s(cat, 6, L"cdefgh", _TRUNCATE));
  EXPECT_STREQ(L"abcde", cat);
  wcscpy(cat, L"ab");
  EXPECT_EQ(0, wcsncat_s(cat, 6, L"cdefgh", 2));
  EXPECT_STREQ(L"abcd", cat);
  // Without a terminator inside the given size there is no end to append to. The call reports
  // EINVAL and still empties the buffer.
  wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_EQ(EINVAL, wcscat_s(unterminated, 3, L"d"));
  EXPECT_EQ(L'\0', unterminated[0]);

  char narrow[5];
  EXPECT_EQ(0, strcpy_s(narrow, 5, "ab"));
  EXPECT_EQ(0, strcat_s(narrow, 5, "cd"));
  EXPECT_STREQ("abcd", narrow);
  EXPECT_EQ(ERANGE, strcat_s(narrow, 5, "e"));
  // The failed call before does not matter here, because a copy starts at the beginning of the
  // buffer.
  EXPECT_EQ(STRUNCATE, strncpy_s(narrow, 5, "abcdefg", _TRUNCATE));
  EXPECT_STREQ("abcd", narrow);
}

TEST(CrtStrings, Tokenize) {
  wchar_t text[] = L",a,,b;c;";
  wchar_t* context = nullptr;
  std::wstring tokens;
  // The first call gets the text, later ones get null and go on from context. Runs of delimiters
  // count as one and those at the ends are skipped, so no empty tokens appear. The text is
  // modified and must be writable.
  for (wchar_t* t = wcstok_s(text, L",;", &context); t; t = wcstok_s(nullptr, L",;", &context))
    tokens += std::wstring(t) + L"|";
  EXPECT_EQ(L"a|b|c|", tokens);
  char narrow[] = "x y";
  char* ctx = nullptr;
  EXPECT_STREQ("x", strtok_s(narrow, " ", &ctx));
  EXPECT_STREQ("y", strtok_s(nullptr, " ", &ctx));
  EXPECT_EQ(nullptr, strtok_s(nullptr, " ", &ctx));
  // With neither a text nor a context there is nothing to continue, and the result is null.
  EXPECT_EQ(nullptr, wcstok_s(nullptr, L",", nullptr));
}

TEST(CrtStrings, TextToNumberSaturatesAtWindowsWidths) {
  struct Case {
    const wchar_t* text;
    long long wtoi;
    long long wtoi64;
    // Whether _wtoi sets ERANGE. 2147483648 is out of range for it although the 64-bit function
    // still returns the exact value.
    bool range;
  } cases[] = {
      {L" 42abc", 42, 42, false},
      {L"\t-17", -17, -17, false},
      {L"+5", 5, 5, false},
      {L"x", 0, 0, false},
      {L"", 0, 0, false},
      {L"2147483647", INT_MAX, 2147483647ll, false},
      {L"2147483648", INT_MAX, 2147483648ll, true},
      {L"-2147483648", INT_MIN, -2147483648ll, false},
      {L"-2147483649", INT_MIN, -2147483649ll, true},
      {L"9223372036854775808", INT_MAX, LLONG_MAX, true},
      {L"-9223372036854775808", INT_MIN, LLONG_MIN, true},
      {L"0x10", 0, 0, false},  // decimal only: the 'x' ends the number
  };
  for (const Case& c : cases) {
    // Clear errno for each row, or an ERANGE from an earlier one would still be there.
    errno = 0;
    EXPECT_EQ(c.wtoi, _wtoi(c.text)) << c.text;
    EXPECT_EQ(c.range, errno == ERANGE) << c.text;
    // The same expected value as for _wtoi, because a Windows long has 32 bits too.
    EXPECT_EQ(c.wtoi, _wtol(c.text)) << c.text;
    EXPECT_EQ(c.wtoi64, _wtoi64(c.text)) << c.text;
    std::string narrow(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(c.wtoi64, _atoi64(narrow.c_str())) << narrow;
  }
  // The exponent "e0" still belongs to the number; the 'x' ends it.
  EXPECT_DOUBLE_EQ(3.5, _wtof(L" 3.5e0x"));
}

TEST(CrtStrings, Wcstol32BitSemantics) {
  wchar_t* end = nullptr;
  const wchar_t* text = L"12abc";
  EXPECT_EQ(12, sonvera::crt::wcstol_win(text, &end, 10));
  // end points to the first character not read, here the 'a' after two digits.
  EXPECT_EQ(text + 2, end);
  EXPECT_EQ(255, sonvera::crt::wcstol_win(L"ff", nullptr, 16));
  EXPECT_EQ(31, sonvera::crt::wcstol_win(L"0x1F", nullptr, 16));
  // Base 0 takes the base from the prefix: 0x gives 16, and a leading 0 gives 8, so 017 is 8 + 7 =
  // 15. Base 16 also accepts the 0x.
  EXPECT_EQ(31, sonvera::crt::wcstol_win(L"0x1F", nullptr, 0));
  EXPECT_EQ(15, sonvera::crt::wcstol_win(L"017", nullptr, 0));
  errno = 0;
  EXPECT_EQ(2147483647, sonvera::crt::wcstol_win(L"4294967295", &end, 10));
  EXPECT_EQ(ERANGE, errno);
  EXPECT_EQ(L'\0', *end);  // every digit is taken even when out of range
  const wchar_t* none = L"  -z";
  EXPECT_EQ(0, sonvera::crt::wcstol_win(none, &end, 10));
  // Without a digit nothing counts as read: end goes back to the very start, before the blanks and
  // the sign.
  EXPECT_EQ(none, end);
  errno = 0;
  // A minus sign on an unsigned number wraps around without an error. 4294967296 below gives the
  // same value by saturation, so errno alone tells the two apart.
  EXPECT_EQ(4294967295u, sonvera::crt::wcstoul_win(L"-1", nullptr, 10));
  EXPECT_EQ(0, errno);
  EXPECT_EQ(4294967295u, sonvera::crt::wcstoul_win(L"4294967296", nullptr, 10));
  EXPECT_EQ(ERANGE, errno);
  EXPECT_EQ(-2147483647 - 1, sonvera::crt::strtol_win("-2147483648", nullptr, 10));
  EXPECT_EQ(-5, sonvera::crt::atol_win(" -5"));
  EXPECT_EQ(~0ull, _wcstoui64(L"-1", nullptr, 10));
  EXPECT_EQ(-5000000000ll, _wcstoi64(L"-5000000000", nullptr, 10));
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFll, _strtoi64("0x7fffffffffffffff", nullptr, 16));
  EXPECT_EQ(18446744073709551615ull, _strtoui64("18446744073709551615", nullptr, 10));
  errno = 0;
  // A base of 1 is invalid and gives 0 with EINVAL; the 0 alone would look like a parsed number.
  EXPECT_EQ(0, sonvera::crt::wcstol_win(L"5", nullptr, 1));
  EXPECT_EQ(EINVAL, errno);
}

TEST(CrtStrings, NumberToText) {
  // Base 2 needs the most room, 64 digits and a terminator for a 64-bit value, which fits in 72.
  wchar_t buffer[72];
  struct Case {
    // The rows share one buffer, so each result has to be copied at once. With pointers here, all
    // rows would show the text of the last call.
    std::wstring expected;
    std::wstring actual;
  } cases[] = {
      {L"255", _itow(255, buffer, 10)},
      {L"ff", _itow(255, buffer, 16)},
      {L"-255", _itow(-255, buffer, 10)},
      {L"ffffff01", _itow(-255, buffer, 16)},  // other bases show the two's complement
      {L"101", _itow(5, buffer, 2)},
      {L"-2147483648", _itow(INT_MIN, buffer, 10)},
      {L"-7", _ltow(-7, buffer, 10)},
      {L"4294967295", _ultow(0xFFFFFFFFu, buffer, 10)},
      {L"ffffffffffffffff", _i64tow(-1, buffer, 16)},
      {L"-9223372036854775808", _i64tow(LLONG_MIN, buffer, 10)},
      {L"3w5e11264sgsf", _ui64tow(~0ull, buffer, 36)},
      {L"0", _ui64tow(0, buffer, 10)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);

  // "-255" takes four characters and the terminator, so 5 is just enough; with 4 the call fails
  // and empties the buffer.
  EXPECT_EQ(0, _itow_s(-255, buffer, 5, 10));
  EXPECT_STREQ(L"-255", buffer);
  EXPECT_EQ(ERANGE, _itow_s(-255, buffer, 4, 10));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(EINVAL, _itow_s(1, buffer, 10, 1));
  EXPECT_EQ(EINVAL, _itow_s(1, nullptr, 10, 10));
  EXPECT_EQ(0, _i64tow_s(-5000000000ll, buffer, 72, 10));
  EXPECT_STREQ(L"-5000000000", buffer);
  EXPECT_EQ(0, _ui64tow_s(0xABCull, buffer, 72, 16));
  EXPECT_STREQ(L"abc", buffer);

  char narrow[72];
  EXPECT_STREQ("-42", _itoa(-42, narrow, 10));
  EXPECT_STREQ("-5000000000", _i64toa(-5000000000ll, narrow, 10));
  // 0777 is an octal literal, 511 in decimal, and base 8 gives its digits back.
  EXPECT_STREQ("777", _ultoa(0777, narrow, 8));
  EXPECT_EQ(0, _itoa_s(99, narrow, 3, 10));
  EXPECT_STREQ("99", narrow);
  EXPECT_EQ(ERANGE, _itoa_s(100, narrow, 3, 10));
}

TEST(CrtStrings, ErrorTextsOfTheWindowsRuntime) {
  EXPECT_STREQ(L"No such file or directory", _wcserror(ENOENT));
  EXPECT_STREQ(L"Permission denied", _wcserror(EACCES));
  EXPECT_STREQ(L"Directory not empty", _wcserror(ENOTEMPTY));
  // A number without a text of its own gets the general one, not null.
  EXPECT_STREQ(L"Unknown error", _wcserror(9999));
}

TEST(CrtStrings, Collation) {
  EXPECT_EQ(0, _wcsicoll(L"ABC", L"abc"));
  EXPECT_GT(0, _wcscoll(L"abc", L"abd"));
  // The fourth characters differ but lie beyond the count of 3.
  EXPECT_EQ(0, _wcsnicoll(L"ABCx", L"abcy", 3));
  EXPECT_EQ(0, _stricoll("ABC", "abc"));
  EXPECT_EQ(_NLSCMPERROR, _wcsicoll(nullptr, L"a"));
}
