#pragma once
// Letter case of the texts the program compares: names, paths, extensions,
// keys and addresses are compared without regard to case in every script,
// umlauts too. Unicode's simple (one to one) case mapping, independent of
// the locale: towlower knows only ASCII in the C locale the program runs in,
// so "Ö" and "ö" were different letters to it.

#include <string>
#include <string_view>

namespace sonvera::text {

std::wstring Lower(std::wstring_view text);
// A null text is the empty text.
std::wstring Lower(const wchar_t* text);

bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);

}  // namespace sonvera::text
