#pragma once
// A ring of bytes not yet handed out: the decoders append whole blocks, the
// readers take from the front. Append grows the ring; AppendBounded keeps
// its size and refuses a block that does not fit whole (for data a peer
// sends, which must never grow it). Not locked; a reader that fills it
// from another thread holds its own lock around it.

#include <cstddef>
#include <vector>

#include "platform/win32/base/Types.h"

namespace conversion_detail {

class CByteRing {
 public:
  explicit CByteRing(size_t capacity = 0) { m_Bytes.resize(capacity); }

  size_t Size() const { return m_nSize; }
  size_t Capacity() const { return m_Bytes.size(); }
  void Clear() { m_nHead = m_nSize = 0; }
  // Empties the ring and makes room for at least `capacity` bytes.
  void Reset(size_t capacity) {
    Clear();
    if (m_Bytes.size() < capacity) m_Bytes.assign(capacity, 0);
  }
  // Appends the bytes; the ring grows when they do not fit.
  void Append(const BYTE* bytes, size_t count);
  // Appends the bytes when they fit the ring's capacity; false (nothing
  // appended) when they do not.
  bool AppendBounded(const BYTE* bytes, size_t count);
  // Moves up to `count` bytes from the front into `out` (null: drops
  // them); the number moved.
  size_t Take(BYTE* out, size_t count);

 private:
  std::vector<BYTE> m_Bytes;
  size_t m_nHead = 0;
  size_t m_nSize = 0;
};

}  // namespace conversion_detail
