// The photo corrections of a picture's pixels by their definitions and
// beside ImageMagick (greyscale, -level), the side-car's edits, the choice
// of the rotation path, and the right-angle turn beside ImageMagick's
// -scale and -rotate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/JpxFile.h"
#include "visuals/pictures/PhotoCorrections.h"

namespace {

using sonvera::testing::RunTool;

// A picture holder (bottom-up rows) and access by (x, y) from the top.
struct SPicture {
  CTzRef<CTzBitmapAllocator> allocator{new CTzBitmapAllocator};
  CTzRef<CTzBitmapWrapper> holder;
  int width, height;
  SPicture(int w, int h) : width(w), height(h) {
    CTzBitmapWrapper* made = nullptr;
    EXPECT_EQ(allocator->Allocate(&made, w, h), 1);
    holder.Reset(made);
    made->Release();
    std::memset(holder->GetBits(), 0xA5, holder->GetImageSize());  // the padding's marker
  }
  BYTE* At(int x, int y) const {
    int w = 0, h = 0;
    holder->GetSize(&w, &h);
    return holder->GetBits() + static_cast<size_t>(h - 1 - y) * CTzBitmapWrapper::Stride(w) + x * 3;
  }
  // Top-down blue, green, red, as ImageMagick's "bgr:" reads and writes.
  std::string Raw() const {
    int w = 0, h = 0;
    holder->GetSize(&w, &h);
    std::string raw;
    for (int y = 0; y < h; ++y) raw.append(reinterpret_cast<const char*>(At(0, y)), static_cast<size_t>(w) * 3);
    return raw;
  }
  // A smooth picture with distinct channels.
  void FillGradient() {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE* p = At(x, y);
        p[0] = static_cast<BYTE>(255 * x / (width - 1));
        p[1] = static_cast<BYTE>(255 * y / (height - 1));
        p[2] = static_cast<BYTE>(40 + 150 * (x + y) / (width + height - 2));
      }
  }
};

std::string Magick(const std::string& input, int w, int h, const std::vector<std::string>& operations) {
  std::vector<std::string> argv = {"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "-depth", "8",
                                   "bgr:-"};
  argv.insert(argv.end(), operations.begin(), operations.end());
  argv.insert(argv.end(), {"-depth", "8", "bgr:-"});
  const auto r = RunTool(argv, input);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// ImageMagick's -level in 8-bit values (it reads plain numbers in its own
// quantum range, so they go as percentages).
std::string Level(int low, int high) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f%%,%.6f%%", low * 100.0 / 255, high * 100.0 / 255);
  return text;
}

int WorstDifference(const std::string& a, const std::string& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])));
  return worst;
}

// Greyscale by its rule: (77 R + 150 G + 29 B) >> 8 into all three bytes,
// the row padding left alone (a width of 5 pads each row by one byte).
TEST(PhotoCorrections, GreyscaleFollowsItsWeightsAndSkipsThePadding) {
  struct {
    BYTE blue, green, red, grey;
  } const cases[] = {{0, 0, 255, 76}, {255, 255, 255, 255}, {0, 255, 0, 149}, {255, 0, 0, 28}, {10, 20, 30, 21}};
  SPicture picture(5, 2);
  for (int i = 0; i < 5; ++i) {
    BYTE* p = picture.At(i, 0);
    p[0] = cases[i].blue, p[1] = cases[i].green, p[2] = cases[i].red;
  }
  SPhotoEdits edits;
  edits.paletteOn = 1;
  edits.paletteMode = 1;
  EXPECT_EQ(ApplyPhotoCorrections(picture.holder.Get(), edits), 1);
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(picture.At(i, 0)[k], cases[i].grey) << i << " " << k;
  for (int y = 0; y < 2; ++y) EXPECT_EQ(picture.At(0, y)[15], 0xA5) << "padding of row " << y;

  // Sepia (mode 2) and a palette switch that is off leave the pixels be.
  for (const int mode : {2, 1}) {
    SPicture other(4, 2);
    other.FillGradient();
    const std::string before = other.Raw();
    SPhotoEdits sepia;
    sepia.paletteOn = mode == 2 ? 1 : 0;
    sepia.paletteMode = mode;
    EXPECT_EQ(ApplyPhotoCorrections(other.holder.Get(), sepia), 0);
    EXPECT_EQ(other.Raw(), before);
  }
}

// Levels: the stretch of all channels and the per-channel levels beside
// ImageMagick's -level (per channel through -channel).
TEST(PhotoCorrections, LevelsMatchImageMagick) {
  constexpr int kW = 33, kH = 21;
  {
    SPicture picture(kW, kH);
    picture.FillGradient();
    const std::string expected = Magick(picture.Raw(), kW, kH, {"-level", Level(30, 200)});
    SPhotoEdits edits;
    edits.levelStretch = 1;
    edits.levelLow = 30;
    edits.levelHigh = 200;
    EXPECT_EQ(ApplyPhotoCorrections(picture.holder.Get(), edits), 1);
    EXPECT_LE(WorstDifference(picture.Raw(), expected), 1);
  }
  {
    SPicture picture(kW, kH);
    picture.FillGradient();
    const std::string expected = Magick(picture.Raw(), kW, kH,
                                        {"-channel", "B", "-level", Level(10, 240), "-channel", "G", "-level",
                                         Level(50, 150), "-channel", "R", "-level", Level(60, 190), "+channel"});
    SPhotoEdits edits;
    edits.perChannel = 1;
    const int low[3] = {10, 50, 60}, high[3] = {240, 150, 190};
    std::copy(low, low + 3, edits.channelLow);
    std::copy(high, high + 3, edits.channelHigh);
    EXPECT_EQ(ApplyPhotoCorrections(picture.holder.Get(), edits), 1);
    EXPECT_LE(WorstDifference(picture.Raw(), expected), 1);
  }
}

// Automatic levels from the picture's histogram, per channel: the lowest
// and highest values that at least 1/2560 of the pixels have become 0 and
// 255 (fewer pixels beyond them are clipped), a black point above 120 is
// taken as 120 and a white point below 180 as 180; the result is
// ImageMagick's -level of those points. A picture of one value per
// channel is left as it is.
TEST(PhotoCorrections, AutomaticLevelsStretchEachChannelByItsHistogram) {
  constexpr int kW = 256, kH = 160;  // 40,960 pixels: values of 16 pixels or more count
  struct {
    const char* name;
    int base[3], span[3];  // blue, green, red values base .. base + span - 1
    int black[3], white[3];
    bool contrast;
  } const cases[] = {
      {"inside the limits", {60, 40, 100}, {121, 161, 131}, {60, 40, 100}, {180, 200, 230}, false},
      {"beyond the limits", {130, 40, 20}, {121, 161, 131}, {120, 40, 20}, {250, 200, 180}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SPicture picture(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int i = y * kW + x;
        BYTE* p = picture.At(x, y);
        const int step[3] = {i, i / 3, i / 7};
        for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>(c.base[k] + step[k] % c.span[k]);
        // Ten pixels at each end: fewer than 1/2560 of the picture.
        if (i < 10) p[0] = p[1] = p[2] = 0;
        if (i >= kW * kH - 10) p[0] = p[1] = p[2] = 255;
      }
    const std::string expected =
        Magick(picture.Raw(), kW, kH,
               {"-channel", "B", "-level", Level(c.black[0], c.white[0]), "-channel", "G", "-level",
                Level(c.black[1], c.white[1]), "-channel", "R", "-level", Level(c.black[2], c.white[2]), "+channel"});
    SPhotoEdits edits;
    (c.contrast ? edits.autoContrast : edits.autoLevel) = 1;
    EXPECT_EQ(ApplyPhotoCorrections(picture.holder.Get(), edits), 1);
    EXPECT_LE(WorstDifference(picture.Raw(), expected), 1);
  }
  SPicture flat(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) std::memset(flat.At(x, y), 90, 3);
  const std::string before = flat.Raw();
  SPhotoEdits edits;
  edits.autoLevel = 1;
  ApplyPhotoCorrections(flat.holder.Get(), edits);
  EXPECT_EQ(flat.Raw(), before);
  EXPECT_EQ(AutoLevelPicture(nullptr, 8, 8), 0);
  EXPECT_EQ(AutoLevelPicture(flat.holder->GetBits(), 0, 8), 0);
}

// White balance: the target colour itself comes out neutral grey (its
// mean), and the greyscale runs before the levels.
TEST(PhotoCorrections, WhiteBalanceMakesTheTargetGreyAfterTheEarlierSteps) {
  SPicture picture(3, 1);
  BYTE* p = picture.At(0, 0);
  p[0] = 100, p[1] = 150, p[2] = 200;  // 0x00C89664
  SPhotoEdits edits;
  edits.whiteBalanceOn = 1;
  edits.whiteBalanceTarget = 0x00C89664;
  EXPECT_EQ(ApplyPhotoCorrections(picture.holder.Get(), edits), 1);
  EXPECT_EQ(p[0], 150);
  EXPECT_EQ(p[1], 150);
  EXPECT_EQ(p[2], 150);

  // Grey then levels: red 255 greys to 76, which the stretch 76..176 makes 0;
  // the other order would give (77 * 255) >> 8 = 76 again.
  SPicture ordered(1, 1);
  BYTE* q = ordered.At(0, 0);
  q[0] = 0, q[1] = 0, q[2] = 255;
  SPhotoEdits both;
  both.paletteOn = 1;
  both.paletteMode = 1;
  both.levelStretch = 1;
  both.levelLow = 76;
  both.levelHigh = 176;
  ApplyPhotoCorrections(ordered.holder.Get(), both);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[2], 0);
}

// The side-car's entries become the edits.
TEST(PhotoCorrections, SideCarEntriesBecomeTheEdits) {
  const std::string base = sonvera::testing::TestRoot() + "/photo-edits";
  std::ofstream(base + ".jpx") << "[Detail]\nRotation=90.5\nLeft=0.1\nRight=0.8\nTop=0.2\nBottom=0.9\n"
                                  "[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n"
                                  "[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=00C89664\n"
                                  "[AutoLevel]\nUseAutoLevel=1\nalBMin=5\nalGMin=6\nalRMin=7\n"
                                  "alBMax=250\nalGMax=251\nalRMax=252\n";
  CJpxFile file(sonvera::win32::HostToMappedPath(base + ".jpg"));
  const SPhotoEdits edits = ReadPhotoEdits(file);
  EXPECT_DOUBLE_EQ(edits.rotation, 90.5);
  EXPECT_DOUBLE_EQ(edits.cropLeft, 0.1);
  EXPECT_DOUBLE_EQ(edits.cropRight, 0.8);
  EXPECT_DOUBLE_EQ(edits.cropTop, 0.2);
  EXPECT_DOUBLE_EQ(edits.cropBottom, 0.9);
  EXPECT_EQ(edits.paletteOn, 1);
  EXPECT_EQ(edits.paletteMode, 1);
  EXPECT_EQ(edits.whiteBalanceOn, 1);
  EXPECT_EQ(edits.whiteBalanceTarget, 0x00C89664u);
  EXPECT_EQ(edits.perChannel, 1);
  EXPECT_EQ(edits.channelLow[2], 7);
  EXPECT_EQ(edits.channelHigh[0], 250);
  EXPECT_EQ(edits.levelStretch, 0);
}

// The angle's normal form and the right angles within 1e-10.
TEST(PhotoCorrections, RotationAnglesAndPaths) {
  struct {
    double degrees;
    int right;
  } const angles[] = {{-90, 270}, {450, 90}, {180, 180}, {90 + 1e-11, 90}, {89.9999999, 0}, {45, 0}, {720, 0}};
  for (const auto& a : angles) EXPECT_EQ(RightAngleOf(a.degrees), a.right) << a.degrees;
  EXPECT_DOUBLE_EQ(NormaliseRotation(-90), 270);
  EXPECT_DOUBLE_EQ(NormaliseRotation(450), 90);

  SPhotoEdits turned;
  turned.rotation = 90;
  // 2 x 1024 x 768 = 1,572,864 < 12,000,000: scaled first; 1,100 x 800 is not.
  EXPECT_EQ(ChooseRotationPath(turned, 0, 1, 4000, 3000, 1024, 768), kRotationRightAngle);
  EXPECT_EQ(ChooseRotationPath(turned, 0, 1, 1100, 800, 1024, 768), kRotationFree);
  EXPECT_EQ(ChooseRotationPath(turned, 1, 1, 4000, 3000, 1024, 768), kRotationFree);  // zoomed
  EXPECT_EQ(ChooseRotationPath(turned, 0, 0, 4000, 3000, 1024, 768), kRotationFree);  // not stretched
  SPhotoEdits cropped = turned;
  cropped.cropRight = 0.5;
  EXPECT_EQ(ChooseRotationPath(cropped, 0, 1, 4000, 3000, 1024, 768), kRotationFree);
  SPhotoEdits almost = turned;
  almost.rotation = 89.9999999;
  EXPECT_EQ(ChooseRotationPath(almost, 0, 1, 4000, 3000, 1024, 768), kRotationFree);
  EXPECT_EQ(ChooseRotationPath(SPhotoEdits{}, 0, 1, 4000, 3000, 1024, 768), kRotationNone);
}

// The right-angle path: a 64 x 48 picture for a 24 x 32 target is reduced
// to 32 x 24 and turned, beside ImageMagick's -scale (a box average, as the
// exact halving reduces) and -rotate; the display size is the scaled
// picture's turned size; 180 keeps the target's orientation.
TEST(PhotoCorrections, RightAngleTurnsMatchImageMagick) {
  struct {
    double rotation;
    int targetWidth, targetHeight;
    const char* scale;
    const char* magickAngle;
  } const cases[] = {{90, 24, 32, "32x24!", "90"}, {-90, 24, 32, "32x24!", "-90"}, {180, 32, 24, "32x24!", "180"}};
  for (const auto& c : cases) {
    SPicture picture(64, 48);
    picture.FillGradient();
    const std::string expected = Magick(picture.Raw(), 64, 48, {"-scale", c.scale, "-rotate", c.magickAngle});
    int displayWidth = -1, displayHeight = -1;
    CTzBitmapWrapper* before = picture.holder.Get();
    ASSERT_EQ(RotateRightAngle(picture.allocator.Get(), picture.holder, c.rotation, c.targetWidth, c.targetHeight,
                               &displayWidth, &displayHeight),
              1)
        << c.rotation;
    EXPECT_NE(picture.holder.Get(), before);
    int w = 0, h = 0;
    picture.holder->GetSize(&w, &h);
    EXPECT_EQ(w, c.targetWidth);
    EXPECT_EQ(h, c.targetHeight);
    if (c.rotation != 180) {
      EXPECT_EQ(displayWidth, c.targetWidth);
      EXPECT_EQ(displayHeight, c.targetHeight);
    } else {
      EXPECT_EQ(displayWidth, -1);  // left as it was
    }
    EXPECT_LE(WorstDifference(picture.Raw(), expected), 2) << c.rotation;
  }
  // Another angle makes nothing and keeps the pixels.
  SPicture picture(64, 48);
  CTzBitmapWrapper* before = picture.holder.Get();
  EXPECT_EQ(RotateRightAngle(picture.allocator.Get(), picture.holder, 45, 24, 32, nullptr, nullptr), 0);
  EXPECT_EQ(picture.holder.Get(), before);
}

// A loaded picture takes its side-car's edits only when the settings ask
// for them: BlackWhite turns it grey, a 90-degree rotation of a picture
// stretched to a small target turns it at the target's size (beside
// ImageMagick's -scale and -rotate of the same file).
TEST(PhotoCorrections, ALoadAppliesTheSideCarEditsWhenAsked) {
  const std::string base = sonvera::testing::TestRoot() + "/photo-load";
  const std::string jpeg = base + ".jpg";
  const auto made = RunTool({"convert", "-size", "64x48", "gradient:red-blue", "-quality", "95", jpeg});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  struct {
    const char* sideCar;
    int apply, stretch;
    int width, height;
    bool grey;
    const char* magickScale;  // null: the picture is not compared
  } const cases[] = {
      {"[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n", 1, 0, 64, 48, true, nullptr},
      {"[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n", 0, 0, 64, 48, false, nullptr},
      {"[Detail]\nRotation=90\n", 1, 1, 24, 32, false, "32x24!"},
      // Not stretched: the free rotation turns the picture at its own size.
      {"[Detail]\nRotation=90\n", 1, 0, 48, 64, false, "64x48!"},
      {"[Detail]\nRotation=90\n", 0, 0, 64, 48, false, nullptr},  // edits not asked for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sideCar) + " apply " + std::to_string(c.apply) + " stretch " + std::to_string(c.stretch));
    // A picture of its own for each side-car (the ini layer caches by path).
    const std::string copy = base + "-" + std::to_string(&c - cases) + ".jpg";
    std::ofstream(copy, std::ios::binary) << std::ifstream(jpeg, std::ios::binary).rdbuf();
    std::ofstream(base + "-" + std::to_string(&c - cases) + ".jpx") << c.sideCar;
    const std::wstring path = sonvera::win32::HostToMappedPath(copy);
    CTzRef<CTzBitmap> bitmap(new CTzBitmap);
    SPictureSettings settings;
    settings.targetWidth = 24;
    settings.targetHeight = 32;
    settings.applyPhotoEdits = c.apply;
    settings.stretchToTarget = c.stretch;
    ASSERT_EQ(bitmap->Load(path, settings), 1);
    CTzBitmapWrapper* held = bitmap->GetPixelHolder();
    ASSERT_NE(held, nullptr);
    int w = 0, h = 0;
    held->GetSize(&w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    const BYTE* corner = held->GetBits() + static_cast<size_t>(h - 1) * CTzBitmapWrapper::Stride(w);  // top left
    EXPECT_EQ(corner[0] == corner[1] && corner[1] == corner[2], c.grey)
        << int(corner[0]) << " " << int(corner[1]) << " " << int(corner[2]);
    if (c.magickScale != nullptr) {
      std::string raw;
      for (int y = 0; y < h; ++y)
        raw.append(reinterpret_cast<const char*>(held->GetBits() + static_cast<size_t>(h - 1 - y) *
                                                                       CTzBitmapWrapper::Stride(w)),
                   static_cast<size_t>(w) * 3);
      const auto expected =
          RunTool({"convert", jpeg, "-scale", c.magickScale, "-rotate", "90", "-depth", "8", "bgr:-"});
      ASSERT_EQ(expected.exitCode, 0) << expected.err;
      EXPECT_LE(WorstDifference(raw, expected.out), 3);
    }
  }
}

}  // namespace
