#pragma once
// A pool of equal-sized blocks carved from chunks of 64; blocks are handed
// out lowest address first from a fresh chunk and pushed back on release.
// A chunk's blocks are carved as they are first handed out, so that the
// pages of a chunk's unused blocks are never touched.
// Chunks stay until the process ends, so a string released during static
// destruction still finds its pool intact.

#include <cstddef>
#include <mutex>

namespace OvOSAL {

class OvFixedBlockPool {
 public:
  static constexpr size_t kBlocksPerChunk = 64;

  explicit OvFixedBlockPool(size_t blockSize);
  OvFixedBlockPool(const OvFixedBlockPool&) = delete;
  OvFixedBlockPool& operator=(const OvFixedBlockPool&) = delete;

  // Throws the framework's memory exception when no chunk can be made.
  void* Alloc();
  void Free(void* block);
  size_t GetBlockSize() const { return m_blockSize; }

 private:
  struct Chunk {
    Chunk* previous;
  };
  struct FreeBlock {
    FreeBlock* next;
  };

  size_t m_blockSize;
  Chunk* m_chunks = nullptr;
  FreeBlock* m_free = nullptr;
  // The newest chunk's blocks not handed out yet: from m_carve up to
  // m_carveEnd.
  char* m_carve = nullptr;
  char* m_carveEnd = nullptr;
  std::mutex m_lock;
};

}  // namespace OvOSAL
