// WGL over Mesa on the headless window layer: pixel formats, contexts
// across threads, and frames that SwapBuffers copies into child windows,
// top-levels and DIB sections, checked by their pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/opengl/Renderer.h"
#include "platform/opengl/Wgl.h"
// After Wgl.h, which brings gl.h in the order it needs.
#include <GL/glext.h>
#include "platform/opengl/tests/GlDrawing.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace {

using namespace sonvera::opengl::tests;
namespace gt = sonvera::gdi::testing;

// Set during static initialisation, before a test can create a window. The final 0 keeps a value
// that is already in the environment.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The lambda initialises a function-local static, so the class is registered once however many
// windows the tests make. Its background is COLOR_WINDOW, which is why pixels nobody has drawn to
// are compared with GetSysColor(COLOR_WINDOW).
const wchar_t* PlainClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"WglTestPlain";
    RegisterClassW(&wc);
    return L"WglTestPlain";
  }();
  return name;
}

// Empties the calling thread's queue without blocking, so that pending paint and size messages are
// handled before a test draws or compares pixels.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// COLORREF (0x00BBGGRR) of a 0xRRGGBB value.
COLORREF Ref(uint32_t rgb) { return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

// A request for a double-buffered RGBA window format. The tests treat depth and stencil as
// minimums: a format with more bits than asked still satisfies them, except that a depth of 0 has
// to give a format with none.
PIXELFORMATDESCRIPTOR Wanted(int depth, int stencil = 0) {
  PIXELFORMATDESCRIPTOR p{};
  p.nSize = sizeof p;
  p.nVersion = 1;
  p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  p.iPixelType = PFD_TYPE_RGBA;
  p.cColorBits = 32;
  p.cDepthBits = static_cast<BYTE>(depth);
  p.cStencilBits = static_cast<BYTE>(stencil);
  p.iLayerType = PFD_MAIN_PLANE;
  return p;
}

// Windows and contexts are recorded in made_ and contexts_ as they are created, so TearDown frees
// them even when an ASSERT leaves a test early. A test that creates a context itself has to add it
// to contexts_.
class Wgl : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    // Without an output structure the call just returns the number of formats, so 0 means that no
    // back end could be opened and the test is skipped instead of failing.
    if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no EGL display with Mesa here";
  }
  void TearDown() override {
    // The context is released before it is deleted, and contexts go before the windows they draw
    // to. A child window is destroyed along with its parent, which comes earlier in made_, hence
    // the IsWindow check.
    wglMakeCurrent(nullptr, nullptr);
    for (HGLRC c : contexts_) wglDeleteContext(c);
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
  }
  // The size is that of the whole window. With WS_OVERLAPPEDWINDOW the client area is smaller, so
  // tests that need exact client pixels use WS_POPUP or WS_CHILD, or ask GetClientRect.
  HWND Make(DWORD style, HWND parent, int x, int y, int w, int h) {
    HWND hw = CreateWindowExW(0, PlainClass(), L"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    made_.push_back(hw);
    return hw;
  }
  // A window with a depth-buffered format and a context current on it.
  HGLRC Ready(HWND w, int depth = 24) {
    HDC dc = GetDC(w);
    PIXELFORMATDESCRIPTOR p = Wanted(depth);
    int format = ChoosePixelFormat(dc, &p);
    // Fatal assertions work only in functions returning void, so this helper uses EXPECT and
    // carries on after a failure.
    EXPECT_GT(format, 0);
    EXPECT_TRUE(SetPixelFormat(dc, format, &p));
    HGLRC rc = wglCreateContext(dc);
    EXPECT_NE(rc, nullptr);
    contexts_.push_back(rc);
    EXPECT_TRUE(wglMakeCurrent(dc, rc));
    // The context stays current after this DC is released. Tests fetch another DC of the same
    // window for SwapBuffers, which works because the frame belongs to the window and not to one
    // DC.
    ReleaseDC(w, dc);
    return rc;
  }
  std::vector<HWND> made_;
  std::vector<HGLRC> contexts_;
};

TEST_F(Wgl, FormatsDescribeRgbaWindowFormatsAndChoosingHonoursDepthAndStencil) {
  int count = DescribePixelFormat(nullptr, 1, 0, nullptr);
  ASSERT_GT(count, 0);
  bool anyDepth24 = false, anyStencil = false;
  for (int i = 1; i <= count; ++i) {
    PIXELFORMATDESCRIPTOR p{};
    // For a valid index the answer is the number of formats, not the index, so it has to equal
    // count on every pass.
    ASSERT_EQ(DescribePixelFormat(nullptr, i, sizeof p, &p), count);
    EXPECT_EQ(p.nSize, sizeof p);
    EXPECT_EQ(p.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(p.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
    EXPECT_EQ(p.cRedBits + p.cGreenBits + p.cBlueBits, 24);
    // Colour bits include alpha here: 24 for a format without alpha, 32 for one with 8 alpha bits.
    EXPECT_EQ(p.cColorBits, 24 + p.cAlphaBits);
    anyDepth24 |= p.cDepthBits >= 24;
    anyStencil |= p.cStencilBits >= 8;
  }
  ASSERT_TRUE(anyDepth24 && anyStencil) << "Mesa offers depth and stencil buffers";
  PIXELFORMATDESCRIPTOR none{};
  SetLastError(0);
  // Formats are numbered from 1 to count, so count + 1 and 0 are the nearest invalid indices on
  // either side.
  EXPECT_EQ(DescribePixelFormat(nullptr, count + 1, sizeof none, &none), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DescribePixelFormat(nullptr, 0, sizeof none, &none), 0);

  // The {16, 0} case may be answered with a 24-bit depth buffer, since the checks accept more than
  // was asked. The {0, 0} case is stricter and must yield no depth buffer at all.
  struct Case {
    int depth, stencil;
  } cases[] = {{24, 8}, {16, 0}, {24, 0}, {0, 0}};
  for (const Case& c : cases) {
    PIXELFORMATDESCRIPTOR want = Wanted(c.depth, c.stencil);
    int chosen = ChoosePixelFormat(nullptr, &want);
    ASSERT_GT(chosen, 0);
    PIXELFORMATDESCRIPTOR got{};
    DescribePixelFormat(nullptr, chosen, sizeof got, &got);
    EXPECT_GE(got.cDepthBits, c.depth) << c.depth;
    EXPECT_GE(got.cStencilBits, c.stencil) << c.stencil;
    if (c.depth == 0) {
      EXPECT_EQ(got.cDepthBits, 0) << "a format without depth exists and fits best";
    }
  }
  PIXELFORMATDESCRIPTOR index = Wanted(24);
  // All offered formats are RGBA, as the loop above has checked, so a palette request matches none
  // of them.
  index.iPixelType = PFD_TYPE_COLORINDEX;
  SetLastError(0);
  EXPECT_EQ(ChoosePixelFormat(nullptr, &index), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(ChoosePixelFormat(nullptr, nullptr), 0);
}

TEST_F(Wgl, AWindowKeepsItsFirstFormatAndContextsNeedIt) {
  int count = DescribePixelFormat(nullptr, 1, 0, nullptr);
  ASSERT_GE(count, 2);
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 10, 10, 120, 90);
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 10, 10, 120, 90);
  HDC dc = GetDC(w);
  HDC otherDc = GetDC(other);
  SetLastError(0);
  // A new window has no format. wglCreateContext takes the format from the window, so it fails
  // with the same error until SetPixelFormat has succeeded.
  EXPECT_EQ(GetPixelFormat(dc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  SetLastError(0);
  EXPECT_EQ(wglCreateContext(dc), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  // This failure must not use up the window's single choice: setting format 1 right after it still
  // has to work.
  EXPECT_FALSE(SetPixelFormat(dc, count + 1, nullptr));

  ASSERT_TRUE(SetPixelFormat(dc, 1, nullptr));
  EXPECT_TRUE(SetPixelFormat(dc, 1, nullptr)) << "the same format again is fine";
  SetLastError(0);
  EXPECT_FALSE(SetPixelFormat(dc, 2, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  // The format belongs to the window, not to the DC it was set through.
  HDC again = GetDC(w);
  EXPECT_EQ(GetPixelFormat(again), 1);
  ReleaseDC(w, again);

  HGLRC rc = wglCreateContext(dc);
  ASSERT_NE(rc, nullptr);
  contexts_.push_back(rc);
  // The context was made for format 1 and this window gets format 2, so the two cannot be combined
  // even though each is valid by itself.
  ASSERT_TRUE(SetPixelFormat(otherDc, 2, nullptr));
  SetLastError(0);
  EXPECT_FALSE(wglMakeCurrent(otherDc, rc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, rc));
  EXPECT_EQ(wglGetCurrentContext(), rc);
  EXPECT_EQ(wglGetCurrentDC(), dc);
  SetLastError(0);
  // The address of a local variable is a non-null value that wglCreateContext never returned, so
  // it has to be refused as an unknown handle.
  EXPECT_FALSE(wglMakeCurrent(dc, reinterpret_cast<HGLRC>(&count)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(wglGetCurrentContext(), rc) << "a failed call keeps the current context";
  ReleaseDC(w, dc);
  ReleaseDC(other, otherDc);
}

TEST_F(Wgl, AClearedFrameFillsTheChildWindowOnlyAfterSwapBuffers) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 40, 40, 300, 220);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, 20, 30, 160, 100);
  Pump();
  UpdateWindow(top);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  Ready(child);
  DrawClear(160, 100, 255, 128, 0);
  GLubyte px[4] = {};
  // Reads the off-screen frame, which already holds the colour while the window still shows its
  // background. 128 / 255 is stored as 128 again in an 8-bit channel.
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 128);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(gt::ClientPixel(child, 80, 50), window) << "nothing shows before the swap";
  HDC dc = GetDC(child);
  ASSERT_TRUE(SwapBuffers(dc));
  ReleaseDC(child, dc);
  // The child is 160 x 100, so 159 and 99 are its last column and row. Checking all four corners
  // shows a frame that is shifted or a pixel short.
  for (POINT p : {POINT{0, 0}, POINT{159, 0}, POINT{0, 99}, POINT{159, 99}, POINT{80, 50}})
    EXPECT_EQ(gt::ClientPixel(child, p.x, p.y), RGB(255, 128, 0)) << p.x << "," << p.y;
  // The parent around the child keeps what it had.
  EXPECT_EQ(gt::ClientPixel(top, 19, 29), window);
  // The child covers x 20..179 and y 30..129 of the parent, so (19, 29) and (180, 130) are the
  // pixels diagonally just outside it.
  EXPECT_EQ(gt::ClientPixel(top, 180, 130), window);
}

TEST_F(Wgl, DepthTestedTrianglesAndADibTextureKeepTheirPlacesOnScreen) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 40, 40, 300, 240);
  RECT rc;
  GetClientRect(top, &rc);
  // The viewport has to match the client area, which the caption and borders make smaller than 300
  // x 240.
  const int w = rc.right, h = rc.bottom;
  Pump();
  Ready(top);
  HDC dc = GetDC(top);
  DrawDepthScene(w, h);
  ASSERT_TRUE(SwapBuffers(dc));
  // The centre is (0, 0) in clip coordinates, inside the triangle, whose y runs from -0.5 to 0.6.
  // The two points after it lie near opposite corners, where only the square was drawn.
  EXPECT_EQ(gt::ClientPixel(top, w / 2, h / 2), Ref(kDepthNear));
  EXPECT_EQ(gt::ClientPixel(top, 2, 2), Ref(kDepthFar));
  EXPECT_EQ(gt::ClientPixel(top, w - 3, h - 3), Ref(kDepthFar));

  DrawDibTexture(w, h);
  ASSERT_TRUE(SwapBuffers(dc));
  ReleaseDC(top, dc);
  // Client y grows downwards while kDib starts with the bottom row, so kDib[0] is found at three
  // quarters of the height. Each sample is in the middle of a quarter, well away from the edges
  // between texels.
  EXPECT_EQ(gt::ClientPixel(top, w / 4, h * 3 / 4), Ref(kDib[0])) << "bottom-left";
  EXPECT_EQ(gt::ClientPixel(top, w * 3 / 4, h * 3 / 4), Ref(kDib[1])) << "bottom-right";
  EXPECT_EQ(gt::ClientPixel(top, w / 4, h / 4), Ref(kDib[2])) << "top-left";
  EXPECT_EQ(gt::ClientPixel(top, w * 3 / 4, h / 4), Ref(kDib[3])) << "top-right";
}

TEST_F(Wgl, AFormatWithoutDepthLosesTheDepthTest) {
  // The same scene on a format without a depth buffer shows the far square
  // in front: the depth result above comes from the chosen format.
  PIXELFORMATDESCRIPTOR want = Wanted(0);
  PIXELFORMATDESCRIPTOR got{};
  DescribePixelFormat(nullptr, ChoosePixelFormat(nullptr, &want), sizeof got, &got);
  if (got.cDepthBits != 0) GTEST_SKIP() << "no format without depth";
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 40, 40, 200, 160);
  RECT rc;
  GetClientRect(top, &rc);
  // Ready makes the same request as want, so the window gets the format that was just found to
  // have no depth buffer.
  Ready(top, 0);
  DrawDepthScene(rc.right, rc.bottom);
  HDC dc = GetDC(top);
  ASSERT_TRUE(SwapBuffers(dc));
  ReleaseDC(top, dc);
  EXPECT_EQ(gt::ClientPixel(top, rc.right / 2, rc.bottom / 2), Ref(kDepthFar));
}

TEST_F(Wgl, AFrameGoesIntoTheDibSectionOfAMemoryDc) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biHeight = -48;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  // The bitmap is selected before a format is set or a context made current, because the frame
  // takes its size from it and SwapBuffers copies into it.
  HGDIOBJ old = SelectObject(mem, dib);
  PIXELFORMATDESCRIPTOR want = Wanted(24);
  // Replaces the window and double-buffer flags that Wanted sets. SwapBuffers is still the call
  // that moves the frame into the bitmap.
  want.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
  int format = ChoosePixelFormat(mem, &want);
  ASSERT_TRUE(SetPixelFormat(mem, format, &want));
  HGLRC rc = wglCreateContext(mem);
  ASSERT_NE(rc, nullptr);
  contexts_.push_back(rc);
  ASSERT_TRUE(wglMakeCurrent(mem, rc));
  DrawDibTexture(64, 48);
  ASSERT_TRUE(SwapBuffers(mem));
  // Rows are top-down and 64 pixels of 4 bytes each, without padding, so (10, 40) is element 40 *
  // 64 + 10 = 2570. The mask drops the unused high byte, which has no defined value in a BI_RGB
  // bitmap.
  auto at = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 64 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(10, 40), kDib[0]);  // the DIB section's bottom-left
  EXPECT_EQ(at(50, 40), kDib[1]);
  EXPECT_EQ(at(10, 5), kDib[2]);
  EXPECT_EQ(at(50, 5), kDib[3]);
  // The context is released while its DC and bitmap still exist. The bitmap is then selected out,
  // since GDI does not delete one that is still in a DC. TearDown deletes the context itself.
  wglMakeCurrent(nullptr, nullptr);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

TEST_F(Wgl, AResizedWindowGetsFramesOfItsNewSize) {
  // A WS_POPUP window without borders has a client area of exactly the size given, so (99, 79) is
  // its last pixel.
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 80);
  Pump();
  Ready(top);
  HDC dc = GetDC(top);
  DrawClear(100, 80, 0, 0, 255);
  ASSERT_TRUE(SwapBuffers(dc));
  EXPECT_EQ(gt::ClientPixel(top, 99, 79), RGB(0, 0, 255));
  ASSERT_TRUE(MoveWindow(top, 0, 0, 220, 150, TRUE));
  Pump();
  // The frame drawn before the resize is shown at its old size; the next
  // one is as large as the window.
  DrawClear(100, 80, 0, 0, 255);
  // wglMakeCurrent is not called again after the move, so the layer has to notice the new size by
  // itself between this swap and the next frame.
  ASSERT_TRUE(SwapBuffers(dc));
  GLint viewport[4] = {};
  DrawClear(220, 150, 255, 255, 0);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 220);
  ASSERT_TRUE(SwapBuffers(dc));
  ReleaseDC(top, dc);
  // (219, 149) lies outside the old 100 x 80 area, so a buffer kept at its former size could not
  // have coloured it.
  EXPECT_EQ(gt::ClientPixel(top, 219, 149), RGB(255, 255, 0));
  EXPECT_EQ(gt::ClientPixel(top, 0, 0), RGB(255, 255, 0));
}

TEST_F(Wgl, SwapBuffersNeedsTheContextCurrentOnThatWindow) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, 60, 0, 50, 50);
  HDC bdc = GetDC(b);
  SetLastError(0);
  // Here no context is current at all; the second attempt below has one, but on window a.
  EXPECT_FALSE(SwapBuffers(bdc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  Ready(a);
  HDC adc = GetDC(a);
  // Gives b the same format as a, so that differing formats cannot be the reason why the next swap
  // is refused.
  ASSERT_TRUE(SetPixelFormat(bdc, GetPixelFormat(adc), nullptr));
  SetLastError(0);
  EXPECT_FALSE(SwapBuffers(bdc)) << "the context is current on the other window";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(SwapBuffers(adc));
  ReleaseDC(a, adc);
  ReleaseDC(b, bdc);
}

TEST_F(Wgl, AContextIsCurrentOnOneThreadAtATimeAndFreedWhenItsThreadEnds) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 64, 64);
  HGLRC rc = Ready(w);
  HDC dc = GetDC(w);
  DWORD busyMake = 0, busyDelete = 0;
  // The main thread still holds rc as current while this thread runs. The last error belongs to
  // the thread that made the call, so it is read here and carried out in variables, which stay 0
  // if a call succeeds.
  std::thread other([&] {
    SetLastError(0);
    if (!wglMakeCurrent(dc, rc)) busyMake = GetLastError();
    SetLastError(0);
    if (!wglDeleteContext(rc)) busyDelete = GetLastError();
  });
  other.join();
  EXPECT_EQ(busyMake, ERROR_BUSY);
  EXPECT_EQ(busyDelete, ERROR_BUSY);

  // Released here, taken by a thread that ends without releasing it.
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  bool drew = false;
  std::thread painter([&] {
    // The && skips drawing when the context cannot be taken. The comma expression draws first and
    // then yields the result of SwapBuffers, so drew is true only if both calls succeeded.
    drew = wglMakeCurrent(dc, rc) && (DrawClear(64, 64, 0, 255, 0), SwapBuffers(dc));
  });
  painter.join();
  EXPECT_TRUE(drew);
  EXPECT_EQ(gt::ClientPixel(w, 32, 32), RGB(0, 255, 0));
  // Also makes the context current on the main thread again, which is where TearDown releases and
  // deletes it.
  EXPECT_TRUE(wglMakeCurrent(dc, rc)) << "the ended thread gave it up";
  ReleaseDC(w, dc);
}

TEST_F(Wgl, ProcAddressesAndVersionedContexts) {
  EXPECT_EQ(wglGetProcAddress("glGenBuffers"), nullptr) << "nothing without a current context";
  HWND w = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 32, 32);
  Ready(w);
  EXPECT_NE(wglGetProcAddress("glGenBuffers"), nullptr);
  EXPECT_NE(wglGetProcAddress("wglCreateContextAttribsARB"), nullptr);
  EXPECT_EQ(wglGetProcAddress("wglNoSuchCall"), nullptr);
  // The extension string is asked for with a null DC, so it must not depend on a window.
  EXPECT_NE(std::string(wglGetExtensionsStringARB(nullptr)).find("WGL_ARB_create_context_profile"),
            std::string::npos);

  auto create = reinterpret_cast<HGLRC (*)(HDC, HGLRC, const int*)>(wglGetProcAddress("wglCreateContextAttribsARB"));
  HDC dc = GetDC(w);
  // Attributes are name and value pairs ended by a single 0: this list asks for version 3.3 with
  // the core profile.
  const int core[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                      WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
  HGLRC rc = create(dc, nullptr, core);
  ASSERT_NE(rc, nullptr);
  contexts_.push_back(rc);
  ASSERT_TRUE(wglMakeCurrent(dc, rc));
  GLint major = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  // Only a lower bound, because the implementation may return a later version that is compatible
  // with the one asked for.
  EXPECT_GE(major, 3);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  // A core context draws through SwapBuffers all the same.
  DrawClear(32, 32, 10, 20, 30);
  // Of the shared scenes only DrawClear suits this context: it uses neither the matrix stacks nor
  // glBegin, which a core profile does not have.
  EXPECT_TRUE(SwapBuffers(dc));
  EXPECT_EQ(gt::ClientPixel(w, 16, 16), RGB(10, 20, 30));

  // 0x7777 is none of the attribute names declared in Wgl.h. The list is otherwise well formed, so
  // the refusal is about the name.
  const int unknown[] = {0x7777, 1, 0};
  SetLastError(0);
  EXPECT_EQ(create(dc, nullptr, unknown), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Both names are known this time and only the version is out of reach, which has to give a
  // different error from the unknown attribute.
  const int future[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 9, WGL_CONTEXT_MINOR_VERSION_ARB, 9, 0};
  SetLastError(0);
  EXPECT_EQ(create(dc, nullptr, future), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_VERSION_ARB);
  ReleaseDC(w, dc);
}

TEST_F(Wgl, SharedListsSeeTheFirstContextsTextures) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 32, 32);
  HGLRC first = Ready(w);
  HDC dc = GetDC(w);
  HGLRC second = wglCreateContext(dc);
  HGLRC third = wglCreateContext(dc);
  ASSERT_TRUE(second && third);
  contexts_.push_back(second);
  contexts_.push_back(third);
  // Neither new context has been current yet, which sharing requires of the second one. Textures
  // made in first from here on must be visible in second.
  ASSERT_TRUE(wglShareLists(first, second));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // glGenTextures only reserves a name; the first bind creates the texture object. Without it
  // glIsTexture would answer false in the sharing context as well.
  glBindTexture(GL_TEXTURE_2D, texture);
  ASSERT_TRUE(wglMakeCurrent(dc, second));
  EXPECT_TRUE(glIsTexture(texture));
  ASSERT_TRUE(wglMakeCurrent(dc, third));
  EXPECT_FALSE(glIsTexture(texture)) << "not shared";
  SetLastError(0);
  // Being made current just above is what rules third out, although it has created no objects of
  // its own.
  EXPECT_FALSE(wglShareLists(first, third)) << "third was used already";
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  ReleaseDC(w, dc);
}

// Each pass reads a key and a number, then ignore skips the unit and the rest of the line.
// "MemTotal: 16384 kB" gives 16384 * 1024 = 16777216 bytes. The result is 0 when the file cannot
// be read or the key is not found.
uint64_t MemTotalBytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  while (in >> key >> kb) {
    if (key == "MemTotal:") return kb * 1024;
    in.ignore(1 << 10, '\n');
  }
  return 0;
}

TEST_F(Wgl, RendererFactsNameMesasSoftwareRendererAndItsMemory) {
  // No context is current at this point, so the query has to manage one of its own and put the
  // thread back as it was.
  auto f = sonvera::opengl::QueryRendererFacts();
  ASSERT_TRUE(f.available);
  EXPECT_NE(f.vendor, "");
  EXPECT_NE(f.renderer.find("llvmpipe"), std::string::npos) << f.renderer;
  EXPECT_TRUE(f.software);
  EXPECT_GE(f.major, 2);
  EXPECT_GE(f.maxTextureSize, 2048);
  EXPECT_TRUE(f.framebufferObjects);
  // A software renderer draws from the machine's memory, as /proc tells it.
  uint64_t total = MemTotalBytes();
  // A total of 0 would mean that the file could not be read, and the bounds below would then say
  // nothing about the renderer.
  ASSERT_GT(total, 0u);
  // The figure may differ by less than a tenth either way: for a total of 1000 the accepted values
  // are 901 to 1099.
  EXPECT_GT(f.videoMemoryBytes, total - total / 10);
  EXPECT_LT(f.videoMemoryBytes, total + total / 10);
  // No context is left current by the query.
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  // The facts of a current context are its own.
  HWND w = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 32, 32);
  Ready(w);
  auto current = sonvera::opengl::QueryRendererFacts();
  // glGetString answers for the context current on this thread, so equal names show that the query
  // described that one.
  EXPECT_EQ(current.renderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  EXPECT_TRUE(sonvera::opengl::HasExtension("GL_ARB_framebuffer_object"));
  EXPECT_FALSE(sonvera::opengl::HasExtension("GL_NO_such_extension"));
}

// Without Mesa's EGL (the GL dispatch library finds no EGL vendor, so there
// is no surfaceless platform) contexts come from OSMesa: every Wgl test runs
// again that way in a child process of this program, which checks that
// OSMesa is what it used.
TEST(WglFallback, WithoutEglEveryWglTestRunsOverOSMesa) {
  // The variable separates the two roles of this test: unset in the parent, which starts the
  // child, and set in the child, which runs the checks at the end. It also keeps the child from
  // starting another child.
  const char* expected = std::getenv("SONVERA_GL_EXPECT_BACKEND");
  if (!expected) {
    auto r = sonvera::testing::RunTool({"/proc/self/exe", "--gtest_filter=Wgl.*:WglFallback.*"}, {},
                                       {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/no-vendor.json",
                                        "SONVERA_GL_EXPECT_BACKEND=osmesa"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Skipped tests leave the exit code at 0 too, so the output has to show that this test and one
    // that compares drawn pixels really ran and passed.
    EXPECT_NE(r.out.find("[       OK ] WglFallback.WithoutEglEveryWglTestRunsOverOSMesa"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[       OK ] Wgl.DepthTestedTrianglesAndADibTextureKeepTheirPlacesOnScreen"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
    return;
  }
  EXPECT_STREQ(sonvera::opengl::BackendName(), expected);
  const auto facts = sonvera::opengl::QueryRendererFacts();
  EXPECT_TRUE(facts.available);
  EXPECT_TRUE(facts.software) << facts.renderer;
}

// Without an OpenGL implementation every call fails as on a machine with
// no driver. Run in a child process of this program with SONVERA_GL=none.
TEST(WglAbsent, EveryCallFailsWithoutOpenGL) {
  // A process started with SONVERA_GL=none runs the checks directly. In other cases the mode is
  // set for a child, because the back end is opened once per process and earlier tests may have
  // opened it already.
  const char* mode = std::getenv("SONVERA_GL");
  if (!mode || std::string(mode) != "none") {
    auto r = sonvera::testing::RunTool({"/proc/self/exe", "--gtest_filter=WglAbsent.*"}, {}, {"SONVERA_GL=none"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // One passed test shows that the child ran the checks below and that its filter did match.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    return;
  }
  // The Wgl fixture would skip when there are no formats, so this is a plain TEST and has to
  // create and destroy its window itself.
  HWND w = CreateWindowExW(0, PlainClass(), L"", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(w);
  PIXELFORMATDESCRIPTOR want = Wanted(24);
  EXPECT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), 0);
  EXPECT_EQ(ChoosePixelFormat(dc, &want), 0);
  EXPECT_FALSE(SetPixelFormat(dc, 1, &want));
  SetLastError(0);
  EXPECT_EQ(wglCreateContext(dc), nullptr);
  // No format could be set on the window, so context creation fails with the same error as for a
  // window that was never given one.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_FALSE(sonvera::opengl::QueryRendererFacts().available);
  ReleaseDC(w, dc);
  DestroyWindow(w);
}

}  // namespace
