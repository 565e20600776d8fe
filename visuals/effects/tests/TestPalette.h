#pragma once
// A palette file of the tests: 768 distinct colours, entry k blue k & 255,
// green k >> 8 times 85, red (k x 7) & 255, written as the 768 x 1 bitmap
// the palettes are read from (entry k is pixel 767 - k).

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/effects/EffPal.h"

namespace effecttest {

inline void Colour(int k, uint8_t* bgr) {
  bgr[0] = static_cast<uint8_t>(k & 255);
  bgr[1] = static_cast<uint8_t>((k >> 8) * 85);
  bgr[2] = static_cast<uint8_t>((k * 7) & 255);
}

inline std::string PalettePath() {
  const std::string path = sonvera::testing::TestRoot() + "/effects-test-palette.bmp";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.put(char(v));
    out.put(char(v >> 8));
  };
  out.put('B');
  out.put('M');
  put32(54 + 2304);
  put32(0);
  put32(54);
  put32(40);
  put32(768);
  put32(1);
  put16(1);
  put16(24);
  put32(0);
  put32(2304);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int pixel = 0; pixel < 768; ++pixel) {
    uint8_t bgr[3];
    Colour(767 - pixel, bgr);
    out.write(reinterpret_cast<const char*>(bgr), 3);
  }
  return path;
}

inline std::wstring PaletteFile() { return sonvera::win32::HostToMappedPath(PalettePath()); }
inline std::unique_ptr<CEffPal> TestPalette() { return std::make_unique<CEffPal>(PaletteFile(), 1); }

}  // namespace effecttest
