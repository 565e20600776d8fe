#include "platform/win32/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/win32/base/HostDirs.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/registry/detail/Hive.h"
#include "platform/win32/registry/detail/RegistryInternal.h"

namespace sonvera::win32::registry {

namespace {

enum HiveId { kUserHive, kMachineHive, kClassesHive, kConfigHive, kHiveCount };
enum RootId { kRootClasses, kRootUser, kRootMachine, kRootUsers, kRootPerformance, kRootConfig };

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
  }
};

Stamp StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
  return s;
}

struct Hive {
  std::string file;
  RegKey root;
  bool loaded = false;
  bool broken = false;  // the file exists but is not a readable hive
  Stamp stamp;
  int lockFd = -1;
  std::string lockFile;
};

// One lock for the whole registry of the process. Across processes each
// hive's writers take flock on "<hive>.lock" while holding it (order: this
// mutex, then the file lock).
std::mutex g_mutex;
Hive g_hives[kHiveCount];

struct OpenKey {
  RootId root;
  std::vector<std::wstring> parts;  // logical path below the root
  bool wow32 = false;
  REGSAM access = 0;
};
std::unordered_map<uintptr_t, OpenKey> g_handles;
uintptr_t g_nextHandle = 0x5000;

// The current user's hive and the machine's, which holds the programs' own
// keys, are files of their owner's alone (0600): as on Windows no other
// account reads a user's hive, and a program's key is kept from the others.
// The user's hive lives in the user's configuration folder, made 0700; the
// all-users folder also holds state that every account reads (the classes
// and configuration hives, 0644 with the usual umask, as HKCR is readable
// on Windows), so it is made 0755.
bool IsPrivateHive(HiveId id) { return id == kUserHive || id == kMachineHive; }

std::string HiveFile(HiveId id) {
  switch (id) {
    case kUserHive: return HostConfigDir() + "/user.reg";
    case kMachineHive: return HostAllUsersDir() + "/machine.reg";
    case kClassesHive: return HostAllUsersDir() + "/classes.reg";
    default: return HostAllUsersDir() + "/config.reg";
  }
}

RegKey* EnsureChild(RegKey& key, const std::wstring& name) {
  std::wstring f = FoldName(name);
  auto it = key.subkeys.find(f);
  if (it != key.subkeys.end()) return it->second.get();
  auto k = std::make_unique<RegKey>();
  k->name = name;
  k->lastWrite = FileTimeNow();
  RegKey* raw = k.get();
  key.subkeys.emplace(f, std::move(k));
  key.lastWrite = raw->lastWrite;
  return raw;
}

void SetStringValue(RegKey& key, const std::wstring& name, const std::string& text) {
  RegValue v{name, REG_SZ, {}};
  for (unsigned char c : text) {
    // /proc/cpuinfo is ASCII; anything else is kept as Latin-1.
    v.data.push_back(c);
    v.data.push_back(0);
  }
  v.data.push_back(0);
  v.data.push_back(0);
  key.values.push_back(std::move(v));
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// HKLM\HARDWARE is rebuilt from the machine at every start on Windows and
// never stored; here it is made from /proc/cpuinfo whenever the hive is read,
// and left out when the hive is written.
void AddHardwareKeys(RegKey& root) {
  root.subkeys.erase(FoldName(L"HARDWARE"));
  RegKey* cpus = EnsureChild(*EnsureChild(*EnsureChild(*EnsureChild(root, L"HARDWARE"), L"DESCRIPTION"), L"System"),
                             L"CentralProcessor");
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::map<std::string, std::string> fields;
  int index = 0;
  auto flush = [&] {
    if (fields.empty()) return;
    RegKey* cpu = EnsureChild(*cpus, std::to_wstring(index++));
    std::string vendor = fields["vendor_id"];
    std::string family = fields["cpu family"], model = fields["model"], stepping = fields["stepping"];
    std::string arch = vendor.empty() ? "ARM" : "Intel64";
    std::string identifier = arch + " Family " + (family.empty() ? "0" : family) + " Model " +
                             (model.empty() ? "0" : model) + " Stepping " + (stepping.empty() ? "0" : stepping);
    std::string name = fields["model name"].empty() ? fields["Hardware"] : fields["model name"];
    DWORD mhz = static_cast<DWORD>(std::atof(fields["cpu MHz"].c_str()) + 0.5);
    if (mhz == 0) {
      std::ifstream f("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
      unsigned long khz = 0;
      if (f >> khz) mhz = static_cast<DWORD>(khz / 1000);
    }
    RegValue v{L"~MHz", REG_DWORD, {}};
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<BYTE>(mhz >> (8 * i)));
    cpu->values.push_back(std::move(v));
    SetStringValue(*cpu, L"Identifier", identifier);
    SetStringValue(*cpu, L"ProcessorNameString", name);
    SetStringValue(*cpu, L"VendorIdentifier", vendor);
    fields.clear();
  };
  while (std::getline(in, line)) {
    if (Trim(line).empty()) {
      flush();
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    fields[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
  }
  flush();
}

// Keys every Windows hive has; present in memory even before the first write.
void AddStandardKeys(HiveId id, RegKey& root) {
  // Keys that were always there leave the root's write time alone.
  struct KeepTime {
    RegKey& key;
    ULONGLONG time;
    ~KeepTime() { key.lastWrite = time; }
  } keep{root, root.lastWrite};
  if (id == kMachineHive) {
    EnsureChild(root, L"SOFTWARE");
    EnsureChild(root, L"SYSTEM");
    AddHardwareKeys(root);
  } else if (id == kUserHive) {
    EnsureChild(root, L"Software");
    EnsureChild(root, L"Environment");
  }
}

// Brings the hive's tree up to date with its file. Holds g_mutex.
DWORD Refresh(HiveId id) {
  Hive& h = g_hives[id];
  std::string file = HiveFile(id);
  if (file != h.file) {
    if (h.lockFd >= 0) close(h.lockFd);
    h = Hive();
    h.file = file;
    h.lockFile = file + ".lock";
  }
  struct stat st;
  Stamp now;
  if (stat(h.file.c_str(), &st) == 0) {
    now = StampOf(st);
  } else if (errno != ENOENT) {
    return ERROR_REGISTRY_IO_FAILED;
  }
  if (h.loaded && now == h.stamp) return ERROR_SUCCESS;
  h.root = RegKey();
  h.broken = false;
  if (now.exists) {
    int fd = open(h.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return ErrorFromErrno(errno);
      now = Stamp();
    } else {
      if (fstat(fd, &st) == 0) now = StampOf(st);
      std::string text;
      char buf[65536];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<size_t>(n));
      int readErr = n < 0 ? errno : 0;
      close(fd);
      if (readErr) return ERROR_REGISTRY_IO_FAILED;
      if (!ParseHive(text, h.root)) {
        h.root = RegKey();
        h.broken = true;
      }
    }
  }
  AddStandardKeys(id, h.root);
  h.stamp = now;
  h.loaded = true;
  return ERROR_SUCCESS;
}

bool WriteAll(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = write(fd, text.data() + off, text.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// Applies `change` to the hive and writes it through. `change` returns
// ERROR_SUCCESS to have the hive written, any other code to leave it as it
// was. Holds g_mutex.
DWORD WriteHive(HiveId id, const std::function<DWORD(RegKey&)>& change) {
  Hive& h = g_hives[id];
  if (DWORD err = Refresh(id)) return err;
  const bool privateHive = IsPrivateHive(id);
  const mode_t fileMode = privateHive ? 0600 : 0666;
  std::string dir = h.file.substr(0, h.file.rfind('/'));
  if (!EnsureHostDir(dir, id == kUserHive ? 0700 : 0755)) return ERROR_ACCESS_DENIED;
  if (h.lockFd < 0) {
    h.lockFd = open(h.lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode);
    if (h.lockFd < 0) return ErrorFromErrno(errno);
  }
  while (flock(h.lockFd, LOCK_EX) != 0)
    if (errno != EINTR) return ERROR_REGISTRY_IO_FAILED;
  struct Unlock {
    int fd;
    ~Unlock() { flock(fd, LOCK_UN); }
  } unlock{h.lockFd};

  // Another process may have written since the last look.
  if (DWORD err = Refresh(id)) return err;
  DWORD result = change(h.root);
  if (result != ERROR_SUCCESS) return result;

  if (h.broken) {
    // Keep an unreadable hive for inspection instead of overwriting it.
    std::string aside = h.file + ".broken";
    rename(h.file.c_str(), aside.c_str());
    h.broken = false;
  }
  std::string text;
  {
    // The generated HKLM\HARDWARE is not stored.
    std::unique_ptr<RegKey> hardware;
    auto hw = id == kMachineHive ? h.root.subkeys.find(FoldName(L"HARDWARE")) : h.root.subkeys.end();
    if (hw != h.root.subkeys.end()) {
      hardware = std::move(hw->second);
      h.root.subkeys.erase(hw);
    }
    text = SerializeHive(h.root);
    if (hardware) h.root.subkeys.emplace(FoldName(L"HARDWARE"), std::move(hardware));
  }
  std::string tmp = h.file + ".tmp";
  auto fail = [&](int err) {
    unlink(tmp.c_str());
    h.loaded = false;  // the tree holds a change the file does not: re-read it
    return ErrorFromErrno(err);
  };
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fileMode);
  if (fd < 0) return fail(errno);
  // A private hive written by an older build, or a "<hive>.tmp" it left,
  // may be readable by others: the new file is made private before it
  // holds anything, and the rename gives the hive that mode.
  if (privateHive && fchmod(fd, 0600) != 0) {
    int err = errno;
    close(fd);
    return fail(err);
  }
  if (!WriteAll(fd, text) || fsync(fd) != 0) {
    int err = errno;
    close(fd);
    return fail(err);
  }
  if (close(fd) != 0) return fail(errno);
  if (rename(tmp.c_str(), h.file.c_str()) != 0) return fail(errno);
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  struct stat st;
  if (stat(h.file.c_str(), &st) == 0)
    h.stamp = StampOf(st);
  else
    h.loaded = false;
  return ERROR_SUCCESS;
}

// ---- locations ----

struct Location {
  RootId root = kRootMachine;
  std::vector<std::wstring> parts;
  bool wow32 = false;
};

enum class Kind { kHive, kUsersRoot, kPerformance, kMissing };

struct Physical {
  Kind kind = Kind::kHive;
  HiveId hive = kMachineHive;
  std::vector<std::wstring> parts;
};

bool Is(const std::wstring& a, const wchar_t* b) { return FoldName(a) == FoldName(b); }

Physical Normalize(const Location& loc) {
  Physical p;
  switch (loc.root) {
    case kRootClasses: p.hive = kClassesHive; p.parts = loc.parts; return p;
    case kRootUser: p.hive = kUserHive; p.parts = loc.parts; return p;
    case kRootConfig: p.hive = kConfigHive; p.parts = loc.parts; return p;
    case kRootPerformance: p.kind = loc.parts.empty() ? Kind::kPerformance : Kind::kMissing; return p;
    case kRootUsers:
      if (loc.parts.empty()) {
        p.kind = Kind::kUsersRoot;
      } else if (Is(loc.parts[0], RegistryUserSid().c_str())) {
        p.hive = kUserHive;
        p.parts.assign(loc.parts.begin() + 1, loc.parts.end());
      } else {
        p.kind = Kind::kMissing;
      }
      return p;
    case kRootMachine: break;
  }
  p.hive = kMachineHive;
  p.parts = loc.parts;
  if (!p.parts.empty() && Is(p.parts[0], L"SOFTWARE")) {
    bool classes = p.parts.size() >= 2 && Is(p.parts[1], L"Classes");
    if (loc.wow32 && !classes && !(p.parts.size() >= 2 && Is(p.parts[1], L"Wow6432Node")))
      p.parts.insert(p.parts.begin() + 1, L"Wow6432Node");
    if (classes) {
      p.hive = kClassesHive;
      p.parts.erase(p.parts.begin(), p.parts.begin() + 2);
    }
  }
  return p;
}

bool IsPredefined(HKEY key, RootId& root) {
  auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  if (v < 0xFFFFFFFF80000000ull || v > 0xFFFFFFFF80000006ull) return false;
  switch (v & 0xF) {
    case 0: root = kRootClasses; return true;
    case 1: root = kRootUser; return true;
    case 2: root = kRootMachine; return true;
    case 3: root = kRootUsers; return true;
    case 4: root = kRootPerformance; return true;
    case 5: root = kRootConfig; return true;
    default: return false;  // HKEY_DYN_DATA exists on Windows 9x only
  }
}

DWORD GetLocation(HKEY key, Location& loc, REGSAM& access) {
  RootId root;
  if (IsPredefined(key, root)) {
    loc = Location();
    loc.root = root;
    access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
  loc.root = it->second.root;
  loc.parts = it->second.parts;
  loc.wow32 = it->second.wow32;
  access = it->second.access;
  return ERROR_SUCCESS;
}

DWORD SplitSubKey(LPCWSTR subKey, std::vector<std::wstring>& parts) {
  if (!subKey) return ERROR_SUCCESS;
  if (subKey[0] == L'\\') return ERROR_BAD_PATHNAME;
  std::wstring cur;
  for (const wchar_t* p = subKey; *p; ++p) {
    if (*p == L'\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  for (const std::wstring& part : parts)
    if (part.size() > 255) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

REGSAM MapAccess(REGSAM desired) {
  REGSAM a = desired & ~(KEY_WOW64_RES);
  if (a & (GENERIC_ALL | MAXIMUM_ALLOWED)) a |= KEY_ALL_ACCESS;
  if (a & GENERIC_READ) a |= KEY_READ;
  if (a & GENERIC_WRITE) a |= KEY_WRITE;
  if (a & GENERIC_EXECUTE) a |= KEY_EXECUTE;
  return a;
}

RegKey* Walk(RegKey& root, const std::vector<std::wstring>& parts) {
  RegKey* k = &root;
  for (const std::wstring& p : parts) {
    k = k->FindSubkey(p);
    if (!k) return nullptr;
  }
  return k;
}

// What a read sees at a location: the key and the names of subkeys that
// show there without being stored in its hive.
struct View {
  const RegKey* key = nullptr;
  std::vector<std::wstring> extraSubkeys;
};

RegKey& EmptyKey() {
  static RegKey empty;
  return empty;
}

bool IsMachineSoftware(const Physical& p) {
  return p.kind == Kind::kHive && p.hive == kMachineHive && p.parts.size() == 1 && Is(p.parts[0], L"SOFTWARE");
}

// `missing` is the error for a location that does not exist.
DWORD GetView(const Physical& p, View& view, DWORD missing) {
  switch (p.kind) {
    case Kind::kMissing: return missing;
    case Kind::kPerformance: view.key = &EmptyKey(); return ERROR_SUCCESS;
    case Kind::kUsersRoot:
      view.key = &EmptyKey();
      view.extraSubkeys.push_back(RegistryUserSid());
      return ERROR_SUCCESS;
    case Kind::kHive: break;
  }
  if (DWORD err = Refresh(p.hive)) return err;
  RegKey* k = Walk(g_hives[p.hive].root, p.parts);
  if (!k) return missing;
  view.key = k;
  if (IsMachineSoftware(p) && !k->FindSubkey(L"Classes")) view.extraSubkeys.push_back(L"Classes");
  return ERROR_SUCCESS;
}

struct SubkeyEntry {
  std::wstring name;
  ULONGLONG lastWrite;
};

std::vector<SubkeyEntry> SubkeyList(const View& v) {
  std::map<std::wstring, SubkeyEntry> all;
  for (const auto& [folded, k] : v.key->subkeys) all[folded] = {k->name, k->lastWrite};
  for (const std::wstring& n : v.extraSubkeys) all[FoldName(n)] = {n, v.key->lastWrite};
  std::vector<SubkeyEntry> out;
  for (auto& [f, e] : all) out.push_back(e);
  return out;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// String data crosses the API as WCHARs, one per code point, and every byte
// count of it is sizeof(WCHAR) per WCHAR: the size of the data as this
// program holds it in memory, so "WCHAR buf[N]; cb = sizeof(buf)" and
// "size / sizeof(WCHAR)" WCHARs after a size query are both right. The hive
// keeps the UTF-16LE units Windows stores; the functions below convert
// between the two forms.

void PutUtf16(std::vector<BYTE>& out, uint32_t u) {
  out.push_back(static_cast<BYTE>(u & 0xFF));
  out.push_back(static_cast<BYTE>((u >> 8) & 0xFF));
}

// One WCHAR as UTF-16LE: a supplementary-plane character becomes a pair,
// a lone surrogate stays the single unit it was.
void PutCodePoint(std::vector<BYTE>& out, uint32_t c) {
  if (c > 0x10FFFF) c = 0xFFFD;
  if (c >= 0x10000) {
    c -= 0x10000;
    PutUtf16(out, 0xD800 + (c >> 10));
    PutUtf16(out, 0xDC00 + (c & 0x3FF));
  } else {
    PutUtf16(out, c);
  }
}

// The stored bytes of string data handed in as `bytes` bytes of WCHARs (a
// count that is not a multiple of sizeof(WCHAR) is cut down to whole
// WCHARs). Reading stops at the end of the string (the terminator of
// REG_SZ, the empty string of REG_MULTI_SZ) even when the count announces
// more, so a count larger than the text never reads past it.
std::vector<BYTE> StringBytesFromWide(DWORD type, const BYTE* text, DWORD bytes) {
  std::vector<BYTE> out;
  size_t count = bytes / sizeof(WCHAR);
  bool prevNul = false;
  for (size_t i = 0; i < count; ++i) {
    // The data pointer is a BYTE pointer and need not be aligned.
    uint32_t c;
    std::memcpy(&c, text + i * sizeof(WCHAR), sizeof c);
    PutCodePoint(out, c);
    if (c == 0) {
      if (type != REG_MULTI_SZ || prevNul || i == 0) break;
      prevNul = true;
    } else {
      prevNul = false;
    }
  }
  return out;
}

// UTF-16LE bytes to WCHARs; pairs combine, a lone surrogate stays a unit.
// A trailing odd byte (only a hand-edited hive has one) is not a unit and
// is left out.
std::wstring WideFromStringBytes(const std::vector<BYTE>& data) {
  std::wstring out;
  size_t n = data.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = data[2 * i] | (data[2 * i + 1] << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      uint32_t v = data[2 * i + 2] | (data[2 * i + 3] << 8);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    out += static_cast<wchar_t>(u);
  }
  return out;
}

// The byte count the API reports for a stored value.
DWORD ApiDataBytes(DWORD type, const std::vector<BYTE>& bytes) {
  if (IsStringType(type)) return static_cast<DWORD>(WideFromStringBytes(bytes).size() * sizeof(WCHAR));
  return static_cast<DWORD>(bytes.size());
}

// Hands string data out as RegQueryValueExW does: the size alone for a null
// buffer, ERROR_MORE_DATA (nothing written) when it does not fit.
DWORD CopyOutString(DWORD valueType, const std::wstring& text, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  DWORD needed = static_cast<DWORD>(text.size() * sizeof(WCHAR));
  if (type) *type = valueType;
  if (!data) {
    if (dataBytes) *dataBytes = needed;
    return ERROR_SUCCESS;
  }
  DWORD room = *dataBytes;
  *dataBytes = needed;
  if (room < needed) return ERROR_MORE_DATA;
  if (needed) std::memcpy(data, text.data(), needed);
  // Windows leaves a string without terminator as stored; add one where
  // the buffer has room, so careless readers stay inside the text.
  if (text.size() < room / sizeof(WCHAR) && (text.empty() || text.back() != L'\0')) {
    const WCHAR nul = L'\0';
    std::memcpy(data + needed, &nul, sizeof nul);
  }
  return ERROR_SUCCESS;
}

// Hands a value's data out as RegQueryValueExW does.
DWORD CopyOut(DWORD valueType, const std::vector<BYTE>& bytes, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  if (IsStringType(valueType)) return CopyOutString(valueType, WideFromStringBytes(bytes), type, data, dataBytes);
  DWORD needed = static_cast<DWORD>(bytes.size());
  if (type) *type = valueType;
  if (!data) {
    if (dataBytes) *dataBytes = needed;
    return ERROR_SUCCESS;
  }
  DWORD room = *dataBytes;
  *dataBytes = needed;
  if (room < needed) return ERROR_MORE_DATA;
  if (needed) std::memcpy(data, bytes.data(), needed);
  return ERROR_SUCCESS;
}

HKEY NewHandle(const Location& loc, REGSAM access) {
  uintptr_t h = g_nextHandle;
  g_nextHandle += 4;
  g_handles[h] = OpenKey{loc.root, loc.parts, loc.wow32, access};
  return reinterpret_cast<HKEY>(h);
}

DWORD OpenOrCreate(HKEY parent, LPCWSTR subKey, REGSAM desired, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if ((desired & KEY_WOW64_RES) == KEY_WOW64_RES) return ERROR_INVALID_PARAMETER;
  Location loc;
  REGSAM parentAccess;
  if (DWORD err = GetLocation(parent, loc, parentAccess)) return err;
  std::vector<std::wstring> parts;
  if (DWORD err = SplitSubKey(subKey, parts)) return err;
  loc.parts.insert(loc.parts.end(), parts.begin(), parts.end());
  if (desired & KEY_WOW64_32KEY) loc.wow32 = true;
  if (desired & KEY_WOW64_64KEY) loc.wow32 = false;
  Physical p = Normalize(loc);
  View view;
  DWORD err = GetView(p, view, ERROR_FILE_NOT_FOUND);
  if (err == ERROR_SUCCESS) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  } else if (err == ERROR_FILE_NOT_FOUND && create) {
    if (p.kind != Kind::kHive) return ERROR_ACCESS_DENIED;
    if (!(parentAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    err = WriteHive(p.hive, [&](RegKey& root) {
      RegKey* k = &root;
      for (const std::wstring& part : p.parts) k = EnsureChild(*k, part);
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
    if (err) return err;
    if (disposition) *disposition = REG_CREATED_NEW_KEY;
  } else {
    return err;
  }
  *result = NewHandle(loc, MapAccess(desired));
  return ERROR_SUCCESS;
}

// Resolves a handle for a value operation that needs `right`.
DWORD ForValues(HKEY key, REGSAM right, Physical& p) {
  Location loc;
  REGSAM access;
  if (DWORD err = GetLocation(key, loc, access)) return err;
  if (!(access & right)) return ERROR_ACCESS_DENIED;
  p = Normalize(loc);
  return ERROR_SUCCESS;
}

DWORD ChangeKey(const Physical& p, const std::function<DWORD(RegKey&)>& change) {
  if (p.kind == Kind::kMissing) return ERROR_KEY_DELETED;
  if (p.kind != Kind::kHive) return ERROR_ACCESS_DENIED;
  return WriteHive(p.hive, [&](RegKey& root) {
    RegKey* k = Walk(root, p.parts);
    if (!k) return static_cast<DWORD>(ERROR_KEY_DELETED);
    return change(*k);
  });
}

DWORD SetValue(HKEY key, LPCWSTR name, DWORD type, const BYTE* data, DWORD bytes) {
  if (bytes && !data) return ERROR_NOACCESS;
  Physical p;
  if (DWORD err = ForValues(key, KEY_SET_VALUE, p)) return err;
  std::vector<BYTE> stored;
  if (IsStringType(type) && bytes)
    stored = StringBytesFromWide(type, data, bytes);
  else if (bytes)
    stored.assign(data, data + bytes);
  std::wstring valueName = name ? name : L"";
  if (valueName.size() > 16383) return ERROR_INVALID_PARAMETER;
  return ChangeKey(p, [&](RegKey& k) {
    RegValue* v = k.FindValue(valueName);
    if (!v) {
      k.values.push_back(RegValue{valueName, type, {}});
      v = &k.values.back();
    }
    v->type = type;
    v->data = std::move(stored);
    k.lastWrite = FileTimeNow();
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
}

DWORD FindValueFor(HKEY key, LPCWSTR name, DWORD& type, std::vector<BYTE>& bytes) {
  Physical p;
  if (DWORD err = ForValues(key, KEY_QUERY_VALUE, p)) return err;
  View view;
  if (DWORD err = GetView(p, view, ERROR_KEY_DELETED)) return err;
  const RegValue* v = view.key->FindValue(name ? name : L"");
  if (!v) return ERROR_FILE_NOT_FOUND;
  type = v->type;
  bytes = v->data;
  return ERROR_SUCCESS;
}

// %NAME% from the process environment; unknown names stay as written.
// REG_EXPAND_SZ data expands through the process environment, Windows
// variables (%SystemRoot%, %APPDATA%, ...) included.
std::wstring ExpandFromEnvironment(const std::wstring& text) {
  DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (needed == 0) return text;
  std::wstring out(needed, L'\0');
  DWORD written = ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
  if (written == 0 || written > needed) return text;
  out.resize(written - 1);
  return out;
}

bool TypeAllowed(DWORD type, DWORD size, DWORD flags) {
  switch (type) {
    case REG_NONE: return flags & RRF_RT_REG_NONE;
    case REG_SZ: return flags & RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return flags & RRF_RT_REG_EXPAND_SZ;
    case REG_MULTI_SZ: return flags & RRF_RT_REG_MULTI_SZ;
    case REG_DWORD: return flags & RRF_RT_REG_DWORD;
    case REG_QWORD: return flags & RRF_RT_REG_QWORD;
    case REG_BINARY:
      // RRF_RT_DWORD and RRF_RT_QWORD take binary data of the right size.
      if ((flags & RRF_RT_ANY) == RRF_RT_DWORD) return size == 4;
      if ((flags & RRF_RT_ANY) == RRF_RT_QWORD) return size == 8;
      return flags & RRF_RT_REG_BINARY;
    default: return (flags & RRF_RT_ANY) == RRF_RT_ANY;
  }
}

}  // namespace

LSTATUS GetValueCommon(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                       LPDWORD dataBytes, bool terminate) {
  if (data && !dataBytes) return ERROR_INVALID_PARAMETER;
  if ((flags & RRF_RT_ANY) == 0) return ERROR_INVALID_PARAMETER;
  if ((flags & RRF_RT_ANY) == RRF_RT_REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) return ERROR_INVALID_PARAMETER;
  DWORD room = dataBytes ? *dataBytes : 0;
  auto finish = [&](LSTATUS err) {
    if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA && (flags & RRF_ZEROONFAILURE) && data && room)
      std::memset(data, 0, room);
    return err;
  };
  std::lock_guard<std::mutex> lock(g_mutex);
  HKEY target = key;
  HKEY opened = nullptr;
  if (subKey && *subKey) {
    REGSAM view = (flags & RRF_SUBKEY_WOW6432KEY) ? KEY_WOW64_32KEY : (flags & RRF_SUBKEY_WOW6464KEY) ? KEY_WOW64_64KEY : 0;
    DWORD err = OpenOrCreate(key, subKey, KEY_QUERY_VALUE | view, false, &opened, nullptr);
    if (err) return finish(static_cast<LSTATUS>(err));
    target = opened;
  }
  DWORD vtype = 0;
  std::vector<BYTE> bytes;
  DWORD err = FindValueFor(target, valueName, vtype, bytes);
  if (opened) g_handles.erase(reinterpret_cast<uintptr_t>(opened));
  if (err) return finish(static_cast<LSTATUS>(err));
  if (IsStringType(vtype)) {
    std::wstring text = WideFromStringBytes(bytes);
    if (vtype == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
      if (!(flags & RRF_RT_REG_SZ)) {
        if (type) *type = REG_EXPAND_SZ;
        return finish(ERROR_UNSUPPORTED_TYPE);
      }
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      text = ExpandFromEnvironment(text) + L'\0';
      vtype = REG_SZ;
    } else if (!TypeAllowed(vtype, 0, flags)) {
      if (type) *type = vtype;
      return finish(ERROR_UNSUPPORTED_TYPE);
    }
    if (terminate) {
      // RegGetValueW hands out strings terminated, counting the terminator.
      if (text.empty() || text.back() != L'\0') text += L'\0';
      if (vtype == REG_MULTI_SZ && text.size() > 1 && text[text.size() - 2] != L'\0') text += L'\0';
    }
    return finish(static_cast<LSTATUS>(CopyOutString(vtype, text, type, static_cast<LPBYTE>(data), dataBytes)));
  }
  if (!TypeAllowed(vtype, static_cast<DWORD>(bytes.size()), flags)) {
    if (type) *type = vtype;
    return finish(ERROR_UNSUPPORTED_TYPE);
  }
  return finish(static_cast<LSTATUS>(CopyOut(vtype, bytes, type, static_cast<LPBYTE>(data), dataBytes)));
}

}  // namespace sonvera::win32::registry

using namespace sonvera::win32::registry;

namespace sonvera::win32 {

std::wstring RegistryUserSid() {
  static const std::wstring sid = [] {
    std::string id;
    for (const char* f : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::ifstream in(f);
      if (in && std::getline(in, id) && !id.empty()) break;
    }
    if (id.empty()) {
      char host[256] = {};
      gethostname(host, sizeof host - 1);
      id = host;
    }
    // Three 32-bit sub-authorities from an FNV-1a hash of the machine id, as
    // a machine's domain part of its local accounts' SIDs.
    uint32_t parts[3];
    for (int i = 0; i < 3; ++i) {
      uint32_t h = 2166136261u ^ static_cast<uint32_t>(i * 0x9E3779B9u);
      for (unsigned char c : id) h = (h ^ c) * 16777619u;
      parts[i] = h;
    }
    unsigned uid = getuid();
    unsigned rid = uid < 1000 ? 1000 + uid : uid;
    std::wstring s = L"S-1-5-21";
    for (uint32_t p : parts) s += L"-" + std::to_wstring(p);
    return s + L"-" + std::to_wstring(rid);
  }();
  return sid;
}

bool IsRegistryKeyHandle(HKEY key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Location loc;
  REGSAM access;
  return GetLocation(key, loc, access) == ERROR_SUCCESS;
}

}  // namespace sonvera::win32

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  (void)options;
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<LSTATUS>(OpenOrCreate(key, subKey, desired, false, result, nullptr));
}

LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!subKey || !*subKey) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Location loc;
    REGSAM access;
    if (DWORD err = GetLocation(key, loc, access)) return static_cast<LSTATUS>(err);
    *result = key;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExW(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  (void)reserved, (void)keyClass, (void)options, (void)security;
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<LSTATUS>(OpenOrCreate(key, subKey, desired, true, result, disposition));
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  if (!subKey || !*subKey) return RegOpenKeyW(key, subKey, result);
  return RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  RootId root;
  if (IsPredefined(key, root)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY key) {
  // Every change is on disk when its call returns; only the handle is checked.
  std::lock_guard<std::mutex> lock(g_mutex);
  Location loc;
  REGSAM access;
  return static_cast<LSTATUS>(GetLocation(key, loc, access));
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataBytes) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  if (data && !dataBytes) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  DWORD vtype;
  std::vector<BYTE> bytes;
  if (DWORD err = FindValueFor(key, valueName, vtype, bytes)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(CopyOut(vtype, bytes, type, data, dataBytes));
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataBytes) {
  return GetValueCommon(key, subKey, valueName, flags, type, data, dataBytes, true);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataBytes) {
  (void)reserved;
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<LSTATUS>(SetValue(key, valueName, type, data, dataBytes));
}

LSTATUS RegSetKeyValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, LPCVOID data, DWORD dataBytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HKEY target = key;
  HKEY opened = nullptr;
  if (subKey && *subKey) {
    if (DWORD err = OpenOrCreate(key, subKey, KEY_SET_VALUE, true, &opened, nullptr)) return static_cast<LSTATUS>(err);
    target = opened;
  }
  DWORD err = SetValue(target, valueName, type, static_cast<const BYTE*>(data), dataBytes);
  if (opened) g_handles.erase(reinterpret_cast<uintptr_t>(opened));
  return static_cast<LSTATUS>(err);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Physical p;
  if (DWORD err = ForValues(key, KEY_SET_VALUE, p)) return static_cast<LSTATUS>(err);
  std::wstring name = valueName ? valueName : L"";
  return static_cast<LSTATUS>(ChangeKey(p, [&](RegKey& k) {
    RegValue* v = k.FindValue(name);
    if (!v) return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    k.values.erase(k.values.begin() + (v - k.values.data()));
    k.lastWrite = FileTimeNow();
    return static_cast<DWORD>(ERROR_SUCCESS);
  }));
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classChars, PFILETIME lastWriteTime) {
  if (reserved || !name || !nameChars) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  Physical p;
  if (DWORD err = ForValues(key, KEY_ENUMERATE_SUB_KEYS, p)) return static_cast<LSTATUS>(err);
  View view;
  if (DWORD err = GetView(p, view, ERROR_KEY_DELETED)) return static_cast<LSTATUS>(err);
  std::vector<SubkeyEntry> list = SubkeyList(view);
  if (index >= list.size()) return ERROR_NO_MORE_ITEMS;
  const SubkeyEntry& e = list[index];
  if (*nameChars <= e.name.size()) return ERROR_MORE_DATA;
  std::memcpy(name, e.name.c_str(), (e.name.size() + 1) * sizeof(WCHAR));
  *nameChars = static_cast<DWORD>(e.name.size());
  if (keyClass && classChars && *classChars) keyClass[0] = L'\0';
  if (classChars) *classChars = 0;
  if (lastWriteTime) {
    lastWriteTime->dwLowDateTime = static_cast<DWORD>(e.lastWrite);
    lastWriteTime->dwHighDateTime = static_cast<DWORD>(e.lastWrite >> 32);
  }
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars) {
  return RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameChars, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  if (reserved || !valueName || !valueNameChars) return ERROR_INVALID_PARAMETER;
  if (data && !dataBytes) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  Physical p;
  if (DWORD err = ForValues(key, KEY_QUERY_VALUE, p)) return static_cast<LSTATUS>(err);
  View view;
  if (DWORD err = GetView(p, view, ERROR_KEY_DELETED)) return static_cast<LSTATUS>(err);
  if (index >= view.key->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& v = view.key->values[index];
  if (*valueNameChars <= v.name.size()) return ERROR_MORE_DATA;
  std::memcpy(valueName, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
  *valueNameChars = static_cast<DWORD>(v.name.size());
  return static_cast<LSTATUS>(CopyOut(v.type, v.data, type, data, dataBytes));
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                         LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes, PFILETIME lastWriteTime) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  Physical p;
  if (DWORD err = ForValues(key, KEY_QUERY_VALUE, p)) return static_cast<LSTATUS>(err);
  View view;
  if (DWORD err = GetView(p, view, ERROR_KEY_DELETED)) return static_cast<LSTATUS>(err);
  std::vector<SubkeyEntry> list = SubkeyList(view);
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (const SubkeyEntry& e : list) maxSub = std::max(maxSub, static_cast<DWORD>(e.name.size()));
  for (const RegValue& v : view.key->values) {
    maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max(maxData, ApiDataBytes(v.type, v.data));
  }
  if (keyClass && classChars && *classChars) keyClass[0] = L'\0';
  if (classChars) *classChars = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(list.size());
  if (maxSubKeyChars) *maxSubKeyChars = maxSub;
  if (maxClassChars) *maxClassChars = 0;
  if (values) *values = static_cast<DWORD>(view.key->values.size());
  if (maxValueNameChars) *maxValueNameChars = maxName;
  if (maxValueBytes) *maxValueBytes = maxData;
  if (securityDescriptorBytes) *securityDescriptorBytes = 0;
  if (lastWriteTime) {
    lastWriteTime->dwLowDateTime = static_cast<DWORD>(view.key->lastWrite);
    lastWriteTime->dwHighDateTime = static_cast<DWORD>(view.key->lastWrite >> 32);
  }
  return ERROR_SUCCESS;
}

namespace {

// Deletes the key at parent\subKey; with `tree` its subkeys go too.
DWORD DeleteKeyCommon(HKEY key, LPCWSTR subKey, REGSAM desired, bool tree) {
  Location loc;
  REGSAM access;
  if (DWORD err = GetLocation(key, loc, access)) return err;
  std::vector<std::wstring> parts;
  if (DWORD err = SplitSubKey(subKey, parts)) return err;
  loc.parts.insert(loc.parts.end(), parts.begin(), parts.end());
  if (desired & KEY_WOW64_32KEY) loc.wow32 = true;
  if (desired & KEY_WOW64_64KEY) loc.wow32 = false;
  Physical p = Normalize(loc);
  if (p.kind == Kind::kMissing) return ERROR_FILE_NOT_FOUND;
  View view;
  if (DWORD err = GetView(p, view, ERROR_FILE_NOT_FOUND)) return err;
  // Hive roots and the keys that stand for them cannot be deleted.
  if (p.kind != Kind::kHive || p.parts.empty() || IsMachineSoftware(p)) return ERROR_ACCESS_DENIED;
  return WriteHive(p.hive, [&](RegKey& root) {
    std::vector<std::wstring> parentParts(p.parts.begin(), p.parts.end() - 1);
    RegKey* parent = Walk(root, parentParts);
    RegKey* target = parent ? parent->FindSubkey(p.parts.back()) : nullptr;
    if (!target) return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    if (!tree && !target->subkeys.empty()) return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    parent->subkeys.erase(FoldName(p.parts.back()));
    parent->lastWrite = FileTimeNow();
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
}

}  // namespace

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return RegDeleteKeyExW(key, subKey, 0, 0); }

LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM desired, DWORD reserved) {
  (void)reserved;
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<LSTATUS>(DeleteKeyCommon(key, subKey, desired, false));
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (subKey && *subKey) return static_cast<LSTATUS>(DeleteKeyCommon(key, subKey, 0, true));
  // No subkey: empty the key itself of values and subkeys.
  Physical p;
  if (DWORD err = ForValues(key, KEY_SET_VALUE, p)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(ChangeKey(p, [&](RegKey& k) {
    k.values.clear();
    k.subkeys.clear();
    k.lastWrite = FileTimeNow();
    return static_cast<DWORD>(ERROR_SUCCESS);
  }));
}
