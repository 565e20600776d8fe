#pragma once
// The kernel object behind process handles, and the one watcher thread that
// sees processes end (it reaps this process's children).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Handles.h"

namespace sonvera::win32::detail {

class ProcessObject : public Waitable {
 public:
  enum class Kind { Self, Child, Other };
  ProcessObject(Kind kind, int pid, int pidfd, uint64_t startTicks);
  ~ProcessObject() override;

  Kind kind() const { return kind_; }
  int pid() const { return pid_; }
  uint64_t startTicks() const { return startTicks_; }

  bool IsSignaled(DWORD tid) override;
  bool IsCrossProcess() const override { return polled_; }

  enum class ExitState { Running, Ended, Unknown };
  ExitState ExitCode(DWORD& code);
  bool Ended();

  // Marks the process ended; `known` false when no exit code could be had.
  void MarkEnded(bool known, DWORD code, uint64_t kernel100ns, uint64_t user100ns);
  // Translates a wait status, honouring a code given to TerminateProcess.
  DWORD CodeFromWaitStatus(int status) const;

  bool Terminate(UINT code);
  bool Times(FILETIME& creation, FILETIME& exit, FILETIME& kernel, FILETIME& user);

  // The start gate of a child made suspended: the write end of the pipe its
  // process waits on before running its program.
  void SetResumeGate(int fd);
  DWORD Resume();
  DWORD Suspend();

  std::atomic<DWORD> priorityClass{0x20};  // NORMAL_PRIORITY_CLASS
  // The child's process state is checked through /proc in slices instead of
  // being notified (no pidfd could be had).
  bool polled_ = false;

 private:
  bool StillThere() const;

  const Kind kind_;
  const int pid_;
  const int pidfd_;
  const uint64_t startTicks_;
  std::atomic<bool> terminated_{false};
  std::atomic<DWORD> terminateCode_{0};

  std::mutex gateLock_;
  int resumeFd_ = -1;
  DWORD suspendCount_ = 0;

  // Guarded by WaitHubMutex().
  bool ended_ = false;
  bool codeKnown_ = false;
  DWORD exitCode_ = 0;
  FILETIME exitTime_{};
  uint64_t kernel_ = 0;
  uint64_t user_ = 0;
};

// The object behind a process handle or the current process's pseudo
// handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<ProcessObject> ProcessFromHandle(HANDLE handle);

// Hands a process to the watcher. Children are kept until reaped; other
// processes only while their object lives.
void WatchProcess(const std::shared_ptr<ProcessObject>& process, int pidfd);

// Starts a host program with an argument vector, for ShellExecute and
// CreateProcessW alike. `environment` null inherits; `folder` empty keeps the
// current folder. On success returns the process object (already watched).
struct SpawnRequest {
  std::string program;  // host path of the executable
  std::vector<std::string> argv;
  const std::vector<std::string>* environment = nullptr;
  std::string folder;
  int stdFds[3] = {-1, -1, -1};  // -1: inherit this process's stream
  bool suspended = false;
  bool newProcessGroup = false;
  int nice = 0;
  bool setNice = false;
};
std::shared_ptr<ProcessObject> SpawnProcess(const SpawnRequest& request);

}  // namespace sonvera::win32::detail
