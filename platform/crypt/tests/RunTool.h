#pragma once
// Runs an outside tool with an argument vector (no shell) and collects its
// standard output; used where a public tool can judge our output.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace crypttest {

// False when the tool cannot be started or exits with a non-zero status.
inline bool RunTool(const std::vector<std::string>& args, std::string& out, const std::string& input = {}) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0) return false;
  if (pipe(fromChild) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(toChild[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(toChild[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fromChild[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fromChild[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace crypttest
