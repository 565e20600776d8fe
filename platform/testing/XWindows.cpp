#include "platform/testing/XWindows.h"

#include <X11/Xlib.h>
#ifdef SONVERA_TESTING_WITH_XEXT
#include <X11/extensions/shape.h>
#endif

namespace sonvera::testing {

namespace {

// A window listed by XQueryTree may be gone by the time it is asked about (the program
// under test closes its splash while we look); Xlib's default handler would end the
// test process for that BadWindow.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class ScopedIgnoreXErrors {
 public:
  ScopedIgnoreXErrors() : m_previous(XSetErrorHandler(IgnoreXError)) {}
  ~ScopedIgnoreXErrors() { XSetErrorHandler(m_previous); }
  ScopedIgnoreXErrors(const ScopedIgnoreXErrors&) = delete;
  ScopedIgnoreXErrors& operator=(const ScopedIgnoreXErrors&) = delete;

 private:
  XErrorHandler m_previous;
};

// True when the window has an empty input shape: every click, motion and
// crossing in its place goes to what lies below it (a splash fading out, a
// darkening layer over a window).
bool PassesAllInput(Display* d, ::Window w, bool haveShapes) {
#ifdef SONVERA_TESTING_WITH_XEXT
  if (!haveShapes) return false;
  int count = -1, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  if (rects != nullptr) XFree(rects);
  return count == 0;
#else
  (void)d;
  (void)w;
  (void)haveShapes;
  return false;
#endif
}

}  // namespace

std::vector<XTopLevel> XTopLevels() {
  std::vector<XTopLevel> out;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return out;
  ScopedIgnoreXErrors ignoreErrors;
  bool haveShapes = false;
#ifdef SONVERA_TESTING_WITH_XEXT
  int shapeEvent = 0, shapeError = 0;
  haveShapes = XShapeQueryExtension(d, &shapeEvent, &shapeError);
#endif
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(d, children[i], &attributes)) continue;
      // A window that lets all input through is nothing a person clicks,
      // answers or closes: it is left out.
      if (PassesAllInput(d, children[i], haveShapes)) continue;
      XTopLevel window;
      window.id = children[i];
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) && name != nullptr) {
        window.name = name;
        XFree(name);
      }
      window.x = attributes.x;
      window.y = attributes.y;
      window.width = attributes.width;
      window.height = attributes.height;
      window.viewable = attributes.map_state == IsViewable;
      out.push_back(window);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return out;
}

bool XRequestClose(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  ScopedIgnoreXErrors ignoreErrors;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
  XSync(d, False);
  XCloseDisplay(d);
  return sent;
}

}  // namespace sonvera::testing
