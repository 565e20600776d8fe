// Drawing layers: construction forms, copies out and back into bitmaps, and
// composing one layer onto another at its constant alpha.

#include <gtest/gtest.h>

#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

using skintest::Canvas;
using skintest::Make24;

namespace {

// Coordinates count from the surface's own corner, not from the screen rectangle: on a layer made
// from {4, 2, 10, 6}, pixel (1, 1) is the one copied from screen (5, 3).
COLORREF LayerPixel(const COVDCLayer& layer, int x, int y) { return GetPixel(layer.GetDC(), x, y); }

// Needs a layer with a surface. GetRect() returns null on a default-constructed layer, and it is
// dereferenced here without a check.
void Paint(const COVDCLayer& layer, COLORREF c) {
  const RECT* r = layer.GetRect();
  // The layer's rectangle may start away from zero while its DC starts at (0, 0), so only the size
  // is taken over. FillRect leaves out the right and bottom edges, so width by height covers the
  // surface exactly.
  RECT all = {0, 0, r->right - r->left, r->bottom - r->top};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(layer.GetDC(), &all, b);
  DeleteObject(b);
}

TEST(SkinDCLayer, ConstructionForms) {
  COVDCLayer none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.GetRect(), nullptr);
  EXPECT_EQ(none.GetDC(), nullptr);
  EXPECT_EQ(none.GetAlpha(), 0);

  Canvas screen(20, 10, 0xFF000000u);
  screen.Set(5, 3, 0xFFFF0000u);
  // The type of the third argument picks the constructor: a BYTE is the constant alpha, a bool
  // says whether to copy the screen. The braces keep 77 from being an int, which would match
  // neither exactly.
  COVDCLayer copied(screen.dc(), RECT{4, 2, 10, 6}, BYTE{77});
  ASSERT_TRUE(copied.IsValid());
  EXPECT_EQ(copied.GetAlpha(), 77);
  EXPECT_EQ(copied.GetRect()->left, 4);
  EXPECT_EQ(LayerPixel(copied, 1, 1), RGB(255, 0, 0)) << "copied from the rectangle's corner";

  COVDCLayer uncopied(screen.dc(), RECT{4, 2, 10, 6}, false);
  EXPECT_EQ(uncopied.GetAlpha(), 255);
  // Only the absence of the screen's red is checked, because the content of an uncopied surface is
  // not fixed by this test.
  EXPECT_NE(LayerPixel(uncopied, 1, 1), RGB(255, 0, 0));

  // A zero-wide rectangle: valid, without a DC, and BlitTo draws nothing.
  COVDCLayer empty(screen.dc(), RECT{3, 3, 3, 8}, true);
  EXPECT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.GetDC(), nullptr);
  EXPECT_FALSE(empty.BlitTo(screen.dc(), RECT{0, 0, 5, 5}, 0, 0));
  EXPECT_EQ(screen.Raw(0, 0), 0xFF000000u);

  BITMAPINFOHEADER bih = {sizeof(BITMAPINFOHEADER), 6, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // The layer's rectangle comes from the header's width and height and starts at the origin, so a
  // 6 by 4 header gives right 6 and bottom 4.
  COVDCLayer dib(screen.dc(), bih);
  ASSERT_NE(dib.GetDC(), nullptr);
  EXPECT_EQ(dib.GetRect()->right, 6);
  EXPECT_EQ(dib.GetRect()->bottom, 4);
  EXPECT_EQ(LayerPixel(dib, 2, 2), RGB(0, 0, 0)) << "zero-filled";

  // Copying a layer carries over the alpha as well as the pixels.
  COVDCLayer twin(copied);
  EXPECT_EQ(twin.GetAlpha(), 77);
  EXPECT_EQ(LayerPixel(twin, 1, 1), RGB(255, 0, 0));

  // After a release the layer is no longer valid, unlike the zero-wide layer above, which is valid
  // although it has no DC.
  copied.ReleaseSurface();
  EXPECT_FALSE(copied.IsValid());
  EXPECT_EQ(copied.GetDC(), nullptr);
}

TEST(SkinDCLayer, BitmapLayerLeavesMagentaAsTheInitialContent) {
  Canvas screen(4, 4);
  COV_DIB pic;
  Make24(pic, 2, 1, [](int x, int) { return x ? RGB(10, 20, 30) : RGB(255, 0, 255); });
  // A fresh uncopied surface of the same size is measured first, so that the keyed pixel can be
  // compared with what a new surface really holds instead of an assumed colour.
  COVDCLayer plainFirst(screen.dc(), RECT{0, 0, 2, 1}, false);
  COLORREF initial = LayerPixel(plainFirst, 0, 0);
  COVDCLayer layer(screen.dc(), pic);
  ASSERT_TRUE(layer.IsValid());
  EXPECT_EQ(layer.GetAlpha(), 255);
  EXPECT_EQ(layer.GetRect()->right, 2);
  EXPECT_EQ(LayerPixel(layer, 1, 0), RGB(10, 20, 30));
  // Pixel 0 of the picture is magenta, so it is skipped and the surface still shows its initial
  // content there.
  EXPECT_EQ(LayerPixel(layer, 0, 0), initial);
  EXPECT_NE(LayerPixel(layer, 0, 0), RGB(255, 0, 255));
}

TEST(SkinDCLayer, BlitToAndToDIB) {
  Canvas screen(8, 8, 0xFF000000u);
  COVDCLayer layer(screen.dc(), RECT{0, 0, 4, 3}, false);
  Paint(layer, RGB(1, 2, 3));
  SetPixel(layer.GetDC(), 3, 2, RGB(200, 100, 50));
  // The last two arguments are the source start. Source (3, 2) lands at 2 + (3 - 2), 2 + (2 - 1) =
  // (3, 3), and (4, 4) is already past the exclusive edge of the target rectangle.
  ASSERT_TRUE(layer.BlitTo(screen.dc(), RECT{2, 2, 4, 4}, 2, 1));
  EXPECT_EQ(screen.At(3, 3), RGB(200, 100, 50));
  EXPECT_EQ(screen.At(2, 2), RGB(1, 2, 3));
  EXPECT_EQ(screen.At(4, 4), RGB(0, 0, 0));

  // The marked pixel is in the bottom row and the other checked one in the top row, so a picture
  // turned upside down would fail at either depth.
  for (int bits : {24, 32}) {
    COV_DIB dib;
    ASSERT_TRUE(layer.ToDIB(dib, bits)) << bits;
    EXPECT_EQ(dib.GetWidth(), 4);
    EXPECT_EQ(dib.GetHeight(), 3);
    EXPECT_EQ(dib.GetPixel(POINT{3, 2}), RGB(200, 100, 50)) << bits;
    EXPECT_EQ(dib.GetPixel(POINT{0, 0}), RGB(1, 2, 3)) << bits;
  }
  // Still usable for drawing afterwards.
  SetPixel(layer.GetDC(), 0, 0, RGB(9, 9, 9));
  EXPECT_EQ(LayerPixel(layer, 0, 0), RGB(9, 9, 9));
  COV_DIB none;
  EXPECT_FALSE(COVDCLayer().ToDIB(none, 24));
}

TEST(SkinDCLayer, BlendingLayersOfTheSameRectangle) {
  Canvas screen(4, 4);
  // The first two rows fix the order of the decisions: an opaque source is copied even onto a
  // layer of alpha 0, but a half-transparent one leaves such a layer alone. The third gives 200 *
  // 128 / 255 = 100, 50 and 200 - 100 = 100.
  struct Case {
    BYTE otherAlpha;
    BYTE ownAlpha;
    COLORREF expected;
  } cases[] = {
      {255, 0, RGB(200, 100, 0)},  // an exact copy
      {128, 0, RGB(0, 0, 200)},    // this layer's alpha 0: unchanged
      {128, 255, RGB(200 * 128 / 255, 100 * 128 / 255, 200 - 200 * 128 / 255)},
      {0, 255, RGB(0, 0, 200)},
  };
  for (const auto& c : cases) {
    COVDCLayer dst(screen.dc(), RECT{0, 0, 2, 2}, c.ownAlpha, false), src(screen.dc(), RECT{0, 0, 2, 2}, c.otherAlpha, false);
    Paint(dst, RGB(0, 0, 200));
    Paint(src, RGB(200, 100, 0));
    dst.BlendLayer(src);
    COLORREF got = LayerPixel(dst, 1, 1);
    // One step of rounding is allowed per channel. The casts to int make the alphas print as
    // numbers, since a BYTE would print as a character.
    EXPECT_NEAR(GetRValue(got), GetRValue(c.expected), 1) << int(c.otherAlpha) << "/" << int(c.ownAlpha);
    EXPECT_NEAR(GetGValue(got), GetGValue(c.expected), 1) << int(c.otherAlpha) << "/" << int(c.ownAlpha);
    EXPECT_NEAR(GetBValue(got), GetBValue(c.expected), 1) << int(c.otherAlpha) << "/" << int(c.ownAlpha);
  }
}

TEST(SkinDCLayer, BlendingAnOffsetLayer) {
  Canvas screen(8, 8);
  COVDCLayer dst(screen.dc(), RECT{0, 0, 6, 6}, BYTE{255}, false), src(screen.dc(), RECT{0, 0, 2, 2}, BYTE{255}, false);
  Paint(dst, RGB(0, 0, 200));
  Paint(src, RGB(200, 100, 0));
  // The offset places the 2 by 2 source on pixels (3, 1) to (4, 2) of the target, so (2, 1) is the
  // nearest column left untouched.
  src.SetOffset(3, 1);
  dst.BlendLayer(src);
  EXPECT_EQ(LayerPixel(dst, 3, 1), RGB(200, 100, 0));
  EXPECT_EQ(LayerPixel(dst, 4, 2), RGB(200, 100, 0));
  EXPECT_EQ(LayerPixel(dst, 2, 1), RGB(0, 0, 200));

  // Half alpha: magenta stays out, the rest blends.
  COVDCLayer half(screen.dc(), RECT{0, 0, 2, 1}, BYTE{128}, false);
  Paint(half, RGB(200, 0, 0));
  SetPixel(half.GetDC(), 1, 0, RGB(255, 0, 255));
  Paint(dst, RGB(0, 0, 200));
  // Source pixel (0, 0) now falls on (1, 4) and the magenta one on (2, 4). The first blends to red
  // 100 and blue 200 - 100 = 100.
  half.SetOffset(1, 4);
  dst.BlendLayer(half);
  COLORREF blended = LayerPixel(dst, 1, 4);
  EXPECT_NEAR(GetRValue(blended), 200 * 128 / 255, 2);
  EXPECT_NEAR(GetBValue(blended), 200 - 200 * 128 / 255, 2);
  COLORREF kept = LayerPixel(dst, 2, 4);
  EXPECT_LE(GetRValue(kept), 1) << "magenta left out";
  EXPECT_GE(GetBValue(kept), 199);

  // An offset outside this layer, and equal rectangles with an offset, do nothing.
  Paint(dst, RGB(0, 0, 200));
  // Column 6 is the first one past a layer 6 wide, so this is the smallest offset to the right
  // without any overlap.
  src.SetOffset(6, 0);
  dst.BlendLayer(src);
  COVDCLayer same(screen.dc(), RECT{0, 0, 6, 6}, BYTE{255}, false);
  Paint(same, RGB(1, 1, 1));
  same.SetOffset(1, 0);
  dst.BlendLayer(same);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(LayerPixel(dst, x, y), RGB(0, 0, 200)) << x << "," << y;
}

TEST(SkinDCLayer, OverlayKeyedLeavesMagentaOut) {
  Canvas screen(4, 4);
  COVDCLayer dst(screen.dc(), RECT{0, 0, 3, 1}, false), top(screen.dc(), RECT{0, 0, 3, 1}, false);
  Paint(dst, RGB(5, 5, 5));
  Paint(top, RGB(255, 0, 255));
  SetPixel(top.GetDC(), 1, 0, RGB(7, 8, 9));
  // The layers take no part with an alpha here: the middle pixel is replaced exactly, and its
  // magenta neighbours leave the 5, 5, 5 below them.
  dst.OverlayKeyed(top);
  EXPECT_EQ(LayerPixel(dst, 0, 0), RGB(5, 5, 5));
  EXPECT_EQ(LayerPixel(dst, 1, 0), RGB(7, 8, 9));
  EXPECT_EQ(LayerPixel(dst, 2, 0), RGB(5, 5, 5));
}

TEST(SkinDCLayer, ResetReplacesTheSurface) {
  Canvas screen(10, 10, 0xFF00FF00u);
  COVDCLayer layer;
  layer.Reset(screen.dc(), RECT{1, 1, 4, 4});
  ASSERT_TRUE(layer.IsValid());
  EXPECT_EQ(LayerPixel(layer, 0, 0), RGB(0, 255, 0)) << "copied";
  // The four-argument form takes alpha and copy flag together, and the earlier 3 by 3 surface is
  // replaced by one of 5 by 2.
  layer.Reset(screen.dc(), RECT{0, 0, 5, 2}, 40, false);
  EXPECT_EQ(layer.GetAlpha(), 40);
  EXPECT_EQ(layer.GetRect()->right, 5);
  COV_DIB pic;
  Make24(pic, 3, 3, [](int, int) { return RGB(1, 2, 3); });
  // The alpha of 40 does not survive: a layer reset from a picture is opaque again.
  layer.Reset(screen.dc(), pic);
  EXPECT_EQ(layer.GetAlpha(), 255);
  EXPECT_EQ(LayerPixel(layer, 2, 2), RGB(1, 2, 3));
}

}  // namespace
