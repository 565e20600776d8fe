#include "platform/ibpp/PrivateServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/services/Services.h"

extern char** environ;

namespace sonvera::ibpp {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  fchmod(fd, mode);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  bool ok = fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// The caller's environment without Firebird's own variables, plus the
// root's. The client library and the server read FIREBIRD* at start.
std::vector<std::string> ChildEnvironment(const std::string& root) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (strncmp(*e, "FIREBIRD", 8) == 0 || strncmp(*e, "ISC_", 4) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back("FIREBIRD=" + root);
  env.push_back("FIREBIRD_LOCK=" + root + "/lock");
  env.push_back("FIREBIRD_TMP=" + root + "/tmp");
  return env;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdinFd,
            const std::string& logFile) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdinFd >= 0)
    posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Waits for a child, at most timeoutMs; -1 when it is still running.
int WaitChild(pid_t pid, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return 0;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ReadTail(const std::string& path) {
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

std::string SqlQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

PrivateServer::PrivateServer(std::string rootFolder) : root_(std::move(rootFolder)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

PrivateServer::~PrivateServer() {
  if (pid_ > 0) Stop(10000);
}

std::string PrivateServer::ServerName() const { return "127.0.0.1/" + std::to_string(port_); }
std::string PrivateServer::DataPath(const std::string& fileName) const { return root_ + "/data/" + fileName; }

int PrivateServer::FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  int port = 0;
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Whether a socket listens on 127.0.0.1:port, read from /proc/net/tcp so
// that no connection is made: the server copes badly with connections that
// close before saying anything while it is still starting.
bool PrivateServer::PortListening(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  char want[32];
  snprintf(want, sizeof want, "0100007F:%04X", port);
  char any[32];
  snprintf(any, sizeof any, "00000000:%04X", port);
  std::getline(in, line);
  while (std::getline(in, line)) {
    char local[64] = {}, remote[64] = {}, state[8] = {};
    int slot;
    if (sscanf(line.c_str(), "%d: %63s %63s %7s", &slot, local, remote, state) != 4) continue;
    if ((strcmp(local, want) == 0 || strcmp(local, any) == 0) && strcmp(state, "0A") == 0) return true;
  }
  return false;
}

bool PrivateServer::OtherProcessesConnected(int port) {
  // The sockets of this process, by inode.
  std::vector<unsigned long> own;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(entry.path(), linkError).string();
    unsigned long inode = 0;
    if (!linkError && sscanf(target.c_str(), "socket:[%lu]", &inode) == 1) own.push_back(inode);
  }
  std::ifstream in("/proc/net/tcp");
  std::string line;
  char want[32];
  snprintf(want, sizeof want, "0100007F:%04X", port);
  std::getline(in, line);
  while (std::getline(in, line)) {
    char local[64] = {}, remote[64] = {}, state[8] = {};
    int slot, uid, timeout;
    char queues[64] = {}, timer[64] = {}, retransmits[16] = {};
    unsigned long inode = 0;
    if (sscanf(line.c_str(), "%d: %63s %63s %7s %63s %63s %15s %d %d %lu", &slot, local, remote, state, queues, timer,
               retransmits, &uid, &timeout, &inode) != 10)
      continue;
    // A client's end: established, its far end the server's port.
    if (strcmp(remote, want) != 0 || strcmp(state, "01") != 0 || inode == 0) continue;
    if (std::find(own.begin(), own.end(), inode) == own.end()) return true;
  }
  return false;
}

bool PrivateServer::PortAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

bool PrivateServer::ServesRoot() const {
  // A Firebird process over this root holds its trace storage in the lock
  // folder with a shared lock from its start to its end (and removes the
  // file when it ends cleanly); a killed one lets go of it at once.
  int fd = ::open((root_ + "/lock/fb12_trace").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) held = errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::string PrivateServer::GeneratePassword() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < 24) {
    unsigned char buf[64];
    ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n <= 0) {
      if (errno == EINTR) continue;
      return std::string();
    }
    for (ssize_t i = 0; i < n && out.size() < 24; ++i)
      if (buf[i] < 248) out += kAlphabet[buf[i] % 62];  // 248 = 4 * 62: no bias
  }
  return out;
}

bool PrivateServer::WriteConfig(std::string* error) {
  std::string conf =
      "# Private server of this program; written by the program.\n"
      "RemoteBindAddress = 127.0.0.1\n"
      "RemoteServicePort = " + std::to_string(port_) + "\n"
      "UdfAccess = Restrict UDF\n"
      "SecurityDatabase = " + root_ + "/security3.fdb\n"
      "ServerMode = Super\n";
  std::string dbconf = "security.db = " + root_ + "/security3.fdb\n";
  if (!WriteFile(root_ + "/firebird.conf", conf, 0600) || !WriteFile(root_ + "/databases.conf", dbconf, 0600)) {
    SetError(error, "cannot write the configuration in " + root_ + ": " + strerror(errno));
    return false;
  }
  return true;
}

bool PrivateServer::Prepare(int port, const std::string& passwordFile, std::string* error,
                            const std::string& existingPassword) {
  if (root_.empty() || root_[0] != '/') {
    SetError(error, "the root folder must be an absolute path");
    return false;
  }
  std::error_code ec;
  for (const char* sub : {"", "/lock", "/tmp", "/data"}) {
    fs::create_directories(root_ + sub, ec);
    if (ec) {
      SetError(error, "cannot create " + root_ + sub + ": " + ec.message());
      return false;
    }
    ::chmod((root_ + sub).c_str(), 0700);
  }
  for (const char* link : {"plugins", "intl", "UDF"}) {
    std::string target = std::string(kInstallDir) + "/" + link;
    std::string path = root_ + "/" + link;
    fs::remove(path, ec);
    fs::create_directory_symlink(target, path, ec);
    if (ec) {
      SetError(error, "cannot link " + path + ": " + ec.message());
      return false;
    }
  }
  fs::copy_file(std::string(kInstallDir) + "/firebird.msg", root_ + "/firebird.msg",
                fs::copy_options::overwrite_existing, ec);
  if (ec) {
    SetError(error, "cannot copy firebird.msg: " + ec.message());
    return false;
  }
  portChosen_ = port == 0;
  port_ = port ? port : FreeLoopbackPort();
  if (port_ <= 0 || port_ > 65535) {
    SetError(error, "no usable port");
    return false;
  }
  if (!WriteConfig(error)) return false;

  std::string security = root_ + "/security3.fdb";
  bool haveSecurity = fs::exists(security);
  if (haveSecurity && !existingPassword.empty()) {
    password_ = existingPassword;
  } else {
    password_ = GeneratePassword();
    if (password_.empty()) {
      SetError(error, "no random source");
      return false;
    }
    // The account is made with the embedded engine before any server runs;
    // CREATE USER takes no parameters, so the password's alphabet is ours.
    std::string script;
    if (!haveSecurity) script += "CREATE DATABASE " + SqlQuoted(security) + " USER 'SYSDBA';\n";
    else script += "CONNECT " + SqlQuoted(security) + " USER 'SYSDBA';\n";
    script += "CREATE OR ALTER USER SYSDBA PASSWORD '" + password_ + "';\nCOMMIT;\nQUIT;\n";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      SetError(error, std::string("pipe: ") + strerror(errno));
      return false;
    }
    std::string log = root_ + "/setup.log";
    ::unlink(log.c_str());
    pid_t pid = Spawn({"/usr/bin/isql-fb", "-q", "-b"}, ChildEnvironment(root_), fds[0], log);
    ::close(fds[0]);
    if (pid < 0) {
      ::close(fds[1]);
      SetError(error, "cannot run isql-fb");
      return false;
    }
    // isql-fb may end early; its closed pipe must not end this process.
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    ssize_t w = ::write(fds[1], script.data(), script.size());
    if (w < 0 && errno == EPIPE) {
      timespec zero{};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    ::close(fds[1]);
    std::fill(script.begin(), script.end(), '\0');
    int status = WaitChild(pid, 30000);
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (w < 0 || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      SetError(error, "creating the security database failed: " + ReadTail(log));
      return false;
    }
    ::chmod(security.c_str(), 0600);
  }
  if (!passwordFile.empty() && !WriteFile(passwordFile, password_ + "\n", 0600)) {
    SetError(error, "cannot write " + passwordFile + ": " + strerror(errno));
    return false;
  }
  return true;
}

bool PrivateServer::WaitUntilAnswering(int timeoutMs, bool watchChild) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (watchChild && pid_ > 0) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
    }
    if (PortListening(port_) && AttachAnswers()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Our server is the one that takes our password.
bool PrivateServer::AttachAnswers() {
  try {
    IBPP::Service svc = IBPP::ServiceFactory(ServerName(), "SYSDBA", password_);
    svc->Connect();
    svc->Disconnect();
    return true;
  } catch (const IBPP::Exception&) {
    return false;
  }
}

bool PrivateServer::Start(int timeoutMs, std::string* error) {
  if (pid_ > 0) {
    SetError(error, "already started");
    return false;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (PortAnswers(port_)) {
      if (!portChosen_) {
        SetError(error, "port " + std::to_string(port_) + " is taken");
        return false;
      }
      port_ = FreeLoopbackPort();
      if (!WriteConfig(error)) return false;
      continue;
    }
    std::string log = root_ + "/server.log";
    pid_ = Spawn({kServerProgram}, ChildEnvironment(root_), -1, log);
    if (pid_ < 0) {
      SetError(error, std::string("cannot start ") + kServerProgram);
      return false;
    }
    if (WaitUntilAnswering(timeoutMs, true)) {
      // Someone else may have taken the port meanwhile: only a server that
      // is still alive once the port answers is ours.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int status;
      if (waitpid(pid_, &status, WNOHANG) == 0) return true;
      pid_ = -1;
    }
    if (pid_ > 0) {
      Stop(2000);
      SetError(error, "the server did not answer in time: " + ReadTail(log));
      return false;
    }
    if (!portChosen_) {
      SetError(error, "the server ended at start: " + ReadTail(log));
      return false;
    }
    port_ = FreeLoopbackPort();
    if (!WriteConfig(error)) return false;
  }
  SetError(error, "no free port found");
  return false;
}

bool PrivateServer::Running() {
  if (pid_ <= 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

bool PrivateServer::Stop(int timeoutMs) {
  if (pid_ <= 0) return true;
  // The server takes SIGTERM as the request to shut down. A SIGTERM that
  // arrives while it is still setting up its shutdown handling can go
  // unanswered, so it is repeated once a second until the bound.
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = -1;
  while (status == -1) {
    kill(pid_, SIGTERM);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    status = WaitChild(pid_, static_cast<int>(std::min<long long>(left, 1000)));
  }
  if (status == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  return status != -1;
}

bool PrivateServer::RemoveRoot() {
  if (pid_ > 0) return false;
  std::error_code ec;
  fs::remove_all(root_, ec);
  return !ec;
}

// ---- through the service manager ----------------------------------------------------
namespace {

std::string LastErrorText(const char* what) { return std::string(what) + " failed with error " + std::to_string(GetLastError()); }

struct ScHandle {
  SC_HANDLE h = nullptr;
  ~ScHandle() {
    if (h) CloseServiceHandle(h);
  }
};

}  // namespace

bool PrivateServer::InstallService(const std::wstring& serviceName, std::string* error) {
  ScHandle manager;
  manager.h = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager.h) {
    SetError(error, LastErrorText("OpenSCManagerW"));
    return false;
  }
  std::wstring binary = L"\"" + win32::HostToMappedPath(kServerProgram) + L"\"";
  ScHandle service;
  service.h = OpenServiceW(manager.h, serviceName.c_str(), SERVICE_ALL_ACCESS);
  if (!service.h) {
    service.h = CreateServiceW(manager.h, serviceName.c_str(), serviceName.c_str(), SERVICE_ALL_ACCESS,
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(),
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service.h) {
      SetError(error, LastErrorText("CreateServiceW"));
      return false;
    }
  }
  std::vector<std::wstring> env = {win32::Utf8ToWide("FIREBIRD=" + root_),
                                   win32::Utf8ToWide("FIREBIRD_LOCK=" + root_ + "/lock"),
                                   win32::Utf8ToWide("FIREBIRD_TMP=" + root_ + "/tmp")};
  if (!win32::SetServiceEnvironment(service.h, env)) {
    SetError(error, LastErrorText("SetServiceEnvironment"));
    return false;
  }
  win32::SetServiceStopTimeout(service.h, 5000);
  return true;
}

bool PrivateServer::StartService(const std::wstring& serviceName, int timeoutMs, std::string* error) {
  ScHandle manager;
  manager.h = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ScHandle service;
  if (manager.h) service.h = OpenServiceW(manager.h, serviceName.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
  if (!service.h) {
    SetError(error, LastErrorText("OpenServiceW"));
    return false;
  }
  if (PortAnswers(port_)) {
    SetError(error, "port " + std::to_string(port_) + " is taken");
    return false;
  }
  if (!StartServiceW(service.h, 0, nullptr)) {
    SetError(error, LastErrorText("StartServiceW"));
    return false;
  }
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    SERVICE_STATUS s{};
    if (!QueryServiceStatus(service.h, &s) || s.dwCurrentState == SERVICE_STOPPED) {
      SetError(error, "the service ended at start");
      return false;
    }
    if (PortListening(port_)) {
      if (AttachAnswers()) return true;
      SetError(error, "the server on port " + std::to_string(port_) + " refuses this root's password");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  SetError(error, "the service did not answer in time");
  return false;
}

bool PrivateServer::StopService(const std::wstring& serviceName, int timeoutMs, std::string* error) {
  ScHandle manager;
  manager.h = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ScHandle service;
  if (manager.h) service.h = OpenServiceW(manager.h, serviceName.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (!service.h) {
    SetError(error, LastErrorText("OpenServiceW"));
    return false;
  }
  SERVICE_STATUS s{};
  if (!ControlService(service.h, SERVICE_CONTROL_STOP, &s) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
    SetError(error, LastErrorText("ControlService"));
    return false;
  }
  // As with the direct stop, the server may miss the first SIGTERM; the
  // manager sends one, the rest are sent here to the service's process.
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto resend = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < end) {
    SERVICE_STATUS_PROCESS sp{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service.h, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed)) {
      SetError(error, LastErrorText("QueryServiceStatusEx"));
      return false;
    }
    if (sp.dwCurrentState == SERVICE_STOPPED) return true;
    if (Clock::now() >= resend && sp.dwProcessId > 0) {
      kill(static_cast<pid_t>(sp.dwProcessId), SIGTERM);
      resend = Clock::now() + std::chrono::seconds(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  SetError(error, "the service did not stop in time");
  return false;
}

bool PrivateServer::DeleteService(const std::wstring& serviceName, std::string* error) {
  ScHandle manager;
  manager.h = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ScHandle service;
  if (manager.h) service.h = OpenServiceW(manager.h, serviceName.c_str(), DELETE);
  if (!service.h) {
    SetError(error, LastErrorText("OpenServiceW"));
    return false;
  }
  if (!::DeleteService(service.h)) {
    SetError(error, LastErrorText("DeleteService"));
    return false;
  }
  return true;
}

}  // namespace sonvera::ibpp
