#pragma once
// The top-level objects of an ASF header, walked without FFmpeg: whether a
// file is ASF at all and whether its content is protected (a content
// encryption object), which neither the readers nor the tag writer handle.

#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Types.h"

namespace conversion_detail {

// 0: a plain ASF header (the file is left at offset 0); ERROR_BAD_FORMAT:
// not an ASF header; ERROR_NOT_SUPPORTED: protected content;
// ERROR_READ_FAULT: the file cannot be sought back.
DWORD CheckAsfHeader(media_detail::CTagFile& file);

}  // namespace conversion_detail
