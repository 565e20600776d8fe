#include "platform/win32/kernel/detail/Identity.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace sonvera::win32::kernel {

namespace {

struct ProcStat {
  char state = 0;
  uint64_t startTime = 0;
};

// /proc/<pid>/stat: "pid (comm) state ppid ..." where comm may hold spaces
// and parentheses, so fields are counted from the last ')'.
bool ReadStat(const std::string& path, ProcStat& out) {
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return false;
  char buffer[1024];
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  char* close = std::strrchr(buffer, ')');
  if (!close || close[1] != ' ') return false;
  char* p = close + 2;
  out.state = *p;
  // After the state come fields 4.. ; the start time is field 22.
  int field = 3;
  while (*p && field < 22) {
    if (*p == ' ') ++field;
    ++p;
  }
  if (field != 22) return false;
  out.startTime = std::strtoull(p, nullptr, 10);
  return true;
}

}  // namespace

namespace {
thread_local uint32_t t_tid = 0;
// A forked child's only thread has a new id; its cached one must go.
void ForgetTidInChild() { t_tid = 0; }
}  // namespace

uint32_t CurrentTid() {
  if (t_tid == 0) {
    static bool registered = (pthread_atfork(nullptr, nullptr, ForgetTidInChild), true);
    (void)registered;
    t_tid = static_cast<uint32_t>(syscall(SYS_gettid));
  }
  return t_tid;
}

namespace {
// getpid is a system call, and the locks ask it on every wait; the id is
// kept and a forked child takes its own.
std::atomic<int32_t> g_pid{0};
void ForgetPidInChild() { g_pid.store(0, std::memory_order_relaxed); }
}  // namespace

int32_t CurrentPid() {
  int32_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static bool registered = (pthread_atfork(nullptr, nullptr, ForgetPidInChild), true);
    (void)registered;
    pid = static_cast<int32_t>(getpid());
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

uint64_t ProcessStartTime(int32_t pid) {
  ProcStat st;
  if (!ReadStat("/proc/" + std::to_string(pid) + "/stat", st)) return 0;
  return st.startTime;
}

uint64_t CurrentProcessStartTime() {
  // Cached per process id: a forked child computes its own.
  static std::atomic<int32_t> cachedPid{0};
  static std::atomic<uint64_t> cached{0};
  int32_t pid = CurrentPid();
  if (cachedPid.load(std::memory_order_acquire) != pid) {
    cached.store(ProcessStartTime(pid), std::memory_order_relaxed);
    cachedPid.store(pid, std::memory_order_release);
  }
  return cached.load(std::memory_order_relaxed);
}

bool ProcessAlive(int32_t pid, uint64_t startTime) {
  if (pid <= 0) return false;
  if (pid == CurrentPid()) return true;
  ProcStat st;
  if (!ReadStat("/proc/" + std::to_string(pid) + "/stat", st)) return false;
  if (st.state == 'Z' || st.state == 'X' || st.state == 'x') return false;
  return startTime == 0 || st.startTime == startTime;
}

bool ThreadAlive(int32_t pid, uint32_t tid, uint64_t processStartTime) {
  if (pid == CurrentPid()) {
    if (syscall(SYS_tgkill, pid, static_cast<pid_t>(tid), 0) == 0) return true;
    return errno != ESRCH;
  }
  if (!ProcessAlive(pid, processStartTime)) return false;
  std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat";
  ProcStat st;
  if (!ReadStat(task, st)) return false;
  return st.state != 'Z' && st.state != 'X' && st.state != 'x';
}

}  // namespace sonvera::win32::kernel
