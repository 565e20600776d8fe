/*
 * Runs folder-change handles on inotify: FindFirstChangeNotificationW checks its arguments, maps
 * the path and starts an object with its own reader thread. The thread waits on the inotify and
 * stop descriptors, and turns each drained batch with a matching event into one step of a counter
 * that decides whether the handle is signalled. A wait notes the count it saw, and
 * FindNextChangeNotification re-arms up to that count. The counters are guarded by WaitHubMutex(),
 * while the folder map passes from Start to the reader without a lock.
 */
#include "platform/win32/files/ChangeNotification.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/PathMapping.h"

namespace sonvera::win32 {
namespace {

constexpr DWORD kKnownFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                               FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;
// Counts the root too. At the limit AddWatch refuses further folders, but Start still succeeds
// because the root is added first.
constexpr size_t kMaxWatches = 8192;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// The mask may ask for more than the filter does, and Matches() sorts out the surplus.
// FILE_NOTIFY_CHANGE_SIZE with subtree gives IN_MODIFY, IN_CREATE and IN_MOVED_TO; a create event
// then only leads to a new watch and does not signal.
uint32_t InotifyMask(DWORD filter, bool subtree) {
  uint32_t mask = 0;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) mask |= kNameEvents;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) mask |= IN_ATTRIB;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY;
  if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
  if (filter & FILE_NOTIFY_CHANGE_CREATION) mask |= IN_CREATE;
  // New folders must be seen to be watched in turn.
  if (subtree) mask |= IN_CREATE | IN_MOVED_TO;
  // Makes the kernel refuse a non-folder with ENOTDIR, which Start reports as ERROR_DIRECTORY even
  // if the path changed after the caller's stat.
  return mask | IN_ONLYDIR;
}

// Whether one inotify event is a change of a kind the filter asks for.
bool Matches(uint32_t event, DWORD filter) {
  const bool folder = (event & IN_ISDIR) != 0;
  // A new folder arrives as IN_CREATE with IN_ISDIR, so it matches DIR_NAME but not FILE_NAME.
  if ((event & kNameEvents) && (filter & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)))
    return true;
  if ((event & IN_CREATE) && (filter & FILE_NOTIFY_CHANGE_CREATION)) return true;
  if ((event & IN_ATTRIB) && (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY))) return true;
  if ((event & IN_MODIFY) && (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))) return true;
  if ((event & IN_ACCESS) && (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)) return true;
  return false;
}

class ChangeNotification : public Waitable {
 public:
  ChangeNotification(DWORD filter, bool subtree) : m_filter(filter), m_subtree(subtree) {}
  ~ChangeNotification() override { Stop(); }

  // Sets up the watches and the reader; the error code on failure.
  DWORD Start(const std::string& root) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0 || m_stop < 0) return ERROR_TOO_MANY_OPEN_FILES;
    if (!AddWatch(root)) return errno == ENOTDIR ? ERROR_DIRECTORY : ERROR_TOO_MANY_OPEN_FILES;
    // The root is already watched, so a folder made during this scan still leaves an event for the
    // reader. The scan must end before the thread starts, as both write m_folders.
    if (m_subtree) AddBelow(root);
    m_reader = std::thread([this] { ReadLoop(); });
    return ERROR_SUCCESS;
  }

  bool IsSignaled(DWORD) override { return m_seen > m_armed; }
  // Leaves m_armed alone, so the handle stays signalled after the wait. With two batches seen, the
  // wait notes 2; a third arrives, Rearm sets m_armed to 2, and 3 > 2 keeps the handle signalled.
  bool Acquire(DWORD) override {
    m_consumed = m_seen;
    return false;
  }
  void OnHandleClosed() override { Stop(); }

  // Re-arms the handle: the changes up to the last satisfied wait are
  // done with; later ones keep it signalled.
  void Rearm() {
    std::lock_guard<std::mutex> hold(WaitHubMutex());
    m_armed = m_consumed;
  }

 private:
  bool AddWatch(const std::string& path) {
    if (m_folders.size() >= kMaxWatches) return false;
    const int wd = inotify_add_watch(m_fd, path.c_str(), InotifyMask(m_filter, m_subtree));
    if (wd < 0) return false;
    // inotify returns the same descriptor for a folder already watched, so meeting one twice only
    // refreshes its path.
    m_folders[wd] = path;
    return true;
  }

  // Every folder beneath `path`; links to folders are not followed.
  void AddBelow(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path == "/" ? "/" + name : path + "/" + name;
      struct stat info;
      // lstat looks at the link itself; following a link to a parent would send the recursion
      // round in circles.
      if (lstat(child.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
      if (!AddWatch(child)) break;
      AddBelow(child);
    }
    closedir(dir);
  }

  void ReadLoop() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      bool changed = false;
      for (;;) {
        const ssize_t n = read(m_fd, buffer, sizeof(buffer));
        // The descriptor is non-blocking, so a failed read marks the drained queue and the end of
        // the batch.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          // Records vary in length: a 16-byte header plus `len` bytes of padded name. Advancing
          // here keeps the `continue` below from reading the same record again.
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          // The kernel dropped events of unknown kinds, so a change is assumed whatever the
          // filter.
          if (event->mask & IN_Q_OVERFLOW) {
            changed = true;
            continue;
          }
          if (m_subtree && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len) {
            auto folder = m_folders.find(event->wd);
            if (folder != m_folders.end()) {
              const std::string child = folder->second + "/" + event->name;
              // Folders made inside the new one before its watch existed sent no event, so they
              // are looked for here.
              if (AddWatch(child)) AddBelow(child);
            }
          }
          // The kernel has removed this watch, for instance because the folder was deleted;
          // erasing it frees a place under kMaxWatches.
          if (event->mask & IN_IGNORED) m_folders.erase(event->wd);
          if (Matches(event->mask, m_filter)) changed = true;
        }
      }
      if (changed) {
        {
          std::lock_guard<std::mutex> hold(WaitHubMutex());
          ++m_seen;
        }
        NotifyWaiters();
      }
    }
  }

  // Wakes the reader, joins it and only then closes the descriptors it polls. Runs on handle close
  // and again in the destructor, where the reset members leave nothing to do; it also cleans up a
  // Start that failed halfway. Must not be called with WaitHubMutex() held, since the reader may
  // need that mutex to finish.
  void Stop() {
    std::lock_guard<std::mutex> hold(m_stopLock);
    if (m_stop >= 0) {
      const uint64_t one = 1;
      (void)!write(m_stop, &one, sizeof(one));
    }
    if (m_reader.joinable()) m_reader.join();
    if (m_fd >= 0) close(m_fd);
    if (m_stop >= 0) close(m_stop);
    m_fd = m_stop = -1;
  }

  const DWORD m_filter;
  const bool m_subtree;
  int m_fd = -1;
  int m_stop = -1;
  std::thread m_reader;
  std::mutex m_stopLock;
  // Watched folders by watch descriptor; touched by Start and then only by
  // the reader thread.
  std::map<int, std::string> m_folders;
  // Change batches seen, and the counts at the last satisfied wait and at
  // the last re-arm; all under WaitHubMutex().
  uint64_t m_seen = 0;
  uint64_t m_consumed = 0;
  uint64_t m_armed = 0;
};

}  // namespace
}  // namespace sonvera::win32

using sonvera::win32::ChangeNotification;

HANDLE FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  if (lpPathName == nullptr || *lpPathName == 0 || dwNotifyFilter == 0 ||
      (dwNotifyFilter & ~sonvera::win32::kKnownFilter) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string host;
  if (!sonvera::win32::MapToHostPath(lpPathName, sonvera::win32::MapPurpose::Existing, host))
    return INVALID_HANDLE_VALUE;
  struct stat info;
  // stat follows links, so a link to a folder is accepted as the root, unlike links found beneath
  // it.
  if (stat(host.c_str(), &info) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  auto object = std::make_shared<ChangeNotification>(dwNotifyFilter, bWatchSubtree != FALSE);
  const DWORD error = object->Start(host);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return sonvera::win32::RegisterHandle(object);
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle) {
  auto object = sonvera::win32::LookupHandleAs<ChangeNotification>(hChangeHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Rearm();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle) {
  // The type is checked first so that a handle of another kind is refused rather than closed.
  if (!sonvera::win32::LookupHandleAs<ChangeNotification>(hChangeHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(hChangeHandle);
}
