/*
 * Checks static controls by clicking and painting them in a Parent window, then looking at the
 * notifications it recorded, the replies to messages and the pixels drawn. Most colour checks
 * compare with GetSysColor, so they follow the system's colours. Text is smoothed, so it is found
 * by counting pixels in a region instead of testing a single point. The colour override is static
 * state of Parent, so a test that sets one has to clear it before it deletes the brush.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/controls/tests/ControlTestUtil.h"

#if __has_include("platform/win32/gdi/Icons.h")
#include "platform/win32/gdi/Icons.h"
#endif

namespace sonvera::controls::tests {
namespace {

TEST(CtlStatic, NotifyStyleDecidesWhetherClicksAreReported) {
  Parent parent;
  HWND quiet = parent.Add(L"Static", L"Quiet", SS_LEFT, 10, 10, 100, 20, 70);
  HWND loud = parent.Add(L"Static", L"Loud", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 71);
  parent.Clear();
  Click(quiet, 5, 5);
  Click(loud, 5, 5);
  // The second click follows at once on the same spot, so it is reported as STN_DBLCLK and not as
  // another STN_CLICKED.
  Click(loud, 5, 5);
  EXPECT_TRUE(parent.Codes(70).empty());
  EXPECT_EQ(parent.Codes(71), (std::vector<int>{STN_CLICKED, STN_DBLCLK}));
  EXPECT_EQ(SendMessageW(loud, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  parent.Clear();
  // The record is cleared first, so STN_DISABLE must come from this call alone.
  EnableWindow(loud, FALSE);
  EXPECT_EQ(parent.Codes(71), std::vector<int>{STN_DISABLE});
}

// One style, a client point to sample and the GetSysColor index expected there. In the 60 by 20
// control, {20, 10} is inside a filled rectangle and {0, 10} is on a frame's left edge. An etched
// line is two pixels high, so rows 0 and 1 are sampled separately.
struct DrawCase {
  const char* name;
  DWORD style;
  POINT at;
  int colorIndex;
};

TEST(CtlStatic, RectanglesFramesAndEtchedLinesInSystemColours) {
  const DrawCase cases[] = {
      {"black rectangle", SS_BLACKRECT, {20, 10}, COLOR_WINDOWFRAME},
      {"white rectangle", SS_WHITERECT, {20, 10}, COLOR_WINDOW},
      {"gray rectangle", SS_GRAYRECT, {20, 10}, COLOR_BACKGROUND},
      {"black frame edge", SS_BLACKFRAME, {0, 10}, COLOR_WINDOWFRAME},
      {"etched line, shadow on top", SS_ETCHEDHORZ, {20, 0}, COLOR_3DSHADOW},
      {"etched line, highlight below", SS_ETCHEDHORZ, {20, 1}, COLOR_3DHIGHLIGHT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parent parent;
    HWND s = parent.Add(L"Static", L"", c.style, 10, 10, 60, 20, 72);
    Paint(parent.hwnd());
    EXPECT_EQ(Pixel(s, c.at.x, c.at.y), GetSysColor(c.colorIndex));
  }
}

TEST(CtlStatic, TextAlignmentAndParentColours) {
  Parent parent;
  HWND left = parent.Add(L"Static", L"IIIIII", SS_LEFT, 10, 10, 200, 20, 73);
  HWND right = parent.Add(L"Static", L"IIIIII", SS_RIGHT, 10, 40, 200, 20, 74);
  Paint(parent.hwnd());
  // Ink is whatever is not the background (text is smoothed).
  COLORREF face = GetSysColor(COLOR_3DFACE);
  // Region area less background pixels: a 40 by 20 strip has 800 pixels, and whatever is not the
  // face colour counts as ink, blended edges included.
  auto ink = [&](HWND w, RECT r) { return (r.right - r.left) * (r.bottom - r.top) - CountColor(w, r, face); };
  EXPECT_GT(ink(left, RECT{0, 0, 40, 20}), 0);
  // Six narrow letters end well before x 160, so ink in the far strip would mean the wrong
  // alignment.
  EXPECT_EQ(ink(left, RECT{160, 0, 200, 20}), 0);
  EXPECT_EQ(ink(right, RECT{0, 0, 40, 20}), 0);
  EXPECT_GT(ink(right, RECT{160, 0, 200, 20}), 0);
  // The parent's WM_CTLCOLORSTATIC brush and text colour are used.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  Parent::SetColorOverride(red, RGB(0, 0, 255));
  Paint(parent.hwnd());
  // This point is to the right of the left-aligned text, so it shows the brush alone.
  EXPECT_EQ(Pixel(left, 190, 2), RGB(255, 0, 0));
  int bluish = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      COLORREF c = Pixel(left, x, y);
      // Smoothing mixes the blue text with the red background, so a pixel counts once blue is
      // above half and red below half.
      bluish += GetBValue(c) > 128 && GetRValue(c) < 128;
    }
  EXPECT_GT(bluish, 0);
  // The override is dropped before the brush is deleted, so no later paint is handed a dead
  // handle.
  Parent::SetColorOverride(nullptr, 0);
  DeleteObject(red);
}

// A disabled text is drawn in the system's grey, unless the parent answered
// WM_CTLCOLORSTATIC with a text colour of its own: that colour stays.
TEST(CtlStatic, ADisabledTextIsGreyUnlessTheParentChoseItsColour) {
  Parent parent;
  HWND text = parent.Add(L"Static", L"IIIIIIIIII", SS_LEFT | WS_DISABLED, 10, 10, 200, 20, 77);
  // Pixels of about the ink's colour (the text is smoothed).
  auto count = [&](COLORREF ink) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x) {
        const COLORREF c = Pixel(text, x, y);
        // Each channel may differ by up to 11, so for 140 the values 129 to 151 match. The bytes
        // widen to int before subtraction, and abs handles the negative differences.
        n += std::abs(GetRValue(c) - GetRValue(ink)) < 12 && std::abs(GetGValue(c) - GetGValue(ink)) < 12 &&
             std::abs(GetBValue(c) - GetBValue(ink)) < 12;
      }
    return n;
  };
  Paint(parent.hwnd());
  EXPECT_GT(count(GetSysColor(COLOR_GRAYTEXT)), 0);
  HBRUSH dark = CreateSolidBrush(RGB(30, 34, 42));
  Parent::SetColorOverride(dark, RGB(140, 146, 158));
  Paint(parent.hwnd());
  EXPECT_GT(count(RGB(140, 146, 158)), 0);
  EXPECT_EQ(count(GetSysColor(COLOR_GRAYTEXT)), 0);
  Parent::SetColorOverride(nullptr, 0);
  DeleteObject(dark);
}

TEST(CtlStatic, BitmapImagesAreKeptAndDrawn) {
  Parent parent;
  HWND pic = parent.Add(L"Static", L"", SS_BITMAP, 10, 10, 50, 50, 75);
  HWND text = parent.Add(L"Static", L"t", SS_LEFT, 10, 70, 50, 20, 76);
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC because a new memory DC holds a monochrome bitmap, and one
  // compatible with it would lose the green.
  HBITMAP bm = CreateCompatibleBitmap(screen, 8, 6);
  ReleaseDC(nullptr, screen);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT all{0, 0, 8, 6};
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(mem, &all, green);
  // A bitmap can be selected into just one DC at a time, so it is released here before the static
  // has to draw it.
  SelectObject(mem, old);
  DeleteDC(mem);
  // The reply is the previous image, and there was none.
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
  // Without SS_BITMAP the control does not keep the image, so the query after it also gives 0.
  EXPECT_EQ(SendMessageW(text, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  EXPECT_EQ(SendMessageW(text, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  RECT r;
  GetClientRect(pic, &r);
  EXPECT_EQ(r.right, 8);  // the static took the picture's size
  EXPECT_EQ(r.bottom, 6);
  Paint(parent.hwnd());
  EXPECT_EQ(Pixel(pic, 3, 3), RGB(0, 200, 0));
  // The control goes first, since it still refers to the bitmap deleted next.
  DestroyWindow(pic);
  DeleteObject(bm);
  DeleteObject(green);
}

#if __has_include("platform/win32/gdi/Icons.h")
TEST(CtlStatic, IconStaticShowsItsIcon) {
  Parent parent;
  HWND s = parent.Add(L"Static", L"", SS_ICON, 10, 10, 10, 10, 79);
  // A predefined system icon is shared, so the test does not destroy it.
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
  EXPECT_EQ(SendMessageW(s, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
  RECT r;
  GetClientRect(s, &r);
  // The control was created 10 pixels wide and has taken the width of a standard icon.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
  Paint(parent.hwnd());
  COLORREF face = GetSysColor(COLOR_3DFACE);
  EXPECT_LT(CountColor(s, r, face), r.right * r.bottom);  // something was drawn
}
#endif

TEST(CtlStatic, OwnerDrawAndEllipsis) {
  Parent parent;
  parent.Add(L"Static", L"", SS_OWNERDRAW, 10, 10, 50, 20, 77);
  // The box is 40 pixels high, enough for a second line, and plain SS_LEFT text would wrap into
  // it. With SS_ENDELLIPSIS the text stays on one line and is cut short, so the lower half must be
  // empty.
  HWND ell = parent.Add(L"Static", L"a very long text that does not fit at all", SS_LEFT | SS_ENDELLIPSIS, 10, 40, 60, 40, 78);
  parent.Clear();
  Paint(parent.hwnd());
  bool drawn = false;
  // Parent records WM_DRAWITEM from any child, so the id picks out the owner-drawn static.
  for (const auto& n : parent.Notes(WM_DRAWITEM)) drawn |= n.id == 77;
  EXPECT_TRUE(drawn);
  // One line only: nothing below the first text line.
  EXPECT_EQ(CountColor(ell, RECT{0, 20, 60, 40}, GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(CountColor(ell, RECT{0, 0, 60, 16}, GetSysColor(COLOR_BTNTEXT)), 0);
}

}  // namespace
}  // namespace sonvera::controls::tests
