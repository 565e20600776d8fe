#pragma once
// The top-level objects of an ASF header, walked without FFmpeg: whether a
// file is ASF at all and whether its content is protected (a content
// encryption object), which neither the readers nor the tag writer handle.

#include <string>
#include <vector>

#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Types.h"

namespace conversion_detail {

// 0: a plain ASF header (the file is left at offset 0); ERROR_BAD_FORMAT:
// not an ASF header; ERROR_NOT_SUPPORTED: protected content;
// ERROR_READ_FAULT: the file cannot be sought back.
DWORD CheckAsfHeader(media_detail::CTagFile& file);

// Adds a byte-array attribute to the extended content description object of
// an ASF file's header (the object is made when missing; the header's and
// the file's sizes follow). The file is written anew beside itself and
// then takes the old one's place; the packets are copied unchanged. 0, or
// the reason: ERROR_BAD_FORMAT, ERROR_NOT_SUPPORTED (protected content, a
// value over 65535 bytes), a read or write error.
DWORD AddAsfByteArrayAttribute(const std::wstring& path, const std::wstring& name, const std::vector<BYTE>& value);

}  // namespace conversion_detail
