// Warp map building and the point formulas of the map kinds.

#include <gtest/gtest.h>

#include <cmath>

#include "visuals/effects/WarpMaps.h"

namespace {

// A linear map (interpolation reproduces it exactly) that counts its calls.
class LinearMap : public CIplEffectMaps {
 public:
  LinearMap(int sx, int sy) : CIplEffectMaps(sx, sy, false) {}
  void Prepare() override { ++prepared; }
  void MapPoint(int x, int y, float* fx, float* fy) override {
    ++calls;
    *fx = 2.0f * x + 3.0f * y + 0.25f;
    *fy = float(x) - float(y);
  }
  int calls = 0, prepared = 0;
};

}  // namespace

TEST(WarpMaps, StepOneEvaluatesEveryPixel) {
  LinearMap map(1, 1);
  ASSERT_TRUE(map.EnsureBuilt(13, 6, 3));
  EXPECT_EQ(map.calls, 13 * 6);
  EXPECT_EQ(map.prepared, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x) {
      EXPECT_EQ(map.X(x, y), 2.0f * x + 3.0f * y + 0.25f);
      EXPECT_EQ(map.Y(x, y), float(x - y));
    }
  // Same size and strength: nothing is built again; another strength is.
  map.EnsureBuilt(13, 6, 3);
  EXPECT_EQ(map.GetBuildCount(), 1);
  map.EnsureBuilt(13, 6, 4);
  EXPECT_EQ(map.GetBuildCount(), 2);
  EXPECT_FALSE(map.EnsureBuilt(0, 6, 4));
}

// Step 10 x 2: columns 0, 10, 20 and the last (22) and rows 0, 2, 4, 6 and
// the last (7) are evaluated; the rest is interpolated, each block row
// dividing by its column count (so the last column of the short final
// block falls short of its sample).
TEST(WarpMaps, CoarseGridAndInterpolation) {
  const int w = 23, h = 8;
  LinearMap map(10, 2);
  ASSERT_TRUE(map.Build(w, h, 0));
  EXPECT_EQ(map.calls, 4 * 5);
  auto exact = [](int x, int y) { return 2.0f * x + 3.0f * y + 0.25f; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_NEAR(map.X(x, y), exact(x, y), 1e-3) << x << "," << y;
  for (int y = 0; y < h; ++y) {
    // The final block: columns 20-22, n = 3, right sample at 22.
    const float l = exact(20, y), r = exact(22, y);
    EXPECT_NEAR(map.X(21, y), l + (r - l) * 1 / 3, 1e-3);
    EXPECT_NEAR(map.X(22, y), l + (r - l) * 2 / 3, 1e-3) << "not its sample " << exact(22, y);
  }
}

TEST(WarpMaps, PointFormulasOfTheKinds) {
  // Whirlpool: unchanged at and beyond the radius, the full angle near the centre.
  CIplWhirlpoolMaps& whirl = WarpMaps::Whirlpool();
  whirl.Build(100, 60, 16384);
  const float a = 16384 * 12.566f / 32768.0f;
  EXPECT_FLOAT_EQ(whirl.m_angle, a);
  EXPECT_FLOAT_EQ(whirl.m_radius, 30.0f);
  float sx, sy;
  whirl.MapPoint(80, 30, &sx, &sy);  // d = 1
  EXPECT_EQ(sx, 80.0f);
  EXPECT_EQ(sy, 30.0f);
  whirl.MapPoint(51, 30, &sx, &sy);
  const float d = 1.0f / 30.0f, angle = a * (d - 1) * (d - 1);
  EXPECT_NEAR(sx, std::cos(angle) + 50.0f, 1e-4);
  EXPECT_NEAR(sy, std::sin(angle) + 30.0f, 1e-4);
  // Fisheye with strength 0: the identity (up to the last short block).
  CIplFisheyeMaps& fisheye = WarpMaps::Fisheye();
  fisheye.Build(64, 48, 0);
  for (int y = 0; y < 48; y += 3)
    for (int x = 0; x < 60; ++x) {
      EXPECT_FLOAT_EQ(fisheye.X(x, y), float(x));
      EXPECT_FLOAT_EQ(fisheye.Y(x, y), float(y));
    }
  // With strength the corner column maps to column 0 and the centre stays.
  fisheye.Build(64, 48, 50);
  fisheye.MapPoint(0, 0, &sx, &sy);
  EXPECT_NEAR(sx, 0.0f, 1e-3);
  fisheye.MapPoint(32, 24, &sx, &sy);
  EXPECT_NEAR(sx, 32.0f, 1e-4);
  // Floor projection: rows from h - 4 up map to (-1, -1); strength 160 of
  // 240 rows puts the horizon at 160.
  CIplPlaneProjection& plane = WarpMaps::FloorProjection();
  plane.Build(320, 240, 160);
  EXPECT_FLOAT_EQ(plane.m_horizon, 160.0f);
  for (int y : {156, 200, 239}) {
    EXPECT_EQ(plane.X(17, y), -1.0f) << y;
    EXPECT_EQ(plane.Y(17, y), -1.0f) << y;
  }
  plane.MapPoint(100, 80, &sx, &sy);
  EXPECT_FLOAT_EQ(sy, 150.0f * 80 / 80);
  EXPECT_FLOAT_EQ(sx, (100.0f * 320 - 320.0f * 80) / 160);
  // A geometry change of more than 0.4 forces the next build.
  const int builds = plane.GetBuildCount();
  plane.SetGeometry(1.2f, 150.0f);
  plane.EnsureBuilt(320, 240, 160);
  EXPECT_EQ(plane.GetBuildCount(), builds);
  plane.SetGeometry(1.7f, 150.0f);
  plane.EnsureBuilt(320, 240, 160);
  EXPECT_EQ(plane.GetBuildCount(), builds + 1);
  plane.SetGeometry(1.0f, 150.0f);
  // Concave mirror: k = s - s r^2 / P^2.
  CIplBonusMaps& mirror = WarpMaps::ConcaveMirror();
  mirror.Build(100, 100, 40);
  mirror.MapPoint(70, 50, &sx, &sy);  // r = 20
  const float k = 0.5f - 0.5f * 400 / 1600;
  EXPECT_FLOAT_EQ(sx, 70 + k * 20);
  EXPECT_FLOAT_EQ(sy, 50.0f);
  mirror.Build(100, 100, 0);  // no radius: the point stays
  mirror.MapPoint(70, 50, &sx, &sy);
  EXPECT_EQ(sx, 70.0f);
  // Mouse swirl without twist: every point maps to itself.
  CIplFloatMap swirl(1.0f, 0.0f);
  swirl.MapPoint(3, 250, &sx, &sy);
  EXPECT_EQ(sx, 3.0f);
  EXPECT_EQ(sy, 250.0f);
}

// The sand maps: x + P T[i1], y + P T[i2], two draws of the shared walk,
// clamped into the frame.
TEST(WarpMaps, SandFollowsTheRandomWalk) {
  CRandomTable& table = SandRandomTable();
  table.Fill(77);
  CIplExplodeMaps& sand = WarpMaps::SandLight();
  ASSERT_TRUE(sand.Build(30, 20, 3));
  CRandomTable copy;
  copy.Fill(77);  // the same tables and the generator where the walk found it
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const float fx = x + 3.0f * copy.floats[copy.Draw()];
      const float fy = y + 3.0f * copy.floats[copy.Draw()];
      ASSERT_EQ(sand.X(x, y), std::clamp(fx, 0.0f, 29.0f)) << x << "," << y;
      ASSERT_EQ(sand.Y(x, y), std::clamp(fy, 0.0f, 19.0f)) << x << "," << y;
    }
  for (int i = 0; i < 1024; ++i) {
    ASSERT_GE(table.floats[i], -1.0f);
    ASSERT_LE(table.floats[i], 1.0f);
  }
  // 600 pixels drew 1200 times: the walk turned over twice, its index
  // stays inside the table.
  for (int i = 0; i < 5000; ++i) {
    const int index = table.Draw();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 1024);
  }
}
