/*
 * Checks how connection settings are stored in an XML element, read back and turned into the
 * arguments for opening an internet session. The written XML is read by the xmllint tool as well
 * as by the program's own parser, so an error shared by writer and reader would still show. The
 * later tests follow a connection type and server text into access type, proxy and bypass, and
 * from there into libcurl's proxy options.
 */
#include "appgui/ConnectionOptions.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/InternetOpenParams.h"

namespace {

using sonvera::xml::Document;
using sonvera::xml::Node;

// Searches depth first: a node, then everything below it, then its next sibling, so the first
// match in document order wins. A null node ends the recursion and is also the answer when nothing
// matches.
Node FindElement(Node n, const std::wstring& name) {
  for (; !n.IsNull(); n = n.GetNextSibling()) {
    if (n.GetNodeName() == name) return n;
    Node below = FindElement(n.GetFirstChild(), name);
    if (!below.IsNull()) return below;
  }
  return Node();
}

// xmllint --xpath ends its answer with a line feed in some versions.
std::string XPath(const std::string& expr, const std::string& xml) {
  // The "-" makes xmllint read the document from standard input. The checks use EXPECT because
  // ASSERT needs a function that returns void.
  const auto r = sonvera::testing::RunTool({"xmllint", "--xpath", expr, "-"}, xml);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out = r.out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ConnectionOptions, WritesOneElementThatXmllintReadsAndThatReadsBack) {
  Document doc;
  Node root = doc.CreateElement(L"document");
  ASSERT_TRUE(doc.GetDocumentNode().AppendChild(root));
  CConnectionOptions options;
  options.m_connType = CConnectionOptions::ConnProxy;
  // Quotes, angle brackets and the ampersand must be escaped in an attribute. The last letter,
  // U+00E4, has to come out as the two UTF-8 bytes C3 A4.
  options.m_proxyServer = L"http=proxy.lan:3128 \"<&>\" \u00e4";
  Node element = options.Write(doc, root);
  EXPECT_EQ(element.GetNodeName(), L"ConnectionOptions");
  const std::string xml = doc.GetXML();

  EXPECT_EQ(XPath("string(/document/ConnectionOptions/@ConnType)", xml), "2");
  EXPECT_EQ(XPath("string(/document/ConnectionOptions/@ProxyServer)", xml), "http=proxy.lan:3128 \"<&>\" \xc3\xa4");
  EXPECT_EQ(XPath("count(//ConnectionOptions)", xml), "1");

  Document back;
  ASSERT_TRUE(back.LoadXML(sonvera::win32::Utf8ToWide(xml)));
  CConnectionOptions read;
  EXPECT_TRUE(read.Read(FindElement(back.GetFirstChild(), L"ConnectionOptions")));
  EXPECT_EQ(read.m_connType, 2);
  EXPECT_EQ(std::wstring(read.m_proxyServer.GetString()), std::wstring(options.m_proxyServer.GetString()));
}

TEST(ConnectionOptions, MissingAttributesLeaveTheMembers) {
  struct Case {
    const wchar_t* xml;
    int typeWant;
    const wchar_t* proxyWant;
  };
  // An attribute that is missing leaves the starting values 0 and empty text. A type without
  // digits, "abc", ends as 0, and 99999999999 is cut to the largest 32-bit value, 2147483647.
  const Case cases[] = {
      {L"<ConnectionOptions/>", 0, L""},
      {L"<ConnectionOptions ConnType=\"1\"/>", 1, L""},
      {L"<ConnectionOptions ProxyServer=\"p:8080\"/>", 0, L"p:8080"},
      {L"<ConnectionOptions ConnType=\"abc\" ProxyServer=\"\"/>", 0, L""},
      {L"<ConnectionOptions ConnType=\"99999999999\"/>", 2147483647, L""},
  };
  for (const Case& c : cases) {
    Document doc;
    ASSERT_TRUE(doc.LoadXML(c.xml));
    CConnectionOptions options;
    EXPECT_TRUE(options.Read(doc.GetFirstChild())) << c.xml;
    EXPECT_EQ(options.m_connType, c.typeWant) << c.xml;
    EXPECT_EQ(std::wstring(options.m_proxyServer.GetString()), c.proxyWant) << c.xml;
  }
  // A present ProxyServer replaces, a missing one keeps what was there.
  Document doc;
  ASSERT_TRUE(doc.LoadXML(L"<ConnectionOptions ConnType=\"2\"/>"));
  CConnectionOptions options;
  options.m_proxyServer = L"kept:1";
  options.Read(doc.GetFirstChild());
  EXPECT_EQ(std::wstring(options.m_proxyServer.GetString()), L"kept:1");
  // A null node counts as success and changes nothing, so the type 2 read just before is still
  // there.
  EXPECT_TRUE(options.Read(Node()));
  EXPECT_EQ(options.m_connType, 2);
}

TEST(ConnectionOptions, WriteWithoutParentRaisesEPointer) {
  Document doc;
  CConnectionOptions options;
  try {
    options.Write(doc, Node());
    ADD_FAILURE() << "no exception";
  } catch (const CSerializerComError& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
}

TEST(ConnectionOptions, InternetOpenParamsFollowTheConnectionType) {
  struct Case {
    int type;
    const wchar_t* server;
    DWORD accessWant;
    const wchar_t* proxyWant;  // null: no proxy text
    const wchar_t* storedWant;
  };
  // Types 0, 1 and 2 give access 0, 1 and 3; unknown types such as 5 and -1 fall back to 0. Only
  // type 2 trims the server text, and it stores the trimmed text back in the options, while type 1
  // keeps " p:1 " as it was. A blank server still gives access 3, but with a null proxy.
  const Case cases[] = {
      {0, L"p:1", 0, nullptr, L"p:1"},
      {1, L" p:1 ", 1, nullptr, L" p:1 "},
      {2, L"  proxy.lan:3128\t ", 3, L"proxy.lan:3128", L"proxy.lan:3128"},
      {2, L"   ", 3, nullptr, L""},
      {2, L"", 3, nullptr, L""},
      {5, L"p:1", 0, nullptr, L"p:1"},
      {-1, L"", 0, nullptr, L""},
  };
  for (const Case& c : cases) {
    CConnectionOptions options;
    options.m_connType = c.type;
    options.m_proxyServer = c.server;
    // The outputs start with values no case expects, so one that the call left unwritten would
    // fail the checks.
    DWORD access = 77;
    const wchar_t* proxy = L"stale";
    const wchar_t* bypass = L"stale";
    options.GetInternetOpenParams(access, proxy, bypass);
    EXPECT_EQ(access, c.accessWant) << c.type;
    EXPECT_EQ(bypass, nullptr) << c.type;
    if (c.proxyWant == nullptr) {
      EXPECT_EQ(proxy, nullptr) << c.type;
    } else {
      ASSERT_NE(proxy, nullptr) << c.type;
      EXPECT_STREQ(proxy, c.proxyWant);
      // The pointer leads into the options' own string, so it must not be freed and is good only
      // while that string lives unchanged.
      EXPECT_EQ(proxy, options.m_proxyServer.GetString());  // owned by the options
    }
    EXPECT_EQ(std::wstring(options.m_proxyServer.GetString()), c.storedWant) << c.type;
  }
}

// The arguments end up as libcurl's proxy options for the downloads.
TEST(ConnectionOptions, ParamsBecomeCurlProxyOptions) {
  struct Case {
    int type;
    const wchar_t* server;
    bool ok;
    const char* proxyWant;
    const char* noProxyWant;
  };
  // Type 1 becomes "*" in noProxy, which libcurl takes as no proxy for any host. Type 2 without a
  // server is refused, because its access type calls for a proxy text that isn't there, and both
  // strings stay empty.
  const Case cases[] = {
      {0, L"", true, "", ""},
      {1, L"", true, "", "*"},
      {2, L" proxy.lan:3128 ", true, "proxy.lan:3128", ""},
      {2, L"", false, "", ""},
  };
  for (const Case& c : cases) {
    CConnectionOptions options;
    options.m_connType = c.type;
    options.m_proxyServer = c.server;
    DWORD access = 0;
    const wchar_t* proxy = nullptr;
    const wchar_t* bypass = nullptr;
    options.GetInternetOpenParams(access, proxy, bypass);
    sonvera::inet::CurlProxyOptions curl;
    EXPECT_EQ(sonvera::inet::MapInternetOpenParams(access, proxy, bypass, &curl), c.ok) << c.type;
    EXPECT_EQ(curl.proxy, c.proxyWant) << c.type;
    EXPECT_EQ(curl.noProxy, c.noProxyWant) << c.type;
  }
}

}  // namespace
