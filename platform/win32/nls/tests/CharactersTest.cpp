/*
 * Checks GetStringTypeW, first against a table of characters from several scripts, then for its
 * length handling and refusals. The table goes through a helper that classifies one character per
 * call, so a failure names the character concerned. The second test calls the function directly,
 * because it looks at the raw result and at how much of the output array was written.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Characters.h"

namespace {

WORD TypeOf(wchar_t c) {
  // Starting from 0 means a call that fails without writing also fails the callers' checks for
  // expected bits.
  WORD type = 0;
  EXPECT_TRUE(GetStringTypeW(CT_CTYPE1, &c, 1, &type));
  return type;
}

TEST(NlsCharacters, StringTypesOfEveryScript) {
  struct Case {
    wchar_t c;
    WORD set;    // classes that must be there
    WORD unset;  // classes that must not
  };
  const Case cases[] = {
      {L'a', C1_LOWER | C1_ALPHA | C1_XDIGIT, C1_PUNCT | C1_SPACE | C1_DIGIT},
      {L'7', C1_DIGIT | C1_XDIGIT, C1_ALPHA | C1_PUNCT},
      {L'-', C1_PUNCT, C1_ALPHA | C1_SPACE},
      {L'_', C1_PUNCT, C1_ALPHA},
      {L'$', C1_PUNCT, C1_ALPHA},
      {L'~', C1_PUNCT, C1_ALPHA},
      {L' ', C1_SPACE | C1_BLANK, C1_PUNCT},
      {L'\t', C1_SPACE | C1_BLANK | C1_CNTRL, C1_PUNCT},
      {L'\u00f6', C1_LOWER | C1_ALPHA, C1_PUNCT | C1_XDIGIT},  // ö
      {L'\u00d6', C1_UPPER | C1_ALPHA, C1_PUNCT},               // Ö
      {L'\u2013', C1_PUNCT, C1_ALPHA | C1_SPACE},               // en dash
      {L'\u00b7', C1_PUNCT, C1_ALPHA},                          // middle dot
      {L'\u00ab', C1_PUNCT, C1_ALPHA},                          // «
      {L'\u00a0', C1_SPACE, C1_PUNCT | C1_ALPHA},               // no-break space
      {L'\u0416', C1_UPPER | C1_ALPHA, C1_PUNCT},               // Ж
      {L'\u0663', C1_DIGIT, C1_ALPHA | C1_XDIGIT},              // Arabic-Indic three
  };
  for (const Case& c : cases) {
    const WORD type = TypeOf(c.c);
    // Comparing with the whole mask demands every listed bit: '7' needs both C1_DIGIT (0x4) and
    // C1_XDIGIT (0x80), so the masked value must be 0x84.
    EXPECT_EQ(type & c.set, c.set) << std::hex << int(c.c) << " " << type;
    EXPECT_EQ(type & c.unset, 0) << std::hex << int(c.c) << " " << type;
    EXPECT_NE(type & C1_DEFINED, 0) << std::hex << int(c.c);
  }
}

TEST(NlsCharacters, StringTypeLengthsAndErrors) {
  // The 9s mark untouched entries. Length -1 covers 'a', '-' and the terminator, so the fourth
  // entry must still be 9.
  WORD types[4] = {9, 9, 9, 9};
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, L"a-", -1, types));
  EXPECT_NE(types[0] & C1_ALPHA, 0);
  EXPECT_NE(types[1] & C1_PUNCT, 0);
  EXPECT_EQ(types[2], C1_CNTRL | C1_DEFINED);  // the terminator, a control character
  EXPECT_EQ(types[3], 9);
  EXPECT_FALSE(GetStringTypeW(2, L"a", 1, types));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, nullptr, 1, types));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, L"a", 0, types));
}

}  // namespace
