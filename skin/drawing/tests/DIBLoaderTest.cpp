// Loaders and writers: bitmap files of every depth written byte by byte
// (Windows and OS/2 headers, refusals, sizes that do not fit the file), PNG
// and JPEG through the picture codecs judged by an outside tool, loading by
// extension, resampling and nine-grid resampling, GDI bitmaps both ways.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/testing/Tool.h"
#include "skin/drawing/DIBLoaders.h"
#include "skin/drawing/detail/BmpParse.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

using skintest::Bytes;
using skintest::Canvas;
using skintest::Make24;
using skintest::Mapped;
using skintest::WritePng;
using skintest::WriteTestFile;

namespace {

// The y coordinate counts from the top of the picture although the rows lie bottom-up in memory,
// so expectations in these tests read as the picture looks on the screen.
COLORREF Px(const COV_DIBBase& dib, int x, int y) { return dib.GetPixel(POINT{x, y}); }

// A Windows bitmap file: 14-byte file header, 40-byte info header, the
// palette (BGRX entries) and the rows as given (bottom row first when the
// height is positive).
std::vector<uint8_t> WindowsBmp(int32_t w, int32_t h, int bits, const std::vector<uint32_t>& palette,
                                const std::vector<uint8_t>& pixels, uint32_t compression = 0,
                                uint32_t clrUsed = 0, const std::vector<uint32_t>& masks = {}) {
  // The offset counts the two headers, the masks and the palette. With two palette entries and no
  // masks it is 14 + 40 + 8 = 62; with three masks and no palette it is 66.
  uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size() * 4 + masks.size() * 4);
  Bytes b;
  // The file header takes 2 + 4 + 2 + 2 + 4 bytes, so the pixel offset sits at byte 10 and the
  // info header starts at byte 14. Tests that damage a file rely on these positions.
  b.u8('B').u8('M').u32(offset + static_cast<uint32_t>(pixels.size())).u16(0).u16(0).u32(offset);
  // The casts keep the bit pattern of negative numbers, so a height of -1 is written as 0xFFFFFFFF
  // and reads back as a top-down picture. Nothing is checked here, which lets callers build files
  // the loader has to refuse.
  b.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(bits).u32(compression);
  b.u32(static_cast<uint32_t>(pixels.size())).u32(2835).u32(2835).u32(clrUsed).u32(0);
  // Masks follow the 40-byte header directly and come before the palette, the place where a
  // BI_BITFIELDS reader looks for them.
  for (uint32_t m : masks) b.u32(m);
  for (uint32_t p : palette) b.u32(p);
  b.raw(pixels);
  return b.data;
}

// An OS/2 bitmap file: 12-byte core header and 3-byte palette entries.
std::vector<uint8_t> Os2Bmp(int w, int h, int bits, const std::vector<uint32_t>& palette,
                            const std::vector<uint8_t>& pixels) {
  uint32_t offset = 14 + 12 + static_cast<uint32_t>(palette.size() * 3);
  Bytes b;
  b.u8('B').u8('M').u32(offset + static_cast<uint32_t>(pixels.size())).u16(0).u16(0).u32(offset);
  // The core header has no field for compression, image size or colours used. The palette length
  // follows from the depth alone, so callers must pass the full table: 2 entries for 1 bit, 256
  // for 8 bits.
  b.u32(12).u16(w).u16(h).u16(1).u16(bits);
  // Entries go out blue first without a reserved byte: 0x123456 is written as 56 34 12.
  for (uint32_t p : palette) b.u8(p & 0xFF).u8((p >> 8) & 0xFF).u8((p >> 16) & 0xFF);
  b.raw(pixels);
  return b.data;
}

// Entry i is the grey (i, i, i), for instance 5 gives 0x050505, so the colour of a converted pixel
// tells which index it had. With n up to 256 the values stay within 24 bits.
std::vector<uint32_t> Ramp(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(static_cast<uint32_t>(i * 0x010101));
  return p;
}

// Goes through a real file and LoadBMP, so opening by path is tested together with parsing. The
// result is handed back unchecked because callers use this for accepted and for refused files.
bool LoadBmpBytes(COV_DIB& dib, const std::vector<uint8_t>& bytes) {
  std::string path = WriteTestFile("case.bmp", bytes);
  return dib.LoadBMP(Mapped(path).c_str());
}

// Loads a file per case, checks the header while the picture still has the file's depth, then
// converts to 24 bits so that one pixel comparison serves the whole table. In the two-row cases
// the top and bottom rows differ, so a picture loaded upside down fails.
TEST(SkinDIBLoader, BitmapFilesOfEveryDepth) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int bits;
    // The number of entries is also the expected width. The bottom row needs the same number,
    // because one loop indexes both.
    std::vector<COLORREF> top;     // row 0 from the top after conversion to 24 bits
    std::vector<COLORREF> bottom;  // last row
  };
  // Index 0 is black and index 1 white. Bits are read from the high end, so 0xA0, or 1010 0000,
  // gives white, black, white for a width of 3.
  std::vector<uint32_t> two = {0x000000, 0xFFFFFF};
  std::vector<uint32_t> sixteen = Ramp(16);
  // Entry 5 leaves the grey ramp and gets three different channels, so swapped red and blue would
  // show. The byte 0x50 holds index 5 in its high nibble and index 0 in its low one: the coloured
  // pixel comes first.
  sixteen[5] = 0x112233;
  std::vector<uint32_t> pal256 = Ramp(256);
  pal256[7] = 0xAABBCC;
  // Channels of five bits are widened by a shift of three, so full red is 31 × 8 = 248 and not
  // 255; six-bit green reaches 63 × 4 = 252. Where there are two rows, the first in the data is
  // the bottom one: the 24-bit bytes 4, 5, 6 belong to the top pixel and read as RGB(6, 5, 4).
  Case cases[] = {
      // 1 bpp 3 × 2: bottom row 101, top row 010 (rows padded to 4 bytes).
      {"1bpp", WindowsBmp(3, 2, 1, two, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), 1,
       {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)}, {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)}},
      {"4bpp", WindowsBmp(2, 2, 4, sixteen, {0x50, 0, 0, 0, 0x05, 0, 0, 0}), 4, {RGB(0, 0, 0), RGB(0x11, 0x22, 0x33)},
       {RGB(0x11, 0x22, 0x33), RGB(0, 0, 0)}},
      {"8bpp", WindowsBmp(2, 2, 8, pal256, {7, 1, 0, 0, 2, 7, 0, 0}), 8, {RGB(2, 2, 2), RGB(0xAA, 0xBB, 0xCC)},
       {RGB(0xAA, 0xBB, 0xCC), RGB(1, 1, 1)}},
      // 16 bpp 5-5-5: 0x7C00 red, 0x001F blue.
      {"16bpp", WindowsBmp(2, 1, 16, {}, {0x00, 0x7C, 0x1F, 0x00}), 16, {RGB(248, 0, 0), RGB(0, 0, 248)},
       {RGB(248, 0, 0), RGB(0, 0, 248)}},
      {"16bpp bitfields 5-6-5", WindowsBmp(1, 1, 16, {}, {0xE0, 0x07, 0, 0}, BI_BITFIELDS, 0, {0xF800, 0x07E0, 0x001F}),
       16, {RGB(0, 252, 0)}, {RGB(0, 252, 0)}},
      {"24bpp", WindowsBmp(1, 2, 24, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 24, {RGB(6, 5, 4)}, {RGB(3, 2, 1)}},
      {"32bpp", WindowsBmp(1, 2, 32, {}, {1, 2, 3, 9, 4, 5, 6, 9}), 32, {RGB(6, 5, 4)}, {RGB(3, 2, 1)}},
      {"8bpp with a short palette", WindowsBmp(2, 1, 8, {0x0000FF, 0x00FF00}, {1, 0, 0, 0}, 0, 2), 8,
       {RGB(0, 255, 0), RGB(0, 0, 255)}, {RGB(0, 255, 0), RGB(0, 0, 255)}},
      {"OS/2 8bpp", Os2Bmp(2, 1, 8, pal256, {7, 3, 0, 0}), 8, {RGB(0xAA, 0xBB, 0xCC), RGB(3, 3, 3)},
       {RGB(0xAA, 0xBB, 0xCC), RGB(3, 3, 3)}},
      {"OS/2 1bpp", Os2Bmp(2, 1, 1, two, {0x80, 0, 0, 0}), 1, {RGB(255, 255, 255), RGB(0, 0, 0)},
       {RGB(255, 255, 255), RGB(0, 0, 0)}},
  };
  for (auto& c : cases) {
    COV_DIB dib;
    ASSERT_TRUE(LoadBmpBytes(dib, c.file)) << c.name;
    // The loader keeps the depth of the file; conversion is a separate step that the caller asks
    // for.
    EXPECT_EQ(dib.GetBitCount(), c.bits) << c.name;
    EXPECT_EQ(dib.GetWidth(), static_cast<LONG>(c.top.size())) << c.name;
    EXPECT_EQ(dib.GetFlags() & OVDIB_OWNS, DWORD{OVDIB_OWNS}) << c.name;
    // Holds for the OS/2 cases too: their 12-byte header has to come out as a 40-byte one, so
    // later code deals with a single layout.
    EXPECT_EQ(dib.GetHeader()->bmiHeader.biSize, 40u) << c.name;
    // The loader fills in the image size, which an OS/2 header does not carry. The 3 × 2 picture
    // of 1 bit has a stride of 4 and so a size of 8.
    EXPECT_EQ(dib.GetHeader()->bmiHeader.biSizeImage, static_cast<DWORD>(dib.GetStride() * dib.GetHeight())) << c.name;
    // ConvertBitDepth returns false when the picture already has the requested depth, so the
    // 24-bit case has to skip it.
    if (c.bits != 24) {
      ASSERT_TRUE(dib.ConvertBitDepth(24)) << c.name;
    }
    LONG last = dib.GetHeight() - 1;
    for (size_t x = 0; x < c.top.size(); ++x) {
      EXPECT_EQ(Px(dib, static_cast<int>(x), 0), c.top[x]) << c.name << " top " << x;
      EXPECT_EQ(Px(dib, static_cast<int>(x), last), c.bottom[x]) << c.name << " bottom " << x;
    }
  }
}

// Checks the last palette entry, where a wrong entry size does the greatest harm: entry 255 starts
// at byte 765 of the file's table of 3-byte entries but at byte 1020 of the table in memory.
TEST(SkinDIBLoader, Os2PaletteEntriesAreWidened) {
  COV_DIB dib;
  std::vector<uint32_t> pal = Ramp(256);
  pal[255] = 0x123456;
  ASSERT_TRUE(LoadBmpBytes(dib, Os2Bmp(1, 1, 8, pal, {255, 0, 0, 0})));
  // The file has no colour count to copy, so the loader must write the 256 that follows from 8
  // bits per pixel.
  EXPECT_EQ(dib.GetHeader()->bmiHeader.biClrUsed, 256u);
  RGBQUAD q = dib.GetHeader()->bmiColors[255];
  EXPECT_EQ(q.rgbBlue, 0x56);
  EXPECT_EQ(q.rgbGreen, 0x34);
  EXPECT_EQ(q.rgbRed, 0x12);
  EXPECT_EQ(q.rgbReserved, 0);
}

// A refused load must return false and leave the picture held before as it was. The broken files
// are mostly made by changing one thing in a file that loads, so that the named defect is the one
// that counts.
TEST(SkinDIBLoader, RefusedFilesLeaveThePreviousPicture) {
  std::vector<uint8_t> good = WindowsBmp(1, 1, 24, {}, {1, 2, 3, 0});
  // Byte 14 is the low byte of the info header's size; changing it turns 40 into 108 and leaves
  // the rest of the file as it was.
  std::vector<uint8_t> v4 = good;
  v4[14] = 108;  // a BITMAPV4HEADER
  std::vector<uint8_t> signature = good;
  signature[0] = 'X';
  // The good file has 14 + 40 + 4 = 58 bytes and its last byte is row padding. A file that lacks
  // just this byte is refused as well: rows count with their full stride.
  std::vector<uint8_t> truncatedPixels(good.begin(), good.end() - 1);
  // Thirty bytes hold the whole file header but just 16 of the info header's 40 bytes.
  std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
  std::vector<uint8_t> offsetPastEnd = good;
  // Bytes 10 and 11 are the low half of the little-endian pixel offset, which becomes 0xFFF0 =
  // 65520 in a file of 58 bytes.
  offsetPastEnd[10] = 0xF0;
  offsetPastEnd[11] = 0xFF;
  // Dimensions whose pixel size does not fit the file (and would overflow
  // 32-bit arithmetic).
  std::vector<uint8_t> huge = WindowsBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, {}, {0, 0, 0, 0});
  // A row of 0x40000000 pixels at 4 bytes takes 2^32 bytes, which is 0 in 32-bit arithmetic. A
  // size check done in 32 bits would find that the file is long enough.
  std::vector<uint8_t> wide = WindowsBmp(0x40000000, 1, 32, {}, {0, 0, 0, 0});
  // RLE data is not decoded: its bytes do not fill stride × height.
  std::vector<uint8_t> rle = WindowsBmp(4, 4, 8, Ramp(2), {0x04, 0x01, 0x00, 0x01}, 1 /* BI_RLE8 */, 2);
  // Eight bits can address 256 entries, so a header that claims 257 is refused.
  std::vector<uint8_t> tooManyColours = WindowsBmp(1, 1, 8, {}, {0, 0, 0, 0}, 0, 257);
  std::vector<uint8_t> badDepth = WindowsBmp(1, 1, 7, {}, {0, 0, 0, 0});
  // Zero rows need zero pixel bytes, so a comparison with the file size would let this file pass;
  // the height needs a check of its own.
  std::vector<uint8_t> zeroHeight = WindowsBmp(1, 0, 24, {}, {});
  // In the last case the colour count of 0 stands for the full 256 entries of an 8-bit picture,
  // 1024 bytes, while the file ends right after its headers.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"header size 108", v4},
      {"top-down", WindowsBmp(1, -1, 24, {}, {1, 2, 3, 0})},
      {"signature", signature},
      {"pixels cut short", truncatedPixels},
      {"header cut short", truncatedHeader},
      {"empty", {}},
      {"pixel offset past the end", offsetPastEnd},
      {"huge dimensions", huge},
      {"wide rows", wide},
      {"RLE8", rle},
      {"257 colours", tooManyColours},
      {"7 bits per pixel", badDepth},
      {"zero height", zeroHeight},
      {"palette cut short", WindowsBmp(1, 1, 8, {}, {}, 0, 0)},
  };
  for (auto& c : cases) {
    COV_DIB dib;
    // A pixel of a known colour is loaded first; finding it again afterwards shows that the failed
    // load did not free or overwrite the picture.
    Make24(dib, 1, 1, [](int, int) { return RGB(9, 9, 9); });
    EXPECT_FALSE(LoadBmpBytes(dib, c.file)) << c.name;
    EXPECT_EQ(Px(dib, 0, 0), RGB(9, 9, 9)) << c.name;
  }
  COV_DIB dib;
  EXPECT_FALSE(dib.LoadBMP(L""));
  EXPECT_FALSE(dib.LoadBMP(Mapped(skintest::TestPath("missing.bmp")).c_str()));
  EXPECT_FALSE(dib.LoadBMP(nullptr));
}

// The extension picks the loader without regard to case, and the contents must then suit that
// loader. The name is set even when loading fails, so a name is no proof that its file was loaded.
TEST(SkinDIBLoader, LoadFromFileChoosesByExtensionAndAlwaysSetsTheName) {
  std::string bmp = WriteTestFile("x.BMP", WindowsBmp(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}));
  COV_DIB dib;
  ASSERT_TRUE(dib.LoadFromFile(Mapped(bmp).c_str(), 6));
  EXPECT_EQ(std::wstring(dib.GetName().GetString()), Mapped(bmp));
  // The source rectangle is set to the whole picture, here 2 × 1.
  EXPECT_EQ(dib.GetSourceRect().right, 2);
  EXPECT_EQ(dib.GetSourceRect().bottom, 1);

  // A bitmap file named .gif: nothing loads, the name and rectangle follow
  // what the bitmap holds.
  std::string gif = WriteTestFile("x.gif", WindowsBmp(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_FALSE(dib.LoadFromFile(Mapped(gif).c_str(), 6));
  EXPECT_EQ(std::wstring(dib.GetName().GetString()), Mapped(gif));
  EXPECT_EQ(dib.GetWidth(), 2) << "the previous picture stays";
  EXPECT_EQ(dib.GetSourceRect().right, 2);

  // With no earlier picture the rectangle ends up empty. Its right edge is 0 although GetWidth
  // reports -1 for an empty bitmap.
  COV_DIB fresh;
  EXPECT_FALSE(fresh.LoadFromFile(Mapped(gif).c_str(), 6));
  EXPECT_EQ(fresh.GetSourceRect().right, 0);

  // A JPEG loader refuses what is not a JPEG file.
  std::string fakeJpeg = WriteTestFile("x.jpeg", WindowsBmp(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_FALSE(fresh.LoadFromFile(Mapped(fakeJpeg).c_str(), 6));
}

// The four pixels are, from the top left, opaque red, half-transparent green, clear and opaque
// white. The type selects the result: 6 gives 32 bits premultiplied, 2 gives 32 bits with straight
// colours, 0 gives 24 bits.
TEST(SkinDIBLoader, PngArrivesPremultipliedAndBottomUp) {
  std::string path = WritePng("four.png");
  auto id = sonvera::testing::RunTool({"identify", "-format", "%m %w %h", path});
  // The outside tool is optional: where it cannot be run this check drops out and the rest of the
  // test still counts.
  if (id.started && id.exitCode == 0) {
    EXPECT_EQ(id.out, "PNG 2 2");
  }

  struct Case {
    int type;
    int bits;
    bool premultiplied;
  } cases[] = {{6, 32, true}, {2, 32, false}, {0, 24, false}};
  for (const auto& c : cases) {
    COV_DIB dib;
    std::wstring upper = Mapped(path);
    ASSERT_TRUE(dib.LoadGDIPlus(upper.c_str(), c.type)) << c.type;
    EXPECT_EQ(dib.GetBitCount(), c.bits);
    EXPECT_EQ(dib.IsPremultiplied(), c.premultiplied);
    // A positive height in the header marks rows stored from the bottom up.
    EXPECT_GT(dib.GetHeader()->bmiHeader.biHeight, 0);
    // Both pixels compared here are opaque. Premultiplying by 255 / 255 does not change them, so
    // the same colours are expected for the three types.
    EXPECT_EQ(Px(dib, 0, 0), RGB(255, 0, 0)) << c.type;
    EXPECT_EQ(Px(dib, 1, 1), RGB(255, 255, 255)) << c.type;
    if (c.type == 6) {
      // Pixels are stored blue, green, red, alpha, so index 1 is green and index 3 alpha. Full
      // green at alpha 128 becomes 255 × 128 / 255 = 128; the tolerance of 1 leaves room for
      // rounding.
      const BYTE* half = dib.Row(0) + 4;
      EXPECT_EQ(half[3], 0x80);
      EXPECT_NEAR(half[1], 0x80, 1) << "green premultiplied by its alpha";
      EXPECT_EQ(dib.Row(1)[3], 0) << "clear pixel";
      EXPECT_EQ(dib.Row(1)[0], 0);
    }
  }
  COV_DIB dib;
  EXPECT_FALSE(dib.LoadGDIPlus(Mapped(path).c_str(), 5)) << "no such type";

  // .PNG in capitals goes through the codecs too.
  std::string copy = skintest::TestPath("UPPER.PNG");
  // The file is moved, not copied: from here on nothing exists under the old path, and later steps
  // must use the new one.
  std::rename(path.c_str(), copy.c_str());
  ASSERT_TRUE(dib.LoadFromFile(Mapped(copy).c_str(), 6));
  EXPECT_TRUE(dib.IsPremultiplied());
}

// A PNG written by python's zlib (translucent, clear, opaque pixels, an
// odd width) arrives as ImageMagick decodes it: bottom-up rows,
// premultiplied with (c * a + 127) / 255 for type 6, straight colours with
// the alpha dropped for types 2 and 0.
TEST(SkinDIBLoader, PngMatchesImageMagicksDecodeFlippedAndPremultiplied) {
  // With 37 pixels a 24-bit row has 111 bytes of colour and a stride of 112, so code that takes
  // width × 3 for the stride drifts by a byte per row.
  const int W = 37, H = 23;
  std::string path = skintest::TestPath("mixed.png");
  // The alpha follows from (x + 2y) % 4: row 0 starts opaque, clear, translucent, translucent. The
  // "| 1" keeps translucent pixels from becoming clear. Clear pixels keep their colour bytes, so
  // types 2 and 0 must hand over the colour under a zero alpha. The zero byte before each row is
  // PNG's "no filter" mark.
  const char* script = R"(
import struct, sys, zlib
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rows = b''
for y in range(h):
    rows += b'\0'
    for x in range(w):
        v = ((x * 13 + y * 71) * 2654435761) & 0xFFFFFFFF
        k = (x + 2 * y) % 4
        a = 255 if k == 0 else 0 if k == 1 else (v >> 24) | 1
        rows += bytes([(v >> 16) & 255, (v >> 8) & 255, v & 255, a])
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xFFFFFFFF)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
open(path, 'wb').write(png)
)";
  auto made = sonvera::testing::RunTool({"python3", "-c", script, std::to_string(W), std::to_string(H), path});
  // A tool that is not installed skips the test, while a tool that runs and fails makes it fail.
  if (!made.started) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The tool writes bare pixels to its output: four bytes each in the order red, green, blue,
  // alpha, top row first, without a header or row padding.
  auto raw = sonvera::testing::RunTool({"convert", path, "-depth", "8", "rgba:-"});
  if (!raw.started) GTEST_SKIP() << "ImageMagick is not installed";
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // The comparison below computes addresses in this output, so its length is settled first: 37 ×
  // 23 × 4 = 3404 bytes.
  ASSERT_EQ(raw.out.size(), static_cast<size_t>(W) * H * 4);

  for (int type : {6, 2, 0}) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    COV_DIB dib;
    ASSERT_TRUE(dib.LoadFromFile(Mapped(path).c_str(), type));
    ASSERT_EQ(dib.GetWidth(), W);
    ASSERT_EQ(dib.GetHeight(), H);
    ASSERT_GT(dib.GetHeader()->bmiHeader.biHeight, 0) << "bottom-up";
    const int bpp = type == 0 ? 3 : 4;
    ASSERT_EQ(dib.GetBitCount(), bpp * 8);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const auto* m = reinterpret_cast<const uint8_t*>(raw.out.data()) + (static_cast<size_t>(y) * W + x) * 4;
        uint32_t r = m[0], g = m[1], b = m[2], a = m[3];
        // Memory row H - 1 - y holds picture row y.
        const BYTE* p = dib.GetBits() + static_cast<size_t>(H - 1 - y) * dib.GetStride() + x * bpp;
        // Expected bytes are listed in memory order, blue first. Type 2 has to deliver 255 as the
        // fourth byte, and for type 0 that entry is not compared.
        uint32_t want[4] = {b, g, r, 255};
        if (type == 6) {
          // Adding 127 rounds to the nearest value: colour 3 at alpha 128 gives 511 / 255 = 2,
          // where plain division would give 384 / 255 = 1.
          auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
          want[0] = pm(b);
          want[1] = pm(g);
          want[2] = pm(r);
          want[3] = a;
        }
        for (int i = 0; i < bpp; ++i)
          ASSERT_EQ(p[i], want[i]) << "pixel " << x << "," << y << " byte " << i;
      }
  }
}

TEST(SkinDIBLoader, JpegRoundTripAndQuality) {
  // EncoderQuality clamps its input to 0..1 and scales it to 0..100 with rounding: 0.754 gives 75
  // and 0.755 gives 76, while 1.7 and -0.2 end at the limits.
  struct Quality {
    float in;
    int out;
  } qualities[] = {{1.7f, 100}, {-0.2f, 0}, {0.5f, 50}, {0.754f, 75}, {0.755f, 76}};
  for (const auto& q : qualities) EXPECT_EQ(COV_DIBWriterToJPG::EncoderQuality(q.in), q.out) << q.in;

  COV_DIB dib;
  // Four red columns and three blue ones. The odd width makes a stride of 24 for 21 bytes of
  // colour, so the writer has to step over the padding.
  Make24(dib, 7, 3, [](int x, int) { return x < 4 ? RGB(250, 10, 10) : RGB(10, 10, 250); });
  std::string path = skintest::TestPath("seven.jpg");
  ASSERT_TRUE(dib.SaveJPG(Mapped(path).c_str(), 0.95f));
  auto id = sonvera::testing::RunTool({"identify", "-format", "%m %w %h", path});
  if (id.started && id.exitCode == 0) {
    EXPECT_EQ(id.out, "JPEG 7 3");
  }

  COV_DIB back;
  ASSERT_TRUE(back.LoadFromFile(Mapped(path).c_str(), 6));
  // JPEG carries no alpha, so the result has 24 bits although type 6 makes a 32-bit picture of a
  // PNG.
  EXPECT_EQ(back.GetBitCount(), 24);
  EXPECT_EQ(back.GetWidth(), 7);
  EXPECT_EQ(back.GetStride(), 24) << "21 bytes of pixels and 3 of padding";
  // The outermost columns lie farthest from the change of colour between columns 3 and 4. JPEG
  // loses detail, so the channels are held to wide bounds and not to exact values.
  COLORREF left = Px(back, 0, 1), right = Px(back, 6, 1);
  EXPECT_GT(GetRValue(left), 200);
  EXPECT_LT(GetBValue(left), 60);
  EXPECT_GT(GetBValue(right), 200);

  // The quality written, as an outside tool estimates it from the tables.
  for (const auto& q : {Quality{1.7f, 100}, Quality{0.5f, 50}, Quality{0.2f, 20}}) {
    // The passes share one file name, so SaveJPG also has to replace a file that is already there.
    std::string file = skintest::TestPath("q.jpg");
    ASSERT_TRUE(dib.SaveJPG(Mapped(file).c_str(), q.in));
    auto quality = sonvera::testing::RunTool({"identify", "-format", "%Q", file});
    if (quality.started && quality.exitCode == 0) {
      EXPECT_EQ(quality.out, std::to_string(q.out)) << q.in;
    }
  }

  COV_DIB notRgb;
  ASSERT_TRUE(notRgb.Create(2, 2, 32, 0));
  EXPECT_FALSE(notRgb.SaveJPG(Mapped(skintest::TestPath("no.jpg")).c_str(), 0.5f)) << "24-bit pictures only";
}

// Bits handed over with their header become a picture whose JPEG file
// libjpeg's own decoder reads with the rows top first and the colours in
// place: quarters red, green / blue, white on the screen.
TEST(SkinDIBLoader, PictureFromBitsSavedAsJpegReadsBackThroughDjpeg) {
  // The stride is (96 + 3) & ~3 = 96, so these rows have no padding.
  constexpr int W = 32, H = 16, kStride = (W * 3 + 3) & ~3;
  BITMAPINFO info{};
  // The positive height declares the rows bottom-up, which the fill loop below has to follow.
  info.bmiHeader = {40, W, H, 1, 24, BI_RGB, static_cast<DWORD>(kStride * H), 0, 0, 0, 0};
  std::vector<BYTE> bits(static_cast<size_t>(kStride) * H);
  // This function fills the picture and later supplies the expected colours. Both uses count y
  // from the top, so a flip anywhere in the chain swaps the red and blue quarters and is noticed.
  const auto colourAt = [](int x, int yFromTop) {
    if (yFromTop < H / 2) return x < W / 2 ? RGB(255, 0, 0) : RGB(0, 255, 0);
    return x < W / 2 ? RGB(0, 0, 255) : RGB(255, 255, 255);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Bottom-up rows: the first row in memory is the picture's last.
      BYTE* p = &bits[static_cast<size_t>(H - 1 - y) * kStride + static_cast<size_t>(x) * 3];
      const COLORREF c = colourAt(x, y);
      // Memory order is blue, green, red, the reverse of the order in the decoded file.
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  COV_DIB dib;
  EXPECT_FALSE(dib.CopyFromMemory(nullptr, bits.data()));
  ASSERT_TRUE(dib.CopyFromMemory(&info, bits.data()));
  ASSERT_EQ(dib.GetWidth(), W);
  ASSERT_EQ(dib.GetHeight(), H);
  const std::string path = skintest::TestPath("frombits.jpg");
  ASSERT_TRUE(dib.SaveJPG(Mapped(path).c_str(), 1.0f));
  // Failure to create the file has to come back as false.
  EXPECT_FALSE(dib.SaveJPG(Mapped(skintest::TestPath("no/such/folder/x.jpg")).c_str(), 1.0f));

  const std::string ppm = skintest::TestPath("frombits.ppm");
  auto decoded = sonvera::testing::RunTool({"djpeg", "-pnm", "-outfile", ppm, path});
  if (!decoded.started) GTEST_SKIP() << "djpeg is not installed";
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  FILE* f = std::fopen(ppm.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int width = 0, height = 0, maxValue = 0;
  ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &width, &height, &maxValue), 3);
  // The format stops after the last digit, so the single whitespace byte that ends the header is
  // still unread. Without this read the samples would be shifted by one byte. A space at the end
  // of the format would not do, since it could also swallow pixel bytes that look like whitespace.
  std::fgetc(f);
  ASSERT_EQ(width, W);
  ASSERT_EQ(height, H);
  ASSERT_EQ(maxValue, 255);
  std::vector<unsigned char> rgb(static_cast<size_t>(W) * H * 3);
  ASSERT_EQ(std::fread(rgb.data(), 1, rgb.size(), f), rgb.size());
  std::fclose(f);
  // Away from the quarters' edges, where JPEG blurs the colours.
  for (int y : {2, 5, 10, 13})
    for (int x : {3, 10, 20, 28}) {
      const COLORREF want = colourAt(x, y);
      // Rows of this format come top first and without padding, so neither a flip nor a stride is
      // needed.
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      EXPECT_NEAR(p[0], GetRValue(want), 24) << x << "," << y;
      EXPECT_NEAR(p[1], GetGValue(want), 24) << x << "," << y;
      EXPECT_NEAR(p[2], GetBValue(want), 24) << x << "," << y;
    }
}

TEST(SkinDIBLoader, ResamplingTilesAndStretches) {
  COV_DIB src;
  // Red and green encode the source position, so a result pixel tells where it came from. Blue is
  // 5 throughout, which keeps copied pixels apart from untouched zero ones, even the copy of
  // source pixel (0, 0).
  Make24(src, 10, 10, [](int x, int y) { return RGB(x * 20, y * 20, 5); });
  COV_DIB tiled;
  // Flag 2 repeats the rectangle across the width. Ten columns fill 25 as two and a half tiles, so
  // column 24 shows source column 4.
  ASSERT_TRUE(tiled.CopyResampled(src, RECT{0, 0, 10, 10}, 25, 10, 2, 1));
  EXPECT_EQ(tiled.GetWidth(), 25);
  for (int x : {0, 3, 10, 13, 20, 24}) EXPECT_EQ(Px(tiled, x, 4), RGB((x % 10) * 20, 80, 5)) << x;

  COV_DIB both;
  // Flags 2 and 4 together repeat in both directions, starting from the rectangle and not from the
  // source's origin. Target pixel (4, 3) comes from source (2 + 1, 2 + 1) and is RGB(60, 60, 5).
  ASSERT_TRUE(both.CopyResampled(src, RECT{2, 2, 5, 4}, 7, 5, 2 | 4, 1));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(Px(both, x, y), RGB((2 + x % 3) * 20, (2 + y % 2) * 20, 5)) << x << "," << y;

  // Without flags the crop is pasted at (0, 0): the rest stays zero.
  COV_DIB plain;
  ASSERT_TRUE(plain.CopyResampled(src, RECT{0, 0, 4, 4}, 6, 6, 0, 1));
  EXPECT_EQ(Px(plain, 3, 3), RGB(60, 60, 5));
  EXPECT_EQ(Px(plain, 5, 5), RGB(0, 0, 0));

  COV_DIB stretched;
  // Flag 1 stretches; with 0 as the last argument no colours are mixed. Doubling 2 × 2 pixels maps
  // target (1, 1) to source (0, 0) and (3, 2) to (1, 1).
  ASSERT_TRUE(stretched.CopyResampled(src, RECT{0, 0, 2, 2}, 4, 4, 1, 0));
  EXPECT_EQ(Px(stretched, 1, 1), RGB(0, 0, 5));
  EXPECT_EQ(Px(stretched, 3, 2), RGB(20, 20, 5));

  // Target of the rectangle's size: a plain crop.
  COV_DIB same;
  ASSERT_TRUE(same.CopyResampled(src, RECT{1, 1, 3, 3}, 2, 2, 1, 1));
  EXPECT_EQ(Px(same, 0, 0), RGB(20, 20, 5));
  // The bitmap remembers which part of the source it was cut from.
  EXPECT_EQ(same.GetSourceRect().left, 1);
}

// Margins of 4 split the 12 × 12 source into nine 4 × 4 parts. In the 40 × 20 target the corners
// keep their size and the centre grows to 32 × 12. The right corners start at target column 36 and
// come from source column 8.
TEST(SkinDIBLoader, NineGridResamplingKeepsCornersUnscaled) {
  COV_DIB src;
  Make24(src, 12, 12, [](int x, int y) { return RGB(x * 20, y * 20, 9); });
  COV_DIB out;
  int modes[4] = {1, 1, 1, 1};
  ASSERT_TRUE(out.CopyRectFrom(src, RECT{0, 0, 12, 12}, RECT{4, 4, 4, 4}, 40, 20, 1, modes, 0));
  EXPECT_EQ(out.GetWidth(), 40);
  EXPECT_EQ(out.GetHeight(), 20);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Px(out, x, y), RGB(x * 20, y * 20, 9));
      EXPECT_EQ(Px(out, 36 + x, y), RGB((8 + x) * 20, y * 20, 9));
      EXPECT_EQ(Px(out, x, 16 + y), RGB(x * 20, (8 + y) * 20, 9));
      EXPECT_EQ(Px(out, 36 + x, 16 + y), RGB((8 + x) * 20, (8 + y) * 20, 9));
    }
  // The centre comes from the source's centre (columns and rows 4..7).
  COLORREF c = Px(out, 20, 10);
  // Source columns 4 to 7 have red values 80 to 140. Interpolating among them cannot leave that
  // range, so a value outside would mean that neighbouring parts bleed into the centre.
  EXPECT_GE(GetRValue(c), 80);
  EXPECT_LE(GetRValue(c), 140);

  // Edge mode 2 on the top edge tiles its 4 columns across 32.
  int tileTop[4] = {1, 2, 1, 1};
  // The output bitmap is used again, so the call must replace the earlier picture. The top strip
  // holds eight whole tiles: column 9 shows source column 4 + 5 % 4 = 5, red 100. Row 1 is
  // unscaled, hence the green of 20.
  ASSERT_TRUE(out.CopyRectFrom(src, RECT{0, 0, 12, 12}, RECT{4, 4, 4, 4}, 40, 20, 1, tileTop, 0));
  for (int x = 4; x < 36; ++x) EXPECT_EQ(Px(out, x, 1), RGB((4 + (x - 4) % 4) * 20, 20, 9)) << x;
}

TEST(SkinDIBLoader, GdiBitmapsBothWays) {
  Canvas canvas(3, 2);
  canvas.Set(0, 0, 0xFF102030u);
  canvas.Set(2, 1, 0xFFA0B0C0u);
  // A screen-compatible bitmap that no DC holds.
  HDC mem = CreateCompatibleDC(nullptr);
  // The bitmap is made to match the canvas and not the new memory DC. A fresh memory DC holds a
  // monochrome bitmap, and a bitmap compatible with it would lose the colours.
  HBITMAP copy = CreateCompatibleBitmap(canvas.dc(), 3, 2);
  HGDIOBJ old = SelectObject(mem, copy);
  BitBlt(mem, 0, 0, 3, 2, canvas.dc(), 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it is read, because GetDIBits requires that it is not
  // selected into one; the DC is then free to be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  COV_DIB dib;
  ASSERT_TRUE(dib.LoadFromBitmap(copy));
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetHeight(), 2);
  EXPECT_EQ(Px(dib, 0, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(Px(dib, 2, 1), RGB(0xA0, 0xB0, 0xC0));
  // The load did not take the handle over, so deleting it remains the test's task.
  DeleteObject(copy);
  EXPECT_FALSE(dib.LoadFromBitmap(nullptr));
  EXPECT_EQ(dib.GetWidth(), 3);

  // 200 × 100 into 100 × 100: fitted 100 × 50 at (0, 25) on the
  // background; with the fill flag 200 × 100 at (0, 0), cut.
  COV_DIB wide;
  Make24(wide, 200, 100, [](int x, int) { return x < 100 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  // Fitting halves the picture, so target rows 25 to 74 are covered: (10, 30) shows source column
  // 20, red, and (90, 70) column 180, blue. Rows 10 and 90 show the green background. Filling
  // keeps the scale at 1, so just the red left half is visible.
  struct Case {
    bool fill;
    int x, y;
    COLORREF expected;
  } cases[] = {{false, 10, 10, RGB(0, 255, 0)}, {false, 10, 30, RGB(255, 0, 0)}, {false, 90, 70, RGB(0, 0, 255)},
               {false, 50, 90, RGB(0, 255, 0)}, {true, 10, 10, RGB(255, 0, 0)},  {true, 90, 90, RGB(255, 0, 0)}};
  for (const auto& c : cases) {
    CBitmap target;
    ASSERT_TRUE(wide.ToBitmap(target, 100, 100, RGB(0, 255, 0), c.fill));
    BITMAP info = {};
    ASSERT_NE(GetObjectW(target.m_hObject, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 100);
    EXPECT_EQ(info.bmHeight, 100);
    COV_DIB back;
    ASSERT_TRUE(back.LoadFromBitmap(static_cast<HBITMAP>(target.m_hObject)));
    ASSERT_TRUE(back.GetBitCount() == 32 || back.ConvertBitDepth(24));
    EXPECT_EQ(Px(back, c.x, c.y), c.expected) << c.fill << " " << c.x << "," << c.y;
  }
}

TEST(SkinDIBLoader, ParserBoundsEveryRead) {
  // Every prefix of a valid file is refused without reading past it.
  std::vector<uint8_t> good = WindowsBmp(3, 2, 8, Ramp(4), {0, 1, 2, 0, 3, 2, 1, 0}, 0, 4);
  for (size_t n = 0; n < good.size(); ++n) {
    // The prefix gets a buffer of exactly n bytes. A read past its end then leaves the allocation,
    // where a memory checker can notice it; a short length on the full buffer would hide such a
    // read.
    std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<long>(n));
    COVDIBData out;
    EXPECT_FALSE(ovdib::detail::ParseBmp(prefix.data(), prefix.size(), out)) << n;
    // After a refusal the output still holds no header, so there is nothing for the caller to
    // release.
    EXPECT_EQ(out.header, nullptr);
  }
  COVDIBData out;
  ASSERT_TRUE(ovdib::detail::ParseBmp(good.data(), good.size(), out));
  EXPECT_EQ(out.header->bmiHeader.biClrUsed, 4u);
  // Three pixels of 8 bits have a stride of 4, so byte 4 starts the second row of the file, whose
  // first index is 3.
  EXPECT_EQ(out.bits[4], 3);
  // Whoever calls the parser releases the result with Free, which also clears the pointers.
  out.Free();
  EXPECT_EQ(out.bits, nullptr);
}

TEST(SkinDIBLoader, BitmapResourceOfTheModule) {
  using namespace sonvera::win32;
  HMODULE program = GetModuleHandleW(nullptr);
  std::vector<uint8_t> file = WindowsBmp(2, 1, 24, {}, {10, 20, 30, 40, 50, 60, 0, 0});
  RegisterResource(program, RT_BITMAP, 4711, 0, res::BitmapResourceFromBmpFile(file));
  // The resource handle is shared by the whole module, so the old one is kept and put back at the
  // end. Otherwise later code would look for its resources in the wrong place.
  HINSTANCE old = AfxGetResourceHandle();
  AfxSetResourceHandle(program);
  COV_DIB dib;
  ASSERT_TRUE(dib.LoadFromResource(4711));
  EXPECT_EQ(dib.GetWidth(), 2);
  EXPECT_EQ(Px(dib, 0, 0), RGB(30, 20, 10));
  EXPECT_EQ(Px(dib, 1, 0), RGB(60, 50, 40));
  EXPECT_FALSE(dib.LoadFromResource(4712));
  // An unknown identifier is refused and the picture loaded before stays.
  EXPECT_EQ(dib.GetWidth(), 2);
  AfxSetResourceHandle(old);
}

}  // namespace
