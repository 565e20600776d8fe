// Bitmaps: start-up, creation, pixels, LockBits conversions and strides,
// RotateFlip, cloning.

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/gdiplus/tests/GdiplusTestUtil.h"

using namespace Gdiplus;
using sonvera::gdiplus::testing::GdiPlusTest;
using sonvera::gdiplus::testing::Pixels;
using sonvera::gdiplus::testing::Premul;

// Two startups give two different tokens, and the layer stays usable until both have been shut
// down. Creating a bitmap is the probe: refused before the first startup, accepted while t2 is
// still held, refused again at the end. The test relies on no other startup being active while it
// runs, so it does not use the fixture of the tests below.
TEST(GdiPlusStartup, ObjectsNeedStartupAndTokensNest) {
  GpBitmap* b = nullptr;
  EXPECT_EQ(DllExports::GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &b), GdiplusNotInitialized);
  GdiplusStartupInput input;
  ULONG_PTR t1 = 0, t2 = 0;
  ASSERT_EQ(GdiplusStartup(&t1, &input, nullptr), Ok);
  ASSERT_EQ(GdiplusStartup(&t2, &input, nullptr), Ok);
  EXPECT_NE(t1, t2);
  GdiplusShutdown(t1);
  ASSERT_EQ(DllExports::GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &b), Ok);
  DllExports::GdipDisposeImage(b);
  GdiplusShutdown(t2);
  EXPECT_EQ(DllExports::GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &b), GdiplusNotInitialized);
}

// The accepted startup in the middle is shut down again, otherwise its token would keep the layer
// running for later tests.
TEST(GdiPlusStartup, RejectsBadInput) {
  ULONG_PTR t = 0;
  GdiplusStartupInput input;
  input.GdiplusVersion = 4;
  EXPECT_EQ(GdiplusStartup(&t, &input, nullptr), UnsupportedGdiplusVersion);
  // The TRUE suppresses the GDI+ background thread. The caller then needs the hooks returned
  // through the output structure, so the same input fails without one and succeeds with one.
  GdiplusStartupInput noThread(nullptr, TRUE, FALSE);
  EXPECT_EQ(GdiplusStartup(&t, &noThread, nullptr), InvalidParameter);
  GdiplusStartupOutput out{};
  ASSERT_EQ(GdiplusStartup(&t, &noThread, &out), Ok);
  EXPECT_NE(out.NotificationHook, nullptr);
  GdiplusShutdown(t);
  // The input still asks for version 4 here, so the expected InvalidParameter also fixes the order
  // of the checks: a null token is reported before an unsupported version.
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
}

using GdiPlusBitmap = GdiPlusTest;

// A size of zero or below and an unknown format are argument errors, while 100000 x 100000 is a
// valid request that cannot be met. At 4 bytes a pixel it needs 40,000,000,000 bytes, more than 32
// bits can count, so a size computed in 32 bits would wrap to a smaller number.
TEST_F(GdiPlusBitmap, CreateChecksSizeAndFormat) {
  struct Case {
    INT w, h;
    PixelFormat f;
    Status expect;
  } cases[] = {
      {3, 2, PixelFormat32bppARGB, Ok},   {3, 2, PixelFormat32bppPARGB, Ok}, {3, 2, PixelFormat24bppRGB, Ok},
      {3, 2, PixelFormat32bppRGB, Ok},    {0, 2, PixelFormat32bppARGB, InvalidParameter},
      {3, -1, PixelFormat32bppARGB, InvalidParameter}, {3, 2, 0x12345, InvalidParameter},
      {100000, 100000, PixelFormat32bppARGB, OutOfMemory},
  };
  for (const auto& c : cases) {
    Bitmap b(c.w, c.h, c.f);
    EXPECT_EQ(b.GetLastStatus(), c.expect) << c.w << "x" << c.h << " " << std::hex << c.f;
    // A bitmap that failed to be created has no size, format or pixels to compare.
    if (c.expect != Ok) continue;
    EXPECT_EQ(b.GetWidth(), static_cast<UINT>(c.w));
    EXPECT_EQ(b.GetHeight(), static_cast<UINT>(c.h));
    EXPECT_EQ(b.GetPixelFormat(), c.f);
    Color px;
    ASSERT_EQ(b.GetPixel(0, 0, &px), Ok);
    // New bitmaps are transparent black, or opaque black without alpha.
    EXPECT_EQ(px.GetValue(), IsAlphaPixelFormat(c.f) ? 0u : 0xFF000000u);
  }
}

// Each row writes a straight colour with SetPixel and reads it back with GetPixel. For the
// premultiplied format the value goes through both conversions: 0x80FF0000 is held as 0x80800000,
// since (255 * 128 + 127) / 255 = 128, and comes back as (128 * 255 + 64) / 128 = 255.
TEST_F(GdiPlusBitmap, SetPixelKeepsWhatTheFormatHolds) {
  struct Case {
    PixelFormat f;
    ARGB in, out;
  } cases[] = {
      {PixelFormat32bppARGB, 0x80123456, 0x80123456},  // straight values are stored exactly
      {PixelFormat32bppARGB, 0x00ABCDEF, 0x00ABCDEF},
      {PixelFormat32bppPARGB, 0xFF123456, 0xFF123456},
      {PixelFormat32bppPARGB, 0x00ABCDEF, 0x00000000},  // nothing survives premultiplying by 0
      {PixelFormat32bppPARGB, 0x80FF0000, 0x80FF0000},
      {PixelFormat24bppRGB, 0x80123456, 0xFF123456},    // no alpha channel
      {PixelFormat32bppRGB, 0x10ABCDEF, 0xFFABCDEF},
  };
  for (const auto& c : cases) {
    Bitmap b(2, 1, c.f);
    // The second pixel is used rather than the first, so a position that is ignored would show up
    // as well.
    ASSERT_EQ(b.SetPixel(1, 0, Color(c.in)), Ok);
    Color px;
    ASSERT_EQ(b.GetPixel(1, 0, &px), Ok);
    EXPECT_EQ(px.GetValue(), c.out) << std::hex << c.f << " " << c.in;
  }
  // Valid x positions are 0 and 1, so 2 is the first one past the right edge and -1 the first one
  // before the left edge.
  Bitmap b(2, 1);
  Color px;
  EXPECT_EQ(b.GetPixel(2, 0, &px), InvalidParameter);
  EXPECT_EQ(b.SetPixel(-1, 0, Color(0)), InvalidParameter);
  EXPECT_EQ(b.GetLastStatus(), InvalidParameter);
  // Reading the last status also resets it, so the second call answers Ok. A test that needs the
  // status twice has to keep the first answer.
  EXPECT_EQ(b.GetLastStatus(), Ok);
}

namespace {
// Reads one 32-bit pixel of a locked area, with x and y counted from the corner of the lock and
// not of the bitmap. The stride is used with its sign, so bottom-up buffers work too. x and y are
// not checked against the lock's size.
ARGB Read32(const BitmapData& d, int x, int y) {
  ARGB v;
  std::memcpy(&v, static_cast<const BYTE*>(d.Scan0) + y * d.Stride + x * 4, 4);
  return v;
}
}  // namespace

// Premultiplying rounds (c * a + 127) / 255 per channel. For 0x80123456 the alpha is 128, so 0x12
// gives 2431 / 255 = 9, 0x34 gives 6783 / 255 = 0x1A and 0x56 gives 11135 / 255 = 0x2B, which
// makes 0x80091A2B. Reading as 32bppRGB keeps the straight colour and sets alpha to 0xFF; nothing
// is blended towards black.
TEST_F(GdiPlusBitmap, LockBitsConvertsBetweenFormats) {
  // One translucent pixel written in one format and read in another.
  struct Case {
    PixelFormat bitmap, writeAs, readAs;
    ARGB written, read;
  } cases[] = {
      {PixelFormat32bppARGB, PixelFormat32bppARGB, PixelFormat32bppARGB, 0x80123456, 0x80123456},
      {PixelFormat32bppARGB, PixelFormat32bppARGB, PixelFormat32bppPARGB, 0x80123456, 0x80091A2B},
      {PixelFormat32bppPARGB, PixelFormat32bppPARGB, PixelFormat32bppPARGB, 0x80091A2B, 0x80091A2B},
      {PixelFormat32bppPARGB, PixelFormat32bppARGB, PixelFormat32bppPARGB, 0x80FF8000, 0x80804000},
      {PixelFormat32bppPARGB, PixelFormat32bppPARGB, PixelFormat32bppARGB, 0x80804000, 0x80FF8000},
      {PixelFormat32bppARGB, PixelFormat32bppARGB, PixelFormat32bppRGB, 0x80123456, 0xFF123456},
      {PixelFormat24bppRGB, PixelFormat32bppARGB, PixelFormat32bppARGB, 0x80123456, 0xFF123456},
      {PixelFormat32bppRGB, PixelFormat32bppPARGB, PixelFormat32bppARGB, 0xFF010203, 0xFF010203},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bitmap << " " << c.writeAs << " " << c.readAs);
    Bitmap b(3, 2, c.bitmap);
    BitmapData d{};
    // Only pixel (1, 1) is locked for writing, so Scan0 points at that pixel and the other five
    // have to keep their initial value.
    Rect one(1, 1, 1, 1);
    ASSERT_EQ(b.LockBits(&one, ImageLockModeWrite, c.writeAs, &d), Ok);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.PixelFormat, c.writeAs);
    // The write formats in the table are all 32-bit, so the pixel is exactly four bytes. The
    // bitmap is only sure to hold the new value after UnlockBits, which is why the read lock comes
    // after it.
    std::memcpy(d.Scan0, &c.written, 4);
    ASSERT_EQ(b.UnlockBits(&d), Ok);
    ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead, c.readAs, &d), Ok);
    EXPECT_EQ(d.Width, 3u);
    EXPECT_EQ(d.Height, 2u);
    EXPECT_EQ(d.Stride, 12);
    EXPECT_EQ(Read32(d, 1, 1), c.read);
    // An untouched pixel reads as transparent black only if both the bitmap and the lock format
    // have alpha. Without alpha on either side it reads as opaque black.
    EXPECT_EQ(Read32(d, 0, 0), IsAlphaPixelFormat(c.bitmap) && c.readAs != PixelFormat32bppRGB ? 0u : 0xFF000000u);
    ASSERT_EQ(b.UnlockBits(&d), Ok);
  }
}

// The lock is for reading and writing, so the buffer first shows the bitmap's pixels and is then
// taken back whole. In the second row, which starts at byte 12, pixel 2 begins at offset 6 with
// blue, and its red byte is at offset 8.
TEST_F(GdiPlusBitmap, LockBits24bppRowsArePaddedAndBgr) {
  Bitmap b(3, 2, PixelFormat32bppARGB);
  b.SetPixel(0, 0, Color(255, 0x11, 0x22, 0x33));
  b.SetPixel(2, 1, Color(255, 0xAA, 0xBB, 0xCC));
  BitmapData d{};
  ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &d), Ok);
  EXPECT_EQ(d.Stride, 12);  // 9 bytes rounded up to 4
  auto* p = static_cast<BYTE*>(d.Scan0);
  EXPECT_EQ(p[0], 0x33);
  EXPECT_EQ(p[1], 0x22);
  EXPECT_EQ(p[2], 0x11);
  EXPECT_EQ(p[12 + 6], 0xCC);
  EXPECT_EQ(p[12 + 8], 0xAA);
  p[3] = 0x01;  // pixel (1,0): blue 1
  ASSERT_EQ(b.UnlockBits(&d), Ok);
  Color c;
  b.GetPixel(1, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFF000001u);  // writing 24-bit makes the pixel opaque
}

TEST_F(GdiPlusBitmap, LockBitsUserBufferWithNegativeStride) {
  Bitmap b(2, 3, PixelFormat32bppARGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) b.SetPixel(x, y, Color(0xFF000000 | (y << 8) | x));
  // A bottom-up buffer: Scan0 is the top row at the end of the memory.
  ARGB mem[6] = {};
  BitmapData d{};
  d.Width = 2;
  d.Height = 3;
  d.Stride = -8;
  d.PixelFormat = PixelFormat32bppARGB;
  // Byte 16 is mem[4], the start of the last 8-byte row in memory. With a stride of -8, picture
  // row 1 lies at mem[2] and row 2 at mem[0], so pixel (1, 2) with value 0xFF000201 is expected in
  // mem[1].
  d.Scan0 = reinterpret_cast<BYTE*>(mem) + 16;
  ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB, &d), Ok);
  EXPECT_EQ(d.Stride, -8);
  EXPECT_EQ(mem[4], 0xFF000000u);  // top row last in memory
  EXPECT_EQ(mem[1], 0xFF000201u);
  ASSERT_EQ(b.UnlockBits(&d), Ok);
  mem[0] = 0xFFABCDEF;  // bottom-left
  // d still describes the same memory from the first lock. With a write-only lock the buffer must
  // not be filled from the bitmap, or the value just put into mem[0] would be lost before
  // UnlockBits copies it in.
  ASSERT_EQ(b.LockBits(nullptr, ImageLockModeWrite | ImageLockModeUserInputBuf, PixelFormat32bppARGB, &d), Ok);
  ASSERT_EQ(b.UnlockBits(&d), Ok);
  Color c;
  b.GetPixel(0, 2, &c);
  EXPECT_EQ(c.GetValue(), 0xFFABCDEFu);
}

// The refused locks come first on purpose: the WrongState from UnlockBits then shows that none of
// them left the bitmap locked.
TEST_F(GdiPlusBitmap, LockBitsErrors) {
  Bitmap b(4, 4);
  BitmapData d{};
  // Starting at x = 2 with a width of 3, the rectangle ends at 5 in a bitmap 4 pixels wide. It is
  // refused as a whole, not cut down to the part inside.
  Rect outside(2, 2, 3, 1);
  EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &d), InvalidParameter);
  EXPECT_EQ(b.LockBits(nullptr, 0, PixelFormat32bppARGB, &d), InvalidParameter);
  EXPECT_EQ(b.LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &d), InvalidParameter);
  EXPECT_EQ(b.UnlockBits(&d), WrongState);
  ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &d), Ok);
  BitmapData d2{};
  EXPECT_EQ(b.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &d2), WrongState);
  EXPECT_EQ(b.RotateFlip(Rotate90FlipNone), WrongState);
  Color c;
  EXPECT_EQ(b.GetPixel(0, 0, &c), WrongState);
  // The calls refused while the bitmap was locked must leave the first lock intact, so it can
  // still be released with its own BitmapData.
  EXPECT_EQ(b.UnlockBits(&d), Ok);
}

// GDI+ has sixteen names for these turns but only eight values; Rotate180FlipX, for example, is
// the same value as RotateNoneFlipY. A quarter turn clockwise puts the left column, read from the
// bottom up, into the first row: D A, then E B, then F C, which is 4, 1, 5, 2, 6, 3.
TEST_F(GdiPlusBitmap, RotateFlipAllEightOnThreeByTwo) {
  // A B C        labels are the pixel values 1..6
  // D E F
  struct Case {
    RotateFlipType t;
    UINT w, h;
    std::vector<ARGB> expect;
  } cases[] = {
      {RotateNoneFlipNone, 3, 2, {1, 2, 3, 4, 5, 6}}, {Rotate90FlipNone, 2, 3, {4, 1, 5, 2, 6, 3}},
      {Rotate180FlipNone, 3, 2, {6, 5, 4, 3, 2, 1}},  {Rotate270FlipNone, 2, 3, {3, 6, 2, 5, 1, 4}},
      {RotateNoneFlipX, 3, 2, {3, 2, 1, 6, 5, 4}},    {Rotate90FlipX, 2, 3, {1, 4, 2, 5, 3, 6}},
      {RotateNoneFlipY, 3, 2, {4, 5, 6, 1, 2, 3}},    {Rotate270FlipX, 2, 3, {6, 3, 5, 2, 4, 1}},
  };
  for (const auto& c : cases) {
    for (PixelFormat f : {PixelFormat32bppARGB, PixelFormat32bppPARGB}) {
      SCOPED_TRACE(testing::Message() << c.t << " " << std::hex << f);
      Bitmap b(3, 2, f);
      // The labels are put under alpha 0xFF because opaque pixels are the same straight and
      // premultiplied, so one expected list serves both formats.
      for (int i = 0; i < 6; ++i) b.SetPixel(i % 3, i / 3, Color(0xFF000000u | (i + 1)));
      ASSERT_EQ(b.RotateFlip(c.t), Ok);
      ASSERT_EQ(b.GetWidth(), c.w);
      ASSERT_EQ(b.GetHeight(), c.h);
      std::vector<ARGB> want;
      for (ARGB v : c.expect) want.push_back(0xFF000000u | v);
      EXPECT_EQ(Pixels(b), want);
    }
  }
  Bitmap b(3, 2);
  // The valid values are 0 to 7, so 8 is the first one outside the range.
  EXPECT_EQ(b.RotateFlip(static_cast<RotateFlipType>(8)), InvalidParameter);
}

TEST_F(GdiPlusBitmap, FlatRotateFlipThenLockGivesBottomUpRows) {
  // The picture loader's sequence: flip vertically, lock, copy in one block.
  GpBitmap* b = nullptr;
  ASSERT_EQ(DllExports::GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &b), Ok);
  DllExports::GdipBitmapSetPixel(b, 0, 0, 0xFF0000FF);  // top-left blue
  ASSERT_EQ(DllExports::GdipImageRotateFlip(reinterpret_cast<GpImage*>(b), RotateNoneFlipY), Ok);
  BitmapData d{};
  Rect all(0, 0, 2, 2);
  ASSERT_EQ(DllExports::GdipBitmapLockBits(b, &all, ImageLockModeRead, PixelFormat32bppPARGB, &d), Ok);
  // After the flip the blue pixel is in row 1 of the lock, and row 0 holds the untouched
  // transparent pixels. Opaque blue reads the same in the premultiplied format asked for.
  EXPECT_EQ(Read32(d, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(Read32(d, 0, 0), 0u);
  EXPECT_EQ(DllExports::GdipBitmapUnlockBits(b, &d), Ok);
  DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(b));
}

namespace {

// Straight ARGB of translucent, clear (colour kept), opaque and fully
// transparent pixels; different for each seed.
ARGB Mixed(int x, int y, uint32_t seed) {
  uint32_t v = (static_cast<uint32_t>(x * 13 + y * 71) + seed) * 2654435761u;
  // The kind of pixel follows the position. With seed 0 the first row goes opaque, clear,
  // translucent, translucent, and each row below starts two kinds further on. The sum is unsigned
  // because seed is, so the remainder lies in 0..3.
  switch ((x + 2 * y + seed) % 4) {
    case 0: return 0xFF000000u | (v & 0xFFFFFF);
    case 1: return v & 0xFFFFFF;  // alpha 0, colour kept by ARGB bitmaps
    // The | 1 keeps alpha from becoming 0, so this case never yields a clear pixel.
    default: return ((v >> 24) | 1) << 24 | ((v >> 5) & 0xFFFFFF);
  }
}

// A plain copy of a picture that the tests can turn without using the code under test. px must
// hold w * h values, and At does not check its arguments.
struct Grid {
  int w = 0, h = 0;
  std::vector<ARGB> px;  // row by row
  ARGB At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// The grid turned a quarter clockwise.
Grid QuarterTurn(const Grid& g) {
  Grid r{g.h, g.w, std::vector<ARGB>(g.px.size())};
  // Pixel (x, y) of the result comes from column y and row g.h - 1 - x of the source. For the 3 x
  // 2 picture A B C / D E F, result (0, 0) is source (0, 1), which is D, and result (1, 0) is
  // source (0, 0), which is A.
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) r.px[static_cast<size_t>(y) * r.w + x] = g.At(y, g.h - 1 - x);
  return r;
}

// RotateFlipType t as its definition: t & 3 quarter turns clockwise, then
// (t & 4) a mirror left to right.
Grid Turned(Grid g, RotateFlipType t) {
  // The turns have to come before the mirror, since the two do not commute. Type 5 turns A B C / D
  // E F into D A / E B / F C and then mirrors each row to A D / B E / C F, using the width after
  // the turn.
  for (int i = 0; i < (static_cast<int>(t) & 3); ++i) g = QuarterTurn(g);
  if (static_cast<int>(t) & 4)
    for (int y = 0; y < g.h; ++y) std::reverse(g.px.begin() + y * g.w, g.px.begin() + (y + 1) * g.w);
  return g;
}

// The pixels of rectangle r through a read lock in format f (32-bit
// formats): with the caller's own buffer (the layer converts each pixel
// into it) or as the lock hands them out.
Grid ReadLocked(Bitmap& b, const Rect& r, PixelFormat f, bool ownBuffer) {
  Grid g{r.Width, r.Height, std::vector<ARGB>(static_cast<size_t>(r.Width) * r.Height)};
  BitmapData d{};
  UINT flags = ImageLockModeRead;
  if (ownBuffer) {
    flags |= ImageLockModeUserInputBuf;
    // For a lock into the caller's buffer the fields of BitmapData are input, so they must be
    // complete before LockBits. Scan0 points straight into the grid, and no copy is needed
    // afterwards.
    d.Width = static_cast<UINT>(r.Width);
    d.Height = static_cast<UINT>(r.Height);
    d.Stride = r.Width * 4;
    d.PixelFormat = f;
    d.Scan0 = g.px.data();
  }
  EXPECT_EQ(b.LockBits(&r, flags, f, &d), Ok);
  // Rows are copied one at a time by d.Stride, because the lock of a part of the picture may have
  // rows further apart than r.Width * 4 bytes. This has to happen before UnlockBits, after which
  // Scan0 is no longer valid.
  if (!ownBuffer)
    for (int y = 0; y < r.Height; ++y)
      std::memcpy(&g.px[static_cast<size_t>(y) * r.Width], static_cast<const BYTE*>(d.Scan0) + y * d.Stride,
                  static_cast<size_t>(r.Width) * 4);
  EXPECT_EQ(b.UnlockBits(&d), Ok);
  return g;
}

// The size is asked for at each call, so after a quarter turn the grid has the swapped width and
// height.
Grid Straight(Bitmap& b) {
  return Grid{static_cast<int>(b.GetWidth()), static_cast<int>(b.GetHeight()), Pixels(b)};
}

// Copies premultiplied values above their alpha in as they are, which an
// ARGB bitmap cannot hold as they are.
void DrawOdd(Bitmap& b) {
  Bitmap odd(2, 1, PixelFormat32bppPARGB);
  BitmapData d{};
  ASSERT_EQ(odd.LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppPARGB, &d), Ok);
  // In 0x10FF8040 the alpha is 16 but the channels are 255, 128 and 64. Converted to straight they
  // are all cut off at 255, and premultiplied again they become 16, so a round trip gives
  // 0x10101010 instead of the drawn value.
  const ARGB values[2] = {0x10FF8040u, 0x80C0FF20u};
  std::memcpy(d.Scan0, values, sizeof values);
  ASSERT_EQ(odd.UnlockBits(&d), Ok);
  Graphics g(&b);
  // Source copy puts the values down as they are; the default, source over, would mix them with
  // what is already in the bitmap.
  g.SetCompositingMode(CompositingModeSourceCopy);
  ASSERT_EQ(g.DrawImage(&odd, 2, 1), Ok);
}

// The state a bitmap is in before it is turned: only just written pixel by
// pixel, read through a premultiplied lock since, drawn on since (with
// values an ARGB bitmap holds, or with values it cannot hold as they are).
enum class Before { Written, Read, Drawn, DrawnOdd };

// Leaves b in one of the states of Before. The pixels are written first in each case, so the later
// step works on a bitmap that already has contents.
void Prepare(Bitmap& b, Before state, uint32_t seed) {
  for (int y = 0; y < static_cast<int>(b.GetHeight()); ++y)
    for (int x = 0; x < static_cast<int>(b.GetWidth()); ++x) b.SetPixel(x, y, Color(Mixed(x, y, seed)));
  Rect all(0, 0, static_cast<INT>(b.GetWidth()), static_cast<INT>(b.GetHeight()));
  // The grid is not needed here; the lock is taken for what it does to the bitmap, which has then
  // had to supply its premultiplied rows once.
  if (state == Before::Read) ReadLocked(b, all, PixelFormat32bppPARGB, false);
  if (state == Before::Drawn) {
    // The Graphics lives only in this block, so it is gone before the caller turns or locks the
    // bitmap. The translucent fill covers columns 1 and 2 of rows 0 and 1, which leaves drawn and
    // untouched pixels side by side.
    Graphics g(&b);
    SolidBrush brush(Color(0x9A3C80E0u));
    ASSERT_EQ(g.FillRectangle(&brush, 1, 0, 2, 2), Ok);
  }
  if (state == Before::DrawnOdd) DrawOdd(b);
}

}  // namespace

// Turning and mirroring move pixels without changing them: an ARGB
// bitmap's straight values stay exact, its premultiplied rows (what locks
// hand out and drawing uses) are those of the turned picture.
TEST_F(GdiPlusBitmap, RotateFlipMovesTranslucentPixelsUnchanged) {
  const int W = 5, H = 3;
  for (PixelFormat f : {PixelFormat32bppARGB, PixelFormat32bppPARGB})
    for (Before state : {Before::Written, Before::Read, Before::Drawn, Before::DrawnOdd})
      for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(testing::Message() << std::hex << f << std::dec << " state " << static_cast<int>(state)
                                        << " type " << t);
        Bitmap b(W, H, f);
        Prepare(b, state, static_cast<uint32_t>(t));
        Rect all(0, 0, W, H);
        // Both references are taken before the turn. The premultiplied one goes through a buffer
        // of the test's own, so it remains valid when the bitmap's rows are moved.
        Grid straight = Straight(b), premul = ReadLocked(b, all, PixelFormat32bppPARGB, true);
        ASSERT_EQ(b.RotateFlip(static_cast<RotateFlipType>(t)), Ok);
        Grid wantStraight = Turned(straight, static_cast<RotateFlipType>(t));
        Grid wantPremul = Turned(premul, static_cast<RotateFlipType>(t));
        ASSERT_EQ(static_cast<int>(b.GetWidth()), wantStraight.w);
        ASSERT_EQ(static_cast<int>(b.GetHeight()), wantStraight.h);
        EXPECT_EQ(Straight(b).px, wantStraight.px);
        Rect turned(0, 0, wantStraight.w, wantStraight.h);
        // The rows the lock hands out and the rows it copies are checked separately, because they
        // may be produced in different ways.
        EXPECT_EQ(ReadLocked(b, turned, PixelFormat32bppPARGB, false).px, wantPremul.px);
        EXPECT_EQ(ReadLocked(b, turned, PixelFormat32bppPARGB, true).px, wantPremul.px);
        // Only an ARGB bitmap ties the two forms together. A premultiplied bitmap may hold
        // channels above their alpha, as DrawOdd leaves them, and those do not come back from
        // their straight form.
        if (f == PixelFormat32bppARGB) {
          for (size_t i = 0; i < wantStraight.px.size(); ++i)
            ASSERT_EQ(Premul(wantStraight.px[i]), wantPremul.px[i]) << i;
        }
        // Drawn, the turned bitmap gives what a bitmap made of the turned
        // premultiplied pixels gives.
        Bitmap expect(wantStraight.w, wantStraight.h, PixelFormat32bppPARGB);
        for (int y = 0; y < wantStraight.h; ++y)
          for (int x = 0; x < wantStraight.w; ++x) {
            BitmapData d{};
            Rect one(x, y, 1, 1);
            // The expected picture is written through premultiplied locks and not with SetPixel,
            // which takes a straight colour and would change values above their alpha.
            ASSERT_EQ(expect.LockBits(&one, ImageLockModeWrite, PixelFormat32bppPARGB, &d), Ok);
            std::memcpy(d.Scan0, &wantPremul.px[static_cast<size_t>(y) * wantStraight.w + x], 4);
            ASSERT_EQ(expect.UnlockBits(&d), Ok);
          }
        // At (1, 1) both the 5 x 3 and the 3 x 5 picture fit into 7 x 7 with a border around them,
        // so a wrong size or position would change the result.
        Bitmap canvasA(7, 7, PixelFormat32bppPARGB), canvasB(7, 7, PixelFormat32bppPARGB);
        for (auto [canvas, picture] : {std::pair{&canvasA, &b}, std::pair{&canvasB, &expect}}) {
          Graphics g(canvas);
          // With a translucent ground the outcome depends on the alpha of the picture as well as
          // on its colours.
          SolidBrush under(Color(0xC0204060u));
          g.FillRectangle(&under, 0, 0, 7, 7);
          ASSERT_EQ(g.DrawImage(picture, 1, 1), Ok);
        }
        EXPECT_EQ(Pixels(canvasA), Pixels(canvasB));
      }
}

// A read-only lock hands out the same rows as a lock that copies into the
// caller's buffer, in every format, whole or in part, whatever happened to
// the bitmap before; and it never shows rows older than the bitmap.
TEST_F(GdiPlusBitmap, ReadLockGivesTheRowsACopyingLockGives) {
  const int W = 6, H = 4;
  // Each step leaves the bitmap in another condition before the locks are compared: untouched,
  // mirrored, turned, drawn on, changed after a lock, or drawn on with values that ARGB cannot
  // hold.
  const std::function<void(Bitmap&)> steps[] = {
      [](Bitmap&) {},
      [](Bitmap& b) { b.RotateFlip(RotateNoneFlipY); },
      [](Bitmap& b) { b.RotateFlip(Rotate90FlipX); },
      [](Bitmap& b) {
        Graphics g(&b);
        SolidBrush brush(Color(0x7733AA55u));
        g.FillRectangle(&brush, 0, 1, 4, 2);
      },
      [](Bitmap& b) {
        Rect all(0, 0, static_cast<INT>(b.GetWidth()), static_cast<INT>(b.GetHeight()));
        ReadLocked(b, all, PixelFormat32bppPARGB, false);
        // Rows made for the lock just before are out of date after this write, so the next lock
        // must show the new pixel.
        b.SetPixel(1, 1, Color(0x40FF8000u));  // after a lock was handed out
      },
      DrawOdd,
      [](Bitmap& b) {
        DrawOdd(b);
        Color c;
        b.GetPixel(0, 0, &c);  // straight values brought up to date
        b.RotateFlip(Rotate180FlipNone);
      },
  };
  for (PixelFormat f : {PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat32bppRGB})
    for (size_t step = 0; step < std::size(steps); ++step) {
      Bitmap b(W, H, f);
      Prepare(b, Before::Written, 7);
      steps[step](b);
      // The size is read after the step, since the quarter turn makes 4 x 6 out of 6 x 4.
      const int w = static_cast<int>(b.GetWidth()), h = static_cast<int>(b.GetHeight());
      // The three areas are the whole picture, a part that starts inside a row and leaves a column
      // free on either side, and the single pixel in the top right corner. The last two need Scan0
      // to point to the right place within a row.
      for (Rect r : {Rect(0, 0, w, h), Rect(1, 1, w - 2, h - 1), Rect(w - 1, 0, 1, 1)})
        for (PixelFormat as : {PixelFormat32bppPARGB, PixelFormat32bppARGB, PixelFormat32bppRGB}) {
          SCOPED_TRACE(testing::Message() << std::hex << f << " as " << as << std::dec << " step " << step << " rect "
                                          << r.X << "," << r.Y << " " << r.Width << "x" << r.Height);
          Grid copied = ReadLocked(b, r, as, true);
          EXPECT_EQ(ReadLocked(b, r, as, false).px, copied.px);
          // This ties the copying lock, which serves as the reference above, to the bitmap's
          // pixels themselves; otherwise two locks with the same mistake would agree.
          if (as == PixelFormat32bppARGB) {
            Grid all = Straight(b);
            for (int y = 0; y < r.Height; ++y)
              for (int x = 0; x < r.Width; ++x) ASSERT_EQ(copied.At(x, y), all.At(r.X + x, r.Y + y));
          }
        }
    }
}

// Premultiplying rounds (c * a + 127) / 255 for every alpha and channel
// value, and a clear pixel comes out all zero.
TEST_F(GdiPlusBitmap, PremultipliedLocksRoundEveryAlphaAndValue) {
  // Row a holds alpha a and column c the channel value c, so one bitmap covers the 65,536
  // combinations.
  Bitmap b(256, 256, PixelFormat32bppARGB);
  BitmapData d{};
  ASSERT_EQ(b.LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &d), Ok);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) {
      // The three channels run through 0..255 in different orders, so each meets every value at
      // every alpha. Within one pixel no two of them are equal, so swapped channels would be
      // noticed.
      ARGB v = (a << 24) | (c << 16) | ((255 - c) << 8) | (c ^ 0x5A);
      std::memcpy(static_cast<BYTE*>(d.Scan0) + a * d.Stride + c * 4, &v, 4);
    }
  ASSERT_EQ(b.UnlockBits(&d), Ok);
  ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &d), Ok);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) {
      ARGB got;
      std::memcpy(&got, static_cast<const BYTE*>(d.Scan0) + a * d.Stride + c * 4, 4);
      // The rounding decides small values: for v = 1, alpha 127 gives 254 / 255 = 0 and alpha 128
      // gives 255 / 255 = 1. An implementation that is off by one at any step fails here.
      auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
      ARGB want = a == 0 ? 0u : (a << 24) | (m(c) << 16) | (m(255 - c) << 8) | m(c ^ 0x5A);
      ASSERT_EQ(got, want) << "alpha " << a << " value " << c;
    }
  ASSERT_EQ(b.UnlockBits(&d), Ok);
}

TEST_F(GdiPlusBitmap, CloneCopiesAreaAndConverts) {
  Bitmap b(4, 3, PixelFormat32bppARGB);
  b.SetPixel(2, 1, Color(0x80123456));
  // The copied area starts at (1, 1), so source pixel (2, 1) becomes (1, 0) in the clone.
  // PixelFormatDontCare keeps the source's format, and with it the exact translucent value.
  std::unique_ptr<Bitmap> same(b.Clone(Rect(1, 1, 2, 2), PixelFormatDontCare));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->GetWidth(), 2u);
  EXPECT_EQ(same->GetPixelFormat(), PixelFormat32bppARGB);
  Color c;
  same->GetPixel(1, 0, &c);
  EXPECT_EQ(c.GetValue(), 0x80123456u);
  // Converting to a format without alpha drops the alpha and keeps the straight colour, as the
  // 32bppRGB lock does.
  std::unique_ptr<Bitmap> rgb(b.Clone(Rect(2, 1, 1, 1), PixelFormat24bppRGB));
  ASSERT_TRUE(rgb);
  rgb->GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFF123456u);
  // Columns 3 and 4 are asked of a bitmap that ends at column 3. No clone is returned, and the
  // error is recorded on the source bitmap because there is no other object to ask.
  EXPECT_EQ(b.Clone(Rect(3, 0, 2, 1), PixelFormatDontCare), nullptr);
  EXPECT_EQ(b.GetLastStatus(), InvalidParameter);
  // The call names Image because the Clone overloads of Bitmap hide the one without arguments.
  std::unique_ptr<Image> whole(b.Image::Clone());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->GetWidth(), 4u);
}

TEST_F(GdiPlusBitmap, FromScan0CopiesRowsEitherWay) {
  ARGB mem[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  Bitmap down(2, 2, 8, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(mem));
  ASSERT_EQ(down.GetLastStatus(), Ok);
  EXPECT_EQ(Pixels(down), (std::vector<ARGB>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
  // Scan0 is the top row of the picture also with a negative stride. It points at the second pair
  // in memory, and a step of -8 bytes leads to the first pair, so the rows come out swapped.
  Bitmap up(2, 2, -8, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(mem + 2));
  EXPECT_EQ(Pixels(up), (std::vector<ARGB>{0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}));
  // Two 32-bit pixels need 8 bytes a row, so rows only 4 bytes apart would overlap.
  Bitmap bad(2, 2, 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(mem));
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
}
