#include "foundation/TextCase.h"

#include "platform/win32/nls/Characters.h"

namespace sonvera::text {

namespace {

// ASCII is mapped here; the tables give the same for it and are only asked
// for the rest.
inline wchar_t Fold(wchar_t c) {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
  CharLowerBuffW(&c, 1);
  return c;
}

}  // namespace

wchar_t LowerChar(wchar_t c) { return Fold(c); }

wchar_t UpperChar(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
  CharUpperBuffW(&c, 1);
  return c;
}

void LowerInPlace(wchar_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) text[i] = Fold(text[i]);
}

void UpperInPlace(wchar_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) text[i] = UpperChar(text[i]);
}

std::wstring Lower(std::wstring_view text) {
  std::wstring lowered(text);
  LowerInPlace(lowered.data(), lowered.size());
  return lowered;
}

std::wstring Lower(const wchar_t* text) { return text ? Lower(std::wstring_view(text)) : std::wstring(); }

std::wstring Upper(std::wstring_view text) {
  std::wstring raised(text);
  UpperInPlace(raised.data(), raised.size());
  return raised;
}

std::wstring Upper(const wchar_t* text) { return text ? Upper(std::wstring_view(text)) : std::wstring(); }

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    // Ordered as std::wstring orders its characters (wchar_t values).
    const wchar_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && CompareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

size_t FindNoCase(std::wstring_view text, std::wstring_view part, size_t start) {
  if (start > text.size() || part.size() > text.size() - start) return std::wstring_view::npos;
  for (size_t at = start; at + part.size() <= text.size(); ++at)
    if (CompareNoCase(text.substr(at, part.size()), part) == 0) return at;
  return std::wstring_view::npos;
}

}  // namespace sonvera::text
