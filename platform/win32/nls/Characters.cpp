/*
 * Maps case and classifies characters with ICU's property functions, one code unit at a time, and
 * steps through text by base character. The case functions go through Upper and Lower,
 * GetStringTypeW through CharType1, and the two stepping functions through IsMark. Nothing is kept
 * between calls, and only GetStringTypeW sets the last error.
 */
#include "platform/win32/nls/Characters.h"

#include <unicode/uchar.h>

#include <cwchar>

#include "platform/win32/base/Errors.h"

namespace {

WCHAR Upper(WCHAR c) { return static_cast<WCHAR>(u_toupper(static_cast<UChar32>(c))); }
WCHAR Lower(WCHAR c) { return static_cast<WCHAR>(u_tolower(static_cast<UChar32>(c))); }

// An address below 0x10000 is taken for a character: 0x61 shifts down to 0. Null counts as
// character 0, so CharUpperW and CharLowerW hand it back instead of reading through it.
bool IsCharPointer(LPWSTR text) { return (reinterpret_cast<uintptr_t>(text) >> 16) == 0; }

bool IsMark(WCHAR c) {
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK || t == U_COMBINING_SPACING_MARK;
}

}  // namespace

LPWSTR CharUpperW(LPWSTR text) {
  if (IsCharPointer(text)) {
    WCHAR c = static_cast<WCHAR>(reinterpret_cast<uintptr_t>(text) & 0xFFFF);
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(Upper(c)) & 0xFFFF);
  }
  for (WCHAR* p = text; *p; ++p) *p = Upper(*p);
  return text;
}

LPWSTR CharLowerW(LPWSTR text) {
  if (IsCharPointer(text)) {
    WCHAR c = static_cast<WCHAR>(reinterpret_cast<uintptr_t>(text) & 0xFFFF);
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(Lower(c)) & 0xFFFF);
  }
  for (WCHAR* p = text; *p; ++p) *p = Lower(*p);
  return text;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = Upper(text[i]);
  return length;
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = Lower(text[i]);
  return length;
}

BOOL IsCharAlphaW(WCHAR c) { return u_isUAlphabetic(static_cast<UChar32>(c)) ? TRUE : FALSE; }

BOOL IsCharAlphaNumericW(WCHAR c) {
  return (u_isUAlphabetic(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c))) ? TRUE : FALSE;
}

BOOL IsCharUpperW(WCHAR c) { return u_isUUppercase(static_cast<UChar32>(c)) ? TRUE : FALSE; }
BOOL IsCharLowerW(WCHAR c) { return u_isULowercase(static_cast<UChar32>(c)) ? TRUE : FALSE; }

LPWSTR CharNextW(LPCWSTR text) {
  // Null and the terminator come back unchanged, so a stepping loop cannot run past the end. With
  // "a", U+0301, "b" the step goes from index 0 to index 2.
  if (!text || !*text) return const_cast<LPWSTR>(text);
  const WCHAR* p = text + 1;
  while (*p && IsMark(*p)) ++p;
  return const_cast<LPWSTR>(p);
}

LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current) {
  // Clamped to start, so stepping back cannot leave the string.
  if (!start || !current || current <= start) return const_cast<LPWSTR>(start);
  const WCHAR* p = current - 1;
  while (p > start && IsMark(*p)) --p;
  return const_cast<LPWSTR>(p);
}

namespace {

WORD CharType1(WCHAR c) {
  const UChar32 u = static_cast<UChar32>(c);
  const int8_t category = u_charType(u);
  // An unassigned code point gets no class, not even C1_DEFINED.
  if (category == U_UNASSIGNED) return 0;
  WORD type = C1_DEFINED;
  if (u_isUUppercase(u)) type |= C1_UPPER;
  if (u_isULowercase(u)) type |= C1_LOWER;
  if (category == U_DECIMAL_DIGIT_NUMBER) type |= C1_DIGIT;
  if (u_isUWhiteSpace(u)) type |= C1_SPACE;
  // u_ispunct covers the punctuation categories only, so symbols such as "+" (math) and "$"
  // (currency) have to be added by category.
  if (u_ispunct(u) || category == U_MATH_SYMBOL || category == U_CURRENCY_SYMBOL ||
      category == U_MODIFIER_SYMBOL || category == U_OTHER_SYMBOL)
    type |= C1_PUNCT;
  if (u_iscntrl(u)) type |= C1_CNTRL;
  if (u_isblank(u)) type |= C1_BLANK;
  if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')) type |= C1_XDIGIT;
  if (u_isUAlphabetic(u)) type |= C1_ALPHA;
  return type;
}

}  // namespace

BOOL GetStringTypeW(DWORD infoType, LPCWSTR text, int length, LPWORD types) {
  if (text == nullptr || types == nullptr || length == 0 || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (infoType != CT_CTYPE1) {
    SetLastError(ERROR_INVALID_FLAGS);
    return FALSE;
  }
  // With -1 the terminator is classified too, so `types` needs room for it: "ab" fills three
  // entries.
  const size_t count = length == -1 ? std::wcslen(text) + 1 : static_cast<size_t>(length);
  for (size_t i = 0; i < count; ++i) types[i] = CharType1(text[i]);
  return TRUE;
}
