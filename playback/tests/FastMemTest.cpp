#include "playback/FastMem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Sizes around the 256 KiB threshold of the streaming stores and around
// their 128-byte steps, at every alignment of the destination; the bytes
// just outside the destination range must stay untouched.
TEST(FastMem, CopiesAndZeroesExactlyTheRange) {
  const size_t sizes[] = {0, 1, 15, 127, 128, 255, 256, 4099, 262143, 262144, 262144 + 77, (1u << 20) + 3};
  std::vector<uint8_t> source((1u << 20) + 64);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 131 + (i >> 9));
  std::vector<uint8_t> target(source.size() + 64);
  for (size_t size : sizes) {
    for (size_t dstShift : {0u, 1u, 8u, 15u}) {
      const size_t srcShift = (dstShift * 7) % 16;
      std::memset(target.data(), 0xA5, target.size());
      uint8_t* dst = target.data() + 16 + dstShift;
      FastMemCopy(dst, source.data() + srcShift, size);
      ASSERT_EQ(std::memcmp(dst, source.data() + srcShift, size), 0) << size << " at " << dstShift;
      ASSERT_EQ(dst[-1], 0xA5) << size;
      ASSERT_EQ(dst[size], 0xA5) << size;
      FastMemZero(dst, size);
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(dst[i], 0) << size << " byte " << i;
      ASSERT_EQ(dst[-1], 0xA5) << size;
      ASSERT_EQ(dst[size], 0xA5) << size;
    }
  }
}

}  // namespace
