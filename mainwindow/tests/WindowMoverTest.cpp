// The top bar's slide: positions along the way, turning back in mid-slide,
// the states and the listeners, over a real window and a clock the test sets.
#include "mainwindow/WindowMover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Wnd.h"

namespace {

struct InterpolateCase {
  RECT from, to;
  DWORD elapsed, duration;
  RECT expected;
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(WindowMover, EdgesGoLinearlyAndAreTruncated) {
  const InterpolateCase cases[] = {
      // the bar of 40 pixels sliding in over 400 ms
      {{0, -40, 1280, 0}, {0, 0, 1280, 40}, 0, 400, {0, -40, 1280, 0}},
      {{0, -40, 1280, 0}, {0, 0, 1280, 40}, 100, 400, {0, -30, 1280, 10}},
      {{0, -40, 1280, 0}, {0, 0, 1280, 40}, 130, 400, {0, -27, 1280, 13}},  // 13.0 and -27.0
      {{0, -40, 1280, 0}, {0, 0, 1280, 40}, 399, 400, {0, 0, 1280, 39}},    // 39.9 truncated
      {{0, -40, 1280, 0}, {0, 0, 1280, 40}, 400, 400, {0, 0, 1280, 40}},
      {{0, -40, 1280, 0}, {0, 0, 1280, 40}, 5000, 400, {0, 0, 1280, 40}},
      // sliding out: towards zero a negative value truncates upwards
      {{0, 0, 1280, 40}, {0, -40, 1280, 0}, 10, 400, {0, -1, 1280, 39}},  // -1.0, 39.0
      {{0, 0, 1280, 40}, {0, -40, 1280, 0}, 15, 400, {0, -1, 1280, 38}},  // -1.5 -> -1, 38.5 -> 38
      // all four edges move
      {{10, 20, 30, 40}, {110, 220, 330, 440}, 1, 3, {43, 86, 130, 173}},
      {{0, 0, 0, 0}, {7, 7, 7, 7}, 5, 0, {7, 7, 7, 7}},  // no duration: at the target
  };
  for (const InterpolateCase& c : cases) {
    const RECT got = CWindowMover::Interpolate(c.from, c.to, c.elapsed, c.duration);
    EXPECT_TRUE(Same(got, c.expected)) << "at " << c.elapsed << "/" << c.duration << ": " << Text(got) << " instead of "
                                       << Text(c.expected);
  }
}

TEST(WindowMover, TurningBackKeepsTheProgressMirrored) {
  struct Case {
    DWORD start, now, duration, expected;
  } cases[] = {
      {1000, 1100, 400, 800},  // 100 ms in: 300 ms of the way back are already done
      {1000, 1000, 400, 600},  // at the start: the way back is complete
      {1000, 1399, 400, 1398},  // 399 ms in: 1 ms of the way back done
      {1000, 1005, 1, 1009},   // a duration of 1 stays 1
      {1000, 1005, 0, 1009},   // below 2 taken as 1
  };
  for (const Case& c : cases) {
    const DWORD got = CWindowMover::ReversedStart(c.start, c.now, c.duration);
    EXPECT_EQ(got, c.expected) << c.start << " " << c.now << " " << c.duration;
    if (c.duration >= 2) {
      // progress forwards plus progress backwards is the whole way
      EXPECT_EQ((c.now - c.start) + (c.now - got), c.duration);
    }
  }
}

class ClockedMover : public CWindowMover {
 public:
  DWORD now = 10000;

 protected:
  DWORD Now() const override { return now; }
};

class Recorder : public IWindowMoverListener {
 public:
  std::vector<std::string> calls;
  void OnWindowShown() override { calls.push_back("shown"); }
  void OnWindowHidden() override { calls.push_back("hidden"); }
};

class WindowMoverWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 100, 50, 640, 480, nullptr,
                               nullptr));
    ASSERT_TRUE(bar.CreateEx(0, AfxRegisterWndClass(0), L"bar", WS_CHILD | WS_VISIBLE, 0, 0, 640, 40, owner.m_hWnd,
                             nullptr));
    mover.AddListener(&recorder);
  }
  // The bar's place in screen coordinates.
  RECT BarOnScreen() {
    RECT r{};
    bar.GetWindowRect(&r);
    return r;
  }
  bool BarVisible() { return (::GetWindowLongW(bar.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

  CWnd owner, bar;
  ClockedMover mover;
  Recorder recorder;
  // the owner sits at 100,50: the rectangles are on the screen
  const RECT hidden{100, 10, 740, 50}, shown{100, 50, 740, 90}, trigger{0, 0, 640, 2};
};

TEST_F(WindowMoverWindow, SetupHidesAtOnceAndASlideArrivesWithOneNotice) {
  mover.Setup(bar.m_hWnd, hidden, shown, 400, trigger);
  EXPECT_EQ(mover.GetState(), CWindowMover::eSetUp);
  EXPECT_FALSE(BarVisible());
  EXPECT_TRUE(Same(BarOnScreen(), hidden)) << Text(BarOnScreen());

  mover.Start(false);
  EXPECT_EQ(mover.GetState(), CWindowMover::eMoving);
  EXPECT_TRUE(mover.IsRunning());
  mover.now += 100;
  mover.Tick();
  EXPECT_TRUE(BarVisible());
  EXPECT_TRUE(Same(BarOnScreen(), (RECT{100, 20, 740, 60}))) << Text(BarOnScreen());
  EXPECT_TRUE(recorder.calls.empty());

  mover.now += 300;
  mover.Tick();
  EXPECT_EQ(mover.GetState(), CWindowMover::eShown);
  EXPECT_FALSE(mover.IsRunning());
  EXPECT_TRUE(Same(BarOnScreen(), shown)) << Text(BarOnScreen());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"shown"}));

  // shown: another show does nothing, a hide slides out
  mover.Start(false);
  EXPECT_EQ(mover.GetState(), CWindowMover::eShown);
  mover.Start(true);
  mover.now += 400;
  mover.Tick();
  EXPECT_EQ(mover.GetState(), CWindowMover::eHidden);
  EXPECT_FALSE(BarVisible());
  EXPECT_TRUE(Same(BarOnScreen(), hidden)) << Text(BarOnScreen());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"shown", "hidden"}));

  // hidden: a hide does nothing
  mover.Start(true);
  EXPECT_EQ(mover.GetState(), CWindowMover::eHidden);
  EXPECT_FALSE(mover.IsRunning());
}

TEST_F(WindowMoverWindow, TurningBackInMidSlideContinuesFromWhereTheBarIs) {
  mover.Setup(bar.m_hWnd, hidden, shown, 400, trigger);
  mover.Start(false);
  mover.now += 100;
  mover.Tick();
  const RECT before = BarOnScreen();  // a quarter of the way in
  ASSERT_TRUE(Same(before, (RECT{100, 20, 740, 60}))) << Text(before);

  // the same direction again changes nothing
  const DWORD start = mover.GetStartTick();
  mover.Start(false);
  EXPECT_EQ(mover.GetStartTick(), start);

  mover.Start(true);
  EXPECT_TRUE(mover.IsHiding());
  mover.Tick();  // no time passed: still where it was
  EXPECT_TRUE(Same(BarOnScreen(), before)) << Text(BarOnScreen());
  mover.now += 50;
  mover.Tick();
  EXPECT_TRUE(Same(BarOnScreen(), (RECT{100, 15, 740, 55}))) << Text(BarOnScreen());
  mover.now += 50;
  mover.Tick();  // back where the slide began
  EXPECT_EQ(mover.GetState(), CWindowMover::eHidden);
  EXPECT_TRUE(Same(BarOnScreen(), hidden)) << Text(BarOnScreen());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"hidden"}));
}

TEST_F(WindowMoverWindow, NothingStartsBeforeSetupOrAfterTheWindowWent) {
  mover.Start(false);
  EXPECT_EQ(mover.GetState(), CWindowMover::eNone);
  EXPECT_FALSE(mover.IsRunning());
  mover.Setup(bar.m_hWnd, hidden, shown, 400, trigger);
  mover.FinishShow();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"shown"}));
  bar.DestroyWindow();
  mover.Start(true);
  EXPECT_EQ(mover.GetState(), CWindowMover::eShown);
  EXPECT_FALSE(mover.IsRunning());
  mover.RemoveListener(&recorder);
  mover.FinishHide();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"shown"}));
}

}  // namespace
