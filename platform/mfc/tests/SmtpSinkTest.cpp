// A mail client's dialogue over the blocking socket, one Receive per reply,
// into Python's standard SMTP server (smtpd) as the judge: it records the
// envelope and the message it accepted.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/mfc/AfxSock.h"
#include "platform/testing/TestEnv.h"

extern char** environ;

namespace {

// Accepts mail on 127.0.0.1 at a free port, prints the port, and appends
// each message as "FROM <sender>", "TO <recipient>"..., "DATA", the data,
// "END" to the file named by its argument (smtpd hands the data over with
// its lines joined by line feeds).
const char kSink[] = R"PY(
import sys, warnings
warnings.simplefilter("ignore")
import smtpd, asyncore
out = sys.argv[1]
class Sink(smtpd.SMTPServer):
    def process_message(self, peer, mailfrom, rcpttos, data, **kw):
        with open(out, "ab") as f:
            f.write(b"FROM " + mailfrom.encode() + b"\n")
            for r in rcpttos:
                f.write(b"TO " + r.encode() + b"\n")
            f.write(b"DATA\n" + data + b"\nEND\n")
        return None
s = Sink(("127.0.0.1", 0), None, decode_data=False)
print(s.socket.getsockname()[1], flush=True)
asyncore.loop(timeout=0.2)
)PY";

class SmtpSink {
 public:
  explicit SmtpSink(const std::string& file) : file_(file) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {"python3", "-c", kSink, file.c_str(), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    port_ = static_cast<UINT>(std::atoi(line.c_str()));
  }
  ~SmtpSink() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  UINT Port() const { return port_; }
  // What the server recorded, once it has written a whole message.
  std::string Recorded() const {
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(file_, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      if (s.str().find("\nEND\n") != std::string::npos) return s.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  std::string file_;
  pid_t pid_ = -1;
  UINT port_ = 0;
};

// One Receive is one reply; its code.
int Reply(CSocket& s, std::string* text = nullptr) {
  char buf[1024];
  const int n = s.Receive(buf, sizeof buf);
  if (n < 3) return -1;
  if (text) text->assign(buf, static_cast<size_t>(n));
  return std::atoi(std::string(buf, 3).c_str());
}

bool Command(CSocket& s, const std::string& line) {
  return s.Send(line.data(), static_cast<int>(line.size())) == static_cast<int>(line.size());
}

TEST(SmtpOverCSocket, AMailReachesASinkWithItsEnvelopeAndBody) {
  ASSERT_TRUE(AfxSocketInit());
  SmtpSink sink(sonvera::testing::TestRoot() + "/smtp-sink.txt");
  if (sink.Port() == 0) GTEST_SKIP() << "python3 with smtpd is not available";
  CSocket s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect(L"127.0.0.1", sink.Port()));
  ASSERT_EQ(Reply(s), 220);
  char host[261] = {};
  ASSERT_EQ(gethostname(host, 260), 0);
  ASSERT_TRUE(Command(s, std::string("HELO ") + host + "\r\n"));
  std::string helo;
  ASSERT_EQ(Reply(s, &helo), 250) << helo;
  ASSERT_TRUE(Command(s, "MAIL From: <radio@sender.example>\r\n"));
  ASSERT_EQ(Reply(s), 250);
  ASSERT_TRUE(Command(s, "RCPT To: <stations@receiver.example>\r\n"));
  ASSERT_EQ(Reply(s), 250);
  ASSERT_TRUE(Command(s, "RCPT To: <copy@receiver.example>\r\n"));
  ASSERT_EQ(Reply(s), 250);
  ASSERT_TRUE(Command(s, "DATA\r\n"));
  ASSERT_EQ(Reply(s), 354);
  const std::string message =
      "From: radio@sender.example\r\nSubject: =?UTF-8?Q?Neuer_Sender_f=C3=BCr_Euch?=\r\n"
      "MIME-Version: 1.0\r\n\r\nZeile eins\r\n..mit Punkt\r\n";
  ASSERT_TRUE(Command(s, message + ".\r\n"));
  ASSERT_EQ(Reply(s), 250);
  ASSERT_TRUE(Command(s, "QUIT\r\n"));
  ASSERT_EQ(Reply(s), 221);
  s.Close();

  const std::string recorded = sink.Recorded();
  EXPECT_EQ(recorded,
            "FROM radio@sender.example\nTO stations@receiver.example\nTO copy@receiver.example\nDATA\n"
            "From: radio@sender.example\nSubject: =?UTF-8?Q?Neuer_Sender_f=C3=BCr_Euch?=\n"
            "MIME-Version: 1.0\n\nZeile eins\n.mit Punkt\nEND\n")
      << "the server keeps the lines (it writes them with plain line feeds) and undoes the dot-stuffing";
}

}  // namespace
