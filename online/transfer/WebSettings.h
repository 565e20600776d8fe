#pragma once
// Web addresses that live in the settings: GetWebSetting reads them from
// the program's configuration (source 3, what the program's callers use),
// or, for sources 0 to 2, after refreshing the per-user program ini once
// per run from the redirect service, whose answer is an ini-formatted
// text. OpenWebPageSetting opens such an address in the browser.

#include <map>
#include <string>

// The ini-formatted text of a redirect answer: sections of key=value
// pairs. A line "[name]" starts a section; in any other line each "="
// ends a key (a=b=c is the key b with the value c); pairs with an empty
// key and pairs before the first section are dropped; a later equal key
// replaces an earlier one, a section named again starts afresh; text after
// the last line feed is not taken.
class CIniFormatParser {
 public:
  using TValues = std::map<std::wstring, std::wstring>;
  virtual ~CIniFormatParser() = default;
  void Parse(const std::wstring& text);
  const std::map<std::wstring, TValues>& Sections() const { return m_sections; }

 private:
  std::map<std::wstring, TValues> m_sections;
};

// Where the web settings are read and opened. Each reader answers the
// value of (section, key) or the default; null members read the defaults
// (and open nothing).
struct WebSettingSources {
  std::wstring (*config)(const wchar_t* section, const wchar_t* key, const wchar_t* def) = nullptr;
  std::wstring (*profile)(const wchar_t* section, const wchar_t* key, const wchar_t* def) = nullptr;
  std::wstring (*skin)(const wchar_t* section, const wchar_t* key, const wchar_t* def) = nullptr;
  // The per-user program ini the redirect answer is written into.
  std::wstring (*userIniPath)() = nullptr;
  void (*openUrl)(const wchar_t* address) = nullptr;
};
void SetWebSettingSources(const WebSettingSources& sources);

// Source 3: the configuration alone. 0: the configuration, else the
// profile, else the skin's "Surface.ini"; 1: the skin's; 2: the profile's;
// sources 0 and 2 refresh the redirect settings first, once per run.
std::wstring GetWebSetting(const wchar_t* section, const wchar_t* key, const wchar_t* def, int source);
void OpenWebPageSetting(const wchar_t* key, const wchar_t* def);

// POSTs to the redirect address and writes the answer's values into the
// ini file: only keys of section "WEB" that the program's configuration
// knows (has a value for), so the answer cannot set any other setting.
// False when the answer is not 200 or cannot be read.
bool RefreshRedirects(const wchar_t* address, const wchar_t* iniPath);
// Forgets that the redirect settings were refreshed in this run (tests).
void ResetRedirectRefresh();
