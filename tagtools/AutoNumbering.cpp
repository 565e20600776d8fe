/*
 * Builds numbered file names and titles, one record per call. MakeAutoNumberNames derives the
 * digit count, splits the path and lets FormatAutoNumber strip old numbers and set the new one
 * before or after the text. It touches no file: new names go to the caller's strings, pairs of old
 * and new path to an optional list, and the returned flags tell which strings were built.
 */
#include "tagtools/AutoNumbering.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// Where the text begins after its leading number, and where it ends
// before its trailing one.
size_t LeadingEnd(const std::wstring& text) {
  // Takes the digits and then the blanks after them: "07 Song" gives 3. A text of digits only is
  // consumed whole.
  size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}
size_t TrailingStart(const std::wstring& text) {
  size_t i = text.size();
  while (i > 0 && IsDigit(text[i - 1])) --i;
  while (i > 0 && IsBlank(text[i - 1])) --i;
  return i;
}

}  // namespace

int AutoNumberDigits(int records, unsigned start) {
  // The decimal logarithm plus one, cut to a whole number, is the digit count of the sum: 99 gives
  // 2, 100 gives 3. A sum of 0 gives minus infinity, which the next line turns into 1.
  const float value = std::log10(static_cast<float>(records) + static_cast<float>(start)) + 1.0f;
  return value < 1.0f ? 1 : static_cast<int>(value);
}

std::wstring TrimNumber(const std::wstring& text, bool leading) {
  return leading ? text.substr(LeadingEnd(text)) : text.substr(0, TrailingStart(text));
}

std::wstring FormatAutoNumber(const std::wstring& text, unsigned number, int digits,
                              const SAutoNumberingOptions& options) {
  // One digit more, but at least three: 1 becomes 3, and 3 becomes 4.
  if (options.continueNumbering) digits = digits + 1 < 3 ? 3 : digits + 1;
  if (digits > 10) digits = 10;
  wchar_t format[16];
  // Writes the width into a second format: 3 digits give "%03hu".
  std::swprintf(format, 16, L"%%0%dhu", digits);
  wchar_t numberText[24];
  // The number is cut to 16 bits, so 65536 starts again at 0. The width is a minimum, and longer
  // numbers are not shortened.
  std::swprintf(numberText, 24, format, static_cast<unsigned short>(number));
  size_t begin = 0, end = text.size();
  // The old number goes on the side where the new one is put, or on both sides with
  // removeOtherNumbers. "03 Song 2" with number 7, two digits and position 0 becomes "07 Song 2",
  // or "07 Song" with that option.
  if (options.removeOtherNumbers || options.position == 0) begin = LeadingEnd(text);
  if (options.removeOtherNumbers || options.position == 1) end = TrailingStart(text);
  // For a text of digits only, begin can lie behind end, as both scans run through the whole text;
  // the rest is then empty.
  const std::wstring rest = end > begin ? text.substr(begin, end - begin) : std::wstring();
  return options.position == 1 ? rest + L" " + numberText : std::wstring(numberText) + L" " + rest;
}

int MakeAutoNumberNames(const SAutoNumberingOptions& options, const std::wstring& path, const std::wstring& title,
                        int records, unsigned start, unsigned number, std::wstring& fileName,
                        std::wstring& newTitle, std::vector<std::pair<std::wstring, std::wstring>>* renames) {
  const int digits = AutoNumberDigits(records, start);
  int built = 0;
  if (options.changeFileName) {
    const size_t slash = path.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Searched in the name alone, so a dot in a folder name is not taken for the start of an
    // extension.
    const size_t dot = name.find_last_of(L'.');
    const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    const std::wstring numbered = FormatAutoNumber(stem, number, digits, options);
    // The title gets the numbered stem without the extension, and this choice takes precedence
    // over changeTitle below.
    if (options.fileNameToTitle) {
      newTitle = numbered;
      built |= eAutoTitleBuilt;
    }
    fileName = numbered + extension;
    const std::wstring target = folder + fileName;
    // A target that differs from the path only in case is not listed, yet fileName and its flag
    // are set all the same.
    if (renames != nullptr && !sonvera::text::EqualsNoCase(target, path)) renames->emplace_back(path, target);
    built |= eAutoFileNameBuilt;
  }
  if (options.changeTitle && !options.fileNameToTitle) {
    newTitle = FormatAutoNumber(title, number, digits, options);
    built |= eAutoTitleBuilt;
  }
  // Strings whose flag is not set were left as the caller passed them.
  return built;
}
