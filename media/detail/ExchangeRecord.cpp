/*
 * Moves text between UTF-16 strings and fixed-size ANSI fields; the writer clears the field first,
 * so unused bytes and the terminator are zero.
 */
#include "media/detail/ExchangeRecord.h"

#include <cstring>

#include "platform/win32/nls/CodePage.h"

namespace media_detail {

size_t WriteFieldText(BYTE* field, size_t fieldBytes, const wchar_t* text) {
  std::memset(field, 0, fieldBytes);
  if (!text || fieldBytes < 2) return 0;
  // Character by character, so that a double-byte code page never has a
  // character cut in half at the end of the field.
  size_t used = 0, chars = 0;
  for (const wchar_t* p = text; *p; ++p) {
    char bytes[8];
    int n = WideCharToMultiByte(CP_ACP, 0, p, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0) {
      bytes[0] = '?';
      n = 1;
    }
    // One byte stays reserved for the terminator: a 31-byte field takes 30 single-byte characters,
    // or 15 double-byte ones.
    if (used + static_cast<size_t>(n) > fieldBytes - 1) break;
    std::memcpy(field + used, bytes, static_cast<size_t>(n));
    used += static_cast<size_t>(n);
    ++chars;
  }
  return chars;
}

std::wstring ReadFieldText(const BYTE* field, size_t fieldBytes) {
  size_t length = 0;
  while (length < fieldBytes && field[length]) ++length;
  if (length == 0) return {};
  const char* bytes = reinterpret_cast<const char*>(field);
  // The length is passed explicitly because a full field may have no zero byte; n therefore counts
  // no terminator either.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), nullptr, 0);
  std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), text.data(), n);
  return text;
}

}  // namespace media_detail
