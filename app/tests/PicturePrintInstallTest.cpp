// The photo prints' picture drawer needs no video engine: installed at the
// program's start, it draws a picture with its side-car's edits into a
// device context while no engine exists.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/PicturePrintInstall.h"
#include "images/PhotoPrintLayout.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "video/VideoEngine.h"

namespace {

using sonvera::testing::RunTool;

int Grey(COLORREF c) { return (77 * GetRValue(c) + 150 * GetGValue(c) + 29 * GetBValue(c)) >> 8; }

}  // namespace

// A 320 x 240 picture, red on the left and green on the right, whose
// side-car keeps the green half in black and white: drawn into a 100 x 200
// cell it fills the cell's width at the half's 2 : 3 proportion (about
// 100 x 150, centred), grey as the green's greyscale, no red, and the bars
// above and below are left as they were.
TEST(PicturePrintDrawer, DrawsTheEditedPictureWithoutAVideoEngine) {
  ASSERT_EQ(GetVideoEngine(), nullptr);
  const std::string folder = sonvera::testing::TestRoot() + "/picture-print-drawer";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  const std::string jpeg = folder + "/halves.jpg";
  const auto made = RunTool({"convert", "-size", "320x240", "xc:#C83C3C", "(", "-size", "160x240", "xc:#3CA05A",
                             ")", "-geometry", "+160+0", "-composite", "-quality", "95", jpeg});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  RunTool({"sh", "-c",
           "printf '[Detail]\\nLeft=0.5\\nRight=1\\nTop=0\\nBottom=1\\n[ColorPalette]\\nbUseColorPalette=1\\n"
           "ColorPalette=BlackWhite\\n' > '" + folder + "/halves.jpx'"});

  const PhotoPictureDrawer before = SetPhotoPictureDrawer(nullptr);
  EXPECT_EQ(before, nullptr);
  InstallPicturePrintDrawer();
  const PhotoPictureDrawer drawer = SetPhotoPictureDrawer(nullptr);
  ASSERT_NE(drawer, nullptr) << "installed without an engine";

  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 100;
  info.bmiHeader.biHeight = -200;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 100; ++x) SetPixel(dc, x, y, RGB(0, 0, 255));
  const std::wstring path = sonvera::win32::HostToMappedPath(jpeg);
  ASSERT_TRUE(drawer(dc, path.c_str(), RECT{0, 0, 100, 200}));
  EXPECT_FALSE(drawer(dc, (path + L"-missing.jpg").c_str(), RECT{0, 0, 100, 200}));

  const int greenGrey = (77 * 0x3C + 150 * 0xA0 + 29 * 0x5A) >> 8;
  int picture = 0, blue = 0, red = 0, wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 100; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (c == RGB(0, 0, 255)) {
        ++blue;
        if (y >= 30 && y < 170) ++wrong;  // inside the picture's rows
        continue;
      }
      ++picture;
      if (GetRValue(c) > GetGValue(c) + 40) ++red;
      if (y < 22 || y >= 178 || std::abs(Grey(c) - greenGrey) > 12 ||
          std::abs(int(GetRValue(c)) - int(GetGValue(c))) > 6)
        ++wrong;
    }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(red, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_NEAR(picture, 100 * 150, 100 * 4);
  EXPECT_NEAR(blue, 100 * 50, 100 * 4);
}
