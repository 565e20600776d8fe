// Frames on a real X server (the test command starts Xvfb): what
// SwapBuffers puts into a top-level and into a child window is read back
// from the server, with XGetImage and with ImageMagick's import.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/opengl/Renderer.h"
#include "platform/opengl/Wgl.h"
#include "platform/opengl/tests/GlDrawing.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/WinUser.h"

namespace {

using namespace sonvera::opengl::tests;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

const wchar_t* PlainClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"WglX11Plain";
    RegisterClassW(&wc);
    return L"WglX11Plain";
  }();
  return name;
}

// As OpenGL windows are registered: no background brush, so a paint that
// comes late never erases a frame.
const wchar_t* GlClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"WglX11Gl";
    RegisterClassW(&wc);
    return L"WglX11Gl";
  }();
  return name;
}

// A child that shows a frame as OpenGL windows do: once it has a frame it
// draws it again on every paint instead of erasing to its brush, so a
// paint that comes late (the server's expose of a freshly mapped child can
// arrive after the first frame) shows the frame again.
bool g_childHasFrame = false;

LRESULT GlChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND && g_childHasFrame) return 1;
  if (m == WM_PAINT && g_childHasFrame) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    DrawClear(120, 80, 0x20, 0x40, 0xC0);
    SwapBuffers(ps.hdc);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

const wchar_t* GlChildClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = GlChildProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"WglX11GlChild";
    RegisterClassW(&wc);
    return L"WglX11GlChild";
  }();
  return name;
}

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The screen colour at a point as ImageMagick's import reads it (0xRRGGBB),
// -1 when import fails.
long ImportPixel(int x, int y) {
  char crop[64];
  std::snprintf(crop, sizeof crop, "1x1+%d+%d", x, y);
  auto r = sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "-depth", "8", "txt:-"});
  if (r.exitCode != 0) return -1;
  auto hash = r.out.find('#', r.out.find('\n'));
  if (hash == std::string::npos) return -1;
  return std::strtol(r.out.substr(hash + 1, 6).c_str(), nullptr, 16);
}

POINT OnScreen(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

HGLRC Ready(HWND w) {
  HDC dc = GetDC(w);
  PIXELFORMATDESCRIPTOR p{};
  p.nSize = sizeof p;
  p.nVersion = 1;
  p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  p.iPixelType = PFD_TYPE_RGBA;
  p.cColorBits = 32;
  p.cDepthBits = 24;
  int format = ChoosePixelFormat(dc, &p);
  EXPECT_TRUE(SetPixelFormat(dc, format, &p));
  HGLRC rc = wglCreateContext(dc);
  EXPECT_TRUE(rc && wglMakeCurrent(dc, rc));
  ReleaseDC(w, dc);
  return rc;
}

TEST(OpenGLX11, DepthTestedFrameInATopLevelReachesTheServer) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // Run again with SONVERA_GL=osmesa: the frames are OSMesa's then.
  const char* mode = std::getenv("SONVERA_GL");
  if (mode && std::string(mode) == "osmesa") {
    ASSERT_STREQ(sonvera::opengl::BackendName(), "osmesa");
  }
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no EGL display with Mesa";
  HWND top = CreateWindowExW(0, GlClass(), L"GL", WS_POPUP | WS_VISIBLE, 100, 120, 240, 180, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  POINT centre = OnScreen(top, 120, 90), corner = OnScreen(top, 3, 3);
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& w : sonvera::testing::XTopLevels())
      if (w.viewable && w.x == 100 && w.y == 120 && w.width == 240) return true;
    return false;
  })) << "the window is mapped";

  HGLRC rc = Ready(top);
  DrawDepthScene(240, 180);
  HDC dc = GetDC(top);
  ASSERT_TRUE(SwapBuffers(dc));
  EXPECT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(centre.x, centre.y) == long{kDepthNear}; }))
      << std::hex << sonvera::testing::ScreenPixel(centre.x, centre.y);
  EXPECT_EQ(sonvera::testing::ScreenPixel(corner.x, corner.y), long{kDepthFar});
  EXPECT_EQ(ImportPixel(centre.x, centre.y), long{kDepthNear});
  EXPECT_EQ(ImportPixel(corner.x, corner.y), long{kDepthFar});

  // The next frame replaces it, the right way up.
  DrawDibTexture(240, 180);
  ASSERT_TRUE(SwapBuffers(dc));
  POINT bottomLeft = OnScreen(top, 60, 135), topRight = OnScreen(top, 180, 45);
  EXPECT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(bottomLeft.x, bottomLeft.y) == long{kDib[0]}; }));
  EXPECT_EQ(ImportPixel(topRight.x, topRight.y), long{kDib[3]});
  ReleaseDC(top, dc);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  DestroyWindow(top);
}

TEST(OpenGLX11, AChildWindowsFrameShowsInsideItsParentOnly) {
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no EGL display with Mesa";
  HWND top = CreateWindowExW(0, PlainClass(), L"GL parent", WS_POPUP | WS_VISIBLE, 400, 100, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, GlChildClass(), L"", WS_CHILD | WS_VISIBLE, 50, 40, 120, 80, top, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(top && child);
  const long window = static_cast<long>(GetSysColor(COLOR_WINDOW));
  const long windowRgb = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
  POINT inside = OnScreen(child, 60, 40), outside = OnScreen(top, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(inside.x, inside.y) == windowRgb; }));
  HGLRC rc = Ready(child);
  DrawClear(120, 80, 0x20, 0x40, 0xC0);
  HDC dc = GetDC(child);
  ASSERT_TRUE(SwapBuffers(dc));
  ReleaseDC(child, dc);
  g_childHasFrame = true;
  EXPECT_TRUE(PumpUntil([&] { return sonvera::testing::ScreenPixel(inside.x, inside.y) == 0x2040C0; }));
  EXPECT_EQ(ImportPixel(inside.x, inside.y), 0x2040C0);
  EXPECT_EQ(ImportPixel(outside.x, outside.y), windowRgb);
  g_childHasFrame = false;
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  DestroyWindow(top);
}

}  // namespace
