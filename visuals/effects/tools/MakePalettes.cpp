// Writes the palette bitmaps of the "Palette" folder: each a 768 x 1 pixel,
// 24-bit uncompressed bitmap whose colours run between a few stops. The
// palette reader stores the row right to left, so the file's pixel x holds
// palette entry 767 - x. Usage: make_palettes <folder>.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Creates the folder given on the command line, then turns a built-in table of named colour ramps
// into one bitmap file each. main walks the table, Bitmap lays out the headers and the single
// pixel row in memory, and the finished bytes go to disk in one write. Between neighbouring stops
// each channel is interpolated linearly in whole numbers. The first failure ends the run with exit
// code 1, and files already written stay.
struct Stop {
  int at;  // palette entry 0..767
  uint8_t r, g, b;
};

// Bitmap needs at least two stops in strictly ascending order, the first at 0 and the last at 767,
// because it divides by the distance between neighbours.
struct Palette {
  const char* name;
  std::vector<Stop> stops;
};

// The video palettes 1 to 9 come up one after another on the beats; the
// others belong to the palette effects and the frequency circle.
const std::vector<Palette>& Palettes() {
  static const std::vector<Palette> all = {
      {"VidPal1", {{0, 0, 0, 40}, {192, 0, 90, 255}, {384, 0, 255, 200}, {576, 255, 255, 0}, {767, 255, 255, 255}}},
      {"VidPal2", {{0, 20, 0, 0}, {256, 200, 0, 0}, {512, 255, 160, 0}, {767, 255, 255, 200}}},
      {"VidPal3", {{0, 0, 30, 0}, {256, 0, 200, 60}, {512, 180, 255, 0}, {767, 255, 255, 255}}},
      {"VidPal4", {{0, 30, 0, 40}, {256, 160, 0, 200}, {512, 255, 80, 160}, {767, 255, 230, 255}}},
      {"VidPal5", {{0, 0, 20, 40}, {384, 0, 160, 255}, {767, 220, 255, 255}}},
      {"VidPal6", {{0, 40, 20, 0}, {256, 255, 120, 0}, {512, 255, 255, 0}, {767, 255, 255, 255}}},
      {"VidPal7", {{0, 255, 0, 0}, {128, 255, 255, 0}, {256, 0, 255, 0}, {384, 0, 255, 255}, {512, 0, 0, 255},
                   {640, 255, 0, 255}, {767, 255, 0, 0}}},
      {"VidPal8", {{0, 10, 10, 10}, {767, 255, 255, 255}}},
      {"VidPal9", {{0, 0, 0, 80}, {256, 255, 0, 80}, {512, 255, 200, 0}, {767, 0, 255, 120}}},
      {"FFTCircle", {{0, 0, 60, 255}, {256, 0, 255, 160}, {512, 255, 255, 0}, {767, 255, 40, 0}}},
      {"Fire", {{0, 0, 0, 0}, {192, 160, 0, 0}, {384, 255, 120, 0}, {576, 255, 230, 60}, {767, 255, 255, 255}}},
      {"Rainbow", {{0, 255, 0, 0}, {128, 255, 160, 0}, {256, 255, 255, 0}, {384, 0, 255, 0}, {512, 0, 160, 255},
                   {640, 60, 0, 255}, {767, 200, 0, 255}}},
      {"Sepia", {{0, 20, 10, 0}, {384, 160, 110, 60}, {767, 255, 240, 200}}},
      {"Chrom", {{0, 0, 0, 0}, {192, 200, 200, 220}, {384, 40, 40, 60}, {576, 240, 240, 255}, {767, 80, 80, 100}}},
      {"Graun", {{0, 0, 0, 0}, {767, 255, 255, 255}}},
      {"Nova", {{0, 0, 0, 0}, {128, 60, 0, 120}, {384, 255, 255, 255}, {640, 0, 120, 255}, {767, 0, 0, 0}}},
      {"Quecksilber", {{0, 30, 30, 40}, {256, 190, 190, 200}, {512, 90, 90, 110}, {767, 250, 250, 255}}},
      {"Radar", {{0, 0, 0, 0}, {512, 0, 160, 0}, {767, 180, 255, 180}}},
      {"Echo2", {{0, 0, 0, 0}, {384, 0, 128, 255}, {767, 255, 255, 255}}},
      {"Echo4", {{0, 0, 0, 0}, {384, 255, 0, 128}, {767, 255, 255, 255}}},
      {"Echo5", {{0, 0, 0, 0}, {384, 128, 255, 0}, {767, 255, 255, 255}}},
  };
  return all;
}

// Low byte first whatever the host's byte order, as the bitmap format requires.
void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Works in int because b may be smaller than a; num 0 gives a, and num equal to den gives b
// exactly. From 40 to 255 at 96 of 192 the step is 215 * 96 / 192 = 107, so the result is 147.
uint8_t Blend(uint8_t a, uint8_t b, int num, int den) { return uint8_t(a + (int(b) - int(a)) * num / den); }

std::vector<uint8_t> Bitmap(const Palette& palette) {
  constexpr int kWidth = 768;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The whole file is 54 + 2304 = 2358 bytes; 2304 divides by 4, so the row needs no padding.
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
    // Finds the segment holding the entry and stops early enough that s + 1 exists. With stops 0,
    // 256, 512 and 767, entry 300 gives s = 1 and 44 of 256, while entry 767 gives s = 2 and 255
    // of 255, the last colour itself.
    size_t s = 0;
    while (s + 2 < palette.stops.size() && palette.stops[s + 1].at <= entry) ++s;
    const Stop& a = palette.stops[s];
    const Stop& b = palette.stops[s + 1];
    const int num = entry - a.at;
    const int den = b.at - a.at;
    out.push_back(Blend(a.b, b.b, num, den));
    out.push_back(Blend(a.g, b.g, num, den));
    out.push_back(Blend(a.r, b.r, num, den));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_palettes <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The folder and its parents.
  for (size_t at = 1; at <= folder.size(); ++at) {
    // Each prefix before a slash is created in turn, so a/b makes a and then a/b. Starting at 1
    // keeps a leading slash from giving an empty path.
    if (at == folder.size() || folder[at] == '/') {
      if (mkdir(folder.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        return 1;
      }
    }
  }
  for (const Palette& palette : Palettes()) {
    const std::vector<uint8_t> bytes = Bitmap(palette);
    const std::string path = folder + "/" + palette.name + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    // The result of fclose counts too, since buffered bytes may be written, and fail, only there.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
