// The GUI zoom on a real X server (the test command starts Xvfb): a window
// painted from its bitmap grows; the X screen shows the corners where the
// zoom put them, and a picture is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "mainwindow/GUIZoom.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Wnd.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/DIB.h"

namespace {

// Runs while the program's globals are set up, before main, so the variable is already 0 when the
// test asks IsHeadless(). The last argument, 1, replaces a value the environment may have brought
// along.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

COV_DIB g_picture;

// Paints from g_picture at each WM_PAINT, so the window shows whatever the bitmap holds at that
// moment, the grown picture included. BeginPaint validates the update region; without it WM_PAINT
// would keep coming back.
LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    g_picture.DrawAt(dc, 0, 0, SRCCOPY, 255);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Empties the message queue, then tests the condition, about every 20 ms for up to 30 seconds. The
// painting under test happens inside DispatchMessageW, so a plain sleep would wait for nothing.
bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

constexpr COLORREF kOutside = RGB(30, 30, 30), kCorner = RGB(220, 40, 40), kStrip = RGB(40, 200, 40),
                   kInner = RGB(40, 40, 220), kMark = RGB(240, 240, 0);

// COLORREF keeps red in the lowest byte, the value compared with ScreenPixel has it in the
// highest: kCorner is 0x2828DC as a COLORREF and 0xDC2828 here.
long Screen(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(MainWindowX11, AZoomedWindowShowsItsCornersWhereTheZoomPutThem) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_TRUE(g_picture.Create(120, 100, 24, 0));
  g_picture.FillRect(RECT{0, 0, 120, 100}, kOutside);
  // The order matters: the strip colour covers the whole frame first, then corners, mark and
  // interior are painted over it.
  g_picture.FillRect(RECT{10, 10, 110, 90}, kStrip);
  for (const RECT& r : {RECT{10, 10, 30, 30}, RECT{90, 10, 110, 30}, RECT{10, 70, 30, 90}, RECT{90, 70, 110, 90}})
    g_picture.FillRect(r, kCorner);
  g_picture.FillRect(RECT{100, 80, 110, 90}, kMark);
  g_picture.FillRect(RECT{30, 30, 90, 70}, kInner);

  WNDCLASSW wc{};
  wc.lpfnWndProc = PictureProc;
  wc.lpszClassName = L"SonveraZoomPicture";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"zoom", WS_POPUP | WS_VISIBLE, 100, 100, 120, 100, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  CWnd window;
  window.Attach(hwnd);
  // The mark's middle, (105, 85) in the window, lies at (205, 185) on the screen because the
  // window starts at (100, 100). Waiting for it makes sure the first painting is done before the
  // zoom begins.
  ASSERT_TRUE(PumpUntil([] { return sonvera::testing::ScreenPixel(205, 185) == Screen(kMark); }));

  CGUIZoom zoom;
  zoom.Setup(&window, RECT{10, 10, 110, 90}, RECT{30, 30, 90, 70}, RECT{30, 0, 90, 0}, RECT{0, 30, 0, 70},
             RECT{0, 30, 0, 70}, RECT{30, 0, 90, 0}, false);
  // The 120 x 100 window grows by 80 and 40 to 200 x 140.
  const RECT placed = zoom.ZoomTo(80, 40, &g_picture);
  EXPECT_EQ(placed.right - placed.left, 200);
  EXPECT_EQ(placed.bottom - placed.top, 140);
  // The bottom-right corner's mark moved by exactly the growth, the
  // top-left corner stayed, the interior fills the middle.
  const struct {
    // Screen points, the window's origin 100 plus the place inside: the mark's middle (105, 85)
    // plus the growth (80, 40) gives (185, 125).
    int x, y;
    COLORREF color;
  } expected[] = {{100 + 185, 100 + 125, kMark}, {100 + 15, 100 + 15, kCorner}, {100 + 185, 100 + 15, kCorner},
                  {100 + 100, 100 + 70, kInner},  {100 + 100, 100 + 15, kStrip}, {100 + 5, 100 + 5, kOutside}};
  EXPECT_TRUE(PumpUntil([&] {
    for (const auto& e : expected)
      if (sonvera::testing::ScreenPixel(e.x, e.y) != Screen(e.color)) return false;
    return true;
  }));
  // Checks again point by point, so a failure names the coordinates the wait could not.
  for (const auto& e : expected)
    EXPECT_EQ(sonvera::testing::ScreenPixel(e.x, e.y), Screen(e.color)) << e.x << "," << e.y;
  const std::string png = sonvera::testing::ScreenshotPath("gui-zoom-x11.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, png));
  EXPECT_GT(std::filesystem::file_size(png), 200u);
  window.Detach();
  DestroyWindow(hwnd);
}

}  // namespace
