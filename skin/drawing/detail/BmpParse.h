#pragma once
// The bitmap-file reader behind COV_DIBLoaderFromBMP, over bytes in memory
// so that it can be fuzzed without files.

#include <cstddef>

#include "skin/drawing/DIB.h"

namespace ovdib::detail {

// Largest bitmap file the loader reads.
constexpr size_t kMaxBmpFile = 256u << 20;

// Windows (40-byte) or OS/2 core (12-byte) bitmap file, bottom-up only,
// pixels as stored. Fills `out` (owning, malloc'd) or leaves it empty.
bool ParseBmp(const BYTE* data, size_t size, COVDIBData& out);

}  // namespace ovdib::detail
