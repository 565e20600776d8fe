// The connection state and auto-dial calls over the host's routes (given
// to the network list through SONVERA_ROUTE_FILE).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <cwchar>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/wininet/WinInet.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

const char kHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const char kDefaultRoute[] = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const char kLocalRoute[] = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
const char kLoopback[] = "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";

class WinInetConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/connection";
    ::mkdir(dir_.c_str(), 0700);
    setenv("SONVERA_ROUTE_FILE", (dir_ + "/route").c_str(), 1);
    setenv("SONVERA_ROUTE6_FILE", (dir_ + "/route6").c_str(), 1);
    std::ofstream(dir_ + "/route6", std::ios::trunc) << "";
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
  }
  void TearDown() override {
    unsetenv("SONVERA_ROUTE_FILE");
    unsetenv("SONVERA_ROUTE6_FILE");
    unsetenv("http_proxy");
  }
  void Routes(const std::string& lines) { std::ofstream(dir_ + "/route", std::ios::trunc) << kHeader << lines; }
  std::string dir_;
};

TEST_F(WinInetConnection, StateFollowsTheRoutes) {
  struct Case {
    const char* what;
    std::string routes;
    bool proxy;
    BOOL connected;
    DWORD flags;
  } cases[] = {
      {"default route", std::string(kDefaultRoute) + kLocalRoute + kLoopback, false, TRUE,
       INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED},
      {"default route and a proxy", kDefaultRoute, true, TRUE,
       INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED | INTERNET_CONNECTION_PROXY},
      {"local network only", std::string(kLocalRoute) + kLoopback, false, FALSE, INTERNET_CONNECTION_CONFIGURED},
      {"loopback only", kLoopback, false, FALSE, 0},
      {"no routes", "", true, FALSE, 0},
  };
  for (const Case& c : cases) {
    Routes(c.routes);
    if (c.proxy)
      setenv("http_proxy", "http://127.0.0.1:3128", 1);
    else
      unsetenv("http_proxy");
    DWORD flags = 0xDEAD;
    EXPECT_EQ(InternetGetConnectedState(&flags, 0), c.connected) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_EQ(InternetGetConnectedState(nullptr, 0), c.connected) << c.what;
  }
}

TEST_F(WinInetConnection, AutodialDialsNothingAndAnswersTheState) {
  Routes(kDefaultRoute);
  EXPECT_TRUE(InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr));
  Routes(kLocalRoute);
  SetLastError(0);
  EXPECT_FALSE(InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_DISCONNECTED);
  EXPECT_FALSE(InternetAutodial(INTERNET_AUTODIAL_FORCE_UNATTENDED, nullptr));
  EXPECT_TRUE(InternetAutodialHangup(0));
}

}  // namespace

namespace {

using sonvera::inet::testing::LoopbackServer;

// A file fetch as a program makes it with the plain calls: the address
// cracked, a session with the system's settings, a GET with a resume
// offset, the length, type and status read as text, then the body in
// blocks.
TEST(WinInetTransfer, AResumedGetReadsItsHeadersAsTextAndTheBodyInBlocks) {
  std::string head;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    head = r.head;
    LoopbackServer::Send(fd,
                         "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/ogg\r\nContent-Length: 5\r\n"
                         "Content-Range: bytes 5-9/10\r\n\r\n56789");
  });
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/media/track%201.ogg?x=1";
  wchar_t scheme[260], host[260], user[260] = L"OrvelHttpUser", password[260], path[260], extra[260];
  URL_COMPONENTSW uc{};
  uc.dwStructSize = sizeof uc;
  uc.lpszScheme = scheme;
  uc.dwSchemeLength = 260;
  uc.lpszHostName = host;
  uc.dwHostNameLength = 260;
  uc.lpszUserName = user;
  uc.dwUserNameLength = 260;
  uc.lpszPassword = password;
  uc.dwPasswordLength = 260;
  uc.lpszUrlPath = path;
  uc.dwUrlPathLength = 260;
  uc.lpszExtraInfo = extra;
  uc.dwExtraInfoLength = 260;
  ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 0, ICU_DECODE, &uc));
  EXPECT_EQ(std::wstring(path), L"/media/track 1.ogg");

  HINTERNET session = InternetOpenW(L"Agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  HINTERNET connection =
      InternetConnectW(session, host, uc.nPort, L"OrvelHttpUser", nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(connection, nullptr);
  LPCWSTR accept[] = {L"*/*", nullptr};
  const std::wstring object = std::wstring(L"/media/track%201.ogg") + extra;
  HINTERNET request = HttpOpenRequestW(connection, nullptr, object.c_str(), nullptr, nullptr, accept,
                                       INTERNET_FLAG_NO_CACHE_WRITE, 0);
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(HttpAddRequestHeadersW(request, L"Range: bytes=5-\r\n", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));

  struct Query {
    DWORD level;
    const wchar_t* text;
  } queries[] = {{HTTP_QUERY_CONTENT_LENGTH, L"5"}, {HTTP_QUERY_CONTENT_TYPE, L"audio/ogg"},
                 {HTTP_QUERY_STATUS_CODE, L"206"}};
  for (const Query& q : queries) {
    wchar_t buffer[64] = {};
    DWORD size = 128;  // bytes
    ASSERT_TRUE(HttpQueryInfoW(request, q.level, buffer, &size, nullptr)) << q.text;
    EXPECT_EQ(std::wstring(buffer), q.text);
    EXPECT_EQ(size, std::wcslen(q.text) * sizeof(wchar_t)) << q.text;
  }
  std::string body;
  char block[1024];
  DWORD got = 0;
  while (InternetReadFile(request, block, 3, &got) && got > 0) body.append(block, got);
  EXPECT_EQ(body, "56789");
  EXPECT_NE(head.find("GET /media/track%201.ogg?x=1 HTTP/1.1\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nRange: bytes=5-\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Authorization"), std::string::npos) << "a user name alone sends no credentials";
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
}

TEST(WinInetTransfer, CredentialsGoOnlyToAServerThatAsksForThem) {
  struct Case {
    const wchar_t* password;
    DWORD status;
  } cases[] = {{L"pw", 200}, {L"wrong", 401}};
  for (const Case& c : cases) {
    LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
      if (r.head.find("\r\nAuthorization: Basic YW5uYTpwdw==\r\n") != std::string::npos)
        LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      else
        LoopbackServer::Send(fd,
                             "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"t\"\r\n"
                             "Content-Length: 6\r\n\r\ndenied");
    });
    HINTERNET session = InternetOpenW(L"Agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()),
                                            L"anna", c.password, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestW(connection, nullptr, L"/private", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(request && HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    DWORD status = 0, size = sizeof status;
    ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    EXPECT_EQ(status, c.status);
    char body[16];
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(request, body, sizeof body, &got));
    EXPECT_EQ(std::string(body, got), c.status == 200 ? "ok" : "denied") << "the answer's own body";
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << "one challenge, answered once";
    EXPECT_EQ(requests[0].head.find("Authorization"), std::string::npos) << "nothing sent unasked";
    EXPECT_NE(requests[1].head.find("Authorization: Basic"), std::string::npos);
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
  }
}

}  // namespace
