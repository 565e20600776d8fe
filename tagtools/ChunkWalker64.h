#pragma once
// Walks the chunk tree of the program's 64-bit chunk files: chunks of an
// 8-character id and a 64-bit little-endian size (of the bytes after the
// header), the containers "OVRIFF64" (the root, at offset 0) and "OVLIST64"
// with an 8-byte form type after the size. Children follow their container's
// header directly, each chunk the previous one, without padding.
//
// A walk of a container calls ReadNextChunk with one zeroed record and the
// container's record until it returns 0. The walk never leaves its
// container: a chunk whose header does not fit before the container's end,
// a size that wraps the 64-bit positions and a header cut short by the end
// of the file all end it.

#include <cstdint>

#include "platform/win32/Windows.h"

#pragma pack(push, 1)
struct ChunkHeader64 {
  char id[8];
  uint64_t size;
  // A container's form type; for other chunks the first data bytes, read
  // along and not used.
  char form[8];
  // The position of the chunk's first byte in the file; 0: not read yet.
  uint64_t position;
};
#pragma pack(pop)
static_assert(sizeof(ChunkHeader64) == 32, "the record is 32 bytes");

// 24 for the two container ids, else 16.
int GetChunkHeaderSize(const ChunkHeader64& chunk);
// Moves the file pointer; the new position, or -1 when the move fails.
int64_t SeekFile64(HANDLE file, int64_t distance, DWORD moveMethod);
// 1 when the next chunk's header was read into `chunk` (the file then
// points at its data), 0 when there is none or the file cannot be read.
int ReadNextChunk(HANDLE file, ChunkHeader64& chunk, const ChunkHeader64* parent);
