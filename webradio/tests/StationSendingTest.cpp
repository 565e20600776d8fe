// Proposing a station: the query to the station service on a loopback HTTP
// server, and the mail that follows a failed query, sent to an aiosmtpd
// sink and read back with Python's `email` package.
#include "webradio/StationSending.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "conversion/WebRadioStream.h"
#include "online/mail/tests/MailSinks.h"
#include "online/transfer/WebSettings.h"
#include "platform/testing/TestEnv.h"

namespace {

// Answers every GET with the given status line and records the request's
// path.
class CStatusServer {
 public:
  explicit CStatusServer(std::string status) : m_status(std::move(status)) {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listen, 4) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CStatusServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    close(m_listen);
  }
  int Port() const { return m_port; }
  std::string Path() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_path;
  }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd waiting{m_listen, POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      const int client = accept(m_listen, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{client, POLLIN, 0};
        if (poll(&readable, 1, 5000) <= 0) break;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(m_lock);
        const size_t start = request.find(' ') + 1;
        m_path = request.substr(start, request.find(' ', start) - start);
      }
      const std::string answer = "HTTP/1.1 " + m_status + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  std::string m_status;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::string m_path;
  std::thread m_thread;
};

std::wstring g_mailbox, g_server;

std::wstring Config(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  if (std::wstring(section) == L"WEB" && std::wstring(key) == L"StationMailAddress") return g_mailbox;
  if (std::wstring(section) == L"WEB" && std::wstring(key) == L"StationMailServer") return g_server;
  return def;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

CRadioDef Station() {
  CRadioDef station;
  station.name = L"Radio \u00dcberall";
  station.address = "http://stream.example.test/live.mp3";
  station.webPage = L"https://radio.example.test/";
  station.kind = CRadioDef::eKindMP3;
  station.bitRate = 128;
  return station;
}

const char kJudge[] = R"PY(
import sys, email, email.policy
msg = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
print("subject", msg["subject"])
print("from", msg["from"])
for part in msg.iter_parts():
    print(part.get_content_type(), part.get_content_charset())
    sys.stdout.write(part.get_payload(decode=True).decode("utf-8"))
)PY";

class StationSendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebSettingSources sources;
    sources.config = &Config;
    SetWebSettingSources(sources);
    g_mailbox.clear();
    g_server.clear();
  }
  void TearDown() override { SetWebSettingSources(WebSettingSources()); }
};

// The service's answer decides: 200 sends no mail; an error answer or no
// service at all sends the mail to the mailbox through the mail server.
TEST_F(StationSendingTest, AFailedQueryIsFollowedByTheMail) {
  if (mailtest::PythonWithAiosmtpd().empty()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  struct Case {
    const char* status;  // null: nothing listens
    bool mailed;
  };
  const Case cases[] = {{"200 OK", false}, {"404 Not Found", true}, {"500 Internal Server Error", true}, {nullptr, true}};
  int mails = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status != nullptr ? c.status : "no service");
    mailtest::CAiosmtpdSink sink(sonvera::testing::TestRoot() + "/station-mail-" + std::to_string(mails++));
    ASSERT_NE(sink.Port(), 0);
    g_mailbox = L"stations@sink.test";
    g_server = L"127.0.0.1:" + std::to_wstring(sink.Port());
    std::wstring base;
    std::unique_ptr<CStatusServer> service;
    if (c.status != nullptr) {
      service = std::make_unique<CStatusServer>(c.status);
      base = L"http://127.0.0.1:" + std::to_wstring(service->Port()) + L"/propose";
    } else {
      CStatusServer gone("200 OK");
      base = L"http://127.0.0.1:" + std::to_wstring(gone.Port()) + L"/propose";
    }
    const CRadioDef station = Station();
    CHttpSendStation sender;
    EXPECT_TRUE(sender.SendStation(&station, base));
    if (service) {
      EXPECT_EQ(Widen(service->Path()), CHttpSendStation::BuildRequest(station, L"/propose"));
    }
    if (!c.mailed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(access((sonvera::testing::TestRoot() + "/station-mail-" + std::to_string(mails - 1) + "/mail-0.eml").c_str(), F_OK), -1);
      continue;
    }
    const std::string file = sink.MailFile(0);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(sink.Envelope(0), "stations@sink.test\nstations@sink.test\n");
    EXPECT_EQ(mailtest::RunPython(kJudge, {file}),
              "subject NewStation\nfrom stations@sink.test\ntext/plain utf-8\n"
              "Titel:Radio \xc3\x9c" "berall\r\nTyp:1\r\nTransfer Rate:128\r\nWebsite:https://radio.example.test/\r\n"
              "URL:http://stream.example.test/live.mp3\r\n");
  }
}

// Without a mailbox or mail server (the default) no mail goes out.
TEST_F(StationSendingTest, NoMailWithoutTheSettings) {
  mailtest::CScriptedServer server({"220 ok\r\n"}, [](const std::string&) -> mailtest::Reply { return {"250 ok\r\n"}; });
  const CRadioDef station = Station();
  CHttpSendStation sender;
  struct Case {
    std::wstring mailbox, server;
  };
  const Case cases[] = {{L"", L""},
                        {L"stations@sink.test", L""},
                        {L"", L"127.0.0.1:" + std::to_wstring(server.Port())},
                        {L"stations@sink.test\r\nBcc: x@y.test", L"127.0.0.1:" + std::to_wstring(server.Port())},
                        {L"stations@sink.test", L"127.0.0.1 :" + std::to_wstring(server.Port())}};
  for (const Case& c : cases) {
    g_mailbox = c.mailbox;
    g_server = c.server;
    EXPECT_FALSE(sender.SendStationMail(station));
  }
  EXPECT_FALSE(sender.SendStation(&station, L"")) << "no service address: nothing is sent";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(server.Accepted());
}

TEST(StationSending, TheQueryAndTheMailText) {
  CRadioDef station;
  station.name = L"\u00c4";
  station.address = "http://s.test/a";
  station.kind = CRadioDef::eKindOGG;
  // "Ä" is C3 84 in UTF-8, "w4Q=" in Base64; no genre and no website.
  EXPECT_EQ(CHttpSendStation::BuildRequest(station, L"http://svc.test/p"),
            L"http://svc.test/p?title=w4Q=&url=aHR0cDovL3MudGVzdC9h&type=2&id3_tags=0&availability=0&"
            L"mark_as_inactive=0");
  std::wstring encoded;
  EXPECT_FALSE(CHttpSendStation::EncodeValue(L"", encoded));
  EXPECT_TRUE(encoded.empty());
  ASSERT_TRUE(CHttpSendStation::EncodeValue(L"\u00fc\u00ff?", encoded));
  EXPECT_EQ(encoded, L"w7zDvz8=");
  ASSERT_TRUE(CHttpSendStation::EncodeValue(L"\u00fb\u00ef", encoded));  // "w7vDrw==": no "+" or "/"
  ASSERT_TRUE(CHttpSendStation::EncodeValue(L">>>?", encoded));        // "Pj4+Pw==": the "+" is encoded
  EXPECT_EQ(encoded, L"Pj4%2BPw==");
  station.kind = CRadioDef::eKindFolder;
  station.bitRate = 0;
  EXPECT_EQ(CHttpSendStation::BuildMailBody(station), L"Titel:\u00c4\nURL:http://s.test/a\n");
}

}  // namespace
