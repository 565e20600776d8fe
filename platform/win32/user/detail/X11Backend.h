#pragma once
// The X11 backend: each top-level window is an undecorated X window (the
// layer draws its own frame), pointer and keyboard events come back as
// Deliver* calls from one event thread.

#include "platform/win32/user/Backend.h"

typedef struct _XDisplay Display;

namespace sonvera::win32::user {

// Connects to $DISPLAY; null when there is no display to connect to (or
// the layer was built without X11).
Backend* MakeX11Backend();

// Another connection of the process (the tray's) that must not end it when
// the display goes away: Xlib's exit on a lost connection is turned off for
// it, and its calls fail from then on. (The backend's own connection is
// handled by the backend; X errors are logged and ignored for all.)
void KeepRunningWhenDisplayLost(Display* display);

}  // namespace sonvera::win32::user
