// CreateFileW and the calls on file handles.
//
// Share modes are enforced twice: a table of this process's open files
// (works on every file system), and open-file-description locks on
// reserved bytes at the top of the file's offset range, which other
// processes of ours see. Each open holds a shared lock on one byte per
// access it has (read, write, delete) and one per access it denies to
// others. An open first places its own locks, then looks for conflicting
// ones; two racing opens may both fail, but two conflicting opens never
// both succeed.

#include "platform/win32/files/FileHandle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/FileCommon.h"
#include "platform/win32/files/detail/FileObject.h"
#include "platform/win32/files/detail/FolderCache.h"

namespace sonvera::win32 {

namespace detail {

namespace {

// The reserved lock bytes; user byte-range locks are kept below them.
constexpr off_t kShareLockBase = LLONG_MAX - 255;
// The bytes are ordered so that the commonest opens place their locks in
// one call and look for conflicting ones in one more: reading with share
// read locks bytes 3..5 and asks about 0..2, reading with share read and
// write locks 3..4 and asks about 1..2, reading with full sharing locks 3
// and asks about 2.
enum ShareByte { kHasWrite = 0, kHasDelete, kDeniesRead, kHasRead, kDeniesDelete, kDeniesWrite };

constexpr DWORD kAccRead = 1, kAccWrite = 2, kAccDelete = 4;

struct OpenEntry {
  DWORD access;  // kAcc* bits
  DWORD share;   // FILE_SHARE_* bits
};

struct ShareTable {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, std::map<uint64_t, OpenEntry>> files;
  uint64_t next = 1;
};

ShareTable& Shares() {
  static ShareTable* t = new ShareTable;
  return *t;
}

bool Conflicts(DWORD accessA, DWORD shareA, DWORD accessB, DWORD shareB) {
  auto denies = [](DWORD access, DWORD share) {
    return ((access & kAccRead) && !(share & FILE_SHARE_READ)) ||
           ((access & kAccWrite) && !(share & FILE_SHARE_WRITE)) ||
           ((access & kAccDelete) && !(share & FILE_SHARE_DELETE));
  };
  return denies(accessA, shareB) || denies(accessB, shareA);
}

// Places shared locks on the bytes of `mask` (bit n: byte n), one call per
// run of neighbouring bytes.
bool SetByteLocks(int fd, unsigned mask) {
  for (int b = 0; b < 6;) {
    if (!(mask & (1u << b))) {
      ++b;
      continue;
    }
    int e = b;
    while (e + 1 < 6 && (mask & (1u << (e + 1)))) ++e;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareLockBase + b;
    fl.l_len = e - b + 1;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;
    b = e + 1;
  }
  return true;
}

// True when another open file description holds a lock on one of the bytes
// of `mask`. One query covers all of them; a lock found on a byte outside
// the mask only moves the query past it.
bool BytesHeldByOthers(int fd, unsigned mask) {
  if (!mask) return false;
  int first = 0, last = 5;
  while (!(mask & (1u << first))) ++first;
  while (!(mask & (1u << last))) --last;
  while (first <= last) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareLockBase + first;
    fl.l_len = last - first + 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return false;
    // The lock found covers [from, to] (l_len 0: to the end of the file).
    off_t from = std::max<off_t>(fl.l_start, kShareLockBase + first) - kShareLockBase;
    off_t to = fl.l_len == 0 ? last : std::min<off_t>(fl.l_start + fl.l_len - 1 - kShareLockBase, last);
    for (off_t b = from; b <= to; ++b)
      if (mask & (1u << b)) return true;
    first = static_cast<int>(to) + 1;
  }
  return false;
}

bool ByteHeldByOthers(int fd, ShareByte byte) { return BytesHeldByOthers(fd, 1u << byte); }

bool CrossProcessConflict(int fd, DWORD access, DWORD share) {
  unsigned mask = 0;
  if (access & kAccRead) mask |= 1u << kDeniesRead;
  if (access & kAccWrite) mask |= 1u << kDeniesWrite;
  if (access & kAccDelete) mask |= 1u << kDeniesDelete;
  if (!(share & FILE_SHARE_READ)) mask |= 1u << kHasRead;
  if (!(share & FILE_SHARE_WRITE)) mask |= 1u << kHasWrite;
  if (!(share & FILE_SHARE_DELETE)) mask |= 1u << kHasDelete;
  return BytesHeldByOthers(fd, mask);
}

// Places this open's share locks on `fd` (which must be open for reading);
// false when the file system refuses locks.
bool PlaceShareLocks(int fd, DWORD access, DWORD share) {
  unsigned mask = 0;
  if (access & kAccRead) mask |= 1u << kHasRead;
  if (access & kAccWrite) mask |= 1u << kHasWrite;
  if (access & kAccDelete) mask |= 1u << kHasDelete;
  if (!(share & FILE_SHARE_READ)) mask |= 1u << kDeniesRead;
  if (!(share & FILE_SHARE_WRITE)) mask |= 1u << kDeniesWrite;
  if (!(share & FILE_SHARE_DELETE)) mask |= 1u << kDeniesDelete;
  return SetByteLocks(fd, mask);
}

void RemoveShareLocks(int fd) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareLockBase;
  fl.l_len = 6;
  fcntl(fd, F_OFD_SETLK, &fl);
}

bool FdReadable(int fd) {
  int mode = fcntl(fd, F_GETFL);
  return mode >= 0 && (mode & O_ACCMODE) != O_WRONLY && !(mode & O_PATH);
}

}  // namespace

DWORD ShareAccessBits(DWORD desiredAccess) {
  DWORD bits = 0;
  if (desiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE)) bits |= kAccRead;
  if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= kAccWrite;
  if (desiredAccess & (DELETE | GENERIC_ALL)) bits |= kAccDelete;
  return bits;
}

bool AcquireShare(FileObject& file, const struct stat& st) {
  file.shareKey = {st.st_dev, st.st_ino};
  if (file.shareAccess == 0) return true;  // attribute-only opens take no part in sharing
  ShareTable& t = Shares();
  std::lock_guard<std::mutex> guard(t.lock);
  auto& opens = t.files[file.shareKey];
  for (const auto& [id, e] : opens) {
    (void)id;
    if (Conflicts(e.access, e.share, file.shareAccess, file.share)) {
      if (opens.empty()) t.files.erase(file.shareKey);
      return FailWith(ERROR_SHARING_VIOLATION);
    }
  }
  const bool readable = file.fdReadable >= 0 ? file.fdReadable != 0 : FdReadable(file.fd);
  if (readable && PlaceShareLocks(file.fd, file.shareAccess, file.share)) {
    if (CrossProcessConflict(file.fd, file.shareAccess, file.share)) {
      RemoveShareLocks(file.fd);
      if (opens.empty()) t.files.erase(file.shareKey);
      return FailWith(ERROR_SHARING_VIOLATION);
    }
    file.shareLocked = true;
  } else {
    RemoveShareLocks(file.fd);
  }
  file.shareToken = t.next++;
  opens[file.shareToken] = {file.shareAccess, file.share};
  return true;
}

void ReleaseShare(FileObject& file) {
  if (file.shareToken == 0) return;
  ShareTable& t = Shares();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.files.find(file.shareKey);
  if (it != t.files.end()) {
    it->second.erase(file.shareToken);
    if (it->second.empty()) t.files.erase(it);
  }
  if (file.shareLocked) RemoveShareLocks(file.fd);
  file.shareToken = 0;
}

bool DeleteAllowedBySharing(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return true;  // the caller reports the missing item
  {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.files.find({st.st_dev, st.st_ino});
    if (it != t.files.end())
      for (const auto& [id, e] : it->second) {
        (void)id;
        if (!(e.share & FILE_SHARE_DELETE)) return FailWith(ERROR_SHARING_VIOLATION);
      }
  }
  if (!S_ISREG(st.st_mode)) return true;
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return true;
  bool denied = ByteHeldByOthers(fd, kDeniesDelete);
  close(fd);
  // Our own handles hold these locks too, but the table above has already
  // let every one of them pass, so a deny lock now is another process's.
  if (denied) return FailWith(ERROR_SHARING_VIOLATION);
  return true;
}

FileObject::~FileObject() {
  ReleaseShare(*this);
  if (deleteOnClose && !hostPath.empty()) {
    if (directory)
      rmdir(hostPath.c_str());
    else
      unlink(hostPath.c_str());
  }
  if (userLockFd >= 0 && userLockFd != fd) close(userLockFd);
  if (fd >= 0 && ownsFd) close(fd);
}

std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  std::shared_ptr<KernelObject> object = LookupHandle(h);
  if (!object) return nullptr;
  auto file = std::dynamic_pointer_cast<FileObject>(object);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace detail

int HostDescriptorOfFile(HANDLE file, DWORD* grantedAccess) {
  auto f = detail::LookupFile(file);
  if (!f) return -1;
  if (grantedAccess) *grantedAccess = f->grantedAccess;
  return f->fd;
}

HANDLE HandleForHostDescriptor(int fd, DWORD grantedAccess, bool ownsDescriptor) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto file = std::make_shared<detail::FileObject>();
  file->fd = fd;
  file->ownsFd = ownsDescriptor;
  file->grantedAccess = grantedAccess & (GENERIC_READ | GENERIC_WRITE);
  file->shareAccess = detail::ShareAccessBits(file->grantedAccess);
  file->share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  struct stat st;
  file->regularFile = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  return RegisterHandle(file);
}

}  // namespace sonvera::win32

using namespace sonvera::win32;
using sonvera::win32::detail::FileObject;
using sonvera::win32::detail::LookupFile;

namespace {

// The reserved device names open their Linux counterparts; anything else
// in the device namespace does not exist here.
bool IsNulDevice(const wchar_t* name) {
  std::wstring s = UpcaseWindowsName(name);
  size_t slash = s.find_last_of(L"\\/:");
  std::wstring last = slash == std::wstring::npos ? s : s.substr(slash + 1);
  size_t dot = last.find(L'.');
  if (dot != std::wstring::npos) last = last.substr(0, dot);
  while (!last.empty() && last.back() == L' ') last.pop_back();
  return last == L"NUL";
}

bool HasReadAccess(const FileObject& f) { return f.shareAccess & 1; }
bool HasWriteAccess(const FileObject& f) { return f.shareAccess & 2; }

constexpr DWORD kStoredCreateAttributes = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY |
                                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  (void)lpSecurityAttributes;
  (void)hTemplateFile;
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwShareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Deleting on close needs delete access, so other opens must share delete.
  const DWORD accessBits =
      detail::ShareAccessBits(dwDesiredAccess | ((dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? DELETE : 0));
  const bool wantRead = accessBits & 1, wantWrite = accessBits & 2;
  if (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool creates = dwCreationDisposition == CREATE_NEW || dwCreationDisposition == CREATE_ALWAYS ||
                       dwCreationDisposition == OPEN_ALWAYS;

  std::string host;
  struct stat st;
  bool mapped = false;  // st holds the lstat of host
  // A regular file opened only to be read, named exactly as it is on the
  // host, is opened at once: the open itself is the look at it, and the
  // path is mapped in full only when that fails or finds something else.
  int preopened = -1;
  const bool nul =
      IsNulDevice(lpFileName) && std::wstring_view(lpFileName).find_first_of(L"*?") == std::wstring_view::npos;
  if (!nul && dwCreationDisposition == OPEN_EXISTING && !wantWrite && detail::ExactHostPath(lpFileName, host)) {
    preopened = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (preopened >= 0 && (fstat(preopened, &st) != 0 || !S_ISREG(st.st_mode))) {
      close(preopened);
      preopened = -1;
    }
  }
  if (preopened >= 0) {
  } else if (nul) {
    host = "/dev/null";
  } else if (!detail::MapToHostPathStat(lpFileName, static_cast<int>(creates ? MapPurpose::Create : MapPurpose::Existing),
                                        host, &st, &mapped)) {
    return INVALID_HANDLE_VALUE;
  }

  auto file = std::make_shared<FileObject>();
  file->hostPath = host;
  file->shareAccess = accessBits;
  file->share = dwShareMode;
  file->grantedAccess = (wantRead ? GENERIC_READ : 0) | (wantWrite ? GENERIC_WRITE : 0);
  file->overlapped = dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED;

  // The look-up's lstat serves unless the item is a link, which is followed.
  bool existed = preopened >= 0 || (mapped && !S_ISLNK(st.st_mode)) ? true : stat(host.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    // Folders open only with backup semantics, and never for writing data.
    if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || dwCreationDisposition == CREATE_NEW ||
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) {
      SetLastError(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    file->fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file->fd < 0) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
    file->directory = true;
    file->fdReadable = 1;
    file->regularFile = false;
    file->deleteOnClose = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
    if (!detail::AcquireShare(*file, st)) return INVALID_HANDLE_VALUE;
    SetLastError(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return RegisterHandle(file);
  }
  if (existed && dwCreationDisposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The read-only attribute is checked here rather than left to the host,
  // which lets a privileged user write anyway.
  const bool replaces = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
  if (existed && S_ISREG(st.st_mode) && detail::IsReadOnlyMode(st.st_mode) && (wantWrite || replaces) &&
      host != "/dev/null") {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  int flags = O_CLOEXEC | O_NOCTTY;
  if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  // A handle that may only append writes at the end, whatever its pointer says.
  if ((dwDesiredAccess & FILE_APPEND_DATA) && !(dwDesiredAccess & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
    flags |= O_APPEND;
  // A handle with write access but no read access still opens read-write
  // when the host allows it, so its share locks can be placed.
  int modes[2] = {O_RDONLY, -1};
  if (wantWrite) {
    modes[0] = O_RDWR;
    modes[1] = wantRead ? -1 : O_WRONLY;
  }
  bool created = false;
  bool openedNonBlocking = false;
  int openedMode = O_WRONLY;
  mode_t createMode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  if (preopened >= 0) {
    file->fd = preopened;
    openedNonBlocking = true;
    openedMode = O_RDONLY;
  }
  for (int mode : modes) {
    if (mode < 0 || preopened >= 0) break;
    if (!existed) {
      file->fd = open(host.c_str(), flags | mode | O_CREAT | O_EXCL, createMode);
      if (file->fd >= 0) {
        created = true;
        openedMode = mode;
        break;
      }
      if (errno == EEXIST) {  // appeared meanwhile
        if (dwCreationDisposition == CREATE_NEW) {
          SetLastError(ERROR_FILE_EXISTS);
          return INVALID_HANDLE_VALUE;
        }
        existed = true;
      }
    }
    if (existed) {
      // Opened without waiting (a FIFO would block until a writer came).
      file->fd = open(host.c_str(), flags | mode | O_NONBLOCK);
      if (file->fd >= 0) {
        openedNonBlocking = true;
        openedMode = mode;
        break;
      }
    }
    if (errno != EACCES && errno != EPERM) break;
  }
  if (file->fd < 0) {
    DWORD error = ErrorFromErrno(errno);
    if (errno == ENOENT) error = ERROR_PATH_NOT_FOUND;
    if (errno == EISDIR) error = ERROR_ACCESS_DENIED;
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (preopened < 0 && fstat(file->fd, &st) != 0) {
    FailWithErrno();
    if (created) unlink(host.c_str());
    return INVALID_HANDLE_VALUE;
  }
  file->regularFile = S_ISREG(st.st_mode);
  // Reads and writes of regular files never wait, so the flag only matters
  // (and is only taken off again) for the other kinds.
  if (openedNonBlocking && !file->regularFile) {
    int fl = fcntl(file->fd, F_GETFL);
    fcntl(file->fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  file->fdReadable = openedMode != O_WRONLY ? 1 : 0;
  if (!detail::AcquireShare(*file, st)) {
    if (created) unlink(host.c_str());
    return INVALID_HANDLE_VALUE;
  }
  if (replaces && S_ISREG(st.st_mode)) {
    if (ftruncate(file->fd, 0) != 0) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
  }
  if ((created || (existed && dwCreationDisposition == CREATE_ALWAYS)) && S_ISREG(st.st_mode)) {
    DWORD stored = dwFlagsAndAttributes & kStoredCreateAttributes;
    if (created && stored) detail::StoreAttributes(host, st, stored | FILE_ATTRIBUTE_ARCHIVE);
    if (existed && dwCreationDisposition == CREATE_ALWAYS) {
      // CREATE_ALWAYS replaces the attributes as a new file would have them.
      detail::StoreAttributes(host, st, stored | FILE_ATTRIBUTE_ARCHIVE |
                                            (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY));
    }
  }
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) file->deleteOnClose = true;
  if ((dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) && S_ISREG(st.st_mode))
    posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  else if ((dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) && S_ISREG(st.st_mode))
    posix_fadvise(file->fd, 0, 0, POSIX_FADV_RANDOM);
  HANDLE h = RegisterHandle(file);
  if (!h) return INVALID_HANDLE_VALUE;
  const bool reportExisting =
      existed && !created && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

namespace {

off_t OverlappedOffset(const OVERLAPPED* o) {
  return static_cast<off_t>((static_cast<uint64_t>(o->OffsetHigh) << 32) | o->Offset);
}

}  // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (f->directory || !HasReadAccess(*f)) return FailWith(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToRead) return FailWith(ERROR_INVALID_PARAMETER);
  if (!lpNumberOfBytesRead && !lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  char* out = static_cast<char*>(lpBuffer);
  size_t total = 0;
  if (lpOverlapped) {
    off_t offset = OverlappedOffset(lpOverlapped);
    while (total < nNumberOfBytesToRead) {
      ssize_t n = pread(f->fd, out + total, nNumberOfBytesToRead - total, offset + static_cast<off_t>(total));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FailWithErrno();
      if (n == 0) break;
      total += static_cast<size_t>(n);
    }
    // A synchronous handle's file pointer follows an offset read, as on Windows.
    if (!f->overlapped) lseek(f->fd, offset + static_cast<off_t>(total), SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = total;
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(total);
    if (total == 0 && nNumberOfBytesToRead > 0) return FailWith(ERROR_HANDLE_EOF);
    return TRUE;
  }
  while (total < nNumberOfBytesToRead) {
    ssize_t n = read(f->fd, out + total, nNumberOfBytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (total) break;
      return FailWithErrno();
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
    // Pipes and terminals return what is there, as Windows does for them.
    if (!f->regularFile) break;
  }
  *lpNumberOfBytesRead = static_cast<DWORD>(total);
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (f->directory || !HasWriteAccess(*f)) return FailWith(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToWrite) return FailWith(ERROR_INVALID_PARAMETER);
  if (!lpNumberOfBytesWritten && !lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  const char* in = static_cast<const char*>(lpBuffer);
  size_t total = 0;
  if (lpOverlapped) {
    off_t offset;
    // Offset 0xFFFFFFFF:0xFFFFFFFF writes at the end of the file.
    if (lpOverlapped->Offset == 0xFFFFFFFFu && lpOverlapped->OffsetHigh == 0xFFFFFFFFu)
      offset = lseek(f->fd, 0, SEEK_END);
    else
      offset = OverlappedOffset(lpOverlapped);
    while (total < nNumberOfBytesToWrite) {
      ssize_t n = pwrite(f->fd, in + total, nNumberOfBytesToWrite - total, offset + static_cast<off_t>(total));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FailWithErrno();
      total += static_cast<size_t>(n);
    }
    if (!f->overlapped) lseek(f->fd, offset + static_cast<off_t>(total), SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = total;
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(total);
    return TRUE;
  }
  while (total < nNumberOfBytesToWrite) {
    ssize_t n = write(f->fd, in + total, nNumberOfBytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *lpNumberOfBytesWritten = static_cast<DWORD>(total);
      return FailWithErrno();
    }
    total += static_cast<size_t>(n);
  }
  *lpNumberOfBytesWritten = static_cast<DWORD>(total);
  return TRUE;
}

namespace {

bool SeekTo(FileObject& f, LONGLONG distance, DWORD method, LONGLONG& result) {
  if (method > FILE_END) return FailWith(ERROR_INVALID_PARAMETER);
  LONGLONG base = 0;
  if (method == FILE_CURRENT) {
    off_t cur = lseek(f.fd, 0, SEEK_CUR);
    if (cur < 0) return FailWithErrno();
    base = cur;
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return FailWithErrno();
    base = st.st_size;
  }
  LONGLONG target = base + distance;
  if (target < 0) return FailWith(ERROR_NEGATIVE_SEEK);
  if (lseek(f.fd, static_cast<off_t>(target), SEEK_SET) < 0) return FailWithErrno();
  result = target;
  return true;
}

}  // namespace

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = LookupFile(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  LONGLONG distance = lpDistanceToMoveHigh
                          ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                  static_cast<uint32_t>(lDistanceToMove))
                          : static_cast<LONGLONG>(lDistanceToMove);
  if (!lpDistanceToMoveHigh) {
    // Without the high part the new position must fit in 32 bits.
    LONGLONG probe;
    off_t saved = lseek(f->fd, 0, SEEK_CUR);
    if (!SeekTo(*f, distance, dwMoveMethod, probe)) return INVALID_SET_FILE_POINTER;
    if (probe > 0xFFFFFFFELL) {
      lseek(f->fd, saved, SEEK_SET);
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(probe);
  }
  LONGLONG result;
  if (!SeekTo(*f, distance, dwMoveMethod, result)) return INVALID_SET_FILE_POINTER;
  *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<uint64_t>(result) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  LONGLONG result;
  if (!SeekTo(*f, liDistanceToMove.QuadPart, dwMoveMethod, result)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = result;
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = LookupFile(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    FailWithErrno();
    return INVALID_FILE_SIZE;
  }
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  if (!lpFileSize) return FailWith(ERROR_INVALID_PARAMETER);
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FailWithErrno();
  lpFileSize->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (f->directory || !HasWriteAccess(*f)) return FailWith(ERROR_ACCESS_DENIED);
  off_t cur = lseek(f->fd, 0, SEEK_CUR);
  if (cur < 0) return FailWithErrno();
  if (ftruncate(f->fd, cur) != 0) return FailWithErrno();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!HasWriteAccess(*f)) return FailWith(ERROR_ACCESS_DENIED);
  if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) return FailWithErrno();
  return TRUE;
}

DWORD GetFileType(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    FailWithErrno();
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(ERROR_SUCCESS);
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_DISK;
}

namespace {

FILETIME CreationTimeOf(int fd, const struct stat& st) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts {};
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return detail::FileTimeFromTimespec(ts);
  }
  // Without a birth time the oldest time known stands in for it.
  const struct timespec& older = st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim;
  return detail::FileTimeFromTimespec(older);
}

}  // namespace

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FailWithErrno();
  if (lpCreationTime) *lpCreationTime = CreationTimeOf(f->fd, st);
  if (lpLastAccessTime) *lpLastAccessTime = detail::FileTimeFromTimespec(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = detail::FileTimeFromTimespec(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  (void)lpCreationTime;
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  // A zero FILETIME leaves the time unchanged, as does 0xFFFFFFFF:0xFFFFFFFF.
  auto use = [](const FILETIME* ft) {
    return ft && !(ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) &&
           !(ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu);
  };
  if (use(lpLastAccessTime)) times[0] = detail::TimespecFromFileTime(*lpLastAccessTime);
  if (use(lpLastWriteTime)) times[1] = detail::TimespecFromFileTime(*lpLastWriteTime);
  if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return TRUE;
  if (futimens(f->fd, times) != 0) return FailWithErrno();
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
  if (!info) return FailWith(ERROR_INVALID_PARAMETER);
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FailWithErrno();
  info->dwFileAttributes = detail::AttributesOf(f->hostPath, st);
  info->ftCreationTime = CreationTimeOf(f->fd, st);
  info->ftLastAccessTime = detail::FileTimeFromTimespec(st.st_atim);
  info->ftLastWriteTime = detail::FileTimeFromTimespec(st.st_mtim);
  info->dwVolumeSerialNumber = detail::VolumeSerialOfDevice(st.st_dev, f->hostPath);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  return TRUE;
}

namespace {

constexpr uint64_t kUserLockLimit = static_cast<uint64_t>(LLONG_MAX - 255);

bool RangeLock(FileObject& f, uint64_t offset, uint64_t length, short type, bool wait) {
  if (f.directory) return FailWith(ERROR_INVALID_FUNCTION);
  if (length == 0) return true;
  if (offset >= kUserLockLimit) return FailWith(ERROR_INVALID_PARAMETER);
  // Ranges reaching past the reserved share bytes are cut short of them; a
  // lock "to the end of everything" still covers every real offset.
  if (length > kUserLockLimit - offset) length = kUserLockLimit - offset;
  int fd = f.fd;
  if (type == F_WRLCK) {
    int mode = fcntl(f.fd, F_GETFL);
    if ((mode & O_ACCMODE) == O_RDONLY) {
      // Windows locks exclusively through read-only handles too; the host
      // needs a writable descriptor for that, so one is opened beside it.
      std::lock_guard<std::mutex> guard(f.lock);
      if (f.userLockFd < 0) {
        std::string self = "/proc/self/fd/" + std::to_string(f.fd);
        f.userLockFd = open(self.c_str(), O_RDWR | O_CLOEXEC);
        if (f.userLockFd < 0) f.userLockFd = f.fd;
      }
      fd = f.userLockFd;
      if (fd == f.fd) type = F_RDLCK;
    }
  } else if (f.userLockFd >= 0) {
    fd = f.userLockFd;
  }
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) {
      std::lock_guard<std::mutex> guard(f.lock);
      f.lockedRanges.emplace_back(offset, length);
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return FailWith(ERROR_LOCK_VIOLATION);
    return FailWithErrno();
  }
}

bool RangeUnlock(FileObject& f, uint64_t offset, uint64_t length) {
  if (length > kUserLockLimit - std::min(offset, kUserLockLimit)) length = kUserLockLimit - std::min(offset, kUserLockLimit);
  // Windows unlocks only a range exactly as it was locked through this handle.
  {
    std::lock_guard<std::mutex> guard(f.lock);
    auto it = std::find(f.lockedRanges.begin(), f.lockedRanges.end(), std::make_pair(offset, length));
    if (length == 0 || it == f.lockedRanges.end()) return FailWith(ERROR_NOT_LOCKED);
    f.lockedRanges.erase(it);
  }
  for (int fd : {f.fd, f.userLockFd}) {
    if (fd < 0) continue;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) return FailWithErrno();
  }
  return true;
}

uint64_t Combine(DWORD low, DWORD high) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  return RangeLock(*f, Combine(dwFileOffsetLow, dwFileOffsetHigh),
                   Combine(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh), F_WRLCK, false);
}

BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  return RangeUnlock(*f, Combine(dwFileOffsetLow, dwFileOffsetHigh),
                     Combine(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
}

BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped) {
  if (dwReserved != 0 || !lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  return RangeLock(*f, OverlappedOffset(lpOverlapped), Combine(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh),
                   (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK, !(dwFlags & LOCKFILE_FAIL_IMMEDIATELY));
}

BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                  LPOVERLAPPED lpOverlapped) {
  if (dwReserved != 0 || !lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  return RangeUnlock(*f, OverlappedOffset(lpOverlapped), Combine(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
}
