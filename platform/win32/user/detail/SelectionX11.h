#pragma once
// The X11 backend's share of the clipboard and of drag and drop: the
// CLIPBOARD selection (owning it for the program's clipboard, answering
// TARGETS and conversions, INCR for big data; reading another client's
// data with a bounded wait) and the receiving side of XDND (version 5).
// Only X11Backend.cpp makes one.

#ifdef SONVERA_HAVE_X11

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

namespace sonvera::win32::user {

class X11Selections;

// Made by the backend after connecting; installs itself as the
// clipboard's selection bridge. xlock is the backend's Xlib lock.
X11Selections* MakeX11Selections(Display* dpy, std::mutex& xlock);
// Called by the backend's event thread, without xlock, for every event;
// true when the event was the selections' own.
bool X11SelectionsHandle(X11Selections& s, XEvent& e);
// Marks a new top-level as an XDND target (xlock held by the caller).
void X11SelectionsAdoptLocked(X11Selections& s, ::Window w);

}  // namespace sonvera::win32::user

#endif
