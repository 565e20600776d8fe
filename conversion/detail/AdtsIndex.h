#pragma once
// The ADTS frame index of the AAC file reader over any byte source: the
// first frame in a file's first block and the offsets of every frame from
// there. No decoding; the fuzz driver runs it over bytes in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace conversion_detail {

class CByteSource {
 public:
  virtual ~CByteSource() = default;
  virtual uint64_t Size() = 0;
  // The bytes read at `offset` (fewer at the end).
  virtual uint32_t ReadAt(uint64_t offset, void* destination, uint32_t count) = 0;
};

// The offset of the first ADTS sync (0xFF, then a byte of at least 0xF0
// with layer 0) among the positions up to 9 bytes before the block's end;
// -1 when there is none.
long FindFirstAdtsFrame(const uint8_t* block, size_t count);

// The 13-bit frame length of the 9 header bytes.
inline uint32_t AdtsFrameLength(const uint8_t* h) {
  return (uint32_t(h[3] & 3) << 11) | (uint32_t(h[4]) << 3) | (uint32_t(h[5]) >> 5);
}
// The header's own length: 7 without, 9 with the CRC.
inline uint32_t AdtsHeaderLength(const uint8_t* h) { return (h[1] & 1) ? 7 : 9; }

// Walks the frames from `first`: 0 with their offsets, or 9 when a frame
// is shorter than its own header or 1 to 8 bytes are left where the next
// header would begin. A last frame cut inside its payload is indexed.
int BuildAdtsIndex(CByteSource& source, uint64_t first, std::vector<uint64_t>& offsets);

// A sample of an MP4 track: where its bytes are.
struct SampleEntry {
  uint64_t offset;
  uint32_t size;
};
// The leading samples that lie wholly inside a file of `fileSize` bytes
// and are not empty: a cut file keeps the samples it still has.
size_t UsableSamples(const std::vector<SampleEntry>& samples, uint64_t fileSize, uint32_t maxSize);

}  // namespace conversion_detail
