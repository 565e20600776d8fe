#pragma once
// The X11 backend: each top-level window is an undecorated X window (the
// layer draws its own frame), pointer and keyboard events come back as
// Deliver* calls from one event thread.

#include "platform/win32/user/Backend.h"

namespace sonvera::win32::user {

// Connects to $DISPLAY; null when there is no display to connect to (or
// the layer was built without X11).
Backend* MakeX11Backend();

}  // namespace sonvera::win32::user
