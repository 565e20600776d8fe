// Packed pictures: the header, the padded row size, refused sizes.
#include <gtest/gtest.h>

#include <cstdint>

#include "video/PackedPicture.h"

namespace {

TEST(PackedPicture, HeaderAndPaddedRows) {
  static_assert(sizeof(BITMAPINFOHEADER) == 40);
  struct Case {
    int width, height, bits;
    uint32_t stride;
  } const cases[] = {{1, 1, 24, 4}, {3, 2, 24, 12}, {5, 3, 24, 16}, {4, 4, 24, 12},
                     {7, 2, 32, 28}, {9, 1, 8, 12},  {1, 5, 1, 4},   {33, 2, 1, 8}};
  // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and become 16,
  // 33 pixels of 1 bit take 5 bytes and become 8.
  for (const Case& c : cases) {
    BITMAPINFOHEADER* picture = nullptr;
    const uint32_t size = CreatePackedPicture(&picture, c.width, c.height, c.bits);
    ASSERT_NE(picture, nullptr) << c.width;
    EXPECT_EQ(PackedPictureStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
    // The returned size counts the pixel area alone; the 40 header bytes in front of it are left
    // out, so 5 x 3 at 24 bits gives 16 * 3 = 48.
    EXPECT_EQ(size, c.stride * uint32_t(c.height));
    EXPECT_EQ(picture->biSize, 40u);
    EXPECT_EQ(picture->biWidth, c.width);
    EXPECT_EQ(picture->biHeight, c.height);
    EXPECT_EQ(picture->biPlanes, 1);
    EXPECT_EQ(picture->biBitCount, c.bits);
    EXPECT_EQ(picture->biSizeImage, size);
    EXPECT_EQ(PackedPicturePixels(picture), reinterpret_cast<BYTE*>(picture) + 40);
    // The whole pixel area belongs to the block (AddressSanitizer would
    // see a write past it) and starts out black.
    BYTE* pixels = PackedPicturePixels(picture);
    for (uint32_t i = 0; i < size; ++i) EXPECT_EQ(pixels[i], 0) << i;
    pixels[size - 1] = 0xAB;
    ReleasePackedPicture(picture);
  }
  ReleasePackedPicture(nullptr);
}

TEST(PackedPicture, SizesWithoutAPicture) {
  struct Case {
    int width, height, bits;
  } const cases[] = {{0, 4, 24}, {4, 0, 24}, {-3, 4, 24}, {4, -3, 24}, {4, 4, 0}, {65536, 65536, 24}};
  for (const Case& c : cases) {
    // A non-null start value shows that a refused call writes null itself; starting from nullptr,
    // the check below would pass even if the pointer were left alone.
    BITMAPINFOHEADER* picture = reinterpret_cast<BITMAPINFOHEADER*>(uintptr_t(1));
    EXPECT_EQ(CreatePackedPicture(&picture, c.width, c.height, c.bits), 0u) << c.width << "x" << c.height;
    EXPECT_EQ(picture, nullptr);
  }
  // Without a place for the picture the call returns 0 instead of writing through null.
  EXPECT_EQ(CreatePackedPicture(nullptr, 4, 4, 24), 0u);
}

}  // namespace
