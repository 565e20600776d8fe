/*
 * Serves blocks from a list of released ones first and carves new ones from a malloc'd chunk only
 * when that list is empty. One mutex guards both sources.
 */
#include "foundation/OvFixedBlockPool.h"

#include <cstdlib>
#include <new>

#include "platform/mfc/Exceptions.h"

namespace OvOSAL {

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);
// With an alignment of 16, 24 becomes 32 and 32 stays 32.
size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
}  // namespace

OvFixedBlockPool::OvFixedBlockPool(size_t blockSize) : m_blockSize(RoundUp(blockSize)) {}

void* OvFixedBlockPool::Alloc() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_free) {
    FreeBlock* block = m_free;
    m_free = block->next;
    return block;
  }
  if (m_carve == m_carveEnd) {
    // Rounded so that the first block after the header is aligned too.
    size_t header = RoundUp(sizeof(Chunk));
    auto* raw = static_cast<char*>(std::malloc(header + m_blockSize * kBlocksPerChunk));
    if (!raw) AfxThrowMemoryException();  // the guard releases the lock on the way out
    auto* chunk = reinterpret_cast<Chunk*>(raw);
    chunk->previous = m_chunks;
    m_chunks = chunk;
    m_carve = raw + header;
    m_carveEnd = m_carve + m_blockSize * kBlocksPerChunk;
  }
  void* block = m_carve;
  m_carve += m_blockSize;
  return block;
}

void OvFixedBlockPool::Free(void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> guard(m_lock);
  // The link overwrites the block's first bytes, so its contents are lost. The block must come
  // from this pool; nothing checks that.
  auto* b = static_cast<FreeBlock*>(block);
  b->next = m_free;
  m_free = b;
}

}  // namespace OvOSAL
