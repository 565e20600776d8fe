#pragma once
// The per-user namespace of named kernel objects: one POSIX shared-memory
// segment (owner-only, 0600) holding a table of entries, a robust
// process-shared lock over the whole table, and a futex word that every
// change of a shared object's state advances.
//
// Each entry counts the handles every process holds on it; the entry (and
// its name) goes when the count reaches zero. References of processes that
// ended without closing are dropped when the entry is looked up or the
// table needs room.
//
// Lock order: WaitHubMutex() before the table lock. The table lock is
// recursive per thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/detail/SyncState.h"

namespace sonvera::win32::kernel {

constexpr uint32_t kNameChars = MAX_PATH;
constexpr uint32_t kProcessRefs = 32;
constexpr uint32_t kEntries = 512;
constexpr uint32_t kPathBytes = 1024;

struct ProcessRef {
  int32_t pid;
  uint32_t count;
  uint64_t start;
};

struct MappingRecord {
  uint64_t size;
  uint32_t protect;
  uint32_t fileBacked;    // path names the file; else a segment of our own
  uint32_t pathLength;
  char path[kPathBytes];  // host path of the file behind a file-backed mapping
};

struct Entry {
  uint32_t kind;        // ObjectKind; None for a free entry
  uint32_t generation;  // changes with every reuse of the entry
  uint32_t nameLength;
  uint32_t reserved;
  uint32_t name[kNameChars];  // code points, compared exactly (names are case sensitive)
  ProcessRef refs[kProcessRefs];
  union {
    SyncState sync;
    MappingRecord mapping;
  };
};

class Namespace {
 public:
  // The namespace of this user, created on first use. Null with the last
  // error set when the segment cannot be made or is not ours.
  static Namespace* Get();
  static std::string SegmentName();

  void Lock();
  void Unlock();

  // All of the following need the lock held.
  // The entry named `name`, or -1. References of ended processes on that
  // entry are dropped first; an entry left without references is freed.
  int32_t Find(std::wstring_view name);
  // A new entry of `kind` with one reference of this process, or -1 with the
  // last error set (the table is full).
  int32_t Insert(std::wstring_view name, ObjectKind kind);
  Entry* At(int32_t index) { return &entries_[index]; }
  // Adds this process's reference; false with the last error set when the
  // entry has no room for another process.
  bool AddRef(int32_t index);
  // Drops one reference of this process when the entry is still generation
  // `generation`; frees the entry at zero.
  void Release(int32_t index, uint32_t generation);

  // Advances the wake word and wakes every process waiting on it.
  void Wake();
  uint32_t* WakeWord();

  // The name of the data segment behind a named paging-file mapping entry.
  std::string MappingSegmentName(int32_t index, uint32_t generation) const;

 private:
  struct Header;
  Namespace(Header* header, Entry* entries) : header_(header), entries_(entries) {}
  void DropDeadRefs(int32_t index);
  void FreeIfUnused(int32_t index);
  void Sweep();

  Header* header_;
  Entry* entries_;
};

// Holds the table lock for a scope (no-op when `take` is false).
class TableLock {
 public:
  explicit TableLock(Namespace* ns, bool take = true) : ns_(take ? ns : nullptr) {
    if (ns_) ns_->Lock();
  }
  ~TableLock() {
    if (ns_) ns_->Unlock();
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  Namespace* ns_;
};

// Parses a Win32 object name: strips "Global\" or "Local\", rejects other
// namespaces (ERROR_PATH_NOT_FOUND) and over-long names
// (ERROR_FILENAME_EXCED_RANGE). An empty result means an unnamed object.
bool ParseObjectName(LPCWSTR name, std::wstring& out);

}  // namespace sonvera::win32::kernel
