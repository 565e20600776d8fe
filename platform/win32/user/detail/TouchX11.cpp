// XInput 2 touch events for the X11 backend.

#include "platform/win32/user/detail/TouchX11.h"

#if defined(SONVERA_HAVE_X11) && defined(SONVERA_HAVE_XI2)

#include <cmath>
#include <cstring>

namespace sonvera::win32::user {

int X11TouchSetup(Display* dpy) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) return -1;
  int major = 2, minor = 2;
  if (XIQueryVersion(dpy, &major, &minor) != Success) return -1;
  if (major < 2 || (major == 2 && minor < 2)) return -1;
  return opcode;
}

void X11TouchSelect(Display* dpy, ::Window window) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)];
  std::memset(bits, 0, sizeof bits);
  // The three come together or not at all (the server refuses a part).
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  XIEventMask mask{};
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  XISelectEvents(dpy, window, &mask, 1);
}

bool X11TranslateTouch(const XIDeviceEvent& event, X11TouchContact& out) {
  switch (event.evtype) {
    case XI_TouchBegin: out.phase = TouchPhase::Begin; break;
    case XI_TouchUpdate: out.phase = TouchPhase::Update; break;
    case XI_TouchEnd: out.phase = TouchPhase::End; break;
    default: return false;
  }
  // Nothing of a screen lies this far out; a value beyond would not fit.
  if (!std::isfinite(event.root_x) || !std::isfinite(event.root_y) || std::fabs(event.root_x) > 1e6 ||
      std::fabs(event.root_y) > 1e6)
    return false;
  out.id = static_cast<DWORD>(event.detail);
  out.screen.x = static_cast<LONG>(std::lround(event.root_x));
  out.screen.y = static_cast<LONG>(std::lround(event.root_y));
  return true;
}

}  // namespace sonvera::win32::user

#endif
