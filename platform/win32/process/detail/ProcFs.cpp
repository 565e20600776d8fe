/*
 * Reads process and thread facts from /proc as text and converts Unix times to FILETIME. The stat
 * readers share one parser, and the listing functions share one directory scan. Processes and
 * threads can vanish between listing and reading, so callers must expect an empty optional, a 0 or
 * an empty list.
 */
#include "platform/win32/process/detail/ProcFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

namespace sonvera::win32::detail {

namespace {

constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601 → 1970 in 100 ns

// Keeps only names that are entirely a positive number, which skips "self", "." and the like. The
// ids come back in ascending order; a folder that cannot be opened gives an empty list.
std::vector<int> NumericEntries(const std::string& folder) {
  std::vector<int> ids;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return ids;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long value = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == 0 && value > 0) ids.push_back(static_cast<int>(value));
  }
  closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

uint64_t BootTimeSeconds() {
  // Read once and kept for the life of the process, a failure included: with 0, start times would
  // count from 1970.
  static const uint64_t boot = [] {
    std::string text;
    if (ReadWholeFile("/proc/stat", text)) {
      size_t at = text.find("\nbtime ");
      if (at != std::string::npos) return static_cast<uint64_t>(std::strtoull(text.c_str() + at + 7, nullptr, 10));
    }
    return static_cast<uint64_t>(0);
  }();
  return boot;
}

}  // namespace

// Reads until end of file instead of asking for the size, because /proc files commonly report 0.
// After a read error, out may hold part of the text.
bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::optional<ProcStat> ReadProcStat(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return std::nullopt;
  // "pid (comm) state ppid …": the name may hold spaces and parentheses, so
  // it ends at the last ')'.
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcStat stat;
  stat.pid = std::atoi(text.c_str());
  stat.comm = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  std::vector<std::string> fields;  // fields[0] is field 3 of the documented layout
  for (std::string field; rest >> field;) fields.push_back(field);
  auto number = [&](size_t documentedIndex) -> uint64_t {
    // The documented layout counts from 1 and the fields before the state are already cut off, so
    // field 14 is fields[11]. A field the kernel does not supply reads as 0.
    size_t i = documentedIndex - 3;
    return i < fields.size() ? std::strtoull(fields[i].c_str(), nullptr, 10) : 0;
  };
  auto signedNumber = [&](size_t documentedIndex) -> long {
    size_t i = documentedIndex - 3;
    return i < fields.size() ? std::strtol(fields[i].c_str(), nullptr, 10) : 0;
  };
  if (fields.empty()) return std::nullopt;
  stat.state = fields[0].empty() ? '?' : fields[0][0];
  stat.ppid = static_cast<int>(signedNumber(4));
  stat.utimeTicks = number(14);
  stat.stimeTicks = number(15);
  stat.nice = signedNumber(19);
  stat.threads = signedNumber(20);
  stat.startTicks = number(22);
  stat.exitCode = static_cast<int>(signedNumber(52));
  return stat;
}

std::optional<ProcStat> ReadProcessStat(int pid) { return ReadProcStat("/proc/" + std::to_string(pid) + "/stat"); }

std::optional<ProcStat> ReadTaskStat(int pid, int tid) {
  return ReadProcStat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
}

// Returns the id of the process that owns the thread, or 0 when the thread is gone or the id is
// not positive.
int ThreadGroupOf(int tid) {
  std::string text;
  if (tid <= 0 || !ReadWholeFile("/proc/" + std::to_string(tid) + "/status", text)) return 0;
  size_t at = text.find("\nTgid:");
  if (at == std::string::npos) return 0;
  // Six characters skip the newline and "Tgid:"; atoi passes over the blank space that follows.
  return std::atoi(text.c_str() + at + 6);
}

std::vector<int> ListProcesses() { return NumericEntries("/proc"); }

std::vector<int> ListTasks(int pid) { return NumericEntries("/proc/" + std::to_string(pid) + "/task"); }

FILETIME UnixNanosToFileTime(int64_t nanosSinceEpoch) {
  // Times before 1970 work too: the negative count wraps when cast, and the unsigned addition
  // wraps it back, so -100 ns gives kEpochDifference - 1.
  uint64_t value = kEpochDifference + static_cast<uint64_t>(nanosSinceEpoch / 100);
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME DurationToFileTime(uint64_t hundredNanos) {
  return FILETIME{static_cast<DWORD>(hundredNanos), static_cast<DWORD>(hundredNanos >> 32)};
}

FILETIME NowAsFileTime() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return UnixNanosToFileTime(static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
}

uint64_t TicksToHundredNanos(uint64_t ticks) {
  static const long perSecond = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  // At 100 ticks per second each tick is 100000 units, so 250 ticks become 25000000, or 2.5
  // seconds. The division comes first and is exact only for rates that divide ten million.
  return ticks * (10000000ull / static_cast<uint64_t>(perSecond));
}

FILETIME StartTicksToFileTime(uint64_t startTicks) {
  // Start ticks count from boot, so the boot time is added to place them on the calendar. Boot
  // time has whole-second precision, which limits the accuracy of the result.
  uint64_t value = kEpochDifference + BootTimeSeconds() * 10000000ull + TicksToHundredNanos(startTicks);
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

}  // namespace sonvera::win32::detail
