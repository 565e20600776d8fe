// The scaler judged by its placements and by pixels: bars and centring at
// the documented places, crops taken from the documented rows, resizes
// beside ffmpeg's scale of the same picture, and the area reduction beside
// the exact average of each footprint.

#include "video/VideoImageScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "video/PackedPicture.h"

namespace {

using sonvera::testing::RunTool;

struct SPicture {
  BITMAPINFOHEADER* header = nullptr;
  SPicture(int w, int h, int bpp = 24) { CreatePackedPicture(&header, w, h, bpp); }
  ~SPicture() { ReleasePackedPicture(header); }
  int Stride() const { return static_cast<int>(PackedPictureStride(header->biWidth, header->biBitCount)); }
  // The pixel at screen position (x, y from the top).
  BYTE* At(int x, int y) {
    return PackedPicturePixels(header) + static_cast<ptrdiff_t>(header->biHeight - 1 - y) * Stride() + x * 3;
  }
};

// A picture whose pixels carry their own position.
void Label(SPicture& p) {
  for (int y = 0; y < p.header->biHeight; ++y)
    for (int x = 0; x < p.header->biWidth; ++x) {
      BYTE* px = p.At(x, y);
      px[0] = static_cast<BYTE>(x);
      px[1] = static_cast<BYTE>(y);
      px[2] = 77;
    }
}

TEST(VideoImageScaler, KeepingTheAspectPutsBarsBesideAWidePicture) {
  SPicture source(640, 480), destination(640, 360);
  std::memset(PackedPicturePixels(source.header), 200, source.header->biSizeImage);
  std::memset(PackedPicturePixels(destination.header), 33, destination.header->biSizeImage);
  CVideoImageScaler scaler(destination.header, source.header);
  ASSERT_EQ(scaler.Scale(), 1);
  EXPECT_EQ(scaler.m_placed.left, 80);
  EXPECT_EQ(scaler.m_placed.right - scaler.m_placed.left, 480);
  EXPECT_EQ(scaler.m_placed.bottom - scaler.m_placed.top, 360);
  EXPECT_EQ(scaler.m_regionUsed, 1);
  EXPECT_DOUBLE_EQ(scaler.m_scale, 0.75);
  for (int y = 0; y < 360; y += 7)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(destination.At(x, y)[1], (x >= 80 && x < 560) ? 200 : 0) << x << "," << y;
}

// A picture of the destination's size is copied as it is and reports the
// whole destination as its placement at scale 1 (it reported an empty
// placement, which made the picture bitmaps' fits take a size of 0).
TEST(VideoImageScaler, ACopyOfTheSameSizeReportsTheWholeDestination) {
  SPicture source(64, 48), destination(64, 48);
  Label(source);
  CVideoImageScaler scaler(destination.header, source.header);
  ASSERT_EQ(scaler.Scale(), 1);
  EXPECT_EQ(scaler.m_placed.left, 0);
  EXPECT_EQ(scaler.m_placed.top, 0);
  EXPECT_EQ(scaler.m_placed.right, 64);
  EXPECT_EQ(scaler.m_placed.bottom, 48);
  EXPECT_DOUBLE_EQ(scaler.m_scale, 1.0);
  EXPECT_EQ(scaler.m_regionUsed, 0);
  EXPECT_EQ(std::memcmp(PackedPicturePixels(source.header), PackedPicturePixels(destination.header),
                        source.header->biSizeImage),
            0);
}

TEST(VideoImageScaler, ASmallPictureIsCentredUnscaledWhenEnlargingIsOff) {
  SPicture source(100, 100), destination(400, 300);
  Label(source);
  CVideoImageScaler scaler(destination.header, source.header);
  scaler.m_enlargeSmall = 0;
  ASSERT_EQ(scaler.Scale(), 1);
  EXPECT_EQ(scaler.m_placed.left, 150);
  EXPECT_EQ(scaler.m_placed.top, 100);
  EXPECT_EQ(scaler.m_placed.right - scaler.m_placed.left, 100);
  EXPECT_EQ(scaler.m_placed.bottom - scaler.m_placed.top, 100);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool inside = x >= 150 && x < 250 && y >= 100 && y < 200;
      const BYTE* p = destination.At(x, y);
      if (inside) {
        ASSERT_EQ(p[0], x - 150);
        ASSERT_EQ(p[1], y - 100);
      } else {
        ASSERT_EQ(p[2], 0) << x << "," << y;
      }
    }
}

TEST(VideoImageScaler, ACropTakesItsRowsCountedFromTheTop) {
  SPicture source(200, 100), destination(100, 50);
  Label(source);
  CVideoImageScaler scaler(destination.header, source.header);
  scaler.m_crop = RECT{10, 10, 110, 60};
  ASSERT_EQ(scaler.Scale(), 1);
  EXPECT_EQ(scaler.m_regionUsed, 1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      ASSERT_EQ(destination.At(x, y)[0], x + 10);
      ASSERT_EQ(destination.At(x, y)[1], y + 10);
    }
}

TEST(VideoImageScaler, ASixteenBitSourceIsConvertedAndASixteenBitDestinationRefused) {
  SPicture source(3, 2, 16), destination(3, 2);
  // 5-5-5 pixels: pure red, pure green, pure blue, white, black, mid grey.
  const WORD pixels[6] = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210};
  for (int i = 0; i < 6; ++i) {
    BYTE* row = PackedPicturePixels(source.header) + (i / 3) * source.Stride();
    std::memcpy(row + (i % 3) * 2, &pixels[i], 2);
  }
  ASSERT_EQ(CVideoImageScaler(destination.header, source.header).Scale(), 1);
  const BYTE* bottom = PackedPicturePixels(destination.header);
  const BYTE expected[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  EXPECT_EQ(std::memcmp(bottom, expected, 9), 0);
  const BYTE* top = bottom + Row24(3);
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[3], 0);
  EXPECT_EQ(top[6], 132);  // 16 of 31

  SPicture wrong(3, 2, 16);
  std::memset(PackedPicturePixels(wrong.header), 0x5A, wrong.header->biSizeImage);
  EXPECT_EQ(CVideoImageScaler(wrong.header, destination.header).Scale(), 0);
  for (DWORD i = 0; i < wrong.header->biSizeImage; ++i) ASSERT_EQ(PackedPicturePixels(wrong.header)[i], 0x5A);
}

// The reduction beside the exact average of every footprint (partly
// covered pixels with their covered fraction).
TEST(VideoImageScaler, TheAreaReductionAveragesEachFootprint) {
  const int sw = 97, sh = 53, dw = 13, dh = 7;
  SPicture source(sw, sh), destination(dw, dh);
  std::mt19937 random(7);
  for (DWORD i = 0; i < source.header->biSizeImage; ++i) PackedPicturePixels(source.header)[i] = random() & 0xFF;
  CVideoImageScaler scaler(destination.header, source.header);
  scaler.m_keepAspect = 0;
  scaler.m_allowFastReduction = 1;
  ASSERT_EQ(scaler.Scale(), 1);
  const BYTE* s = PackedPicturePixels(source.header);
  const BYTE* d = PackedPicturePixels(destination.header);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < 3; ++c) {
        const double x0 = double(x) * sw / dw, x1 = double(x + 1) * sw / dw;
        const double y0 = double(y) * sh / dh, y1 = double(y + 1) * sh / dh;
        double sum = 0;
        for (int sy = int(y0); sy < y1; ++sy)
          for (int sx = int(x0); sx < x1; ++sx) {
            const double w = (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                             (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy));
            sum += w * s[sy * Row24(sw) + sx * 3 + c];
          }
        const double average = sum / ((x1 - x0) * (y1 - y0));
        // The fixed-point sums and scale truncate: the result lies at most
        // a little over one step below the exact average, never above it.
        const int got = d[y * Row24(dw) + x * 3 + c];
        ASSERT_LE(got, average + 1e-6) << x << "," << y << " channel " << c;
        ASSERT_GE(got, average - 1.05) << x << "," << y << " channel " << c;
      }
}

// The reduction over other size pairs (large steps, steps just over two,
// a single row or column) keeps the same bounds, and a flat colour stays
// exactly itself however the footprints fall.
TEST(VideoImageScaler, TheAreaReductionKeepsItsBoundsAndFlatColours) {
  const struct {
    int sw, sh, dw, dh;
  } sizes[] = {{1003, 751, 64, 48}, {301, 199, 149, 97}, {640, 1, 3, 1}, {1, 480, 1, 7}, {2000, 1500, 640, 480}};
  std::mt19937 random(11);
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.sw) + "x" + std::to_string(size.sh) + " to " + std::to_string(size.dw) + "x" +
                 std::to_string(size.dh));
    SPicture source(size.sw, size.sh), destination(size.dw, size.dh);
    BYTE* s = PackedPicturePixels(source.header);
    const int ss = Row24(size.sw), ds = Row24(size.dw);
    for (DWORD i = 0; i < source.header->biSizeImage; ++i) s[i] = random() & 0xFF;
    SImageRegion from{0, 0, size.sw, size.sh}, to{0, 0, size.dw, size.dh};
    ReduceByAreaAverage(s, ss, from, PackedPicturePixels(destination.header), ds, to);
    const BYTE* d = PackedPicturePixels(destination.header);
    int outside = 0;
    for (int y = 0; y < size.dh; ++y)
      for (int x = 0; x < size.dw; ++x)
        for (int c = 0; c < 3; ++c) {
          const double x0 = double(x) * size.sw / size.dw, x1 = double(x + 1) * size.sw / size.dw;
          const double y0 = double(y) * size.sh / size.dh, y1 = double(y + 1) * size.sh / size.dh;
          double sum = 0;
          for (int sy = int(y0); sy < y1; ++sy)
            for (int sx = int(x0); sx < x1; ++sx)
              sum += (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                     (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy)) * s[sy * ss + sx * 3 + c];
          const double average = sum / ((x1 - x0) * (y1 - y0));
          const int got = d[y * ds + x * 3 + c];
          if (got > average + 1e-6 || got < average - 1.05) ++outside;
        }
    EXPECT_EQ(outside, 0);
    for (BYTE flat : {BYTE(0), BYTE(17), BYTE(255)}) {
      std::memset(s, flat, source.header->biSizeImage);
      ReduceByAreaAverage(s, ss, from, PackedPicturePixels(destination.header), ds, to);
      int changed = 0;
      for (int y = 0; y < size.dh; ++y)
        for (int x = 0; x < size.dw * 3; ++x) changed += d[y * ds + x] != flat ? 1 : 0;
      EXPECT_EQ(changed, 0) << int(flat);
    }
  }
}

// The reduction is the exact area average truncated: each destination
// pixel is floor(sum of weight x pixel over its footprint / footprint
// area), with the weights counted in integers as the overlap of the
// footprint [x * sw, (x + 1) * sw) with the source pixel's
// [sx * dw, (sx + 1) * dw) (rows alike). Sizes whose sums take 32 bits and
// one whose sums need more (20 megapixels), regions inside larger pictures,
// steps below two and single rows.
TEST(VideoImageScaler, TheAreaReductionIsTheExactAverageTruncated) {
  const struct {
    int sw, sh, dw, dh;
    int fromX, fromY, extra;  // the region's place in a picture `extra` pixels larger
  } sizes[] = {{4000, 3000, 1920, 1080, 0, 0, 0}, {999, 757, 37, 29, 3, 5, 9}, {640, 480, 639, 1, 0, 0, 0},
               {5000, 4000, 61, 47, 0, 0, 0},     {17, 3, 5, 2, 1, 1, 2},     {96, 64, 95, 63, 0, 0, 0}};
  std::mt19937 random(5);
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.sw) + "x" + std::to_string(size.sh) + " to " + std::to_string(size.dw) + "x" +
                 std::to_string(size.dh));
    const int pw = size.sw + size.extra, ph = size.sh + size.extra;
    SPicture source(pw, ph), destination(size.dw + 2, size.dh + 2);
    BYTE* s = PackedPicturePixels(source.header);
    const int ss = Row24(pw), ds = Row24(size.dw + 2);
    for (DWORD i = 0; i < source.header->biSizeImage; ++i) s[i] = random() & 0xFF;
    const SImageRegion from{size.fromX, size.fromY, size.sw, size.sh}, to{1, 1, size.dw, size.dh};
    BYTE* d = PackedPicturePixels(destination.header);
    std::memset(d, 0xA5, destination.header->biSizeImage);
    ReduceByAreaAverage(s, ss, from, d, ds, to);
    const int64_t sw = size.sw, sh = size.sh, dw = size.dw, dh = size.dh;
    // Every destination pixel on the small sizes, a spread of them on the
    // large ones.
    const int64_t step = dw * dh > 5000 ? 97 : 1;
    int wrong = 0;
    for (int64_t n = 0; n < dw * dh; n += step) {
      const int64_t x = n % dw, y = n / dw;
      for (int c = 0; c < 3; ++c) {
        unsigned __int128 sum = 0;
        for (int64_t sy = y * sh / dh; sy * dh < (y + 1) * sh && sy < sh; ++sy) {
          const int64_t wy = std::min((y + 1) * sh, (sy + 1) * dh) - std::max(y * sh, sy * dh);
          for (int64_t sx = x * sw / dw; sx * dw < (x + 1) * sw && sx < sw; ++sx) {
            const int64_t wx = std::min((x + 1) * sw, (sx + 1) * dw) - std::max(x * sw, sx * dw);
            sum += static_cast<unsigned __int128>(wx * wy) * s[(size.fromY + sy) * ss + (size.fromX + sx) * 3 + c];
          }
        }
        const int expected = static_cast<int>(sum / static_cast<unsigned __int128>(sw * sh));
        if (d[(1 + y) * ds + (1 + x) * 3 + c] != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Outside the region nothing is written.
    for (int x = 0; x < (size.dw + 2) * 3; ++x) EXPECT_EQ(d[x], 0xA5) << x;
    EXPECT_EQ(d[ds + 0], 0xA5);
    EXPECT_EQ(d[ds + (size.dw + 1) * 3], 0xA5);
  }
}

// A smooth picture made by ffmpeg, scaled by us into a 640 x 360 frame and
// by ffmpeg's bilinear scale into the 480 x 360 the bars leave.
TEST(VideoImageScaler, AResizeMatchesFfmpegsScaleOfTheSamePicture) {
  const char* picture = "color=s=640x480:d=1,format=rgb24,geq=r='X*255/639':g='Y*255/479':b='128+100*sin(X/50+Y/70)'";
  const auto raw = RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", picture, "-frames:v", "1", "-pix_fmt",
                            "bgr24", "-f", "rawvideo", "-"});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  ASSERT_EQ(raw.out.size(), 640u * 480u * 3u);
  const auto scaled = RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", picture, "-frames:v", "1", "-vf",
                               "scale=480:360:flags=bilinear", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  ASSERT_EQ(scaled.exitCode, 0) << scaled.err;
  ASSERT_EQ(scaled.out.size(), 480u * 360u * 3u);
  SPicture source(640, 480), destination(640, 360);
  for (int y = 0; y < 480; ++y) std::memcpy(source.At(0, y), raw.out.data() + y * 640 * 3, 640 * 3);
  ASSERT_EQ(CVideoImageScaler(destination.header, source.header).Scale(), 1);
  int worst = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 480; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(destination.At(x + 80, y)[c] - uint8_t(scaled.out[(y * 480 + x) * 3 + c])));
  EXPECT_LE(worst, 4);
}

}  // namespace
