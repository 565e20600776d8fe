// The fade raster: its growth rule and the byte layout of both bitmaps.
#include "appgui/RasteredFadeBitmap.h"

#include <gtest/gtest.h>

namespace {

TEST(RasteredFadeBitmap, GrowsToTheLargerSideAndAtLeastTwiceTheOldWidth) {
  CRasteredFadeBitmap raster;
  ASSERT_TRUE(raster.Prepare(40, 30));
  EXPECT_EQ(raster.GetWidth(), 40);
  EXPECT_EQ(raster.GetHeight(), 40);
  BYTE* before = raster.GetBits();
  ASSERT_TRUE(raster.Prepare(30, 40));  // fits: nothing changes
  EXPECT_EQ(raster.GetBits(), before);
  EXPECT_EQ(raster.GetWidth(), 40);
  ASSERT_TRUE(raster.Prepare(50, 10));
  EXPECT_EQ(raster.GetWidth(), 80);
  EXPECT_EQ(raster.GetHeight(), 80);
  EXPECT_EQ(raster.GetMask().GetWidth(), 80);
  EXPECT_EQ(raster.GetMask().GetBitCount(), 1);
  EXPECT_EQ(raster.GetBitCount(), 24);
  CRasteredFadeBitmap empty;
  EXPECT_FALSE(empty.Prepare(0, 0));
}

TEST(RasteredFadeBitmap, CheckerboardRowsAndMaskBytes) {
  CRasteredFadeBitmap raster;
  ASSERT_TRUE(raster.Prepare(7, 5));  // 7 pixels: 21 bytes and 3 of padding per row
  ASSERT_EQ(raster.GetStride(), 24);
  EXPECT_EQ(raster.GetPixel(POINT{0, 0}) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(raster.GetPixel(POINT{0, 1}) & 0xFFFFFF, 0xFFFFFFu);
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x + 1 < 7; ++x)
      EXPECT_NE(raster.GetPixel(POINT{x, y}) & 0xFFFFFF, raster.GetPixel(POINT{x + 1, y}) & 0xFFFFFF) << x << "," << y;
  // The padding goes on with the pattern: pixel 7 of row 0 would be white.
  const BYTE* top = raster.Row(0);
  EXPECT_EQ(top[21], 0xFF);
  EXPECT_EQ(top[23], 0xFF);
  EXPECT_EQ(raster.Row(1)[21], 0x00);
  const COV_DIB& mask = raster.GetMask();
  const RGBQUAD* palette = mask.GetHeader()->bmiColors;
  EXPECT_EQ(palette[0].rgbRed | palette[0].rgbGreen | palette[0].rgbBlue, 0);
  EXPECT_EQ(palette[1].rgbRed & palette[1].rgbGreen & palette[1].rgbBlue, 0xFF);
  ASSERT_EQ(mask.GetStride(), 4);
  for (LONG y = 0; y < 7; ++y)
    for (LONG b = 0; b < 4; ++b) EXPECT_EQ(mask.Row(y)[b], y % 2 ? 0x55 : 0xAA) << y;
  // Bottom-up storage: the top row is the last one in memory.
  EXPECT_EQ(raster.Row(0), raster.GetBits() + raster.GetStride() * 6);
}

}  // namespace
