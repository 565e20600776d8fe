// COM's task allocator. Memory handed between COM callers (strings from
// StringFromCLSID, folder paths from SHGetKnownFolderPath, …) is freed with
// CoTaskMemFree by whoever receives it, so one allocator serves the whole
// process. The file layer, which this library builds on, refers to
// CoTaskMemAlloc weakly and uses malloc when this is not linked, so these
// stay plain malloc, realloc and free.

#include <cstdlib>

#include "platform/win32/system/Uuid.h"

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T bytes) { return std::realloc(memory, bytes ? bytes : 1); }

void CoTaskMemFree(LPVOID memory) { std::free(memory); }
