// The level meter drawn into a headless window through the platform's GDI
// (its pixels read back), and the segment clipping against a table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dsp/LevelMeter.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace {

const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class DspLevelMeter : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = L"DspMeterTest";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window = CreateWindowExW(0, L"DspMeterTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 80, 160, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // A pixel of the meter's bitmap (12 x 102, lower right corner at 30, 120).
  COLORREF At(int bx, int by) const { return sonvera::gdi::testing::ClientPixel(window, 18 + bx, 18 + by); }
  HWND window = nullptr;
  LevelMeterRecord meter{30, 120, -100.0f, 0, 0};
};

const COLORREF kGrey = RGB(160, 160, 160);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);

TEST_F(DspLevelMeter, FrameAndNoBarAtMinus70) {
  DrawLevelMeter(window, &meter, -70.0f, 0, 0);
  EXPECT_EQ(At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(At(0, 50), RGB(0, 0, 0));
  EXPECT_EQ(At(5, 101), RGB(255, 255, 255));
  EXPECT_EQ(At(11, 50), RGB(255, 255, 255));
  for (int y = 1; y <= 100; ++y) ASSERT_EQ(At(5, y), kGrey) << y;
  // Outside the bitmap the window is untouched.
  EXPECT_NE(At(-1, 50), kGrey);
  EXPECT_FLOAT_EQ(meter.heldPeak, -70.0f);
}

TEST_F(DspLevelMeter, GreenBarUpToItsLevel) {
  DrawLevelMeter(window, &meter, -20.0f, 0, 0);
  // (x + 68) % of 100 pixels: 48 rows above the bottom line at 101.
  EXPECT_EQ(At(5, 100), kGreen);
  EXPECT_EQ(At(5, 53), kGreen);
  EXPECT_EQ(At(5, 52), kGrey);
  EXPECT_EQ(At(1, 60), kGreen);
  EXPECT_EQ(At(10, 60), kGreen);
}

TEST_F(DspLevelMeter, ClipBlockAndItsThreshold) {
  DrawLevelMeter(window, &meter, 0.0f, 1, 0);
  for (int y = 1; y <= 10; ++y) ASSERT_EQ(At(5, y), kRed) << y;
  EXPECT_EQ(At(5, 20), kYellow);  // upper zone from 60 % up to about 89 %
  EXPECT_EQ(At(5, 45), kGreen);
  // With clip switch 1 the block needs 0.01 dB.
  LevelMeterRecord fresh{30, 120, -100.0f, 0, 0};
  DrawLevelMeter(window, &fresh, 0.0f, 1, 1);
  EXPECT_NE(At(5, 5), kRed);
  DrawLevelMeter(window, &fresh, 0.01f, 1, 1);
  EXPECT_EQ(At(5, 5), kRed);
}

TEST_F(DspLevelMeter, PeakHoldMarker) {
  DrawLevelMeter(window, &meter, -5.0f, 0, 0);
  DrawLevelMeter(window, &meter, -30.0f, 0, 0);
  EXPECT_FLOAT_EQ(meter.heldPeak, -5.0f);
  // The held -5 dB sits in the upper zone: (5 x 3.333 + 56) % = 72 rows.
  EXPECT_EQ(At(5, 29), kYellow);
  EXPECT_EQ(At(5, 32), kYellow);
  EXPECT_EQ(At(5, 33), kGrey);
  EXPECT_EQ(At(5, 28), kGrey);
  EXPECT_EQ(At(5, 70), kGreen);  // the -30 dB bar below it
  // Over the clip threshold without the red flag: the over colour.
  DrawLevelMeter(window, &meter, 3.0f, 0, 0);
  EXPECT_EQ(At(5, 3), RGB(200, 0, 100));
}

TEST_F(DspLevelMeter, NoPositionDrawsNothing) {
  LevelMeterRecord none{0, 120, -100.0f, 0, 0};
  const COLORREF before = At(5, 50);
  DrawLevelMeter(window, &none, -20.0f, 0, 0);
  EXPECT_EQ(At(5, 50), before);
  EXPECT_FLOAT_EQ(none.heldPeak, -100.0f);
}

TEST(DspClipSegment, Table) {
  struct Case {
    ClipSegment s;
    int result;
    ClipPoint a, b;
  };
  const Case cases[] = {
      {{0, 0, 100, 50, 10, 10, 90, 40}, 1, {10, 10}, {90, 40}},        // both inside
      {{100, 50, 0, 0, 10.7f, 10.2f, 90, 40}, 1, {10, 10}, {90, 40}},  // normalised, truncated
      {{0, 0, 100, 50, 100, 50, 0, 0}, 1, {100, 50}, {0, 0}},          // edges belong in
      {{0, 0, 100, 50, -10, -5, -1, 60}, 0, {}, {}},                   // wholly left
      {{0, 0, 100, 50, 10, -20, 90, -1}, 0, {}, {}},                   // wholly above
      {{0, 0, 100, 50, 50, -10, 50, 60}, 0, {}, {}},                   // vertical, both outside
      {{0, 0, 100, 50, -50, 25, 150, 25}, 1, {0, 25}, {100, 25}},      // crosses two edges
      {{0, 0, 100, 50, 150, 60, -50, -40}, 1, {30, 0}, {100, 35}},     // left point first
      {{0, 0, 100, 50, 150, 75, -50, -25}, 0, {}, {}},                 // through two corners: four crossings
      {{0, 0, 100, 50, 50, 25, 150, 25}, 1, {50, 25}, {100, 25}},      // one inside: to the x edge
      {{0, 0, 100, 50, 50, 25, 60, 125}, 1, {50, 25}, {52, 50}},       // then the y edge
      {{0, 0, 100, 50, 50, 25, 50, -40}, 1, {50, 25}, {50, 0}},        // vertical: the y range
      {{0, 0, 100, 50, -30, 10, 20, 20}, 1, {0, 16}, {20, 20}},        // the outside end first
  };
  for (const Case& c : cases) {
    ClipPoint a{-1, -1}, b{-1, -1};
    const int r = ClipSegmentToRect(c.s, &a, &b);
    SCOPED_TRACE(testing::Message() << c.s.x1 << "," << c.s.y1 << " " << c.s.x2 << "," << c.s.y2);
    ASSERT_EQ(r, c.result);
    if (r) {
      EXPECT_EQ(a.x, c.a.x);
      EXPECT_EQ(a.y, c.a.y);
      EXPECT_EQ(b.x, c.b.x);
      EXPECT_EQ(b.y, c.b.y);
    }
  }
}

}  // namespace

namespace {

// The block level as a table: peak x scale against 16-bit full scale, the
// floor and the two ceilings.
TEST(DspBlockLevel, PeakInDecibelsOfFullScaleWithItsLimits) {
  struct Row {
    std::vector<float> samples;
    int flags;
    float scale, db;
  } rows[] = {
      {{0.0f, 32767.0f, -10.0f}, 1, 1.0f, 0.0f},       // full scale
      {{3276.7f, -100.0f}, 1, 1.0f, -20.0f},           // a tenth
      {{-3276.7f}, 0, 0.5f, -26.0206f},                // the peak of |x|, scaled
      {{65534.0f}, 1, 1.0f, 0.0f},                     // 16-bit blocks end at 0 dB
      {{65534.0f}, 0, 1.0f, 2.0f},                     // float blocks at 2 dB
      {{40000.0f}, 0, 1.0f, 1.7325f},                  // below that they are measured
      {{0.0f, 0.0f}, 0, 1.0f, -140.0f},                // silence
      {{1e-6f}, 0, 1.0f, -140.0f},                     // the floor
      {{32767.0f}, 0, 0.0f, -140.0f},                  // a scale of 0 (a wet part bypassed)
      {{}, 0, 1.0f, -140.0f},                          // no samples
  };
  for (const Row& row : rows) {
    BlockLevelRecord record;
    const float db = MeasureBlockLevel(&record, row.samples.data(), static_cast<int>(row.samples.size()), row.flags,
                                       row.scale);
    EXPECT_NEAR(db, row.db, 1e-3) << row.samples.size() << " samples, flags " << row.flags;
    EXPECT_EQ(record.levelDb, db);
    EXPECT_EQ(record.blocks, 1u);
  }
  const float one = 32767.0f;
  EXPECT_EQ(MeasureBlockLevel(nullptr, &one, 1, 0, 1.0f), -140.0f);
}

}  // namespace
