/*
 * Scans free text for its first decimal number, taking a sign only from the character just before
 * the digits.
 */
#include "config/TextFunctions.h"

#include <cwchar>

bool ParseSignedNumber(const wchar_t* text, int& value) {
  if (!text) return false;
  const wchar_t* p = text;
  while (*p && !(*p >= L'0' && *p <= L'9')) ++p;
  if (!*p) return false;
  // The test p > text keeps the look back inside the string when the first character is a digit.
  bool negative = p > text && p[-1] == L'-';
  // wcstoul of a 32-bit unsigned long: saturates at 0xFFFFFFFF.
  unsigned long long number = 0;
  for (const wchar_t* d = p; *d >= L'0' && *d <= L'9'; ++d) {
    number = number * 10 + static_cast<unsigned>(*d - L'0');
    if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull + 1;
  }
  if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull;
  unsigned u = static_cast<unsigned>(number);
  value = negative ? static_cast<int>(0u - u) : static_cast<int>(u);
  return true;
}
