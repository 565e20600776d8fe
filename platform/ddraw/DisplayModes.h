#pragma once
// What DirectDraw's device and mode enumeration gave: the displays of the
// X server (its RandR outputs that show a picture) and the modes each one
// offers. The first display is the primary one (GUID_NULL, as DirectDraw
// names the primary display driver); the others carry a GUID made from
// their output. Without an X server (or with SONVERA_HEADLESS=1) the one
// display is the headless screen with its size as the only mode.
//
// The display's mode is never changed here: a program that asks for a mode
// shows its picture in that size, scaled over the whole display.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::ddraw {

struct DisplayDevice {
  GUID guid{};  // GUID_NULL for the primary display
  bool primary = false;
  std::string description;  // "Primary display (HDMI-1)", the output's name
  std::string driver;       // "xrandr" or "headless"
  RECT bounds{};            // where the display sits on the X screen
};

struct DisplayMode {
  DWORD width = 0, height = 0, bitsPerPixel = 0;
  bool operator==(const DisplayMode& other) const {
    return width == other.width && height == other.height && bitsPerPixel == other.bitsPerPixel;
  }
};

std::vector<DisplayDevice> EnumerateDisplayDevices();
// The modes of `device` (RGB, more than 14 bits), largest first as RandR
// lists them, each size once per depth the server offers (16, 24 and 32
// bits for a 24-bit TrueColor screen: the bits the frames may carry).
std::vector<DisplayMode> EnumerateDisplayModes(const DisplayDevice& device);
// The device whose GUID is `guid`; false when none is.
bool FindDisplayDevice(const GUID& guid, DisplayDevice* out);

}  // namespace sonvera::ddraw
