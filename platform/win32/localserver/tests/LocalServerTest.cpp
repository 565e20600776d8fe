// The local message server against a peer written in python: answers,
// peers of another user, sizes above the limit, cut messages, a second
// server on a live path, a stale socket replaced.

#include "platform/win32/localserver/LocalServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::win32::CLocalMessageServer;
using sonvera::win32::SendLocalMessage;

// The peer: connects, optionally as another user, sends the length word and
// `count` bytes of the hexadecimal message (all of them by default) and
// prints the answer word as a signed number, or "none".
const char kPeer[] = R"(
import os, socket, struct, sys
path, message, uid, count = sys.argv[1], bytes.fromhex(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
if uid >= 0:
    os.setgid(uid); os.setuid(uid)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
try:
    s.connect(path)
except OSError as e:
    print('noconnect', e.errno); sys.exit(0)
try:
    s.sendall(struct.pack('<I', len(message)) + message[:count if count >= 0 else len(message)])
    if count >= 0 and count < len(message):
        s.shutdown(socket.SHUT_WR)
except OSError:
    pass
data = b''
while len(data) < 4:
    try:
        chunk = s.recv(4 - len(data))
    except OSError:
        break
    if not chunk:
        break
    data += chunk
print(struct.unpack('<i', data)[0] if len(data) == 4 else 'none')
)";

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

std::string Peer(const std::string& path, const std::vector<uint8_t>& message, int uid = -1, int count = -1) {
  const auto result = RunTool({"python3", "-c", kPeer, path, Hex(message), std::to_string(uid), std::to_string(count)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::string out = result.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string SocketPath(const char* name) {
  const std::string folder = sonvera::testing::TestRoot() + "/sockets";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  return folder + "/" + name;
}

struct Recorder {
  std::atomic<int> calls{0};
  std::vector<uint8_t> last;
  CLocalMessageServer::Handler Handler(int32_t answer) {
    return [this, answer](const std::vector<uint8_t>& message) {
      last = message;
      ++calls;
      return answer;
    };
  }
};

TEST(LocalServer, AnswersAPeerOfTheSameUser) {
  Recorder r;
  CLocalMessageServer server;
  const std::string path = SocketPath("answer");
  ASSERT_TRUE(server.Start(path, 64, r.Handler(0x1234)));
  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::vector<uint8_t> message{1, 2, 3, 0xff};
  EXPECT_EQ(Peer(path, message), "4660");
  EXPECT_EQ(r.calls.load(), 1);
  EXPECT_EQ(r.last, message);
  // An empty message is a message too, and our own client is heard.
  int32_t answer = 0;
  ASSERT_TRUE(SendLocalMessage(path, {}, answer));
  EXPECT_EQ(answer, 0x1234);
  EXPECT_TRUE(r.last.empty());
  server.Stop();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(SendLocalMessage(path, message, answer));
}

TEST(LocalServer, RefusesWhatItMustNotHear) {
  Recorder r;
  CLocalMessageServer server;
  const std::string path = SocketPath("refuse");
  ASSERT_TRUE(server.Start(path, 16, r.Handler(0)));
  // Above the limit: refused unread.
  EXPECT_EQ(Peer(path, std::vector<uint8_t>(17, 7)), std::to_string(static_cast<int32_t>(0x80070057u)));
  // A peer that sends less than it announced gets no answer and no call.
  EXPECT_EQ(Peer(path, std::vector<uint8_t>(10, 1), -1, 4), "none");
  EXPECT_EQ(server.GetRefusedMessages(), 2);
  if (::geteuid() == 0) {
    // Another user: the socket is opened to everyone here on purpose, so
    // that only the peer check stands between that user and the handler.
    ::chmod(path.c_str(), 0666);
    ::chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
    ::chmod(sonvera::testing::TestRoot().c_str(), 0755);
    EXPECT_EQ(Peer(path, {1}, 65534), std::to_string(static_cast<int32_t>(0x80070005u)));
    EXPECT_EQ(server.GetRefusedPeers(), 1);
    ::chmod(std::filesystem::path(path).parent_path().c_str(), 0700);
  }
  EXPECT_EQ(r.calls.load(), 0);
  // The server still answers after the refusals.
  EXPECT_EQ(Peer(path, {9}), "0");
  EXPECT_EQ(r.calls.load(), 1);
}

TEST(LocalServer, APlaceIsTakenOnlyFromAnEndedServer) {
  Recorder first, second;
  const std::string path = SocketPath("place");
  CLocalMessageServer a, b;
  ASSERT_TRUE(a.Start(path, 16, first.Handler(1)));
  EXPECT_FALSE(b.Start(path, 16, second.Handler(2)));
  EXPECT_EQ(Peer(path, {0}), "1");
  // A socket whose server is gone (left behind by a crash) is replaced.
  const std::string stale = SocketPath("stale");
  RunTool({"python3", "-c", "import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])", stale});
  ASSERT_TRUE(std::filesystem::exists(stale));
  ASSERT_TRUE(b.Start(stale, 16, second.Handler(2)));
  EXPECT_EQ(Peer(stale, {0}), "2");
  // A file that is no socket keeps its place.
  const std::string plain = SocketPath("plain");
  { std::FILE* f = std::fopen(plain.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  CLocalMessageServer c;
  EXPECT_FALSE(c.Start(plain, 16, second.Handler(3)));
  EXPECT_TRUE(std::filesystem::is_regular_file(plain));
  // A path longer than a socket address holds is reached through its
  // folder; a peer reaches it the same way.
  const std::string deep = SocketPath("") + std::string(90, 'd') + "/" + std::string(40, 'e');
  std::filesystem::create_directories(std::filesystem::path(deep).parent_path());
  ASSERT_GT(deep.size(), 108u);
  ASSERT_TRUE(c.Start(deep, 16, second.Handler(3)));
  EXPECT_TRUE(std::filesystem::is_socket(deep));
  int32_t answer = 0;
  ASSERT_TRUE(SendLocalMessage(deep, {1, 2}, answer));
  EXPECT_EQ(answer, 3);
  const auto viaFolder = RunTool({"python3", "-c",
                                  "import os,socket,struct,sys\n"
                                  "d,n=os.path.split(sys.argv[1]); f=os.open(d,os.O_PATH)\n"
                                  "s=socket.socket(socket.AF_UNIX); s.connect('/proc/self/fd/%d/%s'%(f,n))\n"
                                  "s.sendall(struct.pack('<I',1)+b'x'); print(struct.unpack('<i',s.recv(4))[0])",
                                  deep});
  EXPECT_EQ(viaFolder.out, "3\n") << viaFolder.err;
  c.Stop();
  EXPECT_FALSE(std::filesystem::exists(deep));
  // A name too long even then is refused.
  EXPECT_FALSE(c.Start(SocketPath(std::string(120, 'x').c_str()), 16, second.Handler(3)));
}

}  // namespace
