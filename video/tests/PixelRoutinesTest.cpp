#include "video/PixelRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/GlobalMemory.h"
#include "visuals/pictures/FastMem.h"

namespace {

// Every byte value under a spread of factors, in a block whose length is no
// multiple of 32, so the vector blocks and the byte tail both run.
TEST(PixelRoutines, BothBrightnessPathsFollowTheDefinition) {
  using Path = void (*)(BYTE*, size_t, int);
  const struct {
    const char* name;
    Path path;
  } paths[] = {{"sse2", &ScaleImageBrightnessSse2}, {"bytes", &ScaleImageBrightnessBytes}};
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    for (int factor : {0, 1, 2, 64, 127, 128, 129, 200, 254, 255}) {
      std::vector<BYTE> bytes(256 * 3 + 17);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
      const std::vector<BYTE> before = bytes;
      p.path(bytes.data(), bytes.size(), factor);
      for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], (before[i] * factor + 128) / 256) << "byte " << int(before[i]) << " factor " << factor;
    }
  }
}

// The whole picture is scaled, the fill bytes at the row ends included, on
// the path the features choose.
TEST(PixelRoutines, BrightnessCoversTheRowPadding) {
  const SProcessorFeatures saved = ProcessorFeatures();
  for (int sse2 : {1, 0}) {
    ProcessorFeatures().useSSE2 = sse2;
    const int width = 5, height = 7;  // rows of 15 bytes and one fill byte
    std::vector<BYTE> bits(static_cast<size_t>(Row24(width)) * height, 200);
    ScaleImageBrightness(bits.data(), 100, width, height);
    for (size_t i = 0; i < bits.size(); ++i) ASSERT_EQ(bits[i], (200 * 100 + 128) / 256) << "at " << i;
  }
  ProcessorFeatures() = saved;
}

// A 3 x 2 picture whose pixels carry their screen position (x, y) in blue and
// green; the turns are read back by screen position.
std::vector<BYTE> Labelled(int width, int height) {
  std::vector<BYTE> bits(static_cast<size_t>(Row24(width)) * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = bits.data() + (height - 1 - y) * Row24(width) + x * 3;
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      p[2] = 0x55;
    }
  return bits;
}
std::pair<int, int> LabelAt(const std::vector<BYTE>& bits, int width, int height, int x, int y) {
  const BYTE* p = bits.data() + (height - 1 - y) * Row24(width) + x * 3;
  return {p[0], p[1]};
}

TEST(PixelRoutines, TurnsMoveEachPixelWhereTheyAreDefinedTo) {
  const int w = 3, h = 2;
  const std::vector<BYTE> source = Labelled(w, h);
  std::vector<BYTE> cw(static_cast<size_t>(Row24(h)) * w, 0);
  std::vector<BYTE> ccw(cw.size(), 0);
  std::vector<BYTE> half(source.size(), 0);
  RotateImageClockwise(source.data(), w, h, cw.data());
  RotateImageCounterClockwise(source.data(), w, h, ccw.data());
  RotateImageHalfTurn(source.data(), w, h, half.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::pair<int, int> label{x, y};
      EXPECT_EQ(LabelAt(cw, h, w, h - 1 - y, x), label);
      EXPECT_EQ(LabelAt(ccw, h, w, y, w - 1 - x), label);
      EXPECT_EQ(LabelAt(half, w, h, w - 1 - x, h - 1 - y), label);
    }
  // The first stored pixel of the half turn is the source's last stored one.
  const size_t last = static_cast<size_t>((h - 1) * Row24(w) + (w - 1) * 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(half[c], source[last + c]);
}

TEST(PixelRoutines, FillWritesTheColourBytesInMemoryOrderAndRespectsTheRowStep) {
  const BYTE colour[3] = {1, 2, 3};
  std::vector<BYTE> bits(4 * 20, 9);
  FillImageArea(bits.data() + 3, 2, 3, 20, colour);
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 20; ++i) {
      const bool inside = row < 3 && i >= 3 && i < 9;
      EXPECT_EQ(bits[row * 20 + i], inside ? colour[(i - 3) % 3] : 9) << row << "," << i;
    }
}

TEST(PixelRoutines, HeaderCarriesTheDocumentedFields) {
  BITMAPINFOHEADER h;
  std::memset(&h, 0x77, sizeof h);
  InitBitmapInfoHeader(&h, 5, 3, 24);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 5);
  EXPECT_EQ(h.biHeight, 3);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biSizeImage, 16u * 3u);
  EXPECT_EQ(h.biXPelsPerMeter, 180);
  EXPECT_EQ(h.biYPelsPerMeter, 180);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
}

TEST(PixelRoutines, PackedDibsComeFromTheCountedAllocatorAndGoBack) {
  const long before = GetGlobalMemoryTotal(kPackedDibMemoryType);
  BITMAPINFOHEADER* picture = nullptr;
  BYTE* bits = AllocPackedDib(&picture, 5, 3, 24);
  ASSERT_NE(bits, nullptr);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(bits, reinterpret_cast<BYTE*>(picture) + 40);
  EXPECT_EQ(picture->biSize, 40u);
  EXPECT_EQ(picture->biWidth, 5);
  EXPECT_EQ(picture->biHeight, 3);
  EXPECT_EQ(picture->biPlanes, 1);
  EXPECT_EQ(picture->biBitCount, 24);
  EXPECT_EQ(picture->biSizeImage, 48u);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(bits[i], 0);
  EXPECT_GT(GetGlobalMemoryTotal(kPackedDibMemoryType), before);
  FreePackedDib(picture);
  EXPECT_EQ(GetGlobalMemoryTotal(kPackedDibMemoryType), before);
  // A picture whose size the allocator cannot count is none.
  EXPECT_EQ(AllocPackedDib(&picture, 40000, 40000, 24), nullptr);
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(AllocPackedDib(&picture, 0, 10, 24), nullptr);
}

}  // namespace
