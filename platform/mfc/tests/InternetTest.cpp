/*
 * Runs the MFC internet classes against a loopback server that answers with fixed replies, so no
 * outside network is needed. One test goes through CInternetSession::OpenURL and reads the reply
 * as text lines, then opens a port nobody listens on to see the exception. The other builds the
 * request in steps, from session to connection to request, and compares what the client reads with
 * what the server recorded. Each object is opened from the one before it, so the owning pointers
 * are declared in that order and destroyed in reverse.
 */
#include "platform/mfc/Internet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;

TEST(MfcInternet, OpenUrlReadsLinesAndAFailureThrows) {
  // The 21 bytes are 7 for the first line with its CR LF, 10 for the second, where the umlaut
  // takes two bytes in UTF-8, and 4 for the last.
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/list")
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 21\r\n\r\nfirst\r\nzweite \xc3\xa4\nlast");
    else
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  });
  CInternetSession session(L"test", 1, INTERNET_OPEN_TYPE_DIRECT);
  const std::wstring url = sonvera::win32::Utf8ToWide(server.Url("/list"));
  std::unique_ptr<CStdioFile> file(session.OpenURL(url.c_str()));
  // OpenURL returns the base CStdioFile type, and status queries need the CHttpFile behind it.
  auto* http = dynamic_cast<CHttpFile*>(file.get());
  ASSERT_NE(http, nullptr);
  DWORD status = 0;
  ASSERT_TRUE(http->QueryInfoStatusCode(status));
  EXPECT_EQ(status, 200u);
  EXPECT_EQ(file->GetLength(), 21u);
  CString line;
  ASSERT_TRUE(file->ReadString(line));
  EXPECT_STREQ(line.GetString(), L"first");
  ASSERT_TRUE(file->ReadString(line));
  EXPECT_STREQ(line.GetString(), L"zweite \u00e4");
  // The last line has no line break and still counts as a line; only the call after it returns
  // FALSE.
  ASSERT_TRUE(file->ReadString(line));
  EXPECT_STREQ(line.GetString(), L"last");
  EXPECT_FALSE(file->ReadString(line));

  // a closed port throws with WinINet's error
  LoopbackServer* gone = new LoopbackServer([](LoopbackServer&, int, const LoopbackServer::Request&) {});
  const std::wstring closed = sonvera::win32::Utf8ToWide(gone->Url("/"));
  delete gone;
  DWORD thrown = 0;
  try {
    std::unique_ptr<CStdioFile> never(session.OpenURL(closed.c_str(), 5));
  } catch (CInternetException* e) {
    thrown = e->m_dwError;
    EXPECT_EQ(e->m_dwContext, 5u);
    WCHAR text[128];
    EXPECT_TRUE(e->GetErrorMessage(text, 128));
    EXPECT_NE(std::wstring(text).find(L"12029"), std::wstring::npos);
    e->Delete();
  }
  // The initial zero makes this fail as well if OpenURL throws nothing.
  EXPECT_EQ(thrown, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

TEST(MfcInternet, ConnectionRequestPostAndHeaders) {
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 4\r\n\r\n<a/>");
  });
  CInternetSession session(L"test", 1, INTERNET_OPEN_TYPE_DIRECT);
  ASSERT_TRUE(session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 5000));
  DWORD timeout = 0;
  ASSERT_TRUE(session.QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout));
  EXPECT_EQ(timeout, 5000u);
  std::unique_ptr<CHttpConnection> connection(
      session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port())));
  std::unique_ptr<CHttpFile> file(connection->OpenRequest(HTTP_VERB_POST, L"/lookup"));
  ASSERT_TRUE(file->AddRequestHeaders(CString(L"Content-Type: text/plain\r\n")));
  char body[] = "query";
  // Sends 5 of the array's 6 bytes, leaving out the terminating null.
  ASSERT_TRUE(file->SendRequest(nullptr, 0, body, 5));
  CString type;
  // Asks for the reply's header: the request was sent as text/plain, so text/xml can only come
  // from the server.
  ASSERT_TRUE(file->QueryInfo(HTTP_QUERY_CONTENT_TYPE, type));
  EXPECT_STREQ(type.GetString(), L"text/xml");
  char buf[16];
  const UINT n = file->Read(buf, sizeof(buf));
  EXPECT_EQ(std::string(buf, n), "<a/>");
  EXPECT_EQ(file->Read(buf, sizeof(buf)), 0u);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // An rfind limited to position 0 is a starts-with test, which pins the request line to the start
  // of the head.
  EXPECT_EQ(requests[0].head.rfind("POST /lookup HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(requests[0].head.find("Content-Type: text/plain\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].body, "query");
  // the reply is not a file one can write or seek in
  bool threw = false;
  try {
    file->Seek(0, CFile::begin);
  } catch (CNotSupportedException* e) {
    threw = true;
    e->Delete();
  }
  EXPECT_TRUE(threw);
}

}  // namespace
