#pragma once
// The standard ID3v1 genre list (126 names, with the extended entries from
// 80 on), as the tags, the trailer and the file-type table use it.
// The list is constant data: any thread, no lock.

#include "platform/win32/base/Types.h"

namespace media_detail {

// The name of a number; null outside 0..125.
const wchar_t* StandardGenreName(int number);
// The number of a name, compared without regard to case; 0xFFFF when the
// name is not in the list.
WORD StandardGenreNumber(const wchar_t* name);

}  // namespace media_detail
