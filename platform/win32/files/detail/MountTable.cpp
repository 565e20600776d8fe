#include "platform/win32/files/detail/MountTable.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <fstream>
#include <sstream>

namespace sonvera::win32::detail {

namespace {

// /proc/mounts writes space, tab, newline and backslash as \040 style octal.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<MountEntry> ParseMountTable(std::istream& in) {
  std::vector<MountEntry> result;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, target, type, options;
    if (!(fields >> source >> target >> type)) continue;
    fields >> options;
    if (source.empty() || source[0] == '#') continue;
    result.push_back({DecodeMountField(source), DecodeMountField(target), type, options});
  }
  return result;
}

struct MountCache {
  std::mutex lock;
  std::shared_ptr<const MountTable> table;
  unsigned long generation = 0;
  // The kernel's table: a descriptor kept open to poll for changes.
  int procFd = -1;
  // A table file named by SONVERA_MOUNTS_FILE, and what it looked like.
  std::string file;
  bool fileExisted = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {}, ctime {}, readAt {};
};

MountCache& Cache() {
  static MountCache* c = new MountCache;
  return *c;
}

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A file's time must lie this far before it was read for a later change in
// the same clock tick to be told apart (file times come from a coarse clock).
constexpr int64_t kRacyNanoseconds = 100 * 1000 * 1000;

void Publish(MountCache& c, std::vector<MountEntry> entries) {
  auto table = std::make_shared<MountTable>();
  table->entries = std::move(entries);
  table->generation = ++c.generation;
  c.table = std::move(table);
}

std::shared_ptr<const MountTable> FromFile(MountCache& c, const std::string& path) {
  if (c.procFd >= 0) {
    close(c.procFd);
    c.procFd = -1;
  }
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (c.table && c.file == path && exists == c.fileExisted &&
      (!exists || (st.st_dev == c.dev && st.st_ino == c.ino && st.st_size == c.size &&
                   Nanoseconds(st.st_mtim) == Nanoseconds(c.mtime) && Nanoseconds(st.st_ctim) == Nanoseconds(c.ctime) &&
                   Nanoseconds(st.st_mtim) + kRacyNanoseconds < Nanoseconds(c.readAt) &&
                   Nanoseconds(st.st_ctim) + kRacyNanoseconds < Nanoseconds(c.readAt))))
    return c.table;
  c.file = path;
  c.fileExisted = exists;
  c.dev = exists ? st.st_dev : 0;
  c.ino = exists ? st.st_ino : 0;
  c.size = exists ? st.st_size : 0;
  c.mtime = exists ? st.st_mtim : timespec{};
  c.ctime = exists ? st.st_ctim : timespec{};
  clock_gettime(CLOCK_REALTIME, &c.readAt);
  std::ifstream in(path);
  Publish(c, ParseMountTable(in));
  return c.table;
}

std::shared_ptr<const MountTable> FromKernel(MountCache& c) {
  if (!c.file.empty()) {
    c.file.clear();
    c.table.reset();
  }
  if (c.procFd >= 0 && c.table) {
    // A mount or unmount since the last look shows as a priority event.
    struct pollfd pfd {c.procFd, POLLPRI, 0};
    if (poll(&pfd, 1, 0) == 0 || !(pfd.revents & (POLLPRI | POLLERR))) return c.table;
  }
  if (c.procFd >= 0) close(c.procFd);
  // Opened before reading, so that a change during the reading is seen at
  // the next look.
  c.procFd = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  std::string text;
  if (c.procFd >= 0) {
    char buffer[8192];
    ssize_t n;
    while ((n = read(c.procFd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    // Reading does not use up the event, so the descriptor is polled once
    // here to take the current state as the seen one.
    struct pollfd pfd {c.procFd, POLLPRI, 0};
    poll(&pfd, 1, 0);
    if (pfd.revents & (POLLPRI | POLLERR)) {
      // Changed while it was read: read again at the next look.
      std::istringstream in(text);
      Publish(c, ParseMountTable(in));
      close(c.procFd);
      c.procFd = -1;
      return c.table;
    }
  }
  std::istringstream in(text);
  Publish(c, ParseMountTable(in));
  return c.table;
}

}  // namespace

std::shared_ptr<const MountTable> CurrentMountTable() {
  const char* override = std::getenv("SONVERA_MOUNTS_FILE");
  MountCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (override && *override) return FromFile(c, override);
  return FromKernel(c);
}

std::vector<MountEntry> ReadMountTable() { return CurrentMountTable()->entries; }

bool MountOfPath(const std::vector<MountEntry>& mounts, std::string_view hostPath, MountEntry& out) {
  size_t best = 0;
  bool found = false;
  for (const MountEntry& m : mounts) {
    std::string_view t = m.target;
    while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
    bool covers = t == "/" || hostPath == t ||
                  (hostPath.size() > t.size() && hostPath.substr(0, t.size()) == t && hostPath[t.size()] == '/');
    // A later mount over the same point hides the earlier one, hence >=.
    if (covers && (!found || t.size() >= best)) {
      best = t.size();
      out = m;
      found = true;
    }
  }
  return found;
}

bool IsNetworkFileSystem(std::string_view t) {
  return t == "cifs" || t == "smb3" || t == "smbfs" || t == "nfs" || t == "nfs4" || t == "fuse.sshfs" ||
         t == "9p" || t == "afs" || t == "ncpfs" || t == "davfs" || t == "fuse.davfs2";
}

}  // namespace sonvera::win32::detail
