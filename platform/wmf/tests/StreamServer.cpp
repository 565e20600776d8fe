/*
 * Writes a small Python script into the folder, starts it with posix_spawn and learns its two port
 * numbers over a pipe tied to the child's standard output. The constructor waits until the child
 * has printed the ports or ended, so the address methods need no retry. A failure on the way
 * leaves both ports zero, and the destructor stops the process and reaps it.
 */
#include "platform/wmf/tests/StreamServer.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sonvera::wmtest {

StreamServer::StreamServer(const std::string& folder) {
  const std::string script = folder + "/stream_server.py";
  // The stream is a temporary that closes at the end of this statement, so the script is complete
  // on disk before python3 starts.
  std::ofstream(script) << R"(import functools, http.server, socket, sys, threading
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
class S(http.server.ThreadingHTTPServer):
    # A client that stops reading (a closed or paused station) is no error here.
    def handle_error(self, request, client_address): pass
s = S(('127.0.0.1', 0), functools.partial(H, directory=sys.argv[1]))
silent = socket.socket(); silent.bind(('127.0.0.1', 0)); silent.listen(8)
threading.Timer(120, lambda: s.shutdown()).start()
print(s.server_address[1], silent.getsockname()[1], flush=True)
s.serve_forever()
)";
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {"python3", script, folder};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const bool started = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its write end so that the pipe closes with the child; otherwise fscanf
  // below would wait for ever if the script died without printing.
  close(out[1]);
  if (!started) pid_ = -1;
  FILE* f = fdopen(out[0], "r");
  if (f == nullptr) {
    close(out[0]);
    return;
  }
  if (!started || std::fscanf(f, "%d %d", &port_, &silentPort_) != 2) port_ = silentPort_ = 0;
  std::fclose(f);
}

StreamServer::~StreamServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string StreamServer::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

std::string StreamServer::SilentUrl(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(silentPort_) + "/live";
}

}  // namespace sonvera::wmtest
