// The image-library effects, run as the chain runs them (inside the
// image-library group), against their definitions and ImageMagick.

#include <gtest/gtest.h>

#include <cmath>

#include "visuals/effects/IplEffects.h"
#include "visuals/effects/VidEffChain.h"
#include "visuals/effects/tests/TestFrames.h"

using effecttest::Frame;

namespace {

VidEffDesc Desc(int key) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  return d;
}

// SetUp creates the global group and TearDown deletes it. The effects are locals of each test
// body, so they are gone before the group is. They are not handed to the chain, which finds them
// by their trigger key.
struct IplEffects : ::testing::Test {
  void SetUp() override { VidEffIplGroup() = new CVidGroupIpl; }
  void TearDown() override { delete VidEffIplGroup(); }
  // Applies the key's effect to the frame in place. With a null list the effect works with its own
  // default values.
  void Run(int key, Frame& f, const VidEffParamList* parameters = nullptr) {
    chain.ApplyDirect(VidEffKeySet::Bit(key), f.bytes.data(), f.Size(), f.width, f.height, 1, nullptr, parameters);
  }
  CVidEffChain chain;
};

}  // namespace

TEST(BlurSharpKernel, KernelsOfTheAmounts) {
  struct Case {
    int amount;
    int size;
    int centre, inner, border;  // 65536ths; inner: the cells next to the centre
  } cases[] = {
      {0, 3, 65536, 0, 0},
      {-16384, 5, 65536 / 9, 65536 / 9, 0},  // 1/9 truncated: 7281
      {16384, 3, 5 * 65536, -32768, -32768},
      {-32768, 9, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    int d = 0;
    const std::vector<int> k = CBlurSharpEffect::BuildKernel(c.amount, &d);
    ASSERT_EQ(d, c.size);
    ASSERT_EQ(k.size(), size_t(d) * d);
    // This row's zeros in the table are not compared; the loop checks all 81 cells of the 9 x 9
    // kernel: 1337 inside, 0 on the border.
    if (c.amount == -32768) {
      // e = 6: the inner 7 x 7 cells 1/49 each, g = 4 so no border weight.
      for (int i = 0; i < d * d; ++i) {
        const int x = i % d, y = i / d;
        const bool border = x == 0 || y == 0 || x == d - 1 || y == d - 1;
        EXPECT_EQ(k[size_t(i)], border ? 0 : int(65536.0 / 49)) << i;
      }
      continue;
    }
    // d is odd, so d * d / 2 is the middle cell: 12 in a 5 x 5 kernel, its left neighbour 11. The
    // sharpening weights add up to 5 x 65536 - 8 x 32768 = 65536, so a flat area keeps its value.
    EXPECT_EQ(k[size_t(d * d / 2)], c.centre);
    EXPECT_EQ(k[size_t(d * d / 2 - 1)], c.inner);
    EXPECT_EQ(k[0], c.border);
    EXPECT_EQ(k[size_t(d - 1)], c.border);
  }
  // A fraction of a step: blur -8192 has g = 1, f = 0; -12288 has f = 0.5.
  int d = 0;
  const std::vector<int> k = CBlurSharpEffect::BuildKernel(-12288, &d);
  ASSERT_EQ(d, 5);  // e = 2 (|3 x -12288| / 32768 = 1)
  // The 16 border cells weigh 0.5 each, the 8 inner ones and the centre 1, so s = 17: a corner
  // gets 1927, the centre 3855.
  const double s = 16 * 0.5 + 8 + 1;
  EXPECT_EQ(k[0], int(0.5 / s * 65536));
  EXPECT_EQ(k[12], int(1 / s * 65536));
}

TEST_F(IplEffects, BlurSharpenOnTheFrame) {
  CBlurSharpEffect effect(Desc(2));
  Frame f(48, 32), original(48, 32);
  effecttest::Randomise(f, 8);
  original.bytes = f.bytes;
  Run(2, f);  // amount 0
  EXPECT_EQ(f.bytes, original.bytes);
  // -16384: the 3 x 3 box mean beside ImageMagick's normalised square.
  VidEffParamList list;
  VidEffParam p;
  p.keys = VidEffKeySet::Bit(2);
  p.id = 0;
  p.SetInt(-16384);
  list.Add(p);
  Frame expected(48, 32);
  ASSERT_TRUE(effecttest::Convert(original, {"-define", "convolve:scale=!", "-morphology", "Convolve", "Square:1"},
                                  expected));
  Run(2, f, &list);
  int worst = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(f.At(x, y)[c] - expected.At(x, y)[c]));
  // 9 x 7281 is 65529, just short of 65536, so a flat 255 can come out as 254.
  EXPECT_LE(worst, 1);  // the weights are 7281/65536, truncated
  // +16384 sharpens: 5 x centre - 0.5 x the ring, saturated.
  f.bytes = original.bytes;
  p.SetInt(16384);
  // The list was already given -16384 under the same keys and id; the newer amount has to win.
  list.Add(p);
  Run(2, f, &list);
  // Reads the untouched copy, since f is overwritten. Coordinates past the edge take the nearest
  // edge pixel, so the border is checked too.
  auto at = [&](int x, int y, int c) { return int(original.At(std::clamp(x, 0, 47), std::clamp(y, 0, 31))[c]); };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      for (int c = 0; c < 3; ++c) {
        long sum = 5L * 65536 * at(x, y, c);
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            if (i != 0 || j != 0) sum -= 32768L * at(x + i, y + j, c);
        // A centre of 100 in a ring of 90 gives 500 - 360 = 140; 255 in a black ring gives 1275
        // and is cut to 255.
        ASSERT_EQ(f.At(x, y)[c], std::clamp<long>(sum >> 16, 0, 255)) << x << "," << y;
      }
  // An amount past the range is clamped and kept.
  p.SetInt(99999);
  list.Add(p);
  Run(2, f, &list);
  EXPECT_EQ(effect.m_amount, 32767);
}

// Type 3 with its default angle turns the picture by 60 degrees about the
// centre; the uncovered corners are black.
TEST_F(IplEffects, RotateTurnsAboutTheCentre) {
  CRotate effect(Desc(3), 3);
  EXPECT_EQ(effect.m_angle, 60.0f);
  Frame f(96, 64), expected(96, 64);
  effecttest::Pattern(f);
  // The PPM is top-down, so the frame's centre (48, 32) lies in picture row 63 - 32 = 31, and
  // ImageMagick puts pixel centres at halves: 48.5,31.5. The mirrored rows also reverse the sense
  // of the turn, hence -60.
  ASSERT_TRUE(effecttest::Convert(f, {"-virtual-pixel", "black", "-filter", "point", "-interpolate", "bilinear",
                                      "-distort", "SRT", "48.5,31.5 1 -60"},
                                  expected));
  Run(3, f);
  int compared = 0, off = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      // Turns the target pixel back to where its colour comes from; c and s are the cosine and
      // sine of 60 degrees. Pixel (0, 0) comes from about (-3.7, 57.6), outside the frame, so it
      // must be black.
      const double dx = x - 48.0, dy = y - 32.0, c = 0.5, s = std::sqrt(3.0) / 2;
      const double sx = 48.0 + c * dx + s * dy, sy = 32.0 - s * dx + c * dy;
      // Pixels whose source lies close to the frame's edge fall in neither branch and are not
      // checked.
      if (sx < -1 || sy < -1 || sx > 96 || sy > 64) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(f.At(x, y)[k], 0) << "corner " << x << "," << y;
      } else if (sx > 1.5 && sy > 1.5 && sx < 94.5 && sy < 62.5) {
        for (int k = 0; k < 3; ++k) off += std::abs(f.At(x, y)[k] - expected.At(x, y)[k]) > 3;
        ++compared;
      }
    }
  EXPECT_GT(compared, 3000);
  // off counts channels, compared counts pixels: 3000 pixels allow 90 differing channels out of
  // 9000.
  EXPECT_LE(off, compared * 3 / 100);
}

TEST_F(IplEffects, MorphologyTakesItsIterations) {
  CIplErode erode(Desc(4));
  CIplDilate dilate(Desc(5));
  EXPECT_EQ(erode.m_iterations, 12);
  EXPECT_EQ(dilate.m_iterations, 4);
  // 41 pixels take 123 bytes, so each row ends in a padding byte. Randomise fills it and ReadPpm
  // does not, so pixels are compared instead of whole byte arrays.
  Frame f(41, 29), expected(41, 29);
  effecttest::Randomise(f, 10);
  VidEffParamList list;
  VidEffParam p;
  p.keys = VidEffKeySet::Bit(4);
  p.id = 0;
  p.SetInt(2);
  list.Add(p);
  ASSERT_TRUE(effecttest::Convert(f, {"-morphology", "Erode:2", "Square:1"}, expected));
  Run(4, f, &list);
  EXPECT_EQ(f.bytes.size(), expected.bytes.size());
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 41; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(f.At(x, y)[c], expected.At(x, y)[c]) << x << "," << y;
  // The input is the frame already eroded. Run(5, f) passes no list, so the 4 default iterations
  // apply.
  ASSERT_TRUE(effecttest::Convert(f, {"-morphology", "Dilate:4", "Square:1"}, expected));
  Run(5, f);
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 41; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(f.At(x, y)[c], expected.At(x, y)[c]) << x << "," << y;
}

TEST_F(IplEffects, GroupLeavesTheFrameAndFixedFilterFollowsItsKernel) {
  Frame f(20, 10), original(20, 10);
  effecttest::Randomise(f, 11);
  original.bytes = f.bytes;
  CVidGroupIpl* group = VidEffIplGroup();
  group->Begin(f.bytes.data(), f.Size(), 20, 10, 1, nullptr, nullptr);
  ASSERT_NE(group->GetImage(), nullptr);
  // The image points at the frame's own memory; no pixels are copied.
  EXPECT_EQ(group->GetImage()->imageData, reinterpret_cast<char*>(f.bytes.data()));
  group->End();
  EXPECT_EQ(group->GetImage(), nullptr);
  EXPECT_EQ(f.bytes, original.bytes);
  // The Laplace filter: each pixel from its unfiltered neighbours.
  CIplFixedFilter filter(Desc(6), IPL_LAPLACIAN_3x3);
  EXPECT_TRUE(filter.GetGroupMask().Test(0));
  EXPECT_TRUE(filter.GetGroupMask().Test(2));
  Run(6, f);
  auto at = [&](int x, int y, int c) { return int(original.At(x, y)[c]); };
  // This at does not clamp, so the loops leave out the outermost pixels.
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 19; ++x)
      for (int c = 0; c < 3; ++c) {
        // A flat area gives 0; a centre of 50 among neighbours of 40 gives 200 - 160 = 40.
        const int sum = 4 * at(x, y, c) - at(x - 1, y, c) - at(x + 1, y, c) - at(x, y - 1, c) - at(x, y + 1, c);
        ASSERT_EQ(f.At(x, y)[c], std::clamp(sum, 0, 255)) << x << "," << y;
      }
}

TEST_F(IplEffects, BlurTakesTheFiveByFiveBox) {
  CBlurEffect effect(Desc(7));
  Frame f(23, 17), original(23, 17);
  effecttest::Randomise(f, 12);
  original.bytes = f.bytes;
  Run(7, f);
  // Inside, away from the border, the rounded mean of 25 pixels.
  for (int y = 2; y < 15; ++y)
    for (int x = 2; x < 21; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = -2; j <= 2; ++j)
          for (int i = -2; i <= 2; ++i) sum += original.At(x + i, y + j)[c];
        // Adding 12 rounds to the nearest value: a sum of 37 gives 1, 38 gives 2.
        ASSERT_EQ(f.At(x, y)[c], (sum + 12) / 25) << x << "," << y;
      }
}
