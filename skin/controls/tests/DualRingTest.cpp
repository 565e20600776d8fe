/*
 * Checks a control whose two integer values, A and B, drive one output picture: A's place in its
 * range blends from a first picture to a second, and B's place in its range scales the red. The
 * plain tests build small pictures in memory, set values or call Mix, and read single pixels back
 * from the output. The window tests send mouse messages straight to the control and read what its
 * parent recorded, where an lParam of 0 names ring A and 1 names ring B. In those tests the ranges
 * equal the control's size in pixels, so expected values can be read off the mouse position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Dc.h"
#include "skin/controls/DualRing.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;

// RecordingParent expects this identifier as the wParam of a change message.
constexpr int kId = 642;

// Stores the two parameters of a change message side by side and still passes the message on to
// CWnd. Tests clear the vectors before a step, so what they hold afterwards came from that step.
class RecordingParent : public CWnd {
 public:
  std::vector<LPARAM> changes;
  std::vector<WPARAM> ids;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OV_MSG_DUALRING_CHANGED) {
      changes.push_back(lParam);
      ids.push_back(wParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Makes PaintInto callable, so that a test can paint into a memory canvas instead of reading the
// screen.
class Probe : public COV_DualRingCtrl {
 public:
  using COV_DualRingCtrl::PaintInto;
};

// The 24-bit rows hold blue, green, red in that order, hence the reversed indices. Nothing checks
// x and y, so callers must stay inside the output.
COLORREF OutAt(const COV_DIB& out, int x, int y) {
  const BYTE* p = out.Row(y) + x * 3;
  return RGB(p[2], p[1], p[0]);
}

TEST(SkinDualRing, MixBlendsByAAndScalesRedByB) {
  COV_DIB first, second;
  skintest::Make24(first, 1, 1, [](int, int) { return RGB(100, 20, 10); });
  skintest::Make24(second, 1, 1, [](int, int) { return RGB(50, 100, 200); });
  COV_DIB bright;
  skintest::Make24(bright, 1, 1, [](int, int) { return RGB(200, 0, 0); });
  // The red factor is twice fb: 0.5 leaves red alone, 0 removes it, and 1 turns 100 into 200. A
  // red of 200 would become 400 and is held at 255.
  struct Case {
    const char* what;
    const COV_DIB* p;
    float fa, fb;
    COLORREF out;
  } cases[] = {
      {"A at the start shows the first picture", &first, 0.0f, 0.5f, RGB(100, 20, 10)},
      {"A at the end shows the second", &first, 1.0f, 0.5f, RGB(50, 100, 200)},
      // blue 100 - 5 + 10, green 50 - 10 + 20, red 25 - 50 + 100
      {"halfway", &first, 0.5f, 0.5f, RGB(75, 60, 105)},
      {"B at the bottom removes red", &first, 0.0f, 0.0f, RGB(0, 20, 10)},
      {"B at the top doubles red", &first, 0.0f, 1.0f, RGB(200, 20, 10)},
      {"doubling saturates", &bright, 0.0f, 1.0f, RGB(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_DualRingCtrl d;
    d.SetPictures(c.p, &second, 0, 0, 1, 1, RGB(255, 255, 255), 7);
    d.Mix(c.fa, c.fb);
    EXPECT_EQ(OutAt(d.GetOutput(), 0, 0), c.out);
    EXPECT_FLOAT_EQ(d.GetLastBlend(), c.fa);
    EXPECT_FLOAT_EQ(d.GetLastRed(), c.fb);
    EXPECT_EQ(d.GetReserved(), 7);
  }
}

TEST(SkinDualRing, OutputIsTheSourceRectangleAndMissingPicturesShowGrey) {
  COV_DIB first, second;
  skintest::Make24(first, 20, 10, [](int x, int y) { return RGB(0, x, y); });
  skintest::Make24(second, 20, 10, [](int x, int y) { return RGB(0, 100 + x, 100 + y); });
  COV_DualRingCtrl d;
  // A at its minimum gives a blend of 0, so the first picture shows alone until SetValueA(10)
  // moves to the second.
  d.SetRangeA(0, 10, 0);
  d.SetRangeB(0, 10, 5);  // red unchanged (and 0 here anyway)
  // The rectangle's right and bottom are exclusive: 12 - 4 gives 8 columns and 7 - 2 gives 5 rows.
  // Output pixel (7, 4) therefore comes from picture pixel (11, 6), whose colour spells out its
  // own coordinates.
  d.SetPictures(&first, &second, 4, 2, 12, 7, RGB(0, 0, 0), 0);
  ASSERT_EQ(d.GetOutput().GetWidth(), 8);
  ASSERT_EQ(d.GetOutput().GetHeight(), 5);
  EXPECT_EQ(OutAt(d.GetOutput(), 0, 0), RGB(0, 4, 2));
  EXPECT_EQ(OutAt(d.GetOutput(), 7, 4), RGB(0, 11, 6));
  d.SetValueA(10);
  EXPECT_EQ(OutAt(d.GetOutput(), 0, 0), RGB(0, 104, 102));

  COV_DualRingCtrl none;
  none.SetPictures(&first, nullptr, 0, 0, 3, 2, RGB(0, 0, 0), 0);
  EXPECT_EQ(OutAt(none.GetOutput(), 2, 1), RGB(10, 10, 10));
  COV_DualRingCtrl outside;  // a rectangle beyond the pictures counts as no pixels
  outside.SetPictures(&first, &second, 15, 0, 25, 5, RGB(0, 0, 0), 0);
  EXPECT_EQ(OutAt(outside.GetOutput(), 0, 0), RGB(10, 10, 10));
}

TEST(SkinDualRing, SetValueClampsAndIgnoresTheCurrentValue) {
  COV_DualRingCtrl d;
  d.SetRangeA(0, 100, 50);
  d.SetRangeB(-10, 10, 0);
  struct Case {
    bool a;
    int set, value;
  } cases[] = {{true, 500, 100}, {true, -3, 0}, {true, 42, 42}, {false, 11, 10}, {false, -11, -10}, {false, 3, 3}};
  for (const Case& c : cases) {
    if (c.a) {
      d.SetValueA(c.set);
      EXPECT_EQ(d.GetValueA(), c.value) << c.set;
    } else {
      d.SetValueB(c.set);
      EXPECT_EQ(d.GetValueB(), c.value) << c.set;
    }
  }
  // Mix sets the blend without touching the stored value, which stays 42. Had the next call
  // rendered, the blend would have become 0.42 instead of staying at 0.25.
  d.Mix(0.25f, 0.75f);
  d.SetValueA(42);  // the current value: no rendering
  EXPECT_FLOAT_EQ(d.GetLastBlend(), 0.25f);
  d.SetValueA(100);
  EXPECT_FLOAT_EQ(d.GetLastBlend(), 1.0f);
  // B is still 3 from the last case: (3 + 10) / 20 = 0.65.
  EXPECT_FLOAT_EQ(d.GetLastRed(), 0.65f);
}

// The ring is 100 by 50 pixels and its ranges are 0 to 100 and 0 to 50, so one pixel across is one
// unit of A and one pixel up is one unit of B. The defaults, 50 and 25, put the cross in the
// middle.
class SkinDualRingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                                nullptr, nullptr));
    ASSERT_TRUE(ring.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 110, 60), &parent, kId));
    ring.SetRangeA(0, 100, 50);
    ring.SetRangeB(0, 50, 25);
    PumpAll();
  }
  // Coordinates travel as 16-bit words, so a negative y such as -20 survives the trip. The release
  // carries no button flag, as a real one would.
  void Send(UINT message, int x, int y) {
    ring.SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    PumpAll();
  }
  RecordingParent parent;
  Probe ring;
};

TEST_F(SkinDualRingWindow, DraggingReportsEachRingThatChanged) {
  EXPECT_EQ(ring.GetCross().x, 50);
  EXPECT_EQ(ring.GetCross().y, 25);
  // The steps build on one another. B counts from the bottom: y 40 gives 50 - 40 = 10 and y 30
  // gives 20. Beyond the edge the cross stops on the last pixel, so x 150 becomes 99 and A ends at
  // 99, while y -20 becomes 0 and B reaches its full 50.
  struct Step {
    const char* what;
    UINT message;
    int x, y;
    int a, b;
    std::vector<LPARAM> changes;
  } steps[] = {
      {"press", WM_LBUTTONDOWN, 25, 40, 25, 10, {0, 1}},
      {"up: only B", WM_MOUSEMOVE, 25, 30, 25, 20, {1}},
      {"right: only A", WM_MOUSEMOVE, 75, 30, 75, 20, {0}},
      {"outside: kept on the border pixels", WM_MOUSEMOVE, 150, -20, 99, 50, {0, 1}},
      {"further outside: the cross stays, nothing", WM_MOUSEMOVE, 200, -50, 99, 50, {}},
      {"release", WM_LBUTTONUP, 200, -50, 99, 50, {}},
      {"moves after the release do nothing", WM_MOUSEMOVE, 10, 10, 99, 50, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    parent.changes.clear();
    parent.ids.clear();
    Send(s.message, s.x, s.y);
    EXPECT_EQ(ring.GetValueA(), s.a);
    EXPECT_EQ(ring.GetValueB(), s.b);
    EXPECT_EQ(parent.changes, s.changes);
    // The control's id travels, never its address.
    for (WPARAM id : parent.ids) EXPECT_EQ(id, static_cast<WPARAM>(kId));
  }
  EXPECT_EQ(ring.GetCross().x, 99);
  EXPECT_EQ(ring.GetCross().y, 0);
  EXPECT_FALSE(ring.IsTracking());
}

// Unlike a drag, a double click reports both rings even when neither value moved. The cross
// returns to the defaults' place, not to the clicked point (5, 5).
TEST_F(SkinDualRingWindow, DoubleClickRestoresTheDefaultsAndReportsBoth) {
  for (int round = 0; round < 2; ++round) {  // the second time the values are already at their defaults
    parent.changes.clear();
    Send(WM_LBUTTONDBLCLK, 5, 5);
    EXPECT_EQ(parent.changes, (std::vector<LPARAM>{0, 1})) << round;
    EXPECT_EQ(ring.GetValueA(), 50);
    EXPECT_EQ(ring.GetValueB(), 25);
    EXPECT_EQ(ring.GetCross().x, 50);
    EXPECT_EQ(ring.GetCross().y, 25);
  }
}

TEST_F(SkinDualRingWindow, CrossIsDrawnOverTheOutputWithExclusiveEnds) {
  COV_DIB first;
  skintest::Make24(first, 100, 50, [](int, int) { return RGB(0, 0, 90); });
  // Both pictures are the same one, so the blend cannot alter the colour under the cross.
  ring.SetPictures(&first, &first, 0, 0, 100, 50, RGB(255, 255, 0), 0);
  ring.SetValueA(50);
  ring.SetValueB(25);  // red halved from nothing: the picture stays blue
  skintest::Canvas canvas(100, 50, 0xFF000000);
  ring.PaintInto(CDC::FromHandle(canvas.dc()));
  struct Probe {
    int x, y;
    // With the cross at (50, 25) the arms cover x 48 to 51 and y 23 to 26: they start two pixels
    // before the centre and end just before two pixels after it.
    COLORREF c;
  } probes[] = {
      {48, 25, RGB(255, 255, 0)}, {51, 25, RGB(255, 255, 0)}, {52, 25, RGB(0, 0, 90)}, {47, 25, RGB(0, 0, 90)},
      {50, 23, RGB(255, 255, 0)}, {50, 26, RGB(255, 255, 0)}, {50, 27, RGB(0, 0, 90)}, {10, 10, RGB(0, 0, 90)},
  };
  for (const Probe& p : probes) EXPECT_EQ(canvas.At(p.x, p.y), p.c) << p.x << "," << p.y;
}

// A mouse position becomes a value through the control's size and the range, and either may be
// zero here. The press, move and release must then leave both values at their minimum and report
// nothing.
TEST(SkinDualRingGuards, NoSizeOrEmptyRangeKeepsTheValues) {
  RecordingParent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  struct Case {
    const char* what;
    CRect rect;
    int aMin, aMax, bMin, bMax;
  } cases[] = {
      {"a control of no size", CRect(0, 0, 0, 0), 0, 100, 0, 100},
      {"empty ranges", CRect(0, 0, 50, 50), 5, 5, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_DualRingCtrl d;
    d.SetRangeA(c.aMin, c.aMax, c.aMin);
    d.SetRangeB(c.bMin, c.bMax, c.bMin);
    ASSERT_TRUE(d.Create(L"", WS_CHILD | SS_NOTIFY, c.rect, &parent, 9));
    parent.changes.clear();
    d.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    d.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 10));
    d.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 10));
    PumpAll();
    EXPECT_EQ(d.GetValueA(), c.aMin);
    EXPECT_EQ(d.GetValueB(), c.bMin);
    EXPECT_TRUE(parent.changes.empty());
    d.SetValueA(c.aMin + 1);  // renders without dividing by the empty range
    // The next case creates its control with the same parent and identifier.
    d.DestroyWindow();
  }
}

}  // namespace
