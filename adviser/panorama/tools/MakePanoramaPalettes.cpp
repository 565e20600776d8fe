// Writes the colour palettes of the 3D collection view into a folder:
// "LirVisPal_<name>.bmp", each a 768 x 1 pixel, 24-bit uncompressed bitmap
// whose colours run between a few stops. The palette reader takes the row
// right to left, so the file's pixel x holds palette entry 767 - x.
// Usage: make_panorama_palettes <folder>.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Stop {
  int at;  // palette entry 0..767
  uint8_t r, g, b;
};

struct Palette {
  const char* name;
  std::vector<Stop> stops;
};

// Ten palettes, in the folder's (alphabetical) order the palette entries
// 0 to 9 of the design presets. Entry 2, "Farbkreis", which the default
// presets choose, is the view's own colour ramp: blue over cyan, green and
// yellow to red along the colour axis. The songs take the entry 767 - index
// for the axis index, so the axis's lower end (-1) is the last entry; the
// row is stored from the last entry at the picture's left to the first at
// its right, so every picture runs along the axis from left to right.
const std::vector<Palette>& Palettes() {
  static const std::vector<Palette> all = {
      {"Abendrot", {{0, 60, 0, 90}, {384, 220, 40, 60}, {767, 255, 200, 120}}},
      {"Bernstein", {{0, 90, 40, 0}, {384, 220, 140, 20}, {767, 255, 235, 150}}},
      {"Farbkreis", {{0, 0xFF, 0x40, 0x20}, {192, 0xFF, 0xE0, 0x20}, {383, 0x40, 0xE0, 0x40}, {575, 0x20, 0xD0, 0xFF},
                     {767, 0x20, 0x50, 0xFF}}},
      {"Gletscher", {{0, 40, 60, 110}, {384, 120, 180, 230}, {767, 240, 250, 255}}},
      {"Glut", {{0, 120, 0, 0}, {384, 255, 120, 0}, {767, 255, 255, 160}}},
      {"Lagune", {{0, 0, 90, 90}, {384, 0, 200, 160}, {767, 200, 255, 220}}},
      {"Nordlicht", {{0, 0, 120, 60}, {256, 0, 220, 140}, {512, 80, 120, 255}, {767, 220, 80, 255}}},
      {"Ozean", {{0, 0, 40, 120}, {384, 0, 140, 200}, {767, 160, 255, 255}}},
      {"Sunset", {{0, 90, 0, 140}, {384, 255, 80, 60}, {767, 255, 220, 0}}},
      {"Wald", {{0, 20, 70, 20}, {384, 90, 160, 40}, {767, 220, 240, 120}}},
  };
  return all;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint8_t Blend(uint8_t a, uint8_t b, int num, int den) { return uint8_t(a + (int(b) - int(a)) * num / den); }

std::vector<uint8_t> Bitmap(const Palette& palette) {
  constexpr int kWidth = 768;
  std::vector<uint8_t> out = {'B', 'M'};
  Put32(out, 54 + 3 * kWidth);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kWidth);
  Put32(out, 1);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, 3 * kWidth);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int x = 0; x < kWidth; ++x) {
    const int entry = kWidth - 1 - x;
    size_t s = 0;
    while (s + 2 < palette.stops.size() && palette.stops[s + 1].at <= entry) ++s;
    const Stop& a = palette.stops[s];
    const Stop& b = palette.stops[s + 1];
    const int num = entry - a.at, den = b.at - a.at;
    out.push_back(Blend(a.b, b.b, num, den));
    out.push_back(Blend(a.g, b.g, num, den));
    out.push_back(Blend(a.r, b.r, num, den));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_panorama_palettes <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      if (mkdir(folder.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        return 1;
      }
    }
  }
  for (const Palette& palette : Palettes()) {
    const std::vector<uint8_t> bytes = Bitmap(palette);
    const std::string path = folder + "/LirVisPal_" + palette.name + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
