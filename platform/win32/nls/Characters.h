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
// The next character position, staying on the terminator; combining marks
// belong to the character before them.
LPWSTR CharNextW(LPCWSTR text);
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current);
