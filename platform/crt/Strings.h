#pragma once
// The Windows C runtime's string and number functions that glibc lacks or
// spells differently, with the Windows semantics:
//
// - Case mapping (_wcsicmp, _wcslwr, _stricmp, ...) follows the runtime's
//   current locale, as on Windows: while no locale is set (LC_CTYPE "C" or
//   "POSIX") only A-Z/a-z change; once the program has called
//   setlocale(LC_ALL, "") (or set any other locale) every character is mapped
//   through towlower/towupper, so 'Ä' and 'ä' compare equal. Narrow strings
//   are in the ANSI code page (1252) and are mapped through their wide form.
// - The case-insensitive comparisons fold both sides to lower case and
//   compare the code values, so '_' (0x5F) sorts before the letters.
//   A null argument gives _NLSCMPERROR and errno EINVAL.
// - LONG and ULONG are 32 bits: _wtol, _ltow and wcstol_win work in that
//   range, saturating as the Windows runtime does.
// - The _s functions return an errno_t; on a bad argument they empty the
//   destination (when there is one) and return EINVAL or ERANGE instead of
//   ending the program, as with an invalid-parameter handler that returns.
//   With count _TRUNCATE, wcsncpy_s/wcsncat_s cut the text and return
//   STRUNCATE.
//
// Memory from _wcsdup/_strdup is freed with free().

#include <cstddef>
#include <cstdint>

#include "platform/win32/base/Types.h"

#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<size_t>(-1))
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#ifndef _NLSCMPERROR
#define _NLSCMPERROR 2147483647
#endif

typedef int errno_t;

namespace sonvera::crt {
// Case mapping of the runtime under its current locale (see above).
wchar_t ToLowerW(wchar_t ch);
wchar_t ToUpperW(wchar_t ch);
char ToLowerA(char ch);
char ToUpperA(char ch);

// The Windows wcstol/wcstoul/strtol/strtoul: 32-bit LONG and ULONG.
// Out of range saturates (LONG_MAX/LONG_MIN, ULONG_MAX) with errno ERANGE;
// wcstoul of a negative number gives its 32-bit two's complement.
LONG wcstol_win(const wchar_t* text, wchar_t** end, int base);
ULONG wcstoul_win(const wchar_t* text, wchar_t** end, int base);
LONG strtol_win(const char* text, char** end, int base);
ULONG strtoul_win(const char* text, char** end, int base);
// atol/_wtol with a 32-bit result.
LONG atol_win(const char* text);
}  // namespace sonvera::crt

// Comparison.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
int wcsicmp(const wchar_t* a, const wchar_t* b);
int wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
int _wcscoll(const wchar_t* a, const wchar_t* b);
int _wcsicoll(const wchar_t* a, const wchar_t* b);
int _wcsncoll(const wchar_t* a, const wchar_t* b, size_t count);
int _wcsnicoll(const wchar_t* a, const wchar_t* b, size_t count);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
int _stricoll(const char* a, const char* b);

// In-place changes (each returns its argument).
wchar_t* _wcslwr(wchar_t* text);
wchar_t* _wcsupr(wchar_t* text);
wchar_t* _wcsrev(wchar_t* text);
wchar_t* _wcsset(wchar_t* text, wchar_t ch);
wchar_t* _wcsnset(wchar_t* text, wchar_t ch, size_t count);
char* _strlwr(char* text);
char* _strupr(char* text);
char* _strrev(char* text);
errno_t _wcslwr_s(wchar_t* text, size_t size);
errno_t _wcsupr_s(wchar_t* text, size_t size);
errno_t _strlwr_s(char* text, size_t size);
errno_t _strupr_s(char* text, size_t size);

// Copies.
wchar_t* _wcsdup(const wchar_t* text);
char* _strdup(const char* text);
errno_t wcscpy_s(wchar_t* dest, size_t size, const wchar_t* src);
errno_t wcsncpy_s(wchar_t* dest, size_t size, const wchar_t* src, size_t count);
errno_t wcscat_s(wchar_t* dest, size_t size, const wchar_t* src);
errno_t wcsncat_s(wchar_t* dest, size_t size, const wchar_t* src, size_t count);
errno_t strcpy_s(char* dest, size_t size, const char* src);
errno_t strncpy_s(char* dest, size_t size, const char* src, size_t count);
errno_t strcat_s(char* dest, size_t size, const char* src);
errno_t strncat_s(char* dest, size_t size, const char* src, size_t count);
wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context);
char* strtok_s(char* text, const char* delimiters, char** context);

// Text to number: leading white space, an optional sign, decimal digits;
// out of range saturates with errno ERANGE.
int _wtoi(const wchar_t* text);
LONG _wtol(const wchar_t* text);
__int64 _wtoi64(const wchar_t* text);
double _wtof(const wchar_t* text);
__int64 _atoi64(const char* text);
__int64 _wcstoi64(const wchar_t* text, wchar_t** end, int base);
UINT64 _wcstoui64(const wchar_t* text, wchar_t** end, int base);
__int64 _strtoi64(const char* text, char** end, int base);
UINT64 _strtoui64(const char* text, char** end, int base);

// Number to text (digits above 9 in lower case; a '-' only in base 10 for
// the signed forms, other bases show the two's complement). The _s forms
// return EINVAL for a null buffer, size 0 or a base outside 2..36, and
// ERANGE (buffer emptied) when the text does not fit.
wchar_t* _itow(int value, wchar_t* buffer, int radix);
wchar_t* _ltow(LONG value, wchar_t* buffer, int radix);
wchar_t* _ultow(ULONG value, wchar_t* buffer, int radix);
wchar_t* _i64tow(__int64 value, wchar_t* buffer, int radix);
wchar_t* _ui64tow(UINT64 value, wchar_t* buffer, int radix);
errno_t _itow_s(int value, wchar_t* buffer, size_t size, int radix);
errno_t _ltow_s(LONG value, wchar_t* buffer, size_t size, int radix);
errno_t _ultow_s(ULONG value, wchar_t* buffer, size_t size, int radix);
errno_t _i64tow_s(__int64 value, wchar_t* buffer, size_t size, int radix);
errno_t _ui64tow_s(UINT64 value, wchar_t* buffer, size_t size, int radix);
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);
char* _ultoa(ULONG value, char* buffer, int radix);
char* _i64toa(__int64 value, char* buffer, int radix);
char* _ui64toa(UINT64 value, char* buffer, int radix);
errno_t _itoa_s(int value, char* buffer, size_t size, int radix);
errno_t _i64toa_s(__int64 value, char* buffer, size_t size, int radix);
errno_t _ui64toa_s(UINT64 value, char* buffer, size_t size, int radix);

// _wsplitpath/_wmakepath live with the file layer (platform/win32/files/WideCrt.h).

// The runtime's message for an errno value, in the English texts the
// Windows runtime has (it does not translate them). _wcserror's text stays
// valid until the next call on the same thread.
wchar_t* _wcserror(int errnum);
