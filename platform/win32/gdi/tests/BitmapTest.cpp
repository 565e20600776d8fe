// Bitmaps and DIB sections: the caller's memory layout at every bit depth,
// both orientations, and the DIB transfers.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;

namespace {

// A BITMAPINFO with room for a colour table or bit-field masks.
struct Info {
  BITMAPINFOHEADER h{};
  RGBQUAD colors[256]{};
  // The cast relies on colors following the header directly, as bmiColors does in a BITMAPINFO.
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A negative h describes a top-down DIB, a positive one a bottom-up DIB.
Info MakeInfo(int w, int h, int bpp, DWORD compression = BI_RGB) {
  Info i;
  i.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bpp), compression, 0, 0, 0, 0, 0};
  return i;
}

// Colour of picture pixel (x, y) in the tests' pattern.
COLORREF Pattern(int x, int y) {
  // Row 0 runs black, red, green, blue and row 1 starts at green. Row 2 repeats row 0, since 2 * 2
  // is a multiple of 4.
  static const COLORREF k[4] = {kBlack, kRed, kGreen, kBlue};
  return k[(x + 2 * y) % 4];
}

// Writes the colour in the caller's layout of each format.
void PutRaw(BYTE* bits, int stride, int height, bool topDown, int bpp, int x, int y, COLORREF c) {
  // In a bottom-up DIB of height 3, picture row 0 lies in memory row 2.
  BYTE* row = bits + (topDown ? y : height - 1 - y) * stride;
  // These indices match the colour table the depth test fills in: 0 black, 1 red, 2 green, 3 blue.
  int index = c == kBlack ? 0 : c == kRed ? 1 : c == kGreen ? 2 : 3;
  switch (bpp) {
    // The leftmost pixel is the highest bit, so x = 2 is bit 0x20. Only the low bit of the index
    // fits: red and blue give 1, black and green give 0.
    case 1: row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | ((index & 1) << (7 - x % 8))); break;
    // Even pixels take the high nibble and odd ones the low nibble; the neighbour's half is kept.
    case 4: row[x / 2] = static_cast<BYTE>(x % 2 ? (row[x / 2] & 0xF0) | index : (row[x / 2] & 0x0F) | (index << 4)); break;
    case 8: row[x] = static_cast<BYTE>(index); break;
    case 16: {
      // Without masks, 16 bpp means five bits per channel with red on top, so full red is 31 << 10
      // = 0x7C00.
      WORD v = static_cast<WORD>(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
      std::memcpy(row + 2 * x, &v, 2);
      break;
    }
    case 24:
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
      break;
    case 32: {
      DWORD v = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      std::memcpy(row + 4 * x, &v, 4);
      break;
    }
  }
}

// What a 1-bit DIB with a black/white table shows for the pattern.
COLORREF Expected(int bpp, COLORREF c) {
  // At 1 bpp PutRaw keeps just the low bit of the index, so four colours collapse into the table's
  // two.
  if (bpp != 1) return c;
  return (c == kRed || c == kBlue) ? kWhite : kBlack;
}

TEST(GdiDibSection, EveryDepthAndOrientationShowsTheCallersMemory) {
  const int W = 9, H = 3;
  for (int bpp : {1, 4, 8, 16, 24, 32})
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(::testing::Message() << bpp << " bpp " << (topDown ? "top-down" : "bottom-up"));
      Info info = MakeInfo(W, topDown ? -H : H, bpp);
      if (bpp == 1) {
        info.colors[0] = RGBQUAD{0, 0, 0, 0};
        info.colors[1] = RGBQUAD{255, 255, 255, 0};
      } else {
        info.colors[0] = RGBQUAD{0, 0, 0, 0};
        info.colors[1] = RGBQUAD{0, 0, 255, 0};
        info.colors[2] = RGBQUAD{0, 255, 0, 0};
        info.colors[3] = RGBQUAD{255, 0, 0, 0};
      }
      HDC dc = CreateCompatibleDC(nullptr);
      void* bitsv = nullptr;
      HBITMAP bm = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bitsv, nullptr, 0);
      ASSERT_NE(bm, nullptr);
      ASSERT_NE(bitsv, nullptr);
      BYTE* bits = static_cast<BYTE*>(bitsv);
      // Rows are padded to four bytes: 9 pixels at 24 bpp need 27 bytes and take 28, and at 1 bpp
      // they need 2 and take 4.
      int stride = ((W * bpp + 31) / 32) * 4;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) PutRaw(bits, stride, H, topDown, bpp, x, y, Pattern(x, y));
      HGDIOBJ old = SelectObject(dc, bm);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(GetPixel(dc, x, y), Expected(bpp, Pattern(x, y))) << x << "," << y;
      // Drawing lands in the caller's layout.
      SetPixel(dc, 2, 0, bpp == 1 ? kWhite : kBlue);
      // PutRaw then rewrites pixel (2, 0) in this copy, so the rows match only if SetPixel
      // produced the same bits in the same place. At 32 bpp that includes 0xFF in the top byte.
      std::vector<BYTE> want(static_cast<size_t>(stride * H));
      std::memcpy(want.data(), bits, want.size());
      PutRaw(want.data(), stride, H, topDown, bpp, 2, 0, kBlue);
      if (bpp == 1) PutRaw(want.data(), stride, H, topDown, bpp, 2, 0, kRed);  // index 1
      for (int y = 0; y < H; ++y) {
        BYTE* got = bits + y * stride;
        BYTE* exp = want.data() + y * stride;
        // Only bytes that hold pixels are compared, not the row padding: at 4 bpp that is 5 of the
        // 8 bytes.
        EXPECT_EQ(std::memcmp(got, exp, static_cast<size_t>((W * bpp + 7) / 8)), 0) << "memory row " << y;
      }
      EXPECT_EQ(GetPixel(dc, 2, 0), bpp == 1 ? kWhite : kBlue);
      // The bitmap is taken out of the DC first, because GDI does not delete a bitmap that is
      // still selected.
      SelectObject(dc, old);
      DeleteObject(bm);
      DeleteDC(dc);
    }
}

TEST(GdiDibSection, BitFieldsAnd565) {
  Info info = MakeInfo(2, -1, 16, BI_BITFIELDS);
  DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  // With BI_BITFIELDS the three channel masks stand where the colour table would start, right
  // after the header.
  std::memcpy(info.colors, masks, sizeof(masks));
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  // Each value fills its whole mask, so five or six set bits must widen to exactly 255 when read
  // back.
  WORD px[2] = {0xF800, 0x07E0};
  std::memcpy(bits, px, sizeof(px));
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 0), kGreen);
  SetPixel(dc, 0, 0, kBlue);
  EXPECT_EQ(static_cast<WORD*>(bits)[0], 0x001F);
  // Deleting the DC first releases the bitmap still selected into it, so DeleteObject can then
  // free it.
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(GdiDibSection, RefusesWhatWindowsRefuses) {
  // One reason for refusal per case: no width, no height, an impossible depth, bit fields at 24
  // bpp, and a compressed format, which a section cannot have.
  struct Case {
    int w, h, bpp;
    DWORD compression;
  } bad[] = {{0, 4, 32, BI_RGB}, {4, 0, 32, BI_RGB}, {4, 4, 3, BI_RGB}, {4, 4, 24, BI_BITFIELDS}, {4, 4, 8, BI_RLE8}};
  for (const Case& c : bad) {
    Info info = MakeInfo(c.w, c.h, c.bpp, c.compression);
    // The pointer starts non-null so that the check below proves the failing call reset it.
    void* bits = reinterpret_cast<void*>(1);
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.bpp;
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // With neither a header nor a place for the bits pointer, the call must still just return null.
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(GdiBitmap, MonochromeBitsRoundTripWithWordAlignedRows) {
  // 10 pixels wide: two bytes a row.
  const BYTE rows[4] = {0xA5, 0xC0, 0x0F, 0x40};
  HBITMAP bm = CreateBitmap(10, 2, 1, 1, rows);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  // Bits run from the highest down and 1 is white. 0xA5 0xC0 is 10100101 11, which gives the first
  // string; the low six bits of the second byte are padding.
  const char* want[2] = {"#.#..#.###", "....####.#"};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(dc, x, y), want[y][x] == '#' ? kWhite : kBlack) << x << "," << y;
  // A colour drawn into a 1-bit bitmap becomes black or white.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(200, 200, 200)), kWhite);
  EXPECT_EQ(SetPixel(dc, 1, 0, RGB(40, 40, 40)), kBlack);
  BYTE out[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, sizeof(out), out), 4);
  // Pixel 0 is bit 0x80, already set, and pixel 1 is bit 0x40, already clear, so the two draws
  // leave the byte at 0xA5.
  EXPECT_EQ(out[0], 0xA5 & ~0x40);
  // Only the top two bits hold pixels 8 and 9, so the padding is masked off.
  EXPECT_EQ(out[1] & 0xC0, 0xC0);
  EXPECT_EQ(out[2], 0x0F);
  // Without a buffer the call reports the size needed: two rows of two bytes.
  EXPECT_EQ(GetBitmapBits(bm, 0, nullptr), 4);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(GdiBitmap, CompatibleBitmapsFollowTheDc) {
  HDC mem = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  BITMAP bm{};
  HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
  GetObjectW(mono, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1) << "a fresh memory DC holds a 1-bit bitmap";
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
  GetObjectW(colour, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidthBytes, 32);
  // A zero dimension is no error but yields a 1-bit bitmap one pixel wide, whereas a negative one
  // is refused.
  HBITMAP none = CreateCompatibleBitmap(screen, 0, 5);
  GetObjectW(none, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 5), nullptr);
  DeleteObject(mono);
  DeleteObject(colour);
  ReleaseDC(nullptr, screen);
  DeleteDC(mem);
}

TEST(GdiBitmap, GetDIBitsDescribesAndConvertsToBottomUp24) {
  MemSurface s(3, 2);
  SetPixel(s.dc(), 0, 0, kRed);
  SetPixel(s.dc(), 2, 1, kBlue);
  HBITMAP bm = s.bitmap();
  // The bitmap is still selected into the surface's own DC, so the transfer goes through another
  // one.
  HDC other = CreateCompatibleDC(nullptr);
  Info info;
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  // Null bits and a zero biBitCount ask for the description only: the call fills in the header and
  // copies no pixels.
  ASSERT_EQ(GetDIBits(other, bm, 0, 0, nullptr, info.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(info.h.biWidth, 3);
  // The negative height reports the bitmap as top-down.
  EXPECT_EQ(info.h.biHeight, -2);
  EXPECT_EQ(info.h.biBitCount, 32);
  Info want = MakeInfo(3, 2, 24);
  // Three pixels of three bytes make 9, padded to 12 per row. The 0xEE fill makes bytes the call
  // did not write stand out from real zeros.
  BYTE bits[2 * 12];
  std::memset(bits, 0xEE, sizeof(bits));
  ASSERT_EQ(GetDIBits(other, bm, 0, 2, bits, want.get(), DIB_RGB_COLORS), 2);
  // Bottom-up: the first memory row is the picture's last row.
  EXPECT_EQ(bits[6], 0xFF) << "blue at (2,1), blue byte first";
  EXPECT_EQ(bits[7], 0x00);
  EXPECT_EQ(bits[8], 0x00);
  EXPECT_EQ(bits[12 + 0], 0x00);
  EXPECT_EQ(bits[12 + 2], 0xFF) << "red at (0,0)";
  EXPECT_EQ(bits[12 + 3], 0xFF) << "white at (1,0)";
  // MakeInfo left this field 0; the call sets it to two rows of 12 bytes.
  EXPECT_EQ(want.h.biSizeImage, 24u);
  DeleteDC(other);
}

TEST(GdiBitmap, SetDIBitsFromAPalettedBottomUpDib) {
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 2, 2);
  Info info = MakeInfo(2, 2, 8);
  // RGBQUAD stores blue first, so entry 5 is red and entry 7 is blue. Using entries other than 0
  // and 1 shows that the bits are looked up in the table.
  info.colors[5] = RGBQUAD{0, 0, 255, 0};
  info.colors[7] = RGBQUAD{255, 0, 0, 0};
  BYTE bits[8] = {5, 7, 0, 0, 7, 5, 0, 0};  // rows of 2 bytes padded to 4
  ASSERT_EQ(SetDIBits(screen, bm, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
  HDC dc = CreateCompatibleDC(screen);
  SelectObject(dc, bm);
  // The first memory row {5, 7} is the picture's lower row, so red and blue appear at y = 1 and
  // the second row's 7 at (0, 0).
  EXPECT_EQ(GetPixel(dc, 0, 1), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 1), kBlue);
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
  DeleteDC(dc);
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
}

TEST(GdiBitmap, StretchDIBitsCountsABottomUpSourceFromItsLowerLeft) {
  MemSurface s(8, 8);
  Info info = MakeInfo(2, 2, 32);
  // Memory order of a bottom-up DIB: lower row first.
  DWORD px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF000000u};
  // Whole picture doubled.
  EXPECT_EQ(StretchDIBits(s.dc(), 0, 0, 4, 4, 0, 0, 2, 2, px, info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
  std::map<COLORREF, char> legend{{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kBlack, 'k'}, {kWhite, '.'}};
  // Read as 0xAARRGGBB, memory holds blue and green in the lower row, then red and black in the
  // upper. The result 2 checked above counts the DIB's scan lines, not the four rows painted.
  std::vector<std::string> want = {"rrkk", "rrkk", "bbgg", "bbgg"};
  EXPECT_EQ(s.Art(legend, RECT{0, 0, 4, 4}), want);
  // Source (0,0) 1x1 of a bottom-up DIB is the lower-left pixel.
  EXPECT_EQ(StretchDIBits(s.dc(), 5, 5, 1, 1, 0, 0, 1, 1, px, info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(s.At(5, 5), kBlue);
  // SetDIBitsToDevice with only the lower scan line present.
  MemSurface t(4, 4);
  // The single line supplied is scan 0, the lowest of a bottom-up DIB, so it lands in the second
  // of the two destination rows.
  EXPECT_EQ(SetDIBitsToDevice(t.dc(), 0, 0, 2, 2, 0, 0, 0, 1, px, info.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(t.At(0, 1), kBlue);
  EXPECT_EQ(t.At(1, 1), kGreen);
  EXPECT_EQ(t.At(0, 0), kWhite) << "the upper scan line was not given";
}

TEST(GdiBitmap, PixelsOutsideTheSurfaceOrClipAreInvalid) {
  MemSurface s(4, 4);
  EXPECT_EQ(GetPixel(s.dc(), 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc(), -1, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(s.dc(), 0, 4, kRed), CLR_INVALID);
  EXPECT_FALSE(SetPixelV(s.dc(), 9, 9, kRed));
  EXPECT_EQ(SetPixel(s.dc(), 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
  // The clip now covers pixel (0, 0) alone. Pixel (1, 1) is still on the surface, yet reading it
  // fails just as drawing would.
  IntersectClipRect(s.dc(), 0, 0, 1, 1);
  EXPECT_EQ(GetPixel(s.dc(), 1, 1), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc(), 0, 0), kWhite);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST(GdiBitmap, PaletteIndicesAndColourTables) {
  // LOGPALETTE declares room for one entry, so this struct has the same layout with three: black,
  // red, blue.
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x300, 3, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY got[3];
  // Five entries are requested from index 1 on, but only 1 and 2 exist, so two are returned.
  EXPECT_EQ(GetPaletteEntries(pal, 1, 5, got), 2u);
  EXPECT_EQ(got[0].peRed, 255);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE oldPal = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(oldPal, GetStockObject(DEFAULT_PALETTE));
  // DIB_PAL_COLORS: the colour table holds indices into the DC's palette.
  struct {
    BITMAPINFOHEADER h;
    // Table entry 0 names palette index 2, blue, and entry 1 names index 1, red. The order is
    // reversed so that using a pixel's bit directly as a palette index would show.
    WORD idx[2];
  } info{{sizeof(BITMAPINFOHEADER), 2, -1, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {2, 1}};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  static_cast<BYTE*>(bits)[0] = 0x40;  // pixel 0 -> entry 0 (index 2), pixel 1 -> entry 1 (index 1)
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
  EXPECT_EQ(GetPixel(dc, 1, 0), kRed);
  RGBQUAD table[4];
  // Four entries are requested and the table has two. They come back as colours, not as the
  // palette indices the section was created with.
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, table), 2u);
  EXPECT_EQ(table[0].rgbBlue, 255);
  RGBQUAD green{0, 255, 0, 0};
  EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &green), 1u);
  EXPECT_EQ(GetPixel(dc, 1, 0), kGreen) << "the new table applies to the same bits";
  // The palette must leave the DC before DeleteObject can succeed on it.
  SelectPalette(dc, oldPal, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(GdiBitmap, CreateDIBitmapInitialisesADeviceBitmap) {
  HDC screen = GetDC(nullptr);
  Info info = MakeInfo(2, -1, 24);
  // Two pixels of blue, green, red bytes, then two bytes of padding to reach a multiple of four.
  BYTE bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  HBITMAP bm = CreateDIBitmap(screen, &info.h, CBM_INIT, bits, info.get(), DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 0), kBlue);
  BITMAP b{};
  GetObjectW(bm, sizeof(b), &b);
  // The bitmap takes the screen's 32-bit format; the 24 bpp header describes only the source of
  // the pixels.
  EXPECT_EQ(b.bmBitsPixel, 32);
  DeleteDC(dc);
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
}

// A 32-bit section in a memory DC, either orientation; At(x, y) is picture
// pixel (x, y) in the caller's memory.
struct Section32 {
  Section32(int w, int h, bool topDown) : w(w), h(h), topDown(topDown) {
    BITMAPINFO bi{};
    // At 32 bpp a row has no padding, which lets At() step from row to row by w pixels.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bm);
  }
  ~Section32() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // Returns a reference into the section's memory, so tests both read and write through it. With h
  // = 5 and bottom-up rows, picture row 0 is memory row 4.
  uint32_t& At(int x, int y) { return bits[(topDown ? y : h - 1 - y) * w + x]; }
  int w, h;
  bool topDown;
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
};

// Premultiplied pixels: opaque, clear and translucent ones, different for each seed.
uint32_t Picture(int x, int y, uint32_t seed) {
  uint32_t v = (static_cast<uint32_t>(x * 7 + y * 31) + seed) * 2654435761u;
  // The remainder picks the kind: 0 opaque, 1 clear, 2 translucent. For seed 1, pixels (0, 0), (1,
  // 0) and (2, 0) are clear, translucent and opaque. The | 1 keeps a translucent alpha from
  // becoming 0.
  uint32_t a = (x + y + seed) % 3 == 0 ? 255 : (x + y + seed) % 3 == 1 ? 0 : (v >> 24) | 1;
  uint32_t px = a << 24;
  // Scaling by a / 255 keeps each channel at or below alpha, as AC_SRC_ALPHA blending expects; a
  // clear pixel becomes 0 altogether.
  for (int sh = 0; sh < 24; sh += 8) px |= (((v >> sh) & 0xFF) * a / 255) << sh;
  return px;
}

// What every reader sees of a 32-bit section is its memory as the caller
// last wrote it, whichever way up the rows lie: writes made after a draw
// are seen by the next one, and GDI drawing comes back into the memory
// without undoing what the caller wrote to other rows.
TEST(GdiDibSection, ThirtyTwoBitSectionsShowTheCallersLatestBitsToEveryReader) {
  const int W = 6, H = 5;
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    Section32 sec(W, H, topDown);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(sec.At(x, y), 0u) << "a new section is zero";
    EXPECT_EQ(GetPixel(sec.dc, 2, 2), RGB(0, 0, 0));
    // The same picture in a top-down section read in place: the reference.
    Section32 ref(W, H, true);
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      // Round 2 changes only some rows, after round 1 has drawn from the section.
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (seed == 1 || y % 2 == 1 || seed == 3) sec.At(x, y) = ref.At(x, y) = Picture(x, y, seed);
      // Each rectangle must stay inside the 6x5 source once shifted. "origin" asks for logical (2,
      // 1), which the viewport origin (-1, 1) moves to device (1, 2), so its three rows end
      // exactly at the last one.
      struct Call {
        const char* name;
        int xs, ys, w, h;
        POINT org;  // the source DC's viewport origin
      } calls[] = {{"whole", 0, 0, W, H, {0, 0}},
                   {"inner", 1, 2, 3, 2, {0, 0}},
                   {"origin", 2, 1, 3, 3, {-1, 1}}};
      for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        SetViewportOrgEx(sec.dc, c.org.x, c.org.y, nullptr);
        SetViewportOrgEx(ref.dc, c.org.x, c.org.y, nullptr);
        for (int op = 0; op < 4; ++op) {
          // Both destinations start with the same colour, so a difference can come only from how
          // the two sections were read.
          MemSurface got(W, H, RGB(40, 90, 200)), want(W, H, RGB(40, 90, 200));
          auto run = [&](HDC to, HDC from) {
            // The constant alpha matters to ops 0 and 1 only: op 0 uses the pixels' own alpha, and
            // op 1 scales it further by 160 / 255.
            BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(op == 1 ? 160 : 255), AC_SRC_ALPHA};
            switch (op) {
              case 0:
              case 1: return AlphaBlend(to, 1, 0, c.w, c.h, from, c.xs, c.ys, c.w, c.h, bf);
              // The key colour 0 matches the clear pixels of Picture(), so these leave the
              // destination as it was.
              case 2: return TransparentBlt(to, 0, 0, c.w, c.h, from, c.xs, c.ys, c.w, c.h, 0);
              default: return BitBlt(to, 0, 1, c.w, c.h, from, c.xs, c.ys, SRCCOPY);
            }
          };
          ASSERT_TRUE(run(got.dc(), sec.dc)) << "op " << op;
          ASSERT_TRUE(run(want.dc(), ref.dc)) << "op " << op;
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) ASSERT_EQ(got.Raw(x, y), want.Raw(x, y)) << "op " << op << " at " << x << "," << y;
        }
        // The origins go back to zero because the GetPixel and FillRect calls that follow use
        // unshifted coordinates.
        SetViewportOrgEx(sec.dc, 0, 0, nullptr);
        SetViewportOrgEx(ref.dc, 0, 0, nullptr);
      }
      EXPECT_EQ(GetPixel(sec.dc, 4, 3), GetPixel(ref.dc, 4, 3));
    }
    // GDI draws rows 1 and 2; the caller then rewrites row 0, and a later
    // drawing of row 4 keeps it.
    HBRUSH red = CreateSolidBrush(kRed), green = CreateSolidBrush(kGreen);
    // The bottom edge is exclusive, so this covers rows 1 and 2.
    RECT band{0, 1, W, 3};
    ASSERT_TRUE(FillRect(sec.dc, &band, red));
    // Row 3 lies between the two fills and belongs to neither; its value is kept to show that the
    // second fill leaves it alone.
    uint32_t before3 = sec.At(2, 3);
    for (int x = 0; x < W; ++x) {
      EXPECT_EQ(sec.At(x, 1), 0xFFFF0000u);
      EXPECT_EQ(sec.At(x, 2), 0xFFFF0000u);
    }
    // Neither fill can produce this translucent value, so finding it later proves the row was not
    // overwritten with an older copy.
    for (int x = 0; x < W; ++x) sec.At(x, 0) = 0x80402010u;
    RECT last{0, 4, W, 5};
    ASSERT_TRUE(FillRect(sec.dc, &last, green));
    for (int x = 0; x < W; ++x) {
      EXPECT_EQ(sec.At(x, 0), 0x80402010u) << "the caller's row stays";
      EXPECT_EQ(sec.At(x, 4), 0xFF00FF00u);
      EXPECT_EQ(sec.At(x, 1), 0xFFFF0000u);
    }
    EXPECT_EQ(sec.At(2, 3), before3);
    // GetPixel reports the stored channels as they are, without dividing them by the alpha 0x80.
    EXPECT_EQ(GetPixel(sec.dc, 3, 0), RGB(0x40, 0x20, 0x10));
    EXPECT_EQ(GetPixel(sec.dc, 3, 1), kRed);
    DeleteObject(red);
    DeleteObject(green);
  }
}

TEST(GdiDibSection, LaterWritesToTheCallersMemoryAreSeenByEveryBlit) {
  Info info = MakeInfo(4, 4, 24);  // bottom-up
  HDC dc = CreateCompatibleDC(nullptr);
  void* bitsv = nullptr;
  HBITMAP bm = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bitsv, nullptr, 0);
  SelectObject(dc, bm);
  BYTE* bits = static_cast<BYTE*>(bitsv);
  MemSurface out(4, 4);
  for (COLORREF c : {kRed, kGreen, kBlue}) {
    // Picture row 1 is memory row 2 of a bottom-up DIB.
    for (int y = 0; y < 4; ++y) PutRaw(bits, 12, 4, false, 24, 1, y, c);
    // Each blit reads a single source row, and a different one, so refreshing only the rows of the
    // first would leave the second with the previous colour.
    ASSERT_TRUE(BitBlt(out.dc(), 0, 1, 4, 1, dc, 0, 1, SRCCOPY));
    EXPECT_EQ(out.At(1, 1), c);
    ASSERT_TRUE(BitBlt(out.dc(), 0, 3, 4, 1, dc, 0, 3, SRCCOPY));
    EXPECT_EQ(out.At(1, 3), c);
    // Only success is checked here. The result goes to row 0 of the output, clear of rows 1 and 3,
    // which the next round examines.
    ASSERT_TRUE(StretchBlt(out.dc(), 0, 0, 2, 1, dc, 0, 0, 4, 2, SRCCOPY));
  }
  DeleteDC(dc);
  DeleteObject(bm);
}

}  // namespace
