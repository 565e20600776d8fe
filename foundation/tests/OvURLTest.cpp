/*
 * Splits, edits, rebuilds, escapes and converts addresses, and compares each outcome with literal
 * text. A table row or short sequence feeds a text to OvURL, and the getters then show the
 * components it was split into. Setters work the other way: they change a component and the text
 * is built again from the components, so many cases check both directions. The later tests turn
 * file addresses into OvPath and back, encode queries through CURLEncode, and check which texts
 * count as web addresses.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvURL.h"
#include "foundation/URLEncode.h"
#include "platform/win32/base/Errors.h"

using namespace OvOSAL;

namespace {

// Returning std::wstring makes EXPECT_EQ compare characters. Two const wchar_t* operands would be
// compared as pointers.
std::wstring W(const OvString& s) { return static_cast<const wchar_t*>(s); }

// Reads the parameters by index in the order OvURL holds them. Comparing the result with a Params
// value therefore checks the order as well as the names and values.
std::vector<std::pair<std::wstring, std::wstring>> Parameters(const OvURL& url) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (unsigned i = 0; i < url.GetParameterCount(); ++i) {
    OvString name, value;
    url.GetParameter(i, name, value);
    out.emplace_back(W(name), W(value));
  }
  return out;
}

using Params = std::vector<std::pair<std::wstring, std::wstring>>;

}  // namespace

TEST(OvURL, SplitsTexts) {
  struct Case {
    const wchar_t* text;
    OvURL::EProtocol protocol;
    const wchar_t *user, *password, *host, *domain, *tld;
    unsigned short port;
    const wchar_t* path;
    Params parameters;
    const wchar_t* fragment;
  } cases[] = {
      {L"http://w.x.y:8080/dir/page.html?b=2&a=1#top", OvURL::eProtocolHttp, L"", L"", L"w", L"x", L"y", 8080,
       L"dir/page.html", {{L"b", L"2"}, {L"a", L"1"}}, L"top"},
      {L"http://user:pw@host/", OvURL::eProtocolHttp, L"user", L"pw", L"host", L"", L"", 0, L"", {}, L""},
      {L"https://me@w.x.y.z/", OvURL::eProtocolHttps, L"me", L"", L"w.x", L"y", L"z", 0, L"", {}, L""},
      {L"http://192.168.0.1/", OvURL::eProtocolHttp, L"", L"", L"192.168", L"0", L"1", 0, L"", {}, L""},
      {L"http://host:70000/", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 4464, L"", {}, L""},
      {L"http://host:abc/", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"", {}, L""},
      {L"http://host/a?x=1&&y=2&z#f", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"a",
       {{L"y", L"2"}, {L"x", L"1"}}, L"f"},
      {L"http://host/a?x=1&x=2", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"a", {{L"x", L"1"}}, L""},
      {L"HTTP://host/", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"", {}, L""},
      {L"ftp://host/x", OvURL::eProtocolUnknown, L"", L"", L"host", L"", L"", 0, L"x", {}, L""},
      {L"about:blank", OvURL::eProtocolUnknown, L"", L"", L"", L"", L"", 0, L"", {}, L""},
      {L"javascript:void(0)", OvURL::eProtocolUnknown, L"", L"", L"", L"", L"", 0, L"", {}, L""},
      {L"file:///C:/Music/a%20b.mp3", OvURL::eProtocolFile, L"", L"", L"", L"", L"", 0, L"C:/Music/a%20b.mp3", {}, L""},
      {L"http://host//a/b", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"a/b", {}, L""},
      {L"http://host//a?q=1", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"/a", {{L"q", L"1"}}, L""},
      {L"http://host/p:x/y", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"p:x/y", {}, L""},
      // Texts building writes itself, and an address in the query: a host with one dot, a port at
      // the end, a host followed directly by "?" or "#", "@" after the host.
      {L"http://x.y/", OvURL::eProtocolHttp, L"", L"", L"x", L"", L"y", 0, L"", {}, L""},
      {L"http://host:8080", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 8080, L"", {}, L""},
      {L"http://host?x=1#f", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"", {{L"x", L"1"}}, L"f"},
      {L"http://host:81#f", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 81, L"", {}, L"f"},
      {L"http://host/mail?to=a@b", OvURL::eProtocolHttp, L"", L"", L"host", L"", L"", 0, L"mail", {{L"to", L"a@b"}},
       L""},
  };
  // The whole table runs against freshly built objects, so no row depends on the one before it.
  for (const Case& c : cases) {
    OvURL url{OvString(c.text)};
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(url, c.text);  // assigning keeps the text
    EXPECT_EQ(url.GetProtocol(url.GetProtocol(c.protocol)), c.protocol);
    EXPECT_EQ(W(url.GetUser()), c.user);
    EXPECT_EQ(W(url.GetPassword()), c.password);
    EXPECT_EQ(W(url.GetHost()), c.host);
    EXPECT_EQ(W(url.GetDomain()), c.domain);
    EXPECT_EQ(W(url.GetTLD()), c.tld);
    EXPECT_EQ(url.GetPort(), c.port);
    EXPECT_EQ(W(url.GetPath()), c.path);
    EXPECT_EQ(Parameters(url), c.parameters);
    EXPECT_EQ(W(url.GetFragment()), c.fragment);
  }
}

TEST(OvURL, RebuildsAfterSetters) {
  struct Case {
    const wchar_t* text;
    // A plain function pointer is enough because the lambdas in the table capture nothing. A
    // lambda with a capture would not convert to it.
    void (*change)(OvURL&);
    const wchar_t* built;
  } cases[] = {
      {L"http://user:pw@host/", [](OvURL& u) { u.SetPort(0); }, L"http://user:pw@host"},
      {L"ftp://host/x", [](OvURL& u) { u.SetPort(21); }, L"ftp://host:21/x"},  // the scheme stays
      {L"ftp://host/x", [](OvURL& u) { u.SetProtocol(OvURL::eProtocolUnknown); }, L"://host/x"},
      {L"ftp://host/x", [](OvURL& u) { u.SetProtocol(OvURL::eProtocolHttps); }, L"https://host/x"},
      {L"HTTP://host/", [](OvURL& u) { u.SetPath(OvString(L"a b")); }, L"http://host/a b"},  // nothing escaped
      {L"http://x.y/", [](OvURL& u) { u.SetFragment(OvString(L"f")); }, L"http://x.y#f"},
      {L"http://host/", [](OvURL& u) { u.SetPassword(OvString(L"secret")); }, L"http://:secret@host"},
      {L"http://a.b.c/", [](OvURL& u) { u.SetDomain(OvString()); }, L"http://a.c"},
      {L"http://a.b.c/", [](OvURL& u) { u.SetTLD(OvString(L"org")); }, L"http://a.b.org"},
      {L"http://host/", [](OvURL& u) { u.SetUser(OvString(L"me")); }, L"http://me@host"},
      {L"http://host/", [](OvURL& u) { u.SetHost(OvString(L"other")); }, L"http://other"},
      {L"about:blank", [](OvURL& u) { u.SetHost(OvString(L"h")); }, L"://h"},
  };
  for (const Case& c : cases) {
    OvURL url{OvString(c.text)};
    c.change(url);
    EXPECT_STREQ(url, c.built) << c.text;
  }
}

// The components are set one by one on an empty OvURL, and the result must equal the first text in
// the table of SplitsTexts. Together the two tests pin both directions for the same address.
TEST(OvURL, BuildExampleSplitsBackToItsComponents) {
  OvURL url;
  url.SetProtocol(OvURL::eProtocolHttp);
  url.SetHost(OvString(L"w"));
  url.SetDomain(OvString(L"x"));
  url.SetTLD(OvString(L"y"));
  url.SetPort(8080);
  url.SetPath(OvString(L"dir/page.html"));
  url.AddParameter(OvString(L"a"), OvString(L"1"));
  url.AddParameter(OvString(L"b"), OvString(L"2"));
  url.SetFragment(OvString(L"top"));
  EXPECT_STREQ(url, L"http://w.x.y:8080/dir/page.html?b=2&a=1#top");
  // Going through the text makes the new object split it again. Copying url directly would carry
  // the components over and prove nothing about splitting.
  OvURL again{OvString(static_cast<const wchar_t*>(url))};
  EXPECT_EQ(W(again.GetFQDN()), L"w.x.y");
  EXPECT_EQ(again.GetPort(), 8080);
  EXPECT_EQ(Parameters(again), (Params{{L"b", L"2"}, {L"a", L"1"}}));
  // Texts that building writes with an empty path split back to the same text.
  for (const wchar_t* text : {L"http://host:8080", L"http://host?x=1", L"http://x.y#f", L"http://h.d.t:9?a=b#c"}) {
    // The braces matter here: with parentheses, OvURL u(OvString(text)) would declare a function
    // named u with a parameter named text.
    OvURL u{OvString(text)};
    // Setting the port to its present value changes no component but forces a rebuild, so the next
    // check sees built text and not the text that was assigned.
    u.SetPort(u.GetPort());
    EXPECT_STREQ(u, text);
  }
}

// Parameters are sorted by name, highest UTF-16 code unit first, whatever the order of adding.
// U+1F600 is stored as the pair D83D DE00, so its first unit lies below FF21 and it comes second,
// although its code point is larger. After it follow b (62), a (61) and B (42).
TEST(OvURL, ParametersInDescendingCodeUnitOrder) {
  OvURL url{OvString(L"http://host/p")};
  url.AddParameter(OvString(L"a"), OvString(L"1"));
  url.AddParameter(OvString(L"b"), OvString(L"2"));
  EXPECT_STREQ(url, L"http://host/p?b=2&a=1");
  url.AddParameter(OvString(L"a"), OvString(L"changed"));  // the first value stays
  url.AddParameter(OvString(L"B"), OvString(L"3"));
  url.AddParameter(OvString(L"\uFF21"), OvString(L"5"));      // U+FF21 sorts above U+1F600 in UTF-16
  url.AddParameter(OvString(L"\U0001F600"), OvString(L"4"));
  EXPECT_EQ(Parameters(url), (Params{{L"\uFF21", L"5"}, {L"\U0001F600", L"4"}, {L"b", L"2"}, {L"a", L"1"}, {L"B", L"3"}}));
  // An index past the end leaves both output strings as they were, so a caller cannot tell from
  // empty strings that the index was wrong.
  OvString name(L"keep"), value(L"keep");
  url.GetParameter(9, name, value);
  EXPECT_EQ(W(name), L"keep");
  // The text is copied into a std::wstring so that a later change inside url could not alter the
  // value it is compared with.
  const std::wstring before = static_cast<const wchar_t*>(url);
  // Index 0 is the first name in descending order, here U+FF21. Index 42 is past the end and
  // ignored, so the count falls from 5 to 4. Until something rebuilds the text, it still contains
  // the removed parameter.
  url.RemoveParameter(0);
  url.RemoveParameter(42);
  EXPECT_EQ(url.GetParameterCount(), 4u);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(url)), before);  // removing does not rebuild
}

TEST(OvURL, ProtocolOfTheTextAndOfSchemes) {
  struct Case {
    const wchar_t* text;
    OvURL::EProtocol expected;
  } texts[] = {{L"https://h/", OvURL::eProtocolHttps}, {L"http://h/", OvURL::eProtocolHttp},
               {L"HTTP://host/", OvURL::eProtocolUnknown}, {L"about:blank", OvURL::eProtocolAbout},
               {L"javascript:x", OvURL::eProtocolJavascript}, {L"file:///C:/x", OvURL::eProtocolFile},
               {L"ftp://h/", OvURL::eProtocolUnknown}, {L"", OvURL::eProtocolUnknown}};
  for (const Case& c : texts) EXPECT_EQ(OvURL(c.text).GetProtocol(), c.expected) << c.text;
  OvURL url;
  EXPECT_EQ(url.GetProtocol(OvString(L"HTTPS://")), OvURL::eProtocolHttps);
  EXPECT_EQ(url.GetProtocol(OvString(L"File:")), OvURL::eProtocolFile);
  EXPECT_EQ(url.GetProtocol(OvString(L"gopher")), OvURL::eProtocolUnknown);
  EXPECT_EQ(W(url.GetProtocol(OvURL::eProtocolJavascript)), L"javascript");
  // A value without a scheme text gives an empty string, the same answer as for eProtocolUnknown.
  EXPECT_EQ(W(url.GetProtocol(static_cast<OvURL::EProtocol>(6))), L"");
  EXPECT_EQ(W(url.GetProtocol(OvURL::eProtocolUnknown)), L"");
}

// Comparison works on the characters of the text. Copying and assigning carry the components
// along, and emptying the source afterwards must leave the copy's components intact.
TEST(OvURL, EmptyComparisonAndCopies) {
  OvURL url{OvString(L"http://u:p@a.b.c:1/d?e=f#g")};
  OvURL copy(url), assigned;
  assigned = url;
  EXPECT_TRUE(copy == url);
  EXPECT_TRUE(assigned == L"http://u:p@a.b.c:1/d?e=f#g");
  EXPECT_FALSE(url == L"HTTP://u:p@a.b.c:1/d?e=f#g");  // case matters
  EXPECT_EQ(Parameters(assigned), (Params{{L"e", L"f"}}));
  url.Empty();
  EXPECT_TRUE(url.IsEmpty());
  EXPECT_EQ(url.GetParameterCount(), 0u);
  EXPECT_EQ(url.GetPort(), 0);
  for (const OvString& s : {url.GetUser(), url.GetPassword(), url.GetFQDN(), url.GetPath(), url.GetFragment()})
    EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(W(copy.GetFQDN()), L"a.b.c");  // the copy is its own
}

// Without an argument, Escaping and UnEscaping convert the parameters and the fragment and rebuild
// the text. Characters beyond ASCII are escaped by their UTF-8 bytes: U+00E4 is C3 A4 and becomes
// %C3%A4. The static overloads convert a bare string and touch no object.
TEST(OvURL, EscapesParametersAndFragment) {
  OvURL url{OvString(L"http://host/p?q=a b&k=x\u00e4#frag ment")};
  url.Escaping();
  EXPECT_STREQ(url, L"http://host/p?q=a%20b&k=x%C3%A4#frag%20ment");
  url.UnEscaping();
  EXPECT_STREQ(url, L"http://host/p?q=a b&k=x\u00e4#frag ment");
  EXPECT_EQ(W(OvURL::Escaping(OvString())), L"");
  EXPECT_EQ(W(OvURL::Escaping(OvString(L"a\\b"))), L"a%5Cb");
  EXPECT_EQ(W(OvURL::UnEscaping(OvString(L"a%20b?c%20d"))), L"a b?c%20d");  // from "?" on: left alone
  // Escaping a parameter keeps its "=", so it splits back into name and value.
  OvURL one{OvString(L"http://h/?x y=1")};
  one.Escaping(OvURL::eComponentParameters);
  EXPECT_EQ(Parameters(one), (Params{{L"x%20y", L"1"}}));
  // The whole text: components follow the converted text.
  OvURL whole{OvString(L"http://h/a%20b")};
  whole.UnEscaping(OvURL::eComponentURL);
  EXPECT_EQ(W(whole.GetPath()), L"a b");
  EXPECT_STREQ(whole, L"http://h/a b");
}

// Each row is checked in both directions. A drive path gets an empty host, hence three slashes,
// while the server of a network path becomes the host. Backslashes turn into slashes, and other
// characters are escaped as UTF-8, so U+00FC becomes %C3%BC.
TEST(OvURL, ConvertsBetweenFileUrlsAndPaths) {
  struct Case {
    const wchar_t* path;
    const wchar_t* url;
  } cases[] = {
      {L"C:\\Music\\a b.mp3", L"file:///C:/Music/a%20b.mp3"},
      {L"\\\\server\\share\\x.mp3", L"file://server/share/x.mp3"},
      {L"D:\\Bilder\\Gr\u00fc\u00dfe.jpg", L"file:///D:/Bilder/Gr%C3%BC%C3%9Fe.jpg"},
  };
  for (const Case& c : cases) {
    OvURL url{OvPath(c.path)};
    EXPECT_STREQ(url, c.url) << c.path;
    OvPath back;
    ASSERT_TRUE(OvURL(c.url).ConvertToOvPath(back, true)) << c.url;
    EXPECT_STREQ(static_cast<const wchar_t*>(back), c.path);
  }
  OvPath raw;
  // With false as the second argument the slashes are still converted, but %20 stays in the path
  // as three characters.
  ASSERT_TRUE(OvURL(L"file:///C:/Music/a%20b.mp3").ConvertToOvPath(raw, false));
  EXPECT_STREQ(static_cast<const wchar_t*>(raw), L"C:\\Music\\a%20b.mp3");
  // ConvertToOvPath returns false for another scheme or a missing path, and must then leave the
  // output alone. The path is filled beforehand so that a stray write would show.
  OvPath untouched(L"C:\\keep.txt");
  EXPECT_FALSE(OvURL(L"http://host/x").ConvertToOvPath(untouched, true));
  EXPECT_FALSE(OvURL(L"file://host").ConvertToOvPath(untouched, true));  // no path
  EXPECT_STREQ(static_cast<const wchar_t*>(untouched), L"C:\\keep.txt");
  OvURL assigned;
  assigned = OvPath(L"C:\\a.txt");
  EXPECT_STREQ(assigned, L"file:///C:/a.txt");
}

// In the query, reserved characters such as "$", "+" and "@" are escaped, and a "#" there becomes
// %23 and does not start a fragment. The characters "&", "=", "?" and an existing %41 stay as they
// are, so separators survive and nothing is escaped twice. The space before the query also becomes
// %20.
TEST(URLEncode, EncodesTheQueryOnly) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"http://host/a b/x?q=\u00e4 b~", L"http://host/a%20b/x?q=%C3%A4%20b%7E"},
      {L"http://host/p?a=1&b=%41&c=?", L"http://host/p?a=1&b=%41&c=?"},
      {L"http://host/p?x#y", L"http://host/p?x%23y"},
      {L"https://h.de/s?t=$+,:;@\"<>\\^[]`{|}", L"https://h.de/s?t=%24%2B%2C%3A%3B%40%22%3C%3E%5C%5E%5B%5D%60%7B%7C%7D"},
      {L"http://host/plain", L"http://host/plain"},
  };
  for (const Case& c : cases) {
    CURLEncode encoder(c.in, true);
    EXPECT_EQ(W(encoder.GetEncodedURL()), c.out) << c.in;
  }
  EXPECT_EQ(W(CURLEncode::EncodeExtraInfo(OvString(L"\u00e4 ~"))), L"%C3%A4%20%7E");
  // Not crackable: canonicalisation fails too, and the address comes back as it is.
  CURLEncode plain(true);
  EXPECT_EQ(W(plain.Encode(L"no address")), L"no address");
  EXPECT_EQ(W(plain.GetEncodedURL()), L"no address");
}

TEST(URLEncode, OnlyWebAddressesAreOpened) {
  for (const wchar_t* refused : {L"file:///etc/passwd", L"javascript:alert(1)", L"about:blank", L"ftp://host/x",
                                 L"/usr/bin/xterm", L"C:\\Windows\\notepad.exe", L"mailto:a@b.c", L"", L"http:/x"}) {
    // The last error is cleared on each pass, so ERROR_ACCESS_DENIED must come from this call and
    // cannot be left over from the previous text.
    SetLastError(0);
    EXPECT_FALSE(OpenWebAddress(refused)) << refused;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << refused;
  }
  EXPECT_TRUE(IsWebAddress(OvString(L"http://host/")));
  EXPECT_TRUE(IsWebAddress(OvString(L"HTTPS://host/x?y")));
  EXPECT_FALSE(IsWebAddress(OvString(L"httpx://host/")));
  EXPECT_FALSE(IsWebAddress(OvString(L"://host/")));
  EXPECT_FALSE(IsWebAddress(OvString(L"http:///x")));
  EXPECT_FALSE(IsWebAddress(OvString(L"https://user@/x")));
}
