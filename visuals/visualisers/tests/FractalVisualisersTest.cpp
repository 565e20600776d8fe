// The fractal visualisers against their definition: the tree's copies in
// silence (symmetric children at one place and angle, generation after
// generation), its first copy beside ImageMagick's scaling of the base
// picture, the fade that scales covered bytes by 255/256 a copy, the work
// size, the turning, the snowflake's first copies, and the pictures that
// fall back or are missing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/visualisers/FractalVisualisers.h"
#include "visuals/visualisers/tests/VisualiserTestSupport.h"

namespace {

using vistest::Frame;

class FractalVisualisers : public ::testing::Test {
 protected:
  void SetUp() override { SetVideoAudioSource(&source_); }
  void TearDown() override { SetVideoAudioSource(nullptr); }
  std::unique_ptr<CVideoAudioAnalyzer> Silence() {
    auto a = std::make_unique<CVideoAudioAnalyzer>();
    for (int f = 0; f < 3; ++f) {
      source_.Play(std::vector<int16_t>(2 * vistest::kWindow, 0), 0);
      a->BeginFrame();
    }
    return a;
  }
  vistest::RingSource source_;
};

// A fractal of a picture that does not exist.
class CMissingFractal : public CFractalizer {
 public:
  CMissingFractal() : CFractalizer(L"Palette\\NoSuchFractal.jpg", 2, 2, 1) {}
  int drawnSetups = 0;

 protected:
  void Setup(CVideoAudioAnalyzer*) override { ++drawnSetups; }
  void Branch(const Copy&) override {}
};

}  // namespace

TEST_F(FractalVisualisers, InSilenceTheTreesSymmetricChildrenShareTheirPlace) {
  auto a = Silence();
  CFracTree tree;
  ASSERT_EQ(tree.IsReady(), 1) << "the base picture beside the program";
  tree.SetParameters(CFractalizer::kSymmetric | CFractalizer::kBrightCopy, nullptr);
  Frame f(320, 240);
  tree.Render(f.Pixels(), f.Bytes(), 320, 240, 0, a.get());
  EXPECT_EQ(tree.GetWorkWidth(), 200);
  EXPECT_FLOAT_EQ(tree.GetLevels()[0], 0.5f);
  for (int g = 1; g < 5; ++g) EXPECT_FLOAT_EQ(tree.GetLevels()[g], 0.0f);
  // Copy sizes 200 x 0.5 = 100, then 3/5 a generation: 60, 36, 21. The
  // first copy at (160, 50); each child 0.3 of the size on: 80, 98, 108, 114.
  const std::vector<CFractalizer::Copy>& last = tree.GetLastGeneration();
  ASSERT_EQ(last.size(), 81u);
  for (const CFractalizer::Copy& c : last) {
    EXPECT_EQ(c.x, 160);
    EXPECT_EQ(c.y, 114);
    EXPECT_FLOAT_EQ(c.angle, 0.0f);
  }
  EXPECT_TRUE(f.GuardsAre(0));
}

TEST_F(FractalVisualisers, TheFirstCopyIsTheBasePictureScaledAsImageMagickScalesIt) {
  auto a = Silence();
  CFracTree tree;
  tree.SetParameters(CFractalizer::kSymmetric | CFractalizer::kBrightCopy, nullptr);
  Frame f(320, 240);
  tree.Render(f.Pixels(), f.Bytes(), 320, 240, 0, a.get());
  // The base picture at the work size (bilinear), then halved (nearest):
  // 100 x 100 centred at (160, 50). Its buffer rows 0-49 (the picture's
  // lower half) are covered by no later copy.
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  std::string base(self, size_t(length));
  base = base.substr(0, base.rfind('/')) + "/Palette/MainFrac4.jpg";
  const auto r = sonvera::testing::RunTool({"convert", base, "-filter", "Triangle", "-resize", "200x200!", "-filter",
                                            "Point", "-resize", "100x100!", "-depth", "8", "bgr:-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.size(), 100u * 100 * 3);
  long difference = 0;
  int bright = 0;
  for (int y = 0; y < 50; ++y) {
    const int pictureRow = 99 - y;  // buffer row 0 is the picture's bottom
    for (int x = 0; x < 100; ++x) {
      const uint8_t* want = reinterpret_cast<const uint8_t*>(r.out.data()) + (size_t(pictureRow) * 100 + x) * 3;
      const uint8_t* got = f.At(110 + x, y);
      const bool copied = want[0] + want[1] + want[2] > 30;
      for (int c = 0; c < 3; ++c) difference += std::abs(int(got[c]) - (copied ? int(want[c]) : int(got[c])));
      bright += copied ? 1 : 0;
    }
  }
  EXPECT_GT(bright, 1000);
  EXPECT_LT(double(difference) / (bright * 3), 8.0) << "mean difference of the copied pixels";
  // Beside the copy's rectangle nothing is drawn in those rows.
  for (int y = 0; y < 50; ++y) {
    EXPECT_FALSE(f.IsSet(100, y));
    EXPECT_FALSE(f.IsSet(215, y));
  }
}

TEST_F(FractalVisualisers, TheFadeOfSilenceScalesEachCoveredByteOnceACopy) {
  auto a = Silence();
  CFracTree tree;
  tree.SetParameters(CFractalizer::kSymmetric | CFractalizer::kFade | (200u << 8), nullptr);
  Frame f(320, 240, 200);
  tree.Render(f.Pixels(), f.Bytes(), 320, 240, 0, a.get());
  EXPECT_EQ(tree.GetMixLevel(), 0);  // the peak of silence
  // Only the first copy covers (112, 2); nothing covers (5, 200).
  EXPECT_EQ(f.At(112, 2)[0], (200 * 255) >> 8);
  EXPECT_EQ(f.At(112, 2)[2], (200 * 255) >> 8);
  EXPECT_EQ(f.At(5, 200)[1], 200);
  for (int i = 0; i < f.Bytes(); ++i) ASSERT_LE(f.Pixels()[i], 200) << i;
}

TEST_F(FractalVisualisers, WorkSizeTurningAndTheSnowflakesFirstCopies) {
  auto a = Silence();
  CSnowflake flake;
  // A step of -127 degrees a frame (byte 2), not symmetric.
  flake.SetParameters(uint32_t(uint8_t(int8_t(-127))) << 16 | CFractalizer::kBrightCopy, nullptr);
  Frame big(640, 480);
  flake.Render(big.Pixels(), big.Bytes(), 640, 480, 0, a.get());
  EXPECT_EQ(flake.GetWorkWidth(), 400);
  Frame small(100, 100);
  flake.Render(small.Pixels(), small.Bytes(), 100, 100, 0, a.get());
  EXPECT_EQ(flake.GetWorkWidth(), 83);
  EXPECT_EQ(flake.GetWorkHeight(), 83);
  // Only angles above 4 pi are wrapped: backwards it falls without bound.
  EXPECT_NEAR(flake.GetTurn(), -2 * 127 / 180.0 * 3.14159265358979, 1e-4);
  EXPECT_TRUE(small.GuardsAre(0));
  // The last generation: 3 x 2^4 copies, in silence all at the middle.
  const auto& last = flake.GetLastGeneration();
  ASSERT_EQ(last.size(), 48u);
  for (const CFractalizer::Copy& c : last) {
    EXPECT_EQ(c.x, 50);
    EXPECT_EQ(c.y, 50);
  }
}

TEST_F(FractalVisualisers, PicturesFallBackToTheDefaultOrDrawNothing) {
  auto a = Silence();
  CFracTree tree;
  tree.SetParameters(CFractalizer::kBrightCopy, L"/no/such/picture.jpg");
  Frame f(320, 240);
  tree.Render(f.Pixels(), f.Bytes(), 320, 240, 0, a.get());
  EXPECT_EQ(tree.IsReady(), 1);
  int drawn = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) drawn += f.IsSet(x, y) ? 1 : 0;
  EXPECT_GT(drawn, 1000);
  // A picture of the palette folder by its name alone.
  CFracTree other;
  other.SetParameters(CFractalizer::kBrightCopy, L"C:\\Gone\\Palette\\MainFrac6.jpg");
  Frame g(320, 240);
  other.Render(g.Pixels(), g.Bytes(), 320, 240, 0, a.get());
  EXPECT_EQ(other.IsReady(), 1);
  // No picture at all: nothing is drawn.
  CMissingFractal missing;
  missing.SetParameters(CFractalizer::kBrightCopy, L"/no/such/picture.jpg");
  Frame h(320, 240);
  missing.Render(h.Pixels(), h.Bytes(), 320, 240, 0, a.get());
  EXPECT_EQ(missing.IsReady(), 0);
  EXPECT_EQ(missing.drawnSetups, 0);
}
