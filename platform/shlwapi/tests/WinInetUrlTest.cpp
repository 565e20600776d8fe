#include <gtest/gtest.h>

#include <string>

#include "platform/shlwapi/WinInetUrl.h"

namespace {

struct Buffers {
  wchar_t scheme[INTERNET_MAX_SCHEME_LENGTH];
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH];
  wchar_t user[INTERNET_MAX_USER_NAME_LENGTH];
  wchar_t pass[INTERNET_MAX_PASSWORD_LENGTH];
  wchar_t path[INTERNET_MAX_PATH_LENGTH];
  wchar_t extra[4096];
  URL_COMPONENTSW uc{};

  explicit Buffers(bool withExtra = true) {
    uc.dwStructSize = sizeof uc;
    uc.lpszScheme = scheme;
    uc.dwSchemeLength = INTERNET_MAX_SCHEME_LENGTH;
    uc.lpszHostName = host;
    uc.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH;
    uc.lpszUserName = user;
    uc.dwUserNameLength = INTERNET_MAX_USER_NAME_LENGTH;
    uc.lpszPassword = pass;
    uc.dwPasswordLength = INTERNET_MAX_PASSWORD_LENGTH;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = INTERNET_MAX_PATH_LENGTH;
    if (withExtra) {
      uc.lpszExtraInfo = extra;
      uc.dwExtraInfoLength = 4096;
    }
  }
};

TEST(ShlwapiWinInet, CrackTable) {
  struct Case {
    const wchar_t* url;
    INTERNET_SCHEME scheme;
    const wchar_t* host;
    INTERNET_PORT port;
    const wchar_t* user;
    const wchar_t* pass;
    const wchar_t* path;
    const wchar_t* extra;
  } cases[] = {
      {L"http://user:pass@www.host.com:8080/dir/page.html?x=1#top", INTERNET_SCHEME_HTTP, L"www.host.com", 8080,
       L"user", L"pass", L"/dir/page.html", L"?x=1#top"},
      {L"https://host/", INTERNET_SCHEME_HTTPS, L"host", 443, L"", L"", L"/", L""},
      {L"http://host", INTERNET_SCHEME_HTTP, L"host", 80, L"", L"", L"", L""},
      {L"ftp://me@ftp.x.org/pub", INTERNET_SCHEME_FTP, L"ftp.x.org", 21, L"me", L"", L"/pub", L""},
      {L"http://host#frag", INTERNET_SCHEME_HTTP, L"host", 80, L"", L"", L"", L"#frag"},
      {L"mailto:someone@x.de", INTERNET_SCHEME_MAILTO, L"", 0, L"", L"", L"someone@x.de", L""},
      {L"foo://h/p", INTERNET_SCHEME_UNKNOWN, L"h", 0, L"", L"", L"/p", L""},
  };
  for (const auto& c : cases) {
    Buffers b;
    ASSERT_TRUE(InternetCrackUrlW(c.url, 0, 0, &b.uc)) << c.url << " " << GetLastError();
    EXPECT_EQ(b.uc.nScheme, c.scheme) << c.url;
    EXPECT_STREQ(b.host, c.host) << c.url;
    EXPECT_EQ(b.uc.nPort, c.port) << c.url;
    EXPECT_STREQ(b.user, c.user) << c.url;
    EXPECT_STREQ(b.pass, c.pass) << c.url;
    EXPECT_STREQ(b.path, c.path) << c.url;
    EXPECT_STREQ(b.extra, c.extra) << c.url;
    EXPECT_EQ(b.uc.dwHostNameLength, wcslen(c.host)) << c.url;
  }
}

TEST(ShlwapiWinInet, CrackKeepsExtraInPathWhenNotAsked) {
  Buffers b(false);
  ASSERT_TRUE(InternetCrackUrlW(L"http://h/a/b?x=1#y", 0, 0, &b.uc));
  EXPECT_STREQ(b.path, L"/a/b?x=1#y");
}

TEST(ShlwapiWinInet, CrackPointerModeAndDecode) {
  const wchar_t* url = L"http://user@host:81/a%20b?q";
  URL_COMPONENTSW uc{};
  uc.dwStructSize = sizeof uc;
  uc.dwHostNameLength = 1;
  uc.dwUrlPathLength = 1;
  uc.dwUserNameLength = 1;
  uc.dwPasswordLength = 1;
  ASSERT_TRUE(InternetCrackUrlW(url, 0, 0, &uc));
  ASSERT_NE(uc.lpszHostName, nullptr);
  EXPECT_EQ(uc.lpszHostName, url + 12);
  EXPECT_EQ(std::wstring(uc.lpszHostName, uc.dwHostNameLength), L"host");
  EXPECT_EQ(std::wstring(uc.lpszUrlPath, uc.dwUrlPathLength), L"/a%20b?q");
  EXPECT_EQ(std::wstring(uc.lpszUserName, uc.dwUserNameLength), L"user");
  EXPECT_EQ(uc.dwPasswordLength, 0u);
  EXPECT_EQ(uc.nPort, 81);

  Buffers b;
  ASSERT_TRUE(InternetCrackUrlW(url, 0, ICU_DECODE, &b.uc));
  EXPECT_STREQ(b.path, L"/a b");
  // Only part of the text when a length is given.
  Buffers c;
  ASSERT_TRUE(InternetCrackUrlW(L"http://host/abcdef", 15, 0, &c.uc));
  EXPECT_STREQ(c.path, L"/abc");
}

TEST(ShlwapiWinInet, CrackErrors) {
  Buffers b;
  EXPECT_FALSE(InternetCrackUrlW(L"no scheme here", 0, 0, &b.uc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_FALSE(InternetCrackUrlW(L"http://host:abc/", 0, 0, &b.uc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  EXPECT_FALSE(InternetCrackUrlW(L"http://host:70000/", 0, 0, &b.uc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  Buffers small;
  small.uc.dwHostNameLength = 4;  // "host" needs 5 with its terminator
  EXPECT_FALSE(InternetCrackUrlW(L"http://host/", 0, 0, &small.uc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  URL_COMPONENTSW bad{};
  EXPECT_FALSE(InternetCrackUrlW(L"http://host/", 0, 0, &bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ShlwapiWinInet, CreateAndCrackRoundTrip) {
  URL_COMPONENTSW uc{};
  uc.dwStructSize = sizeof uc;
  uc.nScheme = INTERNET_SCHEME_HTTP;
  uc.lpszHostName = const_cast<LPWSTR>(L"www.host.com");
  uc.nPort = 8080;
  uc.lpszUserName = const_cast<LPWSTR>(L"user");
  uc.lpszPassword = const_cast<LPWSTR>(L"pw");
  uc.lpszUrlPath = const_cast<LPWSTR>(L"/dir/page.html");
  uc.lpszExtraInfo = const_cast<LPWSTR>(L"?a=%C3%A4&b=%20");
  DWORD len = 0;
  EXPECT_FALSE(InternetCreateUrlW(&uc, 0, nullptr, &len));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  const std::wstring expected = L"http://user:pw@www.host.com:8080/dir/page.html?a=%C3%A4&b=%20";
  EXPECT_EQ(len, expected.size() + 1);
  std::wstring out(len + 1, L'\0');
  DWORD size = len + 1;
  ASSERT_TRUE(InternetCreateUrlW(&uc, 0, out.data(), &size));
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(std::wstring(out.c_str()), expected);

  Buffers b;
  ASSERT_TRUE(InternetCrackUrlW(out.c_str(), 0, 0, &b.uc));
  EXPECT_STREQ(b.host, L"www.host.com");
  EXPECT_STREQ(b.extra, L"?a=%C3%A4&b=%20");

  // The scheme's own port is left out.
  uc.nPort = 80;
  uc.lpszUserName = nullptr;
  uc.lpszPassword = nullptr;
  uc.lpszExtraInfo = nullptr;
  size = static_cast<DWORD>(out.size());
  ASSERT_TRUE(InternetCreateUrlW(&uc, 0, out.data(), &size));
  EXPECT_STREQ(out.c_str(), L"http://www.host.com/dir/page.html");
  uc.nScheme = INTERNET_SCHEME_MAILTO;
  uc.lpszUrlPath = const_cast<LPWSTR>(L"a@b.de");
  size = static_cast<DWORD>(out.size());
  ASSERT_TRUE(InternetCreateUrlW(&uc, 0, out.data(), &size));
  EXPECT_STREQ(out.c_str(), L"mailto:a@b.de");
}

TEST(ShlwapiWinInet, Canonicalize) {
  struct Case {
    const wchar_t* in;
    DWORD flags;
    const wchar_t* out;
  } cases[] = {
      {L"http://host/a b/../c?x y#z w", 0, L"http://host/c?x%20y#z%20w"},
      {L"http://host/a b/../c?x y#z w", ICU_BROWSER_MODE, L"http://host/c?x y#z w"},
      {L"http://host/p?q=%C3%A4%20%7E", ICU_BROWSER_MODE, L"http://host/p?q=%C3%A4%20%7E"},
      {L"http://host/a/../b", ICU_NO_META, L"http://host/a/../b"},
      {L"http://host/a%20b", ICU_DECODE, L"http://host/a b"},
      {L"http://host/a b", ICU_NO_ENCODE, L"http://host/a b"},
  };
  for (const auto& c : cases) {
    // The caller's protocol: a buffer of one character, then the size reported plus one.
    wchar_t one[1];
    DWORD len = 1;
    EXPECT_FALSE(InternetCanonicalizeUrlW(c.in, one, &len, c.flags));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::wstring out(len + 1, L'\0');
    DWORD size = len + 1;
    ASSERT_TRUE(InternetCanonicalizeUrlW(c.in, out.data(), &size, c.flags)) << c.in;
    EXPECT_STREQ(out.c_str(), c.out) << c.in;
    EXPECT_EQ(size, wcslen(c.out));
  }
  wchar_t buf[64];
  DWORD len = 64;
  EXPECT_FALSE(InternetCanonicalizeUrlW(L"not a url", buf, &len, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
}

// The whole path the address encoder takes: crack, re-encode the extra
// information byte by byte, create, canonicalise in browser mode.
TEST(ShlwapiWinInet, EncoderFlowKeepsPathAndEncodedQuery) {
  const wchar_t* address = L"http://www.host.de/dir/page.html?q=\u00e4 b~&x=%41#f";
  Buffers b;
  ASSERT_TRUE(InternetCrackUrlW(address, 0, 0, &b.uc));
  EXPECT_STREQ(b.extra, L"?q=\u00e4 b~&x=%41#f");
  // What the encoder does with the extra information (its own rule).
  std::wstring encoded;
  for (unsigned char byte : std::string("?q=\xc3\xa4 b~&x=%41#f")) {
    static const std::string reserved = "$+,/:;@\"<>#\\^[]`";
    if (byte >= 0x21 && byte <= 0x7A && reserved.find(static_cast<char>(byte)) == std::string::npos) {
      encoded += static_cast<wchar_t>(byte);
    } else {
      wchar_t hex[4];
      swprintf(hex, 4, L"%%%02X", byte);
      encoded += hex;
    }
  }
  b.uc.lpszExtraInfo = encoded.data();
  b.uc.dwExtraInfoLength = static_cast<DWORD>(encoded.size());
  DWORD len = 0;
  ASSERT_FALSE(InternetCreateUrlW(&b.uc, 0, nullptr, &len));
  std::wstring created(len + 1, L'\0');
  DWORD size = len + 1;
  ASSERT_TRUE(InternetCreateUrlW(&b.uc, 0, created.data(), &size));
  wchar_t one[1];
  DWORD clen = 1;
  ASSERT_FALSE(InternetCanonicalizeUrlW(created.c_str(), one, &clen, ICU_BROWSER_MODE));
  std::wstring result(clen + 1, L'\0');
  size = clen + 1;
  ASSERT_TRUE(InternetCanonicalizeUrlW(created.c_str(), result.data(), &size, ICU_BROWSER_MODE));
  EXPECT_STREQ(result.c_str(), L"http://www.host.de/dir/page.html?q=%C3%A4%20b%7E&x=%41%23f");
}

}  // namespace
