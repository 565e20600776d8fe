#pragma once
// The character functions of user32 that go with the case tables:
// CharUpperW and friends, IsCharAlphaW and friends, CharNextW/CharPrevW.
// Case mapping is Unicode's simple (one to one) mapping, independent of the
// locale, as Windows' own tables are.

#include "platform/win32/base/Types.h"

// With a pointer whose upper bits are zero, the low word is one character
// to convert and the result holds the converted character the same way.
LPWSTR CharUpperW(LPWSTR text);
LPWSTR CharLowerW(LPWSTR text);
// Converts `length` characters in place; returns the number processed.
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
BOOL IsCharAlphaW(WCHAR c);
BOOL IsCharAlphaNumericW(WCHAR c);
BOOL IsCharUpperW(WCHAR c);
BOOL IsCharLowerW(WCHAR c);
// GetStringTypeW with CT_CTYPE1: the C1_ classes of each of `length`
// characters (-1: up to the terminator) of any script, independent of the
// locale. C1_PUNCT holds punctuation and symbols (as "$", "+" and "~" are
// for Windows), C1_SPACE white space including the no-break space. Other
// info types fail with ERROR_INVALID_FLAGS.
inline constexpr DWORD CT_CTYPE1 = 0x0001;
inline constexpr WORD C1_UPPER = 0x0001, C1_LOWER = 0x0002, C1_DIGIT = 0x0004, C1_SPACE = 0x0008,
                      C1_PUNCT = 0x0010, C1_CNTRL = 0x0020, C1_BLANK = 0x0040, C1_XDIGIT = 0x0080,
                      C1_ALPHA = 0x0100, C1_DEFINED = 0x0200;
BOOL GetStringTypeW(DWORD infoType, LPCWSTR text, int length, LPWORD types);
// The next character position, staying on the terminator; combining marks
// belong to the character before them.
LPWSTR CharNextW(LPCWSTR text);
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current);
