// Icons and cursors: the AND/XOR drawing of masked and monochrome icons,
// per-pixel alpha, DrawIconEx sizes, GetIconInfo copies, .ico data written
// by ImageMagick, the system pictures and the cursor on the (headless) screen.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <unistd.h>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;

namespace {

// A 32-bit top-down DIB section holding 0xAARRGGBB pixels as given.
HBITMAP Dib32(int w, int h, const std::vector<uint32_t>& px) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height puts the top row first, so px can be copied in one piece in reading order.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP hb = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The copy takes its length from px, so px must not hold more than w * h pixels.
  if (hb) std::memcpy(bits, px.data(), px.size() * 4);
  return hb;
}

// A 1-bit bitmap from rows of '0'/'1'.
HBITMAP Mono(const std::vector<std::string>& rows) {
  // CreateBitmap wants rows padded to 16 bits: a width of 4 gives (19 / 16) * 2 = 2 bytes. The
  // width comes from the first row, so there must be at least one row and the others must be as
  // long.
  int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size()), stride = ((w + 15) / 16) * 2;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  // The leftmost pixel is the top bit of its byte: x 2 sets 0x80 >> 2 = 0x20, and "0011" gives
  // 0x30.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[y][x] == '1') bits[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return CreateBitmap(w, h, 1, 1, bits.data());
}

// Swaps red and blue on the way from COLORREF, which has red in the low byte, to the DIB layout:
// Px(kRed, 128) is 0x80FF0000.
uint32_t Px(COLORREF c, BYTE a = 255) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The three channels differ and none is 0 or 255, so an untouched, an inverted and a painted pixel
// can be told apart in each channel.
constexpr COLORREF kBg = RGB(0x10, 0x80, 0xF0);

// Colours red, black, black, green over mask 0 0 1 1.
HICON MaskedIcon() {
  // Alpha is 0 in all four pixels, which leaves the decision to the mask. The same colours with
  // mixed alpha values would be blended, as AlphaIconsBlendPerPixel shows.
  HBITMAP color = Dib32(4, 1, {Px(kRed, 0), Px(kBlack, 0), Px(kBlack, 0), Px(kGreen, 0)});
  HBITMAP mask = Mono({"0011"});
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  // The icon has copied both bitmaps by now, so they can go.
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

TEST(GdiIcon, MaskedIconIsAndedThenXoredOntoTheScreen) {
  HICON icon = MaskedIcon();
  ASSERT_NE(icon, nullptr);
  struct Case {
    UINT flags;
    COLORREF expect[4];
  } cases[] = {
      // mask 0: the colour; mask 1 over black: the screen; mask 1 over colour: screen XOR colour.
      {DI_NORMAL, {kRed, kBlack, kBg, RGB(0x10, 0x7F, 0xF0)}},
      {DI_MASK, {kBlack, kBlack, kWhite, kWhite}},
      {DI_IMAGE, {kRed, kBlack, kBlack, kGreen}},
  };
  // DI_MASK draws the mask alone, 0 as black and 1 as white, and DI_IMAGE the colours alone. Only
  // DI_NORMAL lets the background show through.
  for (const Case& c : cases) {
    MemSurface s(4, 1, kBg);
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, here 4 x 1.
    ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, icon, 0, 0, 0, nullptr, c.flags)) << c.flags;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, 0), c.expect[x]) << "flags " << c.flags << " x " << x;
  }
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(GdiIcon, MonochromeIconsUseTheAndAndXorHalves) {
  // AND 0 0 1 1, XOR 0 1 0 1: black, white, screen, inverted screen.
  const BYTE andBits[2] = {0x30, 0}, xorBits[2] = {0x50, 0};
  // Rows are padded to 16 bits, so one row of four pixels takes two bytes. 0x30 holds 0011 and
  // 0x50 holds 0101 in their upper halves.
  HICON icon = CreateIcon(nullptr, 4, 1, 1, 1, andBits, xorBits);
  ASSERT_NE(icon, nullptr);
  MemSurface s(4, 1, kBg);
  ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(s.At(0, 0), kBlack);
  EXPECT_EQ(s.At(1, 0), kWhite);
  EXPECT_EQ(s.At(2, 0), kBg);
  // Mask 1 and XOR 1 invert the background: 0x10, 0x80, 0xF0 become 0xEF, 0x7F, 0x0F.
  EXPECT_EQ(s.At(3, 0), RGB(0xEF, 0x7F, 0x0F));
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(icon, &ii));
  // A monochrome icon has no colour bitmap; its mask bitmap carries both halves, one above the
  // other, and is therefore twice the icon's height.
  EXPECT_EQ(ii.hbmColor, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(ii.hbmMask, sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 2) << "AND over XOR";
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // GetIconInfo makes new bitmaps for its caller, who has to delete them.
  DeleteObject(ii.hbmMask);
  DestroyIcon(icon);
}

TEST(GdiIcon, AlphaIconsBlendPerPixel) {
  // Straight alpha as icons carry it: half red, opaque green, nothing.
  HBITMAP color = Dib32(3, 1, {Px(kRed, 128), Px(kGreen, 255), Px(kBlue, 0)});
  HBITMAP mask = Mono({"111"});  // ignored for alpha icons
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  MemSurface s(3, 1, kWhite);
  ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  // Dst = Src*a + Dst*(1 - a): 255*128/255 + 255*127/255.
  COLORREF half = s.At(0, 0);
  // Source and background both have full red, so red stays at 255 while green and blue drop to
  // about half. The tolerance of 1 allows for rounding.
  EXPECT_EQ(GetRValue(half), 255);
  EXPECT_NEAR(GetGValue(half), 127, 1);
  EXPECT_NEAR(GetBValue(half), 127, 1);
  EXPECT_EQ(s.At(1, 0), kGreen);
  // Alpha 0 leaves the background. Had the mask been used, blue XOR white would have given yellow
  // here.
  EXPECT_EQ(s.At(2, 0), kWhite);
  DestroyIcon(icon);
  DeleteObject(color);
  DeleteObject(mask);
}

TEST(GdiIcon, DrawIconExScalesToTheSizeAsked) {
  // Four different colours, one in each corner, make a swapped or mirrored axis visible in the
  // pictures below.
  HBITMAP color = Dib32(2, 2, {Px(kRed), Px(kGreen), Px(kBlue), Px(kWhite)});
  HBITMAP mask = Mono({"00", "00"});
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  const std::map<COLORREF, char> legend{{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kWhite, 'w'}, {kBlack, '.'}};
  struct Case {
    int cx, cy;
    UINT flags;
    std::vector<std::string> art;
  } cases[] = {
      {0, 0, DI_NORMAL, {"rg....", "bw....", "......", "......"}},
      {4, 4, DI_NORMAL, {"rrgg..", "rrgg..", "bbww..", "bbww.."}},
      {6, 2, DI_NORMAL, {"rrrggg", "bbbwww", "......", "......"}},
  };
  // 0 x 0 keeps the icon's own 2 x 2, 4 x 4 doubles both directions, and 6 x 2 triples only the
  // width. Pixels are repeated and not mixed: a blended colour is not in the legend and would show
  // as '?'.
  for (const Case& c : cases) {
    MemSurface s(6, 4, kBlack);
    ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, icon, c.cx, c.cy, 0, nullptr, c.flags));
    EXPECT_EQ(s.Art(legend), c.art) << c.cx << "x" << c.cy;
  }
  // DI_DEFAULTSIZE and DrawIcon: the system metric, 32 x 32.
  MemSurface big(40, 40, kBlack);
  ASSERT_TRUE(DrawIcon(big.dc(), 1, 1, icon));
  // Drawn at (1,1), the 32 x 32 picture covers 1 to 32 in both directions, so (32,32) is its last
  // pixel and (33,33) is background again.
  EXPECT_EQ(big.At(1, 1), kRed);
  EXPECT_EQ(big.At(32, 32), kWhite);
  EXPECT_EQ(big.At(33, 33), kBlack);
  // The flicker-free brush fills the rectangle first.
  MemSurface f(3, 3, kBlack);
  HBRUSH brush = CreateSolidBrush(kBlue);
  // The hole lies over the green pixel. The expected cyan means that the mask counts for this
  // image, whose alpha is 255 in each pixel.
  HBITMAP holeMask = Mono({"01", "00"});
  ICONINFO hi{TRUE, 0, 0, holeMask, color};
  HICON holed = CreateIconIndirect(&hi);
  ASSERT_TRUE(DrawIconEx(f.dc(), 0, 0, holed, 0, 0, 0, brush, DI_NORMAL));
  EXPECT_EQ(f.At(0, 0), kRed);
  EXPECT_EQ(f.At(1, 0), RGB(0, 255, 255)) << "mask 1 over green: brush XOR green";
  // The brush fills only the 2 x 2 that the icon takes up, not the whole surface.
  EXPECT_EQ(f.At(2, 2), kBlack);
  DeleteObject(brush);
  DeleteObject(holeMask);
  DestroyIcon(holed);
  DestroyIcon(icon);
  DeleteObject(color);
  DeleteObject(mask);
}

TEST(GdiIcon, DrawIconExClipsAndHonoursTheViewportOrigin) {
  HICON icon = MaskedIcon();
  MemSurface s(6, 2, kBg);
  SetViewportOrgEx(s.dc(), 1, 1, nullptr);
  // The clip region is in device pixels and does not move with the viewport origin. Columns 0 to 2
  // stay open, while the origin puts icon columns 0 and 1 on device columns 1 and 2.
  HRGN clip = CreateRectRgn(0, 0, 3, 2);
  SelectClipRgn(s.dc(), clip);
  // SelectClipRgn works with a copy, so the region can be deleted at once.
  DeleteObject(clip);
  ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(s.At(1, 1), kRed);
  EXPECT_EQ(s.At(2, 1), kBlack);
  EXPECT_EQ(s.At(3, 1), kBg) << "outside the clip";
  EXPECT_EQ(s.At(0, 0), kBg);
  DestroyIcon(icon);
}

TEST(GdiIcon, BadHandlesAndFlagsFail) {
  MemSurface s(2, 2);
  HICON icon = MaskedIcon();
  // The last error is cleared first so that a code left by an earlier call cannot satisfy the
  // check.
  SetLastError(0);
  // Flags 0 ask for neither mask nor image, which counts as a bad parameter and not as an empty
  // drawing.
  EXPECT_FALSE(DrawIconEx(s.dc(), 0, 0, icon, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetObjectType(icon), 0u) << "icons are not GDI objects";
  // DeleteObject must refuse the handle and leave the icon alive, since DestroyIcon has to succeed
  // right after it.
  EXPECT_FALSE(DeleteObject(icon));
  ASSERT_TRUE(DestroyIcon(icon));
  SetLastError(0);
  // From here on the destroyed handle is used on purpose: drawing, reading and copying must each
  // recognise it as dead.
  EXPECT_FALSE(DestroyIcon(icon)) << "stale";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  EXPECT_FALSE(DrawIcon(s.dc(), 0, 0, icon));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  ICONINFO ii{};
  EXPECT_FALSE(GetIconInfo(icon, &ii));
  EXPECT_EQ(CopyIcon(icon), nullptr);
  // The colour bitmap may be missing, which makes a monochrome icon, but the mask may not.
  ICONINFO noMask{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

TEST(GdiIcon, GetIconInfoHandsOutCopies) {
  HBITMAP color = Dib32(2, 1, {Px(kRed, 0), Px(kGreen, 0)});
  HBITMAP mask = Mono({"01"});
  // With fIcon FALSE the result is a cursor, and the hotspot (1,0) is the caller's.
  ICONINFO in{FALSE, 1, 0, mask, color};
  HCURSOR cur = CreateIconIndirect(&in);
  ASSERT_NE(cur, nullptr);
  // The icon keeps its own pixels: the caller's bitmaps change or go.
  static_cast<void>(SetBitmapBits(mask, 2, "\xC0\x00"));
  // The caller's mask now reads 11 and its colour bitmap is gone. The checks below must still find
  // mask 01 and the green pixel, so they read the icon's own data.
  DeleteObject(color);
  ICONINFO a{}, b{};
  ASSERT_TRUE(GetIconInfo(cur, &a));
  ASSERT_TRUE(GetIconInfo(cur, &b));
  EXPECT_FALSE(a.fIcon);
  EXPECT_EQ(a.xHotspot, 1u);
  EXPECT_EQ(a.yHotspot, 0u);
  EXPECT_NE(a.hbmColor, b.hbmColor) << "each call makes new bitmaps";
  EXPECT_NE(a.hbmMask, mask);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(a.hbmColor, sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HDC mdc = CreateCompatibleDC(nullptr);
  // GetPixel works on a DC, so each copy is selected in turn; selecting the mask also puts the
  // colour bitmap out. Mask bits read as black for 0 and white for 1.
  HGDIOBJ old = SelectObject(mdc, a.hbmColor);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kGreen);
  SelectObject(mdc, a.hbmMask);
  EXPECT_EQ(GetPixel(mdc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kWhite);
  // The mask copy must be out of the DC before the loop below deletes it.
  SelectObject(mdc, old);
  DeleteDC(mdc);
  // Deleting the copies leaves the cursor whole.
  for (HBITMAP h : {a.hbmColor, a.hbmMask, b.hbmColor, b.hbmMask}) EXPECT_TRUE(DeleteObject(h));
  MemSurface s(2, 1, kBg);
  ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, cur, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(s.At(0, 0), kRed);
  EXPECT_EQ(s.At(1, 0), RGB(0x10, 0x7F, 0xF0)) << "mask 1 over green";
  // A copy is a new handle with the same picture and hotspot.
  HCURSOR copy = CopyIcon(cur);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, cur);
  // The first cursor is destroyed before the copy is read, so the copy cannot lean on its data.
  DestroyCursor(cur);
  ICONINFO c{};
  ASSERT_TRUE(GetIconInfo(copy, &c));
  EXPECT_EQ(c.xHotspot, 1u);
  DeleteObject(c.hbmColor);
  DeleteObject(c.hbmMask);
  DestroyCursor(copy);
  DeleteObject(mask);
}

TEST(GdiIcon, CursorHotspotsComeFromTheCallerAndTheCursorData) {
  // Each plane has two rows of 8 pixels, and a row is padded to 16 bits; the second byte of each
  // pair is padding.
  const BYTE andPlane[4] = {0, 0, 0, 0}, xorPlane[4] = {0xFF, 0, 0xFF, 0};
  HCURSOR c = CreateCursor(nullptr, 3, 1, 8, 2, andPlane, xorPlane);
  ASSERT_NE(c, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(c, &ii));
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 3u);
  EXPECT_EQ(ii.yHotspot, 1u);
  DeleteObject(ii.hbmMask);
  DestroyCursor(c);
  // x 9 lies outside a width of 8.
  EXPECT_EQ(CreateCursor(nullptr, 9, 0, 8, 2, andPlane, xorPlane), nullptr) << "hotspot outside";

  // A cursor resource: hotspot (3, 5), then a 1-bit 8x8 DIB (XOR and AND).
  std::vector<BYTE> res(4 + 40 + 8 + 2 * 8 * 4, 0);
  // The hotspot is two little-endian words, x and then y, ahead of the DIB. The buffer adds up to
  // 4 bytes of hotspot, 40 of header, 8 for two palette entries and 64 for two planes of eight
  // 4-byte rows.
  res[0] = 3;
  res[2] = 5;
  BITMAPINFOHEADER bh{};
  bh.biSize = 40;
  bh.biWidth = 8;
  // The height counts both planes: 8 rows of XOR and 8 rows of AND make 16 for an 8 x 8 cursor.
  bh.biHeight = 16;
  bh.biPlanes = 1;
  bh.biBitCount = 1;
  std::memcpy(&res[4], &bh, 40);
  res[4 + 40 + 4] = res[4 + 40 + 5] = res[4 + 40 + 6] = 0xFF;  // palette: black, white
  // FALSE asks for a cursor, and only then do the first four bytes count as a hotspot. Size 0 x 0
  // without LR_DEFAULTSIZE keeps the image's own 8 x 8.
  HCURSOR rc = CreateIconFromResourceEx(res.data(), static_cast<DWORD>(res.size()), FALSE, 0x00030000, 0, 0, 0);
  ASSERT_NE(rc, nullptr);
  ASSERT_TRUE(GetIconInfo(rc, &ii));
  EXPECT_EQ(ii.xHotspot, 3u);
  EXPECT_EQ(ii.yHotspot, 5u);
  EXPECT_EQ(ii.hbmColor, nullptr) << "a black and white image makes a monochrome cursor";
  DeleteObject(ii.hbmMask);
  // Scaled to 16x16 the hotspot scales with it.
  HCURSOR big = CreateIconFromResourceEx(res.data(), static_cast<DWORD>(res.size()), FALSE, 0x00030000, 16, 16, 0);
  ASSERT_TRUE(GetIconInfo(big, &ii));
  // 16 over 8 doubles both coordinates: (3,5) becomes (6,10).
  EXPECT_EQ(ii.xHotspot, 6u);
  EXPECT_EQ(ii.yHotspot, 10u);
  DeleteObject(ii.hbmMask);
  DestroyCursor(rc);
  DestroyCursor(big);
  // Three bytes do not even hold the four-byte hotspot.
  EXPECT_EQ(CreateIconFromResourceEx(res.data(), 3, FALSE, 0x00030000, 0, 0, 0), nullptr);
  // The data is complete here; it is the other version number that makes the call fail.
  EXPECT_EQ(CreateIconFromResourceEx(res.data(), static_cast<DWORD>(res.size()), FALSE, 0x00010000, 0, 0, 0),
            nullptr);
}

// ---- an .ico file written by ImageMagick ----

struct IcoEntry {
  int width, height, bpp;
  // The offset counts from the start of the file, so an image is the size bytes from file[offset]
  // on.
  uint32_t size, offset;
};

// Reads the directory at the head of an .ico file: 6 bytes with the image count in the last two,
// then 16 bytes for each image. A file too short for the head gives an empty list.
std::vector<IcoEntry> ReadIcoDir(const std::vector<BYTE>& f) {
  std::vector<IcoEntry> out;
  if (f.size() < 6) return out;
  int count = f[4] | (f[5] << 8);
  // The loop ends at the count or at the last whole entry in the data, whichever comes first. With
  // a count of 3 in 30 bytes the first entry ends at 22 and is read; the second would end at 38
  // and is left out.
  for (int i = 0; i < count && 6 + (i + 1) * 16 <= static_cast<int>(f.size()); ++i) {
    const BYTE* e = &f[6 + i * 16];
    auto le32 = [](const BYTE* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24)); };
    // Width and height are single bytes and cannot hold 256, so the format writes 0 for it.
    out.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[6] | (e[7] << 8), le32(e + 8), le32(e + 12)});
  }
  return out;
}

TEST(GdiIcon, IcoFileFromImageMagickLoadsAndDraws) {
  std::string path = sonvera::testing::TestRoot() + "/tmp/red.ico";
  // A red square with a transparent border, at 16, 32 and 256 pixels (BMP
  // images with an AND mask; some ImageMagick releases store the 256 one as
  // PNG, which the loader takes as well).
  auto r = sonvera::testing::RunTool({"convert", "-size", "32x32", "xc:none", "-fill", "red", "-draw",
                                      "rectangle 8,8 23,23", "-define", "icon:auto-resize=256,32,16", path});
  // Exit code -1 is taken to mean that the tool could not be started, and the test is skipped; any
  // other code but 0 is a failure.
  if (r.exitCode == -1) GTEST_SKIP() << "ImageMagick convert is not installed";
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto dir = ReadIcoDir(file);
  // The lookups below turn an id into dir[id - 1], so the three entries must be there before the
  // test goes on.
  ASSERT_EQ(dir.size(), 3u);

  // The resource form of the directory: 14-byte entries with ids.
  std::vector<BYTE> group(6 + dir.size() * 14, 0);
  // The second word is the type, 1 for icons; this is what makes the lookup for a cursor fail
  // further down.
  group[2] = 1;
  group[4] = static_cast<BYTE>(dir.size());
  for (size_t i = 0; i < dir.size(); ++i) {
    BYTE* e = &group[6 + i * 14];
    // The cast turns 256 into 0, which is how the directory writes that size.
    e[0] = static_cast<BYTE>(dir[i].width);
    e[1] = static_cast<BYTE>(dir[i].height);
    e[4] = 1;
    e[6] = static_cast<BYTE>(dir[i].bpp);
    std::memcpy(e + 8, &dir[i].size, 4);
    // An id takes the place of the file offset. Ids start at 1 because the lookup returns 0 for
    // failure, so dir[id - 1] leads back to the entry.
    e[12] = static_cast<BYTE>(i + 1);
  }
  for (int want : {16, 32, 256}) {
    int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, want, want, LR_DEFAULTCOLOR);
    ASSERT_GE(id, 1);
    EXPECT_EQ(dir[id - 1].width, want);
    const IcoEntry& e = dir[id - 1];
    // Only the entry's own bytes are passed, from the middle of the file, without the directory
    // around them.
    HICON icon = CreateIconFromResourceEx(&file[e.offset], e.size, TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << want;
    MemSurface s(want, want, kBlue);
    ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // The square covers 8 to 23 of 32 pixels, the middle half in both directions. At each size the
    // centre is therefore red, and points one or two pixels from the corners are transparent and
    // show the blue surface.
    EXPECT_EQ(s.At(want / 2, want / 2), kRed) << want;
    EXPECT_EQ(s.At(1, 1), kBlue) << want;
    EXPECT_EQ(s.At(want - 2, want - 2), kBlue) << want;
    DestroyIcon(icon);
  }
  // Cut short, each image fails cleanly (a 32-bit image without its AND
  // mask is still whole).
  for (const IcoEntry& e : dir)
    for (uint32_t cut : {0u, 3u, 39u, 40u, 41u, e.size / 2}) {
      // The lengths lie around the 40-byte header: 39 is one short of it, 40 has the header and no
      // pixels, and 41 has a single byte after it. The error is cleared each time so that the code
      // found belongs to this call.
      SetLastError(0);
      HICON part = CreateIconFromResourceEx(&file[e.offset], cut, TRUE, 0x00030000, 0, 0, 0);
      EXPECT_EQ(part, nullptr) << e.width << " cut at " << cut;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  // An icon image stored as PNG (as Windows' own 256-pixel icons are) is a
  // whole PNG file in its entry.
  std::string pngPath = sonvera::testing::TestRoot() + "/tmp/red256.png";
  auto p = sonvera::testing::RunTool({"convert", "-size", "256x256", "xc:none", "-fill", "red", "-draw",
                                      "rectangle 64,64 191,191", "png32:" + pngPath});
  // convert has already run once in this test, so trouble here is a failure and no reason to skip.
  ASSERT_EQ(p.exitCode, 0) << p.err;
  std::ifstream pngIn(pngPath, std::ios::binary);
  std::vector<BYTE> png((std::istreambuf_iterator<char>(pngIn)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 8u);
  ASSERT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
  // The loader gets the bare PNG with no directory and no bitmap header, so it has to tell the
  // format from the data itself.
  HICON pngIcon =
      CreateIconFromResourceEx(png.data(), static_cast<DWORD>(png.size()), TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
  ASSERT_NE(pngIcon, nullptr);
  MemSurface pngSurface(256, 256, kBlue);
  ASSERT_TRUE(DrawIconEx(pngSurface.dc(), 0, 0, pngIcon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(pngSurface.At(128, 128), kRed);
  EXPECT_EQ(pngSurface.At(1, 1), kBlue);
  EXPECT_EQ(pngSurface.At(254, 254), kBlue);
  DestroyIcon(pngIcon);
  // 3 bytes end inside the PNG signature, 40 lie just after the header chunk, and half the file
  // breaks off later.
  for (DWORD cut : {3u, 40u, static_cast<DWORD>(png.size() / 2)}) {
    SetLastError(0);
    EXPECT_EQ(CreateIconFromResourceEx(png.data(), cut, TRUE, 0x00030000, 0, 0, 0), nullptr) << "PNG cut at " << cut;
  }

  // Asking for 24 takes the 32 image and scales it.
  int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, 24, 24, 0);
  // The larger neighbour is preferred to the 16-pixel image, so the picture is scaled down and not
  // up.
  EXPECT_EQ(dir[id - 1].width, 32);
  EXPECT_EQ(LookupIconIdFromDirectoryEx(group.data(), FALSE, 32, 32, 0), 0) << "not a cursor directory";

  // LoadImageW picks the same entry from the file itself.
  std::wstring winPath = sonvera::win32::HostToMappedPath(path);
  // LoadImageW takes a Windows path, hence the mapped form of the host path. Without LR_SHARED the
  // icon belongs to the caller, who destroys it below.
  HICON loaded = static_cast<HICON>(LoadImageW(nullptr, winPath.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(loaded, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(loaded, &ii));
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyIcon(loaded);
  SetLastError(0);
  EXPECT_EQ(LoadImageW(nullptr, (winPath + L".missing").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A module's icon resource: LoadIconW gives one shared icon at 32 x 32.
  HMODULE module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x51230000u + getpid() % 0x1000));
  // The module handle is just a number built from the process id, with no loaded module behind it.
  // Registering the file under id 7 is what gives it resources.
  sonvera::gdi::RegisterIconResource(module, MAKEINTRESOURCEW(7), false, file.data(), file.size());
  HICON res = LoadIconW(module, MAKEINTRESOURCEW(7));
  ASSERT_NE(res, nullptr);
  // LoadIconW returns the same handle again. It is shared, so the test does not destroy it.
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(7)), res);
  ASSERT_TRUE(GetIconInfo(res, &ii));
  GetObjectW(ii.hbmColor, sizeof(bm), &bm);
  // The file also holds 16 and 256; LoadIconW takes the system size.
  EXPECT_EQ(bm.bmWidth, 32);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  SetLastError(0);
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(8)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(7)), nullptr) << "an icon, not a cursor";
  // The registered file is an ordinary group resource of the module.
  HRSRC groupRes = FindResourceW(module, MAKEINTRESOURCEW(7), RT_GROUP_ICON);
  ASSERT_NE(groupRes, nullptr);
  // The file's 16-byte entries have become 14-byte ones: 6 + 3 * 14 = 48 bytes.
  EXPECT_EQ(SizeofResource(module, groupRes), 6u + 3u * 14u);

  // A resource script's form: RT_ICON images and their RT_GROUP_ICON
  // directory, registered directly; LoadImageW picks the entry by size.
  HMODULE scripted = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x52340000u + getpid() % 0x1000));
  // Three little-endian words: 0, the type 1 for icons, and the number of images.
  std::vector<BYTE> scriptDir{0, 0, 1, 0, static_cast<BYTE>(dir.size()), 0};
  for (size_t i = 0; i < dir.size(); ++i) {
    // Image ids are 100, 101 and 102. They must match the two id bytes that end each directory
    // entry, since that is how the loader gets from the group to the image.
    const WORD id = static_cast<WORD>(100 + i);
    sonvera::win32::RegisterResource(scripted, RT_ICON, MAKEINTRESOURCEW(id), 0,
                                     std::vector<BYTE>(file.begin() + dir[i].offset,
                                                       file.begin() + dir[i].offset + dir[i].size));
    const BYTE* e = file.data() + 6 + i * 16;
    // File and resource entries agree in their first 12 bytes. After these the file has a 4-byte
    // offset and the resource a 2-byte id, so only the end is written anew.
    scriptDir.insert(scriptDir.end(), e, e + 12);  // width .. bytes as in the file
    scriptDir.push_back(static_cast<BYTE>(id));
    scriptDir.push_back(static_cast<BYTE>(id >> 8));
  }
  sonvera::win32::RegisterResource(scripted, RT_GROUP_ICON, L"APPICON", 0, scriptDir);
  // The group was registered as APPICON; finding it as appicon shows that names are compared
  // without regard to case.
  HICON small = static_cast<HICON>(LoadImageW(scripted, L"appicon", IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  ASSERT_TRUE(GetIconInfo(small, &ii));
  GetObjectW(ii.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  // LoadImageW without LR_SHARED made this icon for the caller. The one from LoadIconW below is
  // shared and is left alone.
  DestroyIcon(small);
  HICON big = LoadIconW(scripted, L"APPICON");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(LoadIconW(scripted, L"appIcon"), big) << "one shared handle per resource";
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(scripted, L"APPICON"), nullptr);
  // This module has only icon types, so the cursor lookup already fails at the type and not at the
  // name.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  // The same file as a cursor from the file (hotspot 0, 0 for an .ico).
  HCURSOR fc = LoadCursorFromFileW(winPath.c_str());
  ASSERT_NE(fc, nullptr);
  ASSERT_TRUE(GetIconInfo(fc, &ii));
  // The picture comes from an icon file, yet loading it as a cursor makes the handle a cursor.
  EXPECT_FALSE(ii.fIcon);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyCursor(fc);
}

// ---- the system pictures ----

TEST(GdiIcon, SystemCursorsAreSharedAndHaveTheirHotspots) {
  struct Case {
    LPCWSTR id;
    LONG hx, hy;
  } cases[] = {
      {IDC_ARROW, 0, 0},  {IDC_IBEAM, 15, 15},   {IDC_WAIT, 15, 15},   {IDC_CROSS, 15, 15},
      {IDC_SIZEWE, 15, 15}, {IDC_SIZENS, 15, 15}, {IDC_SIZENWSE, 15, 15}, {IDC_SIZENESW, 15, 15},
      {IDC_SIZEALL, 15, 15}, {IDC_NO, 15, 15},    {IDC_HAND, 7, 1},     {IDC_APPSTARTING, 0, 0},
  };
  for (const Case& c : cases) {
    // The ids are small integers in the form of string pointers. Messages print the number, so
    // that nothing tries to read them as text.
    auto n = reinterpret_cast<ULONG_PTR>(c.id);
    HCURSOR h = LoadCursorW(nullptr, c.id);
    ASSERT_NE(h, nullptr) << n;
    EXPECT_EQ(LoadCursorW(nullptr, c.id), h) << "shared";
    // For a shared cursor DestroyCursor reports success but frees nothing; GetIconInfo right below
    // proves that the handle still works.
    EXPECT_TRUE(DestroyCursor(h));
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(h, &ii)) << "shared cursors survive DestroyCursor";
    EXPECT_FALSE(ii.fIcon);
    EXPECT_EQ(static_cast<LONG>(ii.xHotspot), c.hx) << n;
    EXPECT_EQ(static_cast<LONG>(ii.yHotspot), c.hy) << n;
    // The hotspot is on the picture, and the picture does not fill the square.
    MemSurface s(32, 32, kBg);
    ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, h, 0, 0, 0, nullptr, DI_NORMAL));
    // The surface has a colour of its own, so any other colour at the hotspot means that the
    // picture covers it, while (31,0) must have stayed transparent.
    EXPECT_NE(s.At(c.hx, c.hy), kBg) << n;
    EXPECT_EQ(s.At(31, 0), kBg) << n;
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
  }
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), LoadCursorW(nullptr, IDC_IBEAM));
}

TEST(GdiIcon, SystemIconsAreAlphaPicturesOfTheirKind) {
  struct Case {
    LPCWSTR id;
    // Judges the colour of pixel (16,17), a little below the middle of the 32 x 32 picture.
    bool (*centre)(COLORREF);
  } cases[] = {
      {IDI_APPLICATION, [](COLORREF c) { return c == kWhite; }},
      {IDI_INFORMATION, [](COLORREF c) { return c == kWhite; }},  // the i's stem
      {IDI_WARNING, [](COLORREF c) { return c == kBlack; }},      // the exclamation mark
      {IDI_ERROR, [](COLORREF c) { return c == kWhite; }},        // the cross
      {IDI_QUESTION, [](COLORREF c) { return c == kWhite; }},  // the stem of the question mark
  };
  for (const Case& c : cases) {
    HICON h = LoadIconW(nullptr, c.id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, c.id), h);
    // Green is none of the colours that the centre checks accept, so a transparent centre would
    // fail them.
    MemSurface s(32, 32, kGreen);
    ASSERT_TRUE(DrawIcon(s.dc(), 0, 0, h));
    EXPECT_EQ(s.At(0, 0), kGreen) << "transparent corner";
    EXPECT_TRUE(c.centre(s.At(16, 17))) << reinterpret_cast<ULONG_PTR>(c.id) << " " << std::hex << s.At(16, 17);
  }
  // A red error icon, a yellow warning.
  MemSurface e(32, 32, kGreen), w(32, 32, kGreen);
  DrawIcon(e.dc(), 0, 0, LoadIconW(nullptr, IDI_ERROR));
  DrawIcon(w.dc(), 0, 0, LoadIconW(nullptr, IDI_WARNING));
  // Ranges instead of exact values leave room for shading. The green surface has red 0, so this
  // also shows that the pixel was painted.
  EXPECT_GT(GetRValue(e.At(8, 16)), 180);
  EXPECT_LT(GetGValue(e.At(8, 16)), 80);
  EXPECT_GT(GetGValue(w.At(8, 24)), 150);
  EXPECT_LT(GetBValue(w.At(8, 24)), 80);
  // Other sizes through LoadImageW.
  HICON small = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(OIC_INFORMATION), IMAGE_ICON, 16, 16, 0));
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(small, &ii));
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyIcon(small);
  EXPECT_EQ(LoadIconW(nullptr, L"NoSuchIcon"), nullptr);
  // A module without any resources answers as Windows does for an image
  // without a resource section.
  EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(0x1000), MAKEINTRESOURCEW(5)), nullptr);
  // This code stands for a module with no resources at all. One that has resources but lacks the
  // id gives ERROR_RESOURCE_NAME_NOT_FOUND, and one that lacks the type gives
  // ERROR_RESOURCE_TYPE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST(GdiIcon, CopyImageScalesIconsAndBitmaps) {
  HICON icon = MaskedIcon();
  // Size 0 x 0 keeps the size, so there is nothing to change and LR_COPYRETURNORG hands back the
  // handle it was given.
  HICON same = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 0, 0, LR_COPYRETURNORG));
  EXPECT_EQ(same, icon);
  // The copy grows from 4 x 1 to 8 x 2 and the original is destroyed with it, so icon must not be
  // destroyed again later.
  HICON wide = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 8, 2, LR_COPYDELETEORG));
  ASSERT_NE(wide, nullptr);
  ICONINFO ii{};
  EXPECT_FALSE(GetIconInfo(icon, &ii)) << "LR_COPYDELETEORG destroyed the original";
  MemSurface s(8, 2, kBg);
  ASSERT_TRUE(DrawIconEx(s.dc(), 0, 0, wide, 0, 0, 0, nullptr, DI_NORMAL));
  // Each icon pixel now covers 2 x 2: column 1 comes from the red pixel 0, and column 5 from pixel
  // 2, where mask 1 over black keeps the background.
  EXPECT_EQ(s.At(1, 1), kRed);
  EXPECT_EQ(s.At(5, 0), kBg);
  DestroyIcon(wide);

  HBITMAP bmp = Dib32(2, 1, {Px(kRed), Px(kBlue)});
  HBITMAP big = static_cast<HBITMAP>(CopyImage(bmp, IMAGE_BITMAP, 4, 2, LR_CREATEDIBSECTION));
  ASSERT_NE(big, nullptr);
  DIBSECTION ds{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for a plain bitmap it would stop
  // at the BITMAP part.
  EXPECT_EQ(GetObjectW(big, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, big);
  // Columns 0 and 1 repeat the red source pixel, columns 2 and 3 the blue one.
  EXPECT_EQ(GetPixel(mdc, 1, 1), kRed);
  EXPECT_EQ(GetPixel(mdc, 3, 0), kBlue);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(big);
  DeleteObject(bmp);
}

// ---- the cursor on the screen (headless) ----

TEST(GdiCursor, SetCursorShowCursorAndClipCursor) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), beam = LoadCursorW(nullptr, IDC_IBEAM);
  // SetCursor returns the cursor it replaces. This first call sets a known one, whatever was set
  // before the test.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(beam), arrow);
  EXPECT_EQ(GetCursor(), beam);
  SetLastError(0);
  EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(0x7654321)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  EXPECT_EQ(GetCursor(), beam) << "a bad handle changes nothing";
  CURSORINFO ci{};
  ci.cbSize = sizeof(ci);
  ASSERT_TRUE(GetCursorInfo(&ci));
  EXPECT_EQ(ci.hCursor, beam);
  EXPECT_EQ(ci.flags, CURSOR_SHOWING);
  // ShowCursor keeps a counter and returns its new value; the cursor shows while it is 0 or more.
  // FALSE takes it from 0 to -1 and TRUE brings it back, so the pair leaves the counter as it was.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  ASSERT_TRUE(GetCursorInfo(&ci));
  EXPECT_EQ(ci.flags, 0u);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  // cbSize tells the call which structure it got, so a wrong size must be refused.
  ci.cbSize = 3;
  EXPECT_FALSE(GetCursorInfo(&ci));

  RECT box{100, 100, 200, 150};
  // The start at (10,10) lies outside the box, so ClipCursor itself has to move the pointer, to
  // the nearest corner (100,100).
  ASSERT_TRUE(SetCursorPos(10, 10));
  ASSERT_TRUE(ClipCursor(&box));
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100) << "moved into the rectangle";
  EXPECT_EQ(p.y, 100);
  SetCursorPos(500, 120);
  GetCursorPos(&p);
  // The right edge is exclusive, so 500 is held at 199; y 120 lies inside the box and stays.
  EXPECT_EQ(p.x, 199);
  EXPECT_EQ(p.y, 120);
  RECT got{};
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_EQ(got.right, 200);
  // nullptr lifts the limit, and the clip rectangle is the whole screen again. Without this x 500
  // could not be reached below, and the limit would outlast the test.
  ASSERT_TRUE(ClipCursor(nullptr));
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN));
  SetCursorPos(500, 120);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
  SetCursor(nullptr);
  EXPECT_EQ(GetCursor(), nullptr);
}

// Leaves each message to the default procedure, so the window adds no cursor handling of its own.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(GdiCursor, DefWindowProcSetsTheClassCursorAndTheSizingArrows) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PlainProc;
  wc.hCursor = hand;
  wc.lpszClassName = L"GdiCursorTestClass";
  ASSERT_TRUE(RegisterClassExW(&wc));
  HWND w = CreateWindowExW(0, L"GdiCursorTestClass", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // With no cursor set, the hand found below can only come from the message.
  SetCursor(nullptr);
  // wParam names the window under the pointer; the low word of lParam is the hit-test code and the
  // high word the mouse message. Over the client area the class cursor is used, over a border the
  // arrow for its direction, and over the caption the plain arrow.
  EXPECT_TRUE(DefWindowProcW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), hand);
  DefWindowProcW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTLEFT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
  DefWindowProcW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTBOTTOMRIGHT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENWSE));
  DefWindowProcW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  // Asked on behalf of another window (a child's), the class cursor stays out of it.
  SetCursor(nullptr);
  EXPECT_FALSE(DefWindowProcW(w, WM_SETCURSOR, 12345, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), nullptr);
  // The window goes first, because a class cannot be unregistered while one of its windows exists.
  DestroyWindow(w);
  UnregisterClassW(L"GdiCursorTestClass", nullptr);
}

}  // namespace

namespace {

// A 2x2 24-bit bottom-up BMP file: rows of 8 bytes (6 + padding).
std::vector<BYTE> TinyBmp() {
  // 14 bytes of file header, 40 of bitmap header and 16 of pixels make 70.
  std::vector<BYTE> f(14 + 40 + 16, 0);
  auto put32 = [&f](size_t at, uint32_t v) {
    // Writes the value low byte first, as BMP fields are stored.
    for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  // The pixels start after both headers, at 14 + 40 = 54.
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  // A positive height means that the bottom row is stored first.
  put32(22, 2);
  f[26] = 1;   // planes
  f[28] = 24;  // bits
  // Bottom row first: blue, green; top row: red, white (BGR bytes).
  const BYTE rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::memcpy(f.data() + 54, rows, sizeof rows);
  return f;
}

}  // namespace

TEST(GdiIcon, LoadImageReadsABitmapResourceOfAModule) {
  HMODULE module = GetModuleHandleW(nullptr);
  std::vector<BYTE> file = TinyBmp();
  std::vector<BYTE> packed(file.begin() + 14, file.end());  // a bitmap resource is the DIB without its file header
  // The resource goes to the running program's own module. Registering it must come before the
  // LoadImageW call that looks for id 321.
  sonvera::win32::RegisterResource(module, RT_BITMAP, 321, 0, packed);
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(321), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(bitmap, nullptr) << GetLastError();
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The second stored row is the top one, so y 0 reads red and white and y 1 blue and green. Rows
  // taken in file order would fail all four checks.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << "top left is red";
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255)) << "bottom left is blue";
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
  // The bitmap leaves the DC before either of them is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(322), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_NE(GetLastError(), 0u);
}
