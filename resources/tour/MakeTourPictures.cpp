// make_tour_pictures <folder>: draws the guided tour's marker pictures into
// the tour folder: "Blob.bmp" (a pin whose tip points down at the element,
// its hot spot at the bottom centre) and "BlobTop.bmp" (the same pin turned
// over, tip at the top). 32-bit BMP files with premultiplied alpha, as
// layered windows take them; 4 x 4 samples per pixel smooth the edges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 28;
constexpr int kHeight = 36;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// The pin with its tip at the bottom, in pixel coordinates; the "i" is
// drawn at glyphY, so that it stays upright on the turned pin.
Rgba Sample(double x, double y, double glyphY) {
  const double cx = kWidth / 2.0, cy = 13.0, radius = 12.5;
  const double dx = x - cx, dy = y - cy;
  const double r = std::sqrt(dx * dx + dy * dy);
  // The tip: a triangle from the circle's lower half down to the bottom.
  const bool inTip = y >= cy && y <= kHeight && std::abs(dx) <= (kHeight + 2 - y) * 0.5;
  const bool inPin = r <= radius || inTip;
  if (!inPin) return {};
  Rgba c;
  c.a = 1;
  const bool ring = r > radius - 2.2 && r <= radius && y < cy + 6;
  // The "i" in white: a dot and a stem.
  const bool dot = std::hypot(dx, glyphY - 7.5) <= 1.9;
  const bool stem = std::abs(dx) <= 1.6 && glyphY >= 10.5 && glyphY <= 19.5;
  if (ring || dot || stem) {
    c.r = c.g = c.b = 1.0;
  } else {
    // Orange, lighter at the top.
    const double light = std::clamp(1.0 - (y / kHeight) * 0.35, 0.0, 1.0);
    c.r = 0.95 * light + 0.05;
    c.g = 0.55 * light;
    c.b = 0.08;
  }
  return c;
}

bool Write(const std::string& path, bool upsideDown) {
  std::vector<uint8_t> file(54 + kWidth * kHeight * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kWidth);
  put32(22, kHeight);  // bottom-up rows
  file[26] = 1;
  file[28] = 32;
  put32(34, kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Rgba sum;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          const Rgba s = Sample(px, upsideDown ? kHeight - py : py, upsideDown ? py - 10 : py);
          sum.r += s.r * s.a;
          sum.g += s.g * s.a;
          sum.b += s.b * s.a;
          sum.a += s.a;
        }
      const int row = kHeight - 1 - y;
      uint8_t* p = &file[54 + (row * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(std::lround(sum.b / 16 * 255));
      p[1] = static_cast<uint8_t>(std::lround(sum.g / 16 * 255));
      p[2] = static_cast<uint8_t>(std::lround(sum.r / 16 * 255));
      p[3] = static_cast<uint8_t>(std::lround(sum.a / 16 * 255));
    }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tour_pictures <tour folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!Write(folder + "/Blob.bmp", false) || !Write(folder + "/BlobTop.bmp", true)) {
    std::fprintf(stderr, "make_tour_pictures: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
