#pragma once
// The pixel size of a picture file from its header: BMP (Windows and OS/2
// headers), JPEG (first SOFn marker), PNG (IHDR), GIF (logical screen),
// ICO and CUR (first directory entry). False for anything else or a
// header cut short.
// A pure function over the bytes given: any thread, no lock.

#include <cstddef>

#include "platform/win32/base/Types.h"

namespace media_detail {
bool ProbePictureSize(const BYTE* data, size_t size, LONG& width, LONG& height);
}
