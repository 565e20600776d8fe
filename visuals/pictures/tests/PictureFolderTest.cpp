// Pictures of a folder by file name: JPEG, BMP and PNG files written by
// ImageMagick read back with ImageMagick's own colours and size; names the
// loader cannot read leave the picture empty.

#include "visuals/pictures/PictureFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/drawing/DIB.h"

namespace {

using sonvera::testing::RunTool;

// ImageMagick's colour of a pixel (x, y from the top) as RGB.
COLORREF MagickPixel(const std::string& file, int x, int y) {
  // The suffix [1x1+x+y] cuts out the single pixel, and rgb:- writes it to standard output as raw
  // bytes, red first.
  const auto result =
      RunTool({"convert", file + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]", "-depth", "8", "rgb:-"});
  // A failed run gives a value no RGB() result equals. Distance ignores its top byte and takes it
  // as white, at least 255 away from the ramp colours, which have no green, so the comparison
  // still fails.
  if (result.exitCode != 0 || result.out.size() < 3) return 0xFFFFFFFF;
  const auto* b = reinterpret_cast<const unsigned char*>(result.out.data());
  return RGB(b[0], b[1], b[2]);
}

// The sum over the three channels, 0 to 765: (250, 0, 10) against (255, 0, 0) is 15.
int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

TEST(PictureFolder, ReadsEachKindAsImageMagickWroteIt) {
  const std::string folder = sonvera::testing::TestRoot() + "/picture-folder";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  // A top-to-bottom red ramp plus a left-to-right blue one: every pixel
  // has its own colour.
  for (const char* name : {"ramp.jpg", "ramp.bmp", "ramp.png"}) {
    const std::string file = folder + "/" + name;
    // The blue ramp is made 32x48 and turned to 48x32 to cover the red one; plus adds them without
    // clipping because they share no channel. Neighbouring columns differ by about 255/47 and rows
    // by 255/31, so a shift of one pixel shows at tolerance 0.
    ASSERT_EQ(RunTool({"convert", "-size", "48x32", "gradient:black-red", "(", "-size", "32x48", "gradient:black-blue",
                       "-rotate", "90", ")", "-compose", "plus", "-composite", "-type", "TrueColor", "-depth", "8",
                       std::string(name).ends_with(".bmp") ? "BMP3:" + file : file})
                  .exitCode,
              0)
        << name;
  }
  const std::wstring windows = sonvera::win32::HostToMappedPath(folder);
  struct SCase {
    const wchar_t* name;
    const char* file;
    std::wstring folder;
    int tolerance;  // JPEG's loss
  };
  // The folder comes with and without its closing backslash, and the last name differs in case
  // from the file on disk.
  const SCase cases[] = {
      {L"ramp.jpg", "ramp.jpg", windows, 24},
      {L"ramp.bmp", "ramp.bmp", windows + L"\\", 0},
      {L"ramp.png", "ramp.png", windows, 0},
      {L"RAMP.PNG", "ramp.png", windows + L"\\", 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.file));
    COV_DIB picture;
    ASSERT_NE(LoadPictureFromFolder(c.name, c.folder, &picture), 0);
    ASSERT_EQ(picture.GetWidth(), 48);
    // A DIB's height may be negative for top-down rows, so only its size is compared.
    ASSERT_EQ(std::abs(picture.GetHeight()), 32);
    // The points are not symmetric: read upside down, (10, 20) would give the colour of (10, 11).
    for (const POINT p : {POINT{0, 0}, POINT{47, 0}, POINT{10, 20}, POINT{47, 31}, POINT{30, 5}})
      EXPECT_LE(Distance(picture.GetPixel(p), MagickPixel(folder + "/" + c.file, p.x, p.y)), c.tolerance)
          << p.x << "," << p.y;
  }
}

TEST(PictureFolder, WhatCannotBeReadLeavesThePictureEmpty) {
  const std::string folder = sonvera::testing::TestRoot() + "/picture-folder-refused";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  ASSERT_EQ(RunTool({"convert", "-size", "8x8", "xc:#336699", folder + "/ok.jpg"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sh", "-c", "printf 'no picture' > '" + folder + "/broken.jpg'"}).exitCode, 0);
  // The same JPEG bytes under another extension, so only the name can cause the refusal.
  ASSERT_EQ(RunTool({"cp", folder + "/ok.jpg", folder + "/ok.gif"}).exitCode, 0);
  const std::wstring windows = sonvera::win32::HostToMappedPath(folder);
  for (const wchar_t* name : {L"missing.jpg", L"broken.jpg", L"ok.gif", L""}) {
    COV_DIB picture;
    // Filled first, so that being empty afterwards is the failed load's doing.
    ASSERT_NE(LoadPictureFromFolder(L"ok.jpg", windows, &picture), 0);
    // The message shows the name's length, such as 11 for missing.jpg.
    EXPECT_EQ(LoadPictureFromFolder(name, windows, &picture), 0) << std::wstring(name).size();
    EXPECT_TRUE(picture.IsEmpty()) << "the earlier picture is let go";
  }
  COV_DIB picture;
  EXPECT_EQ(LoadPictureFromFolder(nullptr, windows, &picture), 0);
  EXPECT_EQ(LoadPictureFromFolder(L"ok.jpg", windows, nullptr), 0);
}

}  // namespace
