#pragma once
// Memory the Win32 way: local and global memory blocks (fixed and
// moveable), heaps, virtual memory, and file mappings (paging-file backed,
// named or anonymous, or backed by a file HANDLE).
//
// LocalAlloc and LocalFree are declared with the error functions (in
// Errors.h) because FormatMessageW hands out its buffers through them.

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Types.h"

// ---- local and global memory (one implementation: Win32 has no difference)
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_NOT_BANKED 0x1000u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_INVALID_HANDLE 0x8000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_MOVEABLE 0x0002u
#define LMEM_MODIFY 0x0080u
#define LMEM_INVALID_HANDLE 0x8000u
#define LMEM_LOCKCOUNT 0x00FFu
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

// A fixed block's handle is its address; a moveable block's handle must be
// locked to get the address. Freeing returns null, or the handle with
// ERROR_INVALID_HANDLE when it is not a block.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL mem);
LPVOID GlobalLock(HGLOBAL mem);
// Nonzero while still locked; FALSE with ERROR_SUCCESS when the last lock
// went, FALSE with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL mem);
// The requested size; 0 with ERROR_INVALID_HANDLE for a bad handle.
SIZE_T GlobalSize(HGLOBAL mem);
// Resizes (GMEM_ZEROINIT zeroes the growth). A fixed block moves only with
// GMEM_MOVEABLE; a moveable one keeps its handle. GMEM_MODIFY is accepted
// and changes nothing here.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
HGLOBAL GlobalHandle(LPCVOID pointer);
// Lock count in the low byte (GMEM_LOCKCOUNT); GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL mem);

LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
SIZE_T LocalSize(HLOCAL mem);
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
HLOCAL LocalHandle(LPCVOID pointer);
UINT LocalFlags(HLOCAL mem);

// ---- heaps
#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

HANDLE GetProcessHeap();
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
// Frees every block of the heap. The process heap cannot be destroyed.
BOOL HeapDestroy(HANDLE heap);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
// (SIZE_T)-1 for a pointer that is not a block of this heap.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);

// ---- virtual memory
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_RESET 0x00080000u
#define MEM_TOP_DOWN 0x00100000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_EXECUTE_WRITECOPY 0x80u
#define PAGE_GUARD 0x100u
#define PAGE_NOCACHE 0x200u

// Reservations are rounded to 64 KiB as on Windows; a committed range reads
// as zeros. MEM_RELEASE needs the reservation's base and size 0.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);

// ---- file mappings
#define SEC_FILE 0x00800000u
#define SEC_IMAGE 0x01000000u
#define SEC_RESERVE 0x04000000u
#define SEC_COMMIT 0x08000000u
#define SEC_NOCACHE 0x10000000u
#define SEC_LARGE_PAGES 0x80000000u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_EXECUTE 0x0020u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu
#define SECTION_ALL_ACCESS 0x000F001Fu

// `file` INVALID_HANDLE_VALUE: memory of the paging file, zero-filled, of
// the given size (which must not be 0). Otherwise a file HANDLE from
// CreateFileW: size 0 means the file's size; a larger size grows a
// writable file. A name already in use by a mapping returns that mapping
// with ERROR_ALREADY_EXISTS (its size, not the one asked for); in use by
// another kind of object: ERROR_INVALID_HANDLE.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// Offsets are multiples of 64 KiB (else ERROR_MAPPED_ALIGNMENT); size 0 maps
// to the end of the mapping. A view keeps its mapping (and its name) alive
// after the mapping's handles are closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
LPVOID MapViewOfFileEx(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes,
                       LPVOID baseAddress);
// Needs the address MapViewOfFile returned (else ERROR_INVALID_ADDRESS).
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes a range of a view back to its file (0 bytes: to the end of the view).
BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T bytes);
