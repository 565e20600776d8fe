// The call objects' blocks: made on one thread, freed on others that then
// end, taken again by the first. No block may be handed out twice while it
// is in use, and none may lose what was written into it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/OvAPCManager.h"

namespace {

struct Block {
  void* address;
  size_t size;
  unsigned char mark;
};

void Fill(const Block& b) { std::memset(b.address, b.mark, b.size); }

bool Intact(const Block& b) {
  const auto* bytes = static_cast<const unsigned char*>(b.address);
  for (size_t i = 0; i < b.size; ++i)
    if (bytes[i] != b.mark) return false;
  return true;
}

TEST(CallBlocks, BlocksFreedOnEndingThreadsComeBackWholeAndNeverTwice) {
  // Sizes across every class and beyond the largest (which goes to the heap),
  // enough blocks per round to pass whole batches through the depot.
  const size_t sizes[] = {1, 24, 32, 33, 64, 96, 120, 128, 160, 200, 255, 256, 257, 400};
  constexpr int kRounds = 12;
  constexpr int kPerSize = 700;
  constexpr int kFreers = 3;
  std::vector<Block> live;
  int bad = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Block> made;
    for (int i = 0; i < kPerSize; ++i) {
      for (size_t size : sizes) {
        Block b{COvAPCInvokation::operator new(size), size, static_cast<unsigned char>(1 + (i + round) % 250)};
        Fill(b);
        made.push_back(b);
      }
    }
    // Some blocks stay in use over the rounds; every address in use is one block.
    std::set<void*> inUse;
    for (const Block& b : live) inUse.insert(b.address);
    for (const Block& b : made) ASSERT_TRUE(inUse.insert(b.address).second) << "a block in use was handed out again";
    for (size_t i = 0; i < made.size(); i += 97) live.push_back(made[i]);
    std::vector<std::vector<Block>> parts(kFreers);
    for (size_t i = 0; i < made.size(); ++i)
      if (i % 97 != 0) parts[i % kFreers].push_back(made[i]);
    std::vector<std::thread> freers;
    std::vector<int> badOf(kFreers, 0);
    for (int f = 0; f < kFreers; ++f) {
      freers.emplace_back([&, f] {
        for (const Block& b : parts[static_cast<size_t>(f)]) {
          if (!Intact(b)) ++badOf[static_cast<size_t>(f)];
          COvAPCInvokation::operator delete(b.address, b.size);
        }
      });
    }
    for (auto& t : freers) t.join();
    for (int n : badOf) bad += n;
  }
  EXPECT_EQ(bad, 0) << "blocks whose contents changed while in use";
  for (const Block& b : live) {
    EXPECT_TRUE(Intact(b));
    COvAPCInvokation::operator delete(b.address, b.size);
  }
}

}  // namespace
