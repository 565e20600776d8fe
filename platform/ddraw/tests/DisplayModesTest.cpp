// Without an X server the one display is the headless screen.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ddraw/DisplayModes.h"
#include "platform/win32/user/SystemMetrics.h"

namespace {

using namespace sonvera::ddraw;

TEST(DisplayModes, WithoutAServerTheHeadlessScreenIsTheOneDisplay) {
  // Set before the first enumeration, with a last argument of 1 so that an inherited value is
  // replaced. Nothing here unsets it, so later tests in the same process see it too.
  setenv("SONVERA_HEADLESS", "1", 1);
  const std::vector<DisplayDevice> devices = EnumerateDisplayDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_TRUE(devices[0].primary);
  EXPECT_EQ(devices[0].guid, GUID{});
  EXPECT_EQ(devices[0].driver, "headless");
  EXPECT_EQ(devices[0].bounds.right, ::GetSystemMetrics(SM_CXSCREEN));
  const std::vector<DisplayMode> modes = EnumerateDisplayModes(devices[0]);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0], (DisplayMode{DWORD(::GetSystemMetrics(SM_CXSCREEN)), DWORD(::GetSystemMetrics(SM_CYSCREEN)), 32}));
  DisplayDevice found;
  EXPECT_TRUE(FindDisplayDevice(GUID{}, &found));
  GUID other{};
  // Differs from the primary display's GUID in one field, so the lookup below checks that a near
  // match is not accepted.
  other.Data1 = 42;
  EXPECT_FALSE(FindDisplayDevice(other, &found));
  // A device that is not there has no modes.
  DisplayDevice absent;
  absent.driver = "xrandr";
  absent.guid = other;
  EXPECT_TRUE(EnumerateDisplayModes(absent).empty());
}

}  // namespace
