// Web links and their stored form: round trips judged by xmllint, hostile
// addresses refused, damaged link lists ignored, dialog names cleaned.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "navigation/navigator/WebLink.h"
#include "navigation/navigator/detail/StateFile.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"

using namespace navtest;

namespace {

void ExpectLintClean(const std::string& host) {
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

std::string XPathCount(const std::string& host, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, host});
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

void WriteHost(const std::string& host, const std::string& body) { std::ofstream(host, std::ios::binary) << body; }

CWebBrowserLink MakeLink(const wchar_t* url, const wchar_t* title) {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  link.SetGuid(CGuid::Create());
  return link;
}

}  // namespace

TEST(WebLink, ALinkListRoundTripsThroughItsFileInOrder) {
  CWebBrowserLinkList list;
  CWebBrowserLink a = MakeLink(L"https://radio.example.org/charts?x=1&y=\"2\"", L"Charts <neu> & \"frisch\"");
  a.SetMimeType(L"text/html");
  a.SetDownloadLocation(L"C:\\Musik\\Downloads");
  list.Links().push_back(a);
  list.Links().push_back(MakeLink(L"HTTP://Example.COM/", L""));
  list.Links().push_back(MakeLink(L"http://example.net/ümlaut/日本", L"Ünïcode 日本"));
  const std::string host = HostFile("links.xml");
  ASSERT_TRUE(weblink::SaveLinkListFile(WinFile("links.xml").c_str(), list));
  ExpectLintClean(host);
  EXPECT_EQ(XPathCount(host, "count(/document/WebLinkList/WebLink)"), "3");
  EXPECT_EQ(XPathCount(host, "string(/document/WebLinkList/WebLink[1]/@Titel)"), "Charts <neu> & \"frisch\"");

  CWebBrowserLinkList read;
  ASSERT_TRUE(weblink::LoadLinkListFile(WinFile("links.xml").c_str(), read));
  ASSERT_EQ(read.Links().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CWebBrowserLink& w = list.Links()[i];
    const CWebBrowserLink& r = read.Links()[i];
    EXPECT_EQ(r.GetURL(), w.GetURL()) << i;
    EXPECT_EQ(r.GetTitle(), w.GetTitle()) << i;
    EXPECT_TRUE(r.GetGuid() == w.GetGuid()) << i;
    EXPECT_EQ(r.GetMimeType(), w.GetMimeType()) << i;
    EXPECT_EQ(r.GetDownloadLocation(), w.GetDownloadLocation()) << i;
  }
  EXPECT_EQ(read.Links()[1].GetDisplayText(), L"HTTP://Example.COM/");
}

TEST(WebLink, TheElementCarriesItsFiveAttributesInOrderAndMissingOnesStayEmpty) {
  sonvera::xml::Document doc;
  sonvera::xml::Node root = navigator_detail::CreateStateDocument(doc);
  CWebBrowserLink link = MakeLink(L"http://a.example/", L"A");
  link.Write(doc, root);
  const std::string xml = doc.GetXML();
  const size_t url = xml.find("URL="), title = xml.find("Titel="), guid = xml.find("Guid="),
               location = xml.find("DownloadLocation="), mime = xml.find("MimeType=");
  ASSERT_NE(mime, std::string::npos) << xml;
  EXPECT_TRUE(url < title && title < guid && guid < location && location < mime) << xml;

  sonvera::xml::Document other;
  ASSERT_TRUE(other.LoadXML(L"<WebLink URL=\"https://b.example/x\"/>"));
  CWebBrowserLink read = MakeLink(L"http://old.example/", L"alt");
  ASSERT_TRUE(read.Read(other.GetFirstChild()));
  EXPECT_EQ(read.GetURL(), L"https://b.example/x");
  EXPECT_TRUE(read.GetTitle().IsEmpty());
  EXPECT_TRUE(read.GetGuid().IsNil());
  EXPECT_EQ(read.GetDisplayText(), L"https://b.example/x");
}

TEST(WebLink, OnlyWebAddressesAreTaken) {
  const std::wstring longHost = L"http://" + std::wstring(weblink::kMaxUrlLength - 7, L'a') + L"/";
  struct Case {
    std::wstring url;
    bool taken;
  } cases[] = {
      {L"http://example.com/", true},
      {L"https://example.com", true},
      {L"HtTpS://example.com/a?b#c", true},
      {L"http://[::1]:8080/", true},
      {longHost.substr(0, weblink::kMaxUrlLength), true},
      {longHost, false},  // one character too long
      {L"", false},
      {L"javascript:alert(1)", false},
      {L" javascript:alert(1)", false},
      {L"JAVASCRIPT://example.com/%0aalert(1)", false},
      {L"file:///etc/passwd", false},
      {L"file://C:/Windows/system.ini", false},
      {L"data:text/html,<script>alert(1)</script>", false},
      {L"vbscript:msgbox", false},
      {L"ftp://example.com/", false},
      {L"about:blank", false},
      {L"http:/example.com", false},
      {L"http:///etc/passwd", false},
      {L"http://", false},
      {L"//example.com/", false},
      {L"http://exa\nmple.com/", false},
      {L"http://example.com/\r\nSet-Cookie: a", false},
      {L"http://example.com/\x7f", false},
      {L"http://example.com/\x85", false},
      {std::wstring(L"http://example.com/\0x", 21), true},  // the text ends at the NUL
  };
  for (const auto& c : cases) EXPECT_EQ(weblink::IsWebUrl(c.url.c_str()), c.taken) << sonvera::win32::WideToUtf8(c.url);
}

TEST(WebLink, HostileLinksInAListAreLeftOutAndTheRestIsKept) {
  const std::string host = HostFile("hostile.xml");
  WriteHost(host,
            "<document versionMajor=\"1\" versionMinor=\"0\"><WebLinkList>"
            "<WebLink URL=\"javascript:alert(1)\" Titel=\"js\"/>"
            "<WebLink URL=\"https://ok.example/1\" Titel=\"eins\"/>"
            "<WebLink URL=\"file:///etc/passwd\" Titel=\"file\"/>"
            "<WebLink URL=\"data:text/html;base64,PHNjcmlwdD4=\" Titel=\"data\"/>"
            "<WebLink URL=\"http://ctl.example/&#9;x\" Titel=\"control\"/>"
            "<WebLink Titel=\"no address\"/>"
            "<WebLink URL=\"http://" + std::string(5000, 'a') + "/\" Titel=\"long\"/>"
            "<Other URL=\"http://other.example/\"/>"
            "<WebLink URL=\"http://ok.example/2\" Titel=\"zwei\"/>"
            "</WebLinkList></document>");
  CWebBrowserLinkList list;
  ASSERT_TRUE(weblink::LoadLinkListFile(WinFile("hostile.xml").c_str(), list));
  ASSERT_EQ(list.Links().size(), 2u);
  EXPECT_EQ(list.Links()[0].GetTitle(), L"eins");
  EXPECT_EQ(list.Links()[1].GetTitle(), L"zwei");
  EXPECT_EQ(list.Refused(), 6u);
}

TEST(WebLink, ADamagedListIsIgnoredTheDefaultsStandAndSavingRewritesIt) {
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"not XML", "\x01garbage<<<"},
      {"cut short", "<document><WebLinkList><WebLink URL=\"http://a.example/\""},
      {"wrong root", "<WebLinkList><WebLink URL=\"http://a.example/\"/></WebLinkList>"},
      {"no list", "<document><NavigatorTree/></document>"},
      {"not UTF-8", "<document><WebLinkList><WebLink URL=\"http://a.example/\" Titel=\"\xff\"/></WebLinkList></document>"},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
       "<document><WebLinkList><WebLink URL=\"http://a.example/\" Titel=\"&b;\"/></WebLinkList></document>"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<document><WebLinkList><WebLink URL=\"http://a.example/\" Titel=\"&x;\"/></WebLinkList></document>"},
      {"too large", "<document>" + std::string(navigator_detail::kMaxStateFileBytes, ' ') + "</document>"},
  };
  CWebBrowserLinkList defaults;
  defaults.Links().push_back(MakeLink(L"https://default.example/", L"Vorgabe"));
  const std::string host = HostFile("damaged-links.xml");
  const std::wstring path = WinFile("damaged-links.xml");
  for (const auto& c : cases) {
    WriteHost(host, c.body);
    CWebBrowserLinkList list = defaults;
    EXPECT_FALSE(weblink::LoadLinkListFile(path.c_str(), list)) << c.what;
    ASSERT_EQ(list.Links().size(), 1u) << c.what;
    EXPECT_EQ(list.Links()[0].GetTitle(), L"Vorgabe") << c.what;
  }
  CWebBrowserLinkList missing = defaults;
  EXPECT_FALSE(weblink::LoadLinkListFile(WinFile("no-such-links.xml").c_str(), missing));
  EXPECT_EQ(missing.Links().size(), 1u);
  ASSERT_TRUE(weblink::SaveLinkListFile(path.c_str(), defaults));
  ExpectLintClean(host);
  CWebBrowserLinkList again;
  ASSERT_TRUE(weblink::LoadLinkListFile(path.c_str(), again));
  ASSERT_EQ(again.Links().size(), 1u);
  EXPECT_EQ(again.Links()[0].GetURL(), L"https://default.example/");
}

TEST(WebLink, NamesFromDialogsLoseSeparatorsAndDotNames) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"Meine Seite", L"Meine Seite"},
      {L"  Radio  ", L"Radio"},
      {L"../../Windows/win.ini", L"....Windowswin.ini"},
      {L"a\\b/c", L"abc"},
      {L".", L""},
      {L"..", L""},
      {L" / .. \\ ", L""},
      {L"/./", L""},
      {L"Zeile\r\nzwei\tdrei", L"Zeilezweidrei"},
      {L"", L""},
      {L"...", L"..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(weblink::CleanName(c.in))), std::wstring(c.out))
        << sonvera::win32::WideToUtf8(c.in);
  EXPECT_TRUE(weblink::CleanName(nullptr).IsEmpty());
}
