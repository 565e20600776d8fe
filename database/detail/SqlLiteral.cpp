#include "database/detail/SqlLiteral.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "platform/win32/base/Text.h"

namespace ovdba::detail {

namespace {

constexpr size_t kMaxLiteralCharacters = 8191;

[[noreturn]] void Refuse(const wchar_t* why) { ThrowEngineError(L"WriteSqlLiteral", why, OVDB_E_INVALIDARG); }

template <class T>
void WriteInteger(std::wostream& out, T value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) Refuse(L"number not writable");
  const std::string text(buffer, end);
  // In parentheses when negative, so that no "-" can meet another one and
  // start a comment.
  if (value < 0)
    out << L"(" << std::wstring(text.begin(), text.end()) << L")";
  else
    out << std::wstring(text.begin(), text.end());
}

template <class T>
void WriteFloating(std::wostream& out, T value, const wchar_t* type) {
  if (!std::isfinite(value)) Refuse(L"number is not finite");
  char buffer[64];
  // The shortest text that reads back as the same value.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) Refuse(L"number not writable");
  std::string text(buffer, end);
  // Firebird wants a digit before an exponent ("1e+20" is a double, "1" an
  // integer); both are then cast to the parameter's type.
  out << L"CAST(" << std::wstring(text.begin(), text.end()) << L" AS " << type << L")";
}

void WriteText(std::wostream& out, const std::string& utf8) {
  std::wstring wide;
  if (!sonvera::win32::Utf8ToWideStrict(utf8, wide)) Refuse(L"text is not valid UTF-8");
  if (wide.size() > kMaxLiteralCharacters) Refuse(L"text too long");
  out << L'\'';
  for (wchar_t c : wide) {
    if (c == L'\0') Refuse(L"text contains NUL");
    if (c == L'\'') out << L'\'';
    out << c;
  }
  out << L'\'';
}

void WriteTimestamp(std::wostream& out, const IBPP::Timestamp& stamp) {
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, ticks = 0;
  stamp.GetDate(year, month, day);
  stamp.GetTime(hours, minutes, seconds, ticks);
  wchar_t buffer[64];
  std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d.%04d'", year,
                month, day, hours, minutes, seconds, ticks);
  out << buffer;
}

}  // namespace

void WriteSqlLiteral(std::wostream& out, const CSqlParameters::Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, CSqlParameters::Null>) {
          out << L"NULL";
        } else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
          WriteInteger(out, v);
        } else if constexpr (std::is_same_v<T, float>) {
          WriteFloating(out, v, L"FLOAT");
        } else if constexpr (std::is_same_v<T, double>) {
          WriteFloating(out, v, L"DOUBLE PRECISION");
        } else if constexpr (std::is_same_v<T, std::string>) {
          WriteText(out, v);
        } else if constexpr (std::is_same_v<T, IBPP::Timestamp>) {
          WriteTimestamp(out, v);
        } else {
          Refuse(L"value has no literal");
        }
      },
      value);
}

std::wstring InlineParameters(const std::wstring& text, const CSqlParameters& params) {
  std::wostringstream out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\'' || c == L'"') {
      // A quoted text or name, copied as it is (a doubled quote stays inside).
      const size_t close = text.find(c, i + 1);
      const size_t end = close == std::wstring::npos ? text.size() : close + 1;
      out << text.substr(i, end - i);
      i = end - 1;
    } else if (c == L'-' && i + 1 < text.size() && text[i + 1] == L'-') {
      const size_t eol = text.find(L'\n', i);
      const size_t end = eol == std::wstring::npos ? text.size() : eol;
      out << text.substr(i, end - i);
      i = end - 1;
    } else if (c == L'/' && i + 1 < text.size() && text[i + 1] == L'*') {
      const size_t close = text.find(L"*/", i + 2);
      const size_t end = close == std::wstring::npos ? text.size() : close + 2;
      out << text.substr(i, end - i);
      i = end - 1;
    } else if (c == L'?') {
      if (next >= params.Size()) ThrowEngineError(L"InlineParameters", L"more placeholders than values", OVDB_E_INVALIDARG);
      WriteSqlLiteral(out, params.At(next++));
    } else {
      out << c;
    }
  }
  if (next != params.Size()) ThrowEngineError(L"InlineParameters", L"more values than placeholders", OVDB_E_INVALIDARG);
  return out.str();
}

}  // namespace ovdba::detail
