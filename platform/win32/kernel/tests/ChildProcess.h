#pragma once
// Cross-process tests re-run this test program as a child: the child runs
// only KernelChild.Run, which reads its mode and arguments from the
// environment and ends with _exit(its result).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kernel_test {

inline std::wstring UniqueName(const std::wstring& stem) {
  static int counter = 0;
  return stem + L"-" + std::to_wstring(getpid()) + L"-" + std::to_wstring(++counter);
}

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
inline std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Starts the child in `mode` with `arg` (an object name, usually).
inline pid_t SpawnChild(const std::string& mode, const std::wstring& arg) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("SONVERA_KERNEL_CHILD=" + mode);
  env.push_back("SONVERA_KERNEL_ARG=" + Narrow(arg));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=KernelChild.Run";
  std::vector<char*> argv{self.data(), filter.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// The child's exit code, or -1 when it did not exit normally.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Owns a spawned child: a test that stops early kills and reaps it, so no
// child outlives its test or stays a zombie.
class Child {
 public:
  Child(const std::string& mode, const std::wstring& arg) : pid_(SpawnChild(mode, arg)) {}
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitChild(pid_);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  // The exit code (see WaitChild); the child is reaped.
  int Wait() {
    if (pid_ <= 0) return -1;
    int code = WaitChild(pid_);
    pid_ = -1;
    return code;
  }

 private:
  pid_t pid_;
};

}  // namespace kernel_test
