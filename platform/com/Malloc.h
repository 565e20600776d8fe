#pragma once
// IMalloc, the allocator interface COM and the shell hand out (SHGetMalloc,
// CoGetMalloc on Windows): blocks it gives belong to the task allocator, so
// CoTaskMemFree frees them as well as IMalloc::Free does.

#include "platform/com/Unknown.h"

struct IMalloc : IUnknown {
  virtual void* STDMETHODCALLTYPE Alloc(SIZE_T bytes) = 0;
  virtual void* STDMETHODCALLTYPE Realloc(void* memory, SIZE_T bytes) = 0;
  virtual void STDMETHODCALLTYPE Free(void* memory) = 0;
  // At least the size asked for (the heap may round up); (SIZE_T)-1 for null.
  virtual SIZE_T STDMETHODCALLTYPE GetSize(void* memory) = 0;
  // 1: this allocator's block, 0: not, -1: cannot tell.
  virtual int STDMETHODCALLTYPE DidAlloc(void* memory) = 0;
  virtual void STDMETHODCALLTYPE HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

SONVERA_GUID(IID_IMalloc, 0x00000002, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
