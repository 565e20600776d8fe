#pragma once
// The kernel object behind a file HANDLE.

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/base/Handles.h"

namespace sonvera::win32::detail {

class FileObject : public KernelObject {
 public:
  ~FileObject() override;

  int fd = -1;
  std::string hostPath;
  DWORD grantedAccess = 0;  // GENERIC_READ / GENERIC_WRITE
  DWORD shareAccess = 0;    // 1 read, 2 write, 4 delete: the accesses that take part in sharing
  DWORD share = 0;          // FILE_SHARE_*
  bool directory = false;
  bool overlapped = false;
  bool deleteOnClose = false;
  bool ownsFd = true;
  // What open() was asked for, so the calls on the handle need not ask the
  // host again: 1/0 whether fd can be read (-1: unknown), and whether it is
  // a regular file (reads of other kinds return what is there).
  int fdReadable = -1;
  bool regularFile = true;

  // Sharing state (see FileHandle.cpp).
  std::pair<dev_t, ino_t> shareKey{};
  uint64_t shareToken = 0;
  bool shareLocked = false;

  // Byte-range locks of this handle; userLockFd is a writable descriptor
  // opened beside a read-only one for exclusive locks (or -1).
  std::mutex lock;
  int userLockFd = -1;
  std::vector<std::pair<uint64_t, uint64_t>> lockedRanges;
};

// The access bits of a desired-access mask that take part in sharing.
DWORD ShareAccessBits(DWORD desiredAccess);
// Checks the share mode of a new open against the other opens of the file
// and registers it; false with ERROR_SHARING_VIOLATION.
bool AcquireShare(FileObject& file, const struct stat& st);
void ReleaseShare(FileObject& file);
std::shared_ptr<FileObject> LookupFile(HANDLE h);

}  // namespace sonvera::win32::detail
