#include <gtest/gtest.h>

#include <string>

#include "platform/shlwapi/Shlwapi.h"

namespace {

std::wstring Escape(const wchar_t* in, DWORD flags) {
  wchar_t out[512];
  DWORD n = 512;
  EXPECT_EQ(UrlEscapeW(in, out, &n, flags), S_OK) << in;
  EXPECT_EQ(n, wcslen(out));
  return out;
}

std::wstring Unescape(const wchar_t* in, DWORD flags) {
  std::wstring copy = in;
  wchar_t out[512];
  DWORD n = 512;
  EXPECT_EQ(UrlUnescapeW(copy.data(), out, &n, flags), S_OK) << in;
  return out;
}

TEST(ShlwapiUrl, EscapeTable) {
  struct Case {
    const wchar_t* in;
    DWORD flags;
    const wchar_t* out;
  } cases[] = {
      {L"a b", URL_ESCAPE_SEGMENT_ONLY, L"a%20b"},
      {L"C:\\Music\\a b.mp3", URL_ESCAPE_SEGMENT_ONLY, L"C:%5CMusic%5Ca%20b.mp3"},
      {L"x/y?z#w", URL_ESCAPE_SEGMENT_ONLY, L"x%2Fy%3Fz%23w"},
      {L"name=value", URL_ESCAPE_SEGMENT_ONLY, L"name=value"},
      {L"Tom & Jerry", URL_ESCAPE_SEGMENT_ONLY, L"Tom%20%26%20Jerry"},
      {L"\u00e4 \u20ac", URL_ESCAPE_SEGMENT_ONLY, L"%C3%A4%20%E2%82%AC"},
      {L"<\"{|}^`[]>", URL_ESCAPE_SEGMENT_ONLY, L"%3C%22%7B%7C%7D%5E%60%5B%5D%3E"},
      {L"tab\there", URL_ESCAPE_SEGMENT_ONLY, L"tab%09here"},
      // Without SEGMENT_ONLY the text from '?' or '#' on is left alone.
      {L"http://host/a b?q=a b#f g", 0, L"http://host/a%20b?q=a b#f g"},
      {L"100%", 0, L"100%"},
      {L"100%", URL_ESCAPE_PERCENT, L"100%25"},
      {L"a b<c", URL_ESCAPE_SPACES_ONLY, L"a%20b<c"},
      {L"/a b?c d", URL_ESCAPE_SPACES_ONLY, L"/a%20b?c%20d"},
      {L"/a b?c d", URL_ESCAPE_SPACES_ONLY | URL_DONT_ESCAPE_EXTRA_INFO, L"/a%20b?c d"},
      {L"", URL_ESCAPE_SEGMENT_ONLY, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escape(c.in, c.flags), c.out) << c.in;
}

TEST(ShlwapiUrl, EscapeSizeProtocol) {
  wchar_t out[4];
  DWORD n = 4;
  EXPECT_EQ(UrlEscapeW(L"a b", out, &n, URL_ESCAPE_SEGMENT_ONLY), E_POINTER);
  EXPECT_EQ(n, 6u);  // "a%20b" and its terminator
  wchar_t big[6];
  n = 6;
  EXPECT_EQ(UrlEscapeW(L"a b", big, &n, URL_ESCAPE_SEGMENT_ONLY), S_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(big, L"a%20b");
  EXPECT_EQ(UrlEscapeW(nullptr, big, &n, 0), E_INVALIDARG);
}

TEST(ShlwapiUrl, UnescapeTable) {
  struct Case {
    const wchar_t* in;
    DWORD flags;
    const wchar_t* out;
  } cases[] = {
      {L"a%20b", 0, L"a b"},
      {L"%C3%A4", 0, L"\u00e4"},   // UTF-8 sequence
      {L"%E4", 0, L"\u00e4"},      // a lone byte: its Latin-1 character
      {L"a%2", 0, L"a%2"},
      {L"a%zz", 0, L"a%zz"},
      {L"%5c%5C", 0, L"\\\\"},
      {L"a%20b?x%20y#%20", URL_DONT_UNESCAPE_EXTRA_INFO, L"a b?x%20y#%20"},
      {L"a%20b#x%20y", URL_DONT_UNESCAPE_EXTRA_INFO, L"a b#x%20y"},
      {L"a%20b?x%20y", 0, L"a b?x y"},
  };
  for (const auto& c : cases) EXPECT_EQ(Unescape(c.in, c.flags), c.out) << c.in;
  wchar_t inplace[] = L"x%41%42";
  EXPECT_EQ(UrlUnescapeW(inplace, nullptr, nullptr, URL_UNESCAPE_INPLACE), S_OK);
  EXPECT_STREQ(inplace, L"xAB");
  wchar_t src[] = L"a%20b";
  wchar_t small[2];
  DWORD n = 2;
  EXPECT_EQ(UrlUnescapeW(src, small, &n, 0), E_POINTER);
  EXPECT_EQ(n, 4u);
}

// What the URL class does with a path: escape it as one segment, turn each
// escaped backslash into '/', and read it back unescaped.
TEST(ShlwapiUrl, PathSegmentRoundTrip) {
  std::wstring escaped = Escape(L"C:\\Music\\a b\u00e4.mp3", URL_ESCAPE_SEGMENT_ONLY);
  std::wstring slashed;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped.compare(i, 3, L"%5C") == 0) {
      slashed += L'/';
      i += 2;
    } else {
      slashed += escaped[i];
    }
  }
  EXPECT_EQ(slashed, L"C:/Music/a%20b%C3%A4.mp3");
  EXPECT_EQ(Unescape(slashed.c_str(), URL_DONT_UNESCAPE_EXTRA_INFO), L"C:/Music/a b\u00e4.mp3");
}

TEST(ShlwapiUrl, FileUrlsAndPaths) {
  struct Case {
    const wchar_t* path;
    const wchar_t* url;
  } cases[] = {
      {L"C:\\Music\\a b.mp3", L"file:///C:/Music/a%20b.mp3"},
      {L"\\\\server\\share\\x.mp3", L"file://server/share/x.mp3"},
      {L"C:\\100%\\#1", L"file:///C:/100%25/%231"},
  };
  for (const auto& c : cases) {
    wchar_t out[256];
    DWORD n = 256;
    ASSERT_EQ(UrlCreateFromPathW(c.path, out, &n, 0), S_OK) << c.path;
    EXPECT_STREQ(out, c.url);
    n = 256;
    ASSERT_EQ(PathCreateFromUrlW(c.url, out, &n, 0), S_OK) << c.url;
    EXPECT_STREQ(out, c.path);
  }
  struct Back {
    const wchar_t* url;
    const wchar_t* path;
  } back[] = {
      {L"file://localhost/C:/x/y.txt", L"C:\\x\\y.txt"},
      {L"file:///C|/x", L"C:\\x"},
      {L"FILE:///c:/a%C3%A4", L"c:\\a\u00e4"},
  };
  for (const auto& b : back) {
    wchar_t out[256];
    DWORD n = 256;
    ASSERT_EQ(PathCreateFromUrlW(b.url, out, &n, 0), S_OK) << b.url;
    EXPECT_STREQ(out, b.path);
  }
  wchar_t out[256];
  DWORD n = 256;
  EXPECT_EQ(PathCreateFromUrlW(L"http://host/x", out, &n, 0), E_INVALIDARG);
  n = 256;
  EXPECT_EQ(UrlCreateFromPathW(L"http://host/x", out, &n, 0), S_FALSE);
  EXPECT_STREQ(out, L"http://host/x");
}

TEST(ShlwapiUrl, UrlIs) {
  EXPECT_TRUE(UrlIsW(L"http://x/y", URLIS_URL));
  EXPECT_FALSE(UrlIsW(L"C:\\x", URLIS_URL));
  EXPECT_TRUE(UrlIsFileUrlW(L"file:///C:/x"));
  EXPECT_FALSE(UrlIsFileUrlW(L"http://x"));
  EXPECT_TRUE(UrlIsOpaqueW(L"mailto:a@b.de"));
  EXPECT_TRUE(UrlIsOpaqueW(L"about:blank"));
  EXPECT_FALSE(UrlIsOpaqueW(L"http://x/"));
  EXPECT_TRUE(UrlIsNoHistoryW(L"javascript:void(0)"));
  EXPECT_FALSE(UrlIsNoHistoryW(L"http://x/"));
  EXPECT_TRUE(UrlIsW(L"http://x/dir/", URLIS_DIRECTORY));
  EXPECT_FALSE(UrlIsW(L"http://x/dir/f", URLIS_DIRECTORY));
  EXPECT_TRUE(UrlIsW(L"http://x/?a=1", URLIS_HASQUERY));
  EXPECT_TRUE(UrlIsW(L"https://x", URLIS_APPLIABLE));
}

TEST(ShlwapiUrl, GetPart) {
  const wchar_t* url = L"http://user:pw@www.host.com:8080/p?q=1#f";
  struct Case {
    DWORD part;
    DWORD flags;
    HRESULT hr;
    const wchar_t* out;
  } cases[] = {
      {URL_PART_SCHEME, 0, S_OK, L"http"},        {URL_PART_HOSTNAME, 0, S_OK, L"www.host.com"},
      {URL_PART_USERNAME, 0, S_OK, L"user"},      {URL_PART_PASSWORD, 0, S_OK, L"pw"},
      {URL_PART_PORT, 0, S_OK, L"8080"},          {URL_PART_QUERY, 0, S_OK, L"q=1"},
      {URL_PART_HOSTNAME, URL_PARTFLAG_KEEPSCHEME, S_OK, L"http:www.host.com"},
  };
  for (const auto& c : cases) {
    wchar_t out[128];
    DWORD n = 128;
    EXPECT_EQ(UrlGetPartW(url, out, &n, c.part, c.flags), c.hr) << c.part;
    EXPECT_STREQ(out, c.out) << c.part;
  }
  wchar_t out[128];
  DWORD n = 128;
  EXPECT_EQ(UrlGetPartW(L"http://host/", out, &n, URL_PART_PORT, 0), S_FALSE);
  EXPECT_STREQ(out, L"");
  n = 128;
  EXPECT_EQ(UrlGetPartW(L"mailto:a@b", out, &n, URL_PART_HOSTNAME, 0), E_FAIL);
}

TEST(ShlwapiUrl, CanonicalizeAndCombine) {
  struct Case {
    const wchar_t* in;
    DWORD flags;
    const wchar_t* out;
  } cases[] = {
      {L"http://www.Host.com/a/./b/../c d", 0, L"http://www.host.com/a/c%20d"},
      {L"HTTP://host", 0, L"http://host/"},
      {L"http://host/a/../b", URL_DONT_SIMPLIFY, L"http://host/a/../b"},
      {L"http://h/a b?c d", URL_ESCAPE_SPACES_ONLY | URL_DONT_ESCAPE_EXTRA_INFO, L"http://h/a%20b?c d"},
      {L"http://h/a%20b", URL_UNESCAPE, L"http://h/a b"},
      {L"http://h/dir\\file", 0, L"http://h/dir/file"},
  };
  for (const auto& c : cases) {
    wchar_t out[256];
    DWORD n = 256;
    ASSERT_EQ(UrlCanonicalizeW(c.in, out, &n, c.flags), S_OK) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }

  // RFC 3986 section 5.4.1, on the base "http://a/b/c/d;p?q".
  struct Rel {
    const wchar_t* rel;
    const wchar_t* out;
  } rels[] = {
      {L"g", L"http://a/b/c/g"},       {L"./g", L"http://a/b/c/g"},        {L"g/", L"http://a/b/c/g/"},
      {L"/g", L"http://a/g"},          {L"//g", L"http://g/"},             {L"?y", L"http://a/b/c/d;p?y"},
      {L"g?y", L"http://a/b/c/g?y"},   {L"#s", L"http://a/b/c/d;p?q#s"},   {L"g#s", L"http://a/b/c/g#s"},
      {L"..", L"http://a/b/"},         {L"../g", L"http://a/b/g"},         {L"../../g", L"http://a/g"},
      {L".", L"http://a/b/c/"},        {L"", L"http://a/b/c/d;p?q"},       {L"https://x/y", L"https://x/y"},
  };
  for (const auto& r : rels) {
    wchar_t out[256];
    DWORD n = 256;
    ASSERT_EQ(UrlCombineW(L"http://a/b/c/d;p?q", r.rel, out, &n, 0), S_OK) << r.rel;
    EXPECT_STREQ(out, r.out) << r.rel;
  }
}

}  // namespace
