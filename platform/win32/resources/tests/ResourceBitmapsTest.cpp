/*
 * Builds a tiny .bmp file in memory, turns it into a bitmap resource and checks what LoadBitmapW
 * makes of it. SmallBmp supplies the file bytes through the two little-endian writers, and
 * BitmapResourceFromBmpFile converts them before they are registered under the program's module.
 * One test reads pixels back through a memory DC, the other feeds in missing and shortened data
 * and checks the error codes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBitmaps.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

using namespace sonvera::win32;

namespace {

void Put16(std::vector<BYTE>& v, unsigned x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE>& v, unsigned x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A 3x2 24-bit bottom-up .bmp file: bottom row red, green, blue; top row white, black, grey.
std::vector<BYTE> SmallBmp() {
  std::vector<BYTE> rows;
  auto pixel = [&](BYTE r, BYTE g, BYTE b) {
    rows.push_back(b);
    rows.push_back(g);
    rows.push_back(r);
  };
  // Rows of a .bmp are padded to a multiple of four bytes: 3 pixels of 3 bytes make 9, so 3 zero
  // bytes follow.
  pixel(255, 0, 0), pixel(0, 255, 0), pixel(0, 0, 255), rows.insert(rows.end(), 3, 0);  // padding to 12
  pixel(255, 255, 255), pixel(0, 0, 0), pixel(128, 128, 128), rows.insert(rows.end(), 3, 0);
  std::vector<BYTE> f = {'B', 'M'};
  // File size: 14 bytes of file header, 40 of info header and 24 of pixels give 78; the pixels
  // start at 54.
  Put32(f, 14 + 40 + static_cast<unsigned>(rows.size()));
  Put32(f, 0);
  Put32(f, 14 + 40);
  Put32(f, 40), Put32(f, 3), Put32(f, 2), Put16(f, 1), Put16(f, 24), Put32(f, 0), Put32(f, 0), Put32(f, 2835),
      Put32(f, 2835), Put32(f, 0), Put32(f, 0);
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

}  // namespace

TEST(ResourcesBitmaps, LoadBitmapMakesTheResourcePicture) {
  HMODULE program = GetModuleHandleW(nullptr);
  RegisterResource(program, RT_BITMAP, 600, 0, res::BitmapResourceFromBmpFile(SmallBmp()));
  HBITMAP bitmap = LoadBitmapW(program, MAKEINTRESOURCEW(600));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));  // the file's first row is the bottom one
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(128, 128, 128));
  // The bitmap has to leave the DC before DeleteObject can free it.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(ResourcesBitmaps, MissingOrBrokenBitmapsFail) {
  HMODULE program = GetModuleHandleW(nullptr);
  std::vector<BYTE> cut = res::BitmapResourceFromBmpFile(SmallBmp());
  // Five bytes short, the second pixel row is incomplete, so the resource is found but its data is
  // refused.
  cut.resize(cut.size() - 5);
  RegisterResource(program, RT_BITMAP, 602, 0, cut);
  SetLastError(0);
  EXPECT_EQ(LoadBitmapW(program, MAKEINTRESOURCEW(601)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadBitmapW(program, MAKEINTRESOURCEW(602)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(res::BitmapResourceFromBmpFile({'X', 'Y', 0, 0}).empty());
  // Unlike FindResourceW, a null module does not mean the program here.
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(600)), nullptr);
}
