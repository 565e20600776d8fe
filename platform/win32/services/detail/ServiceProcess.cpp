#include "platform/win32/services/detail/ServiceProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/win32/base/Errors.h"

namespace sonvera::win32::detail {

namespace {

// Everything below runs in forked children of a possibly multi-threaded
// process, so it uses async-signal-safe calls only and no allocation.

enum Stage : int { kStageNone = 0, kStageSetup = 1, kStageLogon = 2, kStageExec = 3 };

struct ExecFailure {
  int stage;
  int error;
};

struct Report {
  int servicePid;
  int monitorPid;
  int stage;
  int error;
  int serviceStatLength;
  char serviceStat[1024];
  int monitorStatLength;
  char monitorStat[1024];
};

size_t FormatInt(char* out, long long value) {
  char digits[24];
  size_t n = 0;
  bool negative = value < 0;
  unsigned long long v = negative ? static_cast<unsigned long long>(-value) : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  size_t at = 0;
  if (negative) out[at++] = '-';
  while (n) out[at++] = digits[--n];
  out[at] = 0;
  return at;
}

void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

int ReadStatRaw(int pid, char* buffer, int size) {
  char path[48] = "/proc/";
  size_t at = 6;
  at += FormatInt(path + at, pid);
  std::memcpy(path + at, "/stat", 6);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int total = 0;
  while (total < size - 1) {
    ssize_t n = read(fd, buffer + total, static_cast<size_t>(size - 1 - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  close(fd);
  buffer[total] = 0;
  return total;
}

void CloseFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
  for (int fd = first; fd < 65536; ++fd) close(fd);
}

void ResetSignals() {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void RunService(const LaunchSpec& spec, char* const* argv, char* const* envp, int failFd) {
  ResetSignals();
  ExecFailure failure{kStageSetup, 0};
  if (chdir(spec.workDir.c_str()) != 0) {
    failure.error = errno;
    WriteAll(failFd, &failure, sizeof failure);
    _exit(127);
  }
  int log = open(spec.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  int null = open("/dev/null", O_RDONLY);
  if (log < 0 || null < 0) {
    failure.error = errno;
    WriteAll(failFd, &failure, sizeof failure);
    _exit(127);
  }
  dup2(null, 0);
  dup2(log, 1);
  dup2(log, 2);
  if (log > 2) close(log);
  if (null > 2) close(null);
  if (spec.switchUser) {
    if (setgroups(spec.groups.size(), spec.groups.data()) != 0 || setgid(spec.gid) != 0 || setuid(spec.uid) != 0) {
      failure = {kStageLogon, errno};
      WriteAll(failFd, &failure, sizeof failure);
      _exit(127);
    }
  }
  execve(spec.program.c_str(), argv, envp);
  failure = {kStageExec, errno};
  WriteAll(failFd, &failure, sizeof failure);
  _exit(127);
}

void WriteExitRecord(const LaunchSpec& spec, const char* tmpPath, int pid, int status) {
  char line[64];
  size_t at = FormatInt(line, pid);
  line[at++] = ' ';
  at += FormatInt(line + at, status);
  line[at++] = '\n';
  int fd = open(tmpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  WriteAll(fd, line, at);
  fsync(fd);
  close(fd);
  rename(tmpPath, spec.exitPath.c_str());
}

[[noreturn]] void RunMonitor(const LaunchSpec& spec, char* const* argv, char* const* envp, const char* tmpExit,
                             int reportFd, int confirmFd) {
  // Only the report and confirmation pipes stay open (as 3 and 4): the
  // monitor must not keep the caller's files, sockets or pipes alive for the
  // service's lifetime.
  if (confirmFd == 3) {
    const int moved = dup(confirmFd);
    close(confirmFd);
    confirmFd = moved;
  }
  if (reportFd != 3) {
    dup2(reportFd, 3);
    reportFd = 3;
  }
  if (confirmFd != 4) {
    dup2(confirmFd, 4);
    confirmFd = 4;
  }
  CloseFrom(5);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 3) close(null);
  }
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &dfl, nullptr);
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  sigaddset(&watched, SIGUSR1);
  sigprocmask(SIG_BLOCK, &watched, nullptr);
  // A starter that died makes the report write fail; the monitor must live
  // on to end the service it made.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);

  Report report;
  std::memset(&report, 0, sizeof report);
  report.monitorPid = getpid();
  int failPipe[2];
  if (pipe2(failPipe, O_CLOEXEC) != 0) {
    report.stage = kStageSetup;
    report.error = errno;
    WriteAll(reportFd, &report, sizeof report);
    _exit(0);
  }
  pid_t service = fork();
  if (service < 0) {
    report.stage = kStageSetup;
    report.error = errno;
    WriteAll(reportFd, &report, sizeof report);
    _exit(0);
  }
  if (service == 0) {
    close(reportFd);
    close(confirmFd);
    close(failPipe[0]);
    RunService(spec, argv, envp, failPipe[1]);
  }
  close(failPipe[1]);
  ExecFailure failure{kStageNone, 0};
  ssize_t got;
  do {
    got = read(failPipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(failPipe[0]);
  report.servicePid = service;
  if (got == static_cast<ssize_t>(sizeof failure)) {
    report.stage = failure.stage;
    report.error = failure.error;
    WriteAll(reportFd, &report, sizeof report);
    int status;
    while (waitpid(service, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  // The program runs (or already ended, unreaped): its /proc entry exists.
  report.serviceStatLength = ReadStatRaw(service, report.serviceStat, sizeof report.serviceStat);
  report.monitorStatLength = ReadStatRaw(getpid(), report.monitorStat, sizeof report.monitorStat);
  WriteAll(reportFd, &report, sizeof report);
  close(reportFd);
  // The starter confirms once it has recorded the service. A starter that
  // ended before (killed between the launch and its record) leaves a
  // service nobody knows of, which a later start could not stop: it ends.
  bool confirmed = false;
  for (;;) {
    pollfd wait{confirmFd, POLLIN, 0};
    const int ready = poll(&wait, 1, 30000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      char byte = 0;
      ssize_t n;
      do {
        n = read(confirmFd, &byte, 1);
      } while (n < 0 && errno == EINTR);
      confirmed = n == 1;
    }
    break;
  }
  close(confirmFd);
  if (!confirmed) {
    kill(service, SIGKILL);
    int status = 0;
    while (waitpid(service, &status, 0) < 0 && errno == EINTR) {
    }
    WriteExitRecord(spec, tmpExit, service, status);
    _exit(0);
  }

  bool deadlineSet = false;
  timespec deadline{};
  for (;;) {
    int status = 0;
    pid_t done = waitpid(service, &status, WNOHANG);
    if (done == service) {
      WriteExitRecord(spec, tmpExit, service, status);
      _exit(0);
    }
    if (done < 0 && errno == ECHILD) _exit(0);
    siginfo_t info;
    int signal;
    if (deadlineSet) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long long left = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
      if (left <= 0) {
        kill(service, SIGKILL);
        deadlineSet = false;
        continue;
      }
      timespec wait{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
      signal = sigtimedwait(&watched, &info, &wait);
    } else {
      signal = sigwaitinfo(&watched, &info);
    }
    if (signal == SIGUSR1 && !deadlineSet) {
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      long long ns = deadline.tv_nsec + static_cast<long long>(spec.stopTimeoutMs % 1000) * 1000000LL;
      deadline.tv_sec += static_cast<time_t>(spec.stopTimeoutMs / 1000) + static_cast<time_t>(ns / 1000000000LL);
      deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
      deadlineSet = true;
    }
  }
}

bool ParseStartTime(const char* text, uint64_t* start, bool* zombie) {
  std::string s(text);
  size_t close = s.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(s.substr(close + 1));
  std::string state, skip;
  fields >> state;
  for (int i = 0; i < 18; ++i) fields >> skip;
  *zombie = state == "Z" || state == "X";
  return static_cast<bool>(fields >> *start);
}

DWORD ErrorOfExec(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_EXE_FORMAT;
    default: return ErrorFromErrno(error);
  }
}

}  // namespace

DWORD Launch(const LaunchSpec& spec, LaunchResult& result) {
  // Everything the children need is prepared here, before fork.
  std::vector<char*> argv, envp;
  for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string tmpExit = spec.exitPath + ".tmp";
  unlink(spec.exitPath.c_str());

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ErrorFromErrno(errno);
  int confirm[2];
  if (pipe2(confirm, O_CLOEXEC) != 0) {
    DWORD error = ErrorFromErrno(errno);
    close(report[0]);
    close(report[1]);
    return error;
  }
  pid_t first = fork();
  if (first < 0) {
    DWORD error = ErrorFromErrno(errno);
    close(report[0]);
    close(report[1]);
    close(confirm[0]);
    close(confirm[1]);
    return error;
  }
  if (first == 0) {
    // Detach: a new session, and a second fork so that the monitor is
    // nobody's child of ours and never becomes our zombie.
    close(report[0]);
    close(confirm[1]);
    setsid();
    pid_t monitor = fork();
    if (monitor == 0) RunMonitor(spec, argv.data(), envp.data(), tmpExit.c_str(), report[1], confirm[0]);
    if (monitor < 0) {
      Report r;
      std::memset(&r, 0, sizeof r);
      r.stage = kStageSetup;
      r.error = errno;
      WriteAll(report[1], &r, sizeof r);
    }
    _exit(0);
  }
  close(report[1]);
  close(confirm[0]);
  // Closed unwritten on every way out but a confirmed record, which ends the
  // service again.
  struct ConfirmEnd {
    int& fd;
    ~ConfirmEnd() {
      if (fd >= 0) close(fd);
    }
  } confirmEnd{confirm[1]};
  int status;
  while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  Report r;
  std::memset(&r, 0, sizeof r);
  size_t got = 0;
  // The report comes once the program has been executed (or failed to be);
  // a program stuck before that is given up after 30 s.
  while (got < sizeof r) {
    pollfd p{report[0], POLLIN, 0};
    int ready = poll(&p, 1, 30000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(report[0], reinterpret_cast<char*>(&r) + got, sizeof r - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(report[0]);
  if (got != sizeof r) return ERROR_SERVICE_REQUEST_TIMEOUT;
  if (r.stage == kStageLogon) return ERROR_SERVICE_LOGON_FAILED;
  if (r.stage == kStageExec) return ErrorOfExec(r.error);
  if (r.stage == kStageSetup) return r.error == EACCES ? ERROR_ACCESS_DENIED : ErrorFromErrno(r.error);

  result = LaunchResult{};
  result.process.pid = r.servicePid;
  result.process.bootId = CurrentBootId();
  result.monitor.pid = r.monitorPid;
  result.monitor.bootId = CurrentBootId();
  bool zombie = false;
  r.serviceStat[sizeof r.serviceStat - 1] = 0;
  r.monitorStat[sizeof r.monitorStat - 1] = 0;
  ParseStartTime(r.serviceStat, &result.process.startTime, &zombie);
  ParseStartTime(r.monitorStat, &result.monitor.startTime, &zombie);
  result.confirmFd = confirm[1];
  confirm[1] = -1;
  return ERROR_SUCCESS;
}

void ConfirmLaunch(LaunchResult& result, bool recorded) {
  if (result.confirmFd < 0) return;
  if (recorded) {
    const char byte = 1;
    ssize_t n;
    do {
      n = write(result.confirmFd, &byte, 1);
    } while (n < 0 && errno == EINTR);
  }
  close(result.confirmFd);
  result.confirmFd = -1;
}

bool ReadExitRecord(const std::string& path, int pid, int* status) {
  std::ifstream in(path);
  int recordedPid = 0, recordedStatus = 0;
  if (!(in >> recordedPid >> recordedStatus) || recordedPid != pid) return false;
  *status = recordedStatus;
  return true;
}

DWORD SignalProcess(const ProcessStamp& stamp, int signal) {
  if (!IsAlive(stamp)) return ERROR_SERVICE_NOT_ACTIVE;
  if (kill(stamp.pid, signal) != 0) return errno == ESRCH ? ERROR_SERVICE_NOT_ACTIVE : ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace sonvera::win32::detail
