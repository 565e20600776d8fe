/*
 * Keeps unread bytes in a circular buffer, described by the head and the number held. Both copies
 * split in two where the content passes the buffer's end, and the number held never exceeds the
 * capacity.
 */
#include "conversion/detail/ByteRing.h"

#include <algorithm>
#include <cstring>

namespace conversion_detail {

void CByteRing::Append(const BYTE* bytes, size_t count) {
  if (count == 0) return;
  if (m_nSize + count > m_Bytes.size()) {
    // Grow and straighten: the content starts at 0 afterwards.
    std::vector<BYTE> larger(std::max(m_nSize + count, m_Bytes.size() * 2));
    // Take empties the ring while it copies, so the count is saved first and restored below.
    const size_t had = m_nSize;
    Take(larger.data(), had);
    m_Bytes.swap(larger);
    m_nHead = 0;
    m_nSize = had;
  }
  size_t tail = (m_nHead + m_nSize) % m_Bytes.size();
  // With capacity 8, head 6 and 1 byte held, tail is 7: of 3 new bytes one goes to 7 and two to 0.
  const size_t first = std::min(count, m_Bytes.size() - tail);
  std::memcpy(m_Bytes.data() + tail, bytes, first);
  if (count > first) std::memcpy(m_Bytes.data(), bytes + first, count - first);
  m_nSize += count;
}

bool CByteRing::AppendBounded(const BYTE* bytes, size_t count) {
  if (count > m_Bytes.size() - m_nSize) return false;
  Append(bytes, count);
  return true;
}

size_t CByteRing::Take(BYTE* out, size_t count) {
  count = std::min(count, m_nSize);
  if (count == 0) return 0;
  const size_t first = std::min(count, m_Bytes.size() - m_nHead);
  if (out != nullptr) {
    std::memcpy(out, m_Bytes.data() + m_nHead, first);
    if (count > first) std::memcpy(out + first, m_Bytes.data(), count - first);
  }
  m_nHead = (m_nHead + count) % m_Bytes.size();
  m_nSize -= count;
  if (m_nSize == 0) m_nHead = 0;
  return count;
}

}  // namespace conversion_detail
