#include "foundation/TextCase.h"

#include "platform/win32/nls/Characters.h"

namespace sonvera::text {

std::wstring Lower(std::wstring_view text) {
  std::wstring lowered(text);
  if (!lowered.empty()) CharLowerBuffW(lowered.data(), static_cast<DWORD>(lowered.size()));
  return lowered;
}

std::wstring Lower(const wchar_t* text) { return text ? Lower(std::wstring_view(text)) : std::wstring(); }

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace sonvera::text
