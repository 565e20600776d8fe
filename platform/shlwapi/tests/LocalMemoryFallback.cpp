// LocalAlloc/LocalFree are declared by the base layer and defined by the
// kernel area; this test program does not link that area, so it carries
// weak stand-ins over malloc. A real definition, once linked, wins.

#include <cstdlib>

#include "platform/win32/base/Errors.h"

__attribute__((weak)) HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!memory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return memory;
}

__attribute__((weak)) HLOCAL LocalFree(HLOCAL mem) {
  std::free(mem);
  return nullptr;
}
