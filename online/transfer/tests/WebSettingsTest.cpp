// The web address settings: the redirect answer's ini text, its refresh
// from a scripted server on 127.0.0.1 into an ini file, and the order in
// which the sources are read.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "online/transfer/WebSettings.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/profile/Profile.h"
#include "platform/wininet/tests/LoopbackServer.h"

using sonvera::inet::testing::LoopbackServer;

namespace {

std::wstring W(const std::string& text) { return sonvera::win32::Utf8ToWide(text); }

TEST(CIniFormatParser, PairsAreTakenAsTheRedirectAnswerWritesThem) {
  struct Case {
    const char* text;
    std::map<std::wstring, CIniFormatParser::TValues> sections;
  };
  // The expected maps spell out the rules. In "a=b=c" the pair is taken around the last "=", so
  // the key is "b". Pairs before a section, under an empty name or with an empty key are dropped,
  // while an empty value is kept. A repeated key keeps its last value, and a last line without a
  // line feed is lost. A section opened again replaces its earlier pairs, but only if the second
  // one has pairs of its own.
  const Case cases[] = {
      {"[WEB]\na=b=c\n", {{L"WEB", {{L"b", L"c"}}}}},
      {"x=1\n[S]\nk=v \t\r\n=lost\nk2=\n", {{L"S", {{L"k", L"v"}, {L"k2", L""}}}}},
      {"[S]\nk=1\nk=2\nlast=nofeed", {{L"S", {{L"k", L"2"}}}}},
      {"[S]\nk=1\n[T]\nt=1\n[S]\nj=2\n", {{L"S", {{L"j", L"2"}}}, {L"T", {{L"t", L"1"}}}}},
      {"[S]\nk=1\n[S]\n", {{L"S", {{L"k", L"1"}}}}},
      {"[]\nk=1\nnoequals\n", {}},
  };
  for (const Case& c : cases) {
    CIniFormatParser parser;
    parser.Parse(W(c.text));
    // Whole maps are compared, so a surplus section or key fails the case just as a missing one
    // does.
    EXPECT_EQ(parser.Sections(), c.sections) << c.text;
  }
}

std::wstring g_configured;
// Only HomePage_URL and NewsFeedURL have an address here, which makes them the known keys of the
// tests. Any other key except URLScript gets the caller's default back, so a lookup can go on to
// the next source.
std::wstring Config(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  const std::wstring k = key;
  if (std::wstring(section) != L"WEB") return def;
  if (k == L"URLScript") return g_configured;
  if (k == L"HomePage_URL" || k == L"NewsFeedURL") return L"http://configured.example/" + k;
  return def;
}
std::wstring Profile(const wchar_t*, const wchar_t* key, const wchar_t* def) {
  return std::wstring(key) == L"FromProfile" ? L"profile" : def;
}
std::wstring Skin(const wchar_t*, const wchar_t* key, const wchar_t* def) {
  return std::wstring(key) == L"FromSkin" ? L"skin" : def;
}
std::wstring g_iniPath;
std::wstring IniPath() { return g_iniPath; }

std::wstring IniValue(const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[512] = {};
  GetPrivateProfileStringW(section, key, L"<none>", buffer, 512, g_iniPath.c_str());
  return buffer;
}

class WebSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so the tests do not share an ini file.
    const std::string host = sonvera::testing::TestRoot() + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // anything reads it. The old address gives a refresh something to replace.
    std::ofstream(host) << "[WEB]\nHomePage_URL=old\n";
    g_iniPath = sonvera::win32::HostToMappedPath(host);
    WebSettingSources sources;
    sources.config = Config;
    sources.profile = Profile;
    sources.skin = Skin;
    sources.userIniPath = IniPath;
    SetWebSettingSources(sources);
    // The refresh state outlives a test: without this, a success in an earlier test would keep
    // this one's lookups from asking its server.
    ResetRedirectRefresh();
  }
  void TearDown() override {
    SetWebSettingSources(WebSettingSources());
    ResetRedirectRefresh();
  }
};

// The answer sets the known addresses of "WEB" only: keys the program's
// configuration does not know and other sections are not written.
TEST_F(WebSettingsTest, TheRedirectAnswerSetsOnlyKnownWebAddresses) {
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    const std::string body =
        "[WEB]\r\nHomePage_URL=https://new.example/home\r\nPlanted=evil\r\n[COMMON]\r\nEnableKavrel=0\r\n";
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
  });
  // Asserted, as is the request count, because the checks below index the first request.
  ASSERT_TRUE(RefreshRedirects(W(server.Url("/redirects/redirect.php")).c_str(), g_iniPath.c_str()));
  ASSERT_EQ(server.Requests().size(), 1u);
  // rfind from position 0 can match only at the start, so this tests the prefix of the request
  // line.
  EXPECT_EQ(server.Requests()[0].head.rfind("POST /redirects/redirect.php ", 0), 0u);
  EXPECT_EQ(IniValue(L"WEB", L"HomePage_URL"), L"https://new.example/home");
  EXPECT_EQ(IniValue(L"WEB", L"Planted"), L"<none>");
  EXPECT_EQ(IniValue(L"COMMON", L"EnableKavrel"), L"<none>");
}

// A refresh that failed is tried again at the next lookup; one that
// succeeded is not repeated in the run. Source 3 never asks the service.
TEST_F(WebSettingsTest, AFailedRefreshIsTriedAgainAndASuccessfulOneOnlyOnce) {
  int answers = 0;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    const std::string body = "[WEB]\nNewsFeedURL=https://news.example/\n";
    // The first request sees 0 and gets the 500; later ones get the answer with the address.
    if (answers++ == 0) {
      LoopbackServer::Send(fd, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
    }
  });
  // The address can be set only now, since it comes from the running server.
  g_configured = W(server.Url("/r.php"));
  EXPECT_EQ(GetWebSetting(L"WEB", L"HomePage_URL", L"d", 3), L"http://configured.example/HomePage_URL");
  EXPECT_TRUE(server.Requests().empty());
  // This lookup sends the first request, which fails; the value still comes from the profile and
  // the ini file stays unchanged.
  EXPECT_EQ(GetWebSetting(L"WEB", L"FromProfile", L"d", 2), L"profile");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(IniValue(L"WEB", L"NewsFeedURL"), L"<none>");
  // The configuration first, then the profile, then the skin.
  EXPECT_EQ(GetWebSetting(L"WEB", L"HomePage_URL", L"d", 0), L"http://configured.example/HomePage_URL");
  // The second lookup asked again, and this time the answer was written.
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(IniValue(L"WEB", L"NewsFeedURL"), L"https://news.example/");
  EXPECT_EQ(GetWebSetting(L"WEB", L"FromProfile", L"d", 0), L"profile");
  EXPECT_EQ(GetWebSetting(L"WEB", L"FromSkin", L"d", 0), L"skin");
  EXPECT_EQ(GetWebSetting(L"WEB", L"Nowhere", L"d", 0), L"d");
  EXPECT_EQ(GetWebSetting(L"WEB", L"FromSkin", L"d", 1), L"skin");
  // The four lookups since the success sent nothing more.
  EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
