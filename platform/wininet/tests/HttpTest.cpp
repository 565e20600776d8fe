#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/HttpSettings.h"
#include "platform/wininet/WinInet.h"
#include "platform/wininet/tests/LoopbackServer.h"

extern char** environ;

namespace {

using sonvera::inet::HttpSettings;
using sonvera::inet::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }

struct Handle {
  HINTERNET h = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET x) : h(x) {}
  ~Handle() {
    if (h) InternetCloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator HINTERNET() const { return h; }
};

HINTERNET OpenSession() { return InternetOpenW(L"sonvera-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0); }

// Restores the HTTP settings a test changed.
struct SettingsScope {
  HttpSettings saved = sonvera::inet::GetHttpSettings();
  ~SettingsScope() { sonvera::inet::SetHttpSettings(saved); }
};

// Reads until the end or an error; *error is 0 or GetLastError().
std::string ReadAll(HINTERNET request, DWORD* error) {
  std::string all;
  *error = 0;
  char buf[700];
  for (;;) {
    DWORD n = 0;
    if (!InternetReadFile(request, buf, sizeof(buf), &n)) {
      *error = GetLastError();
      return all;
    }
    if (n == 0) return all;
    all.append(buf, n);
  }
}

std::wstring QueryText(HINTERNET request, DWORD level) {
  DWORD size = 0;
  if (HttpQueryInfoW(request, level, nullptr, &size, nullptr) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return L"<missing>";
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!HttpQueryInfoW(request, level, text.data(), &size, nullptr)) return L"<failed>";
  text.resize(size / sizeof(wchar_t));
  return text;
}

DWORD QueryNumber(HINTERNET request, DWORD level) {
  DWORD value = 0, size = sizeof(value);
  if (!HttpQueryInfoW(request, level | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) return 0xFFFFFFFFu;
  EXPECT_EQ(size, sizeof(DWORD));
  return value;
}

struct SYSTEMTIME_LIKE {
  WORD parts[8];
};

TEST(WinInetHttp, StatusHeadersAndBodyOfOneAndOnePointOneReplies) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // written one after the other
    DWORD status;
    const char* body;
    bool hasLength;
  };
  const Case cases[] = {
      {"1.1 with length",
       {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\nX-Two: a\r\n"
        "X-Two: b\r\nConnection: close\r\n\r\nhello ", "world"},
       200, "hello world", true},
      {"1.0 until close", {"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<p>gone</p>"}, 404, "<p>gone</p>",
       false},
      {"1.1 chunked",
       {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
        "5\r\nchunk\r\n", "1;ext=1\r\n-\r\n", "a\r\n0123456789\r\n0\r\n\r\n"},
       200, "chunk-0123456789", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
      for (const std::string& p : c.pieces) LoopbackServer::Send(fd, p);
    });
    Handle session(OpenSession());
    Handle connect(InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()), nullptr,
                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_TRUE(connect.h);
    Handle request(HttpOpenRequestW(connect, L"GET", L"/file.txt?q=1", nullptr, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(request.h);
    // nothing has been received yet
    DWORD size = 0;
    EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << GetLastError();
    EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), c.status);
    EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_CODE), std::to_wstring(c.status));
    EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_TYPE).substr(0, 4), L"text");
    if (c.hasLength) {
      EXPECT_EQ(QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH), 11u);
      EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_TYPE), L"text/plain; charset=utf-8");
      // the second occurrence through the index, then no third
      WCHAR name[32] = L"x-two";
      DWORD len = sizeof(name), index = 1;
      ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, name, &len, &index));
      EXPECT_EQ(std::wstring(name), L"b");
      EXPECT_EQ(index, 2u);
      wcscpy(name, L"X-Two");
      len = sizeof(name);
      EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, name, &len, &index));
      EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
      SYSTEMTIME_LIKE when{};
      DWORD whenSize = sizeof(when);
      EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_DATE | HTTP_QUERY_FLAG_SYSTEMTIME, &when, &whenSize, nullptr));
      EXPECT_EQ(GetLastError(), ERROR_HTTP_INVALID_QUERY_REQUEST);
    } else {
      EXPECT_EQ(QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH), 0xFFFFFFFFu);
      EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
    }
    const std::wstring crlf = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
    const std::string first = c.pieces[0].substr(0, c.pieces[0].find("\r\n\r\n") + 4);
    EXPECT_EQ(crlf, W(first));
    // the null-separated form has the same lines and ends with an empty one
    DWORD rawSize = 0;
    HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS, nullptr, &rawSize, nullptr);
    std::vector<wchar_t> raw(rawSize / sizeof(wchar_t));
    ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS, raw.data(), &rawSize, nullptr));
    std::wstring joined;
    ASSERT_EQ(raw.size(), rawSize / sizeof(wchar_t) + 1);
    ASSERT_EQ(raw.back(), L'\0');
    for (size_t i = 0; i < raw.size(); ++i) joined += raw[i] ? std::wstring(1, raw[i]) : L"\r\n";
    EXPECT_EQ(joined, crlf);
    // a buffer one character short is refused with the size it needs
    DWORD shortSize = static_cast<DWORD>(crlf.size() * sizeof(wchar_t));
    std::vector<wchar_t> small(crlf.size());
    EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, small.data(), &shortSize, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(shortSize, (crlf.size() + 1) * sizeof(wchar_t));

    DWORD available = 0;
    ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, std::strlen(c.body));
    DWORD error = 0;
    EXPECT_EQ(ReadAll(request, &error), c.body);
    EXPECT_EQ(error, 0u);
    ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(available, 0u);  // the end
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].head.rfind("GET /file.txt?q=1 HTTP/1.1\r\n", 0), 0u);
  }
}

TEST(WinInetHttp, PostBodyAndAddedHeadersReachTheServer) {
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  Handle session(OpenSession());
  Handle connect(InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0));
  Handle request(HttpOpenRequestW(connect, L"POST", L"/submit", L"HTTP/1.0", nullptr, nullptr, 0, 0));
  ASSERT_TRUE(HttpAddRequestHeadersW(request, L"Content-Type: application/x-www-form-urlencoded\r\nX-A: 1\r\n",
                                     static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(HttpAddRequestHeadersW(request, L"X-A: 2", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_REPLACE));
  EXPECT_FALSE(HttpAddRequestHeadersW(request, L"X-A: 3", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_ALREADY_EXISTS);
  // a header line cannot carry a second request
  EXPECT_FALSE(HttpAddRequestHeadersW(request, L"Bad Name: x", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  std::string body(3000, 'x');  // long enough for libcurl's "Expect: 100-continue"
  body.replace(0, 12, "title=A%20B&");
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, body.data(), static_cast<DWORD>(body.size()))) << GetLastError();
  EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), 201u);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].head.rfind("POST /submit HTTP/1.0\r\n", 0), 0u);
  EXPECT_NE(requests[0].head.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_NE(requests[0].head.find("X-A: 2\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].head.find("X-A: 1"), std::string::npos);
  EXPECT_EQ(requests[0].head.find("Expect:"), std::string::npos);
  EXPECT_EQ(requests[0].body, body);
}

TEST(WinInetHttp, RedirectsAreFollowedAndALoopIsStopped) {
  SettingsScope scope;
  HttpSettings s = scope.saved;
  s.maxRedirects = 4;
  sonvera::inet::SetHttpSettings(s);
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string path = r.Path();
    if (path == "/a") LoopbackServer::Send(fd, "HTTP/1.1 301 Moved\r\nLocation: b?x=1\r\nContent-Length: 3\r\n\r\nold");
    else if (path == "/b?x=1") LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 0\r\n\r\n");
    else if (path == "/final") LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal");
    else if (path == "/loop") LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
    else if (path == "/file") LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n");
    else LoopbackServer::Send(fd, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n");
  });
  Handle session(OpenSession());
  {
    Handle request(InternetOpenUrlW(session, W(server.Url("/a")).c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.h) << GetLastError();
    EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), 200u);
    DWORD error = 0;
    EXPECT_EQ(ReadAll(request, &error), "final");
    WCHAR url[256];
    DWORD size = sizeof(url);
    ASSERT_TRUE(InternetQueryOptionW(request, INTERNET_OPTION_URL, url, &size));
    EXPECT_EQ(std::wstring(url), W(server.Url("/final")));
  }
  const size_t before = server.Requests().size();
  EXPECT_EQ(before, 3u);
  EXPECT_EQ(InternetOpenUrlW(session, W(server.Url("/loop")).c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_HTTP_REDIRECT_FAILED);
  EXPECT_EQ(server.Requests().size() - before, 5u);  // the first request and four redirects
  // only http and https are fetched, also through a redirect
  EXPECT_EQ(InternetOpenUrlW(session, W(server.Url("/file")).c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_HTTP_REDIRECT_FAILED);
  for (const wchar_t* url : {L"file:///etc/passwd", L"ftp://127.0.0.1/x", L"gopher://127.0.0.1/"}) {
    EXPECT_EQ(InternetOpenUrlW(session, url, nullptr, 0, 0, 0), nullptr) << url;
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME) << url;
  }
  // without auto-redirect the redirect itself is the reply
  Handle plain(InternetOpenUrlW(session, W(server.Url("/a")).c_str(), nullptr, 0, INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
  ASSERT_TRUE(plain.h);
  EXPECT_EQ(QueryNumber(plain, HTTP_QUERY_STATUS_CODE), 301u);
  EXPECT_EQ(QueryText(plain, HTTP_QUERY_LOCATION), L"b?x=1");
}

std::vector<DWORD> g_statuses;
std::vector<DWORD> g_readSizes;
void RecordStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (status != INTERNET_STATUS_HANDLE_CLOSING) { EXPECT_EQ(context, 77u); }
  g_statuses.push_back(status);
  if (status == INTERNET_STATUS_RESPONSE_RECEIVED && info != nullptr && length == sizeof(DWORD))
    g_readSizes.push_back(*static_cast<DWORD*>(info));
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    EXPECT_EQ(length, sizeof(INTERNET_ASYNC_RESULT));
    EXPECT_EQ(static_cast<INTERNET_ASYNC_RESULT*>(info)->dwError, 0u);
  }
}

TEST(WinInetHttp, StatusCallbacksComeInWinInetsOrder) {
  LoopbackServer server([](LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/old")
      return LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: /new\r\nConnection: close\r\n\r\n");
    if (r.Path() == "/new") return LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nabc");
    s.Hold(1);
    LoopbackServer::Send(fd, "def");
  });
  g_statuses.clear();
  g_readSizes.clear();
  Handle session(OpenSession());
  EXPECT_EQ(InternetSetStatusCallbackW(session, RecordStatus), nullptr);
  Handle connect(InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 77));
  Handle request(HttpOpenRequestW(connect, nullptr, L"/", nullptr, nullptr, nullptr, 0, 77));
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  const std::vector<DWORD> sent = {10, 11, 20, 21, 30, 31, 40, 41, 100};
  EXPECT_EQ(g_statuses, sent);
  char buf[16];
  DWORD n = 0;
  ASSERT_TRUE(InternetReadFile(request, buf, sizeof(buf), &n));
  EXPECT_EQ(std::string(buf, n), "abc");
  server.Release();
  ASSERT_TRUE(InternetReadFile(request, buf, sizeof(buf), &n));
  EXPECT_EQ(std::string(buf, n), "def");
  ASSERT_TRUE(InternetReadFile(request, buf, sizeof(buf), &n));
  EXPECT_EQ(n, 0u);
  std::vector<DWORD> all = sent;
  // one pair per read with data; the read that finds the body ended hears
  // the connection close
  all.insert(all.end(), {40, 41, 40, 41, 50, 51});
  EXPECT_EQ(g_statuses, all);
  ASSERT_EQ(g_readSizes.size(), 3u);
  EXPECT_EQ(g_readSizes[1], 3u);
  EXPECT_EQ(g_readSizes[2], 3u);
  // a redirect: 110 with the new URL between the two replies
  g_statuses.clear();
  {
    Handle redirected(InternetOpenUrlW(session, W(server.Url("/old")).c_str(), nullptr, 0, 0, 77));
    ASSERT_TRUE(redirected.h) << GetLastError();
  }
  const std::vector<DWORD> redirected = {10, 11, 20, 21, 30, 31, 40, 41, 110, 10, 11, 20, 21, 30, 31, 40, 41, 100, 70, 70};
  EXPECT_EQ(g_statuses, redirected);
  HINTERNET raw = request.h;
  request.h = nullptr;
  EXPECT_TRUE(InternetCloseHandle(raw));
  EXPECT_EQ(g_statuses.back(), static_cast<DWORD>(INTERNET_STATUS_HANDLE_CLOSING));
  EXPECT_FALSE(InternetCloseHandle(raw));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(WinInetHttp, IcyStreamIsReadPieceByPieceWithoutWaiting) {
  // metaint 8: eight audio bytes, a length byte (x16), the metadata, again
  const std::string meta = "StreamTitle='A - B';";
  std::string metaBlock(1, static_cast<char>(2));
  metaBlock += meta;
  metaBlock.resize(1 + 32, '\0');
  const std::vector<std::string> pieces = {"AUDIO001" + metaBlock.substr(0, 10), metaBlock.substr(10),
                                           "AUDIO002", std::string(1, '\0') + "AUDIO003"};
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-name: Test Radio\r\nicy-metaint: 8\r\ncontent-type: audio/mpeg\r\n\r\n");
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!s.Hold(static_cast<int>(i))) return;
      LoopbackServer::Send(fd, pieces[i]);
    }
    s.Hold(static_cast<int>(pieces.size()) + 1);  // the stream does not end
  });
  Handle session(OpenSession());
  Handle request(InternetOpenUrlW(session, W(server.Url("/stream")).c_str(), L"Icy-MetaData: 1\r\n",
                                  static_cast<DWORD>(-1), 0, 0));
  ASSERT_TRUE(request.h) << GetLastError();
  EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), 200u);
  EXPECT_EQ(QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF).rfind(L"ICY 200 OK\r\nicy-name: Test Radio\r\n", 0), 0u);
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_TYPE), L"audio/mpeg");
  EXPECT_NE(server.Requests()[0].head.find("Icy-MetaData: 1\r\n"), std::string::npos);

  std::string got;
  auto readNoWait = [&](DWORD* n) {
    char buf[64];
    INTERNET_BUFFERSW ib{};
    ib.dwStructSize = sizeof(ib);
    ib.lpvBuffer = buf;
    ib.dwBufferLength = 5;  // smaller than a piece: pieces are read in parts
    const auto start = Clock::now();
    const BOOL ok = InternetReadFileExW(request, &ib, IRF_NO_WAIT, 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    got.append(buf, ib.dwBufferLength);
    *n = ib.dwBufferLength;
    return ok;
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    DWORD n = 0;
    if (i > 0) {
      // the server holds this piece back: a read that does not wait
      // returns at once with nothing
      ASSERT_TRUE(readNoWait(&n)) << GetLastError();
      EXPECT_EQ(n, 0u);
      server.Release();
    }
    const size_t want = got.size() + pieces[i].size();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (got.size() < want && Clock::now() < deadline) {
      ASSERT_TRUE(readNoWait(&n)) << GetLastError();
      if (n == 0) sched_yield();
    }
  }
  std::string expected;
  for (const std::string& p : pieces) expected += p;
  EXPECT_EQ(got, expected);
  // the metadata, put back together from two reads
  ASSERT_EQ(got.substr(0, 8), "AUDIO001");
  const size_t metaLength = static_cast<unsigned char>(got[8]) * 16;
  EXPECT_EQ(std::string(got.c_str() + 9), meta);
  EXPECT_EQ(got.substr(9 + metaLength, 8), "AUDIO002");
}

TEST(WinInetHttp, AReaderThatDoesNotWaitHearsTheConnectionClose) {
  // An endless radio stream read without waiting: 0 bytes mean "nothing
  // yet" as well as "ended", so the end comes as 50 and 51, once, after the
  // last byte, whether the server ends cleanly or is cut off.
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
      LoopbackServer::Send(fd, cut ? "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabcdef"
                                   : "ICY 200 OK\r\nicy-metaint: 8192\r\n\r\nabcdef");
    });
    g_statuses.clear();
    Handle session(OpenSession());
    InternetSetStatusCallbackW(session, RecordStatus);
    Handle request(InternetOpenUrlW(session, W(server.Url("/")).c_str(), nullptr, 0, 0, 77));
    ASSERT_TRUE(request.h) << GetLastError();
    std::string got;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline &&
           std::count(g_statuses.begin(), g_statuses.end(), DWORD(INTERNET_STATUS_CONNECTION_CLOSED)) == 0) {
      char buf[4];
      INTERNET_BUFFERSW ib{};
      ib.dwStructSize = sizeof(ib);
      ib.lpvBuffer = buf;
      ib.dwBufferLength = sizeof(buf);
      if (!InternetReadFileExW(request, &ib, IRF_NO_WAIT, 0)) {
        EXPECT_TRUE(cut);
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_RESET);
      }
      got.append(buf, ib.dwBufferLength);
      if (ib.dwBufferLength == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, "abcdef");
    ASSERT_GE(g_statuses.size(), 2u);
    EXPECT_EQ(g_statuses[g_statuses.size() - 2], DWORD(INTERNET_STATUS_CLOSING_CONNECTION));
    EXPECT_EQ(g_statuses.back(), DWORD(INTERNET_STATUS_CONNECTION_CLOSED));
    // later reads stay quiet
    char buf[4];
    DWORD n = 0;
    InternetReadFile(request, buf, sizeof(buf), &n);
    EXPECT_EQ(std::count(g_statuses.begin(), g_statuses.end(), DWORD(INTERNET_STATUS_CONNECTION_CLOSED)), 1);
  }
}

TEST(WinInetHttp, AReplyHeadThatNeverEndsIsRefused) {
  // header lines keep coming and never reach the empty line
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "ICY 200 OK\r\n");
    for (int i = 0; i < 200000; ++i)
      LoopbackServer::Send(fd, "icy-notice" + std::to_string(i) + ": xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n");
  });
  Handle session(OpenSession());
  const auto start = Clock::now();
  HINTERNET raw = InternetOpenUrlW(session, W(server.Url("/")).c_str(), nullptr, 0, 0, 0);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_HTTP_INVALID_SERVER_RESPONSE);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  if (raw != nullptr) InternetCloseHandle(raw);
  server.Release();
}

TEST(WinInetHttp, AStalledServerTimesOut) {
  enum Stall { kBeforeHeaders, kInBody };
  for (Stall stall : {kBeforeHeaders, kInBody}) {
    SCOPED_TRACE(stall);
    LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
      if (stall == kInBody) LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome");
      s.Hold(1);
    });
    Handle session(OpenSession());
    DWORD ms = 400;
    ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof(ms)));
    const auto start = Clock::now();
    HINTERNET raw = InternetOpenUrlW(session, W(server.Url("/slow")).c_str(), nullptr, 0, 0, 0);
    if (stall == kBeforeHeaders) {
      EXPECT_EQ(raw, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    } else {
      Handle request(raw);
      ASSERT_TRUE(request.h);
      DWORD error = 0;
      EXPECT_EQ(ReadAll(request, &error), "some");
      EXPECT_EQ(error, ERROR_INTERNET_TIMEOUT);
    }
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(8));
    server.Release();
  }
}

TEST(WinInetHttp, ARequestCancelledFromAnotherThreadEndsTheWaitingCall) {
  enum Stall { kBeforeHeaders, kInBody };
  for (Stall stall : {kBeforeHeaders, kInBody}) {
    SCOPED_TRACE(stall);
    LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
      if (stall == kInBody) LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome");
      s.Hold(1);
    });
    Handle session(OpenSession());
    Handle connect(InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()), nullptr,
                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    Handle request(HttpOpenRequestW(connect, L"GET", L"/held", nullptr, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(request.h);
    HINTERNET h = request.h;
    std::thread canceller([h] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(sonvera::inet::CancelRequest(h));
    });
    const auto start = Clock::now();
    DWORD error = 0;
    if (stall == kBeforeHeaders) {
      EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
      error = GetLastError();
    } else {
      ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
      EXPECT_EQ(ReadAll(request, &error), "some");
    }
    canceller.join();
    EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "the receive time-out is 30 s";
    char byte = 0;
    DWORD read = 0;
    EXPECT_FALSE(InternetReadFile(request, &byte, 1, &read)) << "later calls fail too";
    server.Release();
  }
  EXPECT_FALSE(sonvera::inet::CancelRequest(nullptr));
}

TEST(WinInetHttp, TimeOutsAreKeptAndNeverEndless) {
  Handle session(OpenSession());
  DWORD v = 1234, size = sizeof(v);
  ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &v, sizeof(v)));
  v = 0;
  ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &v, sizeof(v)));
  Handle connect(InternetConnectW(session, L"127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  ASSERT_TRUE(InternetQueryOptionW(connect, INTERNET_OPTION_CONNECT_TIMEOUT, &v, &size));
  EXPECT_EQ(v, 1234u);  // inherited from the session
  ASSERT_TRUE(InternetQueryOptionW(connect, INTERNET_OPTION_RECEIVE_TIMEOUT, &v, &size));
  EXPECT_EQ(v, 600000u);  // "no time-out" still ends
  v = 0xFFFFFFFFu;
  ASSERT_TRUE(InternetSetOptionW(connect, INTERNET_OPTION_CONNECT_TIMEOUT, &v, sizeof(v)));
  ASSERT_TRUE(InternetQueryOptionW(connect, INTERNET_OPTION_CONNECT_TIMEOUT, &v, &size));
  EXPECT_EQ(v, 600000u);
  WORD shortValue = 5;
  EXPECT_FALSE(InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &shortValue, sizeof(shortValue)));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_BAD_OPTION_LENGTH);
  EXPECT_FALSE(InternetSetOptionW(session, 9999, &v, sizeof(v)));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_OPTION);
  // a null handle changes the defaults of handles that set none
  ASSERT_TRUE(InternetQueryOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &v, &size));
  EXPECT_EQ(v, 30000u);
  v = 7000;
  ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &v, sizeof(v)));
  Handle fresh(OpenSession());
  ASSERT_TRUE(InternetQueryOptionW(fresh, INTERNET_OPTION_RECEIVE_TIMEOUT, &v, &size));
  EXPECT_EQ(v, 7000u);
  v = 30000;
  ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &v, sizeof(v)));
}

TEST(WinInetHttp, ADownloadPastTheCapFails) {
  SettingsScope scope;
  HttpSettings s = scope.saved;
  s.maxDownloadBytes = 1000;
  s.maxStreamBytes = 1500;
  sonvera::inet::SetHttpSettings(s);
  struct Case {
    const char* head;
    size_t bytes;
    size_t cap;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", 5000, 1000},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 5000, 1000},
      {"ICY 200 OK\r\nicy-metaint: 8192\r\n\r\n", 5000, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const bool chunked = std::string(c.head).find("chunked") != std::string::npos;
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
      LoopbackServer::Send(fd, c.head);
      for (size_t sent = 0; sent < c.bytes; sent += 100) {
        const std::string part(100, 'z');
        LoopbackServer::Send(fd, chunked ? "64\r\n" + part + "\r\n" : part);
      }
      if (chunked) LoopbackServer::Send(fd, "0\r\n\r\n");
    });
    Handle session(OpenSession());
    Handle request(InternetOpenUrlW(session, W(server.Url("/big")).c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.h) << GetLastError();
    DWORD error = 0;
    const std::string got = ReadAll(request, &error);
    EXPECT_EQ(error, ERROR_INTERNET_CONNECTION_ABORTED);
    EXPECT_LE(got.size(), c.cap);
  }
  // under the cap the same download succeeds
  LoopbackServer small([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'y'));
  });
  Handle session(OpenSession());
  Handle request(InternetOpenUrlW(session, W(small.Url("/ok")).c_str(), nullptr, 0, 0, 0));
  DWORD error = 0;
  EXPECT_EQ(ReadAll(request, &error).size(), 1000u);
  EXPECT_EQ(error, 0u);
}

TEST(WinInetHttp, SecretsNeverReachTheTrace) {
  std::vector<std::string> trace;
  sonvera::inet::SetHttpTraceSink([&](const std::string& line) { trace.push_back(line); });
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path().find("/first") != std::string::npos)
      LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: http://other:pw2secret@127.0.0.1:9/next\r\n\r\n");
    else
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  // the loopback server stands in for the proxy, so no other address is used
  const std::wstring proxy = W("http://puser:proxysecret@127.0.0.1:" + std::to_string(server.Port()));
  Handle session(InternetOpenW(L"t", INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), nullptr, 0));
  ASSERT_TRUE(session.h);
  Handle request(InternetOpenUrlW(session, L"http://user:urlsecret@127.0.0.2:8/first",
                                  L"Authorization: Basic aGVhZGVyc2VjcmV0\r\n", static_cast<DWORD>(-1), 0, 0));
  ASSERT_TRUE(request.h) << GetLastError();
  sonvera::inet::SetHttpTraceSink(nullptr);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // the secrets were sent where they belong ...
  EXPECT_NE(requests[0].head.find("Proxy-Authorization: Basic"), std::string::npos);
  EXPECT_NE(requests[0].head.find("Authorization: Basic aGVhZGVyc2VjcmV0"), std::string::npos);
  // ... the caller's Authorization not to the server a redirect named
  EXPECT_EQ(requests[1].head.find("aGVhZGVyc2VjcmV0"), std::string::npos);
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[0], "GET http://127.0.0.2:8/first");
  for (const std::string& line : trace) {
    for (const char* secret : {"urlsecret", "user:", "aGVhZGVyc2VjcmV0", "proxysecret", "puser", "pw2secret"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_EQ(sonvera::inet::UrlForTrace("https://a:b@host/p@q"), "https://host/p@q");
}

TEST(WinInetHttp, AccessTypesChooseTheProxy) {
  LoopbackServer proxy([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nproxy");
  });
  LoopbackServer direct([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect");
  });
  // the environment's proxy is what PRECONFIG means
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
  setenv("http_proxy", proxyUrl.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  const std::wstring explicitProxy = W("127.0.0.1:" + std::to_string(proxy.Port()));
  struct Case {
    DWORD access;
    const wchar_t* proxy;
    const wchar_t* bypass;
    const char* body;
  };
  const Case cases[] = {
      {INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, "proxy"},
      {INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, "direct"},
      {INTERNET_OPEN_TYPE_PROXY, explicitProxy.c_str(), nullptr, "proxy"},
      {INTERNET_OPEN_TYPE_PROXY, explicitProxy.c_str(), L"*.lan;127.0.0.1", "direct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access);
    Handle session(InternetOpenW(L"t", c.access, c.proxy, c.bypass, 0));
    ASSERT_TRUE(session.h);
    Handle request(InternetOpenUrlW(session, W(direct.Url("/x")).c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.h) << GetLastError();
    DWORD error = 0;
    EXPECT_EQ(ReadAll(request, &error), c.body);
  }
  unsetenv("http_proxy");
  // the proxy was asked for the whole URL
  ASSERT_FALSE(proxy.Requests().empty());
  EXPECT_EQ(proxy.Requests()[0].head.rfind("GET " + direct.Url("/x") + " HTTP/1.1\r\n", 0), 0u);
}

// --- TLS -------------------------------------------------------------------------

int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;  // openssl's progress dots are not wanted
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A TLS server of python3's ssl module on 127.0.0.1 with a certificate made
// by openssl for 127.0.0.1 alone; "/redirect" sends the client to
// plain http. It ends when the test kills it, and after a minute anyway.
class TlsServer {
 public:
  TlsServer(const std::string& dir, int httpPort) {
    cert_ = dir + "/cert.pem";
    const std::string key = dir + "/key.pem";
    ok_ = Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert_, "-days",
               "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-batch"}) == 0;
    const std::string script = dir + "/tls_server.py";
    std::ofstream(script) << R"(import http.server, ssl, sys, threading
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == '/redirect':
            self.send_response(302); self.send_header('Location', 'http://127.0.0.1:' + sys.argv[3] + '/plain')
            self.send_header('Content-Length', '0'); self.end_headers()
        else:
            body = b'secure'
            self.send_response(200); self.send_header('Content-Length', str(len(body))); self.end_headers()
            self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s.socket = ctx.wrap_socket(s.socket, server_side=True)
threading.Timer(60, lambda: s.shutdown()).start()
print(s.server_address[1], flush=True)
s.serve_forever()
)";
    int out[2];
    if (!ok_ || pipe(out) != 0) {
      ok_ = false;
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string portText = std::to_string(httpPort);
    std::vector<std::string> args = {"python3", script, cert_, key, portText};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ok_ = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    ok_ = ok_ && f != nullptr && std::fscanf(f, "%d", &port_) == 1 && port_ > 0;
    if (f) std::fclose(f);
  }
  ~TlsServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return ok_; }
  const std::string& CaFile() const { return cert_; }
  std::wstring Url(const std::string& host, const std::string& path) const {
    return W("https://" + host + ":" + std::to_string(port_) + path);
  }

 private:
  bool ok_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string cert_;
};

TEST(WinInetHttp, CertificatesAndHostNamesAreAlwaysVerified) {
  LoopbackServer plain([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain");
  });
  TlsServer tls(sonvera::testing::TestRoot(), plain.Port());
  ASSERT_TRUE(tls.ok());
  SettingsScope scope;
  Handle session(OpenSession());

  // an unknown issuer is refused, and no option turns the check off
  EXPECT_EQ(InternetOpenUrlW(session, tls.Url("127.0.0.1", "/").c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_CA);
  DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
  EXPECT_FALSE(InternetSetOptionW(session, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof(flags)));
  EXPECT_EQ(InternetOpenUrlW(session, tls.Url("127.0.0.1", "/").c_str(), nullptr, 0,
                             INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_CA);

  HttpSettings s = scope.saved;
  s.extraCaFile = tls.CaFile();
  sonvera::inet::SetHttpSettings(s);
  {
    Handle request(InternetOpenUrlW(session, tls.Url("127.0.0.1", "/").c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.h) << GetLastError();
    DWORD error = 0;
    EXPECT_EQ(ReadAll(request, &error), "secure");
    DWORD v = 0, size = sizeof(v);
    ASSERT_TRUE(InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &v, &size));
    EXPECT_EQ(v & SECURITY_FLAG_SECURE, SECURITY_FLAG_SECURE);
  }
  // the certificate names 127.0.0.1 only
  EXPECT_EQ(InternetOpenUrlW(session, tls.Url("localhost", "/").c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_SEC_CERT_CN_INVALID);
  // leaving https for http is refused
  EXPECT_EQ(InternetOpenUrlW(session, tls.Url("127.0.0.1", "/redirect").c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
  EXPECT_TRUE(plain.Requests().empty());
}

TEST(WinInetHttp, HandlesAreCheckedAndAsyncIsRefused) {
  EXPECT_EQ(InternetOpenW(L"t", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(InternetOpenW(L"t", 77, nullptr, nullptr, 0), nullptr);
  Handle session(OpenSession());
  int notAHandle = 0;
  DWORD n = 0;
  EXPECT_FALSE(InternetReadFile(&notAHandle, &n, 1, &n));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(InternetReadFile(session, &n, 1, &n));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(HttpOpenRequestW(session, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  // a closed port
  LoopbackServer* gone = new LoopbackServer([](LoopbackServer&, int, const LoopbackServer::Request&) {});
  const std::wstring url = W(gone->Url("/"));
  delete gone;
  EXPECT_EQ(InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

}  // namespace
