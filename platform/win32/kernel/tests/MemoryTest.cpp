/*
 * Pins down the Windows memory API at its levels: global and local handles, heaps, and page-wise
 * reserve and commit. A fixed block's handle is its address, while a moveable block is reached by
 * locking its handle, using the pointer and unlocking again. Where an error code matters, the last
 * error is first set to a different value, so a leftover cannot pass for a result. The tests run
 * on one thread and share no blocks.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

#include "platform/win32/kernel/Memory.h"

TEST(KernelGlobalMemory, FixedBlocksAreTheirOwnAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 100);
  ASSERT_NE(h, nullptr);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(static_cast<void*>(bytes), h);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalHandle(bytes), h);
  // Unlocking a fixed block: it was never locked.
  SetLastError(0);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  // GlobalFree returns null on success and the handle itself on failure, so null is the good
  // result here.
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(KernelGlobalMemory, MoveableBlocksLockAndMove) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_EQ(GlobalHandle(p), h);
  std::memcpy(p, "0123456789abcdef", 16);
  // A second lock gives the same address and raises the count to 2.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h));
  SetLastError(ERROR_GEN_FAILURE);
  // The result says whether the block is still locked: 2 to 1 gave TRUE, 1 to 0 gives FALSE.
  // ERROR_SUCCESS tells this FALSE from the ERROR_NOT_LOCKED failure.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  // Growing keeps the handle and the contents, and zeroes the new part.
  ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), size_t(1) << 20);
  // Resizing may have moved the data, so the block is locked afresh and p is no longer used.
  auto* q = static_cast<char*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(q, "0123456789abcdef", 16), 0);
  EXPECT_EQ(q[(1 << 20) - 1], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(KernelGlobalMemory, FixedBlocksGrowOnlyWhenAllowedToMove) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
  SetLastError(0);
  // Without GMEM_MOVEABLE the block would have to grow in place. The refusal leaves the old block
  // valid at 8 bytes.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(GlobalReAlloc(h, 4, 0), h);  // shrinking stays in place
  // A fixed block that moves gets a new handle, since the handle is the address. From here on
  // moved replaces h.
  HGLOBAL moved = GlobalReAlloc(h, 1 << 16, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), size_t(1) << 16);
  EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(KernelGlobalMemory, BadHandlesAreReportedNotDereferenced) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // One handle that was just freed and two numbers that no allocation returned; all three must be
  // recognised as unknown without touching the memory they point to.
  for (HGLOBAL bad : {h, reinterpret_cast<HGLOBAL>(0x12345), reinterpret_cast<HGLOBAL>(0x10)}) {
    SetLastError(0);
    EXPECT_EQ(GlobalFree(bad), bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
  }
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(KernelLocalMemory, SameRulesAsGlobal) {
  HLOCAL fixed = LocalAlloc(LPTR, 32);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(static_cast<char*>(fixed)[31], 0);
  EXPECT_EQ(LocalSize(fixed), 32u);
  EXPECT_EQ(LocalFree(fixed), nullptr);
  HLOCAL moveable = LocalAlloc(LHND, 8);
  void* p = LocalLock(moveable);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(LocalHandle(p), moveable);
  // One lock, one unlock: the count reaches 0, so FALSE means unlocked and not failed.
  EXPECT_FALSE(LocalUnlock(moveable));
  EXPECT_EQ(LocalReAlloc(moveable, 64, LMEM_MOVEABLE), moveable);
  EXPECT_EQ(LocalSize(moveable), 64u);
  EXPECT_EQ(LocalFree(moveable), nullptr);
  // A zero-byte fixed block is a real, distinct block.
  HLOCAL a = LocalAlloc(LMEM_FIXED, 0), b = LocalAlloc(LMEM_FIXED, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(LocalSize(a), 0u);
  LocalFree(a);
  LocalFree(b);
}

TEST(KernelHeap, AllocateResizeAndDestroy) {
  HANDLE heap = GetProcessHeap();
  auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[63], 0);
  EXPECT_EQ(HeapSize(heap, 0, p), 64u);
  p[0] = 7;
  // The block may move, so p takes the result. Bytes 0 to 63 are kept, and zeroing applies to
  // bytes 64 to 4095.
  p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[4095], 0);
  // The failed in-place growth leaves p valid and still owned, so it is freed next.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 8192), nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, p));
  SetLastError(0);
  // Failure is (SIZE_T)-1 because 0 is a possible block size. p is passed here only as an address
  // and is not read.
  EXPECT_EQ(HeapSize(heap, 0, p), static_cast<SIZE_T>(-1));
  EXPECT_FALSE(HeapDestroy(heap));  // the process heap stays

  // The third argument caps the heap at 1024 bytes: 1000 fit, but 100 more would make 1100.
  HANDLE own = HeapCreate(0, 0, 1024);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(HeapAlloc(own, 0, 1000), nullptr);
  SetLastError(0);
  EXPECT_EQ(HeapAlloc(own, 0, 100), nullptr);  // past its maximum
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // Destroying the heap also releases the 1000-byte block, whose pointer was not kept.
  EXPECT_TRUE(HeapDestroy(own));
  SetLastError(0);
  EXPECT_EQ(HeapAlloc(own, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelVirtualMemory, ReserveCommitDecommitRelease) {
  const SIZE_T size = 256 * 1024;
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);
  // Commits one 4096-byte page 64 KiB into the reservation; the pages around it stay reserved
  // without access.
  ASSERT_EQ(VirtualAlloc(base + 65536, 4096, MEM_COMMIT, PAGE_READWRITE), base + 65536);
  base[65536] = 1;
  base[65536 + 4095] = 2;
  DWORD old = 0;
  EXPECT_TRUE(VirtualProtect(base + 65536, 4096, PAGE_READONLY, &old));
  // old receives the protection that was in force before the call.
  EXPECT_EQ(old, static_cast<DWORD>(PAGE_READWRITE));
  EXPECT_TRUE(VirtualProtect(base + 65536, 4096, PAGE_READWRITE, &old));
  EXPECT_EQ(old, static_cast<DWORD>(PAGE_READONLY));
  // Decommitting drops the page's contents but keeps the address range reserved, so the same
  // address can be committed again.
  EXPECT_TRUE(VirtualFree(base + 65536, 4096, MEM_DECOMMIT));
  ASSERT_NE(VirtualAlloc(base + 65536, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(base[65536], 0);  // decommitted pages come back zeroed
  SetLastError(0);
  EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE));  // release takes size 0
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  SetLastError(0);
  // The range is gone after the first release, which gives a different code from the wrong size
  // above.
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

  // 57600 bytes are 14 pages of 4096 plus 256 bytes, so a fifteenth page is needed for the last
  // byte to be usable.
  auto* committed = static_cast<unsigned char*>(VirtualAlloc(nullptr, 57600, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(committed, nullptr);
  EXPECT_EQ(committed[57599], 0);
  committed[57599] = 9;
  EXPECT_TRUE(VirtualFree(committed, 0, MEM_RELEASE));
}
