// Local/global memory blocks, heaps and virtual memory.

#include "platform/win32/kernel/Memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// ---- local and global memory. Every block is in one table keyed by its
// handle, so a stale or foreign value is looked up, never dereferenced.
// Fixed blocks use their address as the handle; moveable blocks get a
// handle of their own (an odd-looking small value Windows code never
// dereferences) and their data may move on reallocation.

struct Block {
  void* data = nullptr;
  // The size the caller asked for, not what the allocator really set aside; a zero-byte block
  // records 0 although one byte is allocated.
  SIZE_T size = 0;
  bool moveable = false;
  // Counted for moveable blocks only; a fixed block stays at 0.
  unsigned locks = 0;
};

struct BlockTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, Block> blocks;  // by handle
  // Data address back to handle, for moveable blocks only. It has to change together with `blocks`
  // whenever a moveable block's data is allocated, moved or freed, or MemHandle would answer with
  // a stale handle.
  std::unordered_map<uintptr_t, uintptr_t> moveableByData;
  uintptr_t nextMoveable = 0x10008;
};

// The table is created on first use and never deleted, so it stays usable for calls made while
// other static objects are being destroyed at exit.
BlockTable& Blocks() {
  static BlockTable* table = new BlockTable;
  return *table;
}

void* AllocateData(SIZE_T bytes, bool zero) {
  // A zero-byte block still gets an address of its own.
  return zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
}

// The data is allocated before the lock is taken, so the table is held only while the block is
// registered. Flags other than GMEM_ZEROINIT and GMEM_MOVEABLE have no effect here.
HGLOBAL MemAlloc(UINT flags, SIZE_T bytes) {
  void* data = AllocateData(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block b{data, bytes, (flags & GMEM_MOVEABLE) != 0, 0};
  uintptr_t handle;
  if (b.moveable) {
    // Moveable handles come from a counter and are not reused after a free: the first is 0x10008,
    // then 0x10010, then 0x10018.
    handle = t.nextMoveable;
    t.nextMoveable += 8;
    t.moveableByData[reinterpret_cast<uintptr_t>(data)] = handle;
  } else {
    handle = reinterpret_cast<uintptr_t>(data);
  }
  t.blocks[handle] = b;
  return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL MemFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  BlockTable& t = Blocks();
  void* data = nullptr;
  {
    // Both table entries go before the data is freed. The other way round, the allocator could
    // hand the same address to another thread, and this call would then erase the new block's
    // entry.
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.blocks.find(reinterpret_cast<uintptr_t>(mem));
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    data = it->second.data;
    if (it->second.moveable) t.moveableByData.erase(reinterpret_cast<uintptr_t>(data));
    t.blocks.erase(it);
  }
  std::free(data);
  return nullptr;
}

// For a fixed block this only returns its address. For a moveable block it also raises the lock
// count, which stops at GMEM_LOCKCOUNT (255) so that it fits the low byte MemFlags returns.
LPVOID MemLock(HGLOBAL mem) {
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block& b = it->second;
  if (b.moveable && b.locks < GMEM_LOCKCOUNT) ++b.locks;
  return b.data;
}

// The return value says whether locks remain, so FALSE is not always an error. With two locks
// held, the first call returns TRUE, the second returns FALSE with ERROR_SUCCESS, and a third
// returns FALSE with ERROR_NOT_LOCKED.
BOOL MemUnlock(HGLOBAL mem) {
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& b = it->second;
  if (!b.moveable || b.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b.locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

SIZE_T MemSize(HGLOBAL mem) {
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

UINT MemFlags(HGLOBAL mem) {
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return it->second.locks & GMEM_LOCKCOUNT;
}

// Only the exact start of a block's data is recognised; a pointer into its middle is not found.
// Moveable blocks are looked up by data address first, and the fixed-block lookup refuses a
// moveable block's handle passed in as if it were a pointer.
HGLOBAL MemHandle(LPCVOID pointer) {
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
  auto m = t.moveableByData.find(p);
  if (m != t.moveableByData.end()) return reinterpret_cast<HGLOBAL>(m->second);
  auto it = t.blocks.find(p);
  if (it != t.blocks.end() && !it->second.moveable) return reinterpret_cast<HGLOBAL>(p);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// The table stays locked through the whole resize. realloc may release the old address, and
// another thread that receives it from the allocator must not register it before the old entry is
// gone.
HGLOBAL MemReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  BlockTable& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block& b = it->second;
  if (flags & GMEM_MODIFY) return mem;  // attributes only; discardability does not exist here
  if (bytes <= b.size && !b.moveable) {
    // Shrinking a fixed block keeps it where it is.
    b.size = bytes;
    return mem;
  }
  if (!b.moveable && !(flags & GMEM_MOVEABLE)) {
    // A fixed block may not move without permission, and cannot grow in place.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // On failure realloc leaves the old data intact, and since the table has not been touched yet
  // the block stays valid under its old handle.
  void* data = std::realloc(b.data, bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // b.size still holds the old size here, so this must run before the entry is updated. Growing
  // from 10 to 30 bytes clears bytes 10 to 29.
  if ((flags & GMEM_ZEROINIT) && bytes > b.size) std::memset(static_cast<char*>(data) + b.size, 0, bytes - b.size);
  // A copy, because `b` refers into the table and is gone once the fixed block's entry is erased
  // below. It keeps the block's kind and lock count.
  Block moved = b;
  moved.data = data;
  moved.size = bytes;
  // A moveable block keeps its handle, so only the reverse lookup and the stored data pointer
  // change.
  if (b.moveable) {
    t.moveableByData.erase(reinterpret_cast<uintptr_t>(b.data));
    t.moveableByData[reinterpret_cast<uintptr_t>(data)] = it->first;
    b = moved;
    return mem;
  }
  // Erase first, then insert: realloc may return the same address, and erasing afterwards would
  // remove the entry just written. Inserting first could also rehash the map and invalidate `it`.
  // The block stays fixed, so its new address is its new handle.
  t.blocks.erase(it);
  t.blocks[reinterpret_cast<uintptr_t>(data)] = moved;
  return reinterpret_cast<HGLOBAL>(data);
}

}  // namespace

// The Global and Local functions share one table, so a block allocated through one family can be
// locked, resized or freed through the other.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL mem) { return MemFree(mem); }
LPVOID GlobalLock(HGLOBAL mem) { return MemLock(mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return MemUnlock(mem); }
SIZE_T GlobalSize(HGLOBAL mem) { return MemSize(mem); }
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) { return MemReAlloc(mem, bytes, flags); }
HGLOBAL GlobalHandle(LPCVOID pointer) { return MemHandle(pointer); }
UINT GlobalFlags(HGLOBAL mem) { return MemFlags(mem); }

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
HLOCAL LocalFree(HLOCAL mem) { return MemFree(mem); }
LPVOID LocalLock(HLOCAL mem) { return MemLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return MemUnlock(mem); }
SIZE_T LocalSize(HLOCAL mem) { return MemSize(mem); }
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return MemReAlloc(mem, bytes, flags); }
HLOCAL LocalHandle(LPCVOID pointer) { return MemHandle(pointer); }
UINT LocalFlags(HLOCAL mem) { return MemFlags(mem); }

// ---- heaps: each heap knows its blocks, so HeapDestroy can free them and
// HeapSize can answer.

namespace {

struct Heap {
  std::mutex lock;
  // Requested size of each live block, by address.
  std::unordered_map<void*, SIZE_T> blocks;
  SIZE_T maximum = 0;  // 0: growable
  // Sum of the sizes in `blocks`. HeapAlloc, HeapReAlloc and HeapFree adjust it under `lock`, and
  // the check against `maximum` relies on it.
  SIZE_T used = 0;
};

struct HeapTable {
  std::mutex lock;
  // The heaps that exist now. A HANDLE is cast to a pointer and compared with this set before
  // anything is read through it.
  std::unordered_set<Heap*> heaps;
  Heap* process = nullptr;
};

// The process heap is made together with the table, inside the one-time initialisation of the
// static. It is not replaced afterwards, which is why GetProcessHeap reads it without the lock.
HeapTable& Heaps() {
  static HeapTable* table = [] {
    auto* t = new HeapTable;
    t->process = new Heap;
    t->heaps.insert(t->process);
    return t;
  }();
  return *table;
}

// Turns a handle into a heap, or sets ERROR_INVALID_HANDLE and returns null. The table lock is
// released on return, so the callers take the heap's own lock without holding both.
Heap* FindHeap(HANDLE handle) {
  HeapTable& t = Heaps();
  std::lock_guard<std::mutex> guard(t.lock);
  auto* heap = static_cast<Heap*>(handle);
  if (t.heaps.count(heap)) return heap;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

HANDLE GetProcessHeap() { return Heaps().process; }

// The options and the initial size are ignored. A maximum of 0 leaves the heap growable.
HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize) {
  auto* heap = new Heap;
  heap->maximum = maximumSize;
  HeapTable& t = Heaps();
  std::lock_guard<std::mutex> guard(t.lock);
  t.heaps.insert(heap);
  return heap;
}

BOOL HeapDestroy(HANDLE handle) {
  HeapTable& t = Heaps();
  Heap* heap = nullptr;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    heap = static_cast<Heap*>(handle);
    if (!t.heaps.count(heap) || heap == t.process) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Once out of the set, the handle is refused by FindHeap and by a second HeapDestroy. The
    // blocks and the heap itself can then be freed without holding the table lock.
    t.heaps.erase(heap);
  }
  for (auto& [p, size] : heap->blocks) std::free(p);
  delete heap;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
  Heap* heap = FindHeap(handle);
  if (!heap) return nullptr;
  std::lock_guard<std::mutex> guard(heap->lock);
  // The limit counts requested bytes only, without allocator overhead. With a maximum of 4096 and
  // 4000 in use, a request for 96 succeeds and one for 97 fails.
  if (heap->maximum && heap->used + bytes > heap->maximum) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = AllocateData(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  heap->blocks[p] = bytes;
  heap->used += bytes;
  return p;
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID mem, SIZE_T bytes) {
  Heap* heap = FindHeap(handle);
  if (!heap) return nullptr;
  std::lock_guard<std::mutex> guard(heap->lock);
  auto it = heap->blocks.find(mem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T old = it->second;
  // In place a block can only shrink or keep its size; any growth is refused. The memory itself is
  // left as it is and only the records change.
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    if (bytes > old) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    it->second = bytes;
    heap->used -= old - bytes;
    return mem;
  }
  // The block's old size is taken off before the new one is added. With a maximum of 1000, 900 in
  // use and a block of 300, resizing to 400 gives exactly 1000 and is allowed.
  if (heap->maximum && heap->used - old + bytes > heap->maximum) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = std::realloc(mem, bytes ? bytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
  // The old entry goes before the new one is stored, because `p` may equal `mem` and inserting
  // could invalidate `it`.
  heap->blocks.erase(it);
  heap->blocks[p] = bytes;
  heap->used = heap->used - old + bytes;
  return p;
}

BOOL HeapFree(HANDLE handle, DWORD, LPVOID mem) {
  if (!mem) return TRUE;  // freeing null is allowed
  Heap* heap = FindHeap(handle);
  if (!heap) return FALSE;
  std::lock_guard<std::mutex> guard(heap->lock);
  auto it = heap->blocks.find(mem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  heap->used -= it->second;
  heap->blocks.erase(it);
  std::free(mem);
  return TRUE;
}

// Failure is (SIZE_T)-1 rather than 0, because 0 is a valid answer for a zero-byte block.
SIZE_T HeapSize(HANDLE handle, DWORD, LPCVOID mem) {
  Heap* heap = FindHeap(handle);
  if (!heap) return static_cast<SIZE_T>(-1);
  std::lock_guard<std::mutex> guard(heap->lock);
  auto it = heap->blocks.find(const_cast<LPVOID>(mem));
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second;
}

// ---- virtual memory

namespace {

// Must stay a power of two, since addresses are rounded with masks built from it.
constexpr SIZE_T kGranularity = 65536;

struct Reservation {
  SIZE_T size;
};

struct VirtualTable {
  std::mutex lock;
  // Kept in address order so that FindRegion can find the reservation below any address. The size
  // stored with each base is already rounded up to whole pages.
  std::map<uintptr_t, Reservation> regions;  // by base
};

VirtualTable& Regions() {
  static VirtualTable* table = new VirtualTable;
  return *table;
}

SIZE_T PageSize() {
  static SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
  return page;
}

// Only the low byte is looked at, so modifiers such as PAGE_GUARD and PAGE_NOCACHE are accepted
// and dropped. The byte must equal one protection exactly: 0, or two protections combined, is
// refused. The write-copy kinds become plain writable ones.
bool ProtectionFlags(DWORD protect, int& prot) {
  switch (protect & 0xFFu) {
    case PAGE_NOACCESS: prot = PROT_NONE; return true;
    case PAGE_READONLY: prot = PROT_READ; return true;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: prot = PROT_READ | PROT_WRITE; return true;
    case PAGE_EXECUTE: prot = PROT_EXEC; return true;
    case PAGE_EXECUTE_READ: prot = PROT_READ | PROT_EXEC; return true;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: prot = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
    default: return false;
  }
}

// The reverse of ProtectionFlags, but not exact: a page set to PAGE_WRITECOPY is reported as
// PAGE_READWRITE, since both have the same host flags.
DWORD ProtectFromFlags(int prot) {
  if (prot == PROT_NONE) return PAGE_NOACCESS;
  bool w = prot & PROT_WRITE, x = prot & PROT_EXEC;
  if (x) return w ? PAGE_EXECUTE_READWRITE : (prot & PROT_READ ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
  return w ? PAGE_READWRITE : PAGE_READONLY;
}

// The reservation holding [p, p + n), or end.
std::map<uintptr_t, Reservation>::iterator FindRegion(VirtualTable& t, uintptr_t p, SIZE_T n) {
  // upper_bound gives the first base above `p`, so the entry before it is the only one that can
  // hold `p`. For a reservation at 0x10000 of size 0x3000, the range 0x12000 + 0x1000 ends exactly
  // at its end and is found, while 0x12000 + 0x2000 is not.
  auto it = t.regions.upper_bound(p);
  if (it == t.regions.begin()) return t.regions.end();
  --it;
  if (p + n > it->first + it->second.size) return t.regions.end();
  return it;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
  int prot = 0;
  // The protection must be valid for every request, even a MEM_RESET that makes no use of it.
  if (size == 0 || !(allocationType & (MEM_COMMIT | MEM_RESERVE | MEM_RESET)) || !ProtectionFlags(protect, prot)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  VirtualTable& t = Regions();
  std::lock_guard<std::mutex> guard(t.lock);
  const SIZE_T page = PageSize();
  if (address && !(allocationType & MEM_RESERVE)) {
    // Commit (or reset) pages of an existing reservation.
    uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    if (FindRegion(t, begin, end - begin) == t.regions.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    if (allocationType & MEM_RESET) {
      madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
      return address;
    }
    // Committing is only a change of protection: the reservation was already mapped, and the host
    // supplies zero pages on first touch. Pages committed earlier keep their contents and take the
    // new protection.
    if (mprotect(reinterpret_cast<void*>(begin), end - begin, prot) != 0) {
      sonvera::win32::FailWithErrno();
      return nullptr;
    }
    return reinterpret_cast<LPVOID>(begin);
  }
  SIZE_T length = (size + page - 1) & ~(page - 1);
  void* base;
  if (address) {
    // The base is rounded down to 64 KiB and the length extended to still reach the requested end.
    // With 4 KiB pages, 0x100 bytes at 0x12345 become base 0x10000 and length 0x3000.
    uintptr_t wanted = reinterpret_cast<uintptr_t>(address) & ~(kGranularity - 1);
    length = (reinterpret_cast<uintptr_t>(address) + size - wanted + page - 1) & ~(page - 1);
    base = mmap(reinterpret_cast<void*>(wanted), length, (allocationType & MEM_COMMIT) ? prot : PROT_NONE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // Kernels that do not know MAP_FIXED_NOREPLACE treat the address as a hint and may map
    // elsewhere. Such a mapping is undone and counted as a failure.
    if (base != MAP_FAILED && base != reinterpret_cast<void*>(wanted)) {
      munmap(base, length);
      base = MAP_FAILED;
      errno = EEXIST;
    }
    if (base == MAP_FAILED) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
  } else {
    // Reservations start on 64 KiB boundaries, as Windows hands them out.
    SIZE_T span = length + kGranularity;
    void* raw = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kGranularity - 1) & ~(kGranularity - 1);
    if (aligned > reinterpret_cast<uintptr_t>(raw)) munmap(raw, aligned - reinterpret_cast<uintptr_t>(raw));
    uintptr_t tail = aligned + length;
    uintptr_t rawEnd = reinterpret_cast<uintptr_t>(raw) + span;
    if (rawEnd > tail) munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
    base = reinterpret_cast<void*>(aligned);
    if ((allocationType & MEM_COMMIT) && mprotect(base, length, prot) != 0) {
      munmap(base, length);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // The rounded length is recorded, and MEM_RELEASE later unmaps exactly that much.
  t.regions[reinterpret_cast<uintptr_t>(base)] = Reservation{length};
  return base;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
  VirtualTable& t = Regions();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t p = reinterpret_cast<uintptr_t>(address);
  // The type is compared for equality, so MEM_RELEASE combined with MEM_DECOMMIT matches neither
  // branch and ends in ERROR_INVALID_PARAMETER.
  if (freeType == MEM_RELEASE) {
    auto it = t.regions.find(p);
    if (size != 0 || it == t.regions.end()) {
      // An unknown base is reported ahead of a nonzero size when both are wrong.
      SetLastError(it == t.regions.end() ? ERROR_INVALID_ADDRESS : ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(address, it->second.size);
    t.regions.erase(it);
    return TRUE;
  }
  if (freeType == MEM_DECOMMIT) {
    const SIZE_T page = PageSize();
    uintptr_t begin = p & ~(page - 1);
    // Only the first byte is looked up here. The end is checked separately below, so a range that
    // starts in a reservation but runs past it gets ERROR_INVALID_PARAMETER instead of
    // ERROR_INVALID_ADDRESS.
    auto it = FindRegion(t, begin, 1);
    if (it == t.regions.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // Size 0 means from the page holding `address` to the end of the reservation.
    uintptr_t end = size == 0 ? it->first + it->second.size : (p + size + page - 1) & ~(page - 1);
    if (end > it->first + it->second.size) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Decommitted pages read as zeros when committed again.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    // The address range stays mapped without access and its entry stays in the table, so it
    // remains reserved and VirtualAlloc can commit it again.
    mprotect(reinterpret_cast<void*>(begin), end - begin, PROT_NONE);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Works on any mapped range, not just those from VirtualAlloc: neither the reservation table nor
// its lock is used.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
  int prot = 0;
  if (!ProtectionFlags(newProtect, prot) || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SIZE_T page = PageSize();
  uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
  // The old protection from the host's own record of the first page.
  DWORD previous = PAGE_NOACCESS;
  // This has to be read before mprotect changes it. If the file cannot be opened or no line covers
  // the page, PAGE_NOACCESS is reported.
  if (FILE* maps = std::fopen("/proc/self/maps", "re")) {
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
      unsigned long lo = 0, hi = 0;
      char perms[5] = {};
      if (std::sscanf(line, "%lx-%lx %4s", &lo, &hi, perms) != 3) continue;
      // Each line describes a range whose end is exclusive, so a page starting at `hi` belongs to
      // a later line.
      if (begin >= lo && begin < hi) {
        int p = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                (perms[2] == 'x' ? PROT_EXEC : 0);
        previous = ProtectFromFlags(p);
        break;
      }
    }
    std::fclose(maps);
  }
  if (mprotect(reinterpret_cast<void*>(begin), end - begin, prot) != 0) {
    // mprotect gives ENOMEM when part of the range is not mapped, which is reported as a bad
    // address.
    SetLastError(errno == ENOMEM ? ERROR_INVALID_ADDRESS : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Written only on success; a failed call leaves the caller's variable alone.
  if (oldProtect) *oldProtect = previous;
  return TRUE;
}
