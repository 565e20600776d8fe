#pragma once
// Conversions at the layer's boundaries: host text is UTF-8, the program's
// wide text is wchar_t (one code point per unit), and stored or sent text
// is UTF-16LE. Invalid input is replaced by U+FFFD, never dropped silently.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

std::string WideToUtf8(std::wstring_view text);
// Appends one code point in UTF-8; surrogates and values past U+10FFFF
// become U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);
std::wstring Utf8ToWide(std::string_view text);
// Strict forms: return false on malformed input instead of replacing.
bool Utf8ToWideStrict(std::string_view text, std::wstring& out);

// UTF-16 code units (host order) from and to wide text; surrogate pairs
// combine, lone surrogates become U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);
// Byte form, little endian, as Windows stores it.
std::vector<BYTE> WideToUtf16LeBytes(std::wstring_view text);
std::wstring Utf16LeBytesToWide(const BYTE* data, size_t byteCount);
// The same for a text that ends at its first zero unit (or at the end).
std::wstring Utf16LeTextToWide(const BYTE* data, size_t byteCount);
// Length of wide text counted in UTF-16 code units.
size_t Utf16Length(std::wstring_view text);

}  // namespace sonvera::win32
