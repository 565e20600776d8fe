#pragma once
// How the access type and proxy arguments of WinINet's InternetOpen become
// the proxy options of a libcurl easy handle, for the downloads and streams
// that were written against InternetOpen.

#include <string>

#include "platform/win32/base/Types.h"

#ifndef INTERNET_OPEN_TYPE_PRECONFIG
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#endif

namespace sonvera::inet {

struct CurlProxyOptions {
  bool setProxy = false;  // CURLOPT_PROXY
  std::string proxy;
  bool setNoProxy = false;  // CURLOPT_NOPROXY
  std::string noProxy;
};

// PRECONFIG sets nothing: libcurl then takes the proxy from the environment
// (http_proxy, https_proxy, all_proxy, no_proxy), which is what the system's
// settings are here. DIRECT sets CURLOPT_NOPROXY "*". PROXY sets CURLOPT_PROXY
// from the WinINet proxy list (entries separated by blanks or ';', each
// "host[:port]" or "scheme=host[:port]"): the first entry without a scheme,
// else the "http=" entry, else the "socks=" entry as a SOCKS4 proxy; and
// CURLOPT_NOPROXY from the bypass list ("*.host" becomes "host", "<local>"
// has no libcurl form and is left out).
// False (nothing to set) for an unknown access type and for PROXY without a
// usable proxy, where InternetOpen fails as well.
bool MapInternetOpenParams(DWORD accessType, const wchar_t* proxy, const wchar_t* proxyBypass,
                           CurlProxyOptions* out);

// Sets the options on a CURL* easy handle; returns the first CURLcode that is
// not CURLE_OK (0 when all were set).
int ApplyCurlProxyOptions(void* curlEasy, const CurlProxyOptions& options);

}  // namespace sonvera::inet
