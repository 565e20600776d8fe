#pragma once
// The process's EGL display and the pixel formats made from its configs,
// shared by the WGL calls and the renderer facts.

#include <EGL/egl.h>

#include <mutex>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::opengl::detail {

struct Format {
  EGLConfig config;
  int alpha;
  int depth;
  int stencil;
};

struct Display {
  std::mutex lock;
  bool tried = false;
  EGLDisplay dpy = EGL_NO_DISPLAY;
  std::vector<Format> formats;  // pixel format n is formats[n - 1]
  // Opens the display once; false when there is none.
  bool Open();
};

Display& TheDisplay();

// The off-screen buffer one window or memory DC is drawn into, of the size
// it had when made.
struct Drawable {
  EGLSurface surface = EGL_NO_SURFACE;
  HWND hwnd = nullptr;
  HDC memDc = nullptr;
  int width = 0;
  int height = 0;
  int format = 0;
  ~Drawable();
};

}  // namespace sonvera::opengl::detail
