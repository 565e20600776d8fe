// Blits: the raster operations, colour/monochrome conversion, stretching,
// AlphaBlend's documented formula, TransparentBlt and MaskBlt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/win32/gdi/Layered.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"

using namespace sonvera::gdi::tests;

namespace {

// Each operation runs on a fresh 2x2 destination and is compared with a plain bit formula applied
// channel by channel. Red alone covers all eight input combinations: P 0x55, S 0x33 and D 0x0F
// differ in such a way that bit 7 is 0,0,0 and bit 0 is 1,1,1, with the other six in between.
TEST(GdiBlit, RasterOperationsCombinePatternSourceAndDestination) {
  // Per channel values chosen so every bit combination occurs.
  const COLORREF D = RGB(0x0F, 0x33, 0x55), S = RGB(0x33, 0x55, 0x0F), P = RGB(0x55, 0x0F, 0x33);
  // Splits three colours into 8-bit channels, runs the formula on each channel and reassembles a
  // COLORREF.
  auto each = [](COLORREF a, COLORREF b, COLORREF c, auto f) {
    auto ch = [&](int shift) {
      // The mask after the call matters for formulas that use ~ on a 32-bit unsigned. ~0x33 is
      // 0xFFFFFFCC; without & 0xFF its upper ones would be shifted into the neighbouring channels
      // instead of leaving 0xCC.
      return static_cast<DWORD>(f((a >> shift) & 0xFF, (b >> shift) & 0xFF, (c >> shift) & 0xFF) & 0xFF) << shift;
    };
    return static_cast<COLORREF>(ch(0) | ch(8) | ch(16));
  };
  // The formula takes pattern, source, destination in that order, which is the order in which P, S
  // and D are handed to each(). For SRCINVERT the red channel is 0x33 ^ 0x0F = 0x3C; for 0x6A it
  // is 0x0F ^ (0x55 & 0x33) = 0x1E.
  struct Case {
    const char* name;
    DWORD rop;
    unsigned (*f)(unsigned p, unsigned s, unsigned d);
  } cases[] = {
      {"SRCCOPY", SRCCOPY, [](unsigned, unsigned s, unsigned) { return s; }},
      {"SRCPAINT", SRCPAINT, [](unsigned, unsigned s, unsigned d) { return s | d; }},
      {"SRCAND", SRCAND, [](unsigned, unsigned s, unsigned d) { return s & d; }},
      {"SRCINVERT", SRCINVERT, [](unsigned, unsigned s, unsigned d) { return s ^ d; }},
      {"SRCERASE", SRCERASE, [](unsigned, unsigned s, unsigned d) { return s & ~d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](unsigned, unsigned s, unsigned) { return ~s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](unsigned, unsigned s, unsigned d) { return ~(s | d); }},
      {"MERGECOPY", MERGECOPY, [](unsigned p, unsigned s, unsigned) { return p & s; }},
      {"MERGEPAINT", MERGEPAINT, [](unsigned, unsigned s, unsigned d) { return ~s | d; }},
      {"PATCOPY", PATCOPY, [](unsigned p, unsigned, unsigned) { return p; }},
      {"PATPAINT", PATPAINT, [](unsigned p, unsigned s, unsigned d) { return p | ~s | d; }},
      {"PATINVERT", PATINVERT, [](unsigned p, unsigned, unsigned d) { return p ^ d; }},
      {"DSTINVERT", DSTINVERT, [](unsigned, unsigned, unsigned d) { return ~d; }},
      {"BLACKNESS", BLACKNESS, [](unsigned, unsigned, unsigned) { return 0u; }},
      {"WHITENESS", WHITENESS, [](unsigned, unsigned, unsigned) { return 0xFFu; }},
      // Operations without a name: DPSax = D ^ (P & S), DSPax = P ^ (S & D).
      {"0x6A", 0x006A01E9u, [](unsigned p, unsigned s, unsigned d) { return d ^ (p & s); }},
      {"0x78", 0x00780746u, [](unsigned p, unsigned s, unsigned d) { return p ^ (s & d); }},
  };
  MemSurface src(2, 2, S);
  for (const Case& c : cases) {
    // A new surface per case, because the blit overwrites D, which the next formula needs as its
    // input.
    MemSurface dst(2, 2, D);
    HBRUSH brush = CreateSolidBrush(P);
    // The selected brush is the pattern operand. The previous one is kept so that it can go back
    // before the brush is deleted.
    HGDIOBJ old = SelectObject(dst.dc(), brush);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop)) << c.name;
    EXPECT_EQ(dst.At(1, 1), each(P, S, D, c.f)) << c.name;
    // These operations do not involve a source, so PatBlt can carry them out as well and must
    // agree with BitBlt.
    if (c.rop == PATCOPY || c.rop == PATINVERT || c.rop == DSTINVERT || c.rop == BLACKNESS) {
      // BitBlt has already changed the surface; D has to be back in place or PATINVERT and
      // DSTINVERT would start from the wrong value.
      dst.Fill(D);
      ASSERT_TRUE(PatBlt(dst.dc(), 0, 0, 2, 2, c.rop)) << c.name;
      EXPECT_EQ(dst.At(0, 0), each(P, S, D, c.f)) << "PatBlt " << c.name;
    }
    SelectObject(dst.dc(), old);
    DeleteObject(brush);
  }
  MemSurface d(1, 1);
  EXPECT_FALSE(PatBlt(d.dc(), 0, 0, 1, 1, SRCCOPY)) << "PatBlt takes no source";
  // A source operation with a null source DC must fail instead of drawing something.
  EXPECT_FALSE(BitBlt(d.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

// Converts in both directions through the same 4x1 monochrome bitmap: first its bits choose
// between two colours of the destination DC, then a colour row is reduced to bits by comparing it
// with the source DC's background colour.
TEST(GdiBlit, MonochromeSourcesTakeTheDestinationsTextAndBackgroundColours) {
  const BYTE bits[2] = {0xA0, 0x00};  // 1 0 1 0 (WORD-aligned row)
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  SelectObject(mdc, mono);
  MemSurface dst(4, 1);
  SetTextColor(dst.dc(), kRed);  // for 0 bits
  SetBkColor(dst.dc(), kBlue);   // for 1 bits
  // The colours come from the destination DC, not from the monochrome one. Bits 1 0 1 0 therefore
  // give blue, red, blue, red.
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, mdc, 0, 0, SRCCOPY));
  std::map<COLORREF, char> legend{{kRed, 'r'}, {kBlue, 'b'}};
  EXPECT_EQ(dst.Art(legend), (std::vector<std::string>{"brbr"}));

  // Colour to monochrome: the source's background colour becomes 1 (white).
  MemSurface src(4, 1, RGB(10, 20, 30));
  // One step of blue away from the background colour is enough to count as different, so the match
  // has to be exact and not a nearest-colour choice.
  SetPixel(src.dc(), 1, 0, RGB(10, 20, 31));
  SetPixel(src.dc(), 3, 0, kWhite);
  // For this direction the background colour is read from the source DC. The row is background,
  // other, background, white, hence bits 1 0 1 0; white gets no special treatment.
  SetBkColor(src.dc(), RGB(10, 20, 30));
  ASSERT_TRUE(BitBlt(mdc, 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY));
  BYTE out[2] = {};
  GetBitmapBits(mono, 2, out);
  // Four pixels fill the upper half of the first byte; the lower four bits are padding and are
  // masked away.
  EXPECT_EQ(out[0] & 0xF0, 0xA0);
  // The bitmap is still selected in this DC, so the DC goes first and the bitmap after it.
  DeleteDC(mdc);
  DeleteObject(mono);
}

// Covers enlarging, mirroring, the three modes that drop or merge pixels, and the filtering mode,
// using black and white rows whose results can be worked out by hand.
TEST(GdiBlit, StretchModesAndMirroring) {
  MemSurface src(2, 1);
  SetPixel(src.dc(), 0, 0, kBlack);  // black, white
  MemSurface dst(8, 4);
  std::map<COLORREF, char> bw = kBW;
  // Two source pixels over four columns and one row over two: every source pixel becomes a 2x2
  // block.
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Art(bw, RECT{0, 0, 4, 2}), (std::vector<std::string>{"##..", "##.."}));
  // A negative destination width mirrors.
  ASSERT_TRUE(StretchBlt(dst.dc(), 8, 2, -4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
  // Starting at x 8 with width -4 covers columns 4 to 7, and the black source pixel ends up on the
  // right.
  EXPECT_EQ(dst.Art(bw, RECT{4, 2, 8, 4}), (std::vector<std::string>{"..##", "..##"}));

  // Shrinking 4 -> 2: BLACKONWHITE keeps black (AND), WHITEONBLACK keeps white (OR).
  MemSurface wide(4, 1);
  // The row becomes white, black, black, white, so each pair that shrinks into one pixel holds one
  // of each colour and the mode decides the outcome.
  SetPixel(wide.dc(), 1, 0, kBlack);
  SetPixel(wide.dc(), 2, 0, kBlack);
  struct Case {
    int mode;
    // COLORONCOLOR gives \".#\" because it keeps the first pixel of each pair, columns 0 (white)
    // and 2 (black), and drops the others.
    const char* want;
  } cases[] = {{BLACKONWHITE, "##"}, {WHITEONBLACK, ".."}, {COLORONCOLOR, ".#"}};
  for (const Case& c : cases) {
    // Red is in neither expected result, so a pixel the stretch failed to write cannot pass for
    // black or white.
    MemSurface out(2, 1, kRed);
    // The stretch mode belongs to the destination DC; setting it on the source would not affect
    // the call.
    SetStretchBltMode(out.dc(), c.mode);
    ASSERT_TRUE(StretchBlt(out.dc(), 0, 0, 2, 1, wide.dc(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(out.Art(bw)[0], c.want) << c.mode;
  }
  // HALFTONE filters: stretching black next to white gives greys in between.
  MemSurface ht(16, 1);
  SetStretchBltMode(ht.dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(ht.dc(), 0, 0, 16, 1, src.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(ht.At(0, 0), kBlack);
  EXPECT_EQ(ht.At(15, 0), kWhite);
  int greys = 0;
  // Walks the ramp from black on the left to white on the right. One channel is enough to follow a
  // blend of black and white.
  for (int x = 0; x < 16; ++x) {
    BYTE v = GetRValue(ht.At(x, 0));
    if (v > 0 && v < 255) ++greys;
    // Column 0 has no left neighbour to compare with.
    if (x) {
      EXPECT_GE(v, GetRValue(ht.At(x - 1, 0))) << "monotonic at " << x;
    }
  }
  // Plain pixel repetition would give eight black and eight white columns and no grey at all, so
  // this is what shows that filtering took place.
  EXPECT_GT(greys, 2);
}

// HALFTONE filters across the source rectangle's edge pixels: what lies
// beside the rectangle on the bitmap (a sprite sheet's other cells) must
// not bleed into the stretched picture.
TEST(GdiBlit, HalftoneStretchSeesOnlyTheSourceRectangle) {
  // The red and green cells have no blue in them, while everything around them is pure blue. Any
  // blue in the result therefore came from outside the 2x2 source rectangle.
  MemSurface sheet(6, 6, kBlue);
  SetPixel(sheet.dc(), 2, 2, kRed);
  SetPixel(sheet.dc(), 3, 2, kGreen);
  SetPixel(sheet.dc(), 2, 3, kGreen);
  SetPixel(sheet.dc(), 3, 3, kRed);
  // Enlarging, an uneven stretch, mirroring on either axis and a reduction to one pixel; a filter
  // computes its sample positions differently in these cases.
  struct Case {
    int dw, dh;
  } cases[] = {{20, 20}, {7, 3}, {-20, 20}, {20, -9}, {1, 1}};
  for (const Case& c : cases) {
    MemSurface out(20, 20, kBlack);
    SetStretchBltMode(out.dc(), HALFTONE);
    // A negative extent grows towards smaller coordinates, so the start moves to the far edge.
    // With width -20 the start is x 20 and columns 0 to 19 are painted, which lets the loops below
    // begin at 0 in every case.
    int x = c.dw < 0 ? -c.dw : 0, y = c.dh < 0 ? -c.dh : 0;
    ASSERT_TRUE(StretchBlt(out.dc(), x, y, c.dw, c.dh, sheet.dc(), 2, 2, 2, 2, SRCCOPY));
    int painted = 0;
    for (int py = 0; py < std::abs(c.dh); ++py)
      for (int px = 0; px < std::abs(c.dw); ++px) {
        COLORREF v = out.At(px, py);
        EXPECT_EQ(GetBValue(v), 0) << c.dw << "x" << c.dh << " at " << px << "," << py;
        // Adds 1 for a pixel that has any red or green. The comparison is evaluated before the
        // addition is stored.
        painted += GetRValue(v) + GetGValue(v) > 0;
      }
    // Black also has no blue, so a stretch that painted nothing would pass the check above.
    // Counting the painted pixels closes that gap: 20 by -9 must give 180.
    EXPECT_EQ(painted, std::abs(c.dw * c.dh)) << c.dw << "x" << c.dh;
  }
}

// The stretched picture has 10,000,000,000 pixels, more than a 32-bit count can hold, while 16 of
// them lie on the surface. Work and memory have to follow the clipped area and not the nominal
// size.
TEST(GdiBlit, HugeStretchesOnlyCostWhatIsVisible) {
  MemSurface src(2, 2, kRed), dst(4, 4);
  SetStretchBltMode(dst.dc(), HALFTONE);
  // Surface pixel 0 lies 50000 columns into the picture, at the middle of the source. The source
  // is one colour, so the expected pixel does not depend on where exactly the sample falls.
  ASSERT_TRUE(StretchBlt(dst.dc(), -50000, -50000, 100000, 100000, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.At(3, 3), kRed);
  // Full constant alpha without per-pixel alpha makes the blend a plain copy, so AlphaBlend can be
  // held to the same colour.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
  MemSurface d2(4, 4);
  ASSERT_TRUE(AlphaBlend(d2.dc(), -50000, -50000, 100000, 100000, src.dc(), 0, 0, 2, 2, bf));
  EXPECT_EQ(d2.At(0, 0), kRed);
}

TEST(GdiBlit, OverlappingCopiesInOneDcReadTheOldPixels) {
  MemSurface s(6, 1);
  SetPixel(s.dc(), 0, 0, kRed);
  SetPixel(s.dc(), 1, 0, kGreen);
  SetPixel(s.dc(), 2, 0, kBlue);
  // Moves columns 0 to 4 one to the right. Copying left to right in place would read the red just
  // written and smear it over the whole row; reading the old pixels gives red, red, green, blue.
  ASSERT_TRUE(BitBlt(s.dc(), 1, 0, 5, 1, s.dc(), 0, 0, SRCCOPY));
  std::map<COLORREF, char> legend{{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kWhite, '.'}};
  EXPECT_EQ(s.Art(legend)[0], "rrgb..");
}

TEST(GdiBlit, ClippingAndOriginsApplyToTheDestination) {
  MemSurface src(10, 10, kRed);
  MemSurface dst(10, 10);
  // The order of the two calls matters: the clip is converted to device coordinates when it is
  // set, so the later origin change does not move it. The other way round it would cover device
  // (3,3)-(6,6).
  IntersectClipRect(dst.dc(), 2, 2, 5, 5);
  SetViewportOrgEx(dst.dc(), 1, 1, nullptr);
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 10, 10, src.dc(), 0, 0, SRCCOPY));
  // The clip rectangle was logical (2,2)-(5,5) with origin (0,0): device (2,2)-(5,5).
  EXPECT_EQ(dst.At(2, 2), kRed);
  EXPECT_EQ(dst.At(4, 4), kRed);
  // The right and bottom edges of the clip are exclusive: 4 is painted, 5 is not.
  EXPECT_EQ(dst.At(5, 5), kWhite);
  // The blit does reach (1,1), its shifted origin; the clip alone keeps this pixel white.
  EXPECT_EQ(dst.At(1, 1), kWhite);
  // The parts of a source rectangle off the source are not transferred.
  MemSurface small(2, 2, kBlue);
  MemSurface d2(4, 4);
  // Starting at source (-1,-1) puts source pixel (0,0) at destination (1,1). The 2x2 source fills
  // rows and columns 1 and 2, and the rim around it keeps its old colour.
  ASSERT_TRUE(BitBlt(d2.dc(), 0, 0, 4, 4, small.dc(), -1, -1, SRCCOPY));
  EXPECT_EQ(d2.At(0, 0), kWhite);
  EXPECT_EQ(d2.At(1, 1), kBlue);
  EXPECT_EQ(d2.At(2, 2), kBlue);
  EXPECT_EQ(d2.At(3, 3), kWhite);
}

// Blends one pixel at a time and compares it with the formula in floating point. Half red over
// blue at full constant alpha gives red 64 and blue 255 * (1 - 128 / 255) = 127.
TEST(GdiAlphaBlend, FollowsTheDocumentedFormula) {
  struct Case {
    // The constant alpha scales the source colour and the source alpha alike. At 128, the half red
    // pixel contributes 64 * 128 / 255, about 32, and blue keeps about 191.
    BYTE sca;
    // Without AC_SRC_ALPHA the alpha byte of the pixel is ignored and the source counts as opaque.
    BYTE format;
    uint32_t src;  // premultiplied ARGB
    COLORREF dst;
  } cases[] = {
      {255, AC_SRC_ALPHA, 0xFF102030u, RGB(200, 100, 50)},  // opaque source replaces
      {255, AC_SRC_ALPHA, 0x00000000u, RGB(200, 100, 50)},  // transparent source leaves
      {255, AC_SRC_ALPHA, 0x80400000u, RGB(0, 0, 255)},     // half red over blue
      {128, AC_SRC_ALPHA, 0x80400000u, RGB(0, 0, 255)},
      {128, 0, 0xFFFF0000u, RGB(0, 0, 255)},  // constant alpha only
      {0, 0, 0xFFFF0000u, RGB(9, 9, 9)},
      {77, AC_SRC_ALPHA, 0xC0604020u, RGB(10, 250, 128)},
  };
  for (const Case& c : cases) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HDC sdc = CreateCompatibleDC(nullptr);
    HBITMAP sbm = CreateDIBSection(sdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    *static_cast<uint32_t*>(bits) = c.src;
    SelectObject(sdc, sbm);
    MemSurface dst(1, 1, c.dst);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, c.sca, c.format};
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, sdc, 0, 0, 1, 1, bf));
    double sa = (c.format & AC_SRC_ALPHA) ? ((c.src >> 24) & 0xFF) : 255.0;
    // The shift selects a channel of the 0xAARRGGBB source pixel. A COLORREF stores red lowest, so
    // the destination channel is passed in by the caller and not taken with the same shift.
    auto want = [&](int shift, BYTE d) {
      double s = (c.src >> shift) & 0xFF;
      return s * c.sca / 255.0 + d * (1.0 - sa * c.sca / 255.0 / 255.0);
    };
    COLORREF got = dst.At(0, 0);
    // A tolerance of one level leaves room for either rounding or truncation in the integer
    // arithmetic.
    EXPECT_NEAR(GetRValue(got), want(16, GetRValue(c.dst)), 1.0) << std::hex << c.src << " sca " << int(c.sca);
    EXPECT_NEAR(GetGValue(got), want(8, GetGValue(c.dst)), 1.0) << std::hex << c.src;
    EXPECT_NEAR(GetBValue(got), want(0, GetBValue(c.dst)), 1.0) << std::hex << c.src;
    // The DC goes before the bitmap, which is still selected in it.
    DeleteDC(sdc);
    DeleteObject(sbm);
  }
}

// A row of opaque, empty and partly covering pixels in one call: every
// channel, alpha included, as the documented formula gives it.
TEST(GdiAlphaBlend, MixedRowsFollowTheFormulaPixelByPixel) {
  // An odd width, so a loop that handles pixels in groups of two, four or eight has one left over
  // at the end of the row.
  constexpr int kW = 257;
  std::vector<uint32_t> src(kW);
  uint32_t seed = 12345;
  // A fixed seed and 32-bit wraparound produce the same pixels on every run, so a failing index
  // can be reproduced.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < kW; ++i) {
    // Opaque, empty and arbitrary alpha alternate, so neighbouring pixels need different
    // treatment.
    uint32_t a = (i % 3 == 0) ? 255 : (i % 3 == 1) ? 0 : (next() >> 8) & 0xFF;
    uint32_t px = a << 24;
    for (int sh = 0; sh < 24; sh += 8) px |= ((((next() >> 16) & 0xFF) * a) / 255) << sh;  // premultiplied
    // With alpha 0 the destination is kept whole and the source colour is added: 0x30 in blue over
    // 0x40 gives 0x70. This replaces whatever the index would otherwise have received.
    if (i % 7 == 1) px = 0x00102030u;  // not premultiplied: adds to what is there
    src[i] = px;
  }
  for (BYTE sca : {BYTE(255), BYTE(200)})
    for (BYTE format : {BYTE(AC_SRC_ALPHA), BYTE(0)}) {
      BITMAPINFO bi{};
      bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      void* bits;
      HDC sdc = CreateCompatibleDC(nullptr);
      HBITMAP sbm = CreateDIBSection(sdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      std::copy(src.begin(), src.end(), static_cast<uint32_t*>(bits));
      SelectObject(sdc, sbm);
      BITMAPINFO di = bi;
      void* dbits;
      HDC ddc = CreateCompatibleDC(nullptr);
      HBITMAP dbm = CreateDIBSection(ddc, &di, DIB_RGB_COLORS, &dbits, nullptr, 0);
      auto* d = static_cast<uint32_t*>(dbits);
      // The destination has alpha 0x80, neither empty nor full, so a wrong result in the alpha
      // channel shows up too.
      for (int i = 0; i < kW; ++i) d[i] = 0x80000000u | (next() & 0x7F7F7Fu);
      // The blend works in place in the bitmap's memory, so the formula needs this copy of the old
      // values.
      std::vector<uint32_t> before(d, d + kW);
      SelectObject(ddc, dbm);
      BLENDFUNCTION bf{AC_SRC_OVER, 0, sca, format};
      ASSERT_TRUE(AlphaBlend(ddc, 0, 0, kW, 1, sdc, 0, 0, kW, 1, bf));
      // GDI may hold back drawing calls; the flush completes them before the bitmap memory is read
      // directly.
      GdiFlush();
      for (int i = 0; i < kW; ++i) {
        double sa = (format & AC_SRC_ALPHA) ? (src[i] >> 24) : 255.0;
        for (int sh = 0; sh < 32; sh += 8) {
          // Without AC_SRC_ALPHA the alpha channel also counts the source as 255, whatever byte is
          // stored. At constant alpha 200 over 0x80 it becomes 200 + 128 * 55 / 255, about 228.
          double s = (sh == 24 && !(format & AC_SRC_ALPHA)) ? 255.0 : double((src[i] >> sh) & 0xFF);
          double want = std::min(255.0, s * sca / 255.0 + ((before[i] >> sh) & 0xFF) * (1.0 - sa * sca / 65025.0));
          ASSERT_NEAR(double((d[i] >> sh) & 0xFF), want, 1.0)
              << "pixel " << i << " shift " << sh << " src " << std::hex << src[i] << " dst " << before[i]
              << " sca " << std::dec << int(sca) << " format " << int(format);
        }
      }
      DeleteDC(sdc);
      DeleteObject(sbm);
      DeleteDC(ddc);
      DeleteObject(dbm);
    }
}

// Long runs of opaque pixels between translucent (alpha 254 too), clear
// and not-premultiplied ones, from a source of either orientation, into a
// destination whose clip splits each row: opaque pixels arrive exactly,
// clear ones leave the destination, the rest follow the formula, and
// nothing outside the clip changes.
TEST(GdiAlphaBlend, OpaqueRunsArriveExactlyInsideTheClip) {
  constexpr int kW = 53, kH = 3;
  std::vector<uint32_t> src(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // A cycle of 13 pixels: 0 to 8 are opaque, 9 to 12 are the special kinds. The shift of 5 per
      // row makes row 1 start at position 5, so the runs begin at different columns in each row.
      int k = (x + 5 * y) % 13;
      uint32_t c = static_cast<uint32_t>(x * 40503 + y * 977) & 0xFFFFFFu;
      uint32_t px = 0xFF000000u | c;                       // runs of nine opaque pixels
      // Colours are limited to 0x7F, well below the alpha, so the pixel remains validly
      // premultiplied.
      if (k == 9) px = 0xFE000000u | (c & 0x7F7F7Fu);     // all but opaque
      if (k == 10) px = 0;                                 // clear
      if (k == 11) px = 0x80000000u | (c & 0x3F3F3Fu);     // translucent
      if (k == 12) px = 0x00102030u;                       // not premultiplied
      src[static_cast<size_t>(y) * kW + x] = px;
    }
  for (bool topDown : {true, false}) {
    SCOPED_TRACE(topDown ? "top-down source" : "bottom-up source");
    BITMAPINFO bi{};
    // A negative height stores the top row first, a positive one the bottom row first.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, topDown ? -kH : kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC sdc = CreateCompatibleDC(nullptr);
    HBITMAP sbm = CreateDIBSection(sdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Bottom-up storage puts picture row 0 into memory row 2 of 3. Both orientations thus hold the
    // same picture, and one expected result serves for both.
    for (int y = 0; y < kH; ++y)
      std::copy(src.begin() + y * kW, src.begin() + (y + 1) * kW,
                static_cast<uint32_t*>(bits) + (topDown ? y : kH - 1 - y) * kW);
    SelectObject(sdc, sbm);
    // Eight successive start columns put the clip edge at every position within a group of eight
    // pixels.
    for (int cut = 16; cut < 24; ++cut) {
      SCOPED_TRACE(::testing::Message() << "clip cut at " << cut);
      // One spare column on either side of the blended area reveals writes that run past its ends.
      MemSurface dst(kW + 2, kH, RGB(200, 160, 90));
      std::vector<uint32_t> before;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW + 2; ++x) before.push_back(dst.Raw(x, y));
      // Removes five columns from the middle, so each row is drawn in two pieces, and the second
      // piece must continue at the right source pixel.
      ExcludeClipRect(dst.dc(), cut, 0, cut + 5, kH);
      BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      ASSERT_TRUE(AlphaBlend(dst.dc(), 1, 0, kW, kH, sdc, 0, 0, kW, kH, bf));
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW + 2; ++x) {
          uint32_t d = before[static_cast<size_t>(y) * (kW + 2) + x], got = dst.Raw(x, y);
          if (x == 0 || x == kW + 1 || (x >= cut && x < cut + 5)) {
            ASSERT_EQ(got, d) << "outside at " << x << "," << y;
            continue;
          }
          // Dst = Src + Dst * (1 - SrcA / 255), each channel rounded to
          // the nearest and capped at 255.
          uint32_t s = src[static_cast<size_t>(y) * kW + x - 1], sa = s >> 24, want = 0;
          for (int sh = 0; sh < 32; sh += 8) {
            // Opaque pixels add nothing from the destination and alpha 0 adds all of it. With
            // alpha 254 a destination value of 200 still contributes 200 / 255, which rounds to 1,
            // so treating 254 as opaque would be noticed.
            long v = static_cast<long>((s >> sh) & 0xFF) + std::lround(((d >> sh) & 0xFF) * (255.0 - sa) / 255.0);
            want |= static_cast<uint32_t>(std::min(v, 255L)) << sh;
          }
          // Exact equality, with no tolerance of one level as in the two tests before.
          ASSERT_EQ(got, want) << "at " << x << "," << y << " source " << std::hex << s << " over " << d;
        }
    }
    DeleteDC(sdc);
    DeleteObject(sbm);
  }
}

// AlphaBlend is stricter than BitBlt and StretchBlt, which accept source rectangles beyond the
// bitmap and negative sizes.
TEST(GdiAlphaBlend, RefusesBadParametersAndStretches) {
  MemSurface src(2, 2, kRed), dst(4, 4);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
  // Cleared first, so the code read below can be attributed to this call.
  SetLastError(0);
  // Two pixels from (1,1) reach coordinate 3 in a source that is 2 wide and high.
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 1, 2, 2, bf)) << "source rectangle leaves the source";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // StretchBlt would mirror here; AlphaBlend has to refuse.
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, -2, 2, src.dc(), 0, 0, 2, 2, bf));
  // A blend operation other than AC_SRC_OVER, which is 0.
  BLENDFUNCTION badOp{1, 0, 255, 0};
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, badOp));
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, nullptr, 0, 0, 2, 2, bf));
  // Unequal but positive sizes are allowed and stretch the source.
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, bf));
  EXPECT_EQ(dst.At(3, 3), kRed);
}

TEST(GdiBlit, TransparentBltSkipsTheKeyColour) {
  MemSurface src(3, 1, kGreen);
  SetPixel(src.dc(), 1, 0, RGB(255, 0, 255));
  MemSurface dst(6, 1, kBlue);
  // Every source pixel covers two columns. The middle one matches the key, so columns 2 and 3 keep
  // their blue.
  ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 6, 1, src.dc(), 0, 0, 3, 1, RGB(255, 0, 255)));
  std::map<COLORREF, char> legend{{kGreen, 'g'}, {kBlue, 'b'}};
  EXPECT_EQ(dst.Art(legend)[0], "ggbbgg");
}

TEST(GdiBlit, MaskBltPicksForegroundOrBackgroundByMaskBit) {
  const BYTE maskBits[2] = {0x90, 0};  // 1 0 0 1
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
  MemSurface src(4, 1, kRed), dst(4, 1, kBlue);
  // Foreground SRCCOPY where the mask is 1, background keeps the destination.
  ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029u)));
  std::map<COLORREF, char> legend{{kRed, 'r'}, {kBlue, 'b'}};
  EXPECT_EQ(dst.Art(legend)[0], "rbbr");
  // A mask must have one bit per pixel; a 32-bit bitmap of the right size is still refused.
  HBITMAP colour = CreateBitmap(4, 1, 1, 32, nullptr);
  EXPECT_FALSE(MaskBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, colour, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029u)));
  DeleteObject(mask);
  DeleteObject(colour);
}

}  // namespace


namespace {

// Code that binds the blits and the layering calls by name, as programs do
// for functions of newer systems, finds the layer's own.
TEST(GdiModules, BlitsAndLayeringAreExportsOfTheirLibraries) {
  // Module names are written in varying case, so the lookup has to ignore it. The expected address
  // is the function this program is linked with; a different one would mean that callers by name
  // and direct callers reach different implementations.
  struct ExportCase {
    const wchar_t* module;
    const char* name;
    FARPROC expected;
  };
  // The cast goes through void (*)() because compilers accept that type as a neutral step between
  // unrelated function pointer types without a warning.
  const ExportCase cases[] = {
      {L"msimg32.dll", "AlphaBlend", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&::AlphaBlend))},
      {L"MSIMG32.DLL", "TransparentBlt", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&::TransparentBlt))},
      {L"user32.dll", "UpdateLayeredWindow",
       reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&::UpdateLayeredWindow))},
      {L"User32.dll", "SetLayeredWindowAttributes",
       reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&::SetLayeredWindowAttributes))},
  };
  for (const ExportCase& c : cases) {
    HMODULE m = LoadLibraryW(c.module);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(GetProcAddress(m, c.name), c.expected) << c.name;
    // Every successful load is paired with a release.
    FreeLibrary(m);
  }
  HMODULE m = LoadLibraryW(L"msimg32.dll");
  // Cleared first, so that the error below stems from the failed lookup.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(m, "NoSuchBlit"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(m);
}

}  // namespace
