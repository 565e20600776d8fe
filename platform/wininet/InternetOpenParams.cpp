/*
 * Proxy selection runs in two steps. MapInternetOpenParams parses the wide-character lists into a
 * CurlProxyOptions without touching libcurl, and ApplyCurlProxyOptions then puts that result on an
 * easy handle. The two set flags link them: an option left unflagged is not sent, so the handle
 * keeps what it had.
 */
#include "platform/wininet/InternetOpenParams.h"

#include "platform/wininet/detail/Curl.h"

#include <vector>

#include "platform/win32/base/Text.h"

namespace sonvera::inet {

namespace {

std::vector<std::string> SplitList(const wchar_t* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  std::wstring item;
  for (const wchar_t* p = list;; ++p) {
    const wchar_t c = *p;
    // The terminator shares this branch so that the last item is stored before the loop ends; runs
    // of separators yield no empty items.
    if (c == 0 || c == L' ' || c == L'\t' || c == L';' || c == L'\r' || c == L'\n') {
      if (!item.empty()) out.push_back(win32::WideToUtf8(item));
      item.clear();
      if (c == 0) break;
    } else {
      item.push_back(c);
    }
  }
  return out;
}

// The prefix must be given in lower case, since only s is folded.
bool Lower(const std::string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != 0; ++i)
    if (i >= s.size() || (s[i] | 0x20) != prefix[i]) return false;
  return true;
}

// A proxy host must not smuggle further options or a second URL into the
// libcurl string: control characters and commas end it as unusable.
bool Plain(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == ',') return false;
  return true;
}

}  // namespace

bool MapInternetOpenParams(DWORD accessType, const wchar_t* proxy, const wchar_t* proxyBypass,
                           CurlProxyOptions* out) {
  if (out == nullptr) return false;
  *out = CurlProxyOptions();
  switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG: return true;
    case INTERNET_OPEN_TYPE_DIRECT:
      out->setNoProxy = true;
      out->noProxy = "*";
      return true;
    case INTERNET_OPEN_TYPE_PROXY: break;
    default: return false;
  }
  // "ftp=a:21;HTTP=b:80 socks=c:1080" leaves plain empty, ignores the ftp entry and chooses
  // "b:80".
  std::string plain, http, socks;
  for (const std::string& entry : SplitList(proxy)) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      if (plain.empty()) plain = entry;
    } else if (Lower(entry, "http=")) {
      if (http.empty()) http = entry.substr(eq + 1);
    } else if (Lower(entry, "socks=")) {
      if (socks.empty() && eq + 1 < entry.size()) socks = "socks4://" + entry.substr(eq + 1);
    }
  }
  const std::string chosen = !plain.empty() ? plain : !http.empty() ? http : socks;
  // Also catches a list that gave no candidate, because Plain refuses an empty string.
  if (!Plain(chosen)) return false;
  out->setProxy = true;
  out->proxy = chosen;
  std::string bypass;
  for (std::string entry : SplitList(proxyBypass)) {
    if (Lower(entry, "<local>")) continue;
    // Goes before the Plain check, so a lone "*." becomes empty and is dropped.
    if (entry.rfind("*.", 0) == 0) entry.erase(0, 2);
    if (!Plain(entry)) continue;
    if (!bypass.empty()) bypass += ',';
    bypass += entry;
  }
  // With nothing left, the option stays unset and libcurl still consults no_proxy.
  if (!bypass.empty()) {
    out->setNoProxy = true;
    out->noProxy = bypass;
  }
  return true;
}

int ApplyCurlProxyOptions(void* curlEasy, const CurlProxyOptions& options) {
  CURL* curl = static_cast<CURL*>(curlEasy);
  if (curl == nullptr) return CURLE_BAD_FUNCTION_ARGUMENT;
  if (options.setProxy) {
    const CURLcode rc = detail::Curl().easy_setopt(curl, CURLOPT_PROXY, options.proxy.c_str());
    if (rc != CURLE_OK) return rc;
  }
  // A failure here leaves the proxy set above on the handle.
  if (options.setNoProxy) {
    const CURLcode rc = detail::Curl().easy_setopt(curl, CURLOPT_NOPROXY, options.noProxy.c_str());
    if (rc != CURLE_OK) return rc;
  }
  return CURLE_OK;
}

}  // namespace sonvera::inet
