#pragma once
// Counts the opens of one host file (inotify IN_OPEN), for tests that must
// show that an operation did not open a file at all.

#include <string>

namespace sonvera::testing {

class FileOpenWatch {
 public:
  explicit FileOpenWatch(const std::string& hostPath);
  ~FileOpenWatch();
  FileOpenWatch(const FileOpenWatch&) = delete;
  FileOpenWatch& operator=(const FileOpenWatch&) = delete;

  // False when the watch could not be set up (the count is then meaningless).
  bool IsWatching() const { return m_watch >= 0; }
  // The opens seen since the last call (events already queued by the kernel;
  // an open completed before the call has queued its event).
  int TakeOpens();

 private:
  int m_fd = -1;
  int m_watch = -1;
};

}  // namespace sonvera::testing
