// The download session against scripted HTTP servers on loopback: replies
// with and without Content-Length, cut off, refused, too large, cancelled,
// stalled; a target file and a POST body.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/HttpDownloadSession.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

// W and N convert between the UTF-8 strings of the server side and the wide strings the session
// takes and reports.
std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }
std::string N(const std::wstring& s) { return sonvera::win32::WideToUtf8(s); }

// What a session told: every chunk's count and the end.
class Listener : public IHttpDownloadSessionListener {
 public:
  // Ends are counted rather than flagged, so that a test can notice a second one. The result is
  // stored under the mutex before the waiting test is woken, and is therefore complete when
  // WaitEnd returns.
  void OnDownloadFinished(CHttpDownloadSession*, bool success, std::wstring message) override {
    std::lock_guard<std::mutex> hold(m);
    ++ends;
    ok = success;
    text = message;
    cv.notify_all();
  }
  // A call with a count of 0 adds nothing to the body but is still recorded in counts, where the
  // tests look for it as the last entry. Of total and length only the latest values are kept.
  void OnDataReceived(CHttpDownloadSession*, const BYTE* data, DWORD count, DWORD total, DWORD length) override {
    std::lock_guard<std::mutex> hold(m);
    counts.push_back(count);
    body.append(reinterpret_cast<const char*>(data), count);
    lastTotal = total;
    contentLength = length;
  }
  // The predicate also covers an end that came before the wait began. The result is false if none
  // arrives within the limit, which some tests expect.
  bool WaitEnd(std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    std::unique_lock<std::mutex> hold(m);
    return cv.wait_for(hold, limit, [&] { return ends > 0; });
  }
  std::mutex m;
  std::condition_variable cv;
  int ends = 0;
  bool ok = false;
  std::wstring text;
  std::vector<DWORD> counts;
  std::string body;
  DWORD lastTotal = 0, contentLength = 0;
};

// Without the length header only the closing of the connection marks the end of the body.
std::string Reply(const std::string& body, bool withLength = true, const std::string& status = "200 OK") {
  std::string head = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
  if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return head + "\r\n" + body;
}

// The letters run a, h, o, v, c and repeat after 26. As 4096 is no multiple of 26, a chunk that is
// lost, doubled or out of order changes the text.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

// ---------------------------------------------------------------------------
// the download session

TEST(HttpDownloadSession, TransfersEndOnceWithTheirResult) {
  // One row is a scripted server, the expected result and text, the bytes the listener should get,
  // and the cap. An empty text on a failing row would mean that any non-empty message will do.
  struct Case {
    const char* what;
    std::function<void(int fd)> serve;
    bool ok;
    std::wstring text;
    std::string body;  // what the listeners got
    DWORD cap = CHttpDownloadSession::kDefaultMaxBytes;
  };
  // 4096 bytes is the largest chunk the session may hand on, as checked below, so this body fills
  // one chunk exactly.
  const std::string full = Pattern(4096);
  const std::string big = Pattern(100000);
  const std::vector<Case> cases = {
      {"exactly one buffer with its length: a last call of 0 bytes",
       [&](int fd) { LoopbackServer::Send(fd, Reply(full)); }, true, L"", full},
      {"no Content-Length: read until the server closes, also after a pause",
       [&](int fd) {
         // The first part is sent alone and followed by a pause, so the session must not take a
         // quiet connection for the end of the body.
         LoopbackServer::Send(fd, Reply(full.substr(0, 1000), false));
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         LoopbackServer::Send(fd, full.substr(1000));
       },
       true, L"", full},
      {"large, in pieces", [&](int fd) {
         // Pieces of 7000 bytes do not line up with chunks of 4096, and the first one carries the
         // headers together with the start of the body.
         const std::string r = Reply(big);
         for (size_t at = 0; at < r.size(); at += 7000) LoopbackServer::Send(fd, r.substr(at, 7000));
       }, true, L"", big},
      {"cut off before its Content-Length",
       [&](int fd) {
         // 5000 bytes are announced and 2000 sent. The listener still gets those 2000, but the
         // transfer ends as a failure.
         LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                                      full.substr(0, 2000));
       },
       false, L"Die \u00dcbertragung wurde unterbrochen.", full.substr(0, 2000)},
      {"404", [&](int fd) { LoopbackServer::Send(fd, Reply("not here", true, "404 Not Found")); }, false,
       L"Objekt nicht gefunden", ""},
      {"503", [&](int fd) { LoopbackServer::Send(fd, Reply("busy", true, "503 Busy")); }, false,
       L"Dienst ist zur Zeit nicht verf\u00fcgbar, bzw. zu viele parallele Zugriffe auf Server.", ""},
      {"announced above the cap", [&](int fd) { LoopbackServer::Send(fd, Reply(big)); }, false,
       CHttpDownloadSession::TooLargeText(), "", 50000},
      {"above the cap without a length", [&](int fd) { LoopbackServer::Send(fd, Reply(big, false)); }, false,
       CHttpDownloadSession::TooLargeText(), "", 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { c.serve(fd); });
    Listener listener;
    CHttpDownloadSession session(1, 10000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true);
    // The cap is set before the start. Two rows lower it to 50000 against a body of 100000, once
    // with the length announced and once without, where only counting the bytes can show the
    // excess.
    session.SetMaxBytes(c.cap);
    session.AddListener(&listener);
    ASSERT_TRUE(session.StartDownload(W(server.Url("/file")), L"", false, L"", nullptr, 0));
    ASSERT_TRUE(listener.WaitEnd());
    // Leaves time for a second end to arrive, which the check for exactly one would then catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> hold(listener.m);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(listener.ok, c.ok) << N(listener.text);
    if (!c.text.empty()) {
      EXPECT_EQ(listener.text, c.text);
    }
    if (!c.ok) {
      EXPECT_FALSE(listener.text.empty());
    }
    // On the rows with a lowered cap it is left open how much arrives before the failure; the body
    // only has to stay within the cap.
    if (c.cap == CHttpDownloadSession::kDefaultMaxBytes) {
      EXPECT_TRUE(listener.body == c.body) << listener.body.size();
    }
    EXPECT_LE(listener.body.size(), c.cap);
    for (DWORD n : listener.counts) EXPECT_LE(n, 4096u);
    if (c.ok) {
      // A successful transfer closes with a call of 0 bytes, even when the body filled the last
      // chunk exactly. The total reported by then is the length of the body.
      ASSERT_FALSE(listener.counts.empty());
      EXPECT_EQ(listener.counts.back(), 0u);
      EXPECT_EQ(listener.lastTotal, c.body.size());
    }
    session.RemoveListener(&listener);
  }
}

TEST(HttpDownloadSession, RefusesWhatItCannotFetch) {
  CHttpDownloadSession session(2, 10000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true);
  Listener listener;
  session.AddListener(&listener);
  // Other schemes, text that is no address and an empty string are refused by the return value
  // alone.
  for (const wchar_t* url : {L"ftp://127.0.0.1/x", L"file:///etc/passwd", L"not an address", L""})
    EXPECT_FALSE(session.StartDownload(url, L"", false, L"", nullptr, 0)) << N(url);
  // The address is well formed here; the target file in a folder that does not exist is what makes
  // the start fail.
  EXPECT_FALSE(session.StartDownload(L"http://127.0.0.1:1/x", L"Z:\\no\\such\\folder\\x.msf", false, L"", nullptr, 0));
  // Gives a stray callback time to show up before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::lock_guard<std::mutex> hold(listener.m);
  EXPECT_EQ(listener.ends, 0) << "a refused start tells nothing";
  session.RemoveListener(&listener);
}

TEST(HttpDownloadSession, TheTargetFileHoldsTheBodyAndAPostSendsItsBody) {
  const std::string body = Pattern(70000);
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, Reply(body));
  });
  // mkdtemp replaces the six X in place, so the name has to be a writable array and not a string
  // literal.
  char dir[] = "/tmp/httpsessionXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/Update.msf";
  CHttpDownloadSession session(3, 10000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, false);
  Listener listener;
  session.AddListener(&listener);
  const std::string form = "a=1&b=2";
  // The drive Z: stands for the host's root, so the session writes to the same file that is read
  // back below through its host path.
  ASSERT_TRUE(session.StartDownload(W(server.Url("/list")), L"Z:" + W(path), true,
                                    L"Content-Type: application/x-www-form-urlencoded\r\n",
                                    reinterpret_cast<const BYTE*>(form.data()), static_cast<DWORD>(form.size())));
  ASSERT_TRUE(listener.WaitEnd());
  EXPECT_TRUE(listener.ok);
  // The file is read as soon as the end is told, so the session must have written it out
  // completely before it tells its listeners.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_TRUE(s.str() == body) << s.str().size();
  ASSERT_EQ(server.Requests().size(), 1u);
  // rfind with position 0 looks at the start only, so this asks whether the request begins with
  // the method and path.
  EXPECT_EQ(server.Requests()[0].head.rfind("POST /list", 0), 0u) << server.Requests()[0].head;
  EXPECT_EQ(server.Requests()[0].body, form);
  session.RemoveListener(&listener);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(HttpDownloadSession, CancelAndANewStartEndWhatRunsInBoundedTime) {
  // The first request is held open after a few bytes; the second is answered.
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    // This reply announces 100000 bytes, sends 100 and then stays open, so the transfer can only
    // end by what the client does.
    if (r.Path() == "/held") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + Pattern(100));
      s.Hold(1);
      return;
    }
    LoopbackServer::Send(fd, Reply("second"));
  });
  {
    CHttpDownloadSession session(4, 10000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true);
    Listener listener;
    session.AddListener(&listener);
    ASSERT_TRUE(session.StartDownload(W(server.Url("/held")), L"", false, L"", nullptr, 0));
    // By now the first bytes have had time to arrive, so Cancel meets a transfer in the middle of
    // its body.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    session.Cancel();
    ASSERT_TRUE(listener.WaitEnd(std::chrono::milliseconds(2000)));
    // The session's time-out is 10 s, so an end within one second shows that the cancel itself
    // broke off the wait.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(listener.ok);
    session.RemoveListener(&listener);
  }
  {
    CHttpDownloadSession session(5, 10000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true);
    Listener listener;
    session.AddListener(&listener);
    ASSERT_TRUE(session.StartDownload(W(server.Url("/held")), L"", false, L"", nullptr, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A new start on a busy session ends the running transfer first. Its end is not reported, so
    // the single end seen below belongs to the second request, while a Cancel above was reported
    // as a failure.
    ASSERT_TRUE(session.StartDownload(W(server.Url("/second")), L"", false, L"", nullptr, 0));
    ASSERT_TRUE(listener.WaitEnd());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> hold(listener.m);
    EXPECT_EQ(listener.ends, 1) << "the aborted transfer is not told";
    EXPECT_TRUE(listener.ok);
    // Bytes of the first transfer may already stand in the body, as the listener collects from
    // both. Only the last six characters are therefore compared.
    EXPECT_EQ(listener.body.substr(listener.body.size() - 6), "second");
    session.RemoveListener(&listener);
  }
  server.Release();
}

TEST(HttpDownloadSession, ACancelWhileTheServerHasNotAnsweredEndsAtOnce) {
  // Nothing is sent at all, so the session is still waiting for the reply's headers when it is
  // cancelled.
  LoopbackServer server([&](LoopbackServer& s, int, const LoopbackServer::Request&) { s.Hold(1); });
  CHttpDownloadSession session(7, 20000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true);
  Listener listener;
  session.AddListener(&listener);
  ASSERT_TRUE(session.StartDownload(W(server.Url("/quiet")), L"", false, L"", nullptr, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  session.Cancel();
  ASSERT_TRUE(listener.WaitEnd(std::chrono::milliseconds(5000)));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "the session's time-out is 20 s";
  EXPECT_FALSE(listener.ok);
  EXPECT_EQ(listener.text, L"Die \u00dcbertragung wurde abgebrochen.");
  // A stop while the server is quiet ends as quickly, untold.
  Listener second;
  // The same session is used again after a cancel, now with a fresh listener, so the end already
  // counted cannot be mistaken for a new one.
  session.RemoveListener(&listener);
  session.AddListener(&second);
  ASSERT_TRUE(session.StartDownload(W(server.Url("/quiet")), L"", false, L"", nullptr, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stop = Clock::now();
  // StopDownload differs from Cancel in what is told: both end the transfer quickly, but after a
  // stop the listener hears nothing. WaitEnd is therefore expected to run out below.
  EXPECT_TRUE(session.StopDownload());
  EXPECT_LT(Clock::now() - stop, std::chrono::milliseconds(1000));
  EXPECT_FALSE(second.WaitEnd(std::chrono::milliseconds(200))) << "a stopped transfer is not told";
  session.RemoveListener(&second);
  server.Release();
}

TEST(HttpDownloadSession, AStalledServerFailsAfterTheTimeOut) {
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    // Three of the 100 announced bytes arrive and then nothing, so neither a full body nor a
    // closed connection ends the read.
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    s.Hold(1);
  });
  // The second argument is the time-out in milliseconds, one second here.
  CHttpDownloadSession session(6, 1000, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, true);
  Listener listener;
  session.AddListener(&listener);
  const auto start = Clock::now();
  ASSERT_TRUE(session.StartDownload(W(server.Url("/x")), L"", false, L"", nullptr, 0));
  ASSERT_TRUE(listener.WaitEnd(std::chrono::milliseconds(5000)));
  // The lower bound shows that the session did wait for its time-out. It is set at 900 ms, a
  // little under the 1000, to allow for inexact timers.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_FALSE(listener.ok);
  session.RemoveListener(&listener);
  server.Release();
}

}  // namespace
