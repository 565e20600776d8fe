// A picture bitmap filled from a file's thumbnail: the decoded stand-in
// beside ImageMagick's -resize of the same picture, the installed
// thumbnail source asked for the rectangle's larger side, and the drawing
// of a file record's thumbnail.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "visuals/pictures/PictureExport.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;

std::string Picture(const std::string& name, const std::string& size) {
  const std::string path = sonvera::testing::TestRoot() + "/thumbnail-" + name + ".jpg";
  EXPECT_EQ(RunTool({"convert", "-size", size, "gradient:#F04020-#2040F0", "-quality", "95", path}).exitCode, 0);
  return path;
}

std::string TopDown(CTzBitmapWrapper* holder) {
  int w = 0, h = 0;
  holder->GetSize(&w, &h);
  std::string raw;
  for (int y = 0; y < h; ++y)
    raw.append(reinterpret_cast<const char*>(holder->GetBits() +
                                             static_cast<size_t>(h - 1 - y) * CTzBitmapWrapper::Stride(w)),
               static_cast<size_t>(w) * 3);
  return raw;
}

struct SAskedSource {
  static inline std::wstring path;
  static inline int size = 0;
  static int Give(const std::wstring& p, int s, CTzBitmapAllocator* allocator, CTzBitmapWrapper** thumbnail) {
    path = p;
    size = s;
    if (allocator->Allocate(thumbnail, 30, 20) == 0) return 0;
    std::fill_n((*thumbnail)->GetBits(), (*thumbnail)->GetImageSize(), BYTE{0x40});
    return 1;
  }
  static int None(const std::wstring&, int, CTzBitmapAllocator*, CTzBitmapWrapper** thumbnail) {
    *thumbnail = nullptr;
    return 0;
  }
};

}  // namespace

// Without a thumbnail maker the picture is decoded small: a 1200 x 900
// picture for a 200 x 100 rectangle is 200 x 150 (its larger side the
// rectangle's), ImageMagick's -resize of the file within a small
// tolerance; a picture smaller than the rectangle keeps its size. The
// bitmap holds the thumbnail but no loaded picture; a file that does not
// decode lets the old pixels go and gives 0.
TEST(PictureThumbnail, TheDecodedThumbnailIsTheResizedPicture) {
  struct {
    const char* size;
    RECT rect;
    int width, height;
  } const cases[] = {{"1200x900", {0, 0, 200, 100}, 200, 150},
                     {"900x1200", {10, 10, 110, 310}, 225, 300},
                     {"160x120", {0, 0, 400, 300}, 160, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = Picture(c.size, c.size);
    CTzRef<CTzBitmap> bitmap(new CTzBitmap);
    ASSERT_EQ(bitmap->LoadThumbnailOf(sonvera::win32::HostToMappedPath(path), c.rect), 1);
    EXPECT_EQ(bitmap->IsLoaded(), 0);
    CTzBitmapWrapper* held = bitmap->GetPixelHolder();
    ASSERT_NE(held, nullptr);
    int w = 0, h = 0;
    held->GetSize(&w, &h);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    const auto expected = RunTool({"convert", path, "-resize", std::to_string(w) + "x" + std::to_string(h) + "!",
                                   "-depth", "8", "bgr:-"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    const std::string shown = TopDown(held);
    ASSERT_EQ(shown.size(), expected.out.size());
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<uint8_t>(shown[i]) - static_cast<uint8_t>(expected.out[i])));
    EXPECT_LE(worst, 20);
    EXPECT_EQ(bitmap->LoadThumbnailOf(sonvera::win32::HostToMappedPath(path) + L"-none.jpg", c.rect), 0);
    EXPECT_EQ(bitmap->GetPixelHolder(), nullptr) << "the old pixels are let go first";
  }
}

// An installed thumbnail source is asked for the path at the rectangle's
// larger side; drawing a file record's thumbnail draws what it gives, in
// proportion (30 x 20 into 90 x 90: 90 x 60, centred), and a source that
// has none draws nothing and gives 0.
TEST(PictureThumbnail, AFileRecordsThumbnailIsDrawn) {
  const PictureThumbnailSource before = SetPictureThumbnailSource(&SAskedSource::Give);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 90;
  info.bmiHeader.biHeight = -90;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::fill_n(static_cast<BYTE*>(bits), 272 * 90, BYTE{0xFF});  // rows of 270 bytes padded to 272
  EXPECT_EQ(DrawPictureFile(dc, RECT{0, 0, 90, 90}, L"C:\\Fotos\\see.jpg", nullptr, kPictureSourceThumbnail), 1);
  EXPECT_EQ(SAskedSource::path, L"C:\\Fotos\\see.jpg");
  EXPECT_EQ(SAskedSource::size, 90);
  int drawn = 0, wrong = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 90; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      const bool inside = y >= 15 && y < 75;
      if (c == RGB(0x40, 0x40, 0x40)) {
        ++drawn;
        if (!inside) ++wrong;
      } else if (inside || c != RGB(0xFF, 0xFF, 0xFF)) {
        ++wrong;
      }
    }
  EXPECT_EQ(drawn, 90 * 60);
  EXPECT_EQ(wrong, 0);
  SetPictureThumbnailSource(&SAskedSource::None);
  std::fill_n(static_cast<BYTE*>(bits), 272 * 90, BYTE{0xFF});  // rows of 270 bytes padded to 272
  EXPECT_EQ(DrawPictureFile(dc, RECT{0, 0, 90, 90}, L"C:\\Fotos\\see.jpg", nullptr, kPictureSourceThumbnail), 0);
  EXPECT_EQ(GetPixel(dc, 45, 45), RGB(0xFF, 0xFF, 0xFF));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  SetPictureThumbnailSource(before);
}
