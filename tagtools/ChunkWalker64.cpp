#include "tagtools/ChunkWalker64.h"

#include <cstring>

namespace {

constexpr uint64_t kContainerHeader = 24;

bool IsId(const ChunkHeader64& chunk, const char* id) { return std::memcmp(chunk.id, id, 8) == 0; }

// a + b, false when it wraps.
bool Add(uint64_t a, uint64_t b, uint64_t& sum) {
  sum = a + b;
  return sum >= a;
}

bool MoveTo(HANDLE file, uint64_t position) {
  if (position > static_cast<uint64_t>(INT64_MAX)) return false;
  return SeekFile64(file, static_cast<int64_t>(position), FILE_BEGIN) == static_cast<int64_t>(position);
}

}  // namespace

int GetChunkHeaderSize(const ChunkHeader64& chunk) {
  return IsId(chunk, "OVRIFF64") || IsId(chunk, "OVLIST64") ? 24 : 16;
}

int64_t SeekFile64(HANDLE file, int64_t distance, DWORD moveMethod) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER reached;
  reached.QuadPart = 0;
  if (!::SetFilePointerEx(file, move, &reached, moveMethod)) return -1;
  return reached.QuadPart;
}

int ReadNextChunk(HANDLE file, ChunkHeader64& chunk, const ChunkHeader64* parent) {
  uint64_t next = 0;
  uint64_t end = UINT64_MAX;  // the end of the container walked
  if (parent != nullptr) {
    uint64_t body = 0;
    if (!Add(parent->position, kContainerHeader, body) || !Add(body, parent->size, end)) return 0;
    if (chunk.position == 0) {
      next = body;
    } else {
      uint64_t data = 0;
      if (!Add(chunk.position, static_cast<uint64_t>(GetChunkHeaderSize(chunk)), data) ||
          !Add(data, chunk.size, next))
        return 0;
    }
    // A container holds only whole chunk headers; an empty one holds none.
    if (next >= end) return 0;
  }
  if (!MoveTo(file, next)) return 0;
  ChunkHeader64 read{};
  read.position = next;
  DWORD got = 0;
  if (!::ReadFile(file, &read, 24, &got, nullptr)) return 0;
  if (got < 16) return 0;  // no whole header: the end of the file or a damaged size
  const uint64_t header = static_cast<uint64_t>(GetChunkHeaderSize(read));
  if (got < header) return 0;
  uint64_t headerEnd = 0, chunkEnd = 0;
  // The chunk must lie inside its container, and its size must not wrap.
  if (!Add(next, header, headerEnd) || !Add(headerEnd, read.size, chunkEnd)) return 0;
  if (parent != nullptr && (headerEnd > end || chunkEnd > end)) return 0;
  if (!MoveTo(file, headerEnd)) return 0;
  // The data bytes that did not come stay zero.
  if (got < 24) std::memset(reinterpret_cast<char*>(&read) + got, 0, 24 - got);
  chunk = read;
  return 1;
}
