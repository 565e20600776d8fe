#pragma once
// XInput 2 touch events of the X11 backend: the extension's set-up on the
// connection, the touch selection on each top-level, and the translation of
// a touch event into the contact the window manager takes (DeliverTouch).

#include "platform/win32/user/Touch.h"

#if defined(SONVERA_HAVE_X11) && defined(SONVERA_HAVE_XI2)

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace sonvera::win32::user {

struct X11TouchContact {
  DWORD id = 0;
  TouchPhase phase = TouchPhase::Begin;
  POINT screen{0, 0};
};

// The extension's major opcode when the server speaks XInput 2.2 (touch)
// or later; -1 otherwise. Call with the connection's lock held.
int X11TouchSetup(Display* dpy);
// Asks for the touch events of every master device on the window.
void X11TouchSelect(Display* dpy, ::Window window);
// A touch begin, update or end of a device event; false for any other
// event kind. The contact is named by the device's touch id; the point is
// the event's root position rounded to whole pixels.
bool X11TranslateTouch(const XIDeviceEvent& event, X11TouchContact& out);

}  // namespace sonvera::win32::user

#endif
