/*
 * Draws known colours through an off-screen layer and reads single pixels back, to pin how the
 * layer copies, stretches, blends, keeps and releases its surface. Untouched canvas pixels read as
 * white, which tells the tests where nothing was drawn. The later tests compare a monitor record
 * and its two wrapper functions with the system's own answers, then name modules that lack those
 * functions. That module name is shared between tests, so a fixture resets it after each one.
 */
#include "appgui/DCLayer.h"

#include <gtest/gtest.h>

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/process/Modules.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::Canvas;

// FillRect leaves out the right and bottom edges, so {10, 5, 20, 15} colours columns 10 to 19 and
// rows 5 to 14. The brush stays the caller's and has to be deleted here.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

TEST(DCLayer, CopiesARectangleOfTheSourceAndDrawsItBack) {
  Canvas source(40, 30);
  Fill(source.dc(), RECT{10, 5, 20, 15}, RGB(0, 0, 200));
  // The layer counts from its own corner: source pixel (10, 5) becomes layer pixel (0, 0). The
  // blue square therefore fills 0 to 9, and layer pixel (10, 10) is the white source pixel (20,
  // 15).
  CDCLayer layer(source.dc(), RECT{10, 5, 30, 25}, true);
  ASSERT_TRUE(layer.IsComplete());
  EXPECT_EQ(layer.GetWidth(), 20);
  EXPECT_EQ(layer.GetHeight(), 20);
  Canvas target(40, 30);
  layer.Draw(target.dc(), RECT{0, 0, 20, 20}, 255);
  EXPECT_EQ(target.At(0, 0), RGB(0, 0, 200));
  EXPECT_EQ(target.At(9, 9), RGB(0, 0, 200));
  EXPECT_EQ(target.At(10, 10), RGB(255, 255, 255));
  // A source part stretched onto a larger target.
  Canvas stretched(40, 30);
  // The part is given in layer coordinates. Its 10 x 10 pixels are tripled to 30 x 30, so target
  // pixel (29, 29) comes from (9, 9), the last blue one.
  const RECT part{0, 0, 10, 10};
  layer.Draw(stretched.dc(), RECT{0, 0, 30, 30}, 255, &part);
  EXPECT_EQ(stretched.At(29, 29), RGB(0, 0, 200));
  EXPECT_EQ(stretched.At(35, 5), RGB(255, 255, 255));
}

TEST(DCLayer, AlphaBelowOpaqueBlendsAndOpaqueCopies) {
  Canvas source(10, 10);
  Fill(source.dc(), RECT{0, 0, 10, 10}, RGB(0, 0, 0));
  CDCLayer layer(source.dc(), RECT{0, 0, 10, 10}, true);
  ASSERT_TRUE(layer.IsComplete());
  Canvas half(10, 10);
  layer.Draw(half.dc(), RECT{0, 0, 10, 10}, 128);
  const COLORREF blended = half.At(5, 5);
  // Black at alpha 128 over white leaves 255 - 128 = 127 in each channel; the tolerance of 2
  // allows for rounding.
  EXPECT_NEAR(GetRValue(blended), 127, 2);
  EXPECT_NEAR(GetGValue(blended), 127, 2);
  Canvas full(10, 10);
  layer.Draw(full.dc(), RECT{0, 0, 10, 10}, 255);
  EXPECT_EQ(full.At(5, 5), RGB(0, 0, 0));
}

TEST(DCLayer, AnEmptyLayerDrawsNothing) {
  CDCLayer layer;
  EXPECT_FALSE(layer.IsComplete());
  Canvas target(10, 10);
  layer.Draw(target.dc(), RECT{0, 0, 10, 10}, 255);
  EXPECT_EQ(target.At(5, 5), RGB(255, 255, 255));
}

// With a zero or negative size or a null device context, Create makes nothing and answers whether
// a surface is already there. The same call therefore fails on a new layer and succeeds on a
// filled one.
TEST(DCLayer, CreateWithoutSizeKeepsTheSurfaceItHas) {
  Canvas screen(10, 10);
  CDCLayer layer;
  EXPECT_FALSE(layer.Create(screen.dc(), 0, 5));  // nothing there yet
  ASSERT_TRUE(layer.Create(screen.dc(), 8, 6));
  // Remembered so that the comparison below can show the surface was kept, not rebuilt.
  HDC dc = layer.GetDC();
  EXPECT_TRUE(layer.Create(screen.dc(), 0, 5));
  EXPECT_TRUE(layer.Create(screen.dc(), 5, -1));
  EXPECT_TRUE(layer.Create(nullptr, 5, 5));
  EXPECT_EQ(layer.GetDC(), dc);
  EXPECT_EQ(layer.GetWidth(), 8);
  layer.Release();
  EXPECT_EQ(layer.GetDC(), nullptr);
  EXPECT_EQ(layer.GetWidth(), 8);  // the size stays
  // After Release there is no surface left to keep, so the answer is false again although the
  // width still reads 8.
  EXPECT_FALSE(layer.Create(screen.dc(), 0, 0));
}

TEST(DCLayer, ABitmapBecomesTheLayersPicture) {
  COV_DIB dib;
  // The right half grows with the row, so the value 3 * 50 = 150 at (4, 3) also proves that the
  // rows are not upside down.
  skintest::Make24(dib, 6, 4, [](int x, int y) { return x < 3 ? RGB(200, 0, 0) : RGB(0, y * 50, 0); });
  Canvas screen(10, 10);
  CDCLayer layer;
  ASSERT_TRUE(layer.CreateFromDIB(screen.dc(), &dib));
  EXPECT_EQ(layer.GetWidth(), 6);
  EXPECT_EQ(layer.GetHeight(), 4);
  Canvas target(10, 10);
  layer.Draw(target.dc(), RECT{0, 0, 6, 4}, 255);
  EXPECT_EQ(target.At(1, 1), RGB(200, 0, 0));
  EXPECT_EQ(target.At(4, 3), RGB(0, 150, 0));
  COV_DIB empty;
  // The layer still holds a picture at this point, yet a missing or empty bitmap is answered with
  // false, unlike Create with an empty size.
  EXPECT_FALSE(layer.CreateFromDIB(screen.dc(), &empty));
  EXPECT_FALSE(layer.CreateFromDIB(screen.dc(), nullptr));
}

class MonitorInfoTest : public ::testing::Test {
 protected:
  void TearDown() override { CMonitorInfo::SetModuleNameForTesting(nullptr); }
};

TEST_F(MonitorInfoTest, TheScreenIsTheOneMonitor) {
  // Four bytes of size, two rectangles of 16 and four bytes of flags make 40.
  EXPECT_EQ(sizeof(MONITORINFO), 40u);
  HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const CMonitorInfo byWindow(window, MONITOR_DEFAULTTONEAREST);
  const CMonitorInfo byRect(RECT{5, 5, 20, 20}, MONITOR_DEFAULTTONULL);
  const CMonitorInfo byPoint(POINT{3, 3}, MONITOR_DEFAULTTONULL);
  // The three constructors find their monitor in different ways but must fill in the same record.
  for (const CMonitorInfo* info : {&byWindow, &byRect, &byPoint}) {
    EXPECT_EQ(info->cbSize, 40u);
    EXPECT_TRUE(EqualRect(&info->rcMonitor, &screen));
    EXPECT_TRUE(EqualRect(&info->rcWork, &work));
    EXPECT_TRUE(info->dwFlags & MONITORINFOF_PRIMARY);
  }
  // Far outside the screen with no default: no monitor, empty rectangles.
  const CMonitorInfo outside(POINT{50000, 50000}, MONITOR_DEFAULTTONULL);
  EXPECT_TRUE(IsRectEmpty(&outside.rcMonitor));
  EXPECT_EQ(DynMonitorFromWindow(window, MONITOR_DEFAULTTONULL), MonitorFromWindow(window, MONITOR_DEFAULTTONULL));
  MONITORINFO direct{};
  direct.cbSize = sizeof(direct);
  // The flag 0 is MONITOR_DEFAULTTONULL; a monitor is still found because the window lies on the
  // screen at (10, 10).
  EXPECT_EQ(DynGetMonitorInfo(DynMonitorFromWindow(window, 0), &direct), 1);
  DestroyWindow(window);
}

TEST_F(MonitorInfoTest, WithoutTheFunctionsTheRectanglesStayEmpty) {
  // Only the exported name matters: a module that offers nothing but MessageBeep makes the search
  // for the monitor functions fail. The address stored with it is just a filler.
  static const sonvera::win32::BuiltinExport kOldUser32[] = {
      {"MessageBeep", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&::GetSystemMetrics))}};
  sonvera::win32::RegisterBuiltinModule(L"olduser32.dll", kOldUser32, 1);
  // A user32 without the functions, and no user32 at all.
  for (const wchar_t* module : {L"olduser32.dll", L"nouser32.dll"}) {
    // Has to come before the record is built, because the constructor already does the look-up.
    CMonitorInfo::SetModuleNameForTesting(module);
    const CMonitorInfo info(POINT{3, 3}, MONITOR_DEFAULTTOPRIMARY);
    EXPECT_EQ(info.cbSize, 40u);
    EXPECT_TRUE(IsRectEmpty(&info.rcMonitor));
    EXPECT_TRUE(IsRectEmpty(&info.rcWork));
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(DynMonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), nullptr);
    MONITORINFO record{};
    record.cbSize = sizeof(record);
    // The handle is a made-up value other than null, so the 0 cannot be put down to a null handle.
    EXPECT_EQ(DynGetMonitorInfo(reinterpret_cast<HMONITOR>(0x10001), &record), 0);
  }
}

}  // namespace
