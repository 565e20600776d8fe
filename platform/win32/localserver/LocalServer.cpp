/*
 * Takes messages from processes of the same user over a Unix stream socket and answers each with a
 * 32-bit result; SendLocalMessage is the sending side. Start binds the path and starts a thread in
 * Serve, which waits on the listening socket and a wake pipe and handles one connection at a time.
 * A connection carries one message: a four byte length, the bytes, then a four byte answer. Stop
 * wakes the thread, joins it and only then closes the descriptors, because the thread uses them
 * until it returns.
 */
#include "platform/win32/localserver/LocalServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/base/Errors.h"

namespace sonvera::win32 {

namespace {

constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);
constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057u);

// A socket's address; a path too long for one is reached through its
// folder opened as a handle ("/proc/self/fd/<n>/<name>"), which `folder`
// then holds until the address was used (-1 otherwise).
bool MakeAddress(const std::string& path, sockaddr_un& address, int& folder) {
  // Set before any return, so the caller's handle never closes a stray number.
  folder = -1;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty()) return false;
  std::string used = path;
  // The address holds the path with its terminating zero.
  if (path.size() >= sizeof address.sun_path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    folder = ::open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    // The slash stays with the name: with folder handle 7, a long path ending in "/s" becomes
    // "/proc/self/fd/7/s". A file name that is itself too long still fails below.
    used = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    if (used.size() >= sizeof address.sun_path) {
      ::close(folder);
      folder = -1;
      return false;
    }
  }
  // The terminating zero comes from the memset above, as the length was checked to leave room for
  // it.
  std::memcpy(address.sun_path, used.data(), used.size());
  return true;
}

// Owns the folder opened by MakeAddress until the end of the scope, past the bind or connect that
// needs it.
struct CFolderHandle {
  int fd = -1;
  ~CFolderHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The steady clock keeps deadlines right when the system time is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitReady(int fd, short events, int64_t deadline) {
  for (;;) {
    // Computed anew in each round, so interrupted waits do not extend the deadline.
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    // A hang-up or error counts as ready too: the recv or send that follows then reports what
    // happened.
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool ReadAll(int fd, void* data, size_t size, int64_t deadline) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    if (!WaitReady(fd, POLLIN, deadline)) return false;
    const ssize_t n = ::recv(fd, bytes, size, 0);
    // The peer closed before all bytes came, so a partial read counts as failure.
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size, int64_t deadline) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The low byte goes first: 0x80070005 is sent as 05 00 07 80, whatever the byte order of the
// machine.
void PutWord(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

bool Answer(int fd, int32_t result, int64_t deadline) {
  uint8_t word[4];
  PutWord(word, static_cast<uint32_t>(result));
  return WriteAll(fd, word, sizeof word, deadline);
}

// Whether something answers at the socket path.
bool SomeoneListens(const std::string& path) {
  sockaddr_un address;
  CFolderHandle folder;
  if (!MakeAddress(path, address, folder.fd)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The probe sends nothing, so a running server counts it among its refused messages.
  const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

}  // namespace

// Start fills the plain fields before the thread exists, and Stop changes them after the join; the
// flag and the counters are atomic because other threads read them meanwhile.
struct CLocalMessageServer::SState {
  std::string path;
  size_t maxBytes = 0;
  Handler handler;
  int listenFd = -1;
  int wakePipe[2] = {-1, -1};
  dev_t device = 0;
  ino_t inode = 0;
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<long> refusedPeers{0};
  std::atomic<long> refusedMessages{0};

  void Serve();
  void HandleConnection(int fd);
  void Close() {
    if (listenFd >= 0) ::close(listenFd);
    for (int& fd : wakePipe)
      if (fd >= 0) {
        ::close(fd);
        fd = -1;
      }
    listenFd = -1;
  }
};

void CLocalMessageServer::SState::Serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listening socket, so a stop goes ahead of waiting connections.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    // Non-blocking, so that recv and send cannot outlast the deadline kept by WaitReady.
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    HandleConnection(fd);
    ::close(fd);
  }
}

void CLocalMessageServer::SState::HandleConnection(int fd) {
  // One deadline covers length and content together, so a slow sender cannot hold the only thread
  // for longer.
  const int64_t deadline = NowMs() + kReceiveTimeoutMs;
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
      peer.uid != ::geteuid()) {
    ++refusedPeers;
    Answer(fd, kAccessDenied, deadline);
    return;
  }
  uint8_t word[4];
  if (!ReadAll(fd, word, sizeof word, deadline)) {
    ++refusedMessages;
    return;
  }
  const uint32_t size = GetWord(word);
  // Checked before the buffer is allocated; a message of exactly maxBytes is accepted, and one of
  // size 0 reaches the handler empty.
  if (size > maxBytes) {
    ++refusedMessages;
    Answer(fd, kInvalidArg, deadline);
    return;
  }
  std::vector<uint8_t> message(size);
  if (size > 0 && !ReadAll(fd, message.data(), size, deadline)) {
    ++refusedMessages;
    return;
  }
  const int32_t result = handler ? handler(message) : kInvalidArg;
  // The handler may have used up the first deadline, so the answer gets a new one.
  Answer(fd, result, NowMs() + kReceiveTimeoutMs);
}

CLocalMessageServer::CLocalMessageServer() : m_state(std::make_unique<SState>()) {}

CLocalMessageServer::~CLocalMessageServer() { Stop(); }

bool CLocalMessageServer::Start(const std::string& hostPath, size_t maxMessageBytes, Handler handler) {
  if (m_state->running) return false;
  sockaddr_un address;
  CFolderHandle folder;
  if (!MakeAddress(hostPath, address, folder.fd)) return false;
  struct stat existing{};
  // lstat does not follow links, so a symbolic link at the path is no socket and makes Start fail.
  if (::lstat(hostPath.c_str(), &existing) == 0) {
    // Only a socket whose server has ended gives up its place.
    if (!S_ISSOCK(existing.st_mode) || SomeoneListens(hostPath)) return false;
    ::unlink(hostPath.c_str());
  }
  SState& s = *m_state;
  s.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s.listenFd < 0) return false;
  // The socket is made with its owner's rights only.
  const mode_t oldMask = ::umask(0177);
  const bool bound = ::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(oldMask);
  struct stat made{};
  if (!bound || ::lstat(hostPath.c_str(), &made) != 0 || ::listen(s.listenFd, 16) != 0 ||
      ::pipe2(s.wakePipe, O_CLOEXEC) != 0) {
    // The file is removed only if this bind created it.
    if (bound) ::unlink(hostPath.c_str());
    s.Close();
    return false;
  }
  s.path = hostPath;
  // Device and inode identify the socket file, so that Stop can tell it from a later one at the
  // same path.
  s.device = made.st_dev;
  s.inode = made.st_ino;
  s.maxBytes = maxMessageBytes;
  s.handler = std::move(handler);
  s.refusedPeers = 0;
  s.refusedMessages = 0;
  s.running = true;
  s.thread = std::thread([&s] { s.Serve(); });
  return true;
}

void CLocalMessageServer::Stop() {
  SState& s = *m_state;
  // The exchange lets one caller through; a second call returns at once.
  if (!s.running.exchange(false)) return;
  const char wake = 1;
  (void)!::write(s.wakePipe[1], &wake, 1);
  // This waits for a handler that is still running, so Stop must not be called from the handler.
  if (s.thread.joinable()) s.thread.join();
  // Another server may have taken the path meanwhile: only our own socket goes.
  struct stat now{};
  if (::lstat(s.path.c_str(), &now) == 0 && now.st_dev == s.device && now.st_ino == s.inode)
    ::unlink(s.path.c_str());
  s.Close();
  s.handler = nullptr;
}

bool CLocalMessageServer::IsRunning() const { return m_state->running; }

const std::string& CLocalMessageServer::GetPath() const { return m_state->path; }

long CLocalMessageServer::GetRefusedPeers() const { return m_state->refusedPeers; }

long CLocalMessageServer::GetRefusedMessages() const { return m_state->refusedMessages; }

bool SendLocalMessage(const std::string& hostPath, const std::vector<uint8_t>& message, int32_t& answer,
                      int timeoutMs) {
  sockaddr_un address;
  CFolderHandle folder;
  if (!MakeAddress(hostPath, address, folder.fd) || message.size() > 0xFFFFFFFFu) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int64_t deadline = NowMs() + timeoutMs;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // The connect is made while the socket still blocks; from here on the deadline governs each
  // step.
  if (ok) ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
  uint8_t word[4];
  PutWord(word, static_cast<uint32_t>(message.size()));
  // A server that refuses answers at once and may close before the rest is
  // sent: its answer is read even when the send broke off.
  if (ok && WriteAll(fd, word, sizeof word, deadline) && !message.empty())
    WriteAll(fd, message.data(), message.size(), deadline);
  ok = ok && ReadAll(fd, word, sizeof word, deadline);
  ::close(fd);
  // The answer is left untouched on failure. A refusal also counts as success here, with the
  // server's error code as the answer.
  if (ok) answer = static_cast<int32_t>(GetWord(word));
  return ok;
}

}  // namespace sonvera::win32
