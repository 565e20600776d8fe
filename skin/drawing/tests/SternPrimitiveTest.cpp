// The star glow: transfer curves by type, the intensity field and rendering
// into a 24-bit buffer, replacing or adding.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin/drawing/SternPrimitive.h"

namespace {

// Puts the values into p in order and leaves the remaining slots at 0. The list may hold six
// values at most, since the index is not checked.
CGuiFunctionParams Params(int type, std::initializer_list<float> p) {
  CGuiFunctionParams r{type, 6, {0, 0, 0, 0, 0, 0}, {0, 0}};
  int i = 0;
  for (float v : p) r.p[i++] = v;
  return r;
}

TEST(SkinStern, CurveValuesByType) {
  // For the knee type with 0.5 and 0.4, the curve falls from 1 towards 0.4 before 0.5, drops to 0
  // there and climbs again; 0.75 is halfway to 1 and gives half of 0.4, which is 0.2. The polyline
  // 0.7, 0.2, 0.1, 0.4, 0, 0 starts at 0.7 and passes (0.2, 0.1) and (0.4, 0), so 0.1 gives the
  // mean of 0.7 and 0.1, which is 0.4. Its sixth value is the height at 1 and beyond.
  struct Case {
    const char* name;
    CGuiFunctionParams params;
    float t;
    float expected;
  } cases[] = {
      {"falloff below 0", Params(1, {1, 0}), -0.5f, 1},
      {"falloff above 1", Params(1, {1, 0}), 1.5f, 0},
      // (1 − t)²(1 + 2t) with p0 1, p1 0.
      {"falloff middle", Params(1, {1, 0}), 0.5f, 0.5f},
      {"falloff quarter", Params(1, {1, 0}), 0.25f, 0.5625f * 1.5f},
      {"knee just below p0", Params(2, {0.5f, 0.4f}), 0.4999f, 0.4f + 0.6f * 0.0002f},
      {"knee at p0", Params(2, {0.5f, 0.4f}), 0.5f, 0},
      {"knee at 0", Params(2, {0.5f, 0.4f}), 0, 1},
      {"knee linear part", Params(2, {0.5f, 0.4f}), 0.75f, 0.2f},
      {"knee above 1", Params(2, {0.5f, 0.4f}), 1.01f, 0},
      {"polyline before", Params(4, {0.7f, 0.2f, 0.1f, 0.4f, 0, 0}), -1, 0.7f},
      {"polyline first leg", Params(4, {0.7f, 0.2f, 0.1f, 0.4f, 0, 0}), 0.1f, 0.4f},
      {"polyline second leg", Params(4, {0.7f, 0.2f, 0.1f, 0.4f, 0, 0}), 0.3f, 0.05f},
      {"polyline last leg", Params(4, {1, 0.1f, 0.1f, 0.9f, 0.01f, 0}), 0.95f, 0.005f},
      {"polyline after", Params(4, {1, 0.1f, 0.1f, 0.9f, 0.01f, 0.3f}), 2, 0.3f},
      {"constant", Params(5, {0.42f}), 17, 0.42f},
      {"unknown type", Params(9, {1, 1, 1}), 0.5f, 0},
      // A straight Bezier from (0, 1) to (1, 0): y = 1 − x.
      {"bezier by x", Params(3, {1, 1.0f / 3, 2.0f / 3, 2.0f / 3, 1.0f / 3, 0}), 0.3f, 0.7f},
      {"bezier by x above 1", Params(3, {1, 0.2f, 1, 0.8f, 0, 0}), 1.2f, 0},
      {"bezier by x below 0", Params(3, {1, 0.2f, 1, 0.8f, 0, 0}), -0.2f, 1},
  };
  for (const auto& c : cases) {
    // A new curve object for each case keeps parameters from leaking over. The tolerance leaves
    // room for curves that are approximated.
    CGuiFunction f;
    f.Set(&c.params);
    EXPECT_NEAR(f.Evaluate(c.t), c.expected, 0.005f) << c.name;
  }
}

// Of the calls made here, Set returns true just for type 1. A null pointer is accepted: it returns
// false and puts the default curve back in place of the knee.
TEST(SkinStern, SetReportsTheFalloffTypeAndRestoresDefaults) {
  CGuiFunction f;
  EXPECT_EQ(f.Params().type, 3);
  EXPECT_EQ(f.Params().unused, 8);
  CGuiFunctionParams falloff = Params(1, {1, 0});
  EXPECT_TRUE(f.Set(&falloff));
  CGuiFunctionParams knee = Params(2, {0.5f, 0.4f});
  EXPECT_FALSE(f.Set(&knee));
  EXPECT_FALSE(f.Set(nullptr));
  EXPECT_EQ(f.Params().type, 3);
  // The restored defaults differ from those of a new object in this one field, 6 against 8.
  EXPECT_EQ(f.Params().unused, 6);
  EXPECT_FLOAT_EQ(f.Params().p[1], 0.2f);
  // The default curve: a falloff from 1 to 0 through (0.2, 1), (0.8, 0).
  EXPECT_NEAR(f.Evaluate(0), 1, 0.01f);
  EXPECT_NEAR(f.Evaluate(1), 0, 0.01f);
  EXPECT_NEAR(f.Evaluate(0.5f), 0.5f, 0.01f);
}

// A star rendered with the fixed curves into a w × h buffer.
std::vector<BYTE> Render(CGuiSternPrimitive& star, int w, int h, int cx, int cy, int radius, bool additive,
                         BYTE fill) {
  // Adding w % 4 pads a row to a multiple of four bytes: 41 pixels take 123 + 1 = 124 bytes, 60
  // pixels take exactly 180.
  long stride = 3L * w + w % 4;
  std::vector<BYTE> buffer(static_cast<size_t>(stride * h), fill);
  CGuiSternRenderRequest q{buffer.data(), w, h, cx, cy, radius, 5, 0, additive ? 1 : 0};
  star.Render(q);
  return buffer;
}

TEST(SkinStern, RenderingReplacesOrAdds) {
  CGuiSternPrimitive star;
  EXPECT_EQ(star.m_radius, 20);
  EXPECT_EQ(star.m_rays, 5);
  EXPECT_EQ(star.m_additive, 1);
  std::vector<BYTE> grey = Render(star, 41, 41, 20, 20, 20, false, 7);
  const long stride = 3L * 41 + 41 % 4;
  // Reads the first byte of a pixel, with y counted in rows from the start of the buffer.
  auto at = [&](const std::vector<BYTE>& b, int x, int y) { return b[static_cast<size_t>(y * stride + x * 3)]; };
  EXPECT_EQ(at(grey, 20, 20), 255) << "the centre";
  EXPECT_EQ(grey[static_cast<size_t>(20 * stride + 20 * 3 + 2)], 255);
  // On the positive x axis a ray lies: brighter than halfway between rays.
  int onRay = at(grey, 30, 20);
  // Five rays stand 72 degrees apart, so halfway is 36 degrees. At distance 10 this rounds to an
  // offset of (8, 6), the pixel (28, 26), about as far from the centre as the one on the ray.
  float between = 3.14159265f / 5;  // half the angle between rays
  int off = at(grey, 20 + static_cast<int>(std::lround(10 * std::cos(between))),
               20 + static_cast<int>(std::lround(10 * std::sin(between))));
  EXPECT_GT(onRay, off);
  // In replacing mode the stored byte is the intensity itself, taken at the pixel's offset from
  // the centre.
  EXPECT_EQ(onRay, star.Intensity(10, 0));
  // Outside the radius square nothing is touched.
  EXPECT_EQ(at(grey, 0, 20), 0) << "x = −20 is inside and dark";
  // The 41-pixel buffer lies wholly inside the radius square. This wider one has columns beyond x
  // = 40, where the fill value 7 must survive.
  std::vector<BYTE> big = Render(star, 60, 41, 20, 20, 20, false, 7);
  const long bigStride = 3L * 60;
  EXPECT_EQ(big[static_cast<size_t>(20 * bigStride + 45 * 3)], 7) << "beyond the radius";

  // Additive: saturates at 255.
  std::vector<BYTE> added = Render(star, 41, 41, 20, 20, 20, true, 250);
  EXPECT_EQ(at(added, 20, 20), 255);
  int v = star.Intensity(10, 0);
  // Without the clamp the sum would wrap around in a byte and a bright spot would turn dark.
  EXPECT_EQ(at(added, 30, 20), std::min(255, 250 + v));
  std::vector<BYTE> dark = Render(star, 41, 41, 20, 20, 20, true, 10);
  EXPECT_EQ(at(dark, 30, 20), std::min(255, 10 + v));
}

// With the centre at (1, 5) and radius 20 the square runs from -19 to 21 across and from -15 to 25
// down, so it passes all four edges of the 10 x 6 buffer.
TEST(SkinStern, ACentreNearTheEdgeDrawsOnlyInside) {
  CGuiSternPrimitive star;
  // Guard bytes around the buffer catch writes outside it.
  const int w = 10, h = 6;
  const long stride = 3L * w + w % 4;
  // The 64 extra bytes are split into 32 before the image and 32 behind it.
  std::vector<BYTE> block(static_cast<size_t>(stride * h + 64), 0xEE);
  BYTE* buffer = block.data() + 32;
  // Clears the image but not the guards, so the 255 found at the centre later must come from
  // Render.
  for (long i = 0; i < stride * h; ++i) buffer[i] = 0;
  CGuiSternRenderRequest q{buffer, w, h, 1, 5, 20, 5, 0.3f, 0};
  star.Render(q);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(block[static_cast<size_t>(i)], 0xEE);
    EXPECT_EQ(block[block.size() - 1 - static_cast<size_t>(i)], 0xEE);
  }
  EXPECT_EQ(buffer[5 * stride + 1 * 3], 255);
  // Render stores the request's angle in the object, where it remains after the call.
  EXPECT_FLOAT_EQ(star.m_startAngle, 0.3f);
}

}  // namespace
