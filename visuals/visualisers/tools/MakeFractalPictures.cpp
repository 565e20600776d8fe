// Writes the fractal visualisers' base pictures into the "Palette" folder:
// "MainFrac4.jpg" (the tree's: a bright upright leaf) and "MainFrac6.jpg"
// (the snowflake's: a crystal of six rays), 128 x 128 on black.
// Usage: make_fractal_pictures <folder>.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "skin/drawing/DIB.h"

namespace {

constexpr int kSize = 128;

// Blue, green, red of pixel (x, y), y from the top, by `shade` (0..1).
template <typename Shade>
bool Write(const std::string& path, Shade shade, const double tint[3]) {
  COV_DIB picture;
  if (!picture.Create(kSize, kSize, 24, 0)) return false;
  const BITMAPINFO* header = picture.GetHeader();
  for (int y = 0; y < kSize; ++y) {
    BYTE* row = ovdib::GetDIBRow(header, picture.GetBits(), y, header->bmiHeader.biHeight);
    for (int x = 0; x < kSize; ++x) {
      const double s = std::clamp(shade((x + 0.5) / kSize * 2 - 1, (y + 0.5) / kSize * 2 - 1), 0.0, 1.0);
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<BYTE>(std::lround(255 * s * tint[c]));
    }
  }
  std::wstring wide(path.begin(), path.end());
  return picture.SaveJPG(wide.c_str(), 90.0f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fractal_pictures <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (size_t at = 1; at <= folder.size(); ++at) {
    if ((at == folder.size() || folder[at] == '/') && mkdir(folder.substr(0, at).c_str(), 0755) != 0 &&
        errno != EEXIST) {
      std::perror(folder.c_str());
      return 1;
    }
  }
  const double leafTint[3] = {0.35, 1.0, 0.55};
  const double crystalTint[3] = {1.0, 0.85, 0.6};
  // A leaf: an ellipse standing upright, brighter along its middle.
  auto leaf = [](double x, double y) {
    const double r = x * x / 0.16 + y * y / 0.81;
    return r < 1 ? (1 - r) * 0.6 + 0.4 * (1 - std::fabs(x) / 0.4) : 0.0;
  };
  // A crystal: six thin rays from the middle.
  auto crystal = [](double x, double y) {
    const double r = std::sqrt(x * x + y * y);
    if (r > 0.95) return 0.0;
    const double a = std::atan2(y, x);
    const double ray = std::fabs(std::sin(3 * a));
    return (1 - ray * 6 * r > 0 ? 1 - ray * 6 * r : 0.0) * (1 - r) + (r < 0.15 ? 1.0 : 0.0);
  };
  for (const auto& [name, ok] :
       {std::pair<const char*, bool>{"MainFrac4.jpg", Write(folder + "/MainFrac4.jpg", leaf, leafTint)},
        std::pair<const char*, bool>{"MainFrac6.jpg", Write(folder + "/MainFrac6.jpg", crystal, crystalTint)}}) {
    if (!ok) {
      std::fprintf(stderr, "make_fractal_pictures: %s/%s not written\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
