// File-backed mappings: the descriptor behind a file HANDLE of the file layer.

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileHandle.h"
#include "platform/win32/kernel/detail/FileBacking.h"

namespace sonvera::win32::kernel {

namespace {
constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
}  // namespace

bool PrepareFileBacking(HANDLE file, bool writable, uint64_t& size, int& fd, std::string& hostPath) {
  DWORD granted = 0;
  int host = HostDescriptorOfFile(file, &granted);
  if (host < 0) return false;
  // A mapping needs read access to the file, and write access to be writable.
  if (!(granted & kGenericRead) || (writable && !(granted & kGenericWrite))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat st {};
  if (fstat(host, &st) != 0) return FailWithErrno();
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    if (fileSize == 0) {
      // An empty file cannot be mapped at its own size.
      SetLastError(ERROR_FILE_INVALID);
      return false;
    }
    size = fileSize;
  } else if (size > fileSize) {
    if (!writable) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    if (ftruncate(host, static_cast<off_t>(size)) != 0) return FailWithErrno();
  }
  fd = fcntl(host, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FailWithErrno();
  char link[PATH_MAX];
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(host)).c_str(), link, sizeof link - 1);
  hostPath.assign(link, n > 0 ? static_cast<size_t>(n) : 0);
  return true;
}

}  // namespace sonvera::win32::kernel
