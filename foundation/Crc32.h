#pragma once
// CRC-32 as zlib, Ethernet and ISO-HDLC compute it: polynomial 0x04C11DB7
// processed bit-reflected, initial value 0xFFFFFFFF, result complemented.

#include "platform/win32/base/Types.h"

namespace OvOSAL {

class CCrc32 {
 public:
  // Builds the table, so a CCrc32 of one's own is usable at once.
  CCrc32();

  // Fills the table: entry i is the reflected remainder of the byte i.
  void BuildTable();
  // The CRC-32 of the bytes. Always starts afresh; it does not continue an
  // earlier result. Zero bytes give 0.
  ULONG Update(const void* data, ULONG length) const;

 private:
  ULONG m_table[256];
};

// The process-wide instance. Its table is built exactly once, the first
// time anyone asks (or by the start-up initialiser, whichever comes first);
// concurrent first callers wait for the one that builds it.
const CCrc32& GetCrc32();

}  // namespace OvOSAL
