/*
 * Converts between the ANSI code page and wide characters, one character or a whole string at a
 * time. When the active page is 1252 the work is done by a local table; for other pages it goes to
 * the Win32 conversion functions. The single-character forms report what cannot be converted,
 * while the string forms substitute for it.
 */
#include "platform/crt/detail/AnsiCodePage.h"

#include "platform/win32/nls/CodePage.h"

namespace sonvera::crt::detail {
namespace {

// 0x80..0x9F of 1252; the rest of the page is Latin-1. The five bytes the
// page leaves undefined map to the C1 control of the same value, as Windows
// converts them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool Is1252() { return GetACP() == 1252; }

// Only 0x80..0x9F needs the table: byte 0x80 gives kHigh[0], U+20AC, while 0xE9 stays U+00E9.
wchar_t TableToWide(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return static_cast<wchar_t>(kHigh[byte - 0x80]);
  return static_cast<wchar_t>(byte);
}

// Returns false with byte untouched when the page lacks the character. U+0080 fails this way, but
// U+0081 is found in the table.
bool TableToAnsi(wchar_t ch, char& byte) {
  if ((ch >= 0 && ch < 0x80) || (ch >= 0xA0 && ch <= 0xFF)) {
    byte = static_cast<char>(ch);
    return true;
  }
  // The index gives the byte back: U+0178 sits at 31, so it becomes 0x9F.
  for (int i = 0; i < 32; ++i) {
    if (static_cast<wchar_t>(kHigh[i]) == ch) {
      byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

wchar_t AnsiToWide(unsigned char byte) {
  if (Is1252()) return TableToWide(byte);
  char c = static_cast<char>(byte);
  wchar_t w;
  return MultiByteToWideChar(CP_ACP, 0, &c, 1, &w, 1) == 1 ? w : L'\uFFFD';
}

bool WideToAnsi(wchar_t ch, char& byte) {
  if (Is1252()) return TableToAnsi(ch, byte);
  char out[4];
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &ch, 1, out, sizeof out, nullptr, &usedDefault);
  // A character needing several bytes does not fit the one-byte result, and a substituted default
  // must not pass for a real conversion.
  if (n != 1 || usedDefault) return false;
  byte = out[0];
  return true;
}

std::wstring AnsiToWide(std::string_view text) {
  std::wstring out;
  if (text.empty()) return out;
  if (Is1252()) {
    out.reserve(text.size());
    for (char c : text) out.push_back(TableToWide(static_cast<unsigned char>(c)));
    return out;
  }
  // The first call only measures; the second fills a string of exactly that size.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string WideToAnsi(std::wstring_view text) {
  std::string out;
  if (text.empty()) return out;
  if (Is1252()) {
    out.reserve(text.size());
    for (wchar_t c : text) {
      char b;
      // One byte per character, so the output length equals the input length even where '?' stands
      // in.
      out.push_back(TableToAnsi(c, b) ? b : '?');
    }
    return out;
  }
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace sonvera::crt::detail
