/*
 * Gives the tests a padded pixel buffer with repeatable contents and a way to put the same picture
 * through an outside tool. Convert ties the parts together: it writes the input with WritePpm,
 * runs the tool and reads the result with ReadPpm into a frame the caller has already sized.
 * Writing and reading both flip the rows and swap the channels, so they have to change together.
 */
#pragma once
// Frames for the effect tests, and ImageMagick as the outside judge: a
// bottom-up BGR frame goes out as a top-down RGB PPM and comes back so.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/testing/Tool.h"

namespace effecttest {

struct Frame {
  // The size of bytes is computed from stride, so stride has to be declared before it. Rows are
  // padded to a multiple of 4: 5 pixels take 15 bytes and a stride of 16.
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Frame(int w, int h, uint8_t fill = 0)
      : width(w), height(h), stride((w * 3 + 3) & ~3), bytes(size_t(stride) * h, fill) {}
  uint8_t* At(int x, int y) { return bytes.data() + size_t(y) * stride + x * 3; }
  int Size() const { return static_cast<int>(bytes.size()); }
};

inline void Randomise(Frame& f, unsigned seed) {
  std::mt19937 random(seed);
  for (auto& b : f.bytes) b = static_cast<uint8_t>(random());
}

// Smooth ramps and a block, so that interpolations of tools agree.
inline void Pattern(Frame& f) {
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      uint8_t* p = f.At(x, y);
      // Dividing by width - 1 makes the ramp end on 255; the frame needs at least 2 pixels each
      // way.
      p[0] = static_cast<uint8_t>(x * 255 / (f.width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (f.height - 1));
      p[2] = (x > f.width / 3 && x < 2 * f.width / 3 && y > f.height / 4 && y < 3 * f.height / 4) ? 230 : 20;
    }
}

inline std::string Folder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  std::string folder = std::string(root && *root ? root : "/tmp") + "/visuals_effects";
  std::filesystem::create_directories(folder);
  return folder;
}

inline void WritePpm(const std::string& path, Frame& f) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << f.width << " " << f.height << "\n255\n";
  for (int y = f.height - 1; y >= 0; --y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.At(x, y);
      const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
      out.write(rgb, 3);
    }
}

inline bool ReadPpm(const std::string& path, Frame& f) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Skips the one whitespace byte after 255; left in, it would shift every channel by one.
  in.get();
  if (magic != "P6" || w != f.width || h != f.height || max != 255) return false;
  for (int y = f.height - 1; y >= 0; --y)
    for (int x = 0; x < f.width; ++x) {
      char rgb[3];
      in.read(rgb, 3);
      uint8_t* p = f.At(x, y);
      p[0] = uint8_t(rgb[2]), p[1] = uint8_t(rgb[1]), p[2] = uint8_t(rgb[0]);
    }
  // False when the file ended early; f is then partly overwritten.
  return bool(in);
}

// convert <frame> options... <output>
inline bool Convert(Frame& input, const std::vector<std::string>& options, Frame& output) {
  // Names of this process and call: test cases run side by side.
  static int calls = 0;
  const std::string stem = Folder() + "/" + std::to_string(getpid()) + "-" + std::to_string(++calls);
  const std::string in = stem + "-in.ppm", out = stem + "-out.ppm";
  WritePpm(in, input);
  std::vector<std::string> argv = {"convert", in};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(out);
  const auto result = sonvera::testing::RunTool(argv);
  // Reports the tool's error text but goes on, so the files are still removed; the caller sees the
  // failure in the result.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const bool read = result.exitCode == 0 && ReadPpm(out, output);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return read;
}

}  // namespace effecttest
