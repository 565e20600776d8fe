/*
 * Has the kernel queue an event for each open of one file and drains that queue on request to
 * count them, over one inotify descriptor that lives as long as the object.
 */
#include "platform/testing/FileOpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace sonvera::testing {

FileOpenWatch::FileOpenWatch(const std::string& hostPath) {
  m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd >= 0) m_watch = inotify_add_watch(m_fd, hostPath.c_str(), IN_OPEN);
}

FileOpenWatch::~FileOpenWatch() {
  if (m_fd >= 0) close(m_fd);
}

int FileOpenWatch::TakeOpens() {
  if (m_fd < 0) return 0;
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    // The descriptor is non-blocking, so an empty queue makes read return -1 and ends the loop
    // instead of waiting.
    const ssize_t n = read(m_fd, buffer, sizeof(buffer));
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

}  // namespace sonvera::testing
