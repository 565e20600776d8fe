/*
 * Converts playlist locations to URIs and back, and hands whole-file reads and replacing writes to
 * the ini file helpers. UriOfLocation escapes the UTF-8 bytes of a path, and LocationOfUri decodes
 * them and turns slashes into backslashes. LocalPathOfUrl relies on LocationOfUri for file URLs.
 * HasScheme decides in both directions whether a text is left as it stands. Nothing is kept
 * between calls.
 */
#include "playlists/detail/PlaylistFiles.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "config/detail/IniFileIo.h"
#include "foundation/OvURL.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

namespace OvPlaylist::detail {

namespace {

// Every UTF-8 byte outside letters, digits, "-._~" and `keep` as %XX.
std::wstring Escape(const std::wstring& text, const char* keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring out;
  for (unsigned char c : sonvera::win32::WideToUtf8(text)) {
    // strchr also finds the terminating zero of `keep`, so without the test for 0 a zero byte
    // would pass as plain.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (c != 0 && strchr(keep, c) != nullptr);
    if (plain) {
      out.push_back(static_cast<wchar_t>(c));
    } else {
      out.push_back(L'%');
      out.push_back(static_cast<wchar_t>(kHex[c >> 4]));
      out.push_back(static_cast<wchar_t>(kHex[c & 15]));
    }
  }
  return out;
}

int Hex(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

std::wstring Unescape(const std::wstring& text) {
  // The bytes are gathered first and decoded together at the end, because one character can span
  // several escapes: "%C3%A4" gives two bytes that form one letter.
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is ordinary text, so "100%" comes out
    // unchanged.
    if (text[i] == L'%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2])));
      i += 2;
    } else {
      sonvera::win32::AppendUtf8(bytes, static_cast<char32_t>(text[i]));
    }
  }
  return sonvera::win32::Utf8ToWide(bytes);
}

bool HasScheme(const std::wstring& text) {
  // A scheme is a letter, then letters, digits, "+", "-" or "."; one letter
  // before ":" is a drive.
  size_t i = 0;
  while (i < text.size() && (iswalnum(text[i]) || text[i] == L'+' || text[i] == L'-' || text[i] == L'.')) ++i;
  return i >= 2 && i < text.size() && text[i] == L':' && iswalpha(text[0]);
}

}  // namespace

std::wstring UriOfLocation(const std::wstring& location) {
  if (HasScheme(location)) return location;
  std::wstring path = location;
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  if (path.size() >= 2 && path[0] == L'/' && path[1] == L'/') return L"file:" + Escape(path, "/");
  if (path.size() >= 2 && path[1] == L':' && iswalpha(path[0])) return L"file:///" + Escape(path, "/:");
  return Escape(path, "/");
}

std::wstring LocationOfUri(const std::wstring& uri) {
  if (uri.size() < 7 || wcsncasecmp(uri.c_str(), L"file://", 7) != 0) {
    // Other schemes, and paths written by hand (a drive, a UNC path or any
    // backslash), stand as they are; a relative URI reference is a relative
    // path.
    if (HasScheme(uri) || uri.find(L'\\') != std::wstring::npos || (uri.size() >= 2 && uri[1] == L':')) return uri;
    std::wstring path = Unescape(uri);
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    return path;
  }
  std::wstring rest = uri.substr(7);
  // Cutting 9 characters leaves the slash in place: "localhost/C:/x.wav" becomes "/C:/x.wav" and
  // takes the rooted branch below.
  if (wcsncasecmp(rest.c_str(), L"localhost/", 10) == 0) rest = rest.substr(9);
  std::wstring path;
  if (!rest.empty() && rest[0] == L'/') {
    path = Unescape(rest);
    // "/Z:/a" is the drive path "Z:/a"; "/home/a" stays rooted.
    if (path.size() >= 3 && path[2] == L':' && iswalpha(path[1])) path.erase(0, 1);
  } else {
    path = L"//" + Unescape(rest);  // a host: a UNC path
  }
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

bool LocalPathOfUrl(const OvOSAL::OvURL& url, std::wstring& path) {
  const std::wstring text = static_cast<const wchar_t*>(url);
  if (text.empty()) return false;
  if (text.size() >= 7 && wcsncasecmp(text.c_str(), L"file://", 7) == 0) {
    path = LocationOfUri(text);
    return path.size() > 2;
  }
  if (text.find(L"://") != std::wstring::npos) return false;
  path = text;
  return true;
}

std::wstring FileUrlOfPath(const std::wstring& path) {
  std::wstring full = path;
  // The first call returns the size with the terminating zero, the second the length without it,
  // so got < needed marks success. If either call fails, the path is escaped as it was given.
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed > 0) {
    std::wstring buffer(needed, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    if (got > 0 && got < needed) full.assign(buffer.c_str(), got);
  }
  return L"file://localhost/" + Escape(full, ":\\/");
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  return ini_detail::ReadFileBytes(path.c_str(), bytes, 0);
}

bool ReplaceFile(const std::wstring& path, const std::string& bytes) {
  return ini_detail::WriteFileAtomically(path.c_str(), bytes, nullptr);
}

}  // namespace OvPlaylist::detail
