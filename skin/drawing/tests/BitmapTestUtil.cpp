#include "skin/drawing/tests/BitmapTestUtil.h"

#include <atomic>
#include <fstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace skintest {

Canvas::Canvas(int w, int h, uint32_t fill) : w_(w), h_(h) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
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
  SelectObject(dc_, old_);
  DeleteObject(bm_);
  DeleteDC(dc_);
}

COLORREF Canvas::At(int x, int y) const {
  GdiFlush();
  uint32_t v = Raw(x, y);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Canvas::Fill(uint32_t argb) {
  for (int i = 0; i < w_ * h_; ++i) bits_[i] = argb;
}

std::string TestPath(const std::string& name) {
  static std::atomic<int> counter{0};
  return sonvera::testing::TestRoot() + "/" + std::to_string(counter++) + "-" + name;
}

std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& data) {
  std::string path = TestPath(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

}  // namespace skintest
