#pragma once
// printf-style formatting with the conventions of the Windows C runtime, for
// code written against it. The rules differ from glibc's wide printf in ways
// that matter to every caller:
//
//   wide functions     %s, %ls, %ws = wchar_t*     %S, %hs = char* (ANSI code page)
//                      %c, %lc, %wc = wchar_t      %C, %hc = char
//   narrow functions   %s, %hs = char*             %S, %ls, %ws = wchar_t* (to ANSI, '?')
//                      %c, %hc = char              %C, %lc, %wc = wchar_t
//   integer sizes      none, l, I32: 32 bits (l is 32 bits, LONG)   h: 16   hh: 8
//                      ll, I64, I, z, j, t: 64 bits
//   %p                 16 upper-case hex digits ("000000000012FF7C")
//   floats             as the runtime since 2015: two-digit exponents, "inf",
//                      "nan", "-nan(ind)", "nan(snan)"; %a without a precision
//                      prints all 13 hex digits; L reads a long double but
//                      formats it as a double (the Windows long double)
//   %n                 refused (disabled in the Windows runtime): invalid format
//   the 0 flag         pads strings and characters with '0' too ("%05s")
//   a null string      prints "(null)" (cut by the precision like any text)
//
// An invalid format (unknown conversion, %n, a size prefix that does not fit
// its conversion, a lone '%' at the end) makes a function fail with -1 and
// errno EINVAL. The Windows runtime would call its invalid-parameter handler
// first, which ends the program by default; here the handler "returns", so
// callers see what a program with its own handler sees: -1, EINVAL, and for
// the _s functions an emptied buffer.
//
// glibc declares swprintf and vswprintf with its own meaning of %s (narrow),
// so those two names cannot be given the Windows meaning: call
// sonvera::crt::swprintf_win / vswprintf_win (the count form, as Windows has
// it). The Windows-only names (_snwprintf, swprintf_s, _vscwprintf, ...) are
// provided as global functions under their own names.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/win32/base/Types.h"

#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<size_t>(-1))
#endif

namespace sonvera::crt {

// The Windows swprintf/vswprintf (count form): at most count characters with
// the terminator are written; the text is always terminated when count > 0.
// Returns the length written, or -1 when the text did not fit (the buffer then
// holds the first count - 1 characters) or the format is invalid.
int swprintf_win(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int vswprintf_win(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);

// The Windows snprintf/vsnprintf (C99 since 2015): returns the full length
// the text needs, writes at most count - 1 characters and the terminator.
int snprintf_win(char* buffer, size_t count, const char* format, ...);
int vsnprintf_win(char* buffer, size_t count, const char* format, va_list args);
// The Windows sprintf/vsprintf: no bound.
int sprintf_win(char* buffer, const char* format, ...);
int vsprintf_win(char* buffer, const char* format, va_list args);

// Formatting into a string of any length. An invalid format gives an empty
// string and errno EINVAL; the Try forms report it as false instead.
std::wstring FormatV(const wchar_t* format, va_list args);
std::wstring Format(const wchar_t* format, ...);
std::string FormatVA(const char* format, va_list args);
std::string FormatA(const char* format, ...);
bool TryFormatV(std::wstring& out, const wchar_t* format, va_list args);
bool TryFormatVA(std::string& out, const char* format, va_list args);

}  // namespace sonvera::crt

// Windows-only names.
int _swprintf(wchar_t* buffer, const wchar_t* format, ...);  // no bound (legacy)
int _vswprintf(wchar_t* buffer, const wchar_t* format, va_list args);
// _snwprintf/_vsnwprintf: len < count: terminated, len returned; len == count:
// no terminator, count returned; len > count: count characters, no
// terminator, -1. A null buffer with count 0 gives the length needed.
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
// swprintf_s/vswprintf_s: a text that does not fit empties the buffer and
// gives -1 (errno ERANGE); a null buffer, size 0 or null format gives -1
// (errno EINVAL).
int swprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, va_list args);
// _snwprintf_s/_vsnwprintf_s: at most count characters (count may be
// _TRUNCATE: as many as fit), always terminated; cut text returns -1. When
// count is not _TRUNCATE and the text limited to count does not fit in
// sizeOfBuffer, the buffer is emptied and -1 returned (errno ERANGE).
int _snwprintf_s(wchar_t* buffer, size_t sizeOfBuffer, size_t count, const wchar_t* format, ...);
int _vsnwprintf_s(wchar_t* buffer, size_t sizeOfBuffer, size_t count, const wchar_t* format, va_list args);
// The length the text needs, without the terminator; -1 for an invalid format.
int _scwprintf(const wchar_t* format, ...);
int _vscwprintf(const wchar_t* format, va_list args);

// user32's formatter: at most 1024 characters with the terminator are
// written (the rest is cut); flags '-', '#', '0' only, no '*', no floating
// point. An unsupported conversion character is copied as it is and uses no
// argument. Returns the number of characters stored.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);

// Narrow counterparts, same return rules as the wide ones.
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...);
int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list args);
int _snprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, ...);
int _vsnprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, va_list args);
int _scprintf(const char* format, ...);
int _vscprintf(const char* format, va_list args);
