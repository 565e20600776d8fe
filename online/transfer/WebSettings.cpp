/*
 * Looks up web settings through reader functions that the program installs, and keeps the per-user
 * ini up to date from a redirect service. A lookup from source 3 reads the configuration only.
 * Other lookups, except from source 1, first try RefreshRedirects until it has succeeded once in
 * the run; it posts to the service, has CIniFormatParser split the answer and writes the accepted
 * pairs to the ini. The installed readers and the refreshed flag are process-wide state, so
 * SetWebSettingSources must run before a lookup can give more than defaults.
 */
#include "online/transfer/WebSettings.h"

#include <atomic>
#include <cwctype>
#include <string>

#include "platform/shlwapi/WinInetUrl.h"
#include "platform/win32/profile/Profile.h"
#include "platform/wininet/WinInet.h"

namespace {

WebSettingSources g_sources;
std::atomic<bool> g_refreshed{false};

// Passed as the default to tell a missing key from one whose stored value is empty.
const wchar_t kSentinel[] = L"hfashvhadsljhiudhliuz";
const wchar_t kDefaultRedirect[] = L"http://localhost/redirects/redirect.php";

std::wstring Read(std::wstring (*reader)(const wchar_t*, const wchar_t*, const wchar_t*), const wchar_t* section,
                  const wchar_t* key, const wchar_t* def) {
  if (reader != nullptr) return reader(section, key, def != nullptr ? def : L"");
  return def != nullptr ? def : L"";
}

void TrimRight(std::wstring& text) {
  while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) text.pop_back();
}

}  // namespace

void CIniFormatParser::Parse(const std::wstring& text) {
  std::wstring section;
  bool fresh = false;  // the section's first pair replaces its earlier pairs
  std::wstring line;
  for (wchar_t c : text) {
    if (c != L'\n') {
      line += c;
      continue;
    }
    // Only the right end is trimmed, so a bracket line with leading blanks does not start a
    // section.
    TrimRight(line);
    // The size check keeps a lone "[" away from substr; "[]" gives an empty name, whose pairs are
    // dropped below.
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
      section = line.substr(1, line.size() - 2);
      fresh = true;
    } else {
      std::wstring key, piece;
      for (wchar_t d : line) {
        if (d == L'=') {
          key = piece;
          piece.clear();
        } else {
          piece += d;
        }
      }
      if (!key.empty() && !section.empty()) {
        // Clearing waits for the first usable pair, so a repeated header with no pairs under it
        // leaves the earlier ones in place.
        if (fresh) m_sections[section].clear();
        fresh = false;
        m_sections[section][key] = piece;
      }
    }
    line.clear();
  }
}

void SetWebSettingSources(const WebSettingSources& sources) { g_sources = sources; }

void ResetRedirectRefresh() { g_refreshed = false; }

bool RefreshRedirects(const wchar_t* address, const wchar_t* iniPath) {
  if (address == nullptr || iniPath == nullptr) return false;
  wchar_t host[260] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = 260;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 2048;
  if (!InternetCrackUrlW(address, 0, 0, &parts)) return false;
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  HINTERNET session = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) return false;
  std::string body;
  bool ok = false;
  HINTERNET connection = InternetConnectW(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  if (connection != nullptr) {
    const std::wstring object = std::wstring(path) + extra;
    HINTERNET request = HttpOpenRequestW(connection, L"POST", object.c_str(), nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_EXISTING_CONNECT | (secure ? INTERNET_FLAG_SECURE : 0), 1);
    if (request != nullptr && HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
      DWORD status = 0;
      DWORD size = sizeof(status);
      if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
          status == 200) {
        ok = true;
        char buffer[4096];
        for (;;) {
          DWORD got = 0;
          if (!InternetReadFile(request, buffer, sizeof(buffer), &got)) {
            // A read error discards the part already received, so half an answer is never written
            // to the ini.
            ok = false;
            break;
          }
          if (got == 0) break;
          body.append(buffer, got);
        }
      }
    }
    if (request != nullptr) InternetCloseHandle(request);
    InternetCloseHandle(connection);
  }
  InternetCloseHandle(session);
  if (!ok) return false;
  // Every line ends with a line feed; carriage returns go with the trailing
  // white space.
  std::wstring text;
  // Each byte becomes the character of the same value, 0xE4 becoming U+00E4; unsigned char
  // prevents sign extension above 0x7F.
  for (unsigned char c : body) text += static_cast<wchar_t>(c);
  // Parse handles a line only at its line feed, so an unterminated last line would be lost.
  if (!text.empty() && text.back() != L'\n') text += L'\n';
  CIniFormatParser parser;
  parser.Parse(text);
  auto web = parser.Sections().find(L"WEB");
  // An answer without this section still counts as a successful refresh.
  if (web == parser.Sections().end()) return true;
  for (const auto& [key, value] : web->second) {
    // Without a config reader, Read hands the sentinel back for every key and nothing is written.
    if (Read(g_sources.config, L"WEB", key.c_str(), kSentinel) == kSentinel) continue;
    WritePrivateProfileStringW(L"WEB", key.c_str(), value.c_str(), iniPath);
  }
  return true;
}

std::wstring GetWebSetting(const wchar_t* section, const wchar_t* key, const wchar_t* def, int source) {
  if (source == 3) return Read(g_sources.config, section, key, def);
  const std::wstring address = Read(g_sources.config, L"WEB", L"URLScript", kDefaultRedirect);
  if (!g_refreshed && source != 1 && g_sources.userIniPath != nullptr) {
    const std::wstring ini = g_sources.userIniPath();
    // The flag is set on success only, so after a failure the next such lookup tries again.
    if (RefreshRedirects(address.c_str(), ini.c_str())) g_refreshed = true;
  }
  switch (source) {
    case 1:
      return Read(g_sources.skin, section, key, def);
    case 2:
      return Read(g_sources.profile, section, key, def);
    default: {
      // The caller's default goes only to the last reader; given earlier, it would pass for a
      // found value and end the search.
      std::wstring value = Read(g_sources.config, section, key, kSentinel);
      if (value == kSentinel) value = Read(g_sources.profile, section, key, kSentinel);
      if (value == kSentinel) value = Read(g_sources.skin, section, key, def);
      return value;
    }
  }
}

void OpenWebPageSetting(const wchar_t* key, const wchar_t* def) {
  const std::wstring address = GetWebSetting(L"WEB", key, def, 3);
  if (g_sources.openUrl != nullptr) g_sources.openUrl(address.c_str());
}
