// The glow curves, the glow pattern drawn into small pictures and checked
// pixel by pixel against an independent python evaluation of its formula,
// and the inverted line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/GlowPattern.h"
#include "platform/testing/Tool.h"

using sonvera::testing::RunTool;

namespace {

int Stride(int width) { return (width * 3 + 3) & ~3; }

std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> picture(size_t(Stride(width)) * height);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t((i * 37 + 11) % 256);
  return picture;
}

// The pattern after the formula, in double precision: one intensity per
// pixel of the clipped square ("row column intensity" lines).
const char* kPythonPattern = R"PY(
import math, sys
W, H, X, Y, R, N, ROT = [float(v) for v in sys.argv[1:8]]
W, H, X, Y, R, N = int(W), int(H), int(X), int(Y), int(R), int(N)
def falloff(x):
    if x < 0: return 1.0
    if x > 1: return 0.0
    u = 1 - x
    return u**3 + 3*x*u*u*1.0 + 3*x*x*u*0.0
def poly(pts, x):
    if x < 0: return pts[0][1]
    if x >= 1: return pts[-1][1]
    for (a, va), (b, vb) in zip(pts, pts[1:]):
        if a <= x < b:
            return va + (vb - va) * (x - a) / (b - a)
    return pts[-1][1]
profile = [(0, 1.0), (0.1, 0.1), (0.9, 0.01), (1, 0.0)]
glow = [(0, 0.7), (0.2, 0.1), (0.4, 0.0), (1, 0.0)]
def intensity(r, th):
    step = 2 * math.pi / N
    k = 0
    rho = ROT
    while rho <= th:
        k += 1
        rho = ROT + k * step
    e = r / R
    f = falloff(e)
    g = poly(profile, (rho - th) * r / R)
    h = poly(profile, (step + th - rho) * r / R)
    v = poly(glow, e) + (g + h) * f
    if v < 0: return 0
    if v >= 1: return 255
    return min(255, int(v * 256))
for row in range(max(0, Y - R), min(H - 1, Y + R) + 1):
    for col in range(max(0, X - R), min(W - 1, X + R) + 1):
        dx, dy = col - X, row - Y
        r = math.sqrt(dx * dx + dy * dy)
        if r < 0.1:
            i = 255
        else:
            th = math.atan2(dy, dx)
            if th < 0: th += 2 * math.pi
            i = intensity(r, th)
        print(row, col, i)
)PY";

struct Expected {
  int row, column, intensity;
};

std::vector<Expected> PythonPattern(int width, int height, int x, int y, int radius, int rays, float rotation) {
  std::ostringstream rotationText;
  rotationText.precision(9);
  rotationText << rotation;
  const auto result = RunTool({"python3", "-c", kPythonPattern, std::to_string(width), std::to_string(height),
                               std::to_string(x), std::to_string(y), std::to_string(radius), std::to_string(rays),
                               rotationText.str()});
  EXPECT_EQ(0, result.exitCode) << result.err;
  std::vector<Expected> expected;
  std::istringstream lines(result.out);
  Expected e{};
  while (lines >> e.row >> e.column >> e.intensity) expected.push_back(e);
  return expected;
}

struct PatternCase {
  int width, height, x, y, radius, rays;
  float rotation;
  bool additive;
  uint32_t colour;
};

class GlowPatternPixels : public ::testing::TestWithParam<PatternCase> {};

TEST_P(GlowPatternPixels, MatchesTheFormulaPixelByPixel) {
  const PatternCase c = GetParam();
  const std::vector<uint8_t> before = Picture(c.width, c.height);
  std::vector<uint8_t> picture = before;
  CGlowPattern pattern;
  pattern.DrawColored(picture.data(), c.width, c.height, c.x, c.y, c.colour, c.radius, c.rays, c.rotation,
                      c.additive);
  const std::vector<Expected> expected = PythonPattern(c.width, c.height, c.x, c.y, c.radius, c.rays, c.rotation);
  ASSERT_FALSE(expected.empty());
  const int stride = Stride(c.width);
  std::vector<bool> touched(picture.size(), false);
  const int component[3] = {int((c.colour >> 16) & 0xFF), int((c.colour >> 8) & 0xFF), int(c.colour & 0xFF)};
  bool sawBright = false, sawDark = false;
  for (const Expected& e : expected) {
    sawBright |= e.intensity == 255;
    sawDark |= e.intensity < 40;
    for (int i = 0; i < 3; ++i) {
      const size_t at = size_t(e.row) * stride + size_t(e.column) * 3 + i;
      touched[at] = true;
      // Float against double: an intensity may come out one lower or
      // higher where v * 256 lies on a whole number.
      for (int delta : {0, -1, 1}) {
        const int intensity = std::clamp(e.intensity + delta, 0, 255);
        const int amount = c.colour == 0 ? intensity : component[i] * intensity / 256;
        const int want = c.additive ? std::min(255, before[at] + amount) : amount;
        if (picture[at] == want) break;
        if (delta == 1)
          ADD_FAILURE() << "row " << e.row << " column " << e.column << " byte " << i << ": got "
                        << int(picture[at]) << ", formula intensity " << e.intensity << " gives " << want;
      }
    }
  }
  EXPECT_TRUE(sawBright);
  EXPECT_TRUE(sawDark);
  // Everything outside the clipped square, and the row padding, is untouched.
  for (size_t at = 0; at < picture.size(); ++at)
    if (!touched[at]) {
      ASSERT_EQ(before[at], picture[at]) << "byte " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlowPatternPixels,
    ::testing::Values(PatternCase{13, 11, 6, 5, 5, 5, 0.0f, true, 0},
                      PatternCase{13, 11, 6, 5, 5, 5, 0.0f, false, 0},
                      PatternCase{17, 15, 8, 7, 7, 3, 0.7f, false, 0},
                      // a corner: only the quarter inside the picture
                      PatternCase{9, 9, 0, 0, 6, 5, 0.0f, false, 0},
                      PatternCase{9, 9, 8, 8, 6, 4, 1.3f, true, 0},
                      PatternCase{27, 25, 13, 12, 12, 5, 0.0f, false, 0},
                      PatternCase{15, 13, 7, 6, 6, 6, 0.2f, true, 0x00305080u},
                      PatternCase{15, 13, 7, 6, 6, 5, 0.0f, false, 0x00FF8040u}));

TEST(GlowPattern, Defaults) {
  CGlowPattern pattern;
  EXPECT_TRUE(pattern.IsAdditive());
  EXPECT_EQ(20, pattern.Radius());
  EXPECT_EQ(5, pattern.Rays());
  EXPECT_EQ(0.0f, pattern.Rotation());
  for (const CGlowCurve* curve : {&pattern.RayFallOff(), &pattern.RayProfile(), &pattern.CentreGlow()}) {
    EXPECT_EQ(3, curve->Kind());
    const float want[6] = {1.0f, 0.2f, 1.0f, 0.8f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], curve->Param(i)) << i;
  }
}

TEST(GlowPattern, BrightestDirectionsAreTheRays) {
  // Rotation 0, 5 rays: on a circle of radius 10 in a picture of radius 20
  // the intensity peaks at multiples of 72 degrees.
  std::vector<uint8_t> picture(size_t(Stride(41)) * 41, 0);
  CGlowPattern pattern;
  pattern.Draw(picture.data(), 41, 41, 20, 20, 20, 5, 0.0f, false);
  const float pi = 3.14159265f;
  for (int ray = 0; ray < 5; ++ray) {
    const float onRay = pattern.Intensity(10.0f, ray * 2 * pi / 5 + 0.001f);
    const float between = pattern.Intensity(10.0f, ray * 2 * pi / 5 + pi / 5);
    EXPECT_GT(onRay, between + 50) << ray;
  }
  EXPECT_GT(pattern.Intensity(10.0f, 0.0f), pattern.Intensity(10.0f, 0.3f));
}

TEST(GlowCurve, Kinds) {
  CGlowCurve curve;
  const CGlowCurve::Definition two = {2, {0.25f, 0.5f, 0, 0, 0, 0}};
  EXPECT_FALSE(curve.Set(&two));
  struct {
    float x, want;
  } kindTwo[] = {{-1, 1}, {0, 1}, {0.125f, 0.75f}, {0.25f, 0.0f}, {0.625f, 0.25f}, {1, 0.5f}, {1.5f, 0}};
  // At p0 the second branch starts at 0: p1 * (x - p0) / (1 - p0).
  for (const auto& c : kindTwo) EXPECT_NEAR(c.want, curve.Evaluate(c.x), 1e-6) << c.x;

  const CGlowCurve::Definition one = {1, {0.5f, 0.25f, 0, 0, 0, 0}};
  EXPECT_TRUE(curve.Set(&one));
  EXPECT_EQ(1.0f, curve.Evaluate(-0.1f));
  EXPECT_EQ(0.0f, curve.Evaluate(1.1f));
  const float x = 0.4f, u = 0.6f;
  EXPECT_NEAR(u * u * u + 3 * x * u * u * 0.5f + 3 * x * x * u * 0.25f, curve.Evaluate(x), 1e-6);

  // Control abscissae 1/3 and 2/3 make the abscissa t itself, so the value
  // is the cubic of the ordinates at x (t found to 0.001 in abscissa).
  const CGlowCurve::Definition three = {3, {0.9f, 1.0f / 3, 0.1f, 2.0f / 3, 0.7f, 0.2f}};
  EXPECT_FALSE(curve.Set(&three));
  for (float t : {0.0f, 0.05f, 0.33f, 0.5f, 0.77f, 1.0f}) {
    const float v = 1 - t;
    const float want = v * v * v * 0.9f + 3 * t * v * v * 0.1f + 3 * t * t * v * 0.7f + t * t * t * 0.2f;
    EXPECT_NEAR(want, curve.Evaluate(t), 0.004f) << t;
  }
  EXPECT_EQ(1.0f, curve.Evaluate(-0.5f));
  EXPECT_EQ(0.0f, curve.Evaluate(1.5f));
  // Control points that keep the abscissa away from x: the walk ends.
  const CGlowCurve::Definition stuck = {3, {0, 5.0f, 0, 5.0f, 0, 0}};
  curve.Set(&stuck);
  EXPECT_TRUE(std::isfinite(curve.Evaluate(0.5f)));

  const CGlowCurve::Definition four = {4, {1.0f, 0.1f, 0.1f, 0.9f, 0.01f, 0.0f}};
  EXPECT_FALSE(curve.Set(&four));
  EXPECT_EQ(1.0f, curve.Evaluate(-1));
  EXPECT_NEAR(0.55f, curve.Evaluate(0.05f), 1e-6);
  EXPECT_NEAR(0.1f - 0.09f * 0.5f, curve.Evaluate(0.5f), 1e-6);
  EXPECT_NEAR(0.005f, curve.Evaluate(0.95f), 1e-6);
  EXPECT_EQ(0.0f, curve.Evaluate(1.0f));

  const CGlowCurve::Definition five = {5, {0.3f, 0, 0, 0, 0, 0}};
  curve.Set(&five);
  EXPECT_EQ(0.3f, curve.Evaluate(7));
  const CGlowCurve::Definition other = {9, {0.3f, 0, 0, 0, 0, 0}};
  curve.Set(&other);
  EXPECT_EQ(0.0f, curve.Evaluate(0.5f));

  EXPECT_FALSE(curve.Set(nullptr));
  EXPECT_EQ(3, curve.Kind());
  EXPECT_EQ(0.8f, curve.Param(3));
}

// The inverted pixels of a line as (x, y) with y from the bottom.
std::vector<std::pair<int, int>> Inverted(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                          int width, int height) {
  std::vector<std::pair<int, int>> pixels;
  const int stride = Stride(width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = size_t(height - y - 1) * stride + size_t(x) * 3;
      int flipped = 0;
      for (int i = 0; i < 3; ++i) flipped += after[at + i] == uint8_t(~before[at + i]);
      if (flipped == 3) pixels.emplace_back(x, y);
      else
        for (int i = 0; i < 3; ++i) EXPECT_EQ(before[at + i], after[at + i]) << x << "," << y;
    }
  return pixels;
}

TEST(InvertLine, PathsAndRestore) {
  using Path = std::vector<std::pair<int, int>>;
  struct {
    int x0, y0, x1, y1;
    Path want;  // sorted by y, then x
  } cases[] = {
      {1, 2, 4, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {2, 2, 2, 2, {{2, 2}}},
      {0, 0, 2, 2, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
      // n = 3, m = 1: two steps across, one up, one across
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
      {5, 4, 2, 3, {{2, 3}, {3, 3}, {3, 4}, {4, 4}, {5, 4}}},
  };
  const int width = 7, height = 6;  // stride 24: three padding bytes
  for (const auto& c : cases) {
    const std::vector<uint8_t> before = Picture(width, height);
    std::vector<uint8_t> picture = before;
    InvertLine(picture.data(), width, height, c.x0, c.y0, c.x1, c.y1);
    Path got = Inverted(before, picture, width, height);
    std::sort(got.begin(), got.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    EXPECT_EQ(c.want, got) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    for (int row = 0; row < height; ++row)
      for (int pad = width * 3; pad < Stride(width); ++pad)
        EXPECT_EQ(before[row * Stride(width) + pad], picture[row * Stride(width) + pad]);
    InvertLine(picture.data(), width, height, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(before, picture);
  }
}

TEST(InvertLine, LongDiagonalVisitsEveryStepOnce) {
  // Every pixel is reached exactly once: n across and m up, ending at the end.
  const int width = 40, height = 30;
  const std::vector<uint8_t> before = Picture(width, height);
  std::vector<uint8_t> picture = before;
  InvertLine(picture.data(), width, height, 37, 2, 3, 27);
  const auto got = Inverted(before, picture, width, height);
  EXPECT_EQ(size_t(34 + 25 + 1), got.size());
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(3, 27)), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(37, 2)), got.end());
}

TEST(InvertLine, AnEndOutsideDrawsNothing) {
  const int width = 7, height = 6;
  const std::vector<uint8_t> before = Picture(width, height);
  std::vector<uint8_t> picture = before;
  for (auto [x0, y0, x1, y1] : {std::tuple{0, 0, 7, 3}, std::tuple{-1, 0, 3, 3}, std::tuple{1, 1, 3, 6},
                                std::tuple{1, -1, 3, 3}}) {
    InvertLine(picture.data(), width, height, x0, y0, x1, y1);
    EXPECT_EQ(before, picture) << x0 << "," << y0 << " to " << x1 << "," << y1;
  }
}

}  // namespace
