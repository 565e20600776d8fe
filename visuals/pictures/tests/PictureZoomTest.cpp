// The zoom window's geometry: the shown part of a zoomed picture around its
// view centre (moved inside, never shrunk, at the picture's edges), the
// window re-centred at the target's size, the view centre read back, the
// crop for a window inside the shown picture, and the shown part of a
// zoomed picture beside ImageMagick's -resize and -crop of the same region.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;

// A bitmap of a picture W x H whose pixels were made for a zoom (display
// size W x zoom by H x zoom) and a target.
CTzRef<CTzBitmap> Zoomed(int W, int H, double zoom, int targetWidth, int targetHeight, double rotation = 0.0,
                         int displayWidth = 0, int displayHeight = 0) {
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  SPictureSettings settings;
  settings.zoomMode = 1;
  settings.zoom = zoom;
  settings.targetWidth = targetWidth;
  settings.targetHeight = targetHeight;
  bitmap->SetSettings(settings);
  SPictureGeometry geometry;
  geometry.pictureWidth = W;
  geometry.pictureHeight = H;
  geometry.displayWidth = displayWidth > 0 ? displayWidth : static_cast<int>(W * zoom);
  geometry.displayHeight = displayHeight > 0 ? displayHeight : static_cast<int>(H * zoom);
  bitmap->SetGeometry(geometry);
  SPhotoEdits edits;
  edits.rotation = rotation;
  bitmap->SetPhotoEdits(edits);
  bitmap->SetZoomed(1, zoom);
  return bitmap;
}

void Centre(CTzBitmap* bitmap, int x, int y) {
  SPictureSettings settings = bitmap->GetSettings();
  settings.viewCentreX = x;
  settings.viewCentreY = y;
  bitmap->SetSettings(settings);
}

// A loaded bitmap (an empty picture of the zoomed size).
void Load(CTzBitmap* bitmap, int width, int height) {
  CTzRef<CTzBitmapAllocator> allocator(new CTzBitmapAllocator);
  CTzBitmapWrapper* made = nullptr;
  ASSERT_EQ(allocator->Allocate(&made, width, height), 1);
  bitmap->SetPixelHolder(made);
  made->Release();
}

}  // namespace

// The window is the target's size around the view centre in pixels of the
// zoomed picture: a window reaching past an edge is moved back inside at
// its size, one larger than the picture shows the whole picture; a turned
// picture's window is taken in its inner rectangle and turned back (a
// clockwise quarter turn: the turned picture's left is the picture's
// bottom, its top the picture's left). The aspect is the window's, spread
// by a display smaller than the target.
TEST(PictureZoom, TheShownPartIsTheTargetSizeWindowAroundTheViewCentre) {
  struct {
    const char* name;
    double zoom, rotation;
    int displayWidth, displayHeight;
    int centreX, centreY;
    double left, right, top, bottom, aspect;
  } const cases[] = {
      {"centred", 2.0, 0, 0, 0, 400, 300, 300 / 800.0, 500 / 800.0, 250 / 600.0, 350 / 600.0, 2.0},
      {"past the left edge", 2.0, 0, 0, 0, 50, 300, 0.0, 200 / 800.0, 250 / 600.0, 350 / 600.0, 2.0},
      {"past the right and bottom", 2.0, 0, 0, 0, 790, 590, 600 / 800.0, 1.0, 500 / 600.0, 1.0, 2.0},
      {"past the top", 2.0, 0, 0, 0, 400, 10, 300 / 800.0, 500 / 800.0, 0.0, 100 / 600.0, 2.0},
      {"smaller than the target", 0.25, 0, 0, 0, 50, 37, 0.0, 1.0, 0.0, 1.0, 2.0 * (100 / 75.0) / 2.0},
      {"a quarter turn", 1.0, 90, 300, 400, 75, 100, 50 / 400.0, 150 / 400.0, 1 - 125 / 300.0, 1 - 25 / 300.0,
       1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int targetWidth = c.rotation == 0 ? 200 : 100, targetHeight = 100;
    CTzRef<CTzBitmap> bitmap =
        Zoomed(400, 300, c.zoom, targetWidth, targetHeight, c.rotation, c.displayWidth, c.displayHeight);
    Centre(bitmap.Get(), c.centreX, c.centreY);
    ASSERT_EQ(bitmap->UpdateCropFromZoom(), 1);
    const SPictureView& v = bitmap->GetView();
    EXPECT_NEAR(v.left, c.left, 1e-9);
    EXPECT_NEAR(v.right, c.right, 1e-9);
    EXPECT_NEAR(v.top, c.top, 1e-9);
    EXPECT_NEAR(v.bottom, c.bottom, 1e-9);
    EXPECT_NEAR(v.viewAspect, c.aspect, 1e-9);
    EXPECT_EQ(v.geometryValid, 1);
  }
}

// Only in zoom mode, and only for the zoom the pixels were made for.
TEST(PictureZoom, TheWindowWaitsForPixelsOfTheZoom) {
  CTzRef<CTzBitmap> bitmap = Zoomed(400, 300, 2.0, 200, 100);
  Centre(bitmap.Get(), 100, 100);
  bitmap->SetZoomed(1, 1.5);
  EXPECT_EQ(bitmap->UpdateCropFromZoom(), 0);
  EXPECT_EQ(bitmap->GetView().geometryValid, 0);
  EXPECT_EQ(bitmap->GetView().right, 1.0);
  SPictureSettings off = bitmap->GetSettings();
  off.zoomMode = 0;
  bitmap->SetSettings(off);
  bitmap->SetZoomed(1, 2.0);
  EXPECT_EQ(bitmap->UpdateCropFromZoom(), 0);
  EXPECT_EQ(bitmap->UpdateViewRectangle(), 0) << "no pixels loaded";
}

// The shown part re-centred as a target-size window of the zoomed
// picture: kept at its centre inside, moved right (not shrunk) at the
// left edge, the whole picture when the zoomed picture is smaller than the
// target; the view centre read back is that window's centre.
TEST(PictureZoom, TheViewIsReCentredAtTheTargetSizeInsideTheZoomedPicture) {
  struct {
    const char* name;
    double zoom;
    SPictureView view;
    double left, right, top, bottom;
    int centreX, centreY;
  } const cases[] = {
      {"inside", 2.0, {0.4, 0.6, 0.4, 0.6, 0, 1}, 300 / 800.0, 500 / 800.0, 250 / 600.0, 350 / 600.0, 400, 300},
      {"at the left edge", 2.0, {0.0, 0.1, 0.4, 0.6, 0, 1}, 0.0, 200 / 800.0, 250 / 600.0, 350 / 600.0, 100, 300},
      {"at the bottom edge", 2.0, {0.4, 0.6, 0.9, 1.0, 0, 1}, 300 / 800.0, 500 / 800.0, 500 / 600.0, 1.0, 400,
       550},
      {"smaller than the target", 0.25, {0.3, 0.5, 0.3, 0.5, 0, 1}, 0.0, 1.0, 0.0, 1.0, 50, 37},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTzRef<CTzBitmap> bitmap = Zoomed(400, 300, c.zoom, 200, 100);
    Load(bitmap.Get(), static_cast<int>(400 * c.zoom), static_cast<int>(300 * c.zoom));
    bitmap->SetView(c.view);
    ASSERT_EQ(bitmap->UpdateViewRectangle(), 1);
    const SPictureView& v = bitmap->GetView();
    EXPECT_NEAR(v.left, c.left, 1e-9);
    EXPECT_NEAR(v.right, c.right, 1e-9);
    EXPECT_NEAR(v.top, c.top, 1e-9);
    EXPECT_NEAR(v.bottom, c.bottom, 1e-9);
    bitmap->ComputeViewCentre();
    EXPECT_EQ(bitmap->GetSettings().viewCentreX, c.centreX);
    EXPECT_EQ(bitmap->GetSettings().viewCentreY, c.centreY);
  }
}

// A view centre gives the shown part and the shown part gives the view
// centre back, also on a quarter-turned picture (measured from its inner
// rectangle); outside zoom mode the centre is left alone.
TEST(PictureZoom, TheViewCentreComesBackFromTheShownPart) {
  struct {
    double rotation;
    int displayWidth, displayHeight, targetWidth, targetHeight, x, y;
  } const cases[] = {{0, 0, 0, 200, 100, 123, 456}, {0, 0, 0, 200, 100, 700, 51},
                     {90, 300, 400, 100, 100, 75, 100}, {90, 300, 400, 60, 80, 201, 333},
                     {270, 300, 400, 60, 80, 140, 77}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << " " << c.x << "," << c.y);
    const double zoom = c.rotation == 0 ? 2.0 : 1.0;
    CTzRef<CTzBitmap> bitmap = Zoomed(400, 300, zoom, c.targetWidth, c.targetHeight, c.rotation, c.displayWidth,
                                      c.displayHeight);
    Centre(bitmap.Get(), c.x, c.y);
    ASSERT_EQ(bitmap->UpdateCropFromZoom(), 1);
    Centre(bitmap.Get(), -1, -1);
    bitmap->ComputeViewCentre();
    EXPECT_NEAR(bitmap->GetSettings().viewCentreX, c.x, 1);
    EXPECT_NEAR(bitmap->GetSettings().viewCentreY, c.y, 1);
  }
  CTzRef<CTzBitmap> plain = Zoomed(400, 300, 2.0, 200, 100);
  SPictureSettings off = plain->GetSettings();
  off.zoomMode = 0;
  off.viewCentreX = 7;
  plain->SetSettings(off);
  plain->ComputeViewCentre();
  EXPECT_EQ(plain->GetSettings().viewCentreX, 7);
}

// A window inside the shown picture (fractions of the target) becomes the
// crop: the part of the current crop (or of the zoomed picture's shown
// part) that the window covers, spread when the display is smaller than
// the target; the crop's aspect is the window's in target units, and the
// plain variant shows the new crop.
TEST(PictureZoom, AWindowInsideTheShownPictureBecomesTheCrop) {
  struct {
    const char* name;
    bool zoomed;
    int displayWidth, displayHeight;
    double crop[4];  // left, right, top, bottom
    SPictureWindow window;
    double left, right, top, bottom, aspect;
  } const cases[] = {
      {"the left half of the whole picture", false, 400, 300, {0, 1, 0, 1}, {0.0, 0.5, 0.0, 1.0}, 0.0, 0.5, 0.0,
       1.0, 0.5 * 400 / 300},
      {"the middle of a crop", false, 400, 300, {0.125, 0.625, 0.5, 1.0}, {0.25, 0.75, 0.25, 0.75}, 0.25, 0.5, 0.625,
       0.875, 400.0 / 300},
      {"a display of half the target", false, 200, 150, {0, 1, 0, 1}, {0.25, 0.75, 0.0, 0.5}, 0.0, 1.0, 0.0, 0.5,
       400.0 / 300},
      {"past the edges", false, 400, 300, {0, 1, 0, 1}, {-0.2, 0.5, 0.5, 1.3}, 0.0, 0.5, 0.5, 1.0,
       0.7 * 400 / (0.8 * 300)},
      {"the zoomed part", true, 400, 300, {0, 1, 0, 1}, {0.5, 1.0, 0.0, 0.5}, 0.75, 1.0, 0.0, 0.25, 400.0 / 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTzRef<CTzBitmap> bitmap = Zoomed(400, 300, 1.0, 400, 300, 0.0, c.displayWidth, c.displayHeight);
    SPhotoEdits edits;
    edits.cropLeft = c.crop[0];
    edits.cropRight = c.crop[1];
    edits.cropTop = c.crop[2];
    edits.cropBottom = c.crop[3];
    bitmap->SetPhotoEdits(edits);
    // The zoomed picture shows its top-right quarter.
    bitmap->SetView(c.zoomed ? SPictureView{0.5, 1.0, 0.0, 0.5, 0.0, 1} : SPictureView{});
    bitmap->RecomputeCrop(c.window, c.zoomed);
    const SPhotoEdits& e = bitmap->GetPhotoEdits();
    EXPECT_NEAR(e.cropLeft, c.left, 1e-9);
    EXPECT_NEAR(e.cropRight, c.right, 1e-9);
    EXPECT_NEAR(e.cropTop, c.top, 1e-9);
    EXPECT_NEAR(e.cropBottom, c.bottom, 1e-9);
    EXPECT_NEAR(e.cropAspect, c.aspect, 1e-9);
    EXPECT_EQ(bitmap->IsModified(), 1);
    const SPictureView& v = bitmap->GetView();
    if (!c.zoomed) {
      EXPECT_EQ(v.left, e.cropLeft);
      EXPECT_EQ(v.right, e.cropRight);
      EXPECT_EQ(v.top, e.cropTop);
      EXPECT_EQ(v.bottom, e.cropBottom);
      EXPECT_EQ(v.geometryValid, 1);
    } else {
      EXPECT_EQ(v.left, 0.5) << "the zoomed variant keeps the shown part";
      EXPECT_EQ(v.bottom, 0.5);
    }
  }
}

// A picture loaded in zoom mode at twice its size with its view centre:
// its shown part, cut out of the zoomed pixels, is ImageMagick's -resize
// to that size and -crop of the target-size window around the centre
// (moved inside where it reaches past the edge); loaded again with another
// centre, the same bitmap shows the new window.
TEST(PictureZoom, TheShownPartOfAZoomedPictureIsImageMagicksCrop) {
  const std::string path = sonvera::testing::TestRoot() + "/zoom-window.png";
  ASSERT_EQ(RunTool({"convert", "-size", "64x48", "gradient:#2050C0-#E0A030", "(", "-size", "16x12", "xc:#10E010",
                     ")", "-geometry", "+40+8", "-composite", path})
                .exitCode,
            0);
  struct {
    int centreX, centreY;
    std::string crop;
    int left, top;
  } const cases[] = {{90, 40, "40x30+70+25", 70, 25}, {5, 90, "40x30+0+66", 0, 66}};
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crop);
    SPictureSettings settings;
    settings.zoomMode = 1;
    settings.zoom = 2.0;
    settings.targetWidth = 40;
    settings.targetHeight = 30;
    settings.viewCentreX = c.centreX;
    settings.viewCentreY = c.centreY;
    settings.loadAtOnce = 1;
    settings.stretchToTarget = 1;
    settings.applyPhotoEdits = 1;
    ASSERT_EQ(bitmap->Load(sonvera::win32::HostToMappedPath(path), settings), 1);
    CTzBitmapWrapper* held = bitmap->GetPixelHolder();
    int w = 0, h = 0;
    held->GetSize(&w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 96);
    ASSERT_EQ(bitmap->IsZoomed(), 1);
    const SPictureView& v = bitmap->GetView();
    const int left = static_cast<int>(std::lround(v.left * w)), top = static_cast<int>(std::lround(v.top * h));
    const int right = static_cast<int>(std::lround(v.right * w)), bottom = static_cast<int>(std::lround(v.bottom * h));
    ASSERT_EQ(right - left, 40);
    ASSERT_EQ(bottom - top, 30);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
    std::string shown;
    for (int y = top; y < bottom; ++y)
      shown.append(reinterpret_cast<const char*>(held->GetBits() +
                                                 static_cast<size_t>(h - 1 - y) * CTzBitmapWrapper::Stride(w) +
                                                 left * 3),
                   40 * 3);
    const auto expected = RunTool({"convert", path, "-resize", "128x96!", "-crop", c.crop, "+repage", "-depth", "8",
                                   "bgr:-"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    ASSERT_EQ(expected.out.size(), shown.size());
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<uint8_t>(shown[i]) - static_cast<uint8_t>(expected.out[i])));
    EXPECT_LE(worst, 24);
  }
}
