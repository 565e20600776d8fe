#include "platform/wininet/InternetOpenParams.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

using sonvera::inet::CurlProxyOptions;
using sonvera::inet::MapInternetOpenParams;

TEST(InternetOpenParams, AccessTypesMapToCurlOptions) {
  struct Case {
    DWORD access;
    const wchar_t* proxy;
    const wchar_t* bypass;
    bool ok;
    bool setProxy;
    const char* proxyWant;
    bool setNoProxy;
    const char* noProxyWant;
  };
  const Case cases[] = {
      {INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, true, false, "", false, ""},
      {INTERNET_OPEN_TYPE_PRECONFIG, L"ignored:1", nullptr, true, false, "", false, ""},
      {INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true, false, "", true, "*"},
      {INTERNET_OPEN_TYPE_PROXY, L"proxy.lan:3128", nullptr, true, true, "proxy.lan:3128", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, L"ftp=f:21 http=h:80;https=s:443", nullptr, true, true, "h:80", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, L"socks=s:1080", nullptr, true, true, "socks4://s:1080", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, L"HTTP=h:80 plain:8080", L"<local>;*.lan other.org", true, true, "plain:8080",
       true, "lan,other.org"},
      {INTERNET_OPEN_TYPE_PROXY, L"p:1", L"<local>", true, true, "p:1", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, false, false, "", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, L"  ; ", nullptr, false, false, "", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, L"a,b:1", nullptr, false, false, "", false, ""},
      {INTERNET_OPEN_TYPE_PROXY, L"ftp=f:21", nullptr, false, false, "", false, ""},
      {2, L"p:1", nullptr, false, false, "", false, ""},
      {5, nullptr, nullptr, false, false, "", false, ""},
  };
  for (const Case& c : cases) {
    CurlProxyOptions got;
    got.setProxy = true;  // must be reset
    EXPECT_EQ(MapInternetOpenParams(c.access, c.proxy, c.bypass, &got), c.ok) << c.access;
    EXPECT_EQ(got.setProxy, c.setProxy) << c.access;
    EXPECT_EQ(got.proxy, c.proxyWant) << c.access;
    EXPECT_EQ(got.setNoProxy, c.setNoProxy) << c.access;
    EXPECT_EQ(got.noProxy, c.noProxyWant) << c.access;
  }
}

TEST(InternetOpenParams, OptionsAreAcceptedByLibcurl) {
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  CurlProxyOptions options;
  ASSERT_TRUE(MapInternetOpenParams(INTERNET_OPEN_TYPE_PROXY, L"h:80", L"a.b", &options));
  EXPECT_EQ(sonvera::inet::ApplyCurlProxyOptions(curl, options), CURLE_OK);
  ASSERT_TRUE(MapInternetOpenParams(INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, &options));
  EXPECT_EQ(sonvera::inet::ApplyCurlProxyOptions(curl, options), CURLE_OK);
  curl_easy_cleanup(curl);
  EXPECT_EQ(sonvera::inet::ApplyCurlProxyOptions(nullptr, options), CURLE_BAD_FUNCTION_ARGUMENT);
}

}  // namespace
