// CAsyncSocket's notifications through the message loop, against loopback
// peers: the test's own sockets and plain host sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxSock.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/WinUser.h"

namespace {

// Runs sockets against loopback peers while a loop dispatches window messages, which is how the
// notifications reach the thread that created a socket. Recorder turns callbacks into log entries,
// PumpUntil dispatches until a condition holds or time runs out, and PumpFor waits a fixed time to
// show that nothing more arrives. The fixture sets up a listener that accepts into a given
// Recorder, and HostPeer plays the other end with a plain blocking socket. The variable here is
// set during static initialization and keeps a value the environment already has.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

// Has no early exit: where a test expects silence, the time given is how long an unwanted
// notification has to show itself.
void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Checks the condition after emptying the queue, so several notifications may have arrived by the
// time it is seen to hold. Returns false when it still fails after ms.
bool PumpUntil(const std::function<bool()>& condition, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A last chance for the condition, also when the time was so short that the loop body never ran.
  return condition();
}

// Writes down every notification; reads what arrives unless told not to,
// and accepts into `acceptInto` when given one.
struct Recorder : CAsyncSocket {
  std::vector<std::string> log;
  std::string received;
  // When false, the data stays in the socket and the test decides when to receive.
  bool readOnNotify = true;
  CAsyncSocket* acceptInto = nullptr;
  // The thread that ran the latest callback, 0 until the first one.
  DWORD thread = 0;

  // An error of 0 leaves the bare name, as in "read"; any other is appended, as in "close:10054".
  void Note(const char* what, int error) {
    thread = GetCurrentThreadId();
    log.push_back(std::string(what) + (error ? ":" + std::to_string(error) : ""));
  }
  void OnReceive(int e) override {
    Note("read", e);
    if (!readOnNotify) return;
    char buf[4096];
    // One receive for each notice is enough: if data is left after it, another notice follows.
    const int n = Receive(buf, sizeof buf);
    if (n > 0) received.append(buf, static_cast<size_t>(n));
  }
  void OnSend(int e) override { Note("write", e); }
  void OnAccept(int e) override {
    Note("accept", e);
    // The target must not have a socket yet, so one Recorder can take one connection.
    if (acceptInto) {
      EXPECT_TRUE(Accept(*acceptInto));
    }
  }
  void OnConnect(int e) override { Note("connect", e); }
  void OnClose(int e) override { Note("close", e); }
  // Matches whole entries, so "close" does not count "close:10054".
  size_t Count(const std::string& what) const { return static_cast<size_t>(std::count(log.begin(), log.end(), what)); }
};

// Sockets here are created on port 0, which lets the system pick a free one; this asks which it
// was.
UINT PortOf(CAsyncSocket& s) {
  CString address;
  UINT port = 0;
  EXPECT_TRUE(s.GetSockName(address, port));
  return port;
}

// A host socket connected to a listening CAsyncSocket, taken by Accept.
struct HostPeer {
  int fd = -1;
  // The connect blocks but needs no message loop: the system completes it in the listener's
  // backlog, and the Accept follows once the test pumps.
  explicit HostPeer(UINT port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~HostPeer() {
    if (fd >= 0) close(fd);
  }
  // MSG_NOSIGNAL keeps a send on a closed connection from raising SIGPIPE, which would end the
  // test program.
  void Send(const std::string& s) const { send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
};

class AsyncSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    ASSERT_TRUE(AfxSocketInit());
  }
  // A listening socket on a free loopback port that accepts into `into`.
  void Listen(Recorder& listener, CAsyncSocket& into) {
    // In Winsock an accepted socket inherits the listener's events, so read, write and close are
    // named here too, although a listener itself only gets accept.
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE, L"127.0.0.1"));
    ASSERT_TRUE(listener.Listen());
    // Setting this after Listen is early enough, as OnAccept cannot run before messages are
    // dispatched.
    listener.acceptInto = &into;
  }
};

TEST_F(AsyncSocketTest, AConversationBetweenTwoAsyncSocketsComesInWindowsOrder) {
  Recorder listener, served, client;
  Listen(listener, served);
  ASSERT_TRUE(client.Create());
  EXPECT_FALSE(client.Connect(L"127.0.0.1", PortOf(listener)));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK) << "the outcome comes through OnConnect";
  ASSERT_TRUE(PumpUntil([&] { return client.Count("write") == 1 && served.Count("write") == 1; }))
      << client.log.size() << " " << served.log.size() << " " << listener.log.size();
  EXPECT_EQ(listener.log, (std::vector<std::string>{"accept"}));
  EXPECT_EQ(client.log, (std::vector<std::string>{"connect", "write"}));
  EXPECT_EQ(served.log, (std::vector<std::string>{"write"})) << "an accepted socket may send at once";
  CString peer;
  UINT peerPort = 0;
  ASSERT_TRUE(served.GetPeerName(peer, peerPort));
  EXPECT_EQ(std::wstring(peer.GetString()), L"127.0.0.1");
  EXPECT_EQ(peerPort, PortOf(client));

  ASSERT_EQ(client.Send("hello", 5), 5);
  ASSERT_TRUE(PumpUntil([&] { return served.received == "hello"; }));
  ASSERT_EQ(served.Send("world", 5), 5);
  ASSERT_TRUE(PumpUntil([&] { return client.received == "world"; }));
  client.Close();
  ASSERT_TRUE(PumpUntil([&] { return served.Count("close") == 1; }));
  // Leaves time for a repeated notification before the logs are compared as a whole.
  PumpFor(50);
  EXPECT_EQ(served.log, (std::vector<std::string>{"write", "read", "close"}));
  // The client closed its own socket, so its log has no "close".
  EXPECT_EQ(client.log, (std::vector<std::string>{"connect", "write", "read"}));
  char c;
  EXPECT_EQ(served.Receive(&c, 1), 0) << "the end of the stream";
  EXPECT_EQ(listener.Count("accept"), 1u);
}

TEST_F(AsyncSocketTest, ReadIsAnnouncedOnceUntilTheSocketIsReadAgain) {
  Recorder listener, served;
  Listen(listener, served);
  served.readOnNotify = false;
  HostPeer peer(PortOf(listener));
  ASSERT_TRUE(PumpUntil([&] { return served.m_hSocket != INVALID_SOCKET && served.Count("write") == 1; }));
  peer.Send("abc");
  ASSERT_TRUE(PumpUntil([&] { return served.Count("read") == 1; }));
  peer.Send("def");
  PumpFor(150);
  EXPECT_EQ(served.Count("read"), 1u) << "more data without a receive in between brings no second notice";
  char two[2];
  // Takes 2 of the 6 waiting bytes. The receive allows a new notice, and the 4 bytes left bring
  // it.
  ASSERT_EQ(served.Receive(two, 2), 2);
  ASSERT_TRUE(PumpUntil([&] { return served.Count("read") == 2; })) << "data is left after the receive";
  char rest[16];
  ASSERT_EQ(served.Receive(rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest, 4), "cdef");
  PumpFor(100);
  EXPECT_EQ(served.Count("read"), 2u) << "nothing left, nothing announced";
  // An open connection without data gives an error, whereas the end of the stream gives 0.
  EXPECT_EQ(served.Receive(rest, sizeof rest), SOCKET_ERROR);
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
}

TEST_F(AsyncSocketTest, APeerThatSendsThenClosesGivesReadThenCloseAndAResetGivesItsError) {
  struct Case {
    bool reset;
    const char* close;
  } cases[] = {{false, "close"}, {true, "close:10054"}};
  for (const Case& c : cases) {
    Recorder listener, served;
    Listen(listener, served);
    served.readOnNotify = !c.reset;
    {
      // The peer's destructor at the end of this block closes the connection, which is the event
      // being tested.
      HostPeer peer(PortOf(listener));
      ASSERT_TRUE(PumpUntil([&] { return served.Count("write") == 1; }));
      if (c.reset) {
        // Linger switched on with zero seconds makes close send a reset instead of an orderly end;
        // it arrives as 10054, WSAECONNRESET.
        linger l{1, 0};
        setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      } else {
        peer.Send("bye");
      }
    }
    // rfind at position 0 tests for a prefix, so either form of close ends the wait, and a wrong
    // one fails in the comparison below instead of timing out.
    ASSERT_TRUE(PumpUntil([&] { return !served.log.empty() && served.log.back().rfind("close", 0) == 0; }))
        << c.close;
    EXPECT_EQ(served.log.back(), c.close);
    if (!c.reset) {
      EXPECT_EQ(served.log, (std::vector<std::string>{"write", "read", "close"}));
      EXPECT_EQ(served.received, "bye");
    }
    PumpFor(50);
    EXPECT_EQ(served.Count(c.close), 1u) << "close comes once";
  }
}

TEST_F(AsyncSocketTest, ARefusedConnectIsToldThroughOnConnect) {
  // A port nobody listens on: bound, then given up.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in a is still 0, so bind picks a free one and getsockname writes it back into a.
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  close(probe);
  Recorder client;
  ASSERT_TRUE(client.Create());
  EXPECT_FALSE(client.Connect(L"127.0.0.1", ntohs(a.sin_port)));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  // Waits for any entry at all, so that a wrong outcome is shown by the comparison. A failed
  // connect must not be followed by "write".
  ASSERT_TRUE(PumpUntil([&] { return !client.log.empty(); }));
  PumpFor(50);
  EXPECT_EQ(client.log, (std::vector<std::string>{"connect:" + std::to_string(WSAECONNREFUSED)}));
}

TEST_F(AsyncSocketTest, WriteComesBackOnlyAfterASendThatWouldBlock) {
  Recorder listener, served;
  Listen(listener, served);
  HostPeer peer(PortOf(listener));
  ASSERT_TRUE(PumpUntil([&] { return served.Count("write") == 1; }));
  std::string block(65536, 'x');
  long sent = 0;
  int rc = 0;
  // The limit ends the loop after about 655 MB even if no send would ever block.
  for (int i = 0; i < 10000; ++i) {
    rc = served.Send(block.data(), static_cast<int>(block.size()));
    if (rc == SOCKET_ERROR) break;
    // A send may take only part of a block, so the real amount is added; the drain thread needs
    // the exact total.
    sent += rc;
  }
  ASSERT_EQ(rc, SOCKET_ERROR);
  ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  PumpFor(100);
  EXPECT_EQ(served.Count("write"), 1u) << "still full: no notice";
  // The peer drains everything; room comes back, and with it one notice.
  std::thread drain([&] {
    // Receiving needs its own thread, because recv blocks while the test's thread must go on
    // pumping.
    std::vector<char> buf(1 << 16);
    long got = 0;
    while (got < sent) {
      ssize_t n = recv(peer.fd, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      got += n;
    }
  });
  // EXPECT and not ASSERT: returning here would destroy a thread that is not joined, which
  // terminates the program.
  EXPECT_TRUE(PumpUntil([&] { return served.Count("write") == 2; }));
  drain.join();
  PumpFor(50);
  EXPECT_EQ(served.Count("write"), 2u);
}

TEST_F(AsyncSocketTest, NotificationsRunOnTheCreatingThreadAndStopAtClose) {
  Recorder listener, served;
  Listen(listener, served);
  DWORD worker = 0;
  std::string got;
  // Starts at a value the test does not expect, so the final 0 proves that the worker got as far
  // as counting.
  size_t closes = 99;
  std::thread t([&] {
    worker = GetCurrentThreadId();
    Recorder client;
    ASSERT_TRUE(client.Create(0, SOCK_STREAM, FD_READ | FD_CONNECT | FD_CLOSE));
    client.Connect(L"127.0.0.1", PortOf(listener));
    ASSERT_TRUE(PumpUntil([&] { return client.received == "ping"; }));
    got = client.received;
    EXPECT_EQ(client.thread, worker);
    EXPECT_EQ(client.Count("write"), 0u) << "FD_WRITE was not chosen";
    client.Close();
    // Pumped on the worker, since that is the thread on which a late notification for this socket
    // would arrive.
    PumpFor(100);
    closes = client.Count("close");
  });
  ASSERT_TRUE(PumpUntil([&] { return served.m_hSocket != INVALID_SOCKET; }));
  ASSERT_EQ(served.Send("ping", 4), 4);
  // The worker closes its socket; the served side hears it, the worker
  // itself gets nothing for a socket it closed.
  ASSERT_TRUE(PumpUntil([&] { return served.Count("close") == 1; }));
  // The join must come before got and closes are read, as the worker writes them.
  t.join();
  EXPECT_EQ(got, "ping");
  EXPECT_EQ(closes, 0u);
  EXPECT_EQ(listener.thread, GetCurrentThreadId());
}

TEST_F(AsyncSocketTest, AsyncSelectChoosesAnewAndDetachGivesTheSocketUp) {
  Recorder listener, served;
  Listen(listener, served);
  HostPeer peer(PortOf(listener));
  ASSERT_TRUE(PumpUntil([&] { return served.Count("write") == 1; }));
  // The new choice replaces the old one, so the arriving data waits without a notice.
  ASSERT_TRUE(served.AsyncSelect(FD_CLOSE));
  peer.Send("data");
  PumpFor(150);
  EXPECT_EQ(served.Count("read"), 0u);
  ASSERT_TRUE(served.AsyncSelect(FD_READ));
  ASSERT_TRUE(PumpUntil([&] { return served.received == "data"; })) << "re-chosen, waiting data is announced";
  // Detach leaves the connection open and hands over the handle, so "more" can still arrive and
  // wait for the next owner.
  SOCKET raw = served.Detach();
  ASSERT_NE(raw, INVALID_SOCKET);
  EXPECT_EQ(served.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(CAsyncSocket::FromHandle(raw), nullptr);
  peer.Send("more");
  PumpFor(100);
  EXPECT_EQ(served.received, "data");
  Recorder again;
  ASSERT_TRUE(again.Attach(raw, FD_READ));
  EXPECT_EQ(CAsyncSocket::FromHandle(raw), &again);
  ASSERT_TRUE(PumpUntil([&] { return again.received == "more"; }));
}

TEST_F(AsyncSocketTest, DatagramsCarryTheirSendersAddress) {
  Recorder a, b;
  ASSERT_TRUE(a.Create(0, SOCK_DGRAM, FD_READ, L"127.0.0.1"));
  ASSERT_TRUE(b.Create(0, SOCK_DGRAM, 0, L"127.0.0.1"));
  // Otherwise OnReceive would take the datagram with Receive, and the sender's address would be
  // lost.
  a.readOnNotify = false;
  ASSERT_EQ(b.SendTo("dgram", 5, PortOf(a), L"127.0.0.1"), 5);
  ASSERT_TRUE(PumpUntil([&] { return a.Count("read") == 1; }));
  char buf[16];
  CString from;
  UINT port = 0;
  ASSERT_EQ(a.ReceiveFrom(buf, sizeof buf, from, port), 5);
  EXPECT_EQ(std::string(buf, 5), "dgram");
  EXPECT_EQ(std::wstring(from.GetString()), L"127.0.0.1");
  EXPECT_EQ(port, PortOf(b));
}

TEST_F(AsyncSocketTest, ABlockingListenerAcceptsAndCallsFailAsWindowsSocketsDo) {
  CSocket listener;
  ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, L"127.0.0.1"));
  // Listening starts before the client thread does, so its connect cannot be refused.
  ASSERT_TRUE(listener.Listen());
  const UINT port = PortOf(listener);
  std::thread client([port] {
    CSocket s;
    ASSERT_TRUE(s.Create());
    ASSERT_TRUE(s.Connect(L"127.0.0.1", port));
    EXPECT_EQ(s.Send("over", 4), 4);
  });
  CSocket served;
  sockaddr_in from{};
  int fromLength = sizeof from;
  ASSERT_TRUE(listener.Accept(served, reinterpret_cast<SOCKADDR*>(&from), &fromLength));
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
  char buf[8];
  int got = 0;
  // A stream may deliver the four bytes in pieces, so each call asks only for what is missing.
  while (got < 4) {
    int n = served.Receive(buf + got, 4 - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buf, 4), "over");
  client.join();

  CAsyncSocket none;
  char c;
  EXPECT_EQ(none.Receive(&c, 1), SOCKET_ERROR);
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAENOTSOCK);
  EXPECT_FALSE(none.Listen());
  CSocket busy;
  ASSERT_TRUE(busy.Create());
  EXPECT_FALSE(listener.Accept(served)) << "the target has a socket already";
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);
  EXPECT_FALSE(busy.Create()) << "created twice";
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);
}

}  // namespace
