#pragma once
// A scripted HTTP server on 127.0.0.1 for the tests: each connection's
// request head (and a body of Content-Length bytes) is read, then the
// test's handler writes whatever reply it likes, in pieces if it wants.
// Handlers that hold a connection wait on Hold(), which ends at Release()
// or when the server stops, so nothing outlives the test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvera::inet::testing {

class LoopbackServer {
 public:
  struct Request {
    std::string head;  // request line and headers
    std::string body;
    std::string Path() const {
      const size_t a = head.find(' ');
      const size_t b = head.find(' ', a + 1);
      return head.substr(a + 1, b - a - 1);
    }
  };
  using Handler = std::function<void(LoopbackServer& server, int fd, const Request& request)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listen_, 16);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    }
    cv_.notify_all();
    acceptor_.join();
    for (std::thread& t : workers_) t.join();
    close(listen_);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  static void Send(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Waits until Release() was called `step` times in all, or the server
  // stops, or `limit` passes (a test that looks at the client while the
  // server holds gives a limit it cannot reach on a loaded machine).
  bool Hold(int step, std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return stop_ || released_ >= step; }) && !stop_;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++released_;
    }
    cv_.notify_all();
  }

 private:
  void AcceptLoop() {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
      }
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      fds_.push_back(fd);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string data;
    char buf[4096];
    {
      // one request per connection: the replies say "Connection: close"
      size_t end;
      while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) return Finish(fd);
        data.append(buf, static_cast<size_t>(n));
      }
      Request r;
      r.head = data.substr(0, end + 2);
      data.erase(0, end + 4);
      size_t length = 0;
      for (size_t p = 0; (p = Lower(r.head).find("\ncontent-length:", p)) != std::string::npos; ++p)
        length = std::strtoul(r.head.c_str() + p + 16, nullptr, 10);
      while (data.size() < length) {
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) return Finish(fd);
        data.append(buf, static_cast<size_t>(n));
      }
      r.body = data.substr(0, length);
      data.erase(0, length);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(r);
      }
      handler_(*this, fd, r);
    }
    Finish(fd);
  }
  void Finish(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown(fd, SHUT_RDWR);
    close(fd);
    fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  int released_ = 0;
  std::vector<int> fds_;
  std::vector<Request> requests_;
};

}  // namespace sonvera::inet::testing
