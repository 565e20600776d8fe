/*
 * Keeps one last-error value per thread and translates POSIX errno values into Win32 codes. The
 * two Fail helpers store a code and return FALSE, so a BOOL function can record its error and
 * leave in one statement.
 */
#include "platform/win32/base/Errors.h"

#include <cerrno>

namespace {
// A new thread starts at 0 and sees nothing that other threads stored.
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace sonvera::win32 {

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Only EROFS gets the write-protect code; EACCES and EPERM both become access denied.
    case EROFS: return err == EROFS ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // EWOULDBLOCK has the same value on Linux, so it lands here too and cannot have a case of its
    // own.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME_SONVERA;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EFBIG: return ERROR_DISK_FULL;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENODEV:
    case ENXIO: return ERROR_DEV_NOT_EXIST;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    // An unlisted errno becomes a general failure, so an unknown error is not reported as success.
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL FailWithErrno() {
  // errno is read here, so call this straight after the failing call; a library call in between
  // may overwrite it.
  SetLastError(ErrorFromErrno(errno));
  return FALSE;
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace sonvera::win32
