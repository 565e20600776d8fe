#pragma once
// sscanf-style scanning with the Windows runtime's conventions, the
// counterpart of Printf.h:
//
//   wide functions     %s, %ls, %ws, %[..] -> wchar_t*   %S, %hs -> char* (ANSI code page)
//                      %c, %lc -> wchar_t*               %C, %hc -> char*
//   narrow functions   the same with s/S and c/C swapped
//   integer sizes      none: int*, l and I32: LONG* (32 bits), h: short*,
//                      hh: char*, ll, I64, I, z, j, t: 64-bit
//   floats             %f %e %g %a: float*, with l: double*, with L: long double*
//   %i                 reads "0x" hexadecimal and leading-zero octal
//   %p                 hexadecimal into a void*
//   %n                 the characters read so far (int*), not counted
//   %[a-z]             scan sets with ranges and '^'
//
// glibc declares swscanf/sscanf with its own rules (its wide %s stores
// narrow text), so the counted-form names are sonvera::crt::swscanf_win and
// friends. The _s forms take a buffer size (unsigned) after the pointer of
// every %s, %c and %[ ; a field that does not fit stores an empty string and
// ends the scan. Return value: the number of fields assigned, or EOF (-1)
// when the input ends before the first conversion. An invalid format gives
// -1 with errno EINVAL.

#include <cstdarg>

namespace sonvera::crt {

int swscanf_win(const wchar_t* input, const wchar_t* format, ...);
int vswscanf_win(const wchar_t* input, const wchar_t* format, va_list args);
int sscanf_win(const char* input, const char* format, ...);
int vsscanf_win(const char* input, const char* format, va_list args);

}  // namespace sonvera::crt

int swscanf_s(const wchar_t* input, const wchar_t* format, ...);
int vswscanf_s(const wchar_t* input, const wchar_t* format, va_list args);
int sscanf_s(const char* input, const char* format, ...);
int vsscanf_s(const char* input, const char* format, va_list args);
