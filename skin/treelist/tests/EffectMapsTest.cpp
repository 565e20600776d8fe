/*
 * Checks the coordinate maps behind picture effects and the routines that mix, blend and copy
 * 24-bit pixels. The map tests give MapPoint() a simple formula, call Update() and read the result
 * through MapX() and MapY(), so that sampling, interpolation and clamping can be worked out by
 * hand. A map object remembers its size and parameter between updates, which decides whether
 * Prepare() runs again. The pixel tests run a routine over small byte buffers and redo its integer
 * arithmetic, with the padding at the end of each row checked along with the pixels.
 */
#include "skin/treelist/EffectMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// A mapping that records where it was asked and answers (2x + 1, 3y).
class RecordingMaps : public COV_IplEffectMaps {
 public:
  void Prepare() override { ++prepares; }
  void MapPoint(float x, float y, float* sx, float* sy) override {
    // Sets keep each coordinate once, which leaves the columns and rows of the sampling grid
    // however many points are asked.
    xs.insert(static_cast<int>(x));
    ys.insert(static_cast<int>(y));
    *sx = 2 * x + 1;
    *sy = 3 * y;
  }
  bool NeedsRebuild() override { return forceRebuild; }
  int prepares = 0;
  bool forceRebuild = false;
  std::set<int> xs, ys;
};

TEST(EffectMaps, SamplesTheGridAndTheLastRowAndColumn) {
  RecordingMaps maps;
  // The mapping reaches 2 x 24 + 1 = 49, far outside the 25 pixels, and clamping would bend the
  // straight line that is checked below.
  maps.clamp = false;
  ASSERT_TRUE(maps.Update(25, 25, 1));
  // The grid step is 10 unless set. Since 24 is no multiple of it, the last column is sampled in
  // addition, so that the pixels 21 to 24 also lie between two samples.
  EXPECT_EQ(maps.xs, (std::set<int>{0, 10, 20, 24}));
  EXPECT_EQ(maps.ys, (std::set<int>{0, 10, 20, 24}));
  // A linear mapping is reproduced exactly by the bilinear fill.
  const COVFloatMap& mx = *maps.MapX();
  const COVFloatMap& my = *maps.MapY();
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) {
      ASSERT_NEAR(mx.At(x, y), 2 * x + 1, 1e-4) << x << "," << y;
      ASSERT_NEAR(my.At(x, y), 3 * y, 1e-4) << x << "," << y;
    }
}

TEST(EffectMaps, BilinearFillBetweenSamples) {
  // Samples of x*y are bilinear in each cell: the fill at (5, 5) of the
  // cell 0..10 is the mean of the corners 0, 0, 0 and 100.
  class Product : public COV_IplEffectMaps {
   public:
    void Prepare() override {}
    void MapPoint(float x, float y, float* sx, float* sy) override { *sx = x * y, *sy = x + y; }
  } maps;
  maps.clamp = false;
  // With 21 x 11 the last column and row, 20 and 10, fall on the grid, so each cell is a full 10 x
  // 10.
  ASSERT_TRUE(maps.Update(21, 11, 0));
  EXPECT_FLOAT_EQ(maps.MapX()->At(5, 5), 25.0f);
  // The mean of the four corners: (0 + 0 + 100 + 200) / 4 = 75.
  EXPECT_FLOAT_EQ(maps.MapX()->At(15, 5), 75.0f);    // cell 10..20: corners 0, 0, 100, 200
  EXPECT_FLOAT_EQ(maps.MapX()->At(10, 10), 100.0f);  // a sample
  EXPECT_FLOAT_EQ(maps.MapY()->At(3, 7), 10.0f);
}

TEST(EffectMaps, RebuildsOnlyWhenSomethingChanged) {
  RecordingMaps maps;
  maps.Update(30, 20, 2);
  // Kept to show that a new parameter at the same size refills the same buffer.
  const float* data = maps.MapX()->data.data();
  maps.Update(30, 20, 2);
  EXPECT_EQ(maps.prepares, 1);
  maps.Update(30, 20, 3);  // new parameter: rebuilt, not reallocated
  EXPECT_EQ(maps.prepares, 2);
  EXPECT_EQ(maps.MapX()->data.data(), data);
  EXPECT_EQ(maps.parameter, 3);
  // Size and parameter are unchanged here, so NeedsRebuild() alone causes the third Prepare().
  maps.forceRebuild = true;
  maps.Update(30, 20, 3);
  EXPECT_EQ(maps.prepares, 3);
  maps.forceRebuild = false;
  maps.Update(31, 20, 3);
  EXPECT_EQ(maps.prepares, 4);
  EXPECT_EQ(maps.MapX()->width, 31);
  // An empty size is refused before Prepare() is reached, so the count stays at 4.
  EXPECT_FALSE(maps.Update(0, 20, 3));
  EXPECT_EQ(maps.prepares, 4);
}

TEST(EffectMaps, ClampedPointsStayInThePicture) {
  RecordingMaps maps;  // (2x + 1, 3y): overshoots to the right and bottom
  maps.Update(12, 12, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Clamping is on by default and the limit is the last pixel: 2 x 11 + 1 = 23 has to come
      // back as at most 11.
      ASSERT_LE(maps.MapX()->At(x, y), 11.0f);
      ASSERT_LE(maps.MapY()->At(x, y), 11.0f);
    }
  class Negative : public COV_IplEffectMaps {
   public:
    void Prepare() override {}
    void MapPoint(float, float, float* sx, float* sy) override { *sx = -0.5f, *sy = -1.5f; }
  } negative;
  // A step of 1 samples each pixel, so the values read below are clamped samples and not
  // interpolated ones.
  negative.stepX = negative.stepY = 1;
  negative.Update(4, 4, 0);
  EXPECT_FLOAT_EQ(negative.MapX()->At(2, 2), -0.5f);  // integer part 0: kept
  // The integer part of -1.5 is -1, below the picture, so the value becomes 0.
  EXPECT_FLOAT_EQ(negative.MapY()->At(2, 2), 0.0f);
}

TEST(FisheyeMaps, ParameterZeroIsTheIdentity) {
  COV_IplFisheyeMaps maps;
  maps.Update(40, 30, 0);
  EXPECT_FLOAT_EQ(maps.k, 0.0f);
  EXPECT_FLOAT_EQ(maps.scale, 1.0f);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      ASSERT_NEAR(maps.MapX()->At(x, y), x, 1e-4);
      ASSERT_NEAR(maps.MapY()->At(x, y), y, 1e-4);
    }
}

TEST(FisheyeMaps, MagnifiesTheCentreAndKeepsTheCorner) {
  COV_IplFisheyeMaps maps;
  maps.Update(40, 40, 2);
  // k = ((40² + 40²) / 4 + 1) (99 / 4 + 1)
  EXPECT_FLOAT_EQ(maps.k, 801.0f * 25.75f);
  EXPECT_FLOAT_EQ(maps.centerX, 20.0f);
  float sx = 0, sy = 0;
  // The corner maps to itself: the scale makes up for the distortion at the greatest distance from
  // the centre.
  maps.MapPoint(0, 0, &sx, &sy);
  EXPECT_NEAR(sx, 0.0f, 1e-3);
  EXPECT_NEAR(sy, 0.0f, 1e-3);
  maps.MapPoint(20, 20, &sx, &sy);
  EXPECT_FLOAT_EQ(sx, 20.0f);
  // A point between centre and corner reads from nearer the centre.
  maps.MapPoint(10, 20, &sx, &sy);
  EXPECT_GT(sx, 10.0f);
  EXPECT_LT(sx, 20.0f);
  EXPECT_FLOAT_EQ(sy, 20.0f);
  // By the formula: e = -2 sqrt(100 / (k - 100)), x' = 10 - e (-10), then scaled.
  const float e = -2.0f * std::sqrt(100.0f / (maps.k - 100.0f));
  // With k = 20625.75, e is about -0.14, which moves x from 10 to about 8.6; the scale then pulls
  // it back towards the centre at 20, past 10.
  const float want = ((10.0f + e * 10.0f) - 20.0f) * maps.scale + 20.0f;
  EXPECT_FLOAT_EQ(sx, want);
}

TEST(FadeMix, WeightsPerByte) {
  struct Case {
    // Only the low byte counts: 256 gives the same result as 0.
    int alpha;
    BYTE current, other, want;
  };
  // (other x (255 - a) >> 8) + (current x a >> 8)
  const Case cases[] = {{0, 200, 100, 99},   {255, 200, 100, 199}, {128, 200, 100, 49 + 100},
                        {256, 200, 100, 99}, {255, 255, 255, 254}, {1, 0, 255, 253}};
  // Each product is shifted on its own and loses its fraction. For alpha 128 that is 100 x 127 >>
  // 8 = 49 plus 200 x 128 >> 8 = 100. Two equal bytes of 255 at alpha 255 come out as 254, so
  // mixing a picture with itself darkens it slightly.
  for (const Case& c : cases) {
    // 3 x 2 pixels of 24 bits: rows of 9 + 3 padding bytes, all mixed.
    std::vector<BYTE> cur(24, c.current), oth(24, c.other);
    CGuiFadeMix mix(c.alpha);
    mix.Mix(cur.data(), oth.data(), 3, 2, 24);
    for (BYTE b : cur) ASSERT_EQ(b, c.want) << c.alpha;
  }
  // Only height x stride bytes are touched.
  std::vector<BYTE> cur(30, 10), oth(30, 250);
  CGuiFadeMix(0).Mix(cur.data(), oth.data(), 3, 2, 24);
  EXPECT_EQ(cur[23], 249);
  EXPECT_EQ(cur[24], 10);
}

TEST(FadeMix, KeptWeightsSaturate) {
  CGuiFadeMix mix;
  mix.SetWeights(200, 200);
  struct Case {
    BYTE current, other, want;
  };
  // The weights do not have to add up to 256, so the sum can pass a byte: 100 gives 78 + 78 = 156,
  // while 200 gives 156 + 156 = 312 and is held at 255.
  const Case cases[] = {{100, 100, 156}, {200, 200, 255}, {0, 0, 0}, {255, 0, 199}};
  for (const Case& c : cases) {
    BYTE cur[4] = {c.current, c.current, c.current, c.current}, oth[4] = {c.other, c.other, c.other, c.other};
    mix.Mix(cur, oth, 1, 1, 24);
    EXPECT_EQ(cur[0], c.want) << int(c.current) << " " << int(c.other);
  }
}

std::vector<BYTE> Picture(int w, int h, BYTE seed) {
  std::vector<BYTE> p(static_cast<size_t>(Stride24(w)) * h);
  // Neighbouring bytes differ by 7 modulo 256, padding included, so a shifted copy or a write into
  // the padding is noticed.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<BYTE>(seed + i * 7);
  return p;
}

TEST(BlendRect, BlendsCopiesAndClips) {
  struct Case {
    BYTE sw, tw;
  };
  const Case cases[] = {{128, 128}, {255, 0}, {251, 9}, {250, 0}, {255, 10}, {200, 255}};
  for (const Case& c : cases) {
    std::vector<BYTE> target = Picture(7, 5, 3);
    const std::vector<BYTE> before = target, source = Picture(4, 3, 100);
    BlendRect(target.data(), 7, 5, source.data(), 4, 3, 2, 1, 6, 4, c.sw, c.tw, 0, 0);
    // A source weight above 250 with a target weight of at most 9 is a plain copy. The pairs 251/9
    // and 250/0 lie on either side of that limit: under 250/0 a source byte of 100 becomes 25000
    // >> 8 = 97.
    const bool copies = c.sw > 250 && c.tw <= 9;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < Stride24(7); ++x) {
        const size_t i = static_cast<size_t>(y) * Stride24(7) + x;
        // Columns 2 to 5 of 3 bytes each are the bytes 6 to 17 of a row.
        const bool inside = y >= 1 && y < 4 && x >= 6 && x < 18;
        if (!inside) {
          ASSERT_EQ(target[i], before[i]) << x << "," << y;
          continue;
        }
        const BYTE s = source[static_cast<size_t>(y - 1) * Stride24(4) + (x - 6)];
        const unsigned sum = s * c.sw + before[i] * c.tw;
        // Here the products are added before the shift, unlike in the fade, and a sum above 16
        // bits is held at 255.
        const BYTE want = copies ? s : sum > 0xFFFF ? 255 : static_cast<BYTE>(sum >> 8);
        ASSERT_EQ(target[i], want) << int(c.sw) << "/" << int(c.tw) << " at " << x << "," << y;
      }
  }
}

TEST(BlendRect, RectanglePastTheTargetIsCut) {
  std::vector<BYTE> target(static_cast<size_t>(Stride24(3)) * 3, 0);
  const std::vector<BYTE> source(static_cast<size_t>(Stride24(4)) * 4, 200);
  BlendRect(target.data(), 3, 3, source.data(), 4, 4, 1, 1, 5, 5, 255, 0, 0, 0);
  EXPECT_EQ(target[0], 0);
  // Row 1, byte 3 is pixel (1, 1), where the source's first pixel lands.
  EXPECT_EQ(target[Stride24(3) + 3], 200);
  EXPECT_EQ(target[2 * Stride24(3) + 8], 200);
  EXPECT_EQ(target[2 * Stride24(3) + 9], 0);  // padding untouched
  // The weights 10 and 10 would turn the 200 into 4000 >> 8 = 15, so a single blended pixel would
  // be seen.
  BlendRect(target.data(), 3, 3, source.data(), 4, 4, 2, 2, 2, 3, 10, 10, 0, 0);  // no width: nothing
  EXPECT_EQ(target[2 * Stride24(3) + 6], 200);
}

TEST(CopyRect24, CopiesFromTheSourceOffset) {
  std::vector<BYTE> target(static_cast<size_t>(Stride24(4)) * 2, 0);
  const std::vector<BYTE> source = Picture(5, 3, 1);
  // The last two numbers are the source position: target pixel (1, 0) receives source pixel (2,
  // 1).
  CopyRect24(target.data(), 4, 2, source.data(), 5, 3, 1, 0, 3, 2, 2, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(target[static_cast<size_t>(y) * Stride24(4) + x * 3 + c],
                  source[static_cast<size_t>(y + 1) * Stride24(5) + (x + 1) * 3 + c]);
  EXPECT_EQ(target[0], 0);
  EXPECT_EQ(target[9], 0);
}

TEST(SparkleBlender, AddsWithWeightsModulo256) {
  std::vector<BYTE> target(static_cast<size_t>(Stride24(2)) * 1, 100);
  const std::vector<BYTE> source(static_cast<size_t>(Stride24(2)) * 1, 100);
  SparkleBlender blender;
  blender.Blend(target.data(), 2, 1, source.data(), 2, 1, 0, 0, 2, 1, 256 + 128, 255);
  // 384 is cut to its low byte, 128, and the weight stays readable in the blender.
  EXPECT_EQ(blender.sourceWeight, 128);
  EXPECT_EQ(target[0], (100 * 128 + 100 * 255) >> 8);
  const std::vector<BYTE> bright(source.size(), 200);
  // The target still holds the 149 of the first blend and is lightened further from there.
  blender.Blend(target.data(), 2, 1, bright.data(), 2, 1, 0, 0, 2, 1, 255, 255);
  EXPECT_EQ(target[0], 255);  // 200 x 255 + 149 x 255 passes 16 bits
}

}  // namespace
