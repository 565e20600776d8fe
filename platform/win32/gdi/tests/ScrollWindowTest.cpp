// ScrollWindow on a window of the window layer: the pixels move, the part
// that came into view waits to be painted, and a clip or a pending paint
// changes what moves and what is painted again.

#include "platform/win32/gdi/ScrollWindow.h"

#include <gtest/gtest.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace {

LRESULT CALLBACK QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The test paints the window itself; WM_PAINT leaves the update region.
  if (m == WM_PAINT || m == WM_ERASEBKGND) return m == WM_ERASEBKGND ? 1 : 0;
  return DefWindowProcW(h, m, w, l);
}

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 100 x 20 window: black left of x 50, white from there.
HWND MakeWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = QuietProc;
  wc.lpszClassName = L"ScrollWindowTest";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"ScrollWindowTest", L"", WS_POPUP | WS_VISIBLE, 100, 100, 100, 20, nullptr, nullptr,
                           nullptr, nullptr);
  HDC dc = GetDC(w);
  RECT left{0, 0, 50, 20}, right{50, 0, 100, 20};
  FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(w, dc);
  ValidateRect(w, nullptr);
  return w;
}

// The first x from the left in row 5 whose pixel is white.
int FirstWhite(HWND w) {
  HDC dc = GetDC(w);
  int x = 0;
  while (x < 100 && GetPixel(dc, x, 5) != kWhite) ++x;
  ReleaseDC(w, dc);
  return x;
}

TEST(ScrollWindow, PixelsMoveAndTheUncoveredPartWaitsToBePainted) {
  struct Case {
    const char* what;
    int dx;
    const RECT* clip;
    RECT pending;  // invalidated before the scroll; empty for none
    int firstWhite;
    RECT update;
  };
  const RECT blackPart{0, 0, 45, 20};
  const Case cases[] = {
      {"left by 10", -10, nullptr, {0, 0, 0, 0}, 40, {90, 0, 100, 20}},
      {"right by 5", 5, nullptr, {0, 0, 0, 0}, 55, {0, 0, 5, 20}},
      // Inside the clip only: nothing is read from right of it (the white
      // would come in) and nothing right of it moves.
      {"clipped", -10, &blackPart, {0, 0, 0, 0}, 50, {35, 0, 45, 20}},
      // A part still waiting for its paint: the whole area is drawn again.
      {"pending", -10, nullptr, {70, 0, 80, 20}, 40, {0, 0, 100, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    if (!IsRectEmpty(&c.pending)) InvalidateRect(w, &c.pending, FALSE);
    ASSERT_TRUE(ScrollWindow(w, c.dx, 0, nullptr, c.clip));
    EXPECT_EQ(FirstWhite(w), c.firstWhite);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &c.update))
        << update.left << "," << update.top << "," << update.right << "," << update.bottom;
    DestroyWindow(w);
  }
}

TEST(ScrollWindow, AWindowThatDoesNotExistIsRefused) {
  SetLastError(0);
  EXPECT_FALSE(ScrollWindow(reinterpret_cast<HWND>(0x7777), 1, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
