#pragma once
// Helpers of the bitmap tests: a memory DC over a 32-bit top-down DIB
// section to draw into and read back, pictures built pixel by pixel, and
// little-endian byte writers for bitmap files.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/DIB.h"

namespace skintest {

class Canvas {
 public:
  Canvas(int w, int h, uint32_t fill = 0xFFFFFFFF);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // 0xAARRGGBB as stored.
  uint32_t Raw(int x, int y) const { return bits_[y * w_ + x]; }
  COLORREF At(int x, int y) const;
  void Set(int x, int y, uint32_t argb) { bits_[y * w_ + x] = argb; }
  void Fill(uint32_t argb);

 private:
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// A bottom-up 24-bit picture whose pixel (x, y) (y from the top) is f(x, y).
template <class F>
void Make24(COV_DIBBase& dib, int w, int h, F f) {
  dib.Create(w, h, 24, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = f(x, y);
      BYTE* p = dib.Row(y) + x * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
}

// A bottom-up 32-bit picture from 0xAARRGGBB values.
template <class F>
void Make32(COV_DIBBase& dib, int w, int h, F f) {
  dib.Create(w, h, 32, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = f(x, y);
      BYTE* p = dib.Row(y) + x * 4;
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
      p[3] = v >> 24;
    }
}

struct Bytes {
  std::vector<uint8_t> data;
  Bytes& u8(unsigned v) {
    data.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& raw(const std::vector<uint8_t>& v) {
    data.insert(data.end(), v.begin(), v.end());
    return *this;
  }
};

// A file under the test root with these bytes; its host path.
std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& data);
// The same path as the program sees it (a Windows path).
std::wstring Mapped(const std::string& host);
// A fresh host path under the test root.
std::string TestPath(const std::string& name);
// A 2 × 2 picture written as PNG by the picture codecs (straight alpha:
// red opaque, green half, blue clear, white); its host path.
std::string WritePng(const std::string& name);

}  // namespace skintest
