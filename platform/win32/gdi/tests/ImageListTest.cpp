// Image lists: adding and removing, the drawing styles (mask, background,
// blends, overlays, alpha), colour depths, icons in and out, copies and the
// drag image drawn into a window.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;

namespace {

// Returns a 32-bit bitmap that the caller must delete. px is read row by row from the top left and
// has to hold exactly w * h values, because the copy length comes from px.size() and not from the
// bitmap's size.
HBITMAP Dib32(int w, int h, const std::vector<uint32_t>& px) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so px[0] lands in the top left corner instead of the
  // bottom row.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP hb = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (hb) std::memcpy(bits, px.data(), px.size() * 4);
  return hb;
}

// Builds a one-row monochrome bitmap from a string of digits. Rows for CreateBitmap are padded to
// 16 bits and the leftmost pixel is the highest bit: "0101" gives a stride of 2 and a first byte
// of 0x40 | 0x10 = 0x50. As an image list mask, 1 means transparent.
HBITMAP Mono(const std::string& row) {
  int w = static_cast<int>(row.size()), stride = ((w + 15) / 16) * 2;
  std::vector<BYTE> bits(static_cast<size_t>(stride));
  for (int x = 0; x < w; ++x)
    if (row[x] == '1') bits[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return CreateBitmap(w, 1, 1, 1, bits.data());
}

// COLORREF keeps red in the low byte, a 32-bit DIB pixel keeps blue there, so the channels are
// swapped: RGB(255, 0, 0) becomes 0xFFFF0000. The colour is not multiplied by the alpha.
uint32_t Px(COLORREF c, BYTE a = 255) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

constexpr COLORREF kYellow = RGB(255, 255, 0), kGrey = RGB(0x80, 0x80, 0x80), kMagenta = RGB(255, 0, 255);
// Grey is what the surfaces are usually filled with before drawing, so a '.' in the expected art
// reads as a pixel the draw left alone.
const std::map<COLORREF, char> kLegend{{kRed, 'r'},    {kGreen, 'g'}, {kBlue, 'b'},  {kWhite, 'w'},
                                       {kBlack, '#'},  {kGrey, '.'},  {kYellow, 'y'}, {kMagenta, 'm'}};

// A list of 4x1 images; image 0 is r g b w over mask 0 1 0 1.
HIMAGELIST RgbwList(UINT flags = ILC_COLOR32 | ILC_MASK) {
  // Callers own the list and destroy it. The bitmaps can go at once because adding copies their
  // pixels. Without ILC_MASK in flags the list has no mask to store, and all four pixels count as
  // opaque.
  HIMAGELIST l = ImageList_Create(4, 1, flags, 1, 1);
  HBITMAP img = Dib32(4, 1, {Px(kRed), Px(kGreen), Px(kBlue), Px(kWhite)});
  HBITMAP mask = Mono("0101");
  ImageList_Add(l, img, mask);
  DeleteObject(img);
  DeleteObject(mask);
  return l;
}

TEST(GdiImageList, AddRemoveAndCount) {
  HIMAGELIST l = ImageList_Create(2, 1, ILC_COLOR32 | ILC_MASK, 0, 2);
  ASSERT_NE(l, nullptr);
  HBITMAP strip = Dib32(6, 1, {Px(kRed), Px(kRed), Px(kGreen), Px(kGreen), Px(kBlue), Px(kBlue)});
  // The strip's width decides how many images are added: 6 / 2 = 3. The return value is the index
  // of the first new one, hence 0 here and 3 for the second call.
  EXPECT_EQ(ImageList_Add(l, strip, nullptr), 0) << "three images side by side";
  EXPECT_EQ(ImageList_Add(l, strip, nullptr), 3);
  EXPECT_EQ(ImageList_GetImageCount(l), 6);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 1);
  // Leaves g b r g b, so index 0 is now green.
  ASSERT_TRUE(ImageList_Remove(l, 0));
  EXPECT_EQ(ImageList_GetImageCount(l), 5);
  MemSurface s(2, 1, kGrey);
  ASSERT_TRUE(ImageList_Draw(l, 0, s.dc(), 0, 0, ILD_NORMAL));
  EXPECT_EQ(s.At(0, 0), kGreen) << "later images moved up";
  // The grid is four images wide.
  IMAGEINFO info{};
  // Index 4 is column 4 % 4 = 0 of row 4 / 4 = 1. With 2x1 images that puts its left edge at 0,
  // its top at 1 and its right edge at 2.
  ASSERT_TRUE(ImageList_GetImageInfo(l, 4, &info));
  EXPECT_EQ(info.rcImage.left, 0);
  EXPECT_EQ(info.rcImage.top, 1);
  EXPECT_EQ(info.rcImage.right, 2);
  EXPECT_NE(info.hbmMask, nullptr);
  ASSERT_TRUE(ImageList_SetImageCount(l, 8));
  EXPECT_EQ(ImageList_GetImageCount(l), 8);
  s.Fill(kGrey);
  ASSERT_TRUE(ImageList_Draw(l, 7, s.dc(), 0, 0, ILD_NORMAL));
  EXPECT_EQ(s.At(0, 0), kGrey) << "new images are blank and transparent";
  ASSERT_TRUE(ImageList_SetImageCount(l, 1));
  EXPECT_EQ(ImageList_GetImageCount(l), 1);
  // One image is left, so index 0 is the last valid one; removing 3 and drawing 1 must both fail
  // and not change the count.
  EXPECT_FALSE(ImageList_Remove(l, 3));
  EXPECT_FALSE(ImageList_Draw(l, 1, s.dc(), 0, 0, ILD_NORMAL));
  // Index -1 stands for all images.
  ASSERT_TRUE(ImageList_Remove(l, -1));
  EXPECT_EQ(ImageList_GetImageCount(l), 0);
  ASSERT_TRUE(ImageList_SetIconSize(l, 3, 3));
  ASSERT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
  EXPECT_EQ(cx, 3);
  ASSERT_TRUE(ImageList_Destroy(l));
  // From here on l is a stale handle. Each call has to detect that and report its own failure
  // value: FALSE, a count of 0, or index -1 with the last error set.
  EXPECT_FALSE(ImageList_Destroy(l));
  EXPECT_EQ(ImageList_GetImageCount(l), 0);
  EXPECT_EQ(ImageList_Add(l, strip, nullptr), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
  DeleteObject(strip);
}

TEST(GdiImageList, DrawStylesWithTheMaskAndTheBackgroundColour) {
  HIMAGELIST l = RgbwList();
  struct Case {
    const char* name;
    // listBk is stored in the list, rgbBk is passed with the draw. CLR_DEFAULT for rgbBk means
    // "use the list's colour", CLR_NONE means "paint no background", even when the list has one.
    COLORREF listBk;
    COLORREF rgbBk;
    UINT style;
    // Expected row. Pixels 1 and 3 are masked, so they show grey or the background colour, unless
    // the style draws the mask or the image by itself.
    std::string art;
  } cases[] = {
      {"normal, no background", CLR_NONE, CLR_DEFAULT, ILD_NORMAL, "r.b."},
      {"normal, list background", kYellow, CLR_DEFAULT, ILD_NORMAL, "ryby"},
      {"transparent ignores it", kYellow, CLR_DEFAULT, ILD_TRANSPARENT, "r.b."},
      {"rgbBk overrides", kYellow, kMagenta, ILD_NORMAL, "rmbm"},
      {"rgbBk CLR_NONE", kYellow, CLR_NONE, ILD_NORMAL, "r.b."},
      {"the mask in text and background colours", CLR_NONE, CLR_DEFAULT, ILD_MASK, "#w#w"},
      {"the image alone", CLR_NONE, CLR_DEFAULT, ILD_IMAGE, "rgbw"},
  };
  for (const Case& c : cases) {
    // The list is shared by all cases, so its background is set anew each time; otherwise a colour
    // would carry over from the case before.
    ImageList_SetBkColor(l, c.listBk);
    MemSurface s(4, 1, kGrey);
    // A width and height of 0 mean the full image size.
    ASSERT_TRUE(ImageList_DrawEx(l, 0, s.dc(), 0, 0, 0, 0, c.rgbBk, CLR_DEFAULT, c.style)) << c.name;
    EXPECT_EQ(s.Art(kLegend), std::vector<std::string>{c.art}) << c.name;
  }
  ImageList_SetBkColor(l, kYellow);
  // The setter returns the previous colour.
  EXPECT_EQ(ImageList_SetBkColor(l, CLR_NONE), kYellow);
  EXPECT_EQ(ImageList_GetBkColor(l), CLR_NONE);
  // Part of the image: cx, cy pick the top-left part, nothing is scaled.
  MemSurface s(4, 1, kGrey);
  // Drawn at x = 1 with a width of 1, so column 1 gets image pixel 0 and the rest stays grey.
  ASSERT_TRUE(ImageList_DrawEx(l, 0, s.dc(), 1, 0, 1, 1, CLR_NONE, CLR_NONE, ILD_NORMAL));
  EXPECT_EQ(s.Art(kLegend), std::vector<std::string>{".r.."});
  // Without ILC_MASK the whole image is opaque.
  HIMAGELIST plain = RgbwList(ILC_COLOR24);
  s.Fill(kGrey);
  ASSERT_TRUE(ImageList_Draw(plain, 0, s.dc(), 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(s.Art(kLegend), std::vector<std::string>{"rgbw"});
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(plain, 0, &info));
  EXPECT_EQ(info.hbmMask, nullptr);
  ImageList_Destroy(plain);
  ImageList_Destroy(l);
}

TEST(GdiImageList, AddMaskedMakesTheKeyColourTransparentAndBlack) {
  HIMAGELIST l = ImageList_Create(3, 1, ILC_COLORDDB | ILC_MASK, 1, 1);
  HBITMAP img = Dib32(3, 1, {Px(kMagenta), Px(kGreen), Px(kMagenta)});
  // There is no mask bitmap here: the mask is derived by comparing each pixel with the key colour,
  // giving 1 0 1.
  ASSERT_EQ(ImageList_AddMasked(l, img, kMagenta), 0);
  MemSurface s(3, 1, kGrey);
  ASSERT_TRUE(ImageList_Draw(l, 0, s.dc(), 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(s.Art(kLegend), std::vector<std::string>{".g."});
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(l, 0, &info));
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, info.hbmImage);
  // Black under the mask matters for drawing by AND with the mask and then OR with the image: OR
  // with zero leaves the destination as it is.
  EXPECT_EQ(GetPixel(mdc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kGreen);
  // Selecting the mask also releases the image bitmap from the DC. Both belong to the list and
  // must not be deleted here. A set mask bit reads back as white, a clear one as black.
  SelectObject(mdc, info.hbmMask);
  EXPECT_EQ(GetPixel(mdc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  // The caller's bitmap is left as it was.
  HDC c = CreateCompatibleDC(nullptr);
  old = SelectObject(c, img);
  EXPECT_EQ(GetPixel(c, 0, 0), kMagenta);
  SelectObject(c, old);
  DeleteDC(c);
  DeleteObject(img);
  ImageList_Destroy(l);
}

TEST(GdiImageList, BlendsMixWithTheForegroundColour) {
  HIMAGELIST l = RgbwList();
  struct Case {
    UINT style;
    COLORREF fg;
    // Worked from red (255, 0, 0). Half blue gives 255 / 2 in red and blue; a quarter blue gives
    // 255 * 3 / 4 = 191 and 255 / 4 = 64. With CLR_NONE the grey destination is mixed in: (255 +
    // 128) / 2 = 192 and 128 / 2 = 64. ILD_SELECTED and ILD_FOCUS are other names for the 50 and
    // 25 blends.
    COLORREF expect;  // pixel 0: red over grey
  } cases[] = {
      {ILD_BLEND50, kBlue, RGB(128, 0, 127)},
      {ILD_SELECTED, kBlue, RGB(128, 0, 127)},
      {ILD_BLEND25, kBlue, RGB(191, 0, 64)},
      {ILD_FOCUS, kWhite, RGB(255, 64, 64)},
      {ILD_BLEND50, CLR_NONE, RGB(192, 64, 64)},  // half the destination
      {ILD_NORMAL, kBlue, kRed},
  };
  for (const Case& c : cases) {
    MemSurface s(4, 1, kGrey);
    ASSERT_TRUE(ImageList_DrawEx(l, 0, s.dc(), 0, 0, 0, 0, CLR_NONE, c.fg, c.style));
    COLORREF got = s.At(0, 0);
    // A tolerance of 1 allows for either way of rounding the halves and quarters.
    EXPECT_NEAR(GetRValue(got), GetRValue(c.expect), 1) << c.style << " " << std::hex << got;
    EXPECT_NEAR(GetGValue(got), GetGValue(c.expect), 1) << c.style << " " << std::hex << got;
    EXPECT_NEAR(GetBValue(got), GetBValue(c.expect), 1) << c.style << " " << std::hex << got;
    EXPECT_EQ(s.At(1, 0), kGrey) << "masked pixels stay transparent";
  }
  // CLR_DEFAULT blends with the highlight colour.
  MemSurface s(4, 1, kGrey);
  ImageList_DrawEx(l, 0, s.dc(), 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_BLEND50);
  // The highlight colour is a system setting, so the expected value is computed at run time. Pixel
  // 2 is blue, which makes its blue channel the mean of 255 and the highlight's.
  COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_NEAR(GetBValue(s.At(2, 0)), (255 + GetBValue(hi)) / 2, 1);
  ImageList_Destroy(l);
}

TEST(GdiImageList, OverlayImagesAreDrawnOverTheImage) {
  HIMAGELIST l = ImageList_Create(3, 1, ILC_COLOR32 | ILC_MASK, 2, 1);
  HBITMAP base = Dib32(3, 1, {Px(kRed), Px(kRed), Px(kRed)});
  HBITMAP over = Dib32(3, 1, {Px(kBlack), Px(kGreen), Px(kBlack)});
  // Masks the two black pixels, leaving just the green middle of the overlay visible.
  HBITMAP mask = Mono("101");
  ASSERT_EQ(ImageList_Add(l, base, nullptr), 0);
  ASSERT_EQ(ImageList_Add(l, over, mask), 1);
  // Overlay slots run from 1 to 15, so 16 is refused. The slot is separate from the image index:
  // image 1 goes into slot 2, and the draw style names the slot.
  EXPECT_FALSE(ImageList_SetOverlayImage(l, 1, 16));
  ASSERT_TRUE(ImageList_SetOverlayImage(l, 1, 2));
  MemSurface s(3, 1, kGrey);
  ASSERT_TRUE(ImageList_Draw(l, 0, s.dc(), 0, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(2)));
  EXPECT_EQ(s.Art(kLegend), std::vector<std::string>{"rgr"});
  s.Fill(kGrey);
  ASSERT_TRUE(ImageList_Draw(l, 0, s.dc(), 0, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(3)));
  EXPECT_EQ(s.Art(kLegend), std::vector<std::string>{"rrr"}) << "overlay 3 is not set";
  // Merge: image 0 with image 1 laid over it one pixel to the right.
  HIMAGELIST m = ImageList_Merge(l, 0, l, 1, 1, 0);
  ASSERT_NE(m, nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(m, &cx, &cy);
  // The second image spans columns 1 to 3, so the merged image is 4 wide rather than 3.
  EXPECT_EQ(cx, 4);
  MemSurface ms(4, 1, kGrey);
  ASSERT_TRUE(ImageList_Draw(m, 0, ms.dc(), 0, 0, ILD_TRANSPARENT));
  // The overlay's green pixel moves from column 1 to 1 + 1 = 2. Column 3 is covered by a masked
  // pixel alone and stays transparent.
  EXPECT_EQ(ms.Art(kLegend), std::vector<std::string>{"rrg."});
  ImageList_Destroy(m);
  DeleteObject(base);
  DeleteObject(over);
  DeleteObject(mask);
  ImageList_Destroy(l);
}

TEST(GdiImageList, AlphaOnlyInThirtyTwoBitListsAndColoursReducedToTheDepth) {
  HBITMAP img = Dib32(2, 1, {Px(kRed, 128), Px(RGB(0x12, 0x34, 0x56))});
  struct Case {
    UINT flags;
    // Alpha 128 over white leaves 255 * (255 - 128) / 255 = 127 in green and blue. Lists of lower
    // depth drop the alpha, so the pixel is plain red.
    COLORREF half;  // pixel 0 over white
    // 16-bit lists keep five bits a channel and refill the low bits from the top ones: 0x34 is 6
    // in five bits, which widens to 0x30 | 1 = 0x31. In 16 colours the nearest entry is dark blue,
    // closer than black.
    COLORREF other;
  } cases[] = {
      {ILC_COLOR32, RGB(255, 127, 127), RGB(0x12, 0x34, 0x56)},
      {ILC_COLOR24, kRed, RGB(0x12, 0x34, 0x56)},
      {ILC_COLOR16, kRed, RGB(0x10, 0x31, 0x52)},
      {ILC_COLOR4, kRed, RGB(0, 0, 128)},
  };
  for (const Case& c : cases) {
    HIMAGELIST l = ImageList_Create(2, 1, c.flags | ILC_MASK, 1, 1);
    ASSERT_EQ(ImageList_Add(l, img, nullptr), 0);
    MemSurface s(2, 1, kWhite);
    ASSERT_TRUE(ImageList_Draw(l, 0, s.dc(), 0, 0, ILD_TRANSPARENT));
    // Green tells blended from opaque red, 127 against 0. Red is 255 in every case and can be
    // compared exactly.
    EXPECT_NEAR(GetGValue(s.At(0, 0)), GetGValue(c.half), 1) << std::hex << c.flags << " " << s.At(0, 0);
    EXPECT_EQ(GetRValue(s.At(0, 0)), GetRValue(c.half));
    EXPECT_EQ(s.At(1, 0), c.other) << std::hex << c.flags << " " << s.At(1, 0);
    ImageList_Destroy(l);
  }
  DeleteObject(img);
}

TEST(GdiImageList, IconsInAndOut) {
  // A 2x2 icon with one transparent pixel, scaled to the list's 4x4.
  HBITMAP color = Dib32(2, 2, {Px(kRed, 0), Px(kBlack, 0), Px(kBlue, 0), Px(kGreen, 0)});
  // Two rows of two bytes each: 0x40 sets the second pixel of the top row, the black one; the
  // bottom row is all opaque.
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, "\x40\x00\x00\x00");
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST l = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_EQ(ImageList_AddIcon(l, icon), 0);
  // Index -1 appends, just as ImageList_AddIcon does. Any other index must name an existing image,
  // so 5 fails and adds nothing.
  ASSERT_EQ(ImageList_ReplaceIcon(l, -1, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(l, 5, icon), -1);
  MemSurface s(4, 4, kGrey);
  ASSERT_TRUE(ImageList_Draw(l, 0, s.dc(), 0, 0, ILD_TRANSPARENT));
  // Each icon pixel becomes a 2x2 block, and the mask is scaled along with the colours.
  EXPECT_EQ(s.Art(kLegend), (std::vector<std::string>{"rr..", "rr..", "bbgg", "bbgg"}));
  // Back out as an icon: it draws as the list does.
  HICON out = ImageList_GetIcon(l, 0, ILD_NORMAL);
  ASSERT_NE(out, nullptr);
  MemSurface t(4, 4, kGrey);
  ASSERT_TRUE(DrawIconEx(t.dc(), 0, 0, out, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(t.Art(kLegend), s.Art(kLegend));
  ICONINFO oi{};
  // GetIconInfo hands out new bitmaps, which the caller has to delete apart from the icon.
  ASSERT_TRUE(GetIconInfo(out, &oi));
  BITMAP bm{};
  GetObjectW(oi.hbmColor, sizeof(bm), &bm);
  // The icon has the list's size, 4, not the 2 of the icon that was added.
  EXPECT_EQ(bm.bmWidth, 4);
  DeleteObject(oi.hbmColor);
  DeleteObject(oi.hbmMask);
  DestroyIcon(out);
  EXPECT_EQ(ImageList_GetIcon(l, 9, ILD_NORMAL), nullptr);
  // An alpha icon keeps its alpha in a 32-bit list.
  HICON info = LoadIconW(nullptr, IDI_INFORMATION);
  int k = ImageList_AddIcon(l, info);
  // Indexes 0 and 1 are taken by the two successful adds above.
  ASSERT_EQ(k, 2);
  MemSurface a(4, 4, kGreen);
  ASSERT_TRUE(ImageList_Draw(l, k, a.dc(), 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(a.At(0, 0), kGreen) << "transparent corner";
  EXPECT_NE(a.At(1, 2), kGreen);
  ImageList_Destroy(l);
  DestroyIcon(icon);
  DeleteObject(color);
  DeleteObject(mask);
}

TEST(GdiImageList, CopySwapAndDuplicate) {
  HIMAGELIST l = ImageList_Create(1, 1, ILC_COLOR32, 3, 1);
  HBITMAP strip = Dib32(3, 1, {Px(kRed), Px(kGreen), Px(kBlue)});
  ASSERT_EQ(ImageList_Add(l, strip, nullptr), 0);
  // Draws image i in column i, so the string spells the order of the images in the list.
  auto row = [](HIMAGELIST list) {
    MemSurface s(3, 1, kGrey);
    for (int i = 0; i < 3; ++i) ImageList_Draw(list, i, s.dc(), i, 0, ILD_NORMAL);
    return s.Art(kLegend)[0];
  };
  EXPECT_EQ(row(l), "rgb");
  // Arguments are destination list and index, then source list and index. Swapping 0 and 2 turns
  // rgb into bgr.
  ASSERT_TRUE(ImageList_Copy(l, 0, l, 2, ILCF_SWAP));
  EXPECT_EQ(row(l), "bgr");
  HIMAGELIST dup = ImageList_Duplicate(l);
  ASSERT_NE(dup, nullptr);
  // Despite the flag's name the source stays: image 0 is copied over image 1, turning bgr into
  // bbr.
  ASSERT_TRUE(ImageList_Copy(l, 1, l, 0, ILCF_MOVE));
  EXPECT_EQ(row(l), "bbr");
  EXPECT_EQ(row(dup), "bgr") << "the duplicate is independent";
  EXPECT_FALSE(ImageList_Copy(dup, 0, l, 1, ILCF_MOVE)) << "only within one list";
  ImageList_Destroy(dup);
  ImageList_Destroy(l);
  DeleteObject(strip);
}

// The white comes from the class's background brush, which DefWindowProcW uses to erase the
// window.
LRESULT WhiteProc(HWND h, UINT m, WPARAM w, LPARAM lp) { return DefWindowProcW(h, m, w, lp); }

TEST(GdiImageList, DragImageIsDrawnIntoTheWindowAndTakenAwayAgain) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WhiteProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"GdiImageListDragTest";
  ASSERT_TRUE(RegisterClassExW(&wc));
  // Drag positions count from the window's corner, not the client area's. A popup without a border
  // makes the two the same.
  HWND w = CreateWindowExW(0, L"GdiImageListDragTest", L"", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // Forces the paint now, since no message loop runs here, so the pixels read below are already
  // white.
  UpdateWindow(w);
  using sonvera::gdi::testing::WindowPixel;
  ASSERT_EQ(WindowPixel(w, 20, 20), kWhite);

  HIMAGELIST l = RgbwList();
  // Picks up image 0 with the hotspot at (1, 0), the point of the image that stays under the drag
  // position.
  ASSERT_TRUE(ImageList_BeginDrag(l, 0, 1, 0));
  ImageList_Destroy(l);  // the drag keeps its own copy
  ASSERT_TRUE(ImageList_DragEnter(w, 11, 5));
  // Hotspot (1, 0): the image starts at (10, 5).
  EXPECT_EQ(WindowPixel(w, 10, 5), kRed);
  EXPECT_EQ(WindowPixel(w, 11, 5), kWhite) << "transparent";
  EXPECT_EQ(WindowPixel(w, 12, 5), kBlue);
  POINT pt{}, hot{};
  EXPECT_NE(ImageList_GetDragImage(&pt, &hot), nullptr);
  // The reported position is the drag point, 11, not the image's left edge at 10.
  EXPECT_EQ(pt.x, 11);
  EXPECT_EQ(hot.x, 1);
  // The left edge moves to 31 - 1 = 30. What was under the image must be put back before it is
  // drawn in the new place.
  ASSERT_TRUE(ImageList_DragMove(31, 20));
  EXPECT_EQ(WindowPixel(w, 10, 5), kWhite) << "the old place is restored";
  EXPECT_EQ(WindowPixel(w, 12, 5), kWhite);
  EXPECT_EQ(WindowPixel(w, 30, 20), kRed);
  // Hiding keeps the drag and its position alive, so showing it again brings the image back to the
  // same spot.
  ASSERT_TRUE(ImageList_DragShowNolock(FALSE));
  EXPECT_EQ(WindowPixel(w, 30, 20), kWhite);
  ASSERT_TRUE(ImageList_DragShowNolock(TRUE));
  EXPECT_EQ(WindowPixel(w, 30, 20), kRed);
  ASSERT_TRUE(ImageList_DragLeave(w));
  EXPECT_EQ(WindowPixel(w, 30, 20), kWhite);
  // Leaving the window just takes the image off it; this call ends the drag, after which there is
  // no drag image to return or move.
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragMove(1, 1));
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(w);
  UnregisterClassW(L"GdiImageListDragTest", nullptr);
}

}  // namespace
