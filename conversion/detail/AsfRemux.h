#pragma once
// The ASF remux of the Windows Media tag writer, for other writers of ASF
// files: every stream, its codec data, the attributes and chapters, and
// the packets unchanged.

#include <cstdint>

struct AVFormatContext;

namespace conversion_detail {

class CAvFile;

// Writes `input` into `target`, only the packets from `start` (100-ns
// units) and, with a `length` above 0, up to the first packet at or after
// start + length. Inputs with data streams or an embedded picture are
// refused (ERROR_NOT_SUPPORTED: the muxer would not keep them as they are);
// false with the last error set.
bool CopyAsfRange(AVFormatContext* input, CAvFile& target, int64_t start, int64_t length);

}  // namespace conversion_detail
