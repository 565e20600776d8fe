// AfxParseURL and AfxParseURLEx: service, server, object and port of a URL.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/mfc/Internet.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

std::wstring W(const CString& s) { return s.GetString(); }

TEST(MfcParseUrl, SplitsKnownServicesAndRefusesTheRest) {
  struct Case {
    const wchar_t* url;
    BOOL ok;
    DWORD service;
    const wchar_t* server;
    const wchar_t* object;
    INTERNET_PORT port;
  } cases[] = {
      {L"http://www.example.com/dir/file.html?x=1", TRUE, AFX_INET_SERVICE_HTTP, L"www.example.com",
       L"/dir/file.html?x=1", 80},
      {L"  https://h.example:8443  ", TRUE, AFX_INET_SERVICE_HTTPS, L"h.example", L"/", 8443},
      {L"https://h.example/a", TRUE, AFX_INET_SERVICE_HTTPS, L"h.example", L"/a", 443},
      {L"http://localhost/redirects/redirect.php", TRUE, AFX_INET_SERVICE_HTTP, L"localhost",
       L"/redirects/redirect.php", 80},
      {L"ftp://ftp.example/pub/x.txt", TRUE, AFX_INET_SERVICE_FTP, L"ftp.example", L"/pub/x.txt", 21},
      {L"http://127.0.0.1:8080", TRUE, AFX_INET_SERVICE_HTTP, L"127.0.0.1", L"/", 8080},
      {L"www.example.com/x", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
      {L"javascript:alert(1)", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
      {L"", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
      {L"   ", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
  };
  for (const Case& c : cases) {
    DWORD service = 12345;
    CString server = L"old", object = L"old";
    INTERNET_PORT port = 7;
    EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok) << c.url;
    EXPECT_EQ(service, c.service) << c.url;
    EXPECT_EQ(W(server), c.server) << c.url;
    EXPECT_EQ(W(object), c.object) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
}

TEST(MfcParseUrl, TheLongFormGivesUserAndPasswordAndDecodesOnRequest) {
  DWORD service = 0;
  CString server, object, user, password;
  INTERNET_PORT port = 0;
  ASSERT_TRUE(AfxParseURLEx(L"http://anna:s%40cret@host.example:81/a%20b?q=%41", service, server, object, port, user,
                            password));
  EXPECT_EQ(W(user), L"anna");
  EXPECT_EQ(W(password), L"s%40cret");
  EXPECT_EQ(W(server), L"host.example");
  EXPECT_EQ(W(object), L"/a%20b?q=%41");
  EXPECT_EQ(port, 81);
  ASSERT_TRUE(AfxParseURLEx(L"http://anna:s%40cret@host.example:81/a%20b?q=%41", service, server, object, port, user,
                            password, ICU_DECODE));
  EXPECT_EQ(W(password), L"s@cret");
  EXPECT_EQ(W(object), L"/a b?q=A");
}

// A settings refresh as a program makes it: the address split by
// AfxParseURL, a connection to its server and port, a POST without a body,
// the status, and the answer read line by line.
TEST(MfcParseUrl, AParsedAddressDrivesAPostAndALineByLineRead) {
  using sonvera::inet::testing::LoopbackServer;
  std::string seen;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    seen = r.head.substr(0, r.head.find("\r\n"));
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n[WEB]\r\nHome=http://a/\r\nx=1");
  });
  const std::wstring url = sonvera::win32::Utf8ToWide(server.Url("/redirects/redirect.php"));
  DWORD service = 0;
  CString host, object;
  INTERNET_PORT port = 0;
  ASSERT_TRUE(AfxParseURL(url.c_str(), service, host, object, port));
  ASSERT_EQ(service, static_cast<DWORD>(AFX_INET_SERVICE_HTTP));
  CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG);
  std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(host, port));
  ASSERT_NE(connection, nullptr);
  std::unique_ptr<CHttpFile> file(
      connection->OpenRequest(HTTP_VERB_POST, object, nullptr, 1, nullptr, nullptr, INTERNET_FLAG_EXISTING_CONNECT));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->SendRequest());
  DWORD status = 0;
  ASSERT_TRUE(file->QueryInfoStatusCode(status));
  EXPECT_EQ(status, 200u);
  std::wstring text;
  CString line;
  while (file->ReadString(line)) text += std::wstring(line.GetString()) + L"\n";
  EXPECT_EQ(text, L"[WEB]\nHome=http://a/\nx=1\n");
  EXPECT_EQ(seen, "POST /redirects/redirect.php HTTP/1.1");
  file->Close();
  connection->Close();
  session.Close();
}

}  // namespace
