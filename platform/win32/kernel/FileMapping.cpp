// File mappings and their views. Paging-file mappings are memory of our
// own: an anonymous memfd for an unnamed one, a POSIX shared-memory segment
// (0600) for a named one, registered in the kernel namespace so that every
// process of the user finds it by name. A view holds its mapping, so the
// name lives on until the last view and handle are gone.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/kernel/detail/FileBacking.h"
#include "platform/win32/kernel/detail/Namespace.h"

namespace sonvera::win32::kernel {
namespace {

// Windows allocation granularity: view offsets and base addresses must be multiples of it, which
// is coarser than the usual 4 KiB host page.
constexpr uint64_t kGranularity = 65536;

// Owns the descriptor of the storage and, for a named mapping, one reference on the namespace
// entry. Handles and views share it through shared_ptr, so both are given up when the last of them
// goes.
class MappingObject : public KernelObject {
 public:
  MappingObject(int fd, uint64_t size, DWORD protect, DWORD access) : fd_(fd), size_(size), protect_(protect), access_(access) {}
  // Takes the table lock itself for a named mapping, so the last reference should be dropped while
  // that lock is not held.
  ~MappingObject() override {
    if (fd_ >= 0) close(fd_);
    if (ns_) {
      TableLock table(ns_);
      ns_->Release(index_, generation_);
    }
  }
  // Hands over a reference the caller already holds; nothing is added here. From this call on the
  // destructor releases it, so an error path must release by hand only before this point.
  void SetShared(Namespace* ns, int32_t index, uint32_t generation) {
    ns_ = ns;
    index_ = index;
    generation_ = generation;
  }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  DWORD protect() const { return protect_; }
  DWORD access() const { return access_; }

 private:
  int fd_;
  uint64_t size_;
  DWORD protect_;  // PAGE_* of the mapping
  DWORD access_;   // FILE_MAP_* the handle was opened with
  Namespace* ns_ = nullptr;
  int32_t index_ = -1;
  uint32_t generation_ = 0;
};

// The length is kept as requested, not rounded to pages: munmap rounds it up, and FlushViewOfFile
// uses it as the exact end of the view.
struct View {
  size_t length;
  std::shared_ptr<MappingObject> mapping;
};

struct ViewTable {
  std::mutex lock;
  std::map<uintptr_t, View> views;  // by base address
};

// Never destroyed, so a view can still be unmapped from a static destructor while the process
// exits.
ViewTable& Views() {
  static ViewTable* table = new ViewTable;
  return *table;
}

// True only when writes reach the shared storage. Copy-on-write protections are kept apart because
// they need no write access to the file.
bool Writable(DWORD protect) { return protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE; }
bool CopyOnWrite(DWORD protect) { return protect == PAGE_WRITECOPY || protect == PAGE_EXECUTE_WRITECOPY; }
bool Executable(DWORD protect) {
  return protect == PAGE_EXECUTE_READ || protect == PAGE_EXECUTE_READWRITE || protect == PAGE_EXECUTE_WRITECOPY;
}

// Maps a view on a 64 KiB boundary, where Windows places every view: a
// reservation with room to align, the view laid over it, the slack trimmed.
void* MapAligned(size_t length, int prot, int flags, int fd, off_t offset) {
  // With length 0x2000 and a reservation starting at 0x...3000, the span is 0x12000 and the view
  // goes to 0x...10000. The 0xD000 bytes before it and the 0x3000 bytes after it are unmapped.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const size_t span = length + kGranularity;
  void* raw = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return MAP_FAILED;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kGranularity - 1) & ~(kGranularity - 1);
  // MAP_FIXED replaces part of our own reservation in one step. Unmapping the range first would
  // let another thread's mmap take it in between.
  void* view = mmap(reinterpret_cast<void*>(aligned), length, prot, flags | MAP_FIXED, fd, offset);
  if (view == MAP_FAILED) {
    // munmap may change errno, and the caller turns it into the Windows error.
    int err = errno;
    munmap(raw, span);
    errno = err;
    return MAP_FAILED;
  }
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + ((length + page - 1) & ~(page - 1));
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  return view;
}

// Opens the storage of an existing named mapping entry in this process.
int OpenEntryStorage(Namespace* ns, int32_t index) {
  Entry* e = ns->At(index);
  if (e->mapping.fileBacked) {
    // Read-only is enough for a copy-on-write mapping, since its writes stay in private pages.
    int fd = open(e->mapping.path, (Writable(e->mapping.protect) ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) FailWithErrno();
    return fd;
  }
  // There is no O_CREAT, so this only succeeds while the creator's segment exists. Index and
  // generation must give the same name that CreateFileMappingW used.
  int fd = shm_open(ns->MappingSegmentName(index, e->generation).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) FailWithErrno();
  return fd;
}

// The handle for an existing named mapping: takes this process's reference.
std::shared_ptr<MappingObject> OpenExisting(Namespace* ns, int32_t index, DWORD access) {
  // Both callers hold the table lock, which keeps the entry in place between the lookup and
  // AddRef.
  Entry* e = ns->At(index);
  // Names are shared with other kinds of kernel object, so a match may not be a mapping at all.
  if (e->kind != static_cast<uint32_t>(ObjectKind::Mapping)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The reference comes before the storage is opened, and is given back by hand if opening fails
  // because no MappingObject owns it yet.
  if (!ns->AddRef(index)) return nullptr;
  uint32_t generation = e->generation;
  int fd = OpenEntryStorage(ns, index);
  if (fd < 0) {
    DWORD error = GetLastError();
    ns->Release(index, generation);
    SetLastError(error);
    return nullptr;
  }
  // Size and protection come from the entry. A second CreateFileMappingW for the same name
  // therefore gets the first creator's values, whatever it passed itself.
  auto object = std::make_shared<MappingObject>(fd, e->mapping.size, e->mapping.protect, access);
  object->SetShared(ns, index, generation);
  return object;
}

}  // namespace
}  // namespace sonvera::win32::kernel

using namespace sonvera::win32;
using namespace sonvera::win32::kernel;

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR rawName) {
  // The low byte is the page protection and the rest are section flags: SEC_COMMIT |
  // PAGE_READWRITE, 0x08000004, splits into 0x04 and 0x08000000. Apart from SEC_IMAGE, the
  // accepted flags change nothing further down.
  const DWORD pageProtect = protect & 0xFFu;
  const DWORD sectionFlags = protect & ~0xFFu;
  if (!(pageProtect == PAGE_READONLY || pageProtect == PAGE_READWRITE || pageProtect == PAGE_WRITECOPY ||
        pageProtect == PAGE_EXECUTE_READ || pageProtect == PAGE_EXECUTE_READWRITE ||
        pageProtect == PAGE_EXECUTE_WRITECOPY) ||
      (sectionFlags & ~(SEC_FILE | SEC_IMAGE | SEC_RESERVE | SEC_COMMIT | SEC_NOCACHE | SEC_LARGE_PAGES))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (sectionFlags & SEC_IMAGE) {
    // Executable images are not loaded through mappings here.
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::wstring name;
  if (!ParseObjectName(rawName, name)) return nullptr;
  // INVALID_HANDLE_VALUE asks for paging-file memory, while a null handle was already refused
  // above as an error.
  const bool paging = file == INVALID_HANDLE_VALUE;
  uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  // Zero means "as large as the file", which PrepareFileBacking fills in later; paging memory has
  // no file to take a size from.
  if (paging && size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // off_t is signed, so a larger value would turn negative in ftruncate and mmap.
  if (size > static_cast<uint64_t>(INT64_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }

  std::shared_ptr<MappingObject> object;
  bool existed = false;
  if (name.empty()) {
    int fd = -1;
    std::string path;
    if (paging) {
      fd = memfd_create("sonvera-mapping", MFD_CLOEXEC);
      if (fd < 0) return FailWithErrno(), nullptr;
      // A new memfd is empty; growing it gives zero-filled pages, as a paging-file mapping must
      // start out.
      if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        int err = errno;
        close(fd);
        // No disk is visible to the caller here, so a full backing store is reported as lack of
        // memory.
        SetLastError(ErrorFromErrno(err) == ERROR_DISK_FULL ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(err));
        return nullptr;
      }
    } else if (!PrepareFileBacking(file, Writable(pageProtect), size, fd, path)) {
      return nullptr;
    }
    object = std::make_shared<MappingObject>(fd, size, pageProtect, FILE_MAP_ALL_ACCESS);
  } else {
    Namespace* ns = Namespace::Get();
    if (!ns) return nullptr;
    int fileFd = -1;
    std::string path;
    // Paging memory is settled in the first pass. A new file mapping uses the first pass to find
    // the name free, prepares the file unlocked, and inserts it in the second; if another process
    // created the name meanwhile, the second pass opens that one instead.
    for (int pass = 0; pass < 2 && !object; ++pass) {
      {
        TableLock table(ns);
        int32_t index = ns->Find(name);
        if (index >= 0) {
          // The name already exists, so the file prepared in the first pass is not used.
          if (fileFd >= 0) close(fileFd);
          object = OpenExisting(ns, index, FILE_MAP_ALL_ACCESS);
          if (!object) return nullptr;
          existed = true;
          break;
        }
        if (paging || fileFd >= 0) {
          // The terminating zero must fit too, hence >=. Checking before Insert leaves no entry to
          // undo.
          if (!paging && path.size() >= kPathBytes) {
            close(fileFd);
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
          }
          index = ns->Insert(name, ObjectKind::Mapping);
          if (index < 0) {
            if (fileFd >= 0) close(fileFd);
            return nullptr;
          }
          Entry* e = ns->At(index);
          // Filled in before the table lock is dropped, so another process that finds the name
          // sees a complete entry.
          e->mapping.size = size;
          e->mapping.protect = pageProtect;
          e->mapping.fileBacked = paging ? 0 : 1;
          int fd = fileFd;
          if (paging) {
            std::string segment = ns->MappingSegmentName(index, e->generation);
            // O_EXCL makes a leftover segment of the same name an error instead of handing its old
            // contents to a new mapping.
            fd = shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            // The umask may have removed bits from the mode given to shm_open; fchmod sets exactly
            // 0600.
            if (fd >= 0 && (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)) {
              int err = errno;
              close(fd);
              errno = err;
              fd = -1;
            }
            if (fd < 0) {
              // Translated before Release, which may overwrite errno.
              DWORD error = ErrorFromErrno(errno);
              ns->Release(index, e->generation);  // also removes the segment
              SetLastError(error == ERROR_DISK_FULL ? ERROR_NOT_ENOUGH_MEMORY : error);
              return nullptr;
            }
          } else {
            e->mapping.pathLength = static_cast<uint32_t>(path.size());
            std::memcpy(e->mapping.path, path.data(), path.size());
            e->mapping.path[path.size()] = 0;
          }
          object = std::make_shared<MappingObject>(fd, size, pageProtect, FILE_MAP_ALL_ACCESS);
          object->SetShared(ns, index, e->generation);
          break;
        }
      }
      // A new file-backed mapping: prepare the file outside the table lock
      // (it may grow the file), then look again.
      if (!PrepareFileBacking(file, Writable(pageProtect), size, fileFd, path)) return nullptr;
    }
  }
  // If no handle can be made, the object dies on return and its destructor gives back the
  // descriptor and the namespace reference.
  HANDLE handle = RegisterHandle(object);
  if (!handle) return nullptr;
  // Set last, since earlier calls may have changed the error. Callers learn only from this value
  // whether a valid handle refers to an older mapping.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL, LPCWSTR rawName) {
  if (!rawName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::wstring name;
  if (!ParseObjectName(rawName, name)) return nullptr;
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  Namespace* ns = Namespace::Get();
  if (!ns) return nullptr;
  std::shared_ptr<MappingObject> object;
  {
    TableLock table(ns);
    int32_t index = ns->Find(name);
    if (index < 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    Entry* e = ns->At(index);
    // The kind is tested first because the mapping fields have meaning only for mapping entries;
    // other kinds go on to OpenExisting, which refuses them. Write access to a copy-on-write
    // mapping passes, as its views become private copies.
    if (e->kind == static_cast<uint32_t>(ObjectKind::Mapping) && (desiredAccess & FILE_MAP_WRITE) &&
        !Writable(e->mapping.protect) && !CopyOnWrite(e->mapping.protect)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    object = OpenExisting(ns, index, desiredAccess);
    if (!object) return nullptr;
  }
  return RegisterHandle(object);
}

LPVOID MapViewOfFileEx(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes,
                       LPVOID baseAddress) {
  std::shared_ptr<MappingObject> object = LookupHandleAs<MappingObject>(mapping);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const DWORD access = desiredAccess;
  const bool exec = access & FILE_MAP_EXECUTE;
  // Compared for equality, not as a bit test: FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit
  // as well, yet asks for a shared writable view.
  bool copy = (access & ~FILE_MAP_EXECUTE) == FILE_MAP_COPY;
  bool write = !copy && (access & FILE_MAP_WRITE);
  const bool read = copy || write || (access & FILE_MAP_READ);
  if (!read) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (write && !Writable(object->protect())) {
    // A write view of a copy-on-write mapping is a private copy.
    if (!CopyOnWrite(object->protect())) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    write = false;
    copy = true;
  }
  DWORD handleAccess = object->access();
  // Runs after the switch to a private copy, so such a view needs no write access on the handle.
  if ((write && !(handleAccess & FILE_MAP_WRITE)) || (exec && !Executable(object->protect()))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  // A null base address has remainder 0 and passes; MapAligned then chooses the place.
  if (offset % kGranularity != 0 || reinterpret_cast<uintptr_t>(baseAddress) % kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The first test guarantees offset < size, so the subtraction cannot wrap. With size 100000,
  // offset 65536 and bytes 0, the view is the remaining 34464 bytes.
  if (offset >= object->size() || (bytes != 0 && bytes > object->size() - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const size_t length = bytes ? bytes : static_cast<size_t>(object->size() - offset);
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0) | (exec ? PROT_EXEC : 0);
  int flags = copy ? MAP_PRIVATE : MAP_SHARED;
  // MAP_FIXED_NOREPLACE fails if the range is occupied, where MAP_FIXED would silently replace
  // whatever is mapped there.
  void* view = baseAddress ? mmap(baseAddress, length, prot, flags | MAP_FIXED_NOREPLACE, object->fd(),
                                  static_cast<off_t>(offset))
                           : MapAligned(length, prot, flags, object->fd(), static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(baseAddress ? ERROR_INVALID_ADDRESS : ErrorFromErrno(errno) == ERROR_ACCESS_DENIED
                                                            ? ERROR_ACCESS_DENIED
                                                            : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Kernels that do not know MAP_FIXED_NOREPLACE treat the address as a hint and may map
  // elsewhere.
  if (baseAddress && view != baseAddress) {
    munmap(view, length);
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  t.views[reinterpret_cast<uintptr_t>(view)] = View{length, std::move(object)};
  return view;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  return MapViewOfFileEx(mapping, desiredAccess, offsetHigh, offsetLow, bytes, nullptr);
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  ViewTable& t = Views();
  std::shared_ptr<MappingObject> keep;  // released after the table lock
  {
    std::lock_guard<std::mutex> guard(t.lock);
    // Only the exact base address matches; an address inside a view is refused.
    auto it = t.views.find(reinterpret_cast<uintptr_t>(baseAddress));
    if (it == t.views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // Unmapped and erased under one lock: the kernel may give the address to a new view at once,
    // and that view can be recorded only after the old entry is gone.
    munmap(const_cast<LPVOID>(baseAddress), it->second.length);
    keep = std::move(it->second.mapping);
    t.views.erase(it);
  }
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T bytes) {
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t p = reinterpret_cast<uintptr_t>(baseAddress);
  // The first view above p, stepped back once, is the only one that can contain p; its end is
  // checked next.
  auto it = t.views.upper_bound(p);
  if (it == t.views.begin()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  --it;
  uintptr_t end = it->first + it->second.length;
  if (p >= end) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // msync needs a page-aligned start. For a view at 0x10000 of length 0x3000, p = 0x11800 and
  // bytes = 0x100 give begin 0x11000 and stop 0x11900.
  uintptr_t begin = p & ~(page - 1);
  // Comparing with end - p clips long requests to the view and avoids overflow in p + bytes.
  uintptr_t stop = bytes == 0 || bytes > end - p ? end : p + bytes;
  if (msync(reinterpret_cast<void*>(begin), stop - begin, MS_SYNC) != 0) return FailWithErrno();
  return TRUE;
}
