// Rectangles of a bitmap: new bitmaps with the source's pixels
// and name; nothing for empty rectangles or a source that cannot be copied.
#include "skin/treelist/DIBCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/WinUser.h"

namespace {

// 8 x 6, 32 bits, every pixel its own colour: red = x, green = y.
COV_DIB MakeSource() {
  // Steps of 10 per column and row fit a byte (at most 70 for red, 50 for green), and a pixel read
  // one column or row off shows up as another colour.
  COV_DIB dib;
  EXPECT_TRUE(dib.Create(8, 6, 32, 0));
  for (LONG y = 0; y < 6; ++y) {
    BYTE* row = dib.Row(y);
    for (LONG x = 0; x < 8; ++x) {
      // Bytes run blue, green, red and then 0xFF, so pixel (2, 1) is stored as 40 0A 14 FF.
      row[4 * x + 0] = 0x40;
      row[4 * x + 1] = static_cast<BYTE>(10 * y);
      row[4 * x + 2] = static_cast<BYTE>(10 * x);
      row[4 * x + 3] = 0xFF;
    }
  }
  dib.SetName(L"skin\\strip.bmp");
  return dib;
}

// The cases are an inner 4 x 2 block, the whole picture, the last pixel alone and a one-pixel
// column at the left edge. Right and bottom are exclusive, so {7, 5, 8, 6} is 1 x 1.
TEST(SkinDIBCache, SubBitmapHoldsThePixelsOfTheRectangle) {
  COV_DIB source = MakeSource();
  struct Case {
    RECT rect;
  };
  for (const Case& c : {Case{{2, 1, 6, 3}}, Case{{0, 0, 8, 6}}, Case{{7, 5, 8, 6}}, Case{{0, 2, 1, 6}}}) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
    COV_DIBPtr sub = COV_DIBCache::Instance().GetSubBitmap(&source, c.rect);
    ASSERT_NE(sub, nullptr);
    const LONG w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
    ASSERT_EQ(sub->GetWidth(), w);
    ASSERT_EQ(sub->GetHeight(), h);
    EXPECT_EQ(sub->GetName(), source.GetName());
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        // Pixel (0, 0) of the first case must equal source pixel (2, 1), which is red 20, green
        // 10.
        EXPECT_EQ(sub->GetPixel(POINT{x, y}), source.GetPixel(POINT{x + c.rect.left, y + c.rect.top}))
            << x << "," << y;
      }
    }
  }
}

// A 24-bit bottom-up bitmap file of 4 x 3, written byte by byte; pixel
// (x, y) is (red 40 x, green 80 y, blue 7).
std::string WriteStripFile() {
  std::vector<uint8_t> f;
  // Low byte first, as the bitmap format stores its numbers; put32 relies on this by writing the
  // low half first.
  auto put16 = [&](uint32_t v) {
    f.push_back(v & 0xFF);
    f.push_back((v >> 8) & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // Four pixels of 3 bytes make 12, already a multiple of 4, so the rows need no padding. Another
  // width would need padding bytes in the loop below.
  const uint32_t stride = 12, pixels = stride * 3;
  f.push_back('B');
  f.push_back('M');
  put32(54 + pixels);
  put32(0);
  // Pixels start after the 14-byte file header and the 40-byte info header; with 36 bytes of
  // pixels the file has 90 bytes.
  put32(54);
  put32(40);
  put32(4);
  put32(3);
  put16(1);
  put16(24);
  put32(0);
  put32(pixels);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int row = 2; row >= 0; --row) {  // bottom row first
    for (int x = 0; x < 4; ++x) {
      f.push_back(7);
      f.push_back(static_cast<uint8_t>(80 * row));
      f.push_back(static_cast<uint8_t>(40 * x));
    }
  }
  const std::string path = sonvera::testing::TestRoot() + "/strip.bmp";
  // The stream's destructor closes the file on return, so the caller finds it complete.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  return path;
}

TEST(SkinDIBCache, SubBitmapOfAFileKeepsItsPathAndRectangle) {
  const std::wstring path = sonvera::win32::HostToMappedPath(WriteStripFile());
  COV_DIB strip;
  ASSERT_TRUE(strip.LoadFromFile(path.c_str(), 0));
  // The frames of a strip, one column each.
  for (LONG frame = 0; frame < 4; ++frame) {
    const RECT rect{frame, 0, frame + 1, 3};
    COV_DIBPtr sub = COV_DIBCache::Instance().GetSubBitmap(&strip, rect);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::wstring(sub->GetName().GetString()), path);
    EXPECT_TRUE(EqualRect(&sub->GetSourceRect(), &rect));
    ASSERT_EQ(sub->GetWidth(), 1);
    ASSERT_EQ(sub->GetHeight(), 3);
    for (LONG y = 0; y < 3; ++y) {
      // Row 0 is the top row although the file stores it last: frame 2 at y = 1 must read (80, 80,
      // 7).
      EXPECT_EQ(sub->GetPixel(POINT{0, y}), RGB(40 * frame, 80 * y, 7)) << frame << "," << y;
    }
  }
}

TEST(SkinDIBCache, EveryRequestMakesANewBitmap) {
  COV_DIB source = MakeSource();
  const RECT rect{1, 1, 4, 4};
  COV_DIBPtr a = COV_DIBCache::Instance().GetSubBitmap(&source, rect);
  COV_DIBPtr b = COV_DIBCache::Instance().GetSubBitmap(&source, rect);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Separate objects could still share one pixel buffer, so the buffers are compared too.
  EXPECT_NE(a->GetBits(), b->GetBits());
  // The sizes must agree before memcmp, which reads the same number of bytes from both.
  ASSERT_EQ(a->GetStride() * a->GetHeight(), b->GetStride() * b->GetHeight());
  EXPECT_EQ(0, memcmp(a->GetBits(), b->GetBits(), a->GetStride() * a->GetHeight()));
  // Changing one leaves the other and the source as they were.
  a->Row(0)[0] ^= 0xFF;
  // The flipped byte is the blue one, 0x40 becoming 0xBF.
  EXPECT_NE(a->GetPixel(POINT{0, 0}), b->GetPixel(POINT{0, 0}));
  EXPECT_EQ(b->GetPixel(POINT{0, 0}), source.GetPixel(POINT{1, 1}));
}

TEST(SkinDIBCache, NothingForEmptyRectanglesOrNoSource) {
  COV_DIB source = MakeSource();
  // No width, no height, right edge left of the left edge, and all zero.
  for (const RECT& r : {RECT{3, 1, 3, 4}, RECT{1, 2, 5, 2}, RECT{5, 1, 2, 4}, RECT{0, 0, 0, 0}}) {
    EXPECT_EQ(COV_DIBCache::Instance().GetSubBitmap(&source, r), nullptr)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  EXPECT_EQ(COV_DIBCache::Instance().GetSubBitmap(nullptr, RECT{0, 0, 2, 2}), nullptr);
  // Create() was never called on this bitmap, so it has a name for neither pixels nor size to copy
  // from.
  COV_DIB empty;
  EXPECT_EQ(COV_DIBCache::Instance().GetSubBitmap(&empty, RECT{0, 0, 2, 2}), nullptr);
}

}  // namespace
