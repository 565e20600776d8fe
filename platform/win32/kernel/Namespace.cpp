/*
 * Keeps a table of named kernel objects in a shared memory segment that all processes of one user
 * open, so that they can find each other's objects by name. Get maps the segment once per process,
 * initialises it if it is new and sweeps out leftovers. Each entry counts references per process,
 * and it is freed when no live process holds one. Except for Get, the methods that read or change
 * entries do not lock by themselves: callers put Lock and Unlock around them, and around any Find
 * and Insert that must act as one step. Generations tell a reused slot from the object that was
 * there before.
 */
#include "platform/win32/kernel/detail/Namespace.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <linux/futex.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/detail/Identity.h"

namespace sonvera::win32::kernel {

namespace {
constexpr uint32_t kMagic = 0x534B4E31;  // "SKN1"
// Bumped whenever the layout changes, so builds of different layouts never
// share a segment.
constexpr int kLayoutVersion = 1;
// How often this thread has entered Lock without leaving. One counter per thread is enough because
// Get creates a single instance.
thread_local int t_lockDepth = 0;
}  // namespace

// The start of the shared segment, read by every process that maps it, so it holds no pointers.
// The entries follow at the next 4096-byte boundary.
struct Namespace::Header {
  uint32_t magic;
  uint32_t capacity;
  uint32_t entrySize;
  uint32_t wakeWord;
  pthread_mutex_t lock;
  uint32_t nextGeneration;
  // Kept apart from the entries so that a scan touches only these pages.
  uint32_t inUse[kEntries];
  uint32_t nameHash[kEntries];
};

namespace {

uint32_t HashName(std::wstring_view name) {
  uint32_t h = 2166136261u;
  for (wchar_t c : name) {
    h ^= static_cast<uint32_t>(c);
    h *= 16777619u;
  }
  // Setting the lowest bit keeps 0 for cleared slots. Different names may share a hash, so Find
  // compares the names as well.
  return h | 1u;  // never 0
}

// The comparison is exact, including case. Characters are widened because entries store them as
// 32-bit values.
bool NameEquals(const Entry& e, std::wstring_view name) {
  if (e.nameLength != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (e.name[i] != static_cast<uint32_t>(name[i])) return false;
  return true;
}

}  // namespace

std::string Namespace::SegmentName() {
  // The layout is part of the name: builds that disagree about it never
  // open each other's segment.
  return "/sonvera-" + std::to_string(getuid()) + "-kernel-" + std::to_string(kLayoutVersion) + "-" +
         std::to_string(sizeof(Entry)) + "x" + std::to_string(kEntries);
}

// Returns the one instance of this process, or null with the last error set. A failure is not
// remembered, so the next call tries again from the start.
Namespace* Namespace::Get() {
  static std::mutex initLock;
  static Namespace* instance = nullptr;
  std::lock_guard<std::mutex> guard(initLock);
  if (instance) return instance;

  const std::string name = SegmentName();
  // Rounded up to a multiple of 4096: a header of 5000 bytes would take 8192.
  const size_t headerBytes = (sizeof(Header) + 4095) & ~size_t(4095);
  const size_t total = headerBytes + sizeof(Entry) * kEntries;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool created = true;
    // O_EXCL lets exactly one process create the segment, and that one initialises it. The others
    // open what exists and wait for it.
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (fd < 0 && errno == ENOENT) continue;  // removed in between
    }
    if (fd < 0) {
      FailWithErrno();
      return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
      // Someone else's segment under our name: never trust it.
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (created && ftruncate(fd, static_cast<off_t>(total)) != 0) {
      // Saved first, because close and shm_unlink may overwrite errno.
      int err = errno;
      close(fd);
      shm_unlink(name.c_str());
      SetLastError(ErrorFromErrno(err));
      return nullptr;
    }
    if (!created) {
      // The creator may still be sizing and initialising it.
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) < total &&
             std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (static_cast<size_t>(st.st_size) != total) {
        // A creator that died half-way, or a different layout: start afresh.
        close(fd);
        shm_unlink(name.c_str());
        continue;
      }
    }
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping keeps the segment alive without the descriptor.
    close(fd);
    if (base == MAP_FAILED) {
      FailWithErrno();
      return nullptr;
    }
    auto* header = static_cast<Header*>(base);
    if (created) {
      pthread_mutexattr_t attr;
      pthread_mutexattr_init(&attr);
      // Shared, because the mutex is locked from several processes; robust, so that the death of a
      // holder is reported to the next locker instead of blocking it for good.
      pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
      pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
      pthread_mutex_init(&header->lock, &attr);
      pthread_mutexattr_destroy(&attr);
      header->capacity = kEntries;
      header->entrySize = sizeof(Entry);
      header->nextGeneration = 1;
      // Written last, with release order: a process that reads the magic with acquire order also
      // sees the finished mutex and fields. Everything not set here is zero from ftruncate, so all
      // slots start out free.
      __atomic_store_n(&header->magic, kMagic, __ATOMIC_RELEASE);
    } else {
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (__atomic_load_n(&header->magic, __ATOMIC_ACQUIRE) != kMagic &&
             std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (header->magic != kMagic || header->capacity != kEntries || header->entrySize != sizeof(Entry)) {
        munmap(base, total);
        shm_unlink(name.c_str());
        continue;
      }
    }
    instance = new Namespace(header, reinterpret_cast<Entry*>(static_cast<char*>(base) + headerBytes));
    // What processes that ended without closing left behind goes now.
    instance->Lock();
    instance->Sweep();
    instance->Unlock();
    return instance;
  }
  SetLastError(ERROR_GEN_FAILURE);
  return nullptr;
}

// A thread may nest calls: only the outermost Lock takes the shared mutex, and only the matching
// last Unlock gives it back.
void Namespace::Lock() {
  if (t_lockDepth++ > 0) return;
  // EOWNERDEAD still means the lock is now held. If it were not marked consistent before the
  // unlock, the mutex would become unusable for every process.
  int rc = pthread_mutex_lock(&header_->lock);
  if (rc == EOWNERDEAD) {
    // A process died inside the table; every update leaves the table usable
    // entry by entry, so carry on.
    pthread_mutex_consistent(&header_->lock);
  }
}

void Namespace::Unlock() {
  if (--t_lockDepth > 0) return;
  pthread_mutex_unlock(&header_->lock);
}

uint32_t* Namespace::WakeWord() { return &header_->wakeWord; }

void Namespace::Wake() {
  // The word changes before the wake call, so a waiter that read the old value but is not asleep
  // yet finds a mismatch in the futex call and returns at once.
  __atomic_add_fetch(&header_->wakeWord, 1u, __ATOMIC_SEQ_CST);
  // Not the process-private form, since waiters may be in other processes. INT_MAX wakes all of
  // them.
  syscall(SYS_futex, &header_->wakeWord, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The generation keeps a reused slot from opening the segment of the mapping that held it before.
std::string Namespace::MappingSegmentName(int32_t index, uint32_t generation) const {
  return "/sonvera-" + std::to_string(getuid()) + "-map-" + std::to_string(index) + "-" + std::to_string(generation);
}

// Clears the references of processes that have ended. The start time is checked along with the
// pid, because the system may have given that pid to a new process.
void Namespace::DropDeadRefs(int32_t index) {
  Entry& e = entries_[index];
  int32_t self = CurrentPid();
  for (ProcessRef& r : e.refs) {
    if (r.count == 0 || r.pid == self) continue;
    if (!ProcessAlive(r.pid, r.start)) r = ProcessRef{};
  }
}

void Namespace::FreeIfUnused(int32_t index) {
  Entry& e = entries_[index];
  for (const ProcessRef& r : e.refs)
    if (r.count != 0) return;
  // Only mappings without a file have a segment of their own. Its name is built from the
  // generation, and views already mapped stay valid after the unlink.
  if (e.kind == static_cast<uint32_t>(ObjectKind::Mapping) && !e.mapping.fileBacked)
    shm_unlink(MappingSegmentName(index, e.generation).c_str());
  header_->inUse[index] = 0;
  header_->nameHash[index] = 0;
  e.kind = 0;
  e.nameLength = 0;
}

void Namespace::Sweep() {
  for (uint32_t i = 0; i < kEntries; ++i) {
    if (!header_->inUse[i]) continue;
    DropDeadRefs(static_cast<int32_t>(i));
    FreeIfUnused(static_cast<int32_t>(i));
  }
}

// Returns the slot or -1, without adding a reference. An entry held only by ended processes is
// freed on the way and reported as not found.
int32_t Namespace::Find(std::wstring_view name) {
  uint32_t hash = HashName(name);
  for (uint32_t i = 0; i < kEntries; ++i) {
    if (!header_->inUse[i] || header_->nameHash[i] != hash) continue;
    if (!NameEquals(entries_[i], name)) continue;
    DropDeadRefs(static_cast<int32_t>(i));
    FreeIfUnused(static_cast<int32_t>(i));
    return header_->inUse[i] ? static_cast<int32_t>(i) : -1;
  }
  return -1;
}

// Does not look for an existing entry of that name, and the name must fit the entry's array;
// ParseObjectName enforces that limit. The new entry starts with one reference for the calling
// process.
int32_t Namespace::Insert(std::wstring_view name, ObjectKind kind) {
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < kEntries; ++i) {
      if (header_->inUse[i]) continue;
      Entry& e = entries_[i];
      std::memset(&e, 0, sizeof e);
      uint32_t gen = header_->nextGeneration++;
      // Skips 0 on wrap-around, because the generation also marks the slot as used: after
      // 0xFFFFFFFF comes 1.
      if (header_->nextGeneration == 0) header_->nextGeneration = 1;
      e.kind = static_cast<uint32_t>(kind);
      e.generation = gen;
      e.nameLength = static_cast<uint32_t>(name.size());
      for (size_t k = 0; k < name.size(); ++k) e.name[k] = static_cast<uint32_t>(name[k]);
      e.refs[0] = ProcessRef{CurrentPid(), 1, CurrentProcessStartTime()};
      header_->nameHash[i] = HashName(name);
      // Set last, so a process that dies while filling the entry leaves the slot free.
      header_->inUse[i] = gen;
      return static_cast<int32_t>(i);
    }
    // Full: drop what ended processes left behind and look again.
    Sweep();
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return -1;
}

// Each process takes one slot in `refs` however many references it holds. It fails only when the
// slots are all taken by other processes that are still alive.
bool Namespace::AddRef(int32_t index) {
  Entry& e = entries_[index];
  int32_t self = CurrentPid();
  for (ProcessRef& r : e.refs) {
    if (r.count != 0 && r.pid == self) {
      ++r.count;
      return true;
    }
  }
  DropDeadRefs(index);
  for (ProcessRef& r : e.refs) {
    if (r.count == 0) {
      r = ProcessRef{self, 1, CurrentProcessStartTime()};
      return true;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

void Namespace::Release(int32_t index, uint32_t generation) {
  Entry& e = entries_[index];
  // A stale index is ignored: if the slot was freed or now holds another object, its references
  // are left alone.
  if (!header_->inUse[index] || e.generation != generation) return;
  int32_t self = CurrentPid();
  for (ProcessRef& r : e.refs) {
    if (r.count != 0 && r.pid == self) {
      if (--r.count == 0) r = ProcessRef{};
      break;
    }
  }
  // Processes that ended while holding it must not keep it alive.
  DropDeadRefs(index);
  FreeIfUnused(index);
}

// A null name succeeds with an empty result. `out` is cleared first, so it is empty after a
// failure too.
bool ParseObjectName(LPCWSTR name, std::wstring& out) {
  out.clear();
  if (!name) return true;
  std::wstring_view text(name);
  auto strip = [&](std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (towlower(text[i]) != towlower(prefix[i])) return false;
    text.remove_prefix(prefix.size());
    return true;
  };
  // At most one prefix is removed, in any letter case, and the rest keeps its case: "global\Foo"
  // and "Local\Foo" both give "Foo". "Global\Local\Foo" still has a backslash left and is refused
  // below.
  if (!strip(L"Global\\")) strip(L"Local\\");
  if (text.find(L'\\') != std::wstring_view::npos) {
    // Another session's or a private namespace: not here.
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // The limit applies to what is left after the prefix.
  if (text.size() > kNameChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  out.assign(text);
  return true;
}

}  // namespace sonvera::win32::kernel
