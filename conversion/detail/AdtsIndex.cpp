/*
 * Locates ADTS frames and checks MP4 sample positions by arithmetic alone; the frame walk jumps
 * from header to header and reads no payload.
 */
#include "conversion/detail/AdtsIndex.h"

namespace conversion_detail {

long FindFirstAdtsFrame(const uint8_t* block, size_t count) {
  if (block == nullptr || count < 10) return -1;
  // A second byte 0xF1 has layer bits 0 and matches; 0xFB has 1 and is passed over.
  for (size_t i = 0; i + 9 < count; ++i)
    if (block[i] == 0xFF && block[i + 1] >= 0xF0 && ((block[i + 1] >> 1) & 3) == 0) return long(i);
  return -1;
}

int BuildAdtsIndex(CByteSource& source, uint64_t first, std::vector<uint64_t>& offsets) {
  offsets.clear();
  const uint64_t size = source.Size();
  uint64_t pos = first;
  for (;;) {
    // Also reached after a cut last frame, whose length carries pos past the size.
    if (pos >= size) return 0;
    if (size - pos < 9) return 9;
    uint8_t header[9];
    if (source.ReadAt(pos, header, 9) != 9) return 9;
    const uint32_t length = AdtsFrameLength(header);
    // A frame must hold at least its own header, or the payload length
    // would be negative.
    if (length == 0 || length < AdtsHeaderLength(header)) return 9;
    offsets.push_back(pos);
    pos += length;
  }
}

size_t UsableSamples(const std::vector<SampleEntry>& samples, uint64_t fileSize, uint32_t maxSize) {
  size_t n = 0;
  for (const SampleEntry& s : samples) {
    // The offset is compared first because the unsigned difference would wrap. Offset 90 with size
    // 20 in 100 bytes leaves 10, so counting stops there.
    if (s.size == 0 || s.size > maxSize || s.offset > fileSize || fileSize - s.offset < s.size) break;
    ++n;
  }
  return n;
}

}  // namespace conversion_detail
