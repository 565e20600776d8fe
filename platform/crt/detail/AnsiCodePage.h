#pragma once
// The one place where the runtime's narrow text meets wide text: narrow
// strings are in the ANSI code page (CP_ACP, 1252 on a German Windows, as
// the code-page layer decides). Code page 1252 is converted by a table of
// its own; any other page goes through MultiByteToWideChar.

#include <string>
#include <string_view>

namespace sonvera::crt::detail {

std::wstring AnsiToWide(std::string_view text);
// '?' for characters without a byte (no best-fit replacements).
std::string WideToAnsi(std::wstring_view text);

// One character each way (single-byte pages; a byte that starts a
// double-byte character gives U+FFFD).
wchar_t AnsiToWide(unsigned char byte);
// false when the character has no byte.
bool WideToAnsi(wchar_t ch, char& byte);

}  // namespace sonvera::crt::detail
