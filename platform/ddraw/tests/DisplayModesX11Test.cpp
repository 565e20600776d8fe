// Under an Xvfb of 1600 x 1000 at depth 24 (the test command starts it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ddraw/DisplayModes.h"

namespace {

using namespace sonvera::ddraw;

TEST(DisplayModesX11, TheXvfbScreenIsThePrimaryDisplay) {
  // An inherited setting would select the headless screen in place of the X server this test
  // needs, so it goes before the first enumeration.
  unsetenv("SONVERA_HEADLESS");
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  const std::vector<DisplayDevice> devices = EnumerateDisplayDevices();
  ASSERT_GE(devices.size(), 1u);
  EXPECT_TRUE(devices[0].primary);
  EXPECT_EQ(devices[0].guid, GUID{});
  EXPECT_NE(devices[0].driver, "headless");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the text after the prefix is left open.
  EXPECT_EQ(devices[0].description.rfind("Primary display", 0), 0u);
  EXPECT_EQ(devices[0].bounds.left, 0);
  EXPECT_EQ(devices[0].bounds.right, 1600);
  EXPECT_EQ(devices[0].bounds.bottom, 1000);
  const std::vector<DisplayMode> modes = EnumerateDisplayModes(devices[0]);
  for (DWORD bits : {16u, 24u, 32u})
    EXPECT_NE(std::find(modes.begin(), modes.end(), DisplayMode{1600, 1000, bits}), modes.end()) << bits;
  for (const DisplayMode& mode : modes) EXPECT_GT(mode.bitsPerPixel, 14u);
}

}  // namespace
