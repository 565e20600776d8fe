#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/TypedPath.h"

#include <dirent.h>
#include <pthread.h>
#include <pwd.h>
#include <locale.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/detail/FolderCache.h"
#include "platform/win32/files/detail/MountTable.h"

namespace sonvera::win32 {

namespace {

// ---- names ----

// The characters Windows refuses in a name, besides the control characters.
bool IsForbiddenInWindowsName(wchar_t c) {
  return (c >= 1 && c <= 31) || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
         c == L'<' || c == L'>' || c == L'|';
}

// Host bytes that are not valid UTF-8 are shown as U+F100 + byte, so that
// every host name survives the round trip through a Windows name.
constexpr wchar_t kForbiddenBase = 0xF000;
constexpr wchar_t kRawByteBase = 0xF100;

locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// ---- drives.ini ----

struct DriveTable {
  std::mutex lock;
  // Change detection for drives.ini: an inotify watch on its folder tells
  // of every change there without a look at the file (a read of the watch
  // that finds nothing); when an event names the file, the watch is lost,
  // or none could be placed, the file's inode, size and time are compared
  // and it is read again when any of them differ. Those are compared at
  // least once a second besides (the watch cannot see the folder itself
  // replaced through a rename of a folder above it).
  int watchFd = -1;
  std::string watchedDir;
  struct timespec lastCompared {};
  struct timespec lastWatchTry {};
  bool loaded = false;
  bool existed = false;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  std::string path;
  std::array<std::string, 26> iniRoots;  // host roots of the letters the ini file maps
};

DriveTable& Drives() {
  static DriveTable* t = new DriveTable;
  return *t;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, e - b + 1);
}

// Lexical clean-up of a host path: collapses "//", resolves "." and "..".
std::string CleanHostPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (std::string_view p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

void ReadDrivesIni(DriveTable& t) {
  for (auto& r : t.iniRoots) r.clear();
  std::ifstream in(t.path);
  std::string line;
  bool inDrives = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      inDrives = name == "drives";
      continue;
    }
    if (!inDrives) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!key.empty() && key.back() == ':') key.pop_back();
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    // C: and Z: are fixed; a host root must be absolute.
    if (letter == 'C' || letter == 'Z' || value.empty() || value[0] != '/') continue;
    t.iniRoots[letter - 'A'] = CleanHostPath(value);
  }
}

double SecondsBetween(const struct timespec& from, const struct timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

void DropWatch(DriveTable& t) {
  if (t.watchFd >= 0) close(t.watchFd);
  t.watchFd = -1;
  t.watchedDir.clear();
}

// A child made by fork shares the watch's queue with its parent: reading
// it would take the parent's events. The child drops its copy and places a
// watch of its own when it needs one.
void ForgetWatchInChild() {
  DriveTable& t = Drives();
  if (t.watchFd >= 0) close(t.watchFd);
  t.watchFd = -1;
  t.watchedDir.clear();
  t.lastWatchTry = {};
}

// Places the watch on `dir` (at most once a second while that fails).
void WatchDrivesFolder(DriveTable& t, const std::string& dir, const struct timespec& now) {
  if (SecondsBetween(t.lastWatchTry, now) < 1.0) return;
  t.lastWatchTry = now;
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetWatchInChild) == 0;
  if (!registered) return;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                          IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (inotify_add_watch(fd, dir.c_str(), events) < 0) {
    close(fd);
    return;
  }
  t.watchFd = fd;
  t.watchedDir = dir;
}

enum class WatchNews { kNothing, kFileChanged, kLost };

// What the watch saw since it was last asked. Drops a watch that stopped
// working.
WatchNews ReadWatch(DriveTable& t) {
  WatchNews news = WatchNews::kNothing;
  alignas(struct inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(t.watchFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (errno != EAGAIN) {
        DropWatch(t);
        return WatchNews::kLost;
      }
      return news;
    }
    if (got == 0) return news;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        DropWatch(t);
        return WatchNews::kLost;
      }
      if (e->len > 0 && std::strcmp(e->name, "drives.ini") == 0) news = WatchNews::kFileChanged;
    }
  }
}

// Brings the ini letters up to date; call with t.lock held.
void RefreshDrives(DriveTable& t) {
  const std::string dir = HostConfigDir();
  std::string path = dir + "/drives.ini";
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (t.watchFd >= 0 && t.watchedDir != dir) DropWatch(t);
  // A change the watch saw is read whatever the file's inode, size and time
  // say: a rewrite of the same length within one tick of the file system's
  // clock leaves them as they were.
  bool changed = false;
  if (t.loaded && path == t.path && t.watchFd >= 0) {
    const WatchNews news = ReadWatch(t);
    if (news == WatchNews::kNothing && SecondsBetween(t.lastCompared, now) < 1.0) return;
    changed = news != WatchNews::kNothing;
  }
  // The watch goes in place before the file is looked at, so that a change
  // made after the look is seen.
  if (t.watchFd < 0) WatchDrivesFolder(t, dir, now);
  t.lastCompared = now;
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!changed && t.loaded && path == t.path && exists == t.existed &&
      (!exists || (st.st_ino == t.ino && st.st_size == t.size && st.st_mtim.tv_sec == t.mtime.tv_sec &&
                   st.st_mtim.tv_nsec == t.mtime.tv_nsec)))
    return;
  t.loaded = true;
  t.path = path;
  t.existed = exists;
  if (exists) {
    t.ino = st.st_ino;
    t.size = st.st_size;
    t.mtime = st.st_mtim;
    ReadDrivesIni(t);
  } else {
    for (auto& r : t.iniRoots) r.clear();
  }
}

// ---- Windows path parsing ----

struct ParsedPath {
  bool verbatim = false;  // "\\?\" prefix
  bool unc = false;
  wchar_t drive = 0;
  std::wstring server, share;
  std::vector<std::wstring> parts;
  bool trailingSeparator = false;
};

// Lock order: CurrentDirs::lock before DriveTable::lock (the current folder
// is first computed through HostToMappedPath, which reads the drive table).
struct CurrentDirs {
  std::mutex lock;
  bool initialized = false;
  std::wstring current;                 // full Windows path
  std::array<std::wstring, 26> perDrive;  // "=X:" current folder of each drive
};

CurrentDirs& Current() {
  static CurrentDirs* c = new CurrentDirs;
  return *c;
}

std::wstring CurrentLocked(CurrentDirs& c) {
  if (!c.initialized) {
    c.initialized = true;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer))
      c.current = HostToMappedPath(buffer);
    else
      c.current = L"Z:\\";
  }
  return c.current;
}

void SplitParts(std::wstring_view text, std::vector<std::wstring>& parts) {
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find(L'\\', i);
    if (j == std::wstring_view::npos) j = text.size();
    if (j > i) parts.emplace_back(text.substr(i, j - i));
    i = j + 1;
  }
}

bool IsAllDots(std::wstring_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](wchar_t c) { return c == L'.'; });
}

// Resolves "." and "..", and trims trailing dots and spaces as Win32's
// path normalisation does (not for verbatim "\\?\" paths).
void NormalizeParts(ParsedPath& p) {
  std::vector<std::wstring> out;
  const size_t n = p.parts.size();
  for (size_t i = 0; i < n; ++i) {
    std::wstring part = std::move(p.parts[i]);
    const bool last = i + 1 == n;
    if (part == L".") continue;
    if (part == L"..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    if (!p.verbatim) {
      if (last && !p.trailingSeparator) {
        while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
        if (part.empty()) continue;
      } else if (!IsAllDots(part) && part.back() == L'.') {
        part.pop_back();
      }
    }
    out.push_back(std::move(part));
  }
  p.parts = std::move(out);
}

bool ParseWindowsPath(std::wstring_view input, ParsedPath& p);

bool ParseAbsolute(std::wstring_view s, ParsedPath& p) {
  // s uses '\' only.
  if (s.size() >= 2 && s[0] == L'\\' && s[1] == L'\\') {
    std::wstring_view rest = s.substr(2);
    size_t a = rest.find(L'\\');
    std::wstring_view server = rest.substr(0, a);
    if (server.empty()) return FailWith(ERROR_INVALID_NAME);
    p.unc = true;
    p.server = std::wstring(server);
    if (a == std::wstring_view::npos) return true;
    rest = rest.substr(a + 1);
    while (!rest.empty() && rest[0] == L'\\') rest.remove_prefix(1);
    size_t b = rest.find(L'\\');
    p.share = std::wstring(rest.substr(0, b));
    if (b != std::wstring_view::npos) {
      std::wstring_view tail = rest.substr(b);
      SplitParts(tail, p.parts);
      p.trailingSeparator = !tail.empty() && tail.back() == L'\\' && !p.parts.empty();
    }
    return true;
  }
  if (s.size() >= 2 && s[1] == L':') {
    wchar_t d = static_cast<wchar_t>(towupper(s[0]));
    if (d < L'A' || d > L'Z') return FailWith(ERROR_INVALID_NAME);
    p.drive = d;
    std::wstring_view tail = s.substr(2);
    SplitParts(tail, p.parts);
    p.trailingSeparator = !tail.empty() && tail.back() == L'\\' && !p.parts.empty();
    return true;
  }
  return FailWith(ERROR_INVALID_NAME);
}

bool ParseWindowsPath(std::wstring_view input, ParsedPath& p) {
  if (input.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  std::wstring s(input);
  // The verbatim prefix is only recognised with backslashes, as Windows does.
  if (s.rfind(L"\\\\?\\", 0) == 0 || s.rfind(L"\\??\\", 0) == 0) {
    p.verbatim = true;
    s = s.substr(4);
    if (s.size() >= 4 && (s[0] == L'U' || s[0] == L'u') && (s[1] == L'N' || s[1] == L'n') &&
        (s[2] == L'C' || s[2] == L'c') && s[3] == L'\\')
      s = L"\\\\" + s.substr(4);
  } else if (s.rfind(L"\\\\.\\", 0) == 0 || s.rfind(L"//./", 0) == 0) {
    // Device namespace ("\\.\PhysicalDrive0", "\\.\C:"): no devices here.
    return FailWith(ERROR_FILE_NOT_FOUND);
  }
  std::replace(s.begin(), s.end(), L'/', L'\\');
  if (!p.verbatim && s.size() >= 2 && s[0] == L'\\' && s[1] == L'\\') {
    if (!ParseAbsolute(s, p)) return false;
  } else if (s.size() >= 3 && s[1] == L':' && s[2] == L'\\') {
    if (!ParseAbsolute(s, p)) return false;
  } else if (p.verbatim) {
    if (!ParseAbsolute(s, p)) return false;
  } else if (s.size() >= 2 && s[1] == L':') {
    // "X:name": relative to the current folder of drive X.
    wchar_t d = static_cast<wchar_t>(towupper(s[0]));
    if (d < L'A' || d > L'Z') return FailWith(ERROR_INVALID_NAME);
    std::wstring base;
    {
      CurrentDirs& c = Current();
      std::lock_guard<std::mutex> guard(c.lock);
      std::wstring cur = CurrentLocked(c);
      if (cur.size() >= 2 && towupper(cur[0]) == static_cast<wint_t>(d) && cur[1] == L':')
        base = cur;
      else if (!c.perDrive[d - L'A'].empty())
        base = c.perDrive[d - L'A'];
      else
        base = std::wstring(1, d) + L":\\";
    }
    if (!ParseAbsolute(base, p)) return false;
    std::wstring_view tail = std::wstring_view(s).substr(2);
    SplitParts(tail, p.parts);
    p.trailingSeparator = !tail.empty() && tail.back() == L'\\';
  } else {
    std::wstring cur;
    {
      CurrentDirs& c = Current();
      std::lock_guard<std::mutex> guard(c.lock);
      cur = CurrentLocked(c);
    }
    ParsedPath base;
    if (!ParseAbsolute(cur, base)) return false;
    p.unc = base.unc;
    p.drive = base.drive;
    p.server = base.server;
    p.share = base.share;
    if (s[0] != L'\\') p.parts = base.parts;  // "\name" is relative to the root of the current drive
    SplitParts(s, p.parts);
    p.trailingSeparator = s.back() == L'\\';
  }
  if (p.parts.empty()) p.trailingSeparator = false;
  NormalizeParts(p);
  return true;
}

std::wstring FormatParsed(const ParsedPath& p) {
  std::wstring out = p.verbatim ? L"\\\\?\\" : L"";
  if (p.unc) {
    out += p.verbatim ? L"UNC\\" : L"\\\\";
    out += p.server;
    if (!p.share.empty() || !p.parts.empty()) out += L"\\" + p.share;
  } else {
    out += p.drive;
    out += L":";
    if (p.parts.empty()) out += L"\\";
  }
  for (const std::wstring& part : p.parts) out += L"\\" + part;
  if (p.trailingSeparator && !p.parts.empty()) out += L"\\";
  return out;
}

// ---- UNC through the mount table ----

std::vector<std::wstring> SplitHostSource(std::string_view text, char sep) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find(sep, i);
    if (j == std::string_view::npos) j = text.size();
    if (j > i) parts.push_back(HostNameToWindows(text.substr(i, j - i)));
    i = j + 1;
  }
  return parts;
}

// The host folder standing for "\\server\share": the mount of a network
// file system whose source names that server and share. `consumed` receives
// how many of p.parts the mount's source already covers (an nfs export or
// cifs sub-folder deeper than the share).
bool HostRootOfUnc(const ParsedPath& p, std::string& root, size_t& consumed) {
  if (p.share.empty()) return FailWith(ERROR_BAD_NETPATH);
  std::vector<std::wstring> want;
  want.push_back(p.share);
  want.insert(want.end(), p.parts.begin(), p.parts.end());
  bool serverKnown = false;
  size_t best = 0;
  const std::shared_ptr<const detail::MountTable> table = detail::CurrentMountTable();
  for (const detail::MountEntry& m : table->entries) {
    if (!detail::IsNetworkFileSystem(m.fsType)) continue;
    std::wstring server;
    std::vector<std::wstring> path;
    const std::string& src = m.source;
    if (src.rfind("//", 0) == 0 || src.rfind("\\\\", 0) == 0) {
      std::string norm = src.substr(2);
      std::replace(norm.begin(), norm.end(), '\\', '/');
      size_t slash = norm.find('/');
      server = Utf8ToWide(norm.substr(0, slash));
      if (slash != std::string::npos) path = SplitHostSource(std::string_view(norm).substr(slash + 1), '/');
    } else if (size_t colon = src.find(":/"); colon != std::string::npos) {
      server = Utf8ToWide(src.substr(0, colon));
      path = SplitHostSource(std::string_view(src).substr(colon + 1), '/');
    } else {
      continue;
    }
    if (!WindowsNamesEqual(server, p.server)) continue;
    serverKnown = true;
    if (path.empty() || path.size() > want.size()) continue;
    bool match = true;
    for (size_t i = 0; i < path.size() && match; ++i) match = WindowsNamesEqual(path[i], want[i]);
    if (match && path.size() > best) {
      best = path.size();
      root = m.target;
    }
  }
  if (best == 0) return FailWith(serverKnown ? ERROR_BAD_NET_NAME : ERROR_BAD_NETPATH);
  consumed = best - 1;
  return true;
}

// ---- folder listings for look-ups that are not exact ----

struct FolderListing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {}, ctime {};
  struct timespec readAt {};  // wall clock when the folder was read
  uint64_t lastUse = 0;
  // Upcased Windows name -> the entries showing it, smallest host name first.
  std::unordered_map<std::wstring, std::vector<detail::FolderMatch>> byName;
};

struct FolderCacheState {
  std::mutex lock;
  std::unordered_map<std::string, FolderListing> folders;
  uint64_t clock = 0;
  unsigned long reads = 0;
};

FolderCacheState& FolderCache() {
  static FolderCacheState* c = new FolderCacheState;
  return *c;
}

// The folder's time must lie this far before the read of its listing for
// the listing to be trusted: file system times come from a coarse clock,
// so a change within the same tick after the read could leave the time as
// it was. Younger listings are read again on every look-up.
constexpr int64_t kRacyNanoseconds = 100 * 1000 * 1000;
constexpr size_t kMaxCachedFolders = 8;

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool ReadFolderListing(const std::string& folder, FolderListing& listing) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  listing.byName.clear();
  while (dirent* e = readdir(dir)) {
    std::string_view entry = e->d_name;
    std::wstring shown = HostNameToWindows(entry);
    auto& list = listing.byName[UpcaseWindowsName(shown)];
    list.push_back({std::string(entry), std::move(shown)});
  }
  closedir(dir);
  for (auto& [name, list] : listing.byName) {
    (void)name;
    if (list.size() > 1)
      std::sort(list.begin(), list.end(),
                [](const detail::FolderMatch& a, const detail::FolderMatch& b) { return a.hostName < b.hostName; });
  }
  return true;
}

// Finds the host entry in `folder` for Windows name `name`: the exact host
// name first, then a case-insensitive match of the shown names.
bool FindComponent(const std::string& folder, std::wstring_view name, std::string& hostName) {
  std::string exact = WindowsNameToHost(name);
  std::string candidate = (folder == "/" ? "" : folder) + "/" + exact;
  struct stat st;
  if (lstat(candidate.c_str(), &st) == 0) {
    hostName = exact;
    return true;
  }
  std::vector<detail::FolderMatch> matches;
  if (!detail::MatchFolderEntries(folder, name, matches)) return false;
  for (const detail::FolderMatch& m : matches) {
    if (m.hostName == "." || m.hostName == "..") continue;
    // Several names may differ only in case; the smallest is taken, so the
    // choice does not depend on directory order.
    hostName = m.hostName;
    return true;
  }
  return false;
}

}  // namespace

// ---- names ----

namespace {

// One piece of a host name: a code point of valid UTF-8 (with the bytes it
// took) or a byte that is not part of valid UTF-8 (cp < 0).
struct HostUnit {
  char32_t cp;
  int byte;  // the raw byte when cp is kNoCodePoint
  size_t offset, length;
};
constexpr char32_t kNoCodePoint = 0xFFFFFFFFu;

std::vector<HostUnit> DecodeHostName(std::string_view hostName) {
  std::vector<HostUnit> units;
  units.reserve(hostName.size());
  const auto* s = reinterpret_cast<const unsigned char*>(hostName.data());
  const size_t n = hostName.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      units.push_back({c, 0, i, 1});
      ++i;
      continue;
    }
    // Decode one UTF-8 sequence strictly; anything else is a raw byte.
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (c >= 0xF5) len = 0;
    char32_t cp = 0;
    bool ok = len > 0 && i + len <= n;
    if (ok) {
      cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (size_t k = 1; k < len && ok; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (ok) {
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
          ok = false;
      }
    }
    if (ok) {
      units.push_back({cp, 0, i, len});
      i += len;
    } else {
      units.push_back({kNoCodePoint, c, i, 1});
      ++i;
    }
  }
  return units;
}

// The Windows stand-ins of a host name's trailing dots and spaces, which
// Win32 path normalisation would otherwise strip.
constexpr wchar_t kTrailingDot = kForbiddenBase + L'.';
constexpr wchar_t kTrailingSpace = kForbiddenBase + L' ';

bool IsTrailingStandIn(wchar_t w) { return w == kTrailingDot || w == kTrailingSpace; }

// The stand-ins that WindowsNameToHost turns into a host character wherever
// they stand. '/' is not among them: a name must never split into two
// host components (or climb out of its folder as "x/../..").
bool IsForbiddenStandIn(wchar_t w) {
  return w > kForbiddenBase && w < kForbiddenBase + 0x80 && w != kForbiddenBase + L'/' &&
         IsForbiddenInWindowsName(static_cast<wchar_t>(w - kForbiddenBase));
}
bool IsRawByteStandIn(wchar_t w) { return w >= kRawByteBase + 0x80 && w <= kRawByteBase + 0xFF; }

}  // namespace

// Host names map to Windows names one to one:
// - `\ : * ? " < > |` and control characters show as U+F000 + code;
// - bytes that are not UTF-8 show as U+F100 + byte;
// - the trailing dots and spaces of a name show as U+F02E and U+F020 (Win32
//   path normalisation would strip real ones);
// - a host name that itself holds one of these stand-in characters where
//   the way back would read it as a mapped one shows that character's
//   UTF-8 bytes as U+F100 + byte, so it too maps back to itself.
// "." and ".." stay as they are.
//
// On the way back, U+F02E and U+F020 are a dot and a space only in the
// name's final run of U+F02E, U+F020 and U+F180..U+F1FF characters.
std::wstring HostNameToWindows(std::string_view hostName) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(hostName.data());
  const size_t n = hostName.size();
  // Most names are plain ASCII with nothing to map.
  bool plain = n > 0 && bytes[n - 1] != '.' && bytes[n - 1] != ' ';
  for (size_t i = 0; plain && i < n; ++i) plain = bytes[i] < 0x80 && !IsForbiddenInWindowsName(bytes[i]);
  if (plain || hostName == "." || hostName == "..") return std::wstring(hostName.begin(), hostName.end());

  const std::vector<HostUnit> units = DecodeHostName(hostName);
  // Built from the end backwards: whether a literal U+F02E/U+F020 needs its
  // escape depends on what follows it.
  std::wstring reversed;
  reversed.reserve(units.size() + 8);
  bool hostTrailing = true;  // only dots and spaces follow in the host name
  bool runOnly = true;       // only run characters follow in the Windows name
  auto escapeBytes = [&](const HostUnit& u) {
    for (size_t k = u.length; k-- > 0;) reversed += static_cast<wchar_t>(kRawByteBase + bytes[u.offset + k]);
  };
  for (size_t i = units.size(); i-- > 0;) {
    const HostUnit& u = units[i];
    if (u.cp == kNoCodePoint) {
      reversed += static_cast<wchar_t>(kRawByteBase + u.byte);
      hostTrailing = false;
      continue;
    }
    const wchar_t w = static_cast<wchar_t>(u.cp);
    if ((w == L'.' || w == L' ') && hostTrailing) {
      reversed += static_cast<wchar_t>(kForbiddenBase + w);
      continue;
    }
    hostTrailing = false;
    if (u.cp < 0x80) {
      reversed += IsForbiddenInWindowsName(w) ? static_cast<wchar_t>(kForbiddenBase + w) : w;
      runOnly = false;
    } else if (IsForbiddenStandIn(w) || IsRawByteStandIn(w) || (runOnly && IsTrailingStandIn(w))) {
      escapeBytes(u);
    } else {
      reversed += w;
      runOnly = false;
    }
  }
  return std::wstring(reversed.rbegin(), reversed.rend());
}

std::string WindowsNameToHost(std::wstring_view windowsName) {
  size_t run = windowsName.size();
  while (run > 0 && (IsTrailingStandIn(windowsName[run - 1]) || IsRawByteStandIn(windowsName[run - 1]))) --run;
  auto convert = [&](bool mapTrailing) {
    std::string out;
    out.reserve(windowsName.size());
    std::wstring text;
    auto flush = [&] {
      if (!text.empty()) {
        out += WideToUtf8(text);
        text.clear();
      }
    };
    for (size_t i = 0; i < windowsName.size(); ++i) {
      const wchar_t w = windowsName[i];
      if (IsForbiddenStandIn(w) || (mapTrailing && i >= run && IsTrailingStandIn(w))) {
        flush();
        out += static_cast<char>(w - kForbiddenBase);
      } else if (IsRawByteStandIn(w)) {
        flush();
        out += static_cast<char>(w - kRawByteBase);
      } else if (w < 0x80) {
        flush();
        out += static_cast<char>(w);
      } else {
        text += w;
      }
    }
    flush();
    return out;
  };
  std::string out = convert(true);
  // Stand-ins never make a folder's own "." or its parent "..".
  if (out == "." || out == "..") out = convert(false);
  return out;
}

bool IsValidWindowsName(std::wstring_view name) {
  if (name.empty()) return false;
  for (wchar_t c : name)
    if (c == 0 || IsForbiddenInWindowsName(c)) return false;
  return true;
}

std::wstring UpcaseWindowsName(std::wstring_view name) {
  std::wstring out(name);
  locale_t loc = Utf8Locale();
  for (wchar_t& c : out) {
    if (c < 0x80)
      c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    else if (loc)
      c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc));
  }
  return out;
}

bool WindowsNamesEqual(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && UpcaseWindowsName(a) == UpcaseWindowsName(b);
}

// ---- drives ----

std::vector<MappedDrive> MappedDrives() {
  std::vector<MappedDrive> result;
  DriveTable& t = Drives();
  std::lock_guard<std::mutex> guard(t.lock);
  RefreshDrives(t);
  for (int i = 0; i < 26; ++i) {
    wchar_t letter = static_cast<wchar_t>(L'A' + i);
    if (letter == L'C')
      result.push_back({letter, CleanHostPath(HostSystemDriveDir())});
    else if (letter == L'Z')
      result.push_back({letter, "/"});
    else if (!t.iniRoots[i].empty())
      result.push_back({letter, t.iniRoots[i]});
  }
  return result;
}

bool HostRootOfDrive(WCHAR letter, std::string& hostRoot) {
  letter = static_cast<WCHAR>(towupper(letter));
  if (letter < L'A' || letter > L'Z') return false;
  if (letter == L'Z') {
    hostRoot = "/";
    return true;
  }
  if (letter == L'C') {
    hostRoot = CleanHostPath(HostSystemDriveDir());
    EnsureHostDir(hostRoot);
    return true;
  }
  DriveTable& t = Drives();
  std::lock_guard<std::mutex> guard(t.lock);
  RefreshDrives(t);
  if (t.iniRoots[letter - L'A'].empty()) return false;
  hostRoot = t.iniRoots[letter - L'A'];
  return true;
}

// ---- full paths and the current folder ----

bool FullWindowsPath(std::wstring_view path, std::wstring& full) {
  ParsedPath p;
  if (!ParseWindowsPath(path, p)) return false;
  full = FormatParsed(p);
  return true;
}

std::wstring CurrentWindowsDirectory() {
  CurrentDirs& c = Current();
  std::lock_guard<std::mutex> guard(c.lock);
  return CurrentLocked(c);
}

bool SetCurrentWindowsDirectory(std::wstring_view path) {
  ParsedPath p;
  if (!ParseWindowsPath(path, p)) return false;
  p.trailingSeparator = false;
  std::wstring full = FormatParsed(p);
  std::string host;
  if (!MapToHostPath(full, MapPurpose::Existing, host)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailWithErrno();
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  // The host working folder follows, so host calls with relative paths and
  // child processes see the same folder.
  if (chdir(host.c_str()) != 0) return FailWithErrno();
  CurrentDirs& c = Current();
  std::lock_guard<std::mutex> guard(c.lock);
  c.initialized = true;
  c.current = full;
  if (!p.unc) c.perDrive[p.drive - L'A'] = full;
  return true;
}

// ---- mapping ----

bool MapToHostPath(std::wstring_view windowsPath, MapPurpose purpose, std::string& hostPath) {
  return detail::MapToHostPathStat(windowsPath, static_cast<int>(purpose), hostPath, nullptr, nullptr);
}

namespace detail {

bool MatchFolderEntries(const std::string& folder, std::wstring_view name, std::vector<FolderMatch>& out) {
  out.clear();
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  const std::wstring want = UpcaseWindowsName(name);
  FolderCacheState& c = FolderCache();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.folders.find(folder);
  bool fresh = it != c.folders.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
               Nanoseconds(it->second.mtime) == Nanoseconds(st.st_mtim) &&
               Nanoseconds(it->second.ctime) == Nanoseconds(st.st_ctim) &&
               Nanoseconds(st.st_mtim) + kRacyNanoseconds < Nanoseconds(it->second.readAt) &&
               Nanoseconds(st.st_ctim) + kRacyNanoseconds < Nanoseconds(it->second.readAt);
  if (!fresh) {
    if (it == c.folders.end()) {
      if (c.folders.size() >= kMaxCachedFolders) {
        auto oldest = c.folders.begin();
        for (auto i = c.folders.begin(); i != c.folders.end(); ++i)
          if (i->second.lastUse < oldest->second.lastUse) oldest = i;
        c.folders.erase(oldest);
      }
      it = c.folders.emplace(folder, FolderListing{}).first;
    }
    FolderListing& listing = it->second;
    clock_gettime(CLOCK_REALTIME, &listing.readAt);
    ++c.reads;
    if (!ReadFolderListing(folder, listing)) {
      int error = errno;
      c.folders.erase(it);
      errno = error;
      return false;
    }
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.mtime = st.st_mtim;
    listing.ctime = st.st_ctim;
  }
  it->second.lastUse = ++c.clock;
  auto found = it->second.byName.find(want);
  if (found != it->second.byName.end()) out = found->second;
  return true;
}

unsigned long FolderReads() {
  FolderCacheState& c = FolderCache();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.reads;
}

namespace {

// The parsed path's drive or share root and the number of its parts the
// root stands for; false with the last error set.
// C:'s folder is made on demand (HostRootOfDrive); a path found inside it
// shows that it is there, so it is made only when a look-up needs it.
bool RootOfParsed(const ParsedPath& p, std::string& root, size_t& skip) {
  skip = 0;
  if (p.unc) {
    if (!HostRootOfUnc(p, root, skip)) return false;
  } else if (p.drive == L'C') {
    root = CleanHostPath(HostSystemDriveDir());
  } else if (!HostRootOfDrive(p.drive, root)) {
    return FailWith(ERROR_PATH_NOT_FOUND);
  }
  for (const std::wstring& part : p.parts)
    if (!IsValidWindowsName(part)) return FailWith(ERROR_INVALID_NAME);
  return true;
}

std::string ExactOfParsed(const ParsedPath& p, const std::string& root, size_t skip) {
  std::string exact = root == "/" ? "" : root;
  for (size_t i = skip; i < p.parts.size(); ++i) {
    exact += '/';
    exact += WindowsNameToHost(p.parts[i]);
  }
  return exact;
}

}  // namespace

bool ExactHostPath(std::wstring_view windowsPath, std::string& hostPath) {
  const DWORD error = GetLastError();
  ParsedPath p;
  std::string root;
  size_t skip = 0;
  const bool formed = ParseWindowsPath(windowsPath, p) && RootOfParsed(p, root, skip) && skip < p.parts.size();
  // Nothing is reported from here: the full mapping that follows a miss
  // reports what is wrong with the path.
  SetLastError(error);
  if (!formed) return false;
  hostPath = ExactOfParsed(p, root, skip);
  return true;
}

bool MapToHostPathStat(std::wstring_view windowsPath, int purposeValue, std::string& hostPath, struct stat* st,
                       bool* found) {
  const MapPurpose purpose = static_cast<MapPurpose>(purposeValue);
  if (found) *found = false;
  ParsedPath p;
  if (!ParseWindowsPath(windowsPath, p)) return false;
  std::string root;
  size_t skip = 0;
  if (!RootOfParsed(p, root, skip)) return false;

  struct stat local;
  struct stat& lst = st ? *st : local;
  auto ensureSystemDrive = [&] {
    if (!p.unc && p.drive == L'C') EnsureHostDir(root);
  };
  if (skip >= p.parts.size()) {
    ensureSystemDrive();
    // The root itself. A configured drive whose medium is absent has none.
    if (stat(root.c_str(), &lst) != 0 || !S_ISDIR(lst.st_mode)) return FailWith(ERROR_PATH_NOT_FOUND);
    hostPath = root;
    if (found) *found = true;
    return true;
  }
  // The exact names first, in one look-up of the whole path: the host
  // resolves every folder on the way (following links, as the walk below
  // does); only when that fails are the components matched one by one.
  std::string exact = ExactOfParsed(p, root, skip);
  if (lstat(exact.c_str(), &lst) == 0) {
    hostPath = std::move(exact);
    if (found) *found = true;
    return true;
  }
  ensureSystemDrive();

  std::string current = root;
  struct stat dirSt;
  if (stat(current.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode)) return FailWith(ERROR_PATH_NOT_FOUND);
  for (size_t i = skip; i < p.parts.size(); ++i) {
    const bool last = i + 1 == p.parts.size();
    std::string hostName;
    if (!FindComponent(current, p.parts[i], hostName)) {
      std::string missing = (current == "/" ? "" : current) + "/" + WindowsNameToHost(p.parts[i]);
      if (!last) return FailWith(ERROR_PATH_NOT_FOUND);
      hostPath = missing;
      if (purpose == MapPurpose::Create) return true;
      return FailWith(ERROR_FILE_NOT_FOUND);
    }
    current = (current == "/" ? "" : current) + "/" + hostName;
    if (!last && (stat(current.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode)))
      return FailWith(ERROR_PATH_NOT_FOUND);
  }
  hostPath = current;
  if (st && lstat(current.c_str(), st) == 0 && found) *found = true;
  return true;
}

}  // namespace detail

std::wstring TypedPathToWindows(std::wstring_view typed) {
  const size_t first = typed.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return std::wstring(typed);
  std::wstring_view text = typed.substr(first, typed.find_last_not_of(L" \t") - first + 1);
  const bool home = text == L"~" || (text.size() > 1 && text[0] == L'~' && text[1] == L'/');
  // "//server/share" names a share in the program's form as "\\server\share" does.
  const bool host = text[0] == L'/' && !(text.size() > 1 && text[1] == L'/');
  if (!home && !host) return std::wstring(typed);
  std::string path;
  if (home) {
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable == '/')
      path = variable;
    else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
      path = user->pw_dir;
    path += WideToUtf8(text.substr(1));
  } else {
    path = WideToUtf8(text);
  }
  std::wstring mapped = HostToMappedPath(path);
  // A typed folder keeps its closing separator.
  if (text.size() > 1 && text.back() == L'/' && mapped.back() != L'\\') mapped += L'\\';
  return mapped;
}

std::wstring HostToMappedPath(std::string_view hostPath) {
  std::string absolute;
  if (hostPath.empty() || hostPath[0] != '/') {
    char buffer[4096];
    absolute = getcwd(buffer, sizeof buffer) ? buffer : "/";
    absolute += "/";
  }
  absolute += hostPath;
  std::string clean = CleanHostPath(absolute);
  const MappedDrive* best = nullptr;
  std::vector<MappedDrive> drives = MappedDrives();
  for (const MappedDrive& d : drives) {
    const std::string& r = d.hostRoot;
    bool covers = r == "/" || clean == r || (clean.size() > r.size() && clean.compare(0, r.size(), r) == 0 &&
                                             clean[r.size()] == '/');
    // Longest root wins; among equal roots the earlier letter (C: before Z:).
    if (covers && (!best || r.size() > best->hostRoot.size())) best = &d;
  }
  std::wstring out(1, best ? best->letter : L'Z');
  out += L":";
  std::string_view rest = std::string_view(clean).substr(best && best->hostRoot != "/" ? best->hostRoot.size() : 0);
  if (rest.empty() || rest == "/") return out + L"\\";
  size_t i = 1;
  while (i <= rest.size()) {
    size_t j = rest.find('/', i);
    if (j == std::string_view::npos) j = rest.size();
    out += L"\\";
    out += HostNameToWindows(rest.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

}  // namespace sonvera::win32
