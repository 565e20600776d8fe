/*
 * Builds small bitmaps from a predicate on x and y, turns them into regions and probes the result
 * pixel by pixel with that same predicate, so picture and expectation cannot drift apart. The font
 * test switches state that outlives a single call and has to put it back at its end. The window
 * tests share a fixture with a visible popup and three static children, one of which records its
 * show calls instead of carrying them out, and check results through the real window state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/WindowFunctions.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

// Red and blue are equal in magenta, so it has the same value as a COLORREF and as a 0x00RRGGBB
// pixel; the 32-bit pictures below can write it as 0x00FF00FF.
constexpr COLORREF kKey = RGB(255, 0, 255);
// 0x14 is 20, given once for each of the three channels.
constexpr COLORREF kTolerance = 0x141414;

// Every pixel of the rectangle is in the region exactly when solid(x, y).
void ExpectRegionIs(CRgn& region, const RECT& r, const std::function<bool(int, int)>& solid) {
  int wrong = 0;
  // The walk goes one pixel past each edge, as right and bottom are exclusive, so a region that
  // spills out of the rectangle is caught too.
  for (int y = r.top - 1; y <= r.bottom; ++y)
    for (int x = r.left - 1; x <= r.right; ++x) {
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      // The predicate is not asked about pixels outside the rectangle, where nothing may be in the
      // region.
      const bool expected = inside && solid(x, y);
      if ((region.PtInRegion(x, y) != FALSE) != expected) {
        // Five pixels are listed at most; the rest are only counted, so a region that is wrong
        // everywhere does not flood the log.
        if (wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y << " expected " << expected;
        ++wrong;
      }
    }
  EXPECT_EQ(wrong, 0);
}

TEST(SkinWindowRegion, ShapeFollowsTheBitmapAndTheMargins) {
  // A 40 x 20 picture: a disk of solid pixels on magenta, plus one solid
  // pixel in the inner area's corner and one in the left border.
  auto disk = [](int x, int y) { return (x - 20) * (x - 20) + (y - 10) * (y - 10) <= 64; };
  // The disk has radius 8 around (20, 10): (28, 10) gives 64 and is solid, (29, 10) gives 81 and
  // is not. With margins of 4 the inner area is x 4..35 and y 4..15, so both single pixels lie
  // outside it and depend on their colour alone.
  auto solidAt = [&](int x, int y) { return disk(x, y) || (x == 2 && y == 3) || (x == 37 && y == 18); };
  COV_DIB picture;
  skintest::Make24(picture, 40, 20, [&](int x, int y) { return solidAt(x, y) ? RGB(20, 40, 60) : kKey; });
  COV_DIB keyOnly;
  // Nothing here is solid, so whatever the region contains must come from the margins.
  skintest::Make24(keyOnly, 40, 20, [](int, int) { return kKey; });
  struct Case {
    const char* what;
    COV_DIB* bitmap;
    RECT rect;
    RECT margins;
    std::function<bool(int, int)> solid;  // in rectangle coordinates
  } cases[] = {
      {"key only, no margins: empty", &keyOnly, {0, 0, 40, 20}, {0, 0, 0, 0}, [](int, int) { return false; }},
      {"key only, side margins: the inner rectangle", &keyOnly, {0, 0, 40, 20}, {10, 0, 10, 0},
       [](int x, int) { return x >= 10 && x < 30; }},
      {"shape, no margins", &picture, {0, 0, 40, 20}, {0, 0, 0, 0}, solidAt},
      {"shape, margins 4 all round: inner whole, borders by pixels", &picture, {0, 0, 40, 20}, {4, 4, 4, 4},
       [&](int x, int y) { return (x >= 4 && x < 36 && y >= 4 && y < 16) || solidAt(x, y); }},
      {"shape moved to the rectangle", &picture, {5, 7, 45, 27}, {0, 0, 0, 0},
       [&](int x, int y) { return solidAt(x - 5, y - 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRgn region;
    region.CreateRectRgn(0, 0, 100, 100);  // replaced, not added to
    ASSERT_TRUE(CreateBitmapRegion(&region, c.rect, c.margins, c.bitmap, nullptr, kKey, kTolerance));
    ExpectRegionIs(region, c.rect, [&](int x, int y) { return c.solid(x, y); });
    // This point was in the 100 x 100 starting region and lies outside the rectangle of each case,
    // so it tells replacing from adding.
    EXPECT_FALSE(region.PtInRegion(90, 90));
  }
}

// The limit is inclusive: 255 - 20 = 235 still counts as key and 234 does not, green 20 does and
// 21 does not. RGB(235, 20, 255) is at the limit in two channels and still transparent, so the
// differences are not summed.
TEST(SkinWindowRegion, ToleranceIsPerChannel) {
  struct Case {
    COLORREF pixel;
    bool transparent;
  } cases[] = {
      {RGB(255, 0, 255), true},   {RGB(235, 20, 255), true},  {RGB(255, 21, 255), false},
      {RGB(234, 0, 255), false},  {RGB(255, 0, 235), true},   {RGB(0, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
    EXPECT_EQ(IsKeyPixel(c.pixel, kKey, kTolerance), c.transparent);
    COV_DIB one;
    // The tested pixel sits between two key pixels, so a solid one must give a run of exactly one
    // column.
    skintest::Make24(one, 3, 1, [&](int x, int) { return x == 1 ? c.pixel : kKey; });
    CRgn region;
    ASSERT_TRUE(CreateBitmapRegion(&region, RECT{0, 0, 3, 1}, RECT{0, 0, 0, 0}, &one, nullptr, kKey, kTolerance));
    // For a transparent pixel the region is empty, yet the call above still has to report success.
    EXPECT_EQ(region.PtInRegion(1, 0) != FALSE, !c.transparent);
    EXPECT_FALSE(region.PtInRegion(0, 0));
  }
}

TEST(SkinWindowRegion, ScansFromBitsAndFromADcByRowsAndColumns) {
  // Alternating key and solid pixels in rows; solid columns 6 and 7 too.
  auto solid = [](int x, int y) { return x == 6 || x == 7 || ((x + y) % 2 == 1); };
  COV_DIB bottomUp;
  skintest::Make24(bottomUp, 9, 5, [&](int x, int y) { return solid(x, y) ? RGB(1, 2, 3) : kKey; });
  // The same picture top-down (negative height), 32 bits per pixel.
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER));
  // The zeroed header leaves biCompression at BI_RGB, and 32-bit BI_RGB needs no colour table, so
  // the header alone is a complete BITMAPINFO.
  auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = 9;
  info->bmiHeader.biHeight = -5;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 32;
  // Rows of 32-bit pixels have no padding, so y * 9 + x finds a pixel; the 24-bit picture has 27
  // bytes of pixels per row, padded to 28.
  std::vector<uint32_t> pixels(9 * 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) pixels[y * 9 + x] = solid(x, y) ? 0x00010203u : 0x00FF00FFu;
  COV_DIB topDown;
  ASSERT_TRUE(topDown.AttachExternal(info, reinterpret_cast<BYTE*>(pixels.data())));
  skintest::Canvas canvas(9, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) canvas.Set(x, y, solid(x, y) ? 0xFF010203u : 0xFFFF00FFu);

  // The part begins at (1, 1) and stops short of the right and bottom edges, so an offset lost in
  // the scan shows up. The region stays in bitmap coordinates, as the unshifted predicate below
  // requires.
  const RECT part{1, 1, 8, 4};
  // The direction changes how runs are gathered, not the result: the alternating pixels give short
  // runs, columns 6 and 7 give full-height ones when scanned by columns.
  for (bool byRows : {true, false}) {
    SCOPED_TRACE(byRows ? "by rows" : "by columns");
    // These have no GDI region behind them yet, so the calls also have to create one.
    CRgn a, b, c;
    ASSERT_TRUE(AddBitmapRegionFromDIB(&a, &bottomUp, part, kKey, 0, byRows));
    ASSERT_TRUE(AddBitmapRegionFromDIB(&b, &topDown, part, kKey, 0, byRows));
    ASSERT_TRUE(AddBitmapRegionFromDC(&c, canvas.dc(), part, kKey, 0, byRows));
    for (CRgn* r : {&a, &b, &c}) ExpectRegionIs(*r, part, solid);
  }
  // Adding keeps what the region held.
  CRgn held;
  // The pixel lies outside the 9 x 5 picture, so it can be there afterwards only because it was
  // kept.
  held.CreateRectRgn(20, 20, 21, 21);
  ASSERT_TRUE(AddBitmapRegionFromDIB(&held, &bottomUp, part, kKey, 0, true));
  EXPECT_TRUE(held.PtInRegion(20, 20));
}

TEST(SkinWindowRegion, RefusesMissingInputsAndRectanglesOutsideTheBitmap) {
  COV_DIB picture, empty;
  skintest::Make24(picture, 4, 4, [](int, int) { return RGB(0, 0, 0); });
  CRgn region;
  EXPECT_FALSE(CreateBitmapRegion(nullptr, RECT{0, 0, 4, 4}, RECT{}, &picture, nullptr, kKey, 0));
  EXPECT_FALSE(CreateBitmapRegion(&region, RECT{0, 0, 4, 4}, RECT{}, nullptr, nullptr, kKey, 0));
  EXPECT_FALSE(AddBitmapRegionFromDC(&region, nullptr, RECT{0, 0, 4, 4}, kKey, 0, true));
  // The handle is merely a non-null value, so that the null region is the argument under test.
  EXPECT_FALSE(AddBitmapRegionFromDC(nullptr, reinterpret_cast<HDC>(1), RECT{0, 0, 4, 4}, kKey, 0, true));
  // A rectangle that leaves the 4 x 4 picture is refused, not clipped: a right or bottom of 4 is
  // the last one accepted.
  struct Case {
    const char* what;
    COV_DIB* bitmap;
    RECT rect;
    bool ok;
  } cases[] = {{"inside", &picture, {0, 0, 4, 4}, true},   {"no bits", &empty, {0, 0, 1, 1}, false},
               {"negative left", &picture, {-1, 0, 2, 2}, false}, {"past the width", &picture, {0, 0, 5, 4}, false},
               {"past the height", &picture, {0, 0, 4, 5}, false}, {"null", nullptr, {0, 0, 1, 1}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRgn r;
    EXPECT_EQ(AddBitmapRegionFromDIB(&r, c.bitmap, c.rect, kKey, 0, true), c.ok);
  }
}

TEST(SkinFontFace, PrivateFacesNeedTheirLibrary) {
  struct Case {
    const wchar_t* face;
    bool available;
    bool usable;
  } cases[] = {{L"Orvel Sans", false, false}, {L"Orvel Sans", true, true}, {L"DejaVu Sans", false, true}};
  for (const Case& c : cases) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    SetPrivateFontCheck([](const wchar_t* f) { return std::wstring(f).rfind(L"Orvel", 0) == 0; }, c.available);
    EXPECT_EQ(IsFontFaceUsable(c.face), c.usable);
  }
  // The check stays set between calls, so it is cleared here for the tests that run after this
  // one.
  SetPrivateFontCheck(nullptr, false);
  EXPECT_TRUE(IsFontFaceUsable(L"Orvel Sans")) << "without the library no face is private";
}

// A control with its own show operation, the way the bitmap combo has one.
class OwnShow : public CWnd, public IOVDesignerControl {
 public:
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd*, int, COVTemplateRecord*, const COVDesignerApplyInfo&) override { return false; }
  // Records the request and leaves the window as it is.
  void ShowControl(bool show) override { calls.push_back(show); }
  std::vector<bool> calls;
};

class SkinWindowFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The popup has to be visible itself, because IsWindowVisible is true for a child only when
    // its parents are visible too. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"dlg", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr));
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(items[i].CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10 + 40 * i, 10, 30, 20, dialog.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1001 + i))));
    ASSERT_TRUE(own.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 10, 30, 20, dialog.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(1005))));
  }
  // Members are destroyed in reverse order, so the control objects go before the dialog that is
  // their parent.
  CWnd dialog;
  CWnd items[2];
  OwnShow own;
};

TEST_F(SkinWindowFunctions, ShowDlgItemsHidesEachAndSkipsMissingIds) {
  // No control has id 1003; a missing id is passed over and does not turn the result into a
  // failure.
  EXPECT_TRUE(ShowDlgItems(&dialog, SW_HIDE, 1001, 1002, 1003));
  EXPECT_FALSE(items[0].IsWindowVisible());
  EXPECT_FALSE(items[1].IsWindowVisible());
  EXPECT_TRUE(ShowDlgItems(&dialog, SW_SHOW, 1002));
  EXPECT_TRUE(items[1].IsWindowVisible());
  EXPECT_FALSE(items[0].IsWindowVisible());
  // The array form gets the single id 0, which no control of the dialog has, and still succeeds.
  const int none[] = {0};
  EXPECT_TRUE(ShowDlgItems(&dialog, SW_HIDE, none));
  EXPECT_FALSE(ShowDlgItems(nullptr, SW_HIDE, 1001));
  // A CWnd object without a window is refused in the same way as a null pointer.
  CWnd dead;
  EXPECT_FALSE(ShowDlgItem(&dead, 1001, SW_HIDE));
}

TEST_F(SkinWindowFunctions, ControlsWithTheirOwnShowOperationUseIt) {
  // One call goes straight to the control and one through the dialog and its id; both must end in
  // the override, with SW_HIDE arriving as false and SW_SHOW as true.
  EXPECT_TRUE(ShowControl(&own, SW_HIDE));
  EXPECT_TRUE(ShowDlgItem(&dialog, 1005, SW_SHOW));
  EXPECT_EQ(own.calls, (std::vector<bool>{false, true}));
  EXPECT_TRUE(own.IsWindowVisible()) << "the control decides; ShowWindow was not called";
  EXPECT_FALSE(ShowControl(nullptr, SW_HIDE));
}

TEST_F(SkinWindowFunctions, GuardedTextAndFrameRectangle) {
  EXPECT_TRUE(SetWindowTextSafe(&dialog, L"Title"));
  CString text;
  dialog.GetWindowText(text);
  EXPECT_EQ(std::wstring(text.GetString()), L"Title");
  CWnd dead;
  EXPECT_FALSE(SetWindowTextSafe(&dead, L"x"));
  EXPECT_FALSE(SetWindowTextSafe(nullptr, L"x"));

  CWnd framed;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
  ASSERT_TRUE(framed.CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), L"f", style, 0, 0, 50, 50, nullptr, nullptr));
  // Both rectangles start out equal; one is grown by Windows from the known styles without a menu,
  // the other from what the helper reads from the window. The window's own 50 x 50 size plays no
  // part.
  RECT got{10, 10, 110, 60}, expected{10, 10, 110, 60};
  ::AdjustWindowRectEx(&expected, style, FALSE, WS_EX_TOOLWINDOW);
  ASSERT_TRUE(AdjustWindowRectForWnd(&framed, &got));
  EXPECT_EQ(got.left, expected.left);
  EXPECT_EQ(got.top, expected.top);
  EXPECT_EQ(got.right, expected.right);
  EXPECT_EQ(got.bottom, expected.bottom);
  EXPECT_LT(got.top, 10) << "a caption adds to the top";
  EXPECT_FALSE(AdjustWindowRectForWnd(nullptr, &got));
  EXPECT_FALSE(AdjustWindowRectForWnd(&framed, nullptr));
  framed.DestroyWindow();
}

}  // namespace
