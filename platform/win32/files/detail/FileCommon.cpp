#include "platform/win32/files/detail/FileCommon.h"

#include <sys/statfs.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <time.h>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/MountTable.h"

namespace sonvera::win32::detail {

namespace {
// DOS attribute bits Linux has no place for, kept in a user xattr as hex.
constexpr const char* kAttributeXattr = "user.sonvera.attributes";
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

// The xattr's value, read through `fd` when it is open on the item, else by
// path (following links, as the attributes do).
bool ReadStoredBits(const std::string& hostPath, DWORD& bits, int fd = -1) {
  char buffer[32];
  ssize_t n = fd >= 0 ? fgetxattr(fd, kAttributeXattr, buffer, sizeof buffer - 1)
                      : getxattr(hostPath.c_str(), kAttributeXattr, buffer, sizeof buffer - 1);
  if (n <= 0) {
    if (n == 0) errno = ENODATA;  // an empty value holds no bits
    return false;
  }
  buffer[n] = 0;
  bits = static_cast<DWORD>(std::strtoul(buffer, nullptr, 16)) & (kStoredBits | FILE_ATTRIBUTE_READONLY);
  return true;
}

// The stored bits of the items looked at lately, by inode. Writing or
// removing an xattr changes the inode's ctime, as does every chmod, link,
// rename and write, so an answer is kept only while the ctime is the one
// it was read with. File system clocks are coarse: a change in the same
// tick as the reading would leave the ctime as it was, so an answer is kept
// only when the ctime lay clearly before the reading (a whole two seconds
// on file systems that keep no fractions of a second).
struct StoredBitsEntry {
  struct timespec ctime;
  bool has;
  DWORD bits;
};

struct StoredBitsCache {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, StoredBitsEntry> items;
};

StoredBitsCache& StoredBits() {
  static StoredBitsCache* c = new StoredBitsCache;
  return *c;
}

constexpr size_t kMaxStoredBitsEntries = 65536;

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool SettledBefore(const struct timespec& ctime, const struct timespec& readAt) {
  const int64_t margin = ctime.tv_nsec == 0 ? 2000000000LL : 100000000LL;
  return Nanoseconds(ctime) + margin < Nanoseconds(readAt);
}

bool StoredBitsOf(const std::string& hostPath, const struct stat& st, DWORD& bits, int fd) {
  const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
  StoredBitsCache& c = StoredBits();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.items.find(key);
    if (it != c.items.end() && Nanoseconds(it->second.ctime) == Nanoseconds(st.st_ctim)) {
      bits = it->second.bits;
      return it->second.has;
    }
  }
  struct timespec readAt {};
  clock_gettime(CLOCK_REALTIME, &readAt);
  bits = 0;
  const bool has = ReadStoredBits(hostPath, bits, fd);
  // A failure other than a missing value (a vanished item, a folder that
  // may not be entered) is not an answer about the item.
  if (!has && errno != ENODATA && errno != ENOTSUP) return false;
  if (SettledBefore(st.st_ctim, readAt)) {
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.items.size() >= kMaxStoredBitsEntries) c.items.clear();
    c.items[key] = {st.st_ctim, has, bits};
  }
  return has;
}

void ForgetStoredBits(const struct stat& st) {
  StoredBitsCache& c = StoredBits();
  std::lock_guard<std::mutex> guard(c.lock);
  c.items.erase({st.st_dev, st.st_ino});
}

}  // namespace

FILETIME FileTimeFromTimespec(const struct timespec& ts) {
  int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + kFileTimeEpochOffset) * 10000000LL + ts.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

ULONGLONG FileTimeToQuad(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

struct timespec TimespecFromFileTime(const FILETIME& ft) {
  int64_t ticks = static_cast<int64_t>(FileTimeToQuad(ft));
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ticks / 10000000LL - kFileTimeEpochOffset);
  ts.tv_nsec = static_cast<long>((ticks % 10000000LL) * 100);
  return ts;
}

std::string_view HostBaseName(std::string_view hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

DWORD AttributesOf(const std::string& hostPath, const struct stat& st) {
  struct stat lst;
  return AttributesOfKnown(hostPath, st, lstat(hostPath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode));
}

DWORD AttributesOfKnown(const std::string& hostPath, const struct stat& st, bool isLink, int fd) {
  DWORD a = 0;
  std::string_view name = HostBaseName(hostPath);
  if (S_ISDIR(st.st_mode)) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    if (IsReadOnlyMode(st.st_mode)) a |= FILE_ATTRIBUTE_READONLY;
    // FIFOs, sockets and devices (or links to them) are no files with
    // content: they carry the device mark, so that walks that read files
    // pass them by instead of opening them. (A dangling link is described
    // by itself and stays a plain reparse point.)
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) a |= FILE_ATTRIBUTE_DEVICE;
  }
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  // Symbolic links are what Windows calls reparse points; programs skip
  // them when walking folders, which keeps link loops from being followed.
  if (isLink) a |= FILE_ATTRIBUTE_REPARSE_POINT;
  DWORD stored;
  if (StoredBitsOf(hostPath, st, stored, fd))
    // A folder's READONLY is only a mark on Windows (the shell's
    // customisation flag), kept here; a file's comes from its mode.
    a |= stored & (S_ISDIR(st.st_mode) ? ~0u : ~FILE_ATTRIBUTE_READONLY);
  else if (S_ISREG(st.st_mode))
    a |= FILE_ATTRIBUTE_ARCHIVE;  // new files carry the archive bit on Windows
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

bool StoreAttributes(const std::string& hostPath, const struct stat& st, DWORD attributes) {
  // Whatever is written below changes the ctime; the kept answer goes at
  // once all the same.
  ForgetStoredBits(st);
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    if (wanted != mode && chmod(hostPath.c_str(), wanted) != 0) return FailWithErrno();
  }
  DWORD stored = attributes & (S_ISDIR(st.st_mode) ? kStoredBits | FILE_ATTRIBUTE_READONLY : kStoredBits);
  DWORD current;
  bool had = ReadStoredBits(hostPath, current);
  // Files without the xattr are ARCHIVE only; keep it that way when possible.
  DWORD defaults = S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE : 0;
  if (!had && stored == defaults) return true;
  if (had && stored == defaults) {
    removexattr(hostPath.c_str(), kAttributeXattr);
    return true;
  }
  char buffer[16];
  int n = std::snprintf(buffer, sizeof buffer, "%x", stored);
  if (setxattr(hostPath.c_str(), kAttributeXattr, buffer, static_cast<size_t>(n), 0) != 0) {
    // The file system keeps no user attributes: the DOS bits cannot be kept.
    if (errno == ENOTSUP || errno == EPERM) return true;
    return FailWithErrno();
  }
  return true;
}

DWORD AttributesOfPath(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) {
    FailWithErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(hostPath, st);
}

namespace {

DWORD FileSystemSerialOfPath(const std::string& hostPath) {
  struct statfs sfs;
  if (statfs(hostPath.c_str(), &sfs) != 0) return 0;
  int values[2];
  static_assert(sizeof(values) == sizeof(sfs.f_fsid));
  __builtin_memcpy(values, &sfs.f_fsid, sizeof values);
  DWORD serial = static_cast<DWORD>(values[0]) ^ (static_cast<DWORD>(values[1]) * 0x9E3779B1u);
  if (serial == 0) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0) serial = static_cast<DWORD>(st.st_dev) * 0x9E3779B1u;
  }
  return serial;
}

// Drives mapped onto folders inside one file system are volumes of their
// own, as separate drives are on Windows: a file shown through C:\ and one
// of the same file system shown through Z:\ must not be on one volume, or
// whatever keeps paths relative to a volume's root (the media library does)
// puts the Z:\ file under C:\. The drive that shows a path is the one whose
// root covers it most closely (as HostToMappedPath picks it). A drive whose
// root is where its file system is mounted, or the host's root, keeps the
// file system's own serial; letters mapped onto one folder share one.
DWORD SerialForShowingDrive(DWORD serial, const std::string& hostPath) {
  if (serial == 0) return 0;
  const std::vector<MappedDrive> drives = MappedDrives();
  const MappedDrive* best = nullptr;
  for (const MappedDrive& d : drives) {
    const std::string& r = d.hostRoot;
    const bool covers = r == "/" || hostPath == r ||
                        (hostPath.size() > r.size() && hostPath.compare(0, r.size(), r) == 0 && hostPath[r.size()] == '/');
    if (covers && (!best || r.size() > best->hostRoot.size())) best = &d;
  }
  if (!best || best->hostRoot == "/") return serial;
  MountEntry mount;
  if (MountOfPath(CurrentMountTable()->entries, best->hostRoot, mount) && mount.target == best->hostRoot) return serial;
  DWORD hash = 2166136261u;
  for (unsigned char c : best->hostRoot) hash = (hash ^ c) * 16777619u;
  const DWORD mixed = serial ^ hash;
  return mixed ? mixed : 1;
}

}  // namespace

DWORD VolumeSerialOfPath(const std::string& hostPath) {
  return SerialForShowingDrive(FileSystemSerialOfPath(hostPath), hostPath);
}

DWORD VolumeSerialOfDevice(dev_t device, const std::string& hostPath) {
  // The file system id of a device stays while it is mounted, so it is
  // kept until the mount table changes; the drive showing the path is
  // applied on each call.
  static std::mutex lock;
  static auto* serials = new std::map<dev_t, DWORD>;
  static unsigned long generation = 0;
  const unsigned long now = CurrentMountTable()->generation;
  DWORD serial = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (generation != now) {
      serials->clear();
      generation = now;
    }
    auto it = serials->find(device);
    if (it != serials->end()) serial = it->second;
  }
  if (serial == 0) {
    serial = FileSystemSerialOfPath(hostPath);
    if (serial == 0) return 0;
    std::lock_guard<std::mutex> guard(lock);
    if (generation == now) (*serials)[device] = serial;
  }
  return SerialForShowingDrive(serial, hostPath);
}

}  // namespace sonvera::win32::detail
