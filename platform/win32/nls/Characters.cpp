#include "platform/win32/nls/Characters.h"

#include <unicode/uchar.h>

namespace {

WCHAR Upper(WCHAR c) { return static_cast<WCHAR>(u_toupper(static_cast<UChar32>(c))); }
WCHAR Lower(WCHAR c) { return static_cast<WCHAR>(u_tolower(static_cast<UChar32>(c))); }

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
  if (!text || !*text) return const_cast<LPWSTR>(text);
  const WCHAR* p = text + 1;
  while (*p && IsMark(*p)) ++p;
  return const_cast<LPWSTR>(p);
}

LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current) {
  if (!start || !current || current <= start) return const_cast<LPWSTR>(start);
  const WCHAR* p = current - 1;
  while (p > start && IsMark(*p)) --p;
  return const_cast<LPWSTR>(p);
}
