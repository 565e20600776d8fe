#pragma once
// The 32-bit fields of an encoder's settings record, read and written at a
// byte offset (the record's blocks are not aligned for the fields).

#include <cstdint>
#include <cstring>

#include "platform/win32/base/Types.h"

namespace conversion_detail {

inline int32_t Get(const BYTE* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
inline void Put(BYTE* p, int offset, int32_t v) { std::memcpy(p + offset, &v, 4); }

}  // namespace conversion_detail
