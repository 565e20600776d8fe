/*
 * Gives the pixel tests a bitmap in memory that GDI draws into through a DC and that the tests
 * read directly. The constructor creates both, keeps the pixel pointer and paints the surface; the
 * destructor undoes this in reverse. At turns a stored pixel into a COLORREF, and both forms of
 * Art build their text rows from At. RegionArea uses none of this state.
 */
#include "platform/win32/gdi/tests/GdiTestUtil.h"

#include <cstdlib>

namespace sonvera::gdi::tests {

namespace {
// Windows in these tests live in memory, whatever display the machine has.
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);
}  // namespace

MemSurface::MemSurface(int w, int h, COLORREF fill) : w_(w), h_(h) {
  (void)kHeadless;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // The negative height stores the top row first, and 32-bit rows need no padding, so y * w_ + x
  // finds a pixel.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bm_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint32_t*>(bits);
  old_ = SelectObject(dc_, bm_);
  Fill(fill);
}

MemSurface::~MemSurface() {
  // The bitmap must leave the DC before it is deleted.
  SelectObject(dc_, old_);
  DeleteObject(bm_);
  DeleteDC(dc_);
}

COLORREF MemSurface::At(int x, int y) const {
  uint32_t p = Raw(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void MemSurface::Fill(COLORREF c) {
  for (int i = 0; i < w_ * h_; ++i)
    bits_[i] = 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
               GetBValue(c);
}

std::vector<std::string> MemSurface::Art(const std::map<COLORREF, char>& legend) const {
  return Art(legend, RECT{0, 0, w_, h_});
}

std::vector<std::string> MemSurface::Art(const std::map<COLORREF, char>& legend, RECT a) const {
  std::vector<std::string> rows;
  for (int y = a.top; y < a.bottom; ++y) {
    std::string row;
    for (int x = a.left; x < a.right; ++x) {
      auto it = legend.find(At(x, y));
      row += it == legend.end() ? '?' : it->second;
    }
    rows.push_back(row);
  }
  return rows;
}

long RegionArea(HRGN rgn) {
  // The first call only asks for the size needed.
  DWORD n = GetRegionData(rgn, 0, nullptr);
  std::vector<BYTE> buf(n);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  if (!GetRegionData(rgn, n, data)) return -1;
  const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
  long area = 0;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) area += long(r[i].right - r[i].left) * (r[i].bottom - r[i].top);
  return area;
}

}  // namespace sonvera::gdi::tests
