#include "platform/win32/user/HostEndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win32/user/Messages.h"

namespace sonvera::win32 {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler: only lock-free atomics and the pipe's write end.
std::atomic<int> g_received{0};    // signals so far
std::atomic<int> g_first{0};       // the first one's number
std::atomic<bool> g_reading{false};  // the thread reads the pipe
int g_pipe[2] = {-1, -1};

// The thread's side, under g_lock.
std::mutex g_lock;
HWND g_target = nullptr;
UINT g_message = 0;
bool g_pending = false;  // a signal came that was not posted yet
// Never destroyed: a process that ends without RemoveHostEndSignals (exit
// from anywhere) must not meet a joinable thread object at its end.
std::thread* g_reader = nullptr;
bool g_installed = false;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler uses these atomics");

void OnSignal(int number) {
  const int saved = errno;
  // A second request, or one after the reader stopped, ends at once: the
  // shut-down already runs, or nothing is left to run it.
  if (g_received.fetch_add(1) > 0 || !g_reading.load()) _exit(128 + number);
  g_first.store(number);
  const unsigned char byte = static_cast<unsigned char>(number);
  ssize_t written;
  do {
    written = write(g_pipe[1], &byte, 1);
  } while (written < 0 && errno == EINTR);
  errno = saved;
}

// Caller holds g_lock.
void PostPendingLocked() {
  if (!g_pending || g_target == nullptr) return;
  if (PostMessageW(g_target, g_message, static_cast<WPARAM>(g_first.load()), 0)) g_pending = false;
}

void ReadPipe() {
  for (;;) {
    pollfd wait{g_pipe[0], POLLIN, 0};
    const int ready = poll(&wait, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    unsigned char byte = 0;
    const ssize_t got = read(g_pipe[0], &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0 || byte == 0) return;  // 0: RemoveHostEndSignals
    std::lock_guard<std::mutex> hold(g_lock);
    g_pending = true;
    PostPendingLocked();
  }
}

// A child made by fork without exec (the service monitor) is no program
// that could take the request: it gets the default actions back.
void ResetInChild() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaction(number, &action, nullptr);
}

}  // namespace

bool InstallHostEndSignals() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_installed) return true;
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  g_reading.store(true);
  try {
    g_reader = new std::thread(ReadPipe);
  } catch (...) {
    g_reading.store(false);
    return false;
  }
  static std::once_flag atFork;
  std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, &ResetInChild); });
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // One at a time: the count decides which is the first.
  for (int number : kSignals) sigaddset(&action.sa_mask, number);
  for (int number : kSignals) sigaction(number, &action, nullptr);
  // Signals blocked by whoever started the program would never arrive.
  sigset_t ours;
  sigemptyset(&ours);
  for (int number : kSignals) sigaddset(&ours, number);
  pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
  g_installed = true;
  return true;
}

void RemoveHostEndSignals() {
  std::thread* reader = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_installed) return;
    g_installed = false;
    g_reading.store(false);
    reader = g_reader;
    g_reader = nullptr;
  }
  const unsigned char stop = 0;
  ssize_t written;
  do {
    written = write(g_pipe[1], &stop, 1);
  } while (written < 0 && errno == EINTR);
  if (reader != nullptr && reader->joinable()) reader->join();
  delete reader;
  // The handlers stay: from here on a signal ends the process at once.
}

void SetHostEndTarget(HWND window, UINT message) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_target = window;
  g_message = message;
  PostPendingLocked();
}

int HostEndSignal() { return g_first.load(); }

bool RequestHostEnd(int number) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_installed) return false;
  static bool requested = false;
  if (requested || g_received.load() > 0) return true;
  requested = true;
  int none = 0;
  g_first.compare_exchange_strong(none, number);
  g_pending = true;
  PostPendingLocked();
  return true;
}

}  // namespace sonvera::win32
