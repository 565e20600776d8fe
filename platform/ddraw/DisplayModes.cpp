/*
 * Lists the outputs of the X server as display devices with their modes. The public functions
 * build on ListOutputs, which opens a connection, copies what it needs and closes it again, so
 * nothing is cached between calls and a device is recognised later by its GUID alone. When no
 * server can be used, a single headless device sized from the system metrics stands in.
 */
#include "platform/ddraw/DisplayModes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/win32/user/SystemMetrics.h"

namespace sonvera::ddraw {
namespace {

// Only the exact value "1" forces headless mode; an unset or empty DISPLAY has the same effect.
bool Headless() {
  const char* headless = std::getenv("SONVERA_HEADLESS");
  const char* display = std::getenv("DISPLAY");
  return (headless && std::strcmp(headless, "1") == 0) || !display || !*display;
}

DisplayDevice HeadlessDevice() {
  DisplayDevice device;
  device.primary = true;
  device.description = "Primary display";
  device.driver = "headless";
  device.bounds = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  return device;
}

// Only Data1 varies, so outputs differ by their id: output 0x42 gives
// 00000042-5852-4452-8000-7872616E6472.
GUID GuidOfOutput(unsigned long output) {
  GUID guid{};
  guid.Data1 = DWORD(output);
  guid.Data2 = 0x5852;  // "RX"
  guid.Data3 = 0x4452;
  const BYTE tail[8] = {0x80, 0x00, 'x', 'r', 'a', 'n', 'd', 'r'};
  std::memcpy(guid.Data4, tail, 8);
  return guid;
}

// One listing of the server's outputs with their modes.
struct Listing {
  DisplayDevice device;
  std::vector<DisplayMode> modes;
};

// Empty only when headless or when the connection fails. Once a server answers there is at least
// one listing, which the front() calls at the end rely on.
std::vector<Listing> ListOutputs() {
  std::vector<Listing> result;
  if (Headless())
    return result;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return result;
  int eventBase = 0, errorBase = 0;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  // The depths the frames may carry: 16, 24 and 32 bits on a 24-bit screen.
  std::vector<DWORD> depths;
  // A depth of 15 or 16 offers 16 bits only; below 15 the depth list stays empty and so do the
  // mode lists.
  const int depth = DefaultDepth(display, screen);
  if (depth >= 24)
    depths = {16, 24, 32};
  else if (depth >= 15)
    depths = {16};
  if (XRRQueryExtension(display, &eventBase, &errorBase)) {
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
      const RROutput primary = XRRGetOutputPrimary(display, root);
      for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!info)
          continue;
        // An output without a CRTC shows nothing, so it is left out even if a monitor is
        // connected.
        if (info->connection == RR_Connected && info->crtc) {
          Listing listing;
          listing.device.description = std::string(info->name, size_t(info->nameLen));
          listing.device.driver = "xrandr";
          listing.device.guid = GuidOfOutput(resources->outputs[i]);
          listing.device.primary = resources->outputs[i] == primary;
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
            // Right and bottom are exclusive: an output at x 1920 that is 1280 wide has right =
            // 3200.
            listing.device.bounds = RECT{crtc->x, crtc->y, LONG(crtc->x + int(crtc->width)),
                                         LONG(crtc->y + int(crtc->height))};
            XRRFreeCrtcInfo(crtc);
          }
          for (int m = 0; m < info->nmode; ++m)
            for (int k = 0; k < resources->nmode; ++k)
              if (resources->modes[k].id == info->modes[m])
                for (DWORD bits : depths) {
                  const DisplayMode mode{resources->modes[k].width, resources->modes[k].height, bits};
                  // RandR has a separate mode for each refresh rate, which is not kept here.
                  // 1920x1080 at 60 and 75 Hz with three depths therefore gives three entries, not
                  // six.
                  if (std::find(listing.modes.begin(), listing.modes.end(), mode) == listing.modes.end())
                    listing.modes.push_back(mode);
                }
          // The size the output shows now is always one of its modes, also
          // when its mode list does not name it (a server that sized its
          // screen itself).
          const DWORD width = DWORD(listing.device.bounds.right - listing.device.bounds.left);
          const DWORD height = DWORD(listing.device.bounds.bottom - listing.device.bounds.top);
          if (width > 0 && height > 0)
            for (DWORD bits : depths) {
              const DisplayMode mode{width, height, bits};
              if (std::find(listing.modes.begin(), listing.modes.end(), mode) == listing.modes.end())
                listing.modes.push_back(mode);
            }
          result.push_back(std::move(listing));
        }
        XRRFreeOutputInfo(info);
      }
      XRRFreeScreenResources(resources);
    }
  }
  if (result.empty()) {
    // A server without RandR outputs: its one screen.
    Listing listing;
    listing.device.driver = "x11";
    listing.device.bounds = RECT{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    for (DWORD bits : depths)
      listing.modes.push_back(DisplayMode{DWORD(DisplayWidth(display, screen)), DWORD(DisplayHeight(display, screen)), bits});
    result.push_back(std::move(listing));
  }
  // The listings hold copies and no pointers into Xlib memory, so the connection can be closed
  // before they are sorted.
  XCloseDisplay(display);
  // The primary display comes first and has the null GUID.
  auto primary = std::find_if(result.begin(), result.end(), [](const Listing& l) { return l.device.primary; });
  // The server may name no primary output, or one that was skipped above; the first listing then
  // takes the role.
  if (primary == result.end())
    primary = result.begin();
  // Moves the primary to the front and keeps the others in order: A B C with C primary becomes C A
  // B.
  std::rotate(result.begin(), primary, primary + 1);
  for (Listing& listing : result)
    listing.device.primary = false;
  result.front().device.primary = true;
  // Replaces the GUID made from the output id, so a lookup with the null GUID finds the primary
  // display.
  result.front().device.guid = GUID{};
  // Copied before the description is overwritten: "HDMI-1" becomes "Primary display (HDMI-1)",
  // while the RandR-less screen has no output name to add.
  const std::string name = result.front().device.description;
  result.front().device.description = name.empty() ? "Primary display" : "Primary display (" + name + ")";
  return result;
}

}  // namespace

// The result is never empty, as the headless device fills in.
std::vector<DisplayDevice> EnumerateDisplayDevices() {
  std::vector<DisplayDevice> devices;
  for (Listing& listing : ListOutputs())
    devices.push_back(listing.device);
  if (devices.empty())
    devices.push_back(HeadlessDevice());
  return devices;
}

// Lists the server afresh, so a device whose output has gone since gets an empty list.
std::vector<DisplayMode> EnumerateDisplayModes(const DisplayDevice& device) {
  std::vector<Listing> listings = ListOutputs();
  if (listings.empty()) {
    // A device from an earlier server listing has no modes once the server cannot be reached.
    if (device.driver != "headless")
      return {};
    const DisplayDevice headless = HeadlessDevice();
    // The headless bounds start at 0,0, so right and bottom are the width and height.
    return {DisplayMode{DWORD(headless.bounds.right), DWORD(headless.bounds.bottom), 32}};
  }
  for (Listing& listing : listings)
    if (listing.device.guid == device.guid)
      return listing.modes;
  return {};
}

bool FindDisplayDevice(const GUID& guid, DisplayDevice* out) {
  for (const DisplayDevice& device : EnumerateDisplayDevices())
    if (device.guid == guid) {
      // A null out only asks whether the device exists; when nothing matches, *out is left
      // untouched.
      if (out)
        *out = device;
      return true;
    }
  return false;
}

}  // namespace sonvera::ddraw
