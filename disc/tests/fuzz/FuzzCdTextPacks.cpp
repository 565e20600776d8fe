// Fuzz target of the CD-TEXT pack builder: the input fills the front of an
// input block (its count, selection, tracks, pointers and texts); the
// builder reads only inside the block and writes only inside the output,
// and every pack it reports carries a correct CRC when it succeeds.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/CdTextPacks.h"
#include "media/tests/FuzzMain.h"

using namespace cdtext;

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  std::vector<unsigned char> seed(4 + 64, 0);
  seed[0] = 1;
  seed[4] = 0xC3;
  seed[5] = 0x80;
  seed[8] = 1;
  seed[9] = 3;
  return {seed};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<std::uint8_t> block(kCdTextBlockSize, 0), out(kCdTextBlockSize, 0);
  // The input's bytes lie at the front of the block and, repeated, at its
  // end, so texts without a zero reach the block's last byte.
  if (size > 0) std::memcpy(block.data(), data, size < kCdTextBlockSize ? size : kCdTextBlockSize);
  for (std::size_t i = 0; size > 0 && i < 4096; ++i) {
    block[kCdTextBlockSize - 4096 + i] = static_cast<std::uint8_t>(data[i % size] | 1);
  }
  const int result = BuildCdTextPacksFromBlock(block.data(), out.data());
  const int count = CdTextPackCount(out.data());
  if (count < 0 || count >= kCdTextPackLimit + 1) std::abort();
  if (result == eCdTextOk) {
    for (int n = 0; n < count; ++n) {
      std::uint8_t pack[18];
      std::memcpy(pack, CdTextPack(out.data(), n), 18);
      SetCdTextPackCrc(pack);
      if (std::memcmp(pack, CdTextPack(out.data(), n), 18) != 0) std::abort();
    }
  }
  return 0;
}
