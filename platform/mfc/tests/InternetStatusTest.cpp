// A session's status notifications through OnStatusCallback, as a stream
// client uses them: enabled at construction, reaching the connection and
// request opened through the session, with the handles' contexts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/Internet.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;

// Stores each notification as a context and status pair in order of arrival. Tests filter the
// pairs by context and clear the record between steps to see what one call produced.
class RecordingSession : public CInternetSession {
 public:
  // Enabling in the constructor body works because the members, including the record, are already
  // built and virtual calls reach this class's override by then.
  RecordingSession() : CInternetSession(nullptr, 4711, INTERNET_OPEN_TYPE_DIRECT) {
    EXPECT_TRUE(EnableStatusCallback(TRUE));
  }
  void OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID, DWORD) override {
    seen.emplace_back(context, status);
  }
  // Returns a copy in arrival order, so a result stays valid after the record is cleared.
  std::vector<DWORD> Statuses(DWORD_PTR context) const {
    std::vector<DWORD> out;
    for (const auto& [c, s] : seen)
      if (c == context) out.push_back(s);
    return out;
  }
  std::vector<std::pair<DWORD_PTR, DWORD>> seen;
};

TEST(MfcInternetStatus, RequestsOpenedThroughTheSessionReportToIt) {
  // Announces six bytes but sends three and then holds until the test calls Release. That gives
  // the client a moment when the body is unfinished yet nothing more can be read.
  LoopbackServer server([](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabc");
    s.Hold(1);
    LoopbackServer::Send(fd, "def");
  });
  RecordingSession session;
  std::unique_ptr<CHttpConnection> connection(
      session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port())));
  std::unique_ptr<CHttpFile> file(connection->OpenRequest(L"GET", L"/stream", nullptr, 4711, nullptr, L"HTTP/1.1",
                                                          INTERNET_FLAG_NO_CACHE_WRITE));
  // A length of -1 tells WinINet to measure the null-terminated header string itself.
  ASSERT_TRUE(file->SendRequest(L"Icy-MetaData: 1\r\n", static_cast<DWORD>(-1)));
  const std::vector<DWORD> sent = {10, 11, 20, 21, 30, 31, 40, 41};
  std::vector<DWORD> got = session.Statuses(4711);
  // Must stop the test on failure, because the next line copies the first eight entries and would
  // run past the end of a shorter vector. Statuses after those eight are not compared.
  ASSERT_GE(got.size(), sent.size());
  EXPECT_EQ(std::vector<DWORD>(got.begin(), got.begin() + static_cast<long>(sent.size())), sent);

  // Reads that bring data report 40 and 41; a read that finds nothing does not.
  session.seen.clear();
  char buf[16];
  INTERNET_BUFFERSW b{};
  b.dwStructSize = sizeof b;
  b.lpvBuffer = buf;
  b.dwBufferLength = sizeof buf;
  // IRF_NO_WAIT returns what has already arrived instead of waiting to fill all 16 bytes.
  ASSERT_TRUE(InternetReadFileExW(*file, &b, IRF_NO_WAIT, 4711));
  EXPECT_EQ(std::string(buf, b.dwBufferLength), "abc");
  EXPECT_EQ(session.Statuses(4711), (std::vector<DWORD>{40, 41}));
  session.seen.clear();
  // The length field is both input and output: it went in as 16 and came back as 3, so the
  // capacity has to be set again before the next read.
  b.dwBufferLength = sizeof buf;
  // Success with zero bytes does not mean the end of the body here, since only three of the six
  // announced bytes have come.
  ASSERT_TRUE(InternetReadFileExW(*file, &b, IRF_NO_WAIT, 4711));
  EXPECT_EQ(b.dwBufferLength, 0u) << "nothing has arrived yet";
  EXPECT_TRUE(session.Statuses(4711).empty());
  server.Release();

  // After an abort the session hears nothing more of the request.
  file->Abort();
  EXPECT_EQ(static_cast<HINTERNET>(*file), nullptr);
  // Cleared after the abort, so the final check covers only what closing the connection might
  // report.
  session.seen.clear();
  connection->Close();
  EXPECT_TRUE(session.seen.empty());
}

TEST(MfcInternetStatus, OpenUrlReportsFromTheStartAndADisabledSessionHearsNothing) {
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  const std::wstring url = sonvera::win32::Utf8ToWide(server.Url("/x"));
  {
    RecordingSession session;
    std::unique_ptr<CStdioFile> file(session.OpenURL(url.c_str(), 99));
    std::vector<DWORD> got = session.Statuses(99);
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(got.front(), static_cast<DWORD>(INTERNET_STATUS_RESOLVING_NAME));
  }
  RecordingSession quiet;
  // The constructor has already enabled the callback, so it is turned off before OpenURL starts
  // any work. The check below covers every context, not just 99.
  ASSERT_TRUE(quiet.EnableStatusCallback(FALSE));
  std::unique_ptr<CStdioFile> file(quiet.OpenURL(url.c_str(), 99));
  EXPECT_TRUE(quiet.seen.empty());
  // The file goes before its session is closed. Enabling the callback on the closed session must
  // then return FALSE.
  file.reset();
  quiet.Close();
  EXPECT_FALSE(quiet.EnableStatusCallback(TRUE)) << "a closed session";
}

}  // namespace
