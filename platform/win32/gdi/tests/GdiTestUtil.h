#pragma once
// Small surfaces for pixel tests: a memory DC over a 32-bit top-down DIB
// section, read back as colours or as rows of characters.

#include <map>
#include <string>
#include <vector>

#include "platform/win32/gdi/WinGdi.h"

namespace sonvera::gdi::tests {

class MemSurface {
 public:
  MemSurface(int w, int h, COLORREF fill = RGB(255, 255, 255));
  ~MemSurface();
  MemSurface(const MemSurface&) = delete;
  MemSurface& operator=(const MemSurface&) = delete;
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bm_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // The raw pixel (0xAARRGGBB) and its colour.
  uint32_t Raw(int x, int y) const { return bits_[y * w_ + x]; }
  COLORREF At(int x, int y) const;
  void Fill(COLORREF c);
  // Each pixel as the character the legend gives its colour ('?' otherwise).
  std::vector<std::string> Art(const std::map<COLORREF, char>& legend) const;
  std::vector<std::string> Art(const std::map<COLORREF, char>& legend, RECT area) const;

 private:
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// Pixel count of a region (sum of its rectangles).
long RegionArea(HRGN rgn);

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
inline const std::map<COLORREF, char> kBW{{kWhite, '.'}, {kBlack, '#'}};

}  // namespace sonvera::gdi::tests
