#pragma once
// Block copy and zero fill for audio and picture memory. Runs of 256 KiB
// and more go out with non-temporal stores when the processor has SSE2, so
// that a large copy does not push the working set out of the cache.

#include <cstddef>

void FastMemCopy(void* destination, const void* source, size_t bytes);
void FastMemZero(void* destination, size_t bytes);
