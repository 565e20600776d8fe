/*
 * Opens a display connection for each question, fetches a one-pixel image of the root window and
 * closes the connection again.
 */
#include "platform/testing/XScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sonvera::testing {

long ScreenPixel(int x, int y) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return -1;
  const int screen = DefaultScreen(d);
  long result = -1;
  // XGetImage outside the screen is an X error, which Xlib's default handler answers by ending the
  // process.
  if (x >= 0 && y >= 0 && x < DisplayWidth(d, screen) && y < DisplayHeight(d, screen)) {
    XSync(d, False);
    // The root window's image holds what its children show on screen.
    XImage* image = XGetImage(d, RootWindow(d, screen), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
      result = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
      XDestroyImage(image);
    }
  }
  XCloseDisplay(d);
  return result;
}

}  // namespace sonvera::testing
