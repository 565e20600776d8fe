#pragma once
// Small readers of /proc shared by threads, processes and snapshots.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::detail {

struct ProcStat {
  int pid = 0;
  std::string comm;  // the kernel's name, at most 15 bytes
  char state = '?';  // 'R', 'S', 'Z' (zombie), 'X' (dead), …
  int ppid = 0;
  uint64_t utimeTicks = 0;
  uint64_t stimeTicks = 0;
  long nice = 0;
  long threads = 0;
  uint64_t startTicks = 0;  // since boot
  int exitCode = 0;         // wait status of a zombie (Linux 3.5 and later)
};

// Parses /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat.
std::optional<ProcStat> ReadProcStat(const std::string& path);
std::optional<ProcStat> ReadProcessStat(int pid);
std::optional<ProcStat> ReadTaskStat(int pid, int tid);
// The process a thread id belongs to (Tgid of /proc/<tid>/status), 0 when none.
int ThreadGroupOf(int tid);

// The ids of all processes, ascending.
std::vector<int> ListProcesses();
// The thread ids of one process, ascending.
std::vector<int> ListTasks(int pid);

// Times as FILETIME: a point in time since 1601 in 100 ns units, and a duration.
FILETIME UnixNanosToFileTime(int64_t nanosSinceEpoch);
FILETIME DurationToFileTime(uint64_t hundredNanos);
FILETIME NowAsFileTime();
// The moment a process or thread started, from its start ticks since boot.
FILETIME StartTicksToFileTime(uint64_t startTicks);
// Clock ticks (utime/stime) to 100 ns units.
uint64_t TicksToHundredNanos(uint64_t ticks);

// Reads a whole (small) file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace sonvera::win32::detail
