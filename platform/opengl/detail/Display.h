#pragma once
// The process's OpenGL back end and the pixel formats it offers, shared by
// the WGL calls and the renderer facts: Mesa through EGL without a window
// system, or, where that is missing, Mesa's off-screen library (OSMesa,
// loaded at run time) drawing into memory.

#include <EGL/egl.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win32/base/Types.h"

// OSMesa's attribute names; its library itself is loaded at run time.
#if __has_include(<GL/osmesa.h>)
#include <GL/osmesa.h>
#else
#define OSMESA_BGRA 0x1
#define OSMESA_Y_UP 0x11
#define OSMESA_FORMAT 0x22
#define OSMESA_DEPTH_BITS 0x30
#define OSMESA_STENCIL_BITS 0x31
#define OSMESA_ACCUM_BITS 0x32
#define OSMESA_PROFILE 0x33
#define OSMESA_CORE_PROFILE 0x34
#define OSMESA_COMPAT_PROFILE 0x35
#define OSMESA_CONTEXT_MAJOR_VERSION 0x36
#define OSMESA_CONTEXT_MINOR_VERSION 0x37
#endif

namespace sonvera::opengl::detail {

enum class Backend { None, Egl, OsMesa };

struct Format {
  EGLConfig config;  // EGL only
  int alpha;
  int depth;
  int stencil;
};

// The entry points of libOSMesa, looked up in the library itself (its own
// GL symbols stay out of the process's namespace).
struct OsMesaApi {
  void* library = nullptr;
  void* (*createContextAttribs)(const int* attributes, void* share) = nullptr;
  void (*destroyContext)(void* context) = nullptr;
  unsigned char (*makeCurrent)(void* context, void* buffer, unsigned int type, int width, int height) = nullptr;
  void* (*getProcAddress)(const char* name) = nullptr;
  void (*pixelStore)(int name, int value) = nullptr;
};

struct Display {
  std::mutex lock;
  bool tried = false;
  Backend backend = Backend::None;
  EGLDisplay dpy = EGL_NO_DISPLAY;
  OsMesaApi osmesa;
  std::vector<Format> formats;  // pixel format n is formats[n - 1]
  // Opens the back end once; false when there is none. SONVERA_GL=none
  // offers none, SONVERA_GL=osmesa takes OSMesa without trying EGL.
  bool Open();

 private:
  bool OpenEgl();
  bool OpenOsMesa();
};

Display& TheDisplay();

// The off-screen buffer one window or memory DC is drawn into, of the size
// it had when made: an EGL pbuffer, or OSMesa's colour buffer in memory
// (bottom row first, BGRA).
struct Drawable {
  EGLSurface surface = EGL_NO_SURFACE;
  std::vector<uint8_t> pixels;
  HWND hwnd = nullptr;
  HDC memDc = nullptr;
  int width = 0;
  int height = 0;
  int format = 0;
  ~Drawable();
};

// The OpenGL 1.1 functions the program calls directly (as opengl32 exports
// them) go to the back end whose context is current on the calling thread;
// with none current they do nothing and answer 0.
void UseGlFunctions(Backend backend);
Backend CurrentGlBackend();
// An entry point of the thread's current back end (GL functions and
// extensions), or null.
void* GlProcAddress(const char* name);

}  // namespace sonvera::opengl::detail
