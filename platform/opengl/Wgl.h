#pragma once
// OpenGL on windows and bitmaps: pixel formats (ChoosePixelFormat,
// DescribePixelFormat, SetPixelFormat, GetPixelFormat), rendering contexts
// (wglCreateContext, wglMakeCurrent, wglDeleteContext, wglShareLists,
// wglGetProcAddress) and SwapBuffers.
//
// Contexts are Mesa's, through EGL without a window system: every window or
// bitmap that a context draws to gets an off-screen colour, depth and
// stencil buffer of its client size, and SwapBuffers copies the finished
// frame into the window's client area (or the bitmap selected into a memory
// DC) as a 32-bit DIB would be drawn. So a frame shows the same way in a
// child window, a top-level on the X server and a headless surface.
//
// Where EGL has no surfaceless platform the contexts are Mesa's off-screen
// library's (OSMesa), drawing into memory; SONVERA_GL=osmesa asks for it.
// The OpenGL 1.1 functions are defined by this layer, as opengl32 does, and
// reach the context current on the calling thread.
//
// With neither (or SONVERA_GL=none) there are no pixel formats:
// ChoosePixelFormat answers 0 and wglCreateContext fails, as on a machine
// without an OpenGL driver.

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/GdiTypes.h"

// After the Win32 types, which define APIENTRY as OpenGL expects it.
#include <GL/gl.h>

#ifndef ERROR_INVALID_PIXEL_FORMAT
#define ERROR_INVALID_PIXEL_FORMAT 2000u
#endif
#ifndef ERROR_INVALID_OPERATION
#define ERROR_INVALID_OPERATION 4317u
#endif

typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *PPIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR keeps its Windows size");

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_OVERLAY_PLANE 1
#define PFD_UNDERLAY_PLANE (-1)

#define PFD_DOUBLEBUFFER 0x00000001u
#define PFD_STEREO 0x00000002u
#define PFD_DRAW_TO_WINDOW 0x00000004u
#define PFD_DRAW_TO_BITMAP 0x00000008u
#define PFD_SUPPORT_GDI 0x00000010u
#define PFD_SUPPORT_OPENGL 0x00000020u
#define PFD_GENERIC_FORMAT 0x00000040u
#define PFD_NEED_PALETTE 0x00000080u
#define PFD_NEED_SYSTEM_PALETTE 0x00000100u
#define PFD_SWAP_EXCHANGE 0x00000200u
#define PFD_SWAP_COPY 0x00000400u
#define PFD_SWAP_LAYER_BUFFERS 0x00000800u
#define PFD_GENERIC_ACCELERATED 0x00001000u
#define PFD_SUPPORT_DIRECTDRAW 0x00002000u
#define PFD_DIRECT3D_ACCELERATED 0x00004000u
#define PFD_SUPPORT_COMPOSITION 0x00008000u
#define PFD_DEPTH_DONTCARE 0x20000000u
#define PFD_DOUBLEBUFFER_DONTCARE 0x40000000u
#define PFD_STEREO_DONTCARE 0x80000000u

SONVERA_DECLARE_HANDLE(HGLRC);
typedef void (*PROC)();

// The best of the formats for what pfd asks (1-based), 0 when none can
// draw as asked (ERROR_INVALID_PIXEL_FORMAT).
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
// Fills pfd (when given, up to bytes) with format's description; the number
// of formats, 0 on failure.
int DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd);
// Once per window (or memory DC); setting another format afterwards fails.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC dc);
// Copies the frame of the context current on dc's window or bitmap into it.
BOOL SwapBuffers(HDC dc);

HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC context);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Lets `second` use the objects of `first`; only before `second` was ever
// made current.
BOOL wglShareLists(HGLRC first, HGLRC second);
// An OpenGL entry point or one of the WGL extensions listed by
// wglGetExtensionsStringARB; null without a current context.
PROC wglGetProcAddress(LPCSTR name);

// The extension entry points wglGetProcAddress hands out, declared for
// callers that link them directly.
#define WGL_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define WGL_CONTEXT_MINOR_VERSION_ARB 0x2092
#define WGL_CONTEXT_FLAGS_ARB 0x2094
#define WGL_CONTEXT_PROFILE_MASK_ARB 0x9126
#define WGL_CONTEXT_DEBUG_BIT_ARB 0x0001
#define WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB 0x0002
#define WGL_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#define WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB 0x00000002
#define ERROR_INVALID_VERSION_ARB 0x2095u
#define ERROR_INVALID_PROFILE_ARB 0x2096u

HGLRC wglCreateContextAttribsARB(HDC dc, HGLRC share, const int* attributes);
const char* wglGetExtensionsStringARB(HDC dc);
BOOL wglSwapIntervalEXT(int interval);
int wglGetSwapIntervalEXT();
