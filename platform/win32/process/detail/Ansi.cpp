/*
 * Converts zero-terminated Windows-1252 text byte by byte; the pointer must not be null, and empty
 * text gives an empty string.
 */
#include "platform/win32/process/detail/Ansi.h"

namespace sonvera::win32::detail {

// Windows-1252 to wide text; the five unassigned bytes stay as their C1 codes.
std::wstring AnsiToWide(const char* text) {
  // Covers bytes 0x80 to 0x9F, indexed by the byte minus 0x80; the remaining bytes equal their
  // Unicode code points and are widened unchanged.
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::wstring out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p >= 0x80 && *p < 0xA0)
      out += static_cast<wchar_t>(high[*p - 0x80]);
    else
      out += static_cast<wchar_t>(*p);
  }
  return out;
}

}  // namespace sonvera::win32::detail
