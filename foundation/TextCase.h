#pragma once
// Letter case of the texts the program compares: names, paths, extensions,
// keys and addresses are compared without regard to case in every script,
// umlauts too. Unicode's simple (one to one) case mapping, independent of
// the locale: towlower knows only ASCII in the C locale the program runs in,
// so "Ö" and "ö" were different letters to it. "ß" has no one-letter
// capital in that mapping and stays "ß" in Upper; the capital "ẞ" lowers to
// "ß".

#include <string>
#include <string_view>

namespace sonvera::text {

std::wstring Lower(std::wstring_view text);
// A null text is the empty text.
std::wstring Lower(const wchar_t* text);
std::wstring Upper(std::wstring_view text);
std::wstring Upper(const wchar_t* text);

// One character of Lower / Upper.
wchar_t LowerChar(wchar_t c);
wchar_t UpperChar(wchar_t c);
// In place, `length` characters.
void LowerInPlace(wchar_t* text, size_t length);
void UpperInPlace(wchar_t* text, size_t length);

// Three-way order of the lowered texts (negative, 0, positive), by code
// point, a shorter text before every longer one it begins; the same order
// as Lower(a).compare(Lower(b)) without making either string.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);
// First position at or after `start` where `part` occurs without regard to
// case, or npos; an empty part is found at `start` (when start <= size).
size_t FindNoCase(std::wstring_view text, std::wstring_view part, size_t start = 0);

}  // namespace sonvera::text
