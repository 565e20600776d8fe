// The pictures' thumbnails come from the photo-preview store once the
// program installed its thumbnail source: drawing a file's thumbnail makes
// the preview in the store, draws the picture as ImageMagick thumbnails it,
// and a preview standing for the file is what is drawn afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/PictureThumbnailInstall.h"
#include "images/OVC3Manager.h"
#include "images/OVC3Objects.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "visuals/pictures/PictureExport.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;

// Checks the installed thumbnail source by drawing into an in-memory bitmap and comparing the
// result with a reference made by ImageMagick or ffmpeg. Canvas owns the device context and its
// pixels; Save writes them as a file that Difference can hand to ImageMagick. Each test first
// takes the current source out and keeps it, installs the program's own, draws through
// DrawPictureFile and puts the kept source back at the end.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so row y starts at y * stride, as Save reads
    // it.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    old = SelectObject(dc, bitmap);
    // Blue marks what the drawing leaves untouched; such pixels raise the difference from the
    // reference.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(dc, x, y, RGB(0, 0, 255));
  }
  ~Canvas() {
    // The bitmap has to leave the device context first, as GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The canvas as a PPM file for ImageMagick.
  void Save(const std::string& file) const {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // DIB rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes
    // 304. The PPM rows are written without that padding.
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const BYTE* p = bits + y * stride + 3 * x;
        // The DIB holds blue, green, red; PPM wants red first.
        ppm.push_back(static_cast<char>(p[2]));
        ppm.push_back(static_cast<char>(p[1]));
        ppm.push_back(static_cast<char>(p[0]));
      }
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(ppm.data(), 1, ppm.size(), out);
    std::fclose(out);
  }
};

// ImageMagick's compare prints the error as an absolute value followed by a normalised one in
// brackets, such as "1234.5 (0.0188)", and the bracketed one is returned. Exit code 0 means alike
// and 1 different, both valid results; anything else, or output without a bracket, counts as 1.0,
// so a failed comparison cannot pass the callers' upper limits.
double Difference(const std::string& a, const std::string& b) {
  auto result = RunTool({"compare", "-metric", "RMSE", a, b, "null:"});
  const std::string& text = result.err.empty() ? result.out : result.err;
  const auto open = text.find('(');
  if (result.exitCode < 0 || result.exitCode > 1 || open == std::string::npos) return 1.0;
  return std::atof(text.c_str() + open + 1);
}

}  // namespace

TEST(PictureThumbnailSource, TheInstalledSourceDrawsThumbnailsThroughThePhotoPreviewStore) {
  COVC3Manager::ResetInstance();
  const std::string folder = sonvera::testing::TestRoot() + "/picture-thumbnail-source";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  const std::string jpeg = folder + "/photo.jpg";
  const auto made = RunTool({"convert", "-size", "1600x800", "gradient:orange-navy", "-fill", "white", "-draw",
                             "rectangle 200,100 700,500", "-quality", "95", jpeg});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::wstring path = sonvera::win32::HostToMappedPath(jpeg);

  const PictureThumbnailSource before = SetPictureThumbnailSource(nullptr);
  InstallPictureThumbnails();
  {
    Canvas canvas(160, 80);
    // The target has the photo's 2 : 1 proportion, so the picture can fill the canvas and the
    // whole of it is comparable with the reference.
    ASSERT_EQ(DrawPictureFile(canvas.dc, RECT{0, 0, 160, 80}, path, nullptr, kPictureSourceThumbnail), 1);
    canvas.Save(folder + "/drawn.ppm");
  }
  // The preview is in the store now, fitted to the preview size.
  COVC3Manager::ResetInstance();
  {
    COVC3ObjectPhotoPreview preview{OvPath(path.c_str())};
    COV_DIB stored;
    ASSERT_EQ(preview.LoadBitmap(stored), 1);
    // 1600 x 800 scaled by 0.64 gives 1024 x 512.
    EXPECT_EQ(stored.GetWidth(), 1024);
    EXPECT_EQ(stored.GetHeight(), 512);
  }
  ASSERT_EQ(RunTool({"convert", jpeg, "-thumbnail", "160x80", folder + "/expected.png"}).exitCode, 0);
  EXPECT_LT(Difference(folder + "/drawn.ppm", folder + "/expected.png"), 0.05);

  // A preview stored under the file's stamps stands for the file: a green
  // one is what the thumbnail shows.
  std::uint64_t size = 0, written = 0;
  ASSERT_TRUE(covers::PhotoStamps(OvPath(path.c_str()), size, written));
  COV_DIB green;
  // Again 2 : 1, so the stored picture covers the middle pixel read below.
  ASSERT_TRUE(green.Create(300, 150, 24, 0));
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 300; ++x) {
      BYTE* p = green.Row(y) + 3 * x;
      p[0] = 0;
      p[1] = 200;
      p[2] = 0;
    }
  {
    COVC3ObjectPhotoPreview preview{OvPath(path.c_str())};
    ASSERT_EQ(preview.Store(green, size, written), 1);
  }
  {
    Canvas canvas(160, 80);
    ASSERT_EQ(DrawPictureFile(canvas.dc, RECT{0, 0, 160, 80}, path, nullptr, kPictureSourceThumbnail), 1);
    // The middle tells the two pictures apart. It corresponds to (800, 400) in the photo, right of
    // the white rectangle and halfway down the gradient, where red is about 127 and green about
    // 82. Drawing the photo itself would thus miss these limits, while the stored green of 200
    // meets them.
    const COLORREF middle = GetPixel(canvas.dc, 80, 40);
    EXPECT_LT(GetRValue(middle), 40);
    EXPECT_GT(GetGValue(middle), 160);
    EXPECT_LT(GetBValue(middle), 40);
  }
  SetPictureThumbnailSource(before);
  COVC3Manager::ResetInstance();
}

// A video file's thumbnail is its frame at one second of the four, as
// ffmpeg decodes it and reduces it by area averaging.
TEST(PictureThumbnailSource, TheInstalledSourceDrawsAVideosFrame) {
  const std::string folder = sonvera::testing::TestRoot() + "/picture-thumbnail-video";
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  const std::string film = folder + "/film.mp4";
  auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                    "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p", film});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Frames count from zero, so at 25 frames a second n = 25 is the frame at exactly one second.
  // The backslash keeps the comma inside eq() from ending the filter.
  r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", film, "-vf", "select=eq(n\\,25),scale=160:120:flags=area", "-frames:v", "1",
               folder + "/expected.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const PictureThumbnailSource before = SetPictureThumbnailSource(nullptr);
  InstallPictureThumbnails();
  {
    Canvas canvas(160, 120);
    // 160 x 120 halves the film's 320 x 240 in both directions, matching the size of the reference
    // frame.
    ASSERT_EQ(DrawPictureFile(canvas.dc, RECT{0, 0, 160, 120}, sonvera::win32::HostToMappedPath(film), nullptr,
                              kPictureSourceThumbnail),
              1);
    canvas.Save(folder + "/drawn.ppm");
  }
  SetPictureThumbnailSource(before);
  EXPECT_LT(Difference(folder + "/drawn.ppm", folder + "/expected.png"), 0.03);
}
