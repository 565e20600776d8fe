#include "platform/win32/process/ToolHelp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/detail/ProcFs.h"

namespace sonvera::win32 {

namespace {

struct Snapshot : KernelObject {
  std::vector<PROCESSENTRY32W> processes;
  std::vector<THREADENTRY32> threads;
  std::vector<MODULEENTRY32W> modules;
  size_t nextProcess = 0;
  size_t nextThread = 0;
  size_t nextModule = 0;
};

template <size_t N>
void CopyText(WCHAR (&to)[N], const std::wstring& text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(to, text.c_str(), n * sizeof(WCHAR));
  to[n] = 0;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program's file name of a process, by what /proc lets us read.
std::string ProgramNameOf(int pid, const detail::ProcStat& stat) {
  char buffer[4096];
  ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
  if (n > 0) {
    std::string path(buffer, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    return BaseName(path);
  }
  std::string cmdline;
  if (detail::ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline", cmdline) && !cmdline.empty()) {
    std::string first = cmdline.substr(0, cmdline.find('\0'));
    if (!first.empty()) return BaseName(first);
  }
  return stat.comm;
}

// The Windows base priority a nice value stands for.
LONG BasePriorityForNice(long nice) {
  if (nice >= 15) return 4;    // idle
  if (nice >= 5) return 6;     // below normal
  if (nice > -5) return 8;     // normal
  if (nice > -10) return 10;   // above normal
  if (nice > -20) return 13;   // high
  return 24;                   // realtime
}

void CollectProcesses(Snapshot& s) {
  for (int pid : detail::ListProcesses()) {
    auto stat = detail::ReadProcessStat(pid);
    if (!stat) continue;  // ended meanwhile
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    e.th32ProcessID = static_cast<DWORD>(pid);
    e.cntThreads = static_cast<DWORD>(stat->threads);
    e.th32ParentProcessID = static_cast<DWORD>(stat->ppid);
    e.pcPriClassBase = BasePriorityForNice(stat->nice);
    CopyText(e.szExeFile, Utf8ToWide(ProgramNameOf(pid, *stat)));
    s.processes.push_back(e);
  }
}

void CollectThreads(Snapshot& s) {
  for (int pid : detail::ListProcesses()) {
    for (int tid : detail::ListTasks(pid)) {
      auto stat = detail::ReadTaskStat(pid, tid);
      if (!stat) continue;
      THREADENTRY32 e{};
      e.dwSize = sizeof e;
      e.th32ThreadID = static_cast<DWORD>(tid);
      e.th32OwnerProcessID = static_cast<DWORD>(pid);
      e.tpBasePri = BasePriorityForNice(stat->nice);
      s.threads.push_back(e);
    }
  }
}

bool IsElfFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[4] = {0, 0, 0, 0};
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

// Groups the file mappings of /proc/<pid>/maps into images: each ELF file
// whose first page is mapped, from that mapping to the end of its last one.
bool CollectModules(Snapshot& s, int pid) {
  std::string maps;
  if (!detail::ReadWholeFile("/proc/" + std::to_string(pid) + "/maps", maps)) return FailWith(ERROR_ACCESS_DENIED);
  struct Image {
    std::string path;
    uintptr_t start = 0;
    uintptr_t end = 0;
  };
  std::vector<Image> images;
  std::istringstream lines(maps);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    fields >> range >> perms >> offset >> device >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    if (path.empty() || path[0] != '/' || inode == "0") continue;
    uintptr_t start = std::strtoull(range.c_str(), nullptr, 16);
    uintptr_t end = std::strtoull(range.c_str() + range.find('-') + 1, nullptr, 16);
    Image* image = nullptr;
    for (Image& i : images)
      if (i.path == path) image = &i;
    if (!image) {
      if (std::strtoull(offset.c_str(), nullptr, 16) != 0) continue;  // no header mapped: not an image
      images.push_back(Image{path, start, end});
      continue;
    }
    if (end > image->end) image->end = end;
  }
  for (const Image& image : images) {
    if (!IsElfFile(image.path)) continue;  // fonts, locale archives and other mapped data
    MODULEENTRY32W e{};
    e.dwSize = sizeof e;
    e.th32ModuleID = 1;
    e.th32ProcessID = static_cast<DWORD>(pid);
    e.GlblcntUsage = 0xFFFF;
    e.ProccntUsage = 0xFFFF;
    e.modBaseAddr = reinterpret_cast<BYTE*>(image.start);
    e.modBaseSize = static_cast<DWORD>(image.end - image.start);
    e.hModule = reinterpret_cast<HMODULE>(image.start);
    CopyText(e.szModule, Utf8ToWide(BaseName(image.path)));
    CopyText(e.szExePath, HostToMappedPath(image.path));
    s.modules.push_back(e);
  }
  return true;
}

template <class Entry>
BOOL Step(HANDLE handle, Entry* entry, std::vector<Entry> Snapshot::*list, size_t Snapshot::*cursor, bool first) {
  auto snapshot = LookupHandleAs<Snapshot>(handle);
  if (!snapshot) return FailWith(ERROR_INVALID_HANDLE);
  if (!entry || entry->dwSize < sizeof(Entry)) return FailWith(ERROR_BAD_LENGTH);
  if (first) (*snapshot).*cursor = 0;
  size_t& at = (*snapshot).*cursor;
  const std::vector<Entry>& entries = (*snapshot).*list;
  if (at >= entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  DWORD size = entry->dwSize;
  *entry = entries[at++];
  entry->dwSize = size;
  return TRUE;
}

}  // namespace

}  // namespace sonvera::win32

using namespace sonvera::win32;

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
  if (!(flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD | TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<Snapshot>();
  if (flags & TH32CS_SNAPPROCESS) CollectProcesses(*snapshot);
  if (flags & TH32CS_SNAPTHREAD) CollectThreads(*snapshot);
  if (flags & (TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32)) {
    int pid = processId == 0 ? getpid() : static_cast<int>(processId);
    if (!detail::ReadProcessStat(pid)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    if (!CollectModules(*snapshot, pid)) return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = RegisterHandle(snapshot);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) {
  return Step(snapshot, entry, &Snapshot::processes, &Snapshot::nextProcess, true);
}
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) {
  return Step(snapshot, entry, &Snapshot::processes, &Snapshot::nextProcess, false);
}
BOOL Thread32First(HANDLE snapshot, LPTHREADENTRY32 entry) {
  return Step(snapshot, entry, &Snapshot::threads, &Snapshot::nextThread, true);
}
BOOL Thread32Next(HANDLE snapshot, LPTHREADENTRY32 entry) {
  return Step(snapshot, entry, &Snapshot::threads, &Snapshot::nextThread, false);
}
BOOL Module32FirstW(HANDLE snapshot, LPMODULEENTRY32W entry) {
  return Step(snapshot, entry, &Snapshot::modules, &Snapshot::nextModule, true);
}
BOOL Module32NextW(HANDLE snapshot, LPMODULEENTRY32W entry) {
  return Step(snapshot, entry, &Snapshot::modules, &Snapshot::nextModule, false);
}

BOOL EnumProcesses(DWORD* ids, DWORD size, DWORD* bytesReturned) {
  if (!ids || !bytesReturned) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<int> pids = detail::ListProcesses();
  size_t capacity = size / sizeof(DWORD);
  size_t count = pids.size() < capacity ? pids.size() : capacity;
  for (size_t i = 0; i < count; ++i) ids[i] = static_cast<DWORD>(pids[i]);
  *bytesReturned = static_cast<DWORD>(count * sizeof(DWORD));
  return TRUE;
}
