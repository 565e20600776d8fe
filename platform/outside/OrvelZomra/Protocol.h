#pragma once
// The pieces of the library's service protocol that need no connection:
// the form encoding of requests, the reader of the service's replies, and
// the rule that turns a name from the service into one file-name component.
// See README.md for the protocol itself.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvelzomra {

// Fields of one reply part, values decoded (UTF-8).
using Fields = std::map<std::string, std::string>;

struct Reply {
  long code = -1;  // 0 success, else the service's failure code
  Fields head;     // the fields before the first item
  std::vector<Fields> items;
};

// Replies longer than this are refused unread.
inline constexpr size_t kMaxReplyBytes = 8u << 20;
inline constexpr size_t kMaxItems = 100000;

// Reads a reply body. False (and `reply` unspecified) for anything that is
// not a well-formed reply: wrong first line, a line without "=", a key of
// other than letters, digits, '_' and '-', a bad percent escape, a value
// that is not UTF-8, a repeated key in one part, too many items or bytes.
bool ParseReply(std::string_view body, Reply& reply);

// application/x-www-form-urlencoded: every byte but A-Z a-z 0-9 - . _ ~
// as %XX, fields joined with '&' in the order given.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);
std::string PercentEncode(std::string_view text);
// The inverse of PercentEncode ('+' stays '+'); false for a bad escape.
bool PercentDecode(std::string_view text, std::string& out);

// A field as a number; false when it is missing or not a decimal number
// (an optional '-', 1 to 18 digits).
bool FieldNumber(const Fields& fields, const char* key, long long& value);
// A field's text, empty when missing.
std::string FieldText(const Fields& fields, const char* key);

// UTF-8 <-> UTF-16 (valid input only; the decoder refuses overlong forms,
// surrogates and code points above U+10FFFF).
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
std::string Utf16ToUtf8(std::u16string_view text);

// One path component from a name the service gave: the characters Windows
// forbids in names (\ / : * ? " < > |) and control characters become '_',
// leading and trailing blanks and dots go, names of devices (CON, NUL,
// COM1...) get a leading '_', an empty result or "." / ".." becomes
// `fallback`, and the result has at most `maxLength` UTF-16 units.
std::u16string SanitizeComponent(std::u16string_view name, std::u16string_view fallback, size_t maxLength = 99);

}  // namespace orvelzomra
