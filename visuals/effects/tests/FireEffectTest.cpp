// The fire: its grid, the sources of each heat detection with the adaptive
// threshold, the rise and spread of one source with the music, the cooling
// and the intensity curve, and the drawing through the palette.

#include <gtest/gtest.h>

#include <vector>

#include "visuals/effects/FireEffect.h"
#include "visuals/effects/tests/TestFrames.h"
#include "visuals/effects/tests/TestPalette.h"

namespace {

using effecttest::Frame;

VidEffDesc Desc() {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(11);
  return d;
}

std::vector<uint8_t> Entry(int k) {
  uint8_t bgr[3];
  effecttest::Colour(k, bgr);
  return {bgr[0], bgr[1], bgr[2]};
}
std::vector<uint8_t> Pixel(Frame& f, int x, int y) { return {f.At(x, y)[0], f.At(x, y)[1], f.At(x, y)[2]}; }

CVideoAudioAnalyzer* FakeAnalyzer() { return reinterpret_cast<CVideoAudioAnalyzer*>(0x1000); }
int g_bass = 0, g_peak = 0;
int Bass(CVideoAudioAnalyzer*) { return g_bass; }
int Peak(CVideoAudioAnalyzer*) { return g_peak; }

void SetParam(CVidEff& effect, int id, int32_t kind, double value) {
  VidEffParam p;
  p.id = id;
  p.kind = kind;
  if (kind == kVidEffParamFloat) p.SetFloat(float(value));
  else if (kind == kVidEffParamDouble) p.SetDouble(value);
  else p.SetInt(int32_t(value));
  effect.SetParameter(&p);
}

struct Fire : ::testing::Test {
  void SetUp() override {
    VidEffAnalyzerProbe probe;
    probe.bassLevel = &Bass;
    probe.peakSample = &Peak;
    SetVidEffAnalyzerProbe(probe);
  }
  void TearDown() override {
    SetVidEffAnalyzerProbe({});
    g_bass = g_peak = 0;
  }
};

}  // namespace

TEST_F(Fire, GridFollowsTheFrameSize) {
  struct Case {
    int cell, width, height, gridWidth, gridHeight;
  } cases[] = {{2, 640, 480, 320, 240}, {2, 320, 240, 160, 120}, {1, 641, 3, 641, 3}, {2, 5, 3, 3, 2}};
  CFireEffect small(2, Desc(), effecttest::PaletteFile(), 1);
  CFireEffect fine(1, Desc(), effecttest::PaletteFile(), 1);
  for (const Case& c : cases) {
    CFireEffect& fire = c.cell == 2 ? small : fine;
    Frame f(c.width, c.height);
    fire.Apply(f.bytes.data(), f.Size(), c.width, c.height, 1, nullptr);
    EXPECT_EQ(fire.GridWidth(), c.gridWidth) << c.width;
    EXPECT_EQ(fire.GridHeight(), c.gridHeight) << c.height;
  }
}

TEST_F(Fire, NoBlueNoFire) {
  // Fresh grids start cold: a picture without blue stays as it is.
  for (int cell : {1, 2}) {
    CFireEffect fire(cell, Desc(), effecttest::PaletteFile(), 1);
    Frame f(64, 48);
    effecttest::Randomise(f, 3);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) f.At(x, y)[0] = 0;
    const Frame before = f;
    for (int n = 0; n < 3; ++n) fire.Apply(f.bytes.data(), f.Size(), 64, 48, 1, nullptr);
    EXPECT_EQ(f.bytes, before.bytes);
    for (int k = 0; k < fire.GridWidth() * fire.GridHeight(); ++k) ASSERT_EQ(fire.HeatGrid()[k], 0);
  }
}

TEST_F(Fire, OneSourceRisesAndSpreads) {
  // Heat 200 at (10, 5) on a 24 x 20 frame. Kernel weights 1, 9/13, 9/17
  // over their sum 5.887 times the amplification; the heat lands o rows up
  // and X columns right; what is carried on has lost the cooling.
  struct Case {
    int bass, peak;
    float amplification;
    int dx, dy;                  // X = bass x (4 / 2) / 256, o = bass x 2 / 256 + 2
    int centre, edge, corner;    // new heat
    int cool;                    // 6 + 4 - 4 x peak / 32768
  } cases[] = {
      {0, 0, 1.0f, 0, 2, 33, 23, 17, 10},
      {255, 0, 1.0f, 1, 3, 33, 23, 17, 10},
      {0, 16384, 2.0f, 0, 2, 33, 23, 17, 8},      // below half level: amplification 1
      {0, 32768, 2.0f, 0, 2, 67, 47, 35, 6},      // full level: the parameter's 2
      {0, 32768, -3.0f, 0, 2, 33, 23, 17, 6},     // negative: 1
  };
  for (const Case& c : cases) {
    g_bass = c.bass;
    g_peak = c.peak;
    CFireEffect fire(1, Desc(), effecttest::PaletteFile(), 1);
    SetParam(fire, 5, kVidEffParamFloat, c.amplification);
    Frame f(24, 20);
    f.At(10, 5)[0] = 200;
    fire.Apply(f.bytes.data(), f.Size(), 24, 20, 1, FakeAnalyzer());
    const int W = fire.GridWidth();
    const int cx = 10 + c.dx, cy = 5 + c.dy;
    auto heat = [&](int x, int y) { return int(fire.HeatGrid()[y * W + x]); };
    EXPECT_EQ(heat(cx, cy), c.centre - c.cool) << c.bass << " " << c.peak;
    for (auto [x, y] : {std::pair{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}})
      EXPECT_EQ(heat(x, y), c.edge - c.cool) << c.bass << " " << c.peak;
    for (auto [x, y] : {std::pair{cx - 1, cy - 1}, {cx + 1, cy - 1}, {cx - 1, cy + 1}, {cx + 1, cy + 1}})
      EXPECT_EQ(heat(x, y), c.corner - c.cool) << c.bass << " " << c.peak;
    int total = 0;
    for (int k = 0; k < W * fire.GridHeight(); ++k) total += fire.HeatGrid()[k] != 0;
    EXPECT_EQ(total, 9);
    // Drawn: the new heat through the intensity curve, entry 3 x intensity;
    // the source pixel itself does not burn.
    EXPECT_EQ(Pixel(f, cx, cy), Entry(3 * CFireEffect::Intensity(c.centre, 140)));
    EXPECT_EQ(Pixel(f, cx + 1, cy + 1), Entry(3 * CFireEffect::Intensity(c.corner, 140)));
    EXPECT_EQ(Pixel(f, 10, 5), (std::vector<uint8_t>{200, 0, 0}));
  }
}

TEST_F(Fire, IntensityCurve) {
  struct Case {
    int heat, hotPoint, intensity;
  } cases[] = {
      {140, 140, 255}, {0, 140, 0}, {33, 140, 76}, {23, 140, 67}, {200, 140, 209},
      {255, 0, 51},    {33, -261, 40}, {33, -266, 39},
  };
  for (const Case& c : cases) EXPECT_EQ(CFireEffect::Intensity(c.heat, c.hotPoint), c.intensity) << c.heat;
}

TEST_F(Fire, CellsBelowFortyKeepThePicture) {
  // The source's centre heat 33 at hot point -261 gives intensity 40
  // (entry 120); at -266 it gives 39, and the picture stays.
  struct Case {
    int hotPoint;
    bool painted;
  } cases[] = {{-261, true}, {-266, false}};
  for (const Case& c : cases) {
    CFireEffect fire(1, Desc(), effecttest::PaletteFile(), 1);
    SetParam(fire, 9, kVidEffParamInt, c.hotPoint);
    Frame f(24, 20);
    f.At(10, 5)[0] = 200;
    f.At(10, 7)[2] = 17;
    fire.Apply(f.bytes.data(), f.Size(), 24, 20, 1, nullptr);
    const std::vector<uint8_t> kept{0, 0, 17};
    EXPECT_EQ(Pixel(f, 10, 7), c.painted ? Entry(120) : kept) << c.hotPoint;
  }
}

TEST_F(Fire, CellSizeTwoDrawsEveryPixelOfACell) {
  CFireEffect fire(2, Desc(), effecttest::PaletteFile(), 1);
  Frame f(24, 20);
  f.At(10, 4)[0] = 200;  // cell (5, 2)
  fire.Apply(f.bytes.data(), f.Size(), 24, 20, 1, nullptr);
  // The centre lands in cell (5, 4): pixels 10-11 of rows 8-9.
  const std::vector<uint8_t> flame = Entry(3 * CFireEffect::Intensity(33, 140));
  for (auto [x, y] : {std::pair{10, 8}, {11, 8}, {10, 9}, {11, 9}}) EXPECT_EQ(Pixel(f, x, y), flame);
}

TEST_F(Fire, HeatDetections) {
  // Green keeps the larger value of a cell, red the last one, blue (and any
  // other detection) the last non-zero one: cell (0, 0) of two pixels, on
  // a 2 x 3 grid; its heat h lands two rows up as trunc(h / 5.887).
  struct Case {
    int mode;
    uint8_t first[3], second[3];
    int landed;
  } cases[] = {
      {1, {90, 0, 0}, {40, 0, 0}, 6},  {1, {90, 0, 0}, {0, 0, 0}, 15}, {2, {0, 90, 0}, {0, 40, 0}, 15},
      {3, {0, 0, 90}, {0, 0, 40}, 6},  {7, {90, 0, 0}, {40, 0, 0}, 6},  {2, {90, 0, 90}, {90, 0, 90}, 0},
  };
  for (const Case& c : cases) {
    CFireEffect fire(2, Desc(), effecttest::PaletteFile(), 1);
    SetParam(fire, 0, kVidEffParamInt, c.mode);
    SetParam(fire, 6, kVidEffParamInt, 0);  // no cooling
    SetParam(fire, 7, kVidEffParamInt, 0);
    Frame f(4, 6);
    std::copy_n(c.first, 3, f.At(0, 0));
    std::copy_n(c.second, 3, f.At(1, 0));
    fire.Apply(f.bytes.data(), f.Size(), 4, 6, 1, nullptr);
    ASSERT_EQ(fire.GridWidth(), 2);
    EXPECT_EQ(fire.HeatGrid()[2 * 2 + 0], c.landed) << c.mode;
  }
}

TEST_F(Fire, AdaptiveThresholds) {
  // Detection 4 burns pixels darker than the threshold and steers their
  // share towards the percentage (10 % of 100 pixels); detection 5 burns
  // brighter ones against a per mille share. Steps of 20 far off, of 1
  // near; held to 0 and 767.
  struct Case {
    int mode;
    uint8_t fill;
    int frames, threshold, burning;
  } cases[] = {
      {4, 0, 1, 108, 100},   // all 100 burn: far above 10
      {4, 0, 7, 0, 100},     // 128 - 7 x 20 falls below 0
      {4, 255, 1, 148, 0},   // none burn: far below
      {4, 255, 32, 768, 0},   // 128 + 32 x 20 = 768: not above 768, kept
      {4, 255, 33, 748, 100}, // then every pixel is darker: far above
      {5, 255, 1, 148, 100},
      {5, 0, 3, 125, 0},     // none burn: down by 1
  };
  for (const Case& c : cases) {
    CFireEffect fire(1, Desc(), effecttest::PaletteFile(), 1);
    SetParam(fire, 0, kVidEffParamInt, c.mode);
    for (int n = 0; n < c.frames; ++n) {
      Frame f(10, 10, c.fill);
      fire.Apply(f.bytes.data(), f.Size(), 10, 10, 1, nullptr);
    }
    EXPECT_EQ(fire.Threshold(), c.threshold) << c.mode << " " << int(c.fill) << " " << c.frames;
    EXPECT_EQ(fire.BurningCount(), c.burning) << c.mode;
  }
}
