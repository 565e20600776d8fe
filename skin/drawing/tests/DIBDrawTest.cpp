// Drawing bitmaps onto device contexts: the copy primitive, premultiplied
// pictures, the nine-grid entry points, desaturation, colour keys, the
// masked draw, coloured antialiased text and rotated text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/testing/TestEnv.h"
#include "skin/drawing/DIBLoaders.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/TextEffects.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

using skintest::Canvas;
using skintest::Make24;
using skintest::Make32;

namespace {

// Gives each pixel of a small picture its own colour, so a check shows which source pixel arrived.
// Coordinates must stay at 12 or below: 13 * 20 = 260 would wrap to 4 in a byte.
COLORREF Coord(int x, int y) { return RGB(x * 20, y * 20, 99); }

// Records what a draw reports about its content and how often. The DC is borrowed from a Canvas
// and not released here.
class Target : public IOVDIBRenderTarget {
 public:
  explicit Target(HDC dc) : dc_(dc) {}
  void SetAlphaContent(bool alpha) override {
    alpha_ = alpha;
    ++told_;
  }
  HDC GetRenderDC() override { return dc_; }
  HDC dc_;
  bool alpha_ = false;
  int told_ = 0;
};

TEST(SkinDIBDraw, CopiesCountTheSourceFromTheTop) {
  COV_DIB pic;
  Make24(pic, 4, 3, Coord);
  Canvas dst(10, 10, 0xFF000000u);
  ASSERT_TRUE(pic.DrawAt(dst.dc(), 2, 1, SRCCOPY, 255));
  EXPECT_EQ(dst.At(2, 1), Coord(0, 0));
  // The picture's last pixel (3, 2) lands at 2 + 3, 1 + 2, and (6, 3) is the first column beyond
  // it.
  EXPECT_EQ(dst.At(5, 3), Coord(3, 2));
  EXPECT_EQ(dst.At(6, 3), RGB(0, 0, 0));

  Canvas part(4, 4, 0xFF000000u);
  // Draws a 2 by 2 piece starting at source (1, 1). Were the source row counted from the bottom of
  // this 3-row picture, the piece would cover the two upper rows and (0, 0) would show Coord(1,
  // 0).
  ASSERT_TRUE(pic.Draw(part.dc(), 0, 0, 2, 2, 1, 1, 255));
  EXPECT_EQ(part.At(0, 0), Coord(1, 1));
  EXPECT_EQ(part.At(1, 1), Coord(2, 2));
  EXPECT_EQ(part.At(2, 2), RGB(0, 0, 0));

  Canvas inverted(4, 3, 0xFF000000u);
  ASSERT_TRUE(pic.StretchDraw(inverted.dc(), 0, 0, 4, 3, 0, 0, 4, 3, NOTSRCCOPY, 255));
  // Coord(1, 0) is (20, 0, 99), and the raster operation inverts each channel to (235, 255, 156).
  EXPECT_EQ(inverted.At(1, 0), RGB(255 - 20, 255, 255 - 99));

  Target target(dst.dc());
  // A draw through a target tells it about the content before or after using its DC, exactly once,
  // and a 24-bit picture counts as having no alpha.
  ASSERT_TRUE(pic.DrawAt(&target, 0, 0, SRCCOPY));
  EXPECT_EQ(target.told_, 1);
  EXPECT_FALSE(target.alpha_);

  COV_DIB empty;
  EXPECT_FALSE(empty.DrawAt(dst.dc(), 0, 0, SRCCOPY, 255));
  EXPECT_FALSE(pic.DrawAt(static_cast<HDC>(nullptr), 0, 0, SRCCOPY, 255));
}

TEST(SkinDIBDraw, PremultipliedPicturesBlendWithTheConstantAlphaOnTop) {
  COV_DIB pic;
  // Straight: opaque red, half white, clear; premultiplied below.
  Make32(pic, 3, 1, [](int x, int) { return x == 0 ? 0xFFFF0000u : x == 1 ? 0x80FFFFFFu : 0x00000000u; });
  // Premultiplying scales each colour by its own alpha, so the half white 0x80FFFFFF becomes
  // 0x80808080. The expected values below build on that 128.
  ASSERT_TRUE(pic.PremultiplyAlpha());
  // With alpha 255 the half pixel's blue is 128 + 200 * 127 / 255 = 128 + 99 = 227. With 128 the
  // source shrinks to 64 and the background keeps 48641 / 65025 of its 200, which is 149, so blue
  // is 213.
  struct Case {
    BYTE alpha;
    COLORREF red, half, clear;
  } cases[] = {
      // Dst = Src × SCA/255 + Dst × (1 − Src.A × SCA/255²) over blue 200.
      {255, RGB(255, 0, 0), RGB(128, 128, 128 + 200 * 127 / 255), RGB(0, 0, 200)},
      {128, RGB(128, 0, 200 * 127 / 255), RGB(64, 64, 64 + 200 * (65025 - 128 * 128) / 65025), RGB(0, 0, 200)},
  };
  for (const auto& c : cases) {
    // Each case starts on a fresh background of blue 200, as a second blend over the first result
    // would not match the formula.
    Canvas dst(3, 1, 0xFF0000C8u);
    ASSERT_TRUE(pic.DrawAt(dst.dc(), 0, 0, SRCCOPY, c.alpha));
    const COLORREF want[3] = {c.red, c.half, c.clear};
    for (int x = 0; x < 3; ++x) {
      COLORREF got = dst.At(x, 0);
      EXPECT_NEAR(GetRValue(got), GetRValue(want[x]), 1) << int(c.alpha) << " " << x;
      EXPECT_NEAR(GetGValue(got), GetGValue(want[x]), 1) << int(c.alpha) << " " << x;
      EXPECT_NEAR(GetBValue(got), GetBValue(want[x]), 1) << int(c.alpha) << " " << x;
    }
  }
  EXPECT_EQ(pic.GetSurface(), nullptr) << "the surface is not kept";
  COV_DIB opaque;
  Make24(opaque, 1, 1, Coord);
  Canvas dst(1, 1);
  EXPECT_FALSE(opaque.DrawAlpha(dst.dc(), 0, 0, 1, 1, 0, 0, 1, 1, 255)) << "only premultiplied pictures";

  Target target(dst.dc());
  ASSERT_TRUE(pic.DrawAt(&target, 0, 0, SRCCOPY));
  // The same call that reported no alpha for a 24-bit picture reports alpha for a premultiplied
  // one.
  EXPECT_TRUE(target.alpha_);
}

TEST(SkinDIBDraw, DrawWithParamsFastPathIgnoresTheRasterOperation) {
  COV_DIB pic;
  Make24(pic, 3, 2, Coord);
  tagsOVGUIGenericOptions o;
  o.ROP = MERGEPAINT;  // ~S | D: white on white if it were applied
  o.center = OVDIB_IMG_STRETCH;
  Canvas dst(5, 5, 0xFFFFFFFFu);
  // The rectangle from (1, 1) to (4, 3) is 3 by 2, exactly the picture's size, which selects the
  // plain copy. With MERGEPAINT applied the white canvas would stay white.
  ASSERT_TRUE(pic.DrawWithParams(dst.dc(), RECT{1, 1, 4, 3}, o));
  EXPECT_EQ(dst.At(1, 1), Coord(0, 0));
  EXPECT_EQ(dst.At(3, 2), Coord(2, 1));
  // Any other size goes through the nine-grid engine, which applies the
  // operation both into its scratch layer and out of it: S & 0 there, then
  // D & 0 here.
  Canvas big(6, 4, 0xFFFFFFFFu);
  o.ROP = SRCAND;
  ASSERT_TRUE(pic.DrawWithParams(big.dc(), RECT{0, 0, 6, 4}, o));
  EXPECT_EQ(big.At(2, 2), RGB(0, 0, 0));
  // A raster operation of 0 stands for SRCCOPY.
  o.ROP = 0;
  ASSERT_TRUE(pic.DrawWithParams(big.dc(), RECT{0, 0, 6, 4}, o));
  EXPECT_EQ(big.At(0, 0), Coord(0, 0));
}

TEST(SkinDIBDraw, DrawBlendedAndDrawTransparent) {
  COV_DIB pic;
  // The four 4 by 4 corners carry distinct colours while edges and centre are plain green, so
  // stretching cannot blur what is checked. The single magenta pixel at (5, 5) matters only for
  // the transparent draw.
  Make24(pic, 12, 12, [](int x, int y) {
    bool corner = (x < 4 || x >= 8) && (y < 4 || y >= 8);
    return corner ? Coord(x, y) : (x == 5 && y == 5) ? RGB(255, 0, 255) : RGB(0, 150, 0);
  });
  Canvas dst(40, 20, 0xFF0000FFu);
  RECT margins = {4, 4, 4, 4};
  // An empty source rectangle stands for the whole picture, and -1 as the last argument means no
  // fill colour. Corners keep their size, so (39, 19) shows the picture's last pixel (11, 11).
  ASSERT_TRUE(pic.DrawBlended(dst.dc(), RECT{0, 0, 40, 20}, RECT{0, 0, 0, 0}, margins, OVDIB_IMG_STRETCH, nullptr,
                              nullptr, -1));
  EXPECT_EQ(dst.At(0, 0), Coord(0, 0));
  EXPECT_EQ(dst.At(39, 19), Coord(11, 11));
  EXPECT_EQ(dst.At(20, 2), RGB(0, 150, 0));

  // With a fill colour the centre is flat.
  ASSERT_TRUE(pic.DrawBlended(dst.dc(), RECT{0, 0, 40, 20}, RECT{0, 0, 12, 12}, margins, OVDIB_IMG_STRETCH, nullptr,
                              nullptr, RGB(9, 8, 7)));
  // With margins of 4 the centre runs from (4, 4) to (36, 16), so (20, 10) lies well inside it.
  EXPECT_EQ(dst.At(20, 10), RGB(9, 8, 7));

  // Transparent at the picture's own size: magenta pixels keep the
  // destination.
  tagsOVGUIGenericOptions o;
  Canvas keyed(12, 12, 0xFF0000FFu);
  // Transparency comes from the method called, not from the options, which are still at their
  // defaults.
  ASSERT_TRUE(pic.DrawTransparent(keyed.dc(), RECT{0, 0, 12, 12}, o));
  EXPECT_EQ(keyed.At(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(keyed.At(6, 5), RGB(0, 150, 0));
  EXPECT_EQ(o.flags, 0) << "the caller's record is not changed";
}

TEST(SkinDIBDraw, DrawGreyFactors) {
  COV_DIB pic;
  Make24(pic, 1, 1, [](int, int) { return RGB(90, 30, 0); });  // average 40
  struct Case {
    float factor;
    // For factors from 0 up, the results fit (c + f * average) / (1 + f): factor 1 gives (90 + 40)
    // / 2 = 65, factor 3 gives (90 + 120) / 4 = 52 after truncation. Negative factors are a case
    // of their own and give the plain average, which also avoids the division by zero at -1.
    COLORREF expected;
  } cases[] = {{0, RGB(90, 30, 0)}, {1, RGB(65, 35, 20)}, {-1, RGB(40, 40, 40)}, {-5, RGB(40, 40, 40)}, {3, RGB(52, 37, 30)}};
  for (const auto& c : cases) {
    Canvas dst(3, 3, 0xFF000000u);
    ASSERT_TRUE(pic.DrawGrey(dst.dc(), 1, 2, c.factor));
    EXPECT_EQ(dst.At(1, 2), c.expected) << c.factor;
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
  }
}

TEST(SkinDIBDraw, ColourKeyedDraws) {
  COV_DIB pic;
  // Two exact key pixels at the ends, one that is 5 off in red only, and one far away. The near
  // one is what tells the thresholds apart.
  const COLORREF row[4] = {RGB(255, 0, 255), RGB(250, 0, 255), RGB(10, 20, 30), RGB(255, 0, 255)};
  Make24(pic, 4, 2, [&](int x, int y) { return y == 0 ? row[x] : RGB(1, 1, 1); });
  const uint32_t bg = 0xFF646464u;  // grey 100
  const COLORREF grey = RGB(100, 100, 100);
  {
    Canvas dst(4, 2, bg);
    // Called without a key, the draw leaves out exact magenta only, so (250, 0, 255) is drawn.
    ASSERT_TRUE(pic.DrawKeyed(dst.dc(), 0, 0));
    EXPECT_EQ(dst.At(0, 0), grey);
    EXPECT_EQ(dst.At(1, 0), RGB(250, 0, 255));
    EXPECT_EQ(dst.At(3, 0), grey);
    EXPECT_EQ(dst.At(3, 1), RGB(1, 1, 1));
  }
  // The cases fit a squared colour distance, here 5 * 5 = 25. Per pixel, a distance equal to the
  // threshold is left out (25 drops it, 24 keeps it); the other way needs a distance below the
  // threshold (26 drops it, 25 keeps it). Exact key pixels are left out even at threshold 0.
  struct Case {
    int threshold;
    bool perPixel;
    bool secondKept;  // whether (250, 0, 255) is drawn
  } cases[] = {{0, false, true}, {26, false, false}, {25, false, true}, {25, true, false}, {24, true, true}, {0, true, true}};
  for (const auto& c : cases) {
    // Every case draws from its own copy, so no case can see pixels changed by the one before it.
    COV_DIB copy(pic);
    Canvas dst(4, 2, bg);
    ASSERT_TRUE(copy.DrawColorKeyed(dst.dc(), 0, 0, RGB(255, 0, 255), c.threshold, c.perPixel));
    EXPECT_EQ(dst.At(0, 0), grey) << c.threshold << c.perPixel;
    EXPECT_EQ(dst.At(1, 0), c.secondKept ? RGB(250, 0, 255) : grey) << c.threshold << c.perPixel;
    EXPECT_EQ(dst.At(2, 0), RGB(10, 20, 30));
    if (c.threshold == 0 && !c.perPixel) {
      EXPECT_EQ(copy.GetPixel(POINT{1, 0}), RGB(250, 0, 255)) << "threshold 0 leaves the picture unchanged";
    }
  }
  {
    // Memory rows from the bottom: row 0 in memory is the picture's bottom row.
    Canvas dst(4, 2, bg);
    // A width and height of -1 take the whole picture. The key (1, 1, 1) fills the picture's
    // bottom row, so that row keeps the grey and the upper row is drawn.
    ASSERT_TRUE(pic.DrawKeyedRect(dst.dc(), 0, 0, 0, 0, -1, -1, RGB(1, 1, 1)));
    EXPECT_EQ(dst.At(0, 1), grey) << "bottom row is the key";
    EXPECT_EQ(dst.At(2, 0), RGB(10, 20, 30));
    // Column 1 plus a width of 4 reaches 5 in a picture 4 wide; such a rectangle is refused, not
    // clipped.
    EXPECT_FALSE(pic.DrawKeyedRect(dst.dc(), 0, 0, 1, 0, 4, 1, 0)) << "past the picture";
  }
  {
    Canvas dst(4, 2, bg);
    // Alpha 0 is reported as false, so a caller cannot take a false result to mean that the
    // drawing failed.
    EXPECT_FALSE(pic.DrawKeyedBlend(dst.dc(), 0, 0, RGB(255, 0, 255), 0));
    EXPECT_EQ(dst.At(2, 0), grey) << "alpha 0 draws nothing";
    ASSERT_TRUE(pic.DrawKeyedBlend(dst.dc(), 0, 0, RGB(255, 0, 255), 255));
    EXPECT_EQ(dst.At(2, 0), RGB(10, 20, 30));
    EXPECT_EQ(dst.At(0, 0), grey);
    EXPECT_EQ(dst.At(1, 1), RGB(1, 1, 1));
    Canvas mix(4, 2, bg);
    ASSERT_TRUE(pic.DrawKeyedBlend(mix.dc(), 0, 0, RGB(255, 0, 255), 128));
    // The weights 128 and 127 add up to 255 but the sum is shifted by 8, so results come out
    // slightly dark: (1280 + 12700) >> 8 = 54 for red. At alpha 255 the same formula would turn 10
    // into 9, yet the check above expects exactly 10, so full alpha has to stay an exact copy.
    EXPECT_EQ(mix.At(2, 0), RGB((128 * 10 + 127 * 100) >> 8, (128 * 20 + 127 * 100) >> 8, (128 * 30 + 127 * 100) >> 8));
    EXPECT_EQ(mix.At(3, 0), grey);
  }
}

TEST(SkinDIBDraw, MaskedDraw) {
  COV_AlphaDIB pic;
  // The pixel that is to stay hidden is black. The expected colours fit ANDing the screen with the
  // mask and ORing in the picture: (100 & 255) | 0 = 100 and (100 & 0) | 10 = 10. A hidden pixel
  // of another colour would show through such a sequence.
  Make24(pic, 2, 1, [](int x, int) { return x ? RGB(0, 0, 0) : RGB(10, 20, 30); });
  Canvas plain(2, 1, 0xFFFFFFFFu);
  pic.DrawMasked(plain.dc(), RECT{0, 0, 2, 1}, RECT{0, 0, 2, 1});
  EXPECT_EQ(plain.At(1, 0), RGB(0, 0, 0)) << "no mask: a plain copy";
  // Mask black where the picture shows, white where the screen stays.
  Make24(pic.GetMask(), 2, 1, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  Canvas dst(2, 1, 0xFF646464u);
  pic.DrawMasked(dst.dc(), RECT{0, 0, 2, 1}, RECT{0, 0, 2, 1});
  EXPECT_EQ(dst.At(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(dst.At(1, 0), RGB(100, 100, 100));
}

// The picture through the codecs' PNG encoder.
bool SaveAsPng(const COV_DIB& dib, const std::wstring& path) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  // GDI+ has to be running before any of the flat Gdip functions below is called.
  if (!ovlibs::graphics::EnsureGdiPlus()) return false;
  // The rows are gathered into one block, first row first. The bitmap made from it does not copy
  // the block, so it must live until the bitmap is disposed.
  std::vector<BYTE> rows(static_cast<size_t>(dib.GetStride()) * dib.GetHeight());
  for (LONG y = 0; y < dib.GetHeight(); ++y)
    std::memcpy(rows.data() + static_cast<size_t>(y) * dib.GetStride(), dib.Row(y), static_cast<size_t>(dib.GetStride()));
  GpBitmap* bitmap = nullptr;
  // The format is fixed at 24 bits, so the picture passed in must have that depth; its stride
  // already includes the padding of each row.
  if (GdipCreateBitmapFromScan0(dib.GetWidth(), dib.GetHeight(), dib.GetStride(), PixelFormat24bppRGB, rows.data(),
                                &bitmap) != Ok)
    return false;
  UINT count = 0, size = 0;
  GdipGetImageEncodersSize(&count, &size);
  // The size is in bytes and larger than count records, because the strings the records point to
  // are stored behind them. That is why the buffer is one of bytes and not of ImageCodecInfo.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  GdipGetImageEncoders(count, size, codecs);
  // Stays false when no installed encoder writes PNG, so a missing encoder and a failed save give
  // the same result.
  bool ok = false;
  for (UINT i = 0; i < count; ++i)
    if (std::memcmp(&codecs[i].FormatID, &ImageFormatPNG, sizeof(GUID)) == 0)
      ok = GdipSaveImageToFile(bitmap, path.c_str(), &codecs[i].Clsid, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

// The caller owns the font and has to delete it.
HFONT TestFont(int height) {
  LOGFONTW lf = {};
  // A negative height asks for the height of the characters; a positive one would mean the cell
  // height including the internal leading.
  lf.lfHeight = -height;
  lf.lfWeight = FW_BOLD;
  wcscpy(lf.lfFaceName, L"DejaVu Sans");
  return CreateFontIndirectW(&lf);
}

TEST(SkinDIBDraw, TextWithEffectIsColouredAndAntialiased) {
  HFONT font = TestFont(20);
  ASSERT_NE(font, nullptr);
  Canvas dst(80, 30, 0xFF000000u);
  // A setting other than the default, so that the later check can tell a restored alignment from
  // one that was merely reset.
  SetTextAlign(dst.dc(), TA_BOTTOM);
  // Three refusals follow: empty text, a rectangle of zero width and a missing font. The loop
  // after them checks that a refused call has not drawn anything first.
  EXPECT_FALSE(DrawTextWithEffect(dst.dc(), L"", RECT{0, 0, 80, 30}, font, DT_LEFT, RGB(255, 0, 0)));
  EXPECT_FALSE(DrawTextWithEffect(dst.dc(), L"Hi", RECT{0, 0, 0, 30}, font, DT_LEFT, RGB(255, 0, 0)));
  EXPECT_FALSE(DrawTextWithEffect(dst.dc(), L"Hi", RECT{0, 0, 80, 30}, nullptr, DT_LEFT, RGB(255, 0, 0)));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(dst.Raw(x, y), 0xFF000000u) << "untouched after refusals";

  ASSERT_TRUE(DrawTextWithEffect(dst.dc(), L"HH", RECT{5, 2, 75, 28}, font, DT_LEFT | DT_TOP, RGB(255, 128, 0)));
  EXPECT_EQ(GetTextAlign(dst.dc()), static_cast<UINT>(TA_BOTTOM)) << "alignment restored";
  int full = 0, partial = 0, outside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      COLORREF c = dst.At(x, y);
      if (c == RGB(0, 0, 0)) continue;
      // The right and bottom edges are exclusive, so column 75 and row 28 already count as outside
      // the rectangle.
      if (x < 5 || x >= 75 || y < 2 || y >= 28) ++outside;
      // Over black every covered pixel is the colour scaled by coverage:
      // green stays half of red, blue stays 0.
      EXPECT_NEAR(GetGValue(c) * 2, GetRValue(c), 3) << x << "," << y;
      EXPECT_EQ(GetBValue(c), 0) << x << "," << y;
      // Solid pixels are counted from 250 upwards, leaving room for rounding near full coverage;
      // everything else that is not black counts as an edge.
      if (GetRValue(c) >= 250) ++full;
      else ++partial;
    }
  EXPECT_GT(full, 20) << "solid stems";
  EXPECT_GT(partial, 0) << "antialiased edges";
  EXPECT_EQ(outside, 0);
  DeleteObject(font);
}

TEST(SkinDIBDraw, RotatedTextAndRotatedPoints) {
  HFONT font = TestFont(16);
  Canvas flat(60, 60, 0xFF000000u), turned(60, 60, 0xFF000000u);
  // The rotation turns about the DC's origin, after a shift of half the
  // rectangle's width to the left: put the origin in the middle.
  SetViewportOrgEx(flat.dc(), 30, 30, nullptr);
  SetViewportOrgEx(turned.dc(), 30, 30, nullptr);
  // With a width of 60 the text is shifted 30 to the left, which the origin at 30 makes up for, so
  // the unrotated text stays on the canvas.
  ASSERT_TRUE(DrawRotatedText(flat.dc(), L"IIII", RECT{0, 0, 60, 20}, font, 0, RGB(255, 255, 255)));
  ASSERT_TRUE(DrawRotatedText(turned.dc(), L"IIII", RECT{0, 0, 60, 20}, font, 90, RGB(255, 255, 255)));
  // Unrotated, the text lies in a band of rows; turned by 90° it lies in a
  // band of columns.
  auto extent = [](const Canvas& c, bool columns) {
    // Start values beyond any coordinate let the first bright pixel set both ends. Without one
    // they stay as they are and the result is -1 - 1000 = -1001.
    int lo = 1000, hi = -1;
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x)
        if (GetRValue(c.At(x, y)) > 128) {
          int v = columns ? x : y;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
    return hi - lo;
  };
  EXPECT_GT(extent(flat, true), extent(flat, false));
  // Turning by 90 degrees swaps the comparison: the lit pixels now span more rows than columns.
  EXPECT_GT(extent(turned, false), extent(turned, true));
  EXPECT_FALSE(DrawRotatedText(flat.dc(), L"x", RECT{0, 0, 10, 10}, nullptr, 0, 0));
  // The colour record's alpha reaches the brush: alpha 0 draws nothing.
  Canvas clear(60, 60, 0xFF000000u);
  SetViewportOrgEx(clear.dc(), 30, 30, nullptr);
  ASSERT_TRUE(DrawRotatedText(clear.dc(), L"IIII", RECT{0, 0, 60, 20}, font, 0, RGBAColor<short>(255, 255, 255, 0)));
  // This is the value for a canvas without a single bright pixel. The call above still returned
  // true, so invisible text is not a refusal.
  EXPECT_EQ(extent(clear, true), -1001);
  Canvas green(60, 30, 0xFF000000u);
  ASSERT_TRUE(DrawTextWithEffect(green.dc(), L"II", RECT{0, 0, 60, 30}, font, DT_LEFT, RGBAColor<short>(0, 255, 0, 255)));
  int greenPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      COLORREF c = green.At(x, y);
      greenPixels += GetGValue(c) > 200;
      // Both channels are never negative, so a sum of 0 proves that each is 0.
      EXPECT_EQ(GetRValue(c) + GetBValue(c), 0) << x << "," << y;
    }
  EXPECT_GT(greenPixels, 10);
  DeleteObject(font);

  // Centre, point, angle in radians and expected result. Turning (1, 0) by a quarter gives (0, 1),
  // which is downwards where y grows down; (2, 1) turned by half about (1, 1) gives (0, 1); a
  // point on the centre stays put.
  struct Case {
    float cx, cy, px, py, a, x, y;
  } cases[] = {{0, 0, 1, 0, 3.14159265f / 2, 0, 1}, {1, 1, 2, 1, 3.14159265f, 0, 1}, {5, 5, 5, 5, 1.0f, 5, 5},
               {0, 0, 2, 0, 3.14159265f / 4, 1.41421356f, 1.41421356f}};
  for (const auto& c : cases) {
    OVPointF p = RotatePoint(c.cx, c.cy, c.px, c.py, c.a);
    EXPECT_NEAR(p.x, c.x, 1e-5);
    EXPECT_NEAR(p.y, c.y, 1e-5);
  }
}


// A dialog background as a person sees it: a generated frame picture laid
// out by the nine-grid engine, with coloured text on top, saved as PNG for
// looking at; read back, the file holds exactly the drawn pixels.
TEST(SkinDIBDraw, DialogBackgroundPicture) {
  COV_DIB frame;
  // The light line at 3 and 28 lies inside the 6-pixel border, so the margins of 6 used below keep
  // it at its own width. Only the inner area, rows 6 to 25, has the gradient.
  Make24(frame, 32, 32, [](int x, int y) {
    bool edge = x < 6 || y < 6 || x >= 26 || y >= 26;
    bool line = x == 3 || y == 3 || x == 28 || y == 28;
    return line ? RGB(230, 230, 240) : edge ? RGB(40, 60, 110) : RGB(200 - y * 2, 210 - y * 2, 225);
  });
  Canvas dialog(320, 200, 0xFF000000u);
  // One mode for each of four parts, passed beside OVDIB_IMG_STRETCH, which is a single mode.
  int modes[4] = {OVDIB_IMG_TILEX | OVDIB_IMG_TILEY, OVDIB_IMG_TILEX, OVDIB_IMG_TILEX | OVDIB_IMG_TILEY, OVDIB_IMG_TILEX};
  ASSERT_TRUE(frame.DrawBlended(dialog.dc(), RECT{0, 0, 320, 200}, RECT{0, 0, 0, 0}, RECT{6, 6, 6, 6},
                                OVDIB_IMG_STRETCH, modes, nullptr, -1));
  HFONT font = TestFont(22);
  // DrawText centres vertically only together with DT_SINGLELINE, so the two flags belong
  // together.
  ASSERT_TRUE(DrawTextWithEffect(dialog.dc(), L"Skinned dialog", RECT{10, 80, 310, 120}, font,
                                 DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(160, 20, 20)));
  DeleteObject(font);
  EXPECT_EQ(dialog.At(3, 100), RGB(230, 230, 240)) << "the frame line runs down the left edge";

  COV_DIB shot;
  // Copies the canvas into a 24-bit picture, the only depth SaveAsPng can encode.
  Make24(shot, 320, 200, [&](int x, int y) { return dialog.At(x, y); });
  std::string path = sonvera::testing::ScreenshotPath("skin-dialog-background.png");
  ASSERT_TRUE(SaveAsPng(shot, skintest::Mapped(path)));
  COV_DIB back;
  ASSERT_TRUE(back.LoadFromFile(skintest::Mapped(path).c_str(), 0));
  // PNG is lossless, so equality is exact. Steps of 7 and 5 sample 29 rows by 64 columns, enough
  // to notice a flipped, shifted or channel-swapped image without reading every pixel.
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 5) ASSERT_EQ(back.GetPixel(POINT{x, y}), dialog.At(x, y)) << x << "," << y;
}

}  // namespace
