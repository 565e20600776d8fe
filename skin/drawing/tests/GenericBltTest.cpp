// The generic blit operations and nine-grid drawing: corners unscaled,
// bands stretched or tiled, parts left out, fill colours, inner pieces,
// colour keys and per-pixel alpha.

#include <gtest/gtest.h>

#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

using skintest::Canvas;

namespace {

constexpr uint32_t Opaque(COLORREF c) {
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Source pixel (x, y) carries its own coordinates, so unscaled copies can be
// told from stretched ones.
COLORREF Coord(int x, int y) { return RGB(x * 16, y * 16, 77); }

void PaintCoords(Canvas& c) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) c.Set(x, y, Opaque(Coord(x, y)));
}

// A 12 × 12 nine-grid source with 4-pixel bands of one colour each; the
// corners carry their coordinates.
constexpr COLORREF kTop = RGB(200, 0, 0), kBottom = RGB(0, 200, 0), kLeft = RGB(0, 0, 200),
                   kRight = RGB(200, 200, 0), kCentre = RGB(0, 200, 200);
void PaintGrid(Canvas& c) {
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      bool l = x < 4, r = x >= 8, t = y < 4, b = y >= 8;
      COLORREF v = (l || r) && (t || b) ? Coord(x, y)
                   : t                  ? kTop
                   : b                  ? kBottom
                   : l                  ? kLeft
                   : r                  ? kRight
                                        : kCentre;
      c.Set(x, y, Opaque(v));
    }
}

tagsOVGUIGenericOptions GridOptions(int centre) {
  tagsOVGUIGenericOptions o;
  o.source = {0, 0, 12, 12};
  o.borders = {4, 4, 4, 4};
  o.center = static_cast<SHORT>(centre);
  return o;
}

TEST(SkinGenericBlt, RecordDefaults) {
  tagsOVGUIGenericOptions o;
  EXPECT_EQ(o.type, 0);
  EXPECT_EQ(o.flags, 0);
  EXPECT_EQ(o.quality, 1);
  EXPECT_EQ(o.ROP, static_cast<DWORD>(SRCCOPY));
  EXPECT_EQ(o.transparency, 0xFF00FFu);
  EXPECT_EQ(o.centerColor, -1);
  EXPECT_EQ(o.alpha, 255);
  EXPECT_EQ(o.center, 0);
  EXPECT_EQ(o.left + o.top + o.right + o.bottom, 0);
  o.alpha = 3;
  o.inner = {1, 2, 3, 4};
  tagsOVGUIGenericOptions copy;
  copy = o;
  EXPECT_EQ(copy.alpha, 3);
  EXPECT_EQ(copy.inner.bottom, 4);
}

TEST(SkinGenericBlt, StretchedGridKeepsCornersUnscaled) {
  Canvas src(12, 12), dst(100, 40, 0xFF000000);
  PaintGrid(src);
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 100, 40}, src.dc(), GridOptions(1), false));
  struct Probe {
    int x, y;
    COLORREF expected;
  } probes[] = {
      // Corners, pixel for pixel.
      {0, 0, Coord(0, 0)}, {3, 3, Coord(3, 3)}, {96, 0, Coord(8, 0)}, {99, 3, Coord(11, 3)},
      {0, 36, Coord(0, 8)}, {3, 39, Coord(3, 11)}, {96, 36, Coord(8, 8)}, {99, 39, Coord(11, 11)},
      // Bands and centre stretched over the rest.
      {50, 1, kTop}, {10, 2, kTop}, {50, 38, kBottom}, {1, 20, kLeft}, {98, 20, kRight},
      {50, 20, kCentre}, {10, 10, kCentre}, {90, 30, kCentre},
  };
  for (const auto& p : probes) EXPECT_EQ(dst.At(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(SkinGenericBlt, EdgeModeEightLeavesTheBandOut) {
  Canvas src(12, 12), dst(100, 40, 0xFF000000);
  PaintGrid(src);
  tagsOVGUIGenericOptions o = GridOptions(1);
  o.left = OVDIB_IMG_SPARE;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 100, 40}, src.dc(), o, false));
  EXPECT_EQ(dst.At(1, 20), RGB(0, 0, 0)) << "left band not drawn";
  EXPECT_EQ(dst.At(0, 0), Coord(0, 0)) << "corners still are";
  EXPECT_EQ(dst.At(0, 39), Coord(0, 11));
  EXPECT_EQ(dst.At(98, 20), kRight);

  Canvas out(100, 40, 0xFF000000);
  o = GridOptions(OVDIB_IMG_SPARE);
  ASSERT_TRUE(ovgui::ExecuteBltOperation(out.dc(), RECT{0, 0, 100, 40}, src.dc(), o, false));
  EXPECT_EQ(out.At(50, 20), RGB(0, 0, 0)) << "centre left out";
  EXPECT_EQ(out.At(1, 20), RGB(0, 0, 0)) << "edges take the centre's mode";
  EXPECT_EQ(out.At(3, 3), Coord(3, 3));
}

TEST(SkinGenericBlt, TiledCentreRepeatsFromTheFirstTileAndIsCutAtTheEdge) {
  // 14 × 4 source with 2-pixel side bands: a 10-pixel centre into 35.
  Canvas src(14, 4), dst(39, 4, 0xFF000000);
  PaintCoords(src);
  tagsOVGUIGenericOptions o;
  o.source = {0, 0, 14, 4};
  o.borders = {2, 0, 2, 0};
  o.center = OVDIB_IMG_TILEX;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 39, 4}, src.dc(), o, false));
  for (int x = 2; x < 37; ++x)
    for (int y = 0; y < 4; ++y) EXPECT_EQ(dst.At(x, y), Coord(2 + (x - 2) % 10, y)) << x << "," << y;
  EXPECT_EQ(dst.At(37, 0), Coord(12, 0));
  EXPECT_EQ(dst.At(0, 3), Coord(0, 3));
}

TEST(SkinGenericBlt, TilingBothWaysAndUnscaledCopies) {
  Canvas src(3, 2), dst(7, 5, 0xFF000000);
  PaintCoords(src);
  tagsOVGUIGenericOptions o;
  o.source = {0, 0, 3, 2};
  o.center = OVDIB_IMG_TILEX | OVDIB_IMG_TILEY;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 7, 5}, src.dc(), o, false));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.At(x, y), Coord(x % 3, y % 2)) << x << "," << y;

  // Mode 0: copied unscaled; the layer's untouched (zero) area shows.
  Canvas plain(7, 5, 0xFFFFFFFF);
  o.center = OVDIB_IMG_NOSTRETCH;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(plain.dc(), RECT{0, 0, 7, 5}, src.dc(), o, false));
  EXPECT_EQ(plain.At(2, 1), Coord(2, 1));
  EXPECT_EQ(plain.At(5, 1), RGB(0, 0, 0));
  EXPECT_EQ(plain.At(1, 4), RGB(0, 0, 0));
}

TEST(SkinGenericBlt, FillColourReplacesTheCentre) {
  Canvas src(12, 12), dst(100, 40, 0xFFFFFFFF);
  PaintGrid(src);
  tagsOVGUIGenericOptions o = GridOptions(1);
  o.centerColor = 0x000000;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 100, 40}, src.dc(), o, false));
  for (POINT p : {POINT{4, 4}, POINT{50, 20}, POINT{95, 35}}) EXPECT_EQ(dst.At(p.x, p.y), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(50, 1), kTop);
  EXPECT_EQ(dst.At(3, 3), Coord(3, 3));
  EXPECT_EQ(GetBkColor(dst.dc()), GetBkColor(src.dc())) << "background colour restored";
}

TEST(SkinGenericBlt, InnerRectangleShrinksTheMarginsAndKeepsItsSize) {
  Canvas src(12, 12), dst(100, 40, 0xFF000000);
  PaintCoords(src);
  tagsOVGUIGenericOptions o = GridOptions(1);
  o.inner = {3, 5, 7, 7};  // reaches into the left margin
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 100, 40}, src.dc(), o, false));
  // The left margin ends one pixel before the inner piece: a 2-pixel corner.
  EXPECT_EQ(dst.At(0, 0), Coord(0, 0));
  EXPECT_EQ(dst.At(1, 3), Coord(1, 3));
  EXPECT_NE(dst.At(3, 0), Coord(3, 0)) << "column 3 is no longer corner";
  EXPECT_EQ(dst.At(99, 39), Coord(11, 11)) << "right and bottom margins untouched";
  EXPECT_EQ(dst.At(96, 36), Coord(8, 8));
  // The inner piece (4 × 2) is copied unscaled where its centre falls in
  // the centre band (2, 4)-(96, 36):
  // h = (2 + 3 − 2) × 94 / 6 − 2 = 45, o = (1 + 5 − 4) × 32 / 4 − 1 = 15.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(2 + 45 + x, 4 + 15 + y), Coord(3 + x, 5 + y)) << x << "," << y;
}

TEST(SkinGenericBlt, EmptySourceRectangleDrawsNothing) {
  Canvas src(12, 12), dst(20, 20, 0xFF123456);
  PaintGrid(src);
  tagsOVGUIGenericOptions o = GridOptions(1);
  o.source = {0, 0, 0, 0};
  EXPECT_FALSE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 20, 20}, src.dc(), o, false));
  o.source = {5, 5, 5, 9};
  EXPECT_FALSE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 20, 20}, src.dc(), o, true));
  EXPECT_EQ(dst.Raw(10, 10), 0xFF123456u);
}

TEST(SkinGenericBlt, TransparentFlagKeepsKeyedPixelsOfTheDestination) {
  Canvas src(4, 1), dst(8, 1, Opaque(RGB(1, 2, 3)));
  src.Set(0, 0, Opaque(RGB(255, 0, 255)));
  src.Set(1, 0, Opaque(RGB(10, 20, 30)));
  src.Set(2, 0, Opaque(RGB(254, 0, 255)));
  src.Set(3, 0, Opaque(RGB(255, 0, 255)));
  tagsOVGUIGenericOptions o;
  o.source = {0, 0, 4, 1};
  o.center = OVDIB_IMG_TILEX;
  o.flags = OVDIB_IMG_FLAG_TRANSPARENT;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 8, 1}, src.dc(), o, false));
  const COLORREF expected[8] = {RGB(1, 2, 3), RGB(10, 20, 30), RGB(254, 0, 255), RGB(1, 2, 3),
                                RGB(1, 2, 3), RGB(10, 20, 30), RGB(254, 0, 255), RGB(1, 2, 3)};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.At(x, 0), expected[x]) << x;

  // Another key colour from the record.
  Canvas green(2, 1, Opaque(RGB(9, 9, 9)));
  o.transparency = RGB(10, 20, 30);
  o.center = OVDIB_IMG_NOSTRETCH;
  o.source = {1, 0, 3, 1};
  ASSERT_TRUE(ovgui::ExecuteBltOperation(green.dc(), RECT{0, 0, 2, 1}, src.dc(), o, false));
  EXPECT_EQ(green.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(green.At(1, 0), RGB(254, 0, 255));
}

TEST(SkinGenericBlt, AlphaFlagBlendsEveryCopyWithPerPixelAlpha) {
  // Premultiplied source: opaque red, half-transparent white (128), clear.
  Canvas src(3, 1), dst(9, 1, Opaque(RGB(0, 0, 100)));
  src.Set(0, 0, 0xFFFF0000u);
  src.Set(1, 0, 0x80808080u);
  src.Set(2, 0, 0x00000000u);
  tagsOVGUIGenericOptions o;
  o.source = {0, 0, 3, 1};
  o.center = OVDIB_IMG_TILEX;
  ASSERT_TRUE(ovgui::ExecuteBltOperation(dst.dc(), RECT{0, 0, 9, 1}, src.dc(), o, true));
  // Dst = Src + Dst × (1 − a): 128 + 0 × …, blue 128 + 100 × 127 / 255.
  const BYTE blendedBlue = static_cast<BYTE>(128 + 100 * (255 - 128) / 255);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(dst.At(3 * k, 0), RGB(255, 0, 0)) << k;
    COLORREF half = dst.At(3 * k + 1, 0);
    EXPECT_NEAR(GetRValue(half), 128, 1) << k;
    EXPECT_NEAR(GetBValue(half), blendedBlue, 1) << k;
    EXPECT_EQ(dst.At(3 * k + 2, 0), RGB(0, 0, 100)) << "clear pixels keep the destination " << k;
  }
  EXPECT_EQ(ovgui::CurrentBltOperation(), ovgui::AlphaBlendOperation());
}

TEST(SkinGenericBlt, OperationsAndTheirDefaults) {
  Canvas src(2, 1), dst(2, 1, Opaque(RGB(7, 7, 7)));
  src.Set(0, 0, Opaque(RGB(255, 0, 255)));
  src.Set(1, 0, Opaque(RGB(40, 50, 60)));
  COVGenericBltOperationBitBlt plain;
  EXPECT_FALSE(plain.Blit(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, nullptr)) << "needs a record";
  tagsOVGUIGenericOptions rop;
  rop.ROP = NOTSRCCOPY;
  ASSERT_TRUE(plain.Blit(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, &rop));
  EXPECT_EQ(dst.At(1, 0), RGB(255 - 40, 255 - 50, 255 - 60));

  dst.Fill(Opaque(RGB(7, 7, 7)));
  COVGenericBltOperationTransparentBlt keyed;
  ASSERT_TRUE(keyed.Blit(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, nullptr)) << "magenta without a record";
  EXPECT_EQ(dst.At(0, 0), RGB(7, 7, 7));
  EXPECT_EQ(dst.At(1, 0), RGB(40, 50, 60));

  dst.Fill(Opaque(RGB(0, 0, 0)));
  COVGenericBltOperationAlphaBlend blend;
  tagsOVGUIGenericOptions half;
  half.alpha = 128;
  ASSERT_TRUE(blend.Blit(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, &half));
  EXPECT_NEAR(GetRValue(dst.At(1, 0)), 40 * 128 / 255, 1);

  EXPECT_NE(ovgui::GetAlphaBlendProc(), nullptr);
  EXPECT_NE(ovgui::GetTransparentBltProc(), nullptr);
}

TEST(SkinGenericBlt, TransparentAndAlphaRectHelpers) {
  Canvas src(2, 2), dst(4, 4, Opaque(RGB(1, 1, 1)));
  src.Fill(Opaque(RGB(9, 8, 7)));
  src.Set(0, 0, Opaque(RGB(0, 255, 0)));
  ASSERT_TRUE(ovgui::TransparentBlitRect(dst.dc(), RECT{0, 0, 4, 4}, src.dc(), RECT{0, 0, 2, 2}, RGB(0, 255, 0)));
  EXPECT_EQ(dst.At(0, 0), RGB(1, 1, 1));
  EXPECT_EQ(dst.At(1, 1), RGB(1, 1, 1)) << "the key stretched over 2 × 2";
  EXPECT_EQ(dst.At(3, 3), RGB(9, 8, 7));

  Canvas over(2, 2, Opaque(RGB(0, 0, 0)));
  ASSERT_TRUE(ovgui::AlphaBlendRect(over.dc(), RECT{0, 0, 1, 1}, src.dc(), POINT{1, 1}, 255));
  EXPECT_EQ(over.At(0, 0), RGB(9, 8, 7));
  EXPECT_EQ(over.At(1, 0), RGB(0, 0, 0));
}

}  // namespace
