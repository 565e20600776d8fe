// The bitmap class: geometry, ownership, copies between bitmaps, bit-depth
// conversions, pixel queries and fills, the alpha operations, resampling and
// rotation.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "skin/drawing/DIB.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

using skintest::Make24;
using skintest::Make32;

namespace {

// A picture of `bits` per pixel whose raw rows (top first) are given; the
// colour table is the grey ramp unless set afterwards.
void MakeRaw(COV_DIBBase& dib, int w, int bits, const std::vector<std::vector<BYTE>>& rows) {
  // ASSERT macros return from the function they stand in, which is why this helper returns void; a
  // failure here does not stop the calling test by itself.
  ASSERT_TRUE(dib.Create(w, static_cast<int>(rows.size()), bits, 0));
  // Row counts from the top, so the first given row becomes the top one. A given row must not be
  // longer than the stride; if it is shorter, the padding keeps the zeros from Create.
  for (size_t y = 0; y < rows.size(); ++y) std::memcpy(dib.Row(static_cast<LONG>(y)), rows[y].data(), rows[y].size());
}

// The result is 0xFF00FF for a position outside the picture, for an empty bitmap and for an 8-bit
// one. It looks the same as a real magenta pixel, so test colours should differ from it.
COLORREF Px(const COV_DIBBase& dib, int x, int y) { return dib.GetPixel(POINT{x, y}); }

TEST(SkinDIB, GeometryOfRowsAndStrides) {
  // A row is rounded up to whole groups of 32 bits: 33 pixels of 1 bit need two groups, 8 bytes,
  // and 7 pixels of 24 bits take 21 bytes and become 24.
  struct Case {
    int bits;
    LONG width;
    LONG stride;
  } cases[] = {{1, 1, 4}, {1, 33, 8}, {4, 9, 8}, {8, 5, 8}, {16, 3, 8}, {24, 7, 24}, {24, 4, 12}, {32, 3, 12}};
  for (const auto& c : cases) EXPECT_EQ(ovdib::Stride(c.bits, c.width), c.stride) << c.bits << "x" << c.width;

  // Five pixels of 8 bits give a stride of 8, so three rows start at bytes 0, 8 and 16. The
  // header's height stays 0: the direction comes from the sign of the last argument.
  BITMAPINFO info = {};
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biWidth = 5;
  BYTE bits[8 * 3];
  // Bottom-up: row 0 (top) is the last in memory; top-down the first.
  EXPECT_EQ(ovdib::GetDIBRow(&info, bits, 0, 3), bits + 16);
  EXPECT_EQ(ovdib::GetDIBRow(&info, bits, 2, 3), bits);
  EXPECT_EQ(ovdib::GetDIBRow(&info, bits, 0, -3), bits);
  EXPECT_EQ(ovdib::GetDIBRow(&info, bits, 2, -3), bits + 16);
  // Valid rows are 0 to height - 1; row 3 of 3 gives a null pointer and not an address past the
  // end.
  EXPECT_EQ(ovdib::GetDIBRow(&info, bits, 3, 3), nullptr);

  BITMAPINFOHEADER h = {};
  h.biSize = 40;
  // A colour count of 0 stands for the full table of the depth, 2 to the power of the bits, and
  // for none at 24 bits. The last entry has a 12-byte header, which has no such count, so the 12
  // is ignored and 256 results.
  struct Table {
    WORD bits;
    DWORD used;
    WORD size;
    UINT entries;
  } tables[] = {{1, 0, 40, 2}, {4, 0, 40, 16}, {8, 0, 40, 256}, {8, 12, 40, 12}, {24, 0, 40, 0}, {8, 12, 12, 256}};
  for (const auto& t : tables) {
    h.biBitCount = t.bits;
    h.biClrUsed = t.used;
    h.biSize = t.size;
    EXPECT_EQ(ovdib::ColorTableEntries(h), t.entries) << t.bits << "/" << t.used << "/" << t.size;
  }
}

// An empty bitmap still answers queries, with a width of -1 and a height of 1. Code that computes
// sizes or loops from these values has to ask IsEmpty first.
TEST(SkinDIB, EmptyBitmapReportsTheDocumentedGeometry) {
  COV_DIB dib;
  EXPECT_TRUE(dib.IsEmpty());
  EXPECT_EQ(dib.GetWidth(), -1);
  EXPECT_EQ(dib.GetHeight(), 1);
  EXPECT_EQ(dib.GetBitCount(), 24);
  EXPECT_EQ(Px(dib, 0, 0), 0xFF00FFu);
  RECT r = {0, 0, 1, 1};
  EXPECT_FALSE(dib.FillRect(r, 0));
}

TEST(SkinDIB, CreateMakesAZeroPictureWithTheGreyRamp) {
  COV_DIB dib;
  ASSERT_TRUE(dib.Create(3, 2, 8, 0));
  EXPECT_EQ(dib.GetFlags() & OVDIB_OWNS, DWORD{OVDIB_OWNS});
  EXPECT_EQ(dib.GetHeader()->bmiHeader.biHeight, 2);
  // With 0 as the colour count an 8-bit picture still gets its whole table, where entry i is the
  // grey i.
  EXPECT_EQ(dib.GetHeader()->bmiColors[200].rgbGreen, 200);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dib.Row(y)[x], 0);
  // Create makes bottom-up pictures and refuses a height of zero or below. It also refuses unknown
  // depths and more than 256 colours.
  EXPECT_FALSE(dib.Create(3, 0, 8, 0));
  EXPECT_FALSE(dib.Create(3, -2, 24, 0));
  EXPECT_FALSE(dib.Create(3, 2, 7, 0));
  EXPECT_FALSE(dib.Create(3, 2, 8, 257));
}

// Copying a picture of 1, 4 or 16 bits gives an empty bitmap and no error, so such a picture has
// to be converted first or it is silently lost.
TEST(SkinDIB, CopyingKeepsOnlyEightTwentyFourAndThirtyTwoBitPictures) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    COV_DIB src;
    ASSERT_TRUE(src.Create(4, 3, bits, 0));
    src.SetName(L"x.bmp");
    COV_DIB copy(src);
    bool kept = bits == 8 || bits == 24 || bits == 32;
    EXPECT_EQ(!copy.IsEmpty(), kept) << bits;
    if (kept) {
      EXPECT_EQ(copy.GetWidth(), 4);
      EXPECT_EQ(copy.GetHeight(), 3);
      EXPECT_EQ(std::wstring(copy.GetName().GetString()), L"x.bmp");
    }
  }
}

TEST(SkinDIB, CopyFromCropsARectangleAndRejectsRectanglesOutside) {
  COV_DIB src;
  Make24(src, 5, 4, [](int x, int y) { return RGB(x * 10, y * 10, 7); });
  COV_DIB part;
  // The right and bottom edges are not included: {1, 2, 4, 4} has 3 columns and 2 rows, and its
  // last pixel comes from source (3, 3).
  ASSERT_TRUE(part.CopyFrom(src, RECT{1, 2, 4, 4}));
  EXPECT_EQ(part.GetWidth(), 3);
  EXPECT_EQ(part.GetHeight(), 2);
  EXPECT_EQ(Px(part, 0, 0), RGB(10, 20, 7));
  EXPECT_EQ(Px(part, 2, 1), RGB(30, 30, 7));
  EXPECT_EQ(part.GetSourceRect().left, 1);
  // The source is 5 × 4. The rectangles start left of it, reach past its right edge, reach past
  // its bottom edge, have no width and have their bottom above their top. They are refused, not
  // clipped.
  const RECT bad[] = {{-1, 0, 2, 2}, {0, 0, 6, 2}, {0, 0, 2, 5}, {2, 0, 2, 2}, {0, 3, 2, 1}};
  for (const RECT& r : bad) {
    COV_DIB keep;
    Make24(keep, 1, 1, [](int, int) { return RGB(1, 2, 3); });
    EXPECT_FALSE(keep.CopyFrom(src, r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(Px(keep, 0, 0), RGB(1, 2, 3)) << "a failed copy keeps the picture";
  }
}

// Each case is a single row of raw bytes with the colours expected after conversion to 24 bits.
// Multi-byte pixels are little-endian: 0x00, 0x7C is 0x7C00, which is red in 5-5-5.
TEST(SkinDIB, ConvertBitDepthKernels) {
  struct Case {
    const char* name;
    int bits;
    DWORD compression;
    std::vector<DWORD> masks;
    std::vector<BYTE> row;
    std::vector<COLORREF> expected;
  } cases[] = {
      {"16-bit 5-5-5 white", 16, BI_RGB, {}, {0xFF, 0x7F}, {RGB(248, 248, 248)}},
      {"16-bit 5-5-5 red", 16, BI_RGB, {}, {0x00, 0x7C}, {RGB(248, 0, 0)}},
      {"16-bit 5-6-5 bitfields", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF}, {RGB(248, 252, 248)}},
      {"16-bit 5-6-5 green", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, {RGB(0, 252, 0)}},
      {"32-bit default masks", 32, BI_RGB, {}, {0x11, 0x22, 0x33, 0x44}, {RGB(0x33, 0x22, 0x11)}},
      {"32-bit bitfields", 32, BI_BITFIELDS, {0x0000FF00, 0x00FF0000, 0xFF000000}, {0x11, 0x22, 0x33, 0x44},
       {RGB(0x22, 0x33, 0x44)}},
      {"1-bit msb first", 1, BI_RGB, {}, {0xA0}, {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)}},
      {"4-bit high nibble first", 4, BI_RGB, {}, {0x1F}, {RGB(0, 0, 0), RGB(255, 255, 255)}},
      {"8-bit through the table", 8, BI_RGB, {}, {3, 1}, {RGB(9, 8, 7), RGB(0, 0, 0)}},
  };
  for (const auto& c : cases) {
    COV_DIB dib;
    // The number of expected colours sets the width, so a case states both at once.
    int w = static_cast<int>(c.expected.size());
    MakeRaw(dib, w, c.bits, {c.row});
    BITMAPINFO* h = dib.GetHeader();
    h->bmiHeader.biCompression = c.compression;
    // With a 40-byte header the three masks lie where the colour table starts, red first, 4 bytes
    // each. The second 32-bit case moves the channels to other bytes, so the conversion has to
    // read these masks.
    if (!c.masks.empty()) std::memcpy(h->bmiColors, c.masks.data(), 12);
    // The byte 0x1F holds the indices 1 and 15, high nibble first. Setting these two entries makes
    // the expected black and white independent of the table that Create wrote.
    if (c.bits == 4) {
      h->bmiColors[1] = RGBQUAD{0, 0, 0, 0};
      h->bmiColors[15] = RGBQUAD{255, 255, 255, 0};
    }
    // An RGBQUAD starts with blue, so {7, 8, 9} is the colour RGB(9, 8, 7).
    if (c.bits == 8) {
      h->bmiColors[3] = RGBQUAD{7, 8, 9, 0};
      h->bmiColors[1] = RGBQUAD{0, 0, 0, 0};
    }
    if (c.bits == 1) {
      // The 1-bit kernel ignores the table.
      h->bmiColors[0] = RGBQUAD{10, 10, 10, 0};
      h->bmiColors[1] = RGBQUAD{20, 20, 20, 0};
    }
    // Conversion drops the name. A caller that still needs it has to read it before converting.
    dib.SetName(L"named");
    ASSERT_TRUE(dib.ConvertBitDepth(24)) << c.name;
    EXPECT_EQ(dib.GetBitCount(), 24) << c.name;
    EXPECT_TRUE(dib.GetName().IsEmpty()) << c.name;
    for (int x = 0; x < w; ++x) EXPECT_EQ(Px(dib, x, 0), c.expected[x]) << c.name << " pixel " << x;
  }
}

// A refused conversion returns false and leaves the picture alone. This includes asking for the
// depth it already has, so false does not mean that the picture is unusable.
TEST(SkinDIB, ConvertBitDepthRefusals) {
  COV_DIB same;
  Make24(same, 2, 2, [](int, int) { return RGB(1, 2, 3); });
  EXPECT_FALSE(same.ConvertBitDepth(24));
  EXPECT_EQ(Px(same, 1, 1), RGB(1, 2, 3));
  EXPECT_FALSE(same.ConvertBitDepth(16));

  // Memory that is not the bitmap's own is not converted.
  std::vector<BYTE> bits(8, 0);
  BITMAPINFO info = {};
  info.bmiHeader = {40, 2, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  COV_DIB external;
  ASSERT_TRUE(external.AttachExternal(&info, bits.data()));
  EXPECT_FALSE(external.ConvertBitDepth(24));
  EXPECT_EQ(external.GetBitCount(), 16);

  // A top-down picture cannot be converted: new pictures are bottom-up.
  COV_DIB topDown;
  ASSERT_TRUE(topDown.Create(2, 2, 16, 0));
  // Create does not accept a negative height, so the sign is changed in the finished header.
  topDown.GetHeader()->bmiHeader.biHeight = -2;
  EXPECT_FALSE(topDown.ConvertBitDepth(24));
}

TEST(SkinDIB, ConvertToEightBitsPassesThroughTwentyFourAndAveragesToGrey) {
  COV_DIB dib;
  MakeRaw(dib, 2, 16, {{0x00, 0x7C, 0xFF, 0x7F}});  // red, white in 5-5-5
  dib.SetName(L"n");
  ASSERT_TRUE(dib.ConvertBitDepth(8));
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_TRUE(dib.GetName().IsEmpty());
  // Grey is the plain mean of the three channels and not a weighted brightness: pure red becomes
  // 248 / 3 = 82.
  EXPECT_EQ(dib.Row(0)[0], 248 / 3);
  EXPECT_EQ(dib.Row(0)[1], 248);
  // The new table is the grey ramp, so a pixel's index is also its brightness.
  EXPECT_EQ(dib.GetHeader()->bmiColors[77].rgbRed, 77);
}

TEST(SkinDIB, PasteIntoWrapsPositionsAndClipsToTheDestination) {
  COV_DIB dst, src;
  // The black destination and a source without black pixels make it visible which pixels the paste
  // touched.
  Make24(dst, 4, 3, [](int, int) { return RGB(0, 0, 0); });
  Make24(src, 2, 2, [](int x, int y) { return RGB(100 + x, 100 + y, 0); });
  // x equal to the destination's width pastes at column 0.
  ASSERT_TRUE(src.PasteInto(dst, 4, 1));
  EXPECT_EQ(Px(dst, 0, 1), RGB(100, 100, 0));
  EXPECT_EQ(Px(dst, 1, 2), RGB(101, 101, 0));
  EXPECT_EQ(Px(dst, 2, 1), RGB(0, 0, 0));
  EXPECT_EQ(Px(dst, 0, 0), RGB(0, 0, 0));
  // Cut at the right and bottom edges.
  ASSERT_TRUE(src.PasteInto(dst, 3, 2));
  EXPECT_EQ(Px(dst, 3, 2), RGB(100, 100, 0));
}

TEST(SkinDIB, PasteIntoConvertsBetweenDepthsAndCarriesTheAlphaFlag) {
  COV_DIB dst, src;
  Make32(dst, 3, 2, [](int, int) { return 0u; });
  Make24(src, 2, 1, [](int x, int) { return x ? RGB(1, 2, 3) : RGB(200, 100, 50); });
  ASSERT_TRUE(src.PasteInto(dst, 1, 1));
  EXPECT_EQ(Px(dst, 1, 1), RGB(200, 100, 50));
  EXPECT_EQ(Px(dst, 2, 1), RGB(1, 2, 3));
  EXPECT_EQ(Px(dst, 0, 1), RGB(0, 0, 0));

  COV_DIB alpha, target;
  Make32(alpha, 1, 1, [](int, int) { return 0x80402010u; });
  // The flag is set by hand and the pixels stay as they are, because the test is about passing the
  // flag on. The colour bytes do not exceed the alpha of 0x80, so they are valid premultiplied
  // values.
  alpha.SetFlags(alpha.GetFlags() | OVDIB_PREMULTIPLIED);
  Make32(target, 1, 1, [](int, int) { return 0u; });
  ASSERT_TRUE(alpha.PasteInto(target, 0, 0));
  // The paste marks the whole target as premultiplied, not just the part that was covered.
  EXPECT_TRUE(target.IsPremultiplied());
}

TEST(SkinDIB, BlendIntoMixesThroughTheMask) {
  COV_DIB dst, src, mask;
  Make24(dst, 3, 1, [](int, int) { return RGB(200, 200, 200); });
  Make24(src, 3, 1, [](int, int) { return RGB(100, 100, 100); });
  // The mask gives the weight of the destination, not of the source: 255 keeps the destination and
  // 0 takes the source.
  MakeRaw(mask, 3, 8, {{255, 0, 128}});
  ASSERT_TRUE(src.BlendInto(dst, 0, 0, mask));
  // (d × m + s × (255 − m)) >> 8
  EXPECT_EQ(Px(dst, 0, 0), RGB(199, 199, 199));
  EXPECT_EQ(Px(dst, 1, 0), RGB(99, 99, 99));
  // This is (25600 + 12700) >> 8 = 149. The shift divides by 256 although the weights add up to
  // 255, so even the extreme mask values lose one level: 200 becomes 199 and 100 becomes 99.
  EXPECT_EQ(Px(dst, 2, 0), RGB((200 * 128 + 100 * 127) >> 8, (200 * 128 + 100 * 127) >> 8, (200 * 128 + 100 * 127) >> 8));

  // A mask of another size falls back to pasting.
  COV_DIB small;
  MakeRaw(small, 1, 8, {{0}});
  // The call still succeeds when the mask does not fit. The sign of the fallback is the exact
  // source colour, 100, without the loss of one level.
  ASSERT_TRUE(src.BlendInto(dst, 0, 0, small));
  EXPECT_EQ(Px(dst, 0, 0), RGB(100, 100, 100));
}

// The tolerance is compared with the squared distance, summed over the channels. With 35 a single
// channel may differ by 5, which gives 25, but not by 6, which gives 36.
TEST(SkinDIB, PasteKeyedIntoSkipsColoursNearTheKey) {
  COV_DIB dst, src;
  Make24(dst, 4, 1, [](int, int) { return RGB(0, 0, 0); });
  const COLORREF row[4] = {RGB(255, 0, 255), RGB(250, 3, 255), RGB(10, 20, 30), RGB(240, 0, 255)};
  Make24(src, 4, 1, [&](int x, int) { return row[x]; });
  // Distance² of pixel 1 is 25 + 9 = 34, of pixel 3 is 225.
  ASSERT_TRUE(src.PasteKeyedInto(dst, 0, 0, RGB(255, 0, 255), 35));
  EXPECT_EQ(Px(dst, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(Px(dst, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(Px(dst, 2, 0), RGB(10, 20, 30));
  EXPECT_EQ(Px(dst, 3, 0), RGB(240, 0, 255));
}

TEST(SkinDIB, GetPixelFillRectAndClipRect) {
  COV_DIB dib;
  Make24(dib, 4, 3, [](int, int) { return RGB(0, 0, 0); });
  // The rectangle is clipped to {0, 1, 2, 3}, so columns 0 and 1 of rows 1 and 2 are filled. An
  // overlap that is only partial is no failure.
  ASSERT_TRUE(dib.FillRect(RECT{-5, 1, 2, 10}, RGB(10, 20, 30)));
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {{0, 1, RGB(10, 20, 30)}, {1, 2, RGB(10, 20, 30)}, {2, 1, RGB(0, 0, 0)}, {0, 0, RGB(0, 0, 0)},
               {4, 0, 0xFF00FF},        {0, 3, 0xFF00FF},        {-1, 0, 0xFF00FF}};
  for (const auto& c : cases) EXPECT_EQ(Px(dib, c.x, c.y), c.expected) << c.x << "," << c.y;

  COV_DIB grey;
  ASSERT_TRUE(grey.Create(2, 1, 8, 0));
  ASSERT_TRUE(grey.FillRect(RECT{0, 0, 2, 1}, RGB(30, 60, 90)));
  // In an 8-bit picture the fill stores the mean, (30 + 60 + 90) / 3 = 60. It is read from the row
  // because GetPixel does not deliver colours at this depth.
  EXPECT_EQ(grey.Row(0)[1], 60);
  EXPECT_EQ(Px(grey, 0, 0), 0xFF00FFu);

  COV_DIB bgra;
  ASSERT_TRUE(bgra.Create(1, 1, 32, 0));
  ASSERT_TRUE(bgra.FillRect(RECT{0, 0, 1, 1}, RGB(1, 2, 3)));
  // A COLORREF has no alpha, so the fill makes 32-bit pixels opaque.
  EXPECT_EQ(bgra.Row(0)[3], 255);

  // The edges are limited one by one and are not put in order: the bottom moves from -1 to 0 and
  // now lies above the top at 2. The caller has to treat such a rectangle as empty.
  RECT r = {-3, 2, 9, -1};
  dib.ClipRect(r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 0);
}

TEST(SkinDIB, AlphaOperations) {
  COV_DIB dib;
  // Pixel 0 is opaque and must keep its colours; pixel 1 has alpha 128 and the channels red 255,
  // green 128, blue 64, which become 128, 64 and 32.
  Make32(dib, 2, 1, [](int x, int) { return x ? 0x80FF8040u : 0xFF102030u; });
  ASSERT_TRUE(dib.PremultiplyAlpha());
  EXPECT_TRUE(dib.IsPremultiplied());
  const BYTE* p = dib.Row(0);
  EXPECT_EQ(p[4], 0x40 * 128 / 255);
  EXPECT_EQ(p[5], 0x80 * 128 / 255);
  EXPECT_EQ(p[6], 0xFF * 128 / 255);
  EXPECT_EQ(p[0], 0x30);
  // A second call changes nothing.
  EXPECT_FALSE(dib.PremultiplyAlpha());
  EXPECT_EQ(p[6], 0xFF * 128 / 255);

  COV_DIB grey;
  Make32(grey, 1, 1, [](int, int) { return 0x001E140Au; });  // B 10, G 20, R 30
  // The mean of the old channels, (10 + 20 + 30) / 3 = 20, becomes the alpha, and the colour is
  // replaced by the one given. A grey picture so turns into the shape of a single colour.
  ASSERT_TRUE(MakeAlphaFromGrey(grey.GetHeader(), grey.GetBits(), RGB(1, 2, 3)));
  EXPECT_EQ(grey.Row(0)[3], 20);
  EXPECT_EQ(Px(grey, 0, 0), RGB(1, 2, 3));

  COV_DIB keyed;
  // Pixel 1 is exactly the key colour and becomes clear. Pixel 0 differs by one in blue; here that
  // is enough to miss the key, so it gets the alpha of 200.
  Make32(keyed, 2, 1, [](int x, int) { return x ? 0x00FF00FFu : 0x00FF00FEu; });
  ASSERT_TRUE(SetAlphaByColorKey(keyed.GetHeader(), keyed.GetBits(), 0, RGB(255, 0, 255), 200));
  EXPECT_EQ(keyed.Row(0)[3], 200);
  EXPECT_EQ(keyed.Row(0)[7], 0);

  COV_DIB rgb;
  Make24(rgb, 1, 1, [](int, int) { return RGB(1, 2, 3); });
  EXPECT_FALSE(dib.PremultiplyAlpha());
  EXPECT_FALSE(MakeAlphaFromGrey(rgb.GetHeader(), rgb.GetBits(), 0));
  EXPECT_FALSE(SetAlphaByColorKey(rgb.GetHeader(), rgb.GetBits(), 0, 0, 0));
}

// The flag follows the premultiply argument and not the alpha: at alpha 255 the colours stay the
// same and the flag is still set. At alpha 128 red falls to 200 × 128 / 255 = 100 when
// premultiplying and stays 200 otherwise.
TEST(SkinDIB, Convert24To32WithAlpha) {
  struct Case {
    BYTE alpha;
    bool premultiply;
    BYTE red;
    bool flag;
  } cases[] = {{255, false, 200, false}, {255, true, 200, true}, {128, false, 200, false}, {128, true, 200 * 128 / 255, true}};
  for (const auto& c : cases) {
    COV_DIB src, dst;
    Make24(src, 2, 2, [](int, int) { return RGB(200, 100, 50); });
    ASSERT_TRUE(dst.Create(2, 2, 32, 0));
    ASSERT_TRUE(Convert24To32WithAlpha(dst, src, c.alpha, c.premultiply));
    // Byte 4 + 2 is the red of the second pixel, read in the last row, so the conversion must have
    // reached the far corner.
    EXPECT_EQ(dst.Row(1)[4 + 2], c.red) << int(c.alpha) << c.premultiply;
    EXPECT_EQ(dst.Row(1)[4 + 3], c.alpha);
    EXPECT_EQ(dst.IsPremultiplied(), c.flag);
  }
  COV_DIB empty, dst;
  ASSERT_TRUE(dst.Create(2, 2, 32, 0));
  EXPECT_FALSE(Convert24To32WithAlpha(dst, empty, 255, false));
}

TEST(SkinDIB, ExternalMemoryStaysTheCallers) {
  std::vector<BYTE> bits(12, 0xAB);
  BITMAPINFO info = {};
  info.bmiHeader = {40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  {
    COV_DIB dib;
    EXPECT_FALSE(dib.AttachExternal(nullptr, bits.data()));
    ASSERT_TRUE(dib.AttachExternal(&info, bits.data()));
    EXPECT_EQ(Px(dib, 1, 1), RGB(0xAB, 0xAB, 0xAB));
    // Free detaches the bitmap from the caller's memory without releasing it, and the destructor
    // at the end of the block must not release it either.
    dib.Free();
    EXPECT_TRUE(dib.IsEmpty());
  }
  EXPECT_EQ(bits[11], 0xAB);
  EXPECT_EQ(info.bmiHeader.biWidth, 2);

  COV_DIB copy;
  ASSERT_TRUE(copy.CopyFromMemory(&info, bits.data()));
  // The first byte in memory belongs to the bottom left pixel, hence the check at (0, 1).
  bits[0] = 0;
  EXPECT_EQ(Px(copy, 0, 1), RGB(0xAB, 0xAB, 0xAB)) << "a deep copy";
}

TEST(SkinDIB, ResizeModes) {
  COV_DIB src;
  // 2 × 2: black, white / white, black.
  Make24(src, 2, 2, [](int x, int y) { return (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  {
    COV_DIB dst;
    ASSERT_TRUE(dst.Create(4, 4, 24, 0));
    // The size comes from the destination, which has to be created beforehand with the source's
    // depth. Mode 0 picks the nearest pixel, so each source pixel becomes a block of 2 × 2: target
    // (3, 1) shows source (1, 0), white.
    ASSERT_TRUE(src.ResizeInto(dst, 0));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Px(dst, x, y), ((x / 2 + y / 2) % 2) ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
  }
  for (int mode : {1, 2}) {
    COV_DIB dst;
    ASSERT_TRUE(dst.Create(4, 4, 24, 0));
    ASSERT_TRUE(src.ResizeInto(dst, mode));
    // Corners keep their colour; interpolation leaves grey between.
    EXPECT_EQ(Px(dst, 0, 0), RGB(0, 0, 0)) << mode;
    EXPECT_EQ(Px(dst, 3, 0), RGB(255, 255, 255)) << mode;
    BYTE mid = GetRValue(Px(dst, 1, 0));
    EXPECT_GT(mid, 0) << mode;
    EXPECT_LT(mid, 255) << mode;
  }
  {
    COV_DIB big, dst;
    // The four quadrants are 2 × 2 blocks of one colour. When the picture is halved, each target
    // pixel covers one block, so averaging must give the block's colour exactly.
    Make24(big, 4, 4, [](int x, int y) { return (x < 2) == (y < 2) ? RGB(0, 0, 0) : RGB(200, 100, 40); });
    ASSERT_TRUE(dst.Create(2, 2, 24, 0));
    ASSERT_TRUE(big.ResizeInto(dst, 3));
    EXPECT_EQ(Px(dst, 1, 0), RGB(200, 100, 40));
    COV_DIB half;
    ASSERT_TRUE(half.Create(1, 2, 24, 0));
    // One pixel wide pictures cannot be described to the filters.
    EXPECT_FALSE(big.ResizeInto(half, 3));
  }
  COV_DIB wrong;
  ASSERT_TRUE(wrong.Create(4, 4, 32, 0));
  EXPECT_FALSE(src.ResizeInto(wrong, 0)) << "different channel counts";
}

TEST(SkinDIB, RotateFromTurnsAboutTheCentre) {
  COV_DIB src, dst;
  // A mark to the right of the centre of a 5 × 5 picture.
  Make24(src, 5, 5, [](int x, int y) { return x == 4 && y == 2 ? RGB(255, 0, 0) : RGB(0, 0, 0); });
  Make24(dst, 5, 5, [](int, int) { return RGB(0, 0, 0); });
  // The angle is in degrees and the centre is pixel (2, 2). The mark lies 2 to the right of it; a
  // quarter turn puts it 2 above, at (2, 0), since y grows downwards.
  ASSERT_TRUE(dst.RotateFrom(src, 2, 2, 90));
  // Counter-clockwise on the screen: right goes up.
  EXPECT_EQ(Px(dst, 2, 0), RGB(255, 0, 0));
  EXPECT_EQ(Px(dst, 4, 2), RGB(0, 0, 0));
  // The destination is made black again so that the mark from the first turn cannot be mistaken
  // for a result of the second.
  Make24(dst, 5, 5, [](int, int) { return RGB(0, 0, 0); });
  ASSERT_TRUE(dst.RotateFrom(src, 2, 2, 180));
  EXPECT_EQ(Px(dst, 0, 2), RGB(255, 0, 0));
}

TEST(SkinDIB, AssignmentIsADeepCopy) {
  COV_DIB a, b;
  Make24(a, 2, 1, [](int x, int) { return RGB(x, 0, 0); });
  b = a;
  // Byte 2 is the red of the first pixel. Changing it in the source after the assignment must not
  // show in the copy.
  a.Row(0)[2] = 99;
  EXPECT_EQ(Px(b, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(b.GetSourceRect().right, 2);
  COV_DIB empty;
  // Assigning an empty bitmap empties the target and does not leave its old picture behind.
  b = empty;
  EXPECT_TRUE(b.IsEmpty());
}

TEST(SkinDIB, PackedPictureConversions) {
  // 2 × 1 16-bit 5-5-5 (red, white) and 1-bit pictures, one block each.
  std::vector<BYTE> src16(sizeof(BITMAPINFOHEADER) + 4, 0);
  auto* s16 = reinterpret_cast<BITMAPINFO*>(src16.data());
  s16->bmiHeader = {40, 2, 1, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE px16[4] = {0x00, 0x7C, 0xFF, 0x7F};
  std::memcpy(src16.data() + 40, px16, 4);
  // Two 24-bit pixels take 6 bytes, and 2 more pad the row. The filler value is not an expected
  // colour, so bytes left unwritten would be noticed; the comparison below covers the 6 colour
  // bytes.
  std::vector<BYTE> dst24(sizeof(BITMAPINFOHEADER) + 8, 0xEE);
  auto* d24 = reinterpret_cast<BITMAPINFO*>(dst24.data());
  d24->bmiHeader = {40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_TRUE(ovdib::ConvertPackedDIB(s16, d24));
  const BYTE want24[6] = {0, 0, 248, 248, 248, 248};
  EXPECT_EQ(std::memcmp(dst24.data() + 40, want24, 6), 0);

  // 1 bit: the pixels follow the two table entries.
  std::vector<BYTE> src1(40 + 8 + 4, 0);
  auto* s1 = reinterpret_cast<BITMAPINFO*>(src1.data());
  s1->bmiHeader = {40, 2, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  // The pixels start at 40 + 2 × 4 = 48. The bits of 0x40 are 01 for the two pixels, so black,
  // then white. The table entries are zero, so the white comes from the bit and not from the
  // table.
  src1[48] = 0x40;
  EXPECT_EQ(ovdib::PackedPixels(s1), src1.data() + 48);
  ASSERT_TRUE(ovdib::ConvertPackedDIB(s1, d24));
  const BYTE want1[6] = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(std::memcmp(dst24.data() + 40, want1, 6), 0);

  // The block has room for the header, 256 table entries of 4 bytes and one padded row. The
  // converter fills in the table itself, as the last check shows.
  std::vector<BYTE> dst8(40 + 1024 + 4, 0);
  auto* d8 = reinterpret_cast<BITMAPINFO*>(dst8.data());
  d8->bmiHeader = {40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // Takes the black and white pixels left by the conversion before, so the order of these steps
  // matters.
  ASSERT_TRUE(ovdib::ConvertPackedDIB(d24, d8));
  EXPECT_EQ(dst8[40 + 1024], 0);
  EXPECT_EQ(dst8[40 + 1025], 255);
  EXPECT_EQ(d8->bmiColors[9].rgbGreen, 9);

  // Conversion does not scale: widths of 2 and 3 do not match and are refused. The last call has
  // matching sizes, so the pair of depths is what refuses it.
  d24->bmiHeader.biWidth = 3;
  EXPECT_FALSE(ovdib::ConvertPackedDIB(s16, d24)) << "sizes differ";
  EXPECT_FALSE(ovdib::ConvertPackedDIB(d8, s16)) << "8 to 16 is no conversion";
}

}  // namespace
