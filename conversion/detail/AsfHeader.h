#pragma once
// The top-level objects of an ASF header, walked without FFmpeg: whether a
// file is ASF at all and whether its content is protected (a content
// encryption object), which neither the readers nor the tag writer handle.

#include <string>
#include <utility>
#include <vector>

#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Types.h"

namespace conversion_detail {

// 0: a plain ASF header (the file is left at offset 0); ERROR_BAD_FORMAT:
// not an ASF header; ERROR_NOT_SUPPORTED: protected content;
// ERROR_READ_FAULT: the file cannot be sought back.
DWORD CheckAsfHeader(media_detail::CTagFile& file);

// The whole header object of an ASF file (checked as CheckAsfHeader does)
// and the size of what follows it (data object, indexes). ERROR_NOT_SUPPORTED
// as well for a header over `limit` bytes; ERROR_READ_FAULT when it cannot
// be read. Leaves the file behind the header.
DWORD ReadAsfHeader(media_detail::CTagFile& file, ULONGLONG limit, std::vector<BYTE>& header, ULONGLONG& tailSize);

// Writes `header` and then the `tailSize` bytes that follow the source's
// old header (`oldHeaderSize` bytes) into the file `temporary`, flushed;
// false on a read or write error.
bool WriteAsfCopy(media_detail::CTagFile& source, ULONGLONG oldHeaderSize, const std::vector<BYTE>& header,
                  ULONGLONG tailSize, const std::wstring& temporary);

// The longest byte-array value AddAsfByteArrayAttribute writes.
constexpr size_t kMaxAsfByteArray = 0xFFFFFF;

// Adds a byte-array attribute to an ASF file's header: a value of up to
// 65535 bytes to the extended content description object, a longer one
// (which that object's 16-bit value length cannot hold) as a record of the
// metadata library object in the header extension object; the objects are
// made when missing, the header's and the file's sizes follow. The file is
// written anew beside itself (a new, unique name) and then takes the old
// one's place; the packets are copied unchanged. 0, or the reason:
// ERROR_BAD_FORMAT, ERROR_NOT_SUPPORTED (protected content, a value over
// kMaxAsfByteArray bytes), a read or write error.
DWORD AddAsfByteArrayAttribute(const std::wstring& path, const std::wstring& name, const std::vector<BYTE>& value);

// Sets text attributes (name, UTF-8 value) in a whole ASF header object as
// read from a file (`header`, from offset 0 to the data object), followed in
// the file by `tailSize` bytes (data object, indexes) that stay as they are.
// "Title", "Author", "Copyright", "Description" and "Rating" are the content
// description's fields (the object is made when missing); every other name
// is a descriptor of the extended content description: every descriptor of
// that name (names compared without case), there and in the metadata and
// metadata library objects, takes the value (a numeric descriptor keeps its
// type when the value is a number that fits), and one is added to the
// extended content description when there is none. Every other object and
// descriptor keeps its bytes; the header's size and the file size of the
// file properties follow. 0, or ERROR_BAD_FORMAT (a broken header),
// ERROR_NOT_SUPPORTED (a value too long for its field).
DWORD SetAsfTextAttributes(std::vector<BYTE>& header, ULONGLONG tailSize,
                           const std::vector<std::pair<std::string, std::string>>& attributes);

// The value of the first byte-array attribute called `name` (compared
// without case) in a whole ASF header object: in the extended content
// description, else in the metadata library or metadata objects of the
// header extension. False when there is none or the objects are damaged.
bool FindAsfByteArrayAttribute(const std::vector<BYTE>& header, const std::string& name, std::vector<BYTE>& value);

// The play length of an ASF file from its file properties: the play
// duration less the preroll, in 100-ns units. False for a broadcast file
// (whose durations are not valid), a header without the object, or a
// preroll at or above the play duration. Leaves the file's position open.
bool ReadAsfPlayLength(media_detail::CTagFile& file, ULONGLONG& length);

}  // namespace conversion_detail
