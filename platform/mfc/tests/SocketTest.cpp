// The blocking socket against small TCP servers on 127.0.0.1 that the
// tests start.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxSock.h"

namespace {

// Accepts one connection and hands it to the test's function.
class OneShotServer {
 public:
  // The socket is bound and listening before the constructor returns, so a test may connect at
  // once, even if the thread has not reached accept4 yet. Whatever serve captures by reference
  // must outlive this object, because the thread may use it until the destructor has joined.
  explicit OneShotServer(std::function<void(int fd)> serve) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname then
    // reads back which.
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listen_, 4);
    thread_ = std::thread([this, serve] {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      serve(fd);
      close(fd);
    });
  }
  // The order matters: the thread still uses listen_ until the join, so the descriptor is closed
  // last. The join also waits for serve, so a serve that loops on a flag or on the stream must be
  // released first.
  ~OneShotServer() {
    shutdown(listen_, SHUT_RDWR);  // ends an accept that got no client
    thread_.join();
    close(listen_);
  }
  UINT Port() const { return port_; }

 private:
  int listen_ = -1;
  UINT port_ = 0;
  std::thread thread_;
};

// Takes one byte per recv, so nothing behind the line feed is lost to the next call. The line
// keeps its CR LF; at the end of the stream or on an error the part read so far comes back.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (recv(fd, &c, 1, 0) == 1) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

// MSG_NOSIGNAL turns a client that has gone into a failed send instead of a SIGPIPE, which would
// end the whole test process.
void SendAll(int fd, const std::string& s) { send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }
};

// The result is what a single Receive delivers; the end of the stream and an error both become an
// empty string.
std::string ReceiveText(CSocket& s) {
  char buf[1024];
  const int n = s.Receive(buf, sizeof(buf));
  return n > 0 ? std::string(buf, n) : std::string();
}

TEST_F(SocketTest, LineDialogueWithTheHostName) {
  // Declared before the server, so it is still alive while the server's destructor waits for the
  // thread that writes it.
  std::string helo;
  OneShotServer server([&](int fd) {
    SendAll(fd, "220 ready\r\n");
    helo = ReadLine(fd);
    SendAll(fd, "250 hello\r\n");
    // Waiting for the client's line before the next reply keeps two replies from running together
    // in one Receive.
    ReadLine(fd);
    SendAll(fd, "221 bye\r\n");
  });
  CSocket s;
  ASSERT_TRUE(s.Create());
  ASSERT_NE(s.m_hSocket, INVALID_SOCKET);
  ASSERT_TRUE(s.Connect(L"127.0.0.1", server.Port()));
  EXPECT_EQ(ReceiveText(s), "220 ready\r\n");
  char host[261];
  const int room = 261;
  ASSERT_EQ(gethostname(host, room), 0);
  const std::string command = std::string("HELO ") + host + "\r\n";
  ASSERT_EQ(s.Send(command.data(), static_cast<int>(command.size())), static_cast<int>(command.size()));
  EXPECT_EQ(ReceiveText(s), "250 hello\r\n");
  ASSERT_EQ(s.Send("QUIT\r\n", 6), 6);
  EXPECT_EQ(ReceiveText(s), "221 bye\r\n");
  // The server has closed: the end of the stream is 0, not an error.
  char c;
  EXPECT_EQ(s.Receive(&c, 1), 0);
  s.Close();
  EXPECT_EQ(s.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(helo, command);
}

TEST_F(SocketTest, SendBlocksUntilEveryByteIsOut) {
  // Far more than the socket buffers hold, read slowly by the server.
  std::string data(8 << 20, '\0');
  // The first term alone repeats every 256 bytes; the shift adds one per 8192 bytes, so
  // neighbouring blocks differ. Byte 0 is 0 and byte 8192 is 1, which lets the comparison notice a
  // skipped or doubled block.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 13));
  std::string got;
  // The optional lets the test join the server's thread before it reads got, which that thread
  // fills.
  std::optional<OneShotServer> server;
  server.emplace([&](int fd) {
    char buf[65536];
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof(buf), 0);
      if (n <= 0) break;
      got.append(buf, n);
      if (got.size() < (1u << 20)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  CSocket s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect(L"localhost", server->Port()));
  EXPECT_EQ(s.Send(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  // The server reads until the stream ends, so this must come before the reset, whose join would
  // otherwise wait forever.
  s.Close();
  server.reset();  // its thread ends at the close
  EXPECT_EQ(got.size(), data.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 8 MiB.
  EXPECT_TRUE(got == data);
}

TEST_F(SocketTest, ReceiveWaitsPumpsAndCanBeCancelled) {
  std::atomic<bool> done{false};
  // This server holds the connection open and sends nothing, so only the cancel can end the
  // Receive.
  OneShotServer server([&](int) {
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  struct Pumping : CSocket {
    int pending = 0;
    BOOL OnMessagePending() override {
      if (++pending == 3) CancelBlockingCall();
      return CSocket::OnMessagePending();
    }
  } s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect(L"127.0.0.1", server.Port()));
  char buf[16];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.Receive(buf, sizeof(buf)), SOCKET_ERROR);
  EXPECT_EQ(CSocket::GetLastError(), WSAEINTR);
  // The third call cancels, and no further one follows it.
  EXPECT_EQ(s.pending, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_FALSE(s.IsBlocking());
  // Releases the server's loop; its destructor joins that thread at the end of the test.
  done = true;
}

TEST_F(SocketTest, ReceiveReturnsWhenDataArrives) {
  std::atomic<bool> go{false};
  OneShotServer server([&](int fd) {
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SendAll(fd, "late");
  });
  CSocket s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect(L"127.0.0.1", server.Port()));
  // Holds the reply back for 150 ms, to give the client time to be waiting inside Receive when the
  // data arrives.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    go = true;
  });
  EXPECT_EQ(ReceiveText(s), "late");
  EXPECT_TRUE(go.load());
  release.join();
}

TEST_F(SocketTest, FailuresAnswerTheirSocketErrors) {
  CSocket never;
  char c = 0;
  EXPECT_EQ(never.Send(&c, 1), SOCKET_ERROR);
  EXPECT_EQ(CSocket::GetLastError(), WSAENOTSOCK);
  EXPECT_EQ(never.Receive(&c, 1), SOCKET_ERROR);
  EXPECT_EQ(CSocket::GetLastError(), WSAENOTSOCK);
  EXPECT_FALSE(never.Connect(L"127.0.0.1", 25));
  EXPECT_EQ(CSocket::GetLastError(), WSAENOTSOCK);

  UINT freePort = 0;
  {
    // Borrows a free port and gives it up again: once the destructor has closed the listener, a
    // connection there is refused.
    OneShotServer gone([](int) {});
    freePort = gone.Port();
  }
  CSocket refused;
  ASSERT_TRUE(refused.Create());
  EXPECT_FALSE(refused.Connect(L"127.0.0.1", freePort));
  EXPECT_EQ(CSocket::GetLastError(), WSAECONNREFUSED);

  CSocket twice;
  ASSERT_TRUE(twice.Create());
  EXPECT_FALSE(twice.Create());
  EXPECT_EQ(CSocket::GetLastError(), WSAEINVAL);
  EXPECT_FALSE(twice.Connect(L"", 25));
  EXPECT_FALSE(twice.Connect(L"127.0.0.1", 0));

  CSocket bound;
  // The failed call leaves the object without a socket, so the next Create on it can succeed.
  EXPECT_FALSE(bound.Create(0, 7));
  ASSERT_TRUE(bound.Create(0, SOCK_STREAM, FD_READ, L"127.0.0.1"));
}

TEST_F(SocketTest, CreateNeedsTheSocketSupport) {
  // Take the support away for a moment, as before AfxSocketInit.
  int taken = 0;
  // Startups are counted, and each needs its own cleanup. SetUp ran one for this test and others
  // may be outstanding, so the loop notes how many it undid and the same number is started again
  // below.
  while (sonvera::winsock::Started()) {
    WSACleanup();
    ++taken;
  }
  CSocket s;
  EXPECT_FALSE(s.Create());
  EXPECT_EQ(CSocket::GetLastError(), WSANOTINITIALISED);
  WSADATA data;
  for (int i = 0; i < taken; ++i) WSAStartup(MAKEWORD(1, 1), &data);
  EXPECT_TRUE(s.Create());
  WSADATA answer{};
  EXPECT_TRUE(AfxSocketInit(&answer));
  EXPECT_EQ(answer.wVersion, MAKEWORD(1, 1));
}

}  // namespace
