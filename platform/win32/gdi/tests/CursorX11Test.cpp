// The cursor on a real X server (Xvfb, started by the test command): after
// SetCursor the server shows our picture with its hotspot over the window,
// read back with XFixesGetCursorImage; ShowCursor(FALSE) hides it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/WinUser.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using Clock = std::chrono::steady_clock;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

struct Shown {
  int width = 0, height = 0, xhot = -1, yhot = -1;
  std::vector<uint32_t> argb;
};

Shown Current(Display* d) {
  Shown s;
  if (XFixesCursorImage* img = XFixesGetCursorImage(d)) {
    s.width = img->width;
    s.height = img->height;
    s.xhot = img->xhot;
    s.yhot = img->yhot;
    for (int i = 0; i < img->width * img->height; ++i) s.argb.push_back(static_cast<uint32_t>(img->pixels[i]));
    XFree(img);
  }
  return s;
}

// Polls the server until `ok` holds for what it shows, or 10 s pass.
bool WaitFor(Display* d, const std::function<bool(const Shown&)>& ok, Shown* last) {
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    *last = Current(d);
    if (ok(*last)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// What the cursor looks like drawn over a colour no cursor uses.
std::vector<COLORREF> Drawn(HCURSOR c, COLORREF bg) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 32;
  bi.bmiHeader.biHeight = -32;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, 32, 32};
  HBRUSH b = CreateSolidBrush(bg);
  FillRect(dc, &all, b);
  DeleteObject(b);
  DrawIconEx(dc, 0, 0, c, 0, 0, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> out;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return out;
}

TEST(GdiX11, SetCursorShowsThePictureOverTheWindow) {
  (void)g_useDisplay;
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  ASSERT_STREQ(sonvera::win32::user::CurrentBackend().Name(), "x11");
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  int ev = 0, err = 0;
  ASSERT_TRUE(XFixesQueryExtension(d, &ev, &err));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"GdiX11CursorTest";
  ASSERT_TRUE(RegisterClassExW(&wc));
  HWND w = CreateWindowExW(0, L"GdiX11CursorTest", L"Cursor", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The pointer over the window (there is no window manager to move it).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 180, 160);
  XSync(d, False);

  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  SetCursor(hand);
  Shown s;
  ASSERT_TRUE(WaitFor(d, [](const Shown& c) { return c.xhot == 7 && c.yhot == 1 && c.width == 32; }, &s))
      << s.width << "x" << s.height << " hot " << s.xhot << "," << s.yhot;
  // Pixel for pixel what DrawIconEx draws: opaque where it covers the background.
  const COLORREF key = RGB(1, 2, 3);
  std::vector<COLORREF> drawn = Drawn(hand, key);
  int opaque = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    uint32_t p = s.argb[static_cast<size_t>(i)];
    bool covered = drawn[static_cast<size_t>(i)] != key;
    ASSERT_EQ((p >> 24) == 255, covered) << "pixel " << i % 32 << "," << i / 32;
    if (covered) {
      ++opaque;
      COLORREF c = drawn[static_cast<size_t>(i)];
      EXPECT_EQ(p & 0xFFFFFF, (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    } else {
      EXPECT_EQ(p >> 24, 0u);
    }
  }
  EXPECT_GT(opaque, 100);

  // Hidden: the server shows an empty picture; shown again: the hand.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_TRUE(WaitFor(
      d,
      [](const Shown& c) {
        for (uint32_t p : c.argb)
          if (p >> 24) return false;
        return !c.argb.empty();
      },
      &s));
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(WaitFor(d, [](const Shown& c) { return c.xhot == 7 && c.yhot == 1; }, &s));

  SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  EXPECT_TRUE(WaitFor(d, [](const Shown& c) { return c.xhot == 15 && c.yhot == 15; }, &s))
      << s.xhot << "," << s.yhot;

  // A window made later gets the cursor too.
  HWND w2 = CreateWindowExW(0, L"GdiX11CursorTest", L"Second", WS_POPUP | WS_VISIBLE, 400, 100, 100, 100, nullptr,
                            nullptr, nullptr, nullptr);
  if (w2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 450, 150);
    XSync(d, False);
    EXPECT_TRUE(WaitFor(d, [](const Shown& c) { return c.xhot == 15 && c.yhot == 15; }, &s));
    DestroyWindow(w2);
  }
  DestroyWindow(w);
  XCloseDisplay(d);
}

}  // namespace
