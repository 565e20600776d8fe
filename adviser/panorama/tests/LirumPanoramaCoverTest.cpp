// Covers as 32-bit bitmaps: the cursor's disc and the song-info panel's
// padded square, from packed 24-bit DIBs whose pixels name their place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "adviser/panorama/LirumPanoramaCoverModel.h"

namespace {

// Blue = column, green = bottom-up row, red 0x80 (both below 256 here).
std::vector<BYTE> Dib(int width, int height) {
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<BYTE> dib(40 + stride * static_cast<size_t>(height), 0xEE);  // padding shows as 0xEE
  std::memset(dib.data(), 0, 40);
  auto put = [&](size_t at, std::int32_t v) { std::memcpy(dib.data() + at, &v, 4); };
  put(0, 40);
  put(4, width);
  put(8, height);
  dib[12] = 1;
  dib[14] = 24;
  put(20, static_cast<std::int32_t>(stride * static_cast<size_t>(height)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = dib.data() + 40 + stride * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      p[2] = 0x80;
    }
  return dib;
}

std::int32_t Int32(const std::vector<BYTE>& b, size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Blue, green, red, alpha of pixel (column x, bottom-up row y) of a side-wide 32-bit buffer.
std::vector<int> Pixel(const CLirumPanoramaCoverModelBase& model, int x, int y) {
  const BYTE* p = model.GetBuffer().data() + 40 + (static_cast<size_t>(y) * model.GetSide() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void ExpectHeader(const CLirumPanoramaCoverModelBase& model, int side) {
  const std::vector<BYTE>& b = model.GetBuffer();
  ASSERT_GE(b.size(), 40u + static_cast<size_t>(side) * side * 4);
  EXPECT_EQ(Int32(b, 0), 40);
  EXPECT_EQ(Int32(b, 4), side);
  EXPECT_EQ(Int32(b, 8), side);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(b[14], 32) << "32 bits per pixel";
  EXPECT_EQ(Int32(b, 20), side * side * 4);
}

TEST(LirumPanoramaCover, TheCursorsDiscIsCutFromTheMiddle) {
  CLirumPanoramaCoverModelSel disc;
  const std::vector<BYTE> wide = Dib(300, 200);
  ASSERT_TRUE(disc.ConvertCover(wide.data(), wide.size()));
  ASSERT_EQ(disc.GetSide(), 200);
  ExpectHeader(disc, 200);
  // The middle 200 columns: column j of the disc is column j + 50 of the picture.
  EXPECT_EQ(Pixel(disc, 100, 100), (std::vector<int>{150, 100, 0x80, 255}));
  EXPECT_EQ(Pixel(disc, 5, 100), (std::vector<int>{55, 100, 0x80, 255}));
  EXPECT_EQ(Pixel(disc, 0, 0)[3], 0) << "outside the disc";
  EXPECT_EQ(Pixel(disc, 199, 199)[3], 0);
  EXPECT_EQ(Pixel(disc, 20, 20)[3], 0);

  // A tall one: the middle rows.
  const std::vector<BYTE> tall = Dib(120, 180);
  ASSERT_TRUE(disc.ConvertCover(tall.data(), tall.size()));
  ASSERT_EQ(disc.GetSide(), 120);
  EXPECT_EQ(Pixel(disc, 60, 60), (std::vector<int>{60, 90, 0x80, 255}));

  // A small one is scaled to 256 x 256 first.
  const std::vector<BYTE> small = Dib(100, 80);
  ASSERT_TRUE(disc.ConvertCover(small.data(), small.size()));
  ASSERT_EQ(disc.GetSide(), 256);
  ExpectHeader(disc, 256);
  EXPECT_EQ(Pixel(disc, 128, 128), (std::vector<int>{50, 40, 0x80, 255}));

  // Not a 24-bit DIB, or cut short: no bitmap.
  std::vector<BYTE> broken = wide;
  broken.resize(broken.size() - 10);
  EXPECT_FALSE(disc.ConvertCover(broken.data(), broken.size()));
}

TEST(LirumPanoramaCover, TheSongInfoSquareIsThirtyTwoBitsAlsoForASquarePicture) {
  CLirumPanoramaCoverSongInfoModel square;
  // A square 24-bit picture becomes 32 bits as well: a texture made from
  // it reads four bytes per pixel.
  const std::vector<BYTE> same = Dib(200, 200);
  ASSERT_TRUE(square.ConvertCover(same.data(), same.size()));
  ASSERT_EQ(square.GetSide(), 200);
  ExpectHeader(square, 200);
  EXPECT_EQ(Pixel(square, 199, 199), (std::vector<int>{199, 199, 0x80, 255}));
  EXPECT_EQ(Pixel(square, 0, 0), (std::vector<int>{0, 0, 0x80, 255}));

  // 301 x 200: a 301 x 301 square, 50 transparent rows below the picture, 51 above.
  const std::vector<BYTE> wide = Dib(301, 200);
  ASSERT_TRUE(square.ConvertCover(wide.data(), wide.size()));
  ASSERT_EQ(square.GetSide(), 301);
  ExpectHeader(square, 301);
  EXPECT_EQ(Pixel(square, 10, 49), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Pixel(square, 10, 50), (std::vector<int>{10, 0, 0x80, 255}));
  EXPECT_EQ(Pixel(square, 300, 249), (std::vector<int>{300 & 0xFF, 199, 0x80, 255}));
  EXPECT_EQ(Pixel(square, 10, 250), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Pixel(square, 10, 300), (std::vector<int>{0, 0, 0, 0}));

  // A portrait picture: its transparent columns on the left.
  const std::vector<BYTE> tall = Dib(100, 160);
  ASSERT_TRUE(square.ConvertCover(tall.data(), tall.size()));
  ASSERT_EQ(square.GetSide(), 160);
  EXPECT_EQ(Pixel(square, 29, 10)[3], 0);
  EXPECT_EQ(Pixel(square, 30, 10), (std::vector<int>{0, 10, 0x80, 255}));
  EXPECT_EQ(Pixel(square, 130, 10)[3], 0);
}

TEST(LirumPanoramaCover, TheTextureIsTheBitmapTopDownInRgba) {
  CLirumPanoramaCoverModelSel disc;
  EXPECT_TRUE(disc.MakeTexture256().empty()) << "no bitmap, no texture";
  const std::vector<BYTE> picture = Dib(256, 256);
  ASSERT_TRUE(disc.ConvertCover(picture.data(), picture.size()));
  const std::vector<BYTE> texture = disc.MakeTexture256();
  ASSERT_EQ(texture.size(), 256u * 256u * 4u);
  // Texture row 0 is the picture's top row (bottom-up row 255).
  const BYTE* centreTop = texture.data() + (0 * 256 + 128) * 4;
  EXPECT_EQ(centreTop[0], 0x80);  // red
  EXPECT_EQ(centreTop[1], 255);   // green: row 255
  EXPECT_EQ(centreTop[2], 128);   // blue: column 128
  EXPECT_EQ(centreTop[3], 255);
  EXPECT_EQ(texture[3], 0) << "the corner lies outside the disc";
}

}  // namespace
