// The geometry of a picture bitmap's pixels beside ImageMagick: the free
// rotation (-rotate), the crop (-crop), the fits to the target, by height
// and by zoom (-resize), and the order of the colour corrections with the
// effects that go through the photo-effect runner.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "visuals/pictures/PhotoCorrections.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;

// A bitmap holding a smooth picture of distinct channels (top-down access).
struct SGeometryPicture {
  CTzRef<CTzBitmap> bitmap{new CTzBitmap};
  CTzRef<CTzBitmapAllocator> allocator{new CTzBitmapAllocator};
  int width, height;
  SGeometryPicture(int w, int h) : width(w), height(h) {
    CTzBitmapWrapper* made = nullptr;
    EXPECT_EQ(allocator->Allocate(&made, w, h), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = made->GetBits() + static_cast<size_t>(h - 1 - y) * CTzBitmapWrapper::Stride(w) + x * 3;
        p[0] = static_cast<BYTE>(255 * x / (w - 1));
        p[1] = static_cast<BYTE>(255 * y / (h - 1));
        p[2] = static_cast<BYTE>(40 + 150 * (x + y) / (w + h - 2));
      }
    bitmap->SetPixelHolder(made);
    made->Release();
  }
  static std::string Raw(CTzBitmapWrapper* holder) {
    int w = 0, h = 0;
    holder->GetSize(&w, &h);
    std::string raw;
    for (int y = 0; y < h; ++y)
      raw.append(reinterpret_cast<const char*>(holder->GetBits() +
                                               static_cast<size_t>(h - 1 - y) * CTzBitmapWrapper::Stride(w)),
                 static_cast<size_t>(w) * 3);
    return raw;
  }
  std::string Raw() const { return Raw(bitmap->GetPixelHolder()); }
  void Size(int* w, int* h) const { bitmap->GetPixelHolder()->GetSize(w, h); }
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

// The largest channel difference inside a rectangle of two top-down
// pictures of the same width.
int WorstInside(const std::string& a, const std::string& b, int width, int left, int top, int right, int bottom) {
  int worst = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left * 3; x < right * 3; ++x) {
      const size_t i = (static_cast<size_t>(y) * width) * 3 + x;
      if (i >= a.size() || i >= b.size()) return 256;
      worst = std::max(worst, std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])));
    }
  return worst;
}

SPictureSettings EditSettings() {
  SPictureSettings settings;
  settings.applyPhotoEdits = 1;
  return settings;
}

// A free rotation turns the picture clockwise into its rounded bounding
// box, the corners black; inside it is ImageMagick's -rotate of the same
// picture (cut to the same box about the centre). A right angle on the
// free path (not stretched) turns every pixel onto a pixel.
TEST(PictureGeometry, AFreeRotationIsImageMagicksRotate) {
  struct {
    double angle;
    int width, height;  // the bounding box of 64 x 48 turned
    int tolerance;
  } const cases[] = {{30, 79, 74, 12}, {-20, 77, 67, 12}, {90, 48, 64, 2}, {450, 48, 64, 2}, {180, 64, 48, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    SGeometryPicture picture(64, 48);
    const std::string before = picture.Raw();
    SPhotoEdits edits;
    edits.rotation = c.angle;
    picture.bitmap->SetPhotoEdits(edits);
    picture.bitmap->SetSettings(EditSettings());
    picture.bitmap->PreparePixels(0, false);
    int w = 0, h = 0;
    picture.Size(&w, &h);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    EXPECT_EQ(picture.bitmap->GetGeometry().displayWidth, c.width);
    EXPECT_EQ(picture.bitmap->GetGeometry().rotatedHeight, c.height);
    EXPECT_DOUBLE_EQ(picture.bitmap->GetGeometry().pixelScale, 1.0);
    char angle[32];
    std::snprintf(angle, sizeof angle, "%g", c.angle);
    const std::string expected = Magick(before, 64, 48,
                                        {"-background", "black", "-rotate", angle, "-gravity", "center", "-extent",
                                         std::to_string(w) + "x" + std::to_string(h)});
    // The middle third, away from the edges where the two round the box.
    EXPECT_LE(WorstInside(picture.Raw(), expected, w, w / 3, h / 3, 2 * w / 3, 2 * h / 3), c.tolerance);
    if (std::fmod(c.angle, 90.0) != 0.0) {
      const std::string raw = picture.Raw();
      EXPECT_EQ(raw.substr(0, 3), std::string(3, '\0')) << "the top-left corner is outside the picture";
    }
  }
}

// A crop with the edits on and no stretch keeps the crop's share of the
// pixels at their own size: exactly ImageMagick's -crop. Crops that are
// not ordered or leave the picture use the whole picture.
TEST(PictureGeometry, TheCropIsImageMagicksCrop) {
  struct {
    double left, right, top, bottom;
    const char* crop;  // null: the whole picture, unchanged
  } const cases[] = {
      {0.25, 0.75, 0.125, 0.625, "32x24+16+6"},
      {0.0, 0.5, 0.5, 1.0, "32x24+0+24"},
      {0.75, 0.25, 0.0, 1.0, nullptr},  // right before left
      {0.5, 1.25, 0.0, 1.0, nullptr},   // beyond the right edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    SGeometryPicture picture(64, 48);
    const std::string before = picture.Raw();
    SPhotoEdits edits;
    edits.cropLeft = c.left, edits.cropRight = c.right, edits.cropTop = c.top, edits.cropBottom = c.bottom;
    picture.bitmap->SetPhotoEdits(edits);
    picture.bitmap->SetSettings(EditSettings());
    picture.bitmap->PreparePixels(0, true);
    int w = 0, h = 0;
    picture.Size(&w, &h);
    if (c.crop == nullptr) {
      // The wanted size is still the crop's share; the source the whole picture.
      const int wantW = static_cast<int>((c.right - c.left) * 64), wantH = static_cast<int>((c.bottom - c.top) * 48);
      if (wantW > 0 && wantH > 0) {
        EXPECT_EQ(w, wantW);
        EXPECT_EQ(h, wantH);
      } else {
        EXPECT_EQ(picture.Raw(), before) << "nothing to fit";
      }
      continue;
    }
    const std::string expected = Magick(before, 64, 48, {"-crop", c.crop, "+repage"});
    ASSERT_EQ(w * h * 3, static_cast<int>(expected.size()));
    EXPECT_EQ(picture.Raw(), expected);
    EXPECT_EQ(picture.bitmap->GetGeometry().displayWidth, w);
    EXPECT_EQ(picture.bitmap->GetGeometry().displayHeight, h);
  }
}

// The fits beside ImageMagick's -resize: stretched to the target (the
// picture kept in proportion between black bars, the display size its
// placed part), by height (fit mode 2) and zoomed.
TEST(PictureGeometry, TheFitsAreImageMagicksResize) {
  struct {
    const char* name;
    int stretch, fitMode, zoomMode;
    double zoom;
    int targetWidth, targetHeight;
    int width, height, displayWidth, displayHeight;
    std::vector<std::string> magick;
  } const cases[] = {
      {"stretched", 1, 0, 0, 1.0, 40, 40, 40, 40, 40, 30,
       {"-resize", "40x30!", "-background", "black", "-gravity", "center", "-extent", "40x40"}},
      {"by height", 0, 2, 0, 1.0, 100, 24, 32, 24, 32, 24, {"-resize", "32x24!"}},
      {"zoomed", 0, 0, 1, 0.5, 100, 100, 32, 24, 32, 24, {"-resize", "32x24!"}},
      {"zoomed in", 0, 0, 1, 1.5, 100, 100, 96, 72, 96, 72, {"-resize", "96x72!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SGeometryPicture picture(64, 48);
    const std::string before = picture.Raw();
    SPictureSettings settings = EditSettings();
    settings.stretchToTarget = c.stretch;
    settings.fitMode = c.fitMode;
    settings.zoomMode = c.zoomMode;
    settings.zoom = c.zoom;
    settings.targetWidth = c.targetWidth;
    settings.targetHeight = c.targetHeight;
    picture.bitmap->SetSettings(settings);
    picture.bitmap->PreparePixels(0, true);
    int w = 0, h = 0;
    picture.Size(&w, &h);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    EXPECT_EQ(picture.bitmap->GetGeometry().displayWidth, c.displayWidth);
    EXPECT_EQ(picture.bitmap->GetGeometry().displayHeight, c.displayHeight);
    EXPECT_NEAR(picture.bitmap->GetGeometry().pixelScale, static_cast<double>(c.displayHeight) / 48, 0.02);
    EXPECT_EQ(picture.bitmap->IsZoomed(), c.zoomMode);
    if (c.zoomMode) {
      EXPECT_DOUBLE_EQ(picture.bitmap->GetPixelZoom(), c.zoom);
    }
    const std::string expected = Magick(before, 64, 48, c.magick);
    EXPECT_LE(WorstInside(picture.Raw(), expected, w, 1, 1, w - 1, h - 1), 12);
  }
}

// A rotated picture stretched to a target that its rotated box already
// has (within 1e-4) keeps its pixels, pixel scale 1; a box that differs is
// scaled to the target.
TEST(PictureGeometry, AStretchedRotationKeepsABoxThatIsTheTarget) {
  for (const int target : {79, 60}) {
    SCOPED_TRACE(target);
    SGeometryPicture picture(64, 48);
    SPhotoEdits edits;
    edits.rotation = 30;
    picture.bitmap->SetPhotoEdits(edits);
    SPictureSettings settings = EditSettings();
    settings.stretchToTarget = 1;
    settings.targetWidth = target;
    settings.targetHeight = target == 79 ? 74 : 50;
    picture.bitmap->SetSettings(settings);
    picture.bitmap->PreparePixels(0, false);
    int w = 0, h = 0;
    picture.Size(&w, &h);
    EXPECT_EQ(w, settings.targetWidth);
    EXPECT_EQ(h, settings.targetHeight);
    if (target == 79)
      EXPECT_DOUBLE_EQ(picture.bitmap->GetGeometry().pixelScale, 1.0);
    else
      EXPECT_LT(picture.bitmap->GetGeometry().pixelScale, 0.9);
  }
}

// Sepia (palette mode 2) and the extra effect go through the photo-effect
// runner with their keys and codes, sepia before the levels and the extra
// effect after the white balance; without a runner they are left out.
struct SRunnerCall {
  DWORD key0;
  int code, count, value;
  BYTE firstByte;
};
std::vector<SRunnerCall>& RunnerCalls() {
  static std::vector<SRunnerCall> calls;
  return calls;
}
int FakeRunner(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels, int bytes, int width,
               int height, int code) {
  RunnerCalls().push_back({keys[0], code, count, count > 0 ? entries[0].value : 0, pixels[0]});
  EXPECT_EQ(bytes, CTzBitmapWrapper::Stride(width) * height);
  if (keys[0] == 0x1000000) std::memset(pixels, 100, static_cast<size_t>(bytes));  // a flat "sepia"
  return 1;
}

TEST(PictureGeometry, SepiaAndTheExtraEffectGoThroughTheRunnerInOrder) {
  SPhotoEdits edits;
  edits.paletteOn = 1;
  edits.paletteMode = 2;
  edits.levelStretch = 1;
  edits.levelLow = 50;
  edits.levelHigh = 150;
  edits.extraEffectOn = 1;
  edits.extraEffectValue = 7;
  {
    SGeometryPicture picture(8, 4);
    const std::string before = picture.Raw();
    SPhotoEdits sepiaOnly;
    sepiaOnly.paletteOn = 1;
    sepiaOnly.paletteMode = 2;
    EXPECT_EQ(ApplyPhotoCorrections(picture.bitmap->GetPixelHolder(), sepiaOnly), 0);
    EXPECT_EQ(picture.Raw(), before) << "no runner: sepia is left out";
  }
  const PhotoEffectRunner old = SetPhotoEffectRunner(&FakeRunner);
  RunnerCalls().clear();
  SGeometryPicture picture(8, 4);
  EXPECT_EQ(ApplyPhotoCorrections(picture.bitmap->GetPixelHolder(), edits), 1);
  SetPhotoEffectRunner(old);
  ASSERT_EQ(RunnerCalls().size(), 2u);
  EXPECT_EQ(RunnerCalls()[0].key0, 0x1000000u);
  EXPECT_EQ(RunnerCalls()[0].code, kPhotoEffectCodeSepia);
  EXPECT_EQ(RunnerCalls()[0].count, 0);
  EXPECT_EQ(RunnerCalls()[1].key0, 0x4000000u);
  EXPECT_EQ(RunnerCalls()[1].code, kPhotoEffectCodeEdits);
  EXPECT_EQ(RunnerCalls()[1].count, 1);
  EXPECT_EQ(RunnerCalls()[1].value, 7);
  // The levels stretched the flat 100 of the sepia: (100 - 50) * 255 / 100.
  EXPECT_NEAR(RunnerCalls()[1].firstByte, 127, 1);
  const std::string raw = picture.Raw();
  EXPECT_NEAR(static_cast<uint8_t>(raw[0]), 127, 1);
}

}  // namespace
