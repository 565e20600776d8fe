#pragma once
// A URL split into its parts, shared by the shlwapi URL functions and the
// WinINet URL calls.

#include <string>

namespace sonvera::shlwapi::detail {

struct UrlParts {
  std::wstring scheme;     // without ':'
  bool hierarchical = false;  // "scheme://..."
  std::wstring user;
  std::wstring password;
  bool hasUserInfo = false;
  bool hasPassword = false;
  std::wstring host;
  std::wstring port;       // digits as written, empty when none
  std::wstring path;       // from the "/" after the authority (or the opaque part)
  std::wstring query;      // from '?' on, with it
  std::wstring fragment;   // from '#' on, with it
};

// Splits "scheme:..." (false when there is no scheme of two or more characters).
bool SplitUrl(const std::wstring& url, UrlParts& parts);
bool ValidSchemeChars(const std::wstring& scheme);

// Percent-escaping helpers (upper-case hex digits).
std::wstring EscapeChars(const std::wstring& text, bool (*mustEscape)(wchar_t));
// %XX sequences back to characters; UTF-8 sequences become their character.
std::wstring Unescape(const std::wstring& text);
// Removes "." and ".." segments of a '/'-separated path (RFC 3986 5.2.4).
std::wstring RemoveDotSegments(const std::wstring& path);
bool IsUnsafe(wchar_t c);
// UrlCanonicalizeW's work (URL_* flags); `escape` false leaves every
// character as it is.
std::wstring CanonicalizeUrl(const std::wstring& url, unsigned flags, bool escape);

}  // namespace sonvera::shlwapi::detail
