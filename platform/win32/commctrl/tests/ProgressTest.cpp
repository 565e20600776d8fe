/*
 * Checks the progress bar's arithmetic through its message results and its drawing by counting
 * coloured pixels. Sizes are chosen so that one percent is exactly two pixels, and the marquee is
 * watched by painting repeatedly while its timer runs.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

constexpr int kId = 71;

TEST(CcProgress, RangePositionAndSteps) {
  RecordingParent p;
  HWND pb = p.Add(PROGRESS_CLASSW, L"", 0, 10, 10, 200, 20, kId);
  // The answer is the previous range, here the default 0 to 100, packed into low and high word.
  EXPECT_EQ(SendMessageW(pb, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageW(pb, PBM_SETRANGE32, 10, 1000), MAKELONG(0, 50));
  PBRANGE r{};
  EXPECT_EQ(SendMessageW(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 10);
  EXPECT_EQ(r.iHigh, 1000);
  EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 10) << "the position follows the range";
  struct Case {
    UINT msg;
    WPARAM arg;
    LRESULT returns;  // the previous position
    int pos;
  };
  // Each row continues from the one before. PBM_SETPOS is held inside 10..1000, so 5000 gives 1000
  // and 0 gives 10. PBM_SETSTEP returns the old step and leaves the position. The last step wraps:
  // 820 + 400 is 220 past 1000, and 10 + 220 is 230.
  const Case cases[] = {
      {PBM_SETPOS, 500, 10, 500},   {PBM_DELTAPOS, 100, 500, 600}, {PBM_SETPOS, 5000, 600, 1000},
      {PBM_SETPOS, 0, 1000, 10},    {PBM_STEPIT, 0, 10, 20},       {PBM_SETSTEP, 400, 10, 20},
      {PBM_STEPIT, 0, 20, 420},     {PBM_STEPIT, 0, 420, 820},     {PBM_STEPIT, 0, 820, 230},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SendMessageW(pb, c.msg, c.arg, 0), c.returns) << "msg " << c.msg << " " << c.arg;
    EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), c.pos) << "msg " << c.msg << " " << c.arg;
  }
}

TEST(CcProgress, FillMatchesThePosition) {
  struct Case {
    DWORD style;
    int pos;
  };
  for (const Case c : {Case{PBS_SMOOTH, 0}, Case{PBS_SMOOTH, 50}, Case{PBS_SMOOTH, 100}, Case{0, 50},
                       Case{PBS_SMOOTH | PBS_VERTICAL, 25}}) {
    RecordingParent p;
    bool vertical = c.style & PBS_VERTICAL;
    // 202 pixels leave 200 inside the one-pixel border on both ends.
    HWND pb = p.Add(PROGRESS_CLASSW, L"", c.style, 10, 10, vertical ? 20 : 202, vertical ? 202 : 20, kId);
    SendMessageW(pb, PBM_SETPOS, c.pos, 0);
    SendMessageW(pb, PBM_SETBARCOLOR, 0, RGB(0, 160, 0));
    Paint(p.hwnd());
    // The bar occupies pos percent of the inner 200 pixels.
    RECT along = vertical ? RECT{10, 1, 11, 201} : RECT{1, 10, 201, 11};
    int green = CountColor(pb, along, RGB(0, 160, 0));
    if (c.style & PBS_SMOOTH) {
      EXPECT_EQ(green, 2 * c.pos) << "style " << c.style << " pos " << c.pos;
    } else {
      // Blocks with gaps: about four fifths of the filled part.
      EXPECT_GT(green, 2 * c.pos * 6 / 10);
      EXPECT_LT(green, 2 * c.pos);
    }
    if (vertical && c.pos) {
      EXPECT_EQ(Pixel(pb, 10, 199), RGB(0, 160, 0)) << "vertical bars grow from the bottom";
      EXPECT_NE(Pixel(pb, 10, 3), RGB(0, 160, 0));
    }
    EXPECT_EQ(Pixel(pb, 0, 0), GetSysColor(COLOR_3DSHADOW)) << "sunken border";
  }
}

TEST(CcProgress, MarqueeMovesOnItsTimer) {
  RecordingParent p;
  HWND pb = p.Add(PROGRESS_CLASSW, L"", 0, 10, 10, 200, 20, kId);
  EXPECT_FALSE(SendMessageW(pb, PBM_SETMARQUEE, TRUE, 10)) << "only with PBS_MARQUEE";
  HWND mq = p.Add(PROGRESS_CLASSW, L"", PBS_MARQUEE, 10, 40, 200, 20, kId + 1);
  SendMessageW(mq, PBM_SETBARCOLOR, 0, RGB(0, 0, 200));
  EXPECT_TRUE(SendMessageW(mq, PBM_SETMARQUEE, TRUE, 10));
  // Repaints, then returns the leftmost blue column inside the border, or -1 if there is none.
  auto firstBlue = [&] {
    Paint(p.hwnd());
    for (int x = 1; x < 199; ++x)
      if (Pixel(mq, x, 10) == RGB(0, 0, 200)) return x;
    return -1;
  };
  // More than 20 means that the group's left end has moved away from the edge; the wait is limited
  // to 5000.
  ASSERT_TRUE(PumpUntil([&] { return firstBlue() > 20; }, 5000)) << "the group moves right";
  SendMessageW(mq, PBM_SETMARQUEE, FALSE, 0);
  Paint(p.hwnd());
  EXPECT_EQ(firstBlue(), -1) << "stopped: nothing shown";
}

}  // namespace
}  // namespace sonvera::commctrl::tests
