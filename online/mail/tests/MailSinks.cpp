/*
 * Plays the receiving end of SMTP for tests in two ways: a child Python process that stores mails
 * as files, and a thread in the test process that serves a single client with replies from a
 * callback. The first hands results over through its folder: the child renames finished files into
 * place and the parent polls for the final names. The second fills members from its thread, so the
 * getters for the lines and the data join that thread before they read. Both let the system pick
 * the port and leave it 0 when the start fails.
 */
#include "online/mail/tests/MailSinks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace mailtest {

namespace {

// Accepts mail on 127.0.0.1 at a free port, prints the port, and writes each
// mail's data (after the dot-unstuffing, as received) and its envelope.
const char kSink[] = R"PY(
import asyncio, sys, os
from aiosmtpd.smtp import SMTP
folder = sys.argv[1]
count = [0]
class Handler:
    async def handle_DATA(self, server, session, envelope):
        n = count[0]; count[0] += 1
        with open(os.path.join(folder, "mail-%d.env.tmp" % n), "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos: f.write(r + "\n")
        with open(os.path.join(folder, "mail-%d.eml.tmp" % n), "wb") as f:
            f.write(envelope.original_content)
        os.rename(os.path.join(folder, "mail-%d.env.tmp" % n), os.path.join(folder, "mail-%d.env" % n))
        os.rename(os.path.join(folder, "mail-%d.eml.tmp" % n), os.path.join(folder, "mail-%d.eml" % n))
        return "250 OK"
async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler(), hostname="sink.test"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()
asyncio.run(main())
)PY";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks up to 100 times, 50 ms apart. A file that exists can be read at once, because the child
// renames it only after writing it. An empty file gives the same result as a time-out.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    if (access(path.c_str(), F_OK) == 0) return ReadAll(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

}  // namespace

std::string PythonWithAiosmtpd() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    // The exit status of the import is the answer; its output is thrown away. Nothing is cached,
    // so each call starts an interpreter again.
    const std::string command = std::string(python) + " -c 'import aiosmtpd' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return python;
  }
  return {};
}

std::string RunPython(const std::string& program, const std::vector<std::string>& args) {
  // A Python without aiosmtpd will do here, for programs that need only the standard library.
  const std::string python = PythonWithAiosmtpd().empty() ? "python3" : PythonWithAiosmtpd();
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<const char*> argv = {python.c_str(), "-c", program.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, python.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the loop reads: while it is open, read
  // would never report the end of the output.
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // The wait comes after the output is drained, since a child blocked on a full pipe would never
  // exit. The spawn result is tested first so that waitpid is not called with -1, which means any
  // child.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}

CAiosmtpdSink::CAiosmtpdSink(const std::string& folder) : m_folder(folder) {
  const std::string python = PythonWithAiosmtpd();
  if (python.empty()) return;
  // The child counts from 0 again, so a mail-0 left by an earlier run would be taken for the new
  // one.
  std::system(("mkdir -p '" + folder + "' && rm -f '" + folder + "'/mail-*").c_str());
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {python.c_str(), "-c", kSink, folder.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, python.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) == 0) m_pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  // The child prints its port once it listens, so reading up to the line break also waits until
  // clients can connect. If the child dies first, read returns 0, the line stays empty and the
  // port becomes 0.
  std::string line;
  char c;
  while (m_pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  m_port = std::atoi(line.c_str());
}

CAiosmtpdSink::~CAiosmtpdSink() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
}

std::string CAiosmtpdSink::MailFile(int n) const {
  // The result is the path, not the data; the contents are read only to learn that the file is
  // there and not empty.
  return WaitForFile(m_folder + "/mail-" + std::to_string(n) + ".eml").empty()
             ? std::string()
             : m_folder + "/mail-" + std::to_string(n) + ".eml";
}

std::string CAiosmtpdSink::Envelope(int n) const {
  // The child renames the .env file before the .eml file, so once MailFile(n) has succeeded this
  // returns without waiting.
  return WaitForFile(m_folder + "/mail-" + std::to_string(n) + ".env");
}

CScriptedServer::CScriptedServer(Reply greeting, std::function<Reply(const std::string&)> answer)
    : m_greeting(std::move(greeting)), m_answer(std::move(answer)) {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port stays 0, which asks the system for a free port; getsockname then reads back the one
  // it chose.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listen, 1) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

CScriptedServer::~CScriptedServer() {
  // On Linux the shutdown wakes a thread still waiting for a client, which would otherwise hold
  // the join for up to ten seconds. The descriptor is closed after the join, so the thread never
  // uses a number that has been given out again.
  if (m_listen >= 0) shutdown(m_listen, SHUT_RDWR);
  if (m_thread.joinable()) m_thread.join();
  if (m_listen >= 0) close(m_listen);
}

void CScriptedServer::Serve() {
  pollfd waiting{m_listen, POLLIN, 0};
  if (poll(&waiting, 1, 10000) <= 0) return;
  const int client = accept(m_listen, nullptr, nullptr);
  if (client < 0) return;
  m_accepted = true;
  // An empty reply sends nothing and still counts as success: the connection stays open and the
  // client meets silence.
  auto reply = [&](const Reply& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
      // MSG_NOSIGNAL turns writing to a client that has gone into an error instead of a SIGPIPE
      // that would end the test program.
      if (send(client, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) < 0) return false;
    }
    return true;
  };
  // Keeps bytes between reads, since one recv may bring half a line or several lines.
  std::string pending;
  bool inData = false;
  bool open = reply(m_greeting);
  while (open) {
    pollfd readable{client, POLLIN, 0};
    if (poll(&readable, 1, 10000) <= 0) break;
    char buffer[4096];
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    for (;;) {
      if (inData) {
        const size_t end = pending.find("\r\n.\r\n");
        if (end == std::string::npos) break;
        // The terminator is kept and stuffed dots stay doubled: for "Hi\r\n.\r\n" end is 2 and all
        // 7 bytes are stored.
        m_data = pending.substr(0, end + 5);
        pending.erase(0, end + 5);
        inData = false;
        m_lines.push_back("<data>");
        open = reply(m_answer("<data>"));
        continue;
      }
      const size_t end = pending.find("\r\n");
      if (end == std::string::npos) break;
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      m_lines.push_back(line);
      const Reply answer = m_answer(line);
      open = reply(answer);
      // Only a reply whose last piece begins with 354 switches to reading mail text; after any
      // other answer to DATA the next lines are still commands.
      if (line == "DATA" && !answer.empty() && answer.back().rfind("354", 0) == 0) inData = true;
      if (line == "QUIT") open = false;
    }
  }
  close(client);
}

std::vector<std::string> CScriptedServer::Received() {
  // Joining makes the plain members readable without a lock. Let the client quit or close first,
  // or this waits for the ten-second limit in Serve.
  if (m_thread.joinable()) m_thread.join();
  return m_lines;
}

std::string CScriptedServer::Data() {
  if (m_thread.joinable()) m_thread.join();
  return m_data;
}

}  // namespace mailtest
