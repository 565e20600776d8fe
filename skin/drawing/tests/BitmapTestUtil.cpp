/*
 * Gives drawing tests a bitmap in memory whose pixels they can read back, and files to load.
 * Canvas selects a 32-bit DIB section into a memory DC, so GDI drawing and direct writes through
 * bits_ reach the same pixels. The two file writers take a fresh path from TestPath and return it
 * in host form; Mapped turns it into the form handed to GDI+.
 */
#include "skin/drawing/tests/BitmapTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/drawing/DIBLoaders.h"

namespace skintest {

Canvas::Canvas(int w, int h, uint32_t fill) : w_(w), h_(h) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // The negative height puts the top row first in memory. Rows of 32-bit pixels need no padding,
  // so Fill can run over w * h values in one go.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  dc_ = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  bm_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint32_t*>(bits);
  old_ = SelectObject(dc_, bm_);
  Fill(fill);
}

Canvas::~Canvas() {
  // A bitmap cannot be deleted while a DC holds it, so the old one goes back in first.
  SelectObject(dc_, old_);
  DeleteObject(bm_);
  DeleteDC(dc_);
}

COLORREF Canvas::At(int x, int y) const {
  // GDI may hold drawing calls back in a batch; without the flush the direct read could see old
  // pixels.
  GdiFlush();
  uint32_t v = Raw(x, y);
  // COLORREF keeps red in the low byte: 0xFF102030 becomes 0x00302010, and alpha is dropped.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Canvas::Fill(uint32_t argb) {
  for (int i = 0; i < w_ * h_; ++i) bits_[i] = argb;
}

std::string TestPath(const std::string& name) {
  static std::atomic<int> counter{0};
  // The counter keeps two calls with the same name apart, as in 0-a.png and 1-a.png.
  return sonvera::testing::TestRoot() + "/" + std::to_string(counter++) + "-" + name;
}

std::string WritePng(const std::string& name) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  EXPECT_TRUE(ovlibs::graphics::EnsureGdiPlus());
  // Top-down straight ARGB: red opaque, green half, blue clear, white.
  uint32_t px[4] = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu};
  GpBitmap* bitmap = nullptr;
  // The stride is 2 pixels of 4 bytes. GDI+ uses px in place without copying it, so the array must
  // outlive the bitmap.
  EXPECT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(px), &bitmap), Ok);
  UINT count = 0, size = 0;
  GdipGetImageEncodersSize(&count, &size);
  // Sized in bytes as GDI+ reports it, because the strings the codec entries point to lie in the
  // same buffer.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  GdipGetImageEncoders(count, size, codecs);
  CLSID png = {};
  for (UINT i = 0; i < count; ++i)
    if (std::memcmp(&codecs[i].FormatID, &ImageFormatPNG, sizeof(GUID)) == 0) png = codecs[i].Clsid;
  std::string path = TestPath(name);
  EXPECT_EQ(GdipSaveImageToFile(bitmap, Mapped(path).c_str(), &png, nullptr), Ok);
  GdipDisposeImage(bitmap);
  return path;
}

std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& data) {
  std::string path = TestPath(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // The stream's destructor writes out and closes the file before the caller goes on with the
  // path.
  return path;
}

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

}  // namespace skintest
