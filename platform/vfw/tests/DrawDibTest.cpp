/*
 * Draws small pictures built in memory onto a memory surface and reads single pixels back. Picture
 * packs four colours into a bottom-up DIB, one colour a corner, so a probe tells which source
 * pixel landed where. The first case covers stretching, placing and choosing a source part, the
 * second the input DrawDibDraw must refuse, closed handles included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vfw/Vfw.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"

using sonvera::gdi::tests::MemSurface;

namespace {

// A packed 24-bit DIB of 2 x 2 pixels, bottom-up: the first stored row is
// the picture's lower row. Colours as COLORREF, stored as B, G, R.
std::vector<BYTE> Picture(COLORREF topLeft, COLORREF topRight, COLORREF bottomLeft, COLORREF bottomRight) {
  // A row is 2 * 3 = 6 bytes padded to 8, so the block is 40 + 16 = 56 bytes.
  std::vector<BYTE> block(40 + 2 * 8, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  std::memcpy(block.data(), &h, 40);
  auto put = [&](int row, int col, COLORREF c) {
    BYTE* p = block.data() + 40 + row * 8 + col * 3;
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  };
  put(0, 0, bottomLeft);
  put(0, 1, bottomRight);
  put(1, 0, topLeft);
  put(1, 1, topRight);
  return block;
}

TEST(DrawDib, DrawsPackedPicturesStretchedAndPlaced) {
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
  auto pic = Picture(red, green, blue, white);
  auto* header = reinterpret_cast<LPBITMAPINFOHEADER>(pic.data());
  HDRAWDIB hdd = DrawDibOpen();
  ASSERT_NE(hdd, nullptr);
  // Stretched to 20 x 20, each source pixel fills a 10 x 10 quarter. Placed at (10, 5) in its own
  // size the picture covers (10, 5) to (11, 6), so (12, 5) keeps the background. Source y counts
  // from the bottom: (1, 0) is the lower right pixel, white.
  struct Case {
    int x, y, dx, dy;       // destination
    int sx, sy, sdx, sdy;   // source
    POINT probe;
    COLORREF expected;
  } cases[] = {
      {0, 0, 20, 20, 0, 0, -1, -1, {2, 2}, red},        // stretched: quarters
      {0, 0, 20, 20, 0, 0, -1, -1, {17, 2}, green},
      {0, 0, 20, 20, 0, 0, -1, -1, {2, 17}, blue},
      {0, 0, 20, 20, 0, 0, -1, -1, {17, 17}, white},
      {10, 5, -1, -1, 0, 0, -1, -1, {10, 5}, red},     // -1: the picture's own size, placed
      {10, 5, -1, -1, 0, 0, -1, -1, {11, 6}, white},
      {10, 5, -1, -1, 0, 0, -1, -1, {12, 5}, RGB(1, 2, 3)},  // outside stays
      {0, 0, 10, 10, 1, 0, 1, 1, {5, 5}, white},      // one source pixel (bottom-up y)
  };
  for (const auto& c : cases) {
    MemSurface s(30, 30, RGB(1, 2, 3));
    ASSERT_TRUE(DrawDibDraw(hdd, s.dc(), c.x, c.y, c.dx, c.dy, header, nullptr, c.sx, c.sy, c.sdx, c.sdy, 0));
    EXPECT_EQ(s.At(c.probe.x, c.probe.y), c.expected) << c.probe.x << "," << c.probe.y;
  }
  // DDF_DONTDRAW draws nothing.
  MemSurface s(30, 30, RGB(1, 2, 3));
  EXPECT_TRUE(DrawDibDraw(hdd, s.dc(), 0, 0, 20, 20, header, nullptr, 0, 0, -1, -1, DDF_DONTDRAW));
  EXPECT_EQ(s.At(2, 2), RGB(1, 2, 3));
  EXPECT_TRUE(DrawDibClose(hdd));
}

TEST(DrawDib, RefusesCompressedPicturesAndBadHandles) {
  auto pic = Picture(0, 0, 0, 0);
  auto* header = reinterpret_cast<LPBITMAPINFOHEADER>(pic.data());
  MemSurface s(10, 10);
  HDRAWDIB hdd = DrawDibOpen();
  header->biCompression = mmioFOURCC('M', 'J', 'P', 'G');
  EXPECT_FALSE(DrawDibDraw(hdd, s.dc(), 0, 0, 2, 2, header, nullptr, 0, 0, 2, 2, 0));
  // Restored so that the null surface, and then the null header, is the one thing wrong in the
  // calls below.
  header->biCompression = BI_RGB;
  EXPECT_FALSE(DrawDibDraw(hdd, nullptr, 0, 0, 2, 2, header, nullptr, 0, 0, 2, 2, 0));
  EXPECT_FALSE(DrawDibDraw(hdd, s.dc(), 0, 0, 2, 2, nullptr, nullptr, 0, 0, 2, 2, 0));
  EXPECT_TRUE(DrawDibClose(hdd));
  // The handle is dead after the first close, for closing as well as for drawing.
  EXPECT_FALSE(DrawDibClose(hdd));
  EXPECT_FALSE(DrawDibDraw(hdd, s.dc(), 0, 0, 2, 2, header, nullptr, 0, 0, 2, 2, 0));
  EXPECT_FALSE(DrawDibClose(nullptr));
}

}  // namespace
