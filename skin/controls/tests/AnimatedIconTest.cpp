/*
 * Exercises the animated icon control through one class that is both the control and its own
 * listener. The animation tests hand a strip of frames to SetIconBitmap, choose a range with
 * SetIconAnimation, and then start, tick or stop it. That order matters, because a range is
 * checked against the frame count of the strip already held. Ticks go straight to OnTimer, so the
 * expected sequences do not depend on real time, except in one test that lets a window timer run.
 * Results are read from the getters, from pixels drawn into a canvas and from the lists the
 * listener fills.
 */
#include "skin/controls/AnimatedIcon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::Canvas;

// A control that records invalidations and can place the icon through a
// listener of its own.
class IconControl : public COVAnimatedIconControl, public COVAnimatedIconControlListener {
 public:
  bool GetIconArea(COV_Sender&, RECT* area) override {
    // Refusing by default lets a test register the listener for its recordings alone; the
    // placement test sets giveArea to have the area used.
    if (!giveArea) return false;
    *area = RECT{10, 20, 60, 40};
    return true;
  }
  void InvalidateIconRect(COV_Sender& sender, const RECT& rect, int flag) override {
    // The sender is an untyped pointer and the class has two bases, so the expected address has to
    // be taken through the control base; a plain `this` could differ from it.
    EXPECT_EQ(sender.GetSender(), static_cast<void*>(static_cast<COVAnimatedIconControl*>(this)));
    EXPECT_EQ(flag, 0);
    invalidated.push_back(rect);
    // Reads the frame during the call, which shows that the control has already moved to the new
    // frame when it reports the change.
    frames.push_back(GetIconFrame());
  }
  bool giveArea = false;
  std::vector<RECT> invalidated;
  std::vector<int> frames;
};

// A 96 x 8 strip of four 24 x 8 frames in four colours.
const COLORREF kFrameColours[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
void MakeStrip(COV_DIB& dib) {
  // Columns 0 to 23 give index 0 and column 95 gives 95 / 24 = 3, so the colour of a drawn pixel
  // tells which frame it came from.
  skintest::Make24(dib, 96, 8, [](int x, int) { return kFrameColours[x / 24]; });
}

// Delivers one timer event without waiting. The control still compares timer identifiers, so a
// tick sent while the animation is stopped has no effect.
void Tick(COVAnimatedIconControl& c) { c.OnTimer(ovlibs::timing::TimerEvent{}); }

TEST(AnimatedIcon, WithoutAnIconTheControlAnswersNeutralValues) {
  IconControl c;
  EXPECT_EQ(c.GetIconFrameCount(), 0);
  EXPECT_EQ(c.GetIconOffset(), COVRect<int>());
  EXPECT_EQ(c.GetIconFrame(), 0);
  EXPECT_EQ(c.GetIconAlpha(), 255);
  EXPECT_EQ(c.IconAlpha.Get(), 255);
  RECT r{};
  EXPECT_FALSE(c.GetIconRect(&r, COVSize<int>(1, 1)));
  // Has to come before the GetIconBitmap call below, which creates the icon; up to here the
  // getters and DrawIcon have left it uncreated.
  EXPECT_EQ(c.GetIcon(), nullptr);
  c.DrawIcon(nullptr);
  EXPECT_EQ(c.GetIconBitmap(), nullptr);  // creates the icon, which has no strip
  EXPECT_NE(c.GetIcon(), nullptr);
}

TEST(AnimatedIcon, SetBitmapChecksItsArguments) {
  IconControl c;
  COV_DIB strip;
  MakeStrip(strip);
  const RECT whole{0, 0, 96, 8};
  EXPECT_TRUE(c.SetIconBitmap(&strip, &whole, 4, 3));
  ASSERT_NE(c.GetIconBitmap(), nullptr);
  EXPECT_EQ(c.GetIconBitmap()->GetWidth(), 96);
  EXPECT_EQ(c.GetIconFrameCount(), 4);
  EXPECT_EQ(c.GetIcon()->GetFlags(), 3);
  COV_DIB* held = c.GetIconBitmap();
  // A null bitmap, a null rectangle or a frame count of 0 is refused before the held strip is
  // touched. An empty rectangle is found later, after the old strip has gone, so that failure
  // leaves the icon without one.
  EXPECT_FALSE(c.SetIconBitmap(nullptr, &whole, 4, 1));
  EXPECT_FALSE(c.SetIconBitmap(&strip, nullptr, 4, 1));
  EXPECT_FALSE(c.SetIconBitmap(&strip, &whole, 0, 1));
  EXPECT_EQ(c.GetIconBitmap(), held);  // kept
  const RECT empty{5, 5, 5, 5};
  EXPECT_FALSE(c.SetIconBitmap(&strip, &empty, 4, 1));
  EXPECT_EQ(c.GetIconBitmap(), nullptr);  // released, nothing new
}

TEST(AnimatedIcon, DrawsTheCurrentFrameAtTheIconRect) {
  IconControl c;
  COV_DIB strip;
  MakeStrip(strip);
  const RECT whole{0, 0, 96, 8};
  ASSERT_TRUE(c.SetIconBitmap(&strip, &whole, 4, 1));
  // The setter returns the offset it replaces, here the default one.
  EXPECT_EQ(c.SetIconOffset(COVRect<int>(4, 2, 0, 0)), COVRect<int>());
  RECT r{};
  ASSERT_TRUE(c.GetIconRect(&r, COVSize<int>(0, 0)));  // no listener: only the offset
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 2);
  // Without an area the rectangle starts as zeros, and the offset's right and bottom parts, also
  // 0, are subtracted. Right therefore ends up less than left, yet the frame is drawn: only the
  // top-left corner and the frame's own size count.
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  for (int frame = 0; frame < 4; ++frame) {
    Canvas canvas(40, 14);
    c.SetIconFrame(frame);
    c.DrawIconToDC(CDC::FromHandle(canvas.dc()));
    for (int x = 0; x < 40; ++x) {
      // A frame is 96 / 4 = 24 pixels wide, so from x = 4 it covers columns 4 to 27. Its 8 rows
      // start at y = 2 and end at 9, which is why rows 1 and 10 are probed below.
      const bool inside = x >= 4 && x < 28;
      EXPECT_EQ(canvas.At(x, 5), inside ? kFrameColours[frame] : RGB(255, 255, 255)) << frame << " " << x;
    }
    EXPECT_EQ(canvas.At(5, 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(5, 9), kFrameColours[frame]);
    EXPECT_EQ(canvas.At(5, 10), RGB(255, 255, 255));
  }
  // A frame past the strip draws nothing.
  Canvas canvas(40, 14);
  // SetIconFrame takes the index as it is; with four frames the valid ones are 0 to 3, and the
  // draw has to cope with 4.
  c.SetIconFrame(4);
  c.DrawIconToDC(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255));
  // A listener's area moves it, narrowed by the offset.
  c.AddListener(static_cast<COVAnimatedIconControlListener*>(&c));
  c.giveArea = true;
  c.SetIconOffset(COVRect<int>(1, 2, 3, 4));
  ASSERT_TRUE(c.GetIconRect(&r, COVSize<int>(0, 0)));
  // Left and top are added and right and bottom subtracted: 10 + 1, 20 + 2, 60 - 3 and 40 - 4.
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.top, 22);
  EXPECT_EQ(r.right, 57);
  EXPECT_EQ(r.bottom, 36);
}

TEST(AnimatedIcon, MagentaPixelsOfAColourStripAreLeftOut) {
  IconControl c;
  COV_DIB strip;
  skintest::Make24(strip, 4, 2, [](int x, int) { return x % 2 ? RGB(255, 0, 255) : RGB(0, 0, 0); });
  const RECT whole{0, 0, 4, 2};
  ASSERT_TRUE(c.SetIconBitmap(&strip, &whole, 1, 1));
  Canvas canvas(6, 4);
  c.DrawIconToDC(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
  // Column 1 is magenta in the strip, so the canvas keeps its white background there, while the
  // black columns 0 and 2 are painted.
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(2, 1), RGB(0, 0, 0));
}

TEST(AnimatedIcon, AnimationRangeChecks) {
  IconControl c;
  COV_DIB strip;
  MakeStrip(strip);
  const RECT whole{0, 0, 96, 8};
  ASSERT_TRUE(c.SetIconBitmap(&strip, &whole, 4, 1));
  struct Case {
    int first, last;
    bool ok;
  };
  // A range is accepted when 0 <= first <= last < 4. A single frame such as 2..2 is valid, and so
  // is the whole strip.
  const Case cases[] = {{0, 3, true}, {2, 1, false}, {0, 4, false}, {4, 4, false},
                        {-1, 2, false}, {1, -1, false}, {2, 2, true}};
  for (const Case& c2 : cases) {
    COVIconAnimation a{c2.first, c2.last, 0, 0, 30};
    EXPECT_EQ(c.SetIconAnimation(&a), c2.ok) << c2.first << ".." << c2.last;
  }
  EXPECT_EQ(c.GetIcon()->GetAnimation().first, 2);  // the last accepted one
  EXPECT_FALSE(c.SetIconAnimation(nullptr));
}

TEST(AnimatedIcon, FrameSequences) {
  struct Case {
    int first, last, cycles, frozen;
    int ticks;
    std::vector<int> frames;  // the frame after each tick
    bool runningAfter;
  };
  // A count of 0 cycles runs without end. With 0..3 twice, the fourth tick wraps to 0 and
  // completes the first cycle; the eighth would wrap again, but completes the second, so it stops
  // the timer and leaves frame 3. In 1..2 once, the second tick stops and the third is dropped.
  const Case cases[] = {
      {0, 3, 2, 0, 8, {1, 2, 3, 0, 1, 2, 3, 3}, false},  // the last frame stays
      {0, 3, 0, 0, 9, {1, 2, 3, 0, 1, 2, 3, 0, 1}, true},
      {1, 2, 1, 0, 3, {2, 2, 2}, false},
      {1, 3, 0, 1, 4, {1, 1, 1, 1}, true},  // frozen: the first frame stays
  };
  for (const Case& k : cases) {
    IconControl c;
    c.AddListener(static_cast<COVAnimatedIconControlListener*>(&c));
    COV_DIB strip;
    MakeStrip(strip);
    const RECT whole{0, 0, 96, 8};
    ASSERT_TRUE(c.SetIconBitmap(&strip, &whole, 4, 1));
    COVIconAnimation a{k.first, k.last, k.cycles, k.frozen, 30};
    ASSERT_TRUE(c.SetIconAnimation(&a));
    // Puts the icon on a frame other than the first of the range, so that the check after the
    // start proves the rewind.
    c.SetIconFrame(3);
    c.StartIconAnimation();
    EXPECT_EQ(c.GetIconFrame(), k.first);
    EXPECT_EQ(c.GetIcon()->GetTimerId(), kAnimatedIconTimerId);
    EXPECT_TRUE(c.IsTimerRunning());
    std::vector<int> seen;
    for (int i = 0; i < k.ticks; ++i) {
      Tick(c);
      seen.push_back(c.GetIconFrame());
    }
    EXPECT_EQ(seen, k.frames) << k.first << ".." << k.last << " x" << k.cycles;
    // The icon's timer identifier and the control's timer have to agree: both are set while
    // running and both cleared once the last cycle ends.
    EXPECT_EQ(c.GetIcon()->GetTimerId() != 0, k.runningAfter);
    EXPECT_EQ(c.IsTimerRunning(), k.runningAfter);
  }
}

TEST(AnimatedIcon, StartStopAndStaleTicks) {
  IconControl c;
  c.AddListener(static_cast<COVAnimatedIconControlListener*>(&c));
  COV_DIB strip;
  MakeStrip(strip);
  const RECT whole{0, 0, 96, 8};
  ASSERT_TRUE(c.SetIconBitmap(&strip, &whole, 4, 1));
  COVIconAnimation a{1, 3, 0, 0, 30};
  ASSERT_TRUE(c.SetIconAnimation(&a));
  c.StartIconAnimation();
  Tick(c);
  EXPECT_EQ(c.GetIconFrame(), 2);
  // A second start must not rewind; if it did, the frame would fall back from 2 to 1.
  c.StartIconAnimation();  // running: nothing changes
  EXPECT_EQ(c.GetIconFrame(), 2);
  EXPECT_EQ(c.GetIcon()->GetCyclesDone(), 0);
  c.invalidated.clear();
  c.StopIconAnimation(true);
  EXPECT_EQ(c.GetIconFrame(), 1);  // rewound to the first frame
  ASSERT_EQ(c.invalidated.size(), 1u);
  EXPECT_FALSE(c.IsTimerRunning());
  EXPECT_EQ(c.GetIcon()->GetTimerId(), 0);
  Tick(c);  // the icon's identifier (0) no longer matches the control's: dropped
  EXPECT_EQ(c.GetIconFrame(), 1);
  c.StartIconAnimation();
  c.StopIconAnimation(false);
  c.SetIconFrame(3);
  // Forgets what the start, the stop and the frame change reported, so the empty list below speaks
  // for the repeated stop alone. Stopping an idle icon without rewinding changes no frame and asks
  // for no repaint.
  c.invalidated.clear();
  c.StopIconAnimation(false);
  EXPECT_EQ(c.GetIconFrame(), 3);
  EXPECT_TRUE(c.invalidated.empty());
}

TEST(AnimatedIcon, WindowTimerDrivesTheFrames) {
  IconControl c;
  c.AddListener(static_cast<COVAnimatedIconControlListener*>(&c));
  COV_DIB strip;
  MakeStrip(strip);
  const RECT whole{0, 0, 96, 8};
  ASSERT_TRUE(c.SetIconBitmap(&strip, &whole, 4, 1));
  COVIconAnimation a{0, 3, 1, 0, 5};
  ASSERT_TRUE(c.SetIconAnimation(&a));
  c.StartIconAnimation();
  ASSERT_TRUE(c.IsTimerRunning());
  // Bounds the wait, so a timer that does not fire makes the test fail instead of hang. The null
  // window in PeekMessageW takes in messages for any window of this thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MSG msg;
  while (c.IsTimerRunning() && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(1);
  }
  EXPECT_FALSE(c.IsTimerRunning());  // one cycle, then stopped
  // Starting on frame 0, where the icon already stands, adds no entry, and neither does the tick
  // that ends the cycle, since frame 3 stays.
  EXPECT_EQ(c.frames, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.GetIconFrame(), 3);
}

TEST(AnimatedIcon, IconAlphaProperty) {
  IconControl c;
  // Setting alpha does not create the icon, so the value is lost and the getter goes on answering
  // 255. Once SetIconFrame has made an icon, the same call is kept.
  c.IconAlpha.Set(100);  // no icon yet: nothing
  EXPECT_EQ(c.IconAlpha.Get(), 255);
  c.SetIconFrame(0);  // creates it
  c.IconAlpha.Set(100);
  EXPECT_EQ(c.IconAlpha.Get(), 100);
  EXPECT_EQ(c.GetIcon()->GetAlpha(), 100);
}

}  // namespace
