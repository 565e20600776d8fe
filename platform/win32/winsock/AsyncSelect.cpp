// The watcher behind WSAAsyncSelect: one thread polls every registered
// socket for the notifications that are armed and posts them.
// The host's socket headers first: WinSock.h names SOCK_STREAM only when
// they have not.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/win32/winsock/AsyncSelect.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/user/Messages.h"

namespace {

// What the watcher knows of one socket. An armed flag is cleared once its event has been dealt
// with, and that keeps Interest from polling for it again until something sets the flag anew.
struct Registration {
  // New for each Register call, so Run can tell a registration made during a poll from the one it
  // polled, even under the same descriptor number.
  uint64_t id = 0;
  HWND hwnd = nullptr;
  UINT msg = 0;
  LONG events = 0;
  // Kept once found true, so Interest stops asking the socket whether it listens or has a peer.
  bool connected = false;
  bool readArmed = true;
  bool writeArmed = true;
  bool acceptArmed = true;
  bool closeArmed = true;
  bool connectArmed = false;
  bool connecting = false;  // a connect call runs or waits for its end
};

class Watcher {
 public:
  static Watcher& Get() {
    static Watcher* w = new Watcher;  // its thread runs for the whole process
    return *w;
  }

  void Register(int fd, HWND hwnd, UINT msg, LONG events) {
    std::lock_guard<std::mutex> g(lock_);
    Registration r;
    // Datagram sockets take data without a connection.
    int type = 0;
    socklen_t length = sizeof type;
    r.connected = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
    r.id = nextId_++;
    r.hwnd = hwnd;
    r.msg = msg;
    r.events = events;
    // A call made in the middle of a connect replaces the registration but keeps the connect
    // state; otherwise the pending FD_CONNECT would be lost.
    auto old = regs_.find(fd);
    if (old != regs_.end()) {
      r.connectArmed = old->second.connectArmed;
      r.connecting = old->second.connecting;
    }
    regs_[fd] = r;
    StartLocked();
    Wake();
  }
  void Forget(int fd) {
    std::lock_guard<std::mutex> g(lock_);
    if (regs_.erase(fd)) Wake();
  }
  void Reenable(int fd, LONG events) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = regs_.find(fd);
    if (it == regs_.end()) return;
    if (events & FD_READ) it->second.readArmed = true;
    if (events & FD_WRITE) it->second.writeArmed = true;
    if (events & FD_ACCEPT) it->second.acceptArmed = true;
    Wake();
  }
  // Begin sets connecting alone, so Interest polls for nothing; Pending sets both flags, so it
  // polls for POLLOUT; Failed clears both and ordinary polling resumes. A socket that is not
  // registered is left alone.
  void Connect(int fd, sonvera::winsock::ConnectStep step) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = regs_.find(fd);
    if (it == regs_.end()) return;
    using sonvera::winsock::ConnectStep;
    it->second.connecting = step != ConnectStep::Failed;
    it->second.connectArmed = step == ConnectStep::Pending;
    Wake();
  }

 private:
  Watcher() {
    // Non-blocking at both ends: Run drains the pipe until read fails, and Wake writes while
    // holding lock_, where a full pipe must not stall it.
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  }
  void StartLocked() {
    if (started_ || wake_[0] < 0) return;
    started_ = true;
    std::thread([this] { Run(); }).detach();
  }
  // Run polls without a timeout, so a change to regs_ takes effect only when this byte makes poll
  // return and the list is built again.
  void Wake() {
    if (wake_[1] >= 0) {
      char c = 1;
      // The result can be dropped: a full pipe already holds bytes that wake the poll.
      [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
    }
  }

  static bool IsListening(int fd) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) == 0 && value;
  }
  static bool IsConnected(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
  }
  // Reading SO_ERROR also clears it, so Handle fetches it once per pass and carries the value on.
  static int PendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    return error ? sonvera::winsock::ErrorFromErrno(error) : 0;
  }

  // What to poll a socket for; 0 when nothing is armed that can happen.
  static short Interest(int fd, Registration& r, bool& listening) {
    listening = false;
    // A connect that ends, well or badly, makes the socket writable or reports an error, so
    // POLLOUT is enough here.
    if (r.connectArmed) return POLLOUT;
    if (r.connecting) return 0;
    if (!r.connected) {
      listening = IsListening(fd);
      if (listening) return (r.events & FD_ACCEPT) && r.acceptArmed ? POLLIN : 0;
      r.connected = IsConnected(fd);
      if (!r.connected) return 0;
    }
    // With events FD_READ | FD_CLOSE (0x21) the first result is POLLIN | POLLRDHUP. After FD_READ
    // is posted only POLLRDHUP remains, until Reenable arms reading again.
    short ev = 0;
    if ((r.events & FD_READ) && r.readArmed) ev |= POLLIN;
    if ((r.events & FD_WRITE) && r.writeArmed) ev |= POLLOUT;
    if ((r.events & FD_CLOSE) && r.closeArmed) ev |= POLLRDHUP;
    return ev;
  }

  void Post(const Registration& r, int fd, int event, int error) {
    // An event outside the mask is dropped here, while the caller's state changes stand: a
    // finished connect is recorded even if FD_CONNECT was not asked for.
    if (r.events & event)
      PostMessageW(r.hwnd, r.msg, static_cast<WPARAM>(fd), static_cast<LPARAM>(WSAMAKESELECTREPLY(event, error)));
  }

  // Posts what the poll result shows; called with the lock held.
  void Handle(int fd, Registration& r, short revents, bool listening) {
    if (r.connectArmed) {
      if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
      r.connectArmed = false;
      r.connecting = false;
      const int error = PendingError(fd);
      Post(r, fd, FD_CONNECT, error);
      // FD_WRITE follows from the next poll once the connection stands.
      r.connected = error == 0 && IsConnected(fd);
      // Armed again so that FD_WRITE is posted after FD_CONNECT, even if an earlier one had used
      // the flag up.
      r.writeArmed = true;
      return;
    }
    if (listening) {
      if (revents & POLLIN) {
        r.acceptArmed = false;
        Post(r, fd, FD_ACCEPT, 0);
      }
      return;
    }
    // Read before a peek takes it: the error of a reset connection.
    int pending = (revents & POLLERR) ? PendingError(fd) : 0;
    if ((revents & POLLOUT) && r.writeArmed && (r.events & FD_WRITE)) {
      r.writeArmed = false;
      Post(r, fd, FD_WRITE, 0);
    }
    if ((revents & (POLLIN | POLLERR | POLLHUP)) && r.readArmed && (r.events & FD_READ)) {
      char c;
      // The peek leaves the byte in the queue for the program's own receive, and MSG_DONTWAIT
      // keeps the thread from blocking with the lock held.
      const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      // The end of the stream is not data: FD_CLOSE tells it.
      if (n > 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        if (n < 0 && !pending) pending = sonvera::winsock::ErrorFromErrno(errno);
        r.readArmed = false;
        if (n > 0) Post(r, fd, FD_READ, 0);
      } else if (n == 0) {
        // A stream at its end stays readable, so leaving this armed would make every poll return
        // at once.
        r.readArmed = false;
      }
    }
    if ((revents & (POLLRDHUP | POLLHUP | POLLERR)) && r.closeArmed && (r.events & FD_CLOSE)) {
      // Data that came before the end is announced first.
      char c;
      // If FD_READ was posted just above, readArmed is already false and FD_CLOSE follows in the
      // same pass. Returning here leaves closeArmed set, so a later poll brings the close up
      // again.
      if (r.readArmed && (r.events & FD_READ) && recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return;
      r.closeArmed = false;
      int error = pending;
      // A hang-up without POLLRDHUP, and with no error found so far, is reported as a reset.
      if (error == 0 && (revents & POLLHUP) && !(revents & POLLRDHUP)) error = WSAECONNRESET;
      Post(r, fd, FD_CLOSE, error);
    }
  }

  // Each round builds the poll list under the lock, polls without it, then takes it again to
  // handle the results. The three vectors run in parallel, and slot 0 belongs to the wake pipe.
  void Run() {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    std::vector<bool> listening;
    for (;;) {
      fds.clear();
      ids.clear();
      listening.clear();
      fds.push_back(pollfd{wake_[0], POLLIN, 0});
      ids.push_back(0);
      listening.push_back(false);
      {
        // Released before the poll; held across it, Register, Forget and the rest would block
        // until some socket became active.
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [fd, r] : regs_) {
          bool l = false;
          short ev = Interest(fd, r, l);
          // An idle socket must stay off the list altogether, because poll reports POLLERR and
          // POLLHUP even when no events are requested.
          if (!ev) continue;
          fds.push_back(pollfd{fd, ev, 0});
          ids.push_back(r.id);
          listening.push_back(l);
        }
      }
      // After EINTR no revents are set, so the round handles nothing and starts over.
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[0].revents) {
        char buf[64];
        // Empties the pipe, so several Wake calls cost one rebuild.
        while (read(wake_[0], buf, sizeof buf) > 0) {
        }
      }
      std::lock_guard<std::mutex> g(lock_);
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents || (fds[i].revents & POLLNVAL)) continue;
        auto it = regs_.find(fds[i].fd);
        // Forgotten (and maybe its number reused) while the poll ran.
        if (it == regs_.end() || it->second.id != ids[i]) continue;
        Handle(fds[i].fd, it->second, fds[i].revents, listening[i]);
      }
    }
  }

  // Guards regs_, nextId_ and started_. The wake_ descriptors are set in the constructor and do
  // not change afterwards, so Run reads them without it.
  std::mutex lock_;
  std::map<int, Registration> regs_;
  uint64_t nextId_ = 1;
  int wake_[2] = {-1, -1};
  bool started_ = false;
};

}  // namespace

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, LONG events) {
  const int fd = static_cast<int>(s);
  int type = 0;
  socklen_t length = sizeof type;
  // SO_TYPE serves only as a test that the descriptor is a socket; the type itself is not used
  // here.
  if (s == INVALID_SOCKET || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  // A null window is accepted only when the call ends the notifications.
  if (events != 0 && msg != 0 && !hwnd) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (events == 0 || msg == 0)
    Watcher::Get().Forget(fd);
  else
    Watcher::Get().Register(fd, hwnd, msg, events);
  return 0;
}

namespace sonvera::winsock {

void AsyncReenable(SOCKET s, LONG events) { Watcher::Get().Reenable(static_cast<int>(s), events); }
void AsyncConnect(SOCKET s, ConnectStep step) { Watcher::Get().Connect(static_cast<int>(s), step); }
void AsyncForget(SOCKET s) { Watcher::Get().Forget(static_cast<int>(s)); }

}  // namespace sonvera::winsock
