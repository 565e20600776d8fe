#include "platform/win32/services/detail/ServiceStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <sstream>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"

namespace sonvera::win32::detail {

namespace {

constexpr const char* kTableName = "services.tab";

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (BYTE b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<BYTE> Unhex(const std::string& s) {
  std::vector<BYTE> out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<BYTE>(std::strtoul(s.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

std::string W(const std::wstring& s) { return Escape(WideToUtf8(s)); }

void WriteStamp(std::ostream& out, const char* key, const ProcessStamp& s) {
  out << key << '=' << s.pid << ' ' << s.startTime << ' ' << (s.bootId.empty() ? "-" : s.bootId) << '\n';
}

ProcessStamp ParseStamp(const std::string& v) {
  ProcessStamp s;
  std::istringstream in(v);
  std::string boot;
  in >> s.pid >> s.startTime >> boot;
  s.bootId = boot == "-" ? "" : boot;
  return s;
}

std::string Serialize(const std::vector<ServiceRecord>& records) {
  std::ostringstream out;
  out << "# sonvera service table\n";
  for (const ServiceRecord& r : records) {
    out << "[service]\n";
    out << "name=" << W(r.name) << '\n';
    out << "display=" << W(r.displayName) << '\n';
    out << "description=" << W(r.description) << '\n';
    out << "binary=" << W(r.binaryPath) << '\n';
    out << "group=" << W(r.group) << '\n';
    out << "account=" << W(r.account) << '\n';
    for (const std::wstring& d : r.dependencies) out << "dependency=" << W(d) << '\n';
    for (const std::wstring& e : r.environment) out << "env=" << W(e) << '\n';
    out << "type=" << r.type << '\n';
    out << "start=" << r.startType << '\n';
    out << "errorcontrol=" << r.errorControl << '\n';
    out << "tag=" << r.tagId << '\n';
    out << "owner=" << r.owner << '\n';
    out << "stoptimeout=" << r.stopTimeoutMs << '\n';
    out << "deleted=" << (r.deleted ? 1 : 0) << '\n';
    if (!r.descriptor.empty()) out << "descriptor=" << Hex(r.descriptor) << '\n';
    out << "running=" << (r.running ? 1 : 0) << '\n';
    WriteStamp(out, "process", r.process);
    WriteStamp(out, "monitor", r.monitor);
    out << "stoprequested=" << (r.stopRequested ? 1 : 0) << ' ' << r.stopRequestedAtMs << '\n';
    out << "exit=" << r.exitCode << ' ' << r.specificExitCode << '\n';
  }
  return out.str();
}

std::vector<ServiceRecord> Parse(const std::string& text) {
  std::vector<ServiceRecord> records;
  std::istringstream in(text);
  std::string line;
  ServiceRecord* r = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line == "[service]") {
      records.emplace_back();
      r = &records.back();
      continue;
    }
    size_t eq = line.find('=');
    if (!r || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), raw = line.substr(eq + 1);
    std::wstring wide = Utf8ToWide(Unescape(raw));
    auto number = [&]() { return static_cast<DWORD>(std::strtoul(raw.c_str(), nullptr, 10)); };
    if (key == "name") r->name = wide;
    else if (key == "display") r->displayName = wide;
    else if (key == "description") r->description = wide;
    else if (key == "binary") r->binaryPath = wide;
    else if (key == "group") r->group = wide;
    else if (key == "account") r->account = wide;
    else if (key == "dependency") r->dependencies.push_back(wide);
    else if (key == "env") r->environment.push_back(wide);
    else if (key == "type") r->type = number();
    else if (key == "start") r->startType = number();
    else if (key == "errorcontrol") r->errorControl = number();
    else if (key == "tag") r->tagId = number();
    else if (key == "owner") r->owner = number();
    else if (key == "stoptimeout") r->stopTimeoutMs = number();
    else if (key == "deleted") r->deleted = number() != 0;
    else if (key == "descriptor") r->descriptor = Unhex(raw);
    else if (key == "running") r->running = number() != 0;
    else if (key == "process") r->process = ParseStamp(raw);
    else if (key == "monitor") r->monitor = ParseStamp(raw);
    else if (key == "stoprequested") {
      std::istringstream v(raw);
      int flag = 0;
      long long at = 0;
      v >> flag >> at;
      r->stopRequested = flag != 0;
      r->stopRequestedAtMs = at;
    } else if (key == "exit") {
      std::istringstream v(raw);
      v >> r->exitCode >> r->specificExitCode;
    }
  }
  std::erase_if(records, [](const ServiceRecord& x) { return x.name.empty(); });
  return records;
}

}  // namespace

std::string CurrentBootId() {
  static const std::string id = [] {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string s;
    std::getline(in, s);
    return s;
  }();
  return id;
}

bool ReadProcessStamp(int pid, ProcessStamp& stamp) {
  if (pid <= 0) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  std::ifstream in(path);
  std::string text;
  if (!in || !std::getline(in, text)) return false;
  size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return false;
  std::string skip;
  for (int i = 0; i < 18; ++i) fields >> skip;  // fields 4..21
  uint64_t start = 0;
  if (!(fields >> start)) return false;
  stamp.pid = pid;
  stamp.startTime = start;
  stamp.bootId = CurrentBootId();
  return true;
}

bool IsAlive(const ProcessStamp& stamp) {
  if (stamp.pid <= 0 || stamp.bootId != CurrentBootId()) return false;
  ProcessStamp now;
  return ReadProcessStamp(stamp.pid, now) && now.startTime == stamp.startTime;
}

std::wstring NameKey(const std::wstring& name) {
  std::wstring key = name;
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
  return key;
}

std::string FolderName(const std::wstring& name) {
  std::string utf8 = WideToUtf8(NameKey(name));
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && !out.empty())) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string ServicesDir() { return HostAllUsersDir() + "/services"; }

std::string ServiceDir(const std::wstring& name) { return ServicesDir() + "/" + FolderName(name); }

bool ServicesDirOwner(uint32_t* uid) {
  struct stat st;
  if (stat(ServicesDir().c_str(), &st) != 0) return false;
  *uid = st.st_uid;
  return true;
}

ServiceTable::~ServiceTable() { Close(); }

void ServiceTable::Close() {
  if (lockFd_ >= 0) {
    // Unlock explicitly: a service monitor forked meanwhile may still hold
    // a copy of the descriptor, which would keep an flock alive.
    flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

DWORD ServiceTable::Open() {
  Close();
  std::string dir = ServicesDir();
  if (!EnsureHostDir(dir, 0700)) return errno == EACCES ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
  int fd = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      DWORD error = ErrorFromErrno(errno);
      ::close(fd);
      return error;
    }
  }
  lockFd_ = fd;
  records_.clear();
  std::string path = dir + "/" + kTableName;
  int tfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (tfd < 0) {
    if (errno == ENOENT) return ERROR_SUCCESS;
    DWORD error = errno == EACCES ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    Close();
    return error;
  }
  std::string text;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(tfd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(tfd);
  records_ = Parse(text);
  return ERROR_SUCCESS;
}

DWORD ServiceTable::Save() {
  if (lockFd_ < 0) return ERROR_INVALID_HANDLE;
  std::string dir = ServicesDir();
  std::string path = dir + "/" + kTableName;
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
  std::string text = Serialize(records_);
  const char* p = text.data();
  size_t left = text.size();
  while (left) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      DWORD error = ErrorFromErrno(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return error;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || ::close(fd) != 0) {
    DWORD error = ErrorFromErrno(errno);
    ::unlink(tmp.c_str());
    return error;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    DWORD error = ErrorFromErrno(errno);
    ::unlink(tmp.c_str());
    return error;
  }
  return ERROR_SUCCESS;
}

ServiceRecord* ServiceTable::Find(const std::wstring& name) {
  std::wstring key = NameKey(name);
  for (ServiceRecord& r : records_)
    if (NameKey(r.name) == key) return &r;
  return nullptr;
}

void ServiceTable::Remove(const std::wstring& name) {
  std::wstring key = NameKey(name);
  std::erase_if(records_, [&](const ServiceRecord& r) { return NameKey(r.name) == key; });
}

}  // namespace sonvera::win32::detail
