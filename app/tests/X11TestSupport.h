#pragma once
// What the application's tests on a real X server share: the switch that
// keeps the program off the headless backend, and the check of a saved
// screenshot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace appx11 {

// Set before the first window is made; the programs run under xvfb-run.
inline const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// A real PNG of some size: its signature and its header's width and height.
inline void ExpectPicture(const std::string& png, int minWidth, int minHeight) {
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  ASSERT_EQ(in.gcount(), 24) << png;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG") << png;
  const int width = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
  const int height = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
  EXPECT_GE(width, minWidth) << png;
  EXPECT_GE(height, minHeight) << png;
  EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
}

}  // namespace appx11
