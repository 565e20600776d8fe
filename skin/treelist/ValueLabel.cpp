/*
 * Converts edit text between a plain number and its labelled form, in both directions. Each
 * direction first tries to read a number from the text, then searches the items in order, and
 * sends the number through FormatOneDouble, which checks the format before using it. With the item
 * 0 = "Off", the template "<STR> (<VAL>)" and the format "%g", "0 dB" is shown as "Off (0)";
 * parsing that finds no number, looks up "Off" and gives "0".
 */
#include "foundation/TextCase.h"
#include "skin/treelist/ValueLabel.h"

#include <cwchar>
#include <cwctype>

namespace {

constexpr size_t kMaxFormatted = 511;

// Reads "%lf" as the C library does: leading blanks, then a number; the
// rest of the text (a unit such as "dB") is ignored.
bool ScanNumber(const std::wstring& text, double* value) {
  return std::swscanf(text.c_str(), L"%lf", value) == 1;
}

using sonvera::text::EqualsNoCase;

// Resumes behind the inserted text, so a replacement that contains `what` cannot loop forever.
// `what` must not be empty.
void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

bool FormatOneDouble(const wchar_t* format, double value, std::wstring* out) {
  if (format == nullptr || out == nullptr) return false;
  int conversions = 0;
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') continue;
    while (*p && std::wcschr(L"-+ #0", *p)) ++p;
    while (*p >= L'0' && *p <= L'9') ++p;
    if (*p == L'.') {
      ++p;
      while (*p >= L'0' && *p <= L'9') ++p;
    }
    if (*p == L'l' || *p == L'L') ++p;
    // The test for 0 is needed because wcschr also finds the terminator; without it, a format
    // ending in "%" would be accepted and the loop would step past the end.
    if (*p == 0 || !std::wcschr(L"fFeEgGaA", *p)) return false;
    ++conversions;
  }
  // Exactly one value is passed to swprintf, so a second conversion would read an argument that
  // isn't there.
  if (conversions != 1) return false;
  wchar_t buffer[kMaxFormatted + 1];
  const int n = std::swprintf(buffer, kMaxFormatted + 1, format, value);
  // swprintf answers -1 when the result does not fit.
  if (n < 0 || static_cast<size_t>(n) > kMaxFormatted) return false;
  out->assign(buffer, static_cast<size_t>(n));
  return true;
}

bool COVEditValueFormat::FormatForDisplay(std::wstring& text) const {
  double number = 0;
  if (!ScanNumber(text, &number)) return false;
  for (const Item& item : items) {
    // Exact comparison; among items with equal values the first one wins.
    if (item.value != number) continue;
    std::wstring shown;
    if (!FormatOneDouble(valueFormat.c_str(), number, &shown)) return false;
    std::wstring result = displayTemplate;
    // The value goes in first, so a "<VAL>" inside a label is left as it stands.
    ReplaceAll(result, L"<VAL>", shown);
    ReplaceAll(result, L"<STR>", item.label);
    text = result;
    return true;
  }
  return false;
}

bool COVEditValueFormat::ParseFromDisplay(std::wstring& text) const {
  double number = 0;
  if (ScanNumber(text, &number)) return FormatOneDouble(valueFormat.c_str(), number, &text);
  // The first blank-delimited word, of any length (no fixed buffer).
  size_t begin = 0;
  while (begin < text.size() && std::iswspace(text[begin])) ++begin;
  size_t end = begin;
  while (end < text.size() && !std::iswspace(text[end])) ++end;
  if (end == begin) return false;
  const std::wstring word = text.substr(begin, end - begin);
  for (const Item& item : items)
    if (EqualsNoCase(item.label, word)) return FormatOneDouble(valueFormat.c_str(), item.value, &text);
  return false;
}
