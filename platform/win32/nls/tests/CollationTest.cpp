/*
 * Checks string comparison, sort keys, case and width mapping and the single-character helpers
 * against fixed expectations, mostly under the German locale 0x0407. Map and SortKey call
 * LCMapStringW twice: a null buffer asks for the size, then a buffer of exactly that size is
 * filled and the call must report the same count. The sort key test ties the two halves together,
 * since the byte order of two keys has to match CompareStringW's answer for the same pair and
 * flags. Error checks set the last error to 0 first, so that a code left by an earlier call cannot
 * satisfy them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/nls/Locale.h"

namespace {

// The explicit length keeps the terminator out of the mapping and the count, so the result
// compares directly with a literal. Empty text has length 0, which LCMapStringW rejects, and so
// comes back as "<fail>".
std::wstring Map(LCID lcid, DWORD flags, const std::wstring& text) {
  int n = LCMapStringW(lcid, flags, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return L"<fail>";
  std::wstring out(static_cast<size_t>(n), L'\0');
  EXPECT_EQ(LCMapStringW(lcid, flags, text.c_str(), static_cast<int>(text.size()), out.data(), n), n);
  return out;
}

// With LCMAP_SORTKEY the destination holds bytes and its size counts bytes, though the parameter
// is typed as a wide string; hence the byte vector and the cast. A failed size query leaves the
// key empty, which the caller has to check before using it.
std::vector<BYTE> SortKey(const wchar_t* text, DWORD flags = 0) {
  int n = LCMapStringW(0x0407, LCMAP_SORTKEY | flags, text, -1, nullptr, 0);
  std::vector<BYTE> key(static_cast<size_t>(n > 0 ? n : 0));
  EXPECT_EQ(LCMapStringW(0x0407, LCMAP_SORTKEY | flags, text, -1, reinterpret_cast<LPWSTR>(key.data()), n), n);
  return key;
}

}  // namespace

TEST(NlsCompare, LinguisticOrderAndFlags) {
  // Some pairs appear twice with different flags to show what a flag changes. In "a-c" against
  // "ab" the word sort passes over the hyphen and finds c after b, while SORT_STRINGSORT compares
  // the hyphen itself, which comes before b. "9" follows "10" as text because 9 is after 1, but
  // precedes it as a number. The \x110000 literal needs a wchar_t wider than 16 bits.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    DWORD flags;
    int expected;
  } cases[] = {
      {L"a", L"B", 0, CSTR_LESS_THAN},  // linguistic, not code-point order
      {L"apple", L"Apple", 0, CSTR_LESS_THAN},
      {L"apple", L"APPLE", NORM_IGNORECASE, CSTR_EQUAL},
      {L"Äpfel", L"Apfel", 0, CSTR_GREATER_THAN},
      {L"Äpfel", L"Apfel", NORM_IGNORENONSPACE, CSTR_EQUAL},
      {L"Äpfel", L"apfel", NORM_IGNORENONSPACE, CSTR_GREATER_THAN},  // case still counts
      {L"Äpfel", L"apfel", NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
      {L"Ärger", L"Arzt", 0, CSTR_LESS_THAN},  // umlaut sorts with its base letter
      {L"a-c", L"ab", 0, CSTR_GREATER_THAN},   // word sort: the hyphen hardly counts
      {L"a-c", L"ab", SORT_STRINGSORT, CSTR_LESS_THAN},
      {L"coop", L"co-op", 0, CSTR_LESS_THAN},
      {L"co-op", L"coop", 0, CSTR_GREATER_THAN},  // marks on one side only
      {L"co--op", L"co-op", 0, CSTR_GREATER_THAN},  // more marks come later
      {L"co-op", L"coo-p", 0, CSTR_LESS_THAN},      // as many marks: their places decide
      {L"it's", L"its", SORT_STRINGSORT, CSTR_LESS_THAN},
      {L"\U0001F600b", L"\U0001F600a", 0, CSTR_GREATER_THAN},  // beyond the BMP: surrogate pairs
      {L"x\U0001F600", L"x", 0, CSTR_GREATER_THAN},
      {L"a-\U0001F600", L"a\U0001F600", 0, CSTR_GREATER_THAN},
      {L"\x110000", L"\uFFFD", 0, CSTR_EQUAL},  // no code point: the replacement character
      {L"9", L"10", 0, CSTR_GREATER_THAN},
      {L"9", L"10", SORT_DIGITSASNUMBERS, CSTR_LESS_THAN},
      {L"a b", L"ab", NORM_IGNORESYMBOLS, CSTR_EQUAL},
      {L"\uFF21", L"A", NORM_IGNOREWIDTH, CSTR_EQUAL},
      {L"", L"", 0, CSTR_EQUAL},
  };
  // The loop variable must stay a reference: &c - cases is the failing row's index only while c is
  // the array element itself.
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringW(0x0407, c.flags, c.a, -1, c.b, -1), c.expected)
        << "case " << (&c - cases);
  }
  // A count and -1 may be mixed in one call. Cut to 2 characters "abc" equals "ab"; with all 3 it
  // is the longer string and sorts after it.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, L"abc", 2, L"ab", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, L"abc", 3, L"ab", 2), CSTR_GREATER_THAN);
  EXPECT_LT(lstrcmpW(L"apple", L"Banana"), 0);
  EXPECT_EQ(lstrcmpiW(L"Straße", L"STRAßE"), 0);
  // A null string is accepted here and sorts before "b", whereas CompareStringW below refuses
  // null.
  EXPECT_GT(lstrcmpW(L"b", nullptr), 0);

  SetLastError(0);
  // Failure is 0, which differs from all three CSTR_ results, so it cannot be mistaken for
  // CSTR_EQUAL.
  EXPECT_EQ(CompareStringW(0x0407, 0, nullptr, -1, L"a", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // An unsupported flag bit fails the call even though the strings are identical; it is not
  // silently ignored.
  EXPECT_EQ(CompareStringW(0x0407, 0x40000000, L"a", -1, L"a", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SetLastError(0);
  EXPECT_EQ(CompareStringW(0x0999, 0, L"a", -1, L"a", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// lstrcmpiW is a linguistic comparison: umlauts and their capitals are the
// same letter whatever the C runtime's locale, but "Ä" sorts beside "A", not
// after "z" as an order by code point puts it.
TEST(NlsCompare, CaseInsensitiveCompareFoldsUmlautsAndSortsThemLinguistically) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {L"Äpfel", L"äPFEL", 0}, {L"ÖL ÜBER", L"öl über", 0}, {L"Äpfel", L"Birne", -1},
      {L"Öl", L"Pech", -1},    {L"über", L"Vers", -1},      {L"Zug", L"Ärger", 1},
  };
  for (const Case& c : cases) {
    const int order = lstrcmpiW(c.a, c.b);
    // Only the sign of the result is compared, reduced to -1, 0 or 1, so the test does not depend
    // on its magnitude.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << "'" << c.a << "' '" << c.b << "'";
  }
}

// Sorting by keys gives CompareStringW's order under the same flags, the
// word sort's marks included; a key ends with its only zero byte.
TEST(NlsCompare, SortKeysOrderAsCompareString) {
  const wchar_t* words[] = {L"Apfel", L"Äpfel", L"apfel", L"Arzt", L"Bach", L"bach", L"Zebra", L"10", L"9",
                            L"coop", L"co-op", L"co--op", L"coo-p", L"Co-op", L"it's", L"its", L"a-c", L"ab",
                            L"\uFF21", L"A", L"x\U0001F600", L"x"};
  // Four flag sets over 22 by 22 words: each word also meets itself, which checks equality, and
  // each pair runs in both directions, which checks symmetry.
  for (DWORD flags : {DWORD{0}, DWORD{SORT_STRINGSORT}, DWORD{NORM_IGNORECASE}, DWORD{NORM_IGNOREWIDTH}})
    for (const wchar_t* a : words)
      for (const wchar_t* b : words) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        std::vector<BYTE> ka = SortKey(a, flags), kb = SortKey(b, flags);
        // This has to stop the test, because back() and end() - 1 below are undefined on an empty
        // key.
        ASSERT_FALSE(ka.empty());
        EXPECT_EQ(0, ka.back());
        EXPECT_EQ(std::find(ka.begin(), ka.end(), 0), ka.end() - 1) << "a zero inside the key";
        // Compares the common length first, then lets the shorter key come first. As long as zero
        // occurs only as the last byte, a shorter key already loses at its own zero, so the length
        // step matters only if that rule is broken.
        int bytes = std::memcmp(ka.data(), kb.data(), std::min(ka.size(), kb.size()));
        if (bytes == 0) bytes = static_cast<int>(ka.size()) - static_cast<int>(kb.size());
        int byKey = bytes < 0 ? CSTR_LESS_THAN : bytes == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
        EXPECT_EQ(byKey, CompareStringW(0x0407, flags, a, -1, b, -1)) << std::wstring(a) << L" / " << b;
      }
}

TEST(NlsCase, MapStringCaseWidthAndKana) {
  EXPECT_EQ(Map(0x0407, LCMAP_UPPERCASE, L"Grüße éà ǆ"), L"GRÜßE ÉÀ Ǆ");  // simple mapping: ß stays
  // Each letter maps on its own: the last sigma becomes the ordinary σ, not the word-final form ς.
  EXPECT_EQ(Map(0x0407, LCMAP_LOWERCASE, L"ÄÖÜ ΣΑΣ"), L"äöü σασ");
  EXPECT_EQ(Map(0x041F, LCMAP_UPPERCASE, L"istanbul"), L"ISTANBUL");
  // The Turkish locale alone does not change the mapping, as the line above shows. Only with
  // LCMAP_LINGUISTIC_CASING does i pair with İ and ı with I.
  EXPECT_EQ(Map(0x041F, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, L"istanbul"), L"İSTANBUL");
  EXPECT_EQ(Map(0x041F, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, L"ISPARTA"), L"ısparta");
  EXPECT_EQ(Map(0x0407, LCMAP_FULLWIDTH, L"Ab1"), L"\uFF21\uFF42\uFF11");
  EXPECT_EQ(Map(0x0407, LCMAP_HALFWIDTH, L"\uFF21\uFF42\uFF11"), L"Ab1");
  EXPECT_EQ(Map(0x0411, LCMAP_KATAKANA, L"\u3042\u3044"), L"\u30A2\u30A4");
  EXPECT_EQ(Map(0x0411, LCMAP_HIRAGANA, L"\u30A2\u30A4"), L"\u3042\u3044");

  // -1 maps through the terminator and counts it; size queries; small buffers.
  EXPECT_EQ(LCMapStringW(0x0407, LCMAP_UPPERCASE, L"abc", -1, nullptr, 0), 4);
  WCHAR buf[4];
  SetLastError(0);
  // "abcd" with its terminator needs 5 units, one more than the buffer has.
  EXPECT_EQ(LCMapStringW(0x0407, LCMAP_UPPERCASE, L"abcd", -1, buf, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Case mapping may work in place.
  WCHAR inPlace[] = L"xyz";
  // The length of 3 leaves the array's own terminator untouched, which the string comparison below
  // relies on.
  EXPECT_EQ(LCMapStringW(0x0407, LCMAP_UPPERCASE, inPlace, 3, inPlace, 3), 3);
  EXPECT_STREQ(inPlace, L"XYZ");
  SetLastError(0);
  EXPECT_EQ(LCMapStringW(0x0407, LCMAP_UPPERCASE | LCMAP_LOWERCASE, L"a", 1, buf, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SetLastError(0);
  // A source length of 0 is an error, not an empty result.
  EXPECT_EQ(LCMapStringW(0x0407, LCMAP_UPPERCASE, L"a", 0, buf, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(NlsCase, CharacterFunctions) {
  // The same buffer is changed step by step, so each expectation builds on the text the previous
  // call left; reordering the calls breaks them.
  WCHAR text[] = L"Grüße, Ωmega 42";
  EXPECT_EQ(CharUpperW(text), text);
  EXPECT_STREQ(text, L"GRÜßE, ΩMEGA 42");
  EXPECT_EQ(CharLowerBuffW(text, 5), 5u);
  EXPECT_STREQ(text, L"grüße, ΩMEGA 42");
  EXPECT_EQ(CharUpperBuffW(text, 3), 3u);
  EXPECT_STREQ(text, L"GRÜße, ΩMEGA 42");
  // A single character passed in the pointer's low word.
  LPWSTR one = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(L'ä')));
  // The result is the mapped character carried in the pointer value, not an address, so it is
  // compared as an integer and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one), static_cast<uintptr_t>(L'Ä'));
  one = CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(L'Q')));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one), static_cast<uintptr_t>(L'q'));

  // Being a letter does not imply having a case: 日 is alphabetic but neither upper nor lower. ß
  // counts as lower case although upper-casing leaves it unchanged.
  struct Case {
    WCHAR c;
    BOOL alpha, alnum, upper, lower;
  } cases[] = {
      {L'a', TRUE, TRUE, FALSE, TRUE},  {L'Ä', TRUE, TRUE, TRUE, FALSE}, {L'ß', TRUE, TRUE, FALSE, TRUE},
      {L'7', FALSE, TRUE, FALSE, FALSE}, {L'-', FALSE, FALSE, FALSE, FALSE}, {L' ', FALSE, FALSE, FALSE, FALSE},
      {L'日', TRUE, TRUE, FALSE, FALSE}, {L'Ω', TRUE, TRUE, TRUE, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCharAlphaW(c.c), c.alpha) << static_cast<int>(c.c);
    EXPECT_EQ(IsCharAlphaNumericW(c.c), c.alnum) << static_cast<int>(c.c);
    EXPECT_EQ(IsCharUpperW(c.c), c.upper) << static_cast<int>(c.c);
    EXPECT_EQ(IsCharLowerW(c.c), c.lower) << static_cast<int>(c.c);
  }

  // Index 0 is e, 1 the combining accent, 2 the x and 3 the terminator. Stepping in either
  // direction treats 0 and 1 as one character, and stops at the terminator and at the start of the
  // string.
  const WCHAR combining[] = L"e\u0301x";
  EXPECT_EQ(CharNextW(combining), combining + 2);  // the accent belongs to the e
  EXPECT_EQ(CharNextW(combining + 3), combining + 3);
  EXPECT_EQ(CharPrevW(combining, combining + 2), combining);
  EXPECT_EQ(CharPrevW(combining, combining), combining);
}
