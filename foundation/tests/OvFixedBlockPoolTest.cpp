#include "foundation/OvFixedBlockPool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

using OvOSAL::OvFixedBlockPool;

TEST(OvFixedBlockPool, BlocksComeLowestFirstAlignedAndApartAcrossChunks) {
  OvFixedBlockPool pool(100);
  ASSERT_EQ(pool.GetBlockSize() % alignof(std::max_align_t), 0u);
  ASSERT_GE(pool.GetBlockSize(), 100u);
  std::vector<char*> blocks;
  std::set<char*> distinct;
  // Three chunks' worth and one more.
  for (size_t i = 0; i < 3 * OvFixedBlockPool::kBlocksPerChunk + 1; ++i) {
    auto* block = static_cast<char*>(pool.Alloc());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, static_cast<int>(i & 0xFF), pool.GetBlockSize());
    blocks.push_back(block);
    distinct.insert(block);
  }
  EXPECT_EQ(distinct.size(), blocks.size());
  // Within a chunk each block follows the one before it.
  for (size_t i = 1; i < OvFixedBlockPool::kBlocksPerChunk; ++i)
    EXPECT_EQ(blocks[i], blocks[i - 1] + pool.GetBlockSize()) << i;
  // No block overlaps another: each still holds its own fill.
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t b = 0; b < pool.GetBlockSize(); ++b)
      ASSERT_EQ(static_cast<unsigned char>(blocks[i][b]), i & 0xFF) << i << " byte " << b;
  for (char* block : blocks) pool.Free(block);
}

TEST(OvFixedBlockPool, AReleasedBlockIsHandedOutAgainFirst) {
  OvFixedBlockPool pool(64);
  void* first = pool.Alloc();
  void* second = pool.Alloc();
  void* third = pool.Alloc();
  pool.Free(second);
  pool.Free(first);
  // The last released comes first, then the one before, then fresh blocks.
  EXPECT_EQ(pool.Alloc(), first);
  EXPECT_EQ(pool.Alloc(), second);
  void* fresh = pool.Alloc();
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  EXPECT_NE(fresh, third);
  EXPECT_EQ(static_cast<char*>(fresh), static_cast<char*>(third) + pool.GetBlockSize());
  pool.Free(nullptr);  // nothing happens
  EXPECT_NE(pool.Alloc(), nullptr);
}

}  // namespace
