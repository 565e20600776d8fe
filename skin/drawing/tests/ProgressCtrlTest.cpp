/*
 * Checks a skinned progress bar in two ways: the numbers it stores and the pixels it paints. The
 * fixture builds a 100 by 10 bar from two flat-coloured images, so the column where the colour
 * changes gives the filled length directly. Both tests set the range before the position, because
 * a position is clamped to the range in force.
 */
#include <gtest/gtest.h>

#include "platform/mfc/AfxWin.h"
#include "skin/drawing/ProgressCtrl.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

class SkinProgressCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                nullptr));
    ASSERT_TRUE(bar.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &parent, 77));
    skintest::Make24(back, 100, 10, [](int, int) { return RGB(20, 20, 20); });
    skintest::Make24(led, 100, 10, [](int, int) { return RGB(0, 180, 255); });
    ASSERT_TRUE(bar.Init(77, 100.0f, &back, &led, OVP_HORIZONTAL, nullptr, true));
  }
  uint32_t At(int x) {
    const uint32_t* bits = bar.GetControlRC().GetBits();
    // Reads row 5 of a bitmap 100 pixels wide. The mask drops the top byte, so the 0xDEADBEEF
    // returned without bits can't equal a real pixel.
    return bits ? bits[5 * 100 + x] & 0xFFFFFF : 0xDEADBEEFu;
  }
  CWnd parent;
  COV_ProgressCtrl bar;
  COV_DIB back, led;
};

TEST_F(SkinProgressCtrl, RangeAndPositionAreClamped) {
  struct Case {
    const char* what;
    int lower, upper;
    int pos;
    int storedLower, storedUpper, storedPos;
  } cases[] = {
      {"empty range becomes one wide", 0, 0, 0, 0, 1, 0},
      {"above the range", 0, 100, 150, 0, 100, 100},
      {"below the range", 0, 100, -5, 0, 100, 0},
      {"reversed range", 50, 10, 30, 50, 51, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar.SetRange32(c.lower, c.upper);
    // Read after SetRange32, so whatever the new range did to the position is already counted.
    const int previous = bar.GetPos();
    EXPECT_EQ(bar.SetPos(c.pos), previous);
    int lo = 0, hi = 0;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, c.storedLower);
    EXPECT_EQ(hi, c.storedUpper);
    EXPECT_EQ(bar.GetPos(), c.storedPos);
    EXPECT_FLOAT_EQ(bar.GetLevelOffsetValue(), static_cast<float>(c.storedUpper - c.storedLower));
  }
  EXPECT_EQ(bar.SetStep(3), 10);
  EXPECT_EQ(bar.GetStep(), 3);
}

TEST_F(SkinProgressCtrl, PaintingShowsThePositionWithinTheRange) {
  struct Case {
    int lower, upper, pos;
    // Filled columns out of 100: (70 - 20) * 100 / (120 - 20) = 50, and 50 in a range of 200 gives
    // 25.
    int lit;
  } cases[] = {{20, 120, 70, 50}, {0, 100, 100, 100}, {0, 200, 50, 25}, {0, 100, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    bar.SetRange32(c.lower, c.upper);
    bar.SetPos(c.pos);  // repaints at once
    EXPECT_EQ(bar.GetLook()->GetBarPosition(0), c.lit);
    if (c.lit > 0) {
      // Pixels hold red above green above blue, so RGB(0, 180, 255) reads 0x00B4FF here.
      EXPECT_EQ(At(c.lit - 1), 0x00B4FFu);
    }
    if (c.lit < 100) {
      EXPECT_EQ(At(c.lit), 0x141414u);
    }
  }
}

}  // namespace
